// The data services of the security tables: users (first administrator), groups (the administrative group)
// and the grants of permission keys to groups.
#pragma once
#include <memory>
#include <string>
#include "DataService.Interfaces.h"
#include "Entidades.Security.h"
#include "Platform.Di.Types.h"
#include "Vantrel.Persistence.DataService.h"

namespace Zuv::App {

class TGrupoService : public Vantrel::Persistence::TGenericDataService<Zuv::Model::TGrupo>,
                      public virtual Zuv::Model::IGrupoService {
public:
    using TGenericDataService::TGenericDataService;
    bool ExisteGrupoAdmin() override;
    // The group "ADMIN", "ADMINISTRADORES", administrative, with its digest.
    void CadastrarGrupoAdmin() override;
    std::string GetGrupoAdmin() override;
};

class TUsuarioService : public Vantrel::Persistence::TGenericDataService<Zuv::Model::TUsuario>,
                        public virtual Zuv::Model::IUsuarioService {
public:
    using TGenericDataService::TGenericDataService;
    // The first access: a user in the administrative group (made when none exists), active, not asked to
    // change the password. A name or password with blanks around it is refused (EEditValidationError) before
    // anything is written.
    void CadastrarNovoUsuarioAdmin(const std::string& AUsuario, const std::string& AEmail,
                                   const std::string& AFone, const std::string& ASenha) override;

    std::shared_ptr<Zuv::Model::IGrupoService> GrupoDataService;
};

// The grants of the group permissions window, each written at once in a transaction of its own.
class TPermissoesGrupo {
public:
    TPermissoesGrupo() = delete;
    // Creates the row when the group lacks the key and writes its digest (again, when it existed).
    static void Conceder(const std::string& AGrupo, const std::string& AItem);
    // Removes the row; nothing when the group lacks the key.
    static void Revogar(const std::string& AGrupo, const std::string& AItem);
    static bool Concedida(const std::string& AGrupo, const std::string& AItem);
};

} // namespace Zuv::App

ZUV_DI_CLASS(Zuv::App::TGrupoService, "DataService.Security.TGrupoService")
ZUV_DI_CLASS(Zuv::App::TUsuarioService, "DataService.Security.TUsuarioService")
