// The whole run from the base script to version 58, and the catalogue of its result against the mapping:
// every mapped table and column exists with the type the mapping (or the domain model's database override)
// gives, and no column that the mapping leaves optional refuses NULL. Only the differences listed below are
// allowed.
#include <gtest/gtest.h>
#include <set>
#include <string>
#include "Platform.Orm.Mapping.h"
#include "Zuv.Migrations.Testing.h"
#include "Zuv.Model.Testing.h"

using namespace Zuv::Migrations::Testing;
using Platform::Orm::TColumnMap;
using Platform::Orm::TColumnType;

namespace {

struct RDbColumn {
    const char* Table;
    const char* Column;
    const char* SqlType;
    bool Nullable;
};
// The columns whose database definition the domain model declares apart from the mapping.
const RDbColumn kModelDbColumns[] = {
#define ZUV_MODEL_DB_COLUMN(Table, Column, SqlType, Nullable) {Table, Column, SqlType, Nullable},
#include "Zuv.Model.Classes.inc"
#undef ZUV_MODEL_DB_COLUMN
};

// What the steps leave otherwise than the mapping says, by design of the steps themselves: a date where the
// mapping keeps a time stamp, and the user's groups as a text blob.
const std::set<std::string> kAllowedTypeDifferences = {
    "TB_ITBI.CANCELAMENTO_DATA",
    "TB_HABITE.OBRA_DATA_INICIAL",
    "TB_HABITE.OBRA_DATA_FINAL",
    "TB_HABITE.CANCELAMENTO_DATA",
    "TB_RETORNO_BANCARIO_REGISTROS.DATA_VENCIMENTO",
    "TB_RETORNO_BANCARIO_REGISTROS.DATA_PAGAMENTO",
    "TB_IMOVEL.FORO_DATA_EXPEDICAO",
    "TB_ACESSO_USUARIOS.GRUPOS",
};

std::string Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The mapping's type as the harness writes a catalogue type.
std::string MappedType(const TColumnMap& c) {
    switch (c.Type) {
    case TColumnType::Integer:
        return "INTEGER";
    case TColumnType::Int64:
        return "BIGINT";
    case TColumnType::String:
        return "VARCHAR(" + std::to_string(c.Length) + ")";
    case TColumnType::Text:
    case TColumnType::Memo:
        return "BLOB TEXT";
    case TColumnType::Decimal:
        return "NUMERIC(" + std::to_string(c.Precision) + "," + std::to_string(c.Scale) + ")";
    case TColumnType::Double:
        return "DOUBLE PRECISION";
    case TColumnType::Date:
        return "DATE";
    case TColumnType::DateTime:
        return "TIMESTAMP";
    case TColumnType::Blob:
        return "BLOB";
    case TColumnType::Boolean:
        return "BOOLEAN";
    }
    return "?";
}

const RDbColumn* ModelOverride(const std::string& table, const std::string& column) {
    for (const auto& d : kModelDbColumns)
        if (table == d.Table && column == d.Column)
            return &d;
    return nullptr;
}

} // namespace

TEST(FullRun, VersionZeroMigratesTo58AndMatchesTheMapping) {
    TMigratedDatabase db(0);
    const auto report = db.MigrateTo(58);
    ASSERT_TRUE(report.Finished) << "version " << report.ErrorVersion << ": " << report.Error;
    auto& c = *db.Connection();
    EXPECT_EQ(RecordedVersion(c), 58);
    EXPECT_FALSE(UpdatingFlag(c));

    std::vector<std::string> faults;
    auto explorer = Zuv::Model::Testing::ModelExplorer();
    for (const auto& cls : explorer->Classes()) {
        if (cls->Table.empty())
            continue;
        const std::string table = Upper(cls->Table);
        if (!TableExists(c, table) && !ViewExists(c, table)) {
            faults.push_back(table + ": missing");
            continue;
        }
        for (const TColumnMap& column : cls->Columns) {
            const std::string name = Upper(column.ColumnName);
            const std::string where = table + "." + name;
            if (!ColumnExists(c, table, name)) {
                faults.push_back(where + ": missing");
                continue;
            }
            const RDbColumn* override = ModelOverride(table, name);
            std::string expected =
                override && *override->SqlType ? Upper(override->SqlType) : MappedType(column);
            if (expected == "TEXT")
                expected = "BLOB TEXT";
            const std::string actual = ColumnType(c, table, name);
            // A wider text column than the mapping's holds every value the mapping writes.
            const bool widerText = expected.rfind("VARCHAR(", 0) == 0 && actual.rfind("VARCHAR(", 0) == 0 &&
                                   std::stoi(actual.substr(8)) >= std::stoi(expected.substr(8));
            if (actual != expected && !widerText && !kAllowedTypeDifferences.count(where))
                faults.push_back(where + ": " + actual + " where the mapping has " + expected);
            const bool optional = !column.Required || column.IsNullable || (override && override->Nullable);
            if (optional && !ColumnNullable(c, table, name) && column.AssociationMember.empty() &&
                !column.Required)
                faults.push_back(where + ": NOT NULL where the mapping leaves it optional");
        }
    }
    EXPECT_TRUE(faults.empty()) << [&] {
        std::string all;
        for (const auto& f : faults)
            all += f + "\n";
        return all;
    }();
    // The view that version 32 makes with i.* lacks what version 48 adds later.
    EXPECT_TRUE(ViewExists(c, "VIEW_IMOVEL_ATUAL"));
}
