#include "console/Window1.h"

void Window1::loadprefs()
{
}

void Window1::saveprefs()
{
}
