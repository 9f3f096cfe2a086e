// The desktop's permission tree: every permission key of the product with its description.
#pragma once
#include <string>
#include <utility>
#include <vector>
#include "Platform.Di.Types.h"
#include "Vantrel.Security.Interfaces.h"

namespace Zuv::App {

// A dictionary in insertion order; its first entry is the root, and the tree hangs below the root's value.
// Made with the product's catalogue: the root "zuv", the areas and, below them, the keys the screens check.
class TPermissionTree : public Vantrel::Core::IPermissionTree {
public:
    TPermissionTree();

    void Add(const std::string& AKey, const Vantrel::Core::RPermissionAttributes& AValue) override;
    bool TryGetValue(const std::string& AKey, Vantrel::Core::RPermissionAttributes& AValue) const override;
    bool ContainsKey(const std::string& AKey) const override;
    int Count() const override { return static_cast<int>(FEntries.size()); }
    // Depth first from the root's value, names compared exactly.
    bool Exists(const std::string& AName) const override;
    std::string Description(const std::string& AName) const override;
    void GetAllPermissions(std::shared_ptr<std::vector<std::string>>& AList) const override;

    // The product's catalogue as one root entry.
    static Vantrel::Core::RPermissionAttributes Catalogo();

private:
    const Vantrel::Core::RPermissionAttributes* FindNode(const std::string& AName) const;

    std::vector<std::pair<std::string, Vantrel::Core::RPermissionAttributes>> FEntries;
};

} // namespace Zuv::App

ZUV_DI_CLASS(Zuv::App::TPermissionTree, "uPermissoes.TPermissionTree")
