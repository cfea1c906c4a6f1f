#pragma once

#include "platform/Thread.h"
#include "schedule/ScheduleReader.h"

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

// Reads schedules one after another, in the order asked. Each is read in slices, one a pass of the
// event loop, so a long one never holds the loop; one whose reading fits in a single slice (a half
// hour's file) is read within the call that asks for it. A schedule is handed over whole once read,
// so its taker changes the playlist in one step, and a read is handed over only after every read
// asked before it. Taking a long list is a pass's whole work, and the rows it replaces are freed
// in the passes after it, so the loop serves its sockets in between.
class ScheduleReaderQueue : public Thread
{
public:
    // What a read gives: the schedule, or nothing and why it was refused.
    using Done =
        std::function<void(std::optional<ScheduleReader::Loaded> loaded, const QString &error)>;

    // Reads path with reader, then calls done (at once when the read is short and none waits).
    void read(const QString &path, ScheduleReader reader, Done done);

    // Whether a read is waiting or under way; false while the last one is being handed over.
    bool busy() const { return !m_reads.empty(); }

    // Frees rows a list has given up, kDisposeSlice a pass; when giveBack says so (a long list has
    // made way for another), kGiveBackRows at most a pass, each pass giving the memory they leave
    // back to the system.
    void dispose(QVector<ListBoxModel::Row> rows, bool giveBack);

    // Rows freed between two looks at the time: a fraction of a millisecond.
    static constexpr qsizetype kDisposeRows = 100;
    // The freeing's share of a pass. Nothing waits for it, while the clip check of the new list
    // runs its own passes in the same turns of the loop: a turn that does both stays short.
    static constexpr std::chrono::microseconds kDisposeSlice{1000};
    // Rows freed in a pass that gives their memory back: some 400 KB, which the system takes a
    // ms or two at most to unmap.
    static constexpr qsizetype kGiveBackRows = 200;

protected:
    void pass() override;
    // A read that failed on the way (out of memory) is handed over as refused, so that what waits
    // for it (the relay's lines) goes on, and the reads after it take their turn.
    void passFailed(const QString &what) override;

private:
    struct Read
    {
        ScheduleReader reader;
        Done done;
        int slices = 0;     // read so far
        bool ended = false; // read whole (or refused), not yet handed over
    };

    // Reads a slice of the read in front, or hands over the one that has ended; true while a read
    // is left for a later pass. A short read (one slice) is handed over in the slice's pass, with
    // the short reads after it; a longer one alone, in the pass after its last slice.
    bool work();

    // Frees one slice of the rows given up, and gives back the memory they leave when asked;
    // true while some are left.
    bool disposeSome();

    std::deque<Read> m_reads;
    bool m_working = false;
    bool m_stepping = false; // the read in front is being read, not handed over
    QVector<ListBoxModel::Row> m_disposed;
    bool m_giveBack = false;
};
