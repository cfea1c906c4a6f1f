#pragma once

#include "platform/Timer.h"

#include <QHash>
#include <QString>

#include <functional>
#include <list>

// Keeps a flood of console lines of one kind from burying the console. A kind is a line's fixed
// part (its text, or the text before a detail that varies: a peer's line, an address). The first
// kPerSecond lines of a kind in a second are written whole; past that the kind is counted instead,
// until it has been quiet for a second. The count goes out then, as one line, and once a minute
// while the flood goes on. A line costs the same however many kinds are remembered: kinds are kept
// in the order they were last seen, so those gone quiet are found at the front.
class ConsoleRepeats
{
public:
    static constexpr int kPerSecond = 10;

    // write writes one line of the console (a count).
    explicit ConsoleRepeats(std::function<void(const QString &text)> write);
    ConsoleRepeats(const ConsoleRepeats &) = delete;
    ConsoleRepeats &operator=(const ConsoleRepeats &) = delete;

    // Whether a line of kind that comes now is written; false when it is counted.
    bool admit(const QString &kind);
    // Writes the count of every kind that has one, and ends every flood.
    void flush();

private:
    struct Kind
    {
        std::list<QString>::iterator place; // in m_order
        qint64 secondStartMs = 0;           // the second that lines are counted in
        int inSecond = 0;
        qint64 lastMs = 0;
        bool folding = false;
        qint64 omitted = 0; // lines counted, not yet reported
        qint64 countStartMs = 0;
    };

    void writeCount(const QString &kind, Kind &state);
    // Ends the floods that have gone quiet and forgets kinds not seen for a second.
    void forgetQuiet(qint64 now);
    // The timer's: forgetQuiet, and again while a flood goes on.
    void check();

    std::function<void(const QString &)> m_write;
    QHash<QString, Kind> m_kinds;
    std::list<QString> m_order; // the kinds, the one seen longest ago first
    int m_folding = 0;          // kinds being counted
    Timer m_check;
};
