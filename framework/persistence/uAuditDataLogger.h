// The audit sink: turns an entity change into an audit record with its JSON column diff and logs it.
#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include "Platform.Di.Types.h"
#include "Vantrel.Audit.Interfaces.h"
#include "Vantrel.Logging.h"

namespace Platform::Orm {
class TClassMap;
}

namespace Vantrel::Persistence {

// What the token claims of the current request say of the acting user.
struct RAuditUserClaims {
    std::string UsuarioId; // "" when the claims hold no user
    std::string UsuarioNome;
    bool Suporte = false;
    bool Administrador = false;
    std::string EmpresaLicenciadaId;
};

// The claims of the request being served on the calling thread; the REST layer installs it. Without one,
// every change is recorded as anonymous.
using TAuditClaimsProvider = std::function<RAuditUserClaims()>;

class TAuditDataLogger : public Vantrel::Core::IAuditDataLogger {
public:
    TAuditDataLogger(const std::string& ASlug, const Vantrel::Core::TLogAppenderList& ALogAppenders,
                     bool AUseQueueOnLogging);

    void DoLog(Vantrel::Core::TCommandType ACommandType, const Vantrel::Core::TAuditObject& AEntity,
               const Vantrel::Core::TAuditObject& AItem, const Vantrel::Core::TAuditState& ANewState,
               const Vantrel::Core::TAuditState& AOldState,
               const Platform::Orm::TMappingExplorer* AMappingExplorer,
               const std::shared_ptr<Platform::Db::IDBConnection>& AConnection) override;

    const std::shared_ptr<Vantrel::Core::TVLogger>& Logger() const { return FLogger; }

    static void SetClaimsProvider(TAuditClaimsProvider AProvider);

    // The JSON column diff. The old state counts only for updates and deletions and the new state only for
    // insertions, updates and list inclusions; values of secret columns are written as "***".
    static std::string ColumnDiff(Vantrel::Core::TCommandType ACommandType,
                                  const Vantrel::Core::TAuditState& ANewState,
                                  const Vantrel::Core::TAuditState& AOldState,
                                  const Platform::Orm::TClassMap* AClassMap = nullptr);
    // The text of a key or column value: composite keys joined with "|", Null as "".
    static std::string ValueText(const Platform::Rtl::TValue& AValue);
    // SENHA, HASH and names ending in _SECRET or _PASSWORD, whatever their case.
    static bool IsSecretColumn(const std::string& AColumn);

private:
    struct RLastWritten {
        std::string Tabela, Chave, TabelaAssociada, RegistroAssociadoChave, Dados;
        int TipoAcao = 0;
    };

    std::shared_ptr<Vantrel::Core::TVLogger> FLogger;
    std::mutex FLastLock;
    RLastWritten FLast;
    bool FHasLast = false;
};

} // namespace Vantrel::Persistence

ZUV_DI_INTERFACE(Vantrel::Core::IAuditDataLogger, "Vantrel.Audit.Interfaces.IAuditDataLogger",
                 "{9A3C5E71-0B4F-4D28-86E2-7F1B3C9D5A40}")
