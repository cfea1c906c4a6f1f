#include "library/ClipNameFit.h"

#include <QFontMetrics>

#include <algorithm>

namespace {
const QString kEllipsis = QStringLiteral("\u2026");

int commonStart(const QString &a, const QString &b)
{
    const int length = int(std::min(a.size(), b.size()));
    int same = 0;
    while (same < length && a[same] == b[same]) {
        ++same;
    }
    return same;
}

QString reversed(const QString &text)
{
    QString out = text;
    std::reverse(out.begin(), out.end());
    return out;
}

// For each text, the longest start it shares with another of texts. The longest is shared with a
// neighbour in sorted order.
QHash<QString, int> longestSharedStarts(QStringList texts)
{
    std::sort(texts.begin(), texts.end());
    QHash<QString, int> shared;
    for (int i = 0; i < texts.size(); ++i) {
        int longest = 0;
        if (i > 0) {
            longest = commonStart(texts[i], texts[i - 1]);
        }
        if (i + 1 < texts.size()) {
            longest = std::max(longest, commonStart(texts[i], texts[i + 1]));
        }
        shared.insert(texts[i], longest);
    }
    return shared;
}
} // namespace

void ClipNameFit::setNames(const QStringList &names)
{
    m_shared.clear();
    m_shown.clear();
    const QHash<QString, int> starts = longestSharedStarts(names);
    QStringList backwards;
    backwards.reserve(names.size());
    for (const QString &name : names) {
        backwards << reversed(name);
    }
    const QHash<QString, int> ends = longestSharedStarts(backwards);
    for (const QString &name : names) {
        m_shared.insert(name, {starts.value(name), ends.value(reversed(name))});
    }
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
    const QString text = cut(name, font, width);
    m_shown.insert(name, text);
    return text;
}

QString ClipNameFit::cut(const QString &name, const QFont &font, int width) const
{
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(name) <= width) {
        return name;
    }
    const int length = int(name.size());
    // Never between the two halves of a character outside the basic plane.
    const auto splits = [&name, length](int at) {
        return at > 0 && at < length && name[at].isLowSurrogate();
    };
    const auto text = [&name, length](int head, int tail) {
        return name.left(head) + kEllipsis + name.right(tail);
    };
    const auto fits = [&](int head, int tail) {
        return metrics.horizontalAdvance(text(head, tail)) <= width;
    };
    // The longest end that fits behind head characters, at least one character cut; -1 for none.
    const auto longestTail = [&](int head) {
        if (!fits(head, 0)) {
            return -1;
        }
        int low = 0;
        int high = length - head - 1;
        while (low < high) {
            const int mid = (low + high + 1) / 2;
            if (fits(head, mid)) {
                low = mid;
            } else {
                high = mid - 1;
            }
        }
        while (low > 0 && splits(length - low)) {
            --low;
        }
        return low;
    };

    // The cut in the middle: the longest start no wider than half of what the ellipsis leaves.
    const int half = (width - metrics.horizontalAdvance(kEllipsis)) / 2;
    int middle = 0;
    while (middle < length && metrics.horizontalAdvance(name.left(middle + 1)) <= half) {
        ++middle;
    }
    // From the middle outwards, a longer end first, the first cut that shows what is the name's
    // own: more of its start, or more of its end, than any other name shares with it.
    const Shared shared = m_shared.value(name);
    const auto own = [&](int head) {
        if (head < 0 || head >= length || splits(head)) {
            return false;
        }
        const int tail = longestTail(head);
        return tail >= 0 && (head > shared.start || tail > shared.end);
    };
    for (int step = 0; step <= length; ++step) {
        for (const int head : {middle - step, middle + step}) {
            if (own(head)) {
                return text(head, longestTail(head));
            }
        }
    }
    // Nothing of the name's own fits: the cut in the middle, or the ellipsis alone.
    const int tail = longestTail(middle);
    return tail >= 0 ? text(middle, tail) : kEllipsis;
}
