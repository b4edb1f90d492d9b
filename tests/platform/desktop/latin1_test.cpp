#include "platform/desktop/latin1.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::desktop {
namespace {

TEST(Latin1Utf8, EveryByteGoesThereAndBack) {
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    const std::string utf8 = Latin1ToUtf8(all);
    EXPECT_EQ(utf8.size(), 128u + 2 * 128u);
    EXPECT_EQ(Utf8ToLatin1(utf8), all);
    EXPECT_EQ(Latin1ToUtf8("caf\xe9"), "caf\xc3\xa9");
}

TEST(Latin1Utf8, ForeignCharactersAndBrokenSequences) {
    EXPECT_EQ(Utf8ToLatin1("\xe2\x82\xac 5"), "? 5");    // euro sign: beyond Latin-1
    EXPECT_EQ(Utf8ToLatin1("\xf0\x9f\x98\x80!"), "?!");  // four bytes
    EXPECT_EQ(Utf8ToLatin1("a\xe9z"), "a\xe9z");         // a lone Latin-1 byte stays
    EXPECT_EQ(Utf8ToLatin1("\xc3"), "\xc3");             // cut short at the end
    EXPECT_EQ(Utf8ToLatin1("\xe2\x82x"), "\xe2\x82x");   // cut short in the middle
    EXPECT_EQ(Utf8ToLatin1("line\r\nnext\n"), "line\r\nnext\n");
}

}  // namespace
}  // namespace platform::desktop
