// The process-wide generator factory.
#include "Zof2.Id.Factory.h"
#include "Zof2.Id.UUIDv7.h"

namespace Zof {

// Hands out id generators by kind, making each on first request and sharing it afterwards through
// a map and a mutex that are function-local statics, so every factory object sees the same ones.
// Generation and validation look the generator up first, then call it with the lock already
// released.
std::mutex& TIdGeneratorFactory::Lock() {
    static std::mutex lock;
    return lock;
}

std::map<TIdGeneratorType, std::shared_ptr<IIdGenerator>>& TIdGeneratorFactory::Generators() {
    static std::map<TIdGeneratorType, std::shared_ptr<IIdGenerator>> generators;
    return generators;
}

std::shared_ptr<IIdGenerator> TIdGeneratorFactory::GetGenerator(TIdGeneratorType type) {
    std::lock_guard lock(Lock());
    auto& generators = Generators();
    auto it = generators.find(type);
    if (it != generators.end())
        return it->second;
    // Runs under the lock, so two threads asking at once get the same generator; a throw here
    // leaves the map untouched. CreateGenerator must not call GetGenerator, because one thread
    // cannot lock a std::mutex twice.
    auto generator = CreateGenerator(type);
    generators.emplace(type, generator);
    return generator;
}

std::shared_ptr<IIdGenerator> TIdGeneratorFactory::CreateGenerator(TIdGeneratorType type) {
    switch (type) {
    case TIdGeneratorType::UUIDv7:
        return std::make_shared<TUUIDv7Generator>();
    case TIdGeneratorType::ShardUUIDv7:
        return std::make_shared<TShardUUIDv7Generator>();
    }
    throw EIdException("Unsupported generator type: " + std::to_string(static_cast<int>(type)));
}

std::string TIdGeneratorFactory::GenerateId(TIdGeneratorType type) {
    return GetGenerator(type)->Generate();
}

std::string TIdGeneratorFactory::GenerateCompactId(TIdGeneratorType type) {
    return GetGenerator(type)->GenerateCompact();
}

bool TIdGeneratorFactory::ValidateId(const std::string& id, TIdGeneratorType type) {
    return GetGenerator(type)->IsValid(id);
}

TIdGeneratorType TIdGeneratorFactory::DetectIdType(const std::string& id) {
    std::string compact;
    for (const char ch : id)
        if (ch != '-')
            compact += ch;
    if (compact.size() != 32)
        throw EIdException("Unable to detect ID type: " + id);
    // Index 12 is the first digit of the third group, where the version stands; the length check
    // above keeps it in range.
    if (compact[12] == '7')
        return TIdGeneratorType::UUIDv7;
    throw EIdException("Unrecognized UUID format");
}

TIdGeneratorFactory& GetIdGeneratorFactory() {
    static TIdGeneratorFactory factory;
    return factory;
}

std::string NewCompactId() {
    return GetIdGeneratorFactory().GenerateCompactId(TIdGeneratorType::UUIDv7);
}

} // namespace Zof
