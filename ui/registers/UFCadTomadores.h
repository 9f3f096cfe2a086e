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

private:
    void VincularEndereco();
    RCidadeDoEndereco FCidade;
};

} // namespace Zuv::Ui::Registers
