#include "core/Globals.h"

#include "console/Window1.h"
#include "info/diserror_win.h"
#include "platform/Clock.h"
#include "platform/SystemConsole.h"
#include "platform/WindowPlacement.h"
#include "platform/media/FrameRate.h"
#include "platform/media/MoviePlayer.h"
#include "schedule/RowTimes.h"

#include <QLocale>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {
// The rate the program movie's frames play at, from its time scale; nothing before the standard
// is set. NTSC counts 30 frames a second but plays them at 30000/1001: an hour is 107,892.1
// frames.
std::optional<FrameRate> programRate(double timeScale)
{
    const qint64 perSecond = static_cast<qint64>(timeScale);
    if (perSecond <= 0) {
        return std::nullopt;
    }
    return perSecond == 30 ? FrameRate::ntsc() : FrameRate{perSecond, 1};
}
} // namespace

void Globals::dodiserror(const QString &message)
{
    // Reached from the playout path too: the window is shown, never a modal box. It comes in
    // front of the others, so a new report is seen even when the list stood behind them, but the
    // keyboard stays where the operator is typing.
    mydate = Clock::current().now();
    diserror_win &window = diserror_win::get();
    showInFront(&window);
    const QLocale locale;
    auto *row = new QTreeWidgetItem(
        {locale.toString(mydate.date(), QLocale::ShortFormat) + QLatin1Char(' ')
             + locale.toString(mydate.time(), QLocale::ShortFormat),
         QStringLiteral("(%1)").arg(Ticks(), 10, 10, QLatin1Char('0')) + message});
    window.ListBox1->insertTopLevelItem(0, row);
    constexpr int kMaxRows = 99;
    while (window.ListBox1->topLevelItemCount() > kMaxRows) {
        delete window.ListBox1->takeTopLevelItem(window.ListBox1->topLevelItemCount() - 1);
    }
}

void Globals::doquit()
{
    quitting = true;
    flushconsolerepeats();
    m_consoleKinds.flush();
    if (Window1::exists()) {
        Window1::get().bookcutoff();
    }
    videostate = QStringLiteral("STOPPED");
    if (Window1::exists() && Window1::get().MoviePlayer1) {
        Window1::get().MoviePlayer1->Stop();
    }
}

void Globals::debugconsole(const QString &text)
{
    debugconsole(text, QString());
}

void Globals::debugconsole(const QString &kind, const QString &detail)
{
    const QString text = kind + detail;
    mydate = Clock::current().now();
    const qint64 now = Clock::current().msecs();
    if (text == m_consoleLast) {
        if (++m_consoleSame > kConsoleRepeatsShown) {
            if (m_consoleOmitted++ == 0) {
                m_consoleCountMs = now;
            }
            constexpr qint64 kCountShownEveryMs = 60000;
            if (now - m_consoleCountMs >= kCountShownEveryMs) {
                flushconsolerepeats();
            }
            return;
        }
    } else {
        flushconsolerepeats();
        m_consoleLast = text;
        m_consoleSame = 1;
    }
    if (m_consoleKinds.admit(kind)) {
        writeconsole(text);
    }
}

void Globals::writeconsole(const QString &text)
{
    SystemConsole::writeLine(QLocale().toString(mydate.time(), QLocale::LongFormat), text);
}

void Globals::flushconsolerepeats()
{
    if (m_consoleOmitted == 0) {
        return;
    }
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    writeconsole(QStringLiteral("... repeated %1 times").arg(english.toString(m_consoleOmitted)));
    m_consoleOmitted = 0;
    m_consoleCountMs = Clock::current().msecs();
}

double Globals::secondsOfFrames(double frames) const
{
    const std::optional<FrameRate> rate = programRate(mytimescale);
    return rate ? rate->secondsFromFrames(static_cast<qint64>(frames)) : 0;
}

qint64 Globals::framesOfSeconds(double seconds) const
{
    const std::optional<FrameRate> rate = programRate(mytimescale);
    return rate ? rate->framesFromSeconds(seconds) : 0;
}

QString Globals::framestodistime(double frames) const
{
    // As the list shows an item's seconds: the same item reads alike in its row and on the clocks.
    // The engine shows its clocks every pass: written straight, with no pattern to fill.
    return RowTimes::distimeChars(secondsOfFrames(frames)).view();
}
