// "Receitas Tributárias": the revenue codes on the generic register form, with the budget code's mask, the
// agreement's label and the values the register stores beside its edits.
#pragma once
#include "UFCadRegistro.h"

namespace Zuv::Ui::Registers {

class TFCadReceitas : public TFCadRegistro {
    Q_OBJECT
public:
    explicit TFCadReceitas(QWidget* AParent = nullptr, TConexao AConnection = nullptr);
    void PreencherObjeto() override;
};

} // namespace Zuv::Ui::Registers
