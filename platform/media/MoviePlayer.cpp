#include "platform/media/MoviePlayer.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMouseEvent>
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

namespace {
constexpr int kControlbarHeight = 16;
}

void MoviePlayer::setController(int controller)
{
    m_controller = controller;
    update();
}

int MoviePlayer::ControlbarHeightMBS() const
{
    return m_controller == 0 ? 0 : kControlbarHeight;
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
    const int barHeight = ControlbarHeightMBS();
    const QRect picture = rect().adjusted(0, 0, 0, -barHeight);
    if (m_frame.isNull()) {
        painter.fillRect(picture, Qt::black);
    } else {
        painter.drawImage(picture, m_frame);
    }
    if (barHeight > 0) {
        const QRect bar(0, picture.bottom() + 1, width(), barHeight);
        painter.fillRect(bar, QColor(200, 200, 200));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        if (Rate == 0) {
            const QPoint play[] = {
                {6, bar.top() + 3}, {6, bar.bottom() - 3}, {13, bar.center().y()}};
            painter.drawPolygon(play, 3);
        } else {
            painter.drawRect(6, bar.top() + 4, 7, barHeight - 8);
        }
    }
}

void MoviePlayer::mousePressEvent(QMouseEvent *event)
{
    if (ControlbarHeightMBS() > 0 && event->position().y() >= height() - ControlbarHeightMBS()) {
        if (Rate == 0) {
            Play();
        } else {
            Stop();
        }
        update();
        return;
    }
    QWidget::mousePressEvent(event);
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
