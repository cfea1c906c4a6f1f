#pragma once

#include <QString>

#include <functional>

// The system console is standard error: one line a call.
namespace SystemConsole {

// Writes stamp, a blank and text as one line.
void writeLine(const QString &stamp, const QString &text);

// Tests capture the console: every line's stamp and text go to sink instead of standard error
// (nullptr restores it).
void setSink(std::function<void(const QString &stamp, const QString &text)> sink);

} // namespace SystemConsole
