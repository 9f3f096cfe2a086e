// The connection settings window ("Configurar Conexão") over TConfiguracaoConexaoPresenter.
#include "UFConfiguracaoConexaoCliente.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include "app/UFuncoes.h"
#include "Vantrel.UI.Arquivos.h"
#include "Vantrel.UI.Texto.h"
#include "uInstallationSettings.h"
#include "uQtDesktopShell.h"
#include "Vantrel.Utils.Dialog.h"

namespace Zuv::Ui {

namespace {

// Builds the connection settings window and moves values between its edits and the presenter. The
// constructor lays out the widgets, connects the signals and then fills the edits from the file.
// Saving gathers the edits into one struct, hands it to the presenter and closes the window when
// the presenter reports success. The default box works through AplicarPadrao, which both fills and
// disables the account edits. The default password is read once, by the helper below, while the
// window is being constructed.
std::string SenhaPadraoDaInstalacao() {
    try {
        return Zuv::App::TInstallationSettings::Instance()->SenhaPadraoBanco();
    } catch (const std::exception&) {
        // An installation without its settings file offers no default password.
        return {};
    }
}

} // namespace

TFConfiguracaoConexaoCliente::TFConfiguracaoConexaoCliente(QWidget* AParent, std::string AArquivo)
    : TFVantrelUIBase(AParent), FPresenter(std::move(AArquivo), SenhaPadraoDaInstalacao()) {
    setObjectName(QStringLiteral("FConfiguracaoConexaoCliente"));
    setWindowTitle(QStringLiteral("Configurar Conexão"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Servidor:"), this), 0, 0);
    // This text holds the place until showEvent puts in the address it gets from getIP().
    lb_ip = new QLabel(QStringLiteral("IP local: 127.0.0.1"), this);
    lb_ip->setObjectName(QStringLiteral("lb_ip"));
    lb_ip->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(lb_ip, 0, 1, 1, 2);
    ed_servidor = new QLineEdit(this);
    ed_servidor->setObjectName(QStringLiteral("ed_servidor"));
    grid->addWidget(ed_servidor, 1, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Caminho da Base de Dados:"), this), 2, 0, 1, 3);
    ed_pasta = new QLineEdit(this);
    ed_pasta->setObjectName(QStringLiteral("ed_pasta"));
    bt_pasta = new QPushButton(QStringLiteral("..."), this);
    bt_pasta->setObjectName(QStringLiteral("bt_pasta"));
    bt_pasta->setFixedWidth(32);
    grid->addWidget(ed_pasta, 3, 0, 1, 2);
    grid->addWidget(bt_pasta, 3, 2);
    ck_padrao = new QCheckBox(QStringLiteral("Usar usuário e senha padrão"), this);
    ck_padrao->setObjectName(QStringLiteral("ck_padrao"));
    grid->addWidget(ck_padrao, 4, 0, 1, 3);
    FLbUsuario = new QLabel(QStringLiteral("Usuário:"), this);
    grid->addWidget(FLbUsuario, 5, 0);
    ed_usuario = new QLineEdit(this);
    ed_usuario->setObjectName(QStringLiteral("ed_usuario"));
    grid->addWidget(ed_usuario, 6, 0);
    FLbSenha = new QLabel(QStringLiteral("Senha:"), this);
    grid->addWidget(FLbSenha, 5, 1, 1, 2);
    ed_senha = new QLineEdit(this);
    ed_senha->setObjectName(QStringLiteral("ed_senha"));
    ed_senha->setEchoMode(QLineEdit::Password);
    grid->addWidget(ed_senha, 6, 1, 1, 2);
    auto* porta = new QHBoxLayout;
    FLbPorta = new QLabel(QStringLiteral("Porta:"), this);
    ed_porta = new QLineEdit(this);
    ed_porta->setObjectName(QStringLiteral("ed_porta"));
    // Digits only.
    ed_porta->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ed_porta));
    // With the validator this limits typing to five digits, so the number is 99999 at most and
    // fits an int. An empty text is still possible here; Salvar turns it away.
    ed_porta->setMaxLength(5);
    porta->addWidget(FLbPorta);
    porta->addWidget(ed_porta);
    porta->addStretch(1);
    grid->addLayout(porta, 7, 0, 1, 3);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    bt_salvar = new QPushButton(QStringLiteral("Salvar"), this);
    bt_salvar->setObjectName(QStringLiteral("bt_salvar"));
    bt_cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    bt_cancelar->setObjectName(QStringLiteral("bt_cancelar"));
    botoes->addWidget(bt_salvar);
    botoes->addWidget(bt_cancelar);
    grid->addLayout(botoes, 8, 0, 1, 3);
    // The size hint covers the widgets laid out so far, so this comes after the last row.
    // expandedTo(420, 0) raises the width to at least 420 and leaves the height to the layout.
    setFixedSize(sizeHint().expandedTo(QSize(420, 0)));

    // Kept in a public member so that a caller can put another chooser in its place. The member
    // hides the free function of the same name, hence the full qualification in the body.
    EscolherPasta = [this](const std::string& ATitulo, const std::string& AInicial) {
        return Zuv::Ui::EscolherPasta(this, "banco", Q(ATitulo), Q(AInicial)).toStdString();
    };
    connect(ck_padrao, &QCheckBox::toggled, this, [this](bool AChecked) { AplicarPadrao(AChecked); });
    connect(bt_pasta, &QPushButton::clicked, this, [this] { btPastaClick(); });
    connect(bt_salvar, &QPushButton::clicked, this, [this] {
        // Salvar throws when the port can't be converted, and an exception must not escape from a
        // slot into Qt's event loop. accept() is not reached in that case, so the window stays
        // open with the texts as typed.
        try {
            btSalvarClick();
        } catch (...) {
            HandleException(std::current_exception());
        }
    });
    connect(bt_cancelar, &QPushButton::clicked, this, &QDialog::reject);
    MostrarCampos(FPresenter.Carregar());
}

void TFConfiguracaoConexaoCliente::showEvent(QShowEvent* AEvent) {
    TFVantrelUIBase::showEvent(AEvent);
    lb_ip->setText(Q("IP local: " + Zuv::App::TFuncoesEstacao::getIP()));
    ed_servidor->setFocus();
}

// text() also returns the content of disabled edits, so the default user, password and port are
// saved like typed ones.
RConexaoCampos TFConfiguracaoConexaoCliente::Campos() const {
    RConexaoCampos c;
    c.Servidor = ed_servidor->text().toStdString();
    c.Pasta = ed_pasta->text().toStdString();
    c.Usuario = ed_usuario->text().toStdString();
    c.Senha = ed_senha->text().toStdString();
    c.Porta = ed_porta->text().toStdString();
    c.Padrao = ck_padrao->isChecked();
    return c;
}

void TFConfiguracaoConexaoCliente::MostrarCampos(const RConexaoCampos& c) {
    ed_servidor->setText(Q(c.Servidor));
    ed_pasta->setText(Q(c.Pasta));
    ed_usuario->setText(Q(c.Usuario));
    ed_senha->setText(Q(c.Senha));
    ed_porta->setText(Q(c.Porta));
    // With the signal blocked, setChecked can't run AplicarPadrao through the toggled connection.
    // The direct call then runs it exactly once, also when the box already had this state and
    // would have emitted nothing.
    const QSignalBlocker blocker(ck_padrao);
    ck_padrao->setChecked(c.Padrao);
    AplicarPadrao(c.Padrao);
}

void TFConfiguracaoConexaoCliente::AplicarPadrao(bool APadrao) {
    // The defaults come from the presenter by way of a copy of the edits, and just the three
    // account texts are written back; server and folder stay as typed. Unticking skips this block:
    // the default texts remain and become editable as a starting point.
    if (APadrao) {
        RConexaoCampos c = Campos();
        FPresenter.MarcarPadrao(c, true);
        ed_usuario->setText(Q(c.Usuario));
        ed_senha->setText(Q(c.Senha));
        ed_porta->setText(Q(c.Porta));
    }
    for (QWidget* w :
         std::initializer_list<QWidget*>{ed_usuario, ed_senha, ed_porta, FLbUsuario, FLbSenha, FLbPorta})
        w->setEnabled(!APadrao);
}

void TFConfiguracaoConexaoCliente::btPastaClick() {
    const std::string pasta = EscolherPasta("Selecione a pasta contendo os arquivos de banco de dados",
                                            ed_pasta->text().toStdString());
    // An empty answer means that nothing was chosen, and the folder already in the edit is kept.
    if (!pasta.empty())
        ed_pasta->setText(Q(pasta));
}

void TFConfiguracaoConexaoCliente::btSalvarClick() {
    // False means an empty field and nothing written. The window stays open so that the user can
    // complete it.
    if (!FPresenter.Salvar(Campos())) {
        Vantrel::Core::TDialogUtils::ShowMessage(TConfiguracaoConexaoPresenter::MensagemIncompleto,
                                                 Vantrel::Core::TMsgDlgType::mtInformation);
        return;
    }
    accept();
}

} // namespace Zuv::Ui

#include "moc_UFConfiguracaoConexaoCliente.cpp"
