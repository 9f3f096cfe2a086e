// Excel 97-2003 workbooks (.xls) written for the tests: one sheet of BIFF8 records in a compound file of
// 512-byte sectors, texts in the shared-string table, so that the readers get the same sheet in both formats.
#pragma once
#include <string>
#include <vector>

namespace AppTest {

// A workbook whose first sheet "Plan1" holds the rows given (row 1 first). A cell of ANumeros that is a
// number
// ("5", "0.25") is written as a number cell; every other non-empty cell as a text.
void WriteXls(const std::string& APath, const std::vector<std::vector<std::string>>& ARows,
              bool ANumeros = false);

} // namespace AppTest
