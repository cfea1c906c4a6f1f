#pragma once

#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <utility>

// One item appended to the program movie: where it lies there and what the engine announces and
// books when it goes on air.
struct ProgramItem
{
    qint64 start = 0;         // its first frame in the program movie
    qint64 end = 0;           // the frame after its last
    QString name;             // the display name: a clip file's, or "Live Source " and a number
    QString kind;             // "Clip" or "Live"
    QString itemId;           // the item id of its row
    int row = -1;             // its row when it was appended
    bool wrap = false;        // the first item of a new pass through a looped list
    bool holdAfter = false;   // a held live event follows it: playout pauses at its end
    qint64 listFrames = 0;    // its row's length in the list, in frames
    qint64 skippedFrames = 0; // of the first item of a pass: the pass's frames passed over
                              // before that pass went on air (rows not loaded)
};

// The items appended to the program movie that have not gone on air yet, in program order. The
// loader adds each item it appends; the engine takes them over one by one as the play position
// reaches them, so every item, however short, has its own item change. A cut of the program movie
// empties it.
class ProgramItems
{
public:
    // Adds the item appended last; it starts a new pass when wrapNext asked for one.
    void add(ProgramItem item);

    // The next item added is the first of a new pass through the list.
    void wrapNext() { m_wrapNext = true; }

    // A row of frames list frames, to come after the item added last, could not be loaded. A row
    // of the pass on air leaves that pass's time at once: its frames are returned, for the caller
    // to take out now. One of a pass still to come (a looped list appended past its end) leaves
    // that pass's time as it goes on air: its frames go with the pass's first item
    // (skippedFrames), and 0 is returned.
    [[nodiscard]] qint64 skip(qint64 frames);

    // A held live event follows the item appended last: true when that item is still to come
    // (it pauses at its own end), false when it is the one on air.
    bool holdAfterLast();

    // Where the next item to go on air starts; nothing when none is waiting.
    std::optional<qint64> nextStart() const
    {
        return m_items.empty() ? std::nullopt : std::optional<qint64>(m_items.front().start);
    }

    // The first item when the play position has reached it, taken out.
    std::optional<ProgramItem> takeReached(qint64 position);
    // The item starting at start, taken out, the items after it moved back by its length (its
    // frames are cut from the program movie: its clip cannot be read at its turn). A held live
    // event after it follows the item before it; it keeps holdAfter only when that item is the
    // one on air. Its list time is passed over as a row not loaded is (skip), the frames to take
    // out now in skippedNow; the item after it (or the next one added) starts the new pass when
    // it did, and carries the time of that pass passed over.
    std::optional<ProgramItem> takeAt(qint64 start, qint64 *skippedNow);
    void clear();

    bool empty() const { return m_items.empty(); }

    // Tests that follow what goes on air: told of every item added, and (with nullptr) of every
    // clear, which comes before the program movie is cut or replaced.
    std::function<void(const ProgramItem *added)> watch;

private:
    // The list's frames of the pass that the items before pos belong to will not play: carried
    // to that pass's first item when it has yet to go on air, else returned (the pass on air).
    qint64 passOver(std::deque<ProgramItem>::iterator pos, qint64 frames);

    std::deque<ProgramItem> m_items;
    bool m_wrapNext = false;
    qint64 m_skippedFrames = 0; // carried to the next item added, which starts a new pass
};
