#pragma once

#include "platform/media/RtMutex.h"

#include <QImage>
#include <QPointer>
#include <QSize>

#include <functional>
#include <memory>

class QObject;
class QSocketNotifier;

namespace media {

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

    QSize shownSize() const;
    // Main thread: the player's picture size while it is shown, an empty size while it is not.
    void setShownSize(QSize size);

    void offer(QImage frame);

private:
    void deliver();

    mutable RtMutex m_mutex;
    QSize m_shown;
    QImage m_waiting;
    bool m_posted = false;
    QPointer<QObject> m_receiver; // read on the main thread only
    std::function<void(const QImage &)> m_show;
    // An offer wakes the main thread through an eventfd: posting a Qt event would take the main
    // thread's event-queue lock from the output's clock thread at every frame.
    int m_wake = -1;
    std::unique_ptr<QSocketNotifier> m_wakeNotifier; // main thread
};

} // namespace media
