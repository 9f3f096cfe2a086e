// The situation cell of a server grid, painted by a value of its row.
#include "Vantrel.UI.Grid.Situacao.h"
#include "Vantrel.UI.Grid.Server.h"
#include "uDMControles.h"

namespace Zuv::Ui {

std::optional<std::string> TextoDaLinha(const TServerGridView& AGrid, int ALinha, const std::string& ACampo) {
    const auto& colunas = AGrid.Model().Columns();
    const auto& linhas = AGrid.Model().Rows();
    if (ALinha < 0 || ALinha >= static_cast<int>(linhas.size()))
        return std::nullopt;
    const auto& linha = linhas[static_cast<std::size_t>(ALinha)];
    // Columns and values pair up by position, so the walk stops at the shorter of the two: a row
    // with fewer values than the model has columns is not read past its end.
    for (std::size_t c = 0; c < colunas.size() && c < linha.size(); ++c)
        if (colunas[c].FieldName == ACampo)
            return linha[c].IsNull() ? std::string() : linha[c].AsString();
    return std::nullopt;
}

void PintarSituacao(
    TServerGridView* AGrid, const std::string& AColunaStatus,
    std::function<void(const std::string& AStatus, Platform::Widgets::TGridCellStyle&)> APintar) {
    // Assigning the handler replaces the one the grid had, so a second call drops the first. The
    // lambda holds its own copies of the column name and of APintar, but only a pointer to the
    // grid that stores it.
    AGrid->OnGetContentStyle = [AGrid, AColunaStatus, APintar](const std::string& ACampo, int ALinha,
                                                               Platform::Widgets::TGridCellStyle& AStyle) {
        if (ACampo != "STATUS_DESCRICAO")
            return;
        if (const auto status = TextoDaLinha(*AGrid, ALinha, AColunaStatus))
            APintar(*status, AStyle);
    };
}

void AplicarEstiloGrade(const std::string& AEstilo, Platform::Widgets::TGridCellStyle& AStyle) {
    if (const RGridStyle* s = dmControles().Style(AEstilo)) {
        // Fill and text are taken separately: a style that has just one of them leaves the cell's
        // other colour as it was.
        if (s->Fill)
            AStyle.Fill = *s->Fill;
        if (s->Text)
            AStyle.Text = *s->Text;
    }
}

} // namespace Zuv::Ui
