// The general-log tables, the per-thread connections, the debt test and the certificate numbers on Firebird.
#include <gtest/gtest.h>
#include <atomic>
#include <set>
#include <thread>
#include "AppTestEnvironment.h"
#include "Migration.Configure.h"
#include "Migration.Execute.h"
#include "Migration.GeneratorFactory.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "Platform.Http.Testing.h"
#include "UExcecoes.h"
#include "Platform.Rtl.DateTime.h"
#include "app/UFuncoes.h"
#include "UFuncoesJSON.h"
#include "uConnectionManager.h"
#include "uDMConnection.h"
#include "uApplicationController.h"
#include "uDatabaseUtils.h"
#include "uGlobalConfig.h"
#include "Zuv.Migrations.Steps17To36.h"
#include "Zuv.Migrations.Testing.h"

using namespace Zuv::App;
using Platform::Db::Testing::TTempFirebirdDatabase;

namespace {

// Reads the first column of the first row, so the statement must return a row, as a count does. An
// error from the server passes through to the caller; the disconnection test uses this to see
// whether a connection still works.
int ScalarInt(Platform::Db::IDBConnection& connection, const std::string& sql) {
    auto query = connection.CreateQuery();
    query->SetSQLText(sql);
    query->Open();
    return query->Fields()[0].AsInteger();
}

// For statements without parameters or results. The tests expect the effect to be visible to the
// next statement without opening a transaction themselves.
void ExecSql(Platform::Db::IDBConnection& connection, const std::string& sql) {
    auto query = connection.CreateQuery();
    query->ExecSQL(sql);
}

// Firebird stores unquoted names in capitals, so the table must be given that way. A table that
// does not exist counts as 0 columns and raises no error.
int ColumnCount(Platform::Db::IDBConnection& connection, const std::string& table) {
    return ScalarInt(connection,
                     "select count(*) from rdb$relation_fields where rdb$relation_name = '" + table + "'");
}

// The catalogue keeps names in a fixed-length field padded with blanks; without the trim "ERRO"
// would not match. A set makes the comparison independent of column order.
std::set<std::string> Columns(Platform::Db::IDBConnection& connection, const std::string& table) {
    auto query = connection.CreateQuery();
    query->SetSQLText("select trim(rdb$field_name) from rdb$relation_fields where rdb$relation_name = :t");
    query->ParamByName("t").SetValue(Platform::Rtl::TValue(table));
    query->Open();
    std::set<std::string> names;
    for (query->First(); !query->Eof(); query->Next())
        names.insert(query->Fields()[0].AsString());
    return names;
}

} // namespace

TEST(VerificarEstrutura, CreatesBothLogTablesThenAddsOnlyMissingColumns) {
    TTempFirebirdDatabase database;
    auto connection = database.Connect();
    Vantrel::Migration::TConfigure configure(Vantrel::Migration::TDefine::Databases::dbFirebird_2_5);
    Vantrel::Migration::TExecute execute(
        Vantrel::Migration::TGeneratorFactory::GetGenerator(configure, connection));

    // The first run starts from an empty database and has to create the tables, sequences and
    // primary keys by itself.
    TDatabaseUtils::VerificarEstrutura(execute);
    EXPECT_EQ(ColumnCount(*connection, "LOG_GERAL"), 26);
    EXPECT_EQ(ColumnCount(*connection, "LOG_TABELAS"), 9);
    EXPECT_TRUE(execute.SequenceExists("LOG_GERAL_PK"));
    EXPECT_TRUE(execute.SequenceExists("LOG_TABELAS_PK"));
    EXPECT_TRUE(execute.PrimaryKeyExists("LOG_GERAL"));
    EXPECT_TRUE(execute.PrimaryKeyExists("LOG_TABELAS"));
    // ColumnNullable takes the column first and the table second. HISTORICO is mandatory, which is
    // why the row inserted below fills it.
    EXPECT_FALSE(execute.ColumnNullable("HISTORICO", "LOG_GERAL"));
    EXPECT_TRUE(execute.ColumnNullable("ERRO", "LOG_GERAL"));

    // An older table lacking some columns, holding a row: only those columns come back, the row stays.
    ExecSql(*connection, "insert into LOG_GERAL (ID, DATA_HORA, USUARIO, TIPO, HISTORICO) values "
                         "(1, current_timestamp, 'u', 'LOGIN', 'h')");
    // Two columns leave one table and one leaves the other, so the repair is tested in both.
    ExecSql(*connection, "alter table LOG_GERAL drop ERRO");
    ExecSql(*connection, "alter table LOG_GERAL drop SYNC_ATIVADO");
    ExecSql(*connection, "alter table LOG_TABELAS drop REGISTRO_ASSOCIADO_CHAVE");
    // Taken after the drops, so it holds 24 names: the 26 of the full table less the two removed.
    const auto before = Columns(*connection, "LOG_GERAL");
    TDatabaseUtils::VerificarEstrutura(execute);
    auto after = Columns(*connection, "LOG_GERAL");
    // 24 + 2 = 26. Removing the names that were already there must then leave exactly the two
    // dropped columns, which also shows that none was lost or renamed.
    EXPECT_EQ(after.size(), before.size() + 2);
    for (const auto& name : before)
        after.erase(name);
    EXPECT_EQ(after, (std::set<std::string>{"ERRO", "SYNC_ATIVADO"}));
    EXPECT_EQ(ColumnCount(*connection, "LOG_TABELAS"), 9);
    // The row is still there, so the table was altered in place and not dropped and created again.
    EXPECT_EQ(ScalarInt(*connection, "select count(*) from LOG_GERAL"), 1);

    // A third run changes nothing.
    TDatabaseUtils::VerificarEstrutura(execute);
    EXPECT_EQ(ColumnCount(*connection, "LOG_GERAL"), 26);
}

TEST(VerificarEstrutura, BringsADatabaseThatPassedACorrectedStepToTheCorrectedForm) {
    namespace MT = Zuv::Migrations::Testing;
    // The database is already at version 58, well past the step that creates the procedure, so the
    // correction has to come from VerificarEstrutura and not from running that step as part of an
    // upgrade.
    MT::TMigratedDatabase db(58);
    Vantrel::Migration::TConfigure configure(Vantrel::Migration::TDefine::Databases::dbFirebird_2_5);
    Vantrel::Migration::TExecute execute(
        Vantrel::Migration::TGeneratorFactory::GetGenerator(configure, db.Connection()));
    // The batch refresh of version 26 as it was before its correction.
    std::string before = Zuv::Migrations::Steps17To36::IptuLoteProcessaProcedure();
    const std::string corrected = "sum(l.iptu_valor + l.tcl_valor + l.tcc_valor + l.tip_valor + l.tlp_valor)";
    // Stops the test if the script no longer contains this expression. Otherwise replace would be
    // given an invalid position and throw, hiding the real reason.
    ASSERT_NE(before.find(corrected), std::string::npos);
    before.replace(before.find(corrected), corrected.size(), "sum(coalesce(l.iptu_valor, 0) + 0)");
    execute.ExecuteScript(before);
    // Reads the procedure's text from the server's catalogue at each call, so the same lambda
    // shows the state before and after the repair.
    const auto source = [&db] {
        return MT::Scalar(*db.Connection(), "SELECT RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES WHERE "
                                            "RDB$PROCEDURE_NAME = 'IPTU_LOTE_PROCESSA'")
            .AsString();
    };
    // Confirms that the older form really is in the database; without this the last check could
    // pass on a procedure that had never been changed.
    ASSERT_EQ(source().find("l.tlp_valor"), std::string::npos);

    TDatabaseUtils::VerificarEstrutura(execute);
    EXPECT_NE(source().find(corrected), std::string::npos);
}

TEST(ConnectionManager, EachThreadGetsItsOwnConnectionAndDisconnectAllEndsThem) {
    TConnectionManager manager;
    std::shared_ptr<Platform::Db::IDBConnection> first, second;
    // Each thread writes its own variable, and both are read after the joins, so no lock is
    // needed.
    std::thread a([&] { first = manager.GetNewConnectionInstance(); });
    std::thread b([&] { second = manager.GetNewConnectionInstance(); });
    a.join();
    b.join();
    // Ends the test if either thread got no connection, since both pointers are dereferenced
    // below.
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    // The threads have finished by now, yet their connections are still open: the end of a thread
    // does not close them.
    EXPECT_TRUE(first->Connected());
    EXPECT_TRUE(second->Connected());
    EXPECT_NE(first, dmConnection().Connection());
    EXPECT_EQ(ScalarInt(*first, "select count(*) from rdb$database"), 1);
    // The user interface's thread works on the data module's own connection.
    EXPECT_EQ(manager.GetNewConnectionInstance(), dmConnection().Connection());
    // Two worker threads and this one make three entries. The data module's connection counts as
    // well once it has been handed out.
    EXPECT_EQ(manager.Count(), 3u);
    manager.DisconnectAll();
    // The shared pointers held here keep the objects alive, so their state can still be asked
    // after the disconnection.
    EXPECT_FALSE(first->Connected());
    EXPECT_FALSE(second->Connected());
    // DisconnectAll closes the connections but keeps its entries, so the count does not fall.
    EXPECT_EQ(manager.Count(), 3u);
}

TEST(Certidao, DebtTest) {
    TTempFirebirdDatabase database;
    auto connection = database.Connect();
    ExecSql(*connection,
            "create table tb_dam (id_dam integer not null primary key, id_contribuinte integer, "
            "id_tipo_dam integer, id_documento integer, status varchar(1), data_vencimento date)");
    // Due dates are set relative to this date, so the cases stay valid whatever day the test runs.
    const Platform::Rtl::TDateTime today = TFuncoes::getDataCliente(connection);
    // The insert has no column list, so the parameters must follow the column order of the table
    // created above. dueInDays is added to today: negative is overdue, 0 is due today.
    const auto insert = [&](int id, int taxpayer, int type, int document, const char* status, int dueInDays) {
        auto query = connection->CreateQuery();
        query->SetSQLText("insert into tb_dam values (:id, :c, :t, :d, :s, :v)");
        query->ParamByName("id").SetValue(Platform::Rtl::TValue(id));
        query->ParamByName("c").SetValue(Platform::Rtl::TValue(taxpayer));
        query->ParamByName("t").SetValue(Platform::Rtl::TValue(type));
        query->ParamByName("d").SetValue(Platform::Rtl::TValue(document));
        query->ParamByName("s").SetValue(Platform::Rtl::TValue(std::string(status)));
        query->ParamByName("v").SetValue(Platform::Rtl::TValue(Platform::Rtl::IncDay(today, dueInDays)));
        query->ExecSQL();
    };
    insert(1, 10, 1, 100, "L", 0);   // due today: not yet a debt
    insert(2, 20, 1, 200, "L", -1);  // due yesterday: a debt
    insert(3, 30, 3, 300, "L", -10); // overdue, but replaced by a paid slip of the same document
    // Slips 3 and 4 share document 300, and the paid one clears the overdue one. Its own due date,
    // five days ahead, plays no part.
    insert(4, 30, 3, 300, "P", 5);
    insert(5, 40, 3, 400, "L", -3); // paid slip of another document does not count
    // Same taxpayer but document 401, so slip 5 of document 400 stays a debt.
    insert(6, 40, 3, 401, "P", -3);
    insert(7, 50, 1, 500, "C", -30); // cancelled
    // Taxpayer 99 has no slip at all and so has no debts.
    const std::pair<int, bool> cases[] = {{10, false}, {20, true},  {30, false},
                                          {40, true},  {50, false}, {99, false}};
    for (const auto& [taxpayer, debts] : cases)
        EXPECT_EQ(TFuncoesCertidaoNegativa::ContribuintePossuiDebitos(taxpayer, connection), debts)
            << taxpayer;
}

TEST(Certidao, NumbersAreTakenInOneStatementAndNeverRepeat) {
    TTempFirebirdDatabase database;
    auto setup = database.Connect();
    ExecSql(*setup,
            "create table tb_parametros (id varchar(36) not null primary key, certidao_prox_numero integer)");
    ExecSql(*setup, "create table tb_certidao_negativa (id_certidao integer, numero_certidao integer)");
    ExecSql(*setup, "insert into tb_parametros values ('p', 7)");
    // No certificate exists yet, so 0 is refused for its value alone, while 1 is free.
    EXPECT_FALSE(TFuncoesCertidaoNegativa::ProxNumeroValido(0, setup));
    EXPECT_TRUE(TFuncoesCertidaoNegativa::ProxNumeroValido(1, setup));

    // Each call returns the stored number and leaves the next one in its place: 7, then 8, with 9
    // stored afterwards.
    EXPECT_EQ(TFuncoesCertidaoNegativa::getProxNumero(setup), 7);
    EXPECT_EQ(TFuncoesCertidaoNegativa::getProxNumero(setup), 8);
    EXPECT_EQ(ScalarInt(*setup, "select certidao_prox_numero from tb_parametros"), 9);

    // A number taken inside a transaction that rolls back is given again.
    {
        auto transaction = setup->BeginTransaction();
        // The number is taken inside the transaction opened on the same connection, so the
        // rollback also undoes the step from 9 to 10.
        EXPECT_EQ(TFuncoesCertidaoNegativa::getProxNumero(setup), 9);
        transaction->Rollback();
    }
    // Stations taking numbers at the same time each get their own.
    std::vector<int> taken(8, 0);
    std::atomic<int> failures{0};
    std::vector<std::thread> stations;
    // The index is captured by value because the loop goes on changing it while the threads run.
    // Each thread writes only its own element of taken, so the vector needs no lock.
    for (int i = 0; i < 8; ++i)
        stations.emplace_back([&, i] {
            // Transactions belong to a connection, so each station opens its own; sharing setup
            // would not test competing stations.
            auto connection = database.Connect();
            // Stations updating the same row can get a conflict error from Firebird, so each tries
            // up to 50 times. 0 in taken means no number yet, which is unambiguous because the
            // numbers left start at 9.
            for (int attempt = 0; attempt < 50 && taken[i] == 0; ++attempt) {
                auto transaction = connection->BeginTransaction();
                try {
                    taken[i] = TFuncoesCertidaoNegativa::getProxNumero(connection);
                    transaction->Commit();
                } catch (const std::exception&) {
                    // The number is stored before the commit. If the commit fails it was never
                    // really taken, and resetting it to 0 keeps the loop trying.
                    taken[i] = 0;
                    // A failed commit may already have ended the transaction, so only an active
                    // one is rolled back.
                    if (transaction->Active())
                        transaction->Rollback();
                    ++failures;
                }
            }
        });
    for (auto& s : stations)
        s.join();
    std::set<int> distinct(taken.begin(), taken.end());
    // Eight different values are needed; two stations with the same number would shrink the set.
    EXPECT_EQ(distinct.size(), taken.size());
    // A 0 would mean that a station used up its attempts without getting a number.
    EXPECT_EQ(distinct.count(0), 0u);
    // 9 + 8 = 17: the counter moved once for each station, and failed attempts used up no number.
    EXPECT_EQ(ScalarInt(*setup, "select certidao_prox_numero from tb_parametros"), 17);

    // Moves the counter on by one, from 17 to 18, without handing out a number.
    TFuncoesCertidaoNegativa::IncrementarProximoNumero(setup);
    EXPECT_EQ(ScalarInt(*setup, "select certidao_prox_numero from tb_parametros"), 18);

    ExecSql(*setup, "insert into tb_certidao_negativa values (1, 12)");
    // Validity is decided by the certificates already issued, not by the counter: 12 is in the
    // table and refused, while 13 is accepted although the counter stands at 18.
    EXPECT_FALSE(TFuncoesCertidaoNegativa::ProxNumeroValido(12, setup));
    EXPECT_TRUE(TFuncoesCertidaoNegativa::ProxNumeroValido(13, setup));
}

TEST(DatasetToJSON, RecordsByFieldKind) {
    TTempFirebirdDatabase database;
    auto connection = database.Connect();
    ExecSql(*connection, "create table t (i integer, s varchar(20), d date, ts timestamp, n numeric(15,2), "
                         "f double precision, b bigint)");
    ExecSql(*connection, "insert into t values (1, 'São \"x\"', '2024-03-05', '2024-03-05 14:05:09', 12.5, "
                         "0.123456, 7)");
    // The columns left out are null, which covers the null case of each of those field kinds in
    // one row.
    ExecSql(*connection, "insert into t (i) values (2)");
    auto query = connection->CreateQuery();
    // The fixed order lets the whole text be compared at once.
    query->SetSQLText("select * from t order by i");
    query->Open();
    EXPECT_EQ(TFuncoesSO::DatasetToJSON(*query),
              "[{\"I\":1,\"S\":\"S\\u00e3o \\\"x\\\"\",\"D\":\"2024-03-05\",\"TS\":\"2024-03-05 14:05:09\","
              "\"N\":12.5,\"F\":0.1235,\"B\":null},"
              "{\"I\":2,\"S\":null,\"D\":null,\"TS\":null,\"N\":null,\"F\":null,\"B\":null}]");
    auto empty = connection->CreateQuery();
    empty->SetSQLText("select * from t where i < 0");
    empty->Open();
    // A query without rows gives an empty array, so callers still receive valid JSON.
    EXPECT_EQ(TFuncoesSO::DatasetToJSON(*empty), "[]");
}

TEST(Desconectar, AllEndsEveryOtherAttachmentThenThisStationsOwn) {
    RegisterProgramClasses();
    TApplicationController().RegisterTypes();
    // One object for every thread. (Made here on this thread, so that its executor works on the data module's
    // connection, which Reconectar opens again.)
    TGlobalConfig* const config = &GlobalConfig();
    // The vector has its full size before the threads start and does not grow, so the reference
    // each lambda holds to its element stays valid.
    std::vector<TGlobalConfig*> seen(4, nullptr);
    std::vector<std::thread> callers;
    for (auto& slot : seen)
        callers.emplace_back([&slot] { slot = &GlobalConfig(); });
    for (auto& caller : callers)
        caller.join();
    for (auto* other : seen)
        EXPECT_EQ(other, config);
    // This connection stands for another station: it is opened apart from the data module's. The
    // query proves that it works, so its later failure can be put down to Desconectar.
    auto other = AppTest::ConnectDatabase();
    EXPECT_EQ(ScalarInt(*other, "select count(*) from rdb$database"), 1);
    auto mine = GlobalDBConnection();
    EXPECT_EQ(ScalarInt(*mine, "select count(*) from rdb$database"), 1);

    TDatabaseUtils::Desconectar(true);
    EXPECT_FALSE(mine->Connected());
    EXPECT_FALSE(dmConnection().Connection()->Connected());
    // The attachment was ended from outside, so the failure shows when the next statement is sent.
    // The kind of error is left open.
    EXPECT_ANY_THROW(ScalarInt(*other, "select count(*) from rdb$database"));

    // The data module's connection has to work again before the second half can close it in the
    // other mode.
    TDatabaseUtils::Reconectar();
    EXPECT_TRUE(dmConnection().Connection()->Connected());
    EXPECT_EQ(ScalarInt(*dmConnection().Connection(), "select count(*) from rdb$database"), 1);
    // Without All only this station's connections close.
    auto another = AppTest::ConnectDatabase();
    TDatabaseUtils::Desconectar(false);
    EXPECT_FALSE(dmConnection().Connection()->Connected());
    // The other attachment still answers, which is the difference between false and true.
    EXPECT_EQ(ScalarInt(*another, "select count(*) from rdb$database"), 1);
}

TEST(VerificarFirebird, TheLocalServerMustAnswerOnItsPort) {
    const auto server = Platform::Db::Testing::FirebirdServerSettings();
    EXPECT_NO_THROW(TDatabaseUtils::VerificarFirebird("127.0.0.1", server.Port));
    // A port where nothing listens: the service named by the port is reported stopped.
    const int silent = Platform::Http::Testing::FreeLoopbackPort();
    try {
        // The port is neither 3050 nor 0, so the message must carry the other of the two service
        // names checked below.
        TDatabaseUtils::VerificarFirebird("127.0.0.1", silent);
        FAIL();
    } catch (const EFirebirdServerNotStarted& e) {
        EXPECT_EQ(
            std::string(e.what()),
            "O servidor de banco de dados não está iniciado!\rReinicie o windows. Caso o problema persista, "
            "entre em contato com o suporte técnico da Vantrel Informática.\rDescrição do erro: Serviço "
            "\"FirebirdServerVantrel252\" parado.");
    }
    EXPECT_EQ(TDatabaseUtils::NomeServicoFirebird(3050), "FirebirdServerDefaultInstance");
    // Port 0 is treated like Firebird's standard port 3050: both lead to the default instance.
    EXPECT_EQ(TDatabaseUtils::NomeServicoFirebird(0), "FirebirdServerDefaultInstance");
    EXPECT_EQ(TDatabaseUtils::NomeServicoFirebird(3055), "FirebirdServerVantrel252");
    // A server on another machine is not this station's to check.
    EXPECT_NO_THROW(TDatabaseUtils::VerificarFirebird("10.255.255.1", silent));
}
