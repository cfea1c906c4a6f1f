#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

class Movie;

// The on-screen player of a movie: the main window's monitor of the program movie. It shows the
// frames an output mirrors into it (VideoOut::SetEchoPort); when the mirror is behind, frames are
// dropped, never queued.
class MoviePlayer : public QWidget
{
public:
    explicit MoviePlayer(QWidget *parent = nullptr);
    ~MoviePlayer() override;

    std::shared_ptr<Movie> movie() const { return m_movie; }

    // Sets the movie shown (nullptr: none; the picture goes black).
    void setMovie(std::shared_ptr<Movie> movie);
    // The player's rate: 0 stopped, 1 playing. Play() raises the Play event.
    double Rate = 0;
    void Stop();
    void Play();
    // Redraws the player.
    void Refresh(bool eraseBackground = true);

    // Events, run on the main thread: the player was opened; it was asked to play.
    std::function<void()> OpenEvent;
    std::function<void()> PlayEvent;

    // A function any thread may call to offer a frame to this player, valid after the player is
    // gone (it then does nothing). A frame offered while the last one still waits replaces it: the
    // mirror drops frames when behind, it never queues them.
    std::function<void(QImage)> echoSink();
    // Main thread: shows a frame now.
    void showFrame(const QImage &frame);

    QImage currentFrame() const { return m_frame; }

    // Frames shown since the player was made.
    qint64 framesShown() const { return m_framesShown; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void takeOffered();
    struct Mailbox;

    std::shared_ptr<Movie> m_movie;
    QImage m_frame;
    qint64 m_framesShown = 0;
    bool m_opened = false;
    std::shared_ptr<Mailbox> m_mailbox;
};
