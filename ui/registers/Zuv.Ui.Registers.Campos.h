// A descriptor-built register named by field ids: the register's one table of control names and kinds
// (TCamposDaTela) gives each descriptor field its control, and the register's rules reach the generic form's
// fields by id through TCamposDoCadastro, so that no control name is written twice and a renamed control is
// one line of the table.
#pragma once
#include <optional>
#include <string>
#include <type_traits>
#include "UFCadRegistro.Presenter.h"
#include "Vantrel.UI.CamposDaTela.h"
#include "Zuv.Ui.Registers.Descritor.h"

namespace Zuv::Ui::Registers {

// A descriptor field of the id: its control's name and kind from the table, its caption and member.
template <class TCampo>
requires std::is_enum_v<TCampo> RCampoDescritor CampoDoCadastro(TCampo ACampo, std::string ARotulo,
                                                                std::string AMembro) {
    const auto& campo = Zuv::Ui::DescricaoDoCampo(ACampo);
    RCampoDescritor c;
    c.Nome = campo.Nome;
    c.Tipo = campo.Controle;
    c.Rotulo = std::move(ARotulo);
    c.Membro = std::move(AMembro);
    return c;
}

// The generic form's presenter and view as a register's rules see them: fields by id.
template <class TCampo>
requires std::is_enum_v<TCampo>
class TCamposDoCadastro {
public:
    explicit TCamposDoCadastro(TCadRegistroPresenter& APresenter) : FP(APresenter) {}

    // The field a step of the generic form names; none for a control of no field.
    static std::optional<TCampo> Campo(const std::string& ANome) {
        return Zuv::Ui::CampoDoNome<TCampo>(ANome);
    }

    std::string Texto(TCampo ACampo) const { return FP.Texto(Zuv::Ui::NomeDoCampo(ACampo)); }
    void DefinirTexto(TCampo ACampo, const std::string& ATexto) {
        FP.View().DefinirTexto(Zuv::Ui::NomeDoCampo(ACampo), ATexto);
    }
    std::string TextoDoRotulo(TCampo ACampo) const {
        return FP.View().TextoDoRotulo(Zuv::Ui::NomeDoCampo(ACampo));
    }
    void DefinirRotulo(TCampo ACampo, const std::string& ATexto) {
        FP.View().DefinirRotulo(Zuv::Ui::NomeDoCampo(ACampo), ATexto);
    }
    void DefinirObrigatorio(TCampo ACampo, bool AObrigatorio) {
        FP.View().DefinirObrigatorio(Zuv::Ui::NomeDoCampo(ACampo), AObrigatorio);
    }
    void Habilitar(TCampo ACampo, bool AHabilitado) {
        FP.View().Habilitar(Zuv::Ui::NomeDoCampo(ACampo), AHabilitado);
    }
    void Focar(TCampo ACampo) { FP.View().Focar(Zuv::Ui::NomeDoCampo(ACampo)); }
    void DefinirMascara(TCampo ACampo, const std::string& AMascara) {
        FP.View().DefinirMascara(Zuv::Ui::NomeDoCampo(ACampo), AMascara);
    }

private:
    TCadRegistroPresenter& FP;
};

} // namespace Zuv::Ui::Registers
