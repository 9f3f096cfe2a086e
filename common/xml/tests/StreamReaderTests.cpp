// The character layer: encoding detection, block decoding, byte positions of errors, line counting, push
// sources and the table of encoding names.
#include <gtest/gtest.h>
#include <sstream>
#include "Zof2.Xml.Encoding.h"
#include "Zof2.Xml.StreamReader.h"

using namespace Zof::Xml;

namespace {

// The stream moves into the source and the source is shared with the reader, so the returned
// reader depends on no local of this function. A null encoding asks for detection from the bytes.
std::unique_ptr<TXmlStreamReader> ReaderOver(const std::string& bytes) {
    auto stream = std::make_unique<std::istringstream>(bytes);
    return std::make_unique<TXmlStreamReader>(std::make_shared<TXmlStreamSource>(std::move(stream)), nullptr);
}

// Uses up the reader: afterwards it stands at the end of input.
std::u32string ReadAll(TXmlStreamReader& r) {
    std::u32string s;
    while (!r.Eof())
        s += r.NextChar();
    return s;
}

} // namespace

TEST(XmlStreamReader, DetectsTheEncodingFromTheFirstBytes) {
    struct Case {
        // Cases with zero bytes pass an explicit length, because a std::string built from a plain
        // literal would stop at the first zero.
        std::string bytes;
        int codePage;
        std::u32string text;
    };
    // A zero byte after '<' means little-endian UTF-16 (1200), and one before it means big-endian
    // (1201). A byte-order mark settles the matter too and is not returned as a character. Empty
    // input falls back to UTF-8 (65001).
    for (const auto& c : std::vector<Case>{
             {"", 65001, U""},
             {"\xEF\xBB\xBF<a/>", 65001, U"<a/>"},
             {std::string("<\0a\0", 4), 1200, U"<a"},
             {std::string("\0<\0a", 4), 1201, U"<a"},
             {std::string("\xFF\xFE<\0", 4), 1200, U"<"},
             {std::string("\xFE\xFF\0<", 4), 1201, U"<"},
             {"<a>\xC3\xA9</a>", 65001, U"<a>\u00E9</a>"},
         }) {
        auto r = ReaderOver(c.bytes);
        // Asked before any character is read: with a stream source, detection has already happened
        // in the constructor.
        EXPECT_EQ(r->Encoding().CodePage(), c.codePage);
        EXPECT_EQ(ReadAll(*r), c.text);
    }
}

TEST(XmlStreamReader, ByteOrderMarkCountsInTheByteOffset) {
    auto r = ReaderOver("\xEF\xBB\xBF<a/>");
    EXPECT_EQ(r->NextChar(), U'<');
    // Three bytes of mark and four of text make 7, although only one character was taken. The
    // offset counts bytes the decoder has consumed as a block, not the place of the next
    // character.
    EXPECT_EQ(r->ByteOffset(), 7);
    EXPECT_TRUE(ReaderOver("")->Eof());
}

// A lone '<' could be UTF-8 or half of a UTF-16 unit, and EF BB is an unfinished mark, so the
// constructor throws. Only wholly empty input is accepted without enough bytes.
TEST(XmlStreamReader, RefusesInputTooShortToDetect) {
    EXPECT_THROW(ReaderOver("<"), EInvalidXmlInput);
    try {
        ReaderOver("\xEF\xBB");
        FAIL();
    } catch (const EInvalidXmlInput& e) {
        EXPECT_STREQ(e.what(), "Invalid XML Input");
    }
}

TEST(XmlStreamReader, InvalidByteIsReportedAtItsPositionAfterTheCharactersBeforeIt) {
    // FF cannot occur in UTF-8. The letters fill offsets 0 to 99, so the zero-based error position
    // is 100. Decoding works ahead in blocks, yet the error must wait until the good characters
    // have been handed out.
    auto r = ReaderOver(std::string(100, 'a') + "\xFF" + "bc");
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(r->NextChar(), U'a');
    try {
        r->NextChar();
        FAIL();
    } catch (const EInvalidEncoding& e) {
        EXPECT_EQ(e.Position(), 100);
        EXPECT_STREQ(e.what(), "The file has invalid characters for the encoding used. at position 100");
    }
}

TEST(XmlStreamReader, TruncatedInputRaisesEndOfInputAtTheEndOfTheData) {
    // E2 82 starts a three-byte sequence that never ends. The position is the end of the data, 2 +
    // 2 = 4, not the start of the broken sequence.
    auto r = ReaderOver("ab\xE2\x82");
    EXPECT_EQ(r->NextChar(), U'a');
    EXPECT_EQ(r->NextChar(), U'b');
    try {
        r->NextChar();
        FAIL();
    } catch (const EEndOfInputReached& e) {
        EXPECT_EQ(e.Position(), 4);
    }
    // Five bytes give two UTF-16 units and one left over, which is the same kind of truncation.
    auto odd = ReaderOver(std::string("<\0a\0b", 5));
    EXPECT_EQ(odd->NextChar(), U'<');
    EXPECT_EQ(odd->NextChar(), U'a');
    EXPECT_THROW(odd->NextChar(), EEndOfInputReached);
}

TEST(XmlStreamReader, LineBreaksCountOnceAndBackupRestoresThePosition) {
    auto r = ReaderOver("a\r\nb\rc\nd");
    std::vector<std::pair<int, int>> positions;
    while (!r->Eof()) {
        r->NextChar();
        // Recorded after each read, so a pair tells where the next character stands. The \r
        // already moves to {2, 1} and the \n after it changes nothing, while a lone \r or \n
        // starts a line by itself.
        positions.emplace_back(r->LineNumber(), r->ColumnNumber());
    }
    EXPECT_EQ(positions, (std::vector<std::pair<int, int>>{
                             {1, 2}, {2, 1}, {2, 1}, {2, 2}, {3, 1}, {3, 2}, {4, 1}, {4, 2}}));
    auto b = ReaderOver("xy");
    char32_t x = b->NextChar();
    b->Backup(x);
    EXPECT_EQ(b->ColumnNumber(), 1);
    EXPECT_EQ(b->NextChar(), U'x');
}

TEST(XmlStreamReader, BackupAcrossARefillReturnsTheCharacterAgain) {
    std::string big(TXmlStreamReader::StreamBufferSize + 10, 'a');
    // Placed just past the first full buffer, so reading it forces a refill and Backup then has to
    // work at the very start of the new block.
    big[TXmlStreamReader::StreamBufferSize] = 'Z';
    auto r = ReaderOver(big);
    for (int i = 0; i < TXmlStreamReader::StreamBufferSize; ++i)
        r->NextChar();
    char32_t z = r->NextChar(); // first character of the second block
    ASSERT_EQ(z, U'Z');
    r->Backup(z);
    EXPECT_EQ(r->NextChar(), U'Z');
}

TEST(XmlStreamReader, PushSourceWaitsForMoreBytesAndSplitsSequences) {
    auto source = std::make_shared<TXmlPushSource>();
    TXmlStreamReader r(source, nullptr);
    // Starts as true so that the false seen below proves CharAvailable wrote it. A false result
    // with end false means wait for more, not finished.
    bool end = true;
    EXPECT_FALSE(r.CharAvailable(end));
    EXPECT_FALSE(end);
    source->PushBytes("<ab", false); // too few bytes to tell the encoding yet
    EXPECT_FALSE(r.CharAvailable(end));
    // C3 is the first half of a two-byte sequence. The four characters before it can be read,
    // while it is held back until A9 arrives.
    source->PushBytes("c\xC3", false);
    EXPECT_EQ(r.Encoding().CodePage(), 65001);
    EXPECT_EQ(r.NextString(4), U"<abc");
    EXPECT_FALSE(r.CharAvailable(end)); // the rest of the sequence has not arrived
    EXPECT_FALSE(end);
    // The true flag marks the last piece, without which the reader could not report the end.
    source->PushBytes("\xA9", true);
    EXPECT_EQ(r.NextChar(), U'\u00E9');
    EXPECT_TRUE(r.Eof());
    // A byte-order mark pushed later is still recognised.
    auto bom = std::make_shared<TXmlPushSource>();
    TXmlStreamReader utf16(bom, nullptr);
    bom->PushBytes(std::string("\xFF\xFE<\0", 4), true);
    EXPECT_EQ(utf16.NextChar(), U'<');
    EXPECT_EQ(utf16.Encoding().CodePage(), 1200);
}

TEST(XmlStreamReader, ExternalCodePagesDecodeThroughIconv) {
    auto stream = std::make_unique<std::istringstream>(std::string("caf\xE9 \x80"));
    // A given encoding replaces detection. Byte 80 is the euro sign in 1252 but a control
    // character in ISO-8859-1, so the result tells the two apart.
    TXmlStreamReader r(std::make_shared<TXmlStreamSource>(std::move(stream)), EncodingByCodePage(1252));
    EXPECT_EQ(ReadAll(r), U"caf\u00E9 \u20AC");
}

TEST(XmlEncoding, NamesAndCodePages) {
    EXPECT_EQ(EncodingCodePageByName("uTf-8"), 65001);
    EXPECT_EQ(EncodingCodePageByName("ISO-8859-1"), 28591);
    // An unknown name gives 0 instead of an exception, and a code page without a name is written
    // as its digits.
    EXPECT_EQ(EncodingCodePageByName("latin1"), 0);
    EXPECT_EQ(EncodingName(*EncodingByCodePage(1253)), "WINDOWS-1253");
    EXPECT_EQ(EncodingNameOfCodePage(10000), "10000");
    TEncodingPtr e;
    // The Try form reports an unknown name by its result, whereas asking for an unknown code page
    // throws.
    EXPECT_FALSE(TryEncodingByName("latin1", e));
    ASSERT_TRUE(TryEncodingByName("shift-jis", e));
    EXPECT_EQ(e->CodePage(), 932);
    EXPECT_THROW(EncodingByCodePage(123456), EEncodingNotSupported);
}
