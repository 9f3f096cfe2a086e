// The rules of the group register, free of widgets: one administrative group at most, and the fields into the
// group row with its digest.
#pragma once
#include <memory>
#include <optional>
#include <string>

namespace Zuv::Model {
class TGrupo;
}
namespace Zuv::App {
class IAccessControl;
}

namespace Zuv::Ui {

struct RGrupoCampos {
    std::string Grupo;
    std::string Nome;
    std::string Administrativo; // "S" or "N"
};

class TCadGruposPresenter {
public:
    static constexpr const char* MensagemAdministrativo =
        "Não é permitido ter mais de 1 (um) grupo do tipo administrativo.";

    // Null: the global access control.
    explicit TCadGruposPresenter(std::shared_ptr<Zuv::App::IAccessControl> AAccessControl = nullptr);
    // The warning that refuses the save: the group is marked administrative while another group (of another
    // code) already is.
    std::optional<std::string> Recusa(const RGrupoCampos& ACampos) const;
    void PreencherObjeto(const RGrupoCampos& ACampos, Zuv::Model::TGrupo& AGrupo) const;
    static RGrupoCampos PreencherCampos(const Zuv::Model::TGrupo& AGrupo);

private:
    std::shared_ptr<Zuv::App::IAccessControl> Access() const;
    std::shared_ptr<Zuv::App::IAccessControl> FAccessControl;
};

} // namespace Zuv::Ui
