// The entity sets driven in process on the test host's tenant database as a job of a given caller runs them:
// each set's contract (the administration's declared without a class), the unrouted materials and modalities,
// the purchases' support-only reads, the data service made once per REST object, and the levels' named data
// service refused when a second class implements it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include "Administracao.Entidades.h"
#include "Administracao.Registration.h"
#include "Administracao.RestService.h"
#include "Compras.RestService.h"
#include "JuxSync.RestService.h"
#include "Legislacao.Entidades.h"
#include "Kuz.RestService.h"
#include "Platform.Db.Pool.h"
#include "Platform.Db.Testing.h"
#include "Platform.Di.ClassRegistry.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Orm.Mapping.h"
#include "Platform.Orm.SchemaUpdate.h"
#include "Quv.RestService.h"
#include "Server.Instances.h"
#include "Suite.Modulos.Testing.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.Persistence.DataService.h"
#include "Vantrel.Persistence.OperationContext.h"
#include "Vantrel.XData.Reflection.h"
#include "Vantrel.XData.Server.Job.h"
#include "Wox.Entidades.h"
#include "Wox.RestService.h"
#include "Zuv.Entidades.h"

namespace {

using Platform::Rtl::TValue;
using Suite::Zuv::Testing::Enviar;
using Suite::Zuv::Testing::Executar;
using Suite::Zuv::Testing::Servidor;
using Suite::Zuv::Testing::TokenDe;
using Suite::Zuv::Testing::Valor;
using Vantrel::Persistence::TXDataJobOperationContext;

// A job of the tenant "demo" over the model, whose caller carries the "usuario" claim given (none when
// empty): the entity sets made inside it work on the job's object manager and read the job's claims.
class TJob {
public:
    // Builds a job in process, without an HTTP round trip. AModel picks the mapping the object
    // manager works with; the pool gets a factory, not a connection, and what it hands out is
    // connected to the tenant "demo". Entity sets have to be used while this object lives, because
    // FScope is what makes the job current.
    TJob(const std::string& AModel, std::optional<std::string> AUsuario)
        : FJob(Platform::Orm::TMappingExplorer::Get(AModel),
               std::make_shared<Platform::Db::TDBConnectionPool>(
                   [] { return Servidor().ConnectAsTenant("demo"); }),
               Request(std::move(AUsuario))),
          FScope(FJob) {}

private:
    // Static because the constructor calls it while initializing FJob, before any member exists.
    static std::unique_ptr<Vantrel::Persistence::THttpRequestInfo>
    Request(std::optional<std::string> AUsuario) {
        auto request = std::make_unique<Vantrel::Persistence::THttpRequestInfo>();
        std::vector<Platform::Http::TUserClaim> claims;
        // No value and an empty text differ here: std::nullopt leaves the claim list empty, while
        // a text, whatever it holds, becomes a "usuario" claim. The identity itself is set in both
        // cases, so the "no claim" caller is a user without claims and not a request without a
        // user.
        if (AUsuario)
            claims.push_back({"usuario", *AUsuario});
        request->User = std::make_shared<Platform::Http::TUserIdentity>(std::move(claims));
        return request;
    }
    // Keep FJob declared before FScope. Members are initialized in this order and destroyed in
    // reverse, so the scope opens on a finished job and closes before the job goes away.
    TXDataJobOperationContext FJob;
    TXDataJobOperationContext::TScope FScope;
};

// The status and message an operation raises; 0 when it returns.
struct RRaised {
    // A default RRaised therefore means "nothing was raised", and the tests compare with RRaised{}
    // to require success.
    int Status = 0;
    std::string Message;
    bool operator==(const RRaised&) const = default;
};
// Lets a failed EXPECT_EQ print the status and the text, such as "403 Permissão negada.", instead
// of raw bytes.
std::ostream& operator<<(std::ostream& AOut, const RRaised& A) {
    return AOut << A.Status << " " << A.Message;
}

// Turns an HTTP exception into a value that can be compared. Other exception types pass through on
// purpose of the signature: a caller expecting one, as the grade check does with
// EBusinessException, must catch it around this call.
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

// Goes from the contract's name to its declaration and then back from the entity class to the
// contract, so both directions must meet at the same registry entry. A row with zero operations
// stands for a contract that is declared, with its permissions, but has nothing to create an
// implementation with.
TEST(EntitySetsInProcess, EachSetsPermissionLookupEndsAtItsOwnServerContract) {
    // Has to come first: the host's start registers the contracts that the lookups below search
    // for.
    Servidor();
    struct RCase {
        std::string Contract, Guid;
        std::type_index Entity;
        // The permission set as a bit mask. 31 has all five low bits; 3 is 1 + 2 and lacks 4, the
        // insert bit, which is why a Post to a set declared with 3 is refused in the support-staff
        // test.
        int Bits;
        std::string Model;
        std::size_t Operations; // the six of the entity set and the contract's own; none without a class
    };
    // The rows below pick from this array by index, so its order is tied to theirs: wox[3] must
    // stay TOrgaoOrcamentario for the row of IOrgaoOrcamentarioService.
    const std::type_index wox[] = {typeid(Suite::Wox::TExercicio),
                                   typeid(Suite::Wox::TCompetencia),
                                   typeid(Suite::Wox::TOrcamento),
                                   typeid(Suite::Wox::TOrgaoOrcamentario),
                                   typeid(Suite::Wox::TUnidadeOrcamentaria),
                                   typeid(Suite::Wox::TParametro),
                                   typeid(Suite::Wox::TCredor)};
    for (const auto& c : std::vector<RCase>{
             {"Wox.Interfaces.IExercicioService", "{275E2935-C1B7-48B9-87D8-4DCED662CC39}", wox[0], 3, "Wox",
              7},
             {"Wox.Interfaces.ICompetenciaService", "{8927BF75-A7A6-46AC-9DC9-899DB8C8414A}", wox[1], 3,
              "Wox", 6},
             {"Wox.Interfaces.IOrcamentoService", "{1053D90C-6EE9-44EE-B1A1-13CA4F716AB4}", wox[2], 3, "Wox",
              6},
             {"Wox.Interfaces.IOrgaoOrcamentarioService", "{49A4601F-0C31-4470-B417-F0949811C837}", wox[3],
              31, "Wox", 6},
             {"Wox.Interfaces.IUnidadeOrcamentariaService", "{F01785A5-1063-4F89-A5E7-5E783D3D036C}", wox[4],
              31, "Wox", 6},
             {"Wox.Interfaces.IParametroService", "{5EB1AA1B-7386-4900-8126-E62B36630919}", wox[5], 3, "Wox",
              6},
             {"Wox.Interfaces.ICredorService", "{4D10B5F3-3810-49AF-B0B2-1D17D76429E9}", wox[6], 3, "Wox", 6},
             {"Zuv.Interfaces.IReceitaService", "{93B4E451-2F59-4FC9-B4D9-92073198D8CD}",
              typeid(Suite::Zuv::TReceita), 3, "Zuv", 6},
             {"Zuv.Interfaces.IConvenioService", "{FF183EE1-9B46-47EE-98B8-137C4F75332D}",
              typeid(Suite::Zuv::TConvenio), 3, "Zuv", 6},
             {"Administracao.Interfaces.INivelService", "{BD833AF8-812F-45B3-91E3-A40FDFEC7C48}",
              typeid(Suite::Administracao::TNivel), 31, "Administracao", 7},
             // The administration's other contracts: declared with the mark, no class implements them.
             {"Administracao.Interfaces.IUnidadeAdministrativaService",
              "{7C2E3D4F-5061-4B72-8C83-9DA4B5C6D711}", typeid(Suite::Administracao::TUnidadeAdministrativa),
              31, "Administracao", 0},
             {"Administracao.Interfaces.IResponsavelService", "{7C2E3D4F-5061-4B72-8C83-9DA4B5C6D712}",
              typeid(Suite::Administracao::TResponsavel), 31, "Administracao", 0},
             {"Administracao.Interfaces.ITipoLegislacaoService", "{7C2E3D4F-5061-4B72-8C83-9DA4B5C6D713}",
              typeid(Suite::Administracao::TTipoLegislacao), 31, "Administracao", 0},
             {"Administracao.Interfaces.ILegislacaoService", "{7C2E3D4F-5061-4B72-8C83-9DA4B5C6D714}",
              typeid(Suite::Administracao::TLegislacao), 31, "Administracao", 0},
             // The legislation module's act: the same, in its own module.
             {"Legislacao.Interfaces.ILegislacaoService", "{7C2E3D4F-5061-4B72-8C83-9DA4B5C6D780}",
              typeid(Suite::Legislacao::TLegislacao), 31, "Legislacao", 0},
             {"Compras.Interfaces.IFornecedorService", "{BCDBE42F-F1C4-4CFC-9939-C19FE6B0CE0A}",
              typeid(Suite::Compras::TFornecedor), 31, "Compras", 6},
             {"Compras.Interfaces.IProfissionalTecnicoService", "{C5A34526-0FF5-4E5B-B4CD-09ED41E5A5DF}",
              typeid(Suite::Compras::TProfissionalTecnico), 3, "Compras", 6},
             {"Compras.Interfaces.ITipoRegularidadeFiscalService", "{40BB7DEE-D849-4132-9394-AB19DCB9D2F1}",
              typeid(Suite::Compras::TTipoRegularidadeFiscal), 3, "Compras", 6},
             {"Kuz.Interfaces.IMaterialService", "{4977C099-7539-4AB0-BB77-F5B05333EEA2}",
              typeid(Suite::Kuz::TMaterial), 31, "Default", 6},
             {"Quv.Interfaces.IModalidadeService", "{C340088E-94BF-420D-855B-4AAC7CAF245E}",
              typeid(Suite::Quv::TModalidade), 31, "Default", 6}}) {
        // The lookup is by the full dotted name. ASSERT is needed because the next lines
        // dereference the result; it also ends the test, so the rows after a missing contract are
        // not checked in that run.
        const auto contract = Vantrel::XData::TServiceContractRegistry::Find(c.Contract);
        ASSERT_TRUE(contract) << c.Contract;
        EXPECT_EQ(contract->Guid, c.Guid) << c.Contract;
        EXPECT_EQ(contract->Models, std::vector<std::string>{c.Model}) << c.Contract;
        // The permissions can be absent, so their presence is asserted before Bits() is read.
        ASSERT_TRUE(contract->Permissions) << c.Contract;
        EXPECT_EQ(contract->Permissions->Bits(), c.Bits) << c.Contract;
        EXPECT_EQ(contract->Operations.size(), c.Operations) << c.Contract;
        // Ties the two facts together: a contract can create an implementation exactly when its
        // row expects operations. A row with 0 must have an empty CreateImplementation, one with 6
        // or 7 a filled one.
        EXPECT_EQ(static_cast<bool>(contract->CreateImplementation), c.Operations > 0) << c.Contract;
        // The entity's lookup finds this contract, never another module's or the desktop's namesake.
        EXPECT_EQ(Vantrel::XData::TVantrelXDataReflection::GetRestDataServiceInterfaceType(c.Entity),
                  contract)
            << c.Contract;
    }
}

// The permission set the REST service of a class reads from its entity's contract when it is made.
template <class TService> std::uint8_t PermissoesDe() {
    // The service is a temporary and no job is open around it, so this relies on construction
    // needing just the registered contract, not a current operation context.
    return TService().EntitySetPermissions().Bits();
}

// Naming each class as a template argument makes the test fail to compile if one disappears, and
// the value read shows which contract's permissions the class ended up with.
TEST(EntitySetsInProcess, TheSetsWhoseServiceAddsNothingHaveAClassOfTheirOwnNameOnTheirContract) {
    Servidor();
    using namespace Suite::JuxSync;
    using namespace Suite::Wox;
    // Each pair is the value read, then the value wanted. The services are made while this list is
    // built, so the host must have started before it. A wanted 0 means a set whose contract grants
    // no operation at all.
    const std::vector<std::pair<std::uint8_t, std::uint8_t>> casos{
        {PermissoesDe<TJuxSyncEmpresaService>(), 3},
        {PermissoesDe<TJuxSyncFilialService>(), 3},
        {PermissoesDe<TJuxSyncLotacaoService>(), 3},
        {PermissoesDe<TJuxSyncCargoService>(), 3},
        {PermissoesDe<TJuxSyncVerbaService>(), 3},
        {PermissoesDe<TJuxSyncLocalTrabalhoService>(), 3},
        {PermissoesDe<TJuxSyncConvenioBancoService>(), 3},
        {PermissoesDe<TJuxSyncSindicatoService>(), 3},
        {PermissoesDe<TJuxSyncFuncionarioFinanceiroService>(), 0},
        {PermissoesDe<TJuxSyncFuncionarioDependenteService>(), 0},
        {PermissoesDe<TJuxSyncFuncionarioParcelamentoService>(), 0},
        {PermissoesDe<TJuxSyncLogService>(), 3},
        {PermissoesDe<TCompetenciaService>(), 3},
        {PermissoesDe<TOrcamentoService>(), 3},
        {PermissoesDe<TOrgaoOrcamentarioService>(), 31},
        {PermissoesDe<TUnidadeOrcamentariaService>(), 31},
        {PermissoesDe<Suite::Wox::TParametroService>(), 3},
        {PermissoesDe<TCredorService>(), 3},
        {PermissoesDe<Suite::Compras::TFornecedorService>(), 31}};
    // The index in the message counts from zero: "case 8" is TJuxSyncFuncionarioFinanceiroService,
    // the first of the three sets expected to have no permission.
    for (std::size_t i = 0; i < casos.size(); ++i)
        EXPECT_EQ(casos[i].first, casos[i].second) << "case " << i;
}

// Two halves: the HTTP paths must lead nowhere, while the same sets, made directly inside a job,
// behave like ordinary entity sets.
TEST(EntitySetsInProcess, MaterialsAndModalitiesAreUnroutedAndAnswerAsTheGenericSet) {
    // Their contracts carry no service mark: no module routes them.
    const auto token = TokenDe("demo", "u-kuz");
    // List and Get are both tried, with a token of the tenant, so that the 404 speaks of the route
    // and not of a caller who did not log in.
    for (const char* path : {"kuz/Material/List", "kuz/Material/Get?Id=x", "quv/Modalidade/List"}) {
        EXPECT_EQ(Enviar("GET", Servidor().TenantUrl("demo", path), token).Status, 404) << path;
    }
    // A connection apart from the job's. It prepares the row and later reads it back, so the final
    // check looks at what the database holds and not at the job's object manager.
    auto banco = Servidor().ConnectAsTenant("demo");
    Executar(*banco, "INSERT INTO quv.TI_MODALIDADE (CODIGO, DESCRICAO) VALUES (901, 'Pregão eletrônico')");

    // One job serves both sets. The caller is not support staff, which shows that these reads do
    // not need that flag, unlike the two guarded sets of the purchases.
    TJob job("Quv", R"({"id": "u-kuz", "suporte": false})");
    const std::string missing = "00000000-0000-4000-8000-00000000abcd";
    Suite::Kuz::TMaterialService material;
    // The contract grants deletion, so the call gets past the permission check and fails on the
    // absent row. Delete answers 400 with the entity's name and id, while Get answers the same id
    // with a plain 404.
    EXPECT_EQ(Raised([&] { material.Delete(TValue(missing)); }),
              (RRaised{400, "Entidade TMaterial de Id " + missing + " não existe."}));
    EXPECT_EQ(Raised([&] { material.Get(TValue(missing)); }), SNaoLocalizado);
    EXPECT_EQ(Raised([&] { material.List(); }), RRaised{});

    Suite::Quv::TModalidadeService modalidade;
    // The modality's key is a number, so the id is passed as an integer value, where the
    // material's is a text.
    const auto found = modalidade.Get(TValue(901));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Descricao(), "Pregão eletrônico");
    EXPECT_EQ(Raised([&] { modalidade.Get(TValue(902)); }), SNaoLocalizado);
    EXPECT_EQ(Raised([&] { modalidade.Delete(TValue(902)); }),
              (RRaised{400, "Entidade TModalidade de Id 902 não existe."}));
    // Rows are counted on after the failed calls: the refused Delete of 902 must leave 901 as it
    // was.
    EXPECT_EQ(Valor(*banco, "SELECT DESCRICAO FROM quv.TI_MODALIDADE WHERE CODIGO = 901"),
              "Pregão eletrônico");
}

TEST(EntitySetsInProcess, OneTechnicalRecordIsReadBySupportStaffOnlyBeforeAnythingElse) {
    // The rows are inserted from the referenced to the referring: company type 1 and 'tipo-proc'
    // first, then the supplier 'forn-proc' that names both, then the technician 'tec-proc' that
    // names the supplier. Changing the order would make a row point at one not yet there.
    auto banco = Servidor().ConnectAsTenant("demo");
    // A technical professional belongs to a supplier.
    Executar(*banco, "INSERT INTO comum.TI_TIPO_EMPRESA (CODIGO, DESCRICAO) VALUES (1, 'Microempresa') "
                     "ON CONFLICT DO NOTHING");
    Executar(*banco,
             "INSERT INTO compras.TB_FORNECEDOR_TIPO_EMPRESA (ID, DESCRICAO) VALUES ('tipo-proc', 'Ltda')");
    Executar(
        *banco,
        "INSERT INTO compras.TB_FORNECEDOR (ID, INSCRICAO_MUNICPAL, INSCRICAO_ESTADUAL, "
        "DEMONSTRACAO_CONTABIL, "
        "CERTIDAO_NEGATIVA_TIPO, CERTIDAO_NEGATIVA_ORGAO_EXPEDIDOR, CERTIDAO_NEGATIVA_NUMERO, "
        "TIPO_EMPRESA_ID, "
        "PORTE_EMPRESA_ID) VALUES ('forn-proc', '1', '2', 'DRE', 'Federal', 'RFB', '9', 'tipo-proc', 1)");
    Executar(*banco,
             "INSERT INTO compras.TB_FORNECEDOR_TECNICO (ID, NOME, ESCOLARIDADE, DESCRICAO_APTIDAO_01, "
             "DESCRICAO_APTIDAO_02, FORNECEDOR_ID) VALUES ('tec-proc', 'Bruno', 'Médio', 'Redes', 'Cabos', "
             "'forn-proc')");
    // Stands alone, with no supplier behind it; it gives the second guarded set an existing id to
    // be read and to survive a Delete.
    Executar(
        *banco,
        "INSERT INTO compras.TB_FORNECEDOR_TIPO_REGULARIDADE (ID, DESCRICAO) VALUES ('reg-proc', 'INSS')");
    struct RCaller {
        const char* Name;
        std::optional<std::string> Usuario;
        // The expected outcome, not an input: the caller is described to the server by Usuario
        // alone.
        bool Suporte;
    };
    // Support is granted just for the JSON boolean true. A missing member, the text "true" and a
    // missing claim all count as no support, so a doubtful claim ends in refusal.
    for (const auto& caller :
         std::vector<RCaller>{{"plain user", R"({"id": "u1", "suporte": false})", false},
                              {"claim without the member", R"({"id": "u1"})", false},
                              {"member not a boolean", R"({"id": "u1", "suporte": "true"})", false},
                              {"no claim", std::nullopt, false},
                              {"support", R"({"id": "u1", "suporte": true})", true}}) {
        // A new job for each caller, closed at the end of the pass, so neither claims nor loaded
        // objects carry over to the next one.
        TJob job("Compras", caller.Usuario);
        Suite::Compras::TProfissionalTecnicoService tecnico;
        Suite::Compras::TTipoRegularidadeFiscalService regularidade;
        // Whatever the id, a caller who is not support staff is refused before anything is read.
        EXPECT_EQ(Raised([&] { tecnico.Get(TValue("nenhum")); }), caller.Suporte ? SNaoLocalizado : SNegada)
            << caller.Name;
        EXPECT_EQ(Raised([&] { regularidade.Get(TValue("nenhum")); }),
                  caller.Suporte ? SNaoLocalizado : SNegada)
            << caller.Name;
        // The same reads with ids that exist. Together with the pair above they show that a
        // refused caller gets 403 either way and cannot tell an existing id from an absent one,
        // while support gets 404 or the record.
        EXPECT_EQ(Raised([&] { tecnico.Get(TValue("tec-proc")); }), caller.Suporte ? RRaised{} : SNegada)
            << caller.Name;
        EXPECT_EQ(Raised([&] { regularidade.Get(TValue("reg-proc")); }), caller.Suporte ? RRaised{} : SNegada)
            << caller.Name;
        // Listing is open; writes are not granted, not even to support staff.
        EXPECT_EQ(Raised([&] { tecnico.List(); }), RRaised{}) << caller.Name;
        EXPECT_EQ(Raised([&] { regularidade.List(); }), RRaised{}) << caller.Name;
        // Carries the id of a stored technician and another name, so a Put that slipped past the
        // permission check would replace "Bruno", which the query after the loop would notice.
        auto changed = std::make_shared<Suite::Compras::TProfissionalTecnico>();
        changed->SetId("tec-proc");
        changed->SetNome("Outro");
        // The contracts of both sets are declared with 3, so these three writes end in 403 for
        // support staff too: the support flag opens the single read and adds no write permission.
        EXPECT_EQ(Raised([&] { tecnico.Put(changed); }), SNegada) << caller.Name;
        EXPECT_EQ(Raised([&] { tecnico.Post(changed); }), SNegada) << caller.Name;
        EXPECT_EQ(Raised([&] { regularidade.Delete(TValue("reg-proc")); }), SNegada) << caller.Name;
        // The suppliers grant every operation.
        Vantrel::XData::TAbstractRestDataService<Suite::Compras::TFornecedor> fornecedor;
        // Getting the 400 about an absent row, and not the 403, is the proof that the permission
        // check was passed. The generic base class is used directly here, so the permissions come
        // from the entity's contract.
        EXPECT_EQ(Raised([&] { fornecedor.Delete(TValue("nenhum")); }),
                  (RRaised{400, "Entidade TFornecedor de Id nenhum não existe."}))
            << caller.Name;
    }
    // Checked once after all five callers: the name is unchanged and the row of the refused Delete
    // is still there.
    EXPECT_EQ(Valor(*banco, "SELECT NOME FROM compras.TB_FORNECEDOR_TECNICO WHERE ID = 'tec-proc'"), "Bruno");
    EXPECT_EQ(
        Valor(*banco, "SELECT count(*) FROM compras.TB_FORNECEDOR_TIPO_REGULARIDADE WHERE ID = 'reg-proc'"),
        "1");
}

// The REST classes with their data-service step in view.
class TCompetenciaExposta : public Vantrel::XData::TAbstractRestDataService<Suite::Wox::TCompetencia> {
public:
    using TAbstractRestDataService::GetDataService;
};
// Derives from the module's own service and not from the generic base, because the test checks
// which data-service class this service's step resolves.
class TExercicioExposto : public Suite::Wox::TExercicioService {
public:
    using TExercicioService::GetDataService;
};

// Compares addresses: within one REST object the data service must be the same before and after a
// further operation, between two REST objects it must differ.
TEST(EntitySetsInProcess, AnEntitySetMakesItsDataServiceOnceAndEachFiscalYearSetResolvesItsOwn) {
    Servidor(); // the host's start registers the contracts the sets check
    // Declared before the sets so that it is destroyed after them; they work on its object
    // manager.
    TJob job("Wox", R"({"id": "u1", "suporte": false})");
    TCompetenciaExposta competencias;
    competencias.List();
    auto* primeiro = &competencias.GetDataService();
    // A failing operation is used as the second one, so the check also covers that an exception
    // does not make the set drop its data service.
    EXPECT_EQ(Raised([&] { competencias.Get(TValue("nenhuma")); }), SNaoLocalizado);
    EXPECT_EQ(&competencias.GetDataService(), primeiro) << "the second operation reuses the data service";

    // Both objects live to the end of the test. That matters for the last comparison: if a were
    // destroyed first, its data service's address could be reused and equal addresses would prove
    // nothing.
    TExercicioExposto a, b;
    a.List();
    auto* deA = &a.GetDataService();
    EXPECT_EQ(Raised([&] { a.Get(TValue("nenhum")); }), SNaoLocalizado);
    EXPECT_EQ(&a.GetDataService(), deA);
    // The step returns a reference to a more general type; the cast confirms that the object
    // behind it is the module's own class and not the generic data service.
    EXPECT_NE(dynamic_cast<Suite::Wox::TExercicioDataService*>(deA), nullptr);
    b.List();
    EXPECT_NE(&b.GetDataService(), deA) << "each REST object resolves a data service of its own";
}

// A second class implementing the levels' data-service contract.
class TNivelDataServiceDuplicado : public Suite::Administracao::TNivelDataService {};

} // namespace

// The text given here is the class name that the several-classes message prints, so it must match
// the last entry of the expected text below.
ZUV_DI_CLASS(TNivelDataServiceDuplicado, "Testes.TNivelDataServiceDuplicado")

namespace {

// Runs every operation of the levels' set with a second implementing class declared: 0 when each fails with
// the several-classes message and the contract stays unbound.
int EveryLevelOperationRefusesTwoImplementations() {
    using Suite::Administracao::INivelDataService;
    // The module's and the server's regular classes are declared first, so that the duplicate
    // becomes the second implementation of the contract. Nothing is resolved in between; the first
    // resolution happens inside the operations.
    Suite::Administracao::RegisterAdministracaoClasses();
    Suite::Instances::RegisterServerInstanceClasses();
    Platform::Di::ClassRegistry()
        .Add<TNivelDataServiceDuplicado>()
        .Implements<INivelDataService, Vantrel::Persistence::IDataService<Suite::Administracao::TNivel>>();
    // Compared as a whole, including the count of 2, the order of the two names and the bare
    // carriage return before each of them.
    const std::string expected =
        "Foram encontradas 2 classes que implementam a interface "
        "Administracao.DataService.INivelDataService: "
        "\r- Administracao.DataService.TNivelDataService\r- Testes.TNivelDataServiceDuplicado";
    int failures = 0;
    // No job is open in this function, so the refusal must come from resolving the data service,
    // before an operation gets to need an object manager.
    const std::function<void(Suite::Administracao::TNivelService&)> operations[] = {
        [](auto& s) { s.List(); }, [](auto& s) { s.Get(TValue("x")); },
        [](auto& s) { s.Post(std::make_shared<Suite::Administracao::TNivel>()); },
        [](auto& s) { s.Delete(TValue("x")); }};
    for (const auto& operation : operations) {
        // A fresh service for each operation, so that each one has to resolve the data service
        // itself and does not depend on what an earlier one left behind.
        Suite::Administracao::TNivelService service;
        try {
            operation(service);
        } catch (const Vantrel::Core::EVantrelCoreException& e) {
            if (std::string(e.what()) == expected)
                continue;
            std::fprintf(stderr, "%s\n", e.what());
        }
        // Reached in two ways: the operation returned without raising, or it raised another text,
        // which was printed above. The expected message skips this line through continue.
        ++failures;
    }
    // The second condition guards against a half-done resolution: after four refusals the
    // container must still have no binding for the contract.
    return failures == 0 && !Platform::Di::GlobalContainer().IsRegistered<INivelDataService>() ? 0 : 1;
}

TEST(EntitySetsInProcess, ASecondImplementationOfTheLevelsDataServiceFailsEveryOperationAndRegistersNothing) {
    // In a process of its own, where nothing has bound the contract yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The function's result becomes the exit status of the child, which is all the parent sees;
    // the details of a failure go to stderr.
    EXPECT_EXIT(std::exit(EveryLevelOperationRefusesTwoImplementations()), ::testing::ExitedWithCode(0), "");
}

// In a process of its own, where the levels' contract is declared without the insert bit: a level whose grade
// another holds is refused for its grade, a free grade for the missing bit, so the grade check runs first;
// neither writes. 0 when so.
int TheGradeCheckComesBeforeTheInsertBit() {
    using Suite::Administracao::TNivel;
    Suite::Administracao::RegisterAdministracaoClasses();
    // 31 & ~4 is 27: everything but the insert bit. This must precede the first TNivelService,
    // which reads its permissions from the contract when it is made. The test host is not started
    // here, as its start would register the contract with the full 31.
    Suite::Administracao::TNivelService::RegisterContract(
        "Administracao.Interfaces.INivelService", "{BD833AF8-812F-45B3-91E3-A40FDFEC7C48}", {"Administracao"},
        Vantrel::XData::TEntitySetPermissions::FromBits(31 & ~4));
    // Declared before the connections and the manager, so it is destroyed after them.
    Platform::Db::Testing::TTempPostgresDatabase database;
    auto connection = database.Connect();
    // Both schemas must exist before UpdateDatabase, which creates the mapped tables inside them;
    // the INSERT below in turn needs TB_NIVEL.
    Executar(*connection, "CREATE SCHEMA IF NOT EXISTS comum");
    Executar(*connection, "CREATE SCHEMA IF NOT EXISTS administracao");
    Platform::Orm::TDatabaseManager(connection, Platform::Orm::TMappingExplorer::Get("Administracao"))
        .UpdateDatabase();
    Executar(*connection, "INSERT INTO administracao.TB_NIVEL (ID, DESCRICAO, QTD_DIGITO, GRAU_NIVEL) "
                          "VALUES ('n1', 'Órgão', 2, 1)");
    // Works on a second connection, so the count read later through the first one shows what was
    // really committed.
    Platform::Orm::TObjectManager manager(database.Connect(),
                                          Platform::Orm::TMappingExplorer::Get("Administracao"));
    // Binds the manager directly, without a job or a request: there is no caller and no claim in
    // this check.
    Vantrel::Persistence::TRequestOperationContext::TScope scope(manager);
    const auto nivel = [](int AGrau) {
        auto n = std::make_shared<TNivel>();
        n->SetDescricao("Unidade");
        n->SetQtdDigito(2);
        n->SetGrauNivel(AGrau);
        return n;
    };
    // The two refusals arrive as different exception types: the missing bit as an HTTP exception,
    // which Raised converts, and the grade as a business exception, caught here. The 400 is
    // assigned by this helper so that both can be compared as RRaised.
    const auto raised = [&](int AGrau) -> RRaised {
        Suite::Administracao::TNivelService service;
        try {
            return Raised([&] { service.Post(nivel(AGrau)); });
        } catch (const Vantrel::Core::EBusinessException& e) {
            return {400, e.what()};
        }
    };
    int failures = 0;
    // Counts mismatches instead of using gtest's assertions, because the child is judged by its
    // exit status, which a failed assertion would not change.
    const auto expect = [&](const RRaised& AGot, const RRaised& AWanted) {
        if (AGot == AWanted)
            return;
        std::fprintf(stderr, "%d %s\n", AGot.Status, AGot.Message.c_str());
        ++failures;
    };
    // Grade 1 breaks both rules at once, being taken by 'n1' and lacking the insert bit, so the
    // message shows which check ran first. Grade 2 is free and reaches the permission check.
    expect(raised(1), RRaised{400, "Grau/Nivel  já cadastrodo, informe outro numero!"});
    expect(raised(2), SNegada);
    // The count, as text, travels in the message field. "1" is the row 'n1' alone, so neither Post
    // stored a level.
    expect(RRaised{0, Valor(*connection, "SELECT count(*) FROM administracao.TB_NIVEL")}, RRaised{0, "1"});
    // The grade condition, under both of its names, finds the one level of grade 1 and none of grade 2.
    Suite::Administracao::TNivelDataService niveis;
    for (const auto& [grau, contagem] : {std::pair{1, 1}, std::pair{2, 0}}) {
        // Each name gets a criteria object of its own; adding both filters to one would not show
        // that each works by itself.
        auto porNome = niveis.CreateCriteria(typeid(TNivel));
        niveis.AddCriteriaGrau(porNome, grau);
        auto porAlias = niveis.CreateCriteria(typeid(TNivel));
        niveis.AdicionarFiltroGrau(porAlias, grau);
        // Here the status field holds the number of levels found and the message names the method,
        // so a mismatch printed to stderr says which of the two went wrong.
        expect(RRaised{static_cast<int>(niveis.Count(porNome)), "AddCriteriaGrau"},
               RRaised{contagem, "AddCriteriaGrau"});
        expect(RRaised{static_cast<int>(niveis.Count(porAlias)), "AdicionarFiltroGrau"},
               RRaised{contagem, "AdicionarFiltroGrau"});
    }
    return failures == 0 ? 0 : 1;
}

TEST(EntitySetsInProcess, ALevelsDuplicateGradeIsRefusedBeforeTheMissingInsertBit) {
    // The child must start without the host's registrations, or the levels' contract would already
    // be there with its insert bit.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(TheGradeCheckComesBeforeTheInsertBit()), ::testing::ExitedWithCode(0), "");
}

} // namespace
