// The business rules of the access module: the data services of users, sign-up and tenant-join requests,
// credentials, the access history, profiles and tenant companies. Every rule violation raises
// EBusinessException with the module's Portuguese message; every write runs in a transaction that a failure
// rolls back.
#pragma once
#include <memory>
#include <string>
#include "Acesso.Entidades.h"
#include "Platform.Di.Types.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.Persistence.DataService.h"

namespace Suite::Acesso {

using Vantrel::Persistence::IDataService;
using Vantrel::Persistence::TGenericDataService;

// The limits of the module's links, set from the server's settings.
struct RAcessoSettings {
    int ValidadeRecuperacaoMinutos = 120; // how long a recovery link works
    int TentativasLink = 5;               // wrong secrets that void a sign-up or recovery request
};

class TAcessoSettings {
public:
    TAcessoSettings() = delete;
    static void Configure(const RAcessoSettings& ASettings);
    static RAcessoSettings Current();
};

// Longest accepted texts of the module's named parameters; longer ones are refused before any lookup.
inline constexpr std::size_t STamanhoMaximoSenha = 256;

// A login that names no single account, or whose password does not match: what the guard against password
// guessing counts as a failure (a right password of an inactive account is none).
ZUV_DECLARE_EXCEPTION(EEntradaInvalida, Vantrel::Core::EBusinessException)

class IUsuarioDataService : public virtual IDataService<TUsuario> {
public:
    // User names and e-mails compare without regard to case.
    virtual bool ExisteUsuario(const std::string& Usuario) = 0;
    virtual bool ExisteEmail(const std::string& Email) = 0;
    // Refuses a user whose name, or one of whose e-mails, another account holds in any letter case ("Usuário
    // já cadastrado.", "Email já cadastrado."): a login by it would name two accounts and reach neither.
    virtual void VerificarNomesLivres(TUsuario& AUsuario) = 0;
    // The user of a confirmed sign-up request, with the password's salted digest; the request confirmed and,
    // for an invited person, the join request confirmed and the credential made.
    virtual std::shared_ptr<TUsuario>
    CriarUsuario(const std::shared_ptr<TUsuarioSolicitacaoCadastro>& Solicitacao,
                 const std::string& NovaSenha) = 0;
    // The login check; an older plain digest is replaced by the salted one at the first good login. A login
    // that names no account, or a wrong password, raises EEntradaInvalida.
    virtual std::shared_ptr<TUsuario> GetUserFromCredentials(const std::string& Login,
                                                             const std::string& Senha) = 0;
    // The Id of the one account the login names (its user name or one of its e-mails, in any letter case);
    // empty when it names none, or more than one.
    virtual std::string IdDaConta(const std::string& Login) = 0;
    virtual std::shared_ptr<TUsuario> GetUsuario(const std::string& AUsuario, const std::string& AEmail) = 0;
    virtual std::shared_ptr<TUsuario> FindByEmail(const std::string& Email) = 0;
    // SenhaAtual is always the password itself, never a digest.
    virtual void AlterarSenha(const std::string& UsuarioId, const std::string& SenhaAtual,
                              const std::string& NovaSenha) = 0;
    // The new recovery request; ASegredo receives the link secret, of which the row keeps only the digest.
    virtual std::shared_ptr<TUsuarioRecuperacaoSenha> SolicitarRecuperacaoSenha(const std::string& Email,
                                                                                std::string& ASegredo) = 0;
    // ACodigo is the link secret. A wrong one counts against the request; an expired, used or voided request
    // refuses.
    virtual std::shared_ptr<TUsuarioRecuperacaoSenha>
    RecuperarSenha(const std::string& Id, const std::string& Codigo, const std::string& NovaSenha) = 0;
};

class IUsuarioSolicitacaoCadastroDataService : public virtual IDataService<TUsuarioSolicitacaoCadastro> {
public:
    virtual bool ExisteSolicitacaoPendenteEmail(const std::string& Email) = 0;
    virtual bool ExisteSolicitacaoPendenteUsuario(const std::string& Usuario) = 0;
    // Validates and saves the request; returns the link secret (the row keeps only its digest).
    virtual std::string
    SalvarSolicitacao(const std::shared_ptr<TUsuarioSolicitacaoCadastro>& Solicitacao) = 0;
    // The request of the link: found, open, not voided, and its secret right (a wrong one counts against it).
    virtual std::shared_ptr<TUsuarioSolicitacaoCadastro> ConferirSolicitacao(const std::string& Id,
                                                                             const std::string& Senha) = 0;
};

// The sign-up request made for an invited person without an account, with its link secret.
struct RCadastroPendente {
    std::shared_ptr<TUsuarioSolicitacaoCadastro> Solicitacao;
    std::string Segredo;
};

class IUsuarioSolicitacaoCredenciamentoDataService
    : public virtual IDataService<TUsuarioSolicitacaoCredenciamento> {
public:
    virtual void AddCriteriaEmpresa(Platform::Orm::TCriteria<>& ACriteria, const std::string& EmpresaId) = 0;
    // For a person without an account, the sign-up request it made; none otherwise.
    virtual RCadastroPendente
    SalvarSolicitacao(const std::shared_ptr<TUsuarioSolicitacaoCredenciamento>& Solicitacao,
                      bool AdministradorSolicitando) = 0;
    virtual void Autorizar(const std::shared_ptr<TUsuarioSolicitacaoCredenciamento>& Solicitacao) = 0;
    virtual void Negar(const std::shared_ptr<TUsuarioSolicitacaoCredenciamento>& Solicitacao) = 0;
};

class IUsuarioCredenciamentoDataService : public virtual IDataService<TUsuarioCredenciamento> {
public:
    virtual void AddCriteriaEmpresa(Platform::Orm::TCriteria<>& ACriteria, const std::string& EmpresaId) = 0;
    virtual void AddCriteriaUsuario(Platform::Orm::TCriteria<>& ACriteria, const std::string& UsuarioId) = 0;
    virtual std::shared_ptr<TUsuarioCredenciamento>
    SalvarBaseadoNaSolicitacao(const std::shared_ptr<TUsuarioSolicitacaoCredenciamento>& Solicitacao) = 0;
};

class IHistoricoAcessoDataService : public virtual IDataService<THistoricoAcesso> {
public:
    // AToken is the token's "jti": the history never keeps a usable token.
    virtual void LogarAcesso(const std::shared_ptr<TUsuario>& Usuario,
                             const std::shared_ptr<TEmpresaLicenciada>& Empresa, const std::string& Token,
                             const std::string& Ip, const std::string& Sistema) = 0;
    virtual std::shared_ptr<TEmpresaLicenciada>
    UltimaEmpresaAcessada(const std::shared_ptr<TUsuario>& Usuario) = 0;
    virtual std::shared_ptr<TEmpresaLicenciada>
    UltimaEmpresaAcessada(const std::shared_ptr<TUsuario>& Usuario, const std::string& Sistema) = 0;
};

class IPerfilDataService : public virtual IDataService<TPerfil> {
public:
    virtual void AddCriteriaEmpresa(Platform::Orm::TCriteria<>& ACriteria, const std::string& EmpresaId) = 0;
};

class IEmpresaLicenciadaDataService : public virtual IDataService<TEmpresaLicenciada> {};

class TUsuarioDataService : public TGenericDataService<TUsuario>, public virtual IUsuarioDataService {
public:
    using TGenericDataService::TGenericDataService;
    bool ExisteUsuario(const std::string& Usuario) override;
    bool ExisteEmail(const std::string& Email) override;
    void VerificarNomesLivres(TUsuario& AUsuario) override;
    std::shared_ptr<TUsuario> CriarUsuario(const std::shared_ptr<TUsuarioSolicitacaoCadastro>& Solicitacao,
                                           const std::string& NovaSenha) override;
    std::shared_ptr<TUsuario> GetUserFromCredentials(const std::string& Login,
                                                     const std::string& Senha) override;
    std::string IdDaConta(const std::string& Login) override;
    std::shared_ptr<TUsuario> GetUsuario(const std::string& AUsuario, const std::string& AEmail) override;
    std::shared_ptr<TUsuario> FindByEmail(const std::string& Email) override;
    void AlterarSenha(const std::string& UsuarioId, const std::string& SenhaAtual,
                      const std::string& NovaSenha) override;
    std::shared_ptr<TUsuarioRecuperacaoSenha> SolicitarRecuperacaoSenha(const std::string& Email,
                                                                        std::string& ASegredo) override;
    std::shared_ptr<TUsuarioRecuperacaoSenha> RecuperarSenha(const std::string& Id, const std::string& Codigo,
                                                             const std::string& NovaSenha) override;

private:
    std::shared_ptr<TUsuario> LoadUsuario(const std::string& UsuarioId);
    void TrocarSenha(TUsuario& AUsuario, const std::string& NovaSenha);
};

class TUsuarioSolicitacaoCadastroDataService : public TGenericDataService<TUsuarioSolicitacaoCadastro>,
                                               public virtual IUsuarioSolicitacaoCadastroDataService {
public:
    using TGenericDataService::TGenericDataService;
    bool ExisteSolicitacaoPendenteEmail(const std::string& Email) override;
    bool ExisteSolicitacaoPendenteUsuario(const std::string& Usuario) override;
    std::string SalvarSolicitacao(const std::shared_ptr<TUsuarioSolicitacaoCadastro>& Solicitacao) override;
    std::shared_ptr<TUsuarioSolicitacaoCadastro> ConferirSolicitacao(const std::string& Id,
                                                                     const std::string& Senha) override;
};

class TUsuarioSolicitacaoCredenciamentoDataService
    : public TGenericDataService<TUsuarioSolicitacaoCredenciamento>,
      public virtual IUsuarioSolicitacaoCredenciamentoDataService {
public:
    using TGenericDataService::TGenericDataService;
    void AddCriteriaEmpresa(Platform::Orm::TCriteria<>& ACriteria, const std::string& EmpresaId) override;
    RCadastroPendente SalvarSolicitacao(const std::shared_ptr<TUsuarioSolicitacaoCredenciamento>& Solicitacao,
                                        bool AdministradorSolicitando) override;
    void Autorizar(const std::shared_ptr<TUsuarioSolicitacaoCredenciamento>& Solicitacao) override;
    void Negar(const std::shared_ptr<TUsuarioSolicitacaoCredenciamento>& Solicitacao) override;

private:
    void Decidir(const std::shared_ptr<TUsuarioSolicitacaoCredenciamento>& Solicitacao, bool AAutorizado);
};

class TUsuarioCredenciamentoDataService : public TGenericDataService<TUsuarioCredenciamento>,
                                          public virtual IUsuarioCredenciamentoDataService {
public:
    using TGenericDataService::TGenericDataService;
    void AddCriteriaEmpresa(Platform::Orm::TCriteria<>& ACriteria, const std::string& EmpresaId) override;
    void AddCriteriaUsuario(Platform::Orm::TCriteria<>& ACriteria, const std::string& UsuarioId) override;
    std::shared_ptr<TUsuarioCredenciamento> SalvarBaseadoNaSolicitacao(
        const std::shared_ptr<TUsuarioSolicitacaoCredenciamento>& Solicitacao) override;
};

class THistoricoAcessoDataService : public TGenericDataService<THistoricoAcesso>,
                                    public virtual IHistoricoAcessoDataService {
public:
    using TGenericDataService::TGenericDataService;
    void LogarAcesso(const std::shared_ptr<TUsuario>& Usuario,
                     const std::shared_ptr<TEmpresaLicenciada>& Empresa, const std::string& Token,
                     const std::string& Ip, const std::string& Sistema) override;
    std::shared_ptr<TEmpresaLicenciada>
    UltimaEmpresaAcessada(const std::shared_ptr<TUsuario>& Usuario) override;
    std::shared_ptr<TEmpresaLicenciada> UltimaEmpresaAcessada(const std::shared_ptr<TUsuario>& Usuario,
                                                              const std::string& Sistema) override;
};

class TPerfilDataService : public TGenericDataService<TPerfil>, public virtual IPerfilDataService {
public:
    using TGenericDataService::TGenericDataService;
    void AddCriteriaEmpresa(Platform::Orm::TCriteria<>& ACriteria, const std::string& EmpresaId) override;
};

class TEmpresaLicenciadaDataService : public TGenericDataService<TEmpresaLicenciada>,
                                      public virtual IEmpresaLicenciadaDataService {
public:
    using TGenericDataService::TGenericDataService;
};

// Registers the data-service classes with the class registry, so the REST services resolve them by
// contract. Calling it again does nothing.
void RegisterAcessoDataServices();

} // namespace Suite::Acesso

ZUV_DI_INTERFACE(Suite::Acesso::IUsuarioDataService, "Acesso.DataService.IUsuarioDataService",
                 "{3ECD7FBE-95F9-40DC-85D0-D4EBDCEC73D6}")
ZUV_DI_INTERFACE(Suite::Acesso::IUsuarioSolicitacaoCadastroDataService,
                 "Acesso.DataService.IUsuarioSolicitacaoCadastroDataService",
                 "{D894E215-DFDF-4C8B-9DAD-6F29068735A6}")
ZUV_DI_INTERFACE(Suite::Acesso::IUsuarioSolicitacaoCredenciamentoDataService,
                 "Acesso.DataService.IUsuarioSolicitacaoCredenciamentoDataService",
                 "{52B07911-593A-4580-82A7-FA85DC1F0D4C}")
ZUV_DI_INTERFACE(Suite::Acesso::IUsuarioCredenciamentoDataService,
                 "Acesso.DataService.IUsuarioCredenciamentoDataService",
                 "{C416F48B-6620-4BBD-9E76-715A235146A0}")
ZUV_DI_INTERFACE(Suite::Acesso::IHistoricoAcessoDataService, "Acesso.DataService.IHistoricoAcessoDataService",
                 "{5B1D2F7C-EF7D-4F35-B6ED-98E9651884A9}")
ZUV_DI_INTERFACE(Suite::Acesso::IPerfilDataService, "Acesso.DataService.IPerfilDataService",
                 "{4D11BC11-6792-4EAB-B764-56735176CDA2}")
ZUV_DI_INTERFACE(Suite::Acesso::IEmpresaLicenciadaDataService,
                 "Acesso.DataService.IEmpresaLicenciadaDataService", "{5627A8D5-5FFA-4CA7-9FEC-C93EB417DE56}")
ZUV_DI_CLASS(Suite::Acesso::TUsuarioDataService, "Acesso.DataService.TUsuarioDataService")
ZUV_DI_CLASS(Suite::Acesso::TUsuarioSolicitacaoCadastroDataService,
             "Acesso.DataService.TUsuarioSolicitacaoCadastroDataService")
ZUV_DI_CLASS(Suite::Acesso::TUsuarioSolicitacaoCredenciamentoDataService,
             "Acesso.DataService.TUsuarioSolicitacaoCredenciamentoDataService")
ZUV_DI_CLASS(Suite::Acesso::TUsuarioCredenciamentoDataService,
             "Acesso.DataService.TUsuarioCredenciamentoDataService")
ZUV_DI_CLASS(Suite::Acesso::THistoricoAcessoDataService, "Acesso.DataService.THistoricoAcessoDataService")
ZUV_DI_CLASS(Suite::Acesso::TPerfilDataService, "Acesso.DataService.TPerfilDataService")
ZUV_DI_CLASS(Suite::Acesso::TEmpresaLicenciadaDataService, "Acesso.DataService.TEmpresaLicenciadaDataService")
