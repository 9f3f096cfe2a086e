// The replica-safe 32-bit keys and the time-ordered 36-character keys.
#include <gtest/gtest.h>

#include "Platform.Rtl.DateTime.h"
#include "Vantrel.Core.PersistenceExceptions.h"
#include "Vantrel.Persistence.Id.HiLo32Sequence.h"
#include "Vantrel.Persistence.Id.SmartGuid36.h"

using namespace Vantrel::Core;
using Platform::Rtl::TValue;

namespace {

// The entity's mapping as the mapper's generator plug-in describes it.
class TMappedSequence : public IIdGeneratorContext {
public:
    // Public flags, all true by default, so that a test can switch off one condition and leave the
    // other two met.
    bool FHasSequence = true, FSupports = true, FFound = true;
    bool HasSequence() const override { return FHasSequence; }
    bool SupportsSequences() const override { return FSupports; }
    // Fills in the definition even when it returns false. A generator that ignored the result
    // would still have a usable sequence name, and its statement would show up in the performer.
    bool FindSequence(RSequenceDefinition& ADefinition) const override {
        ADefinition = {"TB_TESTE_PK", 1};
        return FFound;
    }
    std::string GetNextSequenceValueSql(const RSequenceDefinition& ADefinition) const override {
        return "SELECT GEN_ID(" + ADefinition.SequenceName + ", " + std::to_string(ADefinition.Increment) +
               ") FROM RDB$DATABASE";
    }
};

// Answers the statements of a save in the order they are run, and keeps them.
class TScriptedPerformer : public IIdCommandPerformer {
public:
    explicit TScriptedPerformer(std::vector<TValue> answers) : FAnswers(std::move(answers)) {}
    // Answers by position and never looks at the SQL, so the script must list values in the order
    // the generator asks. The statement is stored first, hence the index of size minus one. Past
    // the end of the script the answer is a null TValue, which plays the part of a select that
    // found no row.
    TValue SelectFirstField(const std::string& ASql) override {
        Statements.push_back(ASql);
        return Statements.size() <= FAnswers.size() ? FAnswers[Statements.size() - 1] : TValue();
    }
    std::vector<std::string> Statements;

private:
    std::vector<TValue> FAnswers;
};

} // namespace

TEST(HiLo32, KeyIsReplicaShiftedPlusSequence) {
    struct Case {
        std::int64_t replica, sequence;
        std::int32_t key;
    };
    // The key is replica * 16777216 + sequence, wrapped into a signed 32-bit integer. Replica 1
    // with 5 gives 16777221, and replica 127 with the highest sequence gives exactly 2147483647.
    // Replica 200 with 1 gives 3355443201, beyond the signed range, so 4294967296 is taken off and
    // -939524095 remains.
    for (const auto& c :
         std::vector<Case>{{1, 5, 16777221},
                           {0, 5, 5},
                           {0, 0, 0},
                           {0, 16777215, 16777215},
                           {127, 16777215, 2147483647},
                           {200, 1, static_cast<std::int32_t>(200LL * 16777216 + 1 - 4294967296LL)},
                           {255, 16777215, -1}}) {
        EXPECT_EQ(THiLo32SequenceGenerator::MakeKey(c.replica, c.sequence), c.key)
            << c.replica << "/" << c.sequence;
    }
    // Replicas from 128 up yield negative keys, so a minus sign does not mark a key as invalid.
    EXPECT_LT(THiLo32SequenceGenerator::MakeKey(200, 1), 0);
}

TEST(HiLo32, ValuesThatWouldCollideWithAnotherReplicaAreRefused) {
    struct Case {
        std::int64_t replica, sequence;
    };
    // Each pair would land on a key that belongs to another replica: 0/16777216 equals 1/0,
    // 1/16777221 equals 2/5, and 256/0 wraps round to 0/0. Replica -1 with 5 would equal 255/5,
    // and sequence -1 would equal 255/16777215.
    for (const auto& c : std::vector<Case>{{0, 16777216}, {1, 16777216 + 5}, {0, -1}, {256, 0}, {-1, 5}}) {
        EXPECT_THROW(THiLo32SequenceGenerator::MakeKey(c.replica, c.sequence), EVantrelPersistenceException)
            << c.replica << "/" << c.sequence;
    }
    try {
        // The third argument serves the error text, which has to name the sequence that ran out of
        // range.
        THiLo32SequenceGenerator::MakeKey(0, 16777216, "TB_DAM_PK");
        FAIL();
    } catch (const EVantrelPersistenceException& e) {
        EXPECT_NE(std::string(e.what()).find("TB_DAM_PK"), std::string::npos);
    }
}

TEST(HiLo32, GenerateIdReadsSequenceThenReplicaOnEveryCall) {
    THiLo32SequenceGenerator generator(std::make_shared<TMappedSequence>());
    // Answers come in pairs of sequence, then replica. The replica is listed twice because it is
    // selected again for the second key rather than remembered from the first.
    TScriptedPerformer performer({TValue(5), TValue(1), TValue(6), TValue(1)});
    EXPECT_EQ(generator.GenerateId(performer), TValue(16777221));
    EXPECT_EQ(generator.GenerateId(performer), TValue(16777222));
    ASSERT_EQ(performer.Statements.size(), 4u);
    EXPECT_EQ(performer.Statements[0], "SELECT GEN_ID(TB_TESTE_PK, 1) FROM RDB$DATABASE");
    EXPECT_EQ(performer.Statements[1], "SELECT FIRST 1 NRO_REPLICA FROM \"_REPLICA\";");
    EXPECT_EQ(performer.Statements[3], performer.Statements[1]);
}

TEST(HiLo32, NoKeyWithoutAUsableSequence) {
    // Each round turns off one of the three conditions. The performer has answers ready for a
    // complete key, so a null result comes from the generator's own refusal, and the empty
    // statement list shows that it refused before touching the database.
    for (int which = 0; which < 3; ++which) {
        auto mapping = std::make_shared<TMappedSequence>();
        (which == 0 ? mapping->FHasSequence : which == 1 ? mapping->FSupports : mapping->FFound) = false;
        THiLo32SequenceGenerator generator(mapping);
        TScriptedPerformer performer({TValue(5), TValue(1)});
        EXPECT_TRUE(generator.GenerateId(performer).IsNull()) << which;
        EXPECT_TRUE(performer.Statements.empty()) << which;
    }
}

TEST(HiLo32, EmptyReplicaTableFailsTheSave) {
    THiLo32SequenceGenerator generator(std::make_shared<TMappedSequence>());
    // The sequence gets its 5, then the replica select finds the script exhausted and returns
    // null. The conversion error must get out to the caller; reading null as replica 0 would
    // produce keys that collide with those of the real replica 0.
    TScriptedPerformer performer({TValue(5)});
    EXPECT_THROW(generator.GenerateId(performer), Platform::Rtl::EConvertError);
}

TEST(SmartGuid36, TimePrefixIsTheMillisecondStamp) {
    // The first 13 characters are twelve hex digits and a hyphen. One millisecond more raises the
    // last digit, from 2800 to 2801; nothing is asserted about the remaining characters.
    const auto key = TSmartGuid36Generator::NewKey(Platform::Rtl::EncodeDateTime(2024, 1, 1, 0, 0, 0, 0));
    EXPECT_EQ(key.substr(0, 13), "3a0fd9a5-2800");
    const auto later = TSmartGuid36Generator::NewKey(Platform::Rtl::EncodeDateTime(2024, 1, 1, 0, 0, 0, 1));
    EXPECT_EQ(later.substr(0, 13), "3a0fd9a5-2801");
}

TEST(SmartGuid36, KeysAreLowerCaseGuidsInTimeOrder) {
    // Two milliseconds before midnight on New Year's Eve, so the five steps cross a second, a day
    // and a year. A stamp built from separate date and time parts could break its order there.
    const auto start = Platform::Rtl::EncodeDateTime(2023, 12, 31, 23, 59, 59, 998);
    std::string previous;
    for (int ms = 0; ms < 5; ++ms) {
        const std::string key = TSmartGuid36Generator::NewKey(Platform::Rtl::IncMilliSecond(start, ms));
        ASSERT_EQ(key.size(), 36u);
        for (std::size_t i : {8u, 13u, 18u, 23u})
            EXPECT_EQ(key[i], '-') << key;
        EXPECT_EQ(key.find_first_not_of("0123456789abcdef-"), std::string::npos) << key;
        // Plain text comparison suffices because the digits sort before a to f and the hyphens
        // stand at fixed places. The empty start value sorts before the first key.
        EXPECT_LT(previous, key);
        previous = key;
    }
    TSmartGuid36Generator generator;
    // The empty script shows that this generator needs no database: it returns a key without
    // running a statement.
    TScriptedPerformer performer({});
    const TValue id = generator.GenerateId(performer);
    ASSERT_EQ(id.Type(), Platform::Rtl::TVarType::String);
    EXPECT_EQ(id.AsString().size(), 36u);
    EXPECT_TRUE(performer.Statements.empty());
}
