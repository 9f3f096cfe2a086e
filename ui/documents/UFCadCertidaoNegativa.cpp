// The clearance certificate's issue dialog over TCertidaoNegativaPresenter.
#include "UFCadCertidaoNegativa.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include "Entidades.Zuv.h"
#include "Platform.Widgets.ButtonEdit.h"
#include "UFCadContribuintes.h"
#include "UFCadTabelasShell.h"
#include "Vantrel.UI.ButtonEdit.Manager.h"
#include "Vantrel.Utils.Dialog.h"
#include "uQtDesktopShell.h"

namespace Zuv::Ui::Documents {

namespace {

// Shows the issue dialog and leaves every rule to its presenter. The constructor builds the
// widgets; the first show binds the two code edits to their search windows, and each show fills in
// the default template. A changed code is looked up through the presenter and its labels are
// rewritten, while Enter or the button passes the edits' texts to the presenter. The dialog closes
// as accepted only when a certificate comes back, which it keeps in Emitida for the caller.
Platform::Widgets::TButtonEdit* CodigoCertidao(QWidget* AParent, const char* ANome) {
    auto* edit = new Platform::Widgets::TButtonEdit(AParent);
    edit->setObjectName(QString::fromLatin1(ANome));
    edit->setMaxLength(7);
    // The same seven digits the presenter accepts as an id, so what can be typed here is not
    // turned to 0 for its length. The edit owns the validator and deletes it.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,7}")), edit));
    return edit;
}

// Holds the one replaceable binding of the template edit. It is returned by reference so that
// SetVinculoModeloCertidao can overwrite it; the default, built on first use, registers the edit
// with the shared manager.
TVinculoModeloCertidao& VinculoModeloCertidao() {
    static TVinculoModeloCertidao vinculo = [](Platform::Widgets::TButtonEdit* AEdit,
                                               TProcButtonEditRegister ARegistro,
                                               TProcButtonEditOnChange AOnChange) {
        ButtonEditManager()
            .RegistrarButtonEdit<Zuv::Model::TModeloCertidaoNegativa, TFCadModelosCertidaoNegativa>(
                AEdit, true, std::move(ARegistro), std::move(AOnChange));
    };
    return vinculo;
}

// An empty or unreadable text gives 0, which the lookups answer with nothing, so the labels are
// cleared.
int CodigoDe(const QLineEdit* AEdit) {
    bool ok = false;
    const int valor = AEdit->text().toInt(&ok);
    return ok ? valor : 0;
}

} // namespace

// Affects dialogs that have not been shown yet, because each one uses the binding once, at its
// first show.
void SetVinculoModeloCertidao(TVinculoModeloCertidao AVinculo) {
    VinculoModeloCertidao() = std::move(AVinculo);
}

TFCadCertidaoNegativa::TFCadCertidaoNegativa(QWidget* AParent,
                                             std::shared_ptr<Platform::Db::IDBConnection> AConexao)
    : QDialog(AParent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      FPresenter(std::move(AConexao)) {
    setObjectName(QStringLiteral("FCadCertidaoNegativa"));
    setWindowTitle(QString::fromUtf8(TCertidaoNegativaPresenter::Titulo));
    auto* layout = new QVBoxLayout(this);
    auto* grupo = new QGroupBox(QStringLiteral("Contribuinte"), this);
    auto* campos = new QGridLayout(grupo);
    ed_modelo_certidao = CodigoCertidao(grupo, "ed_modelo_certidao");
    lb_modelo_certidao = new QLabel(grupo);
    lb_modelo_certidao->setObjectName(QStringLiteral("lb_modelo_certidao"));
    ed_contribuinte = CodigoCertidao(grupo, "ed_contribuinte");
    lb_contribuinte = new QLabel(grupo);
    lb_contribuinte->setObjectName(QStringLiteral("lb_contribuinte"));
    lb_cpf_cnpj_contribuinte = new QLabel(grupo);
    lb_cpf_cnpj_contribuinte->setObjectName(QStringLiteral("lb_cpf_cnpj_contribuinte"));
    campos->addWidget(new QLabel(QStringLiteral("Modelo...:"), grupo), 0, 0);
    campos->addWidget(ed_modelo_certidao, 0, 1);
    campos->addWidget(lb_modelo_certidao, 0, 2);
    campos->addWidget(new QLabel(QStringLiteral("Código...:"), grupo), 1, 0);
    campos->addWidget(ed_contribuinte, 1, 1);
    campos->addWidget(lb_contribuinte, 1, 2);
    campos->addWidget(new QLabel(QStringLiteral("CPF/CNPJ.:"), grupo), 2, 0);
    campos->addWidget(lb_cpf_cnpj_contribuinte, 2, 1, 1, 2);
    // The window follows its contents in size, so this width keeps it from shrinking while the
    // name labels are empty. A longer name still widens it.
    campos->setColumnMinimumWidth(2, 320);
    layout->addWidget(grupo);
    auto* botoes = new QHBoxLayout;
    bt_emitir = new QPushButton(QString::fromUtf8("Emitir Certidão"), this);
    bt_emitir->setObjectName(QStringLiteral("bt_emitir"));
    bt_cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    bt_cancelar->setObjectName(QStringLiteral("bt_cancelar"));
    // Push buttons in a QDialog are auto-default and would answer Enter when focused. With that
    // off, Enter issues only from the edits, through eventFilter.
    bt_emitir->setAutoDefault(false);
    bt_cancelar->setAutoDefault(false);
    botoes->addStretch();
    botoes->addWidget(bt_emitir);
    botoes->addWidget(bt_cancelar);
    layout->addLayout(botoes);
    // A window of a fixed size, as the print options are: the window system keeps its least and greatest
    // size, which follow what the window shows.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Only the two edits are watched, so the keys handled in eventFilter have no special meaning
    // while a button has the focus.
    ed_modelo_certidao->installEventFilter(this);
    ed_contribuinte->installEventFilter(this);
    connect(bt_emitir, &QPushButton::clicked, this, &TFCadCertidaoNegativa::bt_emitirClick);
    connect(bt_cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// Qt deletes the child widgets in the base destructor, after FPresenter is gone. The procedures
// registered on the edits capture this and would reach into it if one ran then.
TFCadCertidaoNegativa::~TFCadCertidaoNegativa() {
    // The edits closing with the dialog report nothing to it any more.
    for (auto* edit : {ed_modelo_certidao, ed_contribuinte}) {
        edit->OnButtonClick = nullptr;
        edit->OnChange = nullptr;
        edit->OnExit = nullptr;
    }
}

void TFCadCertidaoNegativa::RegistrarButtonEdits() {
    // The binder shows the name of the code typed (the change procedures show the presenter's own reading)
    // and, when the field is left with a code that names nothing, its message.
    const auto textos = [](QLabel* ALabel, const char* ATitulo, const char* AMensagem,
                           const char* ADescricao) {
        // Captures the label and the texts by value, since the returned procedure outlives this
        // call. The unnamed parameters stay as the binder passed them.
        return [=](std::string& ATit, std::string& AMsg, TModo&, std::string&, QLabel*& ALab, std::string&,
                   std::string& ADesc) {
            ATit = ATitulo;
            AMsg = AMensagem;
            ALab = ALabel;
            ADesc = ADescricao;
        };
    };
    VinculoModeloCertidao()(ed_modelo_certidao,
                            textos(lb_modelo_certidao, "Escolha o Modelo de Certidão Negativa",
                                   TCertidaoNegativaPresenter::SModeloNaoEncontrado, "Titulo"),
                            [this](const TObjectRef&, bool) { ModeloAlterado(); });
    // Unlike the template, the taxpayer edit goes straight to the manager. Both change procedures
    // ignore the object they are given and read the code from the edit again.
    ButtonEditManager()
        .RegistrarButtonEdit<Zuv::Model::TContribuinte, Zuv::Ui::Registers::TFCadContribuintes>(
            ed_contribuinte, true,
            textos(lb_contribuinte, "Escolha o Contribuinte",
                   TCertidaoNegativaPresenter::SContribuinteNaoEncontrado, "Nome"),
            [this](const TObjectRef&, bool) { ContribuinteAlterado(); });
}

void TFCadCertidaoNegativa::showEvent(QShowEvent* AEvent) {
    QDialog::showEvent(AEvent);
    if (!FButtonEditsRegistrados) {
        // Set before the attempt, so a registration that fails is not repeated at the next show.
        FButtonEditsRegistrados = true;
        RunGuarded([this] { RegistrarButtonEdits(); });
    }
    const int modelo = FPresenter.ModeloPadrao();
    // Comes after the registration, so the change procedure is already in place when the text is
    // set. A default of 3 shows "3"; 0 leaves the edit blank. The template returns to the default
    // at every show, while the taxpayer's code is left alone.
    ed_modelo_certidao->setText(modelo > 0 ? QString::number(modelo) : QString());
    ed_contribuinte->setFocus(Qt::OtherFocusReason);
}

bool TFCadCertidaoNegativa::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AEvent->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(AEvent)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Runs the whole issue before returning, dialogs included. Returning true then keeps
            // the key from the edit and from QDialog's own Enter handling.
            bt_emitir->click();
            return true;
        }
        // F8 in either edit opens the taxpayers' search window.
        if (key == Qt::Key_F8 && FButtonEditsRegistrados) {
            ed_contribuinte->ClickButton();
            return true;
        }
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

void TFCadCertidaoNegativa::ModeloAlterado() {
    const auto titulo = FPresenter.TituloModelo(CodigoDe(ed_modelo_certidao));
    lb_modelo_certidao->setText(titulo ? QString::fromStdString(*titulo) : QString());
}

// One reading fills both labels, so name and document always belong to the same taxpayer, or are
// both empty.
void TFCadCertidaoNegativa::ContribuinteAlterado() {
    const auto contribuinte = FPresenter.Contribuinte(CodigoDe(ed_contribuinte));
    lb_contribuinte->setText(contribuinte ? QString::fromStdString(contribuinte->Nome) : QString());
    lb_cpf_cnpj_contribuinte->setText(
        contribuinte ? QString::fromStdString(TCertidaoNegativaPresenter::DocumentoFormatado(*contribuinte))
                     : QString());
}

void TFCadCertidaoNegativa::bt_emitirClick() {
    // Exceptions must not leave a slot and pass through Qt's event loop, so refusals and database
    // errors end here as a message. Emitida keeps its former value, because the assignment did not
    // take place.
    try {
        Emitida = FPresenter.EmitirCertidao(ed_contribuinte->text().toStdString(),
                                            ed_modelo_certidao->text().toStdString(),
                                            lb_contribuinte->text().toStdString());
    } catch (const std::exception& e) {
        // The dialog stays open with its data.
        Vantrel::Core::TDialogUtils::ShowMessage(e.what(), Vantrel::Core::TMsgDlgType::mtError);
        return;
    }
    // A positive certificate also closes the dialog, since it was issued even though it is not
    // printed. With no result, the focus moves only when the taxpayer is missing; after a No to
    // the question it stays where it was.
    if (Emitida)
        accept();
    else if (ed_contribuinte->text().trimmed().isEmpty())
        ed_contribuinte->setFocus(Qt::OtherFocusReason);
}

} // namespace Zuv::Ui::Documents

#include "moc_UFCadCertidaoNegativa.cpp"
