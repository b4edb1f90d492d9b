/*
 * Checks Cp437ToUnicode at sample bytes across the table: byte 0 gives a space and bytes 1, 13 and
 * 127 give symbols instead of control codes, while 65 stays ASCII.
 */
#include "platform/desktop/cp437.h"

#include <gtest/gtest.h>

namespace platform::desktop {
namespace {

TEST(Cp437, Shapes) {
    EXPECT_EQ(Cp437ToUnicode(0), U' ');
    EXPECT_EQ(Cp437ToUnicode(1), U'\u263A');
    EXPECT_EQ(Cp437ToUnicode(13), U'\u266A');
    EXPECT_EQ(Cp437ToUnicode(65), U'A');
    EXPECT_EQ(Cp437ToUnicode(127), U'\u2302');
    EXPECT_EQ(Cp437ToUnicode(130), U'\u00E9');
    EXPECT_EQ(Cp437ToUnicode(176), U'\u2591');
    EXPECT_EQ(Cp437ToUnicode(196), U'\u2500');
    EXPECT_EQ(Cp437ToUnicode(219), U'\u2588');
    EXPECT_EQ(Cp437ToUnicode(225), U'\u00DF');
    EXPECT_EQ(Cp437ToUnicode(255), U'\u00A0');
}

}  // namespace
}  // namespace platform::desktop
