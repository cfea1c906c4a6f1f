#pragma once

#include "platform/media/AvOwned.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace media {

// A raw DV (DIF) file of 25 Mbit/s as FFmpeg's DV demuxer reads it: frame by frame, each
// well-formed frame of the file's standard as it is and an empty frame (dif::writeEmptyFrame) in
// place of one that is not. The demuxer takes the size of the frames it reads from each frame's own
// header: a damaged frame's bytes can name another kind of DV, and every frame after it was read
// at the wrong size, out of step to the end of the file. Through this input each frame is read
// whole at its own place, so pictures and sound keep their frame numbers; a damaged frame has no
// sound, and its picture is known to be damaged. One thread at a time (that of its input).
class RawDvInput
{
public:
    // Takes over context, an input FFmpeg's DV demuxer has opened, and puts in its place an input
    // of the same file read through this. nullptr, and context left as it was, where the file's
    // first frame is not DV of 25 Mbit/s or the new input cannot be opened; context closed and
    // nullptr too where it cannot go back to its first frame. The input must outlive the context
    // it put in place.
    static std::unique_ptr<RawDvInput> takeOver(InputContextPtr &context);
    ~RawDvInput();
    RawDvInput(const RawDvInput &) = delete;
    RawDvInput &operator=(const RawDvInput &) = delete;

private:
    RawDvInput() = default;

    int readFrame(int64_t index, uint8_t *to);
    bool load(int64_t index);
    static int read(void *opaque, uint8_t *buffer, int size);
    static int64_t seek(void *opaque, int64_t offset, int whence);

    IoFilePtr m_file;  // the file's own bytes
    IoContextPtr m_io; // what the demuxer reads (freed first: declared after the file)
    bool m_pal = false;
    int m_apt = 0; // the track's application ID, as its first frame names it
    int m_frameBytes = 0;
    int64_t m_origin = 0; // where the first frame starts, as the demuxer finds it
    int64_t m_position = 0;
    std::vector<uint8_t> m_frame; // frame m_index, read for a read of part of it
    int64_t m_index = -1;
    int m_length = 0; // bytes of m_frame: fewer than a frame's at the end of the file
};

} // namespace media
