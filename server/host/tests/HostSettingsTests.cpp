// The host settings file: what it reads, and every fault it refuses with the line that holds it.
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include "Platform.Db.Testing.h"
#include "Platform.Rtl.Exceptions.h"
#include "Suite.Host.Appender.h"
#include "Suite.Host.DataFiles.h"
#include "Suite.Host.Settings.h"

namespace {

using namespace Suite::Host;

const std::string Servidor = "[servidor]\n"
                             "certificado = cert.pem\n"
                             "chave_privada = /etc/zuv/key.pem\n"
                             "segredo_token = abcDEF123\n"
                             "chave_dados = " +
                             std::string(64, 'f') + "\n";
// Eleven lines holding both database sections. [banco acesso] gives no porta and [banco log] does,
// so one text exercises both the default port and a given one. Text appended after this string has
// to open a section of its own, or its keys would fall into [banco log].
const std::string Bancos =
    "[banco acesso]\nservidor = 127.0.0.1\nbanco = zuv_acesso\nusuario = zuv\nsenha = s1\n"
    "[banco log]\nservidor = 127.0.0.1\nporta = 6543\nbanco = zuv_log\nusuario = zuv\nsenha = s2\n";

// Parses one small text into s and then several variants, each adding the keys of one subject. s
// stays the baseline throughout: what its text leaves out must come back as the default, and the
// variants show that the same fields follow the file when it gives them.
TEST(HostSettings, ReadsServerDatabasesAndTenants) {
    // porta_tls comes before Bancos because it is a key of [servidor]; after it, the key would
    // belong to [banco log]. The line starting with # has to be skipped for the parse to succeed.
    // The last argument is the folder that relative paths are resolved against.
    const auto s = ParseHostSettings(Servidor + "porta_tls = 9443\n" + Bancos +
                                         "# a comment\n[empresa demo]\nservidor = db.local\n[empresa "
                                         "outra-2]\nservidor = x\nporta = 5433\n",
                                     "server.ini", "/srv/zuv");
    // The text sets neither the address nor the plain port, so this value and the 2001 below are
    // defaults, while 9443 is read from porta_tls.
    EXPECT_EQ(s.Address, "+");
    EXPECT_EQ(s.TlsPort, 9443);
    EXPECT_EQ(s.HttpPort, 2001);
    // The relative cert.pem is joined to the folder passed in, giving /srv/zuv/cert.pem. The key's
    // path is already absolute and stays as written.
    EXPECT_EQ(s.CertificateFile, "/srv/zuv/cert.pem");
    EXPECT_EQ(s.PrivateKeyFile, "/etc/zuv/key.pem");
    EXPECT_EQ(s.TokenSecret, "abcDEF123");
    EXPECT_EQ(s.Acesso.Database, "zuv_acesso");
    EXPECT_EQ(s.Acesso.Port, 5432);
    EXPECT_EQ(s.Log.Port, 6543);
    EXPECT_FALSE(s.Contabilidade);
    // The size is asserted, not just expected, because the lines below index the vector and must
    // not run on a shorter one. Tenants keep the order of their sections, and a slug may hold
    // digits and a hyphen, as outra-2 does.
    ASSERT_EQ(s.Tenants.size(), 2u);
    EXPECT_EQ(s.Tenants[0].Slug, "demo");
    EXPECT_EQ(s.Tenants[0].Server, "db.local");
    EXPECT_EQ(s.Tenants[1].Slug, "outra-2");
    EXPECT_EQ(s.Tenants[1].Port, 5433);
    // Without [contas] no mail goes out and the defaults hold.
    EXPECT_EQ(s.Contas.SmtpServer, "");
    EXPECT_EQ(s.Contas.RecoveryMinutes, 120);
    EXPECT_EQ(s.Contas.PasswordIterations, 600000);
    EXPECT_EQ(s.Contas.LoginFailures, 5);
    EXPECT_FALSE(s.Contas.AddressFailuresGiven);
    EXPECT_EQ(s.Contas.FailureWindowSeconds, 900);
    EXPECT_EQ(s.Contas.SenderName, "Vantrel Informática");
    // A caller's address holds 256 connections at most, and no proxy is trusted.
    EXPECT_EQ(s.ConnectionsPerAddress, 256);
    EXPECT_TRUE(s.TrustedProxies.empty());

    // Only the Contas part is kept. It is copied out of the temporary result, so it stays valid
    // after the rest of the settings is gone.
    const auto contas = ParseHostSettings(Servidor + Bancos +
                                              "[contas]\nservidor_smtp = smtp.example.org\nporta_smtp = 587\n"
                                              "usuario_smtp = nao-responda@example.org\nsenha_smtp = x9\n"
                                              "endereco_web = https://central.example.org\n"
                                              "validade_recuperacao = 30\niteracoes_senha = 200000\n"
                                              "falhas_login = 3\nfalhas_endereco = 7\njanela_falhas = 60\n"
                                              "nome_remetente = Prefeitura de Zuv\n",
                                          "server.ini", "/srv/zuv")
                            .Contas;
    EXPECT_EQ(contas.SmtpServer, "smtp.example.org");
    // The mail port is held as text, unlike the database ports above, which are compared as
    // numbers.
    EXPECT_EQ(contas.SmtpPort, "587");
    EXPECT_EQ(contas.SmtpUser, "nao-responda@example.org");
    EXPECT_EQ(contas.SmtpPassword, "x9");
    EXPECT_EQ(contas.FrontEnd, "https://central.example.org");
    EXPECT_EQ(contas.RecoveryMinutes, 30);
    EXPECT_EQ(contas.PasswordIterations, 200000);
    EXPECT_EQ(contas.LoginFailures, 3);
    // Read from an older file, and only named at the start as having no effect.
    EXPECT_TRUE(contas.AddressFailuresGiven);
    EXPECT_EQ(contas.FailureWindowSeconds, 60);
    EXPECT_EQ(contas.SenderName, "Prefeitura de Zuv");
    // Port 587 means STARTTLS unless the file says otherwise; 465 means TLS from the first byte.
    EXPECT_FALSE(contas.SmtpImplicitTls);
    EXPECT_EQ(contas.SmtpCaFile, "");
    // This looks at s again, whose text has no [contas]: with no port and no security given, the
    // default is TLS from the first byte.
    EXPECT_TRUE(s.Contas.SmtpImplicitTls);
    // Here the file names the security itself, with ssl on a port that is neither 587 nor 465. The
    // certificate's relative path is resolved against the settings folder, like the server's own
    // certificate.
    const auto tls =
        ParseHostSettings(Servidor + Bancos +
                              "[contas]\nservidor_smtp = smtp.example.org\nporta_smtp = 2525\n"
                              "seguranca_smtp = ssl\ncertificado_smtp = certificado/correio.pem\n",
                          "server.ini", "/srv/zuv")
            .Contas;
    EXPECT_TRUE(tls.SmtpImplicitTls);
    EXPECT_EQ(tls.SmtpCaFile, "/srv/zuv/certificado/correio.pem");

    // Without [log]: messages from Info up and a line a request, on the standard error.
    EXPECT_EQ(s.Logging.Level, "info");
    EXPECT_EQ(s.Logging.Requests, TRequestLog::Line);
    EXPECT_EQ(s.Logging.Destination, "");
    const auto log = ParseHostSettings(Servidor + Bancos +
                                           "[log]\nnivel = aviso\nrequisicoes = completo\n"
                                           "destino = log/servidor.log\n",
                                       "server.ini", "/srv/zuv")
                         .Logging;
    // The file's level names are Portuguese and the stored one is the logger's: aviso is read as
    // warn.
    EXPECT_EQ(log.Level, "warn");
    EXPECT_EQ(log.Requests, TRequestLog::Full);
    EXPECT_EQ(log.Destination, "/srv/zuv/log/servidor.log");
    // The tenants' connections: 32 together, closed after a minute idle, a request waiting up to 10 s for
    // one.
    EXPECT_EQ(s.TenantConnections, 32);
    EXPECT_EQ(s.IdleConnectionSeconds, 60);
    EXPECT_EQ(s.ConnectionWaitSeconds, 10);
    // These keys belong to [servidor], so they go between Servidor and Bancos. Each value differs
    // from its default (8 for 32, 5 for 60, 2 for 10), so a key that was ignored would show.
    const auto conexoes = ParseHostSettings(Servidor +
                                                "conexoes_empresas = 8\nconexao_ociosa = 5\n"
                                                "espera_conexao = 2\n" +
                                                Bancos,
                                            "server.ini", "/srv/zuv");
    EXPECT_EQ(conexoes.TenantConnections, 8);
    EXPECT_EQ(conexoes.IdleConnectionSeconds, 5);
    // A lock waited for 5 s at most, a statement run for 60 s, a tenant's requests on 8 handler threads at
    // once.
    EXPECT_EQ(s.LockWaitSeconds, 5);
    EXPECT_EQ(s.StatementSeconds, 60);
    EXPECT_EQ(s.TenantHandlerThreads, 8);
    const auto esperas = ParseHostSettings(Servidor +
                                               "espera_bloqueio = 2\nlimite_comando = 30\n"
                                               "threads_empresa = 4\n" +
                                               Bancos,
                                           "server.ini", "/srv/zuv");
    EXPECT_EQ(esperas.LockWaitSeconds, 2);
    EXPECT_EQ(esperas.StatementSeconds, 30);
    EXPECT_EQ(esperas.TenantHandlerThreads, 4);
    // The list mixes its separators, a comma with a blank and then a blank alone, and its forms: a
    // single address, an IPv4 network and an IPv6 network. It must split into three entries in the
    // order given. Zero is accepted for conexoes_por_endereco, while -1 is refused in the next
    // test.
    const auto proxies = ParseHostSettings(Servidor +
                                               "conexoes_por_endereco = 0\n"
                                               "proxies_confiaveis = 10.0.0.5, 192.168.10.0/24 fd00::/8\n" +
                                               Bancos,
                                           "server.ini", "/srv/zuv");
    EXPECT_EQ(proxies.ConnectionsPerAddress, 0);
    EXPECT_EQ(proxies.TrustedProxies, (std::vector<std::string>{"10.0.0.5", "192.168.10.0/24", "fd00::/8"}));
    EXPECT_EQ(conexoes.ConnectionWaitSeconds, 2);
    // Only the request log is compared, but nivel = depuracao is tested too: a level the parser
    // did not know would throw and fail the test.
    EXPECT_EQ(ParseHostSettings(Servidor + Bancos + "[log]\nrequisicoes = nenhum\nnivel = depuracao\n",
                                "server.ini", "/srv/zuv")
                  .Logging.Requests,
              TRequestLog::None);
}

// Each case is parsed by itself and must throw EHostSettings with the file's name and the expected
// fragment in its text. A case holds a single fault, so that the message can only be about that
// one.
TEST(HostSettings, RefusesEachFaultNamingItsLine) {
    struct Case {
        // What appears only in the failure output, to tell the cases apart. Message is searched
        // for inside the exception's text, so it may be just a part of it, as in the case of the
        // slug that is too long.
        std::string What, Text, Message;
    };
    // Servidor and Bancos take lines 1 to 16, so the first tenant header is line 17.
    const std::string head = Servidor + Bancos;
    for (const auto& c : std::vector<Case>{
             {"slug with capitals", head + "[empresa Demo]\nservidor = x\n",
              "linha 17: slug inválido \"Demo\""},
             {"slug too long", head + "[empresa " + std::string(31, 'a') + "]\nservidor = x\n",
              "linha 17: slug inválido"},
             {"slug with a blank", head + "[empresa de mo]\nservidor = x\n",
              "linha 17: slug inválido \"de mo\""},
             {"empty slug", head + "[empresa]\nservidor = x\n", "linha 17: slug inválido \"\""},
             {"repeated slug", head + "[empresa demo]\nservidor = x\n[empresa demo]\nservidor = y\n",
              "linha 19: empresa \"demo\" repetida (declarada antes na linha 17)"},
             {"tenant without database settings", head + "[empresa demo]\nporta = 5432\n",
              "linha 17: faltam as configurações do banco de dados da empresa demo (chave servidor)"},
             {"unknown key", head + "[empresa demo]\nservidor = x\nbanco = y\n",
              "linha 19: chave desconhecida \"banco\" na seção [empresa demo]"},
             {"unknown section", head + "[empresas]\n", "linha 17: seção desconhecida [empresas]"},
             {"repeated key", head + "[empresa demo]\nservidor = x\nservidor = y\n",
              "linha 19: chave \"servidor\" repetida"},
             {"line without value", head + "[empresa demo]\nservidor\n", "linha 18: linha sem \"=\""},
             {"bad port", head + "[empresa demo]\nservidor = x\nporta = 70000\n",
              "linha 19: valor inválido \"70000\" para porta"},
             {"database without password",
              Servidor + "[banco acesso]\nservidor = h\nbanco = b\nusuario = u\n" +
                  Bancos.substr(Bancos.find("[banco log]")),
              "linha 6: faltam as configurações do banco de dados acesso (chave senha)"},
             {"missing log database", Servidor + Bancos.substr(0, Bancos.find("[banco log]")),
              "falta a seção [banco log]"},
             {"setting before a section", "porta = 1\n" + head, "linha 1: configuração fora de uma seção"},
             {"an SMTP server with a path", head + "[contas]\nservidor_smtp = smtp.x/evil\n",
              "linha 18: servidor SMTP inválido \"smtp.x/evil\""},
             {"a recovery that never expires", head + "[contas]\nvalidade_recuperacao = 0\n",
              "linha 18: valor inválido \"0\" para validade_recuperacao"},
             {"too few iterations", head + "[contas]\niteracoes_senha = 10\n",
              "linha 18: valor inválido \"10\" para iteracoes_senha"},
             {"an unknown mail key", head + "[contas]\nsenha = x\n",
              "linha 18: chave desconhecida \"senha\" na seção [contas]"},
             {"an unknown mail security", head + "[contas]\nseguranca_smtp = tls\n",
              "linha 18: valor inválido \"tls\" para seguranca_smtp (use ssl, starttls)"},
             {"an unknown log level", head + "[log]\nnivel = tudo\n",
              "linha 18: valor inválido \"tudo\" para nivel (use depuracao, info, aviso, erro)"},
             {"an unknown request log", head + "[log]\nrequisicoes = sim\n",
              "linha 18: valor inválido \"sim\" para requisicoes (use linha, completo, nenhum)"},
             {"no tenant connection at all", Servidor + "conexoes_empresas = 0\n" + Bancos,
              "linha 6: valor inválido \"0\" para conexoes_empresas"},
             {"an idle time that is no number", Servidor + "conexao_ociosa = 1m\n" + Bancos,
              "linha 6: valor inválido \"1m\" para conexao_ociosa"},
             {"a lock waited for without end", Servidor + "espera_bloqueio = 0\n" + Bancos,
              "linha 6: valor inválido \"0\" para espera_bloqueio"},
             {"a statement limit that is no number", Servidor + "limite_comando = 1h\n" + Bancos,
              "linha 6: valor inválido \"1h\" para limite_comando"},
             {"a tenant on no handler thread", Servidor + "threads_empresa = 0\n" + Bancos,
              "linha 6: valor inválido \"0\" para threads_empresa"},
             {"an unknown log key", head + "[log]\narquivo = x\n",
              "linha 18: chave desconhecida \"arquivo\" na seção [log]"},
             {"a proxy given by name", Servidor + "proxies_confiaveis = 10.0.0.1, balanceador\n" + Bancos,
              "linha 6: proxy confiável inválido \"balanceador\""},
             {"a proxy network too wide", Servidor + "proxies_confiaveis = 10.0.0.0/40\n" + Bancos,
              "linha 6: proxy confiável inválido \"10.0.0.0/40\""},
             {"a negative share of connections", Servidor + "conexoes_por_endereco = -1\n" + Bancos,
              "linha 6: valor inválido \"-1\" para conexoes_por_endereco"},
             {"a sender's name that would add a header", head + "[contas]\nnome_remetente = A\"<x@y>\n",
              "linha 18: nome do remetente inválido"}}) {
        try {
            // The result is dropped, since only the exception matters. The failure below is
            // reached when nothing was thrown, and it does not stop the loop, so one run reports
            // each case that was wrongly accepted.
            ParseHostSettings(c.Text, "server.ini", "/srv");
            ADD_FAILURE() << c.What;
        } catch (const EHostSettings& e) {
            EXPECT_NE(std::string(e.what()).find("server.ini"), std::string::npos)
                << c.What << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << c.What << ": " << e.what();
        }
    }
}

// Takes one secret at a time out of a text that is otherwise complete, so the refusal must name
// the secret that was removed and not the other.
TEST(HostSettings, RefusesToStartWithoutEitherSecret) {
    struct Case {
        std::string Key, Message;
    };
    for (const auto& c : std::vector<Case>{
             {"segredo_token", "o segredo de assinatura dos tokens (segredo_token) não está definido"},
             {"chave_dados", "a chave de proteção dos dados (chave_dados) não está definida"}}) {
        // A fresh copy for each case, so that the key removed in the first is present again in the
        // second.
        std::string text = Servidor + Bancos;
        const auto at = text.find(c.Key);
        // Removes the whole line, newline included, so that the key is absent and not merely
        // empty. For segredo_token the key starts at offset 67 and its newline is at 92, so 92 -
        // 67 + 1 = 26 characters go. The search finds the right place because neither key's name
        // occurs earlier in the text.
        text.erase(at, text.find('\n', at) - at + 1);
        try {
            ParseHostSettings(text, "server.ini", "/srv");
            ADD_FAILURE() << c.Key;
        } catch (const EHostSettings& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
    }
}

// The same file is read twice with only its mode changed. The refusal under 0644 therefore comes
// from the permissions and not from the contents, which are accepted under 0600.
TEST(HostSettings, AFileOthersCanReadIsRefused) {
    Platform::Db::Testing::TTempFolder folder("zuv-host-settings");
    const auto path = folder.Path() / "server.ini";
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the file is read below.
    std::ofstream(path) << Servidor << Bancos;
    ::chmod(path.c_str(), 0644);
    EXPECT_THROW(ReadHostSettings(path), EHostSettings);
    ::chmod(path.c_str(), 0600);
    // No folder is passed here: the relative certificate path is resolved against the folder of
    // the settings file itself.
    EXPECT_EQ(ReadHostSettings(path).CertificateFile, (folder.Path() / "cert.pem").string());
}

// The files the host writes at start are refused with the system's classes and their Portuguese messages: a
// log destination that cannot be opened is a fault of the settings; a shipped file that cannot be written, of
// input and output.
TEST(HostSettings, AFileTheHostCannotWriteIsRefusedInPortuguese) {
    Platform::Db::Testing::TTempFolder folder("zuv-host-files");
    RLogSettings log;
    // The folder nao-existe is never created, so opening the log fails for any account. A file
    // made read-only would not do, since root can write to it anyway.
    log.Destination = (folder.Path() / "nao-existe" / "server.log").string();
    try {
        THostAppender appender(log);
        ADD_FAILURE() << "the appender opened " << log.Destination;
    } catch (const EHostSettings& e) {
        // The whole text is compared, so the message must carry the full path that was tried and
        // nothing more.
        EXPECT_EQ(std::string(e.what()), "O arquivo de log " + log.Destination + " não pode ser aberto.");
    }
    // The first shipped file's partial copy is taken by a folder, so the file cannot be written beside.
    const auto first = folder.Path() / std::filesystem::path(std::string(ShippedFiles().front().Path));
    // The partial copy sits in the same folder as the file and adds .parcial to the full name,
    // extension included: a file x.json would have x.json.parcial. This must match the name
    // ShipDataFiles uses, or the folder made below would block nothing.
    const auto partial = first.parent_path() / (first.filename().string() + ".parcial");
    // Creates the parent folders too, and makes the last component itself a folder. A folder
    // cannot be opened as a file for writing, whatever the account.
    std::filesystem::create_directories(partial);
    try {
        ShipDataFiles(folder.Path());
        ADD_FAILURE() << "the files were shipped over " << partial;
    } catch (const Platform::Rtl::EInOutError& e) {
        EXPECT_EQ(std::string(e.what()), "O arquivo " + partial.string() + " não pôde ser gravado.");
    }
    // After the failed write nothing may stand under the final name, where it could be taken for a
    // complete file.
    EXPECT_FALSE(std::filesystem::exists(first));
}

} // namespace
