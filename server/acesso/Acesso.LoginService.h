// The login service of the login and access modules: whether a user name or e-mail is taken, sign-up and its
// confirmation from the e-mail link, login and the choice of tenant (each answering a signed access token),
// password recovery and change, and a demonstration background job.
#pragma once
#include <memory>
#include <string>
#include "Acesso.DataService.h"
#include "Vantrel.XData.Server.Service.h"

namespace Suite::Acesso {

inline constexpr const char* ILoginServiceGuid = "{87D10497-CAFF-4667-8A5A-064337AB7E32}";

// Seconds an access token is valid.
inline constexpr long long SValidadeToken = 18000;

class TLoginService : public Vantrel::XData::TAbstractRestDataService<TUsuario, IUsuarioDataService> {
public:
    bool ExisteUsuario(const std::string& Usuario);
    bool ExisteEmail(const std::string& Email);
    void SolicitarCadastro(const std::shared_ptr<TUsuarioSolicitacaoCadastro>& Solicitacao);
    void ConfirmarSolicitacao(const std::string& Id, const std::string& Senha, const std::string& NovaSenha);
    std::string Login(const std::string& Login, const std::string& Senha, const std::string& Sistema);
    std::string EscolherEmpresa(const std::string& EmpresaId, const std::string& Sistema);
    void SolicitarRecuperacaoSenha(const std::string& Email);
    void RecuperarSenha(const std::string& Id, const std::string& Codigo, const std::string& NovaSenha);
    void AlterarSenha(const std::string& SenhaAtual, const std::string& NovaSenha);
    std::string StartJob();

private:
    // The signed token of the user for the tenant (none: the default choice), recorded in the access history.
    std::string GerarToken(const std::shared_ptr<TUsuario>& AUsuario,
                           std::shared_ptr<TEmpresaLicenciada> AEmpresa, const std::string& ASistema);
};

// Declares ILoginService (models "Login" and "Acesso", every operation a POST with named parameters).
void RegisterLoginService();

} // namespace Suite::Acesso
