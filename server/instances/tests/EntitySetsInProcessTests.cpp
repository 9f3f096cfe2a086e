// The entity sets no module routes, driven in process on the test host's tenant database as a job of a given
// caller runs them: the materials and modalities, the purchases' support-only reads, and the levels' named
// data service refused when a second class implements it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include "Administracao.Registration.h"
#include "Administracao.RestService.h"
#include "Compras.RestService.h"
#include "Kuz.RestService.h"
#include "Platform.Db.Pool.h"
#include "Platform.Di.ClassRegistry.h"
#include "Platform.Orm.Mapping.h"
#include "Quv.RestService.h"
#include "Server.Instances.h"
#include "Suite.Modulos.Testing.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.Persistence.DataService.h"
#include "Vantrel.XData.Server.Job.h"

namespace {

using Platform::Rtl::TValue;
using Suite::Zuv::Testing::Enviar;
using Suite::Zuv::Testing::Executar;
using Suite::Zuv::Testing::Servidor;
using Suite::Zuv::Testing::TokenDe;
using Suite::Zuv::Testing::Valor;
using Vantrel::Persistence::TXDataJobOperationContext;

// A job of the tenant "demo" over the model, whose caller carries the "usuario" claim given (none when empty):
// the entity sets made inside it work on the job's object manager and read the job's claims.
class TJob {
public:
    TJob(const std::string& AModel, std::optional<std::string> AUsuario)
        : FJob(Platform::Orm::TMappingExplorer::Get(AModel),
               std::make_shared<Platform::Db::TDBConnectionPool>([] { return Servidor().ConnectAsTenant("demo"); }),
               Request(std::move(AUsuario))),
          FScope(FJob) {}

private:
    static std::unique_ptr<Vantrel::Persistence::THttpRequestInfo> Request(std::optional<std::string> AUsuario) {
        auto request = std::make_unique<Vantrel::Persistence::THttpRequestInfo>();
        std::vector<Platform::Http::TUserClaim> claims;
        if (AUsuario)
            claims.push_back({"usuario", *AUsuario});
        request->User = std::make_shared<Platform::Http::TUserIdentity>(std::move(claims));
        return request;
    }
    TXDataJobOperationContext FJob;
    TXDataJobOperationContext::TScope FScope;
};

// The status and message an operation raises; 0 when it returns.
struct RRaised {
    int Status = 0;
    std::string Message;
    bool operator==(const RRaised&) const = default;
};
std::ostream& operator<<(std::ostream& AOut, const RRaised& A) { return AOut << A.Status << " " << A.Message; }

RRaised Raised(const std::function<void()>& AOperation) {
    try {
        AOperation();
        return {};
    } catch (const Platform::Http::EHttpServerException& e) {
        return {e.StatusCode(), e.what()};
    }
}

const RRaised SNegada{403, "Permissão negada."};
const RRaised SNaoLocalizado{404, "Registro não localizado"};

TEST(EntitySetsInProcess, MaterialsAndModalitiesAreUnroutedAndAnswerAsTheGenericSet) {
    // Their contracts carry no service mark: no module routes them.
    const auto token = TokenDe("demo", "u-kuz");
    for (const char* path : {"kuz/Material/List", "kuz/Material/Get?Id=x", "quv/Modalidade/List"}) {
        EXPECT_EQ(Enviar("GET", Servidor().TenantUrl("demo", path), token).Status, 404) << path;
    }
    auto banco = Servidor().ConnectAsTenant("demo");
    Executar(*banco, "INSERT INTO quv.TI_MODALIDADE (CODIGO, DESCRICAO) VALUES (901, 'Pregão eletrônico')");

    TJob job("Quv", R"({"id": "u-kuz", "suporte": false})");
    const std::string missing = "00000000-0000-4000-8000-00000000abcd";
    Suite::Kuz::TMaterialService material;
    EXPECT_EQ(Raised([&] { material.Delete(TValue(missing)); }),
              (RRaised{400, "Entidade TMaterial de Id " + missing + " não existe."}));
    EXPECT_EQ(Raised([&] { material.Get(TValue(missing)); }), SNaoLocalizado);
    EXPECT_EQ(Raised([&] { material.List(); }), RRaised{});

    Suite::Quv::TModalidadeService modalidade;
    const auto found = modalidade.Get(TValue(901));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Descricao(), "Pregão eletrônico");
    EXPECT_EQ(Raised([&] { modalidade.Get(TValue(902)); }), SNaoLocalizado);
    EXPECT_EQ(Raised([&] { modalidade.Delete(TValue(902)); }), (RRaised{400, "Entidade TModalidade de Id 902 não existe."}));
    EXPECT_EQ(Valor(*banco, "SELECT DESCRICAO FROM quv.TI_MODALIDADE WHERE CODIGO = 901"), "Pregão eletrônico");
}

TEST(EntitySetsInProcess, OneTechnicalRecordIsReadBySupportStaffOnlyBeforeAnythingElse) {
    auto banco = Servidor().ConnectAsTenant("demo");
    Executar(*banco, "INSERT INTO compras.TB_FORNECEDOR_TECNICO (ID, NOME, ESCOLARIDADE, DESCRICAO_APTIDAO_01, "
                     "DESCRICAO_APTIDAO_02) VALUES ('tec-proc', 'Bruno', 'Médio', 'Redes', 'Cabos')");
    Executar(*banco, "INSERT INTO compras.TB_FORNECEDOR_TIPO_REGULARIDADE (ID, DESCRICAO) VALUES ('reg-proc', 'INSS')");
    struct RCaller {
        const char* Name;
        std::optional<std::string> Usuario;
        bool Suporte;
    };
    for (const auto& caller : std::vector<RCaller>{{"plain user", R"({"id": "u1", "suporte": false})", false},
                                                   {"claim without the member", R"({"id": "u1"})", false},
                                                   {"member not a boolean", R"({"id": "u1", "suporte": "true"})", false},
                                                   {"no claim", std::nullopt, false},
                                                   {"support", R"({"id": "u1", "suporte": true})", true}}) {
        TJob job("Compras", caller.Usuario);
        Suite::Compras::TProfissionalTecnicoService tecnico;
        Suite::Compras::TTipoRegularidadeFiscalService regularidade;
        // Whatever the id, a caller who is not support staff is refused before anything is read.
        EXPECT_EQ(Raised([&] { tecnico.Get(TValue("nenhum")); }), caller.Suporte ? SNaoLocalizado : SNegada) << caller.Name;
        EXPECT_EQ(Raised([&] { regularidade.Get(TValue("nenhum")); }), caller.Suporte ? SNaoLocalizado : SNegada)
            << caller.Name;
        EXPECT_EQ(Raised([&] { tecnico.Get(TValue("tec-proc")); }), caller.Suporte ? RRaised{} : SNegada) << caller.Name;
        EXPECT_EQ(Raised([&] { regularidade.Get(TValue("reg-proc")); }), caller.Suporte ? RRaised{} : SNegada)
            << caller.Name;
        // Listing is open; writes are not granted, not even to support staff.
        EXPECT_EQ(Raised([&] { tecnico.List(); }), RRaised{}) << caller.Name;
        EXPECT_EQ(Raised([&] { regularidade.List(); }), RRaised{}) << caller.Name;
        auto changed = std::make_shared<Suite::Compras::TProfissionalTecnico>();
        changed->SetId("tec-proc");
        changed->SetNome("Outro");
        EXPECT_EQ(Raised([&] { tecnico.Put(changed); }), SNegada) << caller.Name;
        EXPECT_EQ(Raised([&] { tecnico.Post(changed); }), SNegada) << caller.Name;
        EXPECT_EQ(Raised([&] { regularidade.Delete(TValue("reg-proc")); }), SNegada) << caller.Name;
        // The suppliers grant every operation.
        Vantrel::XData::TAbstractRestDataService<Suite::Compras::TFornecedor> fornecedor;
        EXPECT_EQ(Raised([&] { fornecedor.Delete(TValue("nenhum")); }),
                  (RRaised{400, "Entidade TFornecedor de Id nenhum não existe."}))
            << caller.Name;
    }
    EXPECT_EQ(Valor(*banco, "SELECT NOME FROM compras.TB_FORNECEDOR_TECNICO WHERE ID = 'tec-proc'"), "Bruno");
    EXPECT_EQ(Valor(*banco, "SELECT count(*) FROM compras.TB_FORNECEDOR_TIPO_REGULARIDADE WHERE ID = 'reg-proc'"), "1");
}

// A second class implementing the levels' data-service contract.
class TNivelDataServiceDuplicado : public Suite::Administracao::TNivelDataService {};

} // namespace

ZUV_DI_CLASS(TNivelDataServiceDuplicado, "Testes.TNivelDataServiceDuplicado")

namespace {

// Runs every operation of the levels' set with a second implementing class declared: 0 when each fails with
// the several-classes message and the contract stays unbound.
int EveryLevelOperationRefusesTwoImplementations() {
    using Suite::Administracao::INivelDataService;
    Suite::Administracao::RegisterAdministracaoClasses();
    Suite::Instances::RegisterServerInstanceClasses();
    Platform::Di::ClassRegistry()
        .Add<TNivelDataServiceDuplicado>()
        .Implements<INivelDataService, Vantrel::Persistence::IDataService<Suite::Administracao::TNivel>>();
    const std::string expected =
        "Foram encontradas 2 classes que implementam a interface Administracao.DataService.INivelDataService: "
        "\r- Administracao.DataService.TNivelDataService\r- Testes.TNivelDataServiceDuplicado";
    int failures = 0;
    const std::function<void(Suite::Administracao::TNivelService&)> operations[] = {
        [](auto& s) { s.List(); },
        [](auto& s) { s.Get(TValue("x")); },
        [](auto& s) { s.Post(std::make_shared<Suite::Administracao::TNivel>()); },
        [](auto& s) { s.Delete(TValue("x")); }};
    for (const auto& operation : operations) {
        Suite::Administracao::TNivelService service;
        try {
            operation(service);
        } catch (const Vantrel::Core::EVantrelCoreException& e) {
            if (std::string(e.what()) == expected)
                continue;
            std::fprintf(stderr, "%s\n", e.what());
        }
        ++failures;
    }
    return failures == 0 && !Platform::Di::GlobalContainer().IsRegistered<INivelDataService>() ? 0 : 1;
}

TEST(EntitySetsInProcess, ASecondImplementationOfTheLevelsDataServiceFailsEveryOperationAndRegistersNothing) {
    // In a process of its own, where nothing has bound the contract yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(EveryLevelOperationRefusesTwoImplementations()), ::testing::ExitedWithCode(0), "");
}

} // namespace
