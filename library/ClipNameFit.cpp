#include "library/ClipNameFit.h"

#include <QFontMetrics>
#include <QList>

#include <algorithm>

namespace {
const QString kEllipsis = QStringLiteral("\u2026");

// Where the character at i ends: a pair of surrogates is one character.
int characterEnd(const QString &text, int i)
{
    return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? i + 2
                                                                                            : i + 1;
}

// A piece of a name kept or left out whole, [start, end) in UTF-16 positions: a word (a run of
// letters and digits), any other character, or, cut finer, one character.
struct Unit
{
    int start = 0;
    int end = 0;
    bool word = false;
};

QList<Unit> unitsOf(const QString &name, bool words)
{
    QList<Unit> units;
    for (int i = 0; i < name.size();) {
        const int end = characterEnd(name, i);
        const char32_t c =
            end - i == 2 ? QChar::surrogateToUcs4(name[i], name[i + 1]) : name[i].unicode();
        const bool letter = QChar::isLetterOrNumber(c);
        if (words && letter && !units.isEmpty() && units.last().word && units.last().end == i) {
            units.last().end = end;
        } else {
            units.append({i, end, letter});
        }
        i = end;
    }
    return units;
}

// Which characters of a name a shortened text keeps, by UTF-16 position.
using Kept = QList<bool>;

QString textOf(const QString &name, const Kept &kept)
{
    QString text;
    for (int i = 0; i < name.size(); ++i) {
        if (kept[i]) {
            text += name[i];
        } else if (i == 0 || kept[i - 1]) {
            text += kEllipsis;
        }
    }
    return text;
}

// Whether other could be the name behind the text that keeps kept of name, each stretch left out
// standing for one character or more. The kept stretches are found in other from its start, each
// as early as it can stand: if they stand anywhere, they stand there.
bool couldBe(const QString &name, const Kept &kept, const QString &other)
{
    const bool fromStart = kept.first();
    const bool toEnd = kept.last();
    qsizetype at = 0; // where other is matched up to
    bool first = true;
    for (int i = 0; i < name.size();) {
        if (!kept[i]) {
            ++i;
            continue;
        }
        int end = i;
        while (end < name.size() && kept[end]) {
            ++end;
        }
        const QStringView piece = QStringView(name).mid(i, end - i);
        if (first && fromStart) {
            if (!QStringView(other).startsWith(piece)) {
                return false;
            }
            at = piece.size();
        } else if (end == name.size()) {
            const qsizetype start = other.size() - piece.size();
            return start > at && QStringView(other).mid(start) == piece;
        } else {
            const qsizetype found = QStringView(other).indexOf(piece, at + 1);
            if (found < 0) {
                return false;
            }
            at = found + piece.size();
        }
        first = false;
        i = end;
    }
    return toEnd ? at == other.size() : other.size() > at;
}

// How much a name shares with another: the length of the start and of the end they have in
// common, the two not overlapping in either name.
struct Shared
{
    QString other;
    int start = 0;
    int end = 0;
};

Shared sharedWith(const QString &name, const QString &other)
{
    const int shorter = int(std::min(name.size(), other.size()));
    Shared shared{other};
    while (shared.start < shorter && name[shared.start] == other[shared.start]) {
        ++shared.start;
    }
    while (shared.start + shared.end < shorter
           && name[name.size() - 1 - shared.end] == other[other.size() - 1 - shared.end]) {
        ++shared.end;
    }
    return shared;
}

// A name shortened unit by unit: what it keeps always fits the width.
class Shortening
{
public:
    Shortening(const QString &name, const QFontMetricsF &metrics, int width, bool words)
        : m_name(name)
        , m_metrics(metrics)
        , m_width(width)
        , m_units(unitsOf(name, words))
        , m_kept(name.size(), false)
    {}

    QString text() const { return textOf(m_name, m_kept); }

    bool couldBe(const QString &other) const { return ::couldBe(m_name, m_kept, other); }

    // Keeps unit where the text still fits; whether it does.
    bool keep(const Unit &unit)
    {
        Kept kept = m_kept;
        std::fill(kept.begin() + unit.start, kept.begin() + unit.end, true);
        showNarrowGaps(kept);
        if (m_metrics.horizontalAdvance(textOf(m_name, kept)) > m_width) {
            return false;
        }
        m_kept = kept;
        return true;
    }

    // The name's ending after its last full stop, when it is short (".dv"): what kind of file.
    void keepEnding()
    {
        const qsizetype dot = m_name.lastIndexOf(QLatin1Char('.'));
        if (dot > 0 && m_name.size() - dot <= 6 && keep({int(dot), int(m_name.size())})) {
            m_ending = int(dot);
        }
    }

    // Keeps what tells the name from each of others, the closest first, as far as the width has
    // room; false when it could still be one of them.
    bool tellApart(const QList<Shared> &others)
    {
        bool apart = true;
        for (const Shared &shared : others) {
            if (couldBe(shared.other) && !tellFrom(shared)) {
                apart = false;
            }
        }
        return apart;
    }

    // Whether it keeps a word (or a number) besides its ending.
    bool keepsAWord() const
    {
        return std::any_of(m_units.begin(), m_units.end(), [this](const Unit &unit) {
            return unit.word && unit.end <= m_ending && isKept(unit);
        });
    }

    // Keeps more of the start (when fromStart) and the end, a unit at a time by turns, as long as
    // the text fits.
    void fill(bool fromStart = true)
    {
        bool start = fromStart;
        bool end = true;
        while (start || end) {
            start = start && grow(true);
            end = end && grow(false);
        }
    }

private:
    bool isKept(const Unit &unit) const
    {
        return std::all_of(
            m_kept.begin() + unit.start, m_kept.begin() + unit.end, [](bool k) { return k; });
    }

    // How many characters lie between unit and the nearest kept one.
    int distanceToKept(const Unit &unit) const
    {
        int distance = int(m_name.size());
        for (int i = unit.start - 1; i >= 0; --i) {
            if (m_kept[i]) {
                distance = unit.start - 1 - i;
                break;
            }
        }
        for (int i = unit.end; i < m_name.size(); ++i) {
            if (m_kept[i]) {
                return std::min(distance, i - unit.end);
            }
        }
        return distance;
    }

    // A stretch left out that is one character no wider than the ellipsis is shown: it says more
    // in the same room.
    void showNarrowGaps(Kept &kept) const
    {
        const qreal ellipsis = m_metrics.horizontalAdvance(kEllipsis);
        for (int i = 0; i < m_name.size();) {
            const int end = characterEnd(m_name, i);
            if (!kept[i] && (i == 0 || kept[i - 1]) && (end == m_name.size() || kept[end])
                && m_metrics.horizontalAdvance(m_name.mid(i, end - i)) <= ellipsis) {
                std::fill(kept.begin() + i, kept.begin() + end, true);
            }
            i = end;
        }
    }

    // Keeps the units of the stretch where the name differs from shared.other, words first and
    // those that join what is kept before the rest, until the text could no longer be the other;
    // where the name holds no character the other lacks (it is the other with a stretch left
    // out), the units on each side of that place. Then, while the text could still be the other,
    // the units next to what is kept, nearest that place first. False when that does not fit.
    bool tellFrom(const Shared &shared)
    {
        const int from = shared.start;
        const int to = int(m_name.size()) - shared.end;
        QList<Unit> differing;
        for (const bool words : {true, false}) {
            QList<Unit> some;
            for (const Unit &unit : m_units) {
                const bool inside = from < to ? unit.start < to && unit.end > from
                                              : unit.start <= from && unit.end >= from;
                if (inside && unit.word == words && !isKept(unit)) {
                    some << unit;
                }
            }
            // Those that join what is kept first: they cost no further ellipsis.
            std::stable_sort(some.begin(), some.end(), [this](const Unit &a, const Unit &b) {
                return distanceToKept(a) < distanceToKept(b);
            });
            differing << some;
        }
        for (const Unit &unit : std::as_const(differing)) {
            if (!keep(unit)) {
                return false;
            }
            if (!couldBe(shared.other)) {
                return true;
            }
        }
        while (couldBe(shared.other)) {
            const Unit *nearest = nullptr;
            const auto rank = [this, from](const Unit &unit) {
                return std::pair(distanceToKept(unit), std::abs(unit.start - from));
            };
            for (const Unit &unit : m_units) {
                if (!isKept(unit) && (!nearest || rank(unit) < rank(*nearest))) {
                    nearest = &unit;
                }
            }
            if (!nearest || !keep(*nearest)) {
                return false;
            }
        }
        return true;
    }

    // The first unit left out from the start (or the last from the end) kept; whether it fit.
    bool grow(bool fromStart)
    {
        const auto next = [this](const Unit &unit) { return !isKept(unit); };
        if (fromStart) {
            const auto unit = std::find_if(m_units.begin(), m_units.end(), next);
            return unit != m_units.end() && keep(*unit);
        }
        const auto unit = std::find_if(m_units.rbegin(), m_units.rend(), next);
        return unit != m_units.rend() && keep(*unit);
    }

    const QString &m_name;
    const QFontMetricsF &m_metrics;
    const int m_width;
    const QList<Unit> m_units;
    Kept m_kept;
    int m_ending = int(m_name.size()); // where the ending kept by keepEnding starts
};
} // namespace

void ClipNameFit::setNames(const QStringList &names)
{
    m_names = names;
    m_shown.clear();
}

QString ClipNameFit::shown(const QString &name, const QFont &font, int width)
{
    if (width != m_width || font != m_font) {
        m_shown.clear();
        m_width = width;
        m_font = font;
    }
    auto known = m_shown.constFind(name);
    if (known != m_shown.constEnd()) {
        return *known;
    }
    const QString text = cut(name, QFontMetricsF(font), width);
    m_shown.insert(name, text);
    return text;
}

QString ClipNameFit::cut(const QString &name, const QFontMetricsF &metrics, int width) const
{
    if (name.isEmpty() || metrics.horizontalAdvance(name) <= width) {
        return name;
    }
    // The names most like this one first: what tells it from them mostly tells it from the rest.
    QList<Shared> others;
    others.reserve(m_names.size());
    for (const QString &other : m_names) {
        if (other != name) {
            others << sharedWith(name, other);
        }
    }
    std::stable_sort(others.begin(), others.end(), [](const Shared &a, const Shared &b) {
        return a.start + a.end > b.start + b.end;
    });
    // Whole words and numbers, never pieces of them: those that tell it apart as far as they fit,
    // then as many more of its start and its end as fit.
    Shortening shortening(name, metrics, width, true);
    shortening.keepEnding();
    shortening.tellApart(others);
    shortening.fill();
    if (shortening.keepsAWord()) {
        return shortening.text();
    }
    // No word fits beside the ending: the plain end of the name, as much as fits.
    Shortening end(name, metrics, width, false);
    end.fill(false);
    return end.text();
}
