// Records of the database metadata that the persistence errors carry, kept apart so that core needs no
// persistence.
#pragma once
#include <string>

namespace Vantrel::Core {

// A table and one of its columns.
struct RTableColumn {
    std::string Table;
    std::string Column;
};

// How many rows of one referring table and column point at a row.
struct RNumberOfDependenteRecords {
    RTableColumn DetailTable;
    int RecordCount = 0;
};

} // namespace Vantrel::Core
