#include "console/Window1.h"

void Window1::checktime_Action()
{
}

bool Window1::PLay_bt_MouseDown(int, int)
{
    return false;
}

bool Window1::PAUSE_BT_MouseDown(int, int)
{
    return false;
}

bool Window1::STOP_BT_MouseDown(int, int)
{
    return false;
}

bool Window1::Jump_bt_MouseDown(int, int)
{
    return false;
}

bool Window1::Jpause_bt_MouseDown(int, int)
{
    return false;
}

bool Window1::Pauseend_bt_MouseDown(int, int)
{
    return false;
}

bool Window1::Loop_bt_MouseDown(int, int)
{
    return false;
}

bool Window1::Automode_bt_MouseDown(int, int)
{
    return false;
}

void Window1::syncbt_Action()
{
}

void Window1::Autotight_bt_Action()
{
}
