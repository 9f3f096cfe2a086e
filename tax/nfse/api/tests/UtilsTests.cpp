// URL building, Base64 and the ISO 8601 forms of the REST client runtime.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "OpenApiHttp.h"
#include "OpenApiUtils.h"
#include "TestSupport.h"

using namespace Zuv::Nfse::Api;
using namespace Platform::Rtl;
using NfseApiTests::Config;
using NfseApiTests::TOpenService;

// Checks text-level helpers that need no server: URL encoding and building, the loopback rule,
// Base64 and ISO 8601. Most tests run a table of inputs and expected results through one function
// and print the input when a row fails. The URL tests go from single values up to requests made by
// the service, and the date tests fix the local time zone first because their results depend on
// it.
TEST(OpenApiUrl, UrlEncodeKeepsTheUnreservedSetAndEscapesEveryOtherUtf8Byte) {
    struct Case {
        std::string text, encoded;
    };
    for (const auto& c : std::vector<Case>{{"a b/c", "a%20b%2Fc"},
                                           {"AZaz09!'()*-._~", "AZaz09!'()*-._~"},
                                           {"$top", "%24top"},
                                           {"x:y?z=1&w#", "x%3Ay%3Fz%3D1%26w%23"},
                                           {"ação", "a%C3%A7%C3%A3o"},
                                           {"+%", "%2B%25"},
                                           {"", ""}}) {
        EXPECT_EQ(c.encoded, UrlEncode(c.text)) << c.text;
    }
    // The separator is added only when the string already holds a parameter, so building starts
    // from an empty string. A space becomes %20, not a plus sign.
    std::string query;
    AppendQueryParam(query, "grant_type", "client_credentials");
    AppendQueryParam(query, "scope", "nfse:read nfse:write");
    EXPECT_EQ("grant_type=client_credentials&scope=nfse%3Aread%20nfse%3Awrite", query);
    EXPECT_EQ("true", BoolToText(true));
    EXPECT_EQ("false", BoolToText(false));
}

TEST(OpenApiUrl, BuildUrlFillsTemplatesWithoutRegardToCaseAndSendsOnlyNonEmptyQueryParameters) {
    THttpRestRequest request;
    // One parameter named id fills both {Id} and {id}, with its value escaped. {Other} has no
    // value and stays in the URL as it is, without an error.
    request.SetUrl("https://api.example/nfse/{Id}/x/{id}/{Other}");
    request.AddUrlParam("id", "a b/c");
    EXPECT_EQ("https://api.example/nfse/a%20b%2Fc/x/a%20b%2Fc/{Other}", request.BuildUrl());

    request.SetUrl("https://api.example/nfse");
    EXPECT_EQ("https://api.example/nfse", request.BuildUrl()) << "no query parameter, no '?'";
    request.AddQueryParam("$top", "10");
    request.AddQueryParam("$skip", "0");
    // An empty value adds nothing to the URL, not even the name, whereas "0" is a value and is
    // sent.
    request.AddQueryParam("status", "");
    EXPECT_EQ("https://api.example/nfse?%24top=10&%24skip=0", request.BuildUrl());

    request.AddQueryParam("$TOP", "20"); // same name, other case: the value changes in its place
    request.AddQueryParam("$skip", "");  // an empty value removes the parameter
    EXPECT_EQ("https://api.example/nfse?%24top=20", request.BuildUrl());
    request.SetUrl("https://api.example/nfse?a=1");
    EXPECT_EQ("https://api.example/nfse?a=1?%24top=20", request.BuildUrl());
}

TEST(OpenApiUrl, CreateRequestJoinsBaseAndPathWithOneSlashAndAddsTheBearerToken) {
    struct Case {
        std::string base, path, url;
    };
    // One slash is taken off the end of the base and one off the start of the path, then a single
    // one is put between them. A base ending in two slashes therefore keeps one of its own, and an
    // empty path leaves the base without its last slash.
    for (const auto& c :
         std::vector<Case>{{"https://api.example/v1/", "nfse", "https://api.example/v1/nfse"},
                           {"https://api.example/v1/", "/nfse", "https://api.example/v1/nfse"},
                           {"https://api.example/v1", "nfse", "https://api.example/v1/nfse"},
                           {"https://api.example/v1//", "nfse", "https://api.example/v1//nfse"},
                           {"https://api.example/v1/", "", "https://api.example/v1"},
                           {"http://127.0.0.1:8080/", "nfse", "http://127.0.0.1:8080/nfse"},
                           {"http://localhost/", "nfse", "http://localhost/nfse"}}) {
        auto config = Config(c.base);
        config->SetAccessToken("tok");
        TOpenService service(config);
        // The cast gives access to BuildUrl, Method and Headers, so the request can be inspected
        // without being sent.
        const auto request = std::dynamic_pointer_cast<TRestRequest>(service.CreateRequest(c.path, "GET"));
        ASSERT_TRUE(request);
        EXPECT_EQ(c.url, request->BuildUrl()) << c.base << " + " << c.path;
        EXPECT_EQ("GET", request->Method());
        EXPECT_EQ("Bearer tok", request->Headers().Get("Authorization"));
    }
    // Without an access token the header is left out altogether, rather than sent with an empty
    // token.
    TOpenService withoutToken(Config("https://api.example/"));
    EXPECT_FALSE(std::dynamic_pointer_cast<TRestRequest>(withoutToken.CreateRequest("nfse", "GET"))
                     ->Headers()
                     .Exists("Authorization"));
}

// The base URL is checked when a request is created. Constructing the service with a bad one
// succeeds, which is why that line stands outside the try block.
TEST(OpenApiUrl, CreateRequestRefusesAnEmptyBaseUrlAndPlainHttpOffTheLoopback) {
    for (const std::string base : {"", "http://api.example/", "ftp://api.example/", "api.example/v1"}) {
        TOpenService service(Config(base));
        try {
            service.CreateRequest("nfse", "GET");
            ADD_FAILURE() << base;
        } catch (const EArgumentException& e) {
            // rfind with position 0 can match only at the start, so a result of 0 means the
            // message begins with this text.
            EXPECT_EQ(0u, std::string(e.what()).rfind("Invalid BaseUrl", 0)) << e.what();
        }
    }
}

TEST(OpenApiUrl, ResolveUrlAndTheLoopbackRule) {
    struct Case {
        std::string base, reference, resolved;
    };
    // The base's query is dropped in favour of the reference's own, and "//other.example/p" takes
    // only the scheme from the base. The last row shows that resolving does not apply the loopback
    // rule: an https base may give an http URL, which the caller still has to check.
    for (const auto& c :
         std::vector<Case>{{"https://h.example/a/b/c?x=1", "d", "https://h.example/a/b/d"},
                           {"https://h.example/a/b/c", "../d?y=2", "https://h.example/a/d?y=2"},
                           {"https://h.example/a/b/c", "/root", "https://h.example/root"},
                           {"https://h.example/a/b/c", "//other.example/p", "https://other.example/p"},
                           {"https://h.example/a/b/c", "http://third.example/q", "http://third.example/q"}}) {
        EXPECT_EQ(c.resolved, ResolveUrl(c.base, c.reference)) << c.reference;
    }
    struct Allowed {
        std::string url;
        bool allowed;
    };
    for (const auto& c : std::vector<Allowed>{{"https://api.example/", true},
                                              {"http://127.0.0.1:9/", true},
                                              {"http://127.10.0.3/", true},
                                              {"http://localhost:1/", true},
                                              {"http://[::1]:8080/", true},
                                              {"http://api.example/", false},
                                              {"http://127.0.0.1.example/", false},
                                              {"http://128.0.0.1/", false},
                                              {"file:///etc/passwd", false},
                                              {"not a url", false}}) {
        EXPECT_EQ(c.allowed, IsAllowedUrl(c.url)) << c.url;
    }
}

TEST(OpenApiBase64, EncodesStandardAndDecodesBothAlphabetsWithShortLastGroups) {
    EXPECT_EQ("YWJj", EncodeBase64(std::string("abc")));
    EXPECT_EQ("/w==", EncodeBase64(TBytes{0xFF}));
    EXPECT_EQ("", EncodeBase64(TBytes{}));
    struct Case {
        std::string text;
        TBytes bytes;
    };
    // Padding is optional and both alphabets are accepted. In "_w" the two characters carry 12
    // bits, 111111 and 110000: the first eight give 0xFF and the last four are dropped. A single
    // leftover character holds just six bits, too few for a byte, which is why "YWJjZ" gives the
    // same as "YWJj".
    for (const auto& c : std::vector<Case>{{"YWJj", {'a', 'b', 'c'}},
                                           {"_w", {0xFF}},
                                           {"/w==", {0xFF}},
                                           {"-_8=", {0xFB, 0xFF}},
                                           {"+/8=", {0xFB, 0xFF}},
                                           {"YWJjZA", {'a', 'b', 'c', 'd'}},
                                           {"YWJjZ", {'a', 'b', 'c'}}, // a last single character is ignored
                                           {"YWJ", {'a', 'b'}},
                                           {"", {}}}) {
        EXPECT_EQ(c.bytes, DecodeBase64(c.text)) << c.text;
    }
}

// The base fixture puts local time three hours behind UTC, so the expected values below do not
// depend on the zone of the machine.
class OpenApiIso8601 : public NfseApiTests::TLocalZoneMinus3 {};

TEST_F(OpenApiIso8601, ReadsTheNationalFormsIntoLocalTime) {
    struct Case {
        std::string text;
        TDateTime value;
    };
    // Text without a zone is taken as local time, and text with one is converted: 13:05:09.5+0100
    // is 12:05:09.5 in UTC and so 09:05:09.5 here. Digits after the third decimal are cut, not
    // rounded, so .123987 gives 123 ms. Empty text and the all-zero date both give the default
    // TDateTime instead of an error.
    for (const auto& c :
         std::vector<Case>{{"2025-03-07T13:05:09Z", EncodeDateTime(2025, 3, 7, 10, 5, 9, 0)},
                           {"2025-03-07T13:05:09", EncodeDateTime(2025, 3, 7, 13, 5, 9, 0)},
                           {"2025-03-07T13:05:09.123987-03:00", EncodeDateTime(2025, 3, 7, 13, 5, 9, 123)},
                           {"2025-03-07T13:05:09.5+0100", EncodeDateTime(2025, 3, 7, 9, 5, 9, 500)},
                           {"2025-03-07T13:05Z", EncodeDateTime(2025, 3, 7, 10, 5, 0, 0)},
                           {"20250307T130509", EncodeDateTime(2025, 3, 7, 13, 5, 9, 0)},
                           {"2025-03-07", EncodeDate(2025, 3, 7)},
                           {"20250307", EncodeDate(2025, 3, 7)},
                           {"0000-00-00", TDateTime()},
                           {"1899-12-29T12:00:00", EncodeDateTime(1899, 12, 29, 12, 0, 0, 0)},
                           {"13:05:09", EncodeTime(13, 5, 9, 0)},
                           {"", TDateTime()}}) {
        EXPECT_EQ(0, MilliSecondsBetween(c.value, Iso8601ToDateTime(c.text))) << c.text;
    }
    // With TIso8601Zone::Utc the same text keeps its 13:05:09 instead of being moved to local
    // time.
    EXPECT_EQ(0, MilliSecondsBetween(EncodeDateTime(2025, 3, 7, 13, 5, 9, 0),
                                     Iso8601ToDateTime("2025-03-07T13:05:09Z", TIso8601Zone::Utc)));
}

TEST_F(OpenApiIso8601, RefusesOtherTextNamingItInTheMessage) {
    // Each row breaks one rule: a separator used in one place but not in another, an impossible
    // date or time, an unfinished fraction, an offset without minutes, a zone without a time. The
    // last two are well formed but leave the range of years: the first is already in year 10000 in
    // UTC, the second falls before year 1 in local time.
    for (const std::string text :
         {"07/03/2025", "2025-0307", "2025-02-30", "2025-03-07T25:00:00", "2025-03-07T13:60",
          "2025-03-07T13:05:09.", "2025-03-07T13:05:09Zx", "2025-03-07T13:05:09+03", "2025-03-07 13:05:09",
          "2025-03-07Z", "T13:05", "2025-03-07T", "1305:09", "2025-03-07T13:05:09,5",
          "9999-12-31T23:00:00-03:00", "0001-01-01T02:00:00Z"}) {
        try {
            Iso8601ToDateTime(text);
            ADD_FAILURE() << text;
        } catch (const EConvertError& e) {
            EXPECT_EQ("Value " + text + " is not a valid datetime", e.what());
        }
    }
}

TEST_F(OpenApiIso8601, WritesDatesAsTheyAreAndDateTimesInUtcWithMilliseconds) {
    // A date is written without a zone shift: 23:59 local time is already 8 March in UTC, yet the
    // result stays 7 March.
    EXPECT_EQ("2025-03-07", DateToIso8601(EncodeDateTime(2025, 3, 7, 23, 59, 0, 0)));
    EXPECT_EQ("0001-01-01", DateToIso8601(EncodeDate(1, 1, 1)));
    EXPECT_EQ("2025-03-07T13:05:09.042Z", DateTimeToIso8601Utc(EncodeDateTime(2025, 3, 7, 10, 5, 9, 42)));
    // Three hours are added to reach UTC, which moves this time to the next day. Milliseconds are
    // written with three digits even when they are zero.
    EXPECT_EQ("2025-03-08T02:00:00.000Z", DateTimeToIso8601Utc(EncodeDateTime(2025, 3, 7, 23, 0, 0, 0)));
}

// Uses a plain TEST instead of the fixture above because it needs a real zone with daylight saving
// rules and sets TZ itself.
TEST(OpenApiIso8601Gap, ALocalTimeInsideADaylightSavingGapIsRefused) {
    if (!std::filesystem::exists("/usr/share/zoneinfo/America/Sao_Paulo"))
        GTEST_SKIP() << "no time-zone data";
    const char* saved = std::getenv("TZ");
    // Copied before setenv, since the pointer from getenv may no longer be valid once the variable
    // changes.
    const std::string keep = saved ? saved : "";
    setenv("TZ", "America/Sao_Paulo", 1);
    // Makes the C library read TZ again; the same call after the restore brings the old zone back
    // for later tests.
    tzset();
    // Clocks went from 00:00 to 01:00 on 4 November 2018 there.
    EXPECT_THROW(DateTimeToIso8601Utc(EncodeDateTime(2018, 11, 4, 0, 30, 0, 0)), EInvalidLocalTime);
    // Half an hour after the gap the offset is two hours, not three, so 01:30 becomes 03:30 in
    // UTC.
    EXPECT_EQ("2018-11-04T03:30:00.000Z", DateTimeToIso8601Utc(EncodeDateTime(2018, 11, 4, 1, 30, 0, 0)));
    // An unset TZ and an empty one mean different things, so the variable is removed again if it
    // was not there before.
    if (saved)
        setenv("TZ", keep.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
