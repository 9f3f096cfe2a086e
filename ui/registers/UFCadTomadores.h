// "Tomadores de Serviços": the service takers on the generic register form, with the address cascade (state,
// city restricted to the state, street and district restricted to the city), the document's caption by kind
// and the values the register stores beside its edits.
#pragma once
#include <optional>
#include "UFCadRegistro.h"
#include "Zuv.Ui.Registers.Endereco.h"

namespace Zuv::Ui::Registers {

class TFCadTomadores : public TFCadRegistro {
    Q_OBJECT
public:
    explicit TFCadTomadores(QWidget* AParent = nullptr, TConexao AConnection = nullptr);
    void PreencherObjeto() override;
    void PreencherCampos() override;
    // The document's caption is read and written as the field "lb_cpf_cnpj".
    std::string Texto(const std::string& ACampo) const override;
    void DefinirTexto(const std::string& ACampo, const std::string& ATexto) override;

private:
    void VincularEndereco();
    RCidadeDoEndereco FCidade;
};

} // namespace Zuv::Ui::Registers
