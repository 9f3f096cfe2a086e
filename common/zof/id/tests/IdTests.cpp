// Version-7 UUIDs: layout, uniqueness and order, reading, the shard form and the factory.
#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include "Common.Engine.Factory.h"
#include "Platform.Rtl.DateTime.h"
#include "Zof2.Crypto.OpenSSL.h"
#include "Zof2.Id.Factory.h"
#include "Zof2.Id.UUIDv7.h"

using namespace Zof;
namespace Rtl = Platform::Rtl;

namespace {

// Checks the version-7 id generators through the free function NewCompactId, through generator
// objects and through the shared factory. SetUp registers the OpenSSL engine before a test runs,
// because making an id needs a registered ICryptoProvider. That register outlives a single test,
// so the last test, which empties it, fills it again before it asserts. Errors are compared by
// their text: Message runs a piece of code and hands back what it raised. Where the current time
// matters, an id is made between two clock readings; where an exact stamp matters, the generator
// gets a fixed clock.
class Ids : public ::testing::Test {
protected:
    void SetUp() override { RegisterOpenSSLCryptoEngine(); }
};

// Counts from the Unix epoch, so the result does not depend on the time zone, and cuts off
// fractions of a millisecond.
std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Turns an expected exception into a string that can be compared. When nothing is raised the
// placeholder text comes back, so a missing error shows up as a mismatch. Only exceptions derived
// from std::exception are caught.
std::string Message(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nothing raised)";
}

} // namespace

TEST_F(Ids, CompactIdsAreUniqueOrderedAndWellFormed) {
    std::set<std::string> seen;
    std::string previous;
    for (int i = 0; i < 100'000; ++i) {
        const std::string id = NewCompactId();
        ASSERT_EQ(id.size(), 32u);
        ASSERT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
        // The first 12 hex digits hold the 48-bit millisecond stamp, so in the compact form the
        // version digit is at index 12.
        ASSERT_EQ(id[12], '7') << id;
        // The two top bits of this digit are the variant, binary 10, which leaves 8, 9, a and b as
        // possible values.
        ASSERT_NE(std::string("89ab").find(id[16]), std::string::npos) << id;
        // Lower-case hex of fixed width sorts like the number it writes, so comparing text
        // compares stamps. Only the stamp is compared: ids of one millisecond may differ in any
        // order after it. On the first pass previous is empty, and an empty prefix is not greater
        // than anything.
        ASSERT_GE(id.substr(0, 12), previous.substr(0, std::min<std::size_t>(12, previous.size()))) << id;
        ASSERT_TRUE(seen.insert(id).second) << id;
        previous = id;
    }
}

TEST_F(Ids, FullFormAndTheTimestampOfAKnownMoment) {
    // The injected clock makes the stamp exact instead of dependent on when the test runs.
    TUUIDv7Generator generator([] { return std::int64_t{1577836800000}; }); // 2020-01-01T00:00:00.000Z
    const std::string id = generator.Generate();
    ASSERT_EQ(id.size(), 36u);
    for (std::size_t i = 0; i < id.size(); ++i)
        EXPECT_EQ(id[i] == '-', i == 8 || i == 13 || i == 18 || i == 23) << id;
    // The stamp straddles the first dash: eight digits, the dash at index 8, then four more.
    // 1577836800000 is 016f5e66e800 in hex.
    EXPECT_EQ(id.substr(0, 8) + id.substr(9, 4), "016f5e66e800");
    EXPECT_EQ(generator.GetTimestampMS(id), 1577836800000);
}

TEST_F(Ids, TheTimestampIsUtcWhateverTheZone) {
    const char* old = std::getenv("TZ");
    // The value is copied before setenv, which may invalidate the pointer from getenv. Afterwards
    // old serves only to tell whether the variable was set.
    const std::string saved = old ? old : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    // The two readings bracket the id, so a stamp taken from Berlin's local time would miss the
    // range by an hour or more.
    const std::int64_t before = NowMs();
    const std::string id = NewCompactId();
    const std::int64_t after = NowMs();
    TUUIDv7Generator generator;
    EXPECT_GE(generator.GetTimestampMS(id), before);
    EXPECT_LE(generator.GetTimestampMS(id), after);
    // An unset TZ and an empty one are different states, so the variable is removed again if it
    // was not there.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(Ids, ReadsTheRfc9562Example) {
    TUUIDv7Generator generator;
    const std::string example = "017F22E2-79B0-7CC3-98C4-DC0C0C07398F";
    EXPECT_TRUE(generator.IsValid(example));
    EXPECT_EQ(generator.GetTimestampMS(example), 1645557742000); // 2022-02-22T19:22:22Z
    // The same id without dashes and in lower case must give the same stamp.
    EXPECT_EQ(generator.GetTimestampMS("017f22e279b07cc398c4dc0c0c07398f"), 1645557742000);
    // GetTimestamp answers in local time, so the expected value is converted too and the test
    // holds in any zone.
    const Rtl::TDateTime local = Rtl::UtcToLocal(Rtl::EncodeDateTime(2022, 2, 22, 19, 22, 22, 0));
    EXPECT_EQ(generator.GetTimestamp(example), local);
    EXPECT_EQ(generator.Parse(example), "Type: UUIDv7\r\nTimestamp: " + Rtl::DateTimeToStr(local) +
                                            "\r\nTimestamp (ms): 1645557742000");
}

TEST_F(Ids, ValidityRule) {
    TUUIDv7Generator plain;
    TShardUUIDv7Generator shard;
    const std::string id = NewCompactId();
    std::string upper = id;
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Case {
        std::string id;
        bool valid;
    };
    // Dashes are dropped wherever they stand, and 32 characters must remain: cutting one leaves
    // 31, adding one makes 33. The 6 spoils the version digit and the c makes the variant bits 11.
    for (const Case& c : std::vector<Case>{{id, true},
                                           {upper, true},
                                           {"-" + id.substr(0, 5) + "--" + id.substr(5) + "-", true},
                                           {"", false},
                                           {id.substr(1), false},
                                           {id + "0", false},
                                           {id.substr(0, 12) + "6" + id.substr(13), false},
                                           {id.substr(0, 16) + "c" + id.substr(17), false},
                                           // only the length, the version and the variant are looked at
                                           {"000000000000"
                                            "7000"
                                            "8000"
                                            "00000000000g",
                                            true},
                                           {"00000000000g"
                                            "7000"
                                            "8000"
                                            "000000000000",
                                            true},
                                           {"0000 0000000"
                                            "7000"
                                            "8000"
                                            "000000000000",
                                            true},
                                           {"ffffffffffff"
                                            "7fff"
                                            "bfff"
                                            "ffffffffffff",
                                            true}}) {
        EXPECT_EQ(plain.IsValid(c.id), c.valid) << c.id;
        EXPECT_EQ(shard.IsValid(c.id), c.valid) << c.id;
    }
    // IsValid accepts this text, but Parse has to convert the stamp's digits and so meets the g.
    EXPECT_EQ(Message([&] {
                  plain.Parse("00000000000g"
                              "7000"
                              "8000"
                              "000000000000");
              }),
              "Invalid hexadecimal character: g");
    EXPECT_EQ(Message([&] { plain.Parse("abc"); }), "Invalid UUID: must have 32 hexadecimal characters");
    // The greatest time stamp (year 10889) is read like any other.
    const std::string greatest = "ffffffffffff"
                                 "7fff"
                                 "bfff"
                                 "ffffffffffff";
    EXPECT_EQ(plain.GetTimestampMS(greatest), 0xFFFF'FFFF'FFFFll);
    EXPECT_EQ(shard.GetTimestampMS(greatest), 0xFFFF'FFFF'FFFFll);
    // The shard number is the three digits after the version: fff is 4095.
    EXPECT_EQ(shard.GetShardId(greatest), 4095);
    EXPECT_NO_THROW(plain.GetTimestamp(greatest));
    EXPECT_NO_THROW(plain.Parse(greatest));
    EXPECT_NO_THROW(shard.Parse(greatest));
    EXPECT_EQ(Message([&] { plain.Parse(id.substr(0, 12) + "6" + id.substr(13)); }),
              "Invalid UUID v7: version field must be 7");
}

TEST_F(Ids, ShardForm) {
    TShardUUIDv7Generator generator;
    const std::string max = generator.GenerateWithShard(4095);
    // With dashes the version digit is at index 14, so the shard digits start at 15. Twelve bits
    // give the range 0 to 4095.
    EXPECT_EQ(max.substr(15, 3), "fff");
    EXPECT_EQ(generator.GetShardId(generator.GenerateWithShard(42)), 42);
    EXPECT_EQ(generator.GetShardId(generator.Generate()), 0);
    for (const int bad : {4096, -1})
        EXPECT_EQ(Message([&] { generator.GenerateWithShard(bad); }), "shard_id must be between 0 and 4095");
    EXPECT_NE(generator.Parse(max).find("\r\nShard ID: 4095\r\n"), std::string::npos);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(generator.Parse(max).rfind("Type: ShardUUIDv7\r\n", 0), 0u);
}

TEST_F(Ids, Factory) {
    TIdGeneratorFactory& factory = GetIdGeneratorFactory();
    EXPECT_EQ(factory.GetGenerator(TIdGeneratorType::UUIDv7), factory.GetGenerator(TIdGeneratorType::UUIDv7));
    EXPECT_EQ(TIdGeneratorFactory().GetGenerator(TIdGeneratorType::UUIDv7),
              factory.GetGenerator(TIdGeneratorType::UUIDv7)); // shared by every factory object
    EXPECT_EQ(factory.GetGenerator(TIdGeneratorType::ShardUUIDv7)->GetGeneratorType(), "ShardUUIDv7");
    const std::string shardId = factory.GenerateId(TIdGeneratorType::ShardUUIDv7);
    // A shard id has the same version and variant as a plain one, so detection answers UUIDv7.
    // Whoever wants the shard number must already know the kind.
    EXPECT_EQ(factory.DetectIdType(shardId), TIdGeneratorType::UUIDv7);
    EXPECT_TRUE(factory.ValidateId(shardId, TIdGeneratorType::ShardUUIDv7));
    EXPECT_EQ(Message([&] { factory.DetectIdType("ab-c"); }), "Unable to detect ID type: ab-c");
    // The length is right here but the version digit is 0, which gives another message than the
    // wrong length above.
    EXPECT_EQ(Message([&] { factory.DetectIdType(std::string(32, '0')); }), "Unrecognized UUID format");
    EXPECT_EQ(Message([&] { factory.CreateGenerator(static_cast<TIdGeneratorType>(5)); }),
              "Unsupported generator type: 5");
}

TEST_F(Ids, ConcurrentUseSharesOneGeneratorPerKind) {
    std::vector<std::thread> threads;
    // Sized before the threads start, so each thread writes only its own element and no lock is
    // needed. The index is captured by value because the loop goes on changing it.
    std::vector<std::shared_ptr<IIdGenerator>> seen(4);
    std::vector<std::set<std::string>> ids(4);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            seen[t] = GetIdGeneratorFactory().GetGenerator(TIdGeneratorType::ShardUUIDv7);
            for (int i = 0; i < 2000; ++i)
                ids[t].insert(NewCompactId());
        });
    for (auto& t : threads)
        t.join();
    std::set<std::string> all;
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(seen[t], seen[0]);
        all.insert(ids[t].begin(), ids[t].end());
    }
    // Four threads with 2000 ids each give 8000 only if no id occurs twice, within a thread or
    // across threads.
    EXPECT_EQ(all.size(), 8000u);
}

TEST_F(Ids, WithoutAnEngineNoIdIsMade) {
    TEngineRegister<ICryptoProvider>::Instance().Clear();
    const std::string message = Message([] { NewCompactId(); });
    // Registered again before the expectation, so that the engine is back whatever the outcome.
    // Message has already caught the error by then.
    RegisterOpenSSLCryptoEngine();
    EXPECT_EQ(message.rfind("No ICryptoProvider engine registered.", 0), 0u) << message;
}
