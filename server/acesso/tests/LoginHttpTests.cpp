// The login service over HTTP on the suite's test host: sign-up by e-mail with the mail caught by a local
// SMTP server, confirmation from the link, login with a token an independent decoder verifies, the choice of
// tenant, password recovery, and the refusals of bad input.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <set>
#include <thread>
#include "Acesso.Notificacao.h"
#include "Acesso.Senha.h"
#include "Acesso.TokenUtils.h"
#include "AcessoTestSupport.h"
#include "Vantrel.Utils.Encryption.h"
#include "Vantrel.XData.Jwt.h"

namespace {

using namespace AcessoTest;
using Vantrel::XData::TJsonValue;

// The token's payload as PyJWT reads it with the secret (HS256 only); empty when PyJWT refuses the token.
std::string PyJwt(const std::string& AToken, const std::string& ASecret) {
    const std::string command =
        std::string(ZUV_SYSTEM_PYTHON) +
        " -c 'import jwt,sys,json; print(json.dumps(jwt.decode(sys.argv[1], sys.argv[2], "
        "algorithms=[\"HS256\"])))' '" +
        AToken + "' '" + ASecret + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[1024];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    if (!pipe || ::pclose(pipe) != 0)
        return {};
    return output;
}

std::set<std::string> Membros(const TJsonValue& AObject) {
    std::set<std::string> names;
    for (const auto& [name, value] : AObject.Members())
        names.insert(name);
    return names;
}

// The payload of a token as this server wrote it.
TJsonValue Payload(const std::string& AToken) {
    const auto a = AToken.find('.'), b = AToken.rfind('.');
    std::string json;
    EXPECT_TRUE(Vantrel::XData::TJwt::Base64UrlDecode(AToken.substr(a + 1, b - a - 1), json));
    return TJsonValue::Parse(json);
}

TEST(LoginHttp, SignUpByMailConfirmationLoginAndRecoveryEndToEnd) {
    TServidor s(std::vector<std::string>{});
    auto& h = *s.Host;
    const auto url = [&](const std::string& AOp) { return h.GlobalUrl("login/Login/" + AOp); };
    EXPECT_EQ(s.Enviar("POST", url("ExisteUsuario"), TServidor::Json({{"Usuario", "mariasouza"}})).Body,
              "false");

    auto r = s.Enviar(
        "POST", url("SolicitarCadastro"),
        R"({"Solicitacao":{"Usuario":"mariasouza","Nome":"Maria Souza","Email":"maria@example.org"}})");
    ASSERT_EQ(r.Status, 204) << r.Body;
    ASSERT_TRUE(s.Smtp.WaitForMessages(1));
    const auto cadastro = s.Smtp.Messages()[0];
    EXPECT_EQ(cadastro.To, std::vector<std::string>{"maria@example.org"});
    EXPECT_EQ(cadastro.From, "nao-responda@central.example.org");
    EXPECT_EQ(cadastro.Header("Subject"), "[Central do Usuário] Confirmação de Registro");
    EXPECT_EQ(cadastro.Header("From"), "Vantrel Informática<nao-responda@central.example.org>");
    EXPECT_NE(cadastro.Body().find("Conta maria@example.org"), std::string::npos) << cadastro.Body();
    ASSERT_EQ(s.Smtp.Logins().size(), 1u);
    EXPECT_NE(s.Smtp.Logins()[0].find("s3nh4-smtp"), std::string::npos) << "logged in with the account";
    // The link, twice (the template names it in two letter cases), with the token percent-encoded.
    const std::string prefixo = std::string(SFrontEnd) + "/login/#/reset?token=";
    const auto first = cadastro.Body().find(prefixo);
    ASSERT_NE(first, std::string::npos) << cadastro.Body();
    EXPECT_NE(cadastro.Body().find(prefixo, first + 1), std::string::npos);
    const std::string token = TokenDoLink(cadastro.Body());
    const std::string noLink = cadastro.Body().substr(
        first + prefixo.size(), cadastro.Body().find('"', first) - first - prefixo.size());
    EXPECT_EQ(noLink.find_first_of("+/="), std::string::npos) << noLink;
    EXPECT_EQ(noLink, TTokenUtils::CodificarParaLink(token));
    std::string json;
    ASSERT_TRUE(Vantrel::XData::Base64Decode(token, json)) << token;
    const auto link = TJsonValue::Parse(json);
    ASSERT_EQ(link.Members().size(), 3u);
    EXPECT_EQ(link.Members()[0].first, "Id");
    EXPECT_EQ(link.Members()[1].first, "Senha");
    EXPECT_EQ(link.Members()[2].first, "TipoToken");
    const auto valores = TTokenUtils::LerTokenSolicitacaoCadastro(token);
    // The row keeps only the digest of the link's secret.
    EXPECT_EQ(Scalar(s.Banco(), "SELECT SENHA FROM acesso.TB_USUARIO_SOLICITACAO_CADASTRO WHERE ID = :ID",
                     {{"ID", TValue(valores.Id)}}),
              Vantrel::Core::TEncryptionUtils::Sha256(valores.Segredo));

    const std::string confirmar =
        TServidor::Json({{"Id", valores.Id}, {"Senha", valores.Segredo}, {"NovaSenha", "minhasenha1"}});
    r = s.Enviar("POST", url("ConfirmarSolicitacao"), confirmar);
    ASSERT_EQ(r.Status, 204) << r.Body;
    r = s.Enviar("POST", url("ConfirmarSolicitacao"), confirmar);
    EXPECT_EQ(r.Status, 400);
    EXPECT_EQ(Erro(r), "A Solicitação já está confirmada.");
    ASSERT_TRUE(s.Smtp.WaitForMessages(2));
    const auto criada = s.Smtp.Messages()[1];
    EXPECT_NE(criada.Body().find("Bem-vindo maria@example.org"), std::string::npos) << criada.Body();
    EXPECT_NE(criada.Body().find(std::string(SFrontEnd) + "/login/\""), std::string::npos) << criada.Body();

    EXPECT_EQ(s.Enviar("POST", url("ExisteEmail"), TServidor::Json({{"Email", "MARIA@example.org"}})).Body,
              "true");
    const std::string tokenAcesso = s.Login("maria@example.org", "minhasenha1");
    ASSERT_FALSE(tokenAcesso.empty());
    // The independent decoder checks signature and algorithm and reads the claims.
    const std::string decoded = PyJwt(tokenAcesso, Suite::Host::Testing::STestTokenSecret);
    ASSERT_FALSE(decoded.empty()) << "PyJWT refused the token";
    EXPECT_TRUE(PyJwt(tokenAcesso, "outro-segredo-qualquer1").empty());
    const auto claims = TJsonValue::Parse(decoded);
    EXPECT_EQ(Membros(claims), (std::set<std::string>{"jti", "iss", "iat", "exp", "usuario"}));
    EXPECT_EQ(std::stoll(claims.Find("exp")->Text()) - std::stoll(claims.Find("iat")->Text()), 18000);
    const std::string jti = claims.Find("jti")->Text();
    EXPECT_EQ(jti.size(), 36u);
    EXPECT_EQ(jti.find_first_of("ABCDEF{}"), std::string::npos);
    EXPECT_EQ(claims.Find("iss")->Text(), url("Login"));
    EXPECT_EQ(claims.Find("usuario")->Find("nome")->Text(), "Maria Souza");
    EXPECT_FALSE(claims.Find("usuario")->Find("suporte")->AsBoolean());
    // The history keeps the token's id only, without a tenant.
    const std::string usuarioId = claims.Find("usuario")->Find("id")->Text();
    EXPECT_EQ(Scalar(s.Banco(), "SELECT TOKEN FROM acesso.TB_HISTORICO_ACESSO WHERE USUARIO_ID = :U",
                     {{"U", TValue(usuarioId)}}),
              jti);
    EXPECT_EQ(Scalar(s.Banco(),
                     "SELECT COALESCE(EMPRESA_LICENCIADA_ID, '-') FROM acesso.TB_HISTORICO_ACESSO WHERE "
                     "USUARIO_ID = :U",
                     {{"U", TValue(usuarioId)}}),
              "-");
    r = s.Enviar("GET", h.GlobalUrl("acesso/HistoricoAcesso/MeusAcessos"), {}, tokenAcesso);
    ASSERT_EQ(r.Status, 200) << r.Body;
    EXPECT_EQ(r.Body.find("\"Token\""), std::string::npos) << r.Body;
    EXPECT_EQ(r.Body.find(jti), std::string::npos);
    EXPECT_NE(r.Body.find("127.0.0.1"), std::string::npos);

    // The password changes with the password itself, never with its digest.
    const std::string armazenada =
        Scalar(s.Banco(), "SELECT SENHA FROM acesso.TB_USUARIO WHERE ID = :U", {{"U", TValue(usuarioId)}});
    r = s.Enviar("POST", url("AlterarSenha"),
                 TServidor::Json({{"SenhaAtual", armazenada}, {"NovaSenha", "trocada12"}}), tokenAcesso);
    EXPECT_EQ(Erro(r), "Senha inválida.");
    r = s.Enviar("POST", url("AlterarSenha"),
                 TServidor::Json({{"SenhaAtual", "minhasenha1"}, {"NovaSenha", "trocada12"}}));
    EXPECT_EQ(r.Status, 401);
    EXPECT_EQ(Erro(r), "Usuário não autenticado");
    r = s.Enviar("POST", url("AlterarSenha"),
                 TServidor::Json({{"SenhaAtual", "minhasenha1"}, {"NovaSenha", "trocada12"}}), tokenAcesso);
    EXPECT_EQ(r.Status, 204) << r.Body;

    // Recovery: the link in the mail, then the notice to the main address.
    r = s.Enviar("POST", url("SolicitarRecuperacaoSenha"), TServidor::Json({{"Email", "maria@example.org"}}));
    ASSERT_EQ(r.Status, 204) << r.Body;
    ASSERT_TRUE(s.Smtp.WaitForMessages(3));
    const auto recuperacao = s.Smtp.Messages()[2];
    EXPECT_EQ(recuperacao.Header("Subject"), "[Central do Usuário] Recuperação de Senha");
    const auto pedido = TTokenUtils::LerTokenRecuperacaoSenha(TokenDoLink(recuperacao.Body()));
    const std::string recuperar =
        TServidor::Json({{"Id", pedido.Id}, {"Codigo", pedido.Segredo}, {"NovaSenha", "recuperada1"}});
    r = s.Enviar("POST", url("RecuperarSenha"), recuperar);
    ASSERT_EQ(r.Status, 204) << r.Body;
    r = s.Enviar("POST", url("RecuperarSenha"), recuperar);
    EXPECT_EQ(Erro(r), "A senha já foi recuperada");
    ASSERT_TRUE(s.Smtp.WaitForMessages(4));
    EXPECT_EQ(s.Smtp.Messages()[3].To, std::vector<std::string>{"maria@example.org"});
    EXPECT_NE(s.Smtp.Messages()[3].Body().find("Senha nova de maria@example.org"), std::string::npos);
    EXPECT_FALSE(s.Login("mariasouza", "recuperada1").empty());
    EXPECT_TRUE(s.Login("mariasouza", "trocada12").empty());
}

TEST(LoginHttp, TheTenantOfTheTokenIsChosenAndOnlyAnActiveCredentialGivesOne) {
    TServidor s;
    auto& h = *s.Host;
    auto cadastro = s.Cadastro();
    auto demo = s.Empresa("demo");
    auto outra = s.Empresa("outra");
    auto carlos = cadastro.Usuario("carlos", "carlos@example.org", TSenhaUtils::Digerir("segredo1"));
    cadastro.Credenciar(carlos, demo, false, true, 10);
    auto credOutra = cadastro.Credenciar(carlos, outra, true, true, 5);
    auto semConfig = cadastro.Empresa("semconfig", "00000000000099");
    cadastro.Credenciar(carlos, semConfig, false, true, 1);
    auto inativa = cadastro.Usuario("inativa", "inativa@example.org", TSenhaUtils::Digerir("segredo1"));
    cadastro.Credenciar(inativa, demo, false, false, 3);
    const auto escolher = [&](const std::string& AEmpresa, const std::string& AToken) {
        return s.Enviar("POST", h.GlobalUrl("login/Login/EscolherEmpresa"),
                        TServidor::Json({{"EmpresaId", AEmpresa}, {"Sistema", "web"}}), AToken);
    };
    const auto empresa = [](const std::string& AToken) {
        const auto p = Payload(AToken);
        return p.Find("empresa") ? p.Find("empresa")->Find("slug")->Text() : std::string("-");
    };

    // No access yet: the first credential.
    std::string token = s.Login("carlos", "segredo1");
    EXPECT_EQ(empresa(token), "demo");
    auto r = escolher(outra->Id(), token);
    ASSERT_EQ(r.Status, 200) << r.Body;
    const std::string tokenOutra = TJsonValue::Parse(r.Body).Text();
    const auto claims = Payload(tokenOutra);
    EXPECT_EQ(claims.Find("empresa")->Find("id")->Text(), outra->Id());
    EXPECT_EQ(claims.Find("empresa")->Find("nome")->Text(), "Empresa outra");
    EXPECT_TRUE(claims.Find("empresa")->Find("administrador")->AsBoolean());
    EXPECT_EQ(claims.Find("permissoes")->ToString(), R"(["*"])");
    EXPECT_EQ(h.Send("GET", h.TenantUrl("outra", "comum/Cidade"), tokenOutra).Status, 200);
    EXPECT_EQ(h.Send("GET", h.TenantUrl("demo", "comum/Cidade"), tokenOutra).Status, 403);
    // The last tenant of the same client system, while its credential is active.
    EXPECT_EQ(empresa(s.Login("carlos", "segredo1", "web")), "outra");
    EXPECT_EQ(empresa(s.Login("carlos", "segredo1", "app")), "demo");
    Exec(s.Banco(), "UPDATE acesso.TB_USUARIO_CREDENCIAMENTO SET ATIVO = FALSE WHERE ID = :ID",
         {{"ID", TValue(credOutra->Id())}});
    EXPECT_EQ(empresa(s.Login("carlos", "segredo1", "web")), "demo") << "an inactive last tenant falls back";
    r = escolher(outra->Id(), token);
    EXPECT_EQ(r.Status, 401);
    EXPECT_EQ(Erro(r), "Usuário não credenciado na empresa selecionada.");
    r = escolher(semConfig->Id(), token);
    EXPECT_EQ(r.Status, 400);
    EXPECT_EQ(Erro(r), "Empresa sem configuração de acesso.");
    r = escolher("nao-existe", token);
    EXPECT_EQ(r.Status, 400);
    EXPECT_EQ(Erro(r), "Empresa não localizada");
    r = escolher(demo->Id(), "");
    EXPECT_EQ(r.Status, 401);
    EXPECT_EQ(Erro(r), "É necessário estar logado");
    r = escolher(demo->Id(), Suite::Host::Testing::TSuiteTestHost::Token("demo", -60));
    EXPECT_EQ(r.Status, 401);
    // The first credential inactive: the first active one.
    auto segunda = cadastro.Usuario("segunda", "segunda@example.org", TSenhaUtils::Digerir("segredo1"));
    cadastro.Credenciar(segunda, demo, true, false, 9);
    cadastro.Credenciar(segunda, outra, false, true, 4);
    EXPECT_EQ(empresa(s.Login("segunda", "segredo1")), "outra");
    // Only an inactive credential: a token without a tenant.
    const std::string semEmpresa = s.Login("inativa", "segredo1");
    ASSERT_FALSE(semEmpresa.empty());
    EXPECT_EQ(empresa(semEmpresa), "-");
    EXPECT_EQ(Membros(Payload(semEmpresa)), (std::set<std::string>{"jti", "iss", "iat", "exp", "usuario"}));
}

std::size_t Ocorrencias(const std::string& ATexto, const std::string& AParte) {
    std::size_t n = 0;
    for (auto at = ATexto.find(AParte); at != std::string::npos; at = ATexto.find(AParte, at + 1))
        ++n;
    return n;
}

// Three failures of one login, or five from one address, within six seconds refuse the next logins with 429
// before the password is looked at (the digest lane is held by the test, so a digest would have been refused
// with 503), even with the right password; once the window has passed over them the right password is taken
// again. Each failure and each refusal is a warning naming the login and the address, never the password.
TEST(LoginHttp, PasswordGuessingIsRefusedPerLoginAndPerAddressUntilTheWindowPasses) {
    TServidor s(std::vector<std::string>{}, [](Suite::Host::RContasSettings& AContas) {
        AContas.LoginFailures = 3;
        AContas.AddressFailures = 5;
        AContas.FailureWindowSeconds = 6;
    });
    auto c = s.Cadastro();
    c.Usuario("mariasouza", "maria@example.org", TSenhaUtils::Digerir("certa-123"));
    c.Usuario("pedrosilva", "pedro@example.org", TSenhaUtils::Digerir("certa-456"));
    const auto login = [&](const std::string& ALogin, const std::string& ASenha) {
        return s.Enviar("POST", s.Host->GlobalUrl("login/Login/Login"),
                        TServidor::Json({{"Login", ALogin}, {"Senha", ASenha}, {"Sistema", "web"}}));
    };
    const std::string recusa =
        "Muitas tentativas de entrada sem sucesso. Aguarde alguns minutos e tente de novo.";

    for (const char* senha : {"errada-1", "errada-2", "errada-3"}) {
        const auto r = login("mariasouza", senha);
        EXPECT_EQ(r.Status, 400) << r.Body;
        EXPECT_EQ(Erro(r), "A senha informada é inválida.");
    }
    {
        TSenhaUtils::ConfigurarFaixa(1, 0);
        const TSenhaUtils::TTurno turno;
        for (const char* nome : {"mariasouza", "MariaSouza", "maria@example.org"}) {
            const auto r = login(nome, "certa-123");
            if (std::string(nome) == "maria@example.org") {
                // Another spelling of the same person is another login: only the digest lane stops it here.
                EXPECT_EQ(r.Status, 503) << r.Body;
                EXPECT_EQ(Erro(r),
                          "O servidor está ocupado com outras entradas. Tente de novo em instantes.");
                continue;
            }
            EXPECT_EQ(r.Status, 429) << nome << ": " << r.Body;
            EXPECT_EQ(Erro(r), recusa);
            const int retry = std::stoi("0" + r.Header("Retry-After"));
            EXPECT_GE(retry, 1) << r.Header("Retry-After");
            EXPECT_LE(retry, 6);
        }
        // Requests that compute no digest are answered meanwhile.
        const auto r = s.Enviar("POST", s.Host->GlobalUrl("login/Login/ExisteUsuario"),
                                TServidor::Json({{"Usuario", "mariasouza"}}));
        EXPECT_EQ(r.Status, 200) << r.Body;
        EXPECT_EQ(r.Body, "true");
    }
    TSenhaUtils::ConfigurarFaixa(4, 4);
    // The address: two failures of unknown logins make five from 127.0.0.1, and a third person is refused
    // too.
    for (const char* nome : {"ninguem1", "ninguem2"})
        EXPECT_EQ(login(nome, "qualquer-1").Status, 400);
    // The server counted the last failure before it answered.
    const auto ultimaFalha = std::chrono::steady_clock::now();
    auto r = login("pedrosilva", "certa-456");
    EXPECT_EQ(r.Status, 429) << r.Body;
    EXPECT_EQ(Erro(r), recusa);

    std::this_thread::sleep_until(ultimaFalha + std::chrono::milliseconds(6300));
    r = login("mariasouza", "certa-123");
    EXPECT_EQ(r.Status, 200) << "taken again after the window: " << r.Body;
    EXPECT_EQ(login("pedrosilva", "certa-456").Status, 200);
    // A good login clears its login's failures: three more are needed to refuse it again.
    EXPECT_EQ(login("mariasouza", "errada-4").Status, 400);
    EXPECT_EQ(login("mariasouza", "certa-123").Status, 200);

    const std::string log = s.Captura->Texto();
    EXPECT_EQ(
        Ocorrencias(
            log,
            "Falha de entrada do login \"mariasouza\" a partir de 127.0.0.1: A senha informada é inválida."),
        4u)
        << log;
    EXPECT_EQ(Ocorrencias(log, "Falha de entrada do login \"ninguem1\" a partir de 127.0.0.1: "), 1u) << log;
    EXPECT_EQ(Ocorrencias(
                  log, "Entrada do login \"mariasouza\" a partir de 127.0.0.1 recusada por excesso de falhas "
                       "recentes; nova tentativa possível em "),
              1u)
        << log;
    EXPECT_EQ(Ocorrencias(log, "Entrada do login \"MariaSouza\" a partir de 127.0.0.1 recusada"), 1u) << log;
    EXPECT_EQ(Ocorrencias(log, "Entrada do login \"pedrosilva\" a partir de 127.0.0.1 recusada"), 1u) << log;
    for (const char* senha : {"errada-1", "errada-4", "certa-123", "certa-456", "qualquer-1"})
        EXPECT_EQ(log.find(senha), std::string::npos) << senha << " is in the log";
}

// A server whose settings cannot send the mail (no SMTP server, no sending account or no web client for the
// links) refuses a sign-up, an invitation of a person without an account and a password recovery with 503 and
// a text that says so, stores nothing (the same sign-up is refused the same way again, not held as pending),
// and tells the operator in its log.
TEST(LoginHttp, WithoutMailSignUpInvitationAndRecoveryAreRefusedAndNothingIsStored) {
    struct Case {
        std::string What;
        std::function<void(Suite::Host::RContasSettings&)> Contas;
    };
    for (const auto& c : std::vector<Case>{
             {"no [contas] at all",
              [](Suite::Host::RContasSettings& AContas) {
                  const int iteracoes = AContas.PasswordIterations;
                  AContas = {};
                  AContas.PasswordIterations = iteracoes;
              }},
             {"no web client", [](Suite::Host::RContasSettings& AContas) { AContas.FrontEnd.clear(); }},
             {"no sending account",
              [](Suite::Host::RContasSettings& AContas) { AContas.SmtpUser.clear(); }}}) {
        TServidor s(std::vector<std::string>{"demo"}, c.Contas);
        auto& h = *s.Host;
        auto cadastro = s.Cadastro();
        auto adm = cadastro.Usuario("admdemo", "admdemo@example.org", TSenhaUtils::Digerir("segredo1"));
        cadastro.Credenciar(adm, s.Empresa("demo"), true, true, 1);
        const std::string pedido =
            R"({"Solicitacao":{"Usuario":"mariasouza","Nome":"Maria Souza","Email":"maria@example.org"}})";
        for (int vez = 0; vez < 2; ++vez) {
            const auto r = s.Enviar("POST", h.GlobalUrl("login/Login/SolicitarCadastro"), pedido);
            EXPECT_EQ(r.Status, 503) << c.What << ": " << r.Body;
            EXPECT_EQ(Erro(r),
                      "O cadastro não pode ser solicitado agora: o servidor não está configurado para "
                      "enviar e-mails. Procure o suporte.")
                << c.What;
        }
        auto r = s.Enviar("POST", h.GlobalUrl("acesso/UsuarioSolicitacaoCredenciamento/Post"),
                          R"({"Entity":{"Usuario":"novato1","Nome":"Novato","Email":"novato@example.org"}})",
                          s.Login("admdemo", "segredo1"));
        EXPECT_EQ(r.Status, 503) << c.What << ": " << r.Body;
        EXPECT_EQ(Erro(r),
                  "O convite não pode ser enviado: o servidor não está configurado para enviar e-mails. "
                  "Procure o suporte.")
            << c.What;
        r = s.Enviar("POST", h.GlobalUrl("login/Login/SolicitarRecuperacaoSenha"),
                     TServidor::Json({{"Email", "admdemo@example.org"}}));
        EXPECT_EQ(r.Status, 503) << c.What << ": " << r.Body;
        EXPECT_EQ(Erro(r),
                  "A recuperação de senha não pode ser solicitada agora: o servidor não está configurado "
                  "para enviar e-mails. Procure o suporte.")
            << c.What;
        for (const char* table : {"TB_USUARIO_SOLICITACAO_CADASTRO", "TB_USUARIO_SOLICITACAO_CREDENCIAMENTO",
                                  "TB_USUARIO_RECUPERACAO_SENHA"})
            EXPECT_EQ(Scalar(s.Banco(), std::string("SELECT COUNT(*) FROM acesso.") + table), "0")
                << c.What << table;
        EXPECT_EQ(Scalar(s.Banco(), "SELECT COUNT(*) FROM acesso.TB_USUARIO"), "1") << c.What;
        Suite::Acesso::TNotificacao::AguardarEnvios();
        EXPECT_TRUE(s.Smtp.Messages().empty()) << c.What;
        const std::string log = s.Captura->Texto();
        EXPECT_NE(
            log.find("O cadastro não pode ser solicitado agora: o servidor não está configurado para enviar "
                     "e-mails. Procure o suporte. (a seção [contas] de server.ini"),
            std::string::npos)
            << c.What << ": " << log;
    }
}

TEST(LoginHttp, BadInputIsRefusedNamingTheMemberAndWritesNothing) {
    TServidor s(std::vector<std::string>{});
    auto& h = *s.Host;
    const auto url = [&](const std::string& AOp) { return h.GlobalUrl("login/Login/" + AOp); };
    struct Case {
        std::string What, Op, Body, Message;
    };
    for (const auto& c : std::vector<Case>{
             {"not JSON", "ExisteUsuario", "{Usuario:", ""},
             {"not an object", "ExisteUsuario", R"(["x"])", "The request body must be a JSON object"},
             {"a number for a text", "ExisteUsuario", R"({"Usuario":5})", "\"Usuario\""},
             {"an unknown member", "ExisteUsuario", R"({"Usuario":"x","Extra":1})",
              "Unknown parameter \"Extra\""},
             {"a missing member", "Login", R"({"Login":"x","Senha":"y"})", "Missing parameter \"Sistema\""},
             {"an over-long login", "Login",
              TServidor::Json({{"Login", std::string(101, 'a')}, {"Senha", "x"}, {"Sistema", "w"}}),
              "Parameter \"Login\" is longer than 100 characters"},
             {"an unknown entity member", "SolicitarCadastro",
              R"({"Solicitacao":{"Usuario":"joaosilva","Nome":"J","Email":"j@example.org","Papel":"admin"}})",
              "Papel"},
             {"an over-long name", "SolicitarCadastro",
              R"({"Solicitacao":{"Usuario":"joaosilva","Nome":")" + std::string(256, 'n') +
                  R"(","Email":"j@example.org"}})",
              "Nome"},
             {"a user name with a line break", "SolicitarCadastro",
              R"({"Solicitacao":{"Usuario":"joao\r\nBcc: x@y.z","Nome":"J","Email":"j@example.org"}})",
              "O nome de usuário informado é inválido."},
             {"an e-mail with a line break", "SolicitarCadastro",
              R"({"Solicitacao":{"Usuario":"joaosilva","Nome":"J","Email":"j@example.org\r\nBcc: x@y.z"}})",
              "O email informado é inválido."},
             {"a confirmation of nothing", "ConfirmarSolicitacao",
              TServidor::Json({{"Id", "nao-existe"}, {"Senha", "x"}, {"NovaSenha", "y"}}),
              "Solicitação não encontrada."},
             {"a recovery of nothing", "RecuperarSenha",
              TServidor::Json({{"Id", "nao-existe"}, {"Codigo", "x"}, {"NovaSenha", "y"}}),
              "Não foi localizada a solicitação de recuperação de senha"}}) {
        const auto r = s.Enviar("POST", url(c.Op), c.Body);
        EXPECT_EQ(r.Status, 400) << c.What << ": " << r.Body;
        EXPECT_NE(Erro(r).find(c.Message), std::string::npos) << c.What << ": " << r.Body;
    }
    EXPECT_EQ(Scalar(s.Banco(), "SELECT COUNT(*) FROM acesso.TB_USUARIO_SOLICITACAO_CADASTRO"), "0");
    Suite::Acesso::TNotificacao::AguardarEnvios();
    EXPECT_TRUE(s.Smtp.Messages().empty());

    // The demonstration job needs a user.
    auto r = s.Enviar("POST", url("StartJob"));
    EXPECT_EQ(r.Status, 401);
    EXPECT_EQ(Erro(r), "É necessário estar logado");
    r = s.Enviar("POST", url("StartJob"), {}, Suite::Host::Testing::TSuiteTestHost::Token(""));
    ASSERT_EQ(r.Status, 200) << r.Body;
    EXPECT_EQ(TJsonValue::Parse(r.Body).Text().size(), 36u);

    // A mail the server refuses is a warning; the request still succeeds.
    s.Smtp.RefuseRcpt = "recusado@";
    r = s.Enviar("POST", url("SolicitarCadastro"),
                 R"({"Solicitacao":{"Usuario":"recusado","Nome":"R","Email":"recusado@example.org"}})");
    EXPECT_EQ(r.Status, 204) << r.Body;
    Suite::Acesso::TNotificacao::AguardarEnvios();
    EXPECT_NE(s.Captura->Texto().find("para recusado@example.org não enviado"), std::string::npos)
        << s.Captura->Texto();
    EXPECT_EQ(s.Captura->Texto().find("s3nh4-smtp"), std::string::npos)
        << "the account's password is never logged";
    EXPECT_EQ(Scalar(s.Banco(), "SELECT COUNT(*) FROM acesso.TB_USUARIO_SOLICITACAO_CADASTRO"), "1");
}

} // namespace
