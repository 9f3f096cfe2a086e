// The rules of the taxpayer list (the economic register) and of the property list, free of widgets: their
// statements, columns, counters and actions on the list frame's descriptor, and what each action opens.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include "UFListaBase.Presenter.h"

namespace Zuv::Ui::Registers {

using Zuv::Ui::TLinhaLista;

// The property list's predicates over the focused row.
bool ImovelPodeAlterar(const TLinhaLista& ALinha);
bool ImovelPodePedirIsencao(const TLinhaLista& ALinha);

// The taxpayers with their situation, formatted number, service, address and last business permit, unordered:
// the taxpayer register form's grid and the economic register list read the same rows.
std::string SqlListaContribuintes();
std::string SqlListaImoveis();

class TCadastroEconomicoPresenter {
public:
    TCadastroEconomicoPresenter(IGridView& AGrid, TcxGridManager& AManager);
    TListaBasePresenter& Lista() { return *FLista; }

    void Novo();
    void Editar();
    void Excluir();

private:
    std::unique_ptr<TListaBasePresenter> FLista;
};

class TImoveisPresenter {
public:
    TImoveisPresenter(IGridView& AGrid, TcxGridManager& AManager);
    TListaBasePresenter& Lista() { return *FLista; }

    // The cancellation dialog: the reason's key chosen, none when it closed otherwise.
    std::function<std::optional<int>()> PedirMotivoCancelamento;
    // The property card and the exemption request in the preview (the document printer's).
    std::function<void(int AIdImovel)> ImprimirBCI, ImprimirIsencao;

    void Novo();
    void Editar();
    void Cancelar();

private:
    std::unique_ptr<TListaBasePresenter> FLista;
};

} // namespace Zuv::Ui::Registers
