#include "platform/ConsoleRepeats.h"

#include <QLocale>

namespace {
constexpr qint64 kQuietMs = 1000;
constexpr qint64 kCountShownEveryMs = 60000;
// Kinds remembered before the ones not seen for a second are forgotten.
constexpr qsizetype kKindsKept = 256;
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
    if (m_kinds.size() >= kKindsKept) {
        check();
    }
    Kind &state = m_kinds[kind];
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
        state.countStartMs = now;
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
    for (auto it = m_kinds.begin(); it != m_kinds.end(); ++it) {
        writeCount(it.key(), it.value());
        it->folding = false;
    }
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

void ConsoleRepeats::check()
{
    const qint64 now = Clock::current().msecs();
    bool folding = false;
    for (auto it = m_kinds.begin(); it != m_kinds.end();) {
        const bool quiet = now - it->lastMs >= kQuietMs;
        if (it->folding && quiet) {
            writeCount(it.key(), it.value());
            it->folding = false;
        }
        if (quiet) {
            it = m_kinds.erase(it);
            continue;
        }
        folding = folding || it->folding;
        ++it;
    }
    if (folding) {
        m_check.startIfOff(Timer::ModeSingle);
    }
}
