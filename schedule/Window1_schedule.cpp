#include "console/Window1.h"

void Window1::OpenSched(const QString &, bool)
{
}

void Window1::SaveSched()
{
}

void Window1::writesched(const QString &)
{
}

void Window1::setschedprefs()
{
}

void Window1::manopensched()
{
}

void Window1::saveschedas()
{
}
