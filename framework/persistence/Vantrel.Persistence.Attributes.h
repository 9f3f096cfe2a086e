// The framework's mapping attributes for replication and multitenancy, and the per-class list that holds
// them.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>
#include "Vantrel.Persistence.Multitenant.h"

namespace Vantrel::Persistence {

enum class TReplicationProp { CargaInicial, Truncate };
using TReplicationProps = std::set<TReplicationProp>;

class Replication {
public:
    explicit Replication(TReplicationProps AReplicationProps)
        : FReplicationProps(std::move(AReplicationProps)) {}
    const TReplicationProps& ReplicationProps() const { return FReplicationProps; }

private:
    TReplicationProps FReplicationProps;
};

// All tenants in one table.
enum class TMultitenantType : std::uint8_t { SingleTable };

class Multitenant {
public:
    Multitenant(TMultitenantType AMultitenantType, bool AIncludeCriteria)
        : FMultitenantType(AMultitenantType), FIncludeCriteria(AIncludeCriteria) {}
    TMultitenantType MultitenantType() const { return FMultitenantType; }
    // Whether queries get the tenant conditions.
    bool IncludeCriteria() const { return FIncludeCriteria; }

private:
    TMultitenantType FMultitenantType;
    bool FIncludeCriteria;
};

// Makes a new generator each time a tenant value is wanted.
using TTenantGeneratorClass = std::function<std::unique_ptr<TAbstractTenantValueGenerator>()>;

template <class TGenerator> TTenantGeneratorClass TenantGeneratorClass() {
    return [] { return std::unique_ptr<TAbstractTenantValueGenerator>(std::make_unique<TGenerator>()); };
}

// The member that holds the tenant and the generator class that supplies its value.
class TenantDiscriminator {
public:
    TenantDiscriminator(std::string AFieldName, TTenantGeneratorClass AGeneratorClass)
        : FFieldName(std::move(AFieldName)), FGeneratorClass(std::move(AGeneratorClass)) {}
    const std::string& FieldName() const { return FFieldName; }
    const TTenantGeneratorClass& GeneratorClass() const { return FGeneratorClass; }

private:
    std::string FFieldName;
    TTenantGeneratorClass FGeneratorClass;
};

using TComboBoxDescriptions = std::vector<std::string>;

class ComboBoxDescription {
public:
    explicit ComboBoxDescription(TComboBoxDescriptions ADescriptions)
        : FDescriptions(std::move(ADescriptions)) {}
    const TComboBoxDescriptions& Descriptions() const { return FDescriptions; }

private:
    TComboBoxDescriptions FDescriptions;
};

// What a class carries, in declaration order.
struct RClassAttributes {
    std::vector<Replication> Replications;
    std::vector<Multitenant> Multitenants;
    std::vector<TenantDiscriminator> TenantDiscriminators;
};

// The attributes of the entity classes, declared once per class at start (thread-safe).
class TPersistenceAttributes {
public:
    TPersistenceAttributes() = delete;
    static void Add(std::type_index AClass, Replication AAttribute);
    static void Add(std::type_index AClass, Multitenant AAttribute);
    static void Add(std::type_index AClass, TenantDiscriminator AAttribute);
    // A copy of the class's attributes; empty lists for a class without any.
    static RClassAttributes Of(std::type_index AClass);
};

} // namespace Vantrel::Persistence
