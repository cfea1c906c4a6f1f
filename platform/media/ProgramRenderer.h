#pragma once

#include "platform/media/AvOwned.h"
#include "platform/media/MediaFrame.h"
#include "platform/media/OutputDevice.h"
#include "platform/media/ProgramTimeline.h"

#include <QImage>
#include <QSize>

#include <memory>
#include <unordered_map>
#include <vector>

struct AVFrame;

namespace media {

class ClipReader;

// What the takers of a frame want of it.
struct RenderRequest
{
    bool dv = false;      // the device takes DV: a clip's own DV frame serves in place of a picture
    bool picture = false; // the device takes pictures (also DV made from one where no DV frame is)
    QSize monitor;        // the monitor's picture size; empty while no monitor is shown
    bool sound = true;    // the frame plays; a held frame goes out silent
};

// Renders frames of the program: a frame comes from the reader of the clip of the segment under
// the position, so an edit of the program costs no rebuilding. A clip that is DV of the output's
// standard goes out as its own DV frames (nothing decoded, nothing encoded) where each is a
// well-formed DIF frame of the standard. A frame that cannot be made (the file gone, cut short,
// damaged) is the last good frame again, silent, never black or garbage (a segment's damaged first
// frame holds the frame before it, the last of the segment before), and the fault is told to the
// timeline once a segment. Other clips are decoded and scaled once to the program's 4:3 frame,
// keeping their shape (letterboxed or pillarboxed), and the monitor shows that frame; the
// monitor's picture of a DV clip is decoded at the size shown (half or quarter size). A segment's
// sound runs on in order from its in point's sample, each frame taking its position's share; where
// a clip's sound ends a sample or two short of its share, the next segment's follows at once. The
// level applies to the sound, and the meter's levels are the peaks of the sound that goes out. A
// reader is opened once a version of a file (the one the clip kept open when it was queued) and
// kept while segments use it; a few unused ones stay open for the clips that come round again. A
// clip written over where it lies after it was queued is a clip that went bad. Lives on one output
// thread; nothing else touches it.
class ProgramRenderer
{
public:
    ProgramRenderer(std::shared_ptr<ProgramTimeline> timeline, OutputFormat format);
    ~ProgramRenderer();
    ProgramRenderer(const ProgramRenderer &) = delete;
    ProgramRenderer &operator=(const ProgramRenderer &) = delete;

    // Renders frame position of the program into frame: black and silence where nothing is.
    void render(qint64 position,
                quint64 contentGeneration,
                const RenderRequest &request,
                MediaFrame &frame);
    // Opens at most one reader that a segment starting before position + aheadFrames needs;
    // whether it opened one.
    bool prepare(qint64 position, qint64 aheadFrames);

    // Readers open, in use or kept for later (for tests of the bound).
    int openReaders() const { return int(m_readers.size()); }

    // Unused readers kept open, the most recently used first.
    static constexpr int kKeptReaders = 8;

private:
    struct Reader
    {
        std::unique_ptr<ClipReader> reader; // null when the file could not be opened
        QString error;                      // why it could not
        std::weak_ptr<Clip> clip;           // the clip it last served
        quint64 lastUsed = 0;
    };

    void update(quint64 contentGeneration);
    const Segment *segmentAt(qint64 position) const;
    ClipReader *readerFor(const std::shared_ptr<Clip> &clip, bool recheck = false);
    // unreadable: the clip could not be read at all (at its first frame, its row is passed
    // over), not a frame of it that is damaged.
    void putLastGood(const Segment &segment,
                     qint64 position,
                     const QString &what,
                     bool unreadable,
                     const RenderRequest &request,
                     MediaFrame &frame);
    // What reader could not do while making frame position of segment, told to the main thread
    // as a fault of the clip (once a reader).
    void tellFailure(const Segment &segment, ClipReader *reader, qint64 position);
    void putPicture(const AVFrame *picture, QSize fileAspect, MediaFrame &frame);
    // The monitor's picture of size: picture scaled, or, without one, the frame's own.
    void putMonitor(const AVFrame *picture, QSize size, QImage reuse, MediaFrame &frame);
    void putBlack(const RenderRequest &request, MediaFrame &frame) const;
    void putLevel(MediaFrame &frame) const;
    qint64 soundOf(const Segment &segment, qint64 position) const;
    void putSound(const Segment &segment, ClipReader *reader, qint64 position, MediaFrame &frame);

    std::shared_ptr<ProgramTimeline> m_timeline;
    OutputFormat m_format;
    std::vector<Segment> m_segments;
    quint64 m_generation = 0;
    std::unordered_map<QString, Reader> m_readers; // by version of a clip's file
    quint64 m_uses = 0;
    const Clip *m_lastClip = nullptr; // the last lookup, kept for the next frame
    ClipReader *m_lastReader = nullptr;
    MediaFrame m_lastGood; // the pictures of the last whole frame, shown for one that fails

    // The first samples of a segment's sound that went out with the last frame of the segment
    // before it (whose clip's sound ended short).
    struct SoundAhead
    {
        const Clip *clip = nullptr;
        qint64 start = -1;
        qint64 samples = 0;
    };

    SoundAhead m_soundAhead;
    qint64 m_lastSoundPosition = -1;   // the last frame rendered with its sound
    const Clip *m_faultClip = nullptr; // the segment last reported as faulty
    qint64 m_faultStart = -1;
    ScalerPtr m_toProgram;
    ScalerPtr m_toMonitor;
};

} // namespace media
