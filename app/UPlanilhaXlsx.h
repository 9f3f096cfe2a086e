// The cell values of a workbook's first sheet, read from its .xlsx package (a zip of XML parts) with libzip
// and the common library's XML document model. Workbooks are outside input: every failure is
// EPlanilhaInvalida with a Portuguese message.
#pragma once
#include <string>
#include <string_view>
#include <vector>
#include "Vantrel.Exceptions.h"

namespace Zuv::App {

using TPlanilhaBase = Platform::Rtl::Exception;
// A workbook that cannot be read: not a zip, no first sheet, a cell holding a formula error.
ZUV_DECLARE_EXCEPTION(EPlanilhaInvalida, TPlanilhaBase)

class TPlanilhaXlsx {
public:
    TPlanilhaXlsx() = delete;
    // The first sheet's values by row from row 1 and column from A; each row as wide as its last cell,
    // missing cells empty.
    static std::vector<std::vector<std::string>> PrimeiraPlanilha(const std::string& AArquivo);
    static std::vector<std::vector<std::string>> PrimeiraPlanilhaDeBytes(std::string_view ABytes);
    // "A1" -> (0, 0).
    static bool Referencia(const std::string& ARef, int& ALinha, int& AColuna);
};

} // namespace Zuv::App
