// "Busca de Imóveis": the search grid of properties that property lookups open as their popup. It uses only
// the base register form's grid side; its rules are TBuscaImovelPresenter's.
#pragma once
#include "Vantrel.UI.Base.Cadastro.h"

namespace Zuv::Ui::Iptu {

class TFBuscaImovel : public Zuv::Ui::TFVantrelUIBaseCadastro {
    Q_OBJECT
public:
    explicit TFBuscaImovel(
        QWidget* AParent = nullptr,
        std::function<std::shared_ptr<Platform::Db::IDBConnection>()> AConnection = nullptr);
    ~TFBuscaImovel() override;
    std::string NomeClasse() const override { return "TFBuscaImovel"; }
};

} // namespace Zuv::Ui::Iptu
