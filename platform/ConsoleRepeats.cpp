/*
 * Passes up to kPerSecond lines of a kind per one-second window; past that, the kind folds, and
 * its lines are held back and counted until it has been quiet for a second. The count is written
 * after each minute of a flood, when the kind goes quiet, and on flush. m_order lists kinds by
 * last use, so quiet ones sit at its front; a timer repeats that scan while any kind folds.
 */
#include "platform/ConsoleRepeats.h"

#include <QLocale>

namespace {
constexpr qint64 kQuietMs = 1000;
constexpr qint64 kCountShownEveryMs = 60000;
} // namespace

ConsoleRepeats::ConsoleRepeats(std::function<void(const QString &)> write)
    : m_write(std::move(write))
    , m_check(Timer::ModeOff, kQuietMs)
{
    m_check.Action = [this] { check(); };
}

bool ConsoleRepeats::admit(const QString &kind)
{
    const qint64 now = Clock::current().msecs();
    forgetQuiet(now);
    auto found = m_kinds.find(kind);
    if (found == m_kinds.end()) {
        found = m_kinds.insert(kind, Kind{});
        found->place = m_order.insert(m_order.end(), kind);
    } else {
        // Moving the kind to the back keeps m_order sorted by lastMs, which lets forgetQuiet stop
        // at the first recent kind.
        m_order.splice(m_order.end(), m_order, found->place);
    }
    Kind &state = *found;
    if (state.inSecond == 0 || now - state.secondStartMs >= kQuietMs) {
        state.secondStartMs = now;
        state.inSecond = 0;
    }
    ++state.inSecond;
    state.lastMs = now;
    if (!state.folding && state.inSecond <= kPerSecond) {
        return true;
    }
    if (!state.folding) {
        state.folding = true;
        ++m_folding;
        state.countStartMs = now;
        // The timer writes the count after a second even if no further line of this kind arrives.
        m_check.startIfOff(Timer::ModeSingle);
    }
    ++state.omitted;
    if (now - state.countStartMs >= kCountShownEveryMs) {
        writeCount(kind, state);
    }
    return false;
}

void ConsoleRepeats::flush()
{
    QStringList kinds = m_kinds.keys();
    kinds.sort(); // counts written together come in one order
    for (const QString &kind : std::as_const(kinds)) {
        Kind &state = m_kinds[kind];
        writeCount(kind, state);
        // The kind stays known but passes lines again at once.
        state.folding = false;
    }
    m_folding = 0;
    m_check.setMode(Timer::ModeOff);
}

void ConsoleRepeats::writeCount(const QString &kind, Kind &state)
{
    if (state.omitted > 0) {
        QString shown = kind.trimmed();
        if (shown.endsWith(QLatin1Char(':'))) {
            shown.chop(1);
        }
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        m_write(QStringLiteral("... %1 more lines \"%2\" left out")
                    .arg(english.toString(state.omitted), shown));
    }
    state.omitted = 0;
    state.countStartMs = Clock::current().msecs();
}

void ConsoleRepeats::forgetQuiet(qint64 now)
{
    QStringList ended;
    while (!m_order.empty()) {
        const auto found = m_kinds.find(m_order.front());
        if (now - found->lastMs < kQuietMs) {
            break;
        }
        if (found->folding) {
            ended << found.key();
        } else {
            m_kinds.erase(found);
        }
        m_order.pop_front();
    }
    ended.sort(); // counts written together come in one order
    for (const QString &kind : std::as_const(ended)) {
        const auto found = m_kinds.find(kind);
        writeCount(kind, *found);
        m_kinds.erase(found);
        --m_folding;
    }
}

void ConsoleRepeats::check()
{
    forgetQuiet(Clock::current().msecs());
    if (m_folding > 0) {
        m_check.startIfOff(Timer::ModeSingle);
    }
}
