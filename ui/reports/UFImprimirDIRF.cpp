// The DIRF filter dialog on Qt.
#include "UFImprimirDIRF.h"

#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include "Platform.Db.Connection.h"
#include "Entidades.Zuv.h"
#include "Platform.Di.Container.h"
#include "Platform.Widgets.ButtonEdit.h"
#include "UFCadTomadores.h"
#include "Vantrel.UI.Base.h"
#include "Vantrel.UI.ButtonEdit.Manager.h"
#include "app/UFuncoes.h"
#include "Vantrel.Utils.Dialog.h"

namespace Zuv::Ui::Reports {

using Vantrel::Core::TDialogUtils;
using Vantrel::Core::TMsgDlgType;

// Builds the DIRF filter dialog in Qt and carries its state between the widgets and the presenter.
// A handler reads the widgets with Campos, lets the presenter change that copy, and writes it back
// with Aplicar. The year has two forms, plain digits while it is edited and a grouped number
// otherwise, and Campos always reduces it to digits. The event filter takes Enter away from both
// edits, while a binder, replaceable through the constructor, ties the taker edit to its lookup.
// ImprimirDIRFDoMenu runs the dialog and prints once it is accepted.
void VincularTomadorDIRF(Platform::Widgets::TButtonEdit* AEdit, QLabel* ALabel) {
    ButtonEditManager().RegistrarButtonEdit<Zuv::Model::TTomador, Zuv::Ui::Registers::TFCadTomadores>(
        AEdit, false,
        [ALabel](std::string& ATitulo, std::string& AMensagem, TModo&, std::string& ASqlWhere,
                 QLabel*& ALabelOut, std::string&, std::string& ADescricao) {
            ATitulo = TImprimirDIRFPresenter::TituloBusca;
            AMensagem = TImprimirDIRFPresenter::TomadorNaoEncontrado;
            // The same filter restricts TomadorPublico, so the register search and the lookup by
            // id agree on which takers qualify. The label pointer is captured as it is, so the
            // label has to live as long as the binding can use it.
            ASqlWhere = TImprimirDIRFPresenter::FiltroTomador;
            ALabelOut = ALabel;
            ADescricao = "Nome";
        });
}

TFImprimirDIRF::TFImprimirDIRF(QWidget* AParent, std::optional<Platform::Rtl::TDateTime> AHoje,
                               TImprimirDIRFPresenter::TBuscaTomador ABusca, TVinculoTomadorDIRF AVinculo)
    : QDialog(AParent) {
    setObjectName(QStringLiteral("FImprimirDIRF"));
    setWindowTitle(QString::fromUtf8(TImprimirDIRFPresenter::Titulo));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The connection is resolved at each lookup, not when the dialog is built, so a caller that
    // passes its own search never needs the container here.
    if (!ABusca)
        ABusca = [](int AId) {
            return TomadorPublico(*Platform::Di::GlobalContainer().Resolve<Platform::Db::IDBConnection>(),
                                  AId);
        };
    FPresenter = std::make_unique<TImprimirDIRFPresenter>(std::move(ABusca));

    ed_ano = new QLineEdit(this);
    ed_ano->setObjectName(QStringLiteral("ed_ano"));
    // The validator limits typing to four digits, but setText is not held to it, which is how the
    // grouped "2.025" can be displayed.
    ed_ano->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), ed_ano));
    ckImprimirSomenteContribuintesComImpostoRetidoNaFonte = new QCheckBox(
        QStringLiteral("Imprimir somente contribuintes com imposto de renda retido na fonte"), this);
    ckImprimirSomenteContribuintesComImpostoRetidoNaFonte->setObjectName(
        QStringLiteral("ckImprimirSomenteContribuintesComImpostoRetidoNaFonte"));
    ckImprimirSomenteContribuintesComImpostoRetidoNaFonte->setChecked(true);
    grupoTomador = new QGroupBox(QStringLiteral("Tomador de Serviço"), this);
    grupoTomador->setObjectName(QStringLiteral("grupoTomador"));
    ed_tomador = new Platform::Widgets::TButtonEdit(grupoTomador);
    ed_tomador->setObjectName(QStringLiteral("ed_tomador"));
    ed_tomador->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,7}")), ed_tomador));
    ed_tomador->setToolTip(QString::fromUtf8(TImprimirDIRFPresenter::TituloBusca));
    lb_tomador = new QLabel(grupoTomador);
    lb_tomador->setObjectName(QStringLiteral("lb_tomador"));
    ckIncluirTodosOsTomadores =
        new QCheckBox(QStringLiteral("Incluir todos os tomadores de serviços"), grupoTomador);
    ckIncluirTodosOsTomadores->setObjectName(QStringLiteral("ckIncluirTodosOsTomadores"));
    ckIncluirTodosOsTomadores->setChecked(true);
    bt_ok = new QPushButton(QStringLiteral("OK"), this);
    bt_ok->setObjectName(QStringLiteral("bt_ok"));
    bt_cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    bt_cancelar->setObjectName(QStringLiteral("bt_cancelar"));

    auto* ano = new QHBoxLayout;
    ano->addWidget(new QLabel(QStringLiteral("Ano Calendário:"), this));
    ano->addWidget(ed_ano);
    ano->addStretch();
    auto* tomador = new QVBoxLayout(grupoTomador);
    auto* linha = new QHBoxLayout;
    linha->addWidget(ed_tomador);
    linha->addWidget(lb_tomador, 1);
    tomador->addLayout(linha);
    tomador->addWidget(ckIncluirTodosOsTomadores);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(bt_ok);
    botoes->addWidget(bt_cancelar);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(ano);
    layout->addWidget(ckImprimirSomenteContribuintesComImpostoRetidoNaFonte);
    layout->addWidget(grupoTomador);
    layout->addLayout(botoes);
    // A dialog of a single border: its size follows what it shows, the clerk cannot drag it (the window
    // manager takes no hint for that on Linux).
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The initial state is applied before the handlers below are connected, so filling the widgets
    // does not set off the tick handler. The boxes are already ticked by now, and Campos picks
    // that up, which makes the taker start out empty and disabled.
    RImprimirDIRFCampos campos = Campos();
    // A date passed by the caller takes the place of getDataCliente, which fixes the proposed year
    // whatever the current date is.
    FPresenter->AoMostrar(campos, AHoje ? *AHoje : Zuv::App::TFuncoes::getDataCliente());
    Aplicar(campos);

    // Campos leaves the focus target at its default, the year, and IncluirTodosMudou does not
    // change it, so a toggle also puts the focus on the year edit.
    connect(ckIncluirTodosOsTomadores, &QCheckBox::toggled, this, [this] {
        RImprimirDIRFCampos c = Campos();
        FPresenter->IncluirTodosMudou(c);
        Aplicar(c);
    });
    // Enter in the edits only moves the focus: the dialog must not take it as a press of its default button.
    ed_ano->installEventFilter(this);
    // Both edits share one filter, which tells them apart by the object it receives.
    ed_tomador->installEventFilter(this);
    // The binder looks the typed code up as it changes and when the edit is left, and its button opens the
    // takers' register in search mode.
    (AVinculo ? AVinculo : VincularTomadorDIRF)(ed_tomador, lb_tomador);
    // The year shows in its display format except while it is typed in.
    connect(ed_ano, &QLineEdit::editingFinished, this, [this] {
        ed_ano->setText(
            QString::fromStdString(TImprimirDIRFPresenter::AnoExibido(ed_ano->text().toStdString())));
    });
    connect(bt_ok, &QPushButton::clicked, this, [this] { bt_okClick(); });
    connect(bt_cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// The fields report the end of editing when the window closes, after this form's members are gone.
TFImprimirDIRF::~TFImprimirDIRF() {
    Zuv::Ui::DisconnectFormHandlers(this);
}

bool TFImprimirDIRF::eventFilter(QObject* AObject, QEvent* AEvent) {
    // A filter runs before the widget handles the event, so "2.025" is already "2025" when the
    // edit gains the focus, and that text satisfies the validator again. The event is not consumed
    // here; the edit still needs it.
    if (AEvent->type() == QEvent::FocusIn && AObject == ed_ano)
        ed_ano->setText(
            QString::fromStdString(TImprimirDIRFPresenter::AnoDigitado(ed_ano->text().toStdString())));
    if (AEvent->type() == QEvent::KeyPress && (AObject == ed_ano || AObject == ed_tomador)) {
        const int key = static_cast<QKeyEvent*>(AEvent)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            RImprimirDIRFCampos c = Campos();
            // The name is looked up now because the year's path and the taker's path both end on
            // OK. A disabled taker is skipped, so Enter there cannot raise a message.
            if (AObject == ed_tomador && ed_tomador->isEnabled()) {
                const std::string aviso = FPresenter->SairTomador(c);
                if (!aviso.empty()) {
                    // The changed copy is not applied on this path, so the label is emptied
                    // directly. Returning without Aplicar keeps the typed id and leaves the focus
                    // where it was, ready for correction.
                    lb_tomador->clear();
                    TDialogUtils::ShowMessage(aviso, TMsgDlgType::mtWarning);
                    return true;
                }
            }
            // Campos does not record which edit has the focus, so it is set from the sender. Enter
            // then turns either value into bt_ok.
            c.Foco = AObject == ed_ano ? TCampoImprimirDIRF::ed_ano : TCampoImprimirDIRF::ed_tomador;
            FPresenter->Enter(c);
            Aplicar(c);
            // Consuming the key keeps the edit and the dialog from acting on it as well.
            return true;
        }
    }
    return QDialog::eventFilter(AObject, AEvent);
}

// Takes a snapshot of the widgets. The year is stripped to digits because Numero would reject a
// displayed "2.025". The focus is not read and stays at the record's default, so a caller that
// wants another target must set it before Aplicar.
RImprimirDIRFCampos TFImprimirDIRF::Campos() const {
    RImprimirDIRFCampos c;
    c.Ano = TImprimirDIRFPresenter::AnoDigitado(ed_ano->text().toStdString());
    c.SomenteComIR = ckImprimirSomenteContribuintesComImpostoRetidoNaFonte->isChecked();
    c.IncluirTodos = ckIncluirTodosOsTomadores->isChecked();
    c.Tomador = ed_tomador->text().toStdString();
    c.NomeTomador = lb_tomador->text().toStdString();
    c.TomadorHabilitado = ed_tomador->isEnabled();
    return c;
}

void TFImprimirDIRF::Aplicar(const RImprimirDIRFCampos& ACampos) {
    // If the year edit already has the focus, setFocus brings no new FocusIn event to strip the
    // separator, so the plain digits are written here. For any other target the grouped form is
    // written.
    ed_ano->setText(QString::fromStdString(ACampos.Foco == TCampoImprimirDIRF::ed_ano
                                               ? ACampos.Ano
                                               : TImprimirDIRFPresenter::AnoExibido(ACampos.Ano)));
    ed_tomador->setText(QString::fromStdString(ACampos.Tomador));
    // Written after the edit, so the name in the record replaces whatever a change of the taker
    // text may have put in the label.
    lb_tomador->setText(QString::fromStdString(ACampos.NomeTomador));
    // Enabling comes before the focus is moved, because a disabled widget cannot take it.
    ed_tomador->setEnabled(ACampos.TomadorHabilitado);
    lb_tomador->setEnabled(ACampos.TomadorHabilitado);
    switch (ACampos.Foco) {
    case TCampoImprimirDIRF::ed_ano:
        ed_ano->setFocus();
        break;
    case TCampoImprimirDIRF::ed_tomador:
        ed_tomador->setFocus();
        break;
    case TCampoImprimirDIRF::bt_ok:
        bt_ok->setFocus();
        break;
    }
}

void TFImprimirDIRF::bt_okClick() {
    RImprimirDIRFCampos c = Campos();
    const std::string aviso = FPresenter->Ok(c);
    if (!aviso.empty()) {
        TDialogUtils::ShowMessage(aviso, TMsgDlgType::mtInformation);
        // The record now targets the year, so this puts the cursor back there with the digits
        // ready to edit. The dialog stays open.
        Aplicar(c);
        return;
    }
    accept();
}

// The dialog is still alive after exec returns, only hidden, so its widgets can be read for the
// answers. Cancelling, or closing the window, prints nothing.
void ImprimirDIRFDoMenu(QWidget* AParent) {
    TFImprimirDIRF dialogo(AParent);
    if (dialogo.exec() == QDialog::Accepted)
        TImprimirDIRFPresenter::Imprimir(dialogo.Campos());
}

} // namespace Zuv::Ui::Reports

#include "moc_UFImprimirDIRF.cpp"
