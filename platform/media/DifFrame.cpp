#include "platform/media/DifFrame.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace media::dif {
namespace {

constexpr int kBlockBytes = 80;
constexpr int kBlocksInSequence = 150;

int sequences(bool pal)
{
    return pal ? 12 : 10;
}

// The section type and block number that block b of a sequence carries.
std::pair<int, int> blockId(int b)
{
    if (b == 0) {
        return {0, 0};
    }
    if (b < 3) {
        return {1, b - 1};
    }
    if (b < 6) {
        return {2, b - 3};
    }
    const int group = (b - 6) / 16;
    const int inGroup = (b - 6) % 16;
    return inGroup == 0 ? std::pair{3, group} : std::pair{4, group * 15 + inGroup - 1};
}

} // namespace

int frameBytes(bool pal)
{
    return sequences(pal) * kBlocksInSequence * kBlockBytes;
}

bool isWellFormed(const uint8_t *data, int size, bool pal)
{
    if (!data || size != frameBytes(pal)) {
        return false;
    }
    const uint8_t *block = data;
    for (int sequence = 0; sequence < sequences(pal); ++sequence) {
        if (((block[3] & 0x80) != 0) != pal) {
            return false;
        }
        for (int b = 0; b < kBlocksInSequence; ++b, block += kBlockBytes) {
            const auto [section, number] = blockId(b);
            if (block[0] >> 5 != section || block[1] >> 4 != sequence || block[2] != number) {
                return false;
            }
        }
    }
    return true;
}

void writeEmptyFrame(uint8_t *to, bool pal, int apt)
{
    std::fill(to, to + frameBytes(pal), uint8_t(0xFF));
    const uint8_t ids = 0xF8 | uint8_t(apt & 7);
    // The header block: its ID, the 50/60 field flag, the application IDs, and the transmitting
    // flags of the sound, the picture and the subcode set: none of them valid.
    const uint8_t header[] = {0x1F, 0x07, 0x00, uint8_t(pal ? 0xBF : 0x3F), ids, ids, ids, ids};
    std::copy(std::begin(header), std::end(header), to);
    // The third video auxiliary block and the video source pack in it, whose signal type (25
    // Mbit/s) and field system the demuxer reads with the header's.
    uint8_t *vaux = to + 5 * kBlockBytes;
    vaux[0] = 0x5F;
    vaux[1] = 0x07;
    vaux[2] = 0x02;
    vaux[48] = 0x60;
    vaux[51] = uint8_t(0xC0 | (pal ? 0x20 : 0x00));
}

void setConsumerApplicationIds(uint8_t *data, int size, bool pal)
{
    if (!data || size != frameBytes(pal)) {
        return;
    }
    for (int sequence = 0; sequence < sequences(pal); ++sequence) {
        uint8_t *header = data + size_t(sequence) * kBlocksInSequence * kBlockBytes;
        for (int i = 4; i < 8; ++i) {
            header[i] &= 0xF8;
        }
    }
}

} // namespace media::dif
