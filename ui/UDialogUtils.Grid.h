// The spreadsheet export of a list's grid: the save dialog, the workbook, and the offer to open it.
#pragma once
#include <functional>
#include <string>

namespace Platform::Widgets {
class TDataGrid;
}

namespace Zuv::Ui {

class TGridUtils {
public:
    TGridUtils() = delete;
    // Asks where to save (proposing ANomeArquivo with ".xlsx", asking before an existing file is
    // overwritten), writes every row of the grid (the rest of its result is read, every group expanded) as an
    // XLSX workbook, then asks "Exportação realizada com sucesso. Deseja abrir o arquivo agora?" and, on Yes,
    // opens the file with the desktop's program for it. Cancelling the dialog does nothing; a failed write
    // raises EInOutError.
    static void ExportarParaXLSX(Platform::Widgets::TDataGrid& AGrid, const std::string& ANomeArquivo);
    // The save dialog (the proposed name in, the chosen path out, empty: cancelled) and the file's opener;
    // both replaceable (the tests'), by default the system's.
    static std::function<std::string(const std::string&)> EscolherArquivo;
    static std::function<void(const std::string&)> AbrirArquivo;
};

} // namespace Zuv::Ui
