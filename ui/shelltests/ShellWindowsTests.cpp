// The login, password-change and main windows offscreen, on the shell's test database: the page the start-up
// check leads to (a server that never answers included), the first administrator's registration, the refusals
// of a bad new name or password, the buttons that do nothing while a login runs, and the password change's
// checks in their order.
#include <gtest/gtest.h>
#include <QDate>
#include <QLocale>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <cmath>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include "AccessTestSupport.h"
#include "Entidades.Zuv.h"
#include "Platform.Orm.Mapping.h"
#include "Platform.Orm.SchemaUpdate.h"
#include "Platform.Widgets.ButtonEdit.h"
#include "Platform.Widgets.Controls.h"
#include "Platform.Widgets.Dialogs.h"
#include "UFAtualizacao.h"
#include "UFBackupRestore.h"
#include "UFCadTabelasShell.h"
#include "UFEscolherPeriodo.h"
#include "UFImportaCNAE.h"
#include "ZipTestSupport.h"
#include "UFLogin.h"
#include "UFMigration.h"
#include "Platform.Widgets.Pages.h"
#include "uQtDesktopShell.h"
#include "UFPrincipal.h"
#include "Zuv.Ui.Registration.h"
#include "UiCaptions.h"
#include "UiMemoria.h"
#include "UiScreenshot.h"
#include "Vantrel.UI.GifAnimado.h"
#include <QThread>
#include <atomic>
#include <iostream>
#include <thread>
#include "uGlobalConfig.h"
#include "AppTestEnvironment.h"
#include "Platform.Db.Testing.h"
#include "Platform.Db.Drivers.h"
#include "Platform.Db.Firebird.h"
#include "UArquivoINI.h"
#include "Vantrel.UI.FormManager.h"
#include <filesystem>
#include "uUserManager.h"
#include "Migration.Execute.h"
#include "UBackupRestore.h"
#include "UTcpServicesMonitor.h"
#include "Vantrel.Utils.Dialog.h"
#include "Platform.Di.Container.h"
#include "Platform.Rtl.Files.h"
#include "uConnectionManager.h"
#include "uDMConnection.h"
#include "uInstallationSettings.h"
#include <future>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Zuv::Ui;

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "ui_shell_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* a = qApp ? qApp : new QApplication(argc, argv);
        Platform::Widgets::InstallMainThreadDispatcher();
        return a;
    }();
    return *app;
}

class ShellWindowsTest : public AppTest::TLoginFixture {
protected:
    void SetUp() override {
        App();
        TLoginFixture::SetUp();
    }
    // Runs the event loop until the login window has left the wait page.
    static QString PaginaDepoisDaVerificacao(TFLogin& ALogin) {
        for (int i = 0; i < 500 && (ALogin.PaginaAtual() == "aguarde" || ALogin.Presenter().Verificando());
             ++i)
            QTest::qWait(10);
        return ALogin.PaginaAtual();
    }
    std::string UltimaMensagem() {
        return Form()->Shown().empty() ? std::string() : Form()->Shown().back().Message;
    }
};

class TFormsDuringLogin : public Zuv::App::ILoginForms {
public:
    std::function<void()> During;
    bool AlterarSenha(const std::string&) override {
        if (During)
            During();
        return false;
    }
    void AtualizarBanco(int, int) override {}
    void MostrarFormAtualizacao() override {}
};

} // namespace

TEST_F(ShellWindowsTest, FirstAccessPageWithoutUsersThenTheLoginPage) {
    {
        TFLogin login;
        login.show();
        ASSERT_EQ(PaginaDepoisDaVerificacao(login), "cadastro_usuario");
        EXPECT_EQ(login.lb_status->text(),
                  "Inicializando o sistema...\nVerificando conexão com o banco de dados...");
        EXPECT_EQ(login.lb_versao->text(), "Versão 1.46.5");
        login.edNovoUsuario->setText("ADMIN");
        login.edNovaSenha->setText("abc123");
        login.edConfirmacaoNovaSenha->setText("abc123");
        login.btAcessarSistemaPrimeiraVez->click();
        EXPECT_TRUE(login.Logou());
        EXPECT_FALSE(login.isVisible());
        EXPECT_EQ(Users()->UsuarioLogado()->getUsuario(), "ADMIN");
    }
    TFLogin again;
    again.show();
    EXPECT_EQ(PaginaDepoisDaVerificacao(again), "login");
}

TEST_F(ShellWindowsTest, FirstAccessRefusesBadNamesAndPasswords) {
    struct RCase {
        const char* Usuario;
        const char* Senha;
        const char* Confirmacao;
        const char* Mensagem;
    };
    TFLogin login;
    login.show();
    ASSERT_EQ(PaginaDepoisDaVerificacao(login), "cadastro_usuario");
    for (const auto& c : std::vector<RCase>{
             {"  ", "abc", "abc", "Preencha o Usuário!"},
             {"ADMIN", "  ", "  ", "A senha não pode ser em branco!"},
             {"ADMIN", "abc", "abd", "A confirmação da nova senha está incorreta!"},
             {"ADMIN", " abc123 ", " abc123 ", "A senha não pode começar nem terminar com espaços!"},
             {"ADMIN ", "abc123", "abc123", "O nome do usuário não pode começar nem terminar com espaços!"},
             {"AD\tMIN", "abc123", "abc123", "O nome do usuário não pode conter caracteres de controle!"}}) {
        login.edNovoUsuario->setText(c.Usuario);
        login.edNovaSenha->setText(c.Senha);
        login.edConfirmacaoNovaSenha->setText(c.Confirmacao);
        login.btAcessarSistemaPrimeiraVez->click();
        EXPECT_EQ(UltimaMensagem(), c.Mensagem) << c.Usuario << "/" << c.Senha;
        EXPECT_FALSE(login.Logou());
        EXPECT_EQ(login.PaginaAtual(), "cadastro_usuario");
    }
    EXPECT_EQ(Scalar("select count(*) from tb_acesso_usuarios"), 0) << "nothing was stored";
}

TEST_F(ShellWindowsTest, ExitAndSettingsDoNothingWhileALoginRuns) {
    AddGroup("FISCAL", "N");
    AddUser("ANA", "senha1", "FISCAL", "A", "S");
    auto forms = std::make_shared<TFormsDuringLogin>();
    Zuv::App::TUserManager::SetLoginForms(forms);
    TFLogin login;
    login.show();
    ASSERT_EQ(PaginaDepoisDaVerificacao(login), "login");
    bool visibleDuring = false;
    QString pageDuring;
    forms->During = [&] {
        login.Image3->click();
        login.Image2->click();
        visibleDuring = login.isVisible();
        pageDuring = login.PaginaAtual();
    };
    login.edUsuario->setText("ANA");
    login.edSenha->setText("senha1");
    login.btEntrar->click();
    EXPECT_TRUE(visibleDuring) << "\"Sair\" closed the window during the login";
    EXPECT_EQ(pageDuring, "login") << "\"Configurações\" started a new check during the login";
    // A cancelled forced change fails the login: the window stays open on its login page and says why.
    EXPECT_FALSE(login.Logou());
    EXPECT_TRUE(login.isVisible());
    EXPECT_EQ(login.PaginaAtual(), "login");
    EXPECT_NE(UltimaMensagem().find("a senha deste usuário precisa ser alterada"), std::string::npos)
        << UltimaMensagem();
}

// "Não" to the forced password change keeps the clerk at the login window, told why, with the fields enabled
// for another try (the window closed as a failed login, and after a user change the program then asked
// whether to close with the status bar naming the previous user).
TEST_F(ShellWindowsTest, DecliningTheForcedPasswordChangeReturnsToTheLoginWindowSayingWhy) {
    AddGroup("FISCAL", "N");
    AddUser("ANA", "senha1", "FISCAL", "A", "S");
    auto forms = std::make_shared<TFormsDuringLogin>();
    Zuv::App::TUserManager::SetLoginForms(forms);
    TFLogin login;
    login.show();
    ASSERT_EQ(PaginaDepoisDaVerificacao(login), "login");
    login.edUsuario->setText("ANA");
    login.edSenha->setText("senha1");
    Form()->PushAnswer(false);
    login.btEntrar->click();
    QApplication::processEvents();
    ASSERT_GE(Form()->Shown().size(), 2u);
    EXPECT_EQ(Form()->Shown()[Form()->Shown().size() - 2].Title, "Confirmação");
    EXPECT_EQ(UltimaMensagem(), "Usuário: ANA. Por motivos de segurança, a senha deste usuário precisa ser "
                                "alterada antes do acesso, e ela não foi alterada. Entre novamente e altere "
                                "a senha quando o sistema pedir.");
    EXPECT_FALSE(login.Logou());
    EXPECT_TRUE(login.isVisible());
    EXPECT_EQ(login.PaginaAtual(), "login");
    EXPECT_TRUE(login.btEntrar->isEnabled());
    EXPECT_TRUE(login.edUsuario->isEnabled());
    EXPECT_EQ(login.edUsuario->text(), "ANA");
}

TEST_F(ShellWindowsTest, WrongPasswordKeepsTheLoginPageWithTheFieldsEnabled) {
    AddGroup("FISCAL", "N");
    AddUser("ANA", "senha1", "FISCAL");
    TFLogin login;
    login.show();
    ASSERT_EQ(PaginaDepoisDaVerificacao(login), "login");
    login.edUsuario->setText("ANA");
    login.edSenha->setText("errada");
    login.btEntrar->click();
    EXPECT_NE(UltimaMensagem().find("Usuário/senha inválido!"), std::string::npos) << UltimaMensagem();
    EXPECT_TRUE(login.isVisible());
    EXPECT_TRUE(login.btEntrar->isEnabled());
    EXPECT_TRUE(login.edUsuario->isEnabled());
}

// A connection changed at the login window's settings is used at once: the check and the user interface's
// thread's connection reach the database the settings now name (an empty one here, which the check tells in
// Portuguese), and going back reaches the first one again, where the login goes through.
TEST_F(ShellWindowsTest, TheConnectionChangedAtTheLoginSettingsIsUsedAtOnce) {
    AddGroup("FISCAL", "N");
    AddUser("ANA", "senha1", "FISCAL");
    const auto server = Platform::Db::Testing::FirebirdServerSettings();
    Platform::Db::Testing::TTempFolder outra(std::filesystem::path(server.Database), "zuv-app-outra");
    std::filesystem::permissions(outra.Path(), std::filesystem::perms::all);
    auto params = AppTest::DatabaseParams();
    params.SetValue("Database", outra.Path().string() + "/zuv.fdb");
    Platform::Db::CreateFirebirdDatabase(params);
    // The settings window writes the folder of the database it is given; nothing once the test is over.
    auto pasta = std::make_shared<std::string>();
    FormManager().RegistrarTela("TFConfiguracaoConexaoCliente",
                                [pasta](TFormManager&, const TFormCadastroEntry&) -> QWidget* {
                                    if (!pasta->empty()) {
                                        Zuv::App::TArquivoINI ini;
                                        ini.Folder = *pasta;
                                        ini.Salvar();
                                    }
                                    return nullptr;
                                });
    const auto tabelasDeAcesso = [] {
        auto query = Zuv::App::GlobalConfig().DBConnection()->CreateQuery();
        query->SetSQLText(
            "select count(*) from rdb$relations where rdb$relation_name = 'TB_ACESSO_USUARIOS'");
        query->Open();
        return query->Fields()[0].AsInteger();
    };

    TFLogin login;
    login.show();
    ASSERT_EQ(PaginaDepoisDaVerificacao(login), "login");
    EXPECT_EQ(tabelasDeAcesso(), 1);
    *pasta = outra.Path().string() + "/";
    login.Image2->click();
    EXPECT_EQ(PaginaDepoisDaVerificacao(login), "erro");
    const std::string erro = login.lb_erro->text().toStdString();
    EXPECT_NE(erro.find("Não foi possível abrir o banco de dados"), std::string::npos) << erro;
    for (const char* cru : {"Table unknown", "SQL", "TB_ACESSO"})
        EXPECT_EQ(erro.find(cru), std::string::npos) << erro;
    EXPECT_EQ(tabelasDeAcesso(), 0) << "the window's connection still reached the old database";

    *pasta = AppTest::DatabaseFolder();
    login.Image2->click();
    ASSERT_EQ(PaginaDepoisDaVerificacao(login), "login");
    EXPECT_EQ(tabelasDeAcesso(), 1);
    pasta->clear();
    login.edUsuario->setText("ANA");
    login.edSenha->setText("senha1");
    login.btEntrar->click();
    EXPECT_TRUE(login.Logou()) << UltimaMensagem();
    try {
        Platform::Db::DropFirebirdDatabase(params);
    } catch (const std::exception&) {
        // A connection the process still holds keeps it; the folder goes with the test.
    }
}

namespace {

// A database server that takes every connection and never answers: a loopback listener that accepts and stays
// silent, as a server process that hangs does.
class TServidorMudo {
public:
    TServidorMudo() {
        FListen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(FListen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(FListen, 16) != 0)
            throw std::runtime_error("no loopback port for the silent server");
        socklen_t length = sizeof address;
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&address), &length);
        FPorta = ntohs(address.sin_port);
        FThread = std::thread([this] {
            while (!FFim) {
                pollfd p{FListen, POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0)
                    continue;
                if (const int client = ::accept(FListen, nullptr, nullptr); client >= 0)
                    FClientes.push_back(client);
            }
        });
    }
    ~TServidorMudo() {
        FFim = true;
        FThread.join();
        for (const int client : FClientes)
            ::close(client);
        ::close(FListen);
    }
    int Porta() const { return FPorta; }

private:
    int FListen = -1;
    int FPorta = 0;
    std::atomic<bool> FFim{false};
    std::vector<int> FClientes; // the accepting thread's until it is joined
    std::thread FThread;
};

// Every connection of the program takes the settings of "config.ini" and "instalacao.ini" again, as the
// login's settings button makes them do.
void AplicarConfiguracoesDosArquivos() {
    if (Zuv::App::dmConnection().CarregarConfiguracoes())
        Platform::Di::GlobalContainer().Resolve<Zuv::App::TConnectionManager>()->AplicarParametros(
            Zuv::App::dmConnection().Connection()->Params());
}

} // namespace

// A database server that takes the connection and never answers: the start-up check ends at the
// installation's time limit ("TempoLimiteBanco") on the error page, which says so in Portuguese and carries
// no English line of the driver's; with the settings naming the tests' server again, the check reaches it.
TEST_F(ShellWindowsTest, ASilentDatabaseServerEndsTheCheckAtTheTimeLimitInPortuguese) {
    AddGroup("FISCAL", "N");
    AddUser("ANA", "senha1", "FISCAL");
    TServidorMudo mudo;
    const std::string instalacao = AppTest::AppFolder() + Zuv::App::TInstallationSettings::FileName;
    const std::string original = Platform::Rtl::ReadFileBytes(instalacao);
    Platform::Rtl::WriteFileBytes(instalacao, original + "TempoLimiteBanco=1\r\n", 0600);
    const auto server = Platform::Db::Testing::FirebirdServerSettings();
    // The tests that follow find the settings as they were, whatever this one ends in.
    struct TRestaurar {
        const std::string& Instalacao;
        const std::string& Original;
        const Platform::Db::Testing::RServerSettings& Server;
        ~TRestaurar() {
            Platform::Rtl::WriteFileBytes(Instalacao, Original, 0600);
            Zuv::App::TArquivoINI ini;
            ini.HostName = Server.Host;
            ini.Port = Server.Port;
            ini.Salvar();
            AplicarConfiguracoesDosArquivos();
        }
    } restaurar{instalacao, original, server};
    // The settings window names the server it is given.
    auto destino = std::make_shared<std::pair<std::string, int>>();
    FormManager().RegistrarTela("TFConfiguracaoConexaoCliente",
                                [destino](TFormManager&, const TFormCadastroEntry&) -> QWidget* {
                                    if (!destino->first.empty()) {
                                        Zuv::App::TArquivoINI ini;
                                        ini.HostName = destino->first;
                                        ini.Port = destino->second;
                                        ini.Salvar();
                                    }
                                    return nullptr;
                                });
    const auto depoisDaVerificacao = [](TFLogin& ALogin) {
        // Far beyond the limit of 1 s (the check's few steps take long under a sanitizer on a loaded
        // machine), and well short of the client's own 180 s: tells a check that ended from one that waits
        // without the limit.
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while ((ALogin.PaginaAtual() == "aguarde" || ALogin.Presenter().Verificando()) &&
               std::chrono::steady_clock::now() < limite)
            QTest::qWait(20);
        return ALogin.PaginaAtual().toStdString();
    };
    // The program starts with settings that name the silent server.
    {
        Zuv::App::TArquivoINI ini;
        ini.HostName = "127.0.0.1";
        ini.Port = mudo.Porta();
        ini.Salvar();
    }
    AplicarConfiguracoesDosArquivos();

    // Whichever thread runs the check: a thread's first connection, made for it from the window's, has the
    // same limit.
    auto primeiraConexao = std::async(std::launch::async, [] {
        try {
            Zuv::App::GlobalConfig().DBConnection();
            return std::string("connected to a server that does not answer");
        } catch (const Platform::Db::EDatabaseError& e) {
            return e.Kind() == Platform::Db::TDatabaseErrorKind::StatementTimeout ? std::string() : e.what();
        }
    });
    ASSERT_EQ(primeiraConexao.wait_for(std::chrono::seconds(120)), std::future_status::ready)
        << "a thread's connection still waits on a server that does not answer";
    EXPECT_EQ(primeiraConexao.get(), "");

    TFLogin login;
    login.show();
    ASSERT_EQ(depoisDaVerificacao(login), "erro") << "the check still waits on a server that does not answer";
    const std::string erro = login.lb_erro->text().toStdString();
    EXPECT_NE(erro.find("O servidor de banco de dados não respondeu em 1 s."), std::string::npos) << erro;
    for (const char* cru : {"did not answer", "within", "database", "connection", "rejected", "Firebird"})
        EXPECT_EQ(erro.find(cru), std::string::npos) << erro;

    *destino = {server.Host, server.Port};
    login.Image2->click();
    EXPECT_EQ(depoisDaVerificacao(login), "login") << login.lb_erro->text().toStdString();
    destino->first.clear();
}

TEST_F(ShellWindowsTest, PasswordChangeChecksInOrder) {
    AddGroup("FISCAL", "N");
    AddUser("ANA", "senha1", "FISCAL");
    ASSERT_TRUE(Users()->RealizarLogin("ANA", "senha1"));
    struct RCase {
        const char* Atual;
        const char* Nova;
        const char* Confirmacao;
        const char* Mensagem;
        const char* Foco;
        bool Ok;
    };
    auto run = [&](const RCase& c) {
        TFAlterarSenha dialog;
        dialog.show();
        EXPECT_EQ(dialog.lb_usuario->text(), "ANA");
        dialog.ed_senha_atual->setText(c.Atual);
        dialog.ed_senha1->setText(c.Nova);
        dialog.ed_senha2->setText(c.Confirmacao);
        dialog.bt_alterar->click();
        EXPECT_EQ(UltimaMensagem(), c.Mensagem) << c.Atual << "/" << c.Nova << "/" << c.Confirmacao;
        if (*c.Foco) {
            EXPECT_EQ(dialog.focusWidget() ? dialog.focusWidget()->objectName().toStdString() : "", c.Foco)
                << c.Mensagem;
        }
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.Ok) << c.Mensagem;
        return dialog.ed_senha1->text().toStdString();
    };
    for (const auto& c :
         std::vector<RCase>{{" ", "nova1", "nova1", "Informe a senha atual!", "ed_senha_atual", false},
                            {"senha1", " ", " ", "Informe a nova senha!", "ed_senha1", false},
                            {"senha1", "nova1", "nova2", "As senhas não conferem!", "ed_senha2", false},
                            {"errada", "nova1", "nova1", "Senha atual não confere!", "ed_senha_atual", false},
                            {"senha1", " nova1", " nova1", "Erro ao alterar senha!", "", false}})
        run(c);
    EXPECT_EQ(
        run({"senha1", "senha1", "senha1",
             "Por motivos de segurança, a nova senha deve ser diferente da atual!", "ed_senha1", false}),
        "")
        << "the new password and its confirmation are cleared";
    run({"senha1", "nova1", "nova1", "Senha alterada com sucesso!", "", true});
    // Until the next login the current password is compared with the digest loaded at login.
    run({"nova1", "nova2", "nova2", "Senha atual não confere!", "ed_senha_atual", false});
    run({"senha1", "nova2", "nova2", "Senha alterada com sucesso!", "", true});
    EXPECT_TRUE(Users()->RealizarLogin("ANA", "nova2"));
}

TEST_F(ShellWindowsTest, MainWindowMirrorsTheMenuModel) {
    Users()->SetUsuarioLogado("#SUPORTE");
    TFPrincipal principal;
    principal.Presenter().AplicarPermissoesMenu();
    QStringList menus;
    for (QAction* action : principal.menuBar()->actions())
        menus << action->text();
    EXPECT_EQ(menus, (QStringList{"Tabelas", "Lançamentos", "Relatórios", "Controle de Acesso", "#Sistema#",
                                  "Utilitários", "Janela", "Ajuda", "Sair"}));
    EXPECT_EQ(principal.windowTitle(), "ZUV12D - Fenadral");
    EXPECT_NE(principal.findChild<QToolButton*>("bt_backup"), nullptr);
    // A screen that no module registered says so, and nothing opens.
    principal.AbrirTela({"TFCadIR", "TIr", "TAB_IR"});
    EXPECT_EQ(UltimaMensagem(), "Tela ainda não disponível nesta versão.");
    EXPECT_EQ(principal.QtdJanelas(), 0);
}

// The frame's caption follows the active tab ("[MainFormCaption] - [[ChildFormCaption]]"), also when the
// tab's own caption changes, and is plain again once the last tab has closed.
TEST_F(ShellWindowsTest, TheCaptionFollowsTheActiveTabAndIsPlainAgainWhenTheLastTabCloses) {
    Users()->SetUsuarioLogado("#SUPORTE");
    TFPrincipal principal;
    principal.SetMonitorar(false);
    principal.resize(1000, 700);
    principal.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&principal));
    EXPECT_EQ(principal.windowTitle(), "ZUV12D - Fenadral");
    auto abrir = [&](const char* ATitulo) {
        auto* tela = new QWidget;
        tela->setAttribute(Qt::WA_DeleteOnClose);
        tela->setWindowTitle(QString::fromUtf8(ATitulo));
        auto* sub = principal.Host()->AddChild(tela);
        QApplication::processEvents();
        return std::pair{tela, sub};
    };
    auto [bancos, subBancos] = abrir("Tabela de Bancos");
    EXPECT_EQ(principal.windowTitle(), "ZUV12D - Fenadral - [Tabela de Bancos]");
    auto [receitas, subReceitas] = abrir("Tabela de Receitas Tributárias");
    EXPECT_EQ(principal.windowTitle(), "ZUV12D - Fenadral - [Tabela de Receitas Tributárias]");
    principal.Host()->setActiveSubWindow(subBancos);
    EXPECT_EQ(principal.windowTitle(), "ZUV12D - Fenadral - [Tabela de Bancos]");
    bancos->setWindowTitle(QStringLiteral("Edição de Banco"));
    EXPECT_EQ(principal.windowTitle(), "ZUV12D - Fenadral - [Edição de Banco]");
    // A tab in the background renames itself: the caption stays the active one's.
    receitas->setWindowTitle(QStringLiteral("Receitas"));
    EXPECT_EQ(principal.windowTitle(), "ZUV12D - Fenadral - [Edição de Banco]");
    subBancos->close();
    QApplication::processEvents();
    EXPECT_EQ(principal.windowTitle(), "ZUV12D - Fenadral - [Receitas]");
    subReceitas->close();
    QApplication::processEvents();
    EXPECT_EQ(principal.QtdJanelas(), 0);
    EXPECT_EQ(principal.windowTitle(), "ZUV12D - Fenadral");
}

// The program's end with screens still open: the window goes first and its children after it, and what
// closing them announces (the next active tab, their titles) must no longer reach the window's handlers.
// Under the sanitizers a handler run on the half-destroyed window is reported.
TEST_F(ShellWindowsTest, TheMainWindowGoesWithScreensStillOpen) {
    Users()->SetUsuarioLogado("#SUPORTE");
    auto principal = std::make_unique<TFPrincipal>();
    principal->SetMonitorar(false);
    principal->resize(1000, 700);
    principal->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(principal.get()));
    QPointer<QWidget> ultima;
    for (const char* titulo : {"Tabela de Bancos", "Tabela de Receitas Tributárias", "Tabela de Feriados"}) {
        auto* tela = new QWidget;
        tela->setAttribute(Qt::WA_DeleteOnClose);
        tela->setWindowTitle(QString::fromUtf8(titulo));
        principal->Host()->AddChild(tela);
        ultima = tela;
    }
    QApplication::processEvents();
    ASSERT_EQ(principal->QtdJanelas(), 3);
    EXPECT_EQ(principal->windowTitle(), "ZUV12D - Fenadral - [Tabela de Feriados]");
    principal.reset();
    QApplication::processEvents();
    EXPECT_TRUE(ultima.isNull()) << "the screens go with the window";
}

// A period dialog's date left with what is no date says "Data Inválida!" and keeps the focus; a blank one
// or a real date lets it go.
TEST_F(ShellWindowsTest, APeriodDateThatIsNoDateIsRefusedAsItIsLeft) {
    TFEscolherPeriodoStatusContribuinte dialogo;
    dialogo.show();
    QApplication::setActiveWindow(&dialogo);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialogo));
    struct Case {
        const char* Texto;
        bool Recusada;
    };
    for (const Case& c :
         {Case{"31022024", true}, Case{"15132024", true}, Case{"", false}, Case{"29022024", false}}) {
        SCOPED_TRACE(c.Texto);
        dialogo.edInicial->setFocus();
        dialogo.edInicial->clear();
        QTest::keyClicks(dialogo.edInicial, c.Texto);
        const auto antes = Form()->Shown().size();
        dialogo.edFinal->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(Form()->Shown().size(), antes + (c.Recusada ? 1 : 0));
        if (c.Recusada) {
            EXPECT_EQ(UltimaMensagem(), "Data Inválida!");
        }
        EXPECT_EQ(dialogo.edInicial->hasFocus(), c.Recusada);
    }
    // "Cancelar" cancels with a half-typed date: it takes no focus, so nothing is checked on the way out.
    {
        TFEscolherPeriodo periodo;
        periodo.show();
        QApplication::setActiveWindow(&periodo);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&periodo));
        periodo.edInicial->setFocus();
        QTest::keyClicks(periodo.edInicial, "3102");
        const auto antes = Form()->Shown().size();
        QTest::mouseClick(periodo.findChild<QPushButton*>("btCancelar"), Qt::LeftButton);
        EXPECT_EQ(Form()->Shown().size(), antes);
        EXPECT_EQ(periodo.result(), QDialog::Rejected);
        EXPECT_FALSE(periodo.isVisible());
    }
    // The taxpayer is a group of its own with the name beside the code.
    ASSERT_NE(dialogo.edContribuinte, nullptr);
    ASSERT_NE(dialogo.lbContribuinte, nullptr);
    EXPECT_EQ(dialogo.edContribuinte->parentWidget()->objectName(), "gbContribuinte");
}

// The import's status line is painted as each step begins, while the window reads the workbook and stores
// its rows, and not only once the work is over.
TEST_F(ShellWindowsTest, TheCnaeImportShowsItsStatusWhileItWorks) {
    static const bool made = [] {
        Platform::Orm::TMappingSetup setup;
        setup.AddClass<Zuv::Model::TCnae>();
        Platform::Orm::TDatabaseManager(AppTest::ConnectDatabase(),
                                        std::make_shared<Platform::Orm::TMappingExplorer>(setup))
            .UpdateDatabase();
        try {
            AppTest::Execute("create sequence TI_CNAE_PK");
        } catch (const std::exception&) {
        }
        return true;
    }();
    (void)made;
    AppTest::Execute("delete from ti_cnae");
    Platform::Db::Testing::TTempFolder pasta("zuv-cnae-janela");
    const std::string planilha = pasta.Path().string() + "/cnae.xlsx";
    AppTest::WriteWorkbook(planilha, {{"CNAE"},
                                      {},
                                      {},
                                      {},
                                      {"A", "", "", "", "", "AGRICULTURA"},
                                      {"", "01", "", "", "", "AGRICULTURA E SERVIÇOS"}});
    // The texts the line showed each time it was painted.
    struct TPinturas : QObject {
        QStringList Textos;
        bool eventFilter(QObject* AObjeto, QEvent* AEvento) override {
            if (AEvento->type() == QEvent::Paint)
                Textos << static_cast<QLabel*>(AObjeto)->text();
            return false;
        }
    } pinturas;
    TFImportaCNAE form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QApplication::processEvents();
    form.lbStatus->installEventFilter(&pinturas);
    form.edVersao->setText("9.9");
    form.EscolherArquivo = [&] { return planilha; };
    form.Selecionar();
    EXPECT_TRUE(pinturas.Textos.contains("Aguarde! Carregando registros..."))
        << pinturas.Textos.join("|").toStdString();
    EXPECT_EQ(form.lbStatus->text(), "Registros carregados!");
    pinturas.Textos.clear();
    form.Importar();
    EXPECT_TRUE(pinturas.Textos.contains("Aguarde! importando registros..."))
        << pinturas.Textos.join("|").toStdString();
    EXPECT_EQ(UltimaMensagem(), "CNAEs importados com sucesso!");
    EXPECT_EQ(Scalar("select count(*) from ti_cnae where versao = '9.9'"), 2);
}

// The main window's register screens opened from its menu and closed, again and again: the menu bar, rebuilt
// at every opening and closing (the "Janela" entries), keeps one set of menus, and after ten rounds that
// fill the caches the heap stays within a bound well below what a screen's lost handler or menu would hold
// (Qt's pixmap cache and its pool's threads, which keep and let go on clocks of their own, are held still
// meanwhile).
TEST_F(ShellWindowsTest, OpeningAndClosingTheMainWindowsScreensKeepsTheMenusAndTheMemory) {
    static const bool made = [] {
        Platform::Orm::TMappingSetup setup;
        setup.AddClass<Zuv::Model::TNotaNumeracao>();
        setup.AddClass<Zuv::Model::TModeloCertidaoNegativa>();
        Platform::Orm::TDatabaseManager(AppTest::ConnectDatabase(),
                                        std::make_shared<Platform::Orm::TMappingExplorer>(setup))
            .UpdateDatabase();
        return true;
    }();
    (void)made;
    Users()->SetUsuarioLogado("#SUPORTE");
    RegisterUiClasses();
    RegistrarTelasShell();
    TFPrincipal principal;
    principal.SetMonitorar(false);
    principal.resize(1200, 800);
    principal.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&principal));
    principal.Presenter().AplicarPermissoesMenu();
    const auto limpar = [] {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };
    const auto menus = [&] {
        return principal.menuBar()->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly).size();
    };
    const std::vector<std::string> itens = {"NumeraodeNotas1", "MenuTabelaModelosCertidaoNegativa",
                                            "MenuUsuarios", "MenuGrupos"};
    const auto rodada = [&] {
        for (const std::string& item : itens) {
            principal.Presenter().Clicar(item);
            limpar();
            ASSERT_EQ(principal.QtdJanelas(), 1) << item;
            principal.FecharJanelas();
            limpar();
            ASSERT_EQ(principal.QtdJanelas(), 0) << item;
        }
    };
    const Zuv::Ui::Testing::TMedidaDoHeap heap;
    // Qt's caches of glyphs and of the accessible objects still grow by a few KB over the first ten rounds.
    constexpr int Aquecimento = 10;
    for (int i = 0; i < Aquecimento; ++i)
        rodada();
    const auto menusAntes = menus();
    const std::size_t antes = heap.EmUso();
    constexpr int Rodadas = 10;
    for (int i = 0; i < Rodadas; ++i)
        rodada();
    const std::size_t depois = heap.EmUso();
    EXPECT_EQ(menus(), menusAntes) << "the menus of the earlier builds stayed";
    const double porTela =
        (static_cast<double>(depois) - static_cast<double>(antes)) / (Rodadas * itens.size());
    std::cout << "memory per screen opened and closed from the main window: " << porTela << " bytes\n";
    EXPECT_LT(porTela, 256.0);
}

TEST(SmallRegisters, CertificateTemplateStartsFromTheDefault) {
    App();
    TFCadModelosCertidaoNegativa form;
    form.RestaurarTextoPadrao();
    EXPECT_EQ(form.edTitulo->text(), "MODELO PADRÃO");
    const QStringList lines = form.edLegislacao->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("A {EMPRESA_NOME}, no uso de suas atribuições legais"));
    EXPECT_TRUE(lines[1].isEmpty());
    EXPECT_TRUE(lines[2].endsWith("quanto a essas cobranças."));
    form.edTitulo->setText("OUTRO");
    form.edLegislacao->setPlainText("texto");
    form.RestaurarTextoPadrao();
    EXPECT_EQ(form.edTitulo->text(), "MODELO PADRÃO");
}

TEST(WaitIndicator, CoversTheButtonWhileTheWorkRunsThenEnds) {
    App();
    QPushButton button("Salvar");
    button.resize(120, 40);
    button.show();
    std::atomic<bool> release{false};
    std::atomic<bool> ran{false};
    bool ended = false, endedOnMain = false;
    auto* frame = TFVantrelUIGifAnimado::Execute(
        &button,
        [&] {
            while (!release)
                std::this_thread::yield();
            ran = true;
        },
        [&] {
            ended = true;
            endedOnMain = QThread::currentThread() == QApplication::instance()->thread();
        });
    EXPECT_EQ(button.text(), "") << "the caption is hidden while the work runs";
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->objectName().startsWith("FrmAnimado"));
    EXPECT_EQ(frame->parentWidget(), &button);
    release = true;
    for (int i = 0; i < 500 && !ended; ++i)
        QTest::qWait(10);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(endedOnMain);
    EXPECT_EQ(button.text(), "Salvar");
    EXPECT_FALSE(frame->isVisible());
}

// "Novo" however it is started (the button, the Insert key through the base form's presenter) gives a new
// template the default title and text.
TEST_F(ShellWindowsTest, ANewCertificateTemplateStartsFromTheDefaultHoweverNovoIsStarted) {
    static const bool made = [] {
        Platform::Orm::TMappingSetup setup;
        setup.AddClass<Zuv::Model::TModeloCertidaoNegativa>();
        Platform::Orm::TDatabaseManager(AppTest::ConnectDatabase(),
                                        std::make_shared<Platform::Orm::TMappingExplorer>(setup))
            .UpdateDatabase();
        return true;
    }();
    (void)made;
    Users()->SetUsuarioLogado("#SUPORTE");
    for (const bool botao : {true, false}) {
        SCOPED_TRACE(botao ? "button" : "key");
        TFCadModelosCertidaoNegativa form;
        form.SetDAO(Zuv::App::GlobalConfig().GenericDAO());
        form.SetClazz(typeid(Zuv::Model::TModeloCertidaoNegativa));
        form.SetModo(ModoPadraoFormManager);
        form.show();
        if (botao)
            form.btNovo()->click();
        else
            form.Presenter().BtNovo();
        ASSERT_EQ(form.Presenter().State(), TState::insert);
        EXPECT_EQ(form.edTitulo->text(), "MODELO PADRÃO");
        EXPECT_TRUE(form.edLegislacao->toPlainText().startsWith("A {EMPRESA_NOME}"));
    }
}

TEST_F(ShellWindowsTest, NumberingRegisterSavesAndKeepsItsKeyWhenEdited) {
    static const bool made = [] {
        Platform::Orm::TMappingSetup setup;
        setup.AddClass<Zuv::Model::TNotaNumeracao>();
        Platform::Orm::TDatabaseManager(AppTest::ConnectDatabase(),
                                        std::make_shared<Platform::Orm::TMappingExplorer>(setup))
            .UpdateDatabase();
        return true;
    }();
    (void)made;
    AppTest::Execute("delete from ti_nota_numeracao");
    Users()->SetUsuarioLogado("#SUPORTE");
    TFCadTINotaNumeracao form;
    form.SetDAO(Zuv::App::GlobalConfig().GenericDAO());
    form.SetClazz(typeid(Zuv::Model::TNotaNumeracao));
    form.SetModo(ModoPadraoFormManager);
    form.show();
    form.btNovo()->click();
    QTest::keyClicks(form.edCodigo, "a");
    QTest::keyClicks(form.edDescricao, "manual");
    EXPECT_EQ(form.edCodigo->text(), "A") << "upper case forced";
    Form()->PushAnswer(true);
    form.btSalvar()->click();
    EXPECT_EQ(Text("select descricao from ti_nota_numeracao where cod_numeracao = 'A'"), "MANUAL");
    // The list shown after the save names its columns in Portuguese, not by the table's columns.
    QStringList titulos;
    for (const auto& coluna : form.Grid()->Model().Columns())
        if (coluna.Visible)
            titulos << coluna.Caption;
    EXPECT_EQ(titulos, (QStringList{QStringLiteral("CÓDIGO"), QStringLiteral("DESCRIÇÃO")}));
    form.btEditar()->click();
    EXPECT_FALSE(form.edCodigo->isEnabled()) << "the key cannot change";
    EXPECT_TRUE(form.edDescricao->isEnabled());
    // An edit started from the list (a double click, Enter) keeps the key fixed as well.
    TFCadTINotaNumeracao lista;
    lista.SetDAO(Zuv::App::GlobalConfig().GenericDAO());
    lista.SetClazz(typeid(Zuv::Model::TNotaNumeracao));
    lista.SetModo(ModoPadraoFormManager);
    lista.show();
    ASSERT_EQ(lista.Grid()->RecordCount(), 1);
    lista.Presenter().GridDblClick();
    ASSERT_EQ(lista.Presenter().State(), TState::edit);
    EXPECT_FALSE(lista.edCodigo->isEnabled()) << "the key cannot change";
    EXPECT_EQ(lista.edCodigo->text(), "A");
}

// Each period dialog, the one of the slips by taxpayer and status included, can be left with "Cancelar":
// nothing is handed back and nothing prints.
TEST_F(ShellWindowsTest, EveryPeriodDialogCanBeCancelled) {
    using V = TFEscolherPeriodo::TVariante;
    for (const V variante : {V::Periodo, V::StatusContribuinte, V::Receita}) {
        TFEscolherPeriodo dialogo(variante);
        dialogo.show();
        auto* cancelar = dialogo.findChild<QPushButton*>("btCancelar");
        ASSERT_NE(cancelar, nullptr) << static_cast<int>(variante);
        EXPECT_EQ(cancelar->text(), QStringLiteral("Cancelar"));
        EXPECT_TRUE(cancelar->isVisible());
        cancelar->click();
        EXPECT_EQ(dialogo.result(), QDialog::Rejected) << static_cast<int>(variante);
        EXPECT_FALSE(dialogo.isVisible());
    }
}

TEST_F(ShellWindowsTest, ScreenshotsOfTheShellsWindows) {
    Users()->SetUsuarioLogado("#SUPORTE");
    struct Case {
        std::string name;
        std::function<std::unique_ptr<QWidget>()> make;
    };
    const std::vector<Case> cases = {
        {"shell-backup", [] { return std::make_unique<TFBackupRestore>(true); }},
        {"shell-restore", [] { return std::make_unique<TFBackupRestore>(false); }},
        {"shell-import-cnae", [] { return std::make_unique<TFImportaCNAE>(); }},
        {"shell-period", [] { return std::make_unique<TFEscolherPeriodo>(); }},
        {"shell-period-taxpayer-status",
         [] { return std::make_unique<TFEscolherPeriodoStatusContribuinte>(); }},
        {"shell-economic-register", [] { return std::make_unique<TFRelatorioCadastroEconomico>(); }},
        {"shell-competence", [] { return std::make_unique<TFEscolherCompetencia>(); }},
        {"shell-about", [] { return std::make_unique<TFSobre>(); }},
        {"shell-password-change", [] { return std::make_unique<TFAlterarSenha>(); }},
        {"shell-update",
         [] {
             auto form = std::make_unique<TFAtualizacao>();
             form->IniciarComNovaVersao = true;
             return form;
         }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QWidget> form = c.make();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get())) << c.name;
        QTest::qWait(100);
        const auto file = Zuv::Ui::Testing::SaveScreenshot(*form, c.name);
        ASSERT_FALSE(file.empty()) << c.name;
        EXPECT_GT(std::filesystem::file_size(file), 1000u) << c.name;
        std::cout << "screenshot: " << file.string() << '\n';
        {
            const auto cortes = Zuv::Ui::Testing::CutCaptionsOnEveryPage(*form);
            EXPECT_TRUE(cortes.empty()) << c.name << "\n" << Zuv::Ui::Testing::Describe(cortes);
        }
        form->hide();
    }
}

namespace {

// The relative luminance of a colour (WCAG) and the contrast ratio of two.
double Luminancia(const QColor& ACor) {
    auto canal = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * canal(ACor.redF()) + 0.7152 * canal(ACor.greenF()) + 0.0722 * canal(ACor.blueF());
}
double Contraste(const QColor& A, const QColor& B) {
    const double a = Luminancia(A), b = Luminancia(B);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

} // namespace

TEST_F(ShellWindowsTest, AMessageBoxOverTheLoginWindowKeepsReadableText) {
    TFLogin login;
    login.show();
    QApplication::processEvents();
    // The box as the dialogs open it over the active window, shown without waiting for an answer.
    for (const bool proprio : {false, true}) {
        QMessageBox box(&login);
        if (proprio)
            Platform::Widgets::ContrasteProprio(box);
        box.setText(QStringLiteral("Usuário/senha inválido!"));
        box.show();
        QApplication::processEvents();
        QLabel* texto = nullptr;
        for (QLabel* l : box.findChildren<QLabel*>())
            if (l->text() == box.text())
                texto = l;
        ASSERT_NE(texto, nullptr);
        const QColor frente = texto->palette().color(texto->foregroundRole());
        const QColor fundo = box.palette().color(box.backgroundRole());
        EXPECT_GE(Contraste(frente, fundo), 4.5)
            << frente.name().toStdString() << " on " << fundo.name().toStdString();
        box.hide();
    }
    // The window's own captions stay white on its dark background.
    QLabel* marca = nullptr;
    for (QLabel* l : login.findChildren<QLabel*>())
        if (l->text() == QStringLiteral("ZUV"))
            marca = l;
    ASSERT_NE(marca, nullptr);
    EXPECT_EQ(marca->palette().color(marca->foregroundRole()), QColor(Qt::white));
}

TEST_F(ShellWindowsTest, QtsOwnDialogsSpeakPortuguese) {
    ASSERT_TRUE(Zuv::Ui::InstalarTraducoesQt()) << "Debian's qt6-translations-l10n is not installed";
    for (const auto& [contexto, texto] :
         std::vector<std::pair<const char*, const char*>>{{"QFileDialog", "Look in:"},
                                                          {"QFileDialog", "File &name:"},
                                                          {"QPlatformTheme", "Cancel"},
                                                          {"QPlatformTheme", "Save"}}) {
        const QString traduzido = QCoreApplication::translate(contexto, texto);
        EXPECT_NE(traduzido, QString::fromUtf8(texto)) << contexto << ": " << texto;
        EXPECT_FALSE(traduzido.isEmpty()) << texto;
    }
    // The kind of a file in the dialog's list, and the dates Qt writes by itself.
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder"), QStringLiteral("Pasta"));
    EXPECT_EQ(QLocale().language(), QLocale::Portuguese);
    EXPECT_EQ(QLocale().toString(QDate(2026, 12, 17), QStringLiteral("d MMM yyyy")),
              QStringLiteral("17 dez. 2026"));
}

// The program's end while the shell's threads run, as the program ends, then the process with its static
// objects (the statement of the test below, in a process of its own).
namespace {

[[noreturn]] void EncerrarShellComThreadsRodando() {
    static int argc = 1;
    static char name[] = "ui_shell_tests";
    static char* argv[] = {name, nullptr};
    auto shell = std::make_shared<TQtDesktopShell>(argc, argv);
    Platform::Widgets::InstallMainThreadDispatcher();
    AppTest::PrepareShell();
    AppTest::Execute("delete from log_geral");
    Zuv::App::GlobalConfig().Execute().updateCurrentVersion(58);
    Vantrel::Core::TDialogUtils::SetDialogForm(std::make_shared<Vantrel::Core::THeadlessDialogForm>());
    {
        TFLogin login;
        login.show();
        if (!login.Presenter().Verificando())
            std::_Exit(3); // the start-up check is not under way
    }
    std::shared_ptr<Zuv::App::IUserManager> users;
    Zuv::App::GlobalAccessControl()->UserManager(users);
    users->SetUsuarioLogado("#SUPORTE");
    auto principal = std::make_unique<TFPrincipal>();
    // A monitor of loopback only: a port nothing answers on, probed without a pause.
    principal->Presenter().NovoMonitor = [] {
        return std::make_unique<Zuv::App::TThreadMonitorarInternet>(
            Zuv::App::RHostMonitorado{"127.0.0.1", 9}, Zuv::App::RHostMonitorado{"127.0.0.1", 9},
            Zuv::App::NewTcpProbe(), Zuv::App::GetTickCount32, 10);
    };
    principal->SetMonitorar(true);
    principal->show();
    QApplication::processEvents();
    if (Zuv::App::TBackupRestoreThreadBase::EmExecucao() == 0)
        std::_Exit(4); // the automatic backup is not under way
    principal.reset();
    if (Zuv::App::TBackupRestoreThreadBase::EmExecucao() != 0)
        std::_Exit(5); // the window went with its backup still running
    Vantrel::Core::TDialogUtils::SetDialogForm(nullptr);
    shell.reset();
    std::exit(0);
}

} // namespace

// The program's end while the shell's threads run, in a process of its own that ends as the program does: the
// login window goes while its start-up check is under way, then the main window while its automatic backup
// and its connection monitor run, then the shell with the application object, then the process with its
// static objects. Each window waits for its threads as it goes, so nothing is left running when the process
// ends: the database client, the settings and the application object are used by no thread while they go
// (under the sanitizers such a use is reported; without them the heap was corrupted as the test program
// ended).
TEST(ShellEnd, TheShellEndsWithItsThreadsRunning) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(EncerrarShellComThreadsRodando(), ::testing::ExitedWithCode(0), "");
}

namespace MigrationWindow {

QPushButton* Botao(QWidget& AWindow, const QString& ATexto) {
    for (auto* button : AWindow.findChildren<QPushButton*>())
        if (button->text() == ATexto && button->isVisible())
            return button;
    return nullptr;
}

// The pictures the page shows.
int Figuras(QWidget& AWindow) {
    int count = 0;
    for (auto* label : AWindow.findChildren<QLabel*>())
        if (label->isVisible() && !label->pixmap().isNull())
            ++count;
    return count;
}

} // namespace MigrationWindow

TEST_F(ShellWindowsTest, TheUpdateWizardShowsAPictureOnEveryPageAndItsLogTakesTheWholePage) {
    Zuv::App::TFMigration form;
    form.CurrentVersion = 29;
    form.TargetVersion = 58;
    const auto dialog = Zuv::App::CriarJanelaAssistenteMigracao(form);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    const auto pagina = [&](const std::string& ANome) {
        QApplication::processEvents();
        EXPECT_EQ(MigrationWindow::Figuras(*dialog), 1) << ANome;
        const auto cortes = Zuv::Ui::Testing::CutCaptions(*dialog);
        EXPECT_TRUE(cortes.empty()) << ANome << "\n" << Zuv::Ui::Testing::Describe(cortes);
        EXPECT_FALSE(Zuv::Ui::Testing::SaveScreenshot(*dialog, "shell-migration-" + ANome).empty()) << ANome;
    };
    pagina("welcome");
    ASSERT_NE(MigrationWindow::Botao(*dialog, "&Avançar >>"), nullptr);
    QTest::mouseClick(MigrationWindow::Botao(*dialog, "&Avançar >>"), Qt::LeftButton);
    ASSERT_EQ(form.Pagina(), Zuv::App::TPaginaMigracao::PaginaTudoPronto);
    pagina("ready");

    // A backup that failed: the error page; "Ver log..." gives the page to the log.
    form.TratarMensagemBackup(Zuv::App::TBackupRestoreMessage::brStart, "");
    form.TratarMensagemBackup(Zuv::App::TBackupRestoreMessage::brError,
                              "Não foi possível gravar o arquivo de backup.");
    ASSERT_EQ(form.Pagina(), Zuv::App::TPaginaMigracao::PaginaErro);
    pagina("error");
    QLabel* verLog = nullptr;
    for (auto* label : dialog->findChildren<QLabel*>())
        if (label->text() == "Ver log..." && label->isVisible())
            verLog = label;
    ASSERT_NE(verLog, nullptr);
    QTest::mouseClick(verLog, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(form.MemoVerLogVisivel());
    QPlainTextEdit* memo = nullptr;
    for (auto* edit : dialog->findChildren<QPlainTextEdit*>())
        if (edit->isVisible() && edit->toPlainText().contains("BACKUP"))
            memo = edit;
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(MigrationWindow::Figuras(*dialog), 0);
    EXPECT_FALSE(verLog->isVisible());
    EXPECT_GT(memo->height(), dialog->height() / 2);
    EXPECT_FALSE(Zuv::Ui::Testing::SaveScreenshot(*dialog, "shell-migration-error-log").empty());

    form.TratarMensagemMigracao(std::make_shared<Vantrel::Migration::TMessageFinish>());
    ASSERT_EQ(form.Pagina(), Zuv::App::TPaginaMigracao::PaginaSucesso);
    pagina("success");
    form.OnRestart = [] {};
    dialog->hide();
}

TEST_F(ShellWindowsTest, AnUpdateWizardWorkerThatCannotBeMadeIsToldToTheClerkAndTheWindowStays) {
    auto& params = Zuv::App::dmConnection().Connection()->Params();
    const std::string server = params.Value("Server");
    params.SetValue("Server", "");
    Zuv::App::TFMigration form;
    form.CurrentVersion = 57;
    form.TargetVersion = 58;
    const auto dialog = Zuv::App::CriarJanelaAssistenteMigracao(form);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    QTest::mouseClick(MigrationWindow::Botao(*dialog, "&Avançar >>"), Qt::LeftButton);
    dialog->findChild<QCheckBox*>()->setChecked(true);
    QTest::mouseClick(MigrationWindow::Botao(*dialog, "&Avançar >>"), Qt::LeftButton);
    QApplication::processEvents();
    params.SetValue("Server", server);
    EXPECT_EQ(form.Pagina(), Zuv::App::TPaginaMigracao::PaginaProcesso);
    EXPECT_FALSE(form.Trabalhando());
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_FALSE(Form()->Shown().empty());
    EXPECT_NE(UltimaMensagem().find("Server"), std::string::npos) << UltimaMensagem();
    dialog->hide();
}
