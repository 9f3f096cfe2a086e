// Test support: databases at any schema version, from the base script and the real migration engine.
#include "Zuv.Migrations.Testing.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include "Migration.Configure.h"
#include "Migration.Engine.h"
#include "Migration.Execute.h"
#include "Migration.GeneratorFactory.h"
#include "Migration.Reflection.h"
#include "Platform.Di.Container.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Text.h"
#include "Vantrel.Security.Interfaces.h"
#include "Vantrel.Utils.Encryption.h"
#include "Zuv.Migrations.BaseSchema.h"
#include "Zuv.Migrations.Host.h"
#include "Zuv.Migrations.Registration.h"

namespace Zuv::Migrations::Testing {

// Gives tests Firebird databases at a chosen schema version, with helpers that query their data
// and system tables. TemplateFile builds one database file per version by running the registered
// steps and keeps it in a temporary folder that processes of the same executable share.
// TMigratedDatabase creates its own temporary database from such a file and can migrate it
// further. PrepareMigrations has to run before the steps or the engine are used, so Migrate and
// TemplateFile call it first. The query helpers bind their values through Prepare, and the catalog
// checks build on Rows and Count.
const char* const TestPrivateKey = "ZuvMigraTeste016";

// Used as the program's permission keys when the container has no permission tree. The array size
// is written out, so adding a key means changing the 15 as well.
const char* const HarnessPermissionKeys[15] = {"zuv",      "par",           "PAR_EMPRESA",  "tab",
                                               "TAB_SERV", "TAB_SERV_MENU", "TAB_SERV_INS", "LAN",
                                               "LAN_IMO",  "LAN_IMO_BCI",   "LAN_CERT",     "LAN_CERT_MENU",
                                               "REL",      "REL_IMO_BAIR",  "ACE"};

namespace {

// The digests that the steps write depend on this key, so a test that recomputes a HASH value has
// to run under the same settings.
class TTestEncryptionSettings : public Vantrel::Core::IEncryptionSettings {
public:
    std::string ChavePrivada() const override { return TestPrivateKey; }
    std::string SenhaSuporteBase() const override { return "ZuvSuporteTeste1"; }
};

} // namespace

void PrepareMigrations() {
    static std::once_flag once;
    // Settings, step registration and host are global to the process, so they are installed once.
    // If the lambda raises, call_once leaves the flag unset and the next call tries again.
    std::call_once(once, [] {
        Vantrel::Core::TEncryptionUtils::SetSettings(std::make_shared<TTestEncryptionSettings>());
        RegisterMigrations();
        TMigrationHost host;
        // The container is asked each time the keys are requested, not when the host is installed,
        // so a permission tree registered later is still used.
        host.PermissionKeys = [] {
            auto& container = Platform::Di::GlobalContainer();
            if (!container.IsRegistered<Vantrel::Core::IPermissionTree>())
                return std::vector<std::string>(std::begin(HarnessPermissionKeys),
                                                std::end(HarnessPermissionKeys));
            auto keys = std::make_shared<std::vector<std::string>>();
            container.Resolve<Vantrel::Core::IPermissionTree>()->GetAllPermissions(keys);
            return *keys;
        };
        SetMigrationHost(std::move(host));
    });
}

// Both the version and the complete text must match; how often or in what order the message came
// does not matter.
bool RMigrationReport::Logged(int AVersion, const std::string& AText) const {
    for (const auto& [version, text] : Logs)
        if (version == AVersion && text == AText)
            return true;
    return false;
}

// A failure the engine reports through its notification ends up in the report and is not raised
// here, so callers must look at Finished.
RMigrationReport Migrate(const std::shared_ptr<Platform::Db::IDBConnection>& AConnection,
                         int ATargetVersion) {
    PrepareMigrations();
    RMigrationReport report;
    Vantrel::Migration::TConfigure configure(Vantrel::Migration::TDefine::Databases::dbFirebird_2_5);
    Vantrel::Migration::TExecute execute(
        Vantrel::Migration::TGeneratorFactory::GetGenerator(configure, AConnection));
    // The engine gets a bare pointer to execute, which must outlive it; being declared later, the
    // engine is destroyed first.
    Vantrel::Migration::TEngine engine(&execute);
    engine.SetNotification([&report](const Vantrel::Migration::IMigrateMessagePtr& message) {
        // Errors are tested before the message types. If several arrive, the last one overwrites
        // the fields of those before it.
        if (const std::exception* error = message->getError()) {
            report.ErrorVersion = message->getVersion();
            report.Error = error->what();
            // Exceptions of the Rtl family report their own class name; others are all recorded as
            // "std::exception".
            const auto* rtl = dynamic_cast<const Platform::Rtl::Exception*>(error);
            report.ErrorClass = rtl ? rtl->ClassName() : "std::exception";
        } else if (dynamic_cast<const Vantrel::Migration::TMessageFinish*>(message.get())) {
            report.Finished = true;
        } else if (dynamic_cast<const Vantrel::Migration::TMessageLog*>(message.get())) {
            report.Logs.emplace_back(message->getVersion(), message->getMessage());
        }
    });
    engine.Migrate(ATargetVersion);
    return report;
}

namespace {

// Closing the descriptor releases the flock taken on it, also when a build raises. A negative
// value from a failed open is skipped.
struct TLockFile {
    int Fd;
    ~TLockFile() {
        if (Fd >= 0)
            ::close(Fd);
    }
};

// Names the folder after the executable's path hash, size and modification time, so a rebuilt
// executable gets fresh templates. With hash H, 1000 bytes and a time of 5 s and 20 ns, the name
// is "steps-H-1000-5.20".
std::filesystem::path TemplateFolder() {
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe");
    struct stat info {};
    if (::stat(executable.c_str(), &info) != 0)
        throw std::runtime_error("Cannot read " + executable.string());
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "zuv-migrations-template";
    const std::string prefix = "steps-" + std::to_string(std::hash<std::string>{}(executable.string()));
    const std::string name = prefix + "-" + std::to_string(info.st_size) + "-" +
                             std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
    std::filesystem::create_directories(root);
    const std::filesystem::path folder = root / name;
    if (!std::filesystem::exists(folder)) {
        // Templates of an older build of the same executable are of no use any more.
        std::error_code ignored;
        // rfind with position 0 tests for a leading prefix. The added "-" keeps hash 12 from
        // matching a folder of hash 123, so templates of other executables stay. Removal errors
        // are ignored because old folders only take up space.
        for (const auto& entry : std::filesystem::directory_iterator(root))
            if (entry.path().filename().string().rfind(prefix + "-", 0) == 0 && entry.is_directory())
                std::filesystem::remove_all(entry.path(), ignored);
        std::filesystem::create_directories(folder);
    }
    return folder;
}

// Version 37 gives "v37.fdb"; BuildVersion relies on this name to find earlier templates.
std::filesystem::path VersionFile(const std::filesystem::path& folder, int version) {
    return folder / ("v" + std::to_string(version) + ".fdb");
}

// Builds the database of version in a temporary database and copies its file to target once every connection
// is gone.
void BuildVersion(const std::filesystem::path& folder, int version, const std::filesystem::path& target) {
    std::unique_ptr<Platform::Db::Testing::TTempFirebirdDatabase> database;
    int from = -1;
    // Finds the nearest lower version already built. With v0 and v37 present, version 40 starts
    // from 37 and runs only the steps after it. For version 0 the loop does not run and from stays
    // -1.
    for (int v = version - 1; v >= 0 && from < 0; --v)
        if (std::filesystem::exists(VersionFile(folder, v)))
            from = v;
    if (from < 0) {
        database = std::make_unique<Platform::Db::Testing::TTempFirebirdDatabase>();
        CreateBaseSchema(database->Connect());
        // The base schema counts as version 0, which also lets the block below run when version 0
        // itself is wanted.
        from = 0;
    } else {
        database = std::make_unique<Platform::Db::Testing::TTempFirebirdDatabase>(VersionFile(folder, from));
    }
    {
        // The connection lives only in this block, so it is released before the database file is
        // copied.
        auto connection = database->Connect();
        if (version > 0 || from == 0) {
            if (version > 0) {
                const RMigrationReport report = Migrate(connection, version);
                if (!report.Finished)
                    throw std::runtime_error("Migration from version " + std::to_string(from) + " to " +
                                             std::to_string(version) + " failed at version " +
                                             std::to_string(report.ErrorVersion) + ": " + report.Error);
                // A finished run is not enough: if no step is registered for the wanted version,
                // the engine can finish at a lower one, and the file would carry the wrong version
                // in its name.
                if (RecordedVersion(*connection) != version)
                    throw std::runtime_error("Migration to version " + std::to_string(version) +
                                             " recorded version " +
                                             std::to_string(RecordedVersion(*connection)) +
                                             " (is every step up to it registered?)");
            } else {
                // Version 0 has the version table too, as the first engine of the program makes it.
                PrepareMigrations();
                Vantrel::Migration::TConfigure configure(
                    Vantrel::Migration::TDefine::Databases::dbFirebird_2_5);
                Vantrel::Migration::TExecute execute(
                    Vantrel::Migration::TGeneratorFactory::GetGenerator(configure, connection));
                execute.GenerateSchemaInformation();
            }
        }
    }
    // Copying under another name and then renaming makes the target appear complete in one move,
    // because both are in the same folder. The unlocked exists check in TemplateFile depends on
    // this. A partial file left by an interrupted run is overwritten.
    const std::filesystem::path partial = target.string() + ".partial";
    std::filesystem::copy_file(database->FilePath(), partial,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(partial, target);
}

} // namespace

std::filesystem::path TemplateFile(int AVersion) {
    PrepareMigrations();
    const int last = Vantrel::Migration::TReflection::getLastVersionAvailable();
    // The max keeps version 0 available even when the last registered version is below 0. Versions
    // beyond the last step are refused before anything is built.
    if (AVersion < 0 || AVersion > std::max(last, 0))
        throw std::invalid_argument("No migration step up to version " + std::to_string(AVersion) +
                                    " is registered (last: " + std::to_string(last) + ")");
    // The mutex orders the threads of this process; the lock file further down orders separate
    // processes that share the folder.
    static std::mutex processLock;
    const std::lock_guard guard(processLock);
    const std::filesystem::path folder = TemplateFolder();
    const std::filesystem::path file = VersionFile(folder, AVersion);
    // A finished template is returned without taking the file lock.
    if (std::filesystem::exists(file))
        return file;
    // O_CLOEXEC keeps the descriptor out of programs this process starts; an inherited copy would
    // hold the lock after the close here.
    const TLockFile lock{::open((folder / "templates.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)};
    if (lock.Fd < 0 || ::flock(lock.Fd, LOCK_EX) != 0)
        throw std::runtime_error("Cannot lock the migration templates in " + folder.string());
    // Checked again under the lock, since another process may have built the file while this one
    // waited.
    if (!std::filesystem::exists(file)) {
        // Version 0 is stored first so that later builds can start from it instead of creating the
        // base schema again. Asking for version 40 in an empty folder leaves v0 and v40, with no
        // files for the versions between.
        if (AVersion > 0 && !std::filesystem::exists(VersionFile(folder, 0)))
            BuildVersion(folder, 0, VersionFile(folder, 0));
        BuildVersion(folder, AVersion, file);
    }
    return file;
}

// The first use of a version pays for building its template; later ones start from the finished
// file.
TMigratedDatabase::TMigratedDatabase(int AVersion)
    : FVersion(AVersion),
      FDatabase(std::make_unique<Platform::Db::Testing::TTempFirebirdDatabase>(TemplateFile(AVersion))) {}

// Disconnects explicitly because a test may still hold a shared pointer to the connection, and
// resetting FConnection alone would then leave it open while the database is removed. Connections
// handed out by Connect are not tracked here and are up to the caller.
TMigratedDatabase::~TMigratedDatabase() {
    if (FConnection)
        FConnection->Disconnect();
    FConnection.reset();
}

std::shared_ptr<Platform::Db::IDBConnection> TMigratedDatabase::Connect() const {
    return FDatabase->Connect();
}

// Opened on first use and then kept, so MigrateTo and the test work on the same connection.
const std::shared_ptr<Platform::Db::IDBConnection>& TMigratedDatabase::Connection() {
    if (!FConnection)
        FConnection = FDatabase->Connect();
    return FConnection;
}

// FVersion keeps the version the database was created with; use RecordedVersion to read the one
// reached.
RMigrationReport TMigratedDatabase::MigrateTo(int ATargetVersion) {
    return Migrate(Connection(), ATargetVersion);
}

const Platform::Db::TConnectionParams& TMigratedDatabase::Params() const {
    return FDatabase->Params();
}

const std::filesystem::path& TMigratedDatabase::FilePath() const {
    return FDatabase->FilePath();
}

namespace {

std::unique_ptr<Platform::Db::IDBQuery> Prepare(Platform::Db::IDBConnection& connection,
                                                const std::string& sql, const std::vector<TValue>& params) {
    auto query = connection.CreateQuery();
    query->SetSQLText(sql);
    // The parameters are known only after the text is set. A wrong number of values raises with
    // both counts and the SQL, so a mistake in a test shows up before the statement runs.
    if (query->Params().Count() != static_cast<int>(params.size()))
        throw std::invalid_argument("The statement has " + std::to_string(query->Params().Count()) +
                                    " parameters, " + std::to_string(params.size()) + " given: " + sql);
    for (std::size_t i = 0; i < params.size(); ++i)
        query->Params()[static_cast<int>(i)].SetValue(params[i]);
    return query;
}

// Firebird stores unquoted identifiers in upper case, so catalog lookups accept names in any case.
// An object created with a quoted mixed-case name is not found this way.
std::string Upper(const std::string& text) {
    return Platform::Rtl::AsciiUpperCase(text);
}

} // namespace

// Copies the field values of each record before moving on, so the result stays usable after the
// query is closed.
std::vector<std::vector<TValue>> Rows(Platform::Db::IDBConnection& AConnection, const std::string& ASql,
                                      const std::vector<TValue>& AParams) {
    auto query = Prepare(AConnection, ASql, AParams);
    query->Open();
    std::vector<std::vector<TValue>> rows;
    for (; !query->Eof(); query->Next()) {
        std::vector<TValue> row;
        for (int i = 0; i < query->Fields().Count(); ++i)
            row.push_back(query->Fields()[i].Value());
        rows.push_back(std::move(row));
    }
    query->Close();
    return rows;
}

TValue Scalar(Platform::Db::IDBConnection& AConnection, const std::string& ASql,
              const std::vector<TValue>& AParams) {
    const auto rows = Rows(AConnection, ASql, AParams);
    // A statement without rows gives a default TValue instead of an error.
    return rows.empty() || rows.front().empty() ? TValue() : rows.front().front();
}

std::int64_t Count(Platform::Db::IDBConnection& AConnection, const std::string& ATable,
                   const std::string& AWhere, const std::vector<TValue>& AParams) {
    // Table and condition become part of the SQL text, while values go through AParams. An empty
    // condition leaves out the WHERE and counts the whole table.
    return Scalar(AConnection, "SELECT COUNT(*) FROM " + ATable + (AWhere.empty() ? "" : " WHERE " + AWhere),
                  AParams)
        .AsInt64();
}

void Exec(Platform::Db::IDBConnection& AConnection, const std::string& ASql,
          const std::vector<TValue>& AParams) {
    Prepare(AConnection, ASql, AParams)->ExecSQL();
}

std::vector<std::string> Columns(Platform::Db::IDBConnection& AConnection, const std::string& ATable) {
    std::vector<std::string> names;
    // The catalog pads names with blanks, hence the TRIM. Sorting by field position gives the
    // order of the table's columns, and an unknown table gives an empty list.
    for (const auto& row :
         Rows(AConnection,
              "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :T "
              "ORDER BY RDB$FIELD_POSITION",
              {Upper(ATable)}))
        names.push_back(row[0].AsString());
    return names;
}

std::string ColumnType(Platform::Db::IDBConnection& AConnection, const std::string& ATable,
                       const std::string& AColumn) {
    const auto rows = Rows(AConnection,
                           "SELECT F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$CHARACTER_LENGTH, "
                           "F.RDB$FIELD_PRECISION, F.RDB$FIELD_SCALE FROM RDB$RELATION_FIELDS R "
                           "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
                           "WHERE R.RDB$RELATION_NAME = :T AND R.RDB$FIELD_NAME = :C",
                           {Upper(ATable), Upper(AColumn)});
    // An unknown column gives an empty text, whereas ColumnNullable raises for it.
    if (rows.empty())
        return {};
    const auto& r = rows.front();
    const int type = r[0].AsInteger(), subType = r[1].AsInteger();
    // Firebird keeps exact numerics as scaled integers and tells them apart by subtype, so this
    // must come before the switch, which would call them SMALLINT, INTEGER or BIGINT. The scale is
    // stored negative: type 8, subtype 1, precision 9 and scale -2 give "NUMERIC(9,2)".
    if ((type == 7 || type == 8 || type == 16) && (subType == 1 || subType == 2))
        return std::string(subType == 1 ? "NUMERIC(" : "DECIMAL(") + std::to_string(r[3].AsInteger()) + "," +
               std::to_string(-r[4].AsInteger()) + ")";
    switch (type) {
    case 7:
        return "SMALLINT";
    case 8:
        return "INTEGER";
    case 16:
        return "BIGINT";
    case 10:
        return "FLOAT";
    case 27:
        return "DOUBLE PRECISION";
    case 12:
        return "DATE";
    case 13:
        return "TIME";
    case 35:
        return "TIMESTAMP";
    case 14:
        return "CHAR(" + std::to_string(r[2].AsInteger()) + ")";
    case 37:
        // The length is counted in characters, not bytes, so it matches the declared size in
        // multi-byte character sets too.
        return "VARCHAR(" + std::to_string(r[2].AsInteger()) + ")";
    case 261:
        return subType == 1 ? "BLOB TEXT" : "BLOB";
    case 23:
        return "BOOLEAN";
    default:
        // A type code not listed above comes back as its number, so a failed comparison shows
        // which one it was.
        return "TYPE " + std::to_string(type);
    }
}

bool ColumnNullable(Platform::Db::IDBConnection& AConnection, const std::string& ATable,
                    const std::string& AColumn) {
    const auto rows =
        Rows(AConnection,
             "SELECT COALESCE(R.RDB$NULL_FLAG, 0) + COALESCE(F.RDB$NULL_FLAG, 0) "
             "FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
             "WHERE R.RDB$RELATION_NAME = :T AND R.RDB$FIELD_NAME = :C",
             {Upper(ATable), Upper(AColumn)});
    // A missing column raises, so a misspelt name cannot pass for a nullable or a required column.
    if (rows.empty())
        throw std::invalid_argument("No column " + ATable + "." + AColumn);
    // NOT NULL may be set on the column or on its domain. The query adds both flags, so 0 + 1
    // already means not nullable, and only 0 + 0 gives true.
    return rows.front()[0].AsInteger() == 0;
}

bool TableExists(Platform::Db::IDBConnection& AConnection, const std::string& ATable) {
    // RDB$RELATIONS lists views as well as tables, so the name of a view gives true too;
    // ViewExists tells the two apart.
    return Count(AConnection, "RDB$RELATIONS", "RDB$RELATION_NAME = :T", {Upper(ATable)}) > 0;
}

bool ColumnExists(Platform::Db::IDBConnection& AConnection, const std::string& ATable,
                  const std::string& AColumn) {
    return Count(AConnection, "RDB$RELATION_FIELDS", "RDB$RELATION_NAME = :T AND RDB$FIELD_NAME = :C",
                 {Upper(ATable), Upper(AColumn)}) > 0;
}

bool ConstraintExists(Platform::Db::IDBConnection& AConnection, const std::string& ATable,
                      const std::string& AName) {
    return Count(AConnection, "RDB$RELATION_CONSTRAINTS",
                 "RDB$RELATION_NAME = :T AND RDB$CONSTRAINT_NAME = :N", {Upper(ATable), Upper(AName)}) > 0;
}

bool IndexExists(Platform::Db::IDBConnection& AConnection, const std::string& ATable,
                 const std::string& AName) {
    return Count(AConnection, "RDB$INDICES", "RDB$RELATION_NAME = :T AND RDB$INDEX_NAME = :N",
                 {Upper(ATable), Upper(AName)}) > 0;
}

bool SequenceExists(Platform::Db::IDBConnection& AConnection, const std::string& AName) {
    // Firebird keeps sequences in the catalog under their older name, generators.
    return Count(AConnection, "RDB$GENERATORS", "RDB$GENERATOR_NAME = :N", {Upper(AName)}) > 0;
}

bool ProcedureExists(Platform::Db::IDBConnection& AConnection, const std::string& AName) {
    return Count(AConnection, "RDB$PROCEDURES", "RDB$PROCEDURE_NAME = :N", {Upper(AName)}) > 0;
}

bool ViewExists(Platform::Db::IDBConnection& AConnection, const std::string& AName) {
    // RDB$VIEW_BLR holds the compiled view definition and is null for ordinary tables.
    return Count(AConnection, "RDB$RELATIONS", "RDB$RELATION_NAME = :N AND RDB$VIEW_BLR IS NOT NULL",
                 {Upper(AName)}) > 0;
}

int RecordedVersion(Platform::Db::IDBConnection& AConnection) {
    // BuildVersion compares this value with the version it asked for. The VERSION table exists
    // even in a version 0 template, because GenerateSchemaInformation is run there.
    return Scalar(AConnection, "SELECT CURRENT_VERSION FROM VERSION").AsInteger();
}

bool UpdatingFlag(Platform::Db::IDBConnection& AConnection) {
    const TValue value = Scalar(AConnection, "SELECT IS_UPDATING FROM VERSION");
    // The value is trimmed because a fixed-length column pads it with blanks. The listed spellings
    // count as set; any other text, an empty one included, gives false.
    const std::string text = Platform::Rtl::Trim(value.AsString());
    return text == "1" || text == "S" || text == "T" || text == "true" || text == "True";
}

} // namespace Zuv::Migrations::Testing
