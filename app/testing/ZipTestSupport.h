// Zip files written entry by entry, for the archives and workbooks the tests read.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace AppTest {

void WriteZip(const std::string& APath, const std::vector<std::pair<std::string, std::string>>& AEntries);

// A workbook whose first sheet holds the rows given (row 1 first; cells as text, "=ERR:#DIV/0!" an error
// cell).
void WriteWorkbook(const std::string& APath, const std::vector<std::vector<std::string>>& ARows);

} // namespace AppTest
