/*
 * Checks that a filter of two MIME types lists each extension in lower and upper case, and that
 * plain text has the Mac type TEXT.
 */
#include "core/FileTypes.h"

#include "tests/support/TestEnvironment.h"

class FileTypesTest : public TavroTest
{
};

TEST_F(FileTypesTest, TheClipFilterTakesBothMovieTypesInAnyLetterCase)
{
    EXPECT_EQ(FileTypes::nameFilter("video/x-dv;VIDEO/QUICKTIME"),
              "video/x-dv, VIDEO/QUICKTIME (*.dv *.DV *.dif *.DIF *.mov *.MOV *.qt *.QT *.moov "
              "*.MOOV)");
    EXPECT_EQ(FileTypes::pTextPlain().macType, "TEXT");
}
