#pragma once

#include "platform/media/AvOwned.h"
#include "platform/media/MediaRuntime.h"
#include "platform/media/OutputDevice.h"
#include "platform/media/PacketQueue.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwrContext;

namespace media {

class RawDvInput;

// Reads one clip file for an output, frame after frame of the program's rate: the picture shown at
// each frame (the clip's own DV frame where the clip is DV of the output's standard, or decoded,
// smaller where the codec can) and the sound beside it as 48 kHz 16-bit stereo. Reading on in order
// costs one frame's work; a jump seeks. Pictures and sound are read through inputs of their own, so
// neither waits on the other's interleaving; but a raw DV file, whose every frame carries its own
// sound, is read once: its sound comes from the frames read for its pictures, while the sound
// follows on from where they are read, and from an input of its own only after a jump of one side.
// A damaged DV frame is never decoded, and a raw DV file's frames after one keep their places,
// their sound beside them. Decoders are made by the thread that first decodes, so they run at its
// priority. One thread at a time.
class ClipReader
{
public:
    // Opens path for a program of format; nullptr, and the reason, when it has no picture to read
    // (or, with soundWillDo, neither picture nor sound: a preview plays a file of sound alone).
    static std::unique_ptr<ClipReader> open(const QString &path,
                                            const OutputFormat &program,
                                            QString *error,
                                            bool soundWillDo = false);
    // The same for a file already opened (a clip's, kept while it is queued): that version is
    // read, whatever is under its name now.
    static std::unique_ptr<ClipReader> open(std::shared_ptr<const OpenedFile> file,
                                            const OutputFormat &program,
                                            QString *error,
                                            bool soundWillDo = false);
    ~ClipReader();
    ClipReader(const ClipReader &) = delete;
    ClipReader &operator=(const ClipReader &) = delete;

    // Whether its path still names the version it reads (the same file, size and modification
    // time).
    bool isUnchanged() const { return m_file->isAtItsPath(); }

    // Whether the clip is DV of the program's standard: its frames can go out as they are.
    bool isDvOfProgram() const { return m_dvOfProgram; }

    // The shape of the picture's samples as the file states it (its container, else its codec):
    // width / height of one sample, {0, 1} where the file states none.
    QSize sampleAspect() const { return m_sampleAspect; }

    // The clip's DV frame shown at program frame index (frames of the program's rate from the
    // clip's first frame); nullptr when the clip is not DV of the program or nothing can be read.
    const AVPacket *dvFrame(qint64 index);

    // Whether the clip's frame shown at program frame index is a damaged DV frame: one that is
    // neither decoded nor sent as it is.
    bool isDamaged(qint64 index);

    // The reduction of picture() for a width x height clip shown at size: the most halvings (at
    // most 2, a quarter) whose picture still covers it.
    static int reductionFor(int width, int height, QSize size);

    // The picture shown at program frame index, decoded. reduction 1 asks for half the width and
    // height, 2 for a quarter: codecs that can decode smaller (DV) do so, others give full size.
    // nullptr when nothing can be decoded.
    const AVFrame *picture(qint64 index, int reduction = 0);

    // samples stereo samples of the clip's sound from sample first (48 kHz; sample 0 lies beside
    // the clip's first frame) into out, interleaved; silence where the clip has none. How many of
    // them lie before the end of the clip's sound: samples, unless it ends among them.
    int sound(qint64 first, int samples, qint16 *out);

    // What FFmpeg refused while reading (a seek it could not make even to the clip's first frame,
    // a decoder it would not drain): frames after it may be missing or silent. Said once for the
    // reader, at the first call after it; empty otherwise.
    QString takeFailure();

private:
    ClipReader() = default;

    bool openPictures(QString *error);
    void openSound();
    int64_t targetOf(qint64 index) const;
    void seekPictures(int64_t target);
    void seekPicturesToStart();
    void forgetPictures();
    bool readPicturePacket(AVPacket *packet);
    bool readSharedPacket(AVPacket *packet);
    void forgetShared();
    void followOwnSound(int64_t from);
    bool placeOwnSound();
    bool readSoundPacket(AVPacket *packet);
    void seekBefore(int64_t target);
    bool fetchNext();
    int64_t nextTimestamp() const;
    bool advance(int64_t target);
    bool decodeNextFrame(AVFrame *frame);
    AVCodecContext *decoder(int reduction);
    const AVFrame *decodeShownPacket(int reduction);
    void learnFramePacking();
    void seekSound(qint64 first);
    void decodeSound();
    bool openResampler(const AVFrame *frame);
    qint64 sampleOfStamp(int64_t pts) const;
    const AVStream *soundStream() const;
    void appendSound(const AVFrame *frame);
    // Keeps the first failure (what, and FFmpeg's reason) to be said.
    void failed(const QString &what, int code);

    QString m_failure;
    bool m_failed = false; // a failure has been kept: later ones are not said again
    std::shared_ptr<const OpenedFile> m_file;
    OutputFormat m_program;
    bool m_dvOfProgram = false;
    QSize m_sampleAspect{0, 1};

    // Pictures. Codecs whose every frame stands alone (DV) are read packet by packet, each decoded
    // on request; others are decoded in order. Each input of a raw DV file reads it through a
    // RawDvInput of its own, which outlives it (declared first, so the inputs are closed first).
    std::unique_ptr<RawDvInput> m_rawPictures;
    std::unique_ptr<RawDvInput> m_rawSound;
    InputContextPtr m_pictures;
    int m_pictureStream = -1;
    bool m_intraOnly = false;
    int m_maxReduction = 0;
    int64_t m_pictureOrigin = 0; // the clip's first frame, in the stream's time base
    int64_t m_tolerance = 0;     // half a frame of the clip, in the stream's time base
    int64_t m_seekDistance = 0;  // how far ahead reading on is cheaper than a seek
    PacketPtr m_readPacket;
    PacketPtr m_shownPacket;
    PacketPtr m_nextPacket;
    FramePtr m_shownFrame;
    FramePtr m_nextFrame;
    bool m_haveShown = false;
    bool m_haveNext = false;
    int64_t m_shownPts = 0;
    bool m_picturesEnded = false;
    bool m_decoderDrained = false;
    CodecContextPtr m_decoders[3]; // full size, half, quarter
    FramePtr m_decoded;            // the shown packet decoded
    int64_t m_decodedPts = 0;
    int m_decodedReduction = -1;

    // A raw DV file's one input (m_pictures) serves its sound as well. The sound side follows it
    // (takes the sound of the frames read there, in order) from a seek of its own that lands where
    // the shared input's next sound lies, until the pictures seek or the sound runs ahead; then it
    // reads on through an input of its own (m_sound) from the frame after the last one it took.
    bool m_shared = false;
    bool m_soundFollows = false;
    PacketQueue m_soundFromPictures; // sound the pictures' reads passed over
    PacketQueue m_picturesFromSound; // pictures the sound's reads passed over
    int64_t m_sharedNextSound = -1; // the frame whose sound the shared input gives next; -1 unknown
    int64_t m_soundFrom = 0;        // the frame the sound side's next sound comes from
    int64_t m_ownSoundAt = -1;      // the frame m_sound is to be sought to before it reads; -1 none

    // Sound, as 48 kHz 16-bit stereo from sample m_soundStart on.
    InputContextPtr m_sound;
    int m_soundStream = -1;
    int64_t m_soundOrigin = 0; // the clip's first frame, in the sound stream's time base
    // Where sound stamped with frame numbers lies: the samples before each of the first five
    // frames and, last, those of the whole cycle of five (empty where stamps place it).
    std::vector<qint64> m_framePacking;
    CodecContextPtr m_soundDecoder;
    ResamplerPtr m_resampler;
    PacketPtr m_soundPacket;
    FramePtr m_soundFrame;
    std::vector<qint16> m_samples;
    qint64 m_soundStart = 0;
    bool m_soundPlaced =
        false; // m_soundStart is known (after the first frame decoded since a seek)
    bool m_frameStamped = false;  // stamped with frame numbers (a DV stream's sound)
    int64_t m_nextSoundStamp = 0; // the stamp of sound that follows on from the last decoded
    bool m_soundEnded = false;
    bool m_soundDrained = false;
};

} // namespace media
