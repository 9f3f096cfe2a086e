// Writes through the entity-set contracts over HTTP on the test host: a partial change keeps what it does not
// send, a refused replacement changes nothing, a delete has removed the row before it answers, keys of the
// wrong type are refused; and the container's bindings of the named data services.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include "Acesso.DataService.h"
#include "Administracao.DataService.h"
#include "Platform.Di.Container.h"
#include "Platform.Orm.Manager.h"
#include "Vantrel.Persistence.OperationContext.h"
#include "Suite.Modulos.Testing.h"
#include "Vantrel.XData.Json.h"
#include "Wox.DataService.h"

namespace {

using Suite::Zuv::Testing::Enviar;
using Suite::Zuv::Testing::Mensagem;
using Suite::Zuv::Testing::Servidor;
using Suite::Zuv::Testing::TokenDe;
using Suite::Zuv::Testing::Valor;
using Vantrel::XData::TJsonValue;

std::string Administracao(const std::string& APath) {
    return Servidor().TenantUrl("demo", "administracao/" + APath);
}

std::string IdDe(const Platform::Http::Testing::TClientResponse& AResponse) {
    return TJsonValue::Parse(AResponse.Body).Find("Id")->Text();
}

TEST(EntitySetWritesHttp, PatchKeepsWhatItDoesNotSendAndAFailingPutChangesNothing) {
    auto banco = Servidor().ConnectAsTenant("demo");
    const auto token = TokenDe("demo", "u-writes");
    auto r = Enviar("POST", Administracao("Responsavel/Post"), token,
                    R"({"Entity": {"Nome": "Ana", "Cpf": "11111111111", "Email": "ana@example.org"}})");
    ASSERT_EQ(r.Status, 200) << r.Body;
    const std::string ana = IdDe(r);
    const auto unidade = [&](const std::string& ACodigo, const std::string& ASigla) {
        const auto u = Enviar("POST", Administracao("UnidadeAdministrativa/Post"), token,
                              R"({"Entity": {"Codigo": ")" + ACodigo + R"(", "Descricao": "Unidade )" + ACodigo +
                                  R"(", "Sigla": ")" + ASigla + R"(", "Responsavel": {"Id": ")" + ana + R"("}}})");
        EXPECT_EQ(u.Status, 200) << u.Body;
        return IdDe(u);
    };
    const std::string primeira = unidade("01", "SEFAZ"), segunda = unidade("02", "SEMAD");
    const auto linha = [&](const std::string& AId) {
        return Valor(*banco, "SELECT CODIGO || '|' || DESCRICAO || '|' || SIGLA || '|' || RESPONSAVEL_ID FROM "
                             "administracao.TB_UNIDADE_ADMINISTRATIVA WHERE ID = '" + AId + "'");
    };

    // Only the description is sent: the code, the acronym and the responsible person stay.
    r = Enviar("PATCH", Administracao("UnidadeAdministrativa/Patch"), token,
               R"({"Entity": {"Id": ")" + primeira + R"(", "Descricao": "Secretaria da Fazenda"}})");
    ASSERT_EQ(r.Status, 200) << r.Body;
    EXPECT_EQ(linha(primeira), "01|Secretaria da Fazenda|SEFAZ|" + ana);

    // A replacement whose code another unit holds is refused whole.
    r = Enviar("PUT", Administracao("UnidadeAdministrativa/Put"), token,
               R"({"Entity": {"Id": ")" + segunda + R"(", "Codigo": "01", "Descricao": "Outra", "Sigla": "SEMAD", )"
               R"("Responsavel": {"Id": ")" + ana + R"("}}})");
    EXPECT_EQ(r.Status, 409) << r.Body;
    EXPECT_EQ(linha(segunda), "02|Unidade 02|SEMAD|" + ana);

    // A delete has removed the row when it answers.
    r = Enviar("DELETE", Administracao("UnidadeAdministrativa/Delete?Id=" + segunda), token);
    EXPECT_EQ(r.Status, 204) << r.Body;
    EXPECT_EQ(linha(segunda), "<none>");
    r = Enviar("DELETE", Administracao("UnidadeAdministrativa/Delete?Id=" + segunda), token);
    EXPECT_EQ(r.Status, 400);
    EXPECT_EQ(Mensagem(r), "Entidade TUnidadeAdministrativa de Id " + segunda + " não existe.");
}

TEST(EntitySetWritesHttp, KeysOfTheWrongTypeOrEmptyAreRefused) {
    const auto token = TokenDe("demo", "u-keys");
    struct Case {
        std::string Method, Path;
        int Status;
    };
    for (const auto& c : std::vector<Case>{{"GET", "juxsync/JuxSyncFuncionario/Get?Id=abc", 400},
                                           {"GET", "juxsync/JuxSyncFuncionario/Get?Id=", 400},
                                           {"GET", "juxsync/JuxSyncFuncionario/Get", 400},
                                           // The permission check comes first.
                                           {"DELETE", "juxsync/JuxSyncFuncionario/Delete?Id=abc", 403},
                                           {"GET", "juxsync/JuxSyncFuncionario/Get?Id=999999", 404}}) {
        const auto r = Enviar(c.Method, Servidor().TenantUrl("demo", c.Path), token);
        EXPECT_EQ(r.Status, c.Status) << c.Path << ": " << r.Body;
    }
}

TEST(EntitySetWritesHttp, TheNamedDataServicesAreBoundAtStartAndTheContainerGivesANewOneEachTime) {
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
        Platform::Orm::TObjectManager manager(
            Servidor().Acesso().Connect(),
            std::make_shared<Platform::Orm::TMappingExplorer>(Platform::Orm::TMappingSetup().AddModel("Acesso")));
        Vantrel::Persistence::TRequestOperationContext::TScope scope(manager);
        const auto a = container.Resolve<Suite::Acesso::IPerfilDataService>();
        const auto b = container.Resolve<Suite::Acesso::IPerfilDataService>();
        EXPECT_NE(a.get(), b.get());
        EXPECT_EQ(&a->Manager(), &b->Manager());
    }

    // The history set works through the plain data service, which nothing binds.
    const auto suporte = TokenDe("demo", "u-container", true);
    const auto r = Enviar("GET", Servidor().GlobalUrl("acesso/HistoricoAcesso/List"), suporte);
    EXPECT_EQ(r.Status, 200) << r.Body;
    EXPECT_FALSE(container.IsRegistered<Vantrel::Persistence::IDataService<Suite::Acesso::THistoricoAcesso>>());

    // Concurrent calls on a named set each get their own data service and succeed.
    std::vector<std::thread> threads;
    std::vector<int> status(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            status[i] = Enviar("GET", Servidor().GlobalUrl("acesso/Usuario/List"), suporte).Status;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(std::set<int>(status.begin(), status.end()), std::set<int>{200});
}

} // namespace
