// The login window's rules: the start-up check, the login or first-access page, the login itself.
#include "UFLogin.Presenter.h"

#include <atomic>
#include <vector>
#include "Entidades.Security.h"
#include "DataService.Interfaces.h"
#include "Platform.Di.Container.h"
#include "Platform.Rtl.Text.h"
#include "Platform.Rtl.Threads.h"
#include "UDialogUtils.h"
#include "UExcecoes.h"
#include "uConnectionManager.h"
#include "uDMConnection.h"
#include "uGlobalConfig.h"

namespace Zuv::App {

const char* NomePagina(TPaginaLogin APagina) {
    switch (APagina) {
    case TPaginaLogin::login:
        return "login";
    case TPaginaLogin::cadastro_usuario:
        return "cadastro_usuario";
    case TPaginaLogin::aguarde:
        return "aguarde";
    case TPaginaLogin::erro:
        return "erro";
    }
    return "";
}

// What the check's task and the window share. The task only queues work for the main thread and never waits
// for it, so the window waits for the task when it goes while the task still runs (the task uses the global
// configuration and its thread's connection, which go when the program ends): queued work finds Vivo cleared
// and does nothing.
struct TLoginPresenter::TCheck {
    bool Vivo = true; // read and written on the main thread only
    std::atomic<int> Rodando{0};
    std::vector<std::shared_ptr<Platform::Rtl::TTask::ITask>> Tarefas; // the main thread's only
};

TLoginPresenter::TLoginPresenter(ILoginView& AView) : FView(AView), FCheck(std::make_shared<TCheck>()) {}

TLoginPresenter::~TLoginPresenter() {
    FCheck->Vivo = false;
    for (const auto& tarefa : FCheck->Tarefas) {
        try {
            tarefa->Wait();
        } catch (...) {
            // The task reports its own failures to the window, which is gone.
        }
    }
}

bool TLoginPresenter::Verificando() const {
    return FCheck->Rodando > 0;
}

void TLoginPresenter::MostrarPagina(TPaginaLogin APagina) {
    FPagina = APagina;
    FView.MostrarPagina(APagina);
}

void TLoginPresenter::VerificarConfiguracoes() {
    MostrarPagina(TPaginaLogin::aguarde);
    FStatus = StatusInicial;
    FErro = ErroInicial;
    FView.SetStatusTexto(FStatus);
    FView.SetErroTexto(FErro);
    auto check = FCheck;
    ++check->Rodando;
    // Every change of the window goes to the main thread's dispatcher through this routine.
    auto post = [this, check](std::function<void()> AWork) {
        Platform::Rtl::TMainThreadDispatcher::Post([this, check, work = std::move(AWork)] {
            if (check->Vivo)
                work();
        });
    };
    std::erase_if(check->Tarefas, [](const auto& ATarefa) { return ATarefa->Finished(); });
    check->Tarefas.push_back(Platform::Rtl::TTask::Run([this, post, check] {
        try {
            post([this] {
                FStatus += "\n";
                FStatus += StatusVerificando;
                FView.SetStatusTexto(FStatus);
            });
            GlobalConfig().DBConnection()->Connect();
            const int usuarios = GlobalConfig().GenericDAO<Zuv::Model::TUsuarioProxyLogin>()->CountAll();
            post([this, usuarios] {
                if (usuarios > 0) {
                    MostrarPagina(TPaginaLogin::login);
                    FView.Focar(TCampoLogin::edUsuario);
                } else {
                    MostrarPagina(TPaginaLogin::cadastro_usuario);
                    FView.Focar(TCampoLogin::edNovoUsuario);
                }
            });
        } catch (const std::exception& e) {
            post([this, message = MotivoFalhaConexao(e)] {
                MostrarPagina(TPaginaLogin::erro);
                FErro += "\n" + message;
                FView.SetErroTexto(FErro);
            });
        } catch (...) {
            post([this] {
                MostrarPagina(TPaginaLogin::erro);
                FErro += "\nErro desconhecido.";
                FView.SetErroTexto(FErro);
            });
        }
        Platform::Rtl::TMainThreadDispatcher::Post([check] { --check->Rodando; });
    }));
}

void TLoginPresenter::Login(const std::string& AUsuario, const std::string& ASenha) {
    Logou = false;
    const TPaginaLogin pagina = FPagina;
    FView.HabilitarCampos(
        pagina == TPaginaLogin::login ? TPaginaLogin::login : TPaginaLogin::cadastro_usuario, false);
    try {
        std::shared_ptr<IUserManager> users;
        GlobalAccessControl()->UserManager(users);
        Logou = users->RealizarLogin(Platform::Rtl::Trim(AUsuario), ASenha);
        FView.Fechar();
    } catch (...) {
        FView.HabilitarCampos(TPaginaLogin::login, true);
        FView.HabilitarCampos(TPaginaLogin::cadastro_usuario, true);
        if (FPagina != TPaginaLogin::login) {
            MostrarPagina(TPaginaLogin::login);
            FView.SetTexto(TCampoLogin::edUsuario, FView.Texto(TCampoLogin::edNovoUsuario));
        }
        FView.Focar(TCampoLogin::edUsuario);
        throw;
    }
}

void TLoginPresenter::Entrar() {
    Login(FView.Texto(TCampoLogin::edUsuario), FView.Texto(TCampoLogin::edSenha));
}

void TLoginPresenter::AcessarSistemaPrimeiraVez() {
    using Vantrel::Core::TMsgDlgType;
    const std::string usuario = FView.Texto(TCampoLogin::edNovoUsuario);
    const std::string senha = FView.Texto(TCampoLogin::edNovaSenha);
    const std::string confirmacao = FView.Texto(TCampoLogin::edConfirmacaoNovaSenha);
    if (Platform::Rtl::Trim(usuario).empty()) {
        TDialogUtils::ShowMessage("Preencha o Usuário!", TMsgDlgType::mtWarning);
        FView.Focar(TCampoLogin::edNovoUsuario);
        return;
    }
    if (Platform::Rtl::Trim(senha).empty()) {
        TDialogUtils::ShowMessage("A senha não pode ser em branco!", TMsgDlgType::mtWarning);
        FView.Focar(TCampoLogin::edNovaSenha);
        return;
    }
    if (Platform::Rtl::Trim(senha) != Platform::Rtl::Trim(confirmacao)) {
        TDialogUtils::ShowMessage("A confirmação da nova senha está incorreta!", TMsgDlgType::mtWarning);
        FView.SetTexto(TCampoLogin::edNovaSenha, "");
        FView.SetTexto(TCampoLogin::edConfirmacaoNovaSenha, "");
        FView.Focar(TCampoLogin::edNovaSenha);
        return;
    }
    // The password goes as typed, so that the service refuses blanks around it instead of storing a digest
    // the login, which compares the text as typed, would never match.
    Platform::Di::GlobalContainer().Resolve<Zuv::Model::IUsuarioService>()->CadastrarNovoUsuarioAdmin(
        usuario, "", "", senha);
    Login(usuario, senha);
}

namespace {

// The settings window may have pointed the program at another server or database: every connection made with
// the old settings is closed and takes the new ones, so that the check and the login that follow use them at
// once.
void AplicarConfiguracoesConexao() {
    if (!dmConnection().CarregarConfiguracoes())
        return;
    auto& container = Platform::Di::GlobalContainer();
    if (container.IsRegistered<TConnectionManager>())
        container.Resolve<TConnectionManager>()->AplicarParametros(dmConnection().Connection()->Params());
}

} // namespace

void TLoginPresenter::Configuracoes() {
    if (!FView.BtEntrarHabilitado())
        return;
    try {
        FView.MostrarConfiguracoes();
    } catch (...) {
        AplicarConfiguracoesConexao();
        VerificarConfiguracoes();
        throw;
    }
    AplicarConfiguracoesConexao();
    VerificarConfiguracoes();
}

void TLoginPresenter::Sair() {
    if (FView.BtEntrarHabilitado())
        FView.Fechar();
}

void TLoginPresenter::Esc() {
    FView.Fechar();
}

void TLoginPresenter::EnterNoCampo(TCampoLogin ACampo) {
    switch (ACampo) {
    case TCampoLogin::edUsuario:
        FView.Focar(TCampoLogin::edSenha);
        break;
    case TCampoLogin::edSenha:
        FView.Focar(TCampoLogin::edSenha);
        Entrar();
        break;
    case TCampoLogin::edNovoUsuario:
        FView.Focar(TCampoLogin::edNovaSenha);
        break;
    case TCampoLogin::edNovaSenha:
        FView.Focar(TCampoLogin::edConfirmacaoNovaSenha);
        break;
    case TCampoLogin::edConfirmacaoNovaSenha:
        FView.Focar(TCampoLogin::edConfirmacaoNovaSenha);
        AcessarSistemaPrimeiraVez();
        break;
    }
}

} // namespace Zuv::App
