#include "console/Window1.h"

void Window1::getnextfile() {}

bool Window1::loadfile(const QString &, const QString &, double, double, bool, int)
{
    return false;
}
