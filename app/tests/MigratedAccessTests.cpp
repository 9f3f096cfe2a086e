// The access rows the migration steps write, read by the shell's own access control: version 4 grants every
// key of the shell's permission tree, and the user and permission digests of the steps are the ones the login
// checks.
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include "AppTestEnvironment.h"
#include "Zuv.Migrations.Host.h"
#include "Zuv.Migrations.Testing.h"
#include "uAccessControl.h"
#include "uPermissoes.h"

namespace MT = Zuv::Migrations::Testing;
using Zuv::App::TAccessControl;

namespace {

// A version-0 database with two groups and three users, as an installation of that time holds them.
void SeedAccess(Platform::Db::IDBConnection& c) {
    for (const char* g : {"ADMIN", "CAIXA"})
        MT::Exec(c, "INSERT INTO TB_ACESSO_GRUPOS (GRUPO, NOME, HASH) VALUES (:G, :N, 'x')",
                 {g, std::string("Grupo ") + g});
    for (const char* u : {"ANA", "BRUNO", "CARLA"})
        MT::Exec(c, "INSERT INTO TB_ACESSO_USUARIOS (USUARIO, NOME, SENHA, HASH) VALUES (:U, :N, :S, 'x')",
                 {u, std::string("Usuária ") + u, std::string("senha") + u});
    MT::Exec(c, "INSERT INTO TB_ACESSO_USUARIOS_GRUPOS (USUARIO, GRUPO) VALUES ('BRUNO', 'ADMIN')");
    MT::Exec(c, "INSERT INTO TB_ACESSO_USUARIOS_GRUPOS (USUARIO, GRUPO) VALUES ('BRUNO', 'CAIXA')");
}

std::vector<std::string> TreeKeys() {
    auto keys = std::make_shared<std::vector<std::string>>();
    Zuv::App::TPermissionTree().GetAllPermissions(keys);
    return *keys;
}

} // namespace

TEST(MigratedAccessRows, VersionFourGrantsTheShellsTreeAndTheLoginAcceptsEveryDigest) {
    AppTest::PrepareShell();
    MT::TMigratedDatabase db(0);
    auto& c = *db.Connection();
    SeedAccess(c);

    // The steps take the keys from the tree the shell binds in the container.
    auto report = db.MigrateTo(4);
    ASSERT_TRUE(report.Finished) << report.Error;
    EXPECT_EQ(Zuv::Migrations::AllPermissionKeys(), TreeKeys());
    const auto keys = TreeKeys();
    for (const char* grupo : {"ADMIN", "CAIXA"}) {
        std::set<std::string> items;
        for (const auto& row : MT::Rows(c, "SELECT ITEM FROM TB_ACESSO_PERMISSOES WHERE GRUPO = :G", {grupo}))
            items.insert(row[0].AsString());
        EXPECT_EQ(items, std::set<std::string>(keys.begin(), keys.end())) << grupo;
    }

    // Version 9's user digest is the login's with e-mail and phone empty, which a later version adds.
    report = db.MigrateTo(9);
    ASSERT_TRUE(report.Finished) << report.Error;
    TAccessControl access;
    const auto users = MT::Rows(c, "SELECT USUARIO, SENHA, GRUPOS, SITUACAO, PROXIMO_ACESSO, ALTERAR_SENHA, "
                                   "HASH FROM TB_ACESSO_USUARIOS");
    ASSERT_EQ(users.size(), 3u);
    for (const auto& row : users)
        EXPECT_EQ(row[6].AsString(),
                  access.CalcularHashUsuario(row[0].AsString(), "", "", row[1].AsString(), row[2].AsString(),
                                             row[3].AsString(), row[4].AsString(), row[5].AsString()))
            << row[0].AsString();

    // From version 32 on every permission row carries the digest the login checks.
    report = db.MigrateTo(36);
    ASSERT_TRUE(report.Finished) << report.Error;
    const auto rows = MT::Rows(c, "SELECT ID, GRUPO, ITEM, HASH FROM TB_ACESSO_PERMISSOES");
    ASSERT_FALSE(rows.empty());
    for (const auto& row : rows)
        EXPECT_EQ(row[3].AsString(),
                  access.CalcularHashPermissao(row[0].AsInteger(), row[1].AsString(), row[2].AsString()))
            << row[1].AsString() << " " << row[2].AsString();
}
