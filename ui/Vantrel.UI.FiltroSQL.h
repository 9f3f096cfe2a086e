// The quick-search filter model of the list screens: the fields that may be searched (each with its value
// editor kind), the conditions the user gave, and the conditions as one SQL condition for Firebird. Values
// are rendered by the grid statements' literal writer (quotes doubled, dates and numbers checked); a LIKE
// value is wrapped in "%" inside its literal. No Qt here: the dialog TFFiltroSimples drives this model.
#pragma once
#include <string>
#include <vector>
#include "Vantrel.UI.Grid.Interfaces.h"
#include "Vantrel.UI.Grid.Sql.h"

namespace Zuv::Ui {

enum class TBancoDeDados { bdFirebird };

// The value editor of a search field.
enum class TFiltroEditor { feTexto, feTextoMaiusculo, feData, feInteiro, feCurrency, feCombobox };

struct RFiltroItem {
    std::string Caption;
    std::string FieldName;
    TFiltroEditor Editor = TFiltroEditor::feTexto;
    // Drop-down items: the codes accepted, the descriptions listed and the mask the typed text must match.
    std::vector<std::string> Codigos;
    std::vector<std::string> Descricoes;
    std::string Mascara;
    // Number items: the display format and decimals.
    std::string DisplayFormat;
    int Decimais = 0;

    TGridFieldKind Kind() const;
    // Whether the text matches the drop-down mask (always true for other editors).
    bool AceitaValor(const std::string& AText) const;
};

struct RFiltroCriterio {
    std::size_t Item = 0;
    TOperadorCondicional Operador = TOperadorCondicional::toIgual;
    std::vector<Platform::Rtl::TValue> Valor;
    std::string DisplayText;
};

class TFiltroSQL {
public:
    explicit TFiltroSQL(TBancoDeDados ABd = TBancoDeDados::bdFirebird) : FBancoDeDados(ABd) {}

    void AdicionarItem(const std::string& ACaption, const std::string& AFieldName);
    void AdicionarItemLike(const std::string& ACaption, const std::string& AFieldName);
    void AdicionarItemData(const std::string& ACaption, const std::string& AFieldName);
    void AdicionarItemInteiro(const std::string& ACaption, const std::string& AFieldName);
    void AdicionarItemCurrency(const std::string& ACaption, const std::string& AFieldName);
    // Open-array form: every blank of a code is written "\s" in the mask.
    void AdicionarItemCombobox(const std::string& ACaption, const std::string& AFieldName,
                               std::initializer_list<std::string> ACodigos,
                               std::initializer_list<std::string> ADescricoes);
    // List form: the codes enter the mask as they are.
    void AdicionarItemCombobox(const std::string& ACaption, const std::string& AFieldName,
                               const std::vector<std::string>& ACodigos,
                               const std::vector<std::string>& ADescricoes);

    // Adds or updates the condition of the item named by caption or field name with that comparison. Error
    // 'Item "<x>" não encontrado na lista de itens do FFiltro.' for an unknown item.
    void AdicionarValor(const std::string& AItem, const Platform::Rtl::TValue& AValor,
                        TOperadorCondicional AOperador);
    void AdicionarValor(const std::string& AItem, const std::vector<Platform::Rtl::TValue>& AValores,
                        TOperadorCondicional AOperador);
    void LimparCriterios() { FCriteria.clear(); }
    void LimparItens() {
        FCriteria.clear();
        FItems.clear();
    }

    // The conditions as one SQL condition: field, operator, literal; LIKE values as '%...%'; joined by AND.
    std::string FiltroSQL() const;
    // The conditions as readable text ("Contém" for a LIKE).
    std::string FiltroCaption() const;

    const std::vector<RFiltroItem>& Items() const { return FItems; }
    const std::vector<RFiltroCriterio>& Criteria() const { return FCriteria; }
    void SetCriteria(std::vector<RFiltroCriterio> ACriteria) { FCriteria = std::move(ACriteria); }
    bool ExisteCriterios() const { return !FCriteria.empty(); }
    // The condition of the first item, in item order, that has one; null when none.
    const RFiltroCriterio* FirstItemCriteria() const;
    // The item with that field name, or null.
    const RFiltroItem* ItemPorCampo(const std::string& AFieldName) const;

private:
    RFiltroItem& Add(const std::string& ACaption, const std::string& AFieldName, TFiltroEditor AEditor);
    TBancoDeDados FBancoDeDados;
    std::vector<RFiltroItem> FItems;
    std::vector<RFiltroCriterio> FCriteria;
};

// The search the simple filter dialog applies: the value typed or chosen for the field, as the single
// condition of the list's grid filter (a text search of a text field as LIKE '%value%', the upper-case item
// upper-casing it; any other value as an equality). Clears the view's filters, adds the condition and loads.
// A value the field's drop-down does not accept, or not a number or date where one is due, raises.
RFiltroInfo CondicaoDaPesquisa(TFiltroSQL& AFiltro, const RFiltroItem& AItem,
                               const Platform::Rtl::TValue& AValor);
void AplicarPesquisa(IGridManager& AManager, IGridView& AView, TFiltroSQL& AFiltro, const RFiltroItem& AItem,
                     const Platform::Rtl::TValue& AValor);

} // namespace Zuv::Ui
