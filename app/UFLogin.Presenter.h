// The login window's rules: the start-up check on a thread of its own, the choice between the login and the
// first-access pages, the first administrator's registration and the login itself. The window (TFLogin) shows
// the pages and forwards its clicks and keys here; tests drive it with a view of their own.
#pragma once
#include <functional>
#include <memory>
#include <string>

namespace Zuv::App {

enum class TPaginaLogin { login, cadastro_usuario, aguarde, erro };
enum class TCampoLogin { edUsuario, edSenha, edNovoUsuario, edNovaSenha, edConfirmacaoNovaSenha };

// The page names as the window's notebook knows them.
const char* NomePagina(TPaginaLogin APagina);

class ILoginView {
public:
    virtual ~ILoginView() = default;
    virtual void MostrarPagina(TPaginaLogin APagina) = 0;
    // The whole text of lb_status and of lb_erro.
    virtual void SetStatusTexto(const std::string& ATexto) = 0;
    virtual void SetErroTexto(const std::string& ATexto) = 0;
    virtual std::string Texto(TCampoLogin ACampo) const = 0;
    virtual void SetTexto(TCampoLogin ACampo, const std::string& ATexto) = 0;
    virtual void Focar(TCampoLogin ACampo) = 0;
    // The fields and the button of a page ("login": edUsuario, edSenha, btEntrar; "cadastro_usuario": its
    // three fields and "Acessar o sistema").
    virtual void HabilitarCampos(TPaginaLogin APagina, bool AHabilitar) = 0;
    virtual bool BtEntrarHabilitado() const = 0;
    virtual void Fechar() = 0;
    // The connection settings window, modally.
    virtual void MostrarConfiguracoes() = 0;
};

class TLoginPresenter {
public:
    static constexpr const char* StatusInicial = "Inicializando o sistema...";
    static constexpr const char* StatusVerificando = "Verificando conexão com o banco de dados...";
    static constexpr const char* ErroInicial = "Descrição do erro:";

    explicit TLoginPresenter(ILoginView& AView);
    ~TLoginPresenter();
    TLoginPresenter(const TLoginPresenter&) = delete;
    TLoginPresenter& operator=(const TLoginPresenter&) = delete;

    bool Logou = false;
    // Set by the main window when it shows the window to change the user.
    bool trocar_usuario = false;

    // The start-up check: page "aguarde", then, from a background task over its own thread's connection and
    // through the main thread's dispatcher, "login" (some user exists), "cadastro_usuario" (none) or "erro".
    void VerificarConfiguracoes();
    // Whether a start-up check is still running.
    bool Verificando() const;

    void Entrar();
    void AcessarSistemaPrimeiraVez();
    // Only while "Entrar" is enabled.
    void Configuracoes();
    void Sair();
    void Esc();
    // Enter in a field: the next field, or the page's button from its last field.
    void EnterNoCampo(TCampoLogin ACampo);

    TPaginaLogin Pagina() const { return FPagina; }

private:
    void MostrarPagina(TPaginaLogin APagina);
    void Login(const std::string& AUsuario, const std::string& ASenha);

    struct TCheck;
    ILoginView& FView;
    TPaginaLogin FPagina = TPaginaLogin::aguarde;
    std::string FStatus, FErro;
    std::shared_ptr<TCheck> FCheck;
};

} // namespace Zuv::App
