#pragma once

#include <QByteArray>
#include <QDateTime>

// Field encoders of the "Sony" as-run record: one byte a character, numbers in packed BCD
// (the decimal digits of 0..99 read as a hexadecimal byte: 59 is 0x59).
namespace SonyASRun {

// One byte: the BCD of n, 0 <= n <= 99.
char bcd(int n);
// BCD(month), BCD(day), BCD(year mod 100).
QByteArray datetohex(const QDateTime &d);
// 0x00, BCD(second), BCD(minute), BCD(hour).
QByteArray timetohex(const QDateTime &d);
// 0x00, then the seconds, minutes and hours of a length taken as a time of day (24 h and more
// wrap).
QByteArray durtohex(double seconds);

} // namespace SonyASRun
