// The host settings file: a line reader that names the line of every fault.
#include "Suite.Host.Settings.h"

#include <charconv>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include "Platform.Http.Server.h"

namespace Suite::Host {

namespace {

// Strips blanks, tabs and carriage returns from both ends. The carriage return matters for files
// with Windows line ends, since getline removes only the line feed. A text of nothing else gives
// an empty string.
std::string Trim(std::string_view AText) {
    std::size_t b = 0, e = AText.size();
    while (b < e && (AText[b] == ' ' || AText[b] == '\t' || AText[b] == '\r'))
        ++b;
    while (e > b && (AText[e - 1] == ' ' || AText[e - 1] == '\t' || AText[e - 1] == '\r'))
        --e;
    return std::string(AText.substr(b, e - b));
}

// One section as read: its header line and its keys with their lines.
struct RSection {
    std::string Kind; // "servidor", "banco" or "empresa"
    std::string Name; // the database kind or the slug
    // Named in faults about a key that is absent, which has no line of its own.
    int Line = 0;
    // Key to value and line. The line is kept so that a bad value found much later can still be
    // reported where it stands.
    std::map<std::string, std::pair<std::string, int>> Values;
};

// Works in two stages: Sections splits the text and refuses unknown or repeated names, then Text,
// Number, Choice, Path and Database read typed values from one section. Faults of either stage
// leave through Fail as EHostSettings, so a caller gets a complete result or an exception.
class TReader {
public:
    TReader(std::string AFileName, std::filesystem::path ABase)
        : FFileName(std::move(AFileName)), FBase(std::move(ABase)) {}

    // Marked noreturn so that functions such as Header and Choice may end in a call to it without
    // a return value.
    [[noreturn]] void Fail(int ALine, const std::string& AMessage) const {
        throw EHostSettings(FFileName + ", linha " + std::to_string(ALine) + ": " + AMessage);
    }
    [[noreturn]] void Fail(const std::string& AMessage) const {
        throw EHostSettings(FFileName + ": " + AMessage);
    }

    // Reads line by line, and each key goes to the section opened last. Lines are counted from 1,
    // with blank and comment lines included, so the numbers agree with an editor's.
    std::vector<RSection> Sections(std::string_view AText) const {
        std::vector<RSection> sections;
        std::map<std::string, int> seen;
        std::istringstream in{std::string(AText)};
        std::string raw;
        int line = 0;
        while (std::getline(in, raw)) {
            ++line;
            const std::string text = Trim(raw);
            // A comment mark counts only at the start of a line. In "senha = a#b" the value is
            // "a#b".
            if (text.empty() || text[0] == '#' || text[0] == ';')
                continue;
            if (text.front() == '[') {
                // A line of just "[" fails here too, so the text below has at least two characters
                // and size() - 2 cannot wrap around. "[]" passes, and Header then refuses it as
                // unknown.
                if (text.back() != ']')
                    Fail(line, "cabeçalho de seção sem \"]\"");
                sections.push_back(Header(Trim(std::string_view(text).substr(1, text.size() - 2)), line));
                const auto& added = sections.back();
                // Trimmed because a section without a name would end in a blank: "servidor "
                // becomes "servidor", while "banco acesso" stays as it is.
                const std::string id = Trim(added.Kind + " " + added.Name);
                // emplace keeps the first entry, so on a repeat the iterator still holds the line
                // of the earlier declaration for the message.
                if (auto [it, fresh] = seen.emplace(id, line); !fresh)
                    Fail(line, (added.Kind == "empresa" ? "empresa \"" + added.Name + "\" repetida"
                                                        : "seção [" + id + "] repetida") +
                                   " (declarada antes na linha " + std::to_string(it->second) + ")");
                continue;
            }
            if (sections.empty())
                Fail(line, "configuração fora de uma seção");
            // Splits at the first "=" only, so a value may contain more of them: "senha = a=b"
            // gives "a=b".
            const auto eq = text.find('=');
            if (eq == std::string::npos)
                Fail(line, "linha sem \"=\"");
            const std::string key = Trim(std::string_view(text).substr(0, eq));
            const std::string value = Trim(std::string_view(text).substr(eq + 1));
            auto& section = sections.back();
            // A misspelt key is refused here; otherwise its default would be used without a word.
            if (!Allowed(section.Kind).count(key))
                Fail(line, "chave desconhecida \"" + key + "\" na seção [" +
                               Trim(section.Kind + " " + section.Name) + "]");
            // emplace does not overwrite, so a repeated key is an error and the later value never
            // wins quietly.
            if (!section.Values.emplace(key, std::make_pair(value, line)).second)
                Fail(line, "chave \"" + key + "\" repetida");
        }
        return sections;
    }

    // Splits the header at its first blank: "empresa demo" gives the kind "empresa" and the name
    // "demo". Kinds that take no name are refused with one, so "[servidor x]" falls through to the
    // unknown section fault, as does "[banco]" with any name but the three.
    RSection Header(const std::string& AText, int ALine) const {
        RSection s;
        s.Line = ALine;
        const auto blank = AText.find(' ');
        s.Kind = AText.substr(0, blank);
        s.Name = blank == std::string::npos ? std::string() : Trim(std::string_view(AText).substr(blank + 1));
        if ((s.Kind == "servidor" || s.Kind == "contas" || s.Kind == "log") && s.Name.empty())
            return s;
        if (s.Kind == "banco" && (s.Name == "acesso" || s.Name == "log" || s.Name == "contabilidade"))
            return s;
        if (s.Kind == "empresa") {
            if (!IsValidSlug(s.Name))
                Fail(ALine,
                     "slug inválido \"" + s.Name + "\": use de 1 a 30 letras minúsculas, dígitos ou hífens");
            return s;
        }
        Fail(ALine, "seção desconhecida [" + AText + "]");
    }

    // The keys each kind may hold, built once on first use. The last choice stands for "empresa"
    // alone, because Header has already refused any other kind; a new kind needs its own set here.
    // A tenant's section has no database, user or password key.
    static const std::set<std::string>& Allowed(const std::string& AKind) {
        static const std::set<std::string> servidor{
            "endereco",          "porta_tls",         "porta_http",      "certificado",
            "chave_privada",     "pasta_dados",       "threads",         "segredo_token",
            "chave_dados",       "conexoes_empresas", "conexao_ociosa",  "espera_conexao",
            "espera_bloqueio",   "limite_comando",    "threads_empresa", "conexoes_por_endereco",
            "proxies_confiaveis"};
        static const std::set<std::string> banco{"servidor", "porta", "banco", "usuario", "senha"};
        static const std::set<std::string> empresa{"servidor", "porta"};
        static const std::set<std::string> contas{
            "servidor_smtp",        "porta_smtp",      "usuario_smtp",   "senha_smtp",       "endereco_web",
            "validade_recuperacao", "iteracoes_senha", "seguranca_smtp", "certificado_smtp", "falhas_login",
            "falhas_endereco",      "janela_falhas",   "nome_remetente"};
        static const std::set<std::string> log{"nivel", "requisicoes", "destino"};
        return AKind == "servidor" ? servidor
               : AKind == "banco"  ? banco
               : AKind == "contas" ? contas
               : AKind == "log"    ? log
                                   : empresa;
    }

    // One of the words, by the first of each pair; ADefault when the key is absent.
    std::string Choice(const RSection& S, const std::string& AKey, const std::string& ADefault,
                       const std::vector<std::pair<std::string, std::string>>& AWords) const {
        // An absent key gives the default, but a key with an empty value does not: it matches none
        // of the words and is refused.
        auto it = S.Values.find(AKey);
        if (it == S.Values.end())
            return ADefault;
        std::string options;
        for (const auto& [word, meaning] : AWords) {
            // The comparison is exact, case included. Words that do not match are gathered for the
            // message, which for the log level ends in "use depuracao, info, aviso, erro".
            if (word == it->second.first)
                return meaning;
            options += (options.empty() ? "" : ", ") + word;
        }
        Fail(it->second.second,
             "valor inválido \"" + it->second.first + "\" para " + AKey + " (use " + options + ")");
    }

    // An empty value counts as absent. When the text is required, the fault names the section's
    // header line and starts with AWhat; callers that do not require it pass an empty AWhat, which
    // is then never shown.
    std::string Text(const RSection& S, const std::string& AKey, bool ARequired,
                     const std::string& AWhat) const {
        auto it = S.Values.find(AKey);
        if (it == S.Values.end() || it->second.first.empty()) {
            if (ARequired)
                Fail(S.Line, AWhat + " (chave " + AKey + ")");
            return {};
        }
        return it->second.first;
    }

    // Answers the default only when the key is absent; an empty value is refused. Both limits are
    // included in the range.
    int Number(const RSection& S, const std::string& AKey, int ADefault, int AMin, int AMax) const {
        auto it = S.Values.find(AKey);
        if (it == S.Values.end())
            return ADefault;
        const std::string& v = it->second.first;
        int n = 0;
        auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
        // The whole text must be the number. "8443x" stops before the end, "+5" is not accepted by
        // from_chars, and a value too large for an int sets the error code, so each of them is a
        // fault.
        if (ec != std::errc() || end != v.data() + v.size() || n < AMin || n > AMax)
            Fail(it->second.second, "valor inválido \"" + v + "\" para " + AKey);
        return n;
    }

    // Takes a relative path from the settings file's folder and not from the current one, so the
    // server may be started from anywhere. With the base "/etc/suite", "tls/a.pem" becomes
    // "/etc/suite/tls/a.pem". An empty value stays empty and does not turn into the base folder.
    // Whether the file exists is not checked here.
    std::string Path(const RSection& S, const std::string& AKey, bool ARequired,
                     const std::string& AWhat) const {
        const std::string v = Text(S, AKey, ARequired, AWhat);
        if (v.empty())
            return v;
        std::filesystem::path p(v);
        return (p.is_absolute() ? p : FBase / p).string();
    }

    // Reads the section of one database. Everything but the port is required, and a missing key is
    // reported under the database's name.
    RDatabaseSettings Database(const RSection& S) const {
        const std::string what = "faltam as configurações do banco de dados " + S.Name;
        RDatabaseSettings d;
        d.Server = Text(S, "servidor", true, what);
        d.Port = Number(S, "porta", 5432, 1, 65535);
        d.Database = Text(S, "banco", true, what);
        d.User = Text(S, "usuario", true, what);
        d.Password = Text(S, "senha", true, what);
        return d;
    }

private:
    std::string FFileName;
    std::filesystem::path FBase;
};

} // namespace

// Accepts 1 to 30 characters from a-z, 0-9 and the hyphen. The bytes are compared directly, so the
// result does not depend on the locale, and capitals, blanks, slashes and accented letters are
// refused.
bool IsValidSlug(std::string_view ASlug) {
    if (ASlug.empty() || ASlug.size() > 30)
        return false;
    for (char c : ASlug)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
            return false;
    return true;
}

// Builds a new parameter set at each call. The driver is fixed to PostgreSQL and the port goes in
// as text, like the other values.
Platform::Db::TConnectionParams RDatabaseSettings::Params() const {
    Platform::Db::TConnectionParams p;
    p.SetValue("DriverID", "PG");
    p.SetValue("Server", Server);
    p.SetValue("Port", std::to_string(Port));
    p.SetValue("Database", Database);
    p.SetValue("User_Name", User);
    p.SetValue("Password", Password);
    return p;
}

// Goes through the sections once, then reads the required ones after the loop, so that the file
// may list them in any order. The first fault found ends the work with EHostSettings.
RHostSettings ParseHostSettings(std::string_view AText, const std::string& AFileName,
                                const std::filesystem::path& ABaseFolder) {
    const TReader reader(AFileName, ABaseFolder);
    RHostSettings settings;
    // These point into the vector of sections below. It is const and lives to the end of the
    // function, so the pointers stay valid.
    const RSection* servidor = nullptr;
    const RSection* acesso = nullptr;
    const RSection* log = nullptr;
    const auto sections = reader.Sections(AText);
    for (const auto& s : sections) {
        if (s.Kind == "servidor") {
            servidor = &s;
        } else if (s.Kind == "contas") {
            auto& c = settings.Contas;
            c.SmtpServer = reader.Text(s, "servidor_smtp", false, "");
            // Checked as a number and kept as text, which also normalizes it: "0465" becomes
            // "465", the form compared below.
            c.SmtpPort = std::to_string(reader.Number(s, "porta_smtp", 465, 1, 65535));
            c.SmtpCaFile = reader.Path(s, "certificado_smtp", false, "");
            c.SmtpUser = reader.Text(s, "usuario_smtp", false, "");
            c.SmtpPassword = reader.Text(s, "senha_smtp", false, "");
            if (auto name = reader.Text(s, "nome_remetente", false, ""); !name.empty()) {
                // Read as unsigned bytes, so that the bytes of accented UTF-8 letters count as 128
                // and above and not as negative control characters. Quotes and angle brackets are
                // refused because they delimit the name and the address in a mail header.
                for (unsigned char ch : name)
                    if (ch < 32 || ch == 127 || ch == '"' || ch == '<' || ch == '>')
                        reader.Fail(s.Values.at("nome_remetente").second,
                                    "nome do remetente inválido \"" + name +
                                        "\": não use aspas, \"<\", \">\" nem caracteres de controle");
                // Set only when a name was given, so the settings' own default stays otherwise.
                c.SenderName = name;
            }
            c.FrontEnd = reader.Text(s, "endereco_web", false, "");
            c.RecoveryMinutes = reader.Number(s, "validade_recuperacao", 120, 1, 10080);
            c.PasswordIterations = reader.Number(s, "iteracoes_senha", 600000, 1000, 10000000);
            c.LoginFailures = reader.Number(s, "falhas_login", 5, 1, 1000);
            reader.Number(s, "falhas_endereco", 20, 1, 100000);
            c.AddressFailuresGiven = s.Values.count("falhas_endereco") > 0;
            c.FailureWindowSeconds = reader.Number(s, "janela_falhas", 900, 1, 86400);
            // The default follows the port, so the port must be read first: 465 means TLS from the
            // first byte, any other port, such as 587, means STARTTLS. A given word overrides
            // this.
            c.SmtpImplicitTls = reader.Choice(s, "seguranca_smtp", c.SmtpPort == "465" ? "ssl" : "starttls",
                                              {{"ssl", "ssl"}, {"starttls", "starttls"}}) == "ssl";
            if (c.SmtpServer.find_first_of("/@?# ") != std::string::npos)
                reader.Fail(s.Values.at("servidor_smtp").second,
                            "servidor SMTP inválido \"" + c.SmtpServer + "\"");
        } else if (s.Kind == "log") {
            auto& l = settings.Logging;
            // The file's words are Portuguese, while the results are the English ones that
            // THostAppender compares, so the two must be changed together.
            l.Level = reader.Choice(
                s, "nivel", "info",
                {{"depuracao", "debug"}, {"info", "info"}, {"aviso", "warn"}, {"erro", "error"}});
            const std::string requests =
                reader.Choice(s, "requisicoes", "linha",
                              {{"linha", "linha"}, {"completo", "completo"}, {"nenhum", "nenhum"}});
            l.Requests = requests == "linha"      ? TRequestLog::Line
                         : requests == "completo" ? TRequestLog::Full
                                                  : TRequestLog::None;
            // Left empty when absent, which THostAppender takes as stderr.
            l.Destination = reader.Path(s, "destino", false, "");
        } else if (s.Kind == "banco") {
            // The two required databases are only noted here and read at the end. The remaining
            // name can only be "contabilidade", which is optional and read at once.
            if (s.Name == "acesso")
                acesso = &s;
            else if (s.Name == "log")
                log = &s;
            else
                settings.Contabilidade = reader.Database(s);
        } else {
            // Tenants keep the order of the file. Their slugs are valid and distinct by now,
            // because Header and Sections have checked them.
            RTenantSettings t;
            t.Slug = s.Name;
            t.Line = s.Line;
            t.Server = reader.Text(s, "servidor", true,
                                   "faltam as configurações do banco de dados da empresa " + s.Name);
            t.Port = reader.Number(s, "porta", 5432, 1, 65535);
            settings.Tenants.push_back(std::move(t));
        }
    }
    // Reported without a line, since a section that is not there has none.
    if (!servidor)
        reader.Fail("falta a seção [servidor]");
    if (!acesso)
        reader.Fail("falta a seção [banco acesso]");
    if (!log)
        reader.Fail("falta a seção [banco log]");
    const RSection& s = *servidor;
    // Replaces the default address only when the file gives one.
    if (auto a = reader.Text(s, "endereco", false, ""); !a.empty())
        settings.Address = a;
    // The upper limit of 65535 is what makes the cast to unsigned short lossless, here and for the
    // next port.
    settings.TlsPort = static_cast<unsigned short>(reader.Number(s, "porta_tls", 8443, 1, 65535));
    settings.HttpPort = static_cast<unsigned short>(reader.Number(s, "porta_http", 2001, 1, 65535));
    settings.CertificateFile = reader.Path(s, "certificado", true, "falta o certificado TLS do servidor");
    settings.PrivateKeyFile =
        reader.Path(s, "chave_privada", true, "falta a chave privada do certificado TLS");
    settings.DataFolder = reader.Path(s, "pasta_dados", false, "");
    settings.WorkerThreads = reader.Number(s, "threads", 8, 1, 256);
    settings.TenantConnections = reader.Number(s, "conexoes_empresas", 32, 1, 10000);
    settings.IdleConnectionSeconds = reader.Number(s, "conexao_ociosa", 60, 1, 86400);
    settings.ConnectionWaitSeconds = reader.Number(s, "espera_conexao", 10, 1, 600);
    settings.LockWaitSeconds = reader.Number(s, "espera_bloqueio", 5, 1, 3600);
    settings.StatementSeconds = reader.Number(s, "limite_comando", 60, 1, 86400);
    settings.TenantHandlerThreads = reader.Number(s, "threads_empresa", 8, 1, 256);
    // The one number in this section that may be 0.
    settings.ConnectionsPerAddress = reader.Number(s, "conexoes_por_endereco", 256, 0, 100000);
    if (auto it = s.Values.find("proxies_confiaveis"); it != s.Values.end()) {
        // Addresses or networks, separated by commas or blanks.
        std::string item;
        // Stores the item gathered so far and empties it for the next. An empty item is ignored,
        // so the comma and the blank in "a, b" give two entries and not three.
        const auto add = [&] {
            if (item.empty())
                return;
            if (!Platform::Http::IsAddressOrNetwork(item))
                reader.Fail(it->second.second, "proxy confiável inválido \"" + item +
                                                   "\" (use endereços IP ou redes como 10.0.0.0/8)");
            settings.TrustedProxies.push_back(item);
            item.clear();
        };
        for (char ch : it->second.first) {
            if (ch == ',' || ch == ' ' || ch == '\t')
                add();
            else
                item += ch;
        }
        // The last item has no separator after it, so it is stored here.
        add();
    }
    settings.TokenSecret = reader.Text(s, "segredo_token", false, "");
    // An absent key and an empty value both end here, so no settings come back without a signing
    // secret. The data key below follows the same rule.
    if (settings.TokenSecret.empty())
        reader.Fail("o segredo de assinatura dos tokens (segredo_token) não está definido; o servidor não "
                    "inicia sem ele");
    settings.AtRestKey = reader.Text(s, "chave_dados", false, "");
    if (settings.AtRestKey.empty())
        reader.Fail(
            "a chave de proteção dos dados (chave_dados) não está definida; o servidor não inicia sem ela");
    settings.Acesso = reader.Database(*acesso);
    settings.Log = reader.Database(*log);
    return settings;
}

// Checks the file's owner and permissions before reading it, then hands the text to
// ParseHostSettings. Faults of the parsing carry the bare file name, while those raised here give
// the path.
RHostSettings ReadHostSettings(const std::filesystem::path& APath) {
    const std::string name = APath.filename().string();
    struct stat st {};
    if (::stat(APath.c_str(), &st) != 0)
        throw EHostSettings(APath.string() + ": o arquivo de configurações não existe ou não pode ser lido");
    // The mask 077 covers the bits of the group and of others. 0600 leaves 0 and passes; 0640
    // leaves 040 and is refused. The owner must be the effective user of the process, and since
    // stat follows links, it is the target that is checked.
    if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        throw EHostSettings(APath.string() +
                            ": o arquivo guarda segredos e deve pertencer ao usuário do servidor, "
                            "sem acesso para outros (permissões 0600)");
    std::ifstream in(APath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // A file that could not be opened has failed without reaching its end, so it is caught here.
    // An empty file passes and is then refused for lacking [servidor].
    if (!in && !in.eof())
        throw EHostSettings(APath.string() + ": o arquivo de configurações não pode ser lido");
    // The file's own folder becomes the base for the relative paths inside it.
    return ParseHostSettings(text.str(), name, APath.parent_path());
}

} // namespace Suite::Host
