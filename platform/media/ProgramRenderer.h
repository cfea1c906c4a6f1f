#pragma once

#include "platform/media/MediaFrame.h"
#include "platform/media/OutputDevice.h"
#include "platform/media/ProgramTimeline.h"

#include <map>
#include <memory>
#include <vector>

struct SwsContext;

namespace Mlt {
class Filter;
class Producer;
} // namespace Mlt

namespace media {

// Renders frames of the program: it owns and drives every MLT object of the program movie (one
// producer a clip that a held segment uses, and the volume and audio-level filters every frame
// passes through). A frame comes from the producer of the segment under the position, so an edit
// of the program costs no rebuilding. Producers are opened ahead of need (prepare), one at a time,
// in the time left before a frame's deadline. Lives on one output thread; nothing else touches it.
class ProgramRenderer
{
public:
    ProgramRenderer(std::shared_ptr<ProgramTimeline> timeline, OutputFormat format);
    ~ProgramRenderer();
    ProgramRenderer(const ProgramRenderer &) = delete;
    ProgramRenderer &operator=(const ProgramRenderer &) = delete;

    // Renders frame position of the program into frame: black and silence where nothing is.
    void render(qint64 position, quint64 contentGeneration, MediaFrame &frame);
    // Opens at most one producer that a segment starting before position + aheadFrames needs.
    void prepare(qint64 position, qint64 aheadFrames);

private:
    void update(quint64 contentGeneration);
    const Segment *segmentAt(qint64 position) const;
    Mlt::Producer *producerFor(const std::shared_ptr<Clip> &clip);
    void fillBlack(MediaFrame &frame) const;
    void scaleToProgram(const uint8_t *image, int w, int h, MediaFrame &frame);

    std::shared_ptr<ProgramTimeline> m_timeline;
    OutputFormat m_format;
    std::unique_ptr<Mlt::Filter> m_volume;
    std::unique_ptr<Mlt::Filter> m_levels;
    std::vector<Segment> m_segments;
    quint64 m_generation = 0;
    int m_appliedVolume = -1;
    // Scales the picture of a clip of another frame size (the other standard) to the program's.
    SwsContext *m_scaler = nullptr;

    struct Source
    {
        std::shared_ptr<Clip> clip;
        std::unique_ptr<Mlt::Producer> producer;
    };

    std::map<const Clip *, Source> m_sources;
};

} // namespace media
