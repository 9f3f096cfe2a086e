// The entity sets of the catalogue over HTTP on the test host: sets of one class name in two modules each
// served by its own module, the generic entity sets bounded by the contracts, the permission matrix of the
// contracts of the served modules (access, log, payroll, public accounting, administration, taxation product)
// and of the shared registers' entity sets for every kind of caller (a refused call building nothing, a
// contract without a class refused by the host), and writes that run whole or not at all.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include "Administracao.Entidades.h"
#include "Legislacao.Entidades.h"
#include "Platform.Db.Query.h"
#include "Platform.Orm.SchemaUpdate.h"
#include "Suite.Modulos.Testing.h"
#include "Vantrel.Persistence.DAO.Counter.h"
#include "Vantrel.XData.Json.h"
#include "Vantrel.XData.Jwt.h"
#include "Vantrel.XData.Reflection.h"

namespace {

using Suite::Zuv::Testing::Enviar;
using Suite::Zuv::Testing::Executar;
using Suite::Zuv::Testing::Mensagem;
using Suite::Zuv::Testing::Servidor;
using Suite::Zuv::Testing::TokenDe;
using Suite::Zuv::Testing::Valor;
using Vantrel::XData::TJsonValue;
using Vantrel::XData::TServiceContractRegistry;

std::size_t Itens(const std::string& ABody) {
    const auto json = TJsonValue::Parse(ABody);
    const auto* value = json.Find("value");
    return value ? value->Items().size() : 0;
}

TEST(EntitySetsHttp, SetsOfOneClassNameAreServedEachByItsOwnModule) {
    auto& h = Servidor();
    auto banco = h.ConnectAsTenant("demo");
    const auto token = TokenDe("demo", "u-sets");
    Executar(*banco, "INSERT INTO protocolo.TB_SITUACAO (ID, DESCRICAO, ATIVO) VALUES "
                     "('00000000-0000-0000-0000-0000000000a1', 'Em trâmite', true)");
    Executar(*banco,
             "INSERT INTO quv.TI_SITUACAO (CODIGO, DESCRICAO) VALUES (7, 'Homologada'), (8, 'Revogada')");

    // The two situations: each module lists its own table through its generic entity set.
    auto r = Enviar("GET", h.TenantUrl("demo", "protocolo/Situacao"), token);
    ASSERT_EQ(r.Status, 200) << r.Body;
    EXPECT_EQ(Itens(r.Body), 1u) << r.Body;
    EXPECT_NE(r.Body.find("Em trâmite"), std::string::npos);
    r = Enviar("GET", h.TenantUrl("demo", "quv/Situacao"), token);
    ASSERT_EQ(r.Status, 200) << r.Body;
    EXPECT_EQ(Itens(r.Body), 2u) << r.Body;
    EXPECT_NE(r.Body.find("Homologada"), std::string::npos);

    // The two acts: one contract name, two contracts, neither with a class, so the host routes neither and
    // their routes write nothing; each module's generic entity set reaches its own table (the legislation
    // module answers under "ligislacao", as the module catalogue names it).
    const auto legislacao = TServiceContractRegistry::Find("Legislacao.Interfaces.ILegislacaoService");
    const auto administracao = TServiceContractRegistry::Find("Administracao.Interfaces.ILegislacaoService");
    ASSERT_TRUE(legislacao);
    ASSERT_TRUE(administracao);
    EXPECT_EQ(legislacao->Name, "ILegislacaoService");
    EXPECT_EQ(legislacao->Entity, std::type_index(typeid(Suite::Legislacao::TLegislacao)));
    EXPECT_EQ(administracao->Entity, std::type_index(typeid(Suite::Administracao::TLegislacao)));
    EXPECT_EQ(legislacao->Models, std::vector<std::string>{"Legislacao"});
    const auto atos = [&] {
        return Valor(*banco, "SELECT (SELECT count(*) FROM legislacao.TB_LEGISLACAO) || '/' || "
                             "(SELECT count(*) FROM administracao.TB_LEGISLACAO)");
    };
    for (const auto& contrato : {legislacao, administracao}) {
        EXPECT_TRUE(contrato->Operations.empty()) << contrato->QualifiedName;
        EXPECT_FALSE(contrato->CreateImplementation) << contrato->QualifiedName;
    }
    for (const char* caminho : {"ligislacao/Legislacao/Post", "administracao/Legislacao/Post"}) {
        r = Enviar("POST", h.TenantUrl("demo", caminho), token,
                   R"({"Entity": {"Nome": "Lei Orgânica do Município"}})");
        EXPECT_EQ(r.Status, 404) << caminho << " " << r.Body;
        EXPECT_EQ(Mensagem(r), "Not found") << caminho;
    }
    EXPECT_EQ(Enviar("GET", h.TenantUrl("demo", "ligislacao/Legislacao/List"), token).Status, 404);
    EXPECT_EQ(atos(), "0/0");
    // The generic sets only read: an act is written by no route of either module.
    r = Enviar("POST", h.TenantUrl("demo", "ligislacao/Legislacao"), token,
               R"({"Nome": "Lei Orgânica do Município"})");
    EXPECT_EQ(r.Status, 403) << r.Body;
    EXPECT_EQ(atos(), "0/0");
    Executar(*banco, "INSERT INTO legislacao.TB_LEGISLACAO (ID, NOME) VALUES "
                     "('00000000-0000-0000-0000-0000000000b1', 'Lei Orgânica do Município')");
    r = Enviar("GET", h.TenantUrl("demo", "ligislacao/Legislacao"), token);
    EXPECT_EQ(Itens(r.Body), 1u) << r.Body;
    r = Enviar("GET", h.TenantUrl("demo", "administracao/Legislacao"), token);
    ASSERT_EQ(r.Status, 200) << r.Body;
    EXPECT_EQ(Itens(r.Body), 0u) << r.Body;
}

TEST(EntitySetsHttp, TheGenericEntitySetsGrantNoMoreThanTheContract) {
    auto& h = Servidor();
    const auto token = TokenDe("demo", "u-generic");
    struct Case {
        std::string Method, Path;
        int Status;
        std::string Message;
    };
    for (const auto& c :
         std::vector<Case>{{"GET", "ligislacao/Legislacao", 200, ""},
                           // No contract: not reachable.
                           {"GET", "ligislacao/TipoLegislacao", 403, "Permissão negada."},
                           // Read by support staff only, through their contracts.
                           {"GET", "compras/ProfissionalTecnico", 403, "Permissão negada."},
                           {"GET", "compras/TipoRegularidadeFiscal", 403, "Permissão negada."},
                           {"GET", "quv/ProfissionalTecnico", 403, "Permissão negada."},
                           {"GET", "compras/Fornecedor", 200, ""},
                           // The payroll registers grant List and Get, the employees' data nothing; the
                           // census contract List and Get.
                           {"GET", "juxsync/JuxSyncCargo", 200, ""},
                           {"GET", "juxsync/JuxSyncCargo(1)", 404, "Registro não localizado"},
                           {"GET", "juxsync/JuxSyncFuncionario", 403, "Permissão negada."},
                           {"GET", "juxsync/JuxSyncFuncionario(1)", 403, "Permissão negada."},
                           {"GET", "juxsync/JuxSyncFuncionarioFinanceiro", 403, "Permissão negada."},
                           {"GET", "juxsync/JuxSyncFuncionarioDependente", 403, "Permissão negada."},
                           {"GET", "juxsync/JuxSyncFuncionarioParcelamento", 403, "Permissão negada."},
                           {"GET", "censo/Funcionario", 200, ""},
                           {"DELETE", "juxsync/JuxSyncCargo(1)", 403, "DeleteEntity not implemented"}}) {
        const auto r = Enviar(c.Method, h.TenantUrl("demo", c.Path), token);
        EXPECT_EQ(r.Status, c.Status) << c.Method << " " << c.Path << ": " << r.Body;
        if (!c.Message.empty()) {
            EXPECT_EQ(Mensagem(r), c.Message) << c.Path;
        }
    }
}

TEST(EntitySetsHttp, TheSchemaServiceDescribesOnlyTheEntitiesOfItsModulesModel) {
    auto& h = Servidor();
    const auto token = TokenDe("demo", "u-schema");
    struct Case {
        std::string Url;
        std::string Title; // empty: not found
    };
    for (const auto& c : std::vector<Case>{
             {h.TenantUrl("demo", "wox/Metadata/jsonSchema?EntityName=exercicio"), "TExercicio"},
             {h.TenantUrl("demo", "wox/Metadata/jsonSchema?EntityName=Usuario"), ""},
             {h.TenantUrl("demo", "zuv/Metadata/jsonSchema?EntityName=Receita"), "TReceita"},
             {h.TenantUrl("demo", "zuv/Metadata/jsonSchema?EntityName=Exercicio"), ""},
             {h.GlobalUrl("acesso/Metadata/jsonSchema?EntityName=Usuario"), "TUsuario"},
             // The tenants' settings hold sealed secrets and belong to no served model.
             {h.GlobalUrl("acesso/Metadata/jsonSchema?EntityName=EmpresaLicenciadaConfig"), ""},
             {h.TenantUrl("demo", "wox/Metadata/jsonSchema?EntityName=EmpresaLicenciadaConfig"), ""}}) {
        const auto r = Enviar("GET", c.Url, token);
        const std::string name = c.Url.substr(c.Url.rfind('=') + 1);
        if (c.Title.empty()) {
            EXPECT_EQ(r.Status, 404) << c.Url << ": " << r.Body;
            EXPECT_EQ(Mensagem(r), "Entidade não encontrada: " + name) << c.Url;
        } else {
            ASSERT_EQ(r.Status, 200) << c.Url << ": " << r.Body;
            EXPECT_EQ(TJsonValue::Parse(r.Body).Find("title")->Text(), c.Title) << c.Url;
        }
    }
}

TEST(EntitySetsHttp, BadQueryOptionsKeysAndArgumentsAreRefusedWritingNothing) {
    auto& h = Servidor();
    auto banco = h.ConnectAsTenant("demo");
    const auto token = TokenDe("demo", "u-bad");
    const auto counts = [&] {
        return Valor(*banco, "SELECT (SELECT count(*) FROM wox.TB_EXERCICIO) || '/' || "
                             "(SELECT count(*) FROM wox.TB_COMPETENCIA) || '/' || (SELECT count(*) FROM "
                             "administracao.TB_NIVEL)");
    };
    const auto before = counts();
    struct Case {
        std::string Method, Path, Body;
    };
    for (const auto& c :
         std::vector<Case>{{"POST", "wox/Exercicio/AbrirNovoExercicio", "{}"},
                           {"POST", "wox/Exercicio/AbrirNovoExercicio", R"({"Ano": "2040"})"},
                           {"GET", "zuv/Receita/Get?Id=abc", ""},
                           {"GET", "wox/Competencia/List?$top=abc", ""},
                           {"GET", "wox/Competencia/List?$top=-1", ""},
                           {"GET", "wox/Competencia/List?$orderby=Desconhecido", ""},
                           {"GET", "wox/Competencia/List?$orderby=Mes%20sideways", ""},
                           {"GET", "administracao/Nivel/List?$top=abc", ""},
                           {"POST", "administracao/Nivel/ExisteGrau", R"({"Grau": "dois"})"},
                           {"POST", "administracao/Nivel/Post",
                            R"({"Entity": {"Descricao": "X", "QtdDigito": "dois", "GrauNivel": 9}})"}}) {
        const auto r = Enviar(c.Method, h.TenantUrl("demo", c.Path), token, c.Body);
        EXPECT_EQ(r.Status, 400) << c.Method << " " << c.Path << " " << c.Body << ": " << r.Body;
    }
    EXPECT_EQ(counts(), before);
}

// ---- the permission matrix ----

enum TCaller { Anonimo, Expirado, OutraEmpresa, Comum, Administrador, Suporte, CallerCount };
const char* const SCallers[] = {"no token",   "expired",      "other tenant",
                                "plain user", "tenant admin", "support"};
enum TOp { List, Get, Post, Put, Patch, Delete, OpCount };
const char* const SOps[] = {"List", "Get", "Post", "Put", "Patch", "Delete"};

std::string Token(const std::string& AEmpresaId, const std::string& ASlug, bool AAdministrador, bool ASuporte,
                  long long AExpiresIn = 3600) {
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    auto usuario = TJsonValue::Object();
    usuario.Set("id", TJsonValue::String("u-matriz"));
    usuario.Set("nome", TJsonValue::String("Matriz"));
    usuario.Set("suporte", TJsonValue::Boolean(ASuporte));
    auto empresa = TJsonValue::Object();
    empresa.Set("id", TJsonValue::String(AEmpresaId));
    empresa.Set("slug", TJsonValue::String(ASlug));
    empresa.Set("nome", TJsonValue::String("Empresa " + ASlug));
    empresa.Set("administrador", TJsonValue::Boolean(AAdministrador));
    auto payload = TJsonValue::Object();
    payload.Set("exp", TJsonValue::Integer(now + AExpiresIn));
    payload.Set("usuario", std::move(usuario));
    payload.Set("empresa", std::move(empresa));
    payload.Set("permissoes", TJsonValue::Array());
    return Vantrel::XData::TJwt::Sign(payload.ToString(), Suite::Host::Testing::STestTokenSecret);
}

// An answer of the matrix: status and exact message (the error object's, or a middleware's plain text; empty
// for a success, whose body is not compared).
struct RAnswer {
    int Status;
    std::string Message;
};
const RAnswer Ok{200, ""};
const RAnswer Negada{403, "Permissão negada."};
const RAnswer NaoLocalizado{404, "Registro não localizado"};
const RAnswer NaoAutorizado{401, "Unauthorized "};
const RAnswer Expirada{401, "Expired Token"};
const RAnswer NaoCredenciado{403, "Usuário não credenciado na empresa"};
const RAnswer SemLogin{401, "É necessário estar logado"};
const RAnswer NoContent{204, ""};
// The host's answer to a path that no route serves, as every operation of a contract without a class.
const RAnswer NaoServido{404, "Not found"};
// A body that names no member of the entity (the message names the entity set, the class name without its
// "T": filled in per row).
const RAnswer MembroDesconhecido{400, "@unknown"};

// One row per contract: where it is served, the missing key used, and the answer of each operation for the
// callers who pass the module's middleware (other tenant, plain user, tenant admin, support).
struct RContract {
    std::string Url, Stem, Short, MissingId;
    bool Tenant;     // a tenant module's contract ("demo"): another tenant's token is refused first
    bool LogService; // the central log: reads need a login, the chain lets an anonymous caller through
    RAnswer Answers[OpCount][4];
};

std::string DeleteMessage(const std::string& AShort, const std::string& AId) {
    return "Entidade " + AShort + " de Id " + AId + " não existe.";
}

TEST(EntitySetsHttp, ThePermissionMatrixOfEveryContractOfTheServedModules) {
    auto& h = Servidor();
    auto acesso = h.Acesso().Connect();
    const std::string demo =
        Valor(*acesso, "SELECT ID FROM acesso.TB_EMPRESA_LICENCIADA WHERE SLUG = 'demo'");
    const std::string outra =
        Valor(*acesso, "SELECT ID FROM acesso.TB_EMPRESA_LICENCIADA WHERE SLUG = 'outra'");
    ASSERT_NE(demo, "<none>");
    // The taxation module updates no structure: its tables are the taxation database's own.
    Platform::Orm::TDatabaseManager(h.ConnectAsTenant("demo"), Platform::Orm::TMappingExplorer::Get("Zuv"))
        .UpdateDatabase();
    const std::string tokens[CallerCount] = {"",
                                             Token(demo, "demo", false, false, -60),
                                             Token(outra, "outra", false, false),
                                             Token(demo, "demo", false, false),
                                             Token(demo, "demo", true, false),
                                             Token(demo, "demo", false, true)};

    const std::string guid = "00000000-0000-4000-8000-000000000000";
    const RAnswer D = Negada, N = NaoLocalizado, B = MembroDesconhecido;
    const RAnswer DeleteUsuario{400, DeleteMessage("TUsuario", guid)};
    const RAnswer DeletePerfil{400, DeleteMessage("TPerfil", guid)};
    const RAnswer PermissaoNegadaSemPonto{403, "Permissão negada"};
    // A replacement is a complete body, and a body names only members of the entity: both are checked once
    // the caller's role has passed (a refused caller learns nothing of the members).
    const RAnswer I{400, "Member \"Usuario\" of Usuario is required"};
    const RAnswer P{400, "Member \"Perfil\" of Perfil is required"};
    const RAnswer CredenciamentoNaoLocalizado{400, "Credenciamento não localizado"};

    std::vector<RContract> rows = {
        // Users: support staff only, every operation granted.
        {"acesso/",
         "Usuario",
         "TUsuario",
         guid,
         false,
         false,
         {{D, D, D, Ok}, {D, D, D, N}, {D, D, D, B}, {D, D, D, I}, {D, D, D, N}, {D, D, D, DeleteUsuario}}},
        // Sign-up requests: List and Get, support staff only.
        {"acesso/",
         "UsuarioSolicitacaoCadastro",
         "TUsuarioSolicitacaoCadastro",
         guid,
         false,
         false,
         {{D, D, D, Ok}, {D, D, D, N}, {D, D, D, D}, {D, D, D, D}, {D, D, D, D}, {D, D, D, D}}},
        // Requests to join a tenant: List, Get and Insert; reading is the tenant administrator's.
        {"acesso/",
         "UsuarioSolicitacaoCredenciamento",
         "TUsuarioSolicitacaoCredenciamento",
         guid,
         false,
         false,
         {{D, D, Ok, D}, {D, D, NoContent, D}, {B, B, B, B}, {D, D, D, D}, {D, D, D, D}, {D, D, D, D}}},
        // Access history: List, for support staff and tenant administrators.
        {"acesso/",
         "HistoricoAcesso",
         "THistoricoAcesso",
         guid,
         false,
         false,
         {{PermissaoNegadaSemPonto, PermissaoNegadaSemPonto, Ok, Ok},
          {D, D, D, D},
          {D, D, D, D},
          {D, D, D, D},
          {D, D, D, D},
          {D, D, D, D}}},
        // Tenants: List for everyone; Get for support staff and the tenant's own administrator.
        {"acesso/",
         "EmpresaLicenciada",
         "TEmpresaLicenciada",
         guid,
         false,
         false,
         {{Ok, Ok, Ok, Ok}, {D, D, D, N}, {D, D, D, D}, {D, D, D, D}, {D, D, D, D}, {D, D, D, D}}},
        // Credentials: List and Get, the tenant administrator's.
        {"acesso/",
         "UsuarioCredenciamento",
         "TUsuarioCredenciamento",
         guid,
         false,
         false,
         {{D, D, Ok, D},
          {D, D, CredenciamentoNaoLocalizado, D},
          {D, D, D, D},
          {D, D, D, D},
          {D, D, D, D},
          {D, D, D, D}}},
        // Profiles: every operation granted, the tenant administrator's.
        {"acesso/",
         "Perfil",
         "TPerfil",
         guid,
         false,
         false,
         {{D, D, Ok, D},
          {D, D, NoContent, D},
          {D, D, B, D},
          {D, D, P, D},
          {D, D, N, D},
          {D, D, DeletePerfil, D}}},
        // The central log: List and Get behind a login; writes refused.
        {"logservice/",
         "XLog",
         "TLogGeralSync",
         "999999",
         false,
         true,
         {{Ok, Ok, Ok, Ok}, {N, N, N, N}, {D, D, D, D}, {D, D, D, D}, {D, D, D, D}, {D, D, D, D}}},
    };
    // Payroll: the registers and the change log are read; the employee has no route, and its pay entries,
    // dependants and instalments grant nothing.
    for (const char* stem :
         {"JuxSyncEmpresa", "JuxSyncFilial", "JuxSyncLotacao", "JuxSyncCargo", "JuxSyncVerba",
          "JuxSyncLocalTrabalho", "JuxSyncConvenioBanco", "JuxSyncSindicato", "JuxSyncLog"})
        rows.push_back({"juxsync/",
                        stem,
                        std::string("T") + stem,
                        "999999",
                        true,
                        false,
                        {{NaoCredenciado, Ok, Ok, Ok},
                         {NaoCredenciado, N, N, N},
                         {NaoCredenciado, D, D, D},
                         {NaoCredenciado, D, D, D},
                         {NaoCredenciado, D, D, D},
                         {NaoCredenciado, D, D, D}}});
    const RAnswer S = NaoServido;
    rows.push_back({"juxsync/",
                    "JuxSyncFuncionario",
                    "TJuxSyncFuncionario",
                    "999999",
                    true,
                    false,
                    {{NaoCredenciado, S, S, S},
                     {NaoCredenciado, S, S, S},
                     {NaoCredenciado, S, S, S},
                     {NaoCredenciado, S, S, S},
                     {NaoCredenciado, S, S, S},
                     {NaoCredenciado, S, S, S}}});
    for (const char* stem :
         {"JuxSyncFuncionarioFinanceiro", "JuxSyncFuncionarioDependente", "JuxSyncFuncionarioParcelamento"})
        rows.push_back({"juxsync/",
                        stem,
                        std::string("T") + stem,
                        "999999",
                        true,
                        false,
                        {{NaoCredenciado, D, D, D},
                         {NaoCredenciado, D, D, D},
                         {NaoCredenciado, D, D, D},
                         {NaoCredenciado, D, D, D},
                         {NaoCredenciado, D, D, D},
                         {NaoCredenciado, D, D, D}}});

    // Public accounting: five read-only sets; the budget organs and units are served in full.
    // A full set: Put of a body with the key only names the first required member it lacks; Patch of a
    // missing key finds nothing.
    const auto full = [&](const std::string& AStem, const std::string& AId, const std::string& ARequired) {
        const RAnswer put{400, "Member \"" + ARequired + "\" of " + AStem + " is required"};
        const RAnswer del{400, DeleteMessage("T" + AStem, AId)};
        return std::vector<RAnswer>{Ok, N, B, put, N, del};
    };
    const auto readOnly = std::vector<RAnswer>{Ok, N, D, D, D, D};
    const auto tenantRow = [&](const std::string& AModule, const std::string& AStem, const std::string& AId,
                               const std::vector<RAnswer>& AAnswers) {
        RContract row{AModule + "/", AStem, "T" + AStem, AId, true, false, {}};
        for (int op = 0; op < OpCount; ++op) {
            row.Answers[op][0] = NaoCredenciado;
            for (int caller = 1; caller < 4; ++caller)
                row.Answers[op][caller] = AAnswers[static_cast<std::size_t>(op)];
        }
        return row;
    };
    for (const char* stem : {"Exercicio", "Competencia", "Orcamento", "Parametro", "Credor"})
        rows.push_back(tenantRow("wox", stem, guid, readOnly));
    for (const char* stem : {"OrgaoOrcamentario", "UnidadeOrcamentaria"})
        rows.push_back(tenantRow("wox", stem, guid, full(stem, guid, "Codigo")));
    // Administration: the levels served in full through their named data service; the other four contracts
    // have no class, so the host refuses every operation once the tenant's middleware has let the caller in.
    rows.push_back(tenantRow("administracao", "Nivel", guid, full("Nivel", guid, "Descricao")));
    for (const char* stem : {"UnidadeAdministrativa", "Responsavel", "TipoLegislacao", "Legislacao"})
        rows.push_back(tenantRow("administracao", stem, guid, std::vector<RAnswer>(OpCount, NaoServido)));
    // Taxation product: the revenue codes and agreements are read, never written.
    for (const char* stem : {"Receita", "Convenio"})
        rows.push_back(tenantRow("zuv", stem, "999999", readOnly));

    // The shared registers: none of their contracts is served, so the module's generic entity sets, addressed
    // by set and key, are all a caller reaches. The cities, banks, activities and the four fixed tables grant
    // List and Get; persons, their addresses, partners and activities and the bank accounts grant nothing.
    // Every row named exists, and every write sends a complete entity (a new one for Post), so that a write
    // let through would change what the snapshot reads.
    struct RConjunto {
        std::string Stem, Key, Body;
        bool Leitura; // List and Get granted
    };
    auto bancoDemo = h.ConnectAsTenant("demo");
    const std::string pessoa = "00000000-0000-4000-8000-00000000c001";
    const std::string socio = "00000000-0000-4000-8000-00000000c002";
    const std::string banco = "00000000-0000-4000-8000-00000000c011";
    const std::string conta = "00000000-0000-4000-8000-00000000c021";
    const std::string endereco = "00000000-0000-4000-8000-00000000c031";
    const std::string enderecoPessoa = "00000000-0000-4000-8000-00000000c032";
    const std::string parte = "00000000-0000-4000-8000-00000000c041";
    const std::string atividade = "00000000-0000-4000-8000-00000000c051";
    for (const std::string& linha : std::vector<std::string>{
             "INSERT INTO comum.TI_CIDADE (CODIGO, DESCRICAO, UF) VALUES ('9990001', 'Cidade da Matriz', "
             "'SC')",
             "INSERT INTO comum.TI_BANCO (ID, CODIGO, NOME) VALUES ('" + banco +
                 "', '9901', 'Banco da Matriz')",
             "INSERT INTO comum.TI_CNAE (ID, SESSAO, DENOMINACAO) VALUES (9990001, 'Z', 'Atividade da "
             "Matriz')",
             "INSERT INTO comum.TI_TIPO_PODER (CODIGO, DESCRICAO) VALUES (99, 'Poder da Matriz')",
             "INSERT INTO comum.TI_TIPO_CONTA_BANCARIA (CODIGO, DESCRICAO) VALUES (99, 'Conta da Matriz')",
             "INSERT INTO comum.TI_TIPO_EMPRESA (CODIGO, DESCRICAO) VALUES (99, 'Porte da Matriz')",
             "INSERT INTO comum.TI_TIPO_ADMINISTRACAO (CODIGO, DESCRICAO) VALUES (99, 'Administração da "
             "Matriz')",
             "INSERT INTO comum.TB_PESSOA (ID, TIPO, CPF_CNPJ, NOME_RAZAO_SOCIAL, DATA_CADASTRO_INCLUSAO) "
             "VALUES ('" +
                 pessoa + "', 'J', '99888777000166', 'Empresa da Matriz', now()), ('" + socio +
                 "', 'F', '99988877766', 'Sócio da Matriz', now())",
             "INSERT INTO comum.TB_ENDERECO (ID, TIPO_ENDERECO, LOGRADOURO, NUMERO, BAIRRO, CEP, "
             "CIDADE_CODIGO) "
             "VALUES ('" +
                 endereco + "', 'C', 'Rua da Matriz', '10', 'Centro', '88000000', '9990001'), ('" +
                 enderecoPessoa + "', 'R', 'Rua do Sócio', '20', 'Centro', '88000000', '9990001')",
             "INSERT INTO comum.TB_PESSOA_ENDERECO (ENDERECO_ID, PESSOA_ID) VALUES ('" + enderecoPessoa +
                 "', '" + pessoa + "')",
             "INSERT INTO comum.TB_PESSOA_SOCIO (ID, PESSOA_ID, SOCIO_ID, PARTICIPACAO_SOCIETARIA) VALUES "
             "('" +
                 parte + "', '" + pessoa + "', '" + socio + "', 50)",
             "INSERT INTO comum.TB_PESSOA_CNAE (ID, PESSOA_ID, CNAE_ID, PRINCIPAL) VALUES ('" + atividade +
                 "', '" + pessoa + "', 9990001, true)",
             "INSERT INTO comum.TB_CONTA_BANCARIA (ID, TIPO_CONTA_BANCARIA_CODIGO, BANCO_ID, AGENCIA, "
             "AGENCIA_DV, "
             "CONTA, CONTA_DV) VALUES ('" +
                 conta + "', 99, '" + banco + "', '1234', '5', '99999', '0')"})
        Executar(*bancoDemo, linha + " ON CONFLICT DO NOTHING");
    const std::string cidadeRef = R"("Cidade": {"Codigo": "9990001"})";
    const std::string enderecoCampos =
        R"("TipoEndereco": "Comercial", "Logradouro": "Rua Trocada", "Numero": "99", )"
        R"("Bairro": "Outro", "Complemento": "Fundos", "Cep": "88000001", )" +
        cidadeRef;
    const std::vector<RConjunto> conjuntos = {
        {"Cidade", "'9990001'", R"("Codigo": "@", "Descricao": "Cidade Trocada", "Uf": "PR")", true},
        {"Banco", "'" + banco + "'", R"("Id": "@", "Codigo": "9902", "Nome": "Banco Trocado")", true},
        {"Cnae", "9990001",
         R"("Id": @, "Sessao": "Y", "Divisao": "01", "Grupo": "01.1", "Classe": "01.11-3", )"
         R"("Subclasse": "0111-3/01", "Denominacao": "Atividade Trocada", "NotaExplicativa": "Nota")",
         true},
        {"TipoPoder", "99", R"("Codigo": @, "Descricao": "Trocado")", true},
        {"TipoContaBancaria", "99", R"("Codigo": @, "Descricao": "Trocado")", true},
        {"PorteEmpresa", "99", R"("Codigo": @, "Descricao": "Trocado")", true},
        {"TipoAdministracao", "99", R"("Codigo": @, "Descricao": "Trocado")", true},
        {"Pessoa", "'" + pessoa + "'",
         R"("Id": "@", "Tipo": "Fisica", "CpfCnpj": "52998224725", "NomeRazaoSocial": "Pessoa Trocada", )"
         R"("ApelidoFantasia": "Trocada", "Email": "trocada@example.org", "Fone": "4830000000", )"
         R"("DataCadastroInclusao": "2026-01-02T03:04:05.000Z", "DataCadastroAlteracao": "2026-01-02T03:04:05.000Z")",
         false},
        {"Endereco", "'" + endereco + "'", R"("Id": "@", )" + enderecoCampos, false},
        {"PessoaEndereco", "'" + enderecoPessoa + "'", R"("Id": "@", )" + enderecoCampos, false},
        {"PessoaSocio", "'" + parte + "'",
         R"("Id": "@", "Pessoa": {"Id": ")" + socio + R"("}, "Socio": {"Id": ")" + pessoa +
             R"("}, "ParticipacaoSocietaria": 10)",
         false},
        {"PessoaCnae", "'" + atividade + "'", R"("Id": "@", "Cnae": {"Id": 9990001}, "Principal": false)",
         false},
        {"ContaBancaria", "'" + conta + "'",
         R"("Id": "@", "TipoContaBancaria": {"Codigo": 99}, "Banco": {"Id": ")" + banco +
             R"("}, "Agencia": "4321", "AgenciaDv": "0", "Conta": "11111", "ContaDv": "9", "PagamentoOperacao": "013")",
         false},
    };

    // What the refused and the failing calls must leave as it was.
    const auto snapshot = [&] {
        std::map<std::string, std::string> counts;
        for (const char* table :
             {"TB_USUARIO", "TB_USUARIO_SOLICITACAO_CADASTRO", "TB_USUARIO_SOLICITACAO_CREDENCIAMENTO",
              "TB_HISTORICO_ACESSO", "TB_EMPRESA_LICENCIADA", "TB_USUARIO_CREDENCIAMENTO", "TB_PERFIL"})
            counts[table] = Valor(*acesso, std::string("SELECT count(*) FROM acesso.") + table);
        auto tenant = h.ConnectAsTenant("demo");
        counts["juxsync"] = Valor(*tenant, "SELECT (SELECT count(*) FROM juxsync.TC_EMPRESA) + "
                                           "(SELECT count(*) FROM juxsync.TB_FUNCIONARIO)");
        for (const char* table :
             {"wox.TB_EXERCICIO", "wox.TB_COMPETENCIA", "wox.TB_ORCAMENTO", "wox.TB_PARAMETRO",
              "wox.TB_CREDOR", "wox.TB_ORGAO_ORCAMENTARIO", "wox.TB_UNIDADE_ORCAMENTARIA",
              "administracao.TB_NIVEL", "administracao.TB_UNIDADE_ADMINISTRATIVA",
              "administracao.TB_RESPONSAVEL", "administracao.TB_TIPO_LEGISLACAO",
              "administracao.TB_LEGISLACAO", "zuv.TB_RECEITA", "zuv.TB_CONVENIO"})
            counts[table] = Valor(*tenant, std::string("SELECT count(*) FROM ") + table);
        for (const char* table :
             {"TI_CIDADE", "TI_BANCO", "TI_CNAE", "TI_TIPO_PODER", "TI_TIPO_CONTA_BANCARIA",
              "TI_TIPO_EMPRESA", "TI_TIPO_ADMINISTRACAO", "TB_PESSOA", "TB_ENDERECO", "TB_PESSOA_ENDERECO",
              "TB_PESSOA_SOCIO", "TB_PESSOA_CNAE", "TB_CONTA_BANCARIA"})
            counts[std::string("comum.") + table] =
                Valor(*tenant,
                      std::string("SELECT count(*) || ':' || coalesce(md5(string_agg(t::text, '|' ORDER BY "
                                  "t::text)), '') FROM comum.") +
                          table + " t");
        auto log = h.Log().Connect();
        counts["log"] = Valor(*log, "SELECT count(*) FROM log.LOG_GERAL");
        return counts;
    };
    const auto before = snapshot();

    int cells = 0, refused = 0;
    for (const auto& row : rows) {
        const auto url = [&](const std::string& AOp) {
            const std::string path = row.Url + row.Stem + "/" + AOp;
            return row.Tenant ? h.TenantUrl("demo", path) : h.GlobalUrl(path);
        };
        const std::string entity =
            R"({"Entity": {"Id": )" + (row.MissingId == guid ? "\"" + guid + "\"" : row.MissingId) + "}}";
        for (int op = 0; op < OpCount; ++op) {
            for (int caller = 0; caller < CallerCount; ++caller) {
                RAnswer expected;
                if (caller == Anonimo)
                    expected = row.LogService ? (op <= Get ? SemLogin : Negada) : NaoAutorizado;
                else if (caller == Expirado)
                    expected = Expirada;
                else
                    expected = row.Answers[op][caller - OutraEmpresa];
                if (expected.Message == "@unknown")
                    expected.Message = "Unknown member \"Desconhecido\" of " + row.Short.substr(1);
                std::string method = "GET", target = url(SOps[op]), body;
                switch (op) {
                case Get:
                    target += "?Id=" + row.MissingId;
                    break;
                case Post:
                    method = "POST";
                    body = R"({"Entity": {"Desconhecido": 1}})";
                    break;
                case Put:
                    method = "PUT";
                    body = entity;
                    break;
                case Patch:
                    method = "PATCH";
                    body = entity;
                    break;
                case Delete:
                    method = "DELETE";
                    target += "?Id=" + row.MissingId;
                    break;
                default:
                    break;
                }
                const auto built = Vantrel::Persistence::ContextDAOsBuilt();
                const auto r = Enviar(method, target, tokens[caller], body);
                const std::string where = row.Stem + "/" + SOps[op] + " by " + SCallers[caller];
                EXPECT_EQ(r.Status, expected.Status) << where << ": " << r.Body;
                // A refused call builds no data service and no DAO (every data service builds its DAO); a
                // served one builds one data service with one DAO.
                if (expected.Status == 401 || expected.Status == 403 ||
                    expected.Message == NaoServido.Message) {
                    EXPECT_EQ(Vantrel::Persistence::ContextDAOsBuilt(), built) << where << " built a DAO";
                    ++refused;
                } else if (expected.Status == 200) {
                    EXPECT_EQ(Vantrel::Persistence::ContextDAOsBuilt() - built, 1u) << where;
                }
                if (!expected.Message.empty()) {
                    EXPECT_EQ(Mensagem(r), expected.Message) << where;
                }
                // The access services refuse a write before its body is read: no body, an empty object and an
                // empty entity get the same refusal.
                if (row.Url == "acesso/" && (op == Post || op == Put || op == Patch) &&
                    (expected.Status == 401 || expected.Status == 403))
                    for (const char* other : {"", "{}", R"({"Entity": {}})"}) {
                        const auto again = Enviar(method, target, tokens[caller], other);
                        EXPECT_EQ(again.Status, expected.Status) << where << " with the body " << other;
                        EXPECT_EQ(Mensagem(again), expected.Message) << where << " with the body " << other;
                    }
                ++cells;
            }
        }
    }
    EXPECT_EQ(cells, static_cast<int>(rows.size()) * OpCount * CallerCount);
    EXPECT_EQ(rows.size(), 35u);
    EXPECT_GT(refused, cells / 2);

    int comum = 0;
    for (const auto& c : conjuntos) {
        const std::string set = h.TenantUrl("demo", "comum/" + c.Stem);
        const std::string chave = c.Key.front() == '\'' ? c.Key.substr(1, c.Key.size() - 2) : c.Key;
        // A new row for Post (its key changed), the named row for the other writes.
        const auto corpo = [&](const std::string& AChave) {
            std::string body = "{" + c.Body + "}";
            body.replace(body.find('@'), 1, AChave);
            return body;
        };
        const std::string nova =
            c.Key.front() == '\'' ? chave.substr(0, chave.size() - 1) + "9" : chave + "9";
        for (int op = 0; op < OpCount; ++op) {
            std::string method = "GET", target = set + "(" + c.Key + ")", body;
            RAnswer granted = Negada;
            switch (op) {
            // The generic entity sets write nothing, whatever a contract grants.
            case List:
                target = set;
                granted = c.Leitura ? Ok : Negada;
                break;
            case Get:
                granted = c.Leitura ? Ok : Negada;
                break;
            case Post:
                method = "POST";
                target = set;
                body = corpo(nova);
                granted = {403, "CreateEntity not implemented"};
                break;
            case Put:
                method = "PUT";
                body = corpo(chave);
                granted = {403, "UpdateEntity not implemented"};
                break;
            case Patch:
                method = "PATCH";
                body = corpo(chave);
                granted = {403, "MergeEntity not implemented"};
                break;
            case Delete:
                method = "DELETE";
                granted = {403, "DeleteEntity not implemented"};
                break;
            default:
                break;
            }
            for (int caller = 0; caller < CallerCount; ++caller) {
                const RAnswer expected = caller == Anonimo        ? NaoAutorizado
                                         : caller == Expirado     ? Expirada
                                         : caller == OutraEmpresa ? NaoCredenciado
                                                                  : granted;
                const auto built = Vantrel::Persistence::ContextDAOsBuilt();
                const auto r = Enviar(method, target, tokens[caller], body);
                const std::string where = "comum/" + c.Stem + " " + SOps[op] + " by " + SCallers[caller];
                EXPECT_EQ(r.Status, expected.Status) << where << ": " << r.Body;
                if (!expected.Message.empty()) {
                    EXPECT_EQ(Mensagem(r), expected.Message) << where;
                }
                if (expected.Status == 401 || expected.Status == 403) {
                    EXPECT_EQ(Vantrel::Persistence::ContextDAOsBuilt(), built) << where << " built a DAO";
                }
                ++comum;
            }
        }
        // The row named is the one the reads return.
        if (c.Leitura) {
            const auto r = Enviar("GET", set + "(" + c.Key + ")", tokens[Comum]);
            EXPECT_NE(r.Body.find("Matriz"), std::string::npos) << c.Stem << ": " << r.Body;
        }
    }
    EXPECT_EQ(comum, 13 * OpCount * CallerCount);
    EXPECT_EQ(snapshot(), before) << "a refused or failing call wrote something";
}

TEST(EntitySetsHttp, AReplacementWhoseCascadeFailsWritesNoneOfItsRows) {
    auto& h = Servidor();
    auto acesso = h.Acesso().Connect();
    const std::string demo =
        Valor(*acesso, "SELECT ID FROM acesso.TB_EMPRESA_LICENCIADA WHERE SLUG = 'demo'");
    const auto admin = Token(demo, "demo", true, false);
    auto r = Enviar("POST", h.GlobalUrl("acesso/Perfil/Post"), admin,
                    R"({"Entity": {"Perfil": "cascata", "Descricao": "Antes", "Administrativo": false, )"
                    R"("Permissoes": [{"Permissao": "a"}]}})");
    ASSERT_EQ(r.Status, 200) << r.Body;
    const std::string id = TJsonValue::Parse(r.Body).Find("Id")->Text();
    const auto stored = [&] {
        return Valor(*acesso,
                     "SELECT p.DESCRICAO || ':' || coalesce((SELECT string_agg(x.PERMISSAO, ',' ORDER BY "
                     "x.PERMISSAO) FROM acesso.TB_PERFIL_PERMISSAO x WHERE x.PERFIL_ID = p.ID), '') "
                     "FROM acesso.TB_PERFIL p WHERE p.ID = '" +
                         id + "'");
    };
    ASSERT_EQ(stored(), "Antes:a");
    const auto put = [&](const std::string& ADescricao, const std::string& APermissoes) {
        return Enviar("PUT", h.GlobalUrl("acesso/Perfil/Put"), admin,
                      R"({"Entity": {"Id": ")" + id + R"(", "Perfil": "cascata", "Descricao": ")" +
                          ADescricao + R"(", "Administrativo": false, "EmpresaLicenciada": {"Id": ")" + demo +
                          R"("}, "Permissoes": [)" + APermissoes + "]}}");
    };

    // The new description, the old permission's removal and the first new permission go with the second new
    // permission, which breaks the unique key of the profile's permissions: none of them stays.
    r = put("Depois", R"({"Permissao": "b"}, {"Permissao": "b"})");
    EXPECT_EQ(r.Status, 409) << r.Body;
    EXPECT_EQ(stored(), "Antes:a");

    // The connection the failed call used serves the next one.
    r = put("Depois", R"({"Permissao": "b"})");
    ASSERT_EQ(r.Status, 200) << r.Body;
    EXPECT_EQ(stored(), "Depois:b");
    r = Enviar("DELETE", h.GlobalUrl("acesso/Perfil/Delete?Id=" + id), admin);
    EXPECT_EQ(r.Status, 204) << r.Body;
}

} // namespace
