// The access module's REST services over HTTP: the role rules of each (support staff, the token tenant's
// administrator, any user), profiles of another tenant left alone, invitations and join requests, and answers
// that never carry a password, a digest or a token.
#include <gtest/gtest.h>

#include <tuple>

#include "Acesso.Notificacao.h"
#include "Acesso.TokenUtils.h"
#include "AcessoTestSupport.h"
#include "Vantrel.XData.Jwt.h"

namespace {

using namespace AcessoTest;
using Vantrel::XData::TJsonValue;

// The people of the tests: support staff, an administrator of each tenant and a plain user of "demo".
struct TPessoas {
    // The order matters: tenants and users come first, then credentials and profiles, and the
    // logins last, because a token names the tenant it was issued for. A credential added later
    // would not show in these tokens.
    explicit TPessoas(TServidor& s) {
        auto c = s.Cadastro();
        Demo = s.Empresa("demo");
        Outra = s.Empresa("outra");
        // The last argument makes this user support staff. It gets no credential in a tenant, so
        // its token stands for support rights alone and the administrator rules must refuse it.
        c.Usuario("suporte1", "suporte@example.org", TSenhaUtils::Digerir("segredo1"), true);
        auto admDemo = c.Usuario("admdemo", "admdemo@example.org", TSenhaUtils::Digerir("segredo1"));
        auto admOutra = c.Usuario("admoutra", "admoutra@example.org", TSenhaUtils::Digerir("segredo1"));
        auto comum = c.Usuario("comum1", "comum@example.org", TSenhaUtils::Digerir("segredo1"));
        // The first flag after the tenant separates the two administrators from comum1, which gets
        // false there. Each person belongs to a single tenant, so the login has no choice to make.
        c.Credenciar(admDemo, Demo, true, true, 2);
        // The id of the other administrator's credential is kept for the requests that try to read
        // or write across tenants.
        CredencialOutra = c.Credenciar(admOutra, Outra, true, true, 2)->Id();
        c.Credenciar(comum, Demo, false, true, 2);
        PerfilDemo = Perfil(c, "ADM", Demo);
        PerfilOutra = Perfil(c, "ADM", Outra);
        Suporte = s.Login("suporte1", "segredo1");
        AdmDemo = s.Login("admdemo", "segredo1");
        AdmOutra = s.Login("admoutra", "segredo1");
        Comum = s.Login("comum1", "segredo1");
    }
    // Saves a profile directly through the manager, past the services and their rules, and returns
    // its id. Both tenants get one called "ADM", so a mix-up between them shows in the tenant and
    // not in the name.
    static std::string Perfil(TCadastro& c, const std::string& ANome,
                              const std::shared_ptr<TEmpresaLicenciada>& AEmpresa) {
        auto p = std::make_shared<TPerfil>();
        p->SetPerfil(ANome);
        p->SetDescricao("Perfil " + ANome + " de " + AEmpresa->Slug());
        p->SetEmpresaLicenciada(AEmpresa);
        // The save runs inside the transaction that Commit opens around the function, so the row
        // is visible to the server's requests once this line is done.
        c.Commit([&] { c.Manager().Save(p); });
        return p->Id();
    }
    std::shared_ptr<TEmpresaLicenciada> Demo, Outra;
    std::string PerfilDemo, PerfilOutra, CredencialOutra;
    // The login tokens of the four people. A request passes one of them to say who is calling.
    std::string Suporte, AdmDemo, AdmOutra, Comum;
};

TEST(AcessoServicesHttp, EachServiceChecksItsRolesBeforeTheInheritedOperation) {
    TServidor s;
    TPessoas p(s);
    auto& h = *s.Host;
    const auto url = [&](const std::string& APath) { return h.GlobalUrl("acesso/" + APath); };
    // The body names the other tenant's profile but claims that it belongs to "demo", the tenant
    // of the token. The check of the tenant in the body therefore passes, and the 403 has to come
    // from the owner of the stored row.
    const std::string perfilOutra =
        R"({"Entity":{"Id":")" + p.PerfilOutra +
        R"(","Perfil":"TROCADO","Descricao":"x","Administrativo":true,"EmpresaLicenciada":{"Id":")" +
        p.Demo->Id() + R"("}}})";
    // The requests run in order against one server, so what a case writes stays for the later ones
    // and for the checks after the loop: the new name of comum1 is read back there.
    struct Case {
        std::string What, Method, Path, Body, Token;
        int Status;
        std::string Contains; // in the body (or the error message)
    };
    // Reading and writing across tenants answer differently: Get of the other tenant's profile
    // gives 204, as if it did not exist, while Put, Patch and Delete give 403. A tenant in the
    // body that differs from the token's gives 400 on Put, but Post overrides it with the token's
    // tenant.
    for (
        const auto& c : std::vector<Case>{
            {"users are for support staff", "GET", "Usuario/List", "", p.AdmDemo, 403, "Permissão negada."},
            {"support staff list users", "GET", "Usuario/List", "", p.Suporte, 200, "\"admdemo\""},
            {"a user by e-mail", "POST", "Usuario/FindByEmail", R"({"Email":"COMUM@example.org"})", p.Suporte,
             200, "\"comum1\""},
            {"an unknown e-mail", "POST", "Usuario/FindByEmail", R"({"Email":"x@example.org"})", p.Suporte,
             400, "Usuário não encontrado."},
            {"by e-mail only for support", "POST", "Usuario/FindByEmail", R"({"Email":"comum@example.org"})",
             p.Comum, 403, "Permissão negada."},
            {"support staff are no administrators", "GET", "Perfil/List", "", p.Suporte, 403,
             "Permissão negada."},
            {"an administrator lists the tenant's profiles", "GET", "Perfil/List", "", p.AdmDemo, 200,
             p.PerfilDemo},
            {"another tenant's profile is not there", "GET", "Perfil/Get?Id=" + p.PerfilOutra, "", p.AdmDemo,
             204, ""},
            {"a plain user has no profiles", "GET", "Perfil/List", "", p.Comum, 403, "Permissão negada."},
            {"a profile without a tenant", "PUT", "Perfil/Put",
             R"({"Entity":{"Id":")" + p.PerfilDemo +
                 R"(","Perfil":"ADM","Descricao":"x","Administrativo":true}})",
             p.AdmDemo, 400, "Empresa não informada na entidade."},
            {"a profile of the other tenant's token", "PUT", "Perfil/Put",
             R"({"Entity":{"Id":")" + p.PerfilDemo +
                 R"(","Perfil":"ADM","Descricao":"x","Administrativo":true,"EmpresaLicenciada":{"Id":")" +
                 p.Outra->Id() + R"("}}})",
             p.AdmDemo, 400, "Empresa do token diferente da informada na entidade."},
            {"another tenant's profile by Put", "PUT", "Perfil/Put", perfilOutra, p.AdmDemo, 403,
             "Permissão negada."},
            {"another tenant's profile by Patch", "PATCH", "Perfil/Patch", perfilOutra, p.AdmDemo, 403,
             "Permissão negada."},
            {"another tenant's profile by Delete", "DELETE", "Perfil/Delete?Id=" + p.PerfilOutra, "",
             p.AdmDemo, 403, "Permissão negada."},
            {"a new profile takes the token's tenant", "POST", "Perfil/Post",
             R"({"Entity":{"Perfil":"NOVO","Descricao":"Novo","Administrativo":false,"EmpresaLicenciada":{"Id":")" +
                 p.Outra->Id() + R"("}}})",
             p.AdmDemo, 200, p.Demo->Id()},
            {"the catalogues for a plain user", "GET", "Perfil/Permissoes", "", p.Comum, 403,
             "Permissão negada."},
            {"the catalogues under one root", "GET", "Perfil/Permissoes", "", p.AdmDemo, 200,
             R"({"Permissao":"","Descricao":"","Selecionado":false,"Permissoes":[{"Permissao":"acesso","Descricao":"Central do Usuário")"},
            {"the catalogues for support staff", "GET", "Perfil/Permissoes", "", p.Suporte, 200,
             R"("Permissao":"zuv")"},
            {"credentials are never posted", "POST", "UsuarioCredenciamento/Post",
             R"({"Entity":{"Ativo":true,"Administrador":true}})", p.AdmDemo, 403, "Permissão negada."},
            {"nor put", "PUT", "UsuarioCredenciamento/Put",
             R"({"Entity":{"Id":")" + p.CredencialOutra + R"("}})", p.AdmOutra, 403, "Permissão negada."},
            {"the tenant's credentials", "GET", "UsuarioCredenciamento/List", "", p.Comum, 403,
             "Permissão negada."},
            {"another tenant's credential", "GET", "UsuarioCredenciamento/Get?Id=" + p.CredencialOutra, "",
             p.AdmDemo, 400, "Credenciamento não localizado"},
            {"one's own credentials", "GET", "UsuarioCredenciamento/MeusCredenciamentos", "", p.Comum, 200,
             p.Demo->Id()},
            {"a tenant by a plain user", "GET", "EmpresaLicenciada/Get?Id=" + p.Demo->Id(), "", p.Comum, 403,
             "Permissão negada."},
            {"another tenant by its administrator", "GET", "EmpresaLicenciada/Get?Id=" + p.Outra->Id(), "",
             p.AdmDemo, 403, "Permissão negada."},
            {"the own tenant by its administrator", "GET", "EmpresaLicenciada/Get?Id=" + p.Demo->Id(), "",
             p.AdmDemo, 200, "\"Slug\":\"demo\""},
            {"any tenant for support staff", "GET", "EmpresaLicenciada/Get?Id=" + p.Outra->Id(), "",
             p.Suporte, 200, "\"Slug\":\"outra\""},
            {"the history for a plain user", "GET", "HistoricoAcesso/List", "", p.Comum, 403,
             "Permissão negada"},
            {"sign-up requests for support only", "GET", "UsuarioSolicitacaoCadastro/List", "", p.AdmDemo,
             403, "Permissão negada."},
            {"sign-up requests for support staff", "GET", "UsuarioSolicitacaoCadastro/List", "", p.Suporte,
             200, R"({"value":[)"},
            {"one's own account", "GET", "MinhaConta/MinhaConta", "", p.Comum, 200, R"("Usuario":"comum1")"},
            {"a name is needed", "POST", "MinhaConta/AlterarNome", R"({"Nome":""})", p.Comum, 400,
             "Informe o nome do usuário"},
            {"a new name", "POST", "MinhaConta/AlterarNome", R"({"Nome":"Comum Renomeado"})", p.Comum, 204,
             ""},
            {"a plain user's join request without a tenant", "POST", "UsuarioSolicitacaoCredenciamento/Post",
             R"({"Entity":{"Usuario":"x","Nome":"x","Email":"x@example.org"}})", p.Comum, 400,
             "EmpresaLicenciada não informada na solicitação."},
            {"a join request for the token's tenant", "POST", "UsuarioSolicitacaoCredenciamento/Post",
             R"({"Entity":{"EmpresaLicenciada":{"Id":")" + p.Demo->Id() + R"("}}})", p.Comum, 400,
             "Empresa já credenciada."}}) {
        const auto r = s.Enviar(c.Method, url(c.Path), c.Body, c.Token);
        EXPECT_EQ(r.Status, c.Status) << c.What << ": " << r.Body;
        // A failed answer is searched in its error message and a successful one in the raw body.
        // An empty text is found at position 0 of anything, so cases such as the 204 ones check
        // the status alone.
        EXPECT_NE((r.Status >= 400 ? Erro(r) : r.Body).find(c.Contains), std::string::npos)
            << c.What << ": " << r.Body;
        // A refusal must match in full, so that it cannot carry a further detail about what was
        // refused.
        if (c.Status == 403) {
            EXPECT_EQ(Erro(r), c.Contains) << c.What;
        }
        // The quotes make the search look for whole member names: "PodeAlterarSenha" ends in Senha
        // but does not contain "Senha" with its opening quote. The digest prefix is searched
        // without quotes, as it could stand inside any value.
        for (const char* secret : {"\"Senha\"", "\"Codigo\"", "\"Token\"", "pbkdf2-sha256"})
            EXPECT_EQ(r.Body.find(secret), std::string::npos) << c.What << ": " << r.Body;
    }
    // The other tenant's profile is as it was.
    EXPECT_EQ(Scalar(s.Banco(),
                     "SELECT PERFIL || ' ' || EMPRESA_LICENCIADA_ID FROM acesso.TB_PERFIL WHERE ID = :ID",
                     {{"ID", TValue(p.PerfilOutra)}}),
              "ADM " + p.Outra->Id());
    // The rename request carried no id, so the account it changed can only have been taken from
    // the token.
    EXPECT_EQ(Scalar(s.Banco(), "SELECT NOME FROM acesso.TB_USUARIO WHERE USUARIO = 'comum1'"),
              "Comum Renomeado");

    // What each caller sees of the tenants: everything, the own tenant, or three members of each.
    auto r = s.Enviar("GET", url("EmpresaLicenciada/List"), {}, p.Comum);
    ASSERT_EQ(r.Status, 200) << r.Body;
    const auto lista = Itens(r.Body);
    // A plain user sees both tenants, not just its own, which is what someone needs to choose
    // where to ask to join. In exchange each row is cut to three members.
    EXPECT_EQ(lista.size(), 2u);
    for (const auto& e : lista) {
        // The count is asserted before the members are indexed, so a shorter row ends the test
        // instead of reading past the end.
        ASSERT_EQ(e.Members().size(), 3u) << e.ToString();
        EXPECT_EQ(e.Members()[0].first, "Id");
        EXPECT_EQ(e.Members()[1].first, "Cnpj");
        EXPECT_EQ(e.Members()[2].first, "RazaoSocial");
    }
    r = s.Enviar("GET", url("EmpresaLicenciada/List"), {}, p.AdmDemo);
    EXPECT_EQ(Itens(r.Body).size(), 1u) << r.Body;
    EXPECT_NE(r.Body.find("\"Slug\":\"demo\""), std::string::npos);
    r = s.Enviar("GET", url("EmpresaLicenciada/List"), {}, p.Suporte);
    EXPECT_EQ(Itens(r.Body).size(), 2u) << r.Body;
    // An administrator's history is the tenant's; the rows name no token.
    r = s.Enviar("GET", url("HistoricoAcesso/List"), {}, p.AdmDemo);
    ASSERT_EQ(r.Status, 200) << r.Body;
    for (const auto& row : Itens(r.Body))
        EXPECT_EQ(Membro(row.ToString(), {"EmpresaLicenciada", "Id"}).Text(), p.Demo->Id());
    // The text after the last dot is the token's signature, which belongs to this token alone. Its
    // absence from the body shows that no row carries the token of the caller.
    EXPECT_EQ(r.Body.find(p.AdmDemo.substr(p.AdmDemo.rfind('.') + 1)), std::string::npos);

    // Support staff change a user without its password: the stored one stays; a password in the clear is
    // refused.
    const std::string id = Scalar(s.Banco(), "SELECT ID FROM acesso.TB_USUARIO WHERE USUARIO = 'comum1'");
    // The stored digest is read before the changes, so the test can compare it with the value left
    // by a Put and a Patch that do not mention the password.
    const std::string antes =
        Scalar(s.Banco(), "SELECT SENHA FROM acesso.TB_USUARIO WHERE ID = :ID", {{"ID", TValue(id)}});
    // The JSON is left open on purpose: the requests below close it with "}}" or first add a
    // "Senha" member.
    const std::string usuario =
        R"({"Entity":{"Id":")" + id +
        R"(","Usuario":"comum1","Nome":"Comum","Ativo":true,"Suporte":false,"PodeAlterarSenha":true,"SenhaDescartavel":false)";
    // Put normally replaces the whole entity, so a missing password could blank the column. Here
    // it must count as "not given" and leave the digest alone, just as in the Patch.
    r = s.Enviar("PUT", url("Usuario/Put"), usuario + "}}", p.Suporte);
    EXPECT_EQ(r.Status, 200) << r.Body;
    r = s.Enviar("PATCH", url("Usuario/Patch"), usuario + "}}", p.Suporte);
    EXPECT_EQ(r.Status, 200) << r.Body;
    EXPECT_EQ(Scalar(s.Banco(), "SELECT SENHA FROM acesso.TB_USUARIO WHERE ID = :ID", {{"ID", TValue(id)}}),
              antes);
    // The same body with one more member fails, so the refusal is about the password's form and
    // not about the user. The message has to name the member.
    r = s.Enviar("PUT", url("Usuario/Put"), usuario + R"(,"Senha":"emclaro123"}})", p.Suporte);
    EXPECT_EQ(r.Status, 400) << r.Body;
    EXPECT_NE(Erro(r).find("\"Senha\""), std::string::npos);
    // The old password still opens the account, which shows that neither the accepted changes nor
    // the refused one touched it.
    EXPECT_FALSE(s.Login("comum1", "segredo1").empty());

    // Nor may they give a user a name or an e-mail that another account holds in another letter case: a login
    // by it would name two accounts and reach neither. A user keeps its own name in another case.
    struct Caso {
        // These cases all run as support staff, so they need no token. An empty message means that
        // only the status is checked.
        const char* What;
        std::string Method, Path, Body;
        int Status;
        const char* Message;
    };
    // The text stops right after the name's colon, and each case supplies the value and the
    // closing braces: adding "COMUM1" in quotes and "}}" completes the entity. The password is a
    // proper digest, so it cannot be the reason for a refusal.
    const std::string novo =
        R"({"Entity":{"Nome":"Novo","Ativo":true,"Suporte":false,"PodeAlterarSenha":true,"SenhaDescartavel":false,"Senha":")" +
        TSenhaUtils::Digerir("segredo1") + R"(","Usuario":)";
    for (
        const auto& c : std::vector<Caso>{
            {"a new user by another's name", "POST", "Usuario/Post", novo + R"("COMUM1"}})", 400,
             "Usuário já cadastrado."},
            {"a new user with another's e-mail", "POST", "Usuario/Post",
             novo + R"("novo1","Emails":[{"Email":"Comum@Example.org","Principal":true}]}})", 400,
             "Email já cadastrado."},
            {"a user renamed to another's name", "PUT", "Usuario/Put",
             R"({"Entity":{"Id":")" + id +
                 R"(","Usuario":"AdmDemo","Nome":"Comum","Ativo":true,"Suporte":false,"PodeAlterarSenha":true,"SenhaDescartavel":false}})",
             400, "Usuário já cadastrado."},
            {"the same rename as a patch", "PATCH", "Usuario/Patch",
             R"({"Entity":{"Id":")" + id + R"(","Usuario":"ADMDEMO"}})", 400, "Usuário já cadastrado."},
            {"a user keeps its own name in another case", "PATCH", "Usuario/Patch",
             R"({"Entity":{"Id":")" + id + R"(","Usuario":"comum1"}})", 200, ""}}) {
        r = s.Enviar(c.Method, url(c.Path), c.Body, p.Suporte);
        EXPECT_EQ(r.Status, c.Status) << c.What << ": " << r.Body;
        // Tests the first character: an empty string starts with its terminator and skips the
        // check.
        if (*c.Message) {
            EXPECT_NE(Erro(r).find(c.Message), std::string::npos) << c.What << ": " << r.Body;
        }
    }
    // Counting in lower case finds a duplicate in any spelling. Two rows mean that comum1 and
    // admdemo exist once each, so neither the refused inserts nor the renames left a trace.
    EXPECT_EQ(Scalar(s.Banco(),
                     "SELECT COUNT(*) FROM acesso.TB_USUARIO WHERE LOWER(USUARIO) IN ('comum1', 'admdemo')"),
              "2");
    EXPECT_FALSE(s.Login("comum1", "segredo1").empty());
}

// Every write and every role-ruled operation refuses a caller without the right before it reads the request:
// no body, an empty object, an empty entity, text that is no JSON and a body that the right caller could
// store all get the same 403, so a refused caller learns nothing of what the entity holds, and nothing is
// written.
TEST(AcessoServicesHttp, EveryRefusedCallerIsRefusedBeforeTheBodyIsRead) {
    TServidor s;
    TPessoas p(s);
    auto& h = *s.Host;
    const std::string comumId =
        Scalar(s.Banco(), "SELECT ID FROM acesso.TB_USUARIO WHERE USUARIO = 'comum1'");
    // Gives a bare member without outer braces, to be spliced into an entity after a comma.
    const auto empresa = [](const std::shared_ptr<TEmpresaLicenciada>& AEmpresa) {
        return R"("EmpresaLicenciada":{"Id":")" + AEmpresa->Id() + R"("})";
    };
    // If it were stored, this body would rename comum1, change its password and make it support
    // staff. The checks at the end look for the name and the password.
    const std::string usuario =
        R"({"Entity":{"Id":")" + comumId + R"(","Usuario":"comum1","Nome":"Trocado","Senha":")" +
        TSenhaUtils::Digerir("outra-senha1") +
        R"(","Ativo":true,"Suporte":true,"PodeAlterarSenha":true,"SenhaDescartavel":false}})";
    // Complete and within the tenant "demo", so its administrator could store it. Only the caller
    // makes it fail, which is the point of trying it with the others.
    const std::string perfil = R"({"Entity":{"Id":")" + p.PerfilDemo +
                               R"(","Perfil":"TROCADO","Descricao":"x","Administrativo":true,)" +
                               empresa(p.Demo) + "}}";
    const std::string credencial = R"({"Entity":{"Id":")" + p.CredencialOutra +
                                   R"(","Ativo":true,"Administrador":true,)" + R"("Usuario":{"Id":")" +
                                   comumId + R"("},)" + empresa(p.Outra) + "}}";
    const std::string cadastro =
        R"({"Entity":{"Usuario":"intruso1","Nome":"Intruso","Email":"intruso@example.org"}})";
    const std::string tenant =
        R"({"Entity":{"Cnpj":"11222333000181","RazaoSocial":"Intrusa","Slug":"intrusa"}})";
    const std::string historico =
        R"({"Entity":{"DataHora":"2024-01-01T00:00:00","Ip":"1.2.3.4","Sistema":"x"}})";
    const std::string convite =
        R"({"Entity":{"Usuario":"convidado","Nome":"C","Email":"c@example.org",)" + empresa(p.Demo) + "}}";
    // The path is built from the set and the method, and each method is tried with each body and
    // each refused token. For Perfil that is 3 methods, 5 bodies and 2 callers: 30 requests.
    struct Case {
        std::string Set;
        std::vector<std::string> Methods; // the entity set's write operations, or one own operation
        std::string FullBody;
        std::vector<std::string> Refused; // the callers' tokens
    };
    // One caller of each kind: support staff, an administrator and a plain user. The sets listed
    // with this vector accept the write from none of them.
    const std::vector<std::string> todos = {p.Suporte, p.AdmDemo, p.Comum};
    const std::vector<std::string> escritas = {"Post", "Put", "Patch"};
    // Post of UsuarioSolicitacaoCredenciamento is not in the table because administrators and
    // plain users may both use it. Its Autorizar and Negar leave out the administrator, who is the
    // one entitled to decide.
    for (const auto& c : std::vector<Case>{
             {"Usuario", escritas, usuario, {p.AdmDemo, p.Comum}},
             {"Usuario", {"FindByEmail"}, R"({"Email":"comum@example.org"})", {p.AdmDemo, p.Comum}},
             {"Perfil", escritas, perfil, {p.Suporte, p.Comum}},
             {"UsuarioCredenciamento", escritas, credencial, todos},
             {"UsuarioSolicitacaoCadastro", escritas, cadastro, todos},
             {"EmpresaLicenciada", escritas, tenant, todos},
             {"HistoricoAcesso", escritas, historico, todos},
             {"UsuarioSolicitacaoCredenciamento", {"Put", "Patch"}, convite, todos},
             {"UsuarioSolicitacaoCredenciamento",
              {"Autorizar", "Negar"},
              R"({"Id":"x"})",
              {p.Suporte, p.Comum}}}) {
        for (const auto& method : c.Methods)
            for (const auto& body : {std::string(), std::string("{}"), std::string(R"({"Entity":{}})"),
                                     std::string("{x"), c.FullBody})
                for (const auto& token : c.Refused) {
                    // Put and Patch have verbs of their own. Everything else goes as POST,
                    // including the operations FindByEmail, Autorizar and Negar.
                    const std::string verb = method == "Put" ? "PUT" : method == "Patch" ? "PATCH" : "POST";
                    const auto r = s.Enviar(verb, h.GlobalUrl("acesso/" + c.Set + "/" + method), body, token);
                    // A service that parsed first would answer the broken text "{x" or the empty
                    // body with another error. The same status and message for all five bodies
                    // show that the right is checked before that.
                    EXPECT_EQ(r.Status, 403) << c.Set << "/" << method << " " << body << ": " << r.Body;
                    EXPECT_EQ(Erro(r), "Permissão negada.") << c.Set << "/" << method << " " << body;
                }
    }
    // Reads with a query the service would refuse as malformed are refused for the caller first.
    for (const auto& [path, token, message] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"Usuario/List?$orderby=Nada", p.Comum, "Permissão negada."},
             {"Usuario/Get?Desconhecido=1", p.AdmDemo, "Permissão negada."},
             {"Perfil/Get", p.Comum, "Permissão negada."},
             {"UsuarioCredenciamento/List?$filter=(", p.Comum, "Permissão negada."},
             {"UsuarioSolicitacaoCadastro/Get", p.AdmDemo, "Permissão negada."},
             {"EmpresaLicenciada/Get", p.Comum, "Permissão negada."},
             {"HistoricoAcesso/List?$top=x", p.Comum, "Permissão negada"}}) {
        // Each path has something wrong in its query: an unknown field or parameter, a missing id,
        // an unfinished filter or a number that is none. The answer must still be the refusal,
        // with no hint about the query.
        const auto r = s.Enviar("GET", h.GlobalUrl("acesso/" + path), {}, token);
        EXPECT_EQ(r.Status, 403) << path << ": " << r.Body;
        EXPECT_EQ(Erro(r), message) << path;
    }
    // The expected counts are exactly what TPessoas created: four users, two profiles, three
    // credentials and two tenants. The two request tables were never filled, so one row there
    // would betray a write that got through.
    for (const auto& [table, rows] :
         std::vector<std::pair<std::string, std::string>>{{"TB_USUARIO", "4"},
                                                          {"TB_PERFIL", "2"},
                                                          {"TB_USUARIO_CREDENCIAMENTO", "3"},
                                                          {"TB_USUARIO_SOLICITACAO_CADASTRO", "0"},
                                                          {"TB_EMPRESA_LICENCIADA", "2"},
                                                          {"TB_USUARIO_SOLICITACAO_CREDENCIAMENTO", "0"}})
        EXPECT_EQ(Scalar(s.Banco(), "SELECT COUNT(*) FROM acesso." + table), rows) << table;
    // The refused bodies called this profile "TROCADO", so the old name shows that no Put or Patch
    // reached the row. The count alone could not tell.
    EXPECT_EQ(Scalar(s.Banco(), "SELECT PERFIL FROM acesso.TB_PERFIL WHERE ID = :ID",
                     {{"ID", TValue(p.PerfilDemo)}}),
              "ADM");
    // The name is the one the user was created with, while the refused body carried "Trocado".
    EXPECT_EQ(
        Scalar(s.Banco(), "SELECT NOME FROM acesso.TB_USUARIO WHERE ID = :ID", {{"ID", TValue(comumId)}}),
        "Nome de comum1");
    // The refused body held the digest of another password, so a login with the first one proves
    // that it was not stored.
    EXPECT_FALSE(s.Login("comum1", "segredo1").empty());
}

// The steps share one server and build on each other: the mails, users and requests of an earlier
// part are still there in the later ones, so their order must be kept.
TEST(AcessoServicesHttp, AnAdministratorInvitesAuthorisesAndDenies) {
    TServidor s;
    TPessoas p(s);
    auto& h = *s.Host;
    const auto url = [&](const std::string& APath) {
        return h.GlobalUrl("acesso/UsuarioSolicitacaoCredenciamento/" + APath);
    };
    // Reads the tenant's slug out of a token without verifying it. The payload lies between the
    // first and the last dot: in "h.p.s" these are at 1 and 3, so one character is taken from
    // position 2. A token without a tenant gives "-".
    const auto empresa = [](const std::string& AToken) {
        const auto a = AToken.find('.'), b = AToken.rfind('.');
        std::string json;
        Vantrel::XData::TJwt::Base64UrlDecode(AToken.substr(a + 1, b - a - 1), json);
        const auto payload = TJsonValue::Parse(json);
        return payload.Find("empresa") ? payload.Find("empresa")->Find("slug")->Text() : std::string("-");
    };

    // A new e-mail: a join request authorised at once, and the sign-up mail.
    auto r = s.Enviar("POST", url("Post"),
                      R"({"Entity":{"Usuario":"novato1","Nome":"Novato","Email":"novato@example.org"}})",
                      p.AdmDemo);
    ASSERT_EQ(r.Status, 200) << r.Body;
    // An invitation comes from the administrator who would have to approve it, so it is stored as
    // authorised already. A request by the person starts out undecided, as seen further down.
    EXPECT_TRUE(Membro(r.Body, {"Autorizado"}).AsBoolean());
    // The mail leaves in the background, after the answer may already have arrived. Without the
    // wait, reading message 0 could find an empty list.
    ASSERT_TRUE(s.Smtp.WaitForMessages(1));
    const auto convite = s.Smtp.Messages()[0];
    EXPECT_EQ(convite.To, std::vector<std::string>{"novato@example.org"});
    // The token in the mail's link holds an id and a secret. The confirmation below sends the
    // secret as the current password together with the new one, which is then the password of the
    // login.
    const auto link = TTokenUtils::LerTokenSolicitacaoCadastro(TokenDoLink(convite.Body()));
    r = s.Enviar("POST", h.GlobalUrl("login/Login/ConfirmarSolicitacao"),
                 TServidor::Json({{"Id", link.Id}, {"Senha", link.Segredo}, {"NovaSenha", "novato123"}}));
    ASSERT_EQ(r.Status, 204) << r.Body;
    EXPECT_EQ(empresa(s.Login("novato1", "novato123")), "demo") << "the invited person is accredited";

    // An existing person: accredited at once, no mail.
    auto c = s.Cadastro();
    c.Usuario("existente", "existente@example.org", TSenhaUtils::Digerir("segredo1"));
    // Waits until earlier mails are out before counting them. One still on its way would otherwise
    // arrive later and look like a mail sent by the next invitation.
    Suite::Acesso::TNotificacao::AguardarEnvios();
    const auto enviados = s.Smtp.Messages().size();
    r = s.Enviar("POST", url("Post"),
                 R"({"Entity":{"Usuario":"existente","Nome":"Existente","Email":"existente@example.org"}})",
                 p.AdmDemo);
    ASSERT_EQ(r.Status, 200) << r.Body;
    // The second wait serves the opposite purpose: a mail wrongly started by the invitation gets
    // the time to arrive and be counted.
    Suite::Acesso::TNotificacao::AguardarEnvios();
    EXPECT_EQ(s.Smtp.Messages().size(), enviados);
    // The person confirmed nothing, yet a new login lands in "demo": for an existing account the
    // invitation creates the credential at once.
    EXPECT_EQ(empresa(s.Login("existente", "segredo1")), "demo");
    // The same invitation again must fail, because the credential now exists. It does not create a
    // second one, nor does it pass silently.
    r = s.Enviar("POST", url("Post"),
                 R"({"Entity":{"Usuario":"existente","Nome":"Existente","Email":"existente@example.org"}})",
                 p.AdmDemo);
    EXPECT_EQ(r.Status, 400);
    EXPECT_EQ(Erro(r), "Usuário já credenciado na empresa.");

    // People ask to join: the administrator authorises one and denies the other.
    c.Usuario("pedinte", "pedinte@example.org", TSenhaUtils::Digerir("segredo1"));
    c.Usuario("negado", "negado@example.org", TSenhaUtils::Digerir("segredo1"));
    // The request names only the tenant. The person's own data is filled in by the service from
    // the caller's account, as the e-mail in the answer shows.
    const std::string pedido = R"({"Entity":{"EmpresaLicenciada":{"Id":")" + p.Demo->Id() + R"("}}})";
    r = s.Enviar("POST", url("Post"), pedido, s.Login("pedinte", "segredo1"));
    ASSERT_EQ(r.Status, 200) << r.Body;
    // Null is the undecided state, and the administrator's answer later turns it into true or
    // false.
    EXPECT_TRUE(Membro(r.Body, {"Autorizado"}).IsNull());
    EXPECT_EQ(Membro(r.Body, {"Email"}).Text(), "pedinte@example.org");
    const std::string pedinteId = Membro(r.Body, {"Id"}).Text();
    r = s.Enviar("POST", url("Post"), pedido, s.Login("negado", "segredo1"));
    const std::string negadoId = Membro(r.Body, {"Id"}).Text();
    // A repeated request for the same tenant is refused while the first is pending. The one for
    // the other tenant just below goes through, so the rule counts per tenant and not per person.
    r = s.Enviar("POST", url("Post"), pedido, s.Login("negado", "segredo1"));
    EXPECT_EQ(Erro(r), "Já existe uma solicitação de credenciamento pendente para o email informado.");
    const std::string pedidoOutra = R"({"Entity":{"EmpresaLicenciada":{"Id":")" + p.Outra->Id() + R"("}}})";
    r = s.Enviar("POST", url("Post"), pedidoOutra, s.Login("negado", "segredo1"));
    const std::string outraId = Membro(r.Body, {"Id"}).Text();

    r = s.Enviar("GET", url("List"), {}, p.AdmDemo);
    EXPECT_NE(r.Body.find(pedinteId), std::string::npos);
    EXPECT_EQ(r.Body.find(outraId), std::string::npos) << "another tenant's request";
    // This caller belongs to the right tenant but is no administrator, so the role alone stops it.
    r = s.Enviar("POST", url("Autorizar"), TServidor::Json({{"Id", pedinteId}}), p.Comum);
    EXPECT_EQ(r.Status, 403);
    // Here the role is right and the tenant is wrong. The refusal comes after the request has been
    // looked up, hence a message of its own in place of the general one.
    r = s.Enviar("POST", url("Autorizar"), TServidor::Json({{"Id", outraId}}), p.AdmDemo);
    EXPECT_EQ(r.Status, 403);
    EXPECT_EQ(Erro(r),
              "Você deve ser o administrador da empresa para autorizar a solicitacação de credenciamento.");
    r = s.Enviar("POST", url("Negar"), TServidor::Json({{"Id", outraId}}), p.AdmDemo);
    EXPECT_EQ(Erro(r),
              "Você deve ser o administrador da empresa para negar a solicitacação de credenciamento.");
    // An unknown id gives 400 and not 403, so an administrator can tell it from a request that
    // belongs to another tenant.
    r = s.Enviar("POST", url("Autorizar"), TServidor::Json({{"Id", "nao-existe"}}), p.AdmDemo);
    EXPECT_EQ(r.Status, 400);
    EXPECT_EQ(Erro(r), "Solicitação de credenciamento não encontrada");
    // The refused attempts above must have left the request undecided, or this decision could not
    // be the one that counts.
    r = s.Enviar("POST", url("Autorizar"), TServidor::Json({{"Id", pedinteId}}), p.AdmDemo);
    EXPECT_EQ(r.Status, 204) << r.Body;
    r = s.Enviar("POST", url("Negar"), TServidor::Json({{"Id", negadoId}}), p.AdmDemo);
    EXPECT_EQ(r.Status, 204) << r.Body;
    // The people log in again because the tenant is written into the token at login, and the
    // tokens they used before had none. The approved one now gets "demo", and the denied one still
    // gets "-".
    EXPECT_EQ(empresa(s.Login("pedinte", "segredo1")), "demo");
    EXPECT_EQ(empresa(s.Login("negado", "segredo1")), "-");
    r = s.Enviar("GET", url("Get?Id=" + negadoId), {}, p.AdmDemo);
    // A denied request is kept, with false in place of null, so the administrator can still look
    // it up.
    EXPECT_FALSE(Membro(r.Body, {"Autorizado"}).AsBoolean()) << r.Body;
    // Get hides the other tenant's request behind an empty 204, although Autorizar and Negar
    // answer 403 for the same id.
    EXPECT_EQ(s.Enviar("GET", url("Get?Id=" + outraId), {}, p.AdmDemo).Status, 204);
}

} // namespace
