#include "console/Window1.h"

void Window1::startup()
{
}

void Window1::dumbassquittimer_Action()
{
}
