// The grid of a slip's revenue lines: the data grid over the screen's lines, with their footer totals.
#include "UFCadDAM.Grade.h"
#include <QHeaderView>
#include <QTableView>
#include "Platform.Report.Format.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Text.h"
#include "UFCadDAM.Presenter.h"

namespace Zuv::Ui::Dam {

using Platform::Rtl::TValue;
using Platform::Widgets::TGridValueKind;

namespace {

// The lines in memory, handed to the grid at once.
class TFonteLinhas : public Platform::Widgets::IGridRowSource {
public:
    // Takes its own copy of the rows, so the grid's reading does not depend on what later happens
    // to the list it was built from.
    explicit TFonteLinhas(std::vector<std::vector<TValue>> ALinhas) : FLinhas(std::move(ALinhas)) {}
    // Appends up to ACount rows from where the previous call stopped and returns whether rows
    // remain. With 5 lines and ACount 3, the first call gives 3 rows and true, the second 2 rows
    // and false; with no lines it gives false at once.
    bool Fetch(int ACount, std::vector<std::vector<TValue>>& AOut) override {
        for (int i = 0; i < ACount && FProxima < FLinhas.size(); ++i)
            AOut.push_back(FLinhas[FProxima++]);
        return FProxima < FLinhas.size();
    }

private:
    std::vector<std::vector<TValue>> FLinhas;
    // Index of the next row to hand over. It only moves forward, which is why Mostrar builds a new
    // source each time instead of reusing one.
    std::size_t FProxima = 0;
};

// The footer's own format: counts "#,0"; other totals in the column's display format, else "#,0.##########".
std::string TextoSumario(Zuv::Ui::TSummaryKind AKind, const TValue& AValor, const std::string& AFormato) {
    using K = Zuv::Ui::TSummaryKind;
    std::string prefixo;
    switch (AKind) {
    case K::skSum:
        prefixo = "SOMA = ";
        break;
    case K::skMin:
        prefixo = "MIN = ";
        break;
    case K::skMax:
        prefixo = "MAX = ";
        break;
    case K::skCount:
        prefixo = "QTD = ";
        break;
    case K::skAverage:
        prefixo = "MED = ";
        break;
    case K::skNone:
        return {};
    }
    // Without a value only the prefix is shown, since there is no number to format.
    if (AValor.IsNull())
        return prefixo;
    // A count ignores the column's format, so that counting over "valor" does not write the number
    // of lines as money.
    const std::string formato = AKind == K::skCount ? "#,0" : AFormato.empty() ? "#,0.##########" : AFormato;
    return prefixo + Platform::Rtl::FormatFloat(formato, AValor.AsDecimal());
}

// ShowSummaries skips skNone before calling this, so the default branch stands for skCount.
Platform::Widgets::TGridSummaryKind DoGrid(Zuv::Ui::TSummaryKind AKind) {
    using K = Zuv::Ui::TSummaryKind;
    using G = Platform::Widgets::TGridSummaryKind;
    switch (AKind) {
    case K::skSum:
        return G::Sum;
    case K::skMin:
        return G::Min;
    case K::skMax:
        return G::Max;
    case K::skAverage:
        return G::Average;
    default:
        return G::Count;
    }
}

} // namespace

TGradeImpostos::TGradeImpostos(const QString& ANome, const std::string& AChave, QWidget* AParent)
    : TDataGrid(AParent), FChave(AChave) {
    setObjectName(ANome);
    using C = Platform::Widgets::TGridColumn;
    // The order here is the order in which Mostrar fills each row. FieldValue, Locate and
    // ShowSummaries use a column's index straight into FLinhas, so a column added or moved here
    // must be added or moved there too.
    SetColumns({C{"codigo_receita", QStringLiteral("CÓDIGO"), TGridValueKind::Text},
                C{"descricao", QStringLiteral("DESCRIÇÃO"), TGridValueKind::Text},
                C{"base_calculo_descricao", QStringLiteral("BASE DE CÁLCULO"), TGridValueKind::Text},
                C{"referencia_descricao", QStringLiteral("REFERÊNCIA"), TGridValueKind::Text},
                C{"valor", QStringLiteral("VALOR"), TGridValueKind::Number, true,
                  Platform::Widgets::TGridDisplayMask::None, "R$ ,0.00"}});
    SetNavigatorVisible(false);
    // The lines keep the order in which they were added: the header does not sort them.
    Table().horizontalHeader()->setSectionsClickable(false);
    // Section 1 is "descricao"; the number must follow if the columns are reordered.
    Table().horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // The handlers are looked up when the event happens, so they may be assigned after
    // construction. Each is tested first because calling an empty std::function throws.
    OnDoubleClick = [this] {
        if (OnDblClick)
            OnDblClick();
    };
    OnEnter = OnDoubleClick;
    OnCurrentChanged = [this] {
        if (FAfterScroll)
            FAfterScroll();
    };
    Mostrar({});
}

// Leaves the grid manager before the view is destroyed. The check covers a grid that was not
// registered, or was already taken off.
TGradeImpostos::~TGradeImpostos() {
    auto& gerente = Zuv::Ui::cxGridManager();
    if (gerente.IsRegistered(*this))
        gerente.UnRegisterView(*this);
}

void TGradeImpostos::Mostrar(const std::vector<RLinhaImposto>& ALinhas) {
    // Read before the rows are replaced, so that the user's position can be put back afterwards.
    const int atual = CurrentRow();
    FLinhas.clear();
    // The receipt code is stored already masked, so FieldValue returns it, and Locate compares it,
    // with its dots.
    for (const auto& l : ALinhas)
        FLinhas.push_back({TValue(Platform::Report::FormatMaskText("LLLL\\.LL\\.LL;0;_", l.codigo_receita)),
                           TValue(l.descricao), TValue(l.base_calculo_descricao),
                           TValue(l.referencia_descricao), TValue(l.valor)});
    SetSource(std::make_unique<TFonteLinhas>(FLinhas));
    // The old position is limited to the last line: with row 4 current among 5 lines, a list of 4
    // puts the user on row 3.
    if (atual > 0)
        SetCurrentRow(std::min(atual, Linhas() - 1));
    // Repeats the last requested summaries over the new lines. It has to come before BestFit,
    // which counts the footer text in the width.
    ShowSummaries(FSumarios, {});
    // Every column but the description (which takes the rest) as wide as its caption, its lines and its
    // total.
    for (int c = 0; c < Model().columnCount(); ++c)
        if (c != ColumnIndex("descricao"))
            BestFit(c);
}

// ALinha is a position on the screen, turned into the model's row by DisplayIndex. An unknown
// field or a row out of range gives an empty text.
QString TGradeImpostos::Texto(int ALinha, const std::string& ACampo) const {
    const int c = ColumnIndex(ACampo);
    if (c < 0 || ALinha < 0 || ALinha >= Linhas())
        return {};
    return Model().CellText(Model().DisplayIndex(ALinha), c);
}

// Gives the stored value of the current line, not its displayed text; null when there is no
// current line or the field is unknown.
TValue TGradeImpostos::FieldValue(const std::string& AColumn) const {
    const int c = ColumnIndex(AColumn);
    const int r = CurrentRow();
    if (c < 0 || r < 0 || r >= Linhas())
        return {};
    return FLinhas[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
}

// Compares as text without regard to case and selects the first match. Null cells do not match,
// and when nothing is found the current row stays where it was.
bool TGradeImpostos::Locate(const std::string& AColumn, const TValue& AValue) {
    const int c = ColumnIndex(AColumn);
    if (c < 0)
        return false;
    for (int r = 0; r < Linhas(); ++r) {
        const TValue& v = FLinhas[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
        if (!v.IsNull() &&
            Platform::Rtl::UpperCase(v.AsString()) == Platform::Rtl::UpperCase(AValue.AsString())) {
            SetCurrentRow(r);
            return true;
        }
    }
    return false;
}

void TGradeImpostos::SetFocus() {
    Table().setFocus();
}
bool TGradeImpostos::Focused() const {
    return Table().hasFocus();
}

void TGradeImpostos::SetFocusedColumn(const std::string& AFieldName) {
    TDataGrid::SetFocusedColumn(ColumnIndex(AFieldName));
}

std::string TGradeImpostos::FocusedColumn() const {
    const int c = TDataGrid::FocusedColumn();
    return c < 0 ? std::string() : Model().Columns()[static_cast<std::size_t>(c)].FieldName;
}

// Only number columns are reported as Numero; any other kind goes to the manager as text.
std::vector<Zuv::Ui::RGridColumnInfo> TGradeImpostos::GridColumns() const {
    std::vector<Zuv::Ui::RGridColumnInfo> colunas;
    for (const auto& c : Model().Columns())
        colunas.push_back({c.FieldName, c.Caption.toStdString(),
                           c.Kind == TGridValueKind::Number ? Zuv::Ui::TGridFieldKind::Numero
                                                            : Zuv::Ui::TGridFieldKind::Texto,
                           c.Mask, c.DisplayFormat, c.Alignment});
    return colunas;
}

void TGradeImpostos::SetColumnCaption(const std::string& AFieldName, const std::string& ACaption) {
    if (const int c = ColumnIndex(AFieldName); c >= 0)
        Model().SetCaption(c, QString::fromStdString(ACaption));
}

void TGradeImpostos::ShowSummaries(const std::vector<Zuv::Ui::RSummaryInfo>& AItems,
                                   const std::vector<TValue>& AValues) {
    // Kept so that Mostrar can redo the totals when the lines change. Mostrar passes this same
    // field as AItems, in which case the assignment changes nothing.
    FSumarios = AItems;
    // Old texts must go first, because the loop below appends to whatever a column's footer
    // already holds.
    for (int c = 0; c < Model().columnCount(); ++c)
        SetFooterText(c, {});
    for (std::size_t i = 0; i < AItems.size(); ++i) {
        const int c = ColumnIndex(AItems[i].FieldName);
        if (c < 0 || AItems[i].Kind == Zuv::Ui::TSummaryKind::skNone)
            continue;
        TValue valor;
        // Values match items by position; an item beyond the end of AValues is worked out from the
        // lines.
        if (i < AValues.size()) {
            valor = AValues[i];
        } else {
            // Pointers into FLinhas avoid copying the cells; they are used only within this pass.
            std::vector<const TValue*> valores;
            for (const auto& linha : FLinhas)
                valores.push_back(&linha[static_cast<std::size_t>(c)]);
            valor = Platform::Widgets::GridSummaryValue(DoGrid(AItems[i].Kind), valores);
            // No line: the sum is nothing to pay.
            if (valor.IsNull() && AItems[i].Kind == Zuv::Ui::TSummaryKind::skSum)
                valor = TValue(Platform::Rtl::TDecimal(0));
        }
        const QString texto = QString::fromStdString(TextoSumario(
            AItems[i].Kind, valor, Model().Columns()[static_cast<std::size_t>(c)].DisplayFormat));
        // Several summaries on one column share its footer, joined by " | " in the order of
        // AItems.
        const QString antes = FooterText(c);
        SetFooterText(c, antes.isEmpty() ? texto : antes + QStringLiteral(" | ") + texto);
    }
}

} // namespace Zuv::Ui::Dam

#include "moc_UFCadDAM.Grade.cpp"
