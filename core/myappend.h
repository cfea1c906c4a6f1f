#pragma once

#include "platform/Thread.h"

#include <QString>

#include <functional>
#include <memory>

class Movie;

// The append step of a clip load: opens the clip, retrying within the SyncBuffer window, and
// appends its segment to the program movie, one pass at a time on the event loop. It always
// ends by handing its outcome to the continuation exactly once, unless it is cancelled first.
class myappend : public Thread
{
public:
    enum class Outcome { Appended, Failed, Cancelled };

    struct Request
    {
        QString path;       // the clip file
        QString reportPath; // the path named in failure reports
        double inPoint = 0; // seconds of the clip
        double outPoint = 0;
    };

    using Done = std::function<void(Outcome)>;

    myappend(Request request, Done done);

    // Ends the load without appending; the continuation hears Cancelled.
    void cancel();

    static constexpr qint64 kRetryMs = 20;

protected:
    void pass() override;
    // A pass that threw is a load that failed: reported, and the caller hears it.
    void passFailed(const QString &what) override;

private:
    bool openClip();
    void appendSegment();
    void finish(Outcome outcome);

    Request m_request;
    Done m_done;
    qint64 m_firstFailTick = -1;
};
