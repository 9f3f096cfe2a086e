// 32-bit keys that carry the database replica in their top 8 bits and the entity's sequence in the rest.
#pragma once
#include <cstdint>
#include <memory>
#include "Vantrel.Persistence.Id.Interfaces.h"

namespace Vantrel::Core {

class THiLo32SequenceGenerator : public TIdGenerator {
public:
    explicit THiLo32SequenceGenerator(std::shared_ptr<const IIdGeneratorContext> AContext);

    // Reads the sequence and then the replica on every call; nothing is cached between keys.
    Platform::Rtl::TValue GenerateId(IIdCommandPerformer& Performer) override;

    // replica × 2^24 + sequence as a signed 32-bit key. EVantrelPersistenceException when the replica is
    // outside 0..255 or the sequence outside 0..2^24-1, because such keys would collide with another
    // replica's.
    static std::int32_t MakeKey(std::int64_t AReplica, std::int64_t ASequenceValue,
                                const std::string& ASequenceName = std::string());

    static constexpr const char* SReplicaSql = "SELECT FIRST 1 NRO_REPLICA FROM \"_REPLICA\";";

private:
    std::shared_ptr<const IIdGeneratorContext> FContext;
};

} // namespace Vantrel::Core
