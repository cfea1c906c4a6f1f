#include "platform/media/MoviePlayer.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPainter>
#include <QPointer>

#include <mutex>

// Between an output thread and the main thread: at most one frame waits.
struct MoviePlayer::Mailbox
{
    std::mutex mutex;
    QImage frame;
    bool posted = false;
};

MoviePlayer::MoviePlayer(QWidget *parent)
    : QWidget(parent)
    , m_mailbox(std::make_shared<Mailbox>())
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

MoviePlayer::~MoviePlayer() = default;

void MoviePlayer::setMovie(std::shared_ptr<Movie> movie)
{
    m_movie = std::move(movie);
    if (!m_movie) {
        m_frame = QImage();
    }
    update();
}

void MoviePlayer::Stop()
{
    Rate = 0;
}

void MoviePlayer::Play()
{
    if (PlayEvent) {
        PlayEvent();
    }
}

void MoviePlayer::Refresh(bool)
{
    update();
}

std::function<void(QImage)> MoviePlayer::echoSink()
{
    // Made on the main thread; the function runs on an output thread. It leaves the frame in the
    // mailbox and posts to the main thread only when nothing was waiting there.
    return [mailbox = m_mailbox, player = QPointer<MoviePlayer>(this)](QImage frame) {
        bool post = false;
        {
            std::lock_guard lock(mailbox->mutex);
            mailbox->frame = std::move(frame);
            post = !mailbox->posted;
            mailbox->posted = true;
        }
        QCoreApplication *app = QCoreApplication::instance(); // null while the program ends
        if (post && app) {
            QMetaObject::invokeMethod(
                app,
                [player] {
                    if (player) {
                        player->takeOffered();
                    }
                },
                Qt::QueuedConnection);
        }
    };
}

void MoviePlayer::takeOffered()
{
    QImage frame;
    {
        std::lock_guard lock(m_mailbox->mutex);
        frame = std::move(m_mailbox->frame);
        m_mailbox->frame = QImage();
        m_mailbox->posted = false;
    }
    if (!frame.isNull()) {
        showFrame(frame);
    }
}

void MoviePlayer::showFrame(const QImage &frame)
{
    m_frame = frame;
    ++m_framesShown;
    update();
}

void MoviePlayer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_frame.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.drawImage(rect(), m_frame);
}

void MoviePlayer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_opened) {
        m_opened = true;
        if (OpenEvent) {
            OpenEvent();
        }
    }
}
