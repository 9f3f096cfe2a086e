// The rules of the IPTU slips list, free of widgets: its statement, the filter of a batch or a property, the
// footer counters, the buttons of the current row and the checks of a new due date.
#pragma once
#include <optional>
#include <string>
#include <vector>
#include "UFListaBase.Presenter.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Decimal.h"

namespace Zuv::Ui::Dam {

using Platform::Rtl::TDateTime;
using Platform::Rtl::TDecimal;

class TDAMsIPTUPresenter {
public:
    struct RBotoes {
        bool Visualizar = false, AlterarVencimento = false, Carne = false, Baixar = false;
    };

    // The base statement of the list (one row per IPTU slip), of the batch or the property when one is given
    // (Filtro): the condition is part of the statement, so that no search or filter of the clerk's widens the
    // list beyond them.
    static std::vector<std::string> SqlBase(int id_lote = 0, int id_imovel = 0);
    // The list's fixed filter: the batch when id_lote > 0, else the property when id_imovel > 0; the column
    // and the value, or nothing.
    static std::optional<std::pair<std::string, int>> Filtro(int id_lote, int id_imovel);
    // The status cell's style by the slip's status ("P", "L", "C"); empty keeps the column's own.
    static std::string EstiloStatus(const std::string& AStatus);
    // The quick search's items (Ctrl+L), in the order it lists them.
    static std::vector<Zuv::Ui::RItemFiltroLista> ItensFiltro();
    static RBotoes Botoes(bool ATemLinha, const std::string& AStatus);
    // "DAMs Pagos = 1.234" and its two siblings.
    static std::string Rodape(const char* ARotulo, int AQuantidade);
    // The installment value the due-date dialog starts from: the total of an installment, the value before
    // the discount for the single quota.
    static TDecimal ValorParcela(int AParcelaNum, const TDecimal& AValorTotal, const TDecimal& ABaseCalculo);
    // The checks of the new due date after the dialog; empty when the slip may be replaced.
    static std::string ValidarNovoVencimento(TDateTime ANovo, TDateTime AEmissao, TDateTime AVencimentoAtual,
                                             TDateTime AHoje);
};

} // namespace Zuv::Ui::Dam
