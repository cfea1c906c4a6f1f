/*
 * Draws the windows' pictures with QPainter on first request and caches them by resource id.
 * picture() looks in the cache first; on a miss, drawingOf maps the id to a size, a flag saying
 * whether white becomes transparent, and a paint function. draw renders that onto a white ARGB
 * image, turns it into a pixmap and, when the flag is set, masks the white out; the result is
 * stored under the id. The small shape helpers (triangle, bars, close button, arrow, ramp) are
 * shared by several ids. The named accessors at the end only pick an id.
 */
#include "core/Pictures.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <functional>

namespace {

// Ink and accent colours shared by several drawings; kAccent is the red of the stop icon, the
// active close button, the down ramp and the splash stripe.
const QColor kInk(40, 40, 48);
const QColor kAccent(200, 30, 30);

// The drawn pictures, released with the application object when the program ends.
class PictureCache : public QObject
{
public:
    using QObject::QObject;
    // Keyed by resource id. QPixmap is implicitly shared, so every copy handed out shares the
    // stored pixmap's cacheKey().
    QHash<int, QPixmap> pictures;
};

PictureCache &cache()
{
    // QPointer becomes null when the application object deletes the cache, so a later call builds
    // a new cache instead of using a deleted one. With no application object the cache has no
    // parent and is never deleted.
    static QPointer<PictureCache> instance;
    if (!instance) {
        instance = new PictureCache(QCoreApplication::instance());
    }
    return *instance;
}

// Draws on white; white then becomes transparent unless the picture keeps it.
QPixmap
draw(QSize size, bool whiteTransparent, const std::function<void(QPainter &, QRectF)> &paint)
{
    // The image starts pure white so that the later mask can find every pixel the painting left
    // untouched.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    if (whiteTransparent) {
        // Only exactly white pixels are masked. Anti-aliased edges blended with white are not pure
        // white, so they stay opaque.
        pixmap.setMask(pixmap.createMaskFromColor(Qt::white, Qt::MaskInColor));
    }
    return pixmap;
}

QPolygonF triangleRight(QRectF r)
{
    // Points right: the left edge spans the full height and the apex sits at the middle of the
    // right edge.
    return QPolygonF({r.topLeft(), QPointF(r.right(), r.center().y()), r.bottomLeft()});
}

void bars(QPainter &p, QRectF r, const QColor &color)
{
    // Each bar is a third of the width, with a third left empty between them; in a 19.2-pixel-wide
    // box each bar is 6.4 pixels.
    const double w = r.width() / 3;
    p.fillRect(QRectF(r.left(), r.top(), w, r.height()), color);
    p.fillRect(QRectF(r.right() - w, r.top(), w, r.height()), color);
}

void closeButton(QPainter &p, QRectF r, const QColor &fill)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(r.adjusted(1, 1, -1, -1));
    // The cross is drawn in 250-grey, not pure white, so the white mask leaves it opaque.
    p.setPen(QPen(QColor(250, 250, 250), 2));
    // The cross is inset 32% on each side and fills the middle 36%; on a 16-pixel button it runs
    // from 5.12 to 10.88.
    const QRectF x =
        r.adjusted(r.width() * 0.32, r.height() * 0.32, -r.width() * 0.32, -r.height() * 0.32);
    p.drawLine(x.topLeft(), x.bottomRight());
    p.drawLine(x.topRight(), x.bottomLeft());
}

void arrow(QPainter &p, QRectF r, bool up)
{
    // Insets of 20% across and 25% down; on a 24-pixel square the triangle sits in a 14.4 by 12
    // box.
    const QRectF a =
        r.adjusted(r.width() * 0.2, r.height() * 0.25, -r.width() * 0.2, -r.height() * 0.25);
    QPolygonF shape =
        up ? QPolygonF({QPointF(a.center().x(), a.top()), a.bottomRight(), a.bottomLeft()})
           : QPolygonF({a.topLeft(), a.topRight(), QPointF(a.center().x(), a.bottom())});
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawPolygon(shape);
}

void ramp(QPainter &p, QRectF r, bool down)
{
    // The down ramp fills the area below the diagonal running from top-left to bottom-right, in
    // red. The up ramp rises to the right, in green.
    QPolygonF shape = down ? QPolygonF({r.topLeft(), r.bottomRight(), r.bottomLeft()})
                           : QPolygonF({r.bottomLeft(), r.topRight(), r.bottomRight()});
    p.setPen(Qt::NoPen);
    p.setBrush(down ? kAccent : QColor(30, 140, 60));
    p.drawPolygon(shape);
}

void splash(QPainter &p, QRectF r)
{
    // The sky band ends at an absolute y of 230, whatever r is. On the 400x345 splash, the 115
    // pixels below it stay white and opaque, because the splash keeps its white. The 4-pixel
    // accent stripe covers the band's bottom edge at 226 to 230.
    QLinearGradient sky(r.topLeft(), QPointF(r.left(), 230));
    sky.setColorAt(0, QColor(10, 20, 60));
    sky.setColorAt(1, QColor(30, 70, 150));
    p.fillRect(QRectF(r.left(), r.top(), r.width(), 230), sky);
    p.fillRect(QRectF(r.left(), 226, r.width(), 4), kAccent);
    p.setPen(Qt::white);
    QFont title = p.font();
    title.setPixelSize(54);
    title.setBold(true);
    p.setFont(title);
    // Title and subtitle stand in the top 156 pixels, the part of the picture the first-run
    // setup shows as its banner.
    p.drawText(QRectF(24, 44, r.width() - 48, 68),
               Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("TAVRO DV"));
    QFont sub = p.font();
    sub.setPixelSize(18);
    sub.setBold(false);
    p.setFont(sub);
    p.drawText(QRectF(28, 104, r.width() - 48, 30),
               Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Playout for your channel"));
}

void badge(QPainter &p, QRectF r)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 70, 150));
    // Inset 2 pixels, with corners of radius 8; on the 100x62 badge that is a 96x58 rounded box.
    p.drawRoundedRect(r.adjusted(2, 2, -2, -2), 8, 8);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPixelSize(13);
    font.setBold(true);
    p.setFont(font);
    // The badge text comes from builtOn(), so the badge and that function always show the same
    // words.
    p.drawText(r, Qt::AlignCenter, Pictures::builtOn());
}

// What drawingOf yields for an id; an empty paint marks an id with no picture.
struct Drawing
{
    QSize size;
    bool whiteTransparent;
    std::function<void(QPainter &, QRectF)> paint;
};

Drawing drawingOf(int id)
{
    // Wraps a shape so it is painted borderless in one colour, inset 20% on every side; on a
    // 32-pixel icon the shape gets the 19.2-pixel square starting at 6.4.
    auto fill = [](const QColor &color, auto shape) {
        return [color, shape](QPainter &p, QRectF r) {
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            shape(
                p,
                r.adjusted(r.width() * 0.2, r.height() * 0.2, -r.width() * 0.2, -r.height() * 0.2));
        };
    };
    auto play = [](QPainter &p, QRectF r) { p.drawPolygon(triangleRight(r)); };
    // The bars take the brush colour that fill has just set, so one pause shape serves the dark,
    // orange and small variants.
    auto pause = [](QPainter &p, QRectF r) { bars(p, r, p.brush().color()); };
    switch (id) {
    case 168:
        return {{16, 16}, true, [](QPainter &p, QRectF r) {
                    closeButton(p, r, QColor(120, 120, 120));
                }};
    case 169:
        return {{16, 16}, true, [](QPainter &p, QRectF r) { closeButton(p, r, kAccent); }};
    case 170:
        // The splash and the badge (189) are the only drawings that keep white opaque.
        return {{400, 345}, false, splash};
    case 171:
        // Inset 2 across and 3 down; on the 22x23 icon the ramp fills 18x17.
        return {{22, 23}, true, [](QPainter &p, QRectF r) {
                    ramp(p, r.adjusted(2, 3, -2, -3), false);
                }};
    case 176:
        return {{24, 24}, true, [](QPainter &p, QRectF r) { arrow(p, r, false); }};
    case 177:
        return {{24, 24}, true, [](QPainter &p, QRectF r) { arrow(p, r, true); }};
    case 178:
        return {{32, 32}, true, fill(QColor(30, 90, 200), [](QPainter &p, QRectF r) {
                    // Two triangles, each 55% wide; the second is shifted 45% to the right, so the
                    // pair overlaps by a tenth of the width.
                    const QRectF left(r.left(), r.top(), r.width() * 0.55, r.height());
                    p.drawPolygon(triangleRight(left));
                    p.drawPolygon(triangleRight(left.translated(r.width() * 0.45, 0)));
                })};
    case 179:
        return {{32, 32}, true, fill(kAccent, [](QPainter &p, QRectF r) { p.drawRect(r); })};
    case 180:
        return {{32, 32}, true, fill(QColor(30, 150, 60), play)};
    case 181:
        return {{32, 32}, true, fill(QColor(220, 150, 20), [](QPainter &p, QRectF r) {
                    // The cue icon is a bar 20% wide, then a triangle starting 30% in, which
                    // leaves a gap one tenth wide.
                    p.drawRect(QRectF(r.left(), r.top(), r.width() * 0.2, r.height()));
                    p.drawPolygon(triangleRight(r.adjusted(r.width() * 0.3, 0, 0, 0)));
                })};
    case 182:
        return {{32, 32}, true, fill(kInk, pause)};
    case 183:
        return {{32, 32}, true, fill(QColor(220, 150, 20), pause)};
    case 184:
        return {
            {22, 23}, true, [](QPainter &p, QRectF r) { ramp(p, r.adjusted(2, 3, -2, -3), true); }};
    case 185:
        return {{22, 13}, true, fill(kInk, [](QPainter &p, QRectF r) {
                    // The top and bottom bars are each 30% of the height, leaving 40% empty
                    // between them; on the 22x13 icon the inner box is 13.2 by 7.8.
                    p.drawRect(QRectF(r.left(), r.top(), r.width(), r.height() * 0.3));
                    p.drawRect(QRectF(
                        r.left(), r.bottom() - r.height() * 0.3, r.width(), r.height() * 0.3));
                })};
    case 186:
        return {{16, 16}, true, fill(kInk, play)};
    case 187:
        return {{16, 16}, true, fill(kInk, pause)};
    case 188:
        return {{35, 35}, true, [](QPainter &p, QRectF r) {
                    p.setPen(Qt::NoPen);
                    p.setBrush(QColor(30, 90, 200));
                    p.drawEllipse(r.adjusted(3, 3, -3, -3));
                    p.setPen(QColor(250, 250, 250));
                    QFont font = p.font();
                    font.setPixelSize(20);
                    font.setBold(true);
                    p.setFont(font);
                    p.drawText(r, Qt::AlignCenter, QStringLiteral("i"));
                }};
    case 189:
        return {{100, 62}, false, badge};
    default:
        // Any other id gets an empty paint, and picture() turns that into a null pixmap.
        return {{}, true, {}};
    }
}

} // namespace

QPixmap Pictures::picture(int resourceId)
{
    PictureCache &c = cache();
    auto it = c.pictures.constFind(resourceId);
    if (it != c.pictures.constEnd()) {
        return *it;
    }
    const Drawing drawing = drawingOf(resourceId);
    // A null pixmap for an unknown id is not cached, so each such call goes through the switch
    // again.
    if (!drawing.paint) {
        return {};
    }
    const QPixmap pixmap = draw(drawing.size, drawing.whiteTransparent, drawing.paint);
    c.pictures.insert(resourceId, pixmap);
    return pixmap;
}

// clang-format off
QPixmap Pictures::closebutton1() { return picture(168); }
QPixmap Pictures::closebutton2() { return picture(169); }
QPixmap Pictures::vidisplash() { return picture(170); }
QPixmap Pictures::rampicon() { return picture(171); }
QPixmap Pictures::idown() { return picture(176); }
QPixmap Pictures::iup() { return picture(177); }
QPixmap Pictures::jumpicon() { return picture(178); }
QPixmap Pictures::stopicon() { return picture(179); }
QPixmap Pictures::playicon() { return picture(180); }
QPixmap Pictures::cueicon() { return picture(181); }
QPixmap Pictures::pauseicon() { return picture(182); }
QPixmap Pictures::unpauseicon() { return picture(183); }
QPixmap Pictures::rampdwnicon() { return picture(184); }
QPixmap Pictures::totalicon() { return picture(185); }
QPixmap Pictures::smallplay() { return picture(186); }
QPixmap Pictures::smallpause() { return picture(187); }
QPixmap Pictures::clipinfo() { return picture(188); }
QPixmap Pictures::MacOSX_Universal_60px() { return picture(189); }

// A fixed text, painted by the badge drawing.
QString Pictures::builtOn()
{
    return QStringLiteral("Qt + FFmpeg");
}

// clang-format on
