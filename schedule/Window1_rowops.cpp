#include "console/Window1.h"

void Window1::doinsertrow()
{
}

void Window1::doremoverow()
{
}

void Window1::clearchecks(int)
{
}

void Window1::doreload()
{
}

void Window1::dosetlive(int, const QString &, int, int)
{
}
