#include "console/Window1.h"

void Window1::autosocket_Connected()
{
}

void Window1::autosocket_Error()
{
}

void Window1::autosocket_DataAvailable()
{
}

void Window1::reconauto_Action()
{
}
