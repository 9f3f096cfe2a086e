// The taxpayer list "Cadastro Econômico" and the property list "Imóveis" on the list frame. Their rules are
// the presenters'.
#pragma once
#include <memory>
#include "UFListaBase.h"
#include "UFListasCadastros.Presenter.h"

namespace Zuv::Ui::Registers {

class TFCadastroEconomico : public Zuv::Ui::TFListaBase {
    Q_OBJECT
public:
    explicit TFCadastroEconomico(QWidget* AParent = nullptr, Zuv::Ui::TcxGridManager* AManager = nullptr);
    TCadastroEconomicoPresenter& Presenter() { return *FPresenter; }

private:
    std::unique_ptr<TCadastroEconomicoPresenter> FPresenter;
};

class TFImoveis : public Zuv::Ui::TFListaBase {
    Q_OBJECT
public:
    explicit TFImoveis(QWidget* AParent = nullptr, Zuv::Ui::TcxGridManager* AManager = nullptr);
    TImoveisPresenter& Presenter() { return *FPresenter; }

private:
    std::unique_ptr<TImoveisPresenter> FPresenter;
};

} // namespace Zuv::Ui::Registers
