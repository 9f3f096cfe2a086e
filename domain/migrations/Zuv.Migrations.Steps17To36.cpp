// Registration of schema versions 17 to 36 and the routines these steps share.
#include "Zuv.Migrations.Steps17To36.h"
#include <algorithm>
#include <memory>
#include <mutex>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Vantrel.Utils.Encryption.h"
#include "Zuv.Migrations.Host.h"
#include "Zuv.Migrations.Registration.h"

namespace Zuv::Migrations {

namespace {

// Registers the steps of versions 17 to 36 and holds the routines they share. GrantByFlag and
// GrantByFlagWithId read all groups, then insert, update or delete permission rows inside one
// transaction, with digests from PermissionDigest. The constraint routines query Firebird's system
// tables through Strings, and the DropXxxNamedOrActual functions fall back on those lookups when
// the expected name is missing. State lives in the database; the only thing kept here is the flag
// that limits registration to one run.
void RegisterOnce() {
    using Vantrel::Migration::TReflection;
    TReflection::RegisterMigration<TMigration_17>(17);
    TReflection::RegisterMigration<TMigration_18>(18);
    TReflection::RegisterMigration<TMigration_19>(19);
    TReflection::RegisterMigration<TMigration_20>(20);
    TReflection::RegisterMigration<TMigration_21>(21);
    TReflection::RegisterMigration<TMigration_22>(22);
    TReflection::RegisterMigration<TMigration_23>(23);
    TReflection::RegisterMigration<TMigration_24>(24);
    TReflection::RegisterMigration<TMigration_25>(25);
    TReflection::RegisterMigration<TMigration_26>(26);
    TReflection::RegisterMigration<TMigration_27>(27);
    TReflection::RegisterMigration<TMigration_28>(28);
    TReflection::RegisterMigration<TMigration_29>(29);
    TReflection::RegisterMigration<TMigration_30>(30);
    TReflection::RegisterMigration<TMigration_31>(31);
    TReflection::RegisterMigration<TMigration_32>(32);
    TReflection::RegisterMigration<TMigration_33>(33);
    TReflection::RegisterMigration<TMigration_34>(34);
    TReflection::RegisterMigration<TMigration_35>(35);
    TReflection::RegisterMigration<TMigration_36>(36);
}

} // namespace

// May be called repeatedly and from several threads: later callers wait until the first
// registration has finished. If RegisterOnce throws, the flag stays unset and the next call runs
// the whole list again.
void RegisterSteps17To36() {
    static std::once_flag once;
    std::call_once(once, RegisterOnce);
}

namespace Steps17To36 {

using Vantrel::Migration::TExecute;
using Vantrel::Migration::TMigration;

void Log(TMigration& AStep, int AVersion, const std::string& AText) {
    AStep.Notify(std::make_shared<Vantrel::Migration::TMessageLog>(AVersion, AText));
}

std::string Q(const std::string& AName) {
    return "\"" + AName + "\"";
}

// Every line gets the line ending, the last one too: {"A", "B"} gives "A\r\nB\r\n", and an empty
// list gives an empty text.
std::string Lines(std::initializer_list<const char*> ALines) {
    std::string text;
    for (const char* line : ALines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// The parts are joined without separators in this order: group "ADM", type "T", item "X" and
// permission "A" are hashed as "ADMTXA". Another order would no longer match the digests already
// stored.
std::string PermissionDigest(const std::string& AGrupo, const std::string& ATipo, const std::string& AItem,
                             const std::string& APermissoes) {
    return Vantrel::Core::TEncryptionUtils::Md5_CHAVE_PRIVADA(AGrupo + ATipo + AItem + APermissoes);
}

// The ID goes in as decimal text, so ID 12, group "ADM" and item "X" are hashed as "12ADMX". The
// ID must therefore be final before this is called.
std::string PermissionDigest(int AId, const std::string& AGrupo, const std::string& AItem) {
    return Vantrel::Core::TEncryptionUtils::Md5_CHAVE_PRIVADA(std::to_string(AId) + AGrupo + AItem);
}

namespace {

struct RGroup {
    std::string Grupo;
    bool Administrativo;
};

// Reads the whole list and closes the query before returning, so callers do not write permissions
// with this cursor open. A null ADMINISTRATIVO counts as administrative, as does "n".
std::vector<RGroup> ReadGroups(Platform::Db::IDBConnection& AConnection) {
    const auto query = AConnection.CreateQuery();
    query->SetSQLText("SELECT GRUPO, ADMINISTRATIVO FROM TB_ACESSO_GRUPOS");
    query->Open();
    std::vector<RGroup> groups;
    for (; !query->Eof(); query->Next())
        groups.push_back({query->Fields()[0].AsString(),
                          query->Fields()[1].IsNull() || query->Fields()[1].AsString() != "N"});
    query->Close();
    return groups;
}

// Runs a query with bound text parameters and returns the first field of every row, in the order
// the query gives; no rows give an empty vector. Parameter names are passed without the colon.
std::vector<std::string> Strings(TExecute& AExecute, const std::string& ASql,
                                 std::initializer_list<std::pair<const char*, std::string>> AParams) {
    const auto query = AExecute.Connection()->CreateQuery();
    query->SetSQLText(ASql);
    for (const auto& [name, value] : AParams)
        query->ParamByName(name).SetValue(value);
    query->Open();
    std::vector<std::string> values;
    for (; !query->Eof(); query->Next())
        values.push_back(query->Fields()[0].AsString());
    query->Close();
    return values;
}

} // namespace

void GrantByFlag(TMigration& AStep, int AVersion, const TPermissionFlags& AKeys,
                 const std::string& AGroupMessage) {
    Log(AStep, AVersion, "Ajustando permissões...");
    ActAsMigrationUser();
    auto& connection = *AStep.Execute->Connection();
    // The queries below are created once and rebound for every group and key, all under this
    // transaction.
    const auto transaction = connection.BeginTransaction();
    const auto find = connection.CreateQuery();
    find->SetSQLText("SELECT COUNT(*) FROM TB_ACESSO_PERMISSOES WHERE GRUPO = :GRUPO AND TIPO = 'T' AND "
                     "ITEM = :ITEM");
    const auto insert = connection.CreateQuery();
    insert->SetSQLText(
        "INSERT INTO TB_ACESSO_PERMISSOES (GRUPO, TIPO, ITEM, PERMISSOES, HASH) VALUES (:GRUPO, "
        "'T', :ITEM, 'A', :HASH)");
    const auto update = connection.CreateQuery();
    update->SetSQLText("UPDATE TB_ACESSO_PERMISSOES SET PERMISSOES = 'A', HASH = :HASH WHERE GRUPO = :GRUPO "
                       "AND TIPO = 'T' AND ITEM = :ITEM");
    const auto remove = connection.CreateQuery();
    remove->SetSQLText(
        "DELETE FROM TB_ACESSO_PERMISSOES WHERE GRUPO = :GRUPO AND TIPO = 'T' AND ITEM = :ITEM");
    for (const auto& group : ReadGroups(connection)) {
        Log(AStep, AVersion, AGroupMessage + group.Grupo);
        for (const auto& [key, everyGroup] : AKeys) {
            // No lookup is needed before deleting: if the row does not exist, the DELETE affects
            // nothing.
            if (!group.Administrativo && !everyGroup) {
                remove->ParamByName("GRUPO").SetValue(group.Grupo);
                remove->ParamByName("ITEM").SetValue(key);
                remove->ExecSQL();
                continue;
            }
            find->ParamByName("GRUPO").SetValue(group.Grupo);
            find->ParamByName("ITEM").SetValue(key);
            find->Open();
            const bool exists = find->Fields()[0].AsInteger() > 0;
            find->Close();
            // Insert and update use the same parameter names, so one block can fill either. An
            // existing row is rewritten too, which resets its permission to "A" and renews its
            // digest.
            auto& write = exists ? *update : *insert;
            write.ParamByName("GRUPO").SetValue(group.Grupo);
            write.ParamByName("ITEM").SetValue(key);
            // "T" and "A" must equal the literals written in the insert and update statements, or
            // the stored digest would not describe the stored row.
            write.ParamByName("HASH").SetValue(PermissionDigest(group.Grupo, "T", key, "A"));
            write.ExecSQL();
        }
    }
    transaction->Commit();
}

void GrantByFlagWithId(TMigration& AStep, int AVersion, const TPermissionFlags& AKeys) {
    Log(AStep, AVersion, "Ajustando permissões...");
    ActAsMigrationUser();
    auto& connection = *AStep.Execute->Connection();
    const auto transaction = connection.BeginTransaction();
    const auto find = connection.CreateQuery();
    find->SetSQLText("SELECT ID FROM TB_ACESSO_PERMISSOES WHERE GRUPO = :GRUPO AND ITEM = :ITEM");
    const auto next = connection.CreateQuery();
    // RDB$DATABASE holds exactly one row, so this select advances the sequence once. Sequence
    // values are not given back on a rollback, so gaps in the IDs are normal.
    next->SetSQLText("SELECT GEN_ID(TB_ACESSO_PERMISSOES_PK, 1) FROM RDB$DATABASE");
    const auto insert = connection.CreateQuery();
    insert->SetSQLText("INSERT INTO TB_ACESSO_PERMISSOES (ID, GRUPO, ITEM, HASH) VALUES (:ID, :GRUPO, :ITEM, "
                       ":HASH)");
    const auto update = connection.CreateQuery();
    update->SetSQLText("UPDATE TB_ACESSO_PERMISSOES SET HASH = :HASH WHERE ID = :ID");
    const auto remove = connection.CreateQuery();
    remove->SetSQLText("DELETE FROM TB_ACESSO_PERMISSOES WHERE ID = :ID");
    for (const auto& group : ReadGroups(connection)) {
        Log(AStep, AVersion, "Ajustando permissões do grupo " + group.Grupo);
        for (const auto& [key, everyGroup] : AKeys) {
            find->ParamByName("GRUPO").SetValue(group.Grupo);
            find->ParamByName("ITEM").SetValue(key);
            find->Open();
            // Unlike GrantByFlag, the lookup comes before the flag is tested, because both the
            // delete and the update address the row by its ID. The ID is read before the query
            // closes; 0 only holds the place until a new one is drawn.
            const bool exists = !find->IsEmpty();
            int id = exists ? find->Fields()[0].AsInteger() : 0;
            find->Close();
            if (!group.Administrativo && !everyGroup) {
                if (exists) {
                    remove->ParamByName("ID").SetValue(id);
                    remove->ExecSQL();
                }
                continue;
            }
            // The new ID has to be drawn before the digest is computed, because the digest covers
            // it.
            if (!exists) {
                next->Open();
                id = next->Fields()[0].AsInteger();
                next->Close();
            }
            auto& write = exists ? *update : *insert;
            write.ParamByName("ID").SetValue(id);
            // The update statement has no GRUPO or ITEM parameter; it finds its row by ID alone.
            if (!exists) {
                write.ParamByName("GRUPO").SetValue(group.Grupo);
                write.ParamByName("ITEM").SetValue(key);
            }
            write.ParamByName("HASH").SetValue(PermissionDigest(id, group.Grupo, key));
            write.ExecSQL();
        }
    }
    transaction->Commit();
}

// Firebird pads names in its system tables with blanks, hence the TRIM. The table name is compared
// as stored, which is upper case for names created without quotes.
std::string ActualPrimaryKey(TExecute& AExecute, const std::string& ATable) {
    const auto names = Strings(AExecute,
                               "SELECT TRIM(RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS WHERE "
                               "RDB$RELATION_NAME = :TABLE AND RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'",
                               {{"TABLE", ATable}});
    return names.empty() ? std::string() : names.front();
}

std::string ActualForeignKey(TExecute& AExecute, const std::string& AChildTable, const std::string& AColumn,
                             const std::string& AParentTable) {
    // The index segments tie the foreign key to its column, and RDB$REF_CONSTRAINTS leads to the
    // parent's key and so to the parent table. A key over several columns matches if the given
    // column is one of them.
    const std::string sql =
        "SELECT TRIM(rc.RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS rc "
        "JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = rc.RDB$INDEX_NAME "
        "JOIN RDB$REF_CONSTRAINTS ref ON ref.RDB$CONSTRAINT_NAME = rc.RDB$CONSTRAINT_NAME "
        "JOIN RDB$RELATION_CONSTRAINTS parent ON parent.RDB$CONSTRAINT_NAME = ref.RDB$CONST_NAME_UQ "
        "WHERE rc.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' AND rc.RDB$RELATION_NAME = :TABLE "
        "AND s.RDB$FIELD_NAME = :COLUMN ";
    // :PARENT exists only in the longer text, so it is bound only there. If several keys match,
    // the ordering makes the alphabetically first name win.
    const auto names =
        AParentTable.empty()
            ? Strings(AExecute, sql + "ORDER BY rc.RDB$CONSTRAINT_NAME",
                      {{"TABLE", AChildTable}, {"COLUMN", AColumn}})
            : Strings(AExecute,
                      sql + "AND parent.RDB$RELATION_NAME = :PARENT ORDER BY rc.RDB$CONSTRAINT_NAME",
                      {{"TABLE", AChildTable}, {"COLUMN", AColumn}, {"PARENT", AParentTable}});
    return names.empty() ? std::string() : names.front();
}

// Firebird carries out a check through triggers, and RDB$DEPENDENCIES records the columns those
// triggers use. A check has more than one trigger, so DISTINCT keeps its name from appearing
// several times.
std::vector<std::string> ActualChecks(TExecute& AExecute, const std::string& ATable,
                                      const std::string& AColumn) {
    return Strings(AExecute,
                   "SELECT DISTINCT TRIM(rc.RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS rc "
                   "JOIN RDB$CHECK_CONSTRAINTS cc ON cc.RDB$CONSTRAINT_NAME = rc.RDB$CONSTRAINT_NAME "
                   "JOIN RDB$DEPENDENCIES d ON d.RDB$DEPENDENT_NAME = cc.RDB$TRIGGER_NAME "
                   "WHERE rc.RDB$CONSTRAINT_TYPE = 'CHECK' AND rc.RDB$RELATION_NAME = :TABLE "
                   "AND d.RDB$DEPENDED_ON_NAME = :TABLE AND d.RDB$FIELD_NAME = :COLUMN",
                   {{"TABLE", ATable}, {"COLUMN", AColumn}});
}

std::string DropPrimaryKeyNamedOrActual(TExecute& AExecute, const std::string& AName,
                                        const std::string& ATable) {
    // The expected name is tried first; the system tables are searched only if it is not there.
    const std::string name =
        AExecute.PrimaryKeyExists(AName, ATable) ? AName : ActualPrimaryKey(AExecute, ATable);
    if (!name.empty())
        AExecute.DropPrimaryKey(name, ATable);
    return name;
}

// Returns the name that was dropped, or "" if nothing matched, so the caller can tell whether a
// key was removed and under which name.
std::string DropForeignKeyNamedOrActual(TExecute& AExecute, const std::string& AName,
                                        const std::string& AChildTable, const std::string& AColumn,
                                        const std::string& AParentTable) {
    std::string name = AName;
    if (!AExecute.ForeignKeyExists(AName, AChildTable)) {
        // Without the column there can be no key on it, so the search is skipped.
        if (!AExecute.ColumnExists(AColumn, AChildTable))
            return {};
        name = ActualForeignKey(AExecute, AChildTable, AColumn, AParentTable);
    }
    if (!name.empty())
        AExecute.DropForeignKey(name, AChildTable);
    return name;
}

std::vector<std::string> DropCheckNamedOrActual(TExecute& AExecute, const std::string& AName,
                                                const std::string& ATable,
                                                std::initializer_list<const char*> AColumns) {
    std::vector<std::string> names;
    // When the named check exists, only that one is dropped, and other checks on the columns stay.
    if (AExecute.CheckExists(AName, ATable)) {
        names.push_back(AName);
    } else {
        // A check that uses two of the columns is found once for each, but must be dropped only
        // once: for columns A and B sharing check C, the list holds C a single time.
        for (const char* column : AColumns)
            for (auto& name : ActualChecks(AExecute, ATable, column))
                if (std::find(names.begin(), names.end(), name) == names.end())
                    names.push_back(std::move(name));
    }
    for (const auto& name : names)
        AExecute.DropCheck(name, ATable);
    return names;
}

} // namespace Steps17To36

} // namespace Zuv::Migrations
