// URL encoding, query strings, Base64 and the ISO 8601 reader and writers of the REST client runtime.
#include "OpenApiUtils.h"

#include <cstdio>
#include <memory>
#include <curl/curl.h>
#include "Zof2.Base64.h"

namespace Zuv::Nfse::Api {

using namespace Platform::Rtl;

// Works byte by byte, so a UTF-8 letter of two bytes becomes two escapes: "ç" (C3 A7) gives
// "%C3%A7". A space gives "%20", not "+".
std::string UrlEncode(std::string_view AValue) {
    std::string out;
    out.reserve(AValue.size());
    for (const char ch : AValue) {
        // The unsigned copy matters: where char is signed, a byte such as C3 would be negative and
        // the shift below would not yield a digit from 0 to 15.
        const auto c = static_cast<unsigned char>(ch);
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '!' || c == '\'' || c == '(' || c == ')' || c == '*' || c == '-' || c == '.' ||
                          c == '_' || c == '~';
        if (keep) {
            out += ch;
        } else {
            out += '%';
            out += HexDigit(c >> 4);
            out += HexDigit(c & 0xF);
        }
    }
    return out;
}

// An empty value still leaves "name=" in the query. No leading "?" is added; that is up to the
// caller.
void AppendQueryParam(std::string& AQuery, std::string_view AName, std::string_view AValue) {
    if (!AQuery.empty())
        AQuery += '&';
    AQuery += UrlEncode(AName);
    AQuery += '=';
    AQuery += UrlEncode(AValue);
}

std::string BoolToText(bool AValue) {
    return AValue ? "true" : "false";
}

std::string EncodeBase64(std::string_view ABytes) {
    return Zof::TBase64::Encode(ABytes);
}

std::string EncodeBase64(const TBytes& ABytes) {
    return Zof::TBase64::Encode(ABytes);
}

TBytes DecodeBase64(std::string_view AText) {
    if (AText.size() % 4 == 1)
        AText.remove_suffix(1); // a last single character carries no byte
    // One "-" or "_" anywhere selects the URL-safe alphabet for the whole text; without either,
    // the standard one is used.
    const auto alphabet = AText.find_first_of("-_") == std::string_view::npos ? Zof::TBase64Alphabet::Standard
                                                                              : Zof::TBase64Alphabet::Url;
    TBytes out;
    Zof::TBase64::TryDecode(AText, out, {alphabet, Zof::TBase64Padding::Either, false});
    return out;
}

std::string DateToIso8601(TDateTime AValue) {
    const RDateParts p = DecodeDateTime(AValue);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4d-%.2d-%.2d", p.Year, p.Month, p.Day);
    return buf;
}

std::string DateTimeToIso8601Utc(TDateTime AValue) {
    const TDateTime utc = LocalToUtc(AValue);
    // A time inside a daylight-saving gap does not survive the trip to UTC and back. Any
    // difference, even one millisecond, therefore means that the clock never showed AValue.
    if (MilliSecondsBetween(UtcToLocal(utc), AValue) != 0)
        throw EInvalidLocalTime(FormatDateTime("dd/mm/yyyy hh:nn:ss", AValue) + " is not a valid local time");
    const RDateParts p = DecodeDateTime(utc);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3dZ", p.Year, p.Month, p.Day, p.Hour,
                  p.Minute, p.Second, p.Millisecond);
    return buf;
}

namespace {

// The reader of one ISO 8601 text; each part reads from FPos and leaves it after what it took.
class TIsoReader {
public:
    // Keeps only a view, so the characters must outlive the reader. After a failed read FPos stays
    // where the reading stopped; a second attempt needs a new reader.
    explicit TIsoReader(std::string_view text) : FText(text) {}

    bool AtEnd() const { return FPos >= FText.size(); }
    // The '\0' at the end matches no digit, sign or separator, so the parsing code can compare
    // without testing the length first.
    char Peek() const { return AtEnd() ? '\0' : FText[FPos]; }
    bool Take(char c) {
        if (Peek() != c)
            return false;
        ++FPos;
        return true;
    }
    bool Digits(int count, int& value) {
        value = 0;
        for (int i = 0; i < count; ++i) {
            const char c = Peek();
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + (c - '0');
            ++FPos;
        }
        return true;
    }
    bool DesignatorAhead() const { return Peek() == 'Z' || Peek() == '+' || Peek() == '-'; }

    // The whole text as a date.
    bool Date(TDateTime& value) {
        int year, month, day;
        if (!Digits(4, year))
            return false;
        // The first dash decides the form: with it the second dash is required, without it none is
        // accepted. "2025-03-07" and "20250307" pass, "2025-0307" and "202503-07" fail.
        const bool dashes = Take('-');
        if (!Digits(2, month))
            return false;
        if (dashes && !Take('-'))
            return false;
        if (!Digits(2, day) || !AtEnd())
            return false;
        if (TryEncodeDate(year, month, day, value))
            return true;
        // "0000-00-00" and "00000000" are no calendar dates but are accepted as day 0, the same
        // result as an empty text.
        if (year == 0 && month == 0 && day == 0) {
            value = TDateTime();
            return true;
        }
        return false;
    }

    // A time up to the end of the text or a zone designator; the offset in minutes when one is there.
    bool Time(TDateTime& value, bool& hasOffset, int& offsetMinutes) {
        int hour, minute, second = 0, ms = 0;
        if (!Digits(2, hour))
            return false;
        const bool colons = Take(':');
        if (!Digits(2, minute))
            return false;
        if (!AtEnd() && !DesignatorAhead()) {
            if (colons && !Take(':'))
                return false;
            if (!Digits(2, second))
                return false;
            if (!AtEnd() && !DesignatorAhead()) {
                if (!Take('.'))
                    return false;
                int count = 0;
                int scale = 100;
                while (Peek() >= '0' && Peek() <= '9') {
                    // Digits after the third are consumed but not counted, so the fraction is cut,
                    // not rounded: ".1234567" gives 100 + 20 + 3 = 123 ms, and ".5" gives 500 ms.
                    if (count < 3)
                        ms += (Peek() - '0') * scale;
                    scale /= 10;
                    ++count;
                    ++FPos;
                }
                if (count == 0)
                    return false;
            }
        }
        // Checked before encoding, so "24:00" and a leap second ":60" are refused here.
        if (hour > 23 || minute > 59 || second > 59)
            return false;
        value = EncodeTime(hour, minute, second, ms);
        hasOffset = false;
        offsetMinutes = 0;
        if (AtEnd())
            return true;
        if (Take('Z')) {
            hasOffset = true;
            return AtEnd();
        }
        // The sign is noted before Take moves past it. "-03:00" ends as -(3 * 60 + 0) = -180
        // minutes.
        const bool negative = Peek() == '-';
        if (!Take('+') && !Take('-'))
            return false;
        int oh, om;
        if (!Digits(2, oh))
            return false;
        Take(':');
        if (!Digits(2, om) || !AtEnd())
            return false;
        hasOffset = true;
        offsetMinutes = (negative ? -1 : 1) * (oh * 60 + om);
        return true;
    }

private:
    std::string_view FText;
    std::size_t FPos = 0;
};

// Before 30/12/1899 the integer part is the day and the fraction's magnitude the time of day.
TDateTime Join(TDateTime date, TDateTime time) {
    // For 29/12/1899 06:00 the date is -1 and the time 0.25, so the result must be -1.25. Adding
    // them would give -0.75, which is 18:00 on 30/12/1899.
    return TDateTime(date.Value() >= 0 ? date.Value() + time.Value() : date.Value() - time.Value());
}

} // namespace

bool TryIso8601ToDateTime(std::string_view AText, TDateTime& AValue, TIso8601Zone AZone) {
    // Set first, so the caller finds day 0 in AValue whenever the result is false.
    AValue = TDateTime();
    if (AText.empty())
        return true;
    TDateTime date, time;
    bool hasOffset = false;
    int offset = 0;
    const auto t = AText.find('T');
    if (t != std::string_view::npos) {
        TIsoReader datePart(AText.substr(0, t)), timePart(AText.substr(t + 1));
        if (!datePart.Date(date) || !timePart.Time(time, hasOffset, offset))
            return false;
    } else if (TIsoReader datePart(AText); !datePart.Date(date)) {
        // A text that begins like a dashed date ("2025-0307") is a broken date, not a time with an offset.
        if (AText.size() > 4 && AText[4] == '-')
            return false;
        // The first reader has already moved through the text, so the time gets its own. A time
        // alone belongs to day 0.
        TIsoReader timePart(AText);
        date = TDateTime();
        if (!timePart.Time(time, hasOffset, offset))
            return false;
    }
    TDateTime value = Join(date, time);
    if (hasOffset) {
        try {
            // The offset is subtracted to reach UTC: 10:00-03:00 has offset -180, so 180 minutes
            // are added and the moment is 13:00 UTC. A text without designator skips this block
            // and keeps its clock time for either AZone.
            value = IncMilliSecond(value, -static_cast<std::int64_t>(offset) * 60'000);
            if (AZone == TIso8601Zone::Local)
                value = UtcToLocal(value);
        } catch (const EConvertError&) {
            return false; // the zone moves the moment outside 0001-01-01 .. 9999-12-31
        }
    }
    AValue = value;
    return true;
}

TDateTime Iso8601ToDateTime(std::string_view AText, TIso8601Zone AZone) {
    TDateTime value;
    if (!TryIso8601ToDateTime(AText, value, AZone))
        throw EConvertError("Value " + std::string(AText) + " is not a valid datetime");
    return value;
}

bool IsLoopbackHost(std::string_view AHost) {
    // An IPv6 host comes out of a URL in brackets, as "[::1]"; they are removed before comparing.
    if (AHost.size() >= 2 && AHost.front() == '[' && AHost.back() == ']')
        AHost = AHost.substr(1, AHost.size() - 2);
    if (SameText(AHost, "localhost") || AHost == "::1")
        return true;
    // The prefix alone is not enough, since a name can also begin with "127.". The loop demands
    // four groups of one to three digits, so "127.1", "127..0.1" and "127.0.0.1.example" are all
    // refused.
    if (AHost.substr(0, 4) != "127.")
        return false;
    int parts = 1, digits = 0;
    for (const char c : AHost) {
        if (c == '.') {
            if (digits == 0)
                return false;
            ++parts;
            digits = 0;
        } else if (c >= '0' && c <= '9' && digits < 3) {
            ++digits;
        } else {
            return false;
        }
    }
    return parts == 4 && digits > 0;
}

namespace {

using TCurlUrl = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// libcurl allocates the returned part, so it is copied and released with curl_free. A part that is
// absent or cannot be read gives an empty string.
std::string UrlPart(CURLU* AUrl, CURLUPart APart) {
    char* part = nullptr;
    if (curl_url_get(AUrl, APart, &part, 0) != CURLUE_OK || !part)
        return {};
    std::string text(part);
    curl_free(part);
    return text;
}

} // namespace

bool SplitUrl(const std::string& AUrl, std::string& AScheme, std::string& AHost) {
    TCurlUrl url(curl_url(), &curl_url_cleanup);
    // CURLU_NON_SUPPORT_SCHEME lets libcurl parse schemes it cannot transfer, which leaves the
    // judgement of the scheme to the caller. When parsing fails, AScheme and AHost are left
    // untouched.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, AUrl.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return false;
    AScheme = LowerCase(UrlPart(url.get(), CURLUPART_SCHEME));
    AHost = UrlPart(url.get(), CURLUPART_HOST);
    return !AScheme.empty();
}

// Setting a URL on a handle that already holds one makes libcurl resolve it against the first, so
// the base must be set before the reference. With base path "/a/b", the reference "c" leads to
// "/a/c".
std::string ResolveUrl(const std::string& ABase, const std::string& AReference) {
    TCurlUrl url(curl_url(), &curl_url_cleanup);
    if (!url ||
        curl_url_set(url.get(), CURLUPART_URL, ABase.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_URL, AReference.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return AReference;
    const std::string resolved = UrlPart(url.get(), CURLUPART_URL);
    return resolved.empty() ? AReference : resolved;
}

bool IsAllowedUrl(const std::string& AUrl) {
    std::string scheme, host;
    if (!SplitUrl(AUrl, scheme, host))
        return false;
    // SplitUrl has lower-cased the scheme, so "HTTPS" passes too. Schemes other than these two are
    // refused whatever the host.
    return scheme == "https" || (scheme == "http" && IsLoopbackHost(host));
}

} // namespace Zuv::Nfse::Api
