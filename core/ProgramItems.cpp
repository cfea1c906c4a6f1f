#include "core/ProgramItems.h"

#include <algorithm>
#include <iterator>
#include <utility>

void ProgramItems::add(ProgramItem item)
{
    item.wrap = item.wrap || m_wrapNext;
    m_wrapNext = false;
    item.skippedFrames += std::exchange(m_skippedFrames, 0);
    if (watch) {
        watch(&item);
    }
    m_items.push_back(std::move(item));
}

bool ProgramItems::holdAfterLast()
{
    if (m_items.empty()) {
        return false;
    }
    m_items.back().holdAfter = true;
    return true;
}

std::optional<ProgramItem> ProgramItems::takeReached(qint64 position)
{
    if (m_items.empty() || m_items.front().start > position) {
        return std::nullopt;
    }
    ProgramItem item = std::move(m_items.front());
    m_items.pop_front();
    return item;
}

qint64 ProgramItems::skip(qint64 frames)
{
    if (m_wrapNext) {
        m_skippedFrames += frames; // a row of the pass appended next
        return 0;
    }
    return passOver(m_items.end(), frames);
}

qint64 ProgramItems::passOver(std::deque<ProgramItem>::iterator pos, qint64 frames)
{
    for (auto before = std::make_reverse_iterator(pos); before != m_items.rend(); ++before) {
        if (before->wrap) {
            before->skippedFrames += frames;
            return 0;
        }
    }
    return frames;
}

std::optional<ProgramItem> ProgramItems::takeAt(qint64 start, qint64 *skippedNow)
{
    *skippedNow = 0;
    const auto it = std::find_if(
        m_items.begin(), m_items.end(), [start](const ProgramItem &i) { return i.start == start; });
    if (it == m_items.end()) {
        return std::nullopt;
    }
    ProgramItem item = std::move(*it);
    if (item.holdAfter && it != m_items.begin()) {
        std::prev(it)->holdAfter = true; // the hold after it follows the item before it
        item.holdAfter = false;
    }
    auto after = m_items.erase(it);
    for (auto later = after; later != m_items.end(); ++later) {
        later->start -= item.end - item.start;
        later->end -= item.end - item.start;
    }
    const qint64 passedOver = item.skippedFrames + item.listFrames;
    if (!item.wrap) {
        *skippedNow = passOver(after, passedOver);
    } else if (after == m_items.end()) {
        m_skippedFrames += passedOver;
        m_wrapNext = true;
    } else {
        after->skippedFrames += passedOver;
        after->wrap = true;
    }
    return item;
}

void ProgramItems::clear()
{
    if (watch) {
        watch(nullptr);
    }
    m_items.clear();
    m_wrapNext = false;
    m_skippedFrames = 0;
}
