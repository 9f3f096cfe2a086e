// The process-wide identifier-generator factory and NewCompactId, the one entry point the system uses.
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include "Zof2.Id.Interfaces.h"

namespace Zof {

enum class TIdGeneratorType { UUIDv7, ShardUUIDv7 };

// Keeps one generator per kind for the whole process (shared by every factory object), made on first request;
// safe to use from several threads.
class TIdGeneratorFactory {
public:
    std::shared_ptr<IIdGenerator> GetGenerator(TIdGeneratorType type);
    // A new generator; EIdException "Unsupported generator type: %d" for a value outside the enumeration.
    std::shared_ptr<IIdGenerator> CreateGenerator(TIdGeneratorType type);
    std::string GenerateId(TIdGeneratorType type);
    std::string GenerateCompactId(TIdGeneratorType type);
    bool ValidateId(const std::string& id, TIdGeneratorType type);
    // UUIDv7 for every 32-digit version-7 text (the shard form cannot be told apart). EIdException
    // "Unable to detect ID type: %s" or "Unrecognized UUID format".
    TIdGeneratorType DetectIdType(const std::string& id);

private:
    static std::mutex& Lock();
    static std::map<TIdGeneratorType, std::shared_ptr<IIdGenerator>>& Generators();
};

TIdGeneratorFactory& GetIdGeneratorFactory();

// A fresh compact version-7 UUID: 32 lower-case hexadecimal digits. Raises (never answers empty text) when no
// crypto engine is registered or its random source fails.
std::string NewCompactId();

} // namespace Zof
