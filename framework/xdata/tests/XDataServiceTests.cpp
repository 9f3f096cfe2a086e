// REST modules over a loopback listener with a real client on PostgreSQL: the wire format, the read-only
// generic endpoints, the REST data services with their permissions and tenant checks, JSON round trips,
// background jobs and the server host.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <regex>
#include <set>
#include <tuple>
#include <thread>
#include "Log.Entidades.h"
#include "Metadata.RestService.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "Platform.Http.Testing.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Orm.SchemaUpdate.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Decimal.h"
#include "Platform.Rtl.Threads.h"
#include "Vantrel.Persistence.Attributes.h"
#include "Vantrel.XData.Jobs.h"
#include "Vantrel.XData.Jwt.h"
#include "Vantrel.XData.Server.h"
#include "Vantrel.XData.Server.Module.h"
#include "Vantrel.XData.Server.Service.h"

namespace XDataTest {

using Platform::Orm::Nullable;
using Platform::Orm::Proxy;
using Platform::Orm::TDetailList;
using Platform::Rtl::TDateTime;
using Platform::Rtl::TDecimal;

// Target of the order's Cidade reference. The environment inserts the one row, Palmas, that most
// expected texts quote, and the contract for this class grants only reading, so tests that need
// more cities add them by SQL.
struct TXCidade {
    std::int32_t FId = 0;
    std::string FNome;
    static void DeclareMapping(Platform::Orm::TEntityMap<TXCidade>& m) {
        m.Table("TB_XCIDADE").Model("Acesso").Id({"Id"}).Sequence("TB_XCIDADE_PK");
        m.Column("Id", &TXCidade::FId, "ID", "integer").Required();
        m.Column("Nome", &TXCidade::FNome, "NOME", "varchar(60)").Required();
    }
};
ZUV_ORM_ENTITY(TXCidade)

struct TXPedidoItem;

// Has one member for each kind of value the wire tests compare: required text, date, decimal,
// nullable text, nullable timestamp, lazy reference and owned list. DeclareMapping is defined
// below TXPedidoItem, because at this point the item class is only declared.
struct TXPedido {
    std::int32_t FId = 0;
    std::string FNumero;
    TDateTime FData;
    TDecimal FValor;
    Nullable<std::string> FObs;
    Nullable<TDateTime> FEntrega;
    Proxy<TXCidade> FCidade;
    TDetailList<TXPedidoItem> FItens;
    static void DeclareMapping(Platform::Orm::TEntityMap<TXPedido>& m);
};

// The detail side of an order. FPedido holds the foreign key and is the member the order's list is
// mapped by; when the items are written inside their order it is left out, so the text does not
// run in a circle.
struct TXPedidoItem {
    std::int32_t FId = 0;
    std::string FDescricao;
    TDecimal FQuantidade;
    Proxy<TXPedido> FPedido;
    static void DeclareMapping(Platform::Orm::TEntityMap<TXPedidoItem>& m) {
        m.Table("TB_XPEDIDO_ITEM").Model("Acesso").Id({"Id"}).Sequence("TB_XPEDIDO_ITEM_PK");
        m.Column("Id", &TXPedidoItem::FId, "ID", "integer").Required();
        m.Column("Descricao", &TXPedidoItem::FDescricao, "DESCRICAO", "varchar(40)").Required();
        // The scale shows on the wire: numeric(15,3) gives 2.500 back with its zeros, and the byte
        // comparisons of the round trip depend on that.
        m.Column("Quantidade", &TXPedidoItem::FQuantidade, "QUANTIDADE", "numeric(15,3)");
        m.Reference("Pedido", &TXPedidoItem::FPedido, "PEDIDO_ID", "integer").Lazy();
    }
};

inline void TXPedido::DeclareMapping(Platform::Orm::TEntityMap<TXPedido>& m) {
    m.Table("TB_XPEDIDO").Model("Acesso").Id({"Id"}).Sequence("TB_XPEDIDO_PK");
    m.Column("Id", &TXPedido::FId, "ID", "integer").Required();
    m.Column("Numero", &TXPedido::FNumero, "NUMERO", "varchar(20)").Required();
    m.Column("Data", &TXPedido::FData, "DATA", "date");
    m.Column("Valor", &TXPedido::FValor, "VALOR", "numeric(15,2)");
    m.Column("Obs", &TXPedido::FObs, "OBS", "varchar(100)");
    m.Column("Entrega", &TXPedido::FEntrega, "ENTREGA", "timestamp");
    m.Reference("Cidade", &TXPedido::FCidade, "CIDADE_ID", "integer").Lazy();
    // MappedBy names the mapped member "Pedido" of the item, not the field FPedido or the column
    // PEDIDO_ID. The cascade is what saves items posted inside an order: PostPedido sends two
    // items without keys, and both can be read back afterwards.
    m.DetailList("Itens", &TXPedido::FItens)
        .MappedBy("Pedido")
        .OrderBy("ID")
        .Cascade(Platform::Orm::TCascadeTypes::All());
}
ZUV_ORM_ENTITY(TXPedido)
ZUV_ORM_ENTITY(TXPedidoItem)

// Rows of several tenants in one table.
struct TXTenantRow {
    std::int32_t FId = 0;
    // The tenant discriminator, tied to this class in RegisterOnce by its mapped name "Tenant". A
    // value sent by a client does not replace the stored one, as TenantOfTheRowIsChecked shows.
    std::string FTenant;
    std::string FNome;
    static void DeclareMapping(Platform::Orm::TEntityMap<TXTenantRow>& m) {
        // The program supplies the key here, unlike the classes with a sequence, so the tenant
        // test can insert rows 501 and 502 and address them by number.
        m.Table("TB_XTENANT_ROW").Model("Acesso").Id({"Id"}).IdSetByProgram();
        m.Column("Id", &TXTenantRow::FId, "ID", "integer").Required();
        m.Column("Tenant", &TXTenantRow::FTenant, "TENANT", "varchar(10)");
        m.Column("Nome", &TXTenantRow::FNome, "NOME", "varchar(60)");
    }
};
ZUV_ORM_ENTITY(TXTenantRow)

// Served by a contract that may modify but not insert.
struct TXNota {
    std::int32_t FId = 0;
    std::string FTexto;
    static void DeclareMapping(Platform::Orm::TEntityMap<TXNota>& m) {
        m.Table("TB_XNOTA").Model("Acesso").Id({"Id"}).Sequence("TB_XNOTA_PK");
        m.Column("Id", &TXNota::FId, "ID", "integer").Required();
        m.Column("Texto", &TXNota::FTexto, "TEXTO", "varchar(60)");
    }
};
ZUV_ORM_ENTITY(TXNota)

std::string CurrentTenant = "A";

// Ignores the entity it is given and returns the global CurrentTenant, so a test picks the tenant
// of the following requests by assigning that variable.
class TTenantGenerator : public Vantrel::Persistence::TAbstractTenantValueGenerator {
public:
    Platform::Rtl::TValue GenerateTenantValue(const Platform::Orm::TObjectRef&) override {
        return CurrentTenant;
    }
    bool IsEnabled() override { return true; }
};

using namespace Vantrel::XData;

// The service classes are empty because the base template brings the operations. What a client may
// do with each one is decided by the permission set passed in RegisterOnce, not by anything in the
// class.
class TPedidoService : public TAbstractRestDataService<TXPedido> {};
class TCidadeService : public TAbstractRestDataService<TXCidade> {};
class TPedidoItemService : public TAbstractRestDataService<TXPedidoItem> {};
class TTenantRowService : public TAbstractRestDataService<TXTenantRow> {};
class TNotaService : public TAbstractRestDataService<TXNota> {};

// A service whose operation starts a background job that waits for the test's signal.
std::atomic<bool> JobRelease{false};
class TTarefaService {
public:
    // Returns the id as soon as the job is started, without waiting for its body. The body reports
    // 3 of 10 and then either throws or polls JobRelease, so a test can look at a job that stays
    // at a known point. AFail is captured by value because the body may run after this call has
    // returned.
    std::string StartJob(bool AFail) {
        auto job = TXDataJob::Create([AFail](TXDataJobArgs& args) {
            args.Job().SetWorkCountMax(10);
            args.Job().SetWorkCount(3);
            if (AFail)
                throw std::runtime_error("boom");
            // A job started with AFail false ends only when a test sets JobRelease to true. A test
            // that leaves it false keeps the job's thread in this loop.
            while (!JobRelease.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        return job->Start()->JobId();
    }
};

// Used both by the settings the token middleware reads and by Token(), so the tokens made here
// pass the middleware. Both sides must use the same value, or every Call would be refused.
const std::string Secret = "k3O3jXrIfE6dOi5X5fk2i8k";

class TSecret : public IJwtSettings {
public:
    std::string SigningSecret() const override { return Secret; }
};

// Fills process-wide registries: mapping attributes, token settings and service contracts. It has
// to run before the first module is built, which is why the environment calls it first; call_once
// keeps a second call from registering the same contracts again.
void RegisterOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        Vantrel::Persistence::TPersistenceAttributes::Add(
            typeid(TXTenantRow),
            Vantrel::Persistence::Multitenant(Vantrel::Persistence::TMultitenantType::SingleTable, true));
        // "Tenant" must match the name given to Column in TXTenantRow::DeclareMapping. The
        // generator class supplies the tenant that rows are compared with.
        Vantrel::Persistence::TPersistenceAttributes::Add(
            typeid(TXTenantRow),
            Vantrel::Persistence::TenantDiscriminator(
                "Tenant", Vantrel::Persistence::TenantGeneratorClass<TTenantGenerator>()));
        TJwt::SetSettings(std::make_shared<TSecret>());
        RegisterAuditDataLogger();
        RegisterXDataContracts();
        RestDataServiceContract<TPedidoService, TXPedido>("IPedidoService",
                                                          "{11111111-0000-0000-0000-000000000001}",
                                                          {"Acesso"}, TEntitySetPermissions::All())
            .Register();
        RestDataServiceContract<TCidadeService, TXCidade>(
            "ICidadeService", "{11111111-0000-0000-0000-000000000002}", {"Acesso"},
            TEntitySetPermissions{TEntitySetPermission::List, TEntitySetPermission::Get})
            .Register();
        RestDataServiceContract<TPedidoItemService, TXPedidoItem>(
            "IPedidoItemService", "{11111111-0000-0000-0000-000000000003}", {"Acesso"}, std::nullopt)
            .Register();
        RestDataServiceContract<TTenantRowService, TXTenantRow>("ITenantRowService",
                                                                "{11111111-0000-0000-0000-000000000004}",
                                                                {"Acesso"}, TEntitySetPermissions::All())
            .Register();
        RestDataServiceContract<TNotaService, TXNota>(
            "INotaService", "{11111111-0000-0000-0000-000000000006}", {"Acesso"},
            TEntitySetPermissions{TEntitySetPermission::List, TEntitySetPermission::Get,
                                  TEntitySetPermission::Modify})
            .Register();
        // Declares an operation by hand instead of through the data service template. The name in
        // the parameter list and the name read in the handler must both be "Fail"; the handler
        // returns the job id as a text result, which the tests parse as a JSON string.
        TServiceContractBuilder<TTarefaService>("ITarefaService", "{11111111-0000-0000-0000-000000000005}",
                                                {"Acesso"})
            .Operation("StartJob", THttpMethod::Post, {"Fail"},
                       [](TTarefaService& s, RServiceCall& c) {
                           return TServiceResult::Text(s.StartJob(
                               c.Args.Value("Fail", Platform::Orm::TColumnType::Boolean).AsBoolean()));
                       })
            .Register();
    });
}

// Messages of every logger a test module writes to.
class TCaptureAppender : public Vantrel::Core::TLogAppenderBase {
public:
    // Waits for the pool's tasks first, because log events may still be on their way to DoSend.
    // The wait must come before the lock: a task blocked on FLock inside DoSend could never finish
    // while this method held it. Returns a copy, so callers read it without the lock.
    std::vector<std::pair<Vantrel::Core::TLogLevel, std::string>> Events() {
        Platform::Rtl::TTask::WaitForIdle();
        std::lock_guard guard(FLock);
        return FEvents;
    }
    // Searches for a part of a message, so callers can leave out variable pieces such as an
    // error's cause. Each call goes through Events and therefore waits for pending tasks again.
    bool Has(const std::string& AText) {
        for (const auto& e : Events())
            if (e.second.find(AText) != std::string::npos)
                return true;
        return false;
    }

protected:
    // Keeps only level and text. Events can arrive on several threads at once, hence the lock
    // around the vector.
    void DoSend(const Vantrel::Core::TLogEvent& AEvent) override {
        std::lock_guard guard(FLock);
        FEvents.emplace_back(AEvent.Level, AEvent.Msg);
    }

private:
    std::mutex FLock;
    std::vector<std::pair<Vantrel::Core::TLogLevel, std::string>> FEvents;
};

// The module under test. The using declarations make two base methods public here, so
// SchemaAndScripts can call them directly.
class TTestModule : public TVantrelXDataServerModule {
public:
    TTestModule(const std::string& ABaseUrl, std::shared_ptr<Platform::Db::IDBConnectionPool> APool,
                const Vantrel::Core::TLogAppenderList& AAppenders)
        : TVantrelXDataServerModule("", "Teste", ABaseUrl, std::move(APool), "Acesso", AAppenders) {
        // Brings the tables and sequences into being while the module is constructed. TEnvironment
        // inserts its city right after starting the server and relies on them being there.
        UpdateDatabase();
        AddJwtMiddleware();
    }
    using TVantrelXDataServerModule::CreateSchemaIfNotExists;
    using TVantrelXDataServerModule::ExecuteScriptFile;
};

// One PostgreSQL database and one listener for the whole executable.
struct TEnvironment {
    // Declared first so that it is destroyed last: members go in reverse order, so the server, the
    // module and the pool that use its connections are gone before it.
    Platform::Db::Testing::TTempPostgresDatabase Database;
    std::shared_ptr<Platform::Db::IDBConnectionPool> Pool;
    std::shared_ptr<TCaptureAppender> Capture = std::make_shared<TCaptureAppender>();
    std::shared_ptr<TTestModule> Module;
    std::unique_ptr<Platform::Http::THttpServer> Server;
    std::string Base;
    // Key of the Palmas row, read once when the environment is built. It stays the right city even
    // after SchemaAndScripts has added rows with higher keys.
    int CidadeId = 0;

    // The order matters: contracts before the module, the module before the server, and the city
    // only after the module has created its table. The pool's factory captures this, so the pool
    // must not be used after the environment is gone.
    TEnvironment() {
        RegisterOnce();
        Pool = std::make_shared<Platform::Db::TDBConnectionPool>([this] { return Database.Connect(); });
        Base = "http://127.0.0.1:" + std::to_string(Platform::Http::Testing::FreeLoopbackPort()) + "/teste";
        Module = std::make_shared<TTestModule>(Base, Pool, Vantrel::Core::TLogAppenderList{Capture});
        Module->AfterConstruction();
        Server = std::make_unique<Platform::Http::THttpServer>();
        Server->AddModule(Module);
        Server->Start();
        auto connection = Database.Connect();
        auto query = connection->CreateQuery();
        query->ExecSQL("INSERT INTO TB_XCIDADE (ID, NOME) VALUES (nextval('TB_XCIDADE_PK'), 'Palmas')");
        // Palmas is the only city at this moment, so MAX(ID) is its key, and the code need not
        // assume where the sequence starts.
        query->SetSQLText("SELECT MAX(ID) AS ID FROM TB_XCIDADE");
        query->Open();
        CidadeId = query->FieldByName("ID").AsInteger();
    }
    // Stops the listener while all members still exist, so no request is being served when the
    // module and the pool are destroyed.
    ~TEnvironment() { Server->Stop(); }
    // Built on first use and destroyed at program exit. Call goes through here too, so a test that
    // only sends requests still gets a running server.
    static TEnvironment& Get() {
        static TEnvironment environment;
        return environment;
    }
    // Opens a connection of its own, so it counts what other sessions have committed and not what
    // a service still holds in memory. AWhere becomes part of the statement as it stands and must
    // be a complete condition; the default 1=1 counts the whole table.
    int CountRows(const std::string& ATable, const std::string& AWhere = "1=1") {
        auto connection = Database.Connect();
        auto query = connection->CreateQuery();
        query->SetSQLText("SELECT COUNT(*) AS N FROM " + ATable + " WHERE " + AWhere);
        query->Open();
        return query->FieldByName("N").AsInteger();
    }
    void Exec(const std::string& ASql) {
        auto connection = Database.Connect();
        connection->CreateQuery()->ExecSQL(ASql);
    }
};

// Signs a fresh token for each call, valid for an hour: at second 1700000000 it carries exp
// 1700003600. A long test run therefore never reaches the expiry of a token made at its start.
std::string Token() {
    const auto exp =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count() +
        3600;
    return TJwt::Sign(R"({"exp":)" + std::to_string(exp) +
                          R"(,"usuario":{"id":"u1","nome":"Ana","suporte":false}})",
                      Secret);
}

Platform::Http::Testing::TClientResponse Call(const std::string& AMethod, const std::string& APath,
                                              const std::string& ABody = {}, int AExpand = -1) {
    // APath is appended to the base as given, so spaces in query options must be written as %20 by
    // the caller. Every request carries a valid token; a test of refused tokens has to use Send
    // directly.
    std::vector<std::pair<std::string, std::string>> headers{{"Authorization", "Bearer " + Token()}};
    if (!ABody.empty())
        headers.emplace_back("Content-Type", "application/json");
    // The default of -1 leaves the header out, while 0 sends it explicitly. The server reads a
    // missing header as level 0.
    if (AExpand >= 0)
        headers.emplace_back("XData-ExpandLevel", std::to_string(AExpand));
    return Platform::Http::Testing::Send({AMethod, TEnvironment::Get().Base + "/" + APath, headers, ABody});
}

// Builds the exact error body, for example {"error":{"code":404,"message":"x"}} for 404 and x. The
// message is not escaped here, so one containing quotes has to be passed in its JSON form.
std::string Error(int ACode, const std::string& AMessage) {
    return R"({"error":{"code":)" + std::to_string(ACode) + R"(,"message":")" + AMessage + R"("}})";
}

// Returns the bare order, as the generic endpoints take it; the contract's operations need it
// wrapped in an "Entity" member, which PostPedido adds. The numbers and times are spelled the way
// the server writes them, such as 1234.50 and 14:30:15.250.
std::string PedidoJson(int ACidade, const std::string& ANumero = "P-1") {
    return R"({"Numero":")" + ANumero +
           R"(","Data":"2024-03-05","Valor":1234.50,"Obs":null,)"
           R"("Entrega":"2024-03-06T14:30:15.250","Cidade":{"Id":)" +
           std::to_string(ACidade) +
           R"(},"Itens":[{"Descricao":"Caneta","Quantidade":2.500},{"Descricao":"Papel","Quantidade":10.000}]})";
}

// Creates an order with two items over HTTP and returns the key the server gave it. The rows stay
// in the shared database, so tests look for their own key or number, or compare counts from before
// and after. EXPECT is used because gtest's ASSERT macros only work in functions returning void.
int PostPedido(const std::string& ANumero) {
    const auto r = Call("POST", "Pedido/Post",
                        R"({"Entity":)" + PedidoJson(TEnvironment::Get().CidadeId, ANumero) + "}");
    EXPECT_EQ(200, r.Status) << r.Body;
    return std::stoi(TJsonValue::Parse(r.Body).Find("Id")->Text());
}

TEST(XDataModule, GenericEndpointsOnlyRead) {
    auto& env = TEnvironment::Get();
    const int id = PostPedido("G-1");
    // Counted after PostPedido, so the new order is already part of the number that must not
    // change.
    const int before = env.CountRows("TB_XPEDIDO");
    struct Case {
        std::string Method, Path, Body, Message;
    };
    // The first four cases try to write through the generic endpoints, the last two read a single
    // property. All get 403 with a message naming the refused operation, although the order with
    // this key exists.
    for (const auto& c : std::vector<Case>{
             {"POST", "XPedido", PedidoJson(env.CidadeId), "CreateEntity not implemented"},
             {"PUT", "XPedido(" + std::to_string(id) + ")", PedidoJson(env.CidadeId),
              "UpdateEntity not implemented"},
             {"PATCH", "XPedido(" + std::to_string(id) + ")", R"({"Numero":"X"})",
              "MergeEntity not implemented"},
             {"DELETE", "XPedido(" + std::to_string(id) + ")", "", "DeleteEntity not implemented"},
             {"GET", "XPedido(" + std::to_string(id) + ")/Numero", "", "RetrievePrimitiveProperty"},
             {"GET", "XPedido(" + std::to_string(id) + ")/Numero/$value", "", "RetrieveValue"},
         }) {
        const auto r = Call(c.Method, c.Path, c.Body);
        EXPECT_EQ(403, r.Status) << c.Method << " " << c.Path;
        EXPECT_EQ(Error(403, c.Message), r.Body) << c.Method << " " << c.Path;
    }
    // The total alone would miss a deletion paired with an insertion, so the order's own row is
    // checked as well.
    EXPECT_EQ(before, env.CountRows("TB_XPEDIDO"));
    EXPECT_EQ(1, env.CountRows("TB_XPEDIDO", "ID = " + std::to_string(id)));

    const auto one = Call("GET", "XPedido(" + std::to_string(id) + ")");
    EXPECT_EQ(200, one.Status) << one.Body;
    // The PUT body carries number P-1 and the PATCH body X, so still reading G-1 proves that
    // neither was applied.
    EXPECT_NE(std::string::npos, one.Body.find(R"("Numero":"G-1")"));
    const auto items = Call("GET", "XPedido(" + std::to_string(id) + ")/Itens");
    EXPECT_EQ(200, items.Status) << items.Body;
    EXPECT_EQ(2u, TJsonValue::Parse(items.Body).Find("value")->Items().size());
    // Palmas must be the last city by name here. SchemaAndScripts later adds Porto Nacional, which
    // sorts after it; gtest runs the tests of a suite in the order they are defined, so this test
    // has to stay above that one.
    const auto set = Call("GET", "XCidade?$orderby=Nome%20desc&$top=1");
    EXPECT_EQ(200, set.Status) << set.Body;
    EXPECT_EQ(R"({"value":[{"Id":)" + std::to_string(env.CidadeId) + R"(,"Nome":"Palmas"}]})", set.Body);
}

TEST(XDataModule, WireFormatAndBadInput) {
    auto& env = TEnvironment::Get();
    // Contains is searched in the raw body, where a quote inside a message is escaped. That is why
    // some fragments hold a backslash before each quote.
    struct Case {
        std::string Method, Path, Body;
        int Status;
        std::string Contains;
    };
    const std::string cidade = std::to_string(env.CidadeId);
    // Some rows rest on small details. A known path with the wrong method is 404. Sorting takes
    // mapped member names with exact case, so the column name NUMERO is refused. The long number
    // has 21 characters against varchar(20). The last body nests 200 arrays and is refused for its
    // depth before its shape matters.
    for (const auto& c : std::vector<Case>{
             {"GET", "Nada/Get?Id=1", "", 404, "Not found"},
             {"POST", "Pedido/Get?Id=1", "", 404, "Not found"},
             {"GET", "Pedido/Get?Id=abc", "", 400, "expects a 32-bit integer"},
             {"GET", "Pedido/Get?Id=1&Id=2", "", 400, "given twice"},
             {"GET", "Pedido/Get?Id=1&Other=2", "", 400, "Unknown parameter \\\"Other\\\""},
             {"GET", "Pedido/Get", "", 400, "Missing parameter \\\"Id\\\""},
             {"GET", "Pedido/List?$orderby=Numero;DROP%20TABLE%20TB_XPEDIDO", "", 400, "is not a member"},
             {"GET", "Pedido/List?$orderby=NUMERO", "", 400, "is not a member"},
             {"GET", "Pedido/List?$orderby=Numero%20sideways", "", 400, "neither asc nor desc"},
             {"GET", "Pedido/List?$top=-1", "", 400, "expects a count"},
             {"GET", "Pedido/List?$filter=Id%20eq%201", "", 400, "$filter is not supported"},
             {"POST", "Pedido/Post", "{\"Entity\":", 400, "Invalid JSON"},
             {"POST", "Pedido/Post", "[1]", 400, "must be a JSON object"},
             {"POST", "Pedido/Post", "", 400, "must be a JSON object"},
             {"POST", "Pedido/Post", R"({"Entity":{"Numero":"A"},"X":1})", 400,
              "Unknown parameter \\\"X\\\""},
             {"POST", "Pedido/Post", R"({"Entity":{"Numero":"A","Cor":1}})", 400,
              "Unknown member \\\"Cor\\\""},
             {"POST", "Pedido/Post", R"({"Entity":{"Numero":7}})", 400, "expects a string"},
             {"POST", "Pedido/Post", R"({"Entity":{"Numero":null}})", 400, "cannot be null"},
             {"POST", "Pedido/Post", R"({"Entity":{"Numero":"A","Data":"05/03/2024"}})", 400, "ISO 8601"},
             {"POST", "Pedido/Post", R"({"Entity":{"Numero":"A","Valor":"12"}})", 400, "expects a number"},
             {"POST", "Pedido/Post", R"({"Entity":{"Numero":"123456789012345678901"}})", 400, "more than 20"},
             {"POST", "Pedido/Post", R"({"Entity":{"Numero":"A","Cidade":{"Nome":"x"}}})", 400,
              "needs the key"},
             {"POST", "Pedido/Post", R"({"Entity":{"Numero":"A","Itens":{}}})", 400, "expects an array"},
             {"POST", "Pedido/Post", std::string(200, '[') + std::string(200, ']'), 400, "nesting deeper"},
         }) {
        const auto r = Call(c.Method, c.Path, c.Body);
        EXPECT_EQ(c.Status, r.Status) << c.Method << " " << c.Path << " " << r.Body;
        EXPECT_NE(std::string::npos, r.Body.find(c.Contains)) << c.Method << " " << c.Path << " " << r.Body;
        // rfind with position 0 can match only at the start, so this checks that the body begins
        // with the error object and repeats the HTTP status as its code.
        EXPECT_EQ(0u, r.Body.rfind(R"({"error":{"code":)" + std::to_string(c.Status) + ",", 0)) << r.Body;
        EXPECT_NE(std::string::npos, r.Header("Content-Type").find("application/json"));
    }
    EXPECT_EQ(1, env.CountRows("TB_XCIDADE", "ID = " + cidade));

    // A refusal of the token middleware stays text/plain.
    const auto anonymous = Platform::Http::Testing::Send(
        {"GET", env.Base + "/Pedido/List", {{"Authorization", "Bearer x.y.z"}}});
    // This request went out through Send because Call would have added a valid token.
    EXPECT_EQ(401, anonymous.Status);
    EXPECT_EQ("Invalid Token", anonymous.Body);
    EXPECT_NE(std::string::npos, anonymous.Header("Content-Type").find("text/plain"));
}

TEST(XDataRestService, PermissionsOfTheContract) {
    auto& env = TEnvironment::Get();
    const std::string cidade = std::to_string(env.CidadeId);
    // The bodies name an existing city with a new name, so without the permission check the PUT
    // and PATCH would have had a real row to change. The refusal cannot come from a missing one.
    for (const auto& [method, op, body] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"POST", "Post", R"({"Entity":{"Nome":"Gurupi"}})"},
             {"PUT", "Put", R"({"Entity":{"Id":)" + cidade + R"(,"Nome":"Gurupi"}})"},
             {"PATCH", "Patch", R"({"Entity":{"Id":)" + cidade + R"(,"Nome":"Gurupi"}})"},
             {"DELETE", "Delete?Id=" + cidade, ""},
         }) {
        const auto r = Call(method, "Cidade/" + op, body);
        EXPECT_EQ(403, r.Status) << op;
        EXPECT_EQ(Error(403, "Permissão negada."), r.Body) << op;
    }
    // The name is part of the condition because a row that had been renamed to Gurupi would still
    // have the same key.
    EXPECT_EQ(1, env.CountRows("TB_XCIDADE", "ID = " + cidade + " AND NOME = 'Palmas'"));
    EXPECT_EQ(200, Call("GET", "Cidade/Get?Id=" + cidade).Status);
    EXPECT_EQ(200, Call("GET", "Cidade/List").Status);
    // Merging an entity without a key would insert it: only with the insert permission.
    env.Exec("INSERT INTO TB_XNOTA (ID, TEXTO) VALUES (nextval('TB_XNOTA_PK'), 'velha')");
    // The first note had to come in by SQL, since this contract cannot insert. Counting after that
    // leaves the refused PUT as the only thing that could change the number.
    const int before = env.CountRows("TB_XNOTA");
    EXPECT_EQ(Error(403, "Permissão negada."),
              Call("PUT", "Nota/Put", R"({"Entity":{"Texto":"nova"}})").Body);
    EXPECT_EQ(before, env.CountRows("TB_XNOTA"));
    // Keeps a copy of the item, not a reference: the parsed tree is a temporary that ends with
    // this statement.
    const auto first = TJsonValue::Parse(Call("GET", "Nota/List?$top=1").Body).Find("value")->Items().at(0);
    // The same operation as the refused one, now with the key of an existing row. This one needs
    // only the modify permission and goes through.
    const auto edit =
        Call("PUT", "Nota/Put", R"({"Entity":{"Id":)" + first.Find("Id")->Text() + R"(,"Texto":"editada"}})");
    EXPECT_EQ(200, edit.Status) << edit.Body;
    EXPECT_EQ(1, env.CountRows("TB_XNOTA", "TEXTO = 'editada'"));
    // A contract without the mark grants nothing, not even a list.
    const auto list = Call("GET", "PedidoItem/List");
    EXPECT_EQ(403, list.Status);
    EXPECT_EQ(Error(403, "Permissão negada."), list.Body);
}

TEST(XDataRestService, MissingIdsAndGeneratedKeys) {
    auto& env = TEnvironment::Get();
    // A missing id is answered differently by the two operations: 404 from Get, but 400 with the
    // class name and id from Delete. Clients see both texts, so they are compared whole.
    const auto get = Call("GET", "Pedido/Get?Id=999999");
    EXPECT_EQ(404, get.Status);
    EXPECT_EQ(Error(404, "Registro não localizado"), get.Body);
    const auto del = Call("DELETE", "Pedido/Delete?Id=999999");
    EXPECT_EQ(400, del.Status);
    EXPECT_EQ(Error(400, "Entidade TXPedido de Id 999999 não existe."), del.Body);

    // A key sent for a class whose key the server makes is ignored.
    const auto post = Call("POST", "Pedido/Post",
                           R"({"Entity":{"Id":777777,"Numero":"K-1","Cidade":{"Id":)" +
                               std::to_string(env.CidadeId) + "}}}");
    ASSERT_EQ(200, post.Status) << post.Body;
    const int id = std::stoi(TJsonValue::Parse(post.Body).Find("Id")->Text());
    // Three checks belong together: the answer holds another key, no row has the key that was
    // sent, and the row under the returned key is the posted one.
    EXPECT_NE(777777, id);
    EXPECT_EQ(0, env.CountRows("TB_XPEDIDO", "ID = 777777"));
    EXPECT_EQ(1, env.CountRows("TB_XPEDIDO", "ID = " + std::to_string(id) + " AND NUMERO = 'K-1'"));

    const auto gone = Call("DELETE", "Pedido/Delete?Id=" + std::to_string(id));
    // A successful delete answers 204, not 200 as the other operations here do.
    EXPECT_EQ(204, gone.Status) << gone.Body;
    EXPECT_EQ(0, env.CountRows("TB_XPEDIDO", "ID = " + std::to_string(id)));
}

TEST(XDataRestService, RoundTripIsByteStable) {
    auto& env = TEnvironment::Get();
    const int id = PostPedido("R-1");
    // The empty braces stand for the body, so that 1 lands in the expand level. At level 1 the
    // answer holds the city whole and the list of items, which is what the PUT below needs.
    const auto first = Call("GET", "Pedido/Get?Id=" + std::to_string(id), {}, 1);
    ASSERT_EQ(200, first.Status) << first.Body;
    const std::string cidade = std::to_string(env.CidadeId);
    EXPECT_NE(std::string::npos,
              first.Body.find(
                  R"("Data":"2024-03-05","Valor":1234.50,"Obs":null,"Entrega":"2024-03-06T14:30:15.250")"))
        << first.Body;
    EXPECT_NE(std::string::npos, first.Body.find(R"("Cidade":{"Id":)" + cidade + R"(,"Nome":"Palmas"})"))
        << first.Body;
    // The closing brace directly after 2.500 shows that nothing follows the quantity in the item.
    // The check after it makes sure no item names its order anywhere.
    EXPECT_NE(std::string::npos, first.Body.find(R"("Descricao":"Caneta","Quantidade":2.500})"))
        << first.Body;
    EXPECT_EQ(std::string::npos, first.Body.find(R"("Pedido")")) << first.Body;

    // Written back unchanged, the entity reads back byte for byte.
    const auto put = Call("PUT", "Pedido/Put", R"({"Entity":)" + first.Body + "}", 1);
    ASSERT_EQ(200, put.Status) << put.Body;
    const auto second = Call("GET", "Pedido/Get?Id=" + std::to_string(id), {}, 1);
    EXPECT_EQ(first.Body, second.Body);

    // Without expansion: the reference by its key, no detail list; JSON -> entity -> JSON gives the same
    // bytes.
    const auto flat = Call("GET", "Pedido/Get?Id=" + std::to_string(id));
    ASSERT_EQ(200, flat.Status);
    EXPECT_NE(std::string::npos, flat.Body.find(R"("Cidade":{"Id":)" + cidade + "}")) << flat.Body;
    EXPECT_EQ(std::string::npos, flat.Body.find("Itens"));
    // This serializer has no object manager, so the city is known only by its key when the order
    // is read from JSON. That is enough to write it at level 0, where a reference is nothing but
    // its key.
    const TXDataSerializer serializer(env.Module->Explorer());
    EXPECT_EQ(flat.Body,
              serializer.ToText(serializer.FromJson(TJsonValue::Parse(flat.Body), typeid(TXPedido))));

    // A list of the contract with the query options.
    const auto list = Call("GET", "Pedido/List?$orderby=Numero%20desc,Id&$top=1&$skip=0");
    ASSERT_EQ(200, list.Status) << list.Body;
    // Earlier tests have left several orders, so a single item shows that $top was applied.
    EXPECT_EQ(1u, TJsonValue::Parse(list.Body).Find("value")->Items().size());
}

// An owner that counts its live instances, in a model of its own.
struct TXContadoItem;
struct TXContado {
    // Counts up in the constructor and down in the destructor. Copying is deleted because a copy
    // would not pass through the counting constructor and would still be subtracted when
    // destroyed.
    static inline int Vivos = 0;
    TXContado() { ++Vivos; }
    TXContado(const TXContado&) = delete;
    ~TXContado() { --Vivos; }
    std::int32_t FId = 0;
    TDetailList<TXContadoItem> FItens;
    static void DeclareMapping(Platform::Orm::TEntityMap<TXContado>& m);
};
struct TXContadoItem {
    std::int32_t FId = 0;
    std::string FNome;
    Proxy<TXContado> FContado;
    static void DeclareMapping(Platform::Orm::TEntityMap<TXContadoItem>& m) {
        m.Table("TB_XCONTADO_ITEM").Model("XContagem").Id({"Id"}).IdSetByProgram();
        m.Column("Id", &TXContadoItem::FId, "ID", "integer").Required();
        m.Column("Nome", &TXContadoItem::FNome, "NOME", "varchar(10)").Required();
        m.Reference("Contado", &TXContadoItem::FContado, "CONTADO_ID", "integer").Lazy();
    }
};
inline void TXContado::DeclareMapping(Platform::Orm::TEntityMap<TXContado>& m) {
    m.Table("TB_XCONTADO").Model("XContagem").Id({"Id"}).IdSetByProgram();
    m.Column("Id", &TXContado::FId, "ID", "integer").Required();
    m.DetailList("Itens", &TXContado::FItens).MappedBy("Contado");
}
ZUV_ORM_ENTITY(TXContado)
ZUV_ORM_ENTITY(TXContadoItem)

// What an answer holds at each expand level, as both writers write it: a reference by its key until the level
// reaches it, then the entity whole; the lists from the first level on, their items without the reference
// back to the owner; an item's owner written whole from its own level; a missing reference null at every
// level.
TEST(XDataSerializer, EachExpandLevelHoldsTheReferencesAndListsItReaches) {
    auto& env = TEnvironment::Get();
    const int id = PostPedido("E-1");
    const auto r = Call("POST", "Pedido/Post",
                        R"({"Entity":{"Numero":"E-2","Data":"2024-03-05","Valor":1.00,"Itens":[]}})");
    ASSERT_EQ(200, r.Status) << r.Body;
    const int semCidade = std::stoi(TJsonValue::Parse(r.Body).Find("Id")->Text());
    auto connection = env.Database.Connect();
    const auto explorer = env.Module->Explorer();
    // Keys vary from run to run: the texts are compared with every key written as #.
    const auto Keyless = [](const std::string& AText) {
        return std::regex_replace(AText, std::regex(R"("Id":[0-9]+)"), R"("Id":#)");
    };
    // One row per expand level, the vector index being the level. Pedido and SemCidade are single
    // orders, with and without a city; Itens is the list text of the items of E-1.
    struct Case {
        std::string Pedido, SemCidade, Itens;
    };
    // Each step into a reference uses up one level. At 0 the city is only its key and there is no
    // list; at 1 the order has both, but the order inside an item still shows its city by key and
    // no list; at 2 that inner order is complete as well. The order itself looks the same at 1 and
    // 2, since a city refers to nothing further.
    const std::
        vector<Case>
            levels = {{R"({"Id":#,"Numero":"E-1","Data":"2024-03-05","Valor":1234.50,"Obs":null,"Entrega":"2024-03-06T14:30:15.250","Cidade":{"Id":#}})",
                       R"({"Id":#,"Numero":"E-2","Data":"2024-03-05","Valor":1.00,"Obs":null,"Entrega":null,"Cidade":null})",
                       R"({"value":[{"Id":#,"Descricao":"Caneta","Quantidade":2.500,"Pedido":{"Id":#}},{"Id":#,"Descricao":"Papel","Quantidade":10.000,"Pedido":{"Id":#}}]})"},
                      {R"({"Id":#,"Numero":"E-1","Data":"2024-03-05","Valor":1234.50,"Obs":null,"Entrega":"2024-03-06T14:30:15.250","Cidade":{"Id":#,"Nome":"Palmas"},"Itens":[{"Id":#,"Descricao":"Caneta","Quantidade":2.500},{"Id":#,"Descricao":"Papel","Quantidade":10.000}]})",
                       R"({"Id":#,"Numero":"E-2","Data":"2024-03-05","Valor":1.00,"Obs":null,"Entrega":null,"Cidade":null,"Itens":[]})",
                       R"({"value":[{"Id":#,"Descricao":"Caneta","Quantidade":2.500,"Pedido":{"Id":#,"Numero":"E-1","Data":"2024-03-05","Valor":1234.50,"Obs":null,"Entrega":"2024-03-06T14:30:15.250","Cidade":{"Id":#}}},{"Id":#,"Descricao":"Papel","Quantidade":10.000,"Pedido":{"Id":#,"Numero":"E-1","Data":"2024-03-05","Valor":1234.50,"Obs":null,"Entrega":"2024-03-06T14:30:15.250","Cidade":{"Id":#}}}]})"},
                      {R"({"Id":#,"Numero":"E-1","Data":"2024-03-05","Valor":1234.50,"Obs":null,"Entrega":"2024-03-06T14:30:15.250","Cidade":{"Id":#,"Nome":"Palmas"},"Itens":[{"Id":#,"Descricao":"Caneta","Quantidade":2.500},{"Id":#,"Descricao":"Papel","Quantidade":10.000}]})", R"({"Id":#,"Numero":"E-2","Data":"2024-03-05","Valor":1.00,"Obs":null,"Entrega":null,"Cidade":null,"Itens":[]})", R"({"value":[{"Id":#,"Descricao":"Caneta","Quantidade":2.500,"Pedido":{"Id":#,"Numero":"E-1","Data":"2024-03-05","Valor":1234.50,"Obs":null,"Entrega":"2024-03-06T14:30:15.250","Cidade":{"Id":#,"Nome":"Palmas"},"Itens":[{"Id":#,"Descricao":"Caneta","Quantidade":2.500},{"Id":#,"Descricao":"Papel","Quantidade":10.000}]}},{"Id":#,"Descricao":"Papel","Quantidade":10.000,"Pedido":{"Id":#,"Numero":"E-1","Data":"2024-03-05","Valor":1234.50,"Obs":null,"Entrega":"2024-03-06T14:30:15.250","Cidade":{"Id":#,"Nome":"Palmas"},"Itens":[{"Id":#,"Descricao":"Caneta","Quantidade":2.500},{"Id":#,"Descricao":"Papel","Quantidade":10.000}]}}]})"}};
    for (std::size_t level = 0; level < levels.size(); ++level) {
        // A new manager for every level, so that entities loaded for a lower level are not already
        // in memory when the next one is written.
        Platform::Orm::TObjectManager manager(connection, explorer);
        const TXDataSerializer serializer(explorer, static_cast<int>(level));
        const auto pedido = manager.Find<TXPedido>(TValue(id));
        const auto vazio = manager.Find<TXPedido>(TValue(semCidade));
        ASSERT_TRUE(pedido && vazio);
        const std::vector<TObjectRef> itens = manager.CreateCriteria<TXPedidoItem>()
                                                  .Add(Platform::Orm::Linq().Eq("Pedido", TValue(id)))
                                                  .ListObjects();
        // Each order is written in two ways, directly as text and through the tree of values, and
        // both must match the same expected text.
        for (const auto& [written, expected] : std::vector<std::pair<std::string, std::string>>{
                 {serializer.ToText(Platform::Orm::EntityRef(pedido)), levels[level].Pedido},
                 {serializer.ToJson(Platform::Orm::EntityRef(pedido)).ToString(), levels[level].Pedido},
                 {serializer.ToText(Platform::Orm::EntityRef(vazio)), levels[level].SemCidade},
                 {serializer.ToJson(Platform::Orm::EntityRef(vazio)).ToString(), levels[level].SemCidade},
                 {serializer.ListToText(itens), levels[level].Itens}})
            EXPECT_EQ(expected, Keyless(written)) << "expand level " << level;
    }
}

// The text written straight from the entities is the text of their tree of values, byte for byte: read from
// the database at each expand level, as lists, and for entities made in memory with texts that need escapes.
TEST(XDataSerializer, TextIsTheTextOfTheTreeOfValues) {
    auto& env = TEnvironment::Get();
    const int id = PostPedido("T-1");
    auto connection = env.Database.Connect();
    const auto explorer = env.Module->Explorer();
    // Goes one level beyond what the test above spells out. No fixed text is needed here, because
    // the two writers are compared with each other.
    for (int level = 0; level <= 3; ++level) {
        Platform::Orm::TObjectManager manager(connection, explorer);
        const TXDataSerializer serializer(explorer, level);
        const auto pedido = manager.Find<TXPedido>(TValue(id));
        ASSERT_TRUE(pedido);
        const TObjectRef ref = Platform::Orm::EntityRef(pedido);
        EXPECT_EQ(serializer.ToJson(ref).ToString(), serializer.ToText(ref)) << "expand level " << level;
        // There is no filter, so this takes every item in the table, including those left by
        // earlier tests.
        const std::vector<TObjectRef> refs = manager.CreateCriteria<TXPedidoItem>().ListObjects();
        // Rebuilds by hand what ListToText writes: an object whose single member "value" holds the
        // array of items.
        TJsonValue list = TJsonValue::Array();
        for (const auto& item : refs)
            list.Add(serializer.ToJson(item));
        TJsonValue body = TJsonValue::Object();
        body.Set("value", std::move(list));
        EXPECT_EQ(body.ToString(), serializer.ListToText(refs)) << "expand level " << level;
        // Every item's order is written whole once the level reaches it, also where the item holds its order
        // weakly (the order's list of items was read first).
        const TJsonValue written = TJsonValue::Parse(serializer.ListToText(refs));
        // At level 0 Pedido holds only Id, so Numero is not found; from level 1 on it must be
        // there for every item.
        for (const auto& item : written.Find("value")->Items())
            EXPECT_EQ(level > 0, item.Find("Pedido")->Find("Numero") != nullptr) << item.ToString();
    }

    // From here on no database is involved: the entities are built in memory, which allows texts
    // that a column might not accept.
    const TXDataSerializer serializer(explorer, 2);
    // Covers the empty text, quotes and slashes, control characters, characters of two to four
    // bytes, bytes that are not valid UTF-8, a sequence cut short and a zero byte. That last one
    // is built with a length, since a plain literal would end at the zero.
    for (const std::string& texto :
         {std::string(""), std::string("plain"), std::string("a\"b\\c/d"), std::string("\b\f\n\r\t\x1f\x7f"),
          std::string("ação ∑ 𝄞"), std::string("bad \xC3 \xFF\xFE end"), std::string("\xE2\x82"),
          std::string(1, '\0') + "nul"}) {
        auto pedido = std::make_shared<TXPedido>();
        pedido->FId = 7;
        pedido->FNumero = texto;
        pedido->FValor = TDecimal::Parse("-0.05");
        pedido->FData = Platform::Rtl::EncodeDateTime(2024, 2, 29, 23, 59, 58, 7);
        // The empty text leaves FObs null, so the null form of the member is written in that round
        // too.
        if (!texto.empty())
            pedido->FObs = texto;
        auto cidade = std::make_shared<TXCidade>();
        cidade->FId = 3;
        cidade->FNome = texto;
        pedido->FCidade.SetValue(cidade);
        // The item gets neither a key nor a reference to its order. The owner's list leaves the
        // reference out anyway, so the two texts can still be compared.
        auto item = std::make_shared<TXPedidoItem>();
        item->FDescricao = texto;
        pedido->FItens.Add(item);
        const TObjectRef ref = Platform::Orm::EntityRef(pedido);
        EXPECT_EQ(serializer.ToJson(ref).ToString(), serializer.ToText(ref)) << texto;
    }
    EXPECT_EQ("null", serializer.ToText({}));
}

TEST(XDataSerializer, DateTimesReadBackAsWritten) {
    // The dates lie before, on and after 1899-12-30. Milliseconds are written only when there are
    // any: 23:59:00 must come back without a fraction, 14:30:15.250 with all three digits.
    for (const char* text : {"1012-02-28T23:59:00", "1899-12-29T04:54:01.148", "1899-12-30T00:00:00",
                             "1899-12-30T12:00:00", "2024-03-06T14:30:15.250", "0001-01-01T00:00:01"}) {
        TDateTime value;
        ASSERT_TRUE(TXDataSerializer::TryIsoToDateTime(text, true, value)) << text;
        EXPECT_EQ(text, TXDataSerializer::DateTimeToIso(value));
    }
}

// A body refused at its second item frees the owner and the first item it had read.
TEST(XDataSerializer, RefusedBodyFreesWhatWasRead) {
    // Uses an explorer for the small model alone, so this test needs neither the environment nor a
    // database.
    const TXDataSerializer serializer(std::make_shared<Platform::Orm::TMappingExplorer>(
        Platform::Orm::TMappingSetup().AddModel("XContagem")));
    // The first body has an unknown member in its second item. The second has a name of 12
    // characters for varchar(10). The third is refused at the owner's own key, after the list
    // before it has already been read.
    for (const char* body : {R"({"Id":1,"Itens":[{"Id":1,"Nome":"a"},{"Id":2,"Outro":"b"}]})",
                             R"({"Id":1,"Itens":[{"Id":1,"Nome":"a"},{"Id":2,"Nome":"longo demais"}]})",
                             R"({"Itens":[{"Id":1,"Nome":"a"}],"Id":"x"})"}) {
        EXPECT_THROW(serializer.FromJson(TJsonValue::Parse(body), typeid(TXContado)), EXDataBadRequest)
            << body;
        // Zero means that the exception released the owner and that no item read before it keeps
        // the owner alive.
        EXPECT_EQ(0, TXContado::Vivos) << body;
    }
    // The good body proves the counter test means something: the list is really read. The owner is
    // a temporary that dies at the end of this statement, and an item holding it strongly would
    // leave the count at 1.
    EXPECT_EQ(
        1,
        serializer.FromJson(TJsonValue::Parse(R"({"Id":1,"Itens":[{"Id":1,"Nome":"a"}]})"), typeid(TXContado))
            .As<TXContado>()
            ->FItens.Count());
    EXPECT_EQ(0, TXContado::Vivos);
}

TEST(XDataSerializer, ReadItemsHoldTheirOwnerWeakly) {
    auto& env = TEnvironment::Get();
    const TXDataSerializer serializer(env.Module->Explorer());
    // Both variables outlive the block: watched tells whether the order was freed, kept holds one
    // of its items past that moment.
    std::weak_ptr<void> watched;
    std::shared_ptr<TXPedidoItem> kept;
    {
        // The list comes before the key: the items still learn it.
        const auto pedido =
            serializer
                .FromJson(
                    TJsonValue::Parse(
                        R"({"Itens":[{"Id":1,"Descricao":"Caneta"},{"Id":2,"Descricao":"Lápis"}],"Id":41,)"
                        R"("Numero":"W-1"})"),
                    typeid(TXPedido))
                .As<TXPedido>();
        ASSERT_EQ(2, pedido->FItens.Count());
        // Only the item is kept, not the order. While the order lives, the item's reference must
        // lead to that same object.
        kept = pedido->FItens[1];
        EXPECT_EQ(pedido, kept->FPedido.Value());
        watched = pedido;
    }
    // With the order's last pointer gone it must be freed although an item of it survives. The
    // item still knows the key 41, which it got even though Id came after the list.
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(41, kept->FPedido.JoinValue().AsInteger());
}

TEST(XDataRestService, TenantOfTheRowIsChecked) {
    auto& env = TEnvironment::Get();
    // Both rows go in by SQL, which stores the tenant as written instead of taking it from the
    // generator.
    env.Exec("INSERT INTO TB_XTENANT_ROW (ID, TENANT, NOME) VALUES (501, 'B', 'de B')");
    env.Exec("INSERT INTO TB_XTENANT_ROW (ID, TENANT, NOME) VALUES (502, 'A', 'de A')");
    CurrentTenant = "A";
    // A row of another tenant gets the same answer as a row that does not exist, for reading as
    // well as for deleting, so the answer does not tell that id 501 is taken.
    EXPECT_EQ(Error(404, "Registro não localizado"), Call("GET", "TenantRow/Get?Id=501").Body);
    EXPECT_EQ(404, Call("PUT", "TenantRow/Put", R"({"Entity":{"Id":501,"Tenant":"B","Nome":"x"}})").Status);
    EXPECT_EQ(404, Call("PATCH", "TenantRow/Patch", R"({"Entity":{"Id":501,"Nome":"x"}})").Status);
    EXPECT_EQ(Error(400, "Entidade TXTenantRow de Id 501 não existe."),
              Call("DELETE", "TenantRow/Delete?Id=501").Body);
    // The answers alone do not show that nothing was written, so the name of the foreign row is
    // checked in the table.
    EXPECT_EQ(1, env.CountRows("TB_XTENANT_ROW", "ID = 501 AND NOME = 'de B'"));

    EXPECT_EQ(200, Call("GET", "TenantRow/Get?Id=502").Status);
    // A row of the tenant cannot be moved to another tenant.
    EXPECT_EQ(200,
              Call("PUT", "TenantRow/Put", R"({"Entity":{"Id":502,"Tenant":"B","Nome":"novo"}})").Status);
    // The PUT is accepted and the new name stored, but the tenant B it sent is not: the row still
    // belongs to A.
    EXPECT_EQ(1, env.CountRows("TB_XTENANT_ROW", "ID = 502 AND TENANT = 'A' AND NOME = 'novo'"));
    const auto list = Call("GET", "TenantRow/List");
    EXPECT_EQ(std::string::npos, list.Body.find("de B")) << list.Body;
}

TEST(XDataMetadata, JsonSchemaOfAnEntity) {
    // The entity is asked for without its leading T and in lower case, yet the title gives the
    // full class name.
    const auto r = Call("GET", "Metadata/jsonSchema?EntityName=xpedido");
    ASSERT_EQ(200, r.Status) << r.Body;
    const TJsonValue schema = TJsonValue::Parse(r.Body);
    EXPECT_EQ("TXPedido", schema.Find("title")->Text());
    // Points into schema, which therefore has to stay a named variable until the last check on it.
    const TJsonValue* props = schema.Find("properties");
    ASSERT_TRUE(props);
    // The limit comes from varchar(20) in the mapping. For a nullable member such as Entrega the
    // type turns into a pair with "null".
    EXPECT_EQ(R"({"type":"string","maxLength":20})", props->Find("Numero")->ToString());
    EXPECT_EQ(R"({"type":["string","null"],"format":"date-time"})", props->Find("Entrega")->ToString());
    EXPECT_EQ("array", props->Find("Itens")->Find("type")->Text());
    const auto missing = Call("GET", "Metadata/jsonSchema?EntityName=nada");
    EXPECT_EQ(404, missing.Status);
    EXPECT_EQ(Error(404, "Entidade não encontrada: nada"), missing.Body);
}

TEST(XDataModule, ExpandLevelHeaderAndSqlLog) {
    // Only a plain non-negative number counts; text, an empty value and a negative number all give
    // level 0 instead of an error.
    for (const auto& [text, level] :
         std::vector<std::pair<std::string, int>>{{"abc", 0}, {"2", 2}, {"", 0}, {"-1", 0}}) {
        Platform::Http::THttpHeaders headers;
        headers.Add("XData-ExpandLevel", text);
        EXPECT_EQ(level, TRequestHeaders::XDataExpandLevel(headers)) << text;
    }
    EXPECT_EQ(0, TRequestHeaders::XDataExpandLevel(Platform::Http::THttpHeaders()));
    // The parameters cover a null, a date, a value flagged to be hidden and a number. The flag is
    // the last field: C is printed as *** with its type, so the value itself does not reach the
    // log.
    const std::vector<Platform::Orm::RSqlParam> params{
        {"A", Platform::Rtl::TValue(), Platform::Orm::TColumnType::String, false},
        {"B", Platform::Rtl::TValue(Platform::Rtl::EncodeDateTime(2024, 3, 5, 14, 30, 0, 0)),
         Platform::Orm::TColumnType::DateTime, false},
        {"C", Platform::Rtl::TValue("s3gr3d0"), Platform::Orm::TColumnType::String, true},
        {"D", Platform::Rtl::TValue(7), Platform::Orm::TColumnType::Integer, false}};
    EXPECT_EQ("A = NULL (ftString)\r\nB = \"05/03/2024 14:30:00\" (ftDateTime)\r\nC = \"***\" "
              "(ftString)\r\nD = \"7\" (ftInteger)\r\n",
              SqlParamsText(params));
    auto& env = TEnvironment::Get();
    // These lines were written while the environment built its module, whose appender list holds
    // Capture. The last check shows that SQL statements reach the same log.
    EXPECT_TRUE(env.Capture->Has("Criando módulo Teste..."));
    EXPECT_TRUE(env.Capture->Has("Module Teste criado."));
    EXPECT_TRUE(env.Capture->Has("SELECT"));
}

TEST(XDataModule, SchemaAndScripts) {
    auto& env = TEnvironment::Get();
    // Called twice on purpose: the second call finds the schema and must leave it alone without an
    // error.
    env.Module->CreateSchemaIfNotExists("xt_extra");
    env.Module->CreateSchemaIfNotExists("xt_extra");
    EXPECT_EQ(1, env.CountRows("information_schema.schemata", "schema_name = 'xt_extra'"));

    Platform::Db::Testing::TTempFolder folder;
    std::filesystem::create_directories(folder.Path() / "carga_inicial" / "empresa");
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the module reads it. It holds two statements, and the count further down shows that
    // both ran.
    std::ofstream(folder.Path() / "carga_inicial" / "empresa" / "xt.cidade.sql")
        << "INSERT INTO TB_XCIDADE (ID, NOME) VALUES (9001, 'Araguaína');\r\n"
           "INSERT INTO TB_XCIDADE (ID, NOME) VALUES (9002, 'Porto Nacional');\r\n";
    // The data folder is a static setting shared by all modules, so it is set back to an empty
    // path once the scripts have run.
    TVantrelXDataServerModule::SetDataFolder(folder.Path());
    // The path uses backslashes although the folders were made with std::filesystem, so the module
    // must accept them on any platform.
    env.Module->ExecuteScriptFile("carga_inicial\\empresa\\xt.cidade.sql");
    // A missing script does not throw; it only leaves a message in the log, which is checked
    // below.
    env.Module->ExecuteScriptFile("carga_inicial\\empresa\\nada.sql");
    TVantrelXDataServerModule::SetDataFolder({});
    EXPECT_EQ(2, env.CountRows("TB_XCIDADE", "ID IN (9001, 9002)"));
    EXPECT_TRUE(env.Capture->Has("File carga_inicial\\empresa\\nada.sql not found!"));
    EXPECT_TRUE(env.Capture->Has("Script carga_inicial\\empresa\\xt.cidade.sql executed."));
}

TEST(XDataJobs, IdsProgressAndFailures) {
    // Called straight from the test, outside any service operation, Create throws. The same call
    // inside StartJob works because a request is being served there.
    EXPECT_THROW(TXDataJob::Create([](TXDataJobArgs&) {}), Vantrel::Core::EVantrelCoreException);
    auto& env = TEnvironment::Get();
    // The flag is global and another test may have left it true, in which case the jobs would end
    // before their progress could be read.
    JobRelease = false;
    std::vector<std::string> ids;
    for (int i = 0; i < 5; ++i) {
        const auto r = Call("POST", "Tarefa/StartJob", R"({"Fail":false})");
        ASSERT_EQ(200, r.Status) << r.Body;
        ids.push_back(TJsonValue::Parse(r.Body).Text());
        // 36 characters is the length of a GUID written with hyphens and without braces.
        EXPECT_EQ(36u, ids.back().size());
    }
    // Ids made later must sort later as text. is_sorted also accepts equal neighbours, so the set
    // is needed to show that all five differ.
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(ids.size(), std::set<std::string>(ids.begin(), ids.end()).size());
    // Running jobs answer their progress.
    std::unique_ptr<TXDataJobProgress> progress;
    // GetJobProgress gives null until the job can report. The loop waits a millisecond between
    // tries and gives up after 5000, so a job that never starts fails the test instead of hanging
    // it.
    for (int i = 0; i < 5000 && !(progress = TXDataJob::GetJobProgress(ids[0])); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(progress);
    // The result can be used without a null check because the job cannot end before JobRelease is
    // set. Its body sets the maximum before the count, so once 3 is visible the 10 checked next is
    // there too.
    for (int i = 0; i < 5000 && TXDataJob::GetJobProgress(ids[0])->WorkCount != 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(10, TXDataJob::GetJobProgress(ids[0])->WorkCountMax);
    JobRelease = true;
    // A finished job disappears from the lookup, and its progress with it. Both must answer null
    // for an id that was valid a moment ago.
    for (int i = 0; i < 5000 && TXDataJob::GetJob(ids[4]); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(TXDataJob::GetJobProgress(ids[4]));

    // The request succeeds although the job fails: the id is returned before the body's outcome is
    // known. The failure shows only in the log, with the job's id and the exception's text.
    const auto failing = Call("POST", "Tarefa/StartJob", R"({"Fail":true})");
    ASSERT_EQ(200, failing.Status);
    const std::string failed = TJsonValue::Parse(failing.Body).Text();
    for (int i = 0; i < 5000 && !env.Capture->Has("Job " + failed + " falhou: boom"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(env.Capture->Has("Job " + failed + " falhou: boom"));
    EXPECT_FALSE(TXDataJob::GetJob(failed));
}

TEST(XDataJobs, JobServiceAnswersProgress) {
    TEnvironment::Get(); // the contracts are declared before any module is made
    const std::string base =
        "http://127.0.0.1:" + std::to_string(Platform::Http::Testing::FreeLoopbackPort()) + "/jobs";
    Platform::Http::THttpServer server;
    // A second server on its own port, asked without a token. It reports on a job started through
    // the main module, so jobs are known to the whole process and not just to the module that
    // started them.
    server.AddModule(std::make_shared<TJobServerModule>(base));
    server.Start();
    JobRelease = false;
    const auto started = Call("POST", "Tarefa/StartJob", R"({"Fail":false})");
    ASSERT_EQ(200, started.Status);
    const std::string id = TJsonValue::Parse(started.Body).Text();
    // The operation context belongs to the code serving the request and must not show up on the
    // test's own thread.
    EXPECT_FALSE(Vantrel::Persistence::TXDataJobOperationContext::Current());
    Platform::Http::Testing::TClientResponse progress;
    for (int i = 0; i < 5000; ++i) {
        // An answer may come before the body has set its count, so both the status and the count
        // are awaited before the exact text is compared.
        progress = Platform::Http::Testing::Send({"GET", base + "/Job/Progress?JobID=" + id});
        if (progress.Status == 200 && progress.Body.find(R"("WorkCount":3)") != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(R"({"JobID":")" + id + R"(","WorkCount":3,"WorkCountMax":10})", progress.Body);
    // The job is let go and awaited before the last request. After that the same address answers
    // 204, since there is no progress left to give.
    JobRelease = true;
    for (int i = 0; i < 5000 && TXDataJob::GetJob(id); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(204, Platform::Http::Testing::Send({"GET", base + "/Job/Progress?JobID=" + id}).Status);
    server.Stop();
}

// A module with only a name and an address: it gets no connection pool, and its model name is
// built from its own, such as HostLogin for Login.
class TNamedModule : public TVantrelXDataServerModule {
public:
    TNamedModule(const std::string& AName, const std::string& ABaseUrl,
                 const Vantrel::Core::TLogAppenderList& AAppenders)
        : TVantrelXDataServerModule("", AName, ABaseUrl, nullptr, "Host" + AName, AAppenders) {}
};

TEST(XDataServerHost, SixModulesInOrderStartAndStop) {
    auto& env = TEnvironment::Get();
    // The central log's tables, which the manager's database appender writes.
    Platform::Orm::TDatabaseManager(env.Database.Connect(), Platform::Orm::TMappingExplorer::Get("Log"))
        .UpdateDatabase();
    // All six modules share this port and differ only in their prefix, from m0 to m5.
    const unsigned short port = Platform::Http::Testing::FreeLoopbackPort();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    std::vector<TGlobalModuleFactory> factories;
    const std::vector<std::string> names{"LogGlobal",       "Login", "Acesso", "Util", "LogServiceGlobal-SSL",
                                         "LogServiceGlobal"};
    // name, url and i are captured by value because the factories run only when the manager
    // starts, after this loop has ended.
    for (std::size_t i = 0; i < names.size(); ++i)
        factories.push_back([name = names[i], url, i](const RGlobalModuleArgs& args) {
            EXPECT_TRUE(args.AcessoPool && args.LogPool);
            // Requests on the global pools run under the default lock and statement time limits.
            EXPECT_EQ(DefaultLockTimeout, args.AcessoPool->GetConnection()->Params().Value("LockTimeout"));
            EXPECT_EQ(DefaultStatementTimeout,
                      args.LogPool->GetConnection()->Params().Value("StatementTimeout"));
            // The central log's connections store their long texts with lz4; the other pools keep the
            // server's default.
            const auto compression = [](const std::shared_ptr<Platform::Db::IDBConnectionPool>& APool) {
                // Asks the session itself for the setting in force, so the check covers what the
                // pool's connection really uses and not just how it was configured.
                auto query = APool->GetConnection()->CreateQuery();
                query->SetSQLText("SELECT current_setting('default_toast_compression') AS C");
                query->Open();
                return query->FieldByName("C").AsString();
            };
            EXPECT_EQ("lz4", compression(args.LogPool));
            EXPECT_EQ("pglz", compression(args.AcessoPool));
            return std::make_shared<TNamedModule>(name, url + "m" + std::to_string(i), args.Appenders);
        });
    // The list of factories is static and would also serve later tests, so it is emptied again at
    // the end.
    TGlobalServer::SetModuleFactories(factories);
    auto capture = std::make_shared<TCaptureAppender>();
    {
        // The block ends the manager, which is running again after its second Start, before the
        // log is examined.
        TXDataServerManager manager(env.Database.Connect(), env.Database.Connect(), env.Database.Connect(),
                                    Vantrel::Core::TLogAppenderList{capture}, false);
        manager.Start();
        EXPECT_TRUE(manager.IsRunning());
        auto* global = dynamic_cast<TGlobalServer*>(manager.GlobalServer().get());
        ASSERT_TRUE(global);
        ASSERT_EQ(6u, global->Modules().size());
        for (std::size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(names[i], dynamic_cast<TVantrelXDataServerModule&>(*global->Modules()[i]).ModuleName());
        // A 404 is a full HTTP answer, so it shows that the listener is up; a closed port would
        // give no status at all.
        EXPECT_EQ(404, Platform::Http::Testing::Send({"GET", url + "m3/Nada"}).Status);
        // Keeps its own copy of the pointer across the restart. Being equal afterwards means that
        // the second Start reused the same server instead of building a new one.
        const auto first = manager.GlobalServer();
        manager.Stop();
        EXPECT_FALSE(manager.IsRunning());
        manager.Start();
        EXPECT_EQ(first, manager.GlobalServer());
    }
    // Loggers without a queue write each event on a pool task, so the log holds the events in no fixed order.
    for (const auto& text : {"Iniciando servidores...", "Servidores iniciados.", "Parando servidores...",
                             "Servidores parados.", "Servidor GlobalServer criado.",
                             "FAcessoGlobalConnectionPool criado.", "Servidor GlobalServer parado."})
        EXPECT_TRUE(capture->Has(text)) << text;
    EXPECT_TRUE(capture->Has("Servidor GlobalServer iniciado."));
    TGlobalServer::SetModuleFactories({});
}

TEST(XDataServerHost, FailedStartIsLoggedAndRaised) {
    auto& env = TEnvironment::Get();
    // Two modules on one prefix cannot be served.
    const std::string url =
        "http://127.0.0.1:" + std::to_string(Platform::Http::Testing::FreeLoopbackPort()) + "/same";
    // Both factories return a module for the same address, so building them works and the conflict
    // arises only when they are to be served together.
    TGlobalServer::SetModuleFactories({
        [url](const RGlobalModuleArgs& a) { return std::make_shared<TNamedModule>("Um", url, a.Appenders); },
        [url](const RGlobalModuleArgs& a) {
            return std::make_shared<TNamedModule>("Dois", url, a.Appenders);
        },
    });
    auto capture = std::make_shared<TCaptureAppender>();
    TXDataServerManager manager(env.Database.Connect(), env.Database.Connect(), env.Database.Connect(),
                                Vantrel::Core::TLogAppenderList{capture}, false);
    // Start must pass the error on to its caller and also log it. Only the fixed beginning of the
    // message is compared, so the wording of the cause may change.
    EXPECT_ANY_THROW(manager.Start());
    EXPECT_FALSE(manager.IsRunning());
    EXPECT_TRUE(capture->Has("Erro ao iniciar os servidores: "));
    TGlobalServer::SetModuleFactories({});
}

} // namespace XDataTest
