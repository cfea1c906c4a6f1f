#include "console/CaptionFont.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTest>

namespace {
// A clock's caption in a window of its own, as the main window places its clocks: a label whose
// text changes while it is shown.
class CaptionFontTest : public TavroTest
{
protected:
    void SetUp() override
    {
        TavroTest::SetUp();
        window.resize(200, 60);
        clockLabel = new QLabel(QStringLiteral("00:00.0"), &window);
        clockLabel->setGeometry(10, 10, 72, 24);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(16);
        clockLabel->setFont(font);
        asked = clockLabel->font();
        fitCaptions(&window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Sets the caption and lets the window paint it.
    void show(const QString &text)
    {
        clockLabel->setText(text);
        QCoreApplication::processEvents();
    }

    bool fits() const { return captionFits(clockLabel->font(), captionPlace(clockLabel)); }

    QWidget window;
    QLabel *clockLabel = nullptr;
    QFont asked;
};

TEST_F(CaptionFontTest, ACaptionIsFittedAgainAtEveryChangeOfItsText)
{
    const QString wide = QStringLiteral("100:00:00.0");

    const struct
    {
        QString text;
        bool asAsked; // in the font the program set
    } steps[] = {{QStringLiteral("00:00.0"), true},
                 {wide, false},
                 {QStringLiteral("00:00.1"), true},
                 {wide, false},
                 {QStringLiteral("00:00.2"), true}};

    for (const auto &step : steps) {
        SCOPED_TRACE(step.text.toStdString());
        show(step.text);
        EXPECT_EQ(clockLabel->font() == asked, step.asAsked);
        // The font a fit made now, from the asked font, gives: condensed and smaller for the wide
        // text, each time it comes back.
        EXPECT_EQ(clockLabel->font(), fittingFont(asked, captionPlace(clockLabel)));
        EXPECT_TRUE(fits());
    }
}

TEST_F(CaptionFontTest, AFontSetByTheProgramIsTheOneFittedFromThen)
{
    const QString text = QStringLiteral("00:00.0");
    show(text);
    ASSERT_EQ(clockLabel->font(), asked);
    // The same text in a face too large for the place: fitted from the new face, not the old one.
    QFont larger = asked;
    larger.setPixelSize(30);
    clockLabel->setFont(larger);
    show(text);
    EXPECT_NE(clockLabel->font(), asked);
    EXPECT_LT(QFontInfo(clockLabel->font()).pixelSize(), 30);
    EXPECT_GE(QFontInfo(clockLabel->font()).pixelSize(), 20) << "no smaller than two thirds";
    // And the old face again: the text fits it as it is.
    clockLabel->setFont(asked);
    show(QStringLiteral("00:00.1"));
    EXPECT_EQ(clockLabel->font(), asked);
    EXPECT_TRUE(fits());
}

TEST_F(CaptionFontTest, APlaceThatGrowsGivesTheAskedFontBack)
{
    show(QStringLiteral("100:00:00.0 remaining"));
    ASSERT_NE(clockLabel->font(), asked);
    clockLabel->resize(190, 24);
    QCoreApplication::processEvents();
    EXPECT_EQ(clockLabel->font(), asked);
    EXPECT_TRUE(fits());
}
} // namespace
