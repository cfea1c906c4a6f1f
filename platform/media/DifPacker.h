#pragma once

#include <QtGlobal>

#include <cstdint>
#include <ctime>
#include <vector>

namespace media {

// The part of each frame of a DV stream (25 Mbit/s) that the stream writes anew, as FFmpeg's DV
// muxer writes it: in each sequence the time code in the subcode blocks (and, in the sequences of
// the second half, the recording date and time there too), the recording date and time in the
// video auxiliary blocks, and in the nine audio blocks their auxiliary packs and the frame's sound
// (48 kHz 16-bit stereo, big-endian, in the standard's shuffled order). The stream's time code
// starts at 00:00:00:00, non-drop, and its recording at 1970-01-01 00:00:00. The rest of a frame
// is its picture's as it is: a sink takes the frame in parts, the picture's blocks from where they
// lie and these from here, so a picture is never copied to be sent. One thread at a time.
class DifPacker
{
public:
    explicit DifPacker(bool pal);

    // The blocks of a sequence made here: its subcode and video auxiliary blocks (1 to 5), then
    // its nine audio blocks.
    static constexpr int kOwnBlocks = 14;

    int sequences() const { return m_pal ? 12 : 10; }

    // Bytes of the part made here for one frame: kOwnBlocks blocks of each sequence.
    int ownBytes() const { return sequences() * kOwnBlocks * 80; }

    // The block of a sequence that block ownBlock (0 to kOwnBlocks - 1) of its part made here is.
    static int blockInSequence(int ownBlock)
    {
        return ownBlock < 5 ? ownBlock + 1 : 6 + (ownBlock - 5) * 16;
    }

    // Makes into own (ownBytes) the part of frame number frame of the stream whose picture is the
    // well-formed frame source: source's blocks with the stream's packs and sound written in.
    // sound holds samples interleaved stereo samples, at most the standard's most for a frame;
    // the room after them keeps what source has there.
    void pack(const uint8_t *source, qint64 frame, const qint16 *sound, int samples, uint8_t *own);

private:
    struct Packs
    {
        uint8_t timecode[5];
        uint8_t date[5]; // the pack ID is written where it is used
        uint8_t time[5];
    };

    void makePacks(qint64 frame);
    void writeMetadata(uint8_t *sequence, int index) const;
    void writeAudio(uint8_t *sequence, int index, int samples) const;

    bool m_pal;
    Packs m_packs{};
    std::time_t m_packedSecond = -1; // the second of recording the date and time packs hold
    // Where each value of the sound (sample * 2 + channel) goes in the part made here.
    std::vector<uint32_t> m_soundPlaces;
};

} // namespace media
