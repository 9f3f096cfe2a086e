// The listings' choice dialogs (period, competence, taxpayer, origins, regime) and the about box.
#include "UFEscolherPeriodo.h"

#include <memory>
#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include "Platform.Rtl.DateTime.h"
#include "Platform.Widgets.ButtonEdit.h"
#include "Platform.Widgets.Controls.h"
#include "UDialogUtils.h"
#include "UFEscolherPeriodo.Presenter.h"
#include "app/UFuncoes.h"
#include "Vantrel.UI.Base.Types.h"
#include "Vantrel.UI.Texto.h"
#include "uQtDesktopShell.h"

namespace Zuv::Ui {

using Vantrel::Core::TMsgDlgType;
using Zuv::App::TEscolhaPeriodo;

namespace {

// Builds the small dialogs that ask for report parameters, and the about box. EscolherValores
// picks the dialog for the requested kind, runs it modally and copies its result members into
// AValores once it was accepted. Each choice dialog has an Ok method that either warns and stays
// open or fills the result members and accepts. The dialogs with a taxpayer edit share
// GrupoContribuinte, whose lookup is wired by a function that must be registered through
// SetVinculoContribuinteEscolha before the dialog is constructed.
void Aviso(const std::string& AText) {
    Zuv::App::TDialogUtils::ShowMessage(AText, TMsgDlgType::mtWarning);
}

// Returns the row without adding it, so the caller places it in its own layout. OK comes back
// through AOk unconnected, because each dialog decides what it does; Cancel is tied to reject()
// here. With autoDefault off, Enter in an edit doesn't press either button, and dialogs that want
// Enter to move on connect returnPressed themselves.
QHBoxLayout* Botoes(QDialog* ADialog, QPushButton*& AOk, bool ACancelar) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    AOk = new QPushButton("OK", ADialog);
    AOk->setObjectName("btOk");
    AOk->setAutoDefault(false);
    row->addWidget(AOk);
    if (ACancelar) {
        auto* cancel = new QPushButton("Cancelar", ADialog);
        cancel->setObjectName("btCancelar");
        cancel->setAutoDefault(false);
        // A click takes no focus from the edits: a date being typed is not checked on the way out of a dialog
        // that is being cancelled.
        cancel->setFocusPolicy(Qt::NoFocus);
        QObject::connect(cancel, &QPushButton::clicked, ADialog, &QDialog::reject);
        row->addWidget(cancel);
    }
    return row;
}

// One binding for the whole program, made on the first call. It is returned by reference, so the
// setter and the dialogs work on the same object.
TVinculoContribuinteEscolha& VinculoContribuinte() {
    static TVinculoContribuinteEscolha vinculo;
    return vinculo;
}

// The group "Contribuinte": the taxpayer's code (digits only, at most 7) bound to the taxpayer lookup, and
// the name it finds beside it.
QGroupBox* GrupoContribuinte(QDialog* ADialog, Platform::Widgets::TButtonEdit*& AEdit, QLabel*& ANome) {
    auto* grupo = new QGroupBox("Contribuinte", ADialog);
    grupo->setObjectName("gbContribuinte");
    AEdit = new Platform::Widgets::TButtonEdit(grupo);
    AEdit->setObjectName("edContribuinte");
    AEdit->setMaxLength(7);
    // An empty text also matches this pattern, so whether a taxpayer is required is left to each
    // dialog's Ok().
    AEdit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,7}"), AEdit));
    AEdit->setMinimumWidth(AEdit->fontMetrics().horizontalAdvance("00000000") + 40);
    ANome = new QLabel(grupo);
    ANome->setObjectName("lbContribuinte");
    ANome->setMinimumWidth(ANome->fontMetrics().horizontalAdvance(QString(36, QChar('M'))));
    auto* linha = new QHBoxLayout(grupo);
    linha->addWidget(AEdit);
    linha->addWidget(ANome, 1);
    // Without a registered binding the edit remains a plain number field and the name label stays
    // blank.
    if (VinculoContribuinte()) {
        // The inner callback holds the label pointer by value, so it doesn't depend on this
        // function's locals or on the caller's reference should the binding keep it.
        QLabel* nome = ANome;
        RunGuarded([&] {
            VinculoContribuinte()(AEdit, [nome](std::string& ATitulo, std::string& AMensagem, TModo& AModo,
                                                std::string& ASqlWhere, QLabel*& ALabel,
                                                std::string& ARetorno, std::string& ADescricao) {
                ATitulo = "Escolha o Contribuinte";
                AMensagem = "Contribuinte não encontrado!";
                AModo = ModoPadraoLookup;
                ASqlWhere.clear();
                ALabel = nome;
                ARetorno.clear();
                ADescricao = "Nome";
            });
        });
    }
    return grupo;
}

// The lookup going with its dialog reports nothing any more.
void DesligarBusca(Platform::Widgets::TButtonEdit* AEdit) {
    if (!AEdit)
        return;
    // Called from the dialogs' destructors, while the edit still exists. The edit is deleted
    // later, with the other children, and a change or focus loss during that time must not run a
    // handler that reaches into a dialog already being torn down. The null test above serves the
    // period variants that have no taxpayer edit.
    AEdit->OnButtonClick = nullptr;
    AEdit->OnChange = nullptr;
    AEdit->OnExit = nullptr;
}

// The type is tested first because the cast to QKeyEvent holds for key events alone.
bool TeclaF8(QEvent* AEvent) {
    return AEvent->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(AEvent)->key() == Qt::Key_F8;
}

// Meant for constructors: setWindowFlags hides a window that is already visible.
void Fixo(QDialog* ADialog, const char* ATitle) {
    ADialog->setWindowTitle(ATitle);
    ADialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
}

} // namespace

// Affects dialogs constructed from now on; one that already exists keeps the wiring it got in its
// constructor.
void SetVinculoContribuinteEscolha(TVinculoContribuinteEscolha AVinculo) {
    VinculoContribuinte() = std::move(AVinculo);
}

// The variant decides which optional widgets are made. The methods below then test the pointers
// cbStatus, ckReceitas and edContribuinte instead of the variant, so a widget that isn't made here
// has to stay null.
TFEscolherPeriodo::TFEscolherPeriodo(TVariante AVariante, QWidget* AParent)
    : QDialog(AParent), FVariante(AVariante) {
    setObjectName("FEscolherPeriodo");
    Fixo(this, "Escolha o Período");
    auto* form = new QFormLayout(this);
    edInicial = new Platform::Widgets::TMaskEdit(Platform::Widgets::TMaskKind::mkData, this);
    edInicial->setObjectName("edInicial");
    edFinal = new Platform::Widgets::TMaskEdit(Platform::Widgets::TMaskKind::mkData, this);
    edFinal->setObjectName("edFinal");
    form->addRow("Período Inicial:", edInicial);
    form->addRow("Período Final..:", edFinal);
    if (AVariante == TVariante::StatusContribuinte) {
        cbStatus = new QComboBox(this);
        cbStatus->setObjectName("cbStatus");
        // Ok() passes on just the first letter, so "P - Pago" gives "P". The blank entry is
        // current at the start and gives an empty status, so the letter must stay first in each
        // text.
        cbStatus->addItems({"", "L - Lançado", "P - Pago", "C - Cancelado"});
        form->addRow("Situação.......:", cbStatus);
        form->addRow(GrupoContribuinte(this, edContribuinte, lbContribuinte));
    } else if (AVariante == TVariante::Receita) {
        ckReceitas = new QListWidget(this);
        ckReceitas->setObjectName("ckReceitas");
        // The text shown is also the value returned: Ok() copies the ticked texts into
        // list_receita unchanged, so rewording an entry changes what the caller receives.
        for (const char* origem : {"NOTA FISCAL", "ALVARÁ", "ITBI", "DAM/TAXAS", "HABITE-SE", "IPTU"}) {
            auto* item = new QListWidgetItem(origem, ckReceitas);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // The check box is drawn once an item has a check state; the flag alone doesn't show
            // it.
            item->setCheckState(Qt::Unchecked);
        }
        form->addRow(ckReceitas);
    }
    // Every variant can be left without printing, the taxpayer's too.
    form->addRow(Botoes(this, btOk, true));
    connect(btOk, &QPushButton::clicked, this, [this] { Ok(); });
    // Enter walks from the first date to the second, then to the taxpayer edit where there is one,
    // and last to OK. qOverload<> picks the setFocus without arguments, as there is also one that
    // takes a reason.
    connect(edInicial, &QLineEdit::returnPressed, edFinal, qOverload<>(&QWidget::setFocus));
    connect(edFinal, &QLineEdit::returnPressed, this, [this] {
        if (edContribuinte)
            edContribuinte->setFocus();
        else
            btOk->setFocus();
    });
    if (edContribuinte) {
        connect(edContribuinte, &QLineEdit::returnPressed, btOk, qOverload<>(&QWidget::setFocus));
        edContribuinte->installEventFilter(this);
    }
    // The filter on the date edits lets eventFilter see them lose the focus.
    edInicial->installEventFilter(this);
    edFinal->installEventFilter(this);
}

TFEscolherPeriodo::~TFEscolherPeriodo() {
    // This body runs before the base class deletes the child widgets, so the edit is still there
    // to be unhooked.
    DesligarBusca(edContribuinte);
}

// QLineEdit passes Enter on to its parent after returnPressed. It ends here, so that the key which
// moved the focus isn't also handled by QDialog as a press of the default button. Other keys keep
// their usual effect, such as Escape rejecting the dialog.
void TFEscolherPeriodo::keyPressEvent(QKeyEvent* AEvent) {
    if (AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(AEvent);
}

bool TFEscolherPeriodo::eventFilter(QObject* AObject, QEvent* AEvent) {
    // F8 does the same as a click on the edit's button. Returning true keeps the key from the edit
    // itself.
    if (edContribuinte && AObject == edContribuinte && TeclaF8(AEvent)) {
        edContribuinte->ClickButton();
        return true;
    }
    // A date edit left with what is no date keeps the focus; a blank one passes ("OK" asks for it).
    if (AEvent->type() == QEvent::FocusOut && (AObject == edInicial || AObject == edFinal) &&
        static_cast<QFocusEvent*>(AEvent)->reason() != Qt::ActiveWindowFocusReason &&
        static_cast<QFocusEvent*>(AEvent)->reason() != Qt::PopupFocusReason) {
        // Focus lost to another window or to a popup, such as a context menu, was ruled out above,
        // so no warning appears when the user just switches away. The cast holds because the
        // object was compared with the two date edits.
        auto* edit = static_cast<Platform::Widgets::TMaskEdit*>(AObject);
        Platform::Rtl::TDateTime data;
        const std::string texto = edit->text().toStdString();
        // The parsed value in data is dropped, since just the success matters here; Ok() works the
        // dates out again from the texts.
        if (!TEscolhaPeriodo::Vazia(texto) && !TEscolhaPeriodo::Data(texto, data)) {
            Aviso(TEscolhaPeriodo::AvisoData);
            edit->setFocus();
        }
    }
    return QDialog::eventFilter(AObject, AEvent);
}

bool TFEscolherPeriodo::Ok() {
    std::string inicial = edInicial->text().toStdString(), final_ = edFinal->text().toStdString();
    std::string letra = cbStatus ? cbStatus->currentText().left(1).toStdString() : std::string();
    std::string aviso;
    // Variants without the status box pass a null pointer in place of the letter. On failure the
    // dialog stays open, the edits keep their text and the focus goes to the first date, whichever
    // entry was refused.
    if (!TEscolhaPeriodo::Confirmar(inicial, final_, data1, data2, aviso, cbStatus ? &letra : nullptr)) {
        Aviso(aviso);
        edInicial->setFocus();
        return false;
    }
    // The texts are shown again as Confirmar left them, so the edits agree with the values that
    // were accepted.
    edInicial->setText(Q(inicial));
    edFinal->setText(Q(final_));
    status = letra;
    // The code is taken as text and may be blank here, unlike in TFRelatorioCadastroEconomico,
    // which insists on one.
    if (edContribuinte)
        contribuinte = edContribuinte->text().toStdString();
    if (ckReceitas) {
        // Cleared first so that a repeated Ok() doesn't add the same entries twice. The result
        // follows the order of the list and is empty when nothing is ticked.
        list_receita.clear();
        for (int i = 0; i < ckReceitas->count(); ++i)
            if (ckReceitas->item(i)->checkState() == Qt::Checked)
                list_receita.push_back(ckReceitas->item(i)->text().toStdString());
    }
    accept();
    return true;
}

TFEscolherCompetencia::TFEscolherCompetencia(QWidget* AParent) : QDialog(AParent) {
    setObjectName("FEscolherCompetencia");
    Fixo(this, "Digite a competência");
    auto* form = new QFormLayout(this);
    edCompetencia = new QLineEdit(this);
    edCompetencia->setObjectName("edCompetencia");
    // Two digits, a fixed slash and four digits, as in "03/2024", with "_" marking the open
    // places. text() includes the slash, so that is the form Competencia receives.
    edCompetencia->setInputMask("99/9999;_");
    edCompetencia->setText(Q(TEscolhaPeriodo::CompetenciaAtual(Platform::Rtl::Now())));
    // The proposed value is selected, so typing replaces it and OK takes it as it stands.
    edCompetencia->selectAll();
    form->addRow("Competência:", edCompetencia);
    form->addRow(Botoes(this, btOk, true));
    connect(btOk, &QPushButton::clicked, this, [this] { Ok(); });
}

bool TFEscolherCompetencia::Ok() {
    // The single text yields both data1 and data2, the same pair of results that the period dialog
    // gives. A refused text leaves the dialog open with the focus on the edit.
    if (!TEscolhaPeriodo::Competencia(edCompetencia->text().toStdString(), data1, data2)) {
        Aviso(TEscolhaPeriodo::AvisoCompetencia);
        edCompetencia->setFocus();
        return false;
    }
    accept();
    return true;
}

TFRelatorioContribuinte::TFRelatorioContribuinte(QWidget* AParent) : QDialog(AParent) {
    setObjectName("FRelatorioContribuinte");
    Fixo(this, "Escolha o Tipo de Regime");
    auto* form = new QFormLayout(this);
    cbSimples = new QComboBox(this);
    cbSimples->setObjectName("cbSimples");
    // The blank entry is current at the start and Ok() refuses it, so the user has to make a
    // choice. Of "S - Sim" just the "S" is returned.
    cbSimples->addItems({"", "S - Sim", "N - Não", "T - Todos"});
    form->addRow("Simples Nacional:", cbSimples);
    // A local pointer is enough, as the button is used nowhere else and the dialog owns it as its
    // parent.
    QPushButton* ok = nullptr;
    form->addRow(Botoes(this, ok, true));
    connect(ok, &QPushButton::clicked, this, [this] { Ok(); });
}

bool TFRelatorioContribuinte::Ok() {
    if (cbSimples->currentText().isEmpty()) {
        Aviso(TEscolhaPeriodo::AvisoEscolha);
        return false;
    }
    simples_nacional = cbSimples->currentText().left(1).toStdString();
    accept();
    return true;
}

TFRelatorioCadastroEconomico::TFRelatorioCadastroEconomico(QWidget* AParent) : QDialog(AParent) {
    setObjectName("FRelatorioCadastroEconomico");
    Fixo(this, "Escolha o Contribuinte");
    auto* form = new QFormLayout(this);
    form->addRow(GrupoContribuinte(this, edContribuinte, lbContribuinte));
    form->addRow(Botoes(this, btOk, true));
    connect(btOk, &QPushButton::clicked, this, [this] { Ok(); });
    connect(edContribuinte, &QLineEdit::returnPressed, btOk, qOverload<>(&QWidget::setFocus));
    // Lets eventFilter turn F8 in the edit into a click on its lookup button.
    edContribuinte->installEventFilter(this);
}

TFRelatorioCadastroEconomico::~TFRelatorioCadastroEconomico() {
    DesligarBusca(edContribuinte);
}

bool TFRelatorioCadastroEconomico::eventFilter(QObject* AObject, QEvent* AEvent) {
    if (AObject == edContribuinte && TeclaF8(AEvent)) {
        edContribuinte->ClickButton();
        return true;
    }
    return QDialog::eventFilter(AObject, AEvent);
}

bool TFRelatorioCadastroEconomico::Ok() {
    // toInt() would turn an empty text into 0, so it is refused first. What the validator lets the
    // user type is at most seven digits, and 9999999 fits an int.
    if (edContribuinte->text().isEmpty()) {
        Aviso(TEscolhaPeriodo::AvisoEscolha);
        return false;
    }
    contribuinte_id = edContribuinte->text().toInt();
    accept();
    return true;
}

TFSobre::TFSobre(QWidget* AParent) : QDialog(AParent) {
    setObjectName("FSobre");
    Fixo(this, "Sobre o Fenadral - ZUV12D");
    auto* layout = new QVBoxLayout(this);
    auto* produto = new QLabel("ZUV12D", this);
    produto->setStyleSheet("font-size: 28px; font-weight: bold;");
    lbSistema = new QLabel("Fenadral", this);
    lbSistema->setObjectName("lbSistema");
    // The version is fixed text; the build number is asked for when the box is constructed.
    lbVersao = new QLabel(
        "Versão 1.46.5 (build " + QString::number(Zuv::App::TFuncoesVersao::getBuildNumber()) + ")", this);
    lbVersao->setObjectName("lbVersao");
    layout->addWidget(produto);
    layout->addWidget(lbSistema);
    layout->addWidget(lbVersao);
    QPushButton* ok = nullptr;
    // The about box has nothing to cancel, so it gets just the OK button, which accepts without
    // any check.
    layout->addLayout(Botoes(this, ok, false));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

bool EscolherValores(Zuv::App::TDialogoEscolha ADialogo, Zuv::App::RValoresDialogo& AValores,
                     QWidget* AParent) {
    using Zuv::App::TDialogoEscolha;
    switch (ADialogo) {
    case TDialogoEscolha::Periodo:
    case TDialogoEscolha::PeriodoStatusContribuinte:
    case TDialogoEscolha::PeriodoReceita: {
        // The three period kinds share one base class, so the code that runs the dialog and copies
        // the results is written once. The pointer deletes the dialog on leaving this case,
        // instead of leaving it to AParent.
        std::unique_ptr<TFEscolherPeriodo> dialog;
        if (ADialogo == TDialogoEscolha::PeriodoReceita)
            dialog = std::make_unique<TFEscolherPeriodoReceita>(AParent);
        else if (ADialogo == TDialogoEscolha::PeriodoStatusContribuinte)
            dialog = std::make_unique<TFEscolherPeriodoStatusContribuinte>(AParent);
        else
            dialog = std::make_unique<TFEscolherPeriodo>(TFEscolherPeriodo::TVariante::Periodo, AParent);
        // A cancelled dialog returns before any copying, here and in the cases below, so AValores
        // keeps what the caller had in it.
        if (dialog->exec() != QDialog::Accepted)
            return false;
        AValores.data1 = dialog->data1;
        AValores.data2 = dialog->data2;
        // All five results are copied whatever the variant. Where there is no status box, Ok() has
        // set status to an empty text; contribuinte and list_receita are left alone by Ok() when
        // their widgets don't exist.
        AValores.contribuinte = dialog->contribuinte;
        AValores.status = dialog->status;
        AValores.list_receita = dialog->list_receita;
        return true;
    }
    case TDialogoEscolha::Competencia: {
        TFEscolherCompetencia dialog(AParent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        AValores.data1 = dialog.data1;
        AValores.data2 = dialog.data2;
        return true;
    }
    case TDialogoEscolha::RelatorioContribuinte: {
        TFRelatorioContribuinte dialog(AParent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // Just the field that belongs to this kind is written; the other members of AValores are
        // not reset.
        AValores.simples_nacional = dialog.simples_nacional;
        return true;
    }
    case TDialogoEscolha::RelatorioCadastroEconomico: {
        TFRelatorioCadastroEconomico dialog(AParent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        AValores.contribuinte_id = dialog.contribuinte_id;
        return true;
    }
    }
    // Reached for a kind that has no case above; the caller sees the same answer as for a
    // cancelled dialog.
    return false;
}

} // namespace Zuv::Ui

#include "moc_UFEscolherPeriodo.cpp"
