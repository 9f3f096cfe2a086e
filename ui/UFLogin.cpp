// The login window's four pages and the password-change dialog, each over its presenter.
#include "UFLogin.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include "UAtualizacao.h"
#include "UDialogUtils.h"
#include "UFAtualizacao.h"
#include "UFMigration.h"
#include "app/UFuncoes.h"
#include "Vantrel.UI.Texto.h"
#include "uQtDesktopShell.h"
#include "uUserManager.h"
#include "UFPrincipal.Presenter.h"
#include "Vantrel.UI.FormManager.h"
#include "Vantrel.Utils.h"

namespace Zuv::Ui {

using Zuv::App::TCampoLogin;
using Zuv::App::TCampoSenha;
using Zuv::App::TPaginaLogin;

namespace {

// Makes an edit for both windows of this file. AMax limits the characters typed; AMaiusculas is
// set for the user names but not for the passwords, which keep their case.
QLineEdit* NovoCampo(QWidget* AParent, const char* AName, int AMax, bool ASenha, bool AMaiusculas) {
    auto* edit = new QLineEdit(AParent);
    edit->setObjectName(AName);
    edit->setMaxLength(AMax);
    if (ASenha)
        edit->setEchoMode(QLineEdit::Password);
    if (AMaiusculas)
        ForcarMaiusculas(edit);
    return edit;
}

// The object name is the page's key: MostrarPagina searches by it and PaginaAtual returns it, so
// it has to equal what NomePagina gives for that page.
QWidget* Pagina(QStackedWidget* ANotebook, const char* AName) {
    auto* page = new QWidget(ANotebook);
    page->setObjectName(AName);
    ANotebook->addWidget(page);
    return page;
}

} // namespace

// The presenter receives this window before its fields exist, so it must not call the view from
// its own constructor. The body then builds the pages, connects the controls and leaves the
// waiting page up; the first showEvent starts the check.
TFLogin::TFLogin(QWidget* AParent)
    : QDialog(AParent, Qt::FramelessWindowHint | Qt::Dialog),
      FPresenter(std::make_unique<Zuv::App::TLoginPresenter>(*this)) {
    setObjectName("FLogin");
    setWindowTitle("ZUV - Login");
    setFixedSize(556, 381);
    // The production background: the picture is the program's own, drawn here as a gradient.
    setObjectName("FLogin");
    // The rules find their widgets by the object names "FLogin" and "notebook"; renaming either
    // would lose the gradient or the white captions.
    setStyleSheet(
        "#FLogin { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #0b3d6e, stop:1 #1f7ab8); }"
        // Only the window's own captions: a message box over the window keeps its dark text.
        "#FLogin > QLabel, #FLogin #notebook QLabel { color: white; }"
        "#notebook > QWidget { background: transparent; }");
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* marca = new QLabel("ZUV", this);
    marca->setStyleSheet("font-size: 34px; font-weight: bold;");
    top->addWidget(marca);
    top->addStretch();
    auto* versoes = new QVBoxLayout;
    // The version is a fixed text, while the build number is read from TFuncoesVersao, so the two
    // change separately.
    lb_versao = new QLabel("Versão 1.46.5", this);
    lb_versao->setObjectName("lb_versao");
    lb_build = new QLabel("build " + QString::number(Zuv::App::TFuncoesVersao::getBuildNumber()), this);
    lb_build->setObjectName("lb_build");
    versoes->addWidget(lb_versao, 0, Qt::AlignRight);
    versoes->addWidget(lb_build, 0, Qt::AlignRight);
    top->addLayout(versoes);
    Image2 = new QToolButton(this);
    Image2->setObjectName("Image2");
    Image2->setToolTip("Configurações");
    Image2->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    // The window has no frame and so no close button of its own; this button and Esc both ask the
    // presenter to leave. It sits above the notebook, so it stays within reach on every page.
    Image3 = new QToolButton(this);
    Image3->setObjectName("Image3");
    Image3->setToolTip("Sair");
    Image3->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    top->addWidget(Image2);
    top->addWidget(Image3);
    root->addLayout(top);

    notebook = new QStackedWidget(this);
    notebook->setObjectName("notebook");
    root->addWidget(notebook, 1);

    auto* login = Pagina(notebook, "login");
    auto* loginForm = new QFormLayout(login);
    // The limits match those of the credentials page, 20 for the user and 40 for the password, so
    // whatever is defined there can be typed here.
    edUsuario = NovoCampo(login, "edUsuario", 20, false, true);
    edSenha = NovoCampo(login, "edSenha", 40, true, false);
    btEntrar = new QPushButton("Entrar", login);
    btEntrar->setObjectName("btEntrar");
    loginForm->addRow("Usuário:", edUsuario);
    loginForm->addRow("Senha:", edSenha);
    loginForm->addRow(QString(), btEntrar);

    auto* cadastro = Pagina(notebook, "cadastro_usuario");
    auto* cadastroLayout = new QVBoxLayout(cadastro);
    auto* titulo = new QLabel("DEFINIÇÃO DE CREDENCIAIS DE ACESSO", cadastro);
    titulo->setStyleSheet("font-weight: bold; font-size: 15px;");
    auto* texto =
        new QLabel("Agora falta pouco! :)\n\nVocê precisará cadastrar um usuário e senha. Com essas "
                   "credenciais definidas, você estará seguro e os seus dados protegidos.",
                   cadastro);
    texto->setWordWrap(true);
    cadastroLayout->addWidget(titulo);
    cadastroLayout->addWidget(texto);
    auto* cadastroForm = new QFormLayout;
    edNovoUsuario = NovoCampo(cadastro, "edNovoUsuario", 20, false, true);
    edNovaSenha = NovoCampo(cadastro, "edNovaSenha", 40, true, false);
    edConfirmacaoNovaSenha = NovoCampo(cadastro, "edConfirmacaoNovaSenha", 40, true, false);
    btAcessarSistemaPrimeiraVez = new QPushButton("Acessar o sistema", cadastro);
    btAcessarSistemaPrimeiraVez->setObjectName("btAcessarSistemaPrimeiraVez");
    cadastroForm->addRow("Usuário:", edNovoUsuario);
    cadastroForm->addRow("Senha:", edNovaSenha);
    cadastroForm->addRow("Confirme a senha:", edConfirmacaoNovaSenha);
    cadastroForm->addRow(QString(), btAcessarSistemaPrimeiraVez);
    cadastroLayout->addLayout(cadastroForm);

    auto* aguarde = Pagina(notebook, "aguarde");
    auto* aguardeLayout = new QVBoxLayout(aguarde);
    // Starts empty; the presenter fills it through SetStatusTexto.
    lb_status = new QLabel(aguarde);
    lb_status->setObjectName("lb_status");
    aguardeLayout->addStretch();
    aguardeLayout->addWidget(lb_status, 0, Qt::AlignCenter);
    aguardeLayout->addStretch();

    // This page has no control of its own; the user leaves it by the buttons above or by Esc.
    auto* erro = Pagina(notebook, "erro");
    auto* erroLayout = new QVBoxLayout(erro);
    auto* erroIcone = new QLabel(erro);
    erroIcone->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));
    auto* erroTitulo = new QLabel("Erro ao inicializar o sistema!", erro);
    erroTitulo->setStyleSheet("font-weight: bold; font-size: 15px;");
    lb_erro = new QLabel(erro);
    lb_erro->setObjectName("lb_erro");
    // Error texts can be long: they wrap, and the stretch given below lets the label take the
    // height left on the page.
    lb_erro->setWordWrap(true);
    erroLayout->addWidget(erroIcone);
    erroLayout->addWidget(erroTitulo);
    erroLayout->addWidget(lb_erro, 1);

    // Clicks go through Run, because an exception must not escape from a Qt slot.
    connect(btEntrar, &QPushButton::clicked, this, [this] { Run([this] { FPresenter->Entrar(); }); });
    connect(btAcessarSistemaPrimeiraVez, &QPushButton::clicked, this,
            [this] { Run([this] { FPresenter->AcessarSistemaPrimeiraVez(); }); });
    connect(Image2, &QToolButton::clicked, this, [this] { Run([this] { FPresenter->Configuracoes(); }); });
    connect(Image3, &QToolButton::clicked, this, [this] { Run([this] { FPresenter->Sair(); }); });
    // Ties each edit to the presenter's name for it. Enter only reports the field: pressed in
    // edSenha, it calls EnterNoCampo(TCampoLogin::edSenha), and the presenter decides what
    // follows.
    const std::pair<QLineEdit*, TCampoLogin> fields[] = {
        {edUsuario, TCampoLogin::edUsuario},
        {edSenha, TCampoLogin::edSenha},
        {edNovoUsuario, TCampoLogin::edNovoUsuario},
        {edNovaSenha, TCampoLogin::edNovaSenha},
        {edConfirmacaoNovaSenha, TCampoLogin::edConfirmacaoNovaSenha}};
    for (const auto& [edit, campo] : fields)
        connect(edit, &QLineEdit::returnPressed, this,
                [this, campo = campo] { Run([this, campo] { FPresenter->EnterNoCampo(campo); }); });
    // Needs the pages already in the notebook, because it looks the page up among its children.
    MostrarPagina(TPaginaLogin::aguarde);
    // Centres the window in the area the taskbar leaves free. With 1920 x 1040 free from the
    // origin, the centre is (959, 519); the centre of the 556 x 381 window is (277, 190), so it
    // moves to (682, 329).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Defined here, where the presenter's type is complete, as unique_ptr needs in order to delete it.
TFLogin::~TFLogin() = default;

void TFLogin::Run(const std::function<void()>& AAction) {
    RunGuarded(AAction);
}

void TFLogin::showEvent(QShowEvent* AEvent) {
    QDialog::showEvent(AEvent);
    // The check runs once, on the first show. The flag is set before the call, so another show
    // event during the check does not start it again.
    if (!FVerificado) {
        FVerificado = true;
        FPresenter->VerificarConfiguracoes();
    }
}

void TFLogin::keyPressEvent(QKeyEvent* AEvent) {
    // Esc does not reach QDialog, which would reject the dialog at once; the presenter decides
    // whether to leave.
    if (AEvent->key() == Qt::Key_Escape) {
        FPresenter->Esc();
        return;
    }
    // Enter belongs to the fields (returnPressed); the dialog's default button must not take it.
    if (AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(AEvent);
}

// Gives the object name set by Pagina, such as "login" or "aguarde", or an empty string when there
// is no current page.
QString TFLogin::PaginaAtual() const {
    return notebook->currentWidget() ? notebook->currentWidget()->objectName() : QString();
}

QLineEdit* TFLogin::Campo(TCampoLogin ACampo) const {
    switch (ACampo) {
    case TCampoLogin::edUsuario:
        return edUsuario;
    case TCampoLogin::edSenha:
        return edSenha;
    case TCampoLogin::edNovoUsuario:
        return edNovoUsuario;
    case TCampoLogin::edNovaSenha:
        return edNovaSenha;
    case TCampoLogin::edConfirmacaoNovaSenha:
        return edConfirmacaoNovaSenha;
    }
    // Keeps the result from being null for a value outside the enum, since Texto, SetTexto and
    // Focar use the pointer without testing it.
    return edUsuario;
}

// A name that no child bears leaves the current page as it is. The search covers the fields inside
// the pages too, so a field must not share a page's name.
void TFLogin::MostrarPagina(TPaginaLogin APagina) {
    if (auto* page = notebook->findChild<QWidget*>(Zuv::App::NomePagina(APagina)))
        notebook->setCurrentWidget(page);
}

// Changes the text only; the waiting page comes up through MostrarPagina. The same holds for
// SetErroTexto and the error page.
void TFLogin::SetStatusTexto(const std::string& ATexto) {
    lb_status->setText(Q(ATexto));
}
void TFLogin::SetErroTexto(const std::string& ATexto) {
    lb_erro->setText(Q(ATexto));
}
// Returns the text as UTF-8 exactly as the edit holds it, spaces included.
std::string TFLogin::Texto(TCampoLogin ACampo) const {
    return Campo(ACampo)->text().toStdString();
}
void TFLogin::SetTexto(TCampoLogin ACampo, const std::string& ATexto) {
    Campo(ACampo)->setText(Q(ATexto));
}
void TFLogin::Focar(TCampoLogin ACampo) {
    // A disabled edit cannot take the focus, so the page has to be enabled through HabilitarCampos
    // before this is called.
    Campo(ACampo)->setFocus();
}

// Switches a page's fields together with its button, so a disabled page cannot be submitted again.
// Any page other than login is taken as the credentials page. Image2 and Image3 are not touched.
void TFLogin::HabilitarCampos(TPaginaLogin APagina, bool AHabilitar) {
    if (APagina == TPaginaLogin::login) {
        for (QWidget* w : std::initializer_list<QWidget*>{edUsuario, edSenha, btEntrar})
            w->setEnabled(AHabilitar);
    } else {
        for (QWidget* w : std::initializer_list<QWidget*>{edNovoUsuario, edNovaSenha, edConfirmacaoNovaSenha,
                                                          btAcessarSistemaPrimeiraVez})
            w->setEnabled(AHabilitar);
    }
}

bool TFLogin::BtEntrarHabilitado() const {
    return btEntrar->isEnabled();
}

// The dialog's result comes from the presenter's Logou, which therefore has to be set before
// Fechar is called.
void TFLogin::Fechar() {
    done(FPresenter->Logou ? QDialog::Accepted : QDialog::Rejected);
}

void TFLogin::MostrarConfiguracoes() {
    // The window is opened by its class name, so it has to be registered with the form manager
    // first; when it is not, the user gets a notice instead.
    if (FormManager().TelaRegistrada("TFConfiguracaoConexaoCliente"))
        FormManager().AbrirTela("TFConfiguracaoConexaoCliente");
    else
        Zuv::App::TDialogUtils::ShowMessage(Zuv::App::TPrincipalPresenter::TelaIndisponivel,
                                            Vantrel::Core::TMsgDlgType::mtInformation);
}

// Builds the dialog over its own presenter, which likewise gets the view before the fields exist.
// Alterar and Enter go to the presenter, while Cancelar rejects the dialog directly.
TFAlterarSenha::TFAlterarSenha(QWidget* AParent)
    : QDialog(AParent), FPresenter(std::make_unique<Zuv::App::TAlterarSenhaPresenter>(*this)) {
    setObjectName("FAlterarSenha");
    setWindowTitle("Alterar Senha de Usuário");
    // Replaces the whole set of flags: a fixed-size dialog with only the system menu and the close
    // button asked for.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    auto* form = new QFormLayout(this);
    lb_usuario = new QLabel(this);
    lb_usuario->setObjectName("lb_usuario");
    // The limit of 40 is the login page's own, so a password accepted here can be typed there in
    // full.
    ed_senha_atual = NovoCampo(this, "ed_senha_atual", 40, true, false);
    ed_senha1 = NovoCampo(this, "ed_senha1", 40, true, false);
    ed_senha2 = NovoCampo(this, "ed_senha2", 40, true, false);
    bt_alterar = new QPushButton("Alterar", this);
    bt_alterar->setObjectName("bt_alterar");
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in a field would
    // then click one. With this off on both buttons, Enter is left to EnterNoCampo.
    bt_alterar->setAutoDefault(false);
    bt_cancelar = new QPushButton("Cancelar", this);
    bt_cancelar->setObjectName("bt_cancelar");
    bt_cancelar->setAutoDefault(false);
    form->addRow("Usuário:", lb_usuario);
    form->addRow("Senha Atual:", ed_senha_atual);
    form->addRow("Nova Senha:", ed_senha1);
    form->addRow("Confirme a Nova Senha:", ed_senha2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bt_alterar);
    buttons->addWidget(bt_cancelar);
    form->addRow(buttons);
    // Captures nothing, so the connections below can each hold a copy after the constructor
    // returns.
    auto run = [](const std::function<void()>& AAction) { RunGuarded(AAction); };
    connect(bt_alterar, &QPushButton::clicked, this, [this, run] { run([this] { FPresenter->Alterar(); }); });
    connect(bt_cancelar, &QPushButton::clicked, this, &QDialog::reject);
    const std::pair<QLineEdit*, TCampoSenha> fields[] = {{ed_senha_atual, TCampoSenha::ed_senha_atual},
                                                         {ed_senha1, TCampoSenha::ed_senha1},
                                                         {ed_senha2, TCampoSenha::ed_senha2}};
    for (const auto& [edit, campo] : fields)
        connect(edit, &QLineEdit::returnPressed, this,
                [this, run, campo = campo] { run([this, campo] { FPresenter->EnterNoCampo(campo); }); });
}

TFAlterarSenha::~TFAlterarSenha() = default;

// Mostrar runs on each show, unlike the login window's check, which runs once.
void TFAlterarSenha::showEvent(QShowEvent* AEvent) {
    QDialog::showEvent(AEvent);
    FPresenter->Mostrar();
}

QLineEdit* TFAlterarSenha::Campo(TCampoSenha ACampo) const {
    switch (ACampo) {
    case TCampoSenha::ed_senha_atual:
        return ed_senha_atual;
    case TCampoSenha::ed_senha1:
        return ed_senha1;
    case TCampoSenha::ed_senha2:
        return ed_senha2;
    }
    // As in the login window, the fallback keeps the callers from getting a null pointer.
    return ed_senha_atual;
}

void TFAlterarSenha::SetUsuario(const std::string& ANome) {
    lb_usuario->setText(Q(ANome));
}
std::string TFAlterarSenha::Texto(TCampoSenha ACampo) const {
    return Campo(ACampo)->text().toStdString();
}
void TFAlterarSenha::SetTexto(TCampoSenha ACampo, const std::string& ATexto) {
    Campo(ACampo)->setText(Q(ATexto));
}
void TFAlterarSenha::Focar(TCampoSenha ACampo) {
    Campo(ACampo)->setFocus();
}
// Ends exec() with Accepted, which MostrarAlterarSenha returns as true.
void TFAlterarSenha::FecharOk() {
    accept();
}

// Runs the dialog modally and returns true only if it was accepted; Cancelar, Esc and the close
// button give false. The form lives on the stack, so it is destroyed before the active window it
// has as parent; with no active window it has no parent.
bool MostrarAlterarSenha() {
    Vantrel::Core::TMemoryUtils::Clean();
    TFAlterarSenha form(QApplication::activeWindow());
    const bool ok = form.exec() == QDialog::Accepted;
    Vantrel::Core::TMemoryUtils::Clean();
    return ok;
}

namespace {

// Lets TUserManager open these windows through the ILoginForms interface, without knowing the Qt
// classes behind it.
class TQtLoginForms : public Zuv::App::ILoginForms {
public:
    // The argument is not used: the dialog shows the name its own presenter hands to SetUsuario.
    bool AlterarSenha(const std::string&) override { return MostrarAlterarSenha(); }
    // Returns nothing, so the caller does not learn from this call how the migration ended.
    void AtualizarBanco(int ACurrentVersion, int ATargetVersion) override {
        Zuv::App::ExecutarAssistenteMigracao(ACurrentVersion, ATargetVersion);
    }
    void MostrarFormAtualizacao() override { AbrirAtualizacao(false, nullptr); }
};

} // namespace

// Has to run before the user manager needs one of these windows. The shared pointer keeps the
// object alive after this function returns.
void InstalarJanelasLogin() {
    Zuv::App::TUserManager::SetLoginForms(std::make_shared<TQtLoginForms>());
}

} // namespace Zuv::Ui

#include "moc_UFLogin.cpp"
