// The desktop's exceptions: each knows a log type, a log sub-type and a logging level besides its message.
#pragma once
#include <string>
#include "Vantrel.Exceptions.h"

namespace Zuv::App {

enum class TLoggingLevel { logNone, logInfo, logError };

// The desktop's error root; a business error, so the global handler shows it in an error box.
class EBaseException : public Vantrel::Core::EBusinessException {
public:
    using Vantrel::Core::EBusinessException::EBusinessException;
    const char* ClassName() const noexcept override { return "EBaseException"; }
    virtual TLoggingLevel LoggingLevel() const { return TLoggingLevel::logNone; }
    virtual std::string Tipo() const { return {}; }
    virtual std::string Subtipo() const { return {}; }
};

// Declares a desktop exception with its parent and, optionally, its own log answers.
#define ZUV_APP_EXCEPTION(Name, Base, TipoText, SubtipoText, Level)                                          \
    class Name : public Base {                                                                               \
        using TInheritedException = Base;                                                                    \
                                                                                                             \
    public:                                                                                                  \
        using TInheritedException::TInheritedException;                                                      \
        const char* ClassName() const noexcept override { return #Name; }                                    \
        TLoggingLevel LoggingLevel() const override { return Level; }                                        \
        std::string Tipo() const override { return TipoText; }                                               \
        std::string Subtipo() const override { return SubtipoText; }                                         \
    };

ZUV_APP_EXCEPTION(EConnection, EBaseException, "", "", TLoggingLevel::logNone)
ZUV_APP_EXCEPTION(EDatabaseException, EBaseException, "", "", TLoggingLevel::logNone)
ZUV_APP_EXCEPTION(EFirebirdServerNotFound, EDatabaseException, "", "", TLoggingLevel::logNone)
ZUV_APP_EXCEPTION(EFirebirdServerNotStarted, EDatabaseException, "", "", TLoggingLevel::logNone)
ZUV_APP_EXCEPTION(EDatabaseConfigFileNotExists, EDatabaseException, "", "", TLoggingLevel::logNone)
ZUV_APP_EXCEPTION(EMigrationException, EBaseException, "", "", TLoggingLevel::logNone)
ZUV_DECLARE_EXCEPTION(EAccesControlException, EBaseException)

// "Erro ao tentar estabelecer conexão com o banco de dados." and the driver's message.
EConnection NewEConnection(const std::string& ADriverMessage);

class EMigrationInProgress : public EMigrationException {
public:
    EMigrationInProgress();
    const char* ClassName() const noexcept override { return "EMigrationInProgress"; }
};

class EPermissionDenied : public EAccesControlException {
public:
    EPermissionDenied(const std::string& AId, const std::string& AItem);
    const char* ClassName() const noexcept override { return "EPermissionDenied"; }
    TLoggingLevel LoggingLevel() const override { return TLoggingLevel::logInfo; }
    std::string Tipo() const override { return "PERMISSAO"; }
    std::string Subtipo() const override { return "NEGADA"; }
};

// "Usuário: <user>. " followed by the message.
class ELoginException : public EBaseException {
public:
    ELoginException(const std::string& AUsuario, const std::string& AMsg);
    const char* ClassName() const noexcept override { return "ELoginException"; }
    std::string Tipo() const override { return "LOGIN"; }
};

#define ZUV_APP_LOGIN_EXCEPTION(Name, SubtipoText, Level)                                                    \
    class Name : public ELoginException {                                                                    \
    public:                                                                                                  \
        explicit Name(const std::string& AUsuario);                                                          \
        const char* ClassName() const noexcept override { return #Name; }                                    \
        TLoggingLevel LoggingLevel() const override { return Level; }                                        \
        std::string Subtipo() const override { return SubtipoText; }                                         \
    };

ZUV_APP_LOGIN_EXCEPTION(EInvalidUserOrPassword, "USUARIO/SENHA", TLoggingLevel::logInfo)
ZUV_APP_LOGIN_EXCEPTION(EInvalidUserHash, "HASH", TLoggingLevel::logError)
ZUV_APP_LOGIN_EXCEPTION(EUserNotHaveGroup, "GRUPO", TLoggingLevel::logInfo)
ZUV_APP_LOGIN_EXCEPTION(EInativeUser, "INATIVO", TLoggingLevel::logInfo)

#undef ZUV_APP_LOGIN_EXCEPTION

// The validation error of the edit controls and grids: the global handler shows it as information.
using TRtlException = Platform::Rtl::Exception;
ZUV_DECLARE_EXCEPTION(EEditValidationError, TRtlException)

} // namespace Zuv::App
