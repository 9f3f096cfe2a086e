#include "UExcecoes.h"

namespace Zuv::App {

EConnection NewEConnection(const std::string& ADriverMessage) {
    return EConnection("Erro ao tentar estabelecer conexão com o banco de dados.\r" + ADriverMessage);
}

EMigrationInProgress::EMigrationInProgress()
    : EMigrationException("Há uma atualização da base de dados em andamento.\r"
                          "Não é possível abrir o sistema. Tente novamente mais tarde.") {}

EPermissionDenied::EPermissionDenied(const std::string& AId, const std::string& AItem)
    : EAccesControlException("Você não tem permissão para executar essa ação!\rIdentificador: " + AId +
                             "\rItem: " + AItem) {}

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

EInativeUser::EInativeUser(const std::string& AUsuario)
    : ELoginException(AUsuario, "O usuário \"" + AUsuario +
                                    "\" está inativo. Entre em contato com o administrador do sistema.") {}

} // namespace Zuv::App
