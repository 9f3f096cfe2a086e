// What the steps share: progress texts, column factories, bound SQL and the access rows with their digests.
#include "Zuv.Migrations.Support.h"

#include <memory>
#include "Migration.Execute.h"
#include "Migration.h"
#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Platform.Rtl.Exceptions.h"
#include "Vantrel.Utils.Encryption.h"
#include "Zuv.Migrations.Host.h"

namespace Zuv::Migrations {

using Platform::Rtl::TValue;
using Vantrel::Migration::NewColumn;
using DT = Vantrel::Migration::TDefine::DataTypes;

// Gives the migration steps their progress messages, column definitions and bound SQL, and
// rewrites the access rows with their digests. Statements go through Bind on the connection of the
// step's executor, so whatever runs inside InTransaction belongs to the transaction opened on that
// same connection. The access routines call ActAsMigrationUser before their first query, read the
// rows, compute the digest with RowDigest and store it in HASH. A digest must be written again
// whenever a column it covers changes.
void Log(TMigration& AStep, int AVersion, const std::string& AText) {
    AStep.Notify(std::make_shared<Vantrel::Migration::TMessageLog>(AVersion, AText));
}

std::string MsgCampo(const std::string& AColumn, const std::string& ATable) {
    return "Criando campo \"" + AColumn + "\" na tabela \"" + ATable + "\"";
}

std::string MsgTabela(const std::string& ATable) {
    return "Criando tabela \"" + ATable + "\"";
}

std::string MsgColuna(const std::string& AColumn, const std::string& ATable) {
    return "Criando coluna \"" + AColumn + "\" da tabela \"" + ATable + "\"";
}

TColumn Int(const std::string& AName, bool ANullable) {
    return NewColumn(AName, DT::dtINTEGER, ANullable);
}
TColumn Varchar(const std::string& AName, int ALength, bool ANullable) {
    return NewColumn(AName, DT::dtVARCHAR, ALength, ANullable);
}
TColumn Numeric(const std::string& AName, int APrecision, int AScale, bool ANullable) {
    return NewColumn(AName, DT::dtNUMERIC, APrecision, AScale, ANullable);
}
TColumn Date(const std::string& AName, bool ANullable) {
    return NewColumn(AName, DT::dtDATE, ANullable);
}
TColumn Timestamp(const std::string& AName, bool ANullable) {
    return NewColumn(AName, DT::dtTIMESTAMP, ANullable);
}
TColumn Text(const std::string& AName, bool ANullable) {
    return NewColumn(AName, DT::dtTEXT, ANullable);
}

// Raises EInvalidOperation when the step has no executor or the executor has no connection, so
// callers can use the reference without a check of their own.
Platform::Db::IDBConnection& Connection(TMigration& AStep) {
    if (!AStep.Execute || !AStep.Execute->Connection())
        throw Platform::Rtl::EInvalidOperation("Passo de migração sem a conexão do executor.");
    return *AStep.Execute->Connection();
}

namespace {

// Values are bound by position, not by name, and the statement text must be set first because the
// parameters come from it. In the UPDATE of GrantRow the list {valor, hash, grupo, tipo, item}
// therefore fills :P, :H, :G, :T and :I.
std::unique_ptr<Platform::Db::IDBQuery> Bind(Platform::Db::IDBConnection& connection, const std::string& sql,
                                             const std::vector<TValue>& params) {
    auto query = connection.CreateQuery();
    query->SetSQLText(sql);
    for (std::size_t i = 0; i < params.size(); ++i)
        query->Params()[static_cast<int>(i)].SetValue(params[i]);
    return query;
}

// Runs work in one transaction of the run's connection: committed when it returns, rolled back when it
// raises.
template <class F> void InTransaction(TMigration& step, F&& work) {
    auto transaction = Connection(step).BeginTransaction();
    try {
        work();
        transaction->Commit();
    } catch (...) {
        // Commit itself can raise, so the rollback runs only while the transaction is still
        // active.
        if (transaction->Active())
            transaction->Rollback();
        // The original error goes on to the caller, so the step does not carry on as if the work
        // had been stored.
        throw;
    }
}

// The order of the four parts is fixed. Group "ADMIN", type "T", item "ACE" and letters "A" give
// the text "ADMINTACEA", to which RowDigest applies the key.
std::string PermissionDigest(const std::string& grupo, const std::string& tipo, const std::string& item,
                             const std::string& permissoes) {
    return RowDigest({grupo, tipo, item, permissoes});
}

// Finds the row (group, type, item) and sets its letters and digest, or inserts it.
void GrantRow(TMigration& step, const std::string& grupo, const std::string& tipo, const std::string& item,
              const std::string& valor) {
    const std::string hash = PermissionDigest(grupo, tipo, item, valor);
    // An UPDATE that touches no row means the key is absent, and only then is the row inserted.
    // Firebird also counts rows whose values stay the same, so granting the same letters twice
    // does not lead to a second INSERT. The two lists differ in order because the statements name
    // their parameters in a different order.
    if (ExecBound(step,
                  "UPDATE TB_ACESSO_PERMISSOES SET PERMISSOES = :P, HASH = :H "
                  "WHERE GRUPO = :G AND TIPO = :T AND ITEM = :I",
                  {valor, hash, grupo, tipo, item}) == 0)
        ExecBound(step,
                  "INSERT INTO TB_ACESSO_PERMISSOES (GRUPO, TIPO, ITEM, PERMISSOES, HASH) "
                  "VALUES (:G, :T, :I, :P, :H)",
                  {grupo, tipo, item, valor, hash});
}

} // namespace

// The returned count is what lets GrantRow choose between updating and inserting.
std::int64_t ExecBound(TMigration& AStep, const std::string& ASql, const std::vector<TValue>& AParams) {
    auto query = Bind(Connection(AStep), ASql, AParams);
    query->ExecSQL();
    return query->RowsAffected();
}

// The rows are returned by value and no longer depend on the query, so callers can run further
// statements on the same connection while they loop over them.
std::vector<std::vector<TValue>> QueryBound(TMigration& AStep, const std::string& ASql,
                                            const std::vector<TValue>& AParams) {
    auto query = Bind(Connection(AStep), ASql, AParams);
    query->Open();
    return query->TakeRecords();
}

std::string RowDigest(const std::vector<std::string>& AParts) {
    std::string text;
    for (const auto& part : AParts)
        text += part;
    return Vantrel::Core::TEncryptionUtils::Md5_CHAVE_PRIVADA(text);
}

void AdicionarPermissaoAdmin(TMigration& AStep, const std::vector<RPermissaoAdmin>& ARows) {
    ActAsMigrationUser();
    // COUNT(*) yields exactly one row with one column even for an empty table, so both at(0) calls
    // find a value.
    if (QueryBound(AStep, "SELECT COUNT(*) FROM TB_ACESSO_GRUPOS WHERE GRUPO = :G", {"ADMIN"})
            .at(0)
            .at(0)
            .AsInt64() == 0)
        return;
    for (const auto& row : ARows) {
        ActAsMigrationUser();
        // One transaction per row: if the third row fails, the first two stay committed. A
        // repeated run finds them through the UPDATE of GrantRow.
        InTransaction(AStep, [&] { GrantRow(AStep, "ADMIN", row.Tipo, row.Item, row.Valor); });
    }
}

void AjustarPermissoes(TMigration& AStep, int AVersion, const std::vector<std::string>& AKeys) {
    ActAsMigrationUser();
    // An error in one group undoes the grants of the groups before it, although their progress
    // messages have already been sent.
    InTransaction(AStep, [&] {
        for (const auto& group : QueryBound(AStep, "SELECT GRUPO FROM TB_ACESSO_GRUPOS")) {
            const std::string grupo = group[0].AsString();
            Log(AStep, AVersion, "Ajustando permissões do grupo " + grupo);
            for (const auto& key : AKeys)
                GrantRow(AStep, grupo, "T", key, "A");
        }
    });
}

void AjustarPermissoes(TMigration& AStep, int AVersion,
                       const std::vector<std::pair<std::string, bool>>& AKeys) {
    Log(AStep, AVersion, "Ajustando permissões...");
    InTransaction(AStep, [&] {
        ActAsMigrationUser();
        for (const auto& group : QueryBound(AStep, "SELECT GRUPO, ADMINISTRATIVO FROM TB_ACESSO_GRUPOS")) {
            const std::string grupo = group[0].AsString();
            // Only the exact text "N" makes a group non-administrative; an empty text counts as
            // administrative.
            const bool administrativo = group[1].AsString() != "N";
            Log(AStep, AVersion, "Ajustando permissões do grupo " + grupo);
            // With the pair {"LAN", false}, an administrative group gets the row with "A", while a
            // group marked "N" has its row deleted. Deleting a row that is not there affects
            // nothing and is no error.
            for (const auto& [key, flag] : AKeys) {
                if (administrativo || flag)
                    GrantRow(AStep, grupo, "T", key, "A");
                else
                    ExecBound(AStep,
                              "DELETE FROM TB_ACESSO_PERMISSOES WHERE GRUPO = :G AND TIPO = :T AND ITEM = :I",
                              {grupo, "T", key});
            }
        }
    });
}

void AjustarGruposUsuarios(TMigration& AStep) {
    ActAsMigrationUser();
    InTransaction(AStep, [&] {
        for (const auto& user : QueryBound(AStep, "SELECT USUARIO, SENHA FROM TB_ACESSO_USUARIOS")) {
            const std::string usuario = user[0].AsString(), senha = user[1].AsString();
            std::string grupos;
            for (const auto& group : QueryBound(
                     AStep, "SELECT GRUPO FROM TB_ACESSO_USUARIOS_GRUPOS WHERE USUARIO = :U", {usuario}))
                grupos += group[0].AsString() + "|";
            // Drops the last separator, so "A|B|" becomes "A|B". A user without groups keeps an
            // empty text, on which pop_back would be undefined.
            if (!grupos.empty())
                grupos.pop_back();
            // The digest covers the list just built, not the stored one, so GRUPOS and HASH have
            // to change in the same UPDATE. AtualizarHashUsuarios fills the same HASH column from
            // a longer list of columns, so whichever runs last decides its content.
            ExecBound(AStep, "UPDATE TB_ACESSO_USUARIOS SET GRUPOS = :G, HASH = :H WHERE USUARIO = :U",
                      {grupos, RowDigest({usuario, senha, grupos}), usuario});
        }
    });
}

void AtualizarHashGrupos(TMigration& AStep, int AVersion) {
    Log(AStep, AVersion, "Processando grupos de acesso...");
    ActAsMigrationUser();
    InTransaction(AStep, [&] {
        for (const auto& group :
             QueryBound(AStep, "SELECT GRUPO, NOME, ADMINISTRATIVO FROM TB_ACESSO_GRUPOS")) {
            const std::string grupo = group[0].AsString();
            Log(AStep, AVersion, "Processando grupo " + grupo);
            // Only HASH is written. The indexes 0, 1 and 2 follow the SELECT list, so reordering
            // that list changes the digest.
            ExecBound(AStep, "UPDATE TB_ACESSO_GRUPOS SET HASH = :H WHERE GRUPO = :G",
                      {RowDigest({grupo, group[1].AsString(), group[2].AsString()}), grupo});
        }
    });
}

void AtualizarHashUsuarios(TMigration& AStep, int AVersion) {
    Log(AStep, AVersion, "Processando usuários...");
    ActAsMigrationUser();
    InTransaction(AStep, [&] {
        for (const auto& user : QueryBound(AStep, "SELECT USUARIO, SENHA, GRUPOS, SITUACAO, PROXIMO_ACESSO, "
                                                  "ALTERAR_SENHA FROM TB_ACESSO_USUARIOS")) {
            const std::string usuario = user[0].AsString();
            Log(AStep, AVersion, "Processando usuário " + usuario);
            // The six values enter the digest in SELECT order. GRUPOS is among them, so this has
            // to run after any change to a user's group list.
            ExecBound(AStep, "UPDATE TB_ACESSO_USUARIOS SET HASH = :H WHERE USUARIO = :U",
                      {RowDigest({usuario, user[1].AsString(), user[2].AsString(), user[3].AsString(),
                                  user[4].AsString(), user[5].AsString()}),
                       usuario});
        }
    });
}

} // namespace Zuv::Migrations
