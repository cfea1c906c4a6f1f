#include "platform/media/DifPacker.h"

extern "C" {
#include <libavutil/timecode.h>
}

#include <algorithm>
#include <cstring>

namespace media {
namespace {

constexpr int kBlockBytes = 80;
constexpr int kOwnSequenceBytes = DifPacker::kOwnBlocks * kBlockBytes;
constexpr int kAudioBlocksAt = 5 * kBlockBytes; // in a sequence's own part
constexpr int kSamplesInBlock = 36;             // of one channel: 72 bytes after the pack

// Pack IDs.
constexpr uint8_t kTimecode = 0x13;
constexpr uint8_t kAudioSource = 0x50;
constexpr uint8_t kAudioControl = 0x51;
constexpr uint8_t kAudioDate = 0x52;
constexpr uint8_t kAudioTime = 0x53;
constexpr uint8_t kVideoDate = 0x62;
constexpr uint8_t kVideoTime = 0x63;
constexpr uint8_t kNoPack = 0xFF;

uint8_t bcd(int value)
{
    return uint8_t(((value / 10) << 4) | (value % 10));
}

void putPack(uint8_t *at, uint8_t id, const uint8_t (&body)[5])
{
    at[0] = id;
    std::memcpy(at + 1, body + 1, 4);
}

} // namespace

DifPacker::DifPacker(bool pal)
    : m_pal(pal)
{
    // The standard's shuffle of 48 kHz stereo over a frame: sample n of channel c lies in sequence
    // (n / 3 + 2 (n % 3)) mod half, of the first half of the sequences for the first channel and
    // of the second for the other, in audio block 3 (n % 3) + (n mod 9 half) / 3 half, at its
    // n / 9 half-th place.
    const int half = sequences() / 2;
    const int most = kSamplesInBlock * 9 * half;
    m_soundPlaces.resize(size_t(most) * 2);
    for (int n = 0; n < most; ++n) {
        for (int channel = 0; channel < 2; ++channel) {
            const int sequence = (n / 3 + 2 * (n % 3)) % half + channel * half;
            const int block = 3 * (n % 3) + (n % (9 * half)) / (3 * half);
            const int place = n / (9 * half);
            m_soundPlaces[size_t(n) * 2 + size_t(channel)] =
                uint32_t(sequence * kOwnSequenceBytes + kAudioBlocksAt + block * kBlockBytes + 8
                         + place * 2);
        }
    }
}

void DifPacker::makePacks(qint64 frame)
{
    AVTimecode timecode{};
    const int fps = m_pal ? 25 : 30;
    if (av_timecode_init(&timecode, AVRational{fps, 1}, 0, 0, nullptr) >= 0) {
        uint32_t smpte = av_timecode_get_smpte_from_framenum(&timecode, int(frame));
        smpte |= 1u << 23 | 1u << 15 | 1u << 7 | 1u << 6; // biphase and binary group flags
        m_packs.timecode[1] = uint8_t(smpte >> 24);
        m_packs.timecode[2] = uint8_t(smpte >> 16);
        m_packs.timecode[3] = uint8_t(smpte >> 8);
        m_packs.timecode[4] = uint8_t(smpte);
    }
    // The second of recording, rounded down: the frame's time at the standard's exact rate.
    const std::time_t second = m_pal ? std::time_t(frame / 25) : std::time_t(frame * 1001 / 30000);
    if (second == m_packedSecond) {
        return;
    }
    m_packedSecond = second;
    std::tm t{};
    gmtime_r(&second, &t);
    const uint8_t date[5] = {0,
                             0xFF, // time zone: unknown
                             uint8_t(0xC0 | bcd(t.tm_mday)),
                             bcd(t.tm_mon + 1),
                             bcd(t.tm_year % 100)};
    const uint8_t time[5] = {0,
                             0xFF, // the frame: unknown
                             uint8_t(0x80 | bcd(t.tm_sec)),
                             uint8_t(0x80 | bcd(t.tm_min)),
                             uint8_t(0xC0 | bcd(t.tm_hour))};
    std::memcpy(m_packs.date, date, sizeof date);
    std::memcpy(m_packs.time, time, sizeof time);
}

// The time code in both subcode blocks (the date and time as well in the second half's), and the
// date and time in the three video auxiliary blocks, of sequence index (its own part).
void DifPacker::writeMetadata(uint8_t *sequence, int index) const
{
    for (int block = 0; block < 2; ++block) {
        uint8_t *subcode = sequence + block * kBlockBytes;
        for (int at = 6; at < 48; at += 8) {
            putPack(subcode + at, kTimecode, m_packs.timecode);
        }
        if (index > 5) {
            putPack(subcode + 14, kVideoDate, m_packs.date);
            putPack(subcode + 22, kVideoTime, m_packs.time);
            putPack(subcode + 38, kVideoDate, m_packs.date);
            putPack(subcode + 46, kVideoTime, m_packs.time);
        }
    }
    for (int block = 2; block < 5; ++block) {
        uint8_t *vaux = sequence + block * kBlockBytes + 3;
        putPack(vaux + 10, kVideoDate, m_packs.date);
        putPack(vaux + 15, kVideoTime, m_packs.time);
        putPack(vaux + 55, kVideoDate, m_packs.date);
        putPack(vaux + 60, kVideoTime, m_packs.time);
    }
}

// The audio auxiliary packs of sequence index's audio blocks: the source, the control, the date
// and the time, in blocks 3 to 6 of even sequences and 0 to 3 of odd ones; no pack in the others.
void DifPacker::writeAudio(uint8_t *sequence, int index, int samples) const
{
    const int fewest = m_pal ? 1896 : 1580; // the fewest samples a frame of 48 kHz carries
    const uint8_t source[5] = {0,
                               uint8_t(0xC0 | (samples - fewest)),
                               uint8_t(index >= sequences() / 2 ? 1 : 0), // the pair's half
                               uint8_t(0xC0 | (m_pal ? 0x20 : 0x00)),
                               0x80}; // no emphasis, 48 kHz, 16-bit linear
    const uint8_t control[5] = {0, 0x1C, 0xCF, uint8_t(0x80 | (m_pal ? 0x20 : 0x78)), 0xFF};
    const uint8_t none[5] = {0, 0xFF, 0xFF, 0xFF, 0xFF};
    const int first = index % 2 == 0 ? 3 : 0;
    for (int block = 0; block < 9; ++block) {
        uint8_t *pack = sequence + kAudioBlocksAt + block * kBlockBytes + 3;
        switch (block - first) {
        case 0:
            putPack(pack, kAudioSource, source);
            break;
        case 1:
            putPack(pack, kAudioControl, control);
            break;
        case 2:
            putPack(pack, kAudioDate, m_packs.date);
            break;
        case 3:
            putPack(pack, kAudioTime, m_packs.time);
            break;
        default:
            putPack(pack, kNoPack, none);
        }
    }
}

void DifPacker::pack(
    const uint8_t *source, qint64 frame, const qint16 *sound, int samples, uint8_t *own)
{
    makePacks(frame);
    samples = std::clamp(samples, 0, int(m_soundPlaces.size() / 2));
    for (int s = 0; s < sequences(); ++s) {
        const uint8_t *from = source + size_t(s) * 150 * kBlockBytes;
        uint8_t *to = own + size_t(s) * kOwnSequenceBytes;
        for (int b = 0; b < kOwnBlocks; ++b) {
            std::memcpy(to + b * kBlockBytes, from + blockInSequence(b) * kBlockBytes, kBlockBytes);
        }
        writeMetadata(to, s);
        writeAudio(to, s, samples);
    }
    for (size_t v = 0; v < size_t(samples) * 2; ++v) {
        uint8_t *at = own + m_soundPlaces[v];
        const auto value = uint16_t(sound[v]);
        at[0] = uint8_t(value >> 8);
        at[1] = uint8_t(value);
    }
}

} // namespace media
