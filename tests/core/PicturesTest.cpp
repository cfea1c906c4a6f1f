/*
 * Checks each picture accessor. It must return a non-null pixmap and give the same pixmap again on
 * a second call, and its white corner must be transparent for all but two pictures. It also checks
 * that an index with no picture yields a null pixmap and that the splash badge names its
 * libraries.
 */
#include "core/Pictures.h"

#include "tests/support/TestEnvironment.h"

#include <QImage>

#include <functional>

class PicturesTest : public TavroTest
{
};

TEST_F(PicturesTest, EachPictureIsDrawnOnceAndWhiteIsTransparentButInTwo)
{
    struct Case
    {
        const char *name;
        std::function<QPixmap()> accessor;
        bool whiteTransparent;
    };

    const Case cases[] = {
        {"closebutton1", Pictures::closebutton1, true},
        {"closebutton2", Pictures::closebutton2, true},
        {"vidisplash", Pictures::vidisplash, false},
        {"rampicon", Pictures::rampicon, true},
        {"idown", Pictures::idown, true},
        {"iup", Pictures::iup, true},
        {"jumpicon", Pictures::jumpicon, true},
        {"stopicon", Pictures::stopicon, true},
        {"playicon", Pictures::playicon, true},
        {"cueicon", Pictures::cueicon, true},
        {"pauseicon", Pictures::pauseicon, true},
        {"unpauseicon", Pictures::unpauseicon, true},
        {"rampdwnicon", Pictures::rampdwnicon, true},
        {"totalicon", Pictures::totalicon, true},
        {"smallplay", Pictures::smallplay, true},
        {"smallpause", Pictures::smallpause, true},
        {"clipinfo", Pictures::clipinfo, true},
        {"MacOSX_Universal_60px", Pictures::MacOSX_Universal_60px, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QPixmap first = c.accessor();
        ASSERT_FALSE(first.isNull());
        // Equal cache keys show that the second call returns the stored pixmap, not a new drawing.
        EXPECT_EQ(c.accessor().cacheKey(), first.cacheKey());
        const QImage image = first.toImage();
        // Every drawing leaves its bottom-right corner white.
        const QColor corner = image.pixelColor(image.width() - 1, image.height() - 1);
        // The corner is checked for full transparency, which holds for every picture except
        // vidisplash and the 60px icon, whose white corner stays.
        EXPECT_EQ(corner.alpha() == 0, c.whiteTransparent);
    }
    // picture(1) returns a null pixmap.
    EXPECT_TRUE(Pictures::picture(1).isNull());
}

TEST_F(PicturesTest, TheSplashBadgeNamesWhatTheProgramIsBuiltOn)
{
    // Qt for the windows and sound, FFmpeg for every clip read and every frame sent.
    EXPECT_EQ(Pictures::builtOn(), QStringLiteral("Qt + FFmpeg"));
    // The badge names only the two libraries it lists.
    EXPECT_FALSE(Pictures::builtOn().contains(QStringLiteral("MLT")));
}
