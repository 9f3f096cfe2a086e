// The cell values of a workbook's first sheet read from an Excel 97-2003 file (.xls: BIFF records in a
// compound file) with libfreexl, row by row as the .xlsx reader gives them; and the reader of the file a user
// picked, told by its first bytes and its extension. Workbooks are outside input: every failure is
// EPlanilhaInvalida with a Portuguese message.
#pragma once
#include <string>
#include <vector>
#include "UPlanilhaXlsx.h"

namespace Zuv::App {

class TPlanilhaXls {
public:
    TPlanilhaXls() = delete;
    // The first sheet's values by row from row 1 and column from A; each row as wide as its last cell,
    // missing cells empty. Texts come trimmed; numbers as their shortest decimal text ("5", "0.25"); dates
    // and times as "yyyy-mm-dd", "yyyy-mm-dd hh:mm:ss" and "hh:mm:ss".
    static std::vector<std::vector<std::string>> PrimeiraPlanilha(const std::string& AArquivo);
};

// The first sheet of a workbook: an .xls when the file begins as a compound file or is named ".xls", else an
// .xlsx.
std::vector<std::vector<std::string>> PrimeiraPlanilhaDaPastaDeTrabalho(const std::string& AArquivo);

} // namespace Zuv::App
