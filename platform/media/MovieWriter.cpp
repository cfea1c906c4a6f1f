/*
 * Turns appended pictures into fixed-size YUV 4:2:0 frames and hands them to a DvWriter that
 * writes a QuickTime container into a SaveFile. open must succeed before any AppendPicture. finish
 * commits the file when the writer completes, and cancels it otherwise.
 */
#include "platform/media/MovieWriter.h"

#include "platform/SaveFile.h"
#include "platform/media/DvWriter.h"
#include "platform/media/MediaRuntime.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

MovieWriter::MovieWriter(const QString &path, FrameRate rate)
    : m_path(path)
    , m_rate(rate)
{}

MovieWriter::~MovieWriter() = default;

bool MovieWriter::open(QString *error)
{
    media::ensureRuntime();
    m_file = std::make_unique<SaveFile>(m_path);
    if (!m_file->open(error)) {
        return false;
    }
    m_writer = std::make_unique<media::DvWriter>();
    if (!m_writer->open(m_file->handle(), media::DvWriter::Container::QuickTime, m_rate, error)) {
        // If the writer cannot open, the file is cancelled so nothing is left under the name.
        m_file->cancel();
        return false;
    }
    return true;
}

bool MovieWriter::AppendPicture(const QImage &picture, QString *error)
{
    // This covers a writer that was never opened or whose open failed.
    if (!m_writer || !m_writer->isOpen()) {
        if (error) {
            *error = QStringLiteral("the movie is not open");
        }
        return false;
    }
    // If repeatLast fails, the picture is converted and written in full instead.
    if (picture.cacheKey() == m_lastPicture && m_writer->repeatLast(error)) {
        return true;
    }
    QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    // The picture is stretched without keeping its aspect; for example, 640x480 becomes 720x576.
    if (rgb.size() != QSize(width(), height())) {
        rgb = rgb.scaled(width(), height());
    }
    media::MediaFrame frame;
    frame.width = width();
    frame.height = height();
    // The buffer holds a full Y plane and two quarter-size chroma planes; for PAL, 720*576*3/2 =
    // 622080 bytes.
    frame.yuv420p.resize(width() * height() * 3 / 2);
    // A scaler is made for each picture with equal source and destination sizes, so only the pixel
    // format changes.
    const media::ScalerPtr sws(sws_getContext(width(),
                                              height(),
                                              AV_PIX_FMT_BGRA,
                                              width(),
                                              height(),
                                              AV_PIX_FMT_YUV420P,
                                              SWS_POINT,
                                              nullptr,
                                              nullptr,
                                              nullptr));
    const uint8_t *src[1] = {rgb.constBits()};
    const int srcStride[1] = {int(rgb.bytesPerLine())};
    auto *y = reinterpret_cast<uint8_t *>(frame.yuv420p.data());
    // The planes start at Y 0, U w*h and V w*h*5/4; for PAL, U at 414720 and V at 518400.
    uint8_t *dst[3] = {y, y + width() * height(), y + width() * height() * 5 / 4};
    const int dstStride[3] = {width(), width() / 2, width() / 2};
    // sws_scale returns the rows it wrote, and anything short of the full height is a failure.
    if (!sws || sws_scale(sws.get(), src, srcStride, 0, height(), dst, dstStride) != height()) {
        if (error) {
            *error = QStringLiteral("the picture could not be converted");
        }
        return false;
    }
    frame.samples = 0; // the writer adds the frame's silence
    if (!m_writer->write(frame, error)) {
        return false;
    }
    // The key is remembered only after a successful write, so a failed picture is encoded again
    // next time.
    m_lastPicture = picture.cacheKey();
    return true;
}

bool MovieWriter::finish(QString *error)
{
    // Without a writer, or if its finish fails, the temporary file is cancelled.
    if (!m_writer || !m_writer->finish(error)) {
        if (m_file) {
            m_file->cancel();
        }
        return false;
    }
    return m_file->commit(error);
}
