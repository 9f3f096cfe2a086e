// The server-mode grid view of the screens: the platform data grid over an SQL cursor read in blocks as the
// user scrolls, behind the screens' grid contract and the grid manager's server view. The grid manager's
// handlers serve its header sorting, filter row, value lists and footer; the view adds the column menu (hide,
// footer summaries, fix at the left), the print preview with the standard page header, and the XLSX export.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "Platform.Widgets.DataGrid.h"
#include "Vantrel.UI.Grid.Manager.h"

namespace Platform::Db {
class IDBQuery;
}

namespace Zuv::Ui {

// The page header of a printed list.
struct RCabecalhoImpressao {
    std::string Empresa;
    std::string CNPJ;       // digits; printed ##.###.###/####-##
    std::string Usuario;
    std::string ImpressoEm; // dd/mm/yyyy "às" HH:nn:ss
};
// The header lines: "EMPRESA: ...", "CNPJ: ..." on the left; "Usuário: ...", "Impresso em: ...", the page on
// the right.
std::vector<std::string> LinhasCabecalhoEsquerda(const RCabecalhoImpressao& A);
std::vector<std::string> LinhasCabecalhoDireita(const RCabecalhoImpressao& A);

class TServerGridView : public Platform::Widgets::TDataGrid, public IServerGridView {
    Q_OBJECT
public:
    using TConnectionProvider = std::function<std::shared_ptr<Platform::Db::IDBConnection>()>;
    // Null provider: the calling thread's connection of the global configuration. Null manager: cxGridManager().
    TServerGridView(const QString& AName, std::string ADesignSQL, TConnectionProvider AConnection = nullptr,
                    TcxGridManager* AManager = nullptr, QWidget* AParent = nullptr);
    ~TServerGridView() override;

    // The columns the screen shows; without them the first open shows every field of the result.
    void DefineColumns(std::vector<RGridColumnInfo> AColumns);

    // IGridView
    std::string ViewKey() const override { return FViewKey; }
    void SetViewKey(std::string AKey) { FViewKey = std::move(AKey); }
    std::string QueryText() const override { return FQueryText; }
    void SetQueryText(const std::string& AText) override { FQueryText = AText; }
    void Open(const RGridSQL& ASql) override;
    void Reopen() override;
    void Close() override;
    bool Active() const override { return FActive; }
    // The rows read so far (the rest is read as the grid scrolls).
    int RecordCount() const override;
    Platform::Rtl::TValue FieldValue(const std::string& AColumn) const override;
    bool Locate(const std::string& AColumn, const Platform::Rtl::TValue& AValue) override;
    void Reposition() override;
    void SetAfterScroll(std::function<void()> AHandler) override { FAfterScroll = std::move(AHandler); }
    std::function<void()> AfterScroll() const override { return FAfterScroll; }
    void SetEnabled(bool AEnabled) override { setEnabled(AEnabled); }
    bool Enabled() const override { return isEnabled(); }
    void SetFocus() override;
    bool Focused() const override;
    void SetFilterRowVisible(bool AVisible) override { TDataGrid::SetFilterRowVisible(AVisible); }
    bool FilterRowVisible() const override { return TDataGrid::FilterRowVisible(); }
    bool FocusedRowIsFilterRow() const override;
    void SetGroupByBoxVisible(bool AVisible) override { FGroupByBox = AVisible; }
    bool GroupByBoxVisible() const override { return FGroupByBox; }
    int GroupedColumnCount() const override { return 0; }
    void UngroupAll() override {}
    void SetFocusedColumn(const std::string& AFieldName) override;
    std::string FocusedColumn() const override;
    bool HasCustomNavigatorButton() const override { return true; }
    void PressCustomNavigatorButton() override { Imprimir(); }

    // IServerGridView
    std::vector<RGridColumnInfo> GridColumns() const override;
    void SetColumnCaption(const std::string& AFieldName, const std::string& ACaption) override;
    void ShowSorting(const std::vector<RSortedColumn>& ASorted) override;
    void ShowSummaries(const std::vector<RSummaryInfo>& AItems,
                       const std::vector<Platform::Rtl::TValue>& AValues) override;
    void SetFooterVisible(bool AVisible) override { TDataGrid::SetFooterVisible(AVisible); }
    RGridEvents Events() const override { return FEvents; }
    void SetEvents(RGridEvents AEvents) override { FEvents = std::move(AEvents); }
    std::shared_ptr<Platform::Db::IDBConnection> GridConnection() const override { return FConnection(); }

    // The column menu's actions (also reachable without the menu).
    void OcultarColuna(const std::string& AFieldName);
    void AlternarSumario(const std::string& AFieldName, TSummaryKind AKind);
    void FixarColuna(const std::string& AFieldName, bool AFixar);
    // The print preview of the rows with the page header; the header comes from the provider when set.
    void Imprimir();
    std::function<RCabecalhoImpressao()> CabecalhoImpressao;
    std::string CabecalhoHtml() const;
    // Double click and Enter on a data row.
    std::function<void()> OnDblClick;

private:
    void Run();
    void WireGrid();
    void FillColumnMenu(QMenu& AMenu, int AColumn);
    std::string FViewKey;
    std::string FQueryText;
    TConnectionProvider FConnection;
    TcxGridManager* FManager;
    RGridSQL FStatement;
    bool FActive = false;
    bool FGroupByBox = false;
    std::vector<RGridColumnInfo> FDefined;
    std::vector<std::string> FResultColumns;
    std::function<void()> FAfterScroll;
    RGridEvents FEvents;
};

} // namespace Zuv::Ui
