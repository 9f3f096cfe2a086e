// What the steps share: progress messages in their fixed wordings, column factories, SQL bound to the run's
// connection, and the access-row routines that write permission, group and user rows with their digests.
#pragma once
#include <string>
#include <utility>
#include <vector>
#include "Migration.Schema.Column.h"
#include "Platform.Rtl.Variant.h"

namespace Vantrel::Migration {
class TMigration;
}
namespace Platform::Db {
class IDBConnection;
}

namespace Zuv::Migrations {

using Vantrel::Migration::TColumn;
using Vantrel::Migration::TMigration;

// A TMessageLog of the step's version.
void Log(TMigration& AStep, int AVersion, const std::string& AText);
// "Criando campo "C" na tabela "T"", "Criando tabela "T"", "Criando coluna "C" da tabela "T"".
std::string MsgCampo(const std::string& AColumn, const std::string& ATable);
std::string MsgTabela(const std::string& ATable);
std::string MsgColuna(const std::string& AColumn, const std::string& ATable);

// Column definitions: name, type, size and NOT NULL only.
TColumn Int(const std::string& AName, bool ANullable = true);
TColumn Varchar(const std::string& AName, int ALength, bool ANullable = true);
TColumn Numeric(const std::string& AName, int APrecision, int AScale, bool ANullable = true);
TColumn Date(const std::string& AName, bool ANullable = true);
TColumn Timestamp(const std::string& AName, bool ANullable = true);
TColumn Text(const std::string& AName, bool ANullable = true);

// The run's connection (the executor's).
Platform::Db::IDBConnection& Connection(TMigration& AStep);
// Bound statements on the run's connection; parameters bind to :NAME in order of first appearance.
std::int64_t ExecBound(TMigration& AStep, const std::string& ASql,
                       const std::vector<Platform::Rtl::TValue>& AParams);
std::vector<std::vector<Platform::Rtl::TValue>>
QueryBound(TMigration& AStep, const std::string& ASql,
           const std::vector<Platform::Rtl::TValue>& AParams = {});

// The keyed digest of the security rows: the texts joined without separators, the installation key appended.
std::string RowDigest(const std::vector<std::string>& AParts);

// A permission row of the layout of versions 1 to 31: (group, type, item) key, granted letters, digest over
// GRUPO + TIPO + ITEM + PERMISSOES.
struct RPermissaoAdmin {
    std::string Tipo, Item, Valor;
};
// Grants the rows to the group "ADMIN", each committed on its own; nothing when the group does not exist.
void AdicionarPermissaoAdmin(TMigration& AStep, const std::vector<RPermissaoAdmin>& ARows);
// Gives every group the key with "A", type "T", in one transaction; each group announced.
void AjustarPermissoes(TMigration& AStep, int AVersion, const std::vector<std::string>& AKeys);
// Administrative groups (ADMINISTRATIVO other than "N") get every key; the others the keys whose flag is
// true, and lose their rows of the keys whose flag is false. One transaction.
void AjustarPermissoes(TMigration& AStep, int AVersion,
                       const std::vector<std::pair<std::string, bool>>& AKeys);
// Every user's groups from TB_ACESSO_USUARIOS_GRUPOS joined by "|" into GRUPOS, digest USUARIO + SENHA +
// GRUPOS.
void AjustarGruposUsuarios(TMigration& AStep);
// Every group's digest over GRUPO + NOME + ADMINISTRATIVO.
void AtualizarHashGrupos(TMigration& AStep, int AVersion);
// Every user's digest over USUARIO + SENHA + GRUPOS + SITUACAO + PROXIMO_ACESSO + ALTERAR_SENHA.
void AtualizarHashUsuarios(TMigration& AStep, int AVersion);

} // namespace Zuv::Migrations
