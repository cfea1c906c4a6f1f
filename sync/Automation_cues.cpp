// Automation events fired by the output: while an output's clock says what is on air, the engine
// hands the queue to its clock thread, which writes each event's line as the event's frame is
// presented, at the output's priority; the engine then takes the events fired off the queue.
#include "sync/Automation.h"

#include <cmath>
#include <utility>

namespace {

// The frame an event is due at: the first position that reaches its time.
qint64 dueFrame(double time)
{
    return static_cast<qint64>(std::ceil(time));
}

} // namespace

void Automation::fireevents(qint64 position, std::optional<quint64> outputPlay)
{
    if (!automationon || !outputPlay) {
        disarmcues();
    }
    takefired();
    m_outputfires = automationon && outputPlay;
    if (!automationon) {
        return;
    }
    if (outputPlay) {
        handcues(*outputPlay);
        return;
    }
    if (position >= nexteventtime && !autoblocker) {
        autoblocker = true;
        docurautoevent();
    }
}

void Automation::takefired()
{
    for (const media::FrameCues::Fired &fired : m_cues->takeFired()) {
        // An event withdrawn or cleared after it was handed has left the queue already.
        if (fired.serial == nexteventserial) {
            (void)wrote(fired.outcome);
            firedhead(fired.outcome);
        }
    }
}

void Automation::handcues(quint64 play)
{
    (void)attachlink(); // a cue due while the link is down is reported as such when taken back
    if (nexteventstring.isEmpty() && !eventtimecue.isEmpty()) {
        getnextevent(); // lists set by hand: the oldest event is the head
    }
    numberevents();
    if (!nexteventstring.isEmpty() && nexteventserial == 0) {
        nexteventserial = newserial(); // a head set by hand
    }
    std::vector<std::pair<quint64, qint64>> handed;
    handed.reserve(size_t(eventtimecue.size()) + 1);
    if (!nexteventstring.isEmpty()) {
        handed.emplace_back(nexteventserial, dueFrame(nexteventtime));
    }
    for (qsizetype i = 0; i < eventtimecue.size(); ++i) {
        handed.emplace_back(eventserialcue[i], dueFrame(eventtimecue[i]));
    }
    if (handed == m_handed && play == m_handedplay) {
        return;
    }
    std::vector<media::FrameCues::Cue> cues;
    cues.reserve(handed.size());
    const qsizetype queued = qsizetype(handed.size()) - eventtimecue.size(); // the head: 1 or 0
    for (size_t i = 0; i < handed.size(); ++i) {
        const qsizetype event = qsizetype(i) - queued;
        cues.push_back({handed[i].first,
                        handed[i].second,
                        linebytes(event < 0 ? nexteventstring : eventstringcue[event])});
    }
    m_cues->replace(std::move(cues), play);
    m_handed = std::move(handed);
    m_handedplay = play;
}

void Automation::disarmcues()
{
    if (m_handed.empty()) {
        return;
    }
    m_cues->replace({}, 0);
    m_handed.clear();
}
