#pragma once

#include "platform/media/RtMutex.h"

#include <QImage>
#include <QPointer>
#include <QRect>

#include <atomic>
#include <functional>
#include <memory>

class QObject;

namespace media {

class MainThreadWake;

// Where an output mirrors the program into a player on the main thread. The output asks the size
// the picture is shown at (empty while the player is not shown: nothing is decoded for it then)
// and offers frames at that size. A frame offered while the last one still waits replaces it: the
// mirror drops frames when behind, it never queues them. Any thread; the port outlives its player
// and does nothing once the player is gone.
class MonitorPort : public std::enable_shared_from_this<MonitorPort>
{
public:
    // show runs on the main thread with the newest frame, while receiver exists.
    MonitorPort(QObject *receiver, std::function<void(const QImage &)> show);
    ~MonitorPort();
    MonitorPort(const MonitorPort &) = delete;
    MonitorPort &operator=(const MonitorPort &) = delete;

    QSize shownSize() const { return shownRect().size(); }

    // Where the picture lies in the player, an empty rectangle while the player is not shown.
    QRect shownRect() const;
    // Main thread: the player's picture place while it is shown, an empty one while it is not.
    void setShownRect(QRect rect);

    void offer(QImage frame);

    // Main thread, as the receiver has painted the frame last delivered: how long it took from
    // the offer, kept as a running mean.
    void notePainted();

    // Any thread: the running mean from offer to painted, in ns. A sender that wants a picture
    // seen at a moment offers it that much earlier.
    qint64 showLatencyNs() const { return m_showLatencyNs; }

private:
    void deliver();

    mutable RtMutex m_mutex;
    QRect m_shown;
    QImage m_waiting;
    qint64 m_waitingOfferedNs = 0;
    qint64 m_deliveredOfferedNs = 0; // main thread's: the frame delivered, not painted yet
    std::atomic<qint64> m_showLatencyNs{0};
    bool m_posted = false;
    QPointer<QObject> m_receiver; // read on the main thread only
    std::function<void(const QImage &)> m_show;
    // An offer wakes the main thread without posting a Qt event, which would take the main
    // thread's event-queue lock from the output's clock thread at every frame.
    std::shared_ptr<MainThreadWake> m_wake;
};

} // namespace media
