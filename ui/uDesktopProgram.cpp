// The desktop program's start on Qt: the installation, the registrations, the login and the main window.
#include "uDesktopProgram.h"
#include <iostream>
#include <memory>
#include <QApplication>
#include <QMessageBox>
#include "UEncerramento.h"
#include "UFLogin.h"
#include "UFPreparacao.h"
#include "UFPrincipal.h"
#include "UExcecoesManager.h"
#include "uApplicationController.h"
#include "uInstalacaoLocal.h"
#include "uQtDesktopShell.h"

namespace Zuv::Ui {

int RunDesktopProgram(int& argc, char** argv, const std::function<void()>& ARegisterModules) {
    const std::string semTela = App::TInstalacaoLocal::VerificarTela();
    if (!semTela.empty()) {
        std::cerr << semTela << '\n';
        return 2;
    }
    auto shell = std::make_shared<TQtDesktopShell>(argc, argv);
    try {
        // The steps that take time show in a window of their own from the first.
        std::unique_ptr<TFPreparacao> preparacao;
        App::TInstalacaoLocal instalacao(App::TInstalacaoLocal::PastaDados(),
                                         [&preparacao](const std::string& ALinha) {
                                             std::cerr << ALinha << '\n';
                                             if (!preparacao)
                                                 preparacao = std::make_unique<TFPreparacao>();
                                             preparacao->Mostrar(ALinha);
                                         });
        instalacao.Preparar();
        InstalarEncerramentoPorSinal();
        // A lost connection starts the workstation's own server again when it is the one that went.
        App::TTratamentoExcecoes::SetAoPerderConexao([pasta = instalacao.Pasta()] {
            return App::TInstalacaoLocal(pasta).ReiniciarServidorSeParado();
        });
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        QMessageBox::critical(nullptr, "ZUV", QString::fromStdString(e.what()));
        return 1;
    }
    ARegisterModules();
    RegistrarTelasShell();
    InstalarJanelasLogin();
    shell->SetLoginWindow([] {
        TFLogin login;
        login.exec();
        return login.Logou();
    });
    std::unique_ptr<TFPrincipal> principal;
    shell->SetMainWindow([&principal] {
        InstalarEncerramentoPorSinal();
        principal = std::make_unique<TFPrincipal>();
        principal->show();
    });
    const int code = App::RunDesktop(shell);
    // The windows and the application object go here, in order, not among the process's exit handlers.
    principal.reset();
    App::TApplicationController::SetShell(nullptr);
    shell.reset();
    return code;
}

} // namespace Zuv::Ui
