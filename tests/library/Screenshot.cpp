// Renders the clip browser offscreen on the demo station (scripts/make-demo-station.sh), a clip
// chosen and shown in its preview, into a PNG file: tavrodv_library_screenshot <folder>. The
// station is made in a temporary folder, which is also the program's home while it runs; its
// files are dated on one day, so the picture is the same whenever it is rendered.
#include "console/CGridSort.h"
#include "console/Window1.h"
#include "core/Globals.h"
#include "library/clipselect.h"
#include "sync/Automation.h"
#include "tests/support/ScreenshotMain.h"

#include <QApplication>
#include <QDirIterator>
#include <QProcess>
#include <QTextStream>

namespace {
bool fail(const QString &why)
{
    QTextStream(stderr) << why << "\n";
    return false;
}

bool makeDemoStation(const QString &demo)
{
    QProcess script;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TAVRODV_DEMO"), demo);
    script.setProcessEnvironment(environment);
    script.start(QStringLiteral("bash"), {QStringLiteral(TAVRODV_DEMO_SCRIPT)});
    if (!script.waitForFinished(120000) || script.exitCode() != 0) {
        return false;
    }
    const QDateTime day(QDate(2026, 12, 13), QTime(12, 0));
    QDirIterator files(demo, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadWrite)
            || !file.setFileTime(day, QFileDevice::FileModificationTime)) {
            return false;
        }
    }
    return true;
}

bool shoot(const QString &path)
{
    const QString demo = QDir::home().filePath(QStringLiteral("TAVRO DV Demo"));
    if (!makeDemoStation(demo)) {
        return fail(QStringLiteral("cannot make the demo station"));
    }
    Globals &g = Globals::get();
    g.mybasepath = demo;
    g.vidformat = QStringLiteral("DV PAL 16bit 48000k");
    Automation::get().automationon = true;
    Window1 &window = Window1::get();
    window.cschedadd_Action();
    clipselect &browser = clipselect::get();
    browser.sourcefolderpop->setCurrentIndex(
        browser.sourcefolderpop->findText(QStringLiteral("Packages")));
    browser.filelist->selectRow(0);
    browser.preview.settle();
    QApplication::processEvents();
    if (browser.currentfile.isEmpty()) {
        return fail(QStringLiteral("no clip chosen in the browser"));
    }
    const bool saved = browser.grab().save(path);
    clipselect::destroy();
    return saved || fail(QStringLiteral("cannot write ") + path);
}
} // namespace

int main(int argc, char **argv)
{
    return screenshotMain(argc,
                          argv,
                          QStringLiteral("clip-browser.png"),
                          [](const QString &path, ManualClock &) { return shoot(path); });
}
