// Test support: the taxation mapping's explorer and embedded databases with the schema the mapping describes.
#include "Zuv.Model.Testing.h"

#include "Entidades.Log.h"
#include "Entidades.Security.h"
#include "Entidades.Zuv.h"
#include <string_view>
#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "Platform.Orm.Mapping.h"
#include "Platform.Orm.SchemaUpdate.h"
#include "Zuv.Model.Registration.h"

namespace Zuv::Model::Testing {

std::shared_ptr<Platform::Orm::TMappingExplorer> ModelExplorer() {
    RegisterModelClasses();
    // Class by class rather than by model: the framework's log records share the model name "Log" and, in a
    // schema of their own, exist on the central log database only.
    Platform::Orm::TMappingSetup setup;
#define ZUV_MODEL_CLASS(Class, Unit) setup.AddClass<Class>();
#include "Zuv.Model.Classes.inc"
#undef ZUV_MODEL_CLASS
    return std::make_shared<Platform::Orm::TMappingExplorer>(setup);
}

namespace {

struct RDbColumn {
    std::string_view Table, Column, SqlType;
    bool Nullable;
};

// The columns that the migration steps define otherwise than the mapping.
constexpr RDbColumn DbColumns[] = {
#define ZUV_MODEL_DB_COLUMN(Table, Column, SqlType, Nullable) {Table, Column, SqlType, Nullable},
#include "Zuv.Model.Classes.inc"
#undef ZUV_MODEL_DB_COLUMN
};

// The length of "varchar(n)"; 0 for any other type.
int VarcharLength(std::string_view sqlType) {
    constexpr std::string_view prefix = "varchar(";
    if (sqlType.substr(0, prefix.size()) != prefix || sqlType.back() != ')')
        return 0;
    return std::stoi(std::string(sqlType.substr(prefix.size())));
}

// The steps' nullability and widened text columns; a narrower or retyped column keeps the mapping's wider
// definition, since Firebird shortens no column and turns no text blob into varchar.
std::vector<std::string> ApplyDbColumns(Platform::Db::IDBConnection& connection,
                                        const Platform::Orm::TMappingExplorer& explorer) {
    std::vector<std::string> commands;
    for (const auto& d : DbColumns) {
        std::string target = std::string(d.Table) + " ALTER COLUMN " + std::string(d.Column);
        if (d.Nullable)
            commands.push_back("ALTER TABLE " + target + " DROP NOT NULL");
        const int length = VarcharLength(d.SqlType);
        for (const auto& cls : explorer.Classes()) {
            const Platform::Orm::TColumnMap* c = cls->Table == d.Table ? cls->FindColumnByName(d.Column) : nullptr;
            if (c && c->Type == Platform::Orm::TColumnType::String && length > c->Length) {
                commands.push_back("ALTER TABLE " + target + " TYPE VARCHAR(" + std::to_string(length) + ")");
                break;
            }
        }
    }
    for (const auto& sql : commands) {
        auto query = connection.CreateQuery();
        query->SetSQLText(sql);
        query->ExecSQL();
    }
    return commands;
}

}

TModelDatabase::TModelDatabase()
    : FDatabase(std::make_unique<Platform::Db::Testing::TTempFirebirdDatabase>()), FExplorer(ModelExplorer()) {
    auto connection = FDatabase->Connect();
    Platform::Orm::TDatabaseManager manager(connection, FExplorer);
    FCommands = manager.UpdateDatabase();
    for (auto& sql : ApplyDbColumns(*connection, *FExplorer))
        FCommands.push_back(std::move(sql));
}

TModelDatabase::~TModelDatabase() = default;

std::shared_ptr<Platform::Db::IDBConnection> TModelDatabase::Connect() const { return FDatabase->Connect(); }

}
