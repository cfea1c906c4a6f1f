#include "console/ClockLabel.h"

#include "console/CaptionFont.h"
#include "console/NearestFont.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QTest>

namespace {

// A clock and a plain label side by side, alike in all but their kind, so that each picture can be
// held against the other.
struct Pair
{
    Pair(QWidget *window,
         const QFont &font,
         QSize size,
         Qt::Alignment align,
         bool ownBackground = true)
        : clock(new ClockLabel(window))
        , plain(new QLabel(window))
    {
        for (QLabel *label : {static_cast<QLabel *>(clock), plain}) {
            label->resize(size);
            label->setFont(font);
            label->setAlignment(align);
            label->setAutoFillBackground(ownBackground);
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, Qt::black);
            palette.setColor(QPalette::Window, QColor(232, 232, 232));
            label->setPalette(palette);
        }
        plain->move(0, size.height() + 4);
    }

    // Both show text; whether their pictures are the same, pixel for pixel, on an ordinary screen
    // and on screens of 1.5 and 2 device pixels to a pixel.
    bool samePicture(const QString &text)
    {
        clock->setText(text);
        plain->setText(text);
        for (const qreal ratio : {1.0, 1.5, 2.0}) {
            if (picture(clock, ratio) != picture(plain, ratio)) {
                ADD_FAILURE() << "differs at " << ratio << " device pixels to a pixel";
                return false;
            }
        }
        return true;
    }

    static QImage picture(QWidget *label, qreal ratio)
    {
        QImage image((QSizeF(label->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        label->render(&image);
        return image;
    }

    ClockLabel *clock;
    QLabel *plain;
};

// The clocks of the main window as they are made (the duration on the panel's background), and a
// clock with a margin, bold and centred.
TEST(ClockLabelTest, DrawsEveryTextAsAPlainLabelDoes)
{
    QWidget window;
    window.resize(400, 400);
    QFont bold = nearestFont(QStringLiteral("Arial"), 20, true);
    Pair clocks[] = {{&window,
                      nearestFont(QStringLiteral("Arial"), 16),
                      {72, 24},
                      Qt::AlignLeft | Qt::AlignVCenter},
                     {&window,
                      nearestFont(QStringLiteral("System"), 36),
                      {165, 30},
                      Qt::AlignRight | Qt::AlignVCenter},
                     {&window, bold, {120, 40}, Qt::AlignHCenter | Qt::AlignBottom},
                     {&window,
                      nearestFont(QStringLiteral("Arial"), 16),
                      {72, 24},
                      Qt::AlignLeft | Qt::AlignVCenter,
                      false}};
    clocks[2].clock->setMargin(3);
    clocks[2].plain->setMargin(3);
    // PAL and NTSC times, the count to an event, a time of day, too long for the label, and texts
    // that are not a clock's (drawn as any label draws them).
    const QString texts[] = {QStringLiteral("00:00.0"),
                             QStringLiteral("01:23.4"),
                             QStringLiteral("59:59.9"),
                             QStringLiteral("-00:05.7"),
                             QStringLiteral("00:00:00"),
                             QStringLiteral("23:59:29"),
                             QStringLiteral("100:00:00.0"),
                             QStringLiteral(""),
                             QStringLiteral("Live 0:10"),
                             QStringLiteral("12:34\u00bd")};
    for (Pair &pair : clocks) {
        for (const QString &text : texts) {
            SCOPED_TRACE(QStringLiteral("%1 px, \"%2\"")
                             .arg(pair.clock->font().pixelSize())
                             .arg(text)
                             .toStdString());
            EXPECT_TRUE(pair.samePicture(text));
        }
    }
    // A clock greyed out, as a label is.
    clocks[0].clock->setEnabled(false);
    clocks[0].plain->setEnabled(false);
    EXPECT_TRUE(clocks[0].samePicture(QStringLiteral("12:00.0")));
}

// The fitter fits a clock's font to the widest time of the text's shape: a time that moves keeps
// the font it was given, and a longer time that would not fit is drawn smaller until the time is
// short again.
TEST(ClockLabelTest, ItsFontIsFittedToTheShapeOfItsTime)
{
    QWidget window;
    window.resize(200, 60);
    auto *clock = new ClockLabel(&window);
    clock->setGeometry(10, 10, 72, 24);
    clock->setText(QStringLiteral("00:00.0"));
    const QFont asked = nearestFont(QStringLiteral("Arial"), 16);
    clock->setFont(asked);
    fitCaptions(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const struct
    {
        QString text;
        bool asAsked;
    } steps[] = {{QStringLiteral("11:11.1"), true},
                 {QStringLiteral("88:88.8"), true},
                 {QStringLiteral("100:00:00.0"), false},
                 {QStringLiteral("00:00.2"), true}};

    for (const auto &step : steps) {
        SCOPED_TRACE(step.text.toStdString());
        clock->setText(step.text);
        QCoreApplication::processEvents();
        EXPECT_EQ(clock->font() == asked, step.asAsked);
        EXPECT_TRUE(captionFits(clock->font(), captionPlace(clock)));
    }
}

} // namespace
