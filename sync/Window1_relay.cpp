#include "console/Window1.h"

void Window1::recon_Action()
{
}

void Window1::relaysock_DataAvailable()
{
}

void Window1::relaysock_Error()
{
}

void Window1::relaysock_Connected()
{
}
