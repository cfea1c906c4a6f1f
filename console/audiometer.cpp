/*
 * Draws a four-column level meter into an image of its own and shows that image when painted.
 * initeq attaches the first sound track and sets the columns to quarters of the present width.
 * update reads that track's levels into l and r and turns all four levels into bar tops and
 * colours. It redraws the image only when those differ from the last drawing, so the on-screen
 * picture changes only through update.
 */
#include "console/audiometer.h"

#include "core/Globals.h"
#include "platform/DialogService.h"

#include <QPainter>

#include <cmath>

namespace {
// ln(255) is 5.5413: a level of 255 fills its column.
constexpr double kScale = 5.54;

const QColor kLeftColour(0x999999u);
const QColor kRightColour(0x666666u);

// The colour of a column's bar at a level: its own up to 64, yellow above, red above 128.
QColor barColour(int level, const QColor &baseColor)
{
    // Example: level 64 keeps its column's own colour, 100 is yellow, 129 is red.
    if (level > 128) {
        return QColor(0xFF020Cu);
    }
    return level > 64 ? QColor(0xFFFF00u) : baseColor;
}
} // namespace

audiometer::audiometer(QWidget *parent)
    : Canvas(parent)
{}

// Example on a 100-pixel meter: h / 5.54 is about 18.05, and level 64 gives 18.05 × ln 64 ≈ 75, so
// the top is at 25; level 255 reaches the top at 0.
int audiometer::levelTop(int level, int h)
{
    // Levels of 1 and less (silence) draw an empty column.
    const double bar = level > 1 ? h / kScale * std::log(double(level)) : 0.0;
    return h - static_cast<int>(bar);
}

int audiometer::guideLineY(int level, int h)
{
    return static_cast<int>(h - h / kScale * std::log(double(level)));
}

int audiometer::initeq(Movie *m)
{
    if (!m) {
        myeqtrack.reset();
        MsgBox(QStringLiteral("No movie for audio Init"));
        return -1;
    }
    return initeq(meterTracks(*m));
}

int audiometer::initeq(const QVector<std::shared_ptr<MeterTrack>> &tracks)
{
    myeqtrack.reset();
    colwidth = width() / 4;
    col2start = colwidth;
    col3start = 2 * colwidth;
    col4start = 3 * colwidth;
    int result = -1;
    // i counts from 1 only for the console line; once a track is attached the later ones are
    // skipped, so the first sound track wins, and result stays -1 when there is none.
    for (int i = 1; i <= tracks.size(); ++i) {
        const std::shared_ptr<MeterTrack> &track = tracks[i - 1];
        if (!track || myeqtrack
            || track->MediaType().compare(QStringLiteral("soun"), Qt::CaseInsensitive) != 0) {
            continue;
        }
        myeqtrack = track;
        result = track->SoundSetDefaultEqualizerBands();
        track->setSoundLevelMeteringEnabled(true);
        Globals::get().debugconsole(QStringLiteral("TAVRO DV: audio meter  1 set to track #")
                                    + QString::number(i));
    }
    return result;
}

void audiometer::update()
{
    if (myeqtrack) {
        myeqtrack->SoundLevelMeterInfo(n, l, r);
        if (myeqtrack->Lasterror() != 0) {
            Globals::get().debugconsole(
                QStringLiteral("TAVRO DV: Audio Meter #1 Error retrieving info ")
                + QString::number(myeqtrack->Lasterror()) + QLatin1Char(' ')
                + QString::number(myeqtrack->Duration()));
        }
    }
    // Levels change with every frame of sound; the bars mostly do not. Drawing and showing the
    // same bars again would be work on the main thread for nothing.
    const Bars bars = barsOf({l, r, l2, r2});
    if (!m_surface.isNull() && bars == m_drawn) {
        return;
    }
    // A resized widget gets a fresh transparent surface, and its Bars carry the new size, so they
    // differ from m_drawn and the meter is redrawn.
    if (m_surface.size() != size()) {
        m_surface = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        m_surface.fill(Qt::transparent);
    }
    // A zero-sized widget gives a null image: nothing is drawn and m_drawn keeps its old value.
    if (m_surface.isNull()) {
        return;
    }
    m_drawn = bars;
    QPainter g(&m_surface);
    drawColumn(g, l, 0, kLeftColour);
    drawColumn(g, r, col2start, kRightColour);
    drawColumn(g, l2, col3start, kLeftColour);
    drawColumn(g, r2, col4start, kRightColour);
    g.setPen(QPen(QColor(70, 70, 70), 2));
    for (const int v : {32, 64, 128, 256}) {
        const int y = guideLineY(v, height());
        g.drawLine(0, y, width(), y);
    }
    g.end();
    QWidget::update();
}

audiometer::Bars audiometer::barsOf(const int (&levels)[4]) const
{
    Bars bars;
    bars.size = size();
    bars.colwidth = colwidth;
    for (int i = 0; i < 4; ++i) {
        bars.tops[i] = levelTop(levels[i], height());
        bars.colours[i] = barColour(levels[i], i % 2 == 0 ? kLeftColour : kRightColour).rgba();
    }
    return bars;
}

void audiometer::drawColumn(QPainter &g, int level, int left, const QColor &baseColor)
{
    myc = barColour(level, baseColor);
    const int h = height();
    diff = levelTop(level, h);
    g.setCompositionMode(QPainter::CompositionMode_Source);
    // The part above the bar is cleared to transparent first, so a falling level leaves no old bar
    // behind; max keeps the height from going negative when a level above 255 puts the top above
    // 0.
    g.fillRect(left, 0, colwidth, std::max(0, diff), Qt::transparent);
    g.setCompositionMode(QPainter::CompositionMode_SourceOver);
    g.fillRect(left, diff, colwidth, h - diff, myc);
}

void audiometer::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    if (testAttribute(Qt::WA_OpaquePaintEvent)) {
        g.fillRect(rect(), palette().color(backgroundRole()));
    }
    if (!m_surface.isNull()) {
        g.drawImage(0, 0, m_surface);
    }
}
