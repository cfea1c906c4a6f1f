#include "core/Globals.h"

// Operator errors reach the console until the error display is linked in. Weak, so the error
// display's own definition takes its place.
__attribute__((weak)) void Globals::dodiserror(const QString &message)
{
    debugconsole(message);
}
