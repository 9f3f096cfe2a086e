// Version-7 UUID generators (RFC 9562): a 48-bit Unix millisecond time stamp, version 7, the variant bits and
// random bits from the default crypto engine's secure random source; the shard form puts a 12-bit shard
// number where the first random bits stand.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include "Zof2.Id.Interfaces.h"

namespace Zof {

// Milliseconds since 1970-01-01T00:00:00 UTC; the generators read the system clock unless given another.
using TIdClock = std::function<std::int64_t()>;

class TUUIDv7Generator : public virtual IIdGenerator, public virtual ITimestampId, public virtual IIdParser {
public:
    explicit TUUIDv7Generator(TIdClock clock = {}) : FClock(std::move(clock)) {}
    std::string Generate() override;
    std::string GenerateCompact() override;
    bool IsValid(const std::string& id) override;
    std::string GetGeneratorType() override { return "UUIDv7"; }
    Platform::Rtl::TDateTime GetTimestamp(const std::string& id) override;
    std::int64_t GetTimestampMS(const std::string& id) override;
    std::string Parse(const std::string& id) override;
    // EInvalidIdException for a text that is not 32 digits with version 7 once the hyphens are removed.
    void ParseFull(const std::string& uuid, std::int64_t& timestampMS, Platform::Rtl::TDateTime& dateTime);

private:
    TIdClock FClock;
};

class TShardUUIDv7Generator : public virtual IIdGenerator,
                              public virtual IShardableId,
                              public virtual ITimestampId,
                              public virtual IIdParser {
public:
    explicit TShardUUIDv7Generator(TIdClock clock = {}) : FClock(std::move(clock)) {}
    std::string Generate() override { return GenerateWithShard(0); }
    std::string GenerateCompact() override;
    bool IsValid(const std::string& id) override;
    std::string GetGeneratorType() override { return "ShardUUIDv7"; }
    std::string GenerateWithShard(std::int32_t shardId) override;
    std::int32_t GetShardId(const std::string& id) override;
    std::int32_t GetMaxShardId() override { return 4095; }
    Platform::Rtl::TDateTime GetTimestamp(const std::string& id) override;
    std::int64_t GetTimestampMS(const std::string& id) override;
    std::string Parse(const std::string& id) override;
    void ParseFull(const std::string& uuid, std::int32_t& shardID, std::int64_t& timestampMS,
                   Platform::Rtl::TDateTime& dateTime);

private:
    TIdClock FClock;
};

} // namespace Zof
