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
    Platform::Widgets::TGridColumn c;
    c.FieldName = AColumn.FieldName;
    c.Caption = QString::fromStdString(AColumn.Caption);
    c.Kind = ToWidgetKind(AColumn.Kind);
    c.Mask = AColumn.Mask;
    c.DisplayFormat = AColumn.DisplayFormat;
    c.Alignment = AColumn.Alignment;
    return c;
}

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
    TQueryRowSource(std::unique_ptr<Platform::Db::IDBQuery> AQuery, std::vector<int> AMap)
        : FQuery(std::move(AQuery)), FMap(std::move(AMap)) {}
    bool Fetch(int ACount, std::vector<std::vector<TValue>>& AOut) override {
        auto& fields = FQuery->Fields();
        while (ACount-- > 0 && !FQuery->Eof()) {
            std::vector<TValue> row;
            row.reserve(FMap.size());
            for (int f : FMap)
                row.push_back(f >= 0 ? fields[f].Value() : TValue());
            AOut.push_back(std::move(row));
            FQuery->Next();
        }
        return !FQuery->Eof();
    }

private:
    std::unique_ptr<Platform::Db::IDBQuery> FQuery;
    std::vector<int> FMap;
};

std::string FormatarCNPJ(const std::string& ADigits) {
    if (ADigits.size() != 14)
        return ADigits;
    return ADigits.substr(0, 2) + "." + ADigits.substr(2, 3) + "." + ADigits.substr(5, 3) + "/" +
           ADigits.substr(8, 4) + "-" + ADigits.substr(12, 2);
}

// A total written in the footer's format: counts "#,0"; other totals in the column's own money format, else
// "#,0.##########".
QString SummaryValueText(TSummaryKind AKind, const TValue& AValue,
                         Platform::Widgets::TGridDisplayMask AMask) {
    using Platform::Rtl::TVarType;
    const char* pattern = AKind == TSummaryKind::skCount                          ? "#,0"
                          : AMask == Platform::Widgets::TGridDisplayMask::Moeda   ? "###,###,##0.00"
                          : AMask == Platform::Widgets::TGridDisplayMask::Inteiro ? "#,0"
                                                                                  : "#,0.##########";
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

QString SummaryText(TSummaryKind AKind, const TValue& AValue,
                    Platform::Widgets::TGridDisplayMask AMask = Platform::Widgets::TGridDisplayMask::None) {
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
    return prefix + SummaryValueText(AKind, AValue, AMask);
}

} // namespace

std::vector<std::string> LinhasCabecalhoEsquerda(const RCabecalhoImpressao& A, bool AComLogo) {
    return {"EMPRESA: " + A.Empresa, std::string(AComLogo ? " " : "") + "CNPJ: " + FormatarCNPJ(A.CNPJ)};
}

bool EhJPEG(const std::vector<unsigned char>& ABytes) {
    return ABytes.size() > 3 && ABytes[0] == 0xFF && ABytes[1] == 0xD8 && ABytes[2] == 0xFF;
}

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

std::vector<std::string> LinhasCabecalhoDireita(const RCabecalhoImpressao& A) {
    return {"Usuário: " + A.Usuario, "Impresso em: " + A.ImpressoEm, "Página: [Page #] de [Total Pages]"};
}

namespace {

Platform::Widgets::TGridCellStyle StyleOf(const char* AName, Platform::Widgets::TGridCellStyle AFallback) {
    const RGridStyle* style = dmControles().Style(AName);
    if (!style)
        return AFallback;
    return {style->Fill, style->Text, style->Bold};
}

// The style rules of the shared controls module.
Platform::Widgets::RGridStyles Estilos() {
    Platform::Widgets::RGridStyles s;
    s.FilterRowEditing = StyleOf("stFilterRowEditing", s.FilterRowEditing);
    s.RowSelected = StyleOf("stRowSelected", s.RowSelected);
    s.HeaderSorted = StyleOf("stHeaderSorted", s.HeaderSorted);
    s.Footer = StyleOf("stFooter", s.Footer);
    s.GroupFooter = StyleOf("stGroupFooter", s.GroupFooter);
    s.FooterSummary = StyleOf("stFooterSummary", s.FooterSummary);
    s.GroupFooterSummary = StyleOf("stGroupFooterSummary", s.GroupFooterSummary);
    s.GroupByBox = StyleOf("stGroupByBox", s.GroupByBox);
    return s;
}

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

TServerGridView::TServerGridView(const QString& AName, std::string ADesignSQL,
                                 TConnectionProvider AConnection, TcxGridManager* AManager, QWidget* AParent)
    : TDataGrid(AParent), FQueryText(std::move(ADesignSQL)), FConnection(std::move(AConnection)),
      FManager(AManager ? AManager : &cxGridManager()) {
    setObjectName(AName);
    FViewKey.Definir(AName.toStdString());
    if (!FConnection)
        FConnection = [] { return Zuv::App::GlobalDBConnection(); };
    SetStyles(Estilos());
    WireGrid();
}

TServerGridView::~TServerGridView() {
    if (FManager->IsRegistered(*this))
        FManager->UnRegisterView(*this);
}

void TServerGridView::WireGrid() {
    OnSortingChanged = [this](const std::vector<std::pair<int, bool>>& ASorted) {
        std::vector<RSortedColumn> sorted;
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
    OnGroupingChanged = [this](const std::vector<int>&) { NotifyGrouping(); };
    OnGroupByColumn = [this](int AColumn) {
        const bool allowed =
            FManager->IsRegistered(*this) &&
            (FManager->DefaultOptions(*this) || !FManager->Options(*this).Has(TViewOption::voGroupDisabled));
        if (allowed)
            AgruparPor(Model().Columns()[static_cast<std::size_t>(AColumn)].FieldName);
    };
    OnFilterButton = [this] { AbrirConstrutorFiltros(); };
    Model().SummaryText = [this](const Platform::Widgets::RGridSummary& ASummary, const TValue& AValue) {
        return SummaryText(FromGridSummary(ASummary.Kind), AValue,
                           Model().Columns()[static_cast<std::size_t>(ASummary.Column)].Mask);
    };
    Model().OnGetContentStyle = [this](int ARow, int AColumn, Platform::Widgets::TGridCellStyle& AStyle) {
        if (OnGetContentStyle && ARow >= 0)
            OnGetContentStyle(Model().Columns()[static_cast<std::size_t>(AColumn)].FieldName, ARow, AStyle);
    };
    SetPrintHandler([this] { Imprimir(); });
}

void TServerGridView::DefineColumns(std::vector<RGridColumnInfo> AColumns) {
    FDefined = std::move(AColumns);
    std::vector<Platform::Widgets::TGridColumn> columns;
    for (const auto& c : FDefined)
        columns.push_back(WidgetColumn(c));
    SetColumns(std::move(columns));
    FFitted = false;
}

void TServerGridView::SetCaption(const std::string& AFieldName, const QString& ACaption,
                                 Platform::Widgets::TGridDisplayMask AMask) {
    const std::string wanted = Platform::Rtl::AsciiUpperCase(AFieldName);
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
        for (const auto& c : Model().Columns())
            if (Platform::Rtl::AsciiUpperCase(c.FieldName) == wanted)
                kind = ToFieldKind(c.Kind);
        defined.push_back({wanted, ACaption.toStdString(), kind, AMask});
    }
    DefineColumns(std::move(defined));
}

void TServerGridView::SetColumnHidden(const std::string& AFieldName, bool AHidden) {
    const int c = ColumnIndex(AFieldName) >= 0 ? ColumnIndex(AFieldName)
                                               : ColumnIndex(Platform::Rtl::AsciiUpperCase(AFieldName));
    if (c >= 0)
        SetColumnVisible(c, !AHidden);
}

void TServerGridView::Open(const RGridSQL& ASql) {
    FStatement = ASql;
    FQueryText = ASql.Text;
    Run();
}

void TServerGridView::Reopen() {
    if (FStatement.Text.empty())
        FStatement.Text = FQueryText;
    Run();
}

void TServerGridView::Run() {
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
        const bool defined = std::any_of(FDefined.begin(), FDefined.end(), [&](const RGridColumnInfo& c) {
            return Platform::Rtl::AsciiUpperCase(c.FieldName) == FResultColumns[static_cast<std::size_t>(i)];
        });
        if (!defined)
            wanted.push_back({name, QString::fromStdString(name),
                              ToWidgetKind(KindOfField(query->Fields()[i].DataType())), FDefined.empty(),
                              Platform::Widgets::TGridDisplayMask::None});
    }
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
                c.Visible = c.Visible && it->second.second;
            }
        SetColumns(std::move(wanted));
        std::vector<std::pair<int, bool>> indicators;
        for (const auto& [field, desc] : sorted)
            if (const int c = ColumnIndex(field); c >= 0)
                indicators.emplace_back(c, desc);
        SetSorting(std::move(indicators));
        std::vector<int> groups;
        for (const auto& g : grouping)
            if (const int c = ColumnIndex(g); c >= 0)
                groups.push_back(c);
        if (!groups.empty())
            SetGrouping(groups);
        ApplyGroupSummaries();
        FFitted = false;
    }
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
    SetSource(std::make_unique<TQueryRowSource>(std::move(query), std::move(map)));
    if (FEvents.OnAfterSummary)
        FEvents.OnAfterSummary();
    // The first rows shown size the columns to their captions and values.
    if (!FFitted) {
        FFitted = true;
        BestFit();
    }
}

void TServerGridView::Close() {
    FActive = false;
    SetSource(nullptr);
}

int TServerGridView::RecordCount() const {
    return FActive ? Model().DataRowCount() : 0;
}

TValue TServerGridView::FieldValue(const std::string& AColumn) const {
    const std::string wanted = Platform::Rtl::AsciiUpperCase(AColumn);
    int column = -1;
    const auto& columns = Model().Columns();
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (Platform::Rtl::AsciiUpperCase(columns[i].FieldName) == wanted)
            column = static_cast<int>(i);
    if (FActive && column < 0)
        throw Platform::Db::EDatabaseError("Field '" + AColumn + "' not found");
    const int row = CurrentRow();
    if (!FActive || row < 0 || row >= Model().DataRowCount())
        return {};
    return Model().Rows()[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

bool TServerGridView::Locate(const std::string& AColumn, const TValue& AValue) {
    const int column = ColumnIndex(AColumn) >= 0 ? ColumnIndex(AColumn)
                                                 : ColumnIndex(Platform::Rtl::AsciiUpperCase(AColumn));
    if (!FActive || column < 0)
        return false;
    const std::string wanted = Platform::Rtl::UpperCase(AValue.AsString());
    // Reads on, block by block, until the row turns up.
    for (int r = 0; Model().EnsureRow(r); ++r) {
        const TValue& v = Model().Rows()[static_cast<std::size_t>(r)][static_cast<std::size_t>(column)];
        if (!v.IsNull() && Platform::Rtl::UpperCase(v.AsString()) == wanted) {
            SetCurrentRow(r);
            return true;
        }
    }
    return false;
}

void TServerGridView::Reposition() {
    const auto handler = std::move(FAfterScroll);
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
bool TServerGridView::FocusedRowIsFilterRow() const {
    const QWidget* focus = QApplication::focusWidget();
    return focus && focus->parentWidget() &&
           focus->parentWidget()->objectName() == QStringLiteral("FilterRow");
}

void TServerGridView::SetFocusedColumn(const std::string& AFieldName) {
    TDataGrid::SetFocusedColumn(ColumnIndex(AFieldName));
}

std::string TServerGridView::FocusedColumn() const {
    const int c = TDataGrid::FocusedColumn();
    return c < 0 ? std::string() : Model().Columns()[static_cast<std::size_t>(c)].FieldName;
}

std::vector<RGridColumnInfo> TServerGridView::GridColumns() const {
    if (!FDefined.empty())
        return FDefined;
    std::vector<RGridColumnInfo> columns;
    for (const auto& c : Model().Columns())
        columns.push_back({c.FieldName, c.Caption.toStdString(), ToFieldKind(c.Kind)});
    return columns;
}

void TServerGridView::SetColumnCaption(const std::string& AFieldName, const std::string& ACaption) {
    Model().SetCaption(ColumnIndex(AFieldName), QString::fromStdString(ACaption));
}

void TServerGridView::ShowSorting(const std::vector<RSortedColumn>& ASorted) {
    std::vector<std::pair<int, bool>> sorted;
    for (const auto& s : ASorted)
        if (const int c = ColumnIndex(s.FieldName); c >= 0)
            sorted.emplace_back(c, s.Descending);
    SetSorting(std::move(sorted));
}

void TServerGridView::ApplyGroupSummaries() {
    ApplyGroupSummaries(FManager->IsRegistered(*this) ? FManager->Summaries(*this)
                                                      : std::vector<RSummaryInfo>{});
}

void TServerGridView::ApplyGroupSummaries(const std::vector<RSummaryInfo>& AItems) {
    // Group footers come with the footer: its summary items total each group too.
    std::vector<Platform::Widgets::RGridSummary> groups;
    for (const auto& s : AItems)
        if (const int c = ColumnIndex(s.FieldName); c >= 0 && s.Kind != TSummaryKind::skNone)
            groups.push_back({c, ToGridSummary(s.Kind)});
    const auto& current = Model().GroupSummaries();
    bool same = current.size() == groups.size();
    for (std::size_t i = 0; same && i < groups.size(); ++i)
        same = current[i].Column == groups[i].Column && current[i].Kind == groups[i].Kind;
    if (!same)
        Model().SetGroupSummaries(std::move(groups));
}

void TServerGridView::ShowSummaries(const std::vector<RSummaryInfo>& AItems,
                                    const std::vector<TValue>& AValues) {
    ApplyGroupSummaries(AItems);
    for (int c = 0; c < Model().columnCount(); ++c)
        SetFooterText(c, {});
    for (std::size_t i = 0; i < AItems.size(); ++i) {
        const int c = ColumnIndex(AItems[i].FieldName);
        if (c < 0)
            continue;
        const QString text = SummaryText(AItems[i].Kind, i < AValues.size() ? AValues[i] : TValue(),
                                         Model().Columns()[static_cast<std::size_t>(c)].Mask);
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

void TServerGridView::AlternarSumario(const std::string& AFieldName, TSummaryKind AKind) {
    bool removed = false;
    for (const auto& s : FManager->Summaries(*this))
        if (s.FieldName == AFieldName && s.Kind == AKind) {
            FManager->RemoveSummary(*this, s);
            removed = true;
            break;
        }
    if (!removed)
        FManager->AddSummary(*this, {{AFieldName, AKind}});
    ApplyGroupSummaries();
    FManager->AtualizarSumarios(*this);
    // A summary just checked fits its column to its total, unless the options switch best fit off.
    if (!removed && BestFitPermitido())
        AjustarColunas({AFieldName});
}

bool TServerGridView::BestFitPermitido() const {
    return !FManager->IsRegistered(*this) || FManager->DefaultOptions(*this) ||
           !FManager->Options(*this).Has(TViewOption::voApplyBestFitDisabled);
}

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

void TServerGridView::AjustarColunas(const std::vector<std::string>& AFields) {
    for (const auto& f : AFields)
        if (const int c = ColumnIndex(f); c >= 0)
            BestFit(c);
}

std::vector<std::string> TServerGridView::CamposAgrupados() const {
    std::vector<std::string> fields;
    for (int c : Grouping())
        fields.push_back(Model().Columns()[static_cast<std::size_t>(c)].FieldName);
    return fields;
}

void TServerGridView::NotifyGrouping() {
    // Group footers are shown exactly while the footer is shown and a column is grouped.
    ApplyGroupSummaries();
    if (FEvents.OnGroupingChanged)
        FEvents.OnGroupingChanged(CamposAgrupados());
}

void TServerGridView::AgruparPor(const std::string& AFieldName) {
    const int c = ColumnIndex(AFieldName);
    if (c < 0)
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
    NotifyGrouping();
}

void TServerGridView::UngroupAll() {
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
    std::vector<RGridColumnInfo> columns;
    for (const auto& c : GridColumns())
        if (const int index = ColumnIndex(c.FieldName); index >= 0 && ColumnVisible(index))
            columns.push_back(c);
    TFConstrutorFiltros dialog(columns, FManager->Filtros(*this), FManager->FiltroOu(*this), window());
    if (MostrarConstrutor)
        MostrarConstrutor(dialog);
    else
        dialog.exec();
    if (dialog.result() != QDialog::Accepted)
        return;
    // The builder's filter takes the place of the filter row's.
    ClearFilterTexts();
    FManager->FilterChanged(*this, dialog.Condicoes(), dialog.Ou());
}

void TServerGridView::FillColumnMenu(QMenu& AMenu, int AColumn) {
    if (AColumn < 0 || AColumn >= Model().columnCount())
        return;
    const auto& column = Model().Columns()[static_cast<std::size_t>(AColumn)];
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
            if (k.NumericOnly && column.Kind != TGridValueKind::Number)
                continue;
            QAction* action = sumario->addAction(QString::fromUtf8(k.Caption));
            action->setCheckable(true);
            for (const auto& s : summaries)
                if (s.FieldName == field && s.Kind == k.Kind)
                    action->setChecked(true);
            const TSummaryKind kind = k.Kind;
            connect(action, &QAction::triggered, this, [this, field, kind] { AlternarSumario(field, kind); });
        }
    }
    AMenu.addSeparator();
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
        Zuv::App::TJPEGImage logo;
        logo.Data.assign(cab.Logo.begin(), cab.Logo.end());
        try {
            TFuncoesImagem::RedimensionarImagem(logo, 50);
            page.Logo = TFuncoesImagem::ParaQImage(logo);
        } catch (const Platform::Rtl::EConvertError&) {
            // A logo that cannot be read prints no image.
        }
    }
    for (const auto& l : LinhasCabecalhoEsquerda(cab, !page.Logo.isNull()))
        page.HeaderLeft << QString::fromStdString(l);
    for (const auto& l : LinhasCabecalhoDireita(cab))
        page.HeaderRight << QString::fromStdString(l);
    page.FooterLeft = QString::fromStdString(cab.RodapeEsquerda);
    page.FooterRight = QString::fromStdString(cab.RodapeDireita);
    return page;
}

int TServerGridView::ImprimirEm(QPrinter& APrinter) const {
    return Print(APrinter, PaginaImpressao());
}

void TServerGridView::Imprimir() {
    Model().FetchAll();
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(QStringLiteral("Visualizar impressão"));
    const Platform::Widgets::RGridPrintPage page = PaginaImpressao();
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this, page](QPrinter* APrinter) { Print(*APrinter, page); });
    preview.exec();
}

} // namespace Zuv::Ui

#include "moc_Vantrel.UI.Grid.Server.cpp"
