#include "schedule/ScheduleReaderQueue.h"

#include "platform/PassBudget.h"

#include <utility>

void ScheduleReaderQueue::read(const QString &path, ScheduleReader reader, Done done)
{
    m_reads.push_back(Read{std::move(reader), std::move(done)});
    m_reads.back().reader.start(path);
    // A read asked while another is under way (or being handed over) waits for its turn.
    if (m_working || m_reads.size() > 1) {
        return;
    }
    if (work()) {
        Run();
    }
}

void ScheduleReaderQueue::dispose(QVector<ListBoxModel::Row> rows, bool giveBack)
{
    m_giveBack = m_giveBack || giveBack;
    if (m_disposed.isEmpty()) {
        m_disposed = std::move(rows);
    } else {
        m_disposed.append(std::move(rows));
    }
    Run();
}

// One piece of work a pass: a slice of the read in front, or its hand-over, or else a slice of the
// freeing. The rows a list gave up are freed once no read waits, never in the pass that took the
// new list, which is all the pass that takes a long one does.
void ScheduleReaderQueue::pass()
{
    const bool reading = !m_reads.empty();
    const bool more = reading ? work() || !m_disposed.isEmpty() : disposeSome();
    // What a slice of a long read leaves (its file's pieces, the text it has parsed) goes back in
    // its own pass: left for later, it would go back in one piece with the next hand-back, in
    // hundreds of scattered pages the system unmaps one by one.
    if (reading) {
        ListBoxModel::giveBackMemory();
    }
    if (more) {
        giveWay();
    }
}

void ScheduleReaderQueue::passFailed(const QString &what)
{
    m_working = false;
    if (std::exchange(m_stepping, false)) {
        Read read = std::move(m_reads.front());
        m_reads.pop_front();
        read.done(std::nullopt, QStringLiteral("cannot be read: ") + what);
    }
    if (!m_reads.empty() || !m_disposed.isEmpty()) {
        Run();
    }
}

bool ScheduleReaderQueue::disposeSome()
{
    const PassBudget time(kDisposeSlice);
    // Rows whose memory goes back are freed kGiveBackRows a pass, and what they leave is handed
    // back in the same pass: handed back at the end in one piece, a long list's memory held the
    // loop for as long as the system took to unmap it.
    const qsizetype keep =
        m_giveBack ? std::max<qsizetype>(0, m_disposed.size() - kGiveBackRows) : 0;
    while (m_disposed.size() > keep) {
        m_disposed.resize(std::max(keep, m_disposed.size() - kDisposeRows));
        if (m_disposed.size() > keep && time.spent()) {
            break;
        }
    }
    if (m_giveBack) {
        ListBoxModel::giveBackMemory();
    }
    if (!m_disposed.isEmpty()) {
        return true;
    }
    m_disposed = {};
    m_giveBack = false;
    return false;
}

bool ScheduleReaderQueue::work()
{
    m_working = true;
    while (!m_reads.empty()) {
        Read &front = m_reads.front();
        if (!front.ended) {
            m_stepping = true;
            front.ended = front.reader.step();
            m_stepping = false;
            ++front.slices;
            // A read of more than one slice is handed over at a pass of its own.
            if (!front.ended || front.slices > 1) {
                m_working = false;
                return true;
            }
        }
        Read read = std::move(front);
        m_reads.pop_front();
        QString error;
        std::optional<ScheduleReader::Loaded> loaded = read.reader.take(&error);
        // The taker may ask for more reads: they join the queue, and this loop reads them when the
        // one handed over was short.
        read.done(std::move(loaded), error);
        if (read.slices > 1) {
            break;
        }
    }
    m_working = false;
    return !m_reads.empty();
}
