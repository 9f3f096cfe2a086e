// Tests of GUIDs and the random source.
#include <gtest/gtest.h>

#include <set>

#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Guid.h"

using namespace Platform::Rtl;

// Checks that new GUIDs carry the marks of version 4 and survive the way to text and back, that
// parsing is strict about layout but not about letter case, and that random numbers respect their
// bound.
TEST(Guid, CreatesVersion4GuidsThatReadBack) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const TGUID g = CreateGUID();
        EXPECT_EQ(g.D3 >> 12, 4);
        // The two top bits are the variant, binary 10.
        EXPECT_EQ(g.D4[0] >> 6, 2);
        const std::string text = GUIDToString(g);
        // 32 digits, four hyphens and two braces.
        ASSERT_EQ(text.size(), 38u);
        EXPECT_EQ(StringToGUID(text), g);
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(Guid, TextForms) {
    TGUID g;
    g.D1 = 0x00112233;
    g.D2 = 0x4455;
    g.D3 = 0x6677;
    g.D4 = {0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    EXPECT_EQ(GUIDToString(g), "{00112233-4455-6677-8899-AABBCCDDEEFF}");
    EXPECT_EQ(StringToGUID("00112233-4455-6677-8899-aabbccddeeff"), g);
    EXPECT_TRUE(TGUID{}.IsEmpty());
    EXPECT_FALSE(g.IsEmpty());
    // Braces must come as a pair or not at all, and hyphens must stand in their places.
    for (const std::string bad :
         {"", "{00112233-4455-6677-8899-AABBCCDDEEFF", "00112233-4455-6677-8899-AABBCCDDEEFG",
          "001122334455-6677-8899-AABBCCDDEEFF-", "(00112233-4455-6677-8899-AABBCCDDEEFF)"}) {
        TGUID out;
        EXPECT_FALSE(TryStringToGUID(bad, out)) << bad;
    }
    try {
        StringToGUID("x");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'x' is not a valid GUID value");
    }
}

TEST(Guid, RandomBelowStaysInRangeAndReachesEveryValue) {
    EXPECT_THROW(RandomBelow(0), EArgumentException);
    EXPECT_EQ(RandomBelow(1), 0u);
    std::set<std::uint32_t> values;
    // With 2000 draws, the chance that one of ten values stays unseen is negligible.
    for (int i = 0; i < 2000; ++i) {
        const std::uint32_t v = RandomBelow(10);
        ASSERT_LT(v, 10u);
        values.insert(v);
    }
    EXPECT_EQ(values.size(), 10u);
    EXPECT_LT(RandomBelow(0x80000001u), 0x80000001u);
    unsigned char bytes[64] = {};
    RandomBytes(bytes, sizeof bytes);
    // A length of zero is accepted.
    RandomBytes(bytes, 0);
    int zeros = 0;
    for (unsigned char b : bytes)
        zeros += b == 0;
    // A quarter of the bytes being zero would mean that the buffer was hardly filled.
    EXPECT_LT(zeros, 16);
}
