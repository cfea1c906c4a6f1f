#include "core/ProgramItems.h"

#include <algorithm>
#include <iterator>

void ProgramItems::add(ProgramItem item)
{
    item.wrap = item.wrap || m_wrapNext;
    m_wrapNext = false;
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

std::optional<ProgramItem> ProgramItems::takeAt(qint64 start)
{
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
    for (auto later = m_items.erase(it); later != m_items.end(); ++later) {
        later->start -= item.end - item.start;
        later->end -= item.end - item.start;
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
}
