// JSON values, their parser and their compact writer.
#include "Platform.Rtl.Text.h"
#include "Vantrel.XData.Json.h"
#include "Zof2.Base64.h"

#include <cstdio>

namespace Vantrel::XData {

// Builds, parses and writes JSON as a tree of values, each with a kind tag and storage of which
// only the part for that kind counts. Parse and ParseLenient both run TParser, a recursive descent
// reader that moves one cursor over the text; the lenient way keeps duplicate members and turns a
// parse error into no value. Numbers stay text from ScanJsonNumber through to WriteTo, so 1.50 is
// written back as 1.50. Reader and writer share one UTF-8 check: the reader refuses bytes that
// fail it, the writer replaces them.
TJsonValue TJsonValue::Boolean(bool AValue) {
    TJsonValue v;
    v.FKind = TKind::Boolean;
    v.FBoolean = AValue;
    return v;
}

// Nothing checks the text here, and WriteTo emits it unquoted, so text that is not a number would
// make the whole output invalid JSON.
TJsonValue TJsonValue::Number(std::string AText) {
    TJsonValue v;
    v.FKind = TKind::Number;
    v.FText = std::move(AText);
    return v;
}

// Goes through decimal text and not through a double, so 9007199254740993 keeps its last digit.
TJsonValue TJsonValue::Integer(std::int64_t AValue) {
    return Number(std::to_string(AValue));
}

TJsonValue TJsonValue::String(std::string AValue) {
    TJsonValue v;
    v.FKind = TKind::String;
    v.FText = std::move(AValue);
    return v;
}

TJsonValue TJsonValue::Array() {
    TJsonValue v;
    v.FKind = TKind::Array;
    return v;
}

TJsonValue TJsonValue::Object() {
    TJsonValue v;
    v.FKind = TKind::Object;
    return v;
}

const char* TJsonValue::KindName(TKind AKind) {
    switch (AKind) {
    case TKind::Null:
        return "null";
    case TKind::Boolean:
        return "boolean";
    case TKind::Number:
        return "number";
    case TKind::String:
        return "string";
    case TKind::Array:
        return "array";
    case TKind::Object:
        return "object";
    }
    // Reached only by a value outside the enum, since each listed kind returns above.
    return "value";
}

// The kind is neither checked nor changed: items added to a value that is not an array are stored
// but not written. The returned reference points into the vector, so a later Add may invalidate
// it.
TJsonValue& TJsonValue::Add(TJsonValue AItem) {
    FItems.push_back(std::move(AItem));
    return FItems.back();
}

// Replaces the first member of that name and leaves later duplicates from AddMember alone. AName
// is moved only after the search has failed. The reference lasts until another member is added.
TJsonValue& TJsonValue::Set(std::string AName, TJsonValue AValue) {
    for (auto& m : FMembers)
        if (m.first == AName) {
            m.second = std::move(AValue);
            return m.second;
        }
    FMembers.emplace_back(std::move(AName), std::move(AValue));
    return FMembers.back().second;
}

// Skips the search that Set does; a caller that needs unique names has to check first, as
// ParseObject does in strict mode.
TJsonValue& TJsonValue::AddMember(std::string AName, TJsonValue AValue) {
    FMembers.emplace_back(std::move(AName), std::move(AValue));
    return FMembers.back().second;
}

// A linear search, so the first of several equal names wins. The pointer leads into the member
// list and may dangle once a member is added.
const TJsonValue* TJsonValue::Find(std::string_view AName) const {
    for (const auto& m : FMembers)
        if (m.first == AName)
            return &m.second;
    return nullptr;
}

namespace {

// The length of the UTF-8 sequence at p, or 0 when the bytes there are not a well-formed one.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t p) {
    // The caller must ensure p is inside the text. Unsigned, because a plain char may be negative
    // for bytes from 0x80 up and the range tests would then fail.
    const auto c = static_cast<unsigned char>(s[p]);
    std::size_t n;
    std::uint32_t cp;
    if (c < 0x80)
        return 1;
    // C0 and C1 are left out since they could only begin overlong forms of ASCII. Continuation
    // bytes 80 to BF and anything above F4 cannot start a sequence either and end in the last
    // branch.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (p + n > s.size())
        return 0;
    for (std::size_t i = 1; i < n; ++i) {
        const auto d = static_cast<unsigned char>(s[p + i]);
        if ((d & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: for E2 82 AC, cp goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (d & 0x3F);
    }
    // The shape alone is not enough. E0 80 80 is an overlong zero, ED A0 80 gives the surrogate
    // D800, and F4 90 80 80 gives 0x110000, past the last code point.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

// Reads one text once. The parsing methods expect FPos on the first character of their construct
// and leave it just past the last; blanks between tokens are skipped by the callers. The text is
// only viewed, so it must outlive the parser, while the resulting values own copies.
class TParser {
public:
    TParser(std::string_view text, int maxDepth, bool keepDuplicates = false)
        : FText(text), FMaxDepth(maxDepth), FKeepDuplicates(keepDuplicates) {}

    TJsonValue ParseDocument() {
        SkipBlanks();
        TJsonValue v = ParseValue(0);
        SkipBlanks();
        // Without this check "1 2" would pass as 1; it fails at offset 2 instead.
        if (FPos != FText.size())
            Fail("unexpected text after the value");
        return v;
    }

private:
    // Reports FPos as it stands, so the offset is that of the offending character only where the
    // check comes before the move. Hex4, for one, has already stepped past a bad digit.
    [[noreturn]] void Fail(const std::string& what) const {
        throw EJsonParseError("Invalid JSON: " + what + " at offset " + std::to_string(FPos));
    }

    void SkipBlanks() {
        while (FPos < FText.size() &&
               (FText[FPos] == ' ' || FText[FPos] == '\t' || FText[FPos] == '\n' || FText[FPos] == '\r'))
            ++FPos;
    }

    bool Consume(std::string_view word) {
        // Near the end substr gives a shorter piece, which simply compares unequal. FPos moves on
        // a full match alone.
        if (FText.substr(FPos, word.size()) == word) {
            FPos += word.size();
            return true;
        }
        return false;
    }

    TJsonValue ParseValue(int depth) {
        if (FPos >= FText.size())
            Fail("unexpected end of text");
        const char c = FText[FPos];
        switch (c) {
        case '{':
            return ParseObject(depth);
        case '[':
            return ParseArray(depth);
        case '"':
            return TJsonValue::String(ParseString());
        case 't':
            if (Consume("true"))
                return TJsonValue::Boolean(true);
            break;
        case 'f':
            if (Consume("false"))
                return TJsonValue::Boolean(false);
            break;
        case 'n':
            if (Consume("null"))
                return TJsonValue::Null();
            break;
        default:
            if (c == '-' || (c >= '0' && c <= '9'))
                return ParseNumber();
        }
        // A word that begins like true, false or null but differs also lands here, with FPos still
        // on its first letter.
        Fail("unexpected character");
    }

    void Enter(int depth) const {
        // The outermost container has depth 0, so with a limit of 1 the text [] passes and [[]]
        // fails. Scalars do not count as a level.
        if (depth >= FMaxDepth)
            Fail("nesting deeper than " + std::to_string(FMaxDepth) + " levels");
    }

    TJsonValue ParseObject(int depth) {
        Enter(depth);
        ++FPos;
        TJsonValue obj = TJsonValue::Object();
        SkipBlanks();
        // The empty object is settled before the loop, so after a comma a name is required and
        // {"a":1,} is refused.
        if (FPos < FText.size() && FText[FPos] == '}') {
            ++FPos;
            return obj;
        }
        for (;;) {
            SkipBlanks();
            if (FPos >= FText.size() || FText[FPos] != '"')
                Fail("member name expected");
            std::string name = ParseString();
            if (!FKeepDuplicates && obj.Find(name))
                Fail("duplicate member \"" + name + "\"");
            SkipBlanks();
            if (FPos >= FText.size() || FText[FPos] != ':')
                Fail("':' expected");
            ++FPos;
            SkipBlanks();
            obj.AddMember(std::move(name), ParseValue(depth + 1));
            SkipBlanks();
            if (FPos < FText.size() && FText[FPos] == ',') {
                ++FPos;
                continue;
            }
            if (FPos < FText.size() && FText[FPos] == '}') {
                ++FPos;
                return obj;
            }
            Fail("',' or '}' expected");
        }
    }

    TJsonValue ParseArray(int depth) {
        Enter(depth);
        ++FPos;
        TJsonValue arr = TJsonValue::Array();
        SkipBlanks();
        // As with objects, the empty array is handled apart; in [1,] the closing bracket then
        // reaches ParseValue, which refuses it.
        if (FPos < FText.size() && FText[FPos] == ']') {
            ++FPos;
            return arr;
        }
        for (;;) {
            SkipBlanks();
            arr.Add(ParseValue(depth + 1));
            SkipBlanks();
            if (FPos < FText.size() && FText[FPos] == ',') {
                ++FPos;
                continue;
            }
            if (FPos < FText.size() && FText[FPos] == ']') {
                ++FPos;
                return arr;
            }
            Fail("',' or ']' expected");
        }
    }

    TJsonValue ParseNumber() {
        const std::size_t start = FPos;
        // The scanner moves FPos itself, so a failure is reported where the digit was wanted. In
        // 01 it stops after the 0, and the caller then refuses the 1. Fail does not return, so the
        // cases below cannot fall through.
        switch (ScanJsonNumber(FText, FPos)) {
        case TJsonNumberScan::Number:
            break;
        case TJsonNumberScan::NoDigits:
            Fail("digit expected");
        case TJsonNumberScan::NoFractionDigits:
            Fail("digit expected after '.'");
        case TJsonNumberScan::NoExponentDigits:
            Fail("digit expected in the exponent");
        }
        return TJsonValue::Number(std::string(FText.substr(start, FPos - start)));
    }

    unsigned Hex4() {
        // Checked once for all four digits, so the loop can index without further tests.
        if (FPos + 4 > FText.size())
            Fail("incomplete \\u escape");
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = FText[FPos++];
            // Each digit shifts the earlier ones up by four bits: 00e9 passes through 0, 0, 0xe
            // and 0xe9.
            v <<= 4;
            if (h >= '0' && h <= '9')
                v |= static_cast<unsigned>(h - '0');
            else if (h >= 'a' && h <= 'f')
                v |= static_cast<unsigned>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                v |= static_cast<unsigned>(h - 'A' + 10);
            else
                Fail("invalid \\u escape");
        }
        return v;
    }

    std::string ParseString() {
        ++FPos; // the opening quote
        std::string out;
        for (;;) {
            if (FPos >= FText.size())
                Fail("unterminated string");
            // Unsigned, or bytes from 0x80 up could be negative and be refused below as control
            // characters.
            const auto c = static_cast<unsigned char>(FText[FPos]);
            if (c == '"') {
                ++FPos;
                return out;
            }
            if (c < 0x20)
                Fail("control character in a string");
            if (c == '\\') {
                ++FPos;
                if (FPos >= FText.size())
                    Fail("unterminated string");
                const char e = FText[FPos++];
                switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    std::uint32_t cp = Hex4();
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        // A high surrogate means nothing alone; the escape of its low half must
                        // follow directly.
                        if (!Consume("\\u"))
                            Fail("unpaired surrogate");
                        const unsigned low = Hex4();
                        if (low < 0xDC00 || low > 0xDFFF)
                            Fail("unpaired surrogate");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        Fail("unpaired surrogate");
                    }
                    Platform::Rtl::AppendUtf8(out, cp);
                    break;
                }
                default:
                    Fail("invalid escape");
                }
                continue;
            }
            // Plain ASCII takes this path too, with a length of 1. Longer sequences are copied
            // whole, so their later bytes are not mistaken for quotes or backslashes.
            const std::size_t n = Utf8SequenceLength(FText, FPos);
            if (n == 0)
                Fail("text that is not UTF-8");
            out.append(FText.substr(FPos, n));
            FPos += n;
        }
    }

    std::string_view FText;
    int FMaxDepth;
    bool FKeepDuplicates;
    std::size_t FPos = 0;
};

} // namespace

TJsonNumberScan ScanJsonNumber(std::string_view AText, std::size_t& APos) {
    // Moves APos over a run of digits and returns how many there were; zero tells the caller that
    // a required part is missing.
    auto digits = [&] {
        const std::size_t from = APos;
        while (APos < AText.size() && AText[APos] >= '0' && AText[APos] <= '9')
            ++APos;
        return APos - from;
    };
    if (APos < AText.size() && AText[APos] == '-')
        ++APos;
    // A leading zero ends the integer part, so 012 gives Number with APos at 1. The caller has to
    // look at what follows.
    if (APos < AText.size() && AText[APos] == '0')
        ++APos;
    else if (digits() == 0)
        return TJsonNumberScan::NoDigits;
    if (APos < AText.size() && AText[APos] == '.') {
        ++APos;
        if (digits() == 0)
            return TJsonNumberScan::NoFractionDigits;
    }
    // The sign is optional but a digit is not: 1e+ gives NoExponentDigits with APos at 3, the end
    // of the text.
    if (APos < AText.size() && (AText[APos] == 'e' || AText[APos] == 'E')) {
        ++APos;
        if (APos < AText.size() && (AText[APos] == '+' || AText[APos] == '-'))
            ++APos;
        if (digits() == 0)
            return TJsonNumberScan::NoExponentDigits;
    }
    return TJsonNumberScan::Number;
}

bool IsValidUtf8(std::string_view AText) {
    // Steps by whole sequences and stops at the first bad one; empty text is valid.
    for (std::size_t p = 0; p < AText.size();) {
        const std::size_t n = Utf8SequenceLength(AText, p);
        if (n == 0)
            return false;
        p += n;
    }
    return true;
}

void TJsonValue::WriteString(std::string& AOut, std::string_view AValue) {
    AOut += '"';
    for (std::size_t p = 0; p < AValue.size();) {
        // A run of characters written as they are goes in one append.
        std::size_t plain = p;
        while (plain < AValue.size()) {
            const auto c = static_cast<unsigned char>(AValue[plain]);
            // Bytes from 0x80 up also end the run, because they must pass the UTF-8 check before
            // they are copied.
            if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\')
                break;
            ++plain;
        }
        if (plain > p) {
            AOut.append(AValue.data() + p, plain - p);
            p = plain;
            // The run may have reached the end of the value; reading the next character below
            // would then be out of range.
            if (p == AValue.size())
                break;
        }
        const auto c = static_cast<unsigned char>(AValue[p]);
        if (c >= 0x80) {
            const std::size_t n = Utf8SequenceLength(AValue, p);
            if (n == 0) {
                // The three bytes are U+FFFD in UTF-8. Skipping a single byte keeps any good text
                // behind it: E2 82 41 becomes two replacement characters and then A.
                AOut += "\xEF\xBF\xBD";
                ++p;
            } else {
                AOut.append(AValue.substr(p, n));
                p += n;
            }
            continue;
        }
        switch (c) {
        case '"':
            AOut += "\\\"";
            break;
        case '\\':
            AOut += "\\\\";
            break;
        case '\b':
            AOut += "\\b";
            break;
        case '\f':
            AOut += "\\f";
            break;
        case '\n':
            AOut += "\\n";
            break;
        case '\r':
            AOut += "\\r";
            break;
        case '\t':
            AOut += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                AOut += buf;
            } else {
                AOut += static_cast<char>(c);
            }
        }
        ++p;
    }
    AOut += '"';
}

// Appends without clearing, so a caller can write into a buffer it has already begun, and the
// recursion fills one string instead of joining pieces.
void TJsonValue::WriteTo(std::string& AOut) const {
    switch (FKind) {
    case TKind::Null:
        AOut += "null";
        return;
    case TKind::Boolean:
        AOut += FBoolean ? "true" : "false";
        return;
    case TKind::Number:
        AOut += FText;
        return;
    case TKind::String:
        WriteString(AOut, FText);
        return;
    case TKind::Array: {
        AOut += '[';
        bool first = true;
        for (const auto& i : FItems) {
            if (!first)
                AOut += ',';
            first = false;
            i.WriteTo(AOut);
        }
        AOut += ']';
        return;
    }
    case TKind::Object: {
        AOut += '{';
        bool first = true;
        // Members go out in stored order, and duplicates kept by ParseLenient are all written
        // again.
        for (const auto& [name, value] : FMembers) {
            if (!first)
                AOut += ',';
            first = false;
            WriteString(AOut, name);
            AOut += ':';
            value.WriteTo(AOut);
        }
        AOut += '}';
        return;
    }
    }
}

std::string TJsonValue::ToString() const {
    std::string out;
    WriteTo(out);
    return out;
}

TJsonValue TJsonValue::Parse(std::string_view AText, int AMaxDepth) {
    return TParser(AText, AMaxDepth).ParseDocument();
}

std::optional<TJsonValue> TJsonValue::ParseLenient(std::string_view AText, int AMaxDepth) {
    try {
        // The third argument keeps duplicates. Only parse errors become an empty result; other
        // exceptions, such as running out of memory, still reach the caller.
        return TParser(AText, AMaxDepth, true).ParseDocument();
    } catch (const EJsonParseError&) {
        return std::nullopt;
    }
}

std::string Base64Encode(std::string_view ABytes) {
    return Zof::TBase64::Encode(ABytes);
}

bool Base64Decode(std::string_view AText, std::string& ABytes) {
    return Zof::TBase64::TryDecode(AText, ABytes);
}

} // namespace Vantrel::XData
