// The replica-safe 32-bit key generator.
#include "Vantrel.Persistence.Id.HiLo32Sequence.h"

#include "Vantrel.Core.PersistenceExceptions.h"

namespace Vantrel::Core {

namespace {

// Builds a 32-bit key from two single-value queries: the sequence's next value first, then the
// replica number. GenerateId returns null before running any SQL when the context offers no usable
// sequence. Otherwise both answers pass through RequireInteger and then MakeKey's range checks, so
// a missing row or a number too large for its bits raises an exception instead of producing a key.
constexpr int CReplicaShift = 32 - 8;
constexpr std::int64_t CSequenceLimit = std::int64_t{1} << CReplicaShift;

std::int64_t RequireInteger(const Platform::Rtl::TValue& value) {
    // A missing row must fail the save; the variant's own conversion would quietly give 0.
    if (value.IsNull())
        throw Platform::Rtl::EConvertError("Could not convert variant of type (Null) into type (Integer)");
    return value.AsInt64();
}

} // namespace

THiLo32SequenceGenerator::THiLo32SequenceGenerator(std::shared_ptr<const IIdGeneratorContext> AContext)
    : FContext(std::move(AContext)) {}

Platform::Rtl::TValue THiLo32SequenceGenerator::GenerateId(IIdCommandPerformer& Performer) {
    RSequenceDefinition sequence;
    // The null test must stay first, since the later tests dereference FContext. FindSequence
    // comes last because it fills the definition that the SQL text and the error message use.
    if (!FContext || !FContext->HasSequence() || !FContext->SupportsSequences() ||
        !FContext->FindSequence(sequence))
        return {};
    const std::int64_t value =
        RequireInteger(Performer.SelectFirstField(FContext->GetNextSequenceValueSql(sequence)));
    const std::int64_t replica = RequireInteger(Performer.SelectFirstField(SReplicaSql));
    return Platform::Rtl::TValue(static_cast<int>(MakeKey(replica, value, sequence.SequenceName)));
}

std::int32_t THiLo32SequenceGenerator::MakeKey(std::int64_t AReplica, std::int64_t ASequenceValue,
                                               const std::string& ASequenceName) {
    if (AReplica < 0 || AReplica > 255)
        throw EVantrelPersistenceException("Replica number " + std::to_string(AReplica) +
                                           " does not fit in the 8 replica bits of a 32-bit key");
    if (ASequenceValue < 0 || ASequenceValue >= CSequenceLimit)
        throw EVantrelPersistenceException(
            "Sequence value " + std::to_string(ASequenceValue) +
            (ASequenceName.empty() ? std::string() : " of \"" + ASequenceName + "\"") +
            " does not fit in the 24 sequence bits of a 32-bit key");
    // The shift is done unsigned because replicas from 128 up reach the sign bit. Replica 3 with
    // sequence 5 gives 50331653; replica 200 with sequence 5 gives 3355443205, which the signed
    // cast turns into -939524091.
    const auto bits =
        (static_cast<std::uint32_t>(AReplica) << CReplicaShift) + static_cast<std::uint32_t>(ASequenceValue);
    return static_cast<std::int32_t>(bits);
}

} // namespace Vantrel::Core
