// The automation event queue: each item's automation string becomes timed events, which the
// engine fires in queue order when the program movie reaches their frame.
#include "console/Window1.h"
#include "core/Globals.h"
#include "sync/Automation.h"
#include "sync/AutomationLine.h"
#include "sync/autowin.h"

#include <QTreeWidget>

#include <algorithm>
#include <cmath>

namespace {

// Where the automation string keeps what it says (positions count from 1).
constexpr int kOnDelayPos = 1;    // 8 characters: frames after the item's start
constexpr int kSourcePos = 9;     // 2 characters: switcher input, "00" this player's own
constexpr int kDskPos = 13;       // downstream keyer
constexpr int kLogoKeyPos = 14;   // logo keyer
constexpr int kFirstLogoPos = 15; // logos 1 to 10
constexpr int kFirstGpiPos = 27;  // GPI numbers 0 to 7
constexpr int kLogos = 10;
constexpr int kGpis = 8;
// Absolute frames of the events that prepare an item: overdue by the time they are queued.
constexpr double kPrepareFrame = 10.0;
// Frames after the item's start at which its source is switched.
constexpr double kSwitchDelayFrames = 2.0;

// An item's automation string, read position by position; a position past its end reads empty.
class AutoString
{
public:
    explicit AutoString(const QString &text)
        : m_text(text)
    {}

    // The characters at positions from .. from + count - 1, as text.
    QString text(int from, int count) const { return m_text.mid(from - 1, count); }

    // Their value: the digits they begin with, 0 when none.
    qint64 value(int from, int count = 1) const
    {
        return AutomationLine::digitsValue(QStringView(m_text).mid(from - 1).left(count));
    }

    // A keyer's position: on only when it says 1.
    int keyer(int pos) const { return value(pos) == 1 ? 1 : 0; }

private:
    const QString &m_text;
};

void refreshPanel()
{
    if (autowin *panel = autowin::opened()) {
        panel->refreshevents();
    }
}

} // namespace

void Automation::setautomation(const QString &autostring, double base)
{
    Globals &g = Globals::get();
    const AutoString s(autostring);
    const auto queue = [this, &g](double time,
                                  const QString &desc,
                                  const QString &letter,
                                  const QString &field2,
                                  const QString &field3) {
        eventtimecue.append(time);
        eventdesccue.append(desc);
        eventstringcue.append(AutomationLine::line(g.channelid, letter, field2, field3));
    };
    const QString l = QStringLiteral("L");
    const QString k = QStringLiteral("K");
    const QString c = QStringLiteral("C");
    if (!autostring.trimmed().isEmpty()) {
        // Logos the item wants off that are on.
        for (int n = 1; n <= kLogos; ++n) {
            const qint64 wanted = s.value(kFirstLogoPos + n - 1);
            const QString logo = QStringLiteral("Logo #") + QString::number(n);
            if (wanted == 0 && curlogos[n] == 1) {
                queue(kPrepareFrame,
                      QStringLiteral("Turn ") + logo + QStringLiteral(" OFF"),
                      l,
                      QString::number(n),
                      QStringLiteral("0"));
                getnextevent();
                g.debugconsole(QStringLiteral("TAVRO DV: Request Turn ") + logo
                               + QStringLiteral(" OFF"));
            } else if (wanted == 1 && curlogos[n] == 1) {
                g.debugconsole(QStringLiteral("TAVRO DV: Request Keep ") + logo
                               + QStringLiteral(" ON (send nothing)"));
            }
        }
        // The keyers' pre-set can only turn a keyer off.
        const int dsk = s.keyer(kDskPos);
        const int logokey = logokeyalwayson ? 1 : s.keyer(kLogoKeyPos);
        const int presetDsk = dsk == 1 && curdskstate == 0 ? 0 : dsk;
        const int presetLogokey = logokey == 1 && curlogokeystate == 0 ? 0 : logokey;
        queue(kPrepareFrame,
              QStringLiteral("Pre Set Keyers DSK %1 Logo%2").arg(presetDsk).arg(presetLogokey),
              k,
              QString::number(presetDsk),
              QString::number(presetLogokey));
        getnextevent();
        // GPIs that are on and that the item keeps on; the mask's first character is GPI 7.
        QString keep;
        for (int gpi = kGpis - 1; gpi >= 0; --gpi) {
            keep += curgpis[gpi] == 1 && s.value(kFirstGpiPos + gpi) != 0 ? u'1' : u'0';
        }
        queue(gpioffparam,
              QStringLiteral("Turn GPI GROUP (inverted bit mask) ") + keep,
              c,
              keep,
              QStringLiteral("0"));
        // The switch of the program bus, when the item's source is not on it.
        QString source = s.text(kSourcePos, 2);
        if (source == u"00" || source == u"0") {
            source = QString::number(chswposition);
        }
        const qint64 input = AutomationLine::digitsValue(source);
        const bool digitsOnly = !source.isEmpty() && source.size() <= 2
                                && std::all_of(source.begin(), source.end(), [](QChar ch) {
                                       return ch >= u'0' && ch <= u'9';
                                   });
        if (!digitsOnly || input < 1 || input > 12) {
            g.debugconsole(QStringLiteral("TAVRO DV: Automation source out of range, no switch: '")
                           + source + u'\'');
        } else if (input != curprogram) {
            queue(base + kSwitchDelayFrames,
                  QStringLiteral("Switch Program to #") + source,
                  QStringLiteral("S"),
                  source,
                  QStringLiteral(" "));
            getnextevent();
        }
        // Logos the item wants on that are off, and the keyers as the item has them.
        const double onTime = base + static_cast<double>(s.value(kOnDelayPos, 8));
        for (int n = 1; n <= kLogos; ++n) {
            if (s.value(kFirstLogoPos + n - 1) == 1 && curlogos[n] == 0) {
                queue(onTime,
                      QStringLiteral("Turn Logo #") + QString::number(n) + QStringLiteral(" ON"),
                      l,
                      QString::number(n),
                      QStringLiteral("1"));
            }
        }
        getnextevent();
        queue(onTime,
              QStringLiteral("2nd Set Keyers DSK %1 Logo%2").arg(dsk).arg(logokey),
              k,
              QString::number(dsk),
              QString::number(logokey));
        getnextevent();
    }
    // The GPIs the item turns on, also for a blank string.
    QString on;
    for (int gpi = kGpis - 1; gpi >= 0; --gpi) {
        on += s.value(kFirstGpiPos + gpi) == 1 ? u'1' : u'0';
    }
    queue(base + gpionparam,
          QStringLiteral("Turn GPI GROUP  (inverted bit mask) ") + on,
          c,
          on,
          QStringLiteral("0"));
    refreshPanel();
}

void Automation::getnextevent()
{
    // A loaded head has a line; its time may be 0, so the time cannot tell.
    if (!nexteventstring.isEmpty()) {
        return;
    }
    if (eventtimecue.isEmpty()) {
        nexteventtime = 0;
        nexteventdesc.clear();
        nexteventstring.clear();
    } else {
        nexteventtime = eventtimecue.takeFirst();
        nexteventdesc = eventdesccue.takeFirst();
        nexteventstring = eventstringcue.takeFirst();
        autoblocker = false;
    }
    refreshPanel();
}

void Automation::docurautoevent()
{
    Globals &g = Globals::get();
    // An empty head (nothing loaded yet, or cleared) sends nothing.
    if (!nexteventstring.isEmpty()) {
        if (linkup()) {
            sendline(nexteventstring);
            g.debugconsole(QStringLiteral("TAVRO DV ") + nexteventdesc);
        } else {
            // Dropped: an event is never kept for a later connection.
            g.debugconsole(QStringLiteral("TAVRO DV  Error: Could not execute automation event '")
                           + nexteventdesc
                           + QStringLiteral("' because connection was not up at specified time."));
        }
    }
    nexteventtime = 0;
    nexteventdesc.clear();
    nexteventstring.clear();
    getnextevent();
}

void Automation::clearevents()
{
    if (autowin *panel = autowin::opened()) {
        panel->eventlist->clear();
    }
    eventtimecue.clear();
    eventdesccue.clear();
    eventstringcue.clear();
    nexteventtime = 0;
    nexteventdesc.clear();
    nexteventstring.clear();
    refreshPanel();
}

void Automation::shownexteventtime(double position) const
{
    autowin *panel = autowin::opened();
    if (!panel || nexteventtime <= 0) {
        return; // the label keeps its last count
    }
    // Counts up to the event: below zero until it fires.
    const double frames = position - nexteventtime;
    const QString count = Globals::get().framestodistime(std::abs(frames));
    panel->nexttimedis->setText(frames < 0 ? u'-' + count : count);
}
