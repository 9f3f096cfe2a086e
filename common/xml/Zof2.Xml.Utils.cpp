// Character classes, text checks and value conversions of the XML stack.
#include "Zof2.Xml.Utils.h"
#include <cmath>
#include <cstdlib>
#include <optional>
#include <regex>
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Text.h"
#include "Platform.Rtl.Variant.h"
#include "Zof2.Base64.h"
#include "Zof2.Utils.h"

namespace Zof::Xml {

namespace Rtl = Platform::Rtl;

// The named cases are the delimiters and white space that have kinds of their own. Other code
// points fall through to IsChar, which splits them into Character and Invalid.
TXmlCharKind TXmlCharHelper::CharKind(char32_t c) {
    switch (c) {
    case U' ':
        return TXmlCharKind::Space;
    case U'\t':
        return TXmlCharKind::Tab;
    case U'\n':
        return TXmlCharKind::NewLine10;
    case U'\r':
        return TXmlCharKind::NewLine13;
    case U'\'':
        return TXmlCharKind::SingleQuote;
    case U'"':
        return TXmlCharKind::DoubleQuote;
    case U'&':
        return TXmlCharKind::Ampersand;
    case U'<':
        return TXmlCharKind::LessThan;
    case U'>':
        return TXmlCharKind::GreaterThan;
    case U'=':
        return TXmlCharKind::Equal;
    case U'/':
        return TXmlCharKind::Slash;
    case U'[':
        return TXmlCharKind::SquareBracketOpen;
    case U']':
        return TXmlCharKind::SquareBracketClose;
    default:
        return IsChar(c) ? TXmlCharKind::Character : TXmlCharKind::Invalid;
    }
}

// Decodes the code point that starts at i and moves i past it; the caller must make sure i is
// below s.size(). Malformed input yields U+FFFF, which XML does not allow as a character, so the
// checks below need no separate error flag. The failure paths still advance by one byte, so a loop
// over the text terminates.
char32_t NextUtf8(std::string_view s, std::size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    // The lead byte gives the sequence length, and 0 marks a byte that cannot start one. A
    // sequence cut off by the end of the text is rejected here too, before the loop reads its
    // continuation bytes.
    int len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
        ++i;
        return 0xFFFF;
    }
    // The shift leaves just the payload bits of the lead byte. For E2 82 AC the length is 3 and
    // the mask 0x0F, so c goes from 0x2 to 0x82 to 0x20AC.
    char32_t c = b & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        auto n = static_cast<unsigned char>(s[i + k]);
        if ((n & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so the byte that broke the sequence is looked at
            // again as a possible start.
            ++i;
            return 0xFFFF;
        }
        c = (c << 6) | (n & 0x3F);
    }
    i += len;
    return c;
}

// Works byte by byte without decoding. The cast keeps bytes from 0x80 up from being sign-extended
// into huge code points. Empty text counts as white space.
bool IsWhitespaceText(std::string_view text) {
    for (char c : text)
        if (!TXmlCharHelper::IsWhiteSpaceChar(static_cast<unsigned char>(c)))
            return false;
    return true;
}

bool IsValidXmlText(std::string_view text) {
    // The loop header has no increment because NextUtf8 moves i. Empty text is valid.
    for (std::size_t i = 0; i < text.size();)
        if (!TXmlCharHelper::IsChar(NextUtf8(text, i)))
            return false;
    return true;
}

// The first character is tested against the narrower start set and the rest against the name set.
// An empty name is refused first, since NextUtf8 needs a byte to read.
bool IsValidXmlName(std::string_view name) {
    if (name.empty())
        return false;
    std::size_t i = 0;
    if (!TXmlCharHelper::IsNameStartChar(NextUtf8(name, i)))
        return false;
    while (i < name.size())
        if (!TXmlCharHelper::IsNameChar(NextUtf8(name, i)))
            return false;
    return true;
}

// "]]>" would end the section early, so text that holds it cannot go into a single CDATA section.
bool IsValidCDataText(std::string_view text) {
    return text.find("]]>") == std::string_view::npos;
}

bool IsValidCommentText(std::string_view text) {
    // XML forbids "--" inside a comment. A final '-' is refused as well, because it would join the
    // closing delimiter to form "--->".
    return text.empty() || (text.find("--") == std::string_view::npos && text.back() != '-');
}

// The first "?>" closes a processing instruction, so the text must not contain it.
bool IsValidPIText(std::string_view text) {
    return text.find("?>") == std::string_view::npos;
}

// Line breaks written as character references survive the line-end normalization that an XML
// parser applies to literal ones. Values other than LF and CR give the pair, CR first.
std::string LineBreakToCharRef(TXmlLineBreak lineBreak) {
    switch (lineBreak) {
    case TXmlLineBreak::LF:
        return "&#xA;";
    case TXmlLineBreak::CR:
        return "&#xD;";
    default:
        return "&#xD;&#xA;";
    }
}

// Tests the shape only, not the ranges: "2024-13-45T99:99:99" passes. Seconds are required and a
// fraction has at most three digits, so a text refused here may still be accepted by ParseIso.
bool IsIsoDateTimeText(std::string_view text) {
    if (Rtl::Trim(text).empty())
        return false;
    try {
        static const std::regex pattern(R"(\d{4}-\d{1,2}-\d{1,2}T\d{2}:\d{2}:\d{2}(\.\d{1,3})?([-|+].*|Z)?)");
        std::string s(text);
        std::smatch m;
        // A search can match in the middle of the text, so the match must also start at 0 and
        // cover the whole length.
        return std::regex_search(s, m, pattern) && m.position(0) == 0 &&
               m.length(0) == std::ptrdiff_t(s.size());
    } catch (const std::regex_error&) {
        return false;
    }
}

namespace {

// Plain floats and picture formats go through these settings, so XML output does not follow the
// regional settings of the machine.
const Rtl::TFormatSettings& XmlNumbers() {
    return Rtl::TFormatSettings::Invariant();
}

// The lexical forms of XML Schema dates, times and date-times: yyyy-mm-dd, optionally "T" and hh:nn[:ss[.f]],
// optionally "Z" or a signed hh[:mm] offset.
struct RIsoValue {
    // Date and time as written; the zone offset is not applied to it.
    TDateTime Value;
    // Tells "no designator" apart from "Z", as both leave ZoneMinutes at 0.
    bool HasZone = false;
    // Signed offset from UTC in minutes: "+05:30" gives 330, "-05:30" gives -330.
    int ZoneMinutes = 0;
};

// Reads up to maxCount digits and leaves i on the first character not taken, so a surplus digit is
// left for the caller to trip over. The digits read stay consumed even when there are too few of
// them.
bool ReadDigits(std::string_view s, std::size_t& i, int minCount, int maxCount, int& value) {
    int count = 0;
    value = 0;
    while (i < s.size() && count < maxCount && s[i] >= '0' && s[i] <= '9') {
        value = value * 10 + (s[i] - '0');
        ++i;
        ++count;
    }
    return count >= minCount;
}

// Accepts "Z", or a sign with two-digit hours and optional minutes, with or without the colon:
// "+05", "+0530" and "+05:30" are all read. Text after the designator is left for ParseIso to
// reject.
bool ReadZone(std::string_view s, std::size_t& i, int& minutes) {
    if (i < s.size() && s[i] == 'Z') {
        ++i;
        minutes = 0;
        return true;
    }
    if (i >= s.size() || (s[i] != '+' && s[i] != '-'))
        return false;
    int sign = s[i] == '-' ? -1 : 1;
    ++i;
    int h = 0, m = 0;
    if (!ReadDigits(s, i, 2, 2, h))
        return false;
    if (i < s.size() && s[i] == ':')
        ++i;
    if (i < s.size()) {
        if (!ReadDigits(s, i, 2, 2, m))
            return false;
    }
    if (h > 23 || m > 59)
        return false;
    minutes = sign * (h * 60 + m);
    return true;
}

// Walks the text once from left to right with i as the shared cursor, and succeeds only if the
// cursor ends exactly at the end. The zone is reported, not applied; IsoToLocal and IsoAsWritten
// differ in what they do with it.
std::optional<RIsoValue> ParseIso(std::string_view s, bool requireTime) {
    std::size_t i = 0;
    int y, mo, d;
    // The length test stands before every s[i++], so a short text such as "2024-" fails without a
    // read past its end.
    if (!ReadDigits(s, i, 4, 4, y) || i >= s.size() || s[i++] != '-' || !ReadDigits(s, i, 1, 2, mo) ||
        i >= s.size() || s[i++] != '-' || !ReadDigits(s, i, 1, 2, d))
        return std::nullopt;
    TDateTime date;
    if (!Rtl::TryEncodeDate(y, mo, d, date))
        return std::nullopt;
    RIsoValue r;
    double time = 0;
    if (i < s.size() && s[i] == 'T') {
        ++i;
        int h, n, sec = 0, ms = 0;
        if (!ReadDigits(s, i, 2, 2, h) || i >= s.size() || s[i++] != ':' || !ReadDigits(s, i, 2, 2, n))
            return std::nullopt;
        if (i < s.size() && s[i] == ':') {
            ++i;
            if (!ReadDigits(s, i, 2, 2, sec))
                return std::nullopt;
            if (i < s.size() && s[i] == '.') {
                ++i;
                int digits = 0;
                double frac = 0, scale = 0.1;
                while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
                    frac += (s[i] - '0') * scale;
                    scale /= 10;
                    ++i;
                    ++digits;
                }
                if (digits == 0)
                    return std::nullopt;
                // The fraction may have more than three digits and is rounded to milliseconds:
                // ".1236" gives 124. ".9996" would round to 1000, so it is held at 999 rather than
                // carried into the seconds.
                ms = static_cast<int>(std::lround(frac * 1000));
                if (ms > 999)
                    ms = 999;
            }
        }
        // Hour 24 and second 60 are refused.
        if (h > 23 || n > 59 || sec > 59)
            return std::nullopt;
        time = Rtl::EncodeTime(h, n, sec, ms).Value();
    } else if (requireTime) {
        return std::nullopt;
    }
    // This also runs when there was no time part, so a bare date may carry a zone, as in
    // "2024-01-05Z".
    if (i < s.size()) {
        if (!ReadZone(s, i, r.ZoneMinutes))
            return std::nullopt;
        r.HasZone = true;
    }
    if (i != s.size())
        return std::nullopt;
    // A TDateTime counts days, so the time is added as a fraction of a day.
    r.Value = TDateTime(date.Value() + time);
    return r;
}

// A value with a zone designator is the moment it names, in local time; without one, the time as written.
std::optional<TDateTime> IsoToLocal(std::string_view s, bool requireTime = false) {
    auto r = ParseIso(s, requireTime);
    if (!r)
        return std::nullopt;
    if (!r->HasZone)
        return r->Value;
    // The offset is subtracted to reach UTC: 10:00 at "+02:00" is 08:00 UTC, which is then
    // converted to local time.
    return Rtl::UtcToLocal(Rtl::IncMilliSecond(r->Value, -std::int64_t(r->ZoneMinutes) * 60000));
}

// The value as written, zone designator ignored (UTC semantics, no shift).
std::optional<TDateTime> IsoAsWritten(std::string_view s) {
    auto r = ParseIso(s, false);
    if (!r)
        return std::nullopt;
    return r->Value;
}

// The pattern must contain "%s". The value is spliced in as plain text, so percent signs inside it
// have no effect. The noreturn mark lets the conversions end on this call without a return value.
[[noreturn]] void Fail(const char* pattern, std::string_view value) {
    std::string message = pattern;
    message.replace(message.find("%s"), 2, value);
    throw EXmlConversionError(message);
}

// An empty format gives plain digits, a leading '%' selects the Format syntax, and anything else
// is taken as a FormatFloat picture.
std::string FormatInteger(std::int64_t value, std::string_view format) {
    if (format.empty())
        return std::to_string(value);
    if (format[0] == '%')
        return Rtl::Format(format, {Rtl::TValue(static_cast<long long>(value))});
    return Rtl::FormatFloat(format, static_cast<double>(value), XmlNumbers());
}

// Keeps the time of day and drops the day count: 45000.75 gives 0.75, which is 18:00.
double DateTimeFraction(TDateTime v) {
    return v.Value() - std::floor(v.Value());
}

} // namespace

std::string TXmlDataUtils::BooleanToStr(bool value) {
    return value ? "true" : "false";
}
std::string TXmlDataUtils::IntToStr(int value, std::string_view format) {
    return FormatInteger(value, format);
}
std::string TXmlDataUtils::Int64ToStr(std::int64_t value, std::string_view format) {
    return FormatInteger(value, format);
}

std::string TXmlDataUtils::FloatToStr(double value, std::string_view format) {
    if (format.empty())
        return Rtl::FloatToStr(value, XmlNumbers());
    if (format[0] == '%')
        return Rtl::Format(format, {Rtl::TValue(value)});
    return Rtl::FormatFloat(format, value, XmlNumbers());
}

// A negative count means the general float form. Otherwise the picture fixes the number of
// decimals: 2 builds "#0.00", so 1.5 becomes "1.50", and 0 leaves out the decimal point.
std::string TXmlDataUtils::FloatToStr(double value, int fractionDigits) {
    if (fractionDigits < 0)
        return Rtl::FloatToStr(value, XmlNumbers());
    if (fractionDigits == 0)
        return Rtl::FormatFloat("#0", value, XmlNumbers());
    return Rtl::FormatFloat("#0." + std::string(static_cast<std::size_t>(fractionDigits), '0'), value,
                            XmlNumbers());
}

std::string TXmlDataUtils::DateToStr(TDateTime value) {
    return Rtl::FormatDateTime("yyyy-mm-dd", value);
}

std::string TXmlDataUtils::TimeToStr(TDateTime value) {
    // Milliseconds are written only when there are some: "10:15:30", but "10:15:30.250".
    return Rtl::DecodeDateTime(value).Millisecond == 0 ? Rtl::FormatDateTime("hh:nn:ss", value)
                                                       : Rtl::FormatDateTime("hh:nn:ss.zzz", value);
}

// Brings the value to UTC first, then shifts it if an offset was asked for. totalMinOff has an
// effect only with the TimeZoneOffset option.
std::string TXmlDataUtils::DateTimeToStr(TDateTime value, TISO8601Options options, int totalMinOff) {
    if (!(options & static_cast<std::uint8_t>(TISO8601Option::InputIsUTC))) {
        // A local time the clock never shows names no moment: refused rather than moved by the gap.
        const TDateTime local = value;
        value = Rtl::LocalToUtc(local);
        // A valid local time survives the trip to UTC and back unchanged. If clocks jump from
        // 02:00 to 03:00, 02:30 does not come back as 02:30 and is refused.
        if (Rtl::MilliSecondsBetween(Rtl::UtcToLocal(value), local) != 0)
            throw ELocalTimeInvalid(
                "The given \"" + Rtl::DateTimeToStr(local) +
                "\" local time is invalid (situated within the missing period prior to DST).");
    }
    std::string suffix = "Z";
    if (options & static_cast<std::uint8_t>(TISO8601Option::TimeZoneOffset)) {
        // The clock time must move along with the suffix to name the same moment: 08:00 UTC with
        // 120 is written as 10:00 and "+02:00".
        value = Rtl::IncMilliSecond(value, std::int64_t(totalMinOff) * 60000);
        // The sign is printed separately, so the division works on the absolute value: -90 gives
        // "-01:30".
        int a = std::abs(totalMinOff);
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%s%.2d:%.2d", totalMinOff >= 0 ? "+" : "-", a / 60, a % 60);
        suffix = buffer;
    }
    std::string text = Rtl::FormatDateTime("yyyy-mm-dd'T'hh:nn:ss.zzz", value);
    // The picture ends in a dot and three digits, so dropping four characters cuts the
    // milliseconds off without rounding.
    if (options & static_cast<std::uint8_t>(TISO8601Option::IgnoreMilliseconds))
        text.resize(text.size() - 4);
    return text + suffix;
}

// Exactly four spellings are accepted. Case and blanks count, so "True" and " true" are errors.
bool TXmlDataUtils::StrToBoolean(std::string_view value) {
    if (value == "1" || value == "true")
        return true;
    if (value == "0" || value == "false")
        return false;
    Fail("'%s' is not a valid boolean value", value);
}

int TXmlDataUtils::StrToInt(std::string_view value) {
    // Parsing in 64 bits first lets a value such as 3000000000 be reported as an error instead of
    // being wrapped by the cast.
    std::int64_t v = StrToInt64(value);
    if (v < INT32_MIN || v > INT32_MAX)
        Fail("'%s' is not a valid integer value", value);
    return static_cast<int>(v);
}

std::int64_t TXmlDataUtils::StrToInt64(std::string_view value) {
    long long v = 0;
    if (!Rtl::TryStrToInt(value, v))
        Fail("'%s' is not a valid integer value", value);
    return v;
}

double TXmlDataUtils::StrToFloat(std::string_view value) {
    std::string s(value);
    // strtod skips leading white space by itself, so it has to be refused beforehand.
    if (s.empty() || s.find(',') != std::string::npos || std::isspace(static_cast<unsigned char>(s[0])))
        Fail("'%s' is not a valid floating point value", value);
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // The end pointer must reach the end of the text, which rejects trailing characters. The
    // finite test stops overflow such as "1e999", and the letter test stops hexadecimal forms such
    // as "0x1F", which strtod would read as 31.
    if (end != s.c_str() + s.size() || !std::isfinite(v) || s.find_first_of("xXnN") != std::string::npos)
        Fail("'%s' is not a valid floating point value", value);
    return v;
}

// ISO text is tried first and a date alone gives midnight. What fails there gets a second attempt
// as a day-first date with slashes, rewritten to ISO form.
TDateTime TXmlDataUtils::StrToDateTime(std::string_view value) {
    const char* message = "'%s' is not a valid date and time";
    if (Rtl::Trim(value).empty())
        Fail(message, value);
    if (auto v = IsoToLocal(value))
        return *v;
    std::string s(value);
    try {
        static const std::regex dmy(R"((\d{2}\/\d{2}\/\d{4}).*)");
        if (std::regex_search(s, dmy)) {
            // Day, month and year are reordered and one separator after the date is skipped:
            // "05/01/2024 10:00:00" becomes "2024-01-05T10:00:00".
            std::string rest = s.size() > 10 ? s.substr((s[10] == ' ' || s[10] == 'T') ? 11 : 10) : "";
            s = s.substr(6, 4) + "-" + s.substr(3, 2) + "-" + s.substr(0, 2) + "T" + rest;
        }
        static const std::regex zoned(R"(.*T.*([-|+].*|Z))");
        // A sign or "Z" after the 'T' marks a zone and calls for conversion to local time; without
        // one the time stays as written.
        std::optional<TDateTime> v = std::regex_match(s, zoned) ? IsoToLocal(s, true) : IsoAsWritten(s);
        if (v)
            return *v;
    } catch (const std::exception&) {
    }
    // Stands outside the try block, so the handler above cannot swallow this exception, and
    // failures inside the block end in the same message.
    Fail(message, value);
}

TDateTime TXmlDataUtils::StrToDate(std::string_view value) {
    const char* message = "'%s' is not a valid date";
    if (Rtl::Trim(value).empty())
        Fail(message, value);
    // A full date-time is converted to local time before the date is taken, so
    // "2024-01-05T23:30:00Z" gives 6 January where local time is two hours ahead of UTC.
    if (IsIsoDateTimeText(value))
        return StrToDateTime(value).DatePart();
    std::string s(value);
    try {
        static const std::regex plain(R"(\d{4}-\d{1,2}-\d{1,2})");
        // A date without a zone is taken as it stands, with no shift.
        if (std::regex_match(s, plain)) {
            if (auto v = IsoAsWritten(s))
                return v->DatePart();
            throw Rtl::EConvertError("date");
        }
        if (s.size() <= 10)
            throw Rtl::EConvertError("date");
        // Longer text is split after ten characters, so "2024-01-05+02:00" is read as the date
        // "2024-01-05" and the offset "+02:00".
        const std::int64_t offset = TZofUtils::ExtractOffset(std::string_view(s).substr(10)).TotalMinutes();
        TDateTime date;
        if (auto v = IsoAsWritten(s.substr(0, 10)))
            date = Rtl::LocalToUtc(*v);
        else if (auto w = IsoToLocal(s.substr(0, 10)))
            date = *w;
        else
            throw Rtl::EConvertError("date");
        return Rtl::IncMilliSecond(date, offset * 60000);
    } catch (const std::exception&) {
        // Second attempt on the whole text with its zone ignored. "2024-1-5+02:00" ends up here,
        // since ten characters do not split it between date and zone, and gives 5 January.
        if (auto v = IsoAsWritten(s))
            return v->DatePart();
    }
    Fail(message, value);
}

TDateTime TXmlDataUtils::StrToTime(std::string_view value) {
    const char* message = "'%s' is not a valid time";
    if (Rtl::Trim(value).empty())
        Fail(message, value);
    if (IsIsoDateTimeText(value))
        return StrToDateTime(value).TimePart();
    // Today's date is put in front so that the ISO parser can read a bare time. It also decides
    // which daylight saving rules apply when a zoned time is converted.
    std::string s = Rtl::FormatDateTime("yyyy-mm-dd", Rtl::Today()) + "T" + std::string(value);
    try {
        static const std::regex zoned(R"(.*([-|+].*|Z))");
        // The zone test must look at the original value, because the hyphens of the added date
        // would match the pattern too.
        std::optional<TDateTime> v =
            std::regex_match(std::string(value), zoned) ? IsoToLocal(s, true) : IsoAsWritten(s);
        // Only the time of day is returned; the borrowed date is dropped, even if the conversion
        // moved it to another day.
        if (v && s.find('T') != std::string::npos)
            return TDateTime(DateTimeFraction(*v));
    } catch (const std::exception&) {
    }
    Fail(message, value);
}

std::vector<std::uint8_t> TXmlDataUtils::StrToBytes(std::string_view value) {
    std::vector<std::uint8_t> out;
    // Undecodable text raises EConvertError here, whereas the conversions that go through Fail
    // raise EXmlConversionError.
    if (!TBase64::TryDecode(value, out, DocumentBase64))
        throw Rtl::EConvertError("Invalid base64 text");
    return out;
}

// Rounds to the power of ten named by digit: -2 keeps two decimals, 2 rounds to hundreds. The
// value is split into a whole part and a remainder in ten-thousandths, and a remainder of 5000 or
// more moves the result away from zero.
long double TMathUtils::RoundTo(long double value, int digit) {
    auto nearest = [](long double x) { return static_cast<std::int64_t>(std::llround(x)); };
    // The power of ten is held as an integer with four implied decimals: -2 gives 100 and 2 gives
    // 1000000. Values below 10000 therefore mean rounding to decimals.
    std::int64_t p = nearest(std::pow(10.0L, digit) * 10000.0L);
    if (p < 10000) {
        // f is the inverse power, 100 for digit -2. Then 1.236 scales to 123.6, with whole part
        // 123 and remainder 6000, and the result is 124 / 100 = 1.24.
        std::int64_t f = std::llabs(nearest(100000000.0L / static_cast<long double>(p)) / 10000);
        long double scaled = value * static_cast<long double>(f);
        std::int64_t i = static_cast<std::int64_t>(std::trunc(scaled));
        std::int64_t r = nearest((scaled - std::trunc(scaled)) * 10000.0L);
        // A positive remainder is first rounded to as many decimals as are being kept. With digit
        // -2, 4995 becomes 49.95, then 50, then 5000, which tips the comparison below upwards.
        if (r > 0) {
            long double factor = std::pow(10.0L, -digit);
            long double t = static_cast<long double>(r) / 10000.0L * factor;
            long double rounded = std::nearbyint(t) / factor; // ties to even, the default rounding mode
            r = nearest(rounded * 10000.0L);
        }
        if (std::llabs(r) >= 5000)
            return static_cast<long double>(value >= 0 ? i + 1 : i - 1) / f;
        return static_cast<long double>(i) / f;
    }
    // Here the value is divided by the power instead. With digit 2, 1250 gives 12.5, so whole part
    // 12 and remainder 5000, and the result is 100 * 13 = 1300.
    std::int64_t d = p / 10000;
    long double q = value / static_cast<long double>(d);
    std::int64_t i = static_cast<std::int64_t>(std::trunc(q));
    std::int64_t r = std::llabs(nearest((q - std::trunc(q)) * 10000.0L));
    if (r >= 5000)
        return static_cast<long double>(d) * static_cast<long double>(value >= 0 ? i + 1 : i - 1);
    return static_cast<long double>(d) * static_cast<long double>(i);
}

} // namespace Zof::Xml
