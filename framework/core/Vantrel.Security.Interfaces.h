// The permission tree's entry and the contract of the tree that the desktop shell implements.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "Platform.Di.Types.h"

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

namespace Vantrel::Core {

// The login projection of a user row: what the login reads.
class IUserLogin {
public:
    virtual ~IUserLogin() = default;
    virtual std::string getUsuario() const = 0;
    virtual std::string getSenha() const = 0;
    virtual std::string getNome() const = 0;
    virtual std::string getHash() const = 0;
    virtual void setUsuario(const std::string& Value) = 0;
    virtual void setSenha(const std::string& Value) = 0;
    virtual void setNome(const std::string& Value) = 0;
    virtual void setHash(const std::string& Value) = 0;
};

// A whole user row.
class IUser : public virtual IUserLogin {
public:
    virtual std::string getEmail() const = 0;
    virtual std::string getFone() const = 0;
    virtual std::string getGrupos() const = 0;
    virtual std::string getSituacao() const = 0;
    virtual std::string getProximoAcesso() const = 0;
    virtual std::string getAlterarSenha() const = 0;
    virtual void setEmail(const std::string& Value) = 0;
    virtual void setFone(const std::string& Value) = 0;
    virtual void setGrupos(const std::string& Value) = 0;
    virtual void setSituacao(const std::string& Value) = 0;
    virtual void setProximoAcesso(const std::string& Value) = 0;
    virtual void setAlterarSenha(const std::string& Value) = 0;
};

} // namespace Vantrel::Core

ZUV_DI_INTERFACE(Vantrel::Core::IPermissionTree, "Vantrel.Security.Interfaces.IPermissionTree",
                 "{5B8E2A94-3D1C-4F67-8A0B-C9E4D7F21A36}")
ZUV_DI_INTERFACE(Vantrel::Core::IUserLogin, "Vantrel.Security.Interfaces.IUserLogin",
                 "{A41C7E25-9B3D-4E80-B6F2-1D5C8A3E7B09}")
ZUV_DI_INTERFACE(Vantrel::Core::IUser, "Vantrel.Security.Interfaces.IUser",
                 "{E9D2B6C1-7F4A-4D35-8C1E-3A6B9F0D2E58}")
