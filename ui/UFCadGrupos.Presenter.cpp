// The rules of the group register, free of widgets: one administrative group at most, the row's digest.
#include "UFCadGrupos.Presenter.h"
#include "Entidades.Security.h"
#include "uGlobalConfig.h"

namespace Zuv::Ui {

// Decides whether a group may be saved as administrative and copies the fields to and from the
// group row. The check and the row digest both go through Access(), so they use the same access
// control.
TCadGruposPresenter::TCadGruposPresenter(std::shared_ptr<Zuv::App::IAccessControl> AAccessControl)
    : FAccessControl(std::move(AAccessControl)) {}

// The fallback is looked up at each call, not kept from construction.
std::shared_ptr<Zuv::App::IAccessControl> TCadGruposPresenter::Access() const {
    return FAccessControl ? FAccessControl : Zuv::App::GlobalAccessControl();
}

std::optional<std::string> TCadGruposPresenter::Recusa(const RGrupoCampos& ACampos) const {
    // A group not marked "S" passes without the group manager being asked for.
    if (ACampos.Administrativo != "S")
        return std::nullopt;
    std::shared_ptr<Zuv::App::IGroupManager> groups;
    Access()->GroupManager(groups);
    if (groups && groups->ExisteGrupoADM(ACampos.Grupo))
        return std::string(MensagemAdministrativo);
    return std::nullopt;
}

void TCadGruposPresenter::PreencherObjeto(const RGrupoCampos& ACampos, Zuv::Model::TGrupo& AGrupo) const {
    AGrupo.SetGrupo(ACampos.Grupo);
    AGrupo.SetNome(ACampos.Nome);
    AGrupo.SetAdministrativo(ACampos.Administrativo);
    // Last on purpose: the digest is computed from the values just set in the row, so a setter
    // moved below this line would leave it stale.
    AGrupo.SetHash(Access()->CalcularHashGrupo(AGrupo.Grupo(), AGrupo.Nome(), AGrupo.Administrativo()));
}

RGrupoCampos TCadGruposPresenter::PreencherCampos(const Zuv::Model::TGrupo& AGrupo) {
    return {AGrupo.Grupo(), AGrupo.Nome(), AGrupo.Administrativo()};
}

} // namespace Zuv::Ui
