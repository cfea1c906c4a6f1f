/*
 * Shows the frames its monitor port hands to showFrame, fitted to the picture shape inside the
 * area above an optional controller bar. It tells the port which rectangle the picture takes while
 * the widget is shown, and an empty one while it is hidden. Show, hide, resize, controller and
 * shape changes each publish that rectangle again. A click on the bar calls Play when Rate is 0
 * and Stop otherwise, and OpenEvent is raised on the first show only.
 */
#include "platform/media/MoviePlayer.h"

#include "platform/media/MonitorPort.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>

MoviePlayer::MoviePlayer(QWidget *parent)
    : QWidget(parent)
    , m_port(std::make_shared<media::MonitorPort>(
          this, [this](const QImage &frame) { showFrame(frame); }))
{
    // Qt skips erasing the widget before each paint, so paintEvent fills the picture area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

MoviePlayer::~MoviePlayer() = default;

void MoviePlayer::setMovie(std::shared_ptr<Movie> movie)
{
    m_movie = std::move(movie);
    if (!m_movie) {
        // With no movie, the held frame is dropped so the next paint fills the area black.
        m_frame = QImage();
    }
    update();
}

void MoviePlayer::Stop()
{
    // Stop only zeroes Rate, so the next repaint draws the play triangle.
    Rate = 0;
}

void MoviePlayer::Play()
{
    // Rate is not changed here: the bar shows stop only once the PlayEvent handler sets Rate.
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
    publishShownSize();
    update();
}

int MoviePlayer::ControlbarHeightMBS() const
{
    // Any non-zero controller shows the same 16-pixel bar.
    return m_controller == 0 ? 0 : kControlbarHeight;
}

QSize MoviePlayer::pictureSize() const
{
    // A player shorter than the bar gets a picture of height 0; for example, a height of 10 gives
    // 0, not -6.
    return QSize(width(), std::max(0, height() - ControlbarHeightMBS()));
}

// What an output decodes for this player: the picture's size while shown, nothing while not (a
// hidden window, a minimised one: its widgets get hide events).
void MoviePlayer::publishShownSize()
{
    m_port->setShownRect(m_shown ? pictureRect() : QRect());
}

void MoviePlayer::setPictureShape(QSize aspect)
{
    m_shape = aspect;
    publishShownSize();
    update();
}

QRect MoviePlayer::pictureRect() const
{
    const QRect area(QPoint(0, 0), pictureSize());
    // With no shape set, or no room, the picture fills the whole area.
    if (m_shape.isEmpty() || area.isEmpty()) {
        return area;
    }
    // For example, a 4:3 shape in a 640x400 area scales to 533x400, placed at x = (640 - 533) / 2
    // = 53.
    const QSize fitted = m_shape.scaled(area.size(), Qt::KeepAspectRatio);
    return QRect(QPoint(area.x() + (area.width() - fitted.width()) / 2,
                        area.y() + (area.height() - fitted.height()) / 2),
                 fitted);
}

void MoviePlayer::showFrame(const QImage &frame)
{
    m_frame = frame;
    // When another thread presents, the frame is only stored, and the next repaint draws it.
    if (!m_presentedElsewhere) {
        update();
    }
}

void MoviePlayer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int barHeight = ControlbarHeightMBS();
    const QRect area = rect().adjusted(0, 0, 0, -barHeight);
    const QRect picture = pictureRect();
    if (m_frame.isNull()) {
        painter.fillRect(area, Qt::black);
    } else {
        if (picture != area) {
            // The region left around the fitted picture may split into several rectangles, and
            // each is filled black.
            const QRegion bars = QRegion(area).subtracted(picture);
            for (const QRect &bar : bars) {
                painter.fillRect(bar, Qt::black);
            }
        }
        painter.drawImage(picture, m_frame);
        m_port->notePainted();
    }
    if (barHeight > 0) {
        // The bar is placed directly below the picture rectangle.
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
    // Only clicks in the bottom bar-height pixels toggle play; other clicks go to QWidget.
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

void MoviePlayer::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_shown = false;
    publishShownSize();
}

void MoviePlayer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    publishShownSize();
}

void MoviePlayer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_shown = true;
    publishShownSize();
    // m_opened stays set, so later hide and show pairs do not raise OpenEvent again.
    if (!m_opened) {
        m_opened = true;
        if (OpenEvent) {
            OpenEvent();
        }
    }
}
