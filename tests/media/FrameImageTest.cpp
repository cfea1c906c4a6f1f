#include "platform/media/FrameImage.h"

#include "platform/media/AvOwned.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include <QImage>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A picture offered to be scaled into again, as the program's renderer offers the monitor image of
// the frame before, may be one made without the scaler's room (a black frame's, filled, not
// scaled). The scaler's vector code writes whole blocks past the end of a line, and past the last
// line that is past the image (32 bytes, a half-size PAL picture shown as it is): on the heap, the
// next block's header, and the program aborts as that block is freed. Such an image is not scaled
// into: nothing after it is touched, and the picture comes out whole all the same.
TEST(FrameImageTest, AnImageWithoutTheScalersRoomIsNotScaledInto)
{
    struct Source
    {
        int width;
        int height;
        AVPixelFormat format;
    };

    // DV's pictures: PAL 4:2:0, NTSC 4:1:1, whole and decoded at half size.
    const Source sources[] = {{720, 576, AV_PIX_FMT_YUV420P},
                              {720, 480, AV_PIX_FMT_YUV411P},
                              {360, 288, AV_PIX_FMT_YUV420P},
                              {360, 240, AV_PIX_FMT_YUV411P}};
    // Monitor sizes: half-size PAL and NTSC, and the odd sizes a window's layout gives.
    const QSize sizes[] = {{360, 288},
                           {360, 240},
                           {358, 239},
                           {322, 242},
                           {176, 144},
                           {300, 225},
                           {270, 180},
                           {213, 160},
                           {355, 266}};
    constexpr qsizetype kGuardBytes = 256;
    constexpr char kGuard = char(0xa5);
    for (const Source &source : sources) {
        const media::FramePtr owned = media::allocFrame();
        AVFrame *picture = owned.get();
        ASSERT_NE(picture, nullptr);
        picture->width = source.width;
        picture->height = source.height;
        picture->format = source.format;
        ASSERT_EQ(av_frame_get_buffer(picture, 0), 0);
        for (int plane = 0; plane < 3; ++plane) {
            const int lines = plane == 0 || source.format == AV_PIX_FMT_YUV411P ? source.height
                                                                                : source.height / 2;
            std::memset(picture->data[plane],
                        plane == 0 ? 200 : 128,
                        size_t(picture->linesize[plane]) * lines);
        }
        for (const QSize size : sizes) {
            SCOPED_TRACE(testing::Message() << source.width << "x" << source.height << " "
                                            << av_get_pix_fmt_name(source.format) << " to "
                                            << size.width() << "x" << size.height());
            const qsizetype bytes = qsizetype(size.width()) * 4 * size.height();
            std::vector<char> room(size_t(bytes + kGuardBytes), kGuard);
            QImage tight(reinterpret_cast<uchar *>(room.data()),
                         size.width(),
                         size.height(),
                         size.width() * 4,
                         QImage::Format_RGB32);
            tight.fill(Qt::black);
            media::ScalerPtr scaler;
            const QImage scaled = media::pictureImage(picture, size, scaler, std::move(tight));
            qsizetype touched = 0;
            for (qsizetype i = bytes; i < bytes + kGuardBytes; ++i) {
                touched += room[size_t(i)] != kGuard ? 1 : 0;
            }
            EXPECT_EQ(touched, 0) << "bytes written past the image";
            ASSERT_EQ(scaled.size(), size);
            EXPECT_GT(qGray(scaled.pixel(size.width() - 1, size.height() - 1)), 150);
        }
    }
}

} // namespace
