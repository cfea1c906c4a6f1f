// The automation event queue: each item's automation string becomes timed events, which the
// engine fires in queue order when the program movie reaches their frame.
#include "console/Window1.h"
#include "core/Globals.h"
#include "sync/Automation.h"
#include "sync/AutomationLine.h"
#include "sync/autowin.h"

#include <QTreeWidget>

#include <algorithm>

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
constexpr int kInputs = 12;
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

// Queues the events of the item that begins at base, step by step. An event's elements are
// appended together; a step that ends in a load request loads the oldest event when no head is
// loaded.
class ItemEvents
{
public:
    ItemEvents(Automation &a, const QString &autostring, double base)
        : m_a(a)
        , m_s(autostring)
        , m_channel(Globals::get().channelid)
        , m_base(base)
    {}

    // Logos the item wants off that are on.
    void logosOff()
    {
        for (int n = 1; n <= kLogos; ++n) {
            const qint64 wanted = m_s.value(kFirstLogoPos + n - 1);
            const QString logo = QStringLiteral("Logo #") + QString::number(n);
            if (wanted == 0 && m_a.curlogos[n] == 1) {
                add(kPrepareFrame, "Turn " + logo + " OFF", u"L", QString::number(n), u"0", false);
                m_a.getnextevent();
                console("TAVRO DV: Request Turn " + logo + " OFF");
            } else if (wanted == 1 && m_a.curlogos[n] == 1) {
                console("TAVRO DV: Request Keep " + logo + " ON (send nothing)");
            }
        }
    }

    // The keyers' pre-set can only turn a keyer off.
    void keyersPreset()
    {
        const int dsk = m_s.keyer(kDskPos) == 1 && m_a.curdskstate == 0 ? 0 : m_s.keyer(kDskPos);
        const int logokey = this->logokey() == 1 && m_a.curlogokeystate == 0 ? 0 : this->logokey();
        add(kPrepareFrame,
            QStringLiteral("Pre Set Keyers DSK %1 Logo%2").arg(dsk).arg(logokey),
            u"K",
            QString::number(dsk),
            QString::number(logokey),
            false);
        m_a.getnextevent();
    }

    // GPIs that are on and that the item keeps on. Not loaded.
    void keepMask()
    {
        QString keep;
        for (int gpi = kGpis - 1; gpi >= 0; --gpi) { // the mask's first character is GPI 7
            keep += m_a.curgpis[gpi] == 1 && m_s.value(kFirstGpiPos + gpi) != 0 ? u'1' : u'0';
        }
        add(m_a.gpioffparam, "Turn GPI GROUP (inverted bit mask) " + keep, u"C", keep, u"0", false);
    }

    // The switch of the program bus, when the item's source is not on it. A source that names no
    // switcher input sends nothing.
    void switchSource(double base)
    {
        QString source = m_s.text(kSourcePos, 2);
        if (source == u"00" || source == u"0") {
            source = QString::number(m_a.chswposition);
        }
        const bool digits =
            !source.isEmpty() && std::all_of(source.begin(), source.end(), [](QChar c) {
                return c >= u'0' && c <= u'9';
            });
        const qint64 input = AutomationLine::digitsValue(source);
        if (!digits || input < 1 || input > kInputs) {
            console("TAVRO DV: Automation source out of range, no switch: '" + source + "'");
        } else if (input != m_a.curprogram) {
            add(base + kSwitchDelayFrames, "Switch Program to #" + source, u"S", source, u" ");
            m_a.getnextevent();
        }
    }

    // Logos the item wants on that are off, then the keyers as the item has them.
    void logosOnAndKeyers(double base)
    {
        const double onTime = base + static_cast<double>(m_s.value(kOnDelayPos, 8));
        for (int n = 1; n <= kLogos; ++n) {
            if (m_s.value(kFirstLogoPos + n - 1) == 1 && m_a.curlogos[n] == 0) {
                add(onTime,
                    "Turn Logo #" + QString::number(n) + " ON",
                    u"L",
                    QString::number(n),
                    u"1");
            }
        }
        m_a.getnextevent();
        const int dsk = m_s.keyer(kDskPos);
        add(onTime,
            QStringLiteral("2nd Set Keyers DSK %1 Logo%2").arg(dsk).arg(logokey()),
            u"K",
            QString::number(dsk),
            QString::number(logokey()));
        m_a.getnextevent();
    }

    // The GPIs the item turns on. Not loaded.
    void onMask(double base)
    {
        QString on;
        for (int gpi = kGpis - 1; gpi >= 0; --gpi) {
            on += m_s.value(kFirstGpiPos + gpi) == 1 ? u'1' : u'0';
        }
        add(base + m_a.gpionparam, "Turn GPI GROUP  (inverted bit mask) " + on, u"C", on, u"0");
    }

private:
    int logokey() const { return m_a.logokeyalwayson ? 1 : m_s.keyer(kLogoKeyPos); }

    // An event due at time; relative when time counts from the item's first frame.
    void add(double time,
             const QString &desc,
             QStringView letter,
             const QString &field2,
             QStringView field3,
             bool relative = true)
    {
        m_a.eventitemcue.append({m_base, relative});
        m_a.eventserialcue.append(m_a.newserial());
        m_a.eventtimecue.append(time);
        m_a.eventdesccue.append(desc);
        m_a.eventstringcue.append(
            AutomationLine::line(m_channel, letter.toString(), field2, field3.toString()));
    }

    static void console(const QString &text) { Globals::get().debugconsole(text); }

    Automation &m_a;
    const AutoString m_s;
    const QString m_channel;
    const double m_base;
};

} // namespace

void Automation::setautomation(const QString &autostring, double base)
{
    ItemEvents item(*this, autostring, base);
    if (!autostring.trimmed().isEmpty()) {
        item.logosOff();
        item.keyersPreset();
        item.keepMask();
        item.switchSource(base);
        item.logosOnAndKeyers(base);
    }
    item.onMask(base); // also for a blank string
    refreshPanel();
}

qsizetype Automation::untaggedevents()
{
    if (eventitemcue.size() > eventtimecue.size() || eventdesccue.size() != eventtimecue.size()
        || eventstringcue.size() != eventtimecue.size()) {
        eventitemcue.clear(); // the lists were set anew by hand: no event's item is known
    }
    return eventtimecue.size() - eventitemcue.size();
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
        nexteventitem.reset();
        if (untaggedevents() == 0 && !eventitemcue.isEmpty()) {
            nexteventitem = eventitemcue.takeFirst();
        }
        numberevents();
        nexteventserial = eventserialcue.takeFirst();
        nexteventtime = eventtimecue.takeFirst();
        nexteventdesc = eventdesccue.takeFirst();
        nexteventstring = eventstringcue.takeFirst();
        autoblocker = false;
    }
    refreshPanel();
}

void Automation::withdrawevents(double base, double frames)
{
    const auto itemOf = [base](const EventItem &item) { return item.base == base; };
    const qsizetype untagged = untaggedevents();
    numberevents();
    for (qsizetype i = eventitemcue.size() - 1; i >= 0; --i) {
        EventItem &item = eventitemcue[i];
        const qsizetype event = untagged + i;
        if (itemOf(item)) {
            eventitemcue.removeAt(i);
            eventtimecue.removeAt(event);
            eventdesccue.removeAt(event);
            eventstringcue.removeAt(event);
            eventserialcue.removeAt(event);
        } else if (item.base > base) {
            item.base -= frames;
            eventtimecue[event] -= item.relative ? frames : 0;
        }
    }
    if (nexteventitem && itemOf(*nexteventitem)) {
        nexteventitem.reset();
        nexteventserial = 0;
        nexteventtime = 0;
        nexteventdesc.clear();
        nexteventstring.clear();
        getnextevent();
        return;
    }
    if (nexteventitem && nexteventitem->base > base) {
        nexteventitem->base -= frames;
        nexteventtime -= nexteventitem->relative ? frames : 0;
    }
    refreshPanel();
}

void Automation::docurautoevent()
{
    // An empty head (nothing loaded yet, or cleared) sends nothing.
    std::optional<media::FrameCues::Outcome> outcome;
    if (!nexteventstring.isEmpty()) {
        outcome =
            linkup() ? media::FrameCues::Outcome::Written : media::FrameCues::Outcome::LinkDown;
        if (linkup()) {
            (void)sendline(nexteventstring); // a line the controller cannot take is reported there
        }
    }
    firedhead(outcome);
}

void Automation::firedhead(std::optional<media::FrameCues::Outcome> outcome)
{
    Globals &g = Globals::get();
    if (outcome == media::FrameCues::Outcome::LinkDown) {
        // Dropped: an event is never kept for a later connection.
        g.debugconsole(QStringLiteral("TAVRO DV  Error: Could not execute automation event '")
                       + nexteventdesc
                       + QStringLiteral("' because connection was not up at specified time."));
    } else if (outcome) {
        g.debugconsole(QStringLiteral("TAVRO DV ") + nexteventdesc);
    }
    nexteventtime = 0;
    nexteventdesc.clear();
    nexteventstring.clear();
    nexteventitem.reset();
    nexteventserial = 0;
    getnextevent();
}

void Automation::numberevents()
{
    if (eventserialcue.size() == eventtimecue.size()) {
        return;
    }
    eventserialcue.clear();
    for (qsizetype i = 0; i < eventtimecue.size(); ++i) {
        eventserialcue.append(newserial());
    }
}

void Automation::clearevents()
{
    if (autowin *panel = autowin::opened()) {
        panel->eventlist->clear();
    }
    eventtimecue.clear();
    eventdesccue.clear();
    eventstringcue.clear();
    eventitemcue.clear();
    eventserialcue.clear();
    nexteventitem.reset();
    nexteventserial = 0;
    nexteventtime = 0;
    nexteventdesc.clear();
    nexteventstring.clear();
    disarmcues();
    refreshPanel();
}
