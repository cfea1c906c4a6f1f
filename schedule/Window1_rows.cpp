#include "console/Window1.h"

void Window1::dosetfile(int, const QString &)
{
}

void Window1::additup(int)
{
}

void Window1::shiftup(int)
{
}

void Window1::shiftdown(int)
{
}

QString Window1::getfilelength(const QString &)
{
    return {};
}

QString Window1::framestotc(double)
{
    return {};
}
