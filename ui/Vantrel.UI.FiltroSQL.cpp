// The quick-search filter model of the list screens: the searchable fields and their one SQL condition.
#include "Vantrel.UI.FiltroSQL.h"
#include <regex>
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Text.h"

namespace Zuv::Ui {

using Platform::Rtl::TValue;

TGridFieldKind RFiltroItem::Kind() const {
    // The kind follows from the editor alone: both text editors and the combo box fall to the
    // default and are treated as text.
    switch (Editor) {
    case TFiltroEditor::feData:
        return TGridFieldKind::Data;
    case TFiltroEditor::feInteiro:
    case TFiltroEditor::feCurrency:
        return TGridFieldKind::Numero;
    default:
        return TGridFieldKind::Texto;
    }
}

bool RFiltroItem::AceitaValor(const std::string& AText) const {
    // Only combo boxes have a closed list of codes; the other editors accept any text here, and
    // CondicaoDaPesquisa passes their values through NormalizarValor.
    if (Editor != TFiltroEditor::feCombobox)
        return true;
    try {
        // The whole text must match one alternative: with the mask "A|B", "A" passes and "AB" does
        // not.
        return std::regex_match(AText, std::regex(Mascara));
    } catch (const std::regex_error&) {
        // A code that is not a valid pattern: the codes themselves are the list.
        for (const auto& c : Codigos)
            if (c == AText)
                return true;
        return false;
    }
}

// The reference points into the FItems vector, so it holds only until the next item is added;
// callers finish setting up the item straight away.
RFiltroItem& TFiltroSQL::Add(const std::string& ACaption, const std::string& AFieldName,
                             TFiltroEditor AEditor) {
    RFiltroItem item;
    item.Caption = ACaption;
    item.FieldName = AFieldName;
    item.Editor = AEditor;
    FItems.push_back(std::move(item));
    return FItems.back();
}

void TFiltroSQL::AdicionarItem(const std::string& ACaption, const std::string& AFieldName) {
    Add(ACaption, AFieldName, TFiltroEditor::feTexto);
}
// Differs from AdicionarItem only in the editor, which makes CondicaoDaPesquisa upper-case the
// typed text before searching; both kinds search by "contains".
void TFiltroSQL::AdicionarItemLike(const std::string& ACaption, const std::string& AFieldName) {
    Add(ACaption, AFieldName, TFiltroEditor::feTextoMaiusculo);
}
void TFiltroSQL::AdicionarItemData(const std::string& ACaption, const std::string& AFieldName) {
    Add(ACaption, AFieldName, TFiltroEditor::feData);
}
void TFiltroSQL::AdicionarItemInteiro(const std::string& ACaption, const std::string& AFieldName) {
    auto& item = Add(ACaption, AFieldName, TFiltroEditor::feInteiro);
    item.DisplayFormat = ",0";
    item.Decimais = 0;
}
void TFiltroSQL::AdicionarItemCurrency(const std::string& ACaption, const std::string& AFieldName) {
    auto& item = Add(ACaption, AFieldName, TFiltroEditor::feCurrency);
    item.DisplayFormat = ",0.00";
    item.Decimais = 2;
}

void TFiltroSQL::AdicionarItemCombobox(const std::string& ACaption, const std::string& AFieldName,
                                       std::initializer_list<std::string> ACodigos,
                                       std::initializer_list<std::string> ADescricoes) {
    auto& item = Add(ACaption, AFieldName, TFiltroEditor::feCombobox);
    item.Codigos.assign(ACodigos);
    item.Descricoes.assign(ADescricoes);
    // The mask joins the codes as alternatives, with each space written as \s: "A" and "B C" give
    // "A|B\sC". The bar is put before every code but the first.
    for (std::size_t i = 0; i < item.Codigos.size(); ++i)
        item.Mascara += (i ? "|" : "") + Platform::Rtl::StringReplaceAll(item.Codigos[i], " ", "\\s");
}

void TFiltroSQL::AdicionarItemCombobox(const std::string& ACaption, const std::string& AFieldName,
                                       const std::vector<std::string>& ACodigos,
                                       const std::vector<std::string>& ADescricoes) {
    auto& item = Add(ACaption, AFieldName, TFiltroEditor::feCombobox);
    item.Codigos = ACodigos;
    item.Descricoes = ADescricoes;
    // Here the codes enter the mask unchanged, spaces included: "1" and "2" give "1|2".
    for (std::size_t i = 0; i < item.Codigos.size(); ++i)
        item.Mascara += (i ? "|" : "") + item.Codigos[i];
}

void TFiltroSQL::AdicionarValor(const std::string& AItem, const TValue& AValor,
                                TOperadorCondicional AOperador) {
    AdicionarValor(AItem, std::vector<TValue>{AValor}, AOperador);
}

// Finds the item by name, then either replaces the values of its criterion with the same operator
// or appends a new one. Different operators on one item live side by side, so a >= and a <= can
// both apply to the same field.
void TFiltroSQL::AdicionarValor(const std::string& AItem, const std::vector<TValue>& AValores,
                                TOperadorCondicional AOperador) {
    // The list's size stands for "not found", since no item can have that index.
    std::size_t index = FItems.size();
    // The name may be a caption or a field name, and the first item that matches either wins, so
    // list order decides between items that share one.
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].Caption == AItem || FItems[i].FieldName == AItem) {
            index = i;
            break;
        }
    if (index == FItems.size())
        throw Platform::Rtl::Exception("Item \"" + AItem + "\" não encontrado na lista de itens do FFiltro.");
    // The text FiltroCaption shows, with several values joined by semicolons: 1 and 5 become
    // "1;5".
    std::string display;
    for (std::size_t i = 0; i < AValores.size(); ++i)
        display += (i ? ";" : "") + AValores[i].AsString();
    // The same comparison on the item again: its value is replaced.
    for (auto& c : FCriteria)
        if (c.Item == index && c.Operador == AOperador) {
            // Values and display text change together, or the caption would describe another
            // condition than the SQL; the criterion keeps its place in the list.
            c.Valor = AValores;
            c.DisplayText = display;
            return;
        }
    // A criterion holds its item's index, not a pointer, so it stays good when FItems grows and
    // moves its elements. Reordering or removing items would make it point at the wrong one.
    FCriteria.push_back({index, AOperador, AValores, display});
}

std::string TFiltroSQL::FiltroSQL() const {
    std::vector<RGridCondition> conditions;
    for (const auto& c : FCriteria) {
        const RFiltroItem& item = FItems.at(c.Item);
        // The condition has its own copy of the values, so the percent signs added below never
        // reach the stored criterion, and calling this again does not wrap them twice.
        RGridCondition cond{RFiltroInfo(item.FieldName, c.Valor, c.Operador), item.Kind()};
        const bool like =
            c.Operador == TOperadorCondicional::toContem || c.Operador == TOperadorCondicional::toNaoContem;
        if (like)
            for (auto& v : cond.Filtro.Valor)
                if (!v.IsNull())
                    v = TValue("%" + v.AsString() + "%");
        conditions.push_back(std::move(cond));
    }
    (void)FBancoDeDados;
    return WhereSQL(conditions);
}

std::string TFiltroSQL::FiltroCaption() const {
    std::string text;
    for (const auto& c : FCriteria) {
        // Equality has no case of its own: it keeps this initial sign through the default branch.
        const char* op = "=";
        switch (c.Operador) {
        case TOperadorCondicional::toDiferente:
            op = "<>";
            break;
        case TOperadorCondicional::toMenor:
            op = "<";
            break;
        case TOperadorCondicional::toMenorIgual:
            op = "<=";
            break;
        case TOperadorCondicional::toMaior:
            op = ">";
            break;
        case TOperadorCondicional::toMaiorIgual:
            op = ">=";
            break;
        case TOperadorCondicional::toContem:
            op = "Contém";
            break;
        case TOperadorCondicional::toNaoContem:
            op = "Não Contém";
            break;
        case TOperadorCondicional::toEntre:
            op = "Entre";
            break;
        case TOperadorCondicional::toNaoEntre:
            op = "Não Entre";
            break;
        case TOperadorCondicional::toIn:
            op = "Em";
            break;
        case TOperadorCondicional::toNotIn:
            op = "Não Em";
            break;
        default:
            break;
        }
        // Criteria are joined by " E " in the order they were added, for example "Nome Contém ANA
        // E Tipo = A".
        text += (text.empty() ? "" : " E ") + FItems.at(c.Item).Caption + " " + op + " " + c.DisplayText;
    }
    return text;
}

// Goes by the order of the items, not by the order in which criteria were added: with criteria on
// item 2 and then item 0, the one on item 0 is returned. The pointer lasts only while FCriteria is
// unchanged; null means there are no criteria.
const RFiltroCriterio* TFiltroSQL::FirstItemCriteria() const {
    for (std::size_t i = 0; i < FItems.size(); ++i)
        for (const auto& c : FCriteria)
            if (c.Item == i)
                return &c;
    return nullptr;
}

// The comparison is exact, letter case included. The pointer is good until an item is added, and
// null when no item has the field.
const RFiltroItem* TFiltroSQL::ItemPorCampo(const std::string& AFieldName) const {
    for (const auto& item : FItems)
        if (item.FieldName == AFieldName)
            return &item;
    return nullptr;
}

// Leaves AFiltro holding just this search and returns the same condition ready for the grid. AItem
// must be one of AFiltro's items, since AdicionarValor looks it up by caption and throws when it
// finds none.
RFiltroInfo CondicaoDaPesquisa(TFiltroSQL& AFiltro, const RFiltroItem& AItem, const TValue& AValor) {
    // A criterion left from an earlier search on an item higher in the list would otherwise be the
    // one FirstItemCriteria returns below. As this comes before the checks, a rejected value
    // leaves the filter without criteria.
    AFiltro.LimparCriterios();
    TValue value = AValor;
    const bool texto =
        AItem.Editor == TFiltroEditor::feTexto || AItem.Editor == TFiltroEditor::feTextoMaiusculo;
    // Only a string is upper-cased; a value of another type goes on as it is.
    if (AItem.Editor == TFiltroEditor::feTextoMaiusculo && value.Type() == Platform::Rtl::TVarType::String)
        value = TValue(Platform::Rtl::UpperCase(value.AsString()));
    if (AItem.Editor == TFiltroEditor::feCombobox && !AItem.AceitaValor(value.AsString()))
        throw Platform::Rtl::EConvertError("Valor inválido para o campo " + AItem.Caption + ": " +
                                           value.AsString());
    // Numbers and dates typed as text are checked before they reach the list's filter.
    value = NormalizarValor(value, AItem.Kind(), AItem.FieldName);
    // Text is searched by "contains", while numbers, dates and codes must be equal.
    AFiltro.AdicionarValor(AItem.Caption, value,
                           texto ? TOperadorCondicional::toContem : TOperadorCondicional::toIgual);
    // Not null here, because the line above has just added a criterion.
    const RFiltroCriterio& first = *AFiltro.FirstItemCriteria();
    RFiltroInfo info(AFiltro.Items().at(first.Item).FieldName, first.Valor, first.Operador);
    // The percent signs go only into the returned condition: typing "ana" in an upper-case field
    // stores "ANA" in the criterion and returns "%ANA%".
    if (first.Operador == TOperadorCondicional::toContem)
        for (auto& v : info.Valor)
            v = TValue("%" + v.AsString() + "%");
    return info;
}

void AplicarPesquisa(IGridManager& AManager, IGridView& AView, TFiltroSQL& AFiltro, const RFiltroItem& AItem,
                     const TValue& AValor) {
    // Worked out before the view is touched: when the value is rejected, the exception leaves the
    // view's present filters and rows as they were.
    const RFiltroInfo info = CondicaoDaPesquisa(AFiltro, AItem, AValor);
    // The old filters go before the new one is added, so searches replace each other instead of
    // narrowing the list further, and the data is loaded once, after both steps.
    AManager.ClearFilters(AView);
    AManager.AddFilter(AView, {info});
    AManager.CarregarDados(AView);
}

} // namespace Zuv::Ui
