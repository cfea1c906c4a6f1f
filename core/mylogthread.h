#pragma once

#include "platform/Thread.h"

#include <QString>

// The as-run writer: once a second it appends the records queued in Globals.asrunbuffer to the
// day's as-run file. A record leaves the queue only once it is on disk; a failed write keeps the
// records for the next pass and is reported once until a write succeeds again.
class mylogthread : public Thread
{
public:
    static constexpr qint64 kPeriodMs = 1000;

    // The file the records of this moment go to: Logs/AsRun/<date>.LOG for "Sony", else .txt,
    // dated by the clock Globals.globalcurtime.
    static QString asrunfile();

    // Writes what is queued now (the program's last act, so no record waits for a pass that never
    // comes); a failure is said on the console and the records stay queued.
    void flush();

protected:
    void pass() override;

private:
    // Writes what is queued; false when the file could not take all of it.
    bool writeQueued(QString *error);

    bool m_writeFailed = false;
};
