// The permission tree's entry and the contract of the tree that the desktop shell implements.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace Vantrel::Core {

struct RPermissionAttributes;
using TPermissionAttributesList = std::shared_ptr<std::vector<RPermissionAttributes>>;

struct RPermissionAttributes {
    std::string Name;
    std::string Description;
    // The children; empty or null for a leaf.
    TPermissionAttributesList Permissions;

    static RPermissionAttributes Create(std::string AName, std::string ADescription,
                                        TPermissionAttributesList APermissions) {
        return {std::move(AName), std::move(ADescription), std::move(APermissions)};
    }
};

// A dictionary from permission key to its entry; the tree hangs below the first entry's value.
class IPermissionTree {
public:
    virtual ~IPermissionTree() = default;
    virtual void Add(const std::string& AKey, const RPermissionAttributes& AValue) = 0;
    virtual bool TryGetValue(const std::string& AKey, RPermissionAttributes& AValue) const = 0;
    virtual bool ContainsKey(const std::string& AKey) const = 0;
    virtual int Count() const = 0;
    virtual bool Exists(const std::string& AName) const = 0;
    virtual std::string Description(const std::string& AName) const = 0;
    // Every permission key of the tree, depth first.
    virtual void GetAllPermissions(std::shared_ptr<std::vector<std::string>>& AList) const = 0;
};

} // namespace Vantrel::Core
