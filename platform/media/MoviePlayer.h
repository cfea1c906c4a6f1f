#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

class Movie;

namespace media {
class MonitorPort;
}

// The on-screen player of a movie: the main window's monitor of the program movie. It shows the
// frames an output mirrors into it (VideoOut::SetEchoPort), made at the size it shows them and
// only while it is shown; when the mirror is behind, frames are dropped, never queued.
class MoviePlayer : public QWidget
{
public:
    explicit MoviePlayer(QWidget *parent = nullptr);
    ~MoviePlayer() override;

    std::shared_ptr<Movie> movie() const { return m_movie; }

    // Sets the movie shown (nullptr: none; the picture goes black).
    void setMovie(std::shared_ptr<Movie> movie);
    // The player's rate: 0 stopped, 1 playing.
    double Rate = 0;
    void Stop();
    // Redraws the player.
    void Refresh(bool eraseBackground = true);

    // The controller under the picture: 0 none, 2 the full bar (a click on it plays or stops the
    // player). The picture takes the rest of the player's height.
    int Controller() const { return m_controller; }

    void setController(int controller);
    // The bar's height in pixels while it shows, 0 otherwise.
    int ControlbarHeightMBS() const;

    // Events, run on the main thread: the player was opened; it was asked to play.
    std::function<void()> OpenEvent;
    std::function<void()> PlayEvent;

    // Where an output mirrors frames into this player (any thread; it outlives the player).
    std::shared_ptr<media::MonitorPort> monitorPort() const { return m_port; }

    // The shape pictures keep (4:3 for the program's frame): shown as large as fits, centred, black
    // around (letterbox or pillarbox). Empty, the default: a picture fills the player.
    void setPictureShape(QSize aspect);

    // Main thread: shows a frame now.
    void showFrame(const QImage &frame);

    // Another thread puts each picture on the screen (the Screen output's presenter): a frame
    // shown here is only the one a repaint draws, so a main thread held up never paints an older
    // picture over a newer one.
    void setPresentedElsewhere(bool elsewhere) { m_presentedElsewhere = elsewhere; }

    // The frame the player holds, at the size it was made for the player. Tests read it: a grab
    // of the player gives what was painted, not the frame made nor the size it was made at.
    QImage currentFrame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // Play() raises the Play event (a click on the controller bar of a stopped player).
    void Play();
    // The picture's place: the player less the controller bar.
    QSize pictureSize() const;
    // Where a picture is drawn.
    QRect pictureRect() const;
    void publishShownSize();

    std::shared_ptr<Movie> m_movie;
    QImage m_frame;
    int m_controller = 0;
    QSize m_shape;
    bool m_opened = false;
    bool m_shown = false;
    bool m_presentedElsewhere = false;
    std::shared_ptr<media::MonitorPort> m_port;
};
