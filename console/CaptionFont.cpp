#include "console/CaptionFont.h"

#include "console/BoxOnlyCheckBox.h"
#include "console/CaptionBelowButton.h"
#include "console/CaptionWrapStyle.h"
#include "console/ClockLabel.h"

#include <QCache>
#include <QCheckBox>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace {
// Never smaller than this many pixels, nor than this part of the asked size.
constexpr int kFloorPixels = 8;
constexpr double kFloorPart = 2.0 / 3.0;

// Fits kept: a clock's caption comes back to the same texts item after item.
constexpr int kFitsKept = 2048;

CaptionPlace buttonPlace(const QAbstractButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QString text = button->text();
    text.remove(QLatin1Char('&'));
    const int wrap =
        dynamic_cast<const CaptionWrapStyle *>(button->style()) ? int(Qt::TextWordWrap) : 0;
    if (qobject_cast<const QCheckBox *>(button)) {
        return {text,
                button->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, button),
                int(Qt::AlignLeft | Qt::AlignVCenter) | wrap};
    }
    if (qobject_cast<const QRadioButton *>(button)) {
        return {text,
                button->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, button),
                int(Qt::AlignLeft | Qt::AlignVCenter) | wrap};
    }
    QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    if (!button->icon().isNull()) {
        room.setLeft(room.left() + button->iconSize().width() + 4);
    }
    return {text, room, Qt::AlignCenter};
}

int pixelSizeOf(const QFont &font)
{
    return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
}

// A check box or radio button whose caption runs past its place but whose place holds two lines
// wraps its caption.
void wrapWhereThereIsRoom(QWidget *control)
{
    const bool boxed = qobject_cast<QCheckBox *>(control) || qobject_cast<QRadioButton *>(control);
    if (!boxed || dynamic_cast<BoxOnlyCheckBox *>(control)
        || dynamic_cast<CaptionWrapStyle *>(control->style())) {
        return;
    }
    const CaptionPlace place = captionPlace(control);
    if (!captionFits(control->font(), place)
        && place.room.height() >= 2 * QFontMetrics(control->font()).lineSpacing()) {
        control->setStyle(CaptionWrapStyle::instance());
    }
}

bool samePlace(const CaptionPlace &a, const CaptionPlace &b)
{
    return a.room == b.room && a.flags == b.flags && a.text == b.text;
}

// What a fit depends on: the asked font, the caption, the size of its place and the layout flags
// (where the place stands does not change what fits in it).
struct FitKey
{
    QFont font;
    QString text;
    QSize room;
    int flags = 0;

    bool operator==(const FitKey &) const = default;
};

size_t qHash(const FitKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.font, key.text, key.room.width(), key.room.height(), key.flags);
}

// fittingFont, remembered: laying a text out in a font is the costly part of a fit. Main thread
// only, as every widget.
QFont cachedFittingFont(const QFont &font, const CaptionPlace &place)
{
    static QCache<FitKey, QFont> fits(kFitsKept);
    FitKey key{font, place.text, place.room.size(), place.flags};
    if (const QFont *known = fits.object(key)) {
        return *known;
    }
    const QFont fitting = fittingFont(font, place);
    fits.insert(std::move(key), new QFont(fitting));
    return fitting;
}

// Fits the captions of one window's controls: at once, and again before a control paints a
// changed caption or after it changed size. A control's caption is fitted again only when the
// caption, its place or the font the program set has changed since its last fit.
class CaptionFitter : public QObject
{
public:
    using QObject::QObject;

    void watch(QWidget *control)
    {
        fit(control);
        control->installEventFilter(this);
        connect(control, &QObject::destroyed, this, [this, control] { m_fitted.remove(control); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint || event->type() == QEvent::Resize) {
            fit(static_cast<QWidget *>(watched));
        }
        return false;
    }

private:
    // A control's last fit: the font the program asked for, the font given and the caption and
    // place it was fitted to.
    struct Fitted
    {
        QFont asked;
        QFont given;
        CaptionPlace place;
    };

    void fit(QWidget *control)
    {
        const auto known = m_fitted.constFind(control);
        // A font the program set since the last fit is the one it asks for now.
        const bool fontMoved = known != m_fitted.cend() && known->given != control->font();
        if (known != m_fitted.cend() && !fontMoved
            && samePlace(known->place, captionPlace(control))) {
            return;
        }
        wrapWhereThereIsRoom(control);
        const QFont asked = known != m_fitted.cend() && !fontMoved ? known->asked : control->font();
        const QFont font = cachedFittingFont(asked, captionPlace(control));
        if (font != control->font()) {
            control->setFont(font);
        }
        // Fitted to the place as the new font lays it out.
        m_fitted.insert(control, {asked, control->font(), captionPlace(control)});
    }

    QHash<const QObject *, Fitted> m_fitted;
};
} // namespace

CaptionPlace captionPlace(const QWidget *control)
{
    if (auto *clock = dynamic_cast<const ClockLabel *>(control)) {
        const int margin = clock->margin();
        return {clock->fitText(),
                clock->contentsRect().adjusted(margin, margin, -margin, -margin),
                int(clock->alignment())};
    }
    if (auto *label = qobject_cast<const QLabel *>(control)) {
        if (label->textFormat() == Qt::RichText) {
            return {};
        }
        const int margin = label->margin();
        const int wrap = label->wordWrap() ? int(Qt::TextWordWrap) : 0;
        return {label->text(),
                label->contentsRect().adjusted(margin, margin, -margin, -margin),
                int(label->alignment()) | wrap};
    }
    if (dynamic_cast<const BoxOnlyCheckBox *>(control)) {
        return {};
    }
    if (auto *below = dynamic_cast<const CaptionBelowButton *>(control)) {
        QString text = below->text();
        text.remove(QLatin1Char('&'));
        return {text, below->captionRect(), Qt::AlignHCenter | Qt::AlignTop};
    }
    if (auto *button = qobject_cast<const QAbstractButton *>(control)) {
        return buttonPlace(button);
    }
    if (auto *group = qobject_cast<const QGroupBox *>(control)) {
        return {group->title(), group->rect().adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignTop};
    }
    return {};
}

bool captionFits(const QFont &font, const CaptionPlace &place)
{
    if (place.text.isEmpty()) {
        return true;
    }
    const QFontMetrics metrics(font);
    int width = 0;
    int lines = 0;
    if (place.flags & Qt::TextWordWrap) {
        const QRect laid = metrics.boundingRect(place.room, place.flags, place.text);
        width = laid.width();
        lines = std::max(1, (laid.height() + metrics.leading()) / metrics.lineSpacing());
    } else {
        const QStringList all = place.text.split(QLatin1Char('\n'));
        for (const QString &line : all) {
            width = std::max(width, metrics.horizontalAdvance(line));
        }
        lines = int(all.size());
    }
    QString ink = place.text;
    ink.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const int height =
        (lines - 1) * metrics.lineSpacing() + metrics.tightBoundingRect(ink).height();
    return width <= place.room.width() && height <= place.room.height();
}

QFont fittingFont(const QFont &font, const CaptionPlace &place)
{
    if (captionFits(font, place)) {
        return font;
    }
    QFont narrow = font;
    for (const int stretch : {int(QFont::SemiCondensed), int(QFont::Condensed)}) {
        narrow.setStretch(stretch);
        if (captionFits(narrow, place)) {
            return narrow;
        }
    }
    const int size = pixelSizeOf(font);
    const int floor = std::max(kFloorPixels, int(size * kFloorPart));
    for (int pixels = size - 1; pixels >= floor; --pixels) {
        narrow.setPixelSize(pixels);
        if (captionFits(narrow, place)) {
            return narrow;
        }
    }
    return narrow;
}

void fitCaptions(QWidget *window)
{
    auto *fitter = new CaptionFitter(window);
    const QList<QWidget *> controls = window->findChildren<QWidget *>();
    for (QWidget *control : controls) {
        if (control->window() != window || captionPlace(control).room.isNull()) {
            continue;
        }
        fitter->watch(control);
    }
}
