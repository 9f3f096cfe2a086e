// The builder of stored-procedure calls that the query object runs.
#pragma once
#include <string>
#include <string_view>
#include <vector>
#include "Platform.Rtl.Variant.h"

namespace Vantrel::Persistence {

class TSQLBuilder {
public:
    TSQLBuilder() = delete;
    // "EXECUTE PROCEDURE NAME(v1, v2)": the values in their text form, unquoted (callers pass integer keys).
    // Both reach the text, so the name must be a plain identifier (Platform::Db::EInvalidIdentifier) and the
    // values numbers (Platform::Rtl::EArgumentException).
    static std::string getSqlExecuteProcedure(std::string_view AProcName,
                                              const std::vector<Platform::Rtl::TValue>& AParamValues);
    // The statements listing the tables that ATable refers to: no caller needs them.
    static std::vector<std::string> GetSqlMasterTables(std::string_view ATable);
};

} // namespace Vantrel::Persistence
