#include "core/Globals.h"

// Stands in for the error display until the information windows are linked in: their definition
// of Globals::dodiserror replaces this one. Meanwhile the report goes to the console.
__attribute__((weak)) void Globals::dodiserror(const QString &message)
{
    debugconsole(QStringLiteral("Error display: ") + message);
}
