// Text encodings of the XML stack and the table of encoding names that XML declarations use.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include "Platform.Rtl.Exceptions.h"

namespace Zof::Xml {

// A code page this machine cannot convert.
ZUV_DECLARE_EXCEPTION(EEncodingNotSupported, Platform::Rtl::Exception)

// A decoder/encoder for one code page. Decoding stops at the first byte sequence it cannot convert, so a
// caller always gets the valid prefix of a block; an object keeps the shift state of stateful encodings, so
// one object serves one stream.
class TEncoding {
public:
    enum class TDecodeStatus { Ok, Invalid, Incomplete };
    struct RDecodeResult {
        std::size_t BytesConsumed = 0;
        std::size_t CharsWritten = 0;
        TDecodeStatus Status = TDecodeStatus::Ok; // why decoding stopped before the end of the bytes
    };

    virtual ~TEncoding() = default;
    virtual int CodePage() const = 0;
    // Byte-order-mark bytes; empty for code pages that have none.
    virtual std::string Preamble() const { return {}; }
    // Decodes into at most maxChars code points.
    virtual RDecodeResult Decode(const std::uint8_t* bytes, std::size_t count, char32_t* chars,
                                 std::size_t maxChars) = 0;
    // Appends the bytes of one code point; false (nothing appended) when the code page lacks it.
    virtual bool Encode(char32_t c, std::string& out) = 0;
    // A fresh object of the same code page (no shared shift state).
    virtual std::shared_ptr<TEncoding> Clone() const = 0;
};

using TEncodingPtr = std::shared_ptr<TEncoding>;

// Code page of a table name ("UTF-8", "ISO-8859-1", ... compared ignoring case); 0 when the table lacks it.
int EncodingCodePageByName(std::string_view name);
// 0 = the system's ANSI code page (Windows-1252), 1200/1201 UTF-16 LE/BE, 65000 UTF-7, 65001 UTF-8, any other
// a code-page encoding over iconv. Raises EEncodingNotSupported when this machine cannot convert the code
// page.
TEncodingPtr EncodingByCodePage(int codePage);
// False when the name is not in the table (or the code page cannot be converted here).
bool TryEncodingByName(std::string_view name, TEncodingPtr& encoding);
// The table name of the encoding's code page, or the code page in decimal when the table lacks it.
std::string EncodingName(const TEncoding& encoding);
std::string EncodingNameOfCodePage(int codePage);

} // namespace Zof::Xml
