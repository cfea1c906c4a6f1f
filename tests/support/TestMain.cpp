#include "tests/support/Witness.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Leaves out of this run the tests whose names (suite.test) the expression in TAVRODV_ALONE
// finds: scripts/test.sh runs those alone, so a group that runs many tests in one process (the
// window-manager groups) does not run them a second time. A listing for CTest lists them all.
void leaveOutTestsRunAlone()
{
    const QRegularExpression alone(qEnvironmentVariable("TAVRODV_ALONE"));
    if (alone.pattern().isEmpty() || !alone.isValid() || GTEST_FLAG_GET(list_tests)) {
        return;
    }
    QStringList names;
    const ::testing::UnitTest &unit = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const ::testing::TestSuite &suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const QString name =
                QStringLiteral("%1.%2").arg(suite.name(), suite.GetTestInfo(j)->name());
            if (alone.match(name).hasMatch()) {
                names << name;
            }
        }
    }
    if (!names.isEmpty()) {
        const std::string filter = GTEST_FLAG_GET(filter);
        GTEST_FLAG_SET(filter,
                       filter + (filter.find('-') == std::string::npos ? "-" : ":")
                           + names.join(QLatin1Char(':')).toStdString());
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Every test process gets a home of its own, so no test touches the user's files.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    qputenv("TMPDIR", home.path().toUtf8());
    // Previews play into the null sink, which keeps the program's clock, on any machine.
    qputenv("TAVRODV_PREVIEW_AUDIO", "none");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    leaveOutTestsRunAlone();
    ::testing::UnitTest::GetInstance()->listeners().Append(Witness::listener());
    return RUN_ALL_TESTS();
}
