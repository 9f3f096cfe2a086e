// Schema versions 17 to 36 of the taxation database, and the routines these steps share: progress texts,
// permission grants, and constraints found by their actual names.
#pragma once
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>
#include "Migration.h"

namespace Vantrel::Migration {
class TExecute;
}

namespace Zuv::Migrations {

#define ZUV_MIGRATION_STEP(N)                                                                                \
    class TMigration_##N : public Vantrel::Migration::TMigration {                                           \
    public:                                                                                                  \
        void Up() override;                                                                                  \
        void Down() override {}                                                                              \
    };

ZUV_MIGRATION_STEP(17)
ZUV_MIGRATION_STEP(18)
ZUV_MIGRATION_STEP(19)
ZUV_MIGRATION_STEP(20)
ZUV_MIGRATION_STEP(21)
ZUV_MIGRATION_STEP(22)
ZUV_MIGRATION_STEP(23)
ZUV_MIGRATION_STEP(24)
ZUV_MIGRATION_STEP(25)
ZUV_MIGRATION_STEP(26)
ZUV_MIGRATION_STEP(27)
ZUV_MIGRATION_STEP(28)
ZUV_MIGRATION_STEP(29)
ZUV_MIGRATION_STEP(30)
ZUV_MIGRATION_STEP(31)
ZUV_MIGRATION_STEP(32)
ZUV_MIGRATION_STEP(33)
ZUV_MIGRATION_STEP(34)
ZUV_MIGRATION_STEP(35)
ZUV_MIGRATION_STEP(36)

#undef ZUV_MIGRATION_STEP

namespace Steps17To36 {

// A progress text of the step's version.
void Log(Vantrel::Migration::TMigration& AStep, int AVersion, const std::string& AText);
// The name between double-quote characters, as the progress texts show names.
std::string Q(const std::string& AName);
// Each line followed by a carriage return and a line feed, as the steps send procedure and view texts.
std::string Lines(std::initializer_list<const char*> ALines);

// One permission key and whether groups that are not administrative receive it too.
using TPermissionFlags = std::vector<std::pair<std::string, bool>>;

// Grant by flag on the permission table in its (GRUPO, TIPO, ITEM) layout: every administrative group (its
// ADMINISTRATIVO anything but exactly "N") and, for a key whose flag is true, every other group ends with the
// row (group, "T", key) holding "A" and its digest over GRUPO, TIPO, ITEM and PERMISSOES; the others end
// without it. One transaction on the executor's connection, rolled back on an error.
void GrantByFlag(Vantrel::Migration::TMigration& AStep, int AVersion, const TPermissionFlags& AKeys,
                 const std::string& AGroupMessage = "Ajustando permissões do grupo ");

// The same for the layout of version 35 on (ID, GRUPO, ITEM, HASH): a missing row takes its ID from the
// sequence TB_ACESSO_PERMISSOES_PK, and every kept row gets the digest over ID, GRUPO and ITEM.
void GrantByFlagWithId(Vantrel::Migration::TMigration& AStep, int AVersion, const TPermissionFlags& AKeys);

// The digests the access control checks at login.
std::string PermissionDigest(const std::string& AGrupo, const std::string& ATipo, const std::string& AItem,
                             const std::string& APermissoes);
std::string PermissionDigest(int AId, const std::string& AGrupo, const std::string& AItem);

// The text of the procedure IPTU_LOTE_PROCESSA (version 26), which refreshes one batch's counters and totals
// from its assessments, and the refresh of every batch with it, in one transaction (each batch announced as a
// progress text of version 26 when a step runs it).
std::string IptuLoteProcessaProcedure();
void RefreshIptuBatches(Vantrel::Migration::TExecute& AExecute, Vantrel::Migration::TMigration* AStep);

// Constraints of the base schema carry the names Firebird gave them when it was first built; a database
// built otherwise has the same constraints under other names. These name the table's actual constraint
// ("" when there is none): its primary key; the foreign key on the column (to the parent table, when one is
// given); the check constraints that use the column.
std::string ActualPrimaryKey(Vantrel::Migration::TExecute& AExecute, const std::string& ATable);
std::string ActualForeignKey(Vantrel::Migration::TExecute& AExecute, const std::string& AChildTable,
                             const std::string& AColumn, const std::string& AParentTable = {});
std::vector<std::string> ActualChecks(Vantrel::Migration::TExecute& AExecute, const std::string& ATable,
                                      const std::string& AColumn);

// Drop the table's primary key named AName or, when it has another name, its actual primary key. Returns
// the name dropped, "" when the table has no primary key.
std::string DropPrimaryKeyNamedOrActual(Vantrel::Migration::TExecute& AExecute, const std::string& AName,
                                        const std::string& ATable);
// Drop the foreign key named AName or, when it is missing, the table's actual foreign key on the column.
std::string DropForeignKeyNamedOrActual(Vantrel::Migration::TExecute& AExecute, const std::string& AName,
                                        const std::string& AChildTable, const std::string& AColumn,
                                        const std::string& AParentTable);
// Drop the check named AName or, when it is missing, the checks that use one of the columns.
std::vector<std::string> DropCheckNamedOrActual(Vantrel::Migration::TExecute& AExecute,
                                                const std::string& AName, const std::string& ATable,
                                                std::initializer_list<const char*> AColumns);

} // namespace Steps17To36

} // namespace Zuv::Migrations
