// The server-mode grid view of the screens: the platform data grid over an SQL cursor read in blocks as the
// user scrolls, behind the screens' grid contract and the grid manager's server view. The grid manager's
// handlers serve its header sorting, filter row, filter builder, value lists, grouping and footer; the view
// adds the column menu (hide, group, footer summaries, fix at the left or right), the style rules of the
// shared controls module, the columns' captions and masks, best fit, the print preview with the standard page
// header (logo, municipality, user, time, pages) and footer, and the XLSX export.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "Platform.Widgets.DataGrid.h"
#include "Vantrel.UI.Grid.Manager.h"

class QDialog;

namespace Platform::Widgets {
class TGridBands;
}

namespace Platform::Db {
class IDBQuery;
}

namespace Zuv::Ui {

// The page header and footer of a printed list.
struct RCabecalhoImpressao {
    std::string Empresa;
    std::string CNPJ; // digits; printed ##.###.###/####-##
    std::string Usuario;
    std::string ImpressoEm; // dd/mm/yyyy "às" HH:nn:ss
    // The logo as stored (the parameters row's picture); printed only when it is a JPEG image, 50 pixels
    // high.
    std::vector<unsigned char> Logo;
    // The footer: a product title line at the left, the vendor's web address at the right.
    std::string RodapeEsquerda;
    std::string RodapeDireita;
};
// The header lines: "EMPRESA: ...", "CNPJ: ..." on the left (the CNPJ line begins with one blank when the
// logo is printed); "Usuário: ...", "Impresso em: ...", the page on the right.
std::vector<std::string> LinhasCabecalhoEsquerda(const RCabecalhoImpressao& A, bool AComLogo = false);
std::vector<std::string> LinhasCabecalhoDireita(const RCabecalhoImpressao& A);
// Whether the bytes are a JPEG image.
bool EhJPEG(const std::vector<unsigned char>& ABytes);
// The header of the process: the parameters row's name, CNPJ and logo, the logged user, the server's time,
// and the footer texts of the installation.
RCabecalhoImpressao CabecalhoPadrao();

class TServerGridView : public Platform::Widgets::TDataGrid, public IServerGridView {
    Q_OBJECT
public:
    using TConnectionProvider = std::function<std::shared_ptr<Platform::Db::IDBConnection>()>;
    // Null provider: the calling thread's connection of the global configuration. Null manager:
    // cxGridManager().
    TServerGridView(const QString& AName, std::string ADesignSQL, TConnectionProvider AConnection = nullptr,
                    TcxGridManager* AManager = nullptr, QWidget* AParent = nullptr);
    ~TServerGridView() override;

    // The columns the screen shows, with their captions and masks, in this order, their bands in the band row
    // above the headers, the hidden ones left to the column chooser (those not offered there apart); the
    // other fields of the result are kept as hidden columns the chooser does not offer (the screen's code
    // still reads them). Without columns the first open shows every field of the result.
    void DefineColumns(std::vector<RGridColumnInfo> AColumns);
    // The band row (null while no column names a band).
    Platform::Widgets::TGridBands* Bandas() const { return FBandas; }
    // One column's caption (and mask), as the edit page names it; the column is added when not defined yet.
    void SetCaption(const std::string& AFieldName, const QString& ACaption,
                    Platform::Widgets::TGridDisplayMask AMask = Platform::Widgets::TGridDisplayMask::None);
    void SetColumnHidden(const std::string& AFieldName, bool AHidden);
    // Whether the column chooser offers the column (kept across the reloads).
    void SetColumnCustomizable(const std::string& AFieldName, bool ACustomizable);
    // A view over rows the screen holds (no statement runs): the rows, one value per defined column in their
    // order, or a source of them. The current row stays where it was when it still exists; the footer totals
    // are worked out over the rows.
    void MostrarLinhas(std::vector<std::vector<Platform::Rtl::TValue>> ALinhas);
    void MostrarFonte(std::unique_ptr<Platform::Widgets::IGridRowSource> AFonte);

    // IGridView
    std::string ViewKey() const override { return FViewKey.Chave(); }
    void SetViewKey(const std::string& AKey) { FViewKey.Definir(AKey); }
    std::string QueryText() const override { return FQueryText; }
    // The statement the view last ran.
    const RGridSQL& Statement() const { return FStatement; }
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
    void SetGroupByBoxVisible(bool AVisible) override { TDataGrid::SetGroupByBoxVisible(AVisible); }
    bool GroupByBoxVisible() const override { return TDataGrid::GroupByBoxVisible(); }
    int GroupedColumnCount() const override { return static_cast<int>(Grouping().size()); }
    void UngroupAll() override;
    void SetFocusedColumn(const std::string& AFieldName) override;
    std::string FocusedColumn() const override;
    bool HasCustomNavigatorButton() const override { return true; }
    void PressCustomNavigatorButton() override { Imprimir(); }

    // IServerGridView
    std::vector<RGridColumnInfo> GridColumns() const override;
    std::vector<std::string> CamposDoResultado() const override { return FResultColumns; }
    bool ColunaVisivel(const std::string& AFieldName) const override;
    std::vector<RGridBandInfo> BandasDaVisao() const override;
    void SetColumnCaption(const std::string& AFieldName, const std::string& ACaption) override;
    void ShowSorting(const std::vector<RSortedColumn>& ASorted) override;
    void ShowSummaries(const std::vector<RSummaryInfo>& AItems,
                       const std::vector<Platform::Rtl::TValue>& AValues) override;
    void SetFooterVisible(bool AVisible) override { TDataGrid::SetFooterVisible(AVisible); }
    RGridEvents Events() const override { return FEvents; }
    void SetEvents(RGridEvents AEvents) override { FEvents = std::move(AEvents); }
    std::shared_ptr<Platform::Db::IDBConnection> GridConnection() const override { return FConnection(); }
    void AjustarColunas(const std::vector<std::string>& AFields) override;
    void AplicarOpcoes(bool APadrao, TViewOptions AOpcoes) override;
    // The filter box's text of the view's conditions ("" none): captions, comparisons and values.
    std::string TextoFiltro() const;

    // The column menu's actions (also reachable without the menu).
    void OcultarColuna(const std::string& AFieldName);
    // Shows the group-by box, makes the column the last grouping level and hides it; the list reloads
    // grouped.
    void AgruparPor(const std::string& AFieldName);
    // The grouped columns' fields, outermost first.
    std::vector<std::string> CamposAgrupados() const override;
    void AlternarSumario(const std::string& AFieldName, TSummaryKind AKind);
    void FixarColuna(const std::string& AFieldName, bool AFixar);
    void FixarColunaDireita(const std::string& AFieldName, bool AFixar);
    // The filter builder over the view's columns ("Construtor de Filtros"); the navigator's filter button
    // opens it. The opener shows it (tests drive it without showing).
    void AbrirConstrutorFiltros();
    std::function<void(QDialog&)> MostrarConstrutor;
    // The screen's own content style of a data cell (field, row values), after the grid's rules.
    std::function<void(const std::string&, int, Platform::Widgets::TGridCellStyle&)> OnGetContentStyle;
    // The print preview of the rows with the page header and footer; they come from the provider when set,
    // else from CabecalhoPadrao().
    void Imprimir();
    std::function<RCabecalhoImpressao()> CabecalhoImpressao;
    std::string CabecalhoHtml() const;
    // The printed page of the current header: the logo (JPEG only, 50 pixels high), the lines, the footer.
    Platform::Widgets::RGridPrintPage PaginaImpressao() const;
    // Prints into the printer (the preview's or a file's); the count of pages.
    int ImprimirEm(QPrinter& APrinter) const;
    // Double click and Enter on a data row.
    std::function<void()> OnDblClick;

private:
    void Run();
    void WireGrid();
    void FillColumnMenu(QMenu& AMenu, int AColumn);
    // Best fit is allowed unless the view's options switch it off.
    bool BestFitPermitido() const;
    bool LargurasMinimasPermitidas() const override { return !FManager || BestFitPermitido(); }
    void ApplyGroupSummaries();
    void ApplyGroupSummaries(const std::vector<RSummaryInfo>& AItems);
    void NotifyGrouping();
    void AtualizarCaixaFiltro();
    TChaveView FViewKey;
    Platform::Widgets::TGridBands* FBandas = nullptr;
    std::string FQueryText;
    TConnectionProvider FConnection;
    TcxGridManager* FManager;
    RGridSQL FStatement;
    bool FActive = false;
    bool FFitted = false;
    bool FMemoria = false;
    std::vector<RGridColumnInfo> FDefined;
    std::vector<std::string> FResultColumns;
    std::function<void()> FAfterScroll;
    RGridEvents FEvents;
};

} // namespace Zuv::Ui
