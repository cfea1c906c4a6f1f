#pragma once

#include <QWidget>

#include <memory>

class Movie;

// The on-screen player of a movie: the main window's monitor of the program movie.
class MoviePlayer : public QWidget
{
public:
    explicit MoviePlayer(QWidget *parent = nullptr);

    std::shared_ptr<Movie> movie() const { return m_movie; }
    void setMovie(std::shared_ptr<Movie> movie);
    double Rate = 0;
    void Stop();

private:
    std::shared_ptr<Movie> m_movie;
};
