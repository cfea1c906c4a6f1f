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
// sound, and its picture is known to be damaged. The clip's frames lie back to back, the first as
// many whole frames before the first one the demuxer finds as the file holds there: damaged frames
// at the head are frames of the clip too (the demuxer alone would start the clip after them, and
// number its frames from there only until its first seek). A part frame at the end (a capture
// stopped early) is no frame: the demuxer sees the file end after the last whole one. One thread
// at a time (that of its input).
class RawDvInput
{
public:
    // Takes over context where FFmpeg's DV demuxer has opened it (a raw DV file), and puts in its
    // place an input of the same file read through this. nullptr, and context left as it was,
    // where it is another kind of file, the file's first frame is not DV of 25 Mbit/s or the new
    // input cannot be opened; context closed and nullptr too where it cannot go back to its first
    // frame. The input must outlive the context it put in place.
    static std::unique_ptr<RawDvInput> takeOver(InputContextPtr &context);
    ~RawDvInput();
    RawDvInput(const RawDvInput &) = delete;
    RawDvInput &operator=(const RawDvInput &) = delete;

    // Bytes of the empty frames that stand in for damaged ones before the first frame the demuxer
    // found: a look into the file's first frames for its streams must read past them.
    int64_t standInBytes() const { return m_found - m_origin; }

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
    int64_t m_found = 0;  // where the first frame the demuxer finds starts
    int64_t m_origin = 0; // where the file's first frame starts: m_found less whole frames
    int64_t m_end = 0;    // where its last whole frame ends
    int64_t m_position = 0;
    std::vector<uint8_t> m_frame; // frame m_index, read for a read of part of it
    int64_t m_index = -1;
    int m_length = 0; // bytes of m_frame: fewer than a frame's where the file was cut short since
};

} // namespace media
