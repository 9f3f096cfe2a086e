// The builder of stored-procedure calls that the query object runs.
#include "Vantrel.Persistence.SqlBuilder.h"
#include "Platform.Db.Identifiers.h"
#include "Platform.Rtl.Exceptions.h"

namespace Vantrel::Persistence {

using Platform::Rtl::TValue;

std::string TSQLBuilder::getSqlExecuteProcedure(std::string_view AProcName,
                                                const std::vector<TValue>& AParamValues) {
    std::string sql = "EXECUTE PROCEDURE ";
    sql += Platform::Db::CheckPlainIdentifier(std::string(AProcName), "procedure");
    sql += "(";
    for (const auto& value : AParamValues) {
        // The values are written into the text, so only numbers may pass: a text could change the statement.
        switch (value.Type()) {
        case Platform::Rtl::TVarType::Integer:
        case Platform::Rtl::TVarType::Int64:
        case Platform::Rtl::TVarType::Decimal:
            break;
        default:
            throw Platform::Rtl::EArgumentException("EXECUTE PROCEDURE " + std::string(AProcName) +
                                                    ": only numeric parameter values are accepted");
        }
        sql += value.AsString();
        sql += ", ";
    }
    if (!AParamValues.empty())
        sql.resize(sql.size() - 2);
    sql += ")";
    return sql;
}

std::vector<std::string> TSQLBuilder::GetSqlMasterTables(std::string_view) {
    return {};
}

} // namespace Vantrel::Persistence
