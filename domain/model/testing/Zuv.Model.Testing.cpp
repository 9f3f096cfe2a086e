// Test support: the taxation mapping's explorer and embedded databases with the schema the mapping describes.
#include "Zuv.Model.Testing.h"

#include "Entidades.Log.h"
#include "Entidades.Security.h"
#include "Entidades.Zuv.h"
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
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
            const Platform::Orm::TColumnMap* c =
                cls->Table == d.Table ? cls->FindColumnByName(d.Column) : nullptr;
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

// The schema is built once per test executable, not once per database: the first TModelDatabase of any
// process of the executable builds it into a template file under the system's temporary folder, and every
// TModelDatabase copies that file. The template's name carries the executable's path, size and time, so a
// rebuilt executable (a changed mapping) builds a new one and removes the old; a lock file serialises the
// processes that ctest starts in parallel, and a template appears under its name only when complete.
struct RTemplate {
    std::filesystem::path File;
    std::vector<std::string> Commands;
};

// Closes the lock file, and so releases the lock, at scope exit.
struct TLockFile {
    int Fd;
    ~TLockFile() { ::close(Fd); }
};

std::vector<std::string> BuildSchema(const std::filesystem::path& target) {
    Platform::Db::Testing::TTempFirebirdDatabase database;
    std::vector<std::string> commands;
    {
        auto connection = database.Connect();
        auto explorer = ModelExplorer();
        Platform::Orm::TDatabaseManager manager(connection, explorer);
        commands = manager.UpdateDatabase();
        for (auto& sql : ApplyDbColumns(*connection, *explorer))
            commands.push_back(std::move(sql));
    }
    // The last connection is gone, so the file holds every page.
    std::filesystem::copy_file(database.FilePath(), target,
                               std::filesystem::copy_options::overwrite_existing);
    return commands;
}

RTemplate MakeTemplate() {
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe");
    struct stat info {};
    if (::stat(executable.c_str(), &info) != 0)
        throw std::runtime_error("Cannot read " + executable.string());
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zuv-model-template";
    std::filesystem::create_directories(folder);
    const std::string prefix = "schema-" + std::to_string(std::hash<std::string>{}(executable.string()));
    const std::string name = prefix + "-" + std::to_string(info.st_size) + "-" +
                             std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
    RTemplate result{folder / (name + ".fdb"), {}};
    const std::filesystem::path commandsFile = folder / (name + ".sql");

    const TLockFile lock{::open((folder / (prefix + ".lock")).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)};
    if (lock.Fd < 0 || ::flock(lock.Fd, LOCK_EX) != 0)
        throw std::runtime_error("Cannot lock the schema template in " + folder.string());
    if (!std::filesystem::exists(result.File)) {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().rfind(prefix + "-", 0) == 0)
                std::filesystem::remove(entry.path(), ignored);
        const std::filesystem::path partial = folder / (name + ".partial");
        const std::vector<std::string> commands = BuildSchema(partial);
        {
            std::ofstream out(commandsFile, std::ios::binary | std::ios::trunc);
            for (const auto& sql : commands)
                out << sql << '\0';
            if (!out.flush())
                throw std::runtime_error("Cannot write " + commandsFile.string());
        }
        std::filesystem::rename(partial, result.File);
    }
    std::ifstream in(commandsFile, std::ios::binary);
    for (std::string sql; std::getline(in, sql, '\0');)
        result.Commands.push_back(sql);
    return result;
}

const RTemplate& Template() {
    static const RTemplate schema = MakeTemplate();
    return schema;
}

} // namespace

TModelDatabase::TModelDatabase()
    : FDatabase(std::make_unique<Platform::Db::Testing::TTempFirebirdDatabase>(Template().File)),
      FExplorer(ModelExplorer()), FCommands(Template().Commands) {}

TModelDatabase::~TModelDatabase() = default;

std::shared_ptr<Platform::Db::IDBConnection> TModelDatabase::Connect() const {
    return FDatabase->Connect();
}

} // namespace Zuv::Model::Testing
