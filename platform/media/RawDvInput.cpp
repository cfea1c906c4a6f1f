#include "platform/media/RawDvInput.h"

#include "platform/media/DifFrame.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstring>
#include <utility>

namespace media {
namespace {

constexpr int kBufferBytes = 32768; // a frame is read past it, straight into the demuxer's own

// The byte of a 25 Mbit/s frame that holds the video signal type the demuxer reads (in the video
// source pack of the third video auxiliary block).
constexpr int kSignalTypeByte = 80 * 5 + 48 + 3;

} // namespace

std::unique_ptr<RawDvInput> RawDvInput::takeOver(InputContextPtr &context)
{
    if (!context || std::strcmp(context->iformat->name, "dv") != 0) {
        return nullptr;
    }
    std::unique_ptr<RawDvInput> input(new RawDvInput);
    // The demuxer's first frame: where it starts, its standard and its application ID.
    const PacketPtr first = allocPacket();
    bool ok = first && av_read_frame(context.get(), first.get()) >= 0 && first->pos >= 0
              && first->size > kSignalTypeByte && (first->data[kSignalTypeByte] & 0x1F) == 0;
    if (ok) {
        input->m_pal = (first->data[3] & 0x80) != 0;
        input->m_frameBytes = dif::frameBytes(input->m_pal);
        input->m_found = first->pos;
        input->m_origin = first->pos % input->m_frameBytes;
        input->m_apt = first->data[4] & 0x07;
        const int64_t size = avio_size(context->pb);
        input->m_end = size - (size - input->m_origin) % input->m_frameBytes;
        ok = first->size == input->m_frameBytes && size >= first->pos + first->size;
    }
    const AVInputFormat *dv = av_find_input_format("dv");
    if (ok && dv) {
        input->m_io =
            allocIo(kBufferBytes, input.get(), &RawDvInput::read, nullptr, &RawDvInput::seek);
    }
    InputContextPtr whole;
    if (input->m_io) {
        // The file is this input's from here on: the new demuxer reads it through this.
        input->m_file.reset(std::exchange(context->pb, nullptr));
        AVFormatContext *opened = avformat_alloc_context(); // freed by FFmpeg when the open fails
        if (opened) {
            opened->pb = input->m_io.get();
            if (avformat_open_input(&opened, nullptr, dv, nullptr) < 0) {
                opened = nullptr;
            }
        }
        whole.reset(opened);
        if (!whole) {
            context->pb = input->m_file.release(); // still the plain input's
        }
    }
    if (!whole) {
        // The plain input has read its first frame: back to the start, or it would play without it.
        if (av_seek_frame(context.get(), 0, 0, AVSEEK_FLAG_BACKWARD) < 0) {
            context.reset();
        }
        return nullptr;
    }
    context = std::move(whole); // the plain input closes without the file
    return input;
}

RawDvInput::~RawDvInput() = default;

// Reads frame index of the file into to (room for a frame), the empty frame in place of one that
// is not well-formed: the bytes read, fewer than a frame's where the file has been cut short since.
int RawDvInput::readFrame(int64_t index, uint8_t *to)
{
    const int64_t at = m_origin + index * m_frameBytes;
    if (at >= m_end || avio_seek(m_file.get(), at, SEEK_SET) < 0) {
        return 0;
    }
    int length = 0;
    while (length < m_frameBytes) {
        const int n = avio_read(m_file.get(), to + length, m_frameBytes - length);
        if (n <= 0) {
            break;
        }
        length += n;
    }
    if (length == m_frameBytes && !dif::isWellFormed(to, length, m_pal)) {
        dif::writeEmptyFrame(to, m_pal, m_apt);
    }
    return length;
}

// Reads frame index into m_frame, for a read of part of it; false where there is none.
bool RawDvInput::load(int64_t index)
{
    if (index != m_index) {
        m_frame.resize(size_t(m_frameBytes));
        m_index = index;
        m_length = readFrame(index, m_frame.data());
    }
    return m_length > 0;
}

// The demuxer's thread.
int RawDvInput::read(void *opaque, uint8_t *buffer, int size)
{
    auto *self = static_cast<RawDvInput *>(opaque);
    int n = 0;
    if (self->m_position < self->m_origin) {
        // Bytes before the first frame, which the demuxer looks through for it: as they are.
        if (avio_seek(self->m_file.get(), self->m_position, SEEK_SET) >= 0) {
            n = avio_read(self->m_file.get(),
                          buffer,
                          int(std::min<int64_t>(size, self->m_origin - self->m_position)));
        }
    } else {
        const int64_t offset = self->m_position - self->m_origin;
        const int at = int(offset % self->m_frameBytes);
        if (at == 0 && size >= self->m_frameBytes) {
            // A whole frame, as the demuxer asks for each once it has found the first: read
            // straight into its buffer. The room for parts of one is given back.
            n = self->readFrame(offset / self->m_frameBytes, buffer);
            std::vector<uint8_t>().swap(self->m_frame);
            self->m_index = -1;
        } else if (self->load(offset / self->m_frameBytes)) {
            n = std::min(size, self->m_length - at);
            if (n > 0) {
                std::memcpy(buffer, self->m_frame.data() + at, size_t(n));
            }
        }
    }
    if (n <= 0) {
        return AVERROR_EOF;
    }
    self->m_position += n;
    return n;
}

// The demuxer's thread.
int64_t RawDvInput::seek(void *opaque, int64_t offset, int whence)
{
    auto *self = static_cast<RawDvInput *>(opaque);
    if (whence == AVSEEK_SIZE) {
        return self->m_end;
    }
    int64_t target = offset;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
        break;
    case SEEK_CUR:
        target += self->m_position;
        break;
    case SEEK_END:
        target += self->m_end;
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (target < 0) {
        return AVERROR(EINVAL);
    }
    self->m_position = target;
    return target;
}

} // namespace media
