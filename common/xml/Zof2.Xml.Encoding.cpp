// UTF-8 and UTF-16 are decoded here; every other code page goes through glibc's iconv.
#include "Zof2.Xml.Encoding.h"
#include <bit>
#include <cerrno>
#include <iconv.h>
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Text.h"

namespace Zof::Xml {

namespace {

// Converts between encoded bytes and Unicode code points, and between code pages and the names XML
// uses for them. A lookup goes from name to code page through the table, then from code page to an
// object: built-in classes take UTF-8 and UTF-16, and iconv takes the rest. Each Decode reports
// the bytes consumed and the code points written, so a caller can carry an unfinished tail into
// its next block. The iconv objects hold conversion state in their descriptors, so Clone builds a
// new object instead of sharing one.
struct REncodingRow {
    int CodePage;
    // The name that is matched against declarations and returned for a code page.
    const char* Name;
    // The spelling handed to iconv, which can differ from Name: SHIFT-JIS is opened as CP932.
    // EncodingByCodePage does not use it for 65001, 1200 and 1201, which have their own classes.
    const char* IconvName;
};

// Searched in this order; the first row of a code page gives its name.
const REncodingRow EncodingTable[] = {
    {65001, "UTF-8", "UTF-8"},
    {1200, "UTF-16", "UTF-16LE"},
    {1201, "UTF-16be", "UTF-16BE"},
    {1250, "WINDOWS-1250", "CP1250"},
    {1251, "WINDOWS-1251", "CP1251"},
    {1252, "WINDOWS-1252", "CP1252"},
    {1253, "WINDOWS-1253", "CP1253"},
    {1254, "WINDOWS-1254", "CP1254"},
    {1255, "WINDOWS-1255", "CP1255"},
    {1256, "WINDOWS-1256", "CP1256"},
    {1257, "WINDOWS-1257", "CP1257"},
    {1258, "WINDOWS-1258", "CP1258"},
    {28591, "ISO-8859-1", "ISO-8859-1"},
    {28592, "ISO-8859-2", "ISO-8859-2"},
    {28593, "ISO-8859-3", "ISO-8859-3"},
    {28594, "ISO-8859-4", "ISO-8859-4"},
    {28595, "ISO-8859-5", "ISO-8859-5"},
    {28596, "ISO-8859-6", "ISO-8859-6"},
    {28597, "ISO-8859-7", "ISO-8859-7"},
    {28598, "ISO-8859-8", "ISO-8859-8"},
    {28599, "ISO-8859-9", "ISO-8859-9"},
    {28603, "ISO-8859-13", "ISO-8859-13"},
    {28605, "ISO-8859-15", "ISO-8859-15"},
    {20866, "KOI8-R", "KOI8-R"},
    {21866, "KOI8-U", "KOI8-U"},
    {437, "IBM437", "IBM437"},
    {850, "IBM850", "IBM850"},
    {852, "IBM852", "IBM852"},
    {866, "CP866", "CP866"},
    {874, "WINDOWS-874", "CP874"},
    {932, "SHIFT-JIS", "CP932"},
    {20127, "US-ASCII", "ASCII"},
    {65000, "UTF-7", "UTF-7"},
};

// Replaces code page 0 in EncodingByCodePage, so the object made for 0 reports 1252 as its
// CodePage.
constexpr int AnsiCodePage = 1252;

class TUtf8Encoding final : public TEncoding {
public:
    int CodePage() const override { return 65001; }
    std::string Preamble() const override { return "\xEF\xBB\xBF"; }
    // Keeps no state between calls: i moves only past complete characters, so BytesConsumed ends
    // before a bad or cut sequence and the caller has to present those bytes again.
    RDecodeResult Decode(const std::uint8_t* b, std::size_t n, char32_t* out, std::size_t maxChars) override {
        RDecodeResult r;
        std::size_t i = 0;
        while (i < n && r.CharsWritten < maxChars) {
            std::uint8_t c = b[i];
            if (c < 0x80) {
                out[r.CharsWritten++] = c;
                ++i;
                continue;
            }
            // The lead byte gives the length: 110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4. A
            // continuation byte or 0xF8 and above gives 0 and is invalid at this position.
            int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
            if (len == 0) {
                r.Status = TDecodeStatus::Invalid;
                break;
            }
            if (i + len > n) {
                // A cut sequence is incomplete only when the bytes present are all valid continuations.
                bool cont = true;
                for (std::size_t k = i + 1; k < n; ++k)
                    cont = cont && (b[k] & 0xC0) == 0x80;
                r.Status = cont ? TDecodeStatus::Incomplete : TDecodeStatus::Invalid;
                break;
            }
            // Shifting the mask by the length keeps the payload bits of the lead byte. For E2 82
            // AC the mask is 0x0F, leaving 2; the next bytes make it 0x82 and then 0x20AC.
            char32_t cp = c & (0x7F >> len);
            bool ok = true;
            for (int k = 1; k < len; ++k) {
                if ((b[i + k] & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                cp = (cp << 6) | (b[i + k] & 0x3F);
            }
            // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8.
            static const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
            // The minimum is indexed by length. C0 80 decodes to 0, which is below 0x80 for two
            // bytes, so it is refused although its bit pattern fits.
            if (!ok || cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
                r.Status = TDecodeStatus::Invalid;
                break;
            }
            out[r.CharsWritten++] = cp;
            i += len;
        }
        r.BytesConsumed = i;
        return r;
    }
    // Surrogates and values above U+10FFFF are refused before anything is appended, which keeps
    // out unchanged on false.
    bool Encode(char32_t c, std::string& out) override {
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        out += Platform::Rtl::CodePointToUtf8(c);
        return true;
    }
    TEncodingPtr Clone() const override { return std::make_shared<TUtf8Encoding>(); }
};

class TUtf16Encoding final : public TEncoding {
public:
    explicit TUtf16Encoding(bool bigEndian) : FBigEndian(bigEndian) {}
    int CodePage() const override { return FBigEndian ? 1201 : 1200; }
    std::string Preamble() const override { return FBigEndian ? "\xFE\xFF" : "\xFF\xFE"; }
    RDecodeResult Decode(const std::uint8_t* b, std::size_t n, char32_t* out, std::size_t maxChars) override {
        RDecodeResult r;
        std::size_t i = 0;
        // Reads one 16-bit unit in the object's byte order; the caller must make sure that at + 1
        // is inside the block.
        auto unit = [&](std::size_t at) -> char32_t {
            return FBigEndian ? (char32_t(b[at]) << 8 | b[at + 1]) : (char32_t(b[at + 1]) << 8 | b[at]);
        };
        while (i + 1 < n && r.CharsWritten < maxChars) {
            char32_t u = unit(i);
            if (u >= 0xD800 && u <= 0xDBFF) {
                // A high surrogate needs four bytes. With fewer left, i stays on the high
                // surrogate so that the pair is decoded whole from the next block.
                if (i + 3 >= n) {
                    r.Status = TDecodeStatus::Incomplete;
                    break;
                }
                char32_t low = unit(i + 2);
                if (low < 0xDC00 || low > 0xDFFF) {
                    r.Status = TDecodeStatus::Invalid;
                    break;
                }
                // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600.
                out[r.CharsWritten++] = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                i += 4;
            } else if (u >= 0xDC00 && u <= 0xDFFF) {
                r.Status = TDecodeStatus::Invalid;
                break;
            } else {
                out[r.CharsWritten++] = u;
                i += 2;
            }
        }
        // With room left in the output and no error, the loop can end early only on a single odd
        // byte, which is the first half of a unit. A full output buffer is not a cut sequence and
        // keeps Ok.
        if (r.Status == TDecodeStatus::Ok && i < n && r.CharsWritten < maxChars)
            r.Status = TDecodeStatus::Incomplete;
        r.BytesConsumed = i;
        return r;
    }
    bool Encode(char32_t c, std::string& out) override {
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        auto put = [&](char32_t u) {
            char hi = char(u >> 8), lo = char(u & 0xFF);
            if (FBigEndian) {
                out += hi;
                out += lo;
            } else {
                out += lo;
                out += hi;
            }
        };
        if (c >= 0x10000) {
            // The reverse of the pair arithmetic in Decode: 0x1F600 leaves 0xF600, whose upper
            // bits 0x3D give D83D and lower bits 0x200 give DE00.
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            put(c);
        }
        return true;
    }
    TEncodingPtr Clone() const override { return std::make_shared<TUtf16Encoding>(FBigEndian); }

private:
    bool FBigEndian;
};

// Returns nullptr for a code page outside the table; EncodingByCodePage then builds a "CP" name
// itself.
const char* IconvNameOf(int codePage) {
    for (const auto& row : EncodingTable)
        if (row.CodePage == codePage)
            return row.IconvName;
    return nullptr;
}

// Naming the byte order explicitly makes iconv's output match char32_t in memory and keeps a byte
// order mark out of it.
const char* Utf32Native() {
    return std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";
}

// Any other code page, through iconv. Conversion descriptors are opened once per object, in each direction.
class TIconvEncoding final : public TEncoding {
public:
    TIconvEncoding(int codePage, std::string iconvName) : FCodePage(codePage), FName(std::move(iconvName)) {
        // The decoder is opened at once so that an unsupported code page fails on construction.
        // The destructor does not run after this throw, so it never closes an invalid decoder.
        FDecoder = iconv_open(Utf32Native(), FName.c_str());
        if (FDecoder == reinterpret_cast<iconv_t>(-1))
            throw EEncodingNotSupported("Code page " + std::to_string(codePage) + " is not supported");
    }
    ~TIconvEncoding() override {
        iconv_close(FDecoder);
        if (FEncoder != reinterpret_cast<iconv_t>(-1))
            iconv_close(FEncoder);
    }
    int CodePage() const override { return FCodePage; }
    RDecodeResult Decode(const std::uint8_t* b, std::size_t n, char32_t* out, std::size_t maxChars) override {
        RDecodeResult r;
        // iconv's signature wants a non-const pointer, though it only reads the input and advances
        // the pointer.
        char* in = const_cast<char*>(reinterpret_cast<const char*>(b));
        std::size_t inLeft = n;
        char* o = reinterpret_cast<char*>(out);
        std::size_t oLeft = maxChars * sizeof(char32_t);
        std::size_t rc = iconv(FDecoder, &in, &inLeft, &o, &oLeft);
        // A full output buffer also returns -1, with errno E2BIG. It leaves the status Ok, and the
        // caller continues from BytesConsumed.
        if (rc == static_cast<std::size_t>(-1)) {
            if (errno == EILSEQ)
                r.Status = TDecodeStatus::Invalid;
            else if (errno == EINVAL)
                r.Status = TDecodeStatus::Incomplete;
        }
        r.BytesConsumed = n - inLeft;
        r.CharsWritten = (maxChars * sizeof(char32_t) - oLeft) / sizeof(char32_t);
        return r;
    }
    bool Encode(char32_t c, std::string& out) override {
        // The encoder is opened on first use, so a code page that can be read but not written
        // fails here and not on construction.
        if (FEncoder == reinterpret_cast<iconv_t>(-1)) {
            FEncoder = iconv_open(FName.c_str(), Utf32Native());
            if (FEncoder == reinterpret_cast<iconv_t>(-1))
                throw EEncodingNotSupported("Code page " + std::to_string(FCodePage) + " cannot be written");
        }
        char32_t src = c;
        char* in = reinterpret_cast<char*>(&src);
        std::size_t inLeft = sizeof(src);
        char buffer[16];
        char* o = buffer;
        std::size_t oLeft = sizeof(buffer);
        if (iconv(FEncoder, &in, &inLeft, &o, &oLeft) == static_cast<std::size_t>(-1)) {
            // Puts the descriptor back into its initial state, so a refused character does not
            // affect the next one.
            iconv(FEncoder, nullptr, nullptr, nullptr, nullptr);
            return false;
        }
        out.append(buffer, sizeof(buffer) - oLeft);
        return true;
    }
    TEncodingPtr Clone() const override { return std::make_shared<TIconvEncoding>(FCodePage, FName); }

private:
    int FCodePage;
    std::string FName;
    iconv_t FDecoder;
    iconv_t FEncoder = reinterpret_cast<iconv_t>(-1);
};

} // namespace

// The result 0 means "not found" here but "ANSI code page" to EncodingByCodePage, so a caller must
// test for it before passing it on, as TryEncodingByName does.
int EncodingCodePageByName(std::string_view name) {
    for (const auto& row : EncodingTable)
        if (Platform::Rtl::SameText(row.Name, name))
            return row.CodePage;
    return 0;
}

TEncodingPtr EncodingByCodePage(int codePage) {
    switch (codePage) {
    case 65001:
        return std::make_shared<TUtf8Encoding>();
    case 1200:
        return std::make_shared<TUtf16Encoding>(false);
    case 1201:
        return std::make_shared<TUtf16Encoding>(true);
    case 0:
        codePage = AnsiCodePage;
        break;
    default:
        break;
    }
    const char* name = IconvNameOf(codePage);
    // A code page without a row is tried under a made-up name: 949 becomes "CP949". If iconv does
    // not know it, the constructor raises EEncodingNotSupported.
    return std::make_shared<TIconvEncoding>(codePage,
                                            name ? std::string(name) : "CP" + std::to_string(codePage));
}

// The output parameter keeps its old value on false, because a failing constructor throws before
// the assignment.
bool TryEncodingByName(std::string_view name, TEncodingPtr& encoding) {
    int codePage = EncodingCodePageByName(name);
    if (codePage == 0)
        return false;
    try {
        encoding = EncodingByCodePage(codePage);
    } catch (const EEncodingNotSupported&) {
        return false;
    }
    return true;
}

std::string EncodingNameOfCodePage(int codePage) {
    for (const auto& row : EncodingTable)
        if (row.CodePage == codePage)
            return row.Name;
    return std::to_string(codePage);
}

std::string EncodingName(const TEncoding& encoding) {
    return EncodingNameOfCodePage(encoding.CodePage());
}

} // namespace Zof::Xml
