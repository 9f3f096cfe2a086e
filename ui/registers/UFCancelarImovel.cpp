// The property cancellation dialog: the reason of one cancellation, by a lookup on the reasons register.
#include "UFCancelarImovel.h"
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include "Entidades.Zuv.h"
#include "Platform.Widgets.ButtonEdit.h"
#include "UFCadRegistro.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.UI.ButtonEdit.Manager.h"
#include "Vantrel.Utils.Dialog.h"

namespace Zuv::Ui::Registers {

// The presenter receives the lookup as a function, so it knows nothing of the database. The
// function copies the provider, since it runs long after this constructor has returned, and it
// obtains a DAO at each call, when OK is pressed with a well-formed code.
TFCancelarImovel::TFCancelarImovel(QWidget* AParent, TConexaoProvider AConexao)
    : QDialog(AParent), FPresenter([AConexao](int AId) {
          // Without a connection of its own the dialog asks as its lookup does.
          std::shared_ptr<Vantrel::Persistence::IDAO<>> dao =
              AConexao ? std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, AConexao())
                       : ButtonEditManager().NovoDAO();
          return dao->Exists(typeid(Zuv::Model::TMotivoCancelamento), Platform::Rtl::TValue(AId));
      }) {
    setObjectName(QStringLiteral("FCancelarImovel"));
    setWindowTitle(QStringLiteral("Cancelar Imóvel"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    // A single border: window managers on Linux ignore the fixed-size hint, the layout fixes the size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(new QLabel(QStringLiteral("Motivo do Cancelamento:"), this));
    auto* linha = new QHBoxLayout;
    ed_motivo = new Platform::Widgets::TButtonEdit(this);
    ed_motivo->setObjectName(QStringLiteral("ed_motivo"));
    // The same limit of seven digits that the presenter checks; the largest code, 9999999, fits an
    // int.
    ed_motivo->setMaxLength(7);
    // The pattern also accepts an empty text, so a blank edit is left for the presenter to refuse
    // with its own message.
    ed_motivo->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ed_motivo));
    // Lets eventFilter see Enter before the edit and the dialog do.
    ed_motivo->installEventFilter(this);
    lb_motivo = new QLabel(this);
    lb_motivo->setObjectName(QStringLiteral("lb_motivo"));
    lb_motivo->setMinimumWidth(260);
    linha->addWidget(ed_motivo);
    linha->addWidget(lb_motivo, 1);
    layout->addLayout(linha);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    RzBitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzBitBtn2 = new QPushButton(QStringLiteral("Cancelar"), this);
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));
    botoes->addWidget(RzBitBtn1);
    botoes->addWidget(RzBitBtn2);
    layout->addLayout(botoes);
    // OK goes to Confirmar and not straight to accept, so that a refused code keeps the dialog
    // open. Cancel closes it with no check.
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFCancelarImovel::Confirmar);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TFCancelarImovel::~TFCancelarImovel() = default;

// Binds the edit and its label to the lookup on the reasons register, then puts the focus in the
// edit. An unknown code gets the same message here as from the presenter.
void TFCancelarImovel::showEvent(QShowEvent* AEvent) {
    QDialog::showEvent(AEvent);
    ButtonEditManager().RegistrarButtonEdit<Zuv::Model::TMotivoCancelamento, TFCadMotivoCancelamento>(
        ed_motivo, lb_motivo, "", "Descricao", "", TCancelarImovelPresenter::MensagemNaoEncontrado,
        ModoPadraoLookup, false);
    ed_motivo->setFocus();
}

bool TFCancelarImovel::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AWatched == ed_motivo && AEvent->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(AEvent)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter only moves the focus to OK, so confirming takes another key press or a click.
            // Returning true consumes the key; otherwise QDialog could press its default button
            // with the same Enter.
            RzBitBtn1->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

// The dialog is accepted only when the presenter returns no message, and its Motivo() then holds
// the key. After a refusal that key is 0 and the focus returns to the edit, with the typed text
// still there to correct.
void TFCancelarImovel::Confirmar() {
    if (const auto recusa = FPresenter.Ok(ed_motivo->text().toStdString())) {
        Vantrel::Core::TDialogUtils::ShowMessage(*recusa, Vantrel::Core::TMsgDlgType::mtInformation);
        ed_motivo->setFocus();
        return;
    }
    accept();
}

} // namespace Zuv::Ui::Registers

#include "moc_UFCancelarImovel.cpp"
