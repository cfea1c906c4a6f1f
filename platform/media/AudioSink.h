#pragma once

#include "platform/media/Movie.h"

#include <QString>

#include <deque>
#include <memory>
#include <vector>

namespace media {

// Where a preview's sound goes: the machine's audio output, or, with no audio device, a sink that
// plays into nothing at the pace of the program's clock. Sound is 16-bit stereo at 48 kHz. The
// sink keeps each chunk written until it has been heard, so the levels it reports are those of
// the samples playing now, not of the samples decoded last. Main thread only.
class AudioSink
{
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;

    // The default audio output, or the null sink when there is none or the environment variable
    // TAVRODV_PREVIEW_AUDIO is "none". The first time a process finds no device it says so on the
    // console, once.
    static std::unique_ptr<AudioSink> open();
    // Lets the next open() that finds no device say so again (each test starts afresh).
    static void forgetNotes();

    virtual ~AudioSink();
    AudioSink(const AudioSink &) = delete;
    AudioSink &operator=(const AudioSink &) = delete;

    // False for the null sink.
    virtual bool hasDevice() const = 0;

    // Queues samples (interleaved stereo) to be heard after what is queued already.
    void write(std::vector<qint16> samples);
    // Drops what is queued and not yet heard (a stop or a jump).
    void reset();

    // Lets the sink hand what it holds back to the device; called at each frame while playing.
    virtual void service() {}

    // Peak levels, 0.0 to 1.0 a channel, of the chunk being heard; zero when nothing plays.
    AudioLevels levels();
    // The samples of the chunk being heard (interleaved stereo); empty when nothing plays.
    std::vector<qint16> heard();
    // Samples a channel heard since the sink was made or last reset.
    qint64 heardSamples();

protected:
    AudioSink() = default;
    // Samples a channel the output has played since the last start.
    virtual qint64 playedSamples() = 0;
    // Hands samples to the output, or keeps them until it can take them.
    virtual void push(const std::vector<qint16> &samples) = 0;
    virtual void drop() = 0;

    // Samples a channel written since the last reset.
    qint64 writtenSamples() const { return m_written; }

private:
    // Chunks kept until heard: a second of frames and more.
    static constexpr size_t kMostChunks = 32;

    struct Chunk
    {
        std::vector<qint16> samples;
        AudioLevels levels;
        qint64 end = 0; // samples a channel written up to the chunk's end
    };

    // The chunk being heard, after dropping those heard in full; nullptr when none is.
    const Chunk *current();

    std::deque<Chunk> m_chunks;
    qint64 m_written = 0;
};

} // namespace media
