// The import of a version of the activity-code table (CNAE) from the official spreadsheet: the workbook's
// first sheet read from an .xlsx (a zip of XML parts) or an .xls (BIFF records), the hierarchy's carry-over
// from the rows above, the rows not yet stored, and their storing in one transaction. The window
// (TFImportaCNAE) shows the working table.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include "UPlanilhaXlsx.h"

namespace Zuv::App {

struct RCnaeLinha {
    std::string sessao, divisao, grupo, classe, subclasse, denominacao;
    bool operator==(const RCnaeLinha&) const = default;
};

class TImportaCNAEPresenter {
public:
    static constexpr int PrimeiraLinha = 5;

    std::string Versao;
    std::string Arquivo;
    std::vector<RCnaeLinha> cdsCnaes;
    std::string Status;
    // Told each time the status line changes, before the work it announces: the window shows it at once, so
    // that a long read or import does not look frozen.
    std::function<void(const std::string&)> AoMudarStatus;

    // "Selecionar arquivo...": AEscolher gives the chosen path (empty when cancelled). False when nothing was
    // loaded.
    bool SelecionarArquivo(const std::function<std::string()>& AEscolher);
    // Reads the sheet and keeps the rows that the table does not hold yet.
    void Carregar(const std::string& AArquivo);
    // "Importar": every row in one transaction, or none; true when stored.
    bool Importar();

    // The hierarchy of the sheet's data rows with the higher levels carried over from the rows above; rows
    // without any value are skipped.
    static std::vector<RCnaeLinha> Linhas(const std::vector<std::vector<std::string>>& APlanilha);

private:
    void MudarStatus(std::string AStatus);
};

} // namespace Zuv::App
