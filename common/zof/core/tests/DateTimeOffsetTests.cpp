// ISO 8601 reading and writing, offsets and conversions, checked under two time zones.
#include <gtest/gtest.h>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Exceptions.h"
#include "Zof2.Types.DateTimeOffset.h"

using namespace Zof;
using Platform::Rtl::EncodeDate;
using Platform::Rtl::EncodeDateTime;
using Platform::Rtl::FormatDateTime;

namespace {

// Runs each date-time test once per time zone by setting TZ before the test body and restoring it
// afterwards, so results that depend on local time are checked under two different zones. The
// tests read ISO 8601 and slashed forms, write them back, and convert between offsets, UTC and
// local time. Expected local values are computed with the platform's own conversion functions
// instead of being written out, which lets the same body hold in both zones. TZ belongs to the
// whole process, so these tests must not run beside other threads that use local time.
class ZoneTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        const char* old = std::getenv("TZ");
        // Copied into a string because the pointer from getenv may no longer be valid after
        // setenv.
        FOld = old ? old : "";
        // Kept apart from the text, because a TZ that is set but empty is not the same as one that
        // is not set.
        FHadOld = old != nullptr;
        setenv("TZ", GetParam(), 1);
        // Makes the C library read the new TZ at once; not every local-time function is required
        // to look at it again.
        tzset();
    }
    void TearDown() override {
        if (FHadOld)
            setenv("TZ", FOld.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string FOld;
    bool FHadOld = false;
};

// Shows milliseconds too, so the fraction cases are compared in full and a failure prints readable
// text.
std::string Show(TDateTime value) {
    return FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", value);
}

} // namespace

TEST_P(ZoneTest, ReadsTheIso8601Forms) {
    struct Case {
        const char* text;
        const char* wall; // the date-time as written, or "" when invalid
        // Compared only when hasOffset is true; the 0 in rows without an offset is a filler.
        int offsetMinutes;
        bool hasOffset, utc;
    };
    // A day or month above 12 settles the order of slashed dates, so 25/12/2020 and 12/25/2020
    // give the same day. A time alone falls on 1899-12-30, day zero of TDateTime. A comma may
    // start the fraction, and ",25" means 250 milliseconds, not 25. A date with dashes followed by
    // a time without colons is refused.
    for (const Case& c :
         std::vector<Case>{{"2020-01-01T10:00:00Z", "2020-01-01 10:00:00.000", 0, true, true},
                           {"2020-01-01T10:00:00.500-03:00", "2020-01-01 10:00:00.500", -180, true, false},
                           {"20200101T103000", "2020-01-01 10:30:00.000", 0, false, false},
                           {"2020-01-01 10:30", "2020-01-01 10:30:00.000", 0, false, false},
                           {"2020-01-01 1030", "", 0, false, false},
                           {"25/12/2020", "2020-12-25 00:00:00.000", 0, false, false},
                           {"12/25/2020", "2020-12-25 00:00:00.000", 0, false, false},
                           {"2020-13-01", "", 0, false, false},
                           {"10:30", "1899-12-30 10:30:00.000", 0, false, false},
                           {"T10", "1899-12-30 10:00:00.000", 0, false, false},
                           {"2020-01-01T10+03", "2020-01-01 10:00:00.000", 180, true, false},
                           {"2020-01-01T10:00+0300", "2020-01-01 10:00:00.000", 180, true, false},
                           {"2020-01-01T10:00:00,25+03:00", "2020-01-01 10:00:00.250", 180, true, false},
                           {"2020-01-01T10:00:00+03:00x", "", 0, false, false},
                           {"2020-01-01T10:00:00.", "", 0, false, false},
                           {"2020-01-01T25:00", "", 0, false, false},
                           {"2020-01-01Z", "2020-01-01 00:00:00.000", 0, true, true}}) {
        DateTimeOffset value;
        const bool ok = DateTimeOffset::TryParse(c.text, value);
        // An empty wall text marks a row that must fail, so this one line checks acceptance and
        // refusal.
        ASSERT_EQ(ok, *c.wall != '\0') << c.text;
        if (!ok) {
            // Parse has to refuse what TryParse refuses, but by raising.
            EXPECT_THROW(DateTimeOffset::Parse(c.text), Platform::Rtl::EConvertError);
            continue;
        }
        EXPECT_EQ(Show(value.DateTime()), c.wall) << c.text;
        EXPECT_EQ(value.HasOffset(), c.hasOffset) << c.text;
        EXPECT_EQ(value.IsUTC(), c.utc) << c.text;
        if (c.hasOffset) {
            EXPECT_EQ(value.Offset().TotalMinutes(), c.offsetMinutes) << c.text;
        }
        EXPECT_EQ(value.RawInput(), c.text);
    }
    try {
        DateTimeOffset::Parse("bad");
        // Reached only if Parse did not raise.
        FAIL();
    } catch (const Platform::Rtl::EConvertError& e) {
        EXPECT_STREQ(e.what(), "Value bad is not a valid datetime");
    }
}

TEST_P(ZoneTest, WritesIso8601Text) {
    EXPECT_EQ(DateTimeOffset::Parse("2020-01-01T10:00:00Z").ToString(), "2020-01-01T10:00:00Z");
    EXPECT_EQ(DateTimeOffset::Parse("2020-01-01T10:00:00.500-03:00").ToISO8601(),
              "2020-01-01T10:00:00.500-03:00");
    // The sign covers hours and minutes together: -330 minutes is written as -05:30.
    EXPECT_EQ(DateTimeOffset(EncodeDateTime(2021, 5, 6, 7, 8, 9, 0), TTimeSpan::FromMinutes(-330)).ToString(),
              "2021-05-06T07:08:09-05:30");
    const DateTimeOffset dateOnly = DateTimeOffset::FromDateTime(EncodeDate(2020, 2, 29));
    EXPECT_FALSE(dateOnly.HasOffset());
    // A value without a time writes just the date, even when the format asks for hours and in
    // another order.
    EXPECT_EQ(dateOnly.ToString("dd/mm/yyyy hh:nn"), "2020-02-29");
    EXPECT_EQ(dateOnly.AsDateTime(), EncodeDate(2020, 2, 29));
    // Dropping the milliseconds keeps the zero offset but not the UTC mark, so the text ends in
    // "+00:00" instead of "Z".
    EXPECT_EQ(DateTimeOffset::Parse("2020-01-01T10:00:00.123Z").RemoveMilliseconds().ToString(),
              "2020-01-01T10:00:00+00:00");
    EXPECT_EQ(DateTimeOffset::Parse("2020-01-01T10:00:00.123Z").AsString(), "2020-01-01T10:00:00.123Z");
}

TEST_P(ZoneTest, ConvertsBetweenOffsetsUtcAndLocalTime) {
    const DateTimeOffset v = DateTimeOffset::Parse("2020-01-01T10:00:00-03:00");
    EXPECT_EQ(v.ToUniversalTime().ToString(), "2020-01-01T13:00:00Z");
    // The instant stays the same while the wall time moves: 10:00 at -03:00 is 13:00 in UTC and
    // 15:00 at +02:00.
    EXPECT_EQ(v.ToOffset(2).ToString(), "2020-01-01T15:00:00+02:00");
    const TDateTime utc = EncodeDateTime(2020, 1, 1, 13, 0, 0, 0);
    EXPECT_EQ(v.LocalDateTime(), Platform::Rtl::UtcToLocal(utc));
    // AsDateTime on a UTC value answers in local time, unlike DateTime, which gives the time as
    // written.
    EXPECT_EQ(DateTimeOffset::Parse("2020-01-01T13:00:00Z").AsDateTime(), Platform::Rtl::UtcToLocal(utc));
    const DateTimeOffset moved = DateTimeOffset::Now(TTimeSpan::FromHours(5));
    EXPECT_EQ(moved.Offset().TotalMinutes(), 300);
    EXPECT_EQ(TDateTimeHelper::ToUniversalTime(EncodeDateTime(2020, 1, 1, 10, 0, 0, 0)).DateTime(),
              Platform::Rtl::LocalToUtc(EncodeDateTime(2020, 1, 1, 10, 0, 0, 0)));
    // The cast makes a kind outside the enumeration, which the constructor must reject.
    EXPECT_THROW(DateTimeOffset(utc, static_cast<TDateTimeKind>(7)), EDateTimeOffsetException);
    const DateTimeOffset utcNow = DateTimeOffset::UtcNow();
    EXPECT_TRUE(utcNow.IsUTC());
    // std::time counts whole seconds and is read after UtcNow, so the two may differ by up to a
    // second plus the time between the calls; two seconds allow for both.
    EXPECT_LE(Platform::Rtl::MilliSecondsBetween(utcNow.DateTime(),
                                                 Platform::Rtl::UnixToDateTime(std::time(nullptr))),
              2000);
}

INSTANTIATE_TEST_SUITE_P(TwoZones, ZoneTest, ::testing::Values("America/Sao_Paulo", "Europe/Berlin"),
                         [](const auto& info) {
                             // Test names may not contain the slash of a zone name, so the suffix
                             // is chosen by index. The order here must follow that of the values
                             // above.
                             return std::string(info.index == 0 ? "SaoPaulo" : "Berlin");
                         });
