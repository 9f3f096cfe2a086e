// The log records' messages, serialised fields and mappings.
#include "Log.Entidades.h"

#include <array>
#include "Platform.Rtl.Format.h"
#include "Vantrel.Persistence.Id.Mapper.h"

namespace Vantrel::Persistence {

using Platform::Rtl::TValue;
using TLogFields = std::vector<std::pair<std::string, TValue>>;

namespace {

// Defines what log records say, how they are serialised and where they are stored. TLog holds the
// common part; each kind passes its level and type up, sets its own fields and then calls
// StoreMessage in its constructor body. For serialising, TLog lists the common fields and lets the
// kind append its own, and for storage each kind maps a table of its own linked to TLog's through
// LOG_ID. TLogGeralSync stands apart, with a mapping and key of its own and no link to TLog.
constexpr const char* CRLF = "\r\n";
// The mapping refers to the key generator by this name, so it has to match the name under which
// the plug-in is registered.
constexpr const char* SmartGuidGenerator = "TSmartGuid36Generator";

// Indexed by the numeric value of TLogType, so the order must follow the enumeration. The same
// texts serve serialisation and the database mapping; changing one affects both.
constexpr std::array<const char*, 6> LogTypeTexts{"UNKNOWN", "HTTP_REQUEST", "HTTP_RESPONSE",
                                                  "SQL",     "AUDIT_DATA",   "AUDIT_OPERATION"};
// Same rule as above for TLogLevel: a new level needs its text at the matching index, or the
// lookup throws.
constexpr std::array<const char*, 8> LogLevelTexts{"UNKNOWN", "TRACE", "DEBUG", "TEXT",
                                                   "INFO",    "WARN",  "ERROR", "FATAL"};

// Lines each ending with a line break, as a list of lines gives its text.
std::string Lines(const std::vector<std::string>& lines) {
    // Adds up the final length first, two characters of line break per line, so the text is
    // allocated once even with a large body in it.
    std::size_t size = 0;
    for (const auto& line : lines)
        size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const auto& line : lines) {
        text += line;
        text += CRLF;
    }
    return text;
}

// Splits at CRLF; a lone line feed stays inside its line. "A\r\nB\r\n" gives A and B without an
// empty last line, "A\r\n\r\nB" keeps the empty line in the middle, and an empty text gives no
// lines.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(CRLF, start);
        // The last line may lack a break; it is taken up to the end of the text.
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // Steps over both characters of the break. When the text ends with one, start reaches its
        // size and the loop stops.
        start = end + 2;
    }
    return lines;
}

} // namespace

// The checked access throws std::out_of_range for a value outside the table instead of reading
// past it.
std::string LogTypeText(TLogType AType) {
    return LogTypeTexts.at(static_cast<std::size_t>(AType));
}

// Checked like LogTypeText; a negative value becomes a huge index in the cast and throws as well.
std::string LogLevelText(TLogLevel ALevel) {
    return LogLevelTexts.at(static_cast<std::size_t>(ALevel));
}

// The time is taken when the record is created, not when it is saved. The message is left to the
// derived constructors, since their fields do not exist yet while this one runs.
TLog::TLog(std::string AEmpresaSlug, std::string ALoggerName, TLogLevel ALevel, TLogType ALogType)
    : FDateTime(Platform::Rtl::Now()), FEmpresaSlug(std::move(AEmpresaSlug)),
      FLoggerName(std::move(ALoggerName)), FLogType(ALogType), FLevel(ALevel) {
    // A record's key comes from the generator plug-in: in place before the first record can be saved.
    RegisterIdGenerators();
}

// Returns the common fields first and the kind's own after them. Type and level go out as texts,
// not as enumeration numbers, so readers do not depend on the numeric order.
TLogFields TLog::SerializedFields() const {
    TLogFields f{{"Id", FId},
                 {"DateTime", FDateTime},
                 {"EmpresaSlug", FEmpresaSlug},
                 {"LoggerName", FLoggerName},
                 {"LogType", LogTypeText(FLogType)},
                 {"Level", LogLevelText(FLevel)},
                 {"Message", FMessage}};
    // The hook by which each kind adds its fields; it receives the list already holding the common
    // ones and must append, not replace.
    AddSerializedFields(f);
    return f;
}

// Maps the table shared by the log kinds. It alone declares the key and its generator; the derived
// mappings link to it with Inherits.
void TLog::DeclareMapping(Platform::Orm::TEntityMap<TLog>& m) {
    m.Table("LOG", "log").Model("Log").Id({"Id"}).Generator(SmartGuidGenerator).NotAudit();
    m.Column("Id", &TLog::FId, "ID", "varchar(36)").Required();
    m.Column("DateTime", &TLog::FDateTime, "DATETIME", "timestamp").Required();
    m.Column("EmpresaSlug", &TLog::FEmpresaSlug, "EMPRESA_SLUG", "varchar(30)").Required();
    m.Column("LoggerName", &TLog::FLoggerName, "LOGGER_NAME", "varchar(255)").Required();
    // Builds the value-to-text pairs from the table that LogTypeText reads, so the column and the
    // serialised field cannot disagree. The loop index is turned back into the enumeration value.
    std::vector<std::pair<TLogType, std::string>> types;
    for (std::size_t i = 0; i < LogTypeTexts.size(); ++i)
        types.emplace_back(static_cast<TLogType>(i), LogTypeTexts[i]);
    std::vector<std::pair<TLogLevel, std::string>> levels;
    for (std::size_t i = 0; i < LogLevelTexts.size(); ++i)
        levels.emplace_back(static_cast<TLogLevel>(i), LogLevelTexts[i]);
    // The width of 20 has to hold the longest text; AUDIT_OPERATION takes 15 characters.
    m.Enumeration("LogType", &TLog::FLogType, "LOG_TYPE", 20, std::move(types)).Required();
    m.Enumeration("Level", &TLog::FLevel, "LEVEL", 20, std::move(levels)).Required();
    m.Column("Message", &TLog::FMessage, "MESSAGE", "memo").Required().MaxLength(65535);
}

// An HTTP request is logged at level Debug, which the caller cannot choose. The texts are taken by
// value and moved into the members, so large bodies need no second copy here.
THttpRequestLog::THttpRequestLog(std::string AEmpresaSlug, std::string ALoggerName, std::string AMethod,
                                 std::string AUriPath, std::string AUriQuery, std::string AProtocol,
                                 std::string ARemoteIp, std::string AHeaders, std::string AContent,
                                 std::int64_t AContentLength)
    : TLog(std::move(AEmpresaSlug), std::move(ALoggerName), TLogLevel::Debug, TLogType::HttpRequest),
      FMethod(std::move(AMethod)), FUriPath(std::move(AUriPath)), FUriQuery(std::move(AUriQuery)),
      FProtocol(std::move(AProtocol)), FRemoteIp(std::move(ARemoteIp)), FHeaders(std::move(AHeaders)),
      FContent(std::move(AContent)), FContentLength(AContentLength) {
    // Comes last, in the constructor body, because the message is built from fields that the
    // initialiser list has only just filled.
    StoreMessage();
}

// Begins with the request line: GET, /a, ?b=1 and HTTP/1.1 give "GET /a?b=1 HTTP/1.1". Path and
// query are joined without a separator, so the question mark has to come with the query.
std::string THttpRequestLog::BuildMessage() const {
    std::vector<std::string> lines{
        Platform::Rtl::Format("%s %s %s", {FMethod, FUriPath + FUriQuery, FProtocol})};
    // Empty headers or content are left out entirely, so they add no blank line. Headers that
    // already end in a line break get a second one from Lines.
    if (!FHeaders.empty())
        lines.push_back(FHeaders);
    if (!FContent.empty())
        lines.push_back(FContent);
    return Lines(lines);
}

// Inserts at the end to keep the common fields in front. ContentLength is the value passed by the
// caller, not the size of the stored content.
void THttpRequestLog::AddSerializedFields(TLogFields& f) const {
    f.insert(f.end(), {{"Method", FMethod},
                       {"UriPath", FUriPath},
                       {"UriQuery", FUriQuery},
                       {"Protocol", FProtocol},
                       {"RemoteIp", FRemoteIp},
                       {"Headers", FHeaders},
                       {"Content", FContent},
                       {"ContentLength", FContentLength}});
}

void THttpRequestLog::DeclareMapping(Platform::Orm::TEntityMap<THttpRequestLog>& m) {
    using T = THttpRequestLog;
    m.Table("LOG_HTTP_REQUEST", "log").Model("Log").NotAudit();
    // Links each row to its LOG row through LOG_ID, so this table declares no key or generator.
    // The common fields are mapped once, in TLog.
    m.Inherits<TLog>("LOG_ID");
    m.Column("Method", &T::FMethod, "METHOD", "varchar(10)").Required();
    m.Column("UriPath", &T::FUriPath, "URI_PATH", "varchar(255)").Required();
    m.Column("UriQuery", &T::FUriQuery, "URI_QUERY", "memo").Required().MaxLength(65535);
    m.Column("Protocol", &T::FProtocol, "PROTOCOL", "varchar(10)").Required();
    m.Column("RemoteIp", &T::FRemoteIp, "REMOTE_IP", "varchar(20)").Required();
    m.Column("Headers", &T::FHeaders, "HEADERS", "memo").Required().MaxLength(65535);
    m.Column("Content", &T::FContent, "CONTENT", "memo").Required().MaxLength(65535);
    // A 64-bit field needs bigint; an integer column could not hold lengths of 2 GiB and more.
    m.Column("ContentLength", &T::FContentLength, "CONTENT_LENGTH", "bigint").Required();
}

// Follows the request record: level Debug, its own log type, and the message stored after the
// fields are set.
THttpResponseLog::THttpResponseLog(std::string AEmpresaSlug, std::string ALoggerName, std::string AProtocol,
                                   int AStatusCode, std::string AStatusReason, std::string AHeaders,
                                   std::string AContent, std::int64_t AContentLength)
    : TLog(std::move(AEmpresaSlug), std::move(ALoggerName), TLogLevel::Debug, TLogType::HttpResponse),
      FProtocol(std::move(AProtocol)), FStatusCode(AStatusCode), FStatusReason(std::move(AStatusReason)),
      FHeaders(std::move(AHeaders)), FContent(std::move(AContent)), FContentLength(AContentLength) {
    StoreMessage();
}

// Begins with the status line: HTTP/1.1, 404 and Not Found give "HTTP/1.1 404 Not Found". The code
// is passed as a number, as %d requires. Headers and content follow under the same rule as for a
// request.
std::string THttpResponseLog::BuildMessage() const {
    std::vector<std::string> lines{
        Platform::Rtl::Format("%s %d %s", {FProtocol, FStatusCode, FStatusReason})};
    if (!FHeaders.empty())
        lines.push_back(FHeaders);
    if (!FContent.empty())
        lines.push_back(FContent);
    return Lines(lines);
}

// Headers and content appear here as separate fields and again inside the message, so the record
// carries those texts twice.
void THttpResponseLog::AddSerializedFields(TLogFields& f) const {
    f.insert(f.end(), {{"Protocol", FProtocol},
                       {"StatusCode", FStatusCode},
                       {"StatusReason", FStatusReason},
                       {"Headers", FHeaders},
                       {"Content", FContent},
                       {"ContentLength", FContentLength}});
}

void THttpResponseLog::DeclareMapping(Platform::Orm::TEntityMap<THttpResponseLog>& m) {
    using T = THttpResponseLog;
    m.Table("LOG_HTTP_RESPONSE", "log").Model("Log").NotAudit();
    // The same one-to-one link as for requests: the common part goes to LOG and the response's own
    // fields here.
    m.Inherits<TLog>("LOG_ID");
    m.Column("Protocol", &T::FProtocol, "PROTOCOL", "varchar(10)").Required();
    m.Column("StatusCode", &T::FStatusCode, "STATUS_CODE", "integer").Required();
    m.Column("StatusReason", &T::FStatusReason, "STATUS_REASON", "varchar(50)").Required();
    m.Column("Headers", &T::FHeaders, "HEADERS", "memo").Required().MaxLength(65535);
    m.Column("Content", &T::FContent, "CONTENT", "memo").Required().MaxLength(65535);
    m.Column("ContentLength", &T::FContentLength, "CONTENT_LENGTH", "bigint").Required();
}

// Takes the parameters as one ready-made text; how they are laid out is up to the caller.
TSQLLog::TSQLLog(std::string AEmpresaSlug, std::string ALoggerName, std::string ACommand, std::string AParams)
    : TLog(std::move(AEmpresaSlug), std::move(ALoggerName), TLogLevel::Debug, TLogType::SQL),
      FCommand(std::move(ACommand)), FParams(std::move(AParams)) {
    StoreMessage();
}

// The command "SELECT 1" with parameters "A=1\r\nB=2" gives five lines: SELECT 1, an empty one,
// "-- Params:", "-- A=1" and "-- B=2". Without parameters the message is the command and its line
// break.
std::string TSQLLog::BuildMessage() const {
    std::vector<std::string> lines{FCommand};
    if (!FParams.empty()) {
        lines.push_back("");
        lines.push_back("-- Params:");
        // The text is split so that the comment mark goes in front of each line; a single mark
        // would cover just the first line and leave the rest reading as SQL.
        for (const auto& line : SplitLines(FParams))
            lines.push_back("-- " + line);
    }
    return Lines(lines);
}

// Params goes out as received, without the comment marks added for the message.
void TSQLLog::AddSerializedFields(TLogFields& f) const {
    f.insert(f.end(), {{"Command", FCommand}, {"Params", FParams}});
}

void TSQLLog::DeclareMapping(Platform::Orm::TEntityMap<TSQLLog>& m) {
    using T = TSQLLog;
    m.Table("LOG_SQL", "log").Model("Log").NotAudit();
    m.Inherits<TLog>("LOG_ID");
    // Command and Params have separate columns besides the message, each with its own limit of
    // 65535.
    m.Column("Command", &T::FCommand, "COMMAND", "memo").Required().MaxLength(65535);
    m.Column("Params", &T::FParams, "PARAMS", "memo").Required().MaxLength(65535);
}

// Audit records are logged at level Info, unlike the HTTP and SQL kinds, which use Debug.
TAuditDataLog::TAuditDataLog(std::string AEmpresaSlug, std::string ALoggerName, std::string ATabela,
                             std::string AChave, std::string ATabelaAssociada,
                             std::string ARegistroAssociadoChave, int ATipoAcao, std::string ADados,
                             std::string AEmpresaId, std::string AUsuario, bool ASuporte, bool AAdministrador)
    : TLog(std::move(AEmpresaSlug), std::move(ALoggerName), TLogLevel::Info, TLogType::AuditData),
      FTabela(std::move(ATabela)), FChave(std::move(AChave)), FTabelaAssociada(std::move(ATabelaAssociada)),
      FRegistroAssociadoChave(std::move(ARegistroAssociadoChave)), FTipoAcao(ATipoAcao),
      FDados(std::move(ADados)), FEmpresaId(std::move(AEmpresaId)), FUsuario(std::move(AUsuario)),
      FSuporte(ASuporte), FAdministrador(AAdministrador) {
    StoreMessage();
}

std::string TAuditDataLog::BuildMessage() const {
    // Indexed by the action code. Entry 0 is a filler so that codes 1 to 5 can be used directly: 1
    // is INCLUSÃO, 5 is EXCLUSÃO DA LISTA.
    static const std::array<const char*, 6> words{"",         "INCLUSÃO",          "ALTERAÇÃO",
                                                  "EXCLUSÃO", "INCLUSÃO NA LISTA", "EXCLUSÃO DA LISTA"};
    // The range test comes before the access, because operator[] does not check. A code outside 1
    // to 5 gives an empty word and the message then starts with " na tabela", so an unknown action
    // is still logged.
    const std::string word =
        FTipoAcao >= 1 && FTipoAcao <= 5 ? words[static_cast<std::size_t>(FTipoAcao)] : "";
    // Action 3 on table PEDIDO, key 7, by user ana gives "EXCLUSÃO na tabela PEDIDO (Id 7) pelo
    // usuário ana", an empty line, "Dados:" and the data. Unlike the other kinds, the text gets no
    // closing line break.
    return Platform::Rtl::Format("%s na tabela %s (Id %s) pelo usuário %s",
                                 {word, FTabela, FChave, FUsuario}) +
           CRLF + CRLF + "Dados:" + CRLF + FDados;
}

// Carries what the message leaves out: the associated table and key, the company and the two role
// flags. TipoAcao stays a number here, so an unknown code can still be read back.
void TAuditDataLog::AddSerializedFields(TLogFields& f) const {
    f.insert(f.end(), {{"Tabela", FTabela},
                       {"Chave", FChave},
                       {"TabelaAssociada", FTabelaAssociada},
                       {"RegistroAssociadoChave", FRegistroAssociadoChave},
                       {"TipoAcao", FTipoAcao},
                       {"Dados", FDados},
                       {"EmpresaId", FEmpresaId},
                       {"Usuario", FUsuario},
                       {"Suporte", FSuporte},
                       {"Administrador", FAdministrador}});
}

void TAuditDataLog::DeclareMapping(Platform::Orm::TEntityMap<TAuditDataLog>& m) {
    using T = TAuditDataLog;
    m.Table("LOG_AUDIT_DATA", "log").Model("Log").NotAudit();
    // Linked to LOG like the other kinds, so the audit columns below hold just what is specific to
    // an audit entry.
    m.Inherits<TLog>("LOG_ID");
    m.Column("Tabela", &T::FTabela, "TABELA", "varchar(255)").Required();
    m.Column("Chave", &T::FChave, "CHAVE", "varchar(255)").Required();
    m.Column("TabelaAssociada", &T::FTabelaAssociada, "TABELA_ASSOCIADA", "varchar(255)").Required();
    m.Column("RegistroAssociadoChave", &T::FRegistroAssociadoChave, "REGISTRO_ASSOCIADO_CHAVE",
             "varchar(255)")
        .Required();
    // Stores the raw code rather than the word, so the mapping does not depend on the wording used
    // in the message.
    m.Column("TipoAcao", &T::FTipoAcao, "TIPO_ACAO", "integer").Required();
    m.Column("Dados", &T::FDados, "DADOS", "memo").Required().MaxLength(65535);
    m.Column("EmpresaId", &T::FEmpresaId, "EMPRESA_ID", "varchar(36)").Required();
    m.Column("Usuario", &T::FUsuario, "USUARIO", "varchar(100)").Required();
    // The two flags are kept with the record, so it shows the user's role as passed at the time of
    // the action.
    m.Column("Suporte", &T::FSuporte, "SUPORTE", "boolean").Required();
    m.Column("Administrador", &T::FAdministrador, "ADMINISTRADOR", "boolean").Required();
}

// Stands outside the TLog family: it is mapped under another model name and draws its numeric key
// from a database sequence instead of the GUID generator.
void TLogGeralSync::DeclareMapping(Platform::Orm::TEntityMap<TLogGeralSync>& m) {
    using T = TLogGeralSync;
    m.Table("LOG_GERAL", "log").Model("LogService").Id({"Id"}).Sequence("log_geral_id_seq").NotAudit();
    m.Column("Id", &T::FId, "ID", "bigint").Required();
    m.Column("DataHora", &T::DataHora, "DATA_HORA", "timestamp").Required();
    m.Column("Usuario", &T::Usuario, "USUARIO", "varchar(20)").Required();
    m.Column("Tipo", &T::Tipo, "TIPO", "varchar(100)").Required();
    // From this column on nothing is required: an entry needs its key, time, user and type, and
    // the remaining details may be missing.
    m.Column("Subtipo", &T::Subtipo, "SUBTIPO", "varchar(100)");
    // The long texts are unbounded text columns (declared 65355 long, as the stations' own mapping has
    // them), and a station's crash report or environment of any length is stored whole: no limit is checked.
    m.Column("Historico", &T::Historico, "HISTORICO", "memo");
    m.Column("Sistema", &T::Sistema, "SISTEMA", "varchar(20)");
    m.Column("VersaoSistema", &T::VersaoSistema, "VERSAO_SISTEMA", "varchar(10)");
    m.Column("VersaoBanco", &T::VersaoBanco, "VERSAO_BANCO", "integer");
    // The caller's address, of any length (IPv6 with a zone).
    m.Column("IpExterno", &T::IpExterno, "IP_EXTERNO", "memo");
    m.Column("EstacaoSerialHd", &T::EstacaoSerialHd, "ESTACAO_SERIAL_HD", "varchar(100)");
    m.Column("EstacaoSistemaOperacional", &T::EstacaoSistemaOperacional, "ESTACAO_SISTEMA_OPERACIONAL",
             "varchar(100)");
    m.Column("EstacaoIp", &T::EstacaoIp, "ESTACAO_IP", "varchar(20)");
    m.Column("EstacaoHostname", &T::EstacaoHostname, "ESTACAO_HOSTNAME", "varchar(100)");
    // Two separate times are kept for the synchronisation, and both are optional, so an entry can
    // be stored without them.
    m.Column("SyncDataHora", &T::SyncDataHora, "SYNC_DATA_HORA", "timestamp");
    m.Column("SyncDataHoraCliente", &T::SyncDataHoraCliente, "SYNC_DATA_HORA_CLIENTE", "timestamp");
    m.Column("SyncQtdTentativas", &T::SyncQtdTentativas, "SYNC_QTD_TENTATIVAS", "integer");
    m.Column("SyncHistoricoTentativas", &T::SyncHistoricoTentativas, "SYNC_HISTORICO_TENTATIVAS", "memo");
    m.Column("Erro", &T::Erro, "ERRO", "varchar(1)");
    m.Column("Modulo", &T::Modulo, "MODULO", "varchar(100)");
    m.Column("PathBanco", &T::PathBanco, "PATH_BANCO", "varchar(500)");
    m.Column("VersaoSistemaBuild", &T::VersaoSistemaBuild, "VERSAO_SISTEMA_BUILD", "integer");
    m.Column("EstacaoUsername", &T::EstacaoUsername, "ESTACAO_USERNAME", "varchar(100)");
    // Unbounded like the other memo columns of this table, whereas the memo columns of the TLog
    // family are limited to 65535.
    m.Column("EstacaoVariaveisAmbiente", &T::EstacaoVariaveisAmbiente, "ESTACAO_VARIAVEIS_AMBIENTE", "memo");
    m.Column("StackModulo", &T::StackModulo, "STACK_MODULO", "memo");
    m.Column("StackTrace1", &T::StackTrace1, "STACK_TRACE1", "memo");
    m.Column("StackTrace2", &T::StackTrace2, "STACK_TRACE2", "memo");
}

} // namespace Vantrel::Persistence
