// Building, checking and reading version-7 UUIDs.
#include "Zof2.Id.UUIDv7.h"
#include <chrono>
#include <cstdio>
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Exceptions.h"
#include "Zof2.Crypto.h"

namespace Zof {

namespace Rtl = Platform::Rtl;

namespace {

// Builds version-7 ids from a clock reading and random bits, and reads the time and shard number
// back out of their text. Both generators share the helpers here: Timestamp48 and DrawBits feed
// Assemble on the way out, while CheckedCompact, ReadHex and LocalDateTimeOf serve the two
// ParseFull methods on the way in. The getters and Parse go through ParseFull, so they raise on a
// malformed id, whereas IsValid answers false.
constexpr double UnixEpoch = 25569.0; // 1970-01-01 as a date-time

// Read in UTC directly: a local clock converted to UTC is wrong by an hour in the repeated daylight-saving
// hour.
std::int64_t SystemClockMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// An empty clock means the system clock. A negative reading is replaced by its magnitude, so -5
// gives 5, and the mask keeps the low 48 bits, the width of the id's time field.
std::uint64_t Timestamp48(const TIdClock& clock) {
    const std::int64_t ms = clock ? clock() : SystemClockMs();
    const std::uint64_t magnitude = ms < 0 ? static_cast<std::uint64_t>(-ms) : static_cast<std::uint64_t>(ms);
    return magnitude & 0xFFFF'FFFF'FFFFull;
}

// n random bits (at most 64) from the default engine's secure random source, asked anew for every draw.
std::uint64_t DrawBits(int n) {
    // Rounds up to whole bytes: 12 bits ask for 2 bytes, 2 bits for 1.
    const TBytes bytes = GetDefaultCryptoProvider()->SecureRandom()->RandomBytes((n + 7) / 8);
    std::uint64_t value = 0;
    for (const unsigned char b : bytes)
        value = (value << 8) | b;
    // Drops the surplus high bits: bytes AB CD with n = 12 give 0xABCD, then 0xBCD. The case of 64
    // stands apart because shifting a 64-bit value by 64 is undefined.
    return n < 64 ? value & ((std::uint64_t{1} << n) - 1) : value;
}

// Fixes the layout and the marker bits. Time 0x0123456789AB opens the text as 01234567-89ab; a =
// 0xABC gives the group 7abc; c = 2 with b = 0x123 gives a123. c must lie in 0..3, so that c | 8
// yields a variant digit of 8, 9, a or b. The other parts are masked to their width.
std::string Assemble(std::uint64_t timestamp, std::uint64_t a, std::uint64_t b, std::uint64_t c,
                     std::uint64_t d) {
    char text[64];
    std::snprintf(text, sizeof text, "%08llx-%04llx-%04llx-%04llx-%012llx",
                  static_cast<unsigned long long>((timestamp >> 16) & 0xFFFF'FFFF),
                  static_cast<unsigned long long>(timestamp & 0xFFFF),
                  static_cast<unsigned long long>(0x7000 | (a & 0xFFF)),
                  static_cast<unsigned long long>(((c | 8) << 12) | (b & 0xFFF)),
                  static_cast<unsigned long long>(d & 0xFFFF'FFFF'FFFFull));
    return text;
}

std::string WithoutHyphens(const std::string& id) {
    std::string out;
    out.reserve(id.size());
    for (const char ch : id)
        if (ch != '-')
            out += ch;
    return out;
}

// The shape only: 32 characters once the hyphens are gone, the version digit and the variant digit. The other
// characters are not read here; reading the id (ParseFull) refuses a character that is no hexadecimal digit.
bool IsValidV7(const std::string& id) {
    // Copying the text may throw when memory runs out; the catch keeps the contract that
    // validation answers false instead of raising.
    try {
        const std::string compact = WithoutHyphens(id);
        if (compact.size() != 32 || compact[12] != '7')
            return false;
        const char variant = compact[16];
        return variant == '8' || variant == '9' || variant == 'A' || variant == 'B' || variant == 'a' ||
               variant == 'b';
    } catch (...) {
        return false;
    }
}

// There is no overflow check: callers pass at most 12 digits, 48 bits, which fit the signed
// result. Both letter cases are accepted, and empty text gives 0.
std::int64_t ReadHex(const std::string& text) {
    std::int64_t value = 0;
    for (const char ch : text) {
        int digit;
        if (ch >= '0' && ch <= '9')
            digit = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            digit = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            digit = ch - 'A' + 10;
        else
            throw EInvalidIdException("Invalid hexadecimal character: " + std::string(1, ch));
        value = value * 16 + digit;
    }
    return value;
}

// The common part of both ParseFull: the checks, the millisecond count and the local date-time.
std::string CheckedCompact(const std::string& uuid) {
    const std::string compact = WithoutHyphens(uuid);
    if (compact.size() != 32)
        throw EInvalidIdException("Invalid UUID: must have 32 hexadecimal characters");
    // The length test has to come first, since it makes index 12 valid. The variant digit is not
    // examined here, so an id that IsValid rejects for its variant can still be parsed.
    if (compact[12] != '7')
        throw EInvalidIdException("Invalid UUID v7: version field must be 7");
    return compact;
}

// 48 bits of milliseconds reach the year 10889, past the last day a date-time holds: such a moment reads as
// the last millisecond of 9999-12-31 rather than failing.
Rtl::TDateTime LocalDateTimeOf(std::int64_t timestampMS) {
    try {
        return Rtl::UtcToLocal(Rtl::IncMilliSecond(Rtl::TDateTime(UnixEpoch), timestampMS));
    } catch (const Platform::Rtl::EConvertError&) {
        return Rtl::EncodeDateTime(9999, 12, 31, 23, 59, 59, 999);
    }
}

} // namespace

// The time leads the text, so ids from different milliseconds sort by time; within one millisecond
// the order is random, as no counter is kept. An exception from the random source passes to the
// caller.
std::string TUUIDv7Generator::Generate() {
    const std::uint64_t timestamp = Timestamp48(FClock);
    const std::uint64_t a = DrawBits(12);
    const std::uint64_t b = DrawBits(12);
    const std::uint64_t c = DrawBits(2);
    const std::uint64_t d = DrawBits(48);
    return Assemble(timestamp, a, b, c, d);
}

std::string TUUIDv7Generator::GenerateCompact() {
    return WithoutHyphens(Generate());
}

bool TUUIDv7Generator::IsValid(const std::string& id) {
    return IsValidV7(id);
}

void TUUIDv7Generator::ParseFull(const std::string& uuid, std::int64_t& timestampMS,
                                 Rtl::TDateTime& dateTime) {
    const std::string compact = CheckedCompact(uuid);
    // The first 12 digits hold the whole time stamp: 0000000003e8 reads as 1000 ms.
    timestampMS = ReadHex(compact.substr(0, 12));
    dateTime = LocalDateTimeOf(timestampMS);
}

Rtl::TDateTime TUUIDv7Generator::GetTimestamp(const std::string& id) {
    std::int64_t ms = 0;
    Rtl::TDateTime dateTime;
    ParseFull(id, ms, dateTime);
    return dateTime;
}

std::int64_t TUUIDv7Generator::GetTimestampMS(const std::string& id) {
    std::int64_t ms = 0;
    Rtl::TDateTime dateTime;
    ParseFull(id, ms, dateTime);
    return ms;
}

std::string TUUIDv7Generator::Parse(const std::string& id) {
    std::int64_t ms = 0;
    Rtl::TDateTime dateTime;
    ParseFull(id, ms, dateTime);
    return "Type: " + GetGeneratorType() + "\r\nTimestamp: " + Rtl::DateTimeToStr(dateTime) +
           "\r\nTimestamp (ms): " + std::to_string(ms);
}

// ---------------------------------------------------------------------------------------------------------------

std::string TShardUUIDv7Generator::GenerateWithShard(std::int32_t shardId) {
    // Checked before the clock or the random source is touched. The upper bound is the largest
    // value 12 bits hold, so the mask below never alters an accepted shard.
    if (shardId < 0 || shardId > GetMaxShardId())
        throw EInvalidShardException("shard_id must be between 0 and " + std::to_string(GetMaxShardId()));
    const std::uint64_t timestamp = Timestamp48(FClock);
    const std::uint64_t c = DrawBits(2);
    const std::uint64_t b = DrawBits(14);
    const std::uint64_t d = DrawBits(48);
    // The shard takes the place of the first random field, right after the version digit: shard
    // 291 is 0x123 and gives the group 7123.
    return Assemble(timestamp, static_cast<std::uint64_t>(shardId) & 0xFFF, b, c, d);
}

// Goes through Generate, which uses shard 0, so the third group is 7000. For another shard, call
// GenerateWithShard and remove the hyphens.
std::string TShardUUIDv7Generator::GenerateCompact() {
    return WithoutHyphens(Generate());
}

bool TShardUUIDv7Generator::IsValid(const std::string& id) {
    return IsValidV7(id);
}

void TShardUUIDv7Generator::ParseFull(const std::string& uuid, std::int32_t& shardID,
                                      std::int64_t& timestampMS, Rtl::TDateTime& dateTime) {
    const std::string compact = CheckedCompact(uuid);
    timestampMS = ReadHex(compact.substr(0, 12));
    // Reads the whole third group and masks the version digit away: 7123 becomes 0x123, which is
    // 291.
    shardID = static_cast<std::int32_t>(ReadHex(compact.substr(12, 4)) & 0xFFF);
    dateTime = LocalDateTimeOf(timestampMS);
}

// For an id made by TUUIDv7Generator this returns its first 12 random bits, because nothing in the
// text marks the shard form.
std::int32_t TShardUUIDv7Generator::GetShardId(const std::string& id) {
    std::int32_t shard = 0;
    std::int64_t ms = 0;
    Rtl::TDateTime dateTime;
    ParseFull(id, shard, ms, dateTime);
    return shard;
}

Rtl::TDateTime TShardUUIDv7Generator::GetTimestamp(const std::string& id) {
    std::int32_t shard = 0;
    std::int64_t ms = 0;
    Rtl::TDateTime dateTime;
    ParseFull(id, shard, ms, dateTime);
    return dateTime;
}

std::int64_t TShardUUIDv7Generator::GetTimestampMS(const std::string& id) {
    std::int32_t shard = 0;
    std::int64_t ms = 0;
    Rtl::TDateTime dateTime;
    ParseFull(id, shard, ms, dateTime);
    return ms;
}

// Same lines as the plain generator's text with the shard added second; they are parted by CR LF,
// with none after the last.
std::string TShardUUIDv7Generator::Parse(const std::string& id) {
    std::int32_t shard = 0;
    std::int64_t ms = 0;
    Rtl::TDateTime dateTime;
    ParseFull(id, shard, ms, dateTime);
    return "Type: " + GetGeneratorType() + "\r\nShard ID: " + std::to_string(shard) +
           "\r\nTimestamp: " + Rtl::DateTimeToStr(dateTime) + "\r\nTimestamp (ms): " + std::to_string(ms);
}

} // namespace Zof
