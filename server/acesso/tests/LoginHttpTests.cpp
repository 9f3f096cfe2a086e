// The login service over HTTP on the suite's test host: sign-up by e-mail with the mail caught by a local
// SMTP server, confirmation from the link, login with a token an independent decoder verifies, the choice of
// tenant, password recovery, and the refusals of bad input.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <set>
#include <thread>
#include "Acesso.ClienteConhecido.h"
#include "Acesso.Notificacao.h"
#include "Acesso.Tentativas.h"
#include "Acesso.Senha.h"
#include "Acesso.TokenUtils.h"
#include "AcessoTestSupport.h"
#include "Vantrel.Utils.Encryption.h"
#include "Vantrel.XData.Jwt.h"

namespace {

using namespace AcessoTest;
using Platform::Http::Testing::TClientResponse;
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
    TServidor s(std::vector<std::string>{},
                [](Suite::Host::RContasSettings& AContas) { AContas.SenderName = "Prefeitura de Zuv"; });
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
    EXPECT_EQ(cadastro.Header("From"), "Prefeitura de Zuv<nao-responda@central.example.org>");
    EXPECT_NE(cadastro.Body().find("Conta maria@example.org"), std::string::npos) << cadastro.Body();
    ASSERT_EQ(s.Smtp.Logins().size(), 1u);
    EXPECT_NE(s.Smtp.Logins()[0].find("s3nh4-smtp"), std::string::npos) << "logged in with the account";
    // The link, twice (the template names it in two letter cases), with the token as it is.
    const std::string prefixo = std::string(SFrontEnd) + "/login/#/reset?token=";
    const auto first = cadastro.Body().find(prefixo);
    ASSERT_NE(first, std::string::npos) << cadastro.Body();
    EXPECT_NE(cadastro.Body().find(prefixo, first + 1), std::string::npos);
    const std::string token = TokenDoLink(cadastro.Body());
    const std::string noLink = cadastro.Body().substr(
        first + prefixo.size(), cadastro.Body().find('"', first) - first - prefixo.size());
    EXPECT_EQ(noLink, token);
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
    // The notice that the account was created is no second "Confirmação de Registro".
    EXPECT_EQ(criada.Header("Subject"), "[Central do Usuário] Conta Criada");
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

    // A link token goes into the link unchanged: its "+", "/" and "=" are not percent-encoded.
    Suite::Acesso::TNotificacao().EnviarEmailSolicitacaoRecuperacaoSenha("maria@example.org", "ab+c/d==");
    Suite::Acesso::TNotificacao().EnviarEmailSolicitacaoCadastro("maria@example.org", "ef+g/h=");
    ASSERT_TRUE(s.Smtp.WaitForMessages(6));
    // The two senders may deliver them in either order.
    const std::string corpos = s.Smtp.Messages()[4].Body() + s.Smtp.Messages()[5].Body();
    for (const std::string token : {"ab+c/d==", "ef+g/h="})
        EXPECT_NE(corpos.find(std::string(SFrontEnd) + "/login/#/reset?token=" + token + "\""),
                  std::string::npos)
            << token << ": " << corpos;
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

// A login attempt from a given address (another loopback address stands for another computer), with the
// known-client value when one is given.
TClientResponse Entrar(const TServidor& AServidor, const std::string& AUrl, const std::string& ALogin,
                       const std::string& ASenha, const std::string& AEndereco = "127.0.0.1",
                       const std::string& ACliente = {}) {
    Platform::Http::Testing::TClientRequest request(
        "POST", AUrl, {{"Content-Type", "application/json"}},
        TServidor::Json({{"Login", ALogin}, {"Senha", ASenha}, {"Sistema", "web"}}));
    if (!ACliente.empty())
        request.Headers.emplace_back(TClienteConhecido::SCabecalho, ACliente);
    request.CaFile = AServidor.Host->CaFile();
    request.LocalAddress = AEndereco;
    return Platform::Http::Testing::Send(request);
}

const std::string SRecusaPar =
    "Muitas tentativas de entrada sem sucesso. Aguarde alguns minutos e tente de novo.";
const std::string SSenhaInvalida = "A senha informada é inválida.";

// The answers of a run of attempts by kind: digests that found a wrong password, refusals before the digest
// (429), and the rest.
struct RContagem {
    int Digestos = 0, Recusas = 0, Ocupado = 0;
    std::vector<std::string> Outras;
    void Contar(const TClientResponse& AResponse) {
        if (AResponse.Status == 400 && Erro(AResponse) == SSenhaInvalida)
            ++Digestos;
        else if (AResponse.Status == 429)
            ++Recusas;
        else if (AResponse.Status == 503 &&
                 Erro(AResponse) ==
                     "O servidor está ocupado com outras entradas. Tente de novo em instantes.")
            ++Ocupado; // the digest lane was full: an attempt given back, no digest
        else
            Outras.push_back(std::to_string(AResponse.Status) + " " + AResponse.Body + AResponse.Error);
    }
};

// The right password, waiting as the answers tell (Retry-After) while they are the growing delay; the seconds
// waited in all.
TClientResponse EntrarEsperando(const TServidor& AServidor, const std::string& AUrl,
                                const std::string& ALogin, const std::string& ASenha,
                                const std::string& AEndereco, int& AEsperados) {
    AEsperados = 0;
    for (;;) {
        auto r = Entrar(AServidor, AUrl, ALogin, ASenha, AEndereco);
        if (r.Status != 429 || AEsperados > TTentativasLogin::SEsperaMaximaSegundos)
            return r;
        const int espera = std::stoi("0" + r.Header("Retry-After"));
        EXPECT_GE(espera, 1);
        EXPECT_LE(espera, TTentativasLogin::SEsperaMaximaSegundos);
        EXPECT_NE(Erro(r).find("Aguarde " + std::to_string(espera) + " segundo"), std::string::npos)
            << Erro(r);
        std::this_thread::sleep_for(std::chrono::seconds(espera));
        AEsperados += espera;
    }
}

// A guesser on the owner's address, or against the owner's login from elsewhere, locks the owner out neither
// on a computer that logged in before (its known-client value) nor on a new one, which waits at most the
// longest delay; the guesser meanwhile gets no more digests than the limit. Each failure and refusal is a
// warning that names the login and the address, never the password.
TEST(LoginHttp, AGuesserLocksOutNeitherAKnownClientNorItsOwnerOnAnotherAddress) {
    TServidor s(std::vector<std::string>{}, [](Suite::Host::RContasSettings& AContas) {
        AContas.LoginFailures = 5;
        AContas.FailureWindowSeconds = 600;
    });
    auto c = s.Cadastro();
    c.Usuario("mariasouza", "maria@example.org", TSenhaUtils::Digerir("certa-123"));
    c.Usuario("pedrosilva", "pedro@example.org", TSenhaUtils::Digerir("certa-456"));
    const std::string url = s.Host->GlobalUrl("login/Login/Login");

    // The clerk's computer logs in: it gets its value, which the web callers may read.
    auto r = Entrar(s, url, "mariasouza", "certa-123");
    ASSERT_EQ(r.Status, 200) << r.Body;
    const std::string conhecido = r.Header(TClienteConhecido::SCabecalho);
    ASSERT_FALSE(conhecido.empty());
    EXPECT_EQ(r.Header("Access-Control-Expose-Headers"), TClienteConhecido::SCabecalho);
    const std::string dePedro =
        Entrar(s, url, "pedrosilva", "certa-456").Header(TClienteConhecido::SCabecalho);

    // A guesser behind the same address: 30 wrong passwords, of which the limit reach a digest.
    RContagem guesser;
    for (int i = 0; i < 30; ++i)
        guesser.Contar(Entrar(s, url, "mariasouza", "errada-" + std::to_string(i)));
    EXPECT_EQ(guesser.Digestos, 5);
    EXPECT_EQ(guesser.Recusas, 25);
    EXPECT_TRUE(guesser.Outras.empty()) << guesser.Outras.front();
    r = Entrar(s, url, "mariasouza", "certa-123");
    EXPECT_EQ(r.Status, 429) << "the right password without the value is the guesser's pair";
    EXPECT_EQ(Erro(r), SRecusaPar);
    const int retry = std::stoi("0" + r.Header("Retry-After"));
    EXPECT_GE(retry, 1);
    EXPECT_LE(retry, 600);
    // Another account's value, or a value changed by a byte, is no known client of this account. The byte is
    // changed inside the signature: its last character also carries bits that decode to nothing.
    std::string mudado = conhecido;
    char& meio = mudado[mudado.size() - 10];
    meio = meio == 'A' ? 'B' : 'A';
    for (const std::string& outro : {dePedro, mudado})
        EXPECT_EQ(Entrar(s, url, "mariasouza", "certa-123", "127.0.0.1", outro).Status, 429);

    // The clerk's own computer is let in, and its value renewed.
    r = Entrar(s, url, "mariasouza", "certa-123", "127.0.0.1", conhecido);
    EXPECT_EQ(r.Status, 200) << r.Body;
    EXPECT_FALSE(r.Header(TClienteConhecido::SCabecalho).empty());
    EXPECT_NE(r.Header(TClienteConhecido::SCabecalho), conhecido);

    // A new computer of hers elsewhere waits at most the longest delay.
    int esperados = 0;
    r = EntrarEsperando(s, url, "mariasouza", "certa-123", "127.0.0.2", esperados);
    EXPECT_EQ(r.Status, 200) << r.Body;
    EXPECT_LE(esperados, TTentativasLogin::SEsperaMaximaSegundos);
    std::printf("a new computer waited %d s after 30 guesses on another address\n", esperados);

    // A known client counts its own failures: at the limit it is refused, the others are not.
    RContagem propria;
    for (int i = 0; i < 6; ++i)
        propria.Contar(Entrar(s, url, "pedrosilva", "errada-" + std::to_string(i), "127.0.0.3", dePedro));
    EXPECT_EQ(propria.Digestos, 5);
    EXPECT_EQ(propria.Recusas, 1);
    EXPECT_EQ(Entrar(s, url, "pedrosilva", "certa-456", "127.0.0.3", dePedro).Status, 429);

    const std::string log = s.Captura->Texto();
    EXPECT_EQ(
        Ocorrencias(log, "Falha de entrada do login \"mariasouza\" a partir de 127.0.0.1: " + SSenhaInvalida),
        5u)
        << log;
    EXPECT_EQ(Ocorrencias(log,
                          "Entrada do login \"mariasouza\" a partir de 127.0.0.1 recusada por excesso de "
                          "falhas recentes; nova tentativa possível em "),
              28u)
        << log;
    EXPECT_EQ(Ocorrencias(log, "Falha de entrada do login \"pedrosilva\" a partir de 127.0.0.3 (computador "
                               "reconhecido): "),
              5u)
        << log;
    for (const char* senha : {"errada-1", "certa-123", "certa-456"})
        EXPECT_EQ(log.find(senha), std::string::npos) << senha << " is in the log";
}

// Attempts are counted before their digests, on the account whatever its spelling, in the access database:
// 32 wrong passwords at the same instant run the limit of digests; the user name in any letter case and the
// e-mail count together; a restart forgets nothing; two servers on one database allow what one does. A
// recovery of the password lifts the delay of the account's new computers.
TEST(LoginHttp, AttemptsAreReservedBeforeTheDigestOnTheAccountAndKeptInTheDatabase) {
    TServidor s(std::vector<std::string>{}, [](Suite::Host::RContasSettings& AContas) {
        AContas.LoginFailures = 5;
        AContas.FailureWindowSeconds = 600;
    });
    auto c = s.Cadastro();
    c.Usuario("joaopereira", "joao@example.org", TSenhaUtils::Digerir("certa-789"));
    c.Usuario("anaoliveira", "ana@example.org", TSenhaUtils::Digerir("certa-321"));
    c.Usuario("pedrosilva", "pedro@example.org", TSenhaUtils::Digerir("certa-456"));
    const std::string url = s.Host->GlobalUrl("login/Login/Login");

    std::vector<TClientResponse> juntas(32);
    {
        std::vector<std::thread> threads;
        for (int i = 0; i < 32; ++i)
            threads.emplace_back(
                [&, i] { juntas[i] = Entrar(s, url, "joaopereira", "errada-" + std::to_string(i)); });
        for (auto& t : threads)
            t.join();
    }
    RContagem simultaneas;
    for (const auto& resposta : juntas)
        simultaneas.Contar(resposta);
    // On few processors the digest lane may refuse some of the five at once; never does a sixth digest run.
    EXPECT_LE(simultaneas.Digestos, 5);
    EXPECT_GE(simultaneas.Digestos, 1);
    EXPECT_GE(simultaneas.Recusas, 32 - 5 - simultaneas.Ocupado);
    EXPECT_TRUE(simultaneas.Outras.empty()) << simultaneas.Outras.front();

    RContagem grafias;
    for (const char* nome : {"anaoliveira", "anaoliveira", "AnaOliveira", "ANAOLIVEIRA", "Ana@Example.org"})
        grafias.Contar(Entrar(s, url, nome, "errada"));
    EXPECT_EQ(grafias.Digestos, 5);
    for (const char* nome : {"anaoliveira", "ana@example.org"})
        EXPECT_EQ(Entrar(s, url, nome, "certa-321").Status, 429) << nome;

    s.Host->Stop();
    s.Host->Start();
    EXPECT_EQ(Entrar(s, url, "anaoliveira", "certa-321").Status, 429) << "the restart forgot the failures";

    // A second server on the same databases, answered alternately with the first.
    auto segundas = s.Host->Settings();
    segundas.TlsPort = Platform::Http::Testing::FreeLoopbackPort();
    segundas.HttpPort = Platform::Http::Testing::FreeLoopbackPort();
    Suite::Host::TSuiteHost segundo(segundas, {});
    segundo.Start();
    const std::string outroUrl =
        "https://127.0.0.1:" + std::to_string(segundas.TlsPort) + "/login/Login/Login";
    RContagem dois;
    for (int i = 0; i < 12; ++i)
        dois.Contar(Entrar(s, i % 2 ? outroUrl : url, "pedrosilva", "errada-" + std::to_string(i)));
    EXPECT_EQ(dois.Digestos, 5);
    EXPECT_EQ(dois.Recusas, 7);
    segundo.Stop();

    // Ana recovers her password by mail: a new computer of hers is let in without the delay.
    auto r = s.Enviar("POST", s.Host->GlobalUrl("login/Login/SolicitarRecuperacaoSenha"),
                      TServidor::Json({{"Email", "ana@example.org"}}));
    ASSERT_EQ(r.Status, 204) << r.Body;
    ASSERT_TRUE(s.Smtp.WaitForMessages(1));
    const auto pedido = TTokenUtils::LerTokenRecuperacaoSenha(TokenDoLink(s.Smtp.Messages()[0].Body()));
    r = s.Enviar(
        "POST", s.Host->GlobalUrl("login/Login/RecuperarSenha"),
        TServidor::Json({{"Id", pedido.Id}, {"Codigo", pedido.Segredo}, {"NovaSenha", "recuperada1"}}));
    ASSERT_EQ(r.Status, 204) << r.Body;
    EXPECT_EQ(Entrar(s, url, "anaoliveira", "recuperada1", "127.0.0.2").Status, 200);
}

// An attempt whose session the database ended before it was settled (an outage under the login) is no failure
// of its caller: the next reservation of the process gives its rows back, so that the logins of an address
// are not refused after the database comes back for what the outage left behind.
TEST(LoginHttp, TheAttemptsAnOutageLeftUnsettledAreGivenBackByTheNextReservation) {
    TAcessoBanco banco;
    const auto antes = TTentativasLogin::Settings();
    TTentativasLogin::Configure({3, 600});
    struct TRestaurar {
        RTentativasSettings Settings;
        ~TRestaurar() { TTentativasLogin::Configure(Settings); }
    } restaurar{antes};
    const auto linhas = [&] {
        return Scalar(banco.Connection(), "SELECT count(*) FROM acesso.TB_TENTATIVA_LOGIN WHERE CHAVE IN "
                                          "('par:conta-queda@10.9.8.7', 'conta:conta-queda')");
    };
    for (int i = 0; i < 5; ++i) {
        auto sessao = banco.NovaConexao();
        {
            TTentativasLogin::TReserva reserva(*sessao, "conta-queda", "10.9.8.7", "");
            Exec(banco.Connection(), "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                     "WHERE datname = current_database() AND pid <> pg_backend_pid()");
        }
        // The rows of this attempt stay until the next reservation; none of the earlier ones do.
        EXPECT_EQ(linhas(), "2") << i;
    }
    {
        TTentativasLogin::TReserva reserva(banco.Connection(), "conta-queda", "10.9.8.7", "");
        EXPECT_EQ(linhas(), "2");
        reserva.Conferiu();
    }
    EXPECT_EQ(linhas(), "0");
    // A real failure still counts.
    for (int i = 0; i < 3; ++i)
        TTentativasLogin::TReserva(banco.Connection(), "conta-queda", "10.9.8.7", "").Falhou();
    EXPECT_THROW(TTentativasLogin::TReserva(banco.Connection(), "conta-queda", "10.9.8.7", ""),
                 ETentativaRecusada);
}

// Behind a trusted proxy (the balancer of several servers) each caller it forwards is its own address; from
// any other peer the forwarded address is ignored.
TEST(LoginHttp, ThroughATrustedProxyEachForwardedCallerCountsAsItsOwnAddress) {
    TServidor s(std::vector<std::string>{}, [](Suite::Host::RContasSettings& AContas) {
        AContas.LoginFailures = 3;
        AContas.FailureWindowSeconds = 600;
    });
    s.Host->Stop();
    s.Host->Settings().TrustedProxies = {"127.0.0.1"};
    s.Host->Start();
    auto c = s.Cadastro();
    c.Usuario("mariasouza", "maria@example.org", TSenhaUtils::Digerir("certa-123"));
    const std::string url = s.Host->GlobalUrl("login/Login/Login");
    const auto viaProxy = [&](const std::string& ACaller, const char* AProxy, const std::string& ASenha) {
        Platform::Http::Testing::TClientRequest request(
            "POST", url, {{"Content-Type", "application/json"}, {"X-Forwarded-For", ACaller}},
            TServidor::Json({{"Login", "mariasouza"}, {"Senha", ASenha}, {"Sistema", "web"}}));
        request.CaFile = s.Host->CaFile();
        request.LocalAddress = AProxy;
        return Platform::Http::Testing::Send(request);
    };
    RContagem guesser;
    for (int i = 0; i < 6; ++i)
        guesser.Contar(viaProxy("203.0.113.7", "127.0.0.1", "errada"));
    EXPECT_EQ(guesser.Digestos, 3);
    EXPECT_EQ(guesser.Recusas, 3);
    // Another caller through the proxy is no pair of the guesser's (only the account's delay may hold it).
    for (int i = 0; i < 10; ++i) {
        const auto r = viaProxy("203.0.113.8", "127.0.0.1", "certa-123");
        if (r.Status == 200)
            break;
        ASSERT_EQ(r.Status, 429) << r.Body;
        ASSERT_NE(Erro(r), SRecusaPar);
        std::this_thread::sleep_for(std::chrono::seconds(std::stoi("0" + r.Header("Retry-After"))));
    }
    const std::string log = s.Captura->Texto();
    EXPECT_EQ(Ocorrencias(log, "Falha de entrada do login \"mariasouza\" a partir de 203.0.113.7: "), 3u)
        << log;
    EXPECT_EQ(Ocorrencias(log, "Falha de entrada do login \"mariasouza\" a partir de 203.0.113.8"), 0u)
        << log;
    // An untrusted peer's header names no caller: its attempt is its own address's.
    viaProxy("203.0.113.9", "127.0.0.2", "errada");
    const std::string depois = s.Captura->Texto();
    EXPECT_EQ(Ocorrencias(depois, "do login \"mariasouza\" a partir de 127.0.0.2"), 1u) << depois;
    EXPECT_EQ(Ocorrencias(depois, "a partir de 203.0.113.9"), 0u) << depois;
}

// A server whose settings cannot send the mail (no SMTP server, no sending account or no web client for the
// links) refuses a sign-up, an invitation of a person without an account and a password recovery with 503 and
// a text that says so, stores nothing (the same sign-up is refused the same way again, not held as pending),
// and tells the operator in its log, once, with the refusals' answers as warnings.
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
        EXPECT_EQ(Ocorrencias(log, "(a seção [contas] de server.ini"), 1u) << c.What << ": " << log;
        EXPECT_EQ(Ocorrencias(log, "[FATAL]"), 0u) << c.What << ": " << log;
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
