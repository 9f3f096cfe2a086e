// The contracts and shared types of the REST layer: entity-set permissions, the REST contract of one entity
// set and the metadata contract.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include "Platform.Orm.Criteria.h"

namespace Vantrel::XData {

using Platform::Rtl::TValue;

// Bits 0 to 4 in this order.
enum class TEntitySetPermission : std::uint8_t { List, Get, Insert, Modify, Delete };

class TEntitySetPermissions {
public:
    constexpr TEntitySetPermissions() = default;
    constexpr TEntitySetPermissions(std::initializer_list<TEntitySetPermission> AItems) {
        for (auto p : AItems)
            FBits = static_cast<std::uint8_t>(FBits | Bit(p));
    }
    static constexpr TEntitySetPermissions FromBits(std::uint8_t ABits) {
        TEntitySetPermissions p;
        p.FBits = ABits;
        return p;
    }
    // List, Get, Insert, Modify and Delete: the value 31.
    static constexpr TEntitySetPermissions All() { return FromBits(31); }
    constexpr bool Contains(TEntitySetPermission AItem) const { return (FBits & Bit(AItem)) != 0; }
    constexpr std::uint8_t Bits() const { return FBits; }
    constexpr bool Empty() const { return FBits == 0; }
    friend constexpr bool operator==(TEntitySetPermissions, TEntitySetPermissions) = default;

private:
    static constexpr std::uint8_t Bit(TEntitySetPermission p) {
        return static_cast<std::uint8_t>(1u << static_cast<unsigned>(p));
    }
    std::uint8_t FBits = 0;
};

inline constexpr const char* IRestDataServiceGuid = "{F8114782-14B0-492C-9939-92B75E4F026D}";
inline constexpr const char* IRestServiceGuid = "{D2627958-8EA7-426E-BBB0-446F4510655E}";
inline constexpr const char* IMetadataServiceGuid = "{431760D5-2F5E-48A5-8A3D-A2FC19ADAE01}";

// The REST contract of one entity set. Served as GET List, GET Get?Id=, POST Post, PUT Put, PATCH Patch and
// DELETE Delete?Id= under the contract's stem.
template <class T> class IRestDataService {
public:
    virtual ~IRestDataService() = default;
    // A criteria over the entities; the route applies the query options and writes what it yields.
    virtual Platform::Orm::TCriteria<> List() = 0;
    virtual std::shared_ptr<T> Get(const TValue& Id) = 0;
    virtual std::shared_ptr<T> Post(const std::shared_ptr<T>& Entity) = 0;
    virtual std::shared_ptr<T> Put(const std::shared_ptr<T>& Entity) = 0;
    virtual std::shared_ptr<T> Patch(const std::shared_ptr<T>& Entity) = 0;
    virtual void Delete(const TValue& Id) = 0;
};

// The untyped form of the REST contract of an entity set, over whichever entity class the service serves: its
// entities as object references.
template <> class IRestDataService<void> {
public:
    virtual ~IRestDataService() = default;
    virtual Platform::Orm::TCriteria<> List() = 0;
    virtual Platform::Orm::TObjectRef Get(const TValue& Id) = 0;
    virtual Platform::Orm::TObjectRef Post(const Platform::Orm::TObjectRef& Entity) = 0;
    virtual Platform::Orm::TObjectRef Put(const Platform::Orm::TObjectRef& Entity) = 0;
    virtual Platform::Orm::TObjectRef Patch(const Platform::Orm::TObjectRef& Entity) = 0;
    virtual void Delete(const TValue& Id) = 0;
};

// The typed service of class T behind the untyped contract; an entity of another class reaches the typed
// operation as none.
template <class T> class TUntypedRestDataService final : public IRestDataService<void> {
public:
    explicit TUntypedRestDataService(std::shared_ptr<IRestDataService<T>> AService)
        : FService(std::move(AService)) {}
    Platform::Orm::TCriteria<> List() override { return FService->List(); }
    Platform::Orm::TObjectRef Get(const TValue& Id) override {
        return Platform::Orm::EntityRef(FService->Get(Id));
    }
    Platform::Orm::TObjectRef Post(const Platform::Orm::TObjectRef& Entity) override {
        return Platform::Orm::EntityRef(FService->Post(Entity.As<T>()));
    }
    Platform::Orm::TObjectRef Put(const Platform::Orm::TObjectRef& Entity) override {
        return Platform::Orm::EntityRef(FService->Put(Entity.As<T>()));
    }
    Platform::Orm::TObjectRef Patch(const Platform::Orm::TObjectRef& Entity) override {
        return Platform::Orm::EntityRef(FService->Patch(Entity.As<T>()));
    }
    void Delete(const TValue& Id) override { FService->Delete(Id); }
    const std::shared_ptr<IRestDataService<T>>& Typed() const { return FService; }

private:
    std::shared_ptr<IRestDataService<T>> FService;
};

// The JSON schema of a mapped entity by its name without the leading "T" (any letter case).
class IMetadataService {
public:
    virtual ~IMetadataService() = default;
    virtual std::string jsonSchema(const std::string& EntityName) = 0;
};

} // namespace Vantrel::XData
