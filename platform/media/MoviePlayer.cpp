#include "platform/media/MoviePlayer.h"

MoviePlayer::MoviePlayer(QWidget *parent)
    : QWidget(parent)
{}

void MoviePlayer::setMovie(std::shared_ptr<Movie> movie)
{
    m_movie = std::move(movie);
    update();
}

void MoviePlayer::Stop()
{
    Rate = 0;
}
