#include "core/Globals.h"

// Operator errors go to the console while the error display window is not linked into the program;
// the error display's own definition of dodiserror takes the place of this weak one when it is.
__attribute__((weak)) void Globals::dodiserror(const QString &message)
{
    debugconsole(message);
}
