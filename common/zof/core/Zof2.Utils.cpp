// Base64, gzip through zlib, offsets, byte helpers and check digits.
#include "Zof2.Utils.h"
#include "Zof2.Base64.h"
#include <zlib.h>
#include <algorithm>
#include <cstring>

namespace Zof {

using Platform::Rtl::EArgumentException;
using Platform::Rtl::EConvertError;

namespace {

// Turns bytes into text forms and back (Base64, gzip, hexadecimal), parses time-zone offsets,
// reverses and searches data, and computes weighted check digits. The functions share no mutable
// state, so calls may come in any order. Bad input to the decoders and parsers ends in an
// exception instead of a partial result. Base64Decode relies on IsBase64 to decide whether to go
// round again, and CalcMod11 is a preset of CalculateDigit.
constexpr std::size_t GZipBufferSize = 1'048'576;

// Uses the document rules, which skip blanks, while IsBase64 passes no rules and so applies the
// codec's defaults. A refusal becomes EConvertError, also for a nested layer.
TBytes DecodeBase64Once(std::string_view text) {
    TBytes out;
    if (!TBase64::TryDecode(text, out, DocumentBase64))
        throw EConvertError("Invalid Base64 text");
    return out;
}

} // namespace

std::string TZofUtils::Base64Encode(const TBytes& input) {
    return TBase64::Encode(input);
}

TBytes TZofUtils::Base64Decode(std::string_view input, bool recursive) {
    TBytes result = DecodeBase64Once(input);
    // Example: "Wm05dg==" gives "Zm9v", which again reads as Base64 and gives "foo"; three
    // characters are no full group, so the loop stops. It must end, because each pass yields fewer
    // bytes than it read and IsBase64 refuses an empty result.
    while (recursive && IsBase64(result))
        result =
            DecodeBase64Once(std::string_view(reinterpret_cast<const char*>(result.data()), result.size()));
    return result;
}

TBytes TZofUtils::GZipCompress(const TBytes& data) {
    z_stream stream{};
    // Window bits of 15 plus 16 make zlib write a gzip header and trailer instead of its own
    // wrapper; GZipDecompress has to pass the same sum.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EZCompressionError("GZipCompress: zlib could not start");
    TBytes out;
    std::vector<unsigned char> buffer(GZipBufferSize);
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    int status = Z_OK;
    do {
        stream.next_out = buffer.data();
        stream.avail_out = static_cast<uInt>(buffer.size());
        // All input is supplied up front, so Z_FINISH is right from the first call. While the
        // buffer fills up, deflate asks to be called again, and only Z_STREAM_END means the
        // trailer is written. Empty input still yields a complete gzip stream.
        status = deflate(&stream, Z_FINISH);
        if (status == Z_STREAM_ERROR) {
            deflateEnd(&stream);
            throw EZCompressionError("GZipCompress: zlib failed");
        }
        out.insert(out.end(), buffer.data(), buffer.data() + (buffer.size() - stream.avail_out));
    } while (status != Z_STREAM_END);
    deflateEnd(&stream);
    return out;
}

TBytes TZofUtils::GZipDecompress(const TBytes& data) {
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        throw EZDecompressionError("GZipDecompress: zlib could not start");
    TBytes out;
    std::vector<unsigned char> buffer(GZipBufferSize);
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    for (;;) {
        stream.next_out = buffer.data();
        stream.avail_out = static_cast<uInt>(buffer.size());
        const int status = inflate(&stream, Z_NO_FLUSH);
        // Output is taken before the status is looked at, because the call that returns
        // Z_STREAM_END can also deliver the last bytes.
        out.insert(out.end(), buffer.data(), buffer.data() + (buffer.size() - stream.avail_out));
        if (status == Z_STREAM_END) {
            if (stream.avail_in == 0)
                break;
            // The reset keeps next_in and avail_in, so reading goes on right behind the finished
            // member. Trailing bytes that are not another member therefore end in an exception.
            inflateReset(&stream); // another member follows
            continue;
        }
        if (status == Z_OK)
            continue;
        // When the input runs out before the trailer, inflate can make no progress and reports
        // Z_BUF_ERROR with nothing left to read. Empty input takes this path too.
        const bool truncated = status == Z_BUF_ERROR && stream.avail_in == 0;
        inflateEnd(&stream);
        throw EZDecompressionError(truncated ? "GZipDecompress: the gzip data ends early"
                                             : "GZipDecompress: the data is not valid gzip");
    }
    inflateEnd(&stream);
    return out;
}

TTimeSpan TZofUtils::ExtractOffset(std::string_view value) {
    if (value == "Z")
        return TTimeSpan{};
    // Declared to return a TTimeSpan although it only throws, so that each caller can write
    // "return fail()".
    const auto fail = [&]() -> TTimeSpan {
        throw EConvertError("Value " + std::string(value) + " is not a valid timezone offset");
    };
    if (value.empty())
        return fail();
    const std::string_view rest = value.substr(1);
    // Checked before each std::stoi, which would otherwise accept blanks or a sign and raise its
    // own exception types.
    const auto digits = [](std::string_view s) {
        return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // Hours stay at -1 when none of the three forms fits, and the range check below turns that
    // into the error.
    int hours = -1, minutes = 0;
    const std::size_t colon = rest.find(':');
    // One hour digit is enough before the colon, but two minute digits are required: "-3:30"
    // passes and "-03:3" does not.
    if (colon != std::string_view::npos && colon >= 1 && colon <= 2 && rest.size() - colon - 1 == 2 &&
        digits(rest.substr(0, colon)) && digits(rest.substr(colon + 1))) {
        hours = std::stoi(std::string(rest.substr(0, colon)));
        minutes = std::stoi(std::string(rest.substr(colon + 1)));
    } else if (rest.size() == 4 && digits(rest)) {
        hours = std::stoi(std::string(rest.substr(0, 2)));
        minutes = std::stoi(std::string(rest.substr(2)));
    } else if (rest.size() >= 1 && rest.size() <= 2 && digits(rest)) {
        hours = std::stoi(std::string(rest));
    }
    if (hours < 0 || hours > 23 || minutes > 59)
        return fail();
    const int sign = value.front() == '-' ? -1 : 1;
    // The sign covers the whole sum: "-03:30" gives -(180 + 30) = -210 minutes, not -150.
    return TTimeSpan::FromMinutes(sign * (hours * 60 + minutes));
}

std::string BytesToHex(const TBytes& bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

TBytes ReverseBytes(const TBytes& bytes) {
    return TBytes(bytes.rbegin(), bytes.rend());
}

// The two ranges must not overlap: reversing 1, 2, 3 in place would overwrite the 3 before it is
// read.
void ReverseCopy(const std::uint8_t* source, std::uint8_t* target, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        target[count - 1 - i] = source[i];
}

// Array order decides, not the position in the text: for entries "b", "a" and text "ab" the answer
// is 2. A start below 1 counts as 1.
int PosOfAny(const std::vector<std::string>& entries, std::string_view text, int start) {
    const std::size_t from = start < 1 ? 0 : static_cast<std::size_t>(start - 1);
    if (from > text.size())
        return 0;
    for (const std::string& entry : entries) {
        const std::size_t at = text.find(entry, from);
        // An empty entry would match at once at the start position, so it is passed over.
        if (!entry.empty() && at != std::string_view::npos)
            return static_cast<int>(at) + 1;
    }
    return 0;
}

// The codec accepts empty text, so the emptiness test is needed here; without it the loop in
// Base64Decode would never end on an empty result.
bool IsBase64(const TBytes& bytes) {
    // ^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$
    return !bytes.empty() &&
           TBase64::IsValid(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

char TCheckDigitCalculator::CalculateDigit(std::string_view input) const {
    if (FWeights.empty())
        throw EArgumentException("Invalid weights length");
    std::int64_t sum = 0;
    std::size_t weight = 0;
    const auto add = [&](char c) {
        if (c < '0' || c > '9') {
            if (FIgnoreNonDigitCharacters)
                return;
            throw EConvertError("'" + std::string(1, c) + "' is not a valid integer value");
        }
        sum += static_cast<std::int64_t>(FWeights[weight]) * (c - '0');
        // Weights are reused from the first one when the input is longer than the list. A skipped
        // character returns earlier and so does not advance the weight.
        weight = (weight + 1) % FWeights.size();
    };
    if (FProcessingDirection == TProcessingDirection::RightToLeft)
        std::for_each(input.rbegin(), input.rend(), add);
    else
        std::for_each(input.begin(), input.end(), add);
    const int modulus = FModulus;
    // CalcMod11 on "123" sums 3*2 + 2*3 + 1*4 = 16; 16 mod 11 is 5, and 11 - 5 gives 6. Adding the
    // modulus before the second remainder keeps the value in range when negative weights make the
    // sum negative.
    const int result = modulus - static_cast<int>(((sum % modulus) + modulus) % modulus);
    // Substitutions are looked up first, so one registered for a result of 9 or less also replaces
    // that digit.
    auto it = FTreatCheck.find(result);
    if (it != FTreatCheck.end())
        return it->second;
    if (result > 9)
        throw TRtlException("No treat check register for remainder " + std::to_string(result));
    return static_cast<char>('0' + result);
}

// A remainder of 1 gives 10 and a remainder of 0 gives 11, which have no single digit, hence the
// two substitutions. Empty input sums to 0 and so returns '0'.
char TCheckDigitCalculator::CalcMod11(std::string_view input) {
    TCheckDigitCalculator calculator;
    calculator.SetWeights({2, 3, 4, 5, 6, 7, 8, 9});
    calculator.TreatCheckAs(10, '0');
    calculator.TreatCheckAs(11, '0');
    return calculator.CalculateDigit(input);
}

} // namespace Zof
