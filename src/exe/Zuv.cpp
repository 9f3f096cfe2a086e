// The program's entry block: the workstation's installation (data folder, local database server, first run),
// then the desktop's start-up on Qt up to the main window's message loop.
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
#include "Zuv.Reports.Registration.h"
#include "Zuv.Ui.Dam.Registration.h"
#include "Zuv.Ui.Dirf.Registration.h"
#include "Zuv.Ui.Documents.Registration.h"
#include "Zuv.Ui.Iptu.Registration.h"
#include "Zuv.Ui.Nfse.Registration.h"
#include "Zuv.Ui.Registers.Registration.h"
#include "Zuv.Ui.Reports.Registration.h"
#include "Zuv.Ui.Registration.h"

int main(int argc, char** argv) {
    using namespace Zuv;
    const std::string semTela = App::TInstalacaoLocal::VerificarTela();
    if (!semTela.empty()) {
        std::cerr << semTela << '\n';
        return 2;
    }
    auto shell = std::make_shared<Ui::TQtDesktopShell>(argc, argv);
    try {
        // The steps that take time show in a window of their own from the first.
        std::unique_ptr<Ui::TFPreparacao> preparacao;
        App::TInstalacaoLocal instalacao(App::TInstalacaoLocal::PastaDados(), [&preparacao](const std::string& ALinha) {
            std::cerr << ALinha << '\n';
            if (!preparacao)
                preparacao = std::make_unique<Ui::TFPreparacao>();
            preparacao->Mostrar(ALinha);
        });
        instalacao.Preparar();
        Ui::InstalarEncerramentoPorSinal();
        // A lost connection starts the workstation's own server again when it is the one that went.
        App::TTratamentoExcecoes::SetAoPerderConexao(
            [pasta = instalacao.Pasta()] { return App::TInstalacaoLocal(pasta).ReiniciarServidorSeParado(); });
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        QMessageBox::critical(nullptr, "ZUV", QString::fromStdString(e.what()));
        return 1;
    }
    // The modules' registrations, each after those it builds on: the shell's classes, the reports, the windows.
    App::RegisterProgramClasses();
    Reports::RegisterReportsClasses();
    Ui::RegisterUiClasses();
    Ui::Dam::RegisterDamUiClasses();
    Ui::Dirf::RegisterDirfUiClasses();
    Ui::Documents::RegisterDocumentsUiClasses();
    Ui::Iptu::RegisterIptuUiClasses();
    Ui::Nfse::RegisterNfseUiClasses();
    Ui::Registers::RegisterRegistersUiClasses();
    Ui::Reports::RegisterReportsUiClasses();
    Ui::RegistrarTelasShell();
    Ui::InstalarJanelasLogin();
    shell->SetLoginWindow([] {
        Ui::TFLogin login;
        login.exec();
        return login.Logou();
    });
    std::unique_ptr<Ui::TFPrincipal> principal;
    shell->SetMainWindow([&principal] {
        Ui::InstalarEncerramentoPorSinal();
        principal = std::make_unique<Ui::TFPrincipal>();
        principal->show();
    });
    const int code = App::RunDesktop(shell);
    // The windows and the application object go here, in order, not among the process's exit handlers.
    principal.reset();
    App::TApplicationController::SetShell(nullptr);
    shell.reset();
    return code;
}
