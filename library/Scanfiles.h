#pragma once

#include "core/ClipCheck.h"
#include "platform/FolderIndex.h"
#include "platform/Thread.h"

#include <memory>

// The clip checker: checks the playlist rows one at a time, a row every 200 ms (or, prompt, rows
// for a few milliseconds a pass, giving way between passes), writing each row's status into column
// 7 (Globals::scanafile). Every start makes a new run that owns itself until its last row, so the
// starter keeps nothing and runs do not know of each other. A run lists each folder it looks in for
// a name in another letter case once (the minute's run once every kListingKeptMs), however many
// rows name it, and a few milliseconds of a pass at a time: a row whose folder is still being
// listed when the pass's time is up is taken up again at the next pass.
class Scanfiles final : public Thread
{
public:
    // Makes a new run and starts it.
    static void start(ClipCheckPace pace = ClipCheckPace::Spread);

    static constexpr qint64 kRowIntervalMs = 200;
    // How long the minute's run, which takes about a second for every five rows, uses a folder's
    // listing before it lists the folder again.
    static constexpr qint64 kListingKeptMs = 10000;
    // Past this many names (a library folder of thousands of clips) a run's listings are let go
    // after its last row kReleasedNames a pass, the memory they leave given back to the system as
    // they go: let go at once, they left it in hundreds of pieces that a later hand-back (a long
    // list's rows) had to unmap in one pass.
    static constexpr qsizetype kLargeIndex = 2000;
    static constexpr qsizetype kReleasedNames = 500;

protected:
    void pass() override;

private:
    explicit Scanfiles(ClipCheckPace pace);
    void finish(const QString &line);

    std::shared_ptr<Scanfiles> m_self; // held while the run goes on
    int m_row = -1;                    // -1 before the first pass
    bool m_ended = false;              // the last row checked, the listings being let go
    ClipCheckPace m_pace;
    FolderIndex m_names;
};
