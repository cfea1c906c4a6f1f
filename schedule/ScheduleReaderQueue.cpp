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

void ScheduleReaderQueue::pass()
{
    const bool reading = work();
    const bool disposing = disposeSome();
    if (reading || disposing) {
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
    const PassBudget time;
    while (!m_disposed.isEmpty()) {
        m_disposed.resize(std::max<qsizetype>(0, m_disposed.size() - kDisposeRows));
        if (!m_disposed.isEmpty() && time.spent()) {
            return true;
        }
    }
    m_disposed = {};
    if (m_giveBack) {
        m_giveBack = false;
        ListBoxModel::giveBackMemory();
    }
    return false;
}

bool ScheduleReaderQueue::work()
{
    m_working = true;
    while (!m_reads.empty()) {
        m_stepping = true;
        const bool ended = m_reads.front().reader.step();
        m_stepping = false;
        if (!ended) {
            m_working = false;
            return true;
        }
        Read read = std::move(m_reads.front());
        m_reads.pop_front();
        QString error;
        std::optional<ScheduleReader::Loaded> loaded = read.reader.take(&error);
        // The taker may ask for more reads: they join the queue and this loop reads them.
        read.done(std::move(loaded), error);
    }
    m_working = false;
    return false;
}
