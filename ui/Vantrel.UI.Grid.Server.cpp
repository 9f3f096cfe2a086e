// The server-mode grid view: the data grid over an SQL cursor read in blocks, with its column menu.
#include "Vantrel.UI.Grid.Server.h"
#include <algorithm>
#include <map>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QHeaderView>
#include <QTableView>
#include "Entidades.Zuv.h"
#include "Platform.Db.Query.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Widgets.GridBands.h"
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Text.h"
#include "app/UFuncoes.h"
#include "UFuncoes.Imagem.h"
#include "Vantrel.UI.Grid.FilterBuilder.h"
#include "uApplicationConfig.h"
#include "uDMControles.h"
#include "uGlobalConfig.h"
#include "uInstallationSettings.h"

namespace Zuv::Ui {

using Platform::Rtl::TValue;
using Platform::Widgets::TGridValueKind;

namespace {

// A kind without a case here, Texto included, becomes Text, so a field kind added later shows as
// plain text until it gets its own case.
TGridValueKind ToWidgetKind(TGridFieldKind AKind) {
    switch (AKind) {
    case TGridFieldKind::Numero:
        return TGridValueKind::Number;
    case TGridFieldKind::Data:
        return TGridValueKind::Date;
    case TGridFieldKind::DataHora:
        return TGridValueKind::DateTime;
    default:
        return TGridValueKind::Text;
    }
}

// The way back from ToWidgetKind: GridColumns and SetCaption use it to learn a field kind from the
// live columns when the screen's table does not give one.
TGridFieldKind ToFieldKind(TGridValueKind AKind) {
    switch (AKind) {
    case TGridValueKind::Number:
        return TGridFieldKind::Numero;
    case TGridValueKind::Date:
        return TGridFieldKind::Data;
    case TGridValueKind::DateTime:
        return TGridFieldKind::DataHora;
    default:
        return TGridFieldKind::Texto;
    }
}

// The grid's column of a column the screen defines.
Platform::Widgets::TGridColumn WidgetColumn(const RGridColumnInfo& AColumn) {
    // The band is not carried over, because the grid's column has no place for it here;
    // DefineColumns builds the band row from the same table.
    Platform::Widgets::TGridColumn c;
    c.FieldName = AColumn.FieldName;
    c.Caption = QString::fromStdString(AColumn.Caption);
    c.Kind = ToWidgetKind(AColumn.Kind);
    c.Mask = AColumn.Mask;
    c.DisplayFormat = AColumn.DisplayFormat;
    c.Alignment = AColumn.Alignment;
    c.LongCaption = QString::fromStdString(AColumn.LongCaption);
    c.Customizable = AColumn.Customizable;
    // The two sides say the opposite: the screen's table marks hidden columns, the grid marks
    // visible ones.
    c.Visible = !AColumn.Hidden;
    c.HeaderAlignment = AColumn.HeaderAlignment;
    return c;
}

// Used for result fields the screen did not define. Numbers of whatever width share one kind,
// which is also what lets the column menu offer sum, minimum, maximum and average on them;
// unlisted types are read as text.
TGridFieldKind KindOfField(Platform::Db::TFieldType AType) {
    using T = Platform::Db::TFieldType;
    switch (AType) {
    case T::Integer:
    case T::Int64:
    case T::Decimal:
    case T::Double:
        return TGridFieldKind::Numero;
    case T::Date:
        return TGridFieldKind::Data;
    case T::DateTime:
        return TGridFieldKind::DataHora;
    default:
        return TGridFieldKind::Texto;
    }
}

// The rows of an open query, read forward in the grid's blocks; the grid's columns pick their fields by name.
class TQueryRowSource : public Platform::Widgets::IGridRowSource {
public:
    // AMap has one entry per grid column, in the grid's order: the index of the result field that
    // fills it, or -1 when the result has no such field. The source owns the query, so the cursor
    // lives exactly as long as the source does.
    TQueryRowSource(std::unique_ptr<Platform::Db::IDBQuery> AQuery, std::vector<int> AMap)
        : FQuery(std::move(AQuery)), FMap(std::move(AMap)) {}
    // Appends up to ACount rows to AOut and returns whether more remain. With ACount 3 and two
    // rows left it appends two and returns false; with ACount 0 it appends nothing and still tells
    // whether the cursor is at its end.
    bool Fetch(int ACount, std::vector<std::vector<TValue>>& AOut) override {
        auto& fields = FQuery->Fields();
        while (ACount-- > 0 && !FQuery->Eof()) {
            std::vector<TValue> row;
            row.reserve(FMap.size());
            // A column without a result field gets a null value rather than being skipped, so a
            // row has as many cells as the grid has columns and can be indexed by column number.
            for (int f : FMap)
                row.push_back(f >= 0 ? fields[f].Value() : TValue());
            AOut.push_back(std::move(row));
            // The values must be copied into the row before this step, since moving on replaces
            // the current record they are read from.
            FQuery->Next();
        }
        return !FQuery->Eof();
    }

private:
    std::unique_ptr<Platform::Db::IDBQuery> FQuery;
    std::vector<int> FMap;
};

// Rows the screen holds, read as a source.
class TMemoryRowSource : public Platform::Widgets::IGridRowSource {
public:
    // The rows must already have their cells in the order of the grid's columns: unlike the
    // query's source, this one has no map and hands them over as they are.
    explicit TMemoryRowSource(std::vector<std::vector<TValue>> ARows) : FRows(std::move(ARows)) {}
    // Follows the same contract as the query's source. The rows are moved out rather than copied,
    // so the source can be read through once and cannot be rewound.
    bool Fetch(int ACount, std::vector<std::vector<TValue>>& AOut) override {
        while (ACount-- > 0 && FNext < FRows.size())
            AOut.push_back(std::move(FRows[FNext++]));
        return FNext < FRows.size();
    }

private:
    std::vector<std::vector<TValue>> FRows;
    std::size_t FNext = 0;
};

// Writes 14 digits in the CNPJ's usual form: "12345678000195" is cut into 12, 345, 678, 0001 and
// 95 and becomes "12.345.678/0001-95". A text of another length, such as an empty one or one
// already punctuated, comes back unchanged.
std::string FormatarCNPJ(const std::string& ADigits) {
    if (ADigits.size() != 14)
        return ADigits;
    return ADigits.substr(0, 2) + "." + ADigits.substr(2, 3) + "." + ADigits.substr(5, 3) + "/" +
           ADigits.substr(8, 4) + "-" + ADigits.substr(12, 2);
}

// A total written in the footer's format: counts "#,0"; other totals in the column's own money format, else
// "#,0.##########".
QString SummaryValueText(TSummaryKind AKind, const TValue& AValue, Platform::Widgets::TGridDisplayMask AMask,
                         const std::string& AFormat) {
    using Platform::Rtl::TVarType;
    // A column's own number format writes its totals too ("#,0.00"); a digit pattern or a date format does
    // not.
    const bool formatoNumero = !AFormat.empty() && !Platform::Widgets::IsDigitPattern(AFormat) &&
                               AFormat.find_first_of("0#") != std::string::npos;
    // The order of the tests decides. A count ignores the column's format, because it numbers
    // rows, not money; then comes the column's own number format, then the mask. "dd/mm/yyyy"
    // holds neither 0 nor #, so it fails the test above and the choice falls to the mask. The
    // pointer may refer into AFormat, so it must not outlive this call.
    const char* pattern = AKind == TSummaryKind::skCount                          ? "#,0"
                          : formatoNumero                                         ? AFormat.c_str()
                          : AMask == Platform::Widgets::TGridDisplayMask::Moeda   ? "###,###,##0.00"
                          : AMask == Platform::Widgets::TGridDisplayMask::Inteiro ? "#,0"
                                                                                  : "#,0.##########";
    // The value's own type chooses the branch, not the column's kind. Whole and decimal totals go
    // through AsDecimal and so avoid a detour over floating point; the smallest date or text of a
    // column, or a total not yet known, is written as plain text by the last branch.
    switch (AValue.Type()) {
    case TVarType::Integer:
    case TVarType::Int64:
    case TVarType::Decimal:
        return QString::fromStdString(Platform::Rtl::FormatFloat(pattern, AValue.AsDecimal()));
    case TVarType::Double:
        return QString::fromStdString(Platform::Rtl::FormatFloat(pattern, AValue.AsDouble()));
    default:
        return Platform::Widgets::TGridModel::DisplayText(AValue, TGridValueKind::Text);
    }
}

// Puts the kind's label before the formatted total, for the footer and the group footers alike.
// Several totals of one column stand side by side in one footer cell, and the label is what tells
// them apart.
QString SummaryText(TSummaryKind AKind, const TValue& AValue,
                    Platform::Widgets::TGridDisplayMask AMask = Platform::Widgets::TGridDisplayMask::None,
                    const std::string& AFormat = {}) {
    QString prefix;
    switch (AKind) {
    case TSummaryKind::skSum:
        prefix = QStringLiteral("SOMA = ");
        break;
    case TSummaryKind::skMin:
        prefix = QStringLiteral("MIN = ");
        break;
    case TSummaryKind::skMax:
        prefix = QStringLiteral("MAX = ");
        break;
    case TSummaryKind::skCount:
        prefix = QStringLiteral("QTD = ");
        break;
    case TSummaryKind::skAverage:
        prefix = QStringLiteral("MED = ");
        break;
    case TSummaryKind::skNone:
        break;
    }
    return prefix + SummaryValueText(AKind, AValue, AMask, AFormat);
}

} // namespace

// With a logo the CNPJ line starts with one space; the caller must therefore know whether an image
// will really be printed before it asks for these lines.
std::vector<std::string> LinhasCabecalhoEsquerda(const RCabecalhoImpressao& A, bool AComLogo) {
    return {"EMPRESA: " + A.Empresa, std::string(AComLogo ? " " : "") + "CNPJ: " + FormatarCNPJ(A.CNPJ)};
}

// Looks at the content, since the logo comes as bare bytes without a file name: a JPEG starts with
// FF D8 FF. Fewer than four bytes, an empty logo among them, give false before a byte is read.
bool EhJPEG(const std::vector<unsigned char>& ABytes) {
    return ABytes.size() > 3 && ABytes[0] == 0xFF && ABytes[1] == 0xD8 && ABytes[2] == 0xFF;
}

// Used when the screen sets no CabecalhoImpressao. Parameters, logo and user are taken one by one
// where present, so a missing one leaves its own fields empty and the print goes on.
RCabecalhoImpressao CabecalhoPadrao() {
    RCabecalhoImpressao cab;
    if (auto parametros = Zuv::App::GlobalParametros()) {
        cab.Empresa = parametros->Nome();
        cab.CNPJ = parametros->Cnpj();
    }
    if (auto logo = Zuv::App::GlobalConfig().Logomarca1())
        cab.Logo.assign(logo->Data.begin(), logo->Data.end());
    if (auto user = Zuv::App::GlobalUsuarioLogado())
        cab.Usuario = user->getUsuario();
    // The quoted word is literal text in the format, so its letters are not read as date parts;
    // "nn" stands for the minutes, as "mm" is the month.
    cab.ImpressoEm =
        Platform::Rtl::FormatDateTime("dd/mm/yyyy \"às\" hh:nn:ss", Zuv::App::TFuncoes::getDataHoraCliente());
    Zuv::App::TApplicationConfig config;
    cab.RodapeEsquerda = config.SistemaDescricao() + " - versão " + config.SistemaVersao();
    try {
        cab.RodapeDireita = Zuv::App::TInstallationSettings::Instance()->EnderecoWebFornecedor();
    } catch (const std::exception&) {
        // Without the installation's file the footer's right side stays empty.
    }
    return cab;
}

// The page line must stay last: CabecalhoHtml drops the last line because it cannot number pages.
// The texts in square brackets are placeholders, left as they are here.
std::vector<std::string> LinhasCabecalhoDireita(const RCabecalhoImpressao& A) {
    return {"Usuário: " + A.Usuario, "Impresso em: " + A.ImpressoEm, "Página: [Page #] de [Total Pages]"};
}

namespace {

// Looks a style up by its name in the shared controls module. A name that is not there gives the
// fallback, so a style missing from the module costs its own look and nothing else.
Platform::Widgets::TGridCellStyle StyleOf(const char* AName, Platform::Widgets::TGridCellStyle AFallback) {
    const RGridStyle* style = dmControles().Style(AName);
    if (!style)
        return AFallback;
    return {style->Fill, style->Text, style->Bold};
}

// The style rules of the shared controls module.
Platform::Widgets::RGridStyles Estilos() {
    // The set starts with the grid's built-in styles, and each assignment passes the present value
    // as its own fallback, so a style the module does not define keeps the grid's default.
    Platform::Widgets::RGridStyles s;
    s.FilterRowEditing = StyleOf("stFilterRowEditing", s.FilterRowEditing);
    s.RowSelected = StyleOf("stRowSelected", s.RowSelected);
    s.HeaderSorted = StyleOf("stHeaderSorted", s.HeaderSorted);
    s.Footer = StyleOf("stFooter", s.Footer);
    s.GroupFooter = StyleOf("stGroupFooter", s.GroupFooter);
    s.FooterSummary = StyleOf("stFooterSummary", s.FooterSummary);
    s.GroupFooterSummary = StyleOf("stGroupFooterSummary", s.GroupFooterSummary);
    s.GroupByBox = StyleOf("stGroupByBox", s.GroupByBox);
    s.Content = StyleOf("stContent", s.Content);
    s.ContentOdd = StyleOf("stContentOdd", s.ContentOdd);
    s.Header = StyleOf("stHeader", s.Header);
    s.FilterBox = StyleOf("stFilterBox", s.FilterBox);
    s.FilterRowInfoText = StyleOf("stFilterRowInfoText", s.FilterRowInfoText);
    s.IncSearch = StyleOf("stIncSearch", s.IncSearch);
    s.BandHeader = StyleOf("stBandHeader", s.BandHeader);
    return s;
}

// skNone has no counterpart in the grid and would come out as Count, so callers must leave such
// items out first, as ApplyGroupSummaries and ShowSummaries do.
Platform::Widgets::TGridSummaryKind ToGridSummary(TSummaryKind AKind) {
    using K = Platform::Widgets::TGridSummaryKind;
    switch (AKind) {
    case TSummaryKind::skSum:
        return K::Sum;
    case TSummaryKind::skMin:
        return K::Min;
    case TSummaryKind::skMax:
        return K::Max;
    case TSummaryKind::skAverage:
        return K::Average;
    default:
        return K::Count;
    }
}

// Needed for the group footers, whose totals arrive with the grid's kind, while SummaryText takes
// the manager's.
TSummaryKind FromGridSummary(Platform::Widgets::TGridSummaryKind AKind) {
    using K = Platform::Widgets::TGridSummaryKind;
    switch (AKind) {
    case K::Sum:
        return TSummaryKind::skSum;
    case K::Min:
        return TSummaryKind::skMin;
    case K::Max:
        return TSummaryKind::skMax;
    case K::Average:
        return TSummaryKind::skAverage;
    case K::Count:
        break;
    }
    return TSummaryKind::skCount;
}

} // namespace

// ADesignSQL is kept as text and runs at the first Reopen if no Open came before. A null manager
// means the process's shared one. The view does not register itself: until the screen does so, the
// grid works without the manager's filters, totals and grouping menu.
TServerGridView::TServerGridView(const QString& AName, std::string ADesignSQL,
                                 TConnectionProvider AConnection, TcxGridManager* AManager, QWidget* AParent)
    : TDataGrid(AParent), FQueryText(std::move(ADesignSQL)), FConnection(std::move(AConnection)),
      FManager(AManager ? AManager : &cxGridManager()) {
    setObjectName(AName);
    FViewKey.Definir(AName.toStdString());
    // The provider is asked at each run rather than here, so the view can be built before the
    // database connection exists.
    if (!FConnection)
        FConnection = [] { return Zuv::App::GlobalDBConnection(); };
    SetStyles(Estilos());
    WireGrid();
}

// The manager keeps a plain pointer to a registered view. Without this step that pointer would
// outlive the view, and a later call on the manager could reach freed memory.
TServerGridView::~TServerGridView() {
    if (FManager->IsRegistered(*this))
        FManager->UnRegisterView(*this);
}

// Connects the grid's callbacks, which speak in column numbers, with the manager's events and the
// screen's handlers, which speak in field names. FEvents is read when a callback fires, not now,
// so handlers set after construction are used; an empty one is skipped.
void TServerGridView::WireGrid() {
    OnSortingChanged = [this](const std::vector<std::pair<int, bool>>& ASorted) {
        std::vector<RSortedColumn> sorted;
        // The column number holds just for the present set of columns, and Run may replace that
        // set. The manager therefore gets the field name, which stays valid.
        for (const auto& [c, desc] : ASorted)
            sorted.push_back({Model().Columns()[static_cast<std::size_t>(c)].FieldName, desc});
        if (FEvents.OnSortingChanged)
            FEvents.OnSortingChanged(sorted);
    };
    OnFilterChanged = [this](const std::vector<Platform::Widgets::RGridFilterCell>& ACells) {
        std::vector<RFiltroInfo> filtros;
        for (const auto& cell : ACells) {
            using P = Platform::Widgets::TGridFilterOp;
            using O = TOperadorCondicional;
            // The start value equals the first case and keeps the operator defined should the grid
            // send one that is not listed.
            O op = O::toIgual;
            switch (cell.Op) {
            case P::Equal:
                op = O::toIgual;
                break;
            case P::NotEqual:
                op = O::toDiferente;
                break;
            case P::Less:
                op = O::toMenor;
                break;
            case P::LessEqual:
                op = O::toMenorIgual;
                break;
            case P::Greater:
                op = O::toMaior;
                break;
            case P::GreaterEqual:
                op = O::toMaiorIgual;
                break;
            case P::Like:
                op = O::toContem;
                break;
            }
            // The value goes on as the text the clerk typed. Turning it into a number or date is
            // left to the receiver, which knows the column's kind through GridColumns.
            filtros.emplace_back(Model().Columns()[static_cast<std::size_t>(cell.Column)].FieldName,
                                 TValue(cell.Text), op);
        }
        if (FEvents.OnFilterChanged)
            FEvents.OnFilterChanged(filtros);
    };
    OnValueList = [this](int AColumn) {
        std::vector<TValue> values;
        if (FEvents.OnGetValueList)
            FEvents.OnGetValueList(Model().Columns()[static_cast<std::size_t>(AColumn)].FieldName, values);
        return values;
    };
    // The menu is filled each time it opens, so its check marks and its fix or release entries
    // show the state of that moment.
    OnColumnMenu = [this](QMenu& AMenu, int AColumn) { FillColumnMenu(AMenu, AColumn); };
    OnDoubleClick = [this] {
        if (OnDblClick)
            OnDblClick();
    };
    OnEnter = [this] {
        if (OnDblClick)
            OnDblClick();
    };
    OnCurrentChanged = [this] {
        if (FAfterScroll)
            FAfterScroll();
    };
    // The column numbers passed in are ignored: NotifyGrouping reads the grouping again and passes
    // it on as field names.
    OnGroupingChanged = [this](const std::vector<int>&) { NotifyGrouping(); };
    OnGroupByColumn = [this](int AColumn) {
        // Stricter than AgruparPor: the header gesture needs a registered view, while AgruparPor
        // called from code also groups an unregistered one.
        const bool allowed =
            FManager->IsRegistered(*this) &&
            (FManager->DefaultOptions(*this) || !FManager->Options(*this).Has(TViewOption::voGroupDisabled));
        if (allowed)
            AgruparPor(Model().Columns()[static_cast<std::size_t>(AColumn)].FieldName);
    };
    OnFilterButton = [this] { AbrirConstrutorFiltros(); };
    // The filter box's button clears the view's filter, the filter row's texts with it, and reloads.
    OnFilterBoxClear = [this] {
        if (!FManager->IsRegistered(*this))
            return;
        // The typed texts and the manager's conditions are two separate states. Both must be
        // cleared before the load, or the filter row would show a filter that the statement no
        // longer has.
        ClearFilterTexts();
        FManager->ClearFilters(*this);
        FManager->CarregarDados(*this);
    };
    // The group footers get their texts through the same function as the footer, so a column's
    // totals read alike in both places.
    Model().SummaryText = [this](const Platform::Widgets::RGridSummary& ASummary, const TValue& AValue) {
        const auto& column = Model().Columns()[static_cast<std::size_t>(ASummary.Column)];
        return SummaryText(FromGridSummary(ASummary.Kind), AValue, column.Mask, column.DisplayFormat);
    };
    // Rows with a negative number do not reach the screen's handler, which can therefore use ARow
    // as an index without a test of its own.
    Model().OnGetContentStyle = [this](int ARow, int AColumn, Platform::Widgets::TGridCellStyle& AStyle) {
        if (OnGetContentStyle && ARow >= 0)
            OnGetContentStyle(Model().Columns()[static_cast<std::size_t>(AColumn)].FieldName, ARow, AStyle);
    };
    // Printing is routed to Imprimir so that the page carries the company's header and footer.
    SetPrintHandler([this] { Imprimir(); });
}

// Replaces the whole column table: the table for later runs, the live columns and the bands.
// Hidden marks and captions go back to what AColumns says, so changes the clerk made to the live
// columns are lost here; the next load keeps them.
void TServerGridView::DefineColumns(std::vector<RGridColumnInfo> AColumns) {
    FDefined = std::move(AColumns);
    std::vector<Platform::Widgets::TGridColumn> columns;
    for (const auto& c : FDefined)
        columns.push_back(WidgetColumn(c));
    SetColumns(std::move(columns));
    // A new table needs new widths, so the next Run fits the columns once more.
    FFitted = false;
    // The band row: each run of consecutive columns of one band under one caption.
    std::vector<Platform::Widgets::TGridBand> bands;
    // For the bands A, A, none, A this gives two bands: A with the first two fields and A again
    // with the fourth. A band opens at the first column or when the name differs from the column
    // before, so there is a last band to add to whenever bands.back() is reached.
    for (std::size_t i = 0; i < FDefined.size(); ++i) {
        const auto& c = FDefined[i];
        if (c.Band.empty())
            continue;
        if (i == 0 || FDefined[i - 1].Band != c.Band)
            bands.push_back({QString::fromStdString(c.Band), {}});
        bands.back().Fields.push_back(c.FieldName);
    }
    // The band row is created the first time a band is needed and kept from then on. Once it
    // exists it is also handed an empty list, which is how bands disappear when a later table has
    // none.
    if (!bands.empty() && !FBandas)
        FBandas = new Platform::Widgets::TGridBands(*this);
    if (FBandas)
        FBandas->SetBands(std::move(bands));
}

// Sets caption and mask of a defined column, or adds the column when the table lacks it. The first
// caption given to a view without a table creates one, and from then on Run treats the result's
// other fields as hidden fields the screen reads.
void TServerGridView::SetCaption(const std::string& AFieldName, const QString& ACaption,
                                 Platform::Widgets::TGridDisplayMask AMask) {
    const std::string wanted = Platform::Rtl::AsciiUpperCase(AFieldName);
    // The change is made on a copy and goes through DefineColumns, so the table and the live
    // columns are replaced together.
    auto defined = FDefined;
    bool found = false;
    for (auto& c : defined)
        if (Platform::Rtl::AsciiUpperCase(c.FieldName) == wanted) {
            c.Caption = ACaption.toStdString();
            c.Mask = AMask;
            found = true;
        }
    if (!found) {
        // The kind comes from the column as the result gave it, when it is known already.
        TGridFieldKind kind = AMask == Platform::Widgets::TGridDisplayMask::Moeda ||
                                      AMask == Platform::Widgets::TGridDisplayMask::Inteiro
                                  ? TGridFieldKind::Numero
                                  : TGridFieldKind::Texto;
        // A money or integer mask implies a number, and without a result that is the best guess.
        // The live column's kind comes from the database or the table and overrides it.
        for (const auto& c : Model().Columns())
            if (Platform::Rtl::AsciiUpperCase(c.FieldName) == wanted)
                kind = ToFieldKind(c.Kind);
        defined.push_back({wanted, ACaption.toStdString(), kind, AMask});
    }
    DefineColumns(std::move(defined));
}

// Tries the name as given, then in capitals. Just the live column changes, not the table; Run
// carries the state over when it builds new columns, whereas DefineColumns would reset it. An
// unknown field is ignored.
void TServerGridView::SetColumnHidden(const std::string& AFieldName, bool AHidden) {
    const int c = ColumnIndex(AFieldName) >= 0 ? ColumnIndex(AFieldName)
                                               : ColumnIndex(Platform::Rtl::AsciiUpperCase(AFieldName));
    if (c >= 0)
        SetColumnVisible(c, !AHidden);
}

// Both places must change: the table, because Run builds new columns from it, and the live
// columns, because Run leaves them in place when the set is unchanged.
void TServerGridView::SetColumnCustomizable(const std::string& AFieldName, bool ACustomizable) {
    const std::string wanted = Platform::Rtl::AsciiUpperCase(AFieldName);
    for (auto& c : FDefined)
        if (Platform::Rtl::AsciiUpperCase(c.FieldName) == wanted)
            c.Customizable = ACustomizable;
    for (std::size_t i = 0; i < Model().Columns().size(); ++i)
        if (Platform::Rtl::AsciiUpperCase(Model().Columns()[i].FieldName) == wanted)
            Model().SetCustomizable(static_cast<int>(i), ACustomizable);
}

// Replaces statement and parameters together, so that a later Reopen runs the same filtered and
// sorted query.
void TServerGridView::Open(const RGridSQL& ASql) {
    FStatement = ASql;
    FQueryText = ASql.Text;
    Run();
}

// Runs the last statement again with its parameters. Before the first Open there is none, and the
// design SQL takes its place without parameters.
void TServerGridView::Reopen() {
    if (FStatement.Text.empty())
        FStatement.Text = FQueryText;
    Run();
}

// The common path of Open and Reopen: close the old cursor, run the statement, bring the columns
// in line with the result, map fields to columns, hand over the rows and then ask for the footer
// totals. The order matters, since the map follows the final column order and the totals belong to
// the rows just set.
void TServerGridView::Run() {
    // If the statement fails below, the view stays closed, with no rows, rather than showing the
    // old rows under a new statement.
    Close();
    auto query = FConnection()->CreateQuery();
    query->SetSQLText(FStatement.Text);
    for (const auto& [name, value] : FStatement.Params)
        query->Params().ParamByName(name).SetValue(value);
    query->Open();
    FResultColumns.clear();
    for (int i = 0; i < query->FieldCount(); ++i)
        FResultColumns.push_back(Platform::Rtl::AsciiUpperCase(query->Fields()[i].FieldName()));
    // The defined columns in their order, then every other field of the result as a hidden column, so that
    // the screen reads any field of the current row, as it reads the dataset's.
    std::vector<Platform::Widgets::TGridColumn> wanted;
    for (const auto& c : FDefined)
        wanted.push_back(WidgetColumn(c));
    for (int i = 0; i < query->FieldCount(); ++i) {
        const std::string name = query->Fields()[i].FieldName();
        // Field names are compared in capitals, because a database may return them in another case
        // than the screen's table uses.
        const bool defined = std::any_of(FDefined.begin(), FDefined.end(), [&](const RGridColumnInfo& c) {
            return Platform::Rtl::AsciiUpperCase(c.FieldName) == FResultColumns[static_cast<std::size_t>(i)];
        });
        if (!defined) {
            // With no table at all, FDefined.empty() is true and each result field becomes a
            // visible column; with a table, the extra fields are added hidden. The screen can read
            // them by name through FieldValue either way.
            wanted.push_back({name, QString::fromStdString(name),
                              ToWidgetKind(KindOfField(query->Fields()[i].DataType())), FDefined.empty(),
                              Platform::Widgets::TGridDisplayMask::None});
            // A field the screen only reads is not offered in the column chooser.
            wanted.back().Customizable = FDefined.empty();
        }
    }
    // Rebuilding the columns would lose widths and disturb the clerk's layout, so it happens only
    // when fields, kinds, formats or alignments differ. Captions and visibility are not compared,
    // because the manager and the clerk change them on the live columns.
    bool same = wanted.size() == Model().Columns().size();
    for (std::size_t i = 0; same && i < wanted.size(); ++i)
        same = Platform::Rtl::AsciiUpperCase(wanted[i].FieldName) ==
                   Platform::Rtl::AsciiUpperCase(Model().Columns()[i].FieldName) &&
               wanted[i].Kind == Model().Columns()[i].Kind &&
               wanted[i].DisplayFormat == Model().Columns()[i].DisplayFormat &&
               wanted[i].Alignment == Model().Columns()[i].Alignment;
    if (!same) {
        // The new set of columns keeps what the manager showed on the old one: captions, hidden columns (the
        // screen may hide a defined column before the first open), sorting, grouping.
        const auto grouping = CamposAgrupados();
        // Sorting and grouping are saved as field names before SetColumns, since the column
        // numbers they are held in mean nothing in the new set.
        std::vector<std::pair<std::string, bool>> sorted;
        for (const auto& [c, desc] : Sorting())
            sorted.emplace_back(Model().Columns()[static_cast<std::size_t>(c)].FieldName, desc);
        std::map<std::string, std::pair<QString, bool>> kept;
        for (std::size_t i = 0; i < Model().Columns().size(); ++i)
            kept[Platform::Rtl::AsciiUpperCase(Model().Columns()[i].FieldName)] = {
                Model().Columns()[i].Caption, ColumnVisible(static_cast<int>(i))};
        for (auto& c : wanted)
            if (auto it = kept.find(Platform::Rtl::AsciiUpperCase(c.FieldName)); it != kept.end()) {
                c.Caption = it->second.first;
                // A column the clerk showed or hid keeps that, a field only read stays hidden.
                c.Visible = c.Customizable ? it->second.second : c.Visible && it->second.second;
            }
        SetColumns(std::move(wanted));
        std::vector<std::pair<int, bool>> indicators;
        for (const auto& [field, desc] : sorted)
            if (const int c = ColumnIndex(field); c >= 0)
                indicators.emplace_back(c, desc);
        // Columns missing from the new result drop out of the indicators, and the others keep
        // their order of precedence.
        SetSorting(std::move(indicators));
        std::vector<int> groups;
        for (const auto& g : grouping)
            if (const int c = ColumnIndex(g); c >= 0)
                groups.push_back(c);
        // The grouping is restored without NotifyGrouping: the manager answers that event with a
        // load, which would start another run from inside this one.
        if (!groups.empty())
            SetGrouping(groups);
        // Group totals are held by column number too, so they are worked out again for the new
        // set.
        ApplyGroupSummaries();
        FFitted = false;
    }
    // Must follow the columns' rebuilding, as it has one entry per live column. When two result
    // fields share a name, the search goes on to the end and the last one fills the column.
    std::vector<int> map;
    for (const auto& c : Model().Columns()) {
        int found = -1;
        const std::string wanted = Platform::Rtl::AsciiUpperCase(c.FieldName);
        for (std::size_t i = 0; i < FResultColumns.size(); ++i)
            if (FResultColumns[i] == wanted)
                found = static_cast<int>(i);
        map.push_back(found);
    }
    FActive = true;
    // The query moves into the source here and must not be used afterwards; names, kinds and
    // positions were read from it above for that reason.
    SetSource(std::make_unique<TQueryRowSource>(std::move(query), std::move(map)));
    AtualizarCaixaFiltro();
    // Comes after the source is set, because the handler works out the footer for the rows now
    // shown.
    if (FEvents.OnAfterSummary)
        FEvents.OnAfterSummary();
    // The first rows shown size the columns to their captions and values.
    if (!FFitted) {
        // The mark is set before the fit and cleared with a new set of columns, so a reload with
        // the same columns keeps the widths the clerk has set.
        FFitted = true;
        BestFit();
    }
}

// Each row needs one cell per column, in the order of the live columns, so the columns must be
// defined before this call.
void TServerGridView::MostrarLinhas(std::vector<std::vector<TValue>> ALinhas) {
    MostrarFonte(std::make_unique<TMemoryRowSource>(std::move(ALinhas)));
}

// Shows rows that no statement stands behind. FMemoria tells ShowSummaries to total them itself,
// as the manager has no SQL to do it with.
void TServerGridView::MostrarFonte(std::unique_ptr<Platform::Widgets::IGridRowSource> AFonte) {
    const int atual = CurrentRow();
    FMemoria = true;
    FActive = true;
    // The rows keep the screen's order: the header does not sort them.
    Table().horizontalHeader()->setSectionsClickable(false);
    SetSource(std::move(AFonte));
    // The totals below run over the rows the model holds, so reading them in full comes first.
    Model().FetchAll();
    // Keeps the clerk's place when the screen shows its rows anew: with row 7 current and five
    // rows now, the last one, row 4, becomes current.
    if (atual > 0)
        SetCurrentRow(std::min(atual, Model().DataRowCount() - 1));
    // The empty value list makes ShowSummaries work out the totals from the rows. An unregistered
    // view has no summary items and its footer is left alone.
    if (FManager->IsRegistered(*this))
        ShowSummaries(FManager->Summaries(*this), {});
    AtualizarCaixaFiltro();
    BestFit();
}

// Dropping the source also ends the query it owns. Columns, statement and captions stay, so Reopen
// can run the same statement again.
void TServerGridView::Close() {
    FActive = false;
    SetSource(nullptr);
}

// Counts the rows the model holds. While a cursor is still being read in blocks, this can be fewer
// than the statement's result.
int TServerGridView::RecordCount() const {
    return FActive ? Model().DataRowCount() : 0;
}

// Reads a field of the current row by name, without regard to case, hidden columns included. A
// closed view or one without a current row gives a null value.
TValue TServerGridView::FieldValue(const std::string& AColumn) const {
    const std::string wanted = Platform::Rtl::AsciiUpperCase(AColumn);
    int column = -1;
    const auto& columns = Model().Columns();
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (Platform::Rtl::AsciiUpperCase(columns[i].FieldName) == wanted)
            column = static_cast<int>(i);
    // A misspelt field is reported as soon as the view is open, even when it has no rows. On a
    // closed view the columns may not exist yet, so a missing one gives null there. The throw also
    // ensures that the index used below is not negative.
    if (FActive && column < 0)
        throw Platform::Db::EDatabaseError("Field '" + AColumn + "' not found");
    const int row = CurrentRow();
    if (!FActive || row < 0 || row >= Model().DataRowCount())
        return {};
    return Model().Rows()[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

// Makes the first row whose value equals AValue the current one. The whole value is compared as
// text without regard to case, so "ana" finds "ANA" but not "ANA MARIA".
bool TServerGridView::Locate(const std::string& AColumn, const TValue& AValue) {
    const int column = ColumnIndex(AColumn) >= 0 ? ColumnIndex(AColumn)
                                                 : ColumnIndex(Platform::Rtl::AsciiUpperCase(AColumn));
    if (!FActive || column < 0)
        return false;
    const std::string wanted = Platform::Rtl::UpperCase(AValue.AsString());
    // Reads on, block by block, until the row turns up.
    for (int r = 0; Model().EnsureRow(r); ++r) {
        const TValue& v = Model().Rows()[static_cast<std::size_t>(r)][static_cast<std::size_t>(column)];
        // Null cells are passed over, so a search for an empty text does not stop at a row that
        // has no value.
        if (!v.IsNull() && Platform::Rtl::UpperCase(v.AsString()) == wanted) {
            SetCurrentRow(r);
            return true;
        }
    }
    return false;
}

// Sets the current row to itself to bring the grid back to it, without the screen's scroll handler
// running as if the clerk had moved.
void TServerGridView::Reposition() {
    const auto handler = std::move(FAfterScroll);
    // A std::function that was moved from is left in an unspecified state, so it must be emptied
    // explicitly for the test in OnCurrentChanged to skip it.
    FAfterScroll = nullptr;
    const int row = CurrentRow();
    SetCurrentRow(row);
    FAfterScroll = handler;
}

void TServerGridView::SetFocus() {
    Table().setFocus();
}
bool TServerGridView::Focused() const {
    return Table().hasFocus();
}
// The editors of the filter row are recognised by their direct parent's object name, so this test
// depends on that name and on that nesting.
bool TServerGridView::FocusedRowIsFilterRow() const {
    const QWidget* focus = QApplication::focusWidget();
    return focus && focus->parentWidget() &&
           focus->parentWidget()->objectName() == QStringLiteral("FilterRow");
}

void TServerGridView::SetFocusedColumn(const std::string& AFieldName) {
    // The qualified call is needed: this class's function of the same name hides the grid's
    // version that takes a column number.
    TDataGrid::SetFocusedColumn(ColumnIndex(AFieldName));
}

std::string TServerGridView::FocusedColumn() const {
    const int c = TDataGrid::FocusedColumn();
    return c < 0 ? std::string() : Model().Columns()[static_cast<std::size_t>(c)].FieldName;
}

// The table wins when there is one, even over changed live captions. Without it the live columns
// are described by field, caption and kind, and the remaining settings keep their defaults.
std::vector<RGridColumnInfo> TServerGridView::GridColumns() const {
    if (!FDefined.empty())
        return FDefined;
    std::vector<RGridColumnInfo> columns;
    for (const auto& c : Model().Columns())
        columns.push_back({c.FieldName, c.Caption.toStdString(), ToFieldKind(c.Kind)});
    return columns;
}

// Changes the live caption and leaves the table alone, so a defined column keeps its design
// caption in GridColumns while the header may show a numbered one.
void TServerGridView::SetColumnCaption(const std::string& AFieldName, const std::string& ACaption) {
    Model().SetCaption(ColumnIndex(AFieldName), QString::fromStdString(ACaption));
}

// Fields the view has no column for are left out, so the statement may be sorted by a field that
// the header cannot mark.
void TServerGridView::ShowSorting(const std::vector<RSortedColumn>& ASorted) {
    std::vector<std::pair<int, bool>> sorted;
    for (const auto& s : ASorted)
        if (const int c = ColumnIndex(s.FieldName); c >= 0)
            sorted.emplace_back(c, s.Descending);
    SetSorting(std::move(sorted));
}

// Takes the items from the manager. An unregistered view passes an empty list, which removes group
// totals left from before.
void TServerGridView::ApplyGroupSummaries() {
    ApplyGroupSummaries(FManager->IsRegistered(*this) ? FManager->Summaries(*this)
                                                      : std::vector<RSummaryInfo>{});
}

void TServerGridView::ApplyGroupSummaries(const std::vector<RSummaryInfo>& AItems) {
    // Group footers come with the footer: its summary items total each group too.
    std::vector<Platform::Widgets::RGridSummary> groups;
    // skNone must be left out here, because ToGridSummary would turn it into a count.
    for (const auto& s : AItems)
        if (const int c = ColumnIndex(s.FieldName); c >= 0 && s.Kind != TSummaryKind::skNone)
            groups.push_back({c, ToGridSummary(s.Kind)});
    const auto& current = Model().GroupSummaries();
    bool same = current.size() == groups.size();
    for (std::size_t i = 0; same && i < groups.size(); ++i)
        same = current[i].Column == groups[i].Column && current[i].Kind == groups[i].Kind;
    // Set only on a real change, since this runs after each grouping, footer update and rebuild of
    // the columns and mostly finds the same items.
    if (!same)
        Model().SetGroupSummaries(std::move(groups));
}

// Writes one footer text per item. AValues runs parallel to AItems; a list that is shorter or
// empty leaves the remaining totals null, which shows the label without a known value.
void TServerGridView::ShowSummaries(const std::vector<RSummaryInfo>& AItems,
                                    const std::vector<TValue>& AValues) {
    ApplyGroupSummaries(AItems);
    // The texts are joined further down, so old ones must go first, or each refresh would add the
    // totals once more.
    for (int c = 0; c < Model().columnCount(); ++c)
        SetFooterText(c, {});
    for (std::size_t i = 0; i < AItems.size(); ++i) {
        const int c = ColumnIndex(AItems[i].FieldName);
        if (c < 0)
            continue;
        TValue value = i < AValues.size() ? AValues[i] : TValue();
        // Rows the screen holds are totalled here: no statement serves them.
        if (FMemoria && AValues.empty() && AItems[i].Kind != TSummaryKind::skNone) {
            std::vector<const TValue*> values;
            for (const auto& row : Model().Rows())
                values.push_back(&row[static_cast<std::size_t>(c)]);
            value = Platform::Widgets::GridSummaryValue(ToGridSummary(AItems[i].Kind), values);
        }
        const auto& column = Model().Columns()[static_cast<std::size_t>(c)];
        const QString text = SummaryText(AItems[i].Kind, value, column.Mask, column.DisplayFormat);
        // Several summaries of one column share its cell: the amounts 100 and 50 with sum and
        // count give "SOMA = 150 | QTD = 2" in a column without a format.
        const QString old = FooterText(c);
        SetFooterText(c, old.isEmpty() ? text : old + QStringLiteral(" | ") + text);
    }
}

void TServerGridView::OcultarColuna(const std::string& AFieldName) {
    const int c = ColumnIndex(AFieldName);
    // The last visible column stays.
    if (c < 0 || VisibleColumnCount() <= 1)
        return;
    SetColumnVisible(c, false);
}

// Switches one kind of total of a column on or off. Field and kind together identify an item, so a
// column can carry a sum and a count at once, and removing one leaves the other.
void TServerGridView::AlternarSumario(const std::string& AFieldName, TSummaryKind AKind) {
    bool removed = false;
    // Summaries returns a copy, so removing an item from the manager does not disturb the list
    // this loop walks over.
    for (const auto& s : FManager->Summaries(*this))
        if (s.FieldName == AFieldName && s.Kind == AKind) {
            FManager->RemoveSummary(*this, s);
            removed = true;
            break;
        }
    if (!removed)
        FManager->AddSummary(*this, {{AFieldName, AKind}});
    ApplyGroupSummaries();
    // The footer must be up to date before the column is fitted below, as the width has to cover
    // the new total.
    FManager->AtualizarSumarios(*this);
    // A summary just checked fits its column to its total, unless the options switch best fit off.
    if (!removed && BestFitPermitido())
        AjustarColunas({AFieldName});
}

// An unregistered view and one with the default options allow the fit; options given at
// registration can forbid it.
bool TServerGridView::BestFitPermitido() const {
    return !FManager->IsRegistered(*this) || FManager->DefaultOptions(*this) ||
           !FManager->Options(*this).Has(TViewOption::voApplyBestFitDisabled);
}

// Fixing or releasing moves the column to another part of the grid, where it is fitted anew if the
// options allow it.
void TServerGridView::FixarColuna(const std::string& AFieldName, bool AFixar) {
    SetColumnFixed(ColumnIndex(AFieldName), AFixar);
    if (BestFitPermitido())
        BestFit(ColumnIndex(AFieldName));
}

void TServerGridView::FixarColunaDireita(const std::string& AFieldName, bool AFixar) {
    SetColumnFixedRight(ColumnIndex(AFieldName), AFixar);
    if (BestFitPermitido())
        BestFit(ColumnIndex(AFieldName));
}

// With APadrao set, AOpcoes is not looked at and both features are on; otherwise the two disabling
// bits decide.
void TServerGridView::AplicarOpcoes(bool APadrao, TViewOptions AOpcoes) {
    SetIncSearchEnabled(APadrao || !AOpcoes.Has(TViewOption::voIncSearchDisabled));
    SetNavigatorVisible(APadrao || !AOpcoes.Has(TViewOption::voNavigatorBarDisabled));
}

namespace {

// A condition's value as the clerk typed or chose it: a text column's in quotes, dates as dd/mm/yyyy, the
// LIKE's wildcards left out (the comparison says them).
std::string TextoValorFiltro(const TValue& AValue, TGridFieldKind AKind) {
    // The null test must come first, as the steps below ask for the value's type and text.
    if (AValue.IsNull())
        return "vazio";
    if (AValue.Type() == Platform::Rtl::TVarType::DateTime)
        return Platform::Rtl::FormatDateTime(
            AKind == TGridFieldKind::DataHora ? "dd/mm/yyyy hh:nn:ss" : "dd/mm/yyyy", AValue.AsDateTime());
    if (AValue.Type() != Platform::Rtl::TVarType::String)
        return Platform::Widgets::GridDisplayText(AValue, TGridValueKind::Number);
    std::string text = AValue.AsString();
    // Strips the wildcards at both ends and keeps those within: "%ANA%" in a text column becomes
    // 'ANA' in quotes, while "A%B" keeps its sign. A typed "12" in a number column stays without
    // quotes.
    while (!text.empty() && text.front() == '%')
        text.erase(text.begin());
    while (!text.empty() && text.back() == '%')
        text.pop_back();
    return AKind == TGridFieldKind::Texto ? "'" + text + "'" : text;
}

// The LIKE's word: "começa com" for a text followed only by the wildcard (the filter row's), else "contém".
std::string PalavraContem(const std::vector<TValue>& AValues, bool ANegado) {
    const std::string text =
        AValues.empty() || AValues.front().IsNull() ? std::string() : AValues.front().AsString();
    // "ANA%" begins with a letter and ends with the wildcard, so it reads "começa com"; "%ANA%"
    // and plain "ANA" read "contém". The decision needs the raw value, since TextoValorFiltro
    // removes the signs.
    const bool comeca = !text.empty() && text.front() != '%' && text.back() == '%';
    return std::string(ANegado ? "não " : "") +
           (comeca ? (ANegado ? "começa com " : "começa com ") : "contém ");
}

} // namespace

// Describes the clerk's conditions for the filter box, such as "VALOR >= 100 E NOME contém 'ANA'".
// Without a registration or conditions the text is empty. The list's own fixed conditions are not
// part of it.
std::string TServerGridView::TextoFiltro() const {
    if (!FManager->IsRegistered(*this))
        return {};
    using O = TOperadorCondicional;
    std::string text;
    for (const auto& f : FManager->Filtros(*this)) {
        // The field name serves as the caption when no column matches, so a condition on a field
        // without a column is still shown.
        std::string caption = f.FieldName;
        TGridFieldKind kind = TGridFieldKind::Texto;
        for (const auto& c : GridColumns())
            if (Platform::Rtl::AsciiUpperCase(c.FieldName) == Platform::Rtl::AsciiUpperCase(f.FieldName)) {
                // The long caption is preferred because a short one such as "CÓDIGO" says too
                // little once it stands outside its band.
                caption = c.LongCaption.empty() ? c.Caption : c.LongCaption;
                kind = c.Kind;
            }
        std::vector<std::string> values;
        for (const auto& v : f.Valor)
            values.push_back(TextoValorFiltro(v, kind));
        const std::string first = values.empty() ? std::string("vazio") : values.front();
        // A range with a single value uses it for both ends: 5 alone reads "entre 5 e 5".
        const std::string second = values.size() > 1 ? values[1] : first;
        auto lista = [&values] {
            std::string l;
            for (const auto& v : values)
                l += (l.empty() ? "" : ", ") + v;
            return "(" + l + ")";
        };
        std::string condition;
        switch (f.OperadorCondicional) {
        case O::toIgual:
        case O::toEmBranco:
        case O::toPreenchido:
            condition = f.Valor.empty() || f.Valor.front().IsNull() ? "está vazio" : "= " + first;
            break;
        case O::toDiferente:
            condition = "<> " + first;
            break;
        case O::toMenor:
            condition = "< " + first;
            break;
        case O::toMenorIgual:
            condition = "<= " + first;
            break;
        case O::toMaior:
            condition = "> " + first;
            break;
        case O::toMaiorIgual:
            condition = ">= " + first;
            break;
        case O::toContem:
            condition = PalavraContem(f.Valor, false) + first;
            break;
        case O::toNaoContem:
            condition = PalavraContem(f.Valor, true) + first;
            break;
        case O::toEntre:
            condition = "entre " + first + " e " + second;
            break;
        case O::toNaoEntre:
            condition = "não entre " + first + " e " + second;
            break;
        case O::toIn:
            condition = "em " + lista();
            break;
        case O::toNotIn:
            condition = "não em " + lista();
            break;
        }
        // The link is left out before the first condition. One link serves the whole filter,
        // because the manager keeps a single flag for all of its conditions.
        text += (text.empty() ? "" : FManager->FiltroOu(*this) ? " OU " : " E ") + caption + " " + condition;
    }
    return text;
}

// Called at the end of a load, so the box describes the filter of the rows being shown.
void TServerGridView::AtualizarCaixaFiltro() {
    SetFilterBoxText(QString::fromStdString(TextoFiltro()));
}

// Does not ask whether best fit is allowed: that is for the caller to check, as AlternarSumario
// does.
void TServerGridView::AjustarColunas(const std::vector<std::string>& AFields) {
    for (const auto& f : AFields)
        if (const int c = ColumnIndex(f); c >= 0)
            BestFit(c);
}

// Answers from the live grid instead of the column table, so it reflects what the clerk has hidden
// or shown; an unknown field counts as not visible.
bool TServerGridView::ColunaVisivel(const std::string& AFieldName) const {
    const int c = ColumnIndex(AFieldName);
    return c >= 0 && ColumnVisible(c);
}

std::vector<RGridBandInfo> TServerGridView::BandasDaVisao() const {
    std::vector<RGridBandInfo> bands;
    if (FBandas)
        for (const auto& b : FBandas->Bands())
            bands.push_back({b.Caption.toStdString(), b.Fields});
    return bands;
}

// Gives names instead of column numbers, so that the list stays valid when Run replaces the
// columns and the manager can order its statement by it.
std::vector<std::string> TServerGridView::CamposAgrupados() const {
    std::vector<std::string> fields;
    for (int c : Grouping())
        fields.push_back(Model().Columns()[static_cast<std::size_t>(c)].FieldName);
    return fields;
}

// The group totals are set before the event, because the manager's handler may load the rows again
// at once.
void TServerGridView::NotifyGrouping() {
    // Group footers are shown exactly while the footer is shown and a column is grouped.
    ApplyGroupSummaries();
    if (FEvents.OnGroupingChanged)
        FEvents.OnGroupingChanged(CamposAgrupados());
}

// Adds the field as the innermost group. A field that is unknown or already grouped changes
// nothing, so the call can be repeated without starting another load.
void TServerGridView::AgruparPor(const std::string& AFieldName) {
    const int c = ColumnIndex(AFieldName);
    // A view whose options switch grouping off is never grouped.
    if (c < 0 || (FManager->IsRegistered(*this) && !FManager->DefaultOptions(*this) &&
                  FManager->Options(*this).Has(TViewOption::voGroupDisabled)))
        return;
    std::vector<int> grouping = Grouping();
    if (std::find(grouping.begin(), grouping.end(), c) != grouping.end())
        return;
    if (!GroupByBoxVisible())
        SetGroupByBoxVisible(true);
    grouping.push_back(c);
    SetGrouping(grouping);
    // The grouped column shows in its group rows; the last visible column stays.
    if (VisibleColumnCount() > 1)
        SetColumnVisible(c, false);
    // Comes last, when grouping and visibility are final, because the manager takes the grouping
    // from here, orders the statement by it and loads.
    NotifyGrouping();
}

void TServerGridView::UngroupAll() {
    // A copy is taken because the columns must still be known after the grouping is cleared.
    // AgruparPor hid them, so they are shown again before the manager is told.
    const std::vector<int> grouping = Grouping();
    if (grouping.empty())
        return;
    for (int c : grouping)
        SetColumnVisible(c, true);
    SetGrouping({});
    NotifyGrouping();
}

void TServerGridView::AbrirConstrutorFiltros() {
    if (!FManager->IsRegistered(*this))
        return;
    // Offers the columns visible now, so one hidden by the clerk or by grouping cannot be chosen
    // for a condition.
    std::vector<RGridColumnInfo> columns;
    for (const auto& c : GridColumns())
        if (const int index = ColumnIndex(c.FieldName); index >= 0 && ColumnVisible(index))
            columns.push_back(c);
    TFConstrutorFiltros dialog(columns, FManager->Filtros(*this), FManager->FiltroOu(*this), window());
    // A screen or test can supply its own way of showing the dialog. It must leave the dialog
    // accepted, or the filter is not applied.
    if (MostrarConstrutor)
        MostrarConstrutor(dialog);
    else
        dialog.exec();
    if (dialog.result() != QDialog::Accepted)
        return;
    // The builder's filter takes the place of the filter row's.
    ClearFilterTexts();
    // Conditions and link go over in one call, so the statement does not run with the new
    // conditions under the old link.
    FManager->FilterChanged(*this, dialog.Condicoes(), dialog.Ou());
}

// Builds the header's menu for one column. A number outside the columns, such as a click beside
// them, adds no entries.
void TServerGridView::FillColumnMenu(QMenu& AMenu, int AColumn) {
    if (AColumn < 0 || AColumn >= Model().columnCount())
        return;
    const auto& column = Model().Columns()[static_cast<std::size_t>(AColumn)];
    // The actions capture the field name by value: they run after this function has returned, when
    // the column reference may no longer hold.
    const std::string field = column.FieldName;
    const QString c = QStringLiteral("\"") + column.Caption + QStringLiteral("\"");
    AMenu.addAction(QStringLiteral("Ocultar coluna ") + c, this, [this, field] { OcultarColuna(field); });
    AMenu.addSeparator();
    const bool grouped = std::find(Grouping().begin(), Grouping().end(), AColumn) != Grouping().end();
    const bool groupAllowed =
        FManager->IsRegistered(*this) &&
        (FManager->DefaultOptions(*this) || !FManager->Options(*this).Has(TViewOption::voGroupDisabled));
    if (groupAllowed && !grouped)
        AMenu.addAction(QStringLiteral("Agrupar por ") + c, this, [this, field] { AgruparPor(field); });
    // The manager keeps the summary items, so a view it does not know gets no such submenu.
    if (FManager->IsRegistered(*this)) {
        QMenu* sumario = AMenu.addMenu(QStringLiteral("Sumário de ") + c);
        struct K {
            const char* Caption;
            TSummaryKind Kind;
            bool NumericOnly;
        };
        const K kinds[] = {{"Soma", TSummaryKind::skSum, true},
                           {"Mínimo", TSummaryKind::skMin, true},
                           {"Máximo", TSummaryKind::skMax, true},
                           {"Média", TSummaryKind::skAverage, true},
                           {"Quantidade", TSummaryKind::skCount, false}};
        const auto summaries = FManager->Summaries(*this);
        for (const auto& k : kinds) {
            // A text or date column offers the count alone; the other totals are for numbers.
            if (k.NumericOnly && column.Kind != TGridValueKind::Number)
                continue;
            QAction* action = sumario->addAction(QString::fromUtf8(k.Caption));
            action->setCheckable(true);
            // The check mark comes from the manager's items. Setting it does not emit triggered,
            // so filling the menu does not switch a total.
            for (const auto& s : summaries)
                if (s.FieldName == field && s.Kind == k.Kind)
                    action->setChecked(true);
            // Copied because the table of kinds is local to this function and gone by the time the
            // clerk clicks.
            const TSummaryKind kind = k.Kind;
            connect(action, &QAction::triggered, this, [this, field, kind] { AlternarSumario(field, kind); });
        }
    }
    AMenu.addSeparator();
    // The fixed states exclude each other: a fixed column gets the one entry that releases it from
    // its side, a free one gets both sides to choose from.
    if (ColumnFixed(AColumn)) {
        AMenu.addAction(QStringLiteral("Desafixar coluna ") + c, this,
                        [this, field] { FixarColuna(field, false); });
    } else if (ColumnFixedRight(AColumn)) {
        AMenu.addAction(QStringLiteral("Desafixar coluna ") + c, this,
                        [this, field] { FixarColunaDireita(field, false); });
    } else {
        AMenu.addAction(QStringLiteral("Fixar ") + c + QStringLiteral(" à esquerda"), this,
                        [this, field] { FixarColuna(field, true); });
        AMenu.addAction(QStringLiteral("Fixar ") + c + QStringLiteral(" à direita"), this,
                        [this, field] { FixarColunaDireita(field, true); });
    }
}

std::string TServerGridView::CabecalhoHtml() const {
    const RCabecalhoImpressao cab = CabecalhoImpressao ? CabecalhoImpressao() : CabecalhoPadrao();
    auto lines = [](const std::vector<std::string>& ALines) {
        QString html;
        // Company and user names are free text, so they are escaped: "A & B" would otherwise be
        // read as markup.
        for (const auto& l : ALines)
            html += QString::fromStdString(l).toHtmlEscaped() + QStringLiteral("<br/>");
        return html;
    };
    QString html = QStringLiteral("<table width=\"100%\"><tr><td align=\"left\">") +
                   lines(LinhasCabecalhoEsquerda(cab)) + QStringLiteral("</td><td align=\"right\">");
    auto right = LinhasCabecalhoDireita(cab);
    right.pop_back(); // the page numbers are the printer's
    html += lines(right) + QStringLiteral("</td></tr></table>");
    return html.toStdString();
}

Platform::Widgets::RGridPrintPage TServerGridView::PaginaImpressao() const {
    const RCabecalhoImpressao cab = CabecalhoImpressao ? CabecalhoImpressao() : CabecalhoPadrao();
    Platform::Widgets::RGridPrintPage page;
    // Only a JPEG logo is printed, scaled to 50 pixels high; a logo of another format prints no image.
    if (EhJPEG(cab.Logo)) {
        // A copy is scaled, as the header's data is constant here and the resizing works on the
        // image it is given.
        Zuv::App::TJPEGImage logo;
        logo.Data.assign(cab.Logo.begin(), cab.Logo.end());
        try {
            TFuncoesImagem::RedimensionarImagem(logo, 50);
            page.Logo = TFuncoesImagem::ParaQImage(logo);
        } catch (const Platform::Rtl::EConvertError&) {
            // A logo that cannot be read prints no image.
        }
    }
    // Must follow the logo's handling: whether the image could really be read decides on the CNPJ
    // line's leading space. The page line is kept here, unlike in CabecalhoHtml.
    for (const auto& l : LinhasCabecalhoEsquerda(cab, !page.Logo.isNull()))
        page.HeaderLeft << QString::fromStdString(l);
    for (const auto& l : LinhasCabecalhoDireita(cab))
        page.HeaderRight << QString::fromStdString(l);
    page.FooterLeft = QString::fromStdString(cab.RodapeEsquerda);
    page.FooterRight = QString::fromStdString(cab.RodapeDireita);
    return page;
}

// Prints without a preview and returns what Print returns. It does not read further rows first, as
// Imprimir does.
int TServerGridView::ImprimirEm(QPrinter& APrinter) const {
    return Print(APrinter, PaginaImpressao());
}

void TServerGridView::Imprimir() {
    // The cursor is read in blocks, so without this the preview could end at the last row the
    // clerk has scrolled to.
    Model().FetchAll();
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(QStringLiteral("Visualizar impressão"));
    // Built once and captured by value: the preview asks for painting again when its settings
    // change, and the printed time and header then stay the same.
    const Platform::Widgets::RGridPrintPage page = PaginaImpressao();
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this, page](QPrinter* APrinter) { Print(*APrinter, page); });
    preview.exec();
}

} // namespace Zuv::Ui

#include "moc_Vantrel.UI.Grid.Server.cpp"
