// The grid of a slip's revenue lines: the platform data grid over the lines the screen holds in memory,
// behind the grid manager's server view so that the manager keeps its footer summaries. The rows come from
// the screen (no statement runs); the footer totals are worked out over those rows, written with the column's
// display format ("R$ ,0.00" for the values).
#pragma once
#include <functional>
#include <string>
#include <vector>
#include "Platform.Widgets.DataGrid.h"
#include "Vantrel.UI.Grid.Manager.h"

namespace Zuv::Dam {
struct RRevenueLine;
}

namespace Zuv::Ui::Dam {

using RLinhaImposto = Zuv::Dam::RRevenueLine;

class TGradeImpostos : public Platform::Widgets::TDataGrid, public Zuv::Ui::IServerGridView {
    Q_OBJECT
public:
    // AChave: the grid manager's key ("FCadDAM.viewImpostos").
    TGradeImpostos(const QString& ANome, const std::string& AChave, QWidget* AParent = nullptr);
    ~TGradeImpostos() override;

    // The fields of the columns: codigo_receita, descricao, base_calculo_descricao, referencia_descricao,
    // valor.
    void Mostrar(const std::vector<RLinhaImposto>& ALinhas);
    // The shown text of a cell (the row and the column's field).
    QString Texto(int ALinha, const std::string& ACampo) const;
    int Linhas() const { return static_cast<int>(FLinhas.size()); }

    // Double click and Enter on a line.
    std::function<void()> OnDblClick;

    // IGridView
    std::string ViewKey() const override { return FChave.Chave(); }
    std::string QueryText() const override { return {}; }
    void SetQueryText(const std::string&) override {}
    void Open(const Zuv::Ui::RGridSQL&) override {}
    void Reopen() override {}
    void Close() override {}
    bool Active() const override { return true; }
    int RecordCount() const override { return Linhas(); }
    Platform::Rtl::TValue FieldValue(const std::string& AColumn) const override;
    bool Locate(const std::string& AColumn, const Platform::Rtl::TValue& AValue) override;
    void Reposition() override {}
    void SetAfterScroll(std::function<void()> AHandler) override { FAfterScroll = std::move(AHandler); }
    std::function<void()> AfterScroll() const override { return FAfterScroll; }
    void SetEnabled(bool AEnabled) override { setEnabled(AEnabled); }
    bool Enabled() const override { return isEnabled(); }
    void SetFocus() override;
    bool Focused() const override;
    void SetFilterRowVisible(bool AVisible) override { TDataGrid::SetFilterRowVisible(AVisible); }
    bool FilterRowVisible() const override { return TDataGrid::FilterRowVisible(); }
    bool FocusedRowIsFilterRow() const override { return false; }
    void SetGroupByBoxVisible(bool AVisible) override { TDataGrid::SetGroupByBoxVisible(AVisible); }
    bool GroupByBoxVisible() const override { return TDataGrid::GroupByBoxVisible(); }
    int GroupedColumnCount() const override { return 0; }
    void UngroupAll() override {}
    void SetFocusedColumn(const std::string& AFieldName) override;
    std::string FocusedColumn() const override;
    bool HasCustomNavigatorButton() const override { return false; }
    void PressCustomNavigatorButton() override {}

    // IServerGridView
    std::vector<Zuv::Ui::RGridColumnInfo> GridColumns() const override;
    void SetColumnCaption(const std::string& AFieldName, const std::string& ACaption) override;
    void ShowSorting(const std::vector<Zuv::Ui::RSortedColumn>&) override {}
    // Without values (no statement serves the view) the totals are those of the lines shown.
    void ShowSummaries(const std::vector<Zuv::Ui::RSummaryInfo>& AItems,
                       const std::vector<Platform::Rtl::TValue>& AValues) override;
    void SetFooterVisible(bool AVisible) override { TDataGrid::SetFooterVisible(AVisible); }
    Zuv::Ui::RGridEvents Events() const override { return FEvents; }
    void SetEvents(Zuv::Ui::RGridEvents AEvents) override { FEvents = std::move(AEvents); }
    std::shared_ptr<Platform::Db::IDBConnection> GridConnection() const override { return nullptr; }

private:
    std::vector<std::vector<Platform::Rtl::TValue>> FLinhas;
    std::vector<Zuv::Ui::RSummaryInfo> FSumarios;
    Zuv::Ui::TChaveView FChave;
    Zuv::Ui::RGridEvents FEvents;
    std::function<void()> FAfterScroll;
};

} // namespace Zuv::Ui::Dam
