// Version 56: the income-tax (IR) and social-security (INSS) tables in force from 1 January 2026.
#include <memory>
#include <utility>
#include <vector>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Decimal.h"
#include "Zuv.Migrations.Host.h"
#include "Zuv.Migrations.Steps37To58.h"

namespace Zuv::Migrations {

using namespace Vantrel::Migration;
using namespace Later;
using Platform::Rtl::TDecimal;
using Platform::Rtl::TValue;

namespace {

using TBoundValues = std::vector<std::pair<const char*, TValue>>;

// Adds the 2026 rows of the income-tax and social-security tables. For each table, Up asks
// HasRowOfDate whether a row with that exact DATA exists and calls InsertRow only if not, so rows
// already present keep their values and a repeated run adds no duplicates. Amount turns the
// literals into decimals, and all queries run on the executor's connection inside the transaction
// that Up opens. Down deletes nothing.
bool HasRowOfDate(Platform::Db::IDBConnection& connection, const std::string& table, const TValue& date) {
    auto query = connection.CreateQuery();
    query->SetSQLText("SELECT COUNT(*) FROM " + table + " WHERE DATA = :DATA");
    query->Params().ParamByName("DATA").SetValue(date);
    query->Open();
    const bool found = query->Fields()[0].AsInteger() > 0;
    query->Close();
    return found;
}

// INSERT INTO table (key, columns...) VALUES (GEN_ID(generator, 1), :columns...), every value bound.
void InsertRow(Platform::Db::IDBConnection& connection, const std::string& table, const std::string& key,
               const std::string& generator, const TBoundValues& values) {
    // Both lists grow in step, so each column meets its own parameter. For TB_INSS they become
    // "ID_INSS, DATA, ALIQUOTA, VALOR_TETO" and "GEN_ID(TB_INSS_PK, 1), :DATA, :ALIQUOTA,
    // :VALOR_TETO". Names are spliced into the SQL, so they must be valid identifiers.
    std::string columns = key, params = "GEN_ID(" + generator + ", 1)";
    for (const auto& [column, value] : values) {
        columns += std::string(", ") + column;
        params += std::string(", :") + column;
    }
    auto query = connection.CreateQuery();
    query->SetSQLText("INSERT INTO " + table + " (" + columns + ") VALUES (" + params + ")");
    for (const auto& [column, value] : values)
        query->Params().ParamByName(column).SetValue(value);
    query->ExecSQL();
}

// Amounts are given as text and parsed as decimals, so 607.20 never passes through a binary
// floating-point value.
TValue Amount(const char* text) {
    return TValue(TDecimal::Parse(text));
}

} // namespace

// The rows are written in one transaction on the migration's connection: both or neither.
class TMigration_56 : public TMigration {
public:
    void Up() override {
        auto& connection = *Execute->Connection();
        auto transaction = connection.BeginTransaction();
        try {
            ActAsMigrationUser();
            const TValue date(Platform::Rtl::EncodeDate(2026, 1, 1));
            Log(*this, 56, "Adicionando Tabela de IR 2026...");
            // The deductions keep the tax continuous where the rate changes: 2428.80 x 7.5% =
            // 182.16, so tax starts at zero there, and 182.16 + 2826.65 x (15% - 7.5%) = 394.16
            // after rounding. Change limits, rates and deductions together.
            if (!HasRowOfDate(connection, "TB_IR", date))
                InsertRow(connection, "TB_IR", "ID_IR", "TB_IR_PK",
                          {{"DATA", date},
                           {"DEDUCAO_SIMPLIFICADA", Amount("607.20")},
                           {"FAIXA1", Amount("2428.80")},
                           {"ALIQUOTA1", Amount("7.5")},
                           {"DEDUCAO1", Amount("182.16")},
                           {"FAIXA2", Amount("2826.65")},
                           {"ALIQUOTA2", Amount("15")},
                           {"DEDUCAO2", Amount("394.16")},
                           {"FAIXA3", Amount("3751.05")},
                           {"ALIQUOTA3", Amount("22.5")},
                           {"DEDUCAO3", Amount("675.49")},
                           {"FAIXA4", Amount("4664.68")},
                           {"ALIQUOTA4", Amount("27.5")},
                           {"DEDUCAO4", Amount("908.73")},
                           {"ALIQUOTA_IRPJ", Amount("1.5")}});
            Log(*this, 56, "Adicionando Tabela de INSS 2026...");
            if (!HasRowOfDate(connection, "TB_INSS", date))
                InsertRow(connection, "TB_INSS", "ID_INSS", "TB_INSS_PK",
                          {{"DATA", date}, {"ALIQUOTA", Amount("11")}, {"VALOR_TETO", Amount("8475.55")}});
            transaction->Commit();
        } catch (...) {
            // A failure in either table also undoes the other's row; the rethrow lets the caller
            // see that the step failed.
            transaction->Rollback();
            throw;
        }
    }
    void Down() override {}
};

void RegisterStep56() {
    TReflection::RegisterMigration<TMigration_56>(56);
}

} // namespace Zuv::Migrations
