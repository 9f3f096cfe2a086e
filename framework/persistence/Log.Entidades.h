// The log records of the server side and the central log's copy of a general-log row, in the schema "log".
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include "Platform.Orm.Mapping.h"
#include "Platform.Rtl.DateTime.h"
#include "Vantrel.Audit.Attributes.h"
#include "Vantrel.Logging.h"

namespace Vantrel::Persistence {

// Holds the records that log events carry and that the database appender saves, as a common TLog
// with a subclass for each kind of event. A subclass constructor sets its fields and then calls
// StoreMessage, which keeps the text from that class's BuildMessage. The appender finds a record
// by casting the event's data object to TLog, and the mapper moves its members to and from the
// tables by what each DeclareMapping says. TLogGeralSync stands apart: it is not a TLog, so the
// appender's cast does not pick it up, and its callers fill public members directly.
enum class TLogType { NotIdentified, HttpRequest, HttpResponse, SQL, AuditData, AuditOperation };
// Distinct from Vantrel::Core::TLogLevel, which the appenders use for events. Inside this
// namespace the bare name means this one, so code that needs the core level must qualify it, and a
// value of one does not convert to the other by itself.
enum class TLogLevel { Unknown, Trace, Debug, Text, Info, Warn, Error, Fatal };

// The stored texts: "UNKNOWN", "HTTP_REQUEST", ... and "UNKNOWN", "TRACE", ...
std::string LogTypeText(TLogType AType);
std::string LogLevelText(TLogLevel ALevel);

// The common record; each subclass has a table of its own keyed by "LOG_ID", the Id of its "LOG" row. The
// key is made by the sequential 36-character GUID generator at the first save.
class TLog : public Vantrel::Core::TLogRecordData {
public:
    // The audit manager passes over classes with this marker. Without it, saving a log row through
    // an audited explorer would be handed to the audit sink as a change of its own.
    VANTREL_NOT_AUDIT(TLog)
    // For the mapper, which reads rows into new records.
    TLog() = default;
    const std::string& Id() const { return FId; }
    Platform::Rtl::TDateTime DateTime() const { return FDateTime; }
    const std::string& EmpresaSlug() const { return FEmpresaSlug; }
    const std::string& LoggerName() const { return FLoggerName; }
    TLogType LogType() const { return FLogType; }
    TLogLevel Level() const { return FLevel; }
    const std::string& Message() const { return FMessage; }

    // Returns the stored text and does not build it again, so a field changed after StoreMessage
    // does not show in the message.
    std::string GetMessage() const override { return FMessage; }
    std::vector<std::pair<std::string, Platform::Rtl::TValue>> SerializedFields() const override;

    // The declared columns also decide what survives an outage: the database appender copies
    // waiting records column by column through the mapping, so a member left out here has its
    // default value in the copy.
    static void DeclareMapping(Platform::Orm::TEntityMap<TLog>& m);

protected:
    // Level and type come from the subclass, which is why the public constructors of the
    // subclasses do not ask for them.
    TLog(std::string AEmpresaSlug, std::string ALoggerName, TLogLevel ALevel, TLogType ALogType);
    // The subclass constructors call it once their fields are set, since the message is made from them.
    void StoreMessage() { FMessage = BuildMessage(); }
    // Not pure, so that the mapper can create a plain TLog. A call from TLog's own constructor
    // would reach this empty version, because the subclass part does not exist yet; that is why
    // StoreMessage is left to the subclass constructors.
    virtual std::string BuildMessage() const { return {}; }
    // The list comes by reference, so an override can append its pairs to those already there; the
    // default adds nothing.
    virtual void AddSerializedFields(std::vector<std::pair<std::string, Platform::Rtl::TValue>>&) const {}

    std::string FId;
    Platform::Rtl::TDateTime FDateTime;
    std::string FEmpresaSlug;
    std::string FLoggerName;
    TLogType FLogType = TLogType::NotIdentified;
    TLogLevel FLevel = TLogLevel::Unknown;
    std::string FMessage;
};

class THttpRequestLog : public TLog {
public:
    VANTREL_NOT_AUDIT(THttpRequestLog)
    THttpRequestLog() = default;
    // Nine strings stand in a row here, so two swapped arguments still compile; check the order at
    // each call.
    THttpRequestLog(std::string AEmpresaSlug, std::string ALoggerName, std::string AMethod,
                    std::string AUriPath, std::string AUriQuery, std::string AProtocol, std::string ARemoteIp,
                    std::string AHeaders, std::string AContent, std::int64_t AContentLength);
    const std::string& Method() const { return FMethod; }
    const std::string& UriPath() const { return FUriPath; }
    const std::string& UriQuery() const { return FUriQuery; }
    const std::string& Protocol() const { return FProtocol; }
    const std::string& RemoteIp() const { return FRemoteIp; }
    const std::string& Headers() const { return FHeaders; }
    const std::string& Content() const { return FContent; }
    std::int64_t ContentLength() const { return FContentLength; }

    static void DeclareMapping(Platform::Orm::TEntityMap<THttpRequestLog>& m);

protected:
    std::string BuildMessage() const override;
    void AddSerializedFields(std::vector<std::pair<std::string, Platform::Rtl::TValue>>& f) const override;

private:
    std::string FMethod, FUriPath, FUriQuery, FProtocol, FRemoteIp, FHeaders, FContent;
    // Kept in 64 bits, so a length above 2,147,483,647 fits. It is passed beside the content, not
    // implied by it, and the two need not agree.
    std::int64_t FContentLength = 0;
};

class THttpResponseLog : public TLog {
public:
    VANTREL_NOT_AUDIT(THttpResponseLog)
    THttpResponseLog() = default;
    THttpResponseLog(std::string AEmpresaSlug, std::string ALoggerName, std::string AProtocol,
                     int AStatusCode, std::string AStatusReason, std::string AHeaders, std::string AContent,
                     std::int64_t AContentLength);
    const std::string& Protocol() const { return FProtocol; }
    int StatusCode() const { return FStatusCode; }
    const std::string& StatusReason() const { return FStatusReason; }
    const std::string& Headers() const { return FHeaders; }
    const std::string& Content() const { return FContent; }
    std::int64_t ContentLength() const { return FContentLength; }
    // The answered request's method and path and how long it took: for a one-line request log, never stored.
    const std::string& RequestMethod() const { return FRequestMethod; }
    const std::string& RequestPath() const { return FRequestPath; }
    double Milliseconds() const { return FMilliseconds; }
    // Called after construction, when the message is already stored, and it does not call
    // StoreMessage. SetRequest("GET", "/a", 12.5) therefore changes these three values and leaves
    // GetMessage() as it was.
    void SetRequest(std::string AMethod, std::string APath, double AMilliseconds) {
        FRequestMethod = std::move(AMethod);
        FRequestPath = std::move(APath);
        FMilliseconds = AMilliseconds;
    }

    static void DeclareMapping(Platform::Orm::TEntityMap<THttpResponseLog>& m);

protected:
    std::string BuildMessage() const override;
    void AddSerializedFields(std::vector<std::pair<std::string, Platform::Rtl::TValue>>& f) const override;

private:
    std::string FProtocol;
    std::int32_t FStatusCode = 0;
    std::string FStatusReason, FHeaders, FContent;
    std::int64_t FContentLength = 0;
    // Being outside the mapping, these are empty, and the time 0, in a copy kept while the
    // database is away.
    std::string FRequestMethod, FRequestPath;
    double FMilliseconds = 0;
};

class TSQLLog : public TLog {
public:
    VANTREL_NOT_AUDIT(TSQLLog)
    TSQLLog() = default;
    // The parameters arrive as one finished text, so the caller does the formatting of their
    // values.
    TSQLLog(std::string AEmpresaSlug, std::string ALoggerName, std::string ACommand, std::string AParams);
    const std::string& Command() const { return FCommand; }
    const std::string& Params() const { return FParams; }

    static void DeclareMapping(Platform::Orm::TEntityMap<TSQLLog>& m);

protected:
    std::string BuildMessage() const override;
    void AddSerializedFields(std::vector<std::pair<std::string, Platform::Rtl::TValue>>& f) const override;

private:
    std::string FCommand, FParams;
};

class TAuditDataLog : public TLog {
public:
    // Needed here above all: an audited audit record would produce another audit record on each
    // save, without end. The marker is repeated in each class, and a new record class needs its
    // own.
    VANTREL_NOT_AUDIT(TAuditDataLog)
    TAuditDataLog() = default;
    // The last two arguments are both bool, support before administrator, so a swap goes unnoticed
    // by the compiler.
    TAuditDataLog(std::string AEmpresaSlug, std::string ALoggerName, std::string ATabela, std::string AChave,
                  std::string ATabelaAssociada, std::string ARegistroAssociadoChave, int ATipoAcao,
                  std::string ADados, std::string AEmpresaId, std::string AUsuario, bool ASuporte,
                  bool AAdministrador);
    const std::string& Tabela() const { return FTabela; }
    const std::string& Chave() const { return FChave; }
    const std::string& TabelaAssociada() const { return FTabelaAssociada; }
    const std::string& RegistroAssociadoChave() const { return FRegistroAssociadoChave; }
    // 1 insertion, 2 change, 3 deletion, 4 inclusion in a list, 5 removal from a list.
    int TipoAcao() const { return FTipoAcao; }
    const std::string& Dados() const { return FDados; }
    const std::string& EmpresaId() const { return FEmpresaId; }
    const std::string& Usuario() const { return FUsuario; }
    bool Suporte() const { return FSuporte; }
    bool Administrador() const { return FAdministrador; }

    static void DeclareMapping(Platform::Orm::TEntityMap<TAuditDataLog>& m);

protected:
    std::string BuildMessage() const override;
    void AddSerializedFields(std::vector<std::pair<std::string, Platform::Rtl::TValue>>& f) const override;

private:
    std::string FTabela, FChave, FTabelaAssociada, FRegistroAssociadoChave;
    // 0 is none of the action codes 1 to 5, so it marks a record whose action has not been set.
    std::int32_t FTipoAcao = 0;
    std::string FDados, FEmpresaId, FUsuario;
    bool FSuporte = false;
    bool FAdministrador = false;
};

// The central log's copy of a desktop general-log row (model "LogService").
class TLogGeralSync {
public:
    VANTREL_NOT_AUDIT(TLogGeralSync)
    template <class T> using Nullable = Platform::Orm::Nullable<T>;

    std::int64_t Id() const { return FId; }
    // This member and the next two are not nullable: left unset, the texts are empty strings, not
    // null.
    Platform::Rtl::TDateTime DataHora;
    std::string Usuario;
    std::string Tipo;
    Nullable<std::string> Subtipo, Historico, Sistema, VersaoSistema;
    // Null and 0 are different here: null says that no version was given, 0 would be a version
    // number.
    Nullable<std::int32_t> VersaoBanco;
    Nullable<std::string> IpExterno, EstacaoSerialHd, EstacaoSistemaOperacional, EstacaoIp, EstacaoHostname;
    Nullable<Platform::Rtl::TDateTime> SyncDataHora, SyncDataHoraCliente;
    Nullable<std::int32_t> SyncQtdTentativas;
    Nullable<std::string> SyncHistoricoTentativas, Erro, Modulo, PathBanco;
    Nullable<std::int32_t> VersaoSistemaBuild;
    Nullable<std::string> EstacaoUsername, EstacaoVariaveisAmbiente, StackModulo, StackTrace1, StackTrace2;

    static void DeclareMapping(Platform::Orm::TEntityMap<TLogGeralSync>& m);

private:
    // A number, unlike the text key of TLog. There is no setter, so callers can read it but not
    // choose it; it is 0 in a new object.
    std::int64_t FId = 0;
};

} // namespace Vantrel::Persistence

namespace Vantrel::Persistence {
// Stands after the class definitions, when the types are complete. Each class above that has a
// DeclareMapping is listed, and a new one belongs here too.
ZUV_ORM_ENTITY(TLog)
ZUV_ORM_ENTITY(THttpRequestLog)
ZUV_ORM_ENTITY(THttpResponseLog)
ZUV_ORM_ENTITY(TSQLLog)
ZUV_ORM_ENTITY(TAuditDataLog)
ZUV_ORM_ENTITY(TLogGeralSync)
} // namespace Vantrel::Persistence
