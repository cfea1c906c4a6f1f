#include "core/myappend.h"

#include "core/Globals.h"
#include "core/PlayoutMedia.h"

myappend::myappend(Request request, Done done)
    : m_request(std::move(request))
    , m_done(std::move(done))
{
    Priority = 10;
}

void myappend::cancel()
{
    Kill();
    finish(Outcome::Cancelled);
}

void myappend::pass()
{
    if (!openClip()) {
        return;
    }
    appendSegment();
}

void myappend::passFailed(const QString &what)
{
    Globals &g = Globals::get();
    g.debugconsole(QStringLiteral("TAVRO DV: ") + m_request.path + QStringLiteral(": ") + what);
    g.dodiserror(QStringLiteral("Error: LoadFile ") + m_request.reportPath);
    g.doneappending = true;
    finish(Outcome::Failed);
}

bool myappend::openClip()
{
    Globals &g = Globals::get();
    QString error;
    g.aptempmovie = PlayoutMedia::openClip(m_request.path, &error);
    if (g.aptempmovie) {
        return true;
    }
    const qint64 now = Ticks();
    if (m_firstFailTick < 0) {
        // Reported once; the opens go on within the SyncBuffer window.
        m_firstFailTick = now;
        g.debugconsole(QStringLiteral("TAVRO DV: ATEMPMOVIE NIL ") + m_request.path
                       + QStringLiteral(": ") + error);
    }
    if (now - m_firstFailTick > g.syncbuffer) {
        g.dodiserror(QStringLiteral("Error: LoadFile Timeout Can't Open ") + m_request.reportPath);
        finish(Outcome::Failed);
    } else {
        Sleep(kRetryMs);
    }
    return false;
}

void myappend::appendSegment()
{
    Globals &g = Globals::get();
    const double clipSeconds = PlayoutMedia::durationSeconds(*g.aptempmovie);
    const double in = m_request.inPoint;
    const double out = m_request.outPoint;
    // An in point at or past the clip's end starts at 0; an out point of 0, or at or past the
    // end, plays to the end.
    const double start = in > 0 && in < clipSeconds ? in : 0;
    const double end = out > 0 && out < clipSeconds ? out : clipSeconds;
    g.apinpoint = start;
    g.apoutpoint = end;
    g.doneappending = false;
    QString error;
    bool appended = false;
    if (end - start <= 0) {
        error = QStringLiteral("the segment from %1 s to %2 s holds no frames").arg(start).arg(end);
    } else {
        g.nextmoviebase = static_cast<double>(PlayoutMedia::length());
        appended = PlayoutMedia::appendSegment(*g.aptempmovie, start, end - start, &error);
    }
    g.doneappending = true;
    if (!appended) {
        g.debugconsole(QStringLiteral("TAVRO DV: ") + m_request.path + QStringLiteral(": ")
                       + error);
        g.dodiserror(QStringLiteral("Error: LoadFile ") + m_request.reportPath);
    }
    finish(appended ? Outcome::Appended : Outcome::Failed);
}

void myappend::finish(Outcome outcome)
{
    // The continuation may start the next load, which replaces (and so deletes) this thread:
    // take it out of the object before calling it, and touch nothing after.
    Done done = std::move(m_done);
    m_done = nullptr;
    if (done) {
        done(outcome);
    }
}
