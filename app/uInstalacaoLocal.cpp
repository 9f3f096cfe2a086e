// The workstation's own installation: data folder, a loopback Firebird server and the first run's set-up.
#include "uInstalacaoLocal.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>
#include "Migration.Configure.h"
#include "Migration.Engine.h"
#include "Migration.Execute.h"
#include "Migration.GeneratorFactory.h"
#include "Platform.Db.Connection.h"
#include "Platform.Db.Drivers.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.Script.h"
#include "Platform.Db.Firebird.h"
#include "Platform.Di.Container.h"
#include "Platform.Rtl.Files.h"
#include "Platform.Rtl.Guid.h"
#include "Platform.Rtl.IniFiles.h"
#include "Platform.Rtl.Text.h"
#include "UArquivoINI.h"
#include "UFuncoesPath.h"
#include "uApplicationController.h"
#include "uDMConnection.h"
#include "uDatabaseUtils.h"
#include "uInstallationSettings.h"
#include "uUserManager.h"
#include "Vantrel.Utils.Encryption.h"
#include "Vantrel.XData.Json.h"
#include "Zuv.Migrations.BaseSchema.h"

// Prepares and keeps a workstation's own installation inside one data folder: the file of secrets,
// a private Firebird server bound to the loopback address and the program's database. Preparar
// drives it all, checking the existing files before it makes secrets, then creating and starting
// the server and creating the database when that was never finished. Files carry the state between
// runs: firebird.pid names the server process, servidor.lock lets one program at a time start it,
// and zuv.fdb.incompleto marks a creation under way. A server counts as the installation's own
// when the recorded process holds the listening socket, not merely because the port answers.
// ReiniciarServidorSeParado is the separate entry for a server that has stopped.
extern char** environ;

namespace Zuv::App {

namespace fs = std::filesystem;

namespace {

constexpr const char* ServidorFirebird = "/usr/sbin/firebird";
constexpr const char* IsqlFirebird = "/usr/bin/isql-fb";
constexpr const char* ConfiguracaoFirebird = "/etc/firebird/3.0";
constexpr const char* ScriptSeguranca = "/usr/share/firebird/3.0/security.sql";
// Where the search for a free port starts, not a fixed port: PortaLivre may settle on any port
// from 3055 to 3254.
constexpr int PortaPadraoServidor = 3055;

using Platform::Db::TextLiteral;

// The engine's own folder (plugins, character sets, messages), which the private configuration must hold
// copies of: "$(root)" names the configuration's folder and the engine loads no character set through a link.
fs::path PastaMotor() {
    // The first folder that holds "plugins" wins; a folder that merely exists is not enough.
    for (const char* candidate : {"/usr/lib/x86_64-linux-gnu/firebird/3.0",
                                  "/usr/lib/aarch64-linux-gnu/firebird/3.0", "/usr/lib/firebird/3.0"})
        if (fs::exists(fs::path(candidate) / "plugins"))
            return candidate;
    throw EInstalacaoLocal("O servidor Firebird 3 não está instalado (pacote firebird3.0-server).");
}

// Drops the lines that set one of the keys (comments stay) and appends the new settings.
void AjustarConfiguracao(const fs::path& AArquivo,
                         const std::vector<std::pair<std::string, std::string>>& AValores) {
    // The file is read to its end before it is written again under the same name. A missing file
    // reads as empty, and the result then holds just the new settings.
    std::ifstream in(AArquivo);
    std::ostringstream out;
    std::string line;
    while (std::getline(in, line)) {
        const std::string trimmed = Platform::Rtl::Trim(line);
        bool drop = false;
        // A key matches only as a whole word at the start of the line: "RemoteServicePort = 3050"
        // is dropped, while "#RemoteServicePort = 3050" stays. Because old lines go before new
        // ones are appended, repeated calls leave one line for each key.
        for (const auto& [key, value] : AValores)
            if (trimmed.rfind(key, 0) == 0 &&
                (trimmed.size() == key.size() || trimmed[key.size()] == ' ' || trimmed[key.size()] == '='))
                drop = true;
        if (!drop)
            out << line << '\n';
    }
    for (const auto& [key, value] : AValores)
        out << key << " = " << value << '\n';
    Platform::Rtl::WriteFileBytes(AArquivo.string(), out.str(), 0600);
}

// Runs a program with the extra environment and the text on its standard input; its output (both streams)
// comes back. The text may hold a secret, so it never goes on a command line.
int Executar(const std::vector<std::string>& AArgs, const std::vector<std::string>& AAmbiente,
             const std::string& AEntrada, std::string& ASaida) {
    // The extra variables go first, and an inherited variable of the same name is left out, so the
    // program sees one value for each of them.
    std::vector<std::string> env = AAmbiente;
    for (char** e = environ; *e; ++e) {
        const std::string item = *e;
        bool overridden = false;
        // The comparison includes the '=': for the extra "FIREBIRD=..." nine characters are
        // compared, so an inherited "FIREBIRD_LOCK=..." is not taken for the same name.
        for (const auto& extra : AAmbiente)
            if (item.compare(0, extra.find('=') + 1, extra, 0, extra.find('=') + 1) == 0)
                overridden = true;
        if (!overridden)
            env.push_back(item);
    }
    // Both lists are built before the fork. In a program with several threads the child may safely
    // do little more than plain system calls, and it allocates nothing here. The pointers reach
    // into AArgs and env, which stay unchanged until then.
    std::vector<char*> argv, envp;
    for (const auto& a : AArgs)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    int input[2], output[2];
    // The close-on-exec flag keeps the original pipe ends out of the started program. If it
    // inherited the write end of its own input, it would never see that input end.
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
        throw EInstalacaoLocal(std::string("Não foi possível executar ") + AArgs[0] + ": " +
                               std::strerror(errno));
    const pid_t pid = ::fork();
    if (pid < 0)
        throw EInstalacaoLocal(std::string("Não foi possível executar ") + AArgs[0] + ": " +
                               std::strerror(errno));
    // Exit code 127 follows the shell's custom for a program that cannot be started, so a missing
    // program reaches the caller as an ordinary non-zero result.
    if (pid == 0) {
        ::dup2(input[0], 0);
        ::dup2(output[1], 1);
        ::dup2(output[1], 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(input[0]);
    ::close(output[1]);
    std::size_t written = 0;
    while (written < AEntrada.size()) {
        const ssize_t n = ::write(input[1], AEntrada.data() + written, AEntrada.size() - written);
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    ::close(input[1]);
    // The program's input has been closed by now, which is what tells it that no more text
    // follows. Reading then goes on until it has closed both of its output streams.
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(output[0], buffer, sizeof buffer)) > 0)
        ASaida.append(buffer, static_cast<std::size_t>(n));
    ::close(output[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A program ended by a signal has no exit code and gives -1, so a caller's test for non-zero
    // covers that case as well.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Replaces each occurrence of the secret before a program's output goes into an error message. An
// empty secret must return at once: searching for empty text succeeds at every position, and the
// loop would not end.
std::string SemSegredo(std::string AText, const std::string& ASegredo) {
    if (ASegredo.empty())
        return AText;
    for (std::size_t pos; (pos = AText.find(ASegredo)) != std::string::npos;)
        AText.replace(pos, ASegredo.size(), "***");
    return AText;
}

// The sockets (their inode numbers) that listen on APorta, IPv4 and IPv6 alike, as the kernel lists them.
std::vector<unsigned long> SocketsEscutando(int APorta) {
    std::vector<unsigned long> inodes;
    for (const char* tabela : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(tabela);
        std::string line;
        std::getline(in, line); // the header
        while (std::getline(in, line)) {
            // "sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode ..."
            std::istringstream fields(line);
            // Ten fields are read in order just to reach the socket's inode number, the tenth; a
            // line that is shorter is skipped.
            std::string sl, local, remote, state, queues, timer, retransmits, uid, timeout;
            unsigned long inode = 0;
            if (!(fields >> sl >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
                  timeout >> inode))
                continue;
            const auto colon = local.rfind(':');
            if (state != "0A" || colon == std::string::npos) // 0A: listening
                continue;
            // The port is the hexadecimal number after the last colon: "0100007F:0BEF" gives 3055.
            // An inode of 0 names no socket that a process could hold, so it is left out.
            if (std::strtol(local.c_str() + colon + 1, nullptr, 16) == APorta && inode != 0)
                inodes.push_back(inode);
        }
    }
    return inodes;
}

// Whether the process holds one of the sockets.
bool ProcessoTemSocket(pid_t APid, const std::vector<unsigned long>& AInodes) {
    // Process number 0 is what LerPid gives when there is no usable file, so it must never match.
    if (APid <= 0 || AInodes.empty())
        return false;
    std::error_code error;
    // With the error code, a process that is gone or whose descriptors may not be read gives an
    // empty listing, and so false, instead of an exception.
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(APid) + "/fd", error)) {
        std::error_code ignored;
        // Each entry is a link whose target reads like "socket:[48211]" for a socket. A descriptor
        // closed in the meantime gives an empty target, which matches nothing.
        const std::string alvo = fs::read_symlink(entry.path(), ignored).string();
        for (unsigned long inode : AInodes)
            if (alvo == "socket:[" + std::to_string(inode) + "]")
                return true;
    }
    return false;
}

// Whether the process runs (a process that ended and waits to be reaped counts as ended).
bool ProcessoVivo(pid_t APid) {
    // Signal 0 delivers nothing and only asks whether the process may be signalled. A process of
    // another user fails this test too and counts as not running, as does a number of 0 or less.
    if (APid <= 0 || ::kill(APid, 0) != 0)
        return false;
    std::ifstream stat("/proc/" + std::to_string(APid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    // The name stands in parentheses and may itself hold spaces or parentheses, so the last ')' is
    // the only sure mark. In "812 (firebird) Z 1" it is at 13 and the state letter at 15. A line
    // that cannot be read this way counts as a running process.
    const auto fim = line.rfind(')');
    return fim == std::string::npos || fim + 2 >= line.size() || line[fim + 2] != 'Z';
}

// Ends a server of the installation (SIGTERM, then SIGKILL after a grace period) and waits until it is gone.
void EncerrarProcesso(pid_t APid) {
    // The server is not a child of this program, so waitpid cannot be used and its end is found by
    // polling: up to 100 waits of 100 ms, about ten seconds, after each signal.
    if (!ProcessoVivo(APid))
        return;
    ::kill(APid, SIGTERM);
    for (int i = 0; i < 100 && ProcessoVivo(APid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!ProcessoVivo(APid))
        return;
    ::kill(APid, SIGKILL);
    for (int i = 0; i < 100 && ProcessoVivo(APid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// Held while the installation's server is checked and started: two programs of one installation started
// together start one server, which the second then finds listening.
class TTravaServidor {
public:
    // flock waits until the other holder closes its descriptor, which the kernel also does for a
    // program that crashes, so the file left on disk never blocks a later start. The lock belongs
    // to the open file, so a server that inherited the descriptor would keep it locked; O_CLOEXEC
    // and the closing of descriptors in IniciarServidor prevent that.
    explicit TTravaServidor(const std::string& AArquivo)
        : FFd(::open(AArquivo.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (FFd >= 0)
            while (::flock(FFd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~TTravaServidor() {
        if (FFd >= 0)
            ::close(FFd);
    }
    TTravaServidor(const TTravaServidor&) = delete;
    TTravaServidor& operator=(const TTravaServidor&) = delete;

private:
    int FFd;
};

// Gives 0 for a missing, unreadable or non-positive number. ProcessoVivo and ProcessoTemSocket
// answer false for 0, which also keeps EncerrarProcesso from signalling process number 0, meaning
// its own process group.
pid_t LerPid(const std::string& AArquivo) {
    std::ifstream in(AArquivo);
    long pid = 0;
    if (!(in >> pid) || pid <= 0)
        return 0;
    return static_cast<pid_t>(pid);
}

// Gives 0 when no line sets the port or its value is not a number, which Preparar takes as a
// server still to be created. A commented line does not count, and of several settings the last
// one wins.
int PortaConfigurada(const fs::path& AConfiguracao) {
    std::ifstream in(AConfiguracao);
    std::string line;
    int port = 0;
    while (std::getline(in, line)) {
        const std::string trimmed = Platform::Rtl::Trim(line);
        if (trimmed.rfind("RemoteServicePort", 0) == 0) {
            const auto eq = trimmed.find('=');
            if (eq != std::string::npos)
                port = std::atoi(trimmed.substr(eq + 1).c_str());
        }
    }
    return port;
}

} // namespace

std::string TInstalacaoLocal::PastaDados() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    // Only an absolute path is accepted; a relative or empty one is ignored and HOME decides, so a
    // HOME of "/home/u" gives "/home/u/.local/share/zuv/".
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home)
            throw EInstalacaoLocal(
                "Não foi possível localizar a pasta de dados do usuário (HOME não definido).");
        base = std::string(home) + "/.local/share";
    }
    return Platform::Rtl::IncludeTrailingPathDelimiter(base) + "zuv/";
}

// Empty text means that a display is available; otherwise the result is the message to show. One
// of the two variables with a value is enough.
std::string TInstalacaoLocal::VerificarTela() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return {};
    }
    return "Nenhuma tela disponível (DISPLAY/WAYLAND_DISPLAY não definido)";
}

// The closing separator is ensured once here, because the other methods build their paths by
// simply appending names to FPasta.
TInstalacaoLocal::TInstalacaoLocal(std::string APasta, TLog ALog)
    : FPasta(Platform::Rtl::IncludeTrailingPathDelimiter(APasta)), FLog(std::move(ALog)) {}

std::string TInstalacaoLocal::ArquivoInstalacao() const {
    return FPasta + TInstallationSettings::FileName;
}

// The callback may be empty; the line is then dropped.
void TInstalacaoLocal::Log(const std::string& ALinha) const {
    if (FLog)
        FLog(ALinha);
}

// Fills in the secrets the file lacks and leaves the others as they are. A replaced key would make
// what the database already protects with it unreadable, so a value set beforehand or made by an
// interrupted first run must survive.
void TInstalacaoLocal::GerarSegredos(const std::string& AArquivo) {
    Platform::Rtl::TMemIniFile ini(AArquivo);
    const char* section = TInstallationSettings::Section;
    bool changed = false;
    auto ensure = [&](const char* AKey, const std::function<std::string()>& AMake) {
        if (!Platform::Rtl::Trim(ini.ReadString(section, AKey, "")).empty())
            return;
        ini.WriteString(section, AKey, AMake());
        changed = true;
    };
    // The row digests take a key of 16 letters or digits.
    ensure("ChavePrivada", [] { return Vantrel::Core::TEncryptionUtils::GerarSenha(16, false); });
    ensure("SenhaSuporteBase", [] { return Vantrel::Core::TEncryptionUtils::GerarCodigoHexadecimal(16); });
    ensure("SenhaPadraoBanco", [] { return Vantrel::Core::TEncryptionUtils::GerarSenha(24, false); });
    // The 32 random bytes are stored as 44 characters of Base64; ProblemaInstalacao decodes them
    // again and refuses any other length.
    ensure("ChaveSegredos", [] {
        unsigned char key[32];
        Platform::Rtl::RandomBytes(key, sizeof key);
        const std::string encoded =
            Vantrel::XData::Base64Encode(std::string_view(reinterpret_cast<const char*>(key), sizeof key));
        std::memset(key, 0, sizeof key);
        return encoded;
    });
    // The file is written only when something was made, with the permission that
    // VerificarArquivoInstalacao demands at the next start.
    if (changed)
        ini.UpdateFile(0600);
}

// Gives empty text when nothing is wrong, else a phrase that the caller puts into its message.
// Without ACompleto a missing file section or value is accepted, but a value that is present must
// still be well formed.
std::string TInstalacaoLocal::ProblemaInstalacao(const std::string& AArquivo, bool ACompleto,
                                                 bool ASenhaBanco) {
    std::string text;
    try {
        text = Platform::Rtl::ReadFileBytes(AArquivo);
    } catch (const std::exception&) {
        return "o arquivo não pode ser lido";
    }
    if (Platform::Rtl::Trim(text).empty())
        return ACompleto ? "o arquivo está vazio" : std::string();
    // The format is judged on the raw text first, and values are looked up only when it passes.
    if (std::string problem = ProblemaFormatoIni(text); !problem.empty())
        return problem;
    Platform::Rtl::TMemIniFile ini(AArquivo);
    const char* section = TInstallationSettings::Section;
    if (!ini.SectionExists(section))
        return ACompleto ? std::string("falta a seção [") + section + "]" : std::string();
    const auto value = [&](const char* AKey) {
        return Platform::Rtl::Trim(ini.ReadString(section, AKey, ""));
    };
    // A value present must be whole, whatever else the file lacks: a cut one is never completed.
    const std::string chave = value("ChavePrivada");
    if (!chave.empty()) {
        bool plain = chave.size() == 16;
        for (char c : chave)
            plain = plain && std::isalnum(static_cast<unsigned char>(c));
        if (!plain)
            return "o valor \"ChavePrivada\" não tem 16 letras e dígitos";
    }
    const std::string segredos = value("ChaveSegredos");
    std::string bytes;
    if (!segredos.empty() && (!Vantrel::XData::Base64Decode(segredos, bytes) || bytes.size() != 32))
        return "o valor \"ChaveSegredos\" não é uma chave de 32 bytes em Base64";
    // LerTempoLimiteBanco gives 0 for a text it refuses. The key may be absent in either mode, but
    // a value that cannot be used is reported.
    if (const std::string limite = value("TempoLimiteBanco");
        !limite.empty() && TInstallationSettings::LerTempoLimiteBanco(limite) == 0)
        return "o valor \"TempoLimiteBanco\" não é um número inteiro de segundos entre 1 e 3600";
    if (!ACompleto)
        return {};
    // From here on only absent values matter. SenhaPadraoBanco is demanded when ASenhaBanco says
    // so, which VerificarArquivoInstalacao ties to the installation having its own server.
    std::vector<const char*> required = {"ChavePrivada", "SenhaSuporteBase", "ChaveSegredos"};
    if (ASenhaBanco)
        required.push_back("SenhaPadraoBanco");
    for (const char* key : required)
        if (value(key).empty())
            return std::string("falta o valor \"") + key + "\"";
    return {};
}

bool TInstalacaoLocal::PortaResponde(int APorta) {
    // The socket does not block, so one test lasts about half a second at most, even when nothing
    // answers the connection request.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(APorta));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (!connected && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        // Becoming writable only means that the attempt is over, not that it succeeded; SO_ERROR
        // tells which, with 0 for a connection. When the wait runs out, the answer stays false.
        if (::poll(&p, 1, 500) == 1) {
            int error = 0;
            socklen_t length = sizeof error;
            connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
    }
    ::close(fd);
    return connected;
}

// Tries up to 200 ports from the preferred one upwards and never goes beyond 65535.
int TInstalacaoLocal::PortaLivre(int APreferida) {
    for (int port = APreferida; port < APreferida + 200 && port < 65536; ++port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            break;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        // A port must be free to bind and also have nobody answering on it. It is released before
        // it is returned, so another program can still take it; IniciarServidorProprio deals with
        // that by moving on to a later port.
        if (free && !PortaResponde(port))
            return port;
    }
    throw EInstalacaoLocal("Nenhuma porta livre para o servidor de banco de dados local.");
}

// APasta must end with a separator, since "dados/" is appended directly. The host is written as
// the loopback number, one of the two names that BancoLocal recognises, so the later steps treat
// the connection as local.
void TInstalacaoLocal::GravarConexaoLocal(const std::string& APasta, int APorta, const std::string& ASenha) {
    TArquivoINI ini;
    ini.HostName = "127.0.0.1";
    ini.Folder = APasta + "dados/";
    ini.Port = APorta;
    ini.User = "SYSDBA";
    ini.Password = ASenha;
    ini.Salvar();
}

// The private configuration file is the only sign used: without it, a local server belongs to
// someone else and is neither started nor restarted here.
bool TInstalacaoLocal::ServidorProprio() const {
    return fs::exists(PastaServidor() + "conf/firebird.conf");
}

// Rebuilds the server folder from nothing: configuration first, then the security database, then
// its administrator. The order matters because isql works through the new configuration. Whatever
// the folder held is deleted, so this is called only when no configured port is found there.
void TInstalacaoLocal::CriarServidor(int APorta, const std::string& ASenha) {
    const fs::path pasta = PastaServidor();
    const fs::path conf = pasta / "conf";
    const fs::path security = pasta / "security3.fdb";
    Log("Configurando o servidor de banco de dados local (porta " + std::to_string(APorta) + ")...");
    std::error_code ignored;
    fs::remove_all(pasta, ignored);
    fs::create_directories(conf);
    fs::create_directories(pasta / "lock");
    fs::permissions(pasta, fs::perms::owner_all, ignored);
    for (const auto& entry : fs::directory_iterator(ConfiguracaoFirebird))
        if (entry.path().extension() == ".conf")
            fs::copy_file(entry.path(), conf / entry.path().filename(), fs::copy_options::overwrite_existing);
    const fs::path motor = PastaMotor();
    // An item that the installed engine does not have is skipped, as the packages differ in what
    // they bring.
    for (const char* item : {"intl", "plugins", "UDF", "firebird.msg"})
        if (fs::exists(motor / item))
            fs::copy(motor / item, conf / item,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // The server listens on the loopback address only, so other machines cannot reach it, and it
    // checks users against its own security database instead of the system's.
    AjustarConfiguracao(conf / "firebird.conf", {{"RemoteBindAddress", "127.0.0.1"},
                                                 {"RemoteServicePort", std::to_string(APorta)},
                                                 {"SecurityDatabase", security.string()}});
    // The security database of this server is its own, so its administrator's password is ours to set.
    {
        std::ifstream in(conf / "databases.conf");
        std::ostringstream out;
        std::string line;
        // Only the line that defines the "security.db" alias is replaced, so that the alias and
        // the SecurityDatabase setting name the same file; the others are copied unchanged.
        while (std::getline(in, line))
            out << (Platform::Rtl::Trim(line).rfind("security.db", 0) == 0
                        ? "security.db = " + security.string()
                        : line)
                << '\n';
        Platform::Rtl::WriteFileBytes((conf / "databases.conf").string(), out.str(), 0600);
    }
    // These variables make isql use the private configuration and lock folder instead of the
    // system's. IniciarServidor gives the server the same two, and they must stay in agreement.
    const std::vector<std::string> env = {"FIREBIRD=" + conf.string(),
                                          "FIREBIRD_LOCK=" + (pasta / "lock").string()};
    std::string output;
    const std::string create = "CREATE DATABASE " + TextLiteral(security.string()) +
                               " USER 'SYSDBA';\nINPUT " + TextLiteral(ScriptSeguranca) + ";\nCOMMIT;\n";
    // With "-b" isql stops at the first error and ends with a non-zero code; without it a script
    // that failed half-way could pass for a success.
    if (Executar({IsqlFirebird, "-q", "-b"}, env, create, output) != 0)
        throw EInstalacaoLocal("Não foi possível criar a base de segurança do servidor local: " + output);
    output.clear();
    // CREATE OR ALTER serves whether or not the administrator already exists. The password travels
    // in the script on standard input, and SemSegredo removes it from the output should that go
    // into the error message.
    const std::string user =
        "CREATE OR ALTER USER SYSDBA PASSWORD " + TextLiteral(ASenha) + " USING PLUGIN Srp;\nCOMMIT;\n";
    // The database is named by its path alone, without a host, so isql opens it directly through
    // the engine: the server is not running yet and no password is needed.
    if (Executar({IsqlFirebird, "-q", "-b", "-user", "SYSDBA", security.string()}, env, user, output) != 0)
        throw EInstalacaoLocal("Não foi possível definir o administrador do servidor local: " +
                               SemSegredo(output, ASenha));
}

// Starts the server and returns only once that very process listens on APorta; EPortaOcupada means
// that another server answers there. APorta is used for checking only, since the server reads its
// port from firebird.conf, so the two must agree. Both paths that lead here hold TTravaServidor.
void TInstalacaoLocal::IniciarServidor(int APorta) {
    const std::string pasta = PastaServidor();
    const std::string log = pasta + "firebird.log";
    const std::string pidFile = pasta + "firebird.pid";
    Log("Iniciando o servidor de banco de dados local (porta " + std::to_string(APorta) + ")...");
    // The environment is put together before the fork, as in Executar, and the inherited values of
    // the two variables are left out. The lengths 9 and 14 include the '='.
    std::vector<std::string> env = {"FIREBIRD=" + pasta + "conf", "FIREBIRD_LOCK=" + pasta + "lock"};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "FIREBIRD=", 9) != 0 && std::strncmp(*e, "FIREBIRD_LOCK=", 14) != 0)
            env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char name[] = "firebird";
    char* argv[] = {name, nullptr};

    // Detached twice, so that the server outlives the program and is never its child.
    const pid_t child = ::fork();
    if (child < 0)
        throw EInstalacaoLocal(std::string("Não foi possível iniciar o servidor local: ") +
                               std::strerror(errno));
    if (child == 0) {
        ::setsid();
        // The process in the middle has its own session, records the server's number and ends. The
        // server is then adopted by the system and does not depend on the terminal the program was
        // started from.
        const pid_t server = ::fork();
        if (server != 0) {
            // The server's number is in its file before this start goes on: it is how the start knows the
            // server that answers on the port for its own.
            if (server > 0) {
                const int pidFd = ::open(pidFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                if (pidFd >= 0) {
                    // The digits are written by hand because the usual formatting functions are
                    // not allowed in the child of a program with threads. The buffer fills from
                    // its end: for 812 the newline goes to position 23 and the digits to 22, 21
                    // and 20, so four bytes are written from position 20.
                    char text[24];
                    std::size_t n = sizeof text;
                    text[--n] = '\n';
                    long v = server;
                    do {
                        text[--n] = static_cast<char>('0' + v % 10);
                        v /= 10;
                    } while (v > 0);
                    (void)::write(pidFd, text + n, sizeof text - n);
                    ::close(pidFd);
                }
            }
            ::_exit(server < 0 ? 1 : 0);
        }
        // The server reads nothing and adds its messages to firebird.log, the file that the error
        // below points to.
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (in >= 0)
            ::dup2(in, 0);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        ::close_range(3, ~0U, 0);
        // All descriptors from 3 upwards are closed by now, so the server holds neither the
        // program's files and connections nor the installation's lock.
        if (::chdir(pasta.c_str()) != 0)
            ::_exit(1);
        ::execve(ServidorFirebird, argv, envp.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The server has no way to tell it is ready but listening on its port; the one that answers there must be
    // the process this start made, which wrote its number before it became the server.
    const pid_t servidor = LerPid(pidFile);
    // The steady clock is used so that a change of the computer's time neither shortens nor
    // stretches the 20 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (ProcessoTemSocket(servidor, SocketsEscutando(APorta)))
            return;
        // A server that has already ended will not listen any more, so the wait stops early and
        // the error sends the user to the log.
        if (!ProcessoVivo(servidor))
            break;
        // The socket is looked up a second time because the own server may have begun to listen
        // since the check above; without that, its own answer would be taken for a stranger's and
        // it would be ended.
        if (PortaResponde(APorta) && !ProcessoTemSocket(servidor, SocketsEscutando(APorta))) {
            // Another server listens there (this one keeps trying to take the port): this one ends, and the
            // installation never talks to the other, which would refuse its password.
            EncerrarProcesso(servidor);
            throw EPortaOcupada("A porta " + std::to_string(APorta) +
                                " deste computador já é usada por outro "
                                "servidor de banco de dados.");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    throw EInstalacaoLocal("O servidor de banco de dados local não respondeu na porta " +
                           std::to_string(APorta) + "; veja " + log + ".");
}

// A number left over from before a restart of the computer does no harm: whatever process bears it
// now would also have to hold the listening socket of this port.
bool TInstalacaoLocal::ServidorProprioEscuta(int APorta) const {
    return ProcessoTemSocket(LerPid(PastaServidor() + "firebird.pid"), SocketsEscutando(APorta));
}

// Gives the port the server really listens on, which may differ from APorta, so the caller has to
// save it. Only an occupied port is tried again; other errors pass straight through. After the
// first start up to 20 more are made, and the last EPortaOcupada is raised.
int TInstalacaoLocal::IniciarServidorProprio(int APorta) {
    int porta = APorta;
    for (int tentativa = 0;; ++tentativa) {
        try {
            IniciarServidor(porta);
            return porta;
        } catch (const EPortaOcupada&) {
            if (tentativa >= 20)
                throw;
        }
        const int anterior = porta;
        porta = PortaLivre(porta + 1);
        Log("A porta " + std::to_string(anterior) +
            " já é usada por outro servidor de banco de dados; o servidor "
            "local passa para a porta " +
            std::to_string(porta) + ".");
        // The new port must be in the configuration before the next start, because the server
        // takes it from there and not from the argument.
        AjustarConfiguracao(fs::path(PastaServidor()) / "conf" / "firebird.conf",
                            {{"RemoteServicePort", std::to_string(porta)}});
    }
}

// Creates the database, lays down the base schema and migrates it to the version the program
// expects. The server must be running and the connection settings saved, since they are read again
// here. A failure after the file has been made drops it again and is raised as one error.
void TInstalacaoLocal::CriarBanco() {
    // The steps need the program's classes, the installation's key and the shell's registrations.
    RegisterProgramClasses();
    Vantrel::Core::TEncryptionUtils::SetSettings(TInstallationSettings::Instance());
    RegisterApplicationController();
    auto controller = std::dynamic_pointer_cast<TApplicationController>(
        Platform::Di::GlobalContainer().Resolve<Vantrel::Core::IApplicationController>());
    if (controller)
        controller->RegisterTypes();

    TArquivoINI ini;
    const std::string database = TFuncoesPath::ConnectionUrl(ini.Folder, "zuv.fdb", false);
    const auto params = TdmConnection::DriverParams(ini.HostName, ini.Port, database, ini.User, ini.Password);
    Platform::Rtl::ForceDirectories(ini.Folder);
    Log("Criando o banco de dados " + database + "...");
    // Made without forced writes, so that the migration's many commits are quick; the program's database
    // gets them back before it is used.
    auto creation = params;
    creation.SetValue("ForcedWrites", "False");
    // Outside the try block: when the creation itself fails there is nothing of ours to drop, and
    // the error goes to the caller as it is.
    Platform::Db::CreateFirebirdDatabase(creation);
    // The migration runs on the user interface's thread and connection, as the update wizard's does.
    auto connection = Platform::Di::GlobalContainer().Resolve<Platform::Db::IDBConnection>();
    std::string error;
    try {
        connection->Connect();
        Zuv::Migrations::CreateBaseSchema(connection);
        Vantrel::Migration::TConfigure configure(Vantrel::Migration::TDefine::Databases::dbFirebird_2_5);
        Vantrel::Migration::TExecute execute(
            Vantrel::Migration::TGeneratorFactory::GetGenerator(configure, connection));
        Vantrel::Migration::TEngine engine(&execute);
        int shown = -1;
        // The engine reports a failed step through this notification. Its text names the version,
        // so the catch below keeps it and uses the exception's own text only when nothing was
        // reported. Each version is logged when it changes, and version 0 is not logged.
        engine.SetNotification([&](const Vantrel::Migration::IMigrateMessagePtr& AMessage) {
            if (const std::exception* failure = AMessage->getError()) {
                error = "versão " + std::to_string(AMessage->getVersion()) + ": " + failure->what();
            } else if (AMessage->getVersion() != shown && AMessage->getVersion() > 0) {
                shown = AMessage->getVersion();
                Log("Atualizando o banco de dados para a versão " + std::to_string(shown) + "...");
            }
        });
        engine.Migrate(TUserManager::VersaoBancoEsperada);
    } catch (const std::exception& e) {
        if (error.empty())
            error = e.what();
    }
    // Only a complete migration gets its forced writes back; after a failure the database is
    // dropped anyway. The target has the form host/port:path.
    if (error.empty()) {
        std::string output;
        const std::string target = ini.HostName + "/" + std::to_string(ini.Port) + ":" + database;
        // The administrator's name and password go through the environment, never the command line.
        if (Executar({"/usr/bin/gfix", "-write", "sync", target},
                     {"ISC_USER=" + ini.User, "ISC_PASSWORD=" + ini.Password}, "", output) != 0)
            error = "gravações forçadas: " + SemSegredo(output, ini.Password);
    }
    if (!error.empty()) {
        // A half-made database would pass for an installed one at the next start.
        try {
            // The program's own connection is closed first, because Firebird does not drop a
            // database that others are using. An error while cleaning up is swallowed so that the
            // first cause is the one reported; Preparar's marker then still stands, and the next
            // start tries again.
            connection->Disconnect();
            Platform::Db::DropFirebirdDatabase(params);
        } catch (const std::exception&) {
        }
        throw EInstalacaoLocal("Não foi possível criar o banco de dados: " + error);
    }
    // Reached only when every step has succeeded, so it never marks a database that was dropped.
    FBancoCriado = true;
}

// The file is empty and its mere existence is the message: a creation has begun and has not been
// completed.
std::string TInstalacaoLocal::ArquivoCriacaoPendente() const {
    return FPasta + "dados/zuv.fdb.incompleto";
}

// Only checks and raises; it never changes the file. APrimeira relaxes two rules, for then the
// file may be missing or incomplete, but the owner and the permissions are checked in either case.
void TInstalacaoLocal::VerificarArquivoInstalacao(bool APrimeira) const {
    const std::string arquivo = ArquivoInstalacao();
    const std::string nome = "O arquivo de configuração da instalação \"" + arquivo + "\"";
    struct stat info {};
    if (::stat(arquivo.c_str(), &info) != 0) {
        if (APrimeira)
            return;
        throw EInstalacaoLocal(
            nome + " não foi encontrado, mas esta estação já tem uma instalação (\"config.ini\" "
                   "ou o banco de dados). O programa não cria segredos novos para ela, pois as senhas e "
                   "os dados protegidos do banco de dados não poderiam mais ser lidos: restaure o arquivo "
                   "da cópia guardada da instalação.");
    }
    // The mask 077 covers every right of the group and of others: 0640 leaves 040 and is refused,
    // 0600 leaves 0 and passes.
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
        throw EInstalacaoLocal(
            nome +
            " deve pertencer ao usuário do sistema e não pode ser acessível a outros "
            "usuários. O programa não o usa assim, pois quem o lê pode forjar os registros do "
            "banco de dados: ajuste a permissão para 0600 (chmod 600 \"" +
            arquivo + "\") e troque os segredos se outra pessoa pode tê-lo lido.");
    // On a first run the file may hold values set beforehand, and what it lacks is made; otherwise it must be
    // whole, since new secrets would make what the database keeps unreadable.
    const std::string problema = ProblemaInstalacao(arquivo, !APrimeira, ServidorProprio());
    if (!problema.empty())
        throw EInstalacaoLocal(
            nome + " está danificado ou incompleto: " + problema +
            ". O programa não o altera nem cria segredos novos, pois as senhas e os dados "
            "protegidos do banco de dados não poderiam mais ser lidos: restaure o arquivo da "
            "cópia guardada da instalação.");
}

// The marker shows a creation that was cut short at any point, and is tested first, so no
// connection is opened when it exists. Without it the database itself is asked.
bool TInstalacaoLocal::CriacaoInterrompida(const Platform::Db::TConnectionParams& AParams) const {
    return Platform::Rtl::FileExists(ArquivoCriacaoPendente()) || BancoIncompleto(AParams);
}

// Must answer false when in doubt, because Preparar drops a database that is found incomplete: one
// that cannot be opened is therefore never reported as such.
bool TInstalacaoLocal::BancoIncompleto(const Platform::Db::TConnectionParams& AParams) {
    auto connection = Platform::Db::CreateConnection(AParams);
    try {
        connection->Connect();
    } catch (const std::exception&) {
        return false; // the login says why it cannot connect
    }
    // Stays at -1 when the table is missing, has no row or holds null. The table is looked for in
    // the catalogue first, since a query on a missing table would fail.
    int version = -1;
    auto query = connection->CreateQuery();
    query->AddSQL("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'VERSION'");
    query->Open();
    if (query->Fields()[0].AsInteger() > 0) {
        auto current = connection->CreateQuery();
        current->AddSQL("SELECT FIRST 1 CURRENT_VERSION FROM VERSION");
        current->Open();
        if (!current->IsEmpty() && !current->Fields()[0].IsNull())
            version = current->Fields()[0].AsInteger();
        current->Close();
    }
    query->Close();
    connection->Disconnect();
    // A base schema without any migration counts as incomplete: -1 and 0 give true, 1 and above
    // give false.
    return version < 1;
}

// True only when the server was started by this call. It gives false for a remote database, for a
// local server that is not the installation's own, and when the port still answers after three
// seconds.
bool TInstalacaoLocal::ReiniciarServidorSeParado() {
    TArquivoINI ini;
    if (!TDatabaseUtils::BancoLocal(ini.HostName) || !ServidorProprio())
        return false;
    TTravaServidor trava(FPasta + "servidor.lock");
    // A server told to end closes its sessions first and lets go of its port a moment later: that moment is
    // waited for, so that the first lost connection already starts it again.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (PortaResponde(ini.Port)) {
        if (std::chrono::steady_clock::now() >= limite)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Unlike in Preparar, no other port is tried here, so EPortaOcupada passes to the caller and
    // the connection settings stay as they are.
    IniciarServidor(ini.Port);
    return true;
}

// The steps build on each other: check the files, make the secrets, make the server and its
// connection settings, start the server, then make the database. Each step looks at what is
// already on disk, so a run that was cut short is taken up again at the next start.
void TInstalacaoLocal::Preparar() {
    Platform::Rtl::ForceDirectories(FPasta);
    ::chmod(FPasta.c_str(), 0700);
    TFuncoesPath::SetPastaAplicacao(FPasta);

    const std::string configuracao = TArquivoINI::DefaultFilePath();
    const bool temConfiguracao = Platform::Rtl::FileExists(configuracao);
    const std::string bancoProprio = TDatabaseUtils::CaminhoBancoLocal(FPasta + "dados/");
    // Fresh secrets only where no installation exists yet: no connection settings and no database.
    const bool primeira = !temConfiguracao && !Platform::Rtl::FileExists(bancoProprio);
    // Comes before any secret is made, so a damaged or exposed file stops the start while it is
    // still untouched.
    VerificarArquivoInstalacao(primeira);
    if (temConfiguracao) {
        const std::string problema = TArquivoINI::Problema(configuracao);
        if (!problema.empty())
            throw EInstalacaoLocal("O arquivo de configuração da conexão \"" + configuracao +
                                   "\" está danificado: " + problema +
                                   ". O programa não o altera: corrija-o, ou apague-o para que o programa "
                                   "o refaça apontando para o servidor de banco de dados desta estação.");
    }
    if (primeira) {
        GerarSegredos(ArquivoInstalacao());
        // Noted before anything of the database is made, and removed once it is whole: a run ended half-way
        // is known at the next start.
        Platform::Rtl::ForceDirectories(FPasta + "dados/");
        Platform::Rtl::WriteFileBytes(ArquivoCriacaoPendente(), "", 0600);
    }
    // Read again because the secrets may have just been written; the password taken below must be
    // the one now in the file.
    TInstallationSettings::Reload();

    if (!temConfiguracao) {
        const std::string senha = TInstallationSettings::Instance()->SenhaPadraoBanco();
        // When only the connection settings are gone, the existing server is kept with its port
        // and the settings are made again with the installation's password. A port of 0 means that
        // there is no usable server, and one is created.
        int porta = ServidorProprio() ? PortaConfigurada(PastaServidor() + "conf/firebird.conf") : 0;
        if (porta <= 0) {
            porta = PortaLivre(PortaPadraoServidor);
            CriarServidor(porta, senha);
        }
        // Written after the server has been made: from now on this file marks the station as
        // installed, and later starts make no new secrets.
        GravarConexaoLocal(FPasta, porta, senha);
    }
    TArquivoINI ini;
    // A remote server, or a local one that someone else runs, needs nothing more; its connection
    // settings are used as they are.
    if (!TDatabaseUtils::BancoLocal(ini.HostName) || !ServidorProprio())
        return;
    // Only the installation's own server is used: one that answers on the port is checked to be it, and while
    // another holds the port the own server moves to the next free one, which the connection settings then
    // name.
    TTravaServidor trava(FPasta + "servidor.lock");
    if (!ServidorProprioEscuta(ini.Port)) {
        const int porta = IniciarServidorProprio(ini.Port);
        // The new port is saved at once, because the program and the steps below connect with
        // these settings.
        if (porta != ini.Port) {
            ini.Port = porta;
            ini.Salvar();
        }
    }
    // The comparison that follows resolves links and also accepts a file that does not exist yet,
    // so two spellings of the same folder count as equal.
    const std::string banco = TDatabaseUtils::CaminhoBancoLocal(ini.Folder);
    // A database is made only in the installation's own folder, never where the settings point elsewhere.
    if (fs::weakly_canonical(banco) != fs::weakly_canonical(bancoProprio))
        return;
    // Marker and file together decide. A complete database without a marker ends the work here; an
    // unfinished one is dropped and made again; a missing one with the marker is created; a
    // missing one without it is an error, since it had once been completed.
    const bool pendente = Platform::Rtl::FileExists(ArquivoCriacaoPendente());
    if (Platform::Rtl::FileExists(banco)) {
        const auto params = TdmConnection::DriverParams(
            ini.HostName, ini.Port, TFuncoesPath::ConnectionUrl(ini.Folder, "zuv.fdb", false), ini.User,
            ini.Password);
        if (!CriacaoInterrompida(params))
            return;
        Log("A criação do banco de dados na primeira execução não terminou; o banco de dados será criado "
            "novamente...");
        Platform::Db::DropFirebirdDatabase(params);
        // An unfinished database may have been recognised by its version alone. The marker is then
        // set now, so that this second creation is also known if it is cut short.
        if (!pendente)
            Platform::Rtl::WriteFileBytes(ArquivoCriacaoPendente(), "", 0600);
    } else if (!pendente) {
        throw EInstalacaoLocal("O banco de dados \"" + banco +
                               "\" não foi encontrado, mas esta estação já tem uma "
                               "instalação (\"" +
                               configuracao +
                               "\"). O programa não cria um banco de dados vazio "
                               "no lugar dele: restaure-o de uma cópia de segurança (pasta \"" +
                               FPasta +
                               "backup/\") ou, para começar uma instalação nova, apague \"config.ini\".");
    }
    // An exception from here leaves the marker in place; it is removed only after the whole
    // creation has succeeded.
    CriarBanco();
    std::error_code ignored;
    fs::remove(ArquivoCriacaoPendente(), ignored);
}

} // namespace Zuv::App
