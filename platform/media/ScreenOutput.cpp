#include "platform/media/ScreenOutput.h"

#include "platform/SystemConsole.h"
#include "platform/media/AudioDevice.h"
#include "platform/media/FrameImage.h"
#include "platform/media/MonitorPort.h"
#include "platform/media/MoviePlayer.h"
#include "platform/media/OutputPriority.h"
#include "platform/media/ProgramTimeline.h"
#include "platform/media/WindowPresenter.h"

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QTime>

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cstring>
#include <sched.h>

namespace media {

Q_LOGGING_CATEGORY(lcScreen, "tavrodv.screen", QtWarningMsg)

namespace {

// Pictures waiting for their sound: the lead and a few frames more; beyond, the oldest goes.
constexpr size_t kMostDue = 16;
// Longest a put onto the screen counts for its mean: one held up says nothing of the next.
constexpr qint64 kMostShowNs = 40000000;

} // namespace

ScreenOutput::ScreenOutput(int screenIndex, QString audioDevice)
    : m_screenIndex(screenIndex)
    , m_audioName(std::move(audioDevice))
{}

ScreenOutput::~ScreenOutput()
{
    (void)close();
}

// Main thread.
bool ScreenOutput::open(const OutputFormat &format, QString *error)
{
    (void)close();
    const auto screens = QGuiApplication::screens();
    if (m_screenIndex < 0 || m_screenIndex >= screens.size()) {
        if (error) {
            *error = QStringLiteral("Screen: no display %1").arg(m_screenIndex + 1);
        }
        return false;
    }
    m_format = format;
    m_lastError.clear();
    QString why;
    m_audio = AudioDevice::open(m_audioName, kAudioLeadMs, &why);
    if (!m_audio && !m_audioName.isEmpty()) {
        // The device chosen is gone (unplugged, renamed): the program sounds on the default one
        // meanwhile, and the choice stays for when it is back.
        QString defaultWhy;
        m_audio = AudioDevice::open(QString(), kAudioLeadMs, &defaultWhy);
        if (m_audio) {
            m_lastError = QStringLiteral("Screen: the sound device %1 cannot be had (%2), the "
                                         "program sounds on the system's default device")
                              .arg(m_audioName, why);
        }
    }
    if (m_audio) {
        SystemConsole::writeLine(QLocale().toString(QTime::currentTime(), QLocale::LongFormat),
                                 QStringLiteral("Screen: sound on ") + m_audio->description());
    } else {
        m_lastError =
            QStringLiteral("Screen: no audio device (%1), the program plays without sound")
                .arg(why);
    }
    m_window = std::make_unique<MoviePlayer>();
    m_window->setWindowTitle(QStringLiteral("TAVRO DV Output"));
    m_window->setPictureShape(QSize(4, 3));
    m_window->setGeometry(screens.at(m_screenIndex)->geometry());
    m_window->showFullScreen();
    m_port = m_window->monitorPort();
    // Pictures go onto the screen from the presenting thread where the window system allows;
    // elsewhere the main thread paints them.
    m_native = WindowPresenter::open(m_window.get());
    if (m_native) {
        qCDebug(lcScreen,
                "pictures put through %s",
                m_native->way() == WindowPresenter::Way::SharedMemory ? "shared memory"
                                                                      : "the X socket");
    }
    m_window->setPresentedElsewhere(bool(m_native));
    m_presentNs = 0;
    // Room for the pictures' bytes on their way, taken now rather than on air.
    m_spareYuv.resize(kMostDue + 2);
    for (QByteArray &room : m_spareYuv) {
        room.reserve(qsizetype(format.width) * format.height * 3 / 2);
    }
    m_stopThreads = false;
    m_maker = std::thread([this] { makeLoop(); });
    m_presenter = std::thread([this] { presentLoop(); });
    return true;
}

// Output thread.
bool ScreenOutput::send(const MediaFrame &frame)
{
    // The sound first: a picture slow to make must not hold the stream up.
    const qint64 writtenNs = steadyNowNs();
    qint64 delaySamples = 0;
    if (m_audio) {
        if (frame.samples > 0 && frame.audio.size() >= size_t(frame.samples) * 2) {
            // A frame held is silent: it may be heard a little shorter or longer, so that a play
            // keeps the delay it starts with and the starts do not add up.
            delaySamples = m_audio->write(frame.audio.data(),
                                          frame.samples,
                                          frame.sounding ? AudioDevice::Content::Sound
                                                         : AudioDevice::Content::Silence);
        } else {
            // A frame without sound keeps the device's time all the same.
            const qint64 count = m_format.rate.programSamplesInFrame(frame.position);
            m_silence.assign(size_t(count) * 2, 0);
            delaySamples = m_audio->write(m_silence.data(), count, AudioDevice::Content::Silence);
        }
    }
    const qint64 heardAtNs = steadyNowNs() + delaySamples * 1000000000 / AudioDevice::kSampleRate;

    // The picture is made by the making thread: here only its bytes are copied, into room kept
    // from pictures made before, and outside the queue's lock (a copy the machine holds halfway
    // holds up no other thread).
    const qsizetype bytes = qsizetype(frame.width) * frame.height * 3 / 2;
    QByteArray yuv;
    {
        std::lock_guard lock(m_dueMutex);
        if (!m_spareYuv.empty()) {
            yuv = std::move(m_spareYuv.back());
            m_spareYuv.pop_back();
        }
    }
    if (frame.yuv420p.size() >= bytes) {
        yuv.resize(bytes);
        std::memcpy(yuv.data(), frame.yuv420p.constData(), size_t(bytes));
    } else {
        yuv.resize(0); // no picture: the one shown stays
    }
    {
        std::lock_guard lock(m_dueMutex);
        if (m_due.size() >= kMostDue) {
            recycle(m_due.front());
            m_due.pop_front();
        }
        Due due;
        due.atNs = heardAtNs;
        due.writtenNs = writtenNs;
        due.position = frame.position;
        due.serial = ++m_serial;
        due.width = frame.width;
        due.height = frame.height;
        due.yuv = std::move(yuv);
        m_due.push_back(std::move(due));
    }
    m_delayNs = std::max<qint64>(0, heardAtNs - steadyNowNs());
    m_toMake.notify_one();
    m_toPresent.notify_one();
    return true;
}

qint64 ScreenOutput::soundBreaks() const
{
    return m_audio ? m_audio->breaks() : 0;
}

bool ScreenOutput::passesOver(qint64 dueNs, qint64 nextNs, qint64 showNs, qint64 nowNs)
{
    // Put now, it is drawn at nowNs + showNs and stays up until the next is drawn at its time. A
    // slow screen (a put of half a frame) would pass over every picture a little late: a quarter
    // of a frame up at most.
    const qint64 upNs = nextNs - (nowNs + showNs);
    return dueNs - showNs <= nowNs && upNs <= std::min(showNs, (nextNs - dueNs) / 4);
}

// Under the lock: a picture's bytes go back to the room kept for the next, and a picture made to
// be drawn into again.
void ScreenOutput::recycle(Due &due)
{
    if (due.yuv.capacity() > 0 && m_spareYuv.size() < kMostDue + 2) {
        due.yuv.resize(0);
        m_spareYuv.push_back(std::move(due.yuv));
    }
    keepPicture(std::move(due.picture));
}

// Under the lock. Drawing into pictures made before, rather than into new room each time, keeps
// a make's time steady: new room of a screen's size comes from the system a page at a time as it
// is first written, and on a virtual machine that can take a make from 10 to 40 ms. One no longer
// kept goes to the making thread to be given back to the system: on a virtual machine giving
// memory back waits on every core, one the machine holds too, and no put may wait on that.
void ScreenOutput::keepPicture(QImage picture)
{
    if (picture.isNull()) {
        return;
    }
    if (m_sparePictures.size() >= kMostDue + 2) {
        m_letGo.push_back(std::move(m_sparePictures.front()));
        m_sparePictures.erase(m_sparePictures.begin());
    }
    m_sparePictures.push_back(std::move(picture));
}

// Under the lock: a kept picture of size that nothing else holds now (the window lets go of its
// copy as the next comes), or a null one. Those of another size (the window was resized) go.
QImage ScreenOutput::sparePicture(QSize size)
{
    std::erase_if(m_sparePictures, [size](const QImage &kept) { return kept.size() != size; });
    for (auto it = m_sparePictures.begin(); it != m_sparePictures.end(); ++it) {
        if (it->isDetached()) {
            QImage picture = std::move(*it);
            m_sparePictures.erase(it);
            return picture;
        }
    }
    return {};
}

// Making thread: makes each picture as it comes, at the size the window shows it, well ahead of
// its time. Apart from the presenting thread, so that a slow make (a picture now and then takes
// three times the usual) never holds up the put of one made before.
void ScreenOutput::makeLoop()
{
    (void)useOutputPriority(kMakingThreadName); // the output's priority, where allowed
    std::unique_lock lock(m_dueMutex);
    while (!m_stopThreads) {
        if (!m_letGo.empty()) {
            std::vector<QImage> letGo;
            letGo.swap(m_letGo);
            lock.unlock();
            letGo.clear(); // here, ahead of time, rather than on a thread that puts or sends
            lock.lock();
            continue;
        }
        // The first still to make, but for those the presenting thread will pass over, the sound
        // of the one after already heard (after a stall of the machine): making those would only
        // hold up the pictures due now.
        const qint64 nowNs = steadyNowNs();
        auto unmade = m_due.begin();
        for (; unmade != m_due.end(); ++unmade) {
            const auto next = std::next(unmade);
            if (!unmade->made && !unmade->making && (next == m_due.end() || next->atNs > nowNs)) {
                break;
            }
        }
        if (unmade == m_due.end()) {
            m_toMake.wait(lock);
            continue;
        }
        Due &due = *unmade;
        if (due.yuv.isEmpty()) {
            due.made = true; // no picture: the one shown stays
            m_toPresent.notify_one();
            continue;
        }
        due.making = true;
        const quint64 serial = due.serial;
        MediaFrame frame;
        frame.width = due.width;
        frame.height = due.height;
        std::swap(frame.yuv420p, due.yuv);
        lock.unlock();
        QSize size = m_port->shownSize();
        if (size.isEmpty()) {
            size = QSize(frame.width, frame.height);
        }
        lock.lock();
        QImage room = sparePicture(size);
        lock.unlock();
        QImage picture = frameImage(frame, size.width(), size.height(), m_scaler, std::move(room));
        lock.lock();
        for (Due &d : m_due) { // gone when the output thread came too far ahead, or passed over
            if (d.serial == serial) {
                d.picture = std::move(picture);
                d.made = true;
                d.madeNs = steadyNowNs();
                d.madeOnCore = sched_getcpu();
            }
        }
        Due spent;
        spent.yuv = std::move(frame.yuv420p);
        spent.picture = std::move(picture); // null, but where its frame went meanwhile
        recycle(spent);
        m_toPresent.notify_one();
    }
}

// Presenting thread: puts each picture on the screen when its sound is heard. It takes the
// pictures out of the queue as they are made and puts each holding no lock; with pictures in hand
// it looks at the queue only when its lock is free. A thread the machine holds while it holds the
// lock (the output thread taking room for a frame, the making thread between two pictures) holds
// up no put: the presenting thread has the next pictures, made a quarter of a second ahead.
void ScreenOutput::presentLoop()
{
    (void)useOutputPriority("tavrodv present", OutputRank::Deadline);
    std::deque<Due> ready;     // made, in turn: out of the queue, this thread's own
    std::vector<QImage> spent; // put or passed over: to go back to be drawn into again
    qint64 queuedNs = -1;      // when the first picture still in the queue is heard; -1: none
    int sleptOn = -1;          // the core it last waited on: its timer fires there
    const auto tellPassedOver = [&sleptOn](const Due &due) {
        qCDebug(lcScreen,
                "frame %lld passed over on %d due %lld slept %d",
                due.position,
                sched_getcpu(),
                due.atNs,
                sleptOn);
    };
    std::unique_lock lock(m_dueMutex, std::defer_lock);
    while (!m_stopThreads) {
        // Offered as much earlier as the window takes to show it: seen when its sound is heard.
        const qint64 showNs = m_native ? m_presentNs : m_port->showLatencyNs();
        if (ready.empty() ? (lock.lock(), true) : lock.try_lock()) {
            if (m_stopThreads) {
                break;
            }
            for (QImage &picture : spent) {
                keepPicture(std::move(picture));
            }
            spent.clear();
            // Behind with none made (the screen took long over a picture, or the machine stood):
            // one that would be up no longer than it takes to put is passed over; the screen goes
            // straight on to the picture due now.
            while (ready.empty() && m_due.size() > 1
                   && passesOver(m_due[0].atNs, m_due[1].atNs, showNs, steadyNowNs())) {
                tellPassedOver(m_due.front());
                recycle(m_due.front());
                m_due.pop_front();
            }
            while (!m_due.empty() && m_due.front().made) {
                ready.push_back(std::move(m_due.front()));
                m_due.pop_front();
            }
            queuedNs = m_due.empty() ? -1 : m_due.front().atNs;
            const bool none = ready.empty();
            if (none) {
                sleptOn = sched_getcpu();
            }
            if (none && m_due.empty()) {
                m_toPresent.wait(lock);
            } else if (none) {
                // Until one is made, or the one due would be passed over.
                const qint64 wait = m_due.front().atNs - showNs - steadyNowNs();
                m_toPresent.wait_for(lock,
                                     std::chrono::nanoseconds(std::max<qint64>(wait, 1000000)));
            }
            lock.unlock();
            if (none) {
                continue;
            }
        }
        Due &due = ready.front();
        const qint64 nextNs = ready.size() > 1 ? ready[1].atNs : queuedNs;
        if (nextNs >= 0 && passesOver(due.atNs, nextNs, showNs, steadyNowNs())) {
            tellPassedOver(due);
            spent.push_back(std::move(due.picture));
            ready.pop_front();
            continue;
        }
        if (const qint64 wait = due.atNs - showNs - steadyNowNs(); wait > 0) {
            sleptOn = sched_getcpu();
            std::unique_lock wake(m_presentWakeMutex);
            m_presentWake.wait_for(
                wake, std::chrono::nanoseconds(wait), [this] { return m_stopThreads.load(); });
            continue;
        }
        QImage picture = std::move(due.picture);
        const qint64 dueNs = due.atNs;
        const qint64 writtenNs = due.writtenNs;
        const qint64 position = due.position;
        const qint64 madeNs = due.madeNs;
        const int madeOnCore = due.madeOnCore;
        ready.pop_front();
        if (m_native && !picture.isNull()) {
            const qint64 startNs = steadyNowNs();
            const int core = sched_getcpu(); // where it woke: a stall of that core holds the put
            if (m_native->present(picture, m_port->shownRect().topLeft())) {
                // A running mean: the server's pace, not one slow put.
                const qint64 drawnNs = steadyNowNs();
                const qint64 tookNs = std::min(drawnNs - startNs, kMostShowNs);
                m_presentNs += (tookNs - m_presentNs) / 8;
                qCDebug(lcScreen,
                        "frame %lld written %lld heard %lld put %lld drawn %lld core %d made %lld "
                        "on %d slept %d",
                        position,
                        writtenNs,
                        dueNs,
                        startNs,
                        drawnNs,
                        core,
                        madeNs,
                        madeOnCore,
                        sleptOn);
            }
        }
        if (!picture.isNull()) {
            m_port->offer(picture); // the window's copy, for a repaint
        }
        spent.push_back(std::move(picture));
    }
}

// Main thread, after the output thread has stopped.
bool ScreenOutput::close()
{
    {
        // Under the lock of each wait that looks at it.
        std::scoped_lock lock(m_dueMutex, m_presentWakeMutex);
        m_stopThreads = true;
    }
    m_toMake.notify_one();
    m_toPresent.notify_one();
    m_presentWake.notify_one();
    for (std::thread *thread : {&m_maker, &m_presenter}) {
        if (thread->joinable()) {
            thread->join();
        }
    }
    m_due.clear();
    m_spareYuv.clear();
    m_sparePictures.clear();
    m_letGo.clear();
    m_native.reset();
    m_audio.reset();
    m_port.reset();
    m_window.reset();
    m_scaler.reset();
    return true;
}

} // namespace media
