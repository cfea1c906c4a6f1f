#include "console/Window1.h"

void Window1::autoload()
{
}

QString Window1::whatdayisit(int)
{
    return {};
}
