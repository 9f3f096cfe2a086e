// The identifier-generator contracts and their exceptions.
#pragma once
#include <cstdint>
#include <string>
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Exceptions.h"

namespace Zof {

using TRtlException = Platform::Rtl::Exception;

ZUV_DECLARE_EXCEPTION(EIdException, TRtlException)
ZUV_DECLARE_EXCEPTION(EInvalidIdException, EIdException)
ZUV_DECLARE_EXCEPTION(EInvalidShardException, EIdException)

class IIdGenerator {
public:
    virtual ~IIdGenerator() = default;
    // A new id in the full 36-character form.
    virtual std::string Generate() = 0;
    // The full form without hyphens: 32 lower-case hexadecimal digits.
    virtual std::string GenerateCompact() = 0;
    // False (never an exception) for anything that is not 32 characters with version 7 and variant 8..b once
    // the hyphens are removed.
    virtual bool IsValid(const std::string& id) = 0;
    virtual std::string GetGeneratorType() = 0;
};

class ITimestampId {
public:
    virtual ~ITimestampId() = default;
    // The id's time as a local date-time.
    virtual Platform::Rtl::TDateTime GetTimestamp(const std::string& id) = 0;
    // Milliseconds since 1970-01-01T00:00:00 UTC.
    virtual std::int64_t GetTimestampMS(const std::string& id) = 0;
};

class IShardableId {
public:
    virtual ~IShardableId() = default;
    // EInvalidShardException "shard_id must be between 0 and 4095".
    virtual std::string GenerateWithShard(std::int32_t shardId) = 0;
    virtual std::int32_t GetShardId(const std::string& id) = 0;
    virtual std::int32_t GetMaxShardId() = 0;
};

class IIdParser {
public:
    virtual ~IIdParser() = default;
    // A description of the id, one item per line.
    virtual std::string Parse(const std::string& id) = 0;
};

} // namespace Zof
