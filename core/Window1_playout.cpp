#include "console/Window1.h"

void Window1::doplay(int, bool, bool) {}

void Window1::dostop() {}

void Window1::dopause(bool) {}

void Window1::docue() {}

void Window1::dostartplay(bool) {}

void Window1::updateshowend(int) {}
