// Starting the suite's server: a second start on the same databases, tenants that are left out, the secrets
// it needs, and the initial-load scripts of the data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include "Config.Cifra.h"
#include "HostCapture.h"
#include "Platform.Db.Query.h"
#include "Suite.Host.Testing.h"

namespace {

using Suite::Host::Testing::TSuiteTestHost;

// Every schema, table, column, constraint, index and sequence of the database, whoever owns them.
std::string Catalogue(const std::shared_ptr<Platform::Db::IDBConnection>& AConnection) {
    // Builds one text with a line per column, constraint and schema. Indexes and sequences come in
    // through their own attributes, since relkind takes 'i' and 'S' as well as tables. Sorting
    // inside string_agg makes two snapshots comparable as plain strings, whatever order PostgreSQL
    // returns the rows in.
    auto query = AConnection->CreateQuery();
    query->SetSQLText("SELECT string_agg(item, E'\\n' ORDER BY item) AS T FROM ("
                      " SELECT 'column ' || n.nspname || '.' || c.relname || '.' || a.attname || ' ' || "
                      "format_type(a.atttypid, a.atttypmod)"
                      "        || CASE WHEN a.attnotnull THEN ' not null' ELSE '' END AS item"
                      "   FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace n ON "
                      "n.oid = c.relnamespace"
                      "  WHERE a.attnum > 0 AND NOT a.attisdropped AND c.relkind IN ('r', 'S', 'i')"
                      "    AND n.nspname NOT IN ('pg_catalog', 'information_schema', 'pg_toast')"
                      " UNION ALL SELECT 'constraint ' || n.nspname || '.' || c.conname || ' ' || "
                      "pg_get_constraintdef(c.oid)"
                      "   FROM pg_constraint c JOIN pg_namespace n ON n.oid = c.connamespace"
                      "  WHERE n.nspname NOT IN ('pg_catalog', 'information_schema')"
                      " UNION ALL SELECT 'schema ' || nspname FROM pg_namespace) items");
    query->Open();
    // An aggregate without GROUP BY returns exactly one row, so the field can be read without
    // testing for the end of the result.
    return query->Fields()[0].AsString();
}

// Takes a database rather than an open connection and opens one just for this snapshot; the tenant
// databases go through the other overload, because ConnectAsTenant already hands over a
// connection.
std::string Catalogue(const Platform::Db::Testing::TTempPostgresDatabase& ADatabase) {
    return Catalogue(ADatabase.Connect());
}

// Returns the first column of the first row as text, so a count comes back as "0" and not as a
// number. The statement has to yield at least one row, as the end of the result is not tested.
std::string Text(const std::shared_ptr<Platform::Db::IDBConnection>& AConnection, const std::string& ASql) {
    auto query = AConnection->CreateQuery();
    query->SetSQLText(ASql);
    query->Open();
    return query->Fields()[0].AsString();
}

// Compares the structure of four databases after the first start and after the second. Only the
// catalogue is compared, not the rows in the tables.
TEST(SuiteHostStart, ASecondStartChangesNothing) {
    TSuiteTestHost host({"demo"});
    host.Start();
    host.Stop();
    const auto before =
        std::vector<std::string>{Catalogue(host.Acesso()), Catalogue(host.Log()),
                                 Catalogue(host.Contabilidade()), Catalogue(host.ConnectAsTenant("demo"))};
    // Guards the comparison below: two empty or truncated snapshots would be equal too. Index 3 is
    // the tenant's database, and the text sought is one line as the query builds it: schema,
    // table, column, type, then " not null".
    EXPECT_NE(before[3].find("column comum.tb_pessoa.cpf_cnpj character varying(14) not null"),
              std::string::npos);
    host.Start();
    const auto after =
        std::vector<std::string>{Catalogue(host.Acesso()), Catalogue(host.Log()),
                                 Catalogue(host.Contabilidade()), Catalogue(host.ConnectAsTenant("demo"))};
    // The index printed on failure tells which database changed: 0 access, 1 log, 2 Contabilidade,
    // 3 the tenant demo.
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(before[i], after[i]) << i;
    EXPECT_EQ(host.Host().MountedTenants(), std::vector<std::string>{"demo"});
}

// Gives three tenants a different defect each and expects the start to succeed with demo alone,
// each of the others costing one log line.
TEST(SuiteHostStart, ATenantWithoutAUsableSettingsRowIsLeftOutAndLogged) {
    auto capture = std::make_shared<HostTest::TCaptureAppender>();
    TSuiteTestHost host({"demo", "outra", "longe"}, {capture});
    // A tenant the access database has no row for, one whose password was sealed with another key, and one
    // whose database server does not answer.
    host.Settings().Tenants.push_back({"sem-linha", "127.0.0.1", 5432, 0});
    // The key has to be changed before Selar is called, since Selar takes only the text and the
    // slug. The slug given is that of the row updated below, so the key is what makes the password
    // impossible to open.
    Suite::Acesso::TCifraConfig::SetChave(std::string(64, '1'));
    const std::string foreign = Suite::Acesso::TCifraConfig::Selar("x", "outra");
    {
        auto connection = host.Acesso().Connect();
        auto query = connection->CreateQuery();
        // The schema name needs its quotes because a PostgreSQL identifier cannot begin with a
        // dollar sign unquoted; the unquoted table and column names fold to lower case.
        query->SetSQLText("UPDATE \"$config\".TB_EMPRESA_LICENCIADA_CONFIG SET DATABASE_PASSWORD = :P WHERE "
                          "SLUG = 'outra'");
        query->ParamByName("P").SetValue(Platform::Rtl::TValue(foreign));
        query->ExecSQL();
    }
    // The loop variable is a reference so that the port changes in the host's own settings. The
    // row of longe in the access database stays as it was, which leaves the connection as the step
    // that fails.
    for (auto& t : host.Settings().Tenants)
        if (t.Slug == "longe")
            t.Port = Platform::Http::Testing::FreeLoopbackPort();
    host.Start();
    EXPECT_EQ(host.Host().MountedTenants(), std::vector<std::string>{"demo"});
    EXPECT_EQ(capture->Count("A empresa sem-linha não tem configurações de banco de dados"), 1)
        << capture->All();
    EXPECT_EQ(capture->Count("A senha do banco de dados da empresa outra não pôde ser aberta"), 1)
        << capture->All();
    EXPECT_EQ(capture->Count("Não foi possível conectar ao banco de dados da empresa longe"), 1)
        << capture->All();
    EXPECT_EQ(host.Send("GET", host.TenantUrl("demo", "comum/Cidade"), TSuiteTestHost::Token("demo")).Status,
              200);
    // The token is outra's own, so the 404 comes from the missing modules and not from a company
    // mismatch, which would be a 403.
    EXPECT_EQ(
        host.Send("GET", host.TenantUrl("outra", "comum/Cidade"), TSuiteTestHost::Token("outra")).Status,
        404);
    // Nothing of a left-out tenant was built.
    EXPECT_EQ(
        Text(host.ConnectAsTenant("outra"), "SELECT COUNT(*) FROM pg_namespace WHERE nspname = 'comum'"),
        "0");
}

TEST(SuiteHostStart, RefusesToStartWithoutEitherSecretAndNeverLogsThem) {
    auto capture = std::make_shared<HostTest::TCaptureAppender>();
    TSuiteTestHost host({"demo"}, {capture});
    // A copy, not a reference: the loop clears fields in the host's settings, and both the reset
    // in each round and the log search at the end need the original values.
    const auto settings = host.Settings();
    struct Case {
        std::string What;
        bool Token;
        std::string Message;
    };
    for (const auto& c :
         std::vector<Case>{{"token secret", true, "O segredo de assinatura dos tokens não está definido"},
                           {"at-rest key", false, "A chave de proteção dos dados não está definida"}}) {
        // Starting each round from the full settings leaves exactly one secret missing; without it
        // the second round would still lack the token secret and fail with the first message.
        host.Settings() = settings;
        (c.Token ? host.Settings().TokenSecret : host.Settings().AtRestKey).clear();
        try {
            host.Start();
            // Reached only when Start returns normally, which would mean that the missing secret
            // went unnoticed.
            ADD_FAILURE() << c.What;
        } catch (const Suite::Host::EHostSettings& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
        EXPECT_FALSE(host.Host().IsRunning());
        // Status 0 stands for no HTTP answer at all, so a refused start must not leave a listener
        // behind.
        EXPECT_EQ(host.Send("GET", host.GlobalUrl("acesso/Usuario/List")).Status, 0) << "nothing listens";
    }
    // Started, the server logs neither secret.
    host.Settings() = settings;
    // The same host object has to start after two refusals, so a failed start may not leave state
    // that blocks the next one.
    host.Start();
    EXPECT_EQ(
        host.Send("GET", host.GlobalUrl("acesso/HistoricoAcesso/MeusAcessos"), TSuiteTestHost::Token("demo"))
            .Status,
        200);
    // The capture is not cleared in between, so this text covers the refused starts as well as the
    // good one. The check that it is not empty keeps the two searches from passing on nothing.
    const std::string log = capture->All();
    EXPECT_FALSE(log.empty());
    EXPECT_EQ(log.find(settings.TokenSecret), std::string::npos);
    EXPECT_EQ(log.find(settings.AtRestKey), std::string::npos);
}

TEST(SuiteHostStart, TheFirstStartShipsItsInitialLoadFilesAndMailTemplatesAndWarnsOfNothing) {
    auto capture = std::make_shared<HostTest::TCaptureAppender>();
    TSuiteTestHost host({"demo"}, {capture});
    // Has to be set before Start, which is when the files are written to the data folder and the
    // scripts are run.
    host.Settings().ShipDataFiles = true;
    host.Start();
    const auto tenant = host.ConnectAsTenant("demo");
    // Lower bounds instead of exact counts let the shipped lists gain or lose a few rows without
    // breaking the test.
    EXPECT_GT(std::stoi(Text(tenant, "SELECT count(*) FROM comum.TI_CIDADE")), 5000);
    EXPECT_GT(std::stoi(Text(tenant, "SELECT count(*) FROM comum.TI_CNAE")), 1000);
    const auto folder = host.DataFolder();
    for (const char* name :
         {"usuario_solicitacao_cadastro", "usuario_confirmacao_cadastro", "usuario_erro_confirmacao_cadastro",
          "usuario_solicitacao_recuperacao_senha", "usuario_confirmacao_recuperacao_senha"})
        EXPECT_TRUE(std::filesystem::is_regular_file(folder / "email" / (std::string(name) + ".html")))
            << name;
    std::stringstream cadastro;
    // The temporary stream lives until the end of this statement, long enough for its buffer to be
    // copied. A missing file leaves the text empty, and the search below then fails.
    cadastro << std::ifstream(folder / "email" / "usuario_solicitacao_cadastro.html").rdbuf();
    // The placeholder must reach the folder unreplaced, because it is filled in per mail and not
    // when the file is shipped.
    EXPECT_NE(cadastro.str().find("{{LINK_ATIVACAO}}"), std::string::npos);
    // Information only: no missing file, no log table missing, and the tables left without rows named once.
    for (const auto& [level, message] : capture->Events())
        EXPECT_TRUE(level != Vantrel::Core::TLogLevel::Warn && level != Vantrel::Core::TLogLevel::Error &&
                    level != Vantrel::Core::TLogLevel::Fatal)
            << message;
    EXPECT_EQ(capture->Count("not found!"), 0) << capture->All();
    EXPECT_EQ(capture->Count("could not be written"), 0) << capture->All();
    EXPECT_EQ(capture->Count("Tabelas sem carga inicial"), 1) << capture->All();
    EXPECT_NE(capture->All().find("comum.ti_banco"), std::string::npos);
    host.Stop();

    // A file the installation filled is never overwritten; a later start names nothing again and adds no
    // rows.
    std::ofstream(folder / "carga_inicial" / "empresa" / "comum.ti_tipo_poder.sql", std::ios::trunc)
        << "INSERT INTO comum.TI_TIPO_PODER (CODIGO, DESCRICAO) SELECT 1, 'Executivo' "
           "WHERE NOT EXISTS (SELECT 1 FROM comum.TI_TIPO_PODER);\n";
    // This connection was opened by the test during the first start and does not belong to the
    // server, so it still answers after Stop. The count is the baseline for the second start.
    const std::string cidades = Text(tenant, "SELECT count(*) FROM comum.TI_CIDADE");
    host.Start();
    // The row can only come from the script written above, which shows both that the file was kept
    // and that a later start still runs a script for it.
    EXPECT_EQ(
        Text(host.ConnectAsTenant("demo"), "SELECT string_agg(DESCRICAO, ',') FROM comum.TI_TIPO_PODER"),
        "Executivo");
    EXPECT_EQ(Text(host.ConnectAsTenant("demo"), "SELECT count(*) FROM comum.TI_CIDADE"), cidades);
    // Still 1 over both starts, since the capture keeps the lines of the first.
    EXPECT_EQ(capture->Count("Tabelas sem carga inicial"), 1);
}

TEST(SuiteHostStart, InitialLoadScriptsRunFromTheDataFolderOnly) {
    TSuiteTestHost host({"demo"});
    const auto folder = host.DataFolder() / "carga_inicial" / "empresa";
    std::filesystem::create_directories(folder);
    // The temporary stream is closed at the end of the statement, so the script is completely on
    // disk before Start reads it. It holds two statements, and both rows are expected below.
    std::ofstream(folder / "comum.ti_tipo_poder.sql")
        << "INSERT INTO comum.TI_TIPO_PODER (CODIGO, DESCRICAO) VALUES (1, 'Executivo');\n"
           "INSERT INTO comum.TI_TIPO_PODER (CODIGO, DESCRICAO) VALUES (2, 'Legislativo');\n";
    host.Start();
    EXPECT_EQ(Text(host.ConnectAsTenant("demo"),
                   "SELECT string_agg(DESCRICAO, ',' ORDER BY CODIGO) FROM comum.TI_TIPO_PODER"),
              "Executivo,Legislativo");
    host.Stop();
    // Clears the script of the first part, so that each case below meets only the file it prepares
    // itself.
    std::filesystem::remove_all(folder);
    Platform::Db::Testing::TTempFolder outside("zuv-host-outside");
    struct Case {
        std::string What;
        std::function<void()> Prepare;
        std::string Message;
    };
    // The cases depend on their order and share one folder: the second removes what the first
    // created. The lambdas capture by reference, which holds because the folder path and the
    // outside folder outlive the loop.
    for (const auto& c : std::vector<Case>{
             {"a failing script",
              [&] {
                  std::filesystem::create_directories(folder);
                  std::ofstream(folder / "comum.ti_banco.sql") << "INSERT INTO nada VALUES (1);\n";
              },
              "Erro ao executar o script carga_inicial/empresa/comum.ti_banco.sql"},
             {"a folder linked outside the data folder",
              [&] {
                  // Must come first, because a symbolic link cannot be created where a directory
                  // already exists.
                  std::filesystem::remove_all(folder);
                  // The script is valid SQL that would run without error, so the refusal can only
                  // be due to where the file really lies.
                  std::ofstream(outside.Path() / "comum.ti_cidade.sql") << "SELECT 1;\n";
                  std::filesystem::create_directory_symlink(outside.Path(), folder);
              },
              "O script carga_inicial/empresa/comum.ti_cidade.sql está fora da pasta de dados"}}) {
        c.Prepare();
        try {
            host.Start();
            ADD_FAILURE() << c.What;
        } catch (const std::exception& e) {
            // Looks for the message as a part of the text, so further detail around it, such as
            // the database's own error, does not matter.
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << c.What << ": " << e.what();
        }
        EXPECT_FALSE(host.Host().IsRunning()) << c.What;
    }
}

} // namespace

// The host is never started here: RegisterTenant is static and works from the settings alone. One
// case repeats the slug demo, the other brings a new slug with a CNPJ that is already registered.
TEST(SuiteHostStart, ATenantRegisteredAgainOrWithAnotherTenantsCnpjIsRefusedInPortuguese) {
    TSuiteTestHost host({"demo"});
    // Opens a new connection on every call, so each count reads what is committed at that moment.
    const auto count = [&] {
        return Text(host.Acesso().Connect(), "SELECT COUNT(*) FROM acesso.TB_EMPRESA_LICENCIADA");
    };
    const std::string before = count();
    struct Case {
        Suite::Host::RTenantRegistration Tenant;
        std::string Message;
    };
    for (const auto& c : std::vector<Case>{{{"demo", "11222333000181", "Outra", "banco", "usuario", "senha"},
                                            "A empresa demo já está registrada."},
                                           {{"nova", "00000000001000", "Nova", "banco", "usuario", "senha"},
                                            "Já existe uma empresa registrada com o CNPJ 00000000001000."}}) {
        try {
            Suite::Host::TSuiteHost::RegisterTenant(host.Settings(), c.Tenant);
            ADD_FAILURE() << c.Message;
        } catch (const Suite::Host::EHostSettings& e) {
            EXPECT_EQ(std::string(e.what()), c.Message);
        }
    }
    // A refusal must leave no company row behind, not even one written before the duplicate was
    // noticed.
    EXPECT_EQ(count(), before);
}
