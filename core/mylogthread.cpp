/*
 * Moves the as-run records queued in Globals to a dated file. The timed pass and the final flush
 * both call writeQueued. It opens the day's file for appending and removes from the front of the
 * queue only the bytes the write reports as taken. pass sleeps a second between writes and keeps a
 * flag, so a run of failures is reported once. flush only notes a failure on the console.
 */
#include "core/mylogthread.h"

#include "core/Globals.h"
#include "platform/Clock.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString mylogthread::asrunfile()
{
    const Globals &g = Globals::get();
    // An empty myrunlog falls back to Logs/AsRun under the application folder. The whole queue
    // goes to the file of the moment it is written, not of the moment each record was queued.
    const QString folder =
        g.myrunlog.isEmpty() ? Folders::application() + QStringLiteral("/Logs/AsRun") : g.myrunlog;
    const QDateTime when = g.globalcurtime.isValid() ? g.globalcurtime : Clock::current().now();
    const bool sony = g.asrunformat.compare(QLatin1String("Sony"), Qt::CaseInsensitive) == 0;
    return folder + QLatin1Char('/') + when.date().toString(QStringLiteral("yyyy-MM-dd"))
           + (sony ? QStringLiteral(".LOG") : QStringLiteral(".txt"));
}

void mylogthread::pass()
{
    QString error;
    if (writeQueued(&error)) {
        // Clearing the flag on success lets the next failure be reported again.
        m_writeFailed = false;
    } else if (!m_writeFailed) {
        m_writeFailed = true;
        Globals &g = Globals::get();
        g.debugconsole(QStringLiteral("TAVRO DV  Error: Exception in log thread"));
        g.dodiserror(QStringLiteral("Error: As-run log not written, records kept: ") + error);
    }
    Sleep(kPeriodMs);
}

void mylogthread::flush()
{
    QString error;
    if (!writeQueued(&error)) {
        Globals::get().debugconsole(QStringLiteral("TAVRO DV  Error: As-run log not written: ")
                                    + error);
    }
}

bool mylogthread::writeQueued(QString *error)
{
    QByteArray &queue = Globals::get().asrunbuffer;
    if (queue.isEmpty()) {
        return true;
    }
    const QString path = asrunfile();
    // mkpath is also true when the folder already exists, so only a failure to make it stops the
    // write.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *error = path + QStringLiteral(": the folder cannot be made");
        return false;
    }
    // Unbuffered, so the count written is what reached the file: only that leaves the queue.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    const qint64 written = file.write(queue);
    // A write error gives -1 and removes nothing. A partial write removes just its bytes: 300 of
    // 500 leaves 200 queued, and the pass reports a failure.
    if (written > 0) {
        queue.remove(0, written);
    }
    if (!queue.isEmpty()) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}
