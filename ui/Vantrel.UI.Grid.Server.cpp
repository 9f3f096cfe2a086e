#include "Vantrel.UI.Grid.Server.h"
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTableView>
#include "Platform.Db.Query.h"
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Text.h"
#include "uGlobalConfig.h"

namespace Zuv::Ui {

using Platform::Rtl::TValue;
using Platform::Widgets::TGridValueKind;

namespace {

TGridValueKind ToWidgetKind(TGridFieldKind AKind) {
    switch (AKind) {
    case TGridFieldKind::Numero: return TGridValueKind::Number;
    case TGridFieldKind::Data: return TGridValueKind::Date;
    case TGridFieldKind::DataHora: return TGridValueKind::DateTime;
    default: return TGridValueKind::Text;
    }
}

TGridFieldKind ToFieldKind(TGridValueKind AKind) {
    switch (AKind) {
    case TGridValueKind::Number: return TGridFieldKind::Numero;
    case TGridValueKind::Date: return TGridFieldKind::Data;
    case TGridValueKind::DateTime: return TGridFieldKind::DataHora;
    default: return TGridFieldKind::Texto;
    }
}

TGridFieldKind KindOfField(Platform::Db::TFieldType AType) {
    using T = Platform::Db::TFieldType;
    switch (AType) {
    case T::Integer:
    case T::Int64:
    case T::Decimal:
    case T::Double: return TGridFieldKind::Numero;
    case T::Date: return TGridFieldKind::Data;
    case T::DateTime: return TGridFieldKind::DataHora;
    default: return TGridFieldKind::Texto;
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

QString SummaryText(TSummaryKind AKind, const TValue& AValue) {
    QString prefix;
    switch (AKind) {
    case TSummaryKind::skSum: prefix = QStringLiteral("SOMA = "); break;
    case TSummaryKind::skMin: prefix = QStringLiteral("MIN = "); break;
    case TSummaryKind::skMax: prefix = QStringLiteral("MAX = "); break;
    case TSummaryKind::skCount: prefix = QStringLiteral("QTD = "); break;
    case TSummaryKind::skAverage: prefix = QStringLiteral("MED = "); break;
    case TSummaryKind::skNone: break;
    }
    return prefix + Platform::Widgets::TGridModel::DisplayText(AValue, TGridValueKind::Number);
}

} // namespace

std::vector<std::string> LinhasCabecalhoEsquerda(const RCabecalhoImpressao& A) {
    return {"EMPRESA: " + A.Empresa, "CNPJ: " + FormatarCNPJ(A.CNPJ)};
}

std::vector<std::string> LinhasCabecalhoDireita(const RCabecalhoImpressao& A) {
    return {"Usuário: " + A.Usuario, "Impresso em: " + A.ImpressoEm, "Página: [Page #] de [Total Pages]"};
}

TServerGridView::TServerGridView(const QString& AName, std::string ADesignSQL, TConnectionProvider AConnection,
                                 TcxGridManager* AManager, QWidget* AParent)
    : TDataGrid(AParent), FQueryText(std::move(ADesignSQL)), FConnection(std::move(AConnection)),
      FManager(AManager ? AManager : &cxGridManager()) {
    setObjectName(AName);
    FViewKey = AName.toStdString();
    if (!FConnection)
        FConnection = [] { return Zuv::App::GlobalDBConnection(); };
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
            case P::Equal: op = O::toIgual; break;
            case P::NotEqual: op = O::toDiferente; break;
            case P::Less: op = O::toMenor; break;
            case P::LessEqual: op = O::toMenorIgual; break;
            case P::Greater: op = O::toMaior; break;
            case P::GreaterEqual: op = O::toMaiorIgual; break;
            case P::Like: op = O::toContem; break;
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
    SetPrintHandler([this] { Imprimir(); });
}

void TServerGridView::DefineColumns(std::vector<RGridColumnInfo> AColumns) {
    FDefined = std::move(AColumns);
    std::vector<Platform::Widgets::TGridColumn> columns;
    for (const auto& c : FDefined)
        columns.push_back({c.FieldName, QString::fromStdString(c.Caption), ToWidgetKind(c.Kind), true});
    SetColumns(std::move(columns));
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
    if (FDefined.empty()) {
        std::vector<RGridColumnInfo> columns;
        for (int i = 0; i < query->FieldCount(); ++i)
            columns.push_back({query->Fields()[i].FieldName(), query->Fields()[i].FieldName(),
                               KindOfField(query->Fields()[i].DataType())});
        DefineColumns(std::move(columns));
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
}

void TServerGridView::Close() {
    FActive = false;
    SetSource(nullptr);
}

int TServerGridView::RecordCount() const { return FActive ? Model().rowCount() : 0; }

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
    if (!FActive || row < 0 || row >= Model().rowCount())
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

void TServerGridView::SetFocus() { Table().setFocus(); }
bool TServerGridView::Focused() const { return Table().hasFocus(); }
bool TServerGridView::FocusedRowIsFilterRow() const {
    const QWidget* focus = QApplication::focusWidget();
    return focus && focus->parentWidget() && focus->parentWidget()->objectName() == QStringLiteral("FilterRow");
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

void TServerGridView::ShowSummaries(const std::vector<RSummaryInfo>& AItems, const std::vector<TValue>& AValues) {
    for (int c = 0; c < Model().columnCount(); ++c)
        SetFooterText(c, {});
    for (std::size_t i = 0; i < AItems.size(); ++i) {
        const int c = ColumnIndex(AItems[i].FieldName);
        if (c < 0)
            continue;
        const QString text = SummaryText(AItems[i].Kind, i < AValues.size() ? AValues[i] : TValue());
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
    for (const auto& s : FManager->Summaries(*this))
        if (s.FieldName == AFieldName && s.Kind == AKind) {
            FManager->RemoveSummary(*this, s);
            FManager->AtualizarSumarios(*this);
            return;
        }
    FManager->AddSummary(*this, {{AFieldName, AKind}});
    FManager->AtualizarSumarios(*this);
}

void TServerGridView::FixarColuna(const std::string& AFieldName, bool AFixar) {
    SetColumnFixed(ColumnIndex(AFieldName), AFixar);
}

void TServerGridView::FillColumnMenu(QMenu& AMenu, int AColumn) {
    if (AColumn < 0 || AColumn >= Model().columnCount())
        return;
    const auto& column = Model().Columns()[static_cast<std::size_t>(AColumn)];
    const std::string field = column.FieldName;
    const QString c = QStringLiteral("\"") + column.Caption + QStringLiteral("\"");
    AMenu.addAction(QStringLiteral("Ocultar coluna ") + c, this, [this, field] { OcultarColuna(field); });
    AMenu.addSeparator();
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
    if (ColumnFixed(AColumn))
        AMenu.addAction(QStringLiteral("Desafixar coluna ") + c, this, [this, field] { FixarColuna(field, false); });
    else
        AMenu.addAction(QStringLiteral("Fixar ") + c + QStringLiteral(" à esquerda"), this,
                        [this, field] { FixarColuna(field, true); });
}

std::string TServerGridView::CabecalhoHtml() const {
    const RCabecalhoImpressao cab = CabecalhoImpressao ? CabecalhoImpressao() : RCabecalhoImpressao{};
    auto lines = [](const std::vector<std::string>& ALines) {
        QString html;
        for (const auto& l : ALines)
            html += QString::fromStdString(l).toHtmlEscaped() + QStringLiteral("<br/>");
        return html;
    };
    QString html = QStringLiteral("<table width=\"100%\"><tr><td align=\"left\">") + lines(LinhasCabecalhoEsquerda(cab)) +
                   QStringLiteral("</td><td align=\"right\">");
    auto right = LinhasCabecalhoDireita(cab);
    right.pop_back();  // the page numbers are the printer's
    html += lines(right) + QStringLiteral("</td></tr></table>");
    return html.toStdString();
}

void TServerGridView::Imprimir() {
    Model().FetchAll();
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(QStringLiteral("Visualizar impressão"));
    const QString header = QString::fromStdString(CabecalhoHtml());
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this, header](QPrinter* APrinter) { Print(*APrinter, header, {}); });
    preview.exec();
}

} // namespace Zuv::Ui
