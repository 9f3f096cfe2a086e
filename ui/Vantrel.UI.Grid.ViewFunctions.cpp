// The column, field, filter, grouping and band questions of a server grid view.
#include "Vantrel.UI.Grid.ViewFunctions.h"
#include <algorithm>
#include "Platform.Rtl.Text.h"

namespace Zuv::Ui {

std::optional<RGridColumnInfo> TViewFunctions::Column(const IServerGridView& AView, int AIndex) {
    const auto columns = AView.GridColumns();
    if (AIndex < 0 || AIndex >= static_cast<int>(columns.size()))
        return std::nullopt;
    return columns[static_cast<std::size_t>(AIndex)];
}

std::optional<RGridColumnInfo> TViewFunctions::Column(const IServerGridView& AView,
                                                      const std::string& AFieldName) {
    for (const auto& c : AView.GridColumns())
        if (c.FieldName == AFieldName)
            return c;
    return std::nullopt;
}

int TViewFunctions::ColumnCount(const IServerGridView& AView) {
    return static_cast<int>(AView.GridColumns().size());
}

std::string TViewFunctions::ColumnField(const IServerGridView& AView, int AIndex) {
    const auto column = Column(AView, AIndex);
    return column ? Field(AView, *column) : std::string();
}

std::string TViewFunctions::Field(const IServerGridView& AView, const RGridColumnInfo& AColumn) {
    // The result names its fields in capitals; a column binds to its field whatever the case, as the
    // database does with unquoted names.
    const std::string wanted = Platform::Rtl::AsciiUpperCase(AColumn.FieldName);
    for (const auto& f : AView.CamposDoResultado())
        if (f == wanted)
            return f;
    return {};
}

bool TViewFunctions::ColumnFiltered(const TcxGridManager& AManager, const IServerGridView& AView,
                                    int AIndex) {
    const auto column = Column(AView, AIndex);
    if (!column || !AManager.IsRegistered(AView))
        return false;
    const auto filtros = AManager.Filtros(AView);
    return std::any_of(filtros.begin(), filtros.end(),
                       [&](const RFiltroInfo& f) { return f.FieldName == column->FieldName; });
}

IGridView& TViewFunctions::Dataset(IServerGridView& AView) {
    return AView;
}

std::string TViewFunctions::FieldName(const RGridColumnInfo& AColumn) {
    return AColumn.FieldName;
}

std::string TViewFunctions::FieldName(const IServerGridView& AView, int AIndex) {
    const auto column = Column(AView, AIndex);
    return column ? column->FieldName : std::string();
}

bool TViewFunctions::FilterRow(const IServerGridView& AView) {
    return AView.FilterRowVisible();
}

std::optional<RGridColumnInfo> TViewFunctions::FocusedColumn(const IServerGridView& AView) {
    const std::string field = AView.FocusedColumn();
    return field.empty() ? std::nullopt : Column(AView, field);
}

std::optional<RGridColumnInfo> TViewFunctions::GroupedColumn(const IServerGridView& AView, int AIndex) {
    const auto grouped = AView.CamposAgrupados();
    if (AIndex < 0 || AIndex >= static_cast<int>(grouped.size()))
        return std::nullopt;
    return Column(AView, grouped[static_cast<std::size_t>(AIndex)]);
}

int TViewFunctions::GroupedColumnCount(const IServerGridView& AView) {
    return static_cast<int>(AView.CamposAgrupados().size());
}

bool TViewFunctions::IsBandEmpty(const IServerGridView& AView, int ABand) {
    const auto bands = AView.BandasDaVisao();
    if (ABand < 0 || ABand >= static_cast<int>(bands.size()))
        return true;
    const auto& fields = bands[static_cast<std::size_t>(ABand)].Fields;
    return std::none_of(fields.begin(), fields.end(),
                        [&](const std::string& f) { return AView.ColunaVisivel(f); });
}

void TViewFunctions::SetGridMode(IServerGridView& AView, bool AGridMode) {
    // Nothing to switch: reading the cursor in blocks is the only way the server grid reads.
    (void)AView;
    (void)AGridMode;
}

void TViewFunctions::SetAutoDataSetFilter(IServerGridView& AView, bool AAutoDataSetFilter) {
    // Nothing to switch: the grid manager turns every filter into the statement's WHERE.
    (void)AView;
    (void)AAutoDataSetFilter;
}

int TViewFunctions::VisibledBandCount(const IServerGridView& AView) {
    int count = 0;
    const int bands = static_cast<int>(AView.BandasDaVisao().size());
    for (int b = 0; b < bands; ++b)
        if (!IsBandEmpty(AView, b))
            ++count;
    return count;
}

int TViewFunctions::VisibledColumnCount(const IServerGridView& AView) {
    // Hiding a band hides its columns, so the columns that show are exactly those of the bands that show
    // (and those under no band).
    const auto columns = AView.GridColumns();
    return static_cast<int>(std::count_if(columns.begin(), columns.end(), [&](const RGridColumnInfo& c) {
        return AView.ColunaVisivel(c.FieldName);
    }));
}

} // namespace Zuv::Ui
