#pragma once

#include "platform/media/FrameRate.h"
#include "tests/media/FramePattern.h"
#include "tests/media/SampleCounter.h"

#include <QString>
#include <gtest/gtest.h>

#include <vector>

// A DV stream as it left the program, read from outside and checked against what should have gone
// out: pictures and sound by FFmpeg's strict decoders, frame by frame and sample by sample, from
// counter clips (pictures that name their clip and frame, sound that numbers its samples).
namespace StreamCheck {

// A frame of the stream as it should go out: the picture of clip's frame, and that frame's sound,
// or silence where sounding is false.
struct Expected
{
    int clip;
    int frame;
    bool sounding = true;
};

// The stream decoded: each frame's picture code, the samples each frame packs, and the sound.
struct Sent
{
    std::vector<int> pictures;
    std::vector<int> packing;
    std::vector<qint16> sound;
};

// Reads the stream at path strictly; false where its sound does not decode or the frames of
// picture and sound disagree.
inline bool read(const QString &path, bool pal, Sent *sent)
{
    sent->pictures = FramePattern::read(path, pal ? 576 : 480);
    sent->packing = SampleCounter::samplesPerFrame(path);
    return SampleCounter::decodeStrictly(path, &sent->sound)
           && sent->pictures.size() == sent->packing.size();
}

// Checks the frames of sent from frame from on against expected: each picture, and the samples
// the stream packs into that frame. A sounding frame carries its clip's samples in order, from the
// first sample of its frame; a silent frame carries only zeros. NTSC's packing moves a frame's
// sound by a few samples: there the first few samples of a frame may still be those that follow
// on from the frame before it (or silence after silence).
inline void check(const Sent &sent, size_t from, bool pal, const std::vector<Expected> &expected)
{
    using SampleCounter::Sample;
    const FrameRate rate = pal ? FrameRate::pal() : FrameRate::ntsc();
    const int slack = pal ? 0 : 4;
    ASSERT_LE(from + expected.size(), sent.pictures.size());
    const auto sampleAt = [&sent](size_t i) {
        return SampleCounter::sampleOf(sent.sound[i * 2], sent.sound[i * 2 + 1]);
    };
    size_t at = 0; // the frame's first sample in the stream
    for (size_t f = 0; f < from; ++f) {
        at += size_t(sent.packing[f]);
    }
    Sample last = at > 0 ? sampleAt(at - 1) : Sample{}; // the last sample of the frame before
    int wrongPictures = 0;
    int wrong = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        const size_t f = from + i;
        const Expected &e = expected[i];
        const int samples = sent.packing[f];
        const QString where =
            QStringLiteral("stream frame %1 (clip %2 frame %3)").arg(f).arg(e.clip).arg(e.frame);
        if (sent.pictures[f] != FramePattern::code(e.clip, e.frame) && wrongPictures++ < 5) {
            ADD_FAILURE() << where.toStdString() << ": its picture is "
                          << FramePattern::name(sent.pictures[f]);
        }
        ASSERT_LE(at + size_t(samples), sent.sound.size() / 2);
        int own = 0; // where the frame's own sound (or silence) starts
        for (Sample before = last; own < slack; ++own) {
            const Sample s = sampleAt(at + size_t(own));
            const bool followsOn = s.clip != 0 && s == Sample{before.clip, before.number + 1};
            if (!(followsOn || (s.clip == 0 && before.clip == 0))
                || (e.sounding && s.clip == e.clip && !followsOn)) {
                break;
            }
            before = s;
        }
        QString fault;
        const Sample first = sampleAt(at + size_t(own));
        const qint64 off = first.number - rate.samplesBefore(e.frame);
        if (e.sounding && (first.clip != e.clip || off < -slack || off > slack)) {
            fault = QStringLiteral("its sound starts with clip %1 sample %2 (frame %3)")
                        .arg(first.clip)
                        .arg(first.number)
                        .arg(double(first.number) / rate.programSamplesInFrame(e.frame), 0, 'f', 2);
        }
        for (int s = own; fault.isEmpty() && s < samples; ++s) {
            const Sample got = sampleAt(at + size_t(s));
            if (!(got == (e.sounding ? Sample{e.clip, first.number + s - own} : Sample{}))) {
                fault = QStringLiteral("its sound breaks at its sample %1: clip %2 sample %3")
                            .arg(s)
                            .arg(got.clip)
                            .arg(got.number);
            }
        }
        at += size_t(samples);
        last = sampleAt(at - 1);
        if (!fault.isEmpty() && wrong++ < 5) {
            ADD_FAILURE() << (where + QStringLiteral(": ") + fault).toStdString();
        }
    }
    EXPECT_EQ(wrongPictures, 0) << "frames whose picture is not the one expected";
    EXPECT_EQ(wrong, 0) << "frames whose sound is not their own";
}

} // namespace StreamCheck
