// Writes through the entity-set contracts over HTTP on the test host: a partial change keeps what it does not
// send, a refused replacement changes nothing, a delete has removed the row before it answers, keys of the
// wrong type or empty are refused, a key sent for a generated one is replaced, a write that fails midway
// leaves nothing; and the container's bindings of the named data services.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include "Acesso.DataService.h"
#include "Administracao.DataService.h"
#include "Platform.Di.Container.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Orm.SchemaUpdate.h"
#include "Vantrel.XData.Reflection.h"
#include "Vantrel.Persistence.OperationContext.h"
#include "Suite.Modulos.Testing.h"
#include "Vantrel.XData.Json.h"
#include "Wox.DataService.h"

namespace {

using Suite::Zuv::Testing::Enviar;
using Suite::Zuv::Testing::Executar;
using Suite::Zuv::Testing::Mensagem;
using Suite::Zuv::Testing::Servidor;
using Suite::Zuv::Testing::TokenDe;
using Suite::Zuv::Testing::TokenDeAdministrador;
using Suite::Zuv::Testing::Valor;
using Vantrel::XData::TJsonValue;

// The tenant is fixed to "demo", so rows written through these addresses can be read back on a
// connection from ConnectAsTenant("demo").
std::string Wox(const std::string& APath) {
    return Servidor().TenantUrl("demo", "wox/" + APath);
}

// Reads "Id" at the top level of the answer, not under "Entity" as in the request. The result of
// Find is used unchecked, so the body must be a JSON object that has the member.
std::string IdDe(const Platform::Http::Testing::TClientResponse& AResponse) {
    return TJsonValue::Parse(AResponse.Body).Find("Id")->Text();
}

// An empty entity posted to every entity set that any module routes is refused with a client error and stores
// nothing, for support staff and for the tenant's administrator alike.
TEST(EntitySetWritesHttp, AnEmptyEntityIsRefusedByEverySetOfEveryModule) {
    auto& h = Servidor();
    // The loop below also counts rows in the tables of the Zuv sets, so the tenant's database gets
    // that model's schema update before the first count.
    Platform::Orm::TDatabaseManager(h.ConnectAsTenant("demo"), Platform::Orm::TMappingExplorer::Get("Zuv"))
        .UpdateDatabase();
    // Model picks the contracts, the mapping and the database to count in; Path is the address
    // prefix and ends in a slash, since the set's stem is appended directly. Global leaves the
    // tenant out of the address.
    struct RModulo {
        std::string Model, Path;
        bool Global;
    };
    // The path cannot be derived from the model: Legislacao is reached under "ligislacao/". A
    // module added to the suite needs a row here, while a set added to a listed module is found
    // through the registry.
    const std::vector<RModulo> modulos = {{"Acesso", "acesso/", true},
                                          {"LogService", "logservice/", true},
                                          {"JuxSync", "juxsync/", false},
                                          {"Zuv", "zuv/", false},
                                          {"Wox", "wox/", false},
                                          {"Administracao", "administracao/", false},
                                          {"Compras", "compras/", false},
                                          {"Legislacao", "ligislacao/", false},
                                          {"Kuz", "kuz/", false},
                                          {"Quv", "quv/", false},
                                          {"Protocolo", "protocolo/", false},
                                          {"Censo", "censo/", false},
                                          {"Comum", "comum/", false},
                                          {"Log", "log/", false}};
    const std::vector<std::pair<std::string, std::string>> tokens = {
        {"support", TokenDe("demo", "u-vazio", true)},
        {"tenant admin", TokenDeAdministrador("demo", "u-vazio")}};
    auto acesso = h.Acesso().Connect();
    auto tenant = h.ConnectAsTenant("demo");
    auto log = h.Log().Connect();
    int sets = 0;
    for (const auto& m : modulos) {
        // Has to agree with the Global column: the two global modules are counted in databases of
        // their own, the others in the tenant's. A global module added without a branch here would
        // be counted in the tenant's database.
        auto& banco = m.Model == "Acesso" ? *acesso : m.Model == "LogService" ? *log : *tenant;
        for (const auto& contract : Vantrel::XData::TServiceContractRegistry::ForModel(m.Model)) {
            // A contract may be registered without operations, and a set may offer reads without
            // "Post"; neither has an address to post to, so both are skipped.
            const bool posts = std::any_of(contract->Operations.begin(), contract->Operations.end(),
                                           [](const auto& op) { return op.Name == "Post"; });
            // An entity type of void marks a contract with no entity behind it, hence no class map
            // and no table to count.
            if (contract->Entity == std::type_index(typeid(void)) || !posts)
                continue;
            // The table name comes from the mapping, so the count looks where the set itself would
            // store. A missing map ends the whole test here, because the pointer is used on the
            // next step.
            const auto* map = Platform::Orm::TMappingExplorer::Get(m.Model)->FindClassMap(contract->Entity);
            ASSERT_TRUE(map) << contract->Name;
            const std::string table = map->QualifiedTable();
            const auto count = [&] {
                return Valor(banco, "SELECT CASE WHEN to_regclass('" + table +
                                        "') IS NULL THEN -1 ELSE (SELECT "
                                        "count(*) FROM (SELECT 1 FROM " +
                                        table + " LIMIT 1000000) t) END");
            };
            // Taken once before both tokens post and compared once after them, so a stored row is
            // reported for the set and not for the token that caused it.
            const std::string before = count();
            const std::string stem = contract->Stem();
            const std::string url = m.Global ? h.GlobalUrl(m.Path + stem + "/Post")
                                             : h.TenantUrl("demo", m.Path + stem + "/Post");
            for (const auto& [who, token] : tokens) {
                const auto r = Enviar("POST", url, token, R"({"Entity": {}})");
                // Both answers count as a refusal: 403 when the token lacks the permission, 400
                // when the request gets past that check and the entity itself is rejected. Which
                // one comes depends on the set and the token.
                EXPECT_TRUE(r.Status == 400 || r.Status == 403)
                    << stem << " by " << who << ": " << r.Status << " " << r.Body;
            }
            EXPECT_EQ(count(), before) << stem << " stored an empty entity";
            ++sets;
        }
    }
    // Without this floor the test would pass with an empty registry, since the loops would then
    // check nothing. It counts sets, not requests: a set posted to with both tokens adds one.
    EXPECT_GT(sets, 15);
    // The two sets that stored empty rows name the member they lack; a posted user's password is a digest.
    const auto usuario = Enviar("POST", h.GlobalUrl("acesso/Usuario/Post"), TokenDe("demo", "u-vazio", true),
                                R"({"Entity": {}})");
    // Comparing the message shows more than the status does: a permission refusal is worded
    // differently, so this text proves that the request reached the check of the entity's members.
    EXPECT_EQ(Mensagem(usuario), "Member \"Usuario\" of Usuario is required");
    const auto perfil = Enviar("POST", h.GlobalUrl("acesso/Perfil/Post"),
                               TokenDeAdministrador("demo", "u-vazio"), R"({"Entity": {}})");
    EXPECT_EQ(Mensagem(perfil), "Member \"Perfil\" of Perfil is required");
    // A fragment without braces or a trailing comma, to which both posts below append "Senha". As
    // the other members are identical, the password alone decides between the refusal and the
    // acceptance.
    const std::string campos =
        R"("Usuario": "vazio.digesto", "Nome": "Sem Digesto", "Ativo": true, "Suporte": false, )"
        R"("PodeAlterarSenha": true, "SenhaDescartavel": false)";
    const auto clara = Enviar("POST", h.GlobalUrl("acesso/Usuario/Post"), TokenDe("demo", "u-vazio", true),
                              "{\"Entity\": {" + campos + R"(, "Senha": "segredo123"}})");
    EXPECT_EQ(clara.Status, 400) << clara.Body;
    EXPECT_EQ(Mensagem(clara), "Member \"Senha\" of Usuario must be a password digest");
    // Sixty-four letters "a" are accepted as a digest where the ten characters of "segredo123"
    // were not.
    const std::string digesto(64, 'a');
    const auto aceita = Enviar("POST", h.GlobalUrl("acesso/Usuario/Post"), TokenDe("demo", "u-vazio", true),
                               "{\"Entity\": {" + campos + R"(, "Senha": ")" + digesto + "\"}}");
    EXPECT_EQ(aceita.Status, 200) << aceita.Body;
    // Read from the table and not from the answer: the digest is stored exactly as sent, not
    // digested a second time.
    EXPECT_EQ(Valor(*acesso, "SELECT SENHA FROM acesso.TB_USUARIO WHERE USUARIO = 'vazio.digesto'"), digesto);
    // An invitation names the person.
    const auto convite = Enviar("POST", h.GlobalUrl("acesso/UsuarioSolicitacaoCredenciamento/Post"),
                                TokenDeAdministrador("demo", "u-vazio"), R"({"Entity": {"Nome": "Alguém"}})");
    EXPECT_EQ(convite.Status, 400) << convite.Body;
    EXPECT_EQ(Mensagem(convite), "Member \"Usuario\" of UsuarioSolicitacaoCredenciamento is required");
}

TEST(EntitySetWritesHttp, PatchKeepsWhatItDoesNotSendAndAFailingPutChangesNothing) {
    auto banco = Servidor().ConnectAsTenant("demo");
    const auto token = TokenDe("demo", "u-writes");
    const std::string exercicio = "00000000-0000-4000-8000-0000000020e1";
    // The year goes in by SQL before the organs are posted, because both refer to it by id.
    // Sharing one year is also what lets the replacement further down collide on the code.
    Executar(*banco,
             "INSERT INTO wox.TB_EXERCICIO (ID, ANO, ENCERRADO) VALUES ('" + exercicio + "', 2031, false)");
    // The budget organs of one fiscal year: the code is unique within the year.
    const auto orgao = [&](const std::string& ACodigo, const std::string& ACnpj) {
        // The entity type and the year are sent as objects holding just their key, which is enough
        // to set the reference columns that linha reads back.
        const auto o = Enviar("POST", Wox("OrgaoOrcamentario/Post"), token,
                              R"({"Entity": {"Codigo": ")" + ACodigo + R"(", "Cnpj": ")" + ACnpj +
                                  R"(", "Titulo": "Órgão )" + ACodigo +
                                  R"(", "TipoEntidade": {"Codigo": 2}, )"
                                  R"("Exercicio": {"Id": ")" +
                                  exercicio + R"("}}})");
        EXPECT_EQ(o.Status, 200) << o.Body;
        return IdDe(o);
    };
    const std::string primeiro = orgao("01", "11111111000101"), segundo = orgao("02", "22222222000102");
    const auto linha = [&](const std::string& AId) {
        // Joins the five columns into one comparable text, such as "01|11111111000101|Órgão 01|2|"
        // and the year's id. In SQL a null operand makes the whole concatenation null, so a column
        // cleared by a write cannot go unnoticed.
        return Valor(*banco,
                     "SELECT CODIGO || '|' || CNPJ || '|' || TITULO || '|' || TIPO_ENTIDADE_CODIGO || '|' || "
                     "EXERCICIO_ID FROM wox.TB_ORGAO_ORCAMENTARIO WHERE ID = '" +
                         AId + "'");
    };

    // Only the title is sent: the code, the tax number, the entity type and the fiscal year stay.
    auto r = Enviar("PATCH", Wox("OrgaoOrcamentario/Patch"), token,
                    R"({"Entity": {"Id": ")" + primeiro + R"(", "Titulo": "Secretaria da Fazenda"}})");
    ASSERT_EQ(r.Status, 200) << r.Body;
    // Of the five fields just the third differs from what was posted. A patch that treated unsent
    // members as empty would have lost the code, the tax number or the references.
    EXPECT_EQ(linha(primeiro), "01|11111111000101|Secretaria da Fazenda|2|" + exercicio);

    // A replacement whose code another organ of the year holds is refused whole.
    r = Enviar("PUT", Wox("OrgaoOrcamentario/Put"), token,
               R"({"Entity": {"Id": ")" + segundo +
                   R"(", "Codigo": "01", "Cnpj": "33333333000103", "Titulo": "Outro", )"
                   R"("TipoEntidade": {"Codigo": 3}, "Exercicio": {"Id": ")" +
                   exercicio + R"("}}})");
    // The tax number, the title and the entity type sent are all valid changes; the code "01"
    // alone conflicts, with the first organ. Had part of the replacement been kept, the next check
    // would show 33333333000103, "Outro" or 3.
    EXPECT_EQ(r.Status, 409) << r.Body;
    EXPECT_EQ(linha(segundo), "02|22222222000102|Órgão 02|2|" + exercicio);

    // A delete has removed the row when it answers.
    r = Enviar("DELETE", Wox("OrgaoOrcamentario/Delete?Id=" + segundo), token);
    EXPECT_EQ(r.Status, 204) << r.Body;
    EXPECT_EQ(linha(segundo), "<none>");
    r = Enviar("DELETE", Wox("OrgaoOrcamentario/Delete?Id=" + segundo), token);
    // Deleting a row that is already gone is a 400 that names the entity and the id, unlike a Get
    // of an absent key, which answers 404 in the key test below.
    EXPECT_EQ(r.Status, 400);
    EXPECT_EQ(Mensagem(r), "Entidade TOrgaoOrcamentario de Id " + segundo + " não existe.");
}

// Gives the number of profiles, a slash and the number of permissions, as in "5/12". It reveals
// rows added or removed in either table, but not changed contents; a test that needs those must
// read the row itself.
std::string Perfis() {
    auto acesso = Servidor().Acesso().Connect();
    return Valor(*acesso, "SELECT (SELECT count(*) FROM acesso.TB_PERFIL) || '/' || "
                          "(SELECT count(*) FROM acesso.TB_PERFIL_PERMISSAO)");
}

TEST(EntitySetWritesHttp, KeysOfTheWrongTypeOrEmptyAreRefused) {
    const auto token = TokenDe("demo", "u-keys");
    // The profiles grant Delete to the tenant's administrator.
    const auto administrador = TokenDeAdministrador("demo", "u-keys-admin");
    // Forty digits, longer than the 36 characters of an id such as those the tests write. The
    // expected message repeats them in full, so the key must come back uncut.
    const std::string longo(40, '7');
    struct Case {
        std::string Method, Path, Token;
        int Status;
        std::string Message; // empty: not compared
    };
    // The snapshot spans the whole table of cases, because several of them are deletes sent with a
    // token that may delete: a refusal must leave the profiles and their permissions as they were.
    const auto perfis = Perfis();
    // "abc" cannot be a JuxSyncCargo key and gives 400, while 999999 is well formed but absent and
    // gives 404. For a profile delete, an empty, a missing and an unknown id all end in 400, the
    // unknown one with its text in the message.
    for (const auto& c : std::vector<Case>{
             {"GET", "juxsync/JuxSyncCargo/Get?Id=abc", token, 400, ""},
             {"GET", "juxsync/JuxSyncCargo/Get?Id=", token, 400, ""},
             {"GET", "juxsync/JuxSyncCargo/Get", token, 400, ""},
             // The permission check comes first.
             {"DELETE", "juxsync/JuxSyncCargo/Delete?Id=abc", token, 403, "Permissão negada."},
             {"GET", "juxsync/JuxSyncCargo/Get?Id=999999", token, 404, "Registro não localizado"},
             {"DELETE", "acesso/Perfil/Delete?Id=", administrador, 400, ""},
             {"DELETE", "acesso/Perfil/Delete", administrador, 400, ""},
             {"DELETE", "acesso/Perfil/Delete?Id=abc", administrador, 400,
              "Entidade TPerfil de Id abc não existe."},
             {"DELETE", "acesso/Perfil/Delete?Id=" + longo, administrador, 400,
              "Entidade TPerfil de Id " + longo + " não existe."}}) {
        const auto url = c.Path.starts_with("acesso/") ? Servidor().GlobalUrl(c.Path)
                                                       : Servidor().TenantUrl("demo", c.Path);
        const auto r = Enviar(c.Method, url, c.Token);
        EXPECT_EQ(r.Status, c.Status) << c.Path << ": " << r.Body;
        if (!c.Message.empty()) {
            EXPECT_EQ(Mensagem(r), c.Message) << c.Path;
        }
    }
    EXPECT_EQ(Perfis(), perfis);
}

TEST(EntitySetWritesHttp, AKeySentOnPostForAGeneratedKeyIsReplacedByTheServers) {
    auto acesso = Servidor().Acesso().Connect();
    const auto administrador = TokenDeAdministrador("demo", "u-post-key");
    const std::string enviado = "00000000-0000-4000-8000-0000000000aa";
    // Kept as the text Valor returns and turned into a number for the comparison below: with "4"
    // before the post, "5" is expected after it.
    const auto antes = Valor(*acesso, "SELECT count(*) FROM acesso.TB_PERFIL");
    const auto r =
        Enviar("POST", Servidor().GlobalUrl("acesso/Perfil/Post"), administrador,
               R"({"Entity": {"Id": ")" + enviado +
                   R"(", "Perfil": "chave-enviada", "Descricao": "Chave", "Administrativo": false}})");
    ASSERT_EQ(r.Status, 200) << r.Body;
    const std::string id = IdDe(r);
    // The id in the answer is the one the row was stored under, as the lookups below confirm:
    // nothing is found by the sent id, and the new profile is found by the returned one.
    EXPECT_NE(id, enviado);
    EXPECT_EQ(Valor(*acesso, "SELECT count(*) FROM acesso.TB_PERFIL WHERE ID = '" + enviado + "'"), "0");
    EXPECT_EQ(Valor(*acesso, "SELECT PERFIL FROM acesso.TB_PERFIL WHERE ID = '" + id + "'"), "chave-enviada");
    EXPECT_EQ(Valor(*acesso, "SELECT count(*) FROM acesso.TB_PERFIL"), std::to_string(std::stoi(antes) + 1));
    // Removes the profile again, so that the shared database keeps no trace of this test, and
    // shows that the server's id works as a key.
    EXPECT_EQ(Enviar("DELETE", Servidor().GlobalUrl("acesso/Perfil/Delete?Id=" + id), administrador).Status,
              204);
}

TEST(EntitySetWritesHttp, PostPatchAndDeleteThatFailMidwayLeaveNothingHalfWritten) {
    auto acesso = Servidor().Acesso().Connect();
    const auto administrador = TokenDeAdministrador("demo", "u-rollback");
    const auto global = [](const std::string& APath) {
        return Servidor().GlobalUrl("acesso/Perfil/" + APath);
    };
    // Creates a profile with the single permission "a" through the server itself, giving the later
    // checks a known starting state, such as "Antes:a".
    const auto criar = [&](const std::string& APerfil, const std::string& ADescricao) {
        const auto r = Enviar("POST", global("Post"), administrador,
                              R"({"Entity": {"Perfil": ")" + APerfil + R"(", "Descricao": ")" + ADescricao +
                                  R"(", "Administrativo": false, "Permissoes": [{"Permissao": "a"}]}})");
        EXPECT_EQ(r.Status, 200) << r.Body;
        return IdDe(r);
    };
    // The descriptions matter: "Indelével" is the text the delete trigger below matches, and
    // "Antes" is what must still be there after the failed patch.
    const std::string alterado = criar("falha-patch", "Antes"), excluido = criar("falha-delete", "Indelével");
    // Gives the description, a colon and the sorted permissions, as in "Depois:b". The coalesce is
    // needed because string_agg over no rows is null, which would otherwise wipe out the
    // description as well.
    const auto stored = [&](const std::string& AId) {
        return Valor(*acesso,
                     "SELECT p.DESCRICAO || ':' || coalesce((SELECT string_agg(x.PERMISSAO, ',' ORDER BY "
                     "x.PERMISSAO) FROM acesso.TB_PERFIL_PERMISSAO x WHERE x.PERFIL_ID = p.ID), '') "
                     "FROM acesso.TB_PERFIL p WHERE p.ID = '" +
                         AId + "'");
    };
    // A failure the database raises in the middle of each write: a permission named "falha" cannot be
    // inserted, the profile described "Indelével" cannot be deleted.
    Executar(*acesso, "CREATE FUNCTION acesso.falha_injetada() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                      "RAISE EXCEPTION 'falha injetada'; END $$");
    // The condition is tested per row, so the profile and the permission "b" go in without error
    // and the failure leaves real work to undo.
    Executar(*acesso,
             "CREATE TRIGGER falha_permissao BEFORE INSERT ON acesso.TB_PERFIL_PERMISSAO FOR EACH ROW "
             "WHEN (NEW.PERMISSAO = 'falha') EXECUTE FUNCTION acesso.falha_injetada()");
    Executar(*acesso, "CREATE TRIGGER falha_exclusao BEFORE DELETE ON acesso.TB_PERFIL FOR EACH ROW "
                      "WHEN (OLD.DESCRICAO = 'Indelével') EXECUTE FUNCTION acesso.falha_injetada()");
    // Taken after the two profiles exist and before the first failing write, so the same text must
    // come back after each case.
    const auto perfis = Perfis();
    struct Case {
        std::string What, Method, Path, Body;
    };
    for (
        const auto& c : std::vector<Case>{
            {"a new profile whose second permission fails", "POST", "Post",
             R"({"Entity": {"Perfil": "falha-post", "Descricao": "Nova", "Administrativo": false, )"
             R"("Permissoes": [{"Permissao": "b"}, {"Permissao": "falha"}]}})"},
            {"a change whose new permission fails", "PATCH", "Patch",
             R"({"Entity": {"Id": ")" + alterado +
                 R"(", "Descricao": "Depois", "Permissoes": [{"Permissao": "b"}, {"Permissao": "falha"}]}})"},
            {"a delete whose profile row fails after its permissions", "DELETE", "Delete?Id=" + excluido,
             ""}}) {
        const auto r = Enviar(c.Method, global(c.Path), administrador, c.Body);
        // The database's own text, "falha injetada", must not reach the client: the answer is a
        // 500 with a fixed message.
        EXPECT_EQ(r.Status, 500) << c.What << ": " << r.Body;
        EXPECT_EQ(Mensagem(r), "Internal server error") << c.What;
        // A post that kept its profile would raise the number before the slash; a delete that lost
        // permission "a" before failing on the profile row would lower the one after it.
        EXPECT_EQ(Perfis(), perfis) << c.What;
    }
    EXPECT_EQ(Valor(*acesso, "SELECT count(*) FROM acesso.TB_PERFIL WHERE PERFIL = 'falha-post'"), "0");
    // Counts alone could miss a half-applied patch, so the contents are compared too: neither the
    // description "Depois" nor the permission "b" may have stayed.
    EXPECT_EQ(stored(alterado), "Antes:a");
    EXPECT_EQ(stored(excluido), "Indelével:a");

    // CASCADE also drops the two triggers that depend on the function. This has to come before the
    // clean-up at the end, where the profile described "Indelével" is deleted.
    Executar(*acesso, "DROP FUNCTION acesso.falha_injetada() CASCADE");
    // The connections the failed calls used serve the next ones.
    auto r = Enviar("PATCH", global("Patch"), administrador,
                    R"({"Entity": {"Id": ")" + alterado +
                        R"(", "Descricao": "Depois", "Permissoes": [{"Permissao": "b"}]}})");
    EXPECT_EQ(r.Status, 200) << r.Body;
    // The list sent replaces the stored one: "a" is gone, not merged with "b".
    EXPECT_EQ(stored(alterado), "Depois:b");
    for (const auto& id : {alterado, excluido}) {
        r = Enviar("DELETE", global("Delete?Id=" + id), administrador);
        EXPECT_EQ(r.Status, 204) << r.Body;
    }
}

TEST(EntitySetWritesHttp, TheNamedDataServicesAreBoundAtStartAndTheContainerGivesANewOneEachTime) {
    // Called for its effect: the test host runs in this process, so once it has started, its
    // bindings can be seen in the process-wide container examined below.
    Servidor();
    auto& container = Platform::Di::GlobalContainer();
    EXPECT_TRUE(container.IsRegistered<Suite::Acesso::IUsuarioDataService>());
    EXPECT_TRUE(container.IsRegistered<Suite::Acesso::IUsuarioSolicitacaoCadastroDataService>());
    EXPECT_TRUE(container.IsRegistered<Suite::Acesso::IUsuarioSolicitacaoCredenciamentoDataService>());
    EXPECT_TRUE(container.IsRegistered<Suite::Acesso::IEmpresaLicenciadaDataService>());
    EXPECT_TRUE(container.IsRegistered<Suite::Acesso::IUsuarioCredenciamentoDataService>());
    EXPECT_TRUE(container.IsRegistered<Suite::Acesso::IPerfilDataService>());
    EXPECT_TRUE(container.IsRegistered<Suite::Wox::IExercicioDataService>());
    EXPECT_TRUE(container.IsRegistered<Suite::Administracao::INivelDataService>());
    // The preference service makes its data service per call; nothing binds it.
    EXPECT_FALSE(container.IsRegistered<Suite::Wox::IUsuarioPreferenciaDataService>());
    {
        // Resolved as a request resolves them, on its manager.
        Platform::Orm::TObjectManager manager(Servidor().Acesso().Connect(),
                                              std::make_shared<Platform::Orm::TMappingExplorer>(
                                                  Platform::Orm::TMappingSetup().AddModel("Acesso")));
        // The data service takes its manager from the current scope, and resolving it outside one
        // throws. Declared after the manager, the scope ends first and so does not outlive what it
        // refers to.
        Vantrel::Persistence::TRequestOperationContext::TScope scope(manager);
        const auto a = container.Resolve<Suite::Acesso::IPerfilDataService>();
        const auto b = container.Resolve<Suite::Acesso::IPerfilDataService>();
        // Two resolves give two objects, yet both work on the scope's manager: the container
        // binding creates instances, and the request decides which connection they use.
        EXPECT_NE(a.get(), b.get());
        EXPECT_EQ(&a->Manager(), &b->Manager());
    }

    // The history set works through the plain data service, which nothing binds.
    const auto suporte = TokenDe("demo", "u-container", true);
    // The call comes before the check that nothing is bound, so a binding made on demand while
    // serving it would be caught.
    const auto r = Enviar("GET", Servidor().GlobalUrl("acesso/HistoricoAcesso/List"), suporte);
    EXPECT_EQ(r.Status, 200) << r.Body;
    EXPECT_FALSE(
        container.IsRegistered<Vantrel::Persistence::IDataService<Suite::Acesso::THistoricoAcesso>>());

    // Concurrent calls on a named set each get their own data service and succeed.
    std::vector<std::thread> threads;
    // Sized before the threads start, so that each one writes its own element without a lock and
    // no element moves. The values are read after the joins.
    std::vector<int> status(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            status[i] = Enviar("GET", Servidor().GlobalUrl("acesso/Usuario/List"), suporte).Status;
        });
    for (auto& t : threads)
        t.join();
    // The set folds equal answers together, so eight successes leave the single value 200, and a
    // failure shows which other statuses occurred.
    EXPECT_EQ(std::set<int>(status.begin(), status.end()), std::set<int>{200});
}

} // namespace
