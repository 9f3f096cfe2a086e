// Questions to the database server and about a connection.
#include "Vantrel.Persistence.Utils.h"
#include "Platform.Db.Drivers.h"
#include "Platform.Db.Identifiers.h"
#include "Platform.Rtl.Text.h"
#include "Platform.Rtl.Variant.h"
#include "Vantrel.Persistence.Drivers.FireDAC.h"

namespace Vantrel::Persistence {

using Platform::Rtl::TDateTime;

namespace {

// Close comes first because the caller's query may still be open from an earlier question. The
// result stays open afterwards, so the caller can read its fields straight away.
void RunOpen(IQuery& query, const std::string& sql) {
    query.Close();
    query.SetSQL({sql});
    query.Open();
}

// Hands back the same reference it was given, so the check and the call to Params() fit in one
// expression. A null connection raises with `who`, the calling method's name, as the whole
// message.
const std::shared_ptr<IDBConnection>& Checked(const std::shared_ptr<IDBConnection>& connection,
                                              const char* who) {
    if (!connection)
        throw Platform::Rtl::Exception(who);
    return connection;
}

// Parameters are held as text, hence the conversion. The connection is not tested for null here,
// so callers pass it through Checked first.
int PortOf(const std::shared_ptr<IDBConnection>& connection) {
    return static_cast<int>(Platform::Rtl::StrToInt(connection->Params().Value("Port")));
}

} // namespace

// Both cases use GEN_ID and differ only in the step: with a generator at 41, true moves it to 42
// and returns 42, and a following false adds 0 and returns 42 again. RDB$DATABASE has exactly one
// row, so the step is applied once. The syntax is Firebird's, and no other dialect is handled.
int TPersistenceUtils::SequenceValue(const std::shared_ptr<IDBConnection>& AConnection,
                                     const std::string& ASequenceName, bool AIncValue) {
    const std::string& name = Platform::Db::CheckPlainIdentifier(ASequenceName, "sequence");
    auto query = TFireDacQuery::New(AConnection);
    query->SetSQL({Platform::Rtl::Format(AIncValue ? "SELECT GEN_ID(%s, 1) from RDB$DATABASE;"
                                                   : "SELECT GEN_ID(%s, 0) from RDB$DATABASE;",
                                         {name})});
    query->Open();
    // Read before Close, as the fields belong to the open result.
    const int value = query->GetFields()[0].AsInteger();
    query->Close();
    return value;
}

void TPersistenceUtils::SetSequenceValue(const std::shared_ptr<IDBConnection>& AConnection,
                                         const std::string& ASequenceName, int AValue) {
    const std::string& name = Platform::Db::CheckPlainIdentifier(ASequenceName, "sequence");
    auto query = TFireDacQuery::New(AConnection);
    query->ExecSQL(Platform::Rtl::Format("ALTER SEQUENCE %s RESTART WITH %d;", {name, AValue}));
}

// The dialect picks the statement. For a dialect not named here the query is left untouched and a
// default TDateTime comes back, so callers must allow for that value.
TDateTime TPersistenceUtils::getData(IQuery& query) {
    const auto dialect = query.GetConnection()->SqlDialect();
    if (dialect == "PostgreSQL") {
        RunOpen(query, "select cast(now() as date) as datahora");
        return query.GetFields()[0].AsDateTime().DatePart();
    }
    if (dialect == "Firebird") {
        RunOpen(query, "select CURRENT_DATE as data from RDB$DATABASE");
        return query.GetFields()[0].AsDateTime().DatePart();
    }
    if (dialect == "SQLite") {
        // SQLite has no date type, so the date travels as text: 5 March 2024 arrives as
        // "05/03/2024". The day/month/year pattern must match the order StrToDate reads. 'now' is
        // UTC, and 'localtime' shifts it to local time, which can change the day near midnight.
        RunOpen(query, "select strftime('%d/%m/%Y', 'now', 'localtime')");
        return Platform::Rtl::StrToDate(query.GetFields()[0].AsString());
    }
    return TDateTime();
}

TDateTime TPersistenceUtils::getDataHora(IQuery& query) {
    const auto dialect = query.GetConnection()->SqlDialect();
    if (dialect == "PostgreSQL") {
        // now() carries a time zone; the cast turns it into plain local time of the session's
        // zone.
        RunOpen(query, "select cast(now() as timestamp) as datahora");
        return query.GetFields()[0].AsDateTime();
    }
    if (dialect == "Firebird") {
        RunOpen(query, "select CURRENT_TIMESTAMP as data from RDB$DATABASE");
        return query.GetFields()[0].AsDateTime();
    }
    if (dialect == "SQLite") {
        // %S gives whole seconds, so fractions are lost on this path.
        RunOpen(query, "select strftime('%d/%m/%Y %H:%M:%S', 'now', 'localtime')");
        return Platform::Rtl::StrToDateTime(query.GetFields()[0].AsString());
    }
    return TDateTime();
}

std::string TPersistenceUtils::getVersaoBanco(IQuery& query) {
    const auto dialect = query.GetConnection()->SqlDialect();
    if (dialect == "PostgreSQL") {
        RunOpen(query, "select version() as versao");
        std::vector<std::string> words;
        // Keeps the first two non-empty words: "PostgreSQL 15.4 on x86_64" becomes "PostgreSQL
        // 15.4". Skipping empty pieces keeps a double space from counting as a word.
        for (auto& word : Platform::Rtl::SplitString(query.GetFields().FieldByName("versao").AsString(), " "))
            if (!word.empty())
                words.push_back(word);
        if (words.size() > 2)
            words.resize(2);
        return Platform::Rtl::JoinStrings(words, " ");
    }
    if (dialect == "Firebird") {
        // The engine reports only its number, so the product name is put in front.
        RunOpen(query, "SELECT rdb$get_context('SYSTEM', 'ENGINE_VERSION') from rdb$database");
        return "Firebird " + query.GetFields()[0].AsString();
    }
    if (dialect == "SQLite") {
        RunOpen(query, "select sqlite_version()");
        return "SQLite " + query.GetFields()[0].AsString();
    }
    return {};
}

// Only the names listed here are carried over, so a new setting that clones need must be added to
// the list. One missing from the source stays missing in the copy instead of becoming an empty
// value.
std::shared_ptr<IDBConnection>
TPersistenceUtils::CloneConnection(const std::shared_ptr<IDBConnection>& AConnection) {
    const auto& source = Checked(AConnection, "TPersistenceUtils.CloneConnection")->Params();
    Platform::Db::TConnectionParams params;
    // The time limits too: a clone never waits on the server longer than the connection it copies.
    for (const char* name : {"DriverID", "Server", "Port", "Database", "User_Name", "Password", "Protocol",
                             "CharacterSet", "ExtendedMetadata", "LockTimeout", "StatementTimeout"})
        if (source.Contains(name))
            params.SetValue(name, source.Value(name));
    // Copied for the PG driver alone; SameText ignores case, so "pg" matches too.
    if (Platform::Rtl::SameText(source.Value("DriverID"), "PG") && source.Contains("ApplicationName"))
        params.SetValue("ApplicationName", source.Value("ApplicationName"));
    return Platform::Db::CreateConnection(params);
}

RDBConnectionParams
TPersistenceUtils::GetDBConnectionParams(const std::shared_ptr<IDBConnection>& AConnection) {
    const auto& params = Checked(AConnection, "TPersistenceUtils.getConnectionParams")->Params();
    RDBConnectionParams result;
    result.Hostname = params.Value("Server");
    result.Database = params.Value("Database");
    result.User = params.Value("User_Name");
    result.Password = params.Value("Password");
    // With no port set the conversion is skipped and Port keeps its default 0.
    if (!params.Value("Port").empty())
        result.Port = PortOf(AConnection);
    return result;
}

// Writes through a reference into the connection's own parameters, and an empty field overwrites
// the stored value too.
void TPersistenceUtils::SetDBConnectionParams(const std::shared_ptr<IDBConnection>& AConnection,
                                              const RDBConnectionParams& AConnectionParams) {
    auto& params = Checked(AConnection, "TPersistenceUtils.SetDBConnectionParams")->Params();
    params.SetValue("Server", AConnectionParams.Hostname);
    params.SetValue("Database", AConnectionParams.Database);
    params.SetValue("User_Name", AConnectionParams.User);
    params.SetValue("Password", AConnectionParams.Password);
}

// Server "db1", port "3050" and database "/data/a.fdb" give "db1/3050:/data/a.fdb".
std::string TPersistenceUtils::getPathBanco(const std::shared_ptr<IDBConnection>& AConnection) {
    const auto& params = Checked(AConnection, "TPersistenceUtils.getPathBanco")->Params();
    return Platform::Rtl::Format("%s/%d:%s",
                                 {params.Value("Server"), PortOf(AConnection), params.Value("Database")});
}

} // namespace Vantrel::Persistence
