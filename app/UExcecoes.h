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

// "Erro ao tentar estabelecer conexão com o banco de dados." and the cause.
EConnection NewEConnection(const std::string& ACausa);
// The same with the cause of a failure to connect in the clerk's words: a database error by its kind (no
// answer within the time limit, a server not running or not found, a database that cannot be opened), never
// the driver's own text; any other error by its message.
EConnection NewEConnection(const std::exception& AErro);
// Why a connection to the database could not be made, in Portuguese (the cause of the above), with what to
// check at the settings of the login window, over which it shows.
std::string MotivoFalhaConexao(const std::exception& AErro);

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
// The user declined or cancelled the password change the login requires: the login window stays open and says
// why, instead of closing as if nothing had been asked.
ZUV_APP_LOGIN_EXCEPTION(ESenhaNaoAlterada, "SENHA", TLoggingLevel::logInfo)

#undef ZUV_APP_LOGIN_EXCEPTION

// The validation error of the edit controls and grids: the global handler shows it as information.
using TRtlException = Platform::Rtl::Exception;
ZUV_DECLARE_EXCEPTION(EEditValidationError, TRtlException)

} // namespace Zuv::App
