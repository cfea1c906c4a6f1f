#pragma once

#include "platform/media/MediaFrame.h"
#include "platform/media/OutputDevice.h"
#include "platform/media/ProgramTimeline.h"

#include <map>
#include <memory>
#include <vector>

namespace Mlt {
class Filter;
class Playlist;
class Producer;
} // namespace Mlt

namespace media {

// Renders frames of the program: it owns and drives every MLT object of the program movie (one
// playlist of cuts of the clips' producers, with the volume and audio-level filters), rebuilt from
// the timeline's segments when they change. Lives on one output thread; nothing else touches it.
class ProgramRenderer
{
public:
    ProgramRenderer(std::shared_ptr<ProgramTimeline> timeline, OutputFormat format);
    ~ProgramRenderer();
    ProgramRenderer(const ProgramRenderer &) = delete;
    ProgramRenderer &operator=(const ProgramRenderer &) = delete;

    // Renders frame position of the program into frame: black and silence where nothing is.
    void render(qint64 position, quint64 contentGeneration, MediaFrame &frame);

private:
    void rebuild(quint64 contentGeneration);
    Mlt::Producer *producerFor(const std::shared_ptr<Clip> &clip);
    void fillBlack(MediaFrame &frame) const;

    std::shared_ptr<ProgramTimeline> m_timeline;
    OutputFormat m_format;
    std::unique_ptr<Mlt::Playlist> m_playlist;
    std::unique_ptr<Mlt::Filter> m_volume;
    std::unique_ptr<Mlt::Filter> m_levels;
    std::vector<Segment> m_segments;
    quint64 m_generation = 0;
    int m_appliedVolume = -1;

    struct Source
    {
        std::shared_ptr<Clip> clip;
        std::unique_ptr<Mlt::Producer> producer;
    };

    std::map<const Clip *, Source> m_sources;
};

} // namespace media
