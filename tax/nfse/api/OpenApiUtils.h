// Class-less helpers of the REST client runtime: URL encoding and query strings, boolean text, Base64 and the
// ISO 8601 forms of dates that the NFS-e web API reads and writes.
#pragma once
#include <string>
#include <string_view>
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Text.h"

namespace Zuv::Nfse::Api {

using Platform::Rtl::TBytes;
using Platform::Rtl::TDateTime;

// A local time that does not exist (inside the gap a daylight-saving change leaves).
ZUV_DECLARE_EXCEPTION(EInvalidLocalTime, Platform::Rtl::Exception)

// UTF-8 bytes; letters, digits and ! ' ( ) * - . _ ~ are kept, every other byte becomes "%XX" (upper case).
std::string UrlEncode(std::string_view AValue);
// Appends "&" when the query is not empty, then the encoded name, "=" and the encoded value.
void AppendQueryParam(std::string& AQuery, std::string_view AName, std::string_view AValue);
std::string BoolToText(bool AValue);

// Standard Base64 with padding, no line breaks.
std::string EncodeBase64(const TBytes& ABytes);
std::string EncodeBase64(std::string_view ABytes);
// Standard or URL-safe Base64 (one alphabet in a text, not both), padded or not: a last group of two or three
// characters gives one or two bytes, a last single character is ignored, "=" only pads the last group. Text
// that is not Base64 by these rules gives no bytes, as every value the runtime cannot read.
TBytes DecodeBase64(std::string_view AText);

// "yyyy-mm-dd" of the calendar date, no time-zone conversion.
std::string DateToIso8601(TDateTime AValue);
// The local date-time converted to UTC, "yyyy-mm-ddThh:nn:ss.zzzZ". EInvalidLocalTime for a local time that
// does not exist.
std::string DateTimeToIso8601Utc(TDateTime AValue);

// How a text without a zone designator is read, and what a text with one is converted to.
enum class TIso8601Zone { Local, Utc };
// "yyyy-mm-dd" or "yyyymmdd", "hh:nn[:ss[.f...]]" or "hhnn[ss[.f...]]", both joined by "T", a time alone, and
// "Z" or "+hh[:]nn" / "-hh[:]nn" at the end. Empty text gives day 0. A text that begins like a dashed date
// ("yyyy-") is never read as a time. False for anything else.
bool TryIso8601ToDateTime(std::string_view AText, TDateTime& AValue,
                          TIso8601Zone AZone = TIso8601Zone::Local);
// EConvertError "Value %s is not a valid datetime" where TryIso8601ToDateTime gives false.
TDateTime Iso8601ToDateTime(std::string_view AText, TIso8601Zone AZone = TIso8601Zone::Local);

// True for the hosts of this machine's loopback ("localhost", 127.0.0.0/8, "::1").
bool IsLoopbackHost(std::string_view AHost);

// The scheme (lower case) and host of an absolute URL; false when the text is no absolute URL.
bool SplitUrl(const std::string& AUrl, std::string& AScheme, std::string& AHost);
// A reference (absolute, "//host/...", "/path", "path", "?query") resolved against an absolute base URL, as
// a browser resolves a link; the reference unchanged when either cannot be read.
std::string ResolveUrl(const std::string& ABase, const std::string& AReference);
// Plain http is accepted only towards the loopback; https anywhere.
bool IsAllowedUrl(const std::string& AUrl);

} // namespace Zuv::Nfse::Api
