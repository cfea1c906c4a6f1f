#include "console/Window1.h"

void Window1::initdvout()
{
}

void Window1::setvideostandard(const QString &)
{
}

void Window1::sizemovieplayer()
{
}

void Window1::SetMovieSoundOutputComponent(Movie *, int)
{
}

void Window1::MoviePlayer1_Open()
{
}

void Window1::MoviePlayer1_Play()
{
}
