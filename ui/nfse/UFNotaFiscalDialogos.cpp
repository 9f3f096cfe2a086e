// The service invoices' small modal dialogs.
#include "UFNotaFiscalDialogos.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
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
#include "Platform.Widgets.Controls.h"
#include "UFCadContribuintes.h"
#include "UFCadTomadores.h"
#include "Vantrel.UI.ButtonEdit.Manager.h"
#include "Vantrel.UI.Campos.h"
#include "Vantrel.Utils.Dialog.h"
#include "uQtDesktopShell.h"

namespace Zuv::Ui::Nfse {

namespace {

// A fixed list of "letter - meaning" items, shown whole ("S - Sim"); the letter is its value, and typing it
// chooses its item.
QComboBox* ListaLetras(QWidget* APai, const char* ANome, std::initializer_list<const char*> AItens) {
    return Zuv::Ui::NovaEscolha(APai, QString::fromLatin1(ANome), AItens);
}

// The chosen item's letter ("" none).
std::string Texto(const QComboBox* AC) {
    return Zuv::Ui::CodigoEscolhido(AC);
}
void SetTexto(QComboBox* AC, const std::string& AT) {
    Zuv::Ui::EscolherCodigo(AC, AT);
}

// The edit belongs to APai through Qt's parent link, so the dialogs keep a plain pointer and
// delete nothing.
Platform::Widgets::TMaskEdit* EditData(QWidget* APai, const char* ANome) {
    auto* e = new Platform::Widgets::TMaskEdit(Platform::Widgets::TMaskKind::mkData, APai);
    e->setObjectName(QString::fromLatin1(ANome));
    return e;
}

// "OK" and "Cancelar" at the right of a period dialog; "Cancelar" closes it without a report.
QHBoxLayout* BotoesPeriodo(QDialog* ADialogo, QPushButton*& AOk, QPushButton*& ACancelar) {
    // Both buttons go back through the reference parameters into the dialog's own members. OK is
    // left unconnected here: each dialog ties it to its presenter's check, since a plain accept
    // would close with dates nobody had read.
    AOk = new QPushButton(QStringLiteral("OK"), ADialogo);
    AOk->setObjectName(QStringLiteral("btOk"));
    ACancelar = new QPushButton(QStringLiteral("Cancelar"), ADialogo);
    ACancelar->setObjectName(QStringLiteral("btCancelar"));
    // Without auto-default, Enter cannot press Cancelar. OK keeps the auto-default a push button
    // has inside a dialog, so it is the one that answers Enter.
    ACancelar->setAutoDefault(false);
    QObject::connect(ACancelar, &QPushButton::clicked, ADialogo, &QDialog::reject);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(AOk);
    botoes->addWidget(ACancelar);
    return botoes;
}

// Takes both the main Enter and the keypad's. The type is tested first because the cast below is
// valid only for a key event, and the filters pass in every kind of event.
bool EhEnter(QEvent* AEvent) {
    if (AEvent->type() != QEvent::KeyPress)
        return false;
    const int k = static_cast<QKeyEvent*>(AEvent)->key();
    return k == Qt::Key_Return || k == Qt::Key_Enter;
}

} // namespace

// ---- "Opções de Impressão" ----

TFImprimirNotaFiscal::TFImprimirNotaFiscal(const ROpcoesEmissaoNota& APresets, QWidget* AParent)
    : QDialog(AParent), FPresenter(std::make_unique<TImprimirNotaFiscalPresenter>(APresets)),
      FOpcoes(APresets) {
    // The presenter and FOpcoes both start from the same presets. The presenter's copy is worked
    // on while the dialog is open; FOpcoes changes only when the issue is confirmed.
    setObjectName(QStringLiteral("FImprimirNotaFiscal"));
    setWindowTitle(QStringLiteral("Opções de Impressão"));
    auto* grupo = new QGroupBox(QStringLiteral("Imprimir"), this);
    auto* form = new QFormLayout(grupo);
    ed_nota = ListaLetras(grupo, "ed_nota", {"S - Sim", "N - Não"});
    ed_op = ListaLetras(grupo, "ed_op", {"S - Sim", "N - Não"});
    ed_dam = ListaLetras(grupo, "ed_dam", {"S - Sim", "N - Não"});
    ck_vias_dam = new QCheckBox(QStringLiteral("Vias do DAM em folhas separadas"), grupo);
    ck_vias_dam->setObjectName(QStringLiteral("ck_vias_dam"));
    ed_tipo_recibo = ListaLetras(grupo, "ed_tipo_recibo",
                                 {"B - Recibo no bruto", "L - Recibo no líquido",
                                  "S - Recibo no líquido com IR/INSS em DAM separado"});
    lbOp = new QLabel(QStringLiteral("Ordem de Pagamento:"), grupo);
    form->addRow(QStringLiteral("Nota Fiscal.......:"), ed_nota);
    form->addRow(lbOp, ed_op);
    form->addRow(QStringLiteral("DAM...............:"), ed_dam);
    form->addRow(QString(), ck_vias_dam);
    form->addRow(QStringLiteral("Recibo............:"), ed_tipo_recibo);
    btEmitir = new QPushButton(QStringLiteral("Emitir Nota Fiscal"), this);
    btEmitir->setObjectName(QStringLiteral("btEmitir"));
    btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btCancelar->setObjectName(QStringLiteral("btCancelar"));
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btEmitir);
    botoes->addWidget(btCancelar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grupo);
    layout->addLayout(botoes);
    // ed_dam is left out here: its value is settled by Mostrar at the first showing, and showEvent
    // writes it then.
    SetTexto(ed_nota, FPresenter->Nota);
    SetTexto(ed_op, FPresenter->Op);
    SetTexto(ed_tipo_recibo, FPresenter->TipoRecibo);
    ck_vias_dam->setChecked(FPresenter->ViasDam);
    // ed_tipo_recibo is not watched, so Enter there keeps Qt's own behaviour. eventFilter counts
    // on this: whatever is none of the three lists must be the check box.
    for (QWidget* w : {static_cast<QWidget*>(ed_nota), static_cast<QWidget*>(ed_op),
                       static_cast<QWidget*>(ed_dam), static_cast<QWidget*>(ck_vias_dam)})
        w->installEventFilter(this);
    connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(btEmitir, &QPushButton::clicked, this, [this] {
        // Disabled at once so a second click cannot collect the answers and accept again. Nothing
        // in this class enables it again, so one instance answers one issue.
        btEmitir->setEnabled(false);
        // The order matters: the boxes go to the presenter, the presenter builds the answers from
        // them, and only then does the dialog close, so that Opcoes() is ready when the caller
        // continues.
        LerControles();
        FOpcoes = FPresenter->Emitir();
        accept();
    });
}

TFImprimirNotaFiscal::~TFImprimirNotaFiscal() = default;

// Until the issue is confirmed this is still the caller's presets. After Cancelar it therefore
// looks like a valid answer, and the caller must go by the dialog's result.
ROpcoesEmissaoNota TFImprimirNotaFiscal::Opcoes() const {
    return FOpcoes;
}

// The one path from the widgets to the presenter. It has to run before any presenter rule is
// applied, or the rule would judge old values instead of what is on the screen.
void TFImprimirNotaFiscal::LerControles() {
    FPresenter->Nota = Texto(ed_nota);
    FPresenter->Op = Texto(ed_op);
    FPresenter->Dam = Texto(ed_dam);
    FPresenter->TipoRecibo = Texto(ed_tipo_recibo);
    FPresenter->ViasDam = ck_vias_dam->isChecked();
}

void TFImprimirNotaFiscal::showEvent(QShowEvent* AEvent) {
    QDialog::showEvent(AEvent);
    // Qt can send a show event more than once, for instance when a hidden dialog is shown again.
    // The flag keeps the defaults to the first showing, so they do not overwrite what the user has
    // chosen since.
    if (FMostrado)
        return;
    FMostrado = true;
    // A round trip: read the boxes, let Mostrar fill and adjust the values, write them back. The
    // check box is read but not written back, so it keeps the state the constructor gave it.
    LerControles();
    RunGuarded([this] { FPresenter->Mostrar(); });
    SetTexto(ed_nota, FPresenter->Nota);
    SetTexto(ed_op, FPresenter->Op);
    SetTexto(ed_dam, FPresenter->Dam);
    SetTexto(ed_tipo_recibo, FPresenter->TipoRecibo);
    // The label is greyed together with its list. For a taker that is not a public body, Op comes
    // back empty and OpHabilitado false, so the row shows no choice and accepts none.
    ed_op->setEnabled(FPresenter->OpHabilitado);
    lbOp->setEnabled(FPresenter->OpHabilitado);
    ed_nota->setFocus();
}

bool TFImprimirNotaFiscal::eventFilter(QObject* AObject, QEvent* AEvent) {
    if (!EhEnter(AEvent))
        return QDialog::eventFilter(AObject, AEvent);
    using C = TImprimirNotaFiscalPresenter::TCampo;
    // The sender is recognised by its pointer; the last branch stands for the check box, the only
    // other widget with this filter.
    const C atual = AObject == ed_nota  ? C::Nota
                    : AObject == ed_op  ? C::Op
                    : AObject == ed_dam ? C::Dam
                                        : C::Vias;
    // The presenter, not the tab order, chooses the next field. Its answer Emitir has no case of
    // its own and lands on the button through the default.
    switch (FPresenter->Proximo(atual)) {
    case C::Op:
        ed_op->setFocus();
        break;
    case C::Dam:
        ed_dam->setFocus();
        break;
    case C::Vias:
        ck_vias_dam->setFocus();
        break;
    default:
        btEmitir->setFocus();
        break;
    }
    // The key is consumed. Passed on, it could reach QDialog, which presses its default button,
    // and moving between fields would end up issuing the invoice.
    return true;
}

// ---- issued invoices by taker or provider ----

TFEscolherPeriodoNotasEmitidas::TFEscolherPeriodoNotasEmitidas(TQuebraRelatorio AQuebra, QWidget* AParent)
    : QDialog(AParent), FPresenter(AQuebra) {
    setObjectName(QStringLiteral("FEscolherPeriodoNotasEmitidas"));
    setWindowTitle(QStringLiteral("Escolha o Período"));
    ed_data1 = EditData(this, "ed_data1");
    ed_data2 = EditData(this, "ed_data2");
    // The presenter received the break in the initialiser list, so the caption here and the
    // lookup's texts below already speak of the right kind of person.
    gbQuebra = new QGroupBox(QString::fromStdString(FPresenter.TituloGrupo()), this);
    ed_quebra = new Platform::Widgets::TButtonEdit(gbQuebra);
    ed_quebra->setObjectName(QStringLiteral("ed_quebra"));
    // Digits only, seven at most: the largest code, 9999999, fits an int with room to spare. Zero
    // digits are also accepted, which leaves the field optional.
    ed_quebra->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,7}")), ed_quebra));
    lb_quebra = new QLabel(gbQuebra);
    lb_quebra->setObjectName(QStringLiteral("lb_quebra"));
    auto* linha = new QHBoxLayout(gbQuebra);
    linha->addWidget(ed_quebra);
    linha->addWidget(lb_quebra, 1);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Período Inicial:"), ed_data1);
    form->addRow(QStringLiteral("Período Final..:"), ed_data2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(gbQuebra);
    layout->addLayout(BotoesPeriodo(this, btOk, btCancelar));
    for (QWidget* w :
         {static_cast<QWidget*>(ed_data1), static_cast<QWidget*>(ed_data2), static_cast<QWidget*>(ed_quebra)})
        w->installEventFilter(this);
    // The person's name beside the code and the not-found message when the field is left come from the lookup
    // binder, which also opens the register's search window.
    const std::string titulo = FPresenter.TituloBusca(), mensagem = FPresenter.MensagemNaoEncontrado();
    // The entity and the register window are template arguments, fixed at compile time, so the
    // break chosen at run time needs one call for each. Everything else in the two calls is the
    // same and must be kept in step.
    RunGuarded([&] {
        if (AQuebra == TQuebraRelatorio::qrTomador)
            Zuv::Ui::ButtonEditManager()
                .RegistrarButtonEdit<Zuv::Model::TTomador, Zuv::Ui::Registers::TFCadTomadores>(
                    ed_quebra, lb_quebra, "Nome", titulo, mensagem, Zuv::Ui::ModoPadraoLookup, true);
        else
            Zuv::Ui::ButtonEditManager()
                .RegistrarButtonEdit<Zuv::Model::TContribuinte, Zuv::Ui::Registers::TFCadContribuintes>(
                    ed_quebra, lb_quebra, "Nome", titulo, mensagem, Zuv::Ui::ModoPadraoLookup, true);
    });
    // Confirmar leaves the period in the presenter, already in order, for the caller to read
    // through Presenter(). Only the dates are checked here: the code in ed_quebra is not passed. A
    // refusal keeps the dialog open.
    connect(btOk, &QPushButton::clicked, this, [this] {
        TCampoPeriodo foco = TCampoPeriodo::Nenhum;
        if (FPresenter.Confirmar(ed_data1->text().toStdString(), ed_data2->text().toStdString(), &foco))
            accept();
        else
            ed_data1->setFocus();
    });
    ed_data1->setFocus();
}

// The child widgets are deleted by the base class destructor, which runs after this body, so
// ed_quebra still exists here. Its handlers must go now, because a change or loss of focus during
// that deletion could call them when the label is already gone.
TFEscolherPeriodoNotasEmitidas::~TFEscolherPeriodoNotasEmitidas() {
    // The lookup closing with the dialog reports nothing any more.
    ed_quebra->OnButtonClick = nullptr;
    ed_quebra->OnChange = nullptr;
    ed_quebra->OnExit = nullptr;
}

bool TFEscolherPeriodoNotasEmitidas::eventFilter(QObject* AObject, QEvent* AEvent) {
    // F8 in the lookup acts as its button.
    if (AObject == ed_quebra && AEvent->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(AEvent)->key() == Qt::Key_F8) {
        // Handled before the Enter test, which would hand F8 to the base class as an ordinary key.
        ed_quebra->ClickButton();
        return true;
    }
    // An impossible date brings the focus back to its edit. The event is not consumed: it fails
    // the Enter test below and goes on to the base class, so the edit still gets its own focus
    // handling.
    if (AEvent->type() == QEvent::FocusOut && (AObject == ed_data1 || AObject == ed_data2)) {
        auto* edit = static_cast<QLineEdit*>(AObject);
        if (!FPresenter.ValidarData(edit->text().toStdString()))
            edit->setFocus();
    }
    if (!EhEnter(AEvent))
        return QDialog::eventFilter(AObject, AEvent);
    // Enter walks from the first date to the second, then the code, then OK. Leaving the code only
    // focuses OK, so a further Enter is needed to confirm.
    if (AObject == ed_data1)
        ed_data2->setFocus();
    else if (AObject == ed_data2)
        ed_quebra->setFocus();
    else
        btOk->setFocus();
    return true;
}

// ---- issued invoices by value ----

TFEscolherPeriodoValorNotasEmitidas::TFEscolherPeriodoValorNotasEmitidas(QWidget* AParent)
    : QDialog(AParent) {
    setObjectName(QStringLiteral("FEscolherPeriodoValorNotasEmitidas"));
    setWindowTitle(QStringLiteral("Escolha o Período"));
    ed_data1 = EditData(this, "ed_data1");
    ed_data2 = EditData(this, "ed_data2");
    auto* grupo = new QGroupBox(QStringLiteral("Valor da Nota"), this);
    cb_operador = new QComboBox(grupo);
    cb_operador->setObjectName(QStringLiteral("cb_operador"));
    // The operators of the list only: nothing typed reaches the report.
    for (const auto& [op, texto] : TEscolherPeriodoValorNotasEmitidasPresenter::Operadores())
        cb_operador->addItem(QString::fromStdString(texto), QString::fromStdString(op));
    // Adding the first item to an empty combo box selects it, so the choice is cleared to make the
    // user pick one. With no choice currentData() is empty, and so is the operator given to
    // Confirmar.
    cb_operador->setCurrentIndex(-1);
    ed_valor = new QLineEdit(grupo);
    ed_valor->setObjectName(QStringLiteral("ed_valor"));
    // Up to 15 digits or points, then optionally a comma and two decimals: "1.234,56" can be
    // typed, a third decimal cannot. Only the characters are limited; "1..2" also passes here, and
    // reading the amount is left to Confirmar.
    ed_valor->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9.]{0,15}(,[0-9]{0,2})?")), ed_valor));
    auto* gform = new QFormLayout(grupo);
    gform->addRow(QStringLiteral("Operador:"), cb_operador);
    gform->addRow(QStringLiteral("Valor...:"), ed_valor);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Período Inicial:"), ed_data1);
    form->addRow(QStringLiteral("Período Final..:"), ed_data2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(grupo);
    layout->addLayout(BotoesPeriodo(this, btOk, btCancelar));
    // Only the date edits are watched. The filter below relies on it, casting the sender of any
    // focus loss to a line edit; a combo box added here would break that cast.
    for (QWidget* w : {static_cast<QWidget*>(ed_data1), static_cast<QWidget*>(ed_data2)})
        w->installEventFilter(this);
    connect(btOk, &QPushButton::clicked, this, [this] {
        TCampoPeriodo foco = TCampoPeriodo::Nenhum;
        // The operator travels as the item's data, not as its caption, so the captions can be
        // reworded without touching the report.
        if (FPresenter.Confirmar(ed_data1->text().toStdString(), ed_data2->text().toStdString(),
                                 cb_operador->currentData().toString().toStdString(),
                                 ed_valor->text().toStdString(), &foco)) {
            accept();
            return;
        }
        // foco names the field that was refused. The operator and the value get the focus
        // themselves; every other answer goes back to the first date.
        if (foco == TCampoPeriodo::Operador)
            cb_operador->setFocus();
        else if (foco == TCampoPeriodo::Valor)
            ed_valor->setFocus();
        else
            ed_data1->setFocus();
    });
    ed_data1->setFocus();
}

bool TFEscolherPeriodoValorNotasEmitidas::eventFilter(QObject* AObject, QEvent* AEvent) {
    if (AEvent->type() == QEvent::FocusOut) {
        auto* edit = static_cast<QLineEdit*>(AObject);
        if (!FPresenter.ValidarData(edit->text().toStdString()))
            edit->setFocus();
    }
    if (!EhEnter(AEvent))
        return QDialog::eventFilter(AObject, AEvent);
    // Enter is guided only as far as the operator. After that the keys are Qt's: in ed_valor,
    // Enter reaches the dialog and presses its default button.
    if (AObject == ed_data1)
        ed_data2->setFocus();
    else
        cb_operador->setFocus();
    return true;
}

} // namespace Zuv::Ui::Nfse

#include "moc_UFNotaFiscalDialogos.cpp"
