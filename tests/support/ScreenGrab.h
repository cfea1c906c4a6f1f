#pragma once

#include <QRect>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The X screen as a viewer sees it, from outside the program: the ffmpeg tool grabs one line of
// it (x11grab, the display in DISPLAY) at 100 Hz from a process of its own. Each grab carries the
// time it was taken (x11grab's own stamp, read from the showinfo filter's report), turned into the
// steady clock; the ffmpeg tool hands the line on some 30 ms later. The test's reader turns a line
// (grey, one byte a pixel) into a number, which is all that is kept, so an hour of grabs stays
// small.
class ScreenGrab
{
public:
    static constexpr int kRateHz = 100;
    // The grab takes a core of its own, the X server and the sound server others: a test that
    // judges the output by it needs this many cores to judge the program, not the rig. On 2 the
    // grab and the recording fell a sixth of a second behind, and a stall the test made of 150 ms
    // took up to 630 ms to make and undo.
    static constexpr int kCoresNeeded = 4;

    // Whether this process may run on kCoresNeeded cores; else why not, for a test's skip.
    static bool enoughCores(QString *why);

    // The wall clock's ns less the steady clock's, now: the ffmpeg tool, as a shell's date, dates
    // what it sees by the wall.
    static qint64 wallToSteadyNs();

    struct Grab
    {
        qint64 atNs = 0; // steady clock, when it was grabbed
        int value = 0;   // what the reader made of it
    };

    using Reader = std::function<int(const unsigned char *line, int width)>;

    ScreenGrab() = default;
    ~ScreenGrab();
    ScreenGrab(const ScreenGrab &) = delete;
    ScreenGrab &operator=(const ScreenGrab &) = delete;

    // Starts grabbing line (a rectangle one pixel high, in screen pixels); false, with why, when
    // there is no X display or no ffmpeg.
    [[nodiscard]] bool start(QRect line, Reader reader, QString *why);
    void stop();

    std::vector<Grab> grabs() const;
    // Serves events until a grab taken after atNs (steady clock) has come; false when none did
    // within a few seconds.
    [[nodiscard]] bool waitUntilGrabbed(qint64 atNs) const;

private:
    void readLoop(int fd, int width);
    void reportLoop(int fd);

    Reader m_reader;
    int m_pid = -1;
    int m_fd = -1;
    int m_reportFd = -1;
    std::thread m_thread;
    std::thread m_reportThread;
    qint64 m_wallToSteadyNs = 0; // the wall clock's ns less the steady clock's
    mutable std::mutex m_mutex;
    std::vector<int> m_values;     // by grab
    std::vector<qint64> m_takenNs; // by grab: steady ns it was taken
};
