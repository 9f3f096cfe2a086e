// The desktop's exceptions: each knows a log type, a log sub-type and a logging level besides its message.
#include "UExcecoes.h"

#include "Platform.Db.Connection.h"
#include "uInstallationSettings.h"

namespace Zuv::App {

// Builds the texts that the desktop's exceptions carry, ready to be shown as they are. A failure
// to connect is first turned into a cause by MotivoFalhaConexao, and NewEConnection then sets the
// fixed heading before it. The login exceptions hand their fixed sentence to ELoginException,
// which puts the user's name in front.
EConnection NewEConnection(const std::string& ACausa) {
    return EConnection("Erro ao tentar estabelecer conexão com o banco de dados.\r" + ACausa);
}

EConnection NewEConnection(const std::exception& AErro) {
    // The cause comes back as a std::string, which selects the overload above, so this call does
    // not recurse.
    return NewEConnection(MotivoFalhaConexao(AErro));
}

std::string MotivoFalhaConexao(const std::exception& AErro) {
    // The pointer form of the cast gives null for another type instead of throwing, and such an
    // error keeps its own message without the advice below.
    const auto* banco = dynamic_cast<const Platform::Db::EDatabaseError*>(&AErro);
    if (!banco)
        return AErro.what();
    // Starts with a space because it is appended to a sentence that is already complete.
    const std::string conferir =
        " Verifique se ele está em funcionamento e, no botão de configurações desta tela, o "
        "servidor, a porta e o arquivo do banco de dados.";
    using K = Platform::Db::TDatabaseErrorKind;
    switch (banco->Kind()) {
    case K::StatementTimeout: {
        // Zero stands for an unknown limit. Reading the settings can fail too, and that must not
        // replace the connection failure being explained. A limit of 30 gives "em 30 s.", while 0
        // gives "dentro do tempo limite."
        int segundos = 0;
        try {
            segundos = TInstallationSettings::Instance()->TempoLimiteBanco();
        } catch (const std::exception&) {
        }
        return "O servidor de banco de dados não respondeu " +
               (segundos > 0 ? "em " + std::to_string(segundos) + " s."
                             : std::string("dentro do tempo limite.")) +
               conferir;
    }
    case K::ConnectionLost:
        return "Não foi possível conectar ao servidor de banco de dados: ele não está em funcionamento ou "
               "não foi encontrado." +
               conferir;
    default:
        // Only the numeric code goes into the text, which leaves something to look up without
        // showing the driver's wording.
        return "Não foi possível abrir o banco de dados (erro " + std::to_string(banco->ErrorCode()) + ")." +
               conferir;
    }
}

EMigrationInProgress::EMigrationInProgress()
    : EMigrationException("Há uma atualização da base de dados em andamento.\r"
                          "Não é possível abrir o sistema. Tente novamente mais tarde.") {}

EPermissionDenied::EPermissionDenied(const std::string& AId, const std::string& AItem)
    : EAccesControlException("Você não tem permissão para executar essa ação!\rIdentificador: " + AId +
                             "\rItem: " + AItem) {}

// For the user ANA and the text "Usuário/senha inválido!", the message is "Usuário: ANA.
// Usuário/senha inválido!".
ELoginException::ELoginException(const std::string& AUsuario, const std::string& AMsg)
    : EBaseException("Usuário: " + AUsuario + ". " + AMsg) {}

EInvalidUserOrPassword::EInvalidUserOrPassword(const std::string& AUsuario)
    : ELoginException(AUsuario, "Usuário/senha inválido!") {}

EInvalidUserHash::EInvalidUserHash(const std::string& AUsuario)
    : ELoginException(AUsuario,
                      "Houve falha na verificação dos dados de acesso, pois o banco de dados parece estar "
                      "comprometido.\r\rEntre em contato como suporte técnico da Vantrel Informática.") {}

EUserNotHaveGroup::EUserNotHaveGroup(const std::string& AUsuario)
    : ELoginException(
          AUsuario, "Usuário não pertence a nenhum grupo. Entre em contato com o administrador do sistema.") {
}

ESenhaNaoAlterada::ESenhaNaoAlterada(const std::string& AUsuario)
    : ELoginException(AUsuario,
                      "Por motivos de segurança, a senha deste usuário precisa ser alterada antes do "
                      "acesso, e ela não foi alterada. Entre novamente e altere a senha quando o "
                      "sistema pedir.") {}

// The name appears twice in the result, once from the ELoginException prefix and once inside this
// sentence.
EInativeUser::EInativeUser(const std::string& AUsuario)
    : ELoginException(AUsuario, "O usuário \"" + AUsuario +
                                    "\" está inativo. Entre em contato com o administrador do sistema.") {}

} // namespace Zuv::App
