// The dialog of one kind of the ITBI declaration's other parties over TCadItbiContribuintesModelo.
#include "UFCadITBIContribuintes.h"
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>
#include "Common.ValidationUtils.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Widgets.ColumnWidths.h"
#include "Platform.Widgets.Controls.h"
#include "Vantrel.UI.Base.h"
#include "Vantrel.UI.Campos.h"
#include "Vantrel.UI.Texto.h"
#include "Vantrel.Utils.Dialog.h"
#include "Zuv.Ui.Documents.Campos.h"

namespace Zuv::Ui::Documents {

using Vantrel::Core::TDialogUtils;
using Vantrel::Core::TMsgDlgType;

// Lets the user browse, add, edit and delete the rows of one kind of other party, held in FModelo,
// with the grid and the edit fields as two views of the same rows. Buttons and keys lead to the
// same methods, which change the model and then call Mostrar to rebuild the grid, the fields and
// the enabled state from it. The model's Inserindo and Editando flags split the dialog into
// browsing and editing, and Atual is the row both views show. Typed values stay in the fields
// until Salvar has checked them and the user has confirmed.
TFCadITBIContribuintes::TFCadITBIContribuintes(const std::string& ATipo, QWidget* AParent)
    : QDialog(AParent), FModelo(std::make_unique<Zuv::Documents::TCadItbiContribuintesModelo>(ATipo)) {
    setObjectName(QStringLiteral("FCadITBIContribuintes"));
    setWindowTitle(Q(FModelo->Titulo()));
    ed_tipo_pessoa =
        Zuv::Ui::NovaEscolha(this, QStringLiteral("ed_tipo_pessoa"), {"F - Física", "J - Jurídica"});
    lb_cpf_cnpj = new QLabel(QStringLiteral("CPF/CNPJ:"), this);
    ed_cpf_cnpj = new QLineEdit(this);
    // Salvar finds the field to focus by object name, so the names set here have to match the ones
    // the model gives in Foco.
    ed_cpf_cnpj->setObjectName(QStringLiteral("ed_cpf_cnpj"));
    ed_nome = Zuv::Ui::NovoCampoMaiusculo(this, QStringLiteral("ed_nome"), 100);
    lb_valor_corretagem = new QLabel(QStringLiteral("Valor Pago ao Corretor:"), this);
    ed_valor_corretagem = new Platform::Widgets::TCurrencyEdit(this);
    ed_valor_corretagem->setObjectName(QStringLiteral("ed_valor_corretagem"));
    ed_valor_corretagem->SetDisplayFormat("R$ ,0.00");
    auto* campos = new QFormLayout;
    campos->addRow(QStringLiteral("Tipo de Pessoa:"), ed_tipo_pessoa);
    campos->addRow(lb_cpf_cnpj, ed_cpf_cnpj);
    campos->addRow(QStringLiteral("Nome:"), ed_nome);
    campos->addRow(lb_valor_corretagem, ed_valor_corretagem);
    viewContribuintes = new QTableWidget(0, 3, this);
    viewContribuintes->setObjectName(QStringLiteral("viewContribuintes"));
    viewContribuintes->setHorizontalHeaderLabels(
        {QStringLiteral("CPF / CNPJ"), QStringLiteral("NOME"), QStringLiteral("VALOR CORRETAGEM")});
    viewContribuintes->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    Platform::Widgets::ManterLargurasMinimas(*viewContribuintes);
    viewContribuintes->setSelectionBehavior(QAbstractItemView::SelectRows);
    viewContribuintes->setSelectionMode(QAbstractItemView::SingleSelection);
    viewContribuintes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto botao = [this](const char* texto) { return new QPushButton(QString::fromUtf8(texto), this); };
    btNovo = botao("Novo [INS]");
    btEditar = botao("Editar [F2]");
    btCancelar = botao("Cancelar [ESC]");
    btSalvar = botao("Salvar [F4]");
    btSair = botao("Sair [ESC]");
    btDeletar = botao("Deletar [DEL]");
    auto* botoes = new QHBoxLayout;
    for (QPushButton* b : {btNovo, btEditar, btCancelar, btSalvar, btDeletar, btSair})
        botoes->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(campos);
    layout->addWidget(viewContribuintes, 1);
    layout->addLayout(botoes);

    // Only kind "C" has an amount paid. The field and column 2 are hidden for the others, and
    // MostrarAtual and the Enter walk test the same letter.
    const bool corretor = FModelo->Tipo() == "C";
    lb_valor_corretagem->setVisible(corretor);
    ed_valor_corretagem->setVisible(corretor);
    viewContribuintes->setColumnHidden(2, !corretor);

    // Enter walks the fields; only a key a button names presses it.
    for (QPushButton* b : {btNovo, btEditar, btCancelar, btSalvar, btSair, btDeletar})
        b->setAutoDefault(false);
    // The filter sees keys before the control does, which is what lets Enter and the shortcut keys
    // work from the fields, the grid and the buttons alike.
    for (QWidget* w : std::initializer_list<QWidget*>{ed_tipo_pessoa, ed_cpf_cnpj, ed_nome,
                                                      ed_valor_corretagem, viewContribuintes, btNovo,
                                                      btEditar, btCancelar, btSalvar, btSair, btDeletar})
        w->installEventFilter(this);
    connect(btNovo, &QPushButton::clicked, this, [this] { Novo(); });
    connect(btEditar, &QPushButton::clicked, this, [this] { Editar(); });
    connect(btCancelar, &QPushButton::clicked, this, [this] { Cancelar(); });
    connect(btSalvar, &QPushButton::clicked, this, [this] { Salvar(); });
    connect(btDeletar, &QPushButton::clicked, this, [this] { Deletar(); });
    // close() goes through closeEvent, which cancels what is pending in the model.
    connect(btSair, &QPushButton::clicked, this, [this] { close(); });
    connect(ed_tipo_pessoa, &QComboBox::currentIndexChanged, this, [this] { TipoPessoaAlterado(); });
    // While a row is inserted or edited, moving in the grid changes neither Atual nor the fields,
    // or the typed values would be replaced by another row's.
    connect(viewContribuintes, &QTableWidget::currentCellChanged, this, [this](int ALinha) {
        if (FModelo->Inserindo || FModelo->Editando)
            return;
        FModelo->Atual = ALinha;
        MostrarAtual();
    });
    // The number is checked when its field is left. The check is skipped when the field is
    // disabled and when the focus went to Cancelar, so that a wrong number does not stop the user
    // from giving up the edit.
    connect(ed_cpf_cnpj, &QLineEdit::editingFinished, this, [this] {
        if (!ed_cpf_cnpj->isEnabled() || btCancelar->hasFocus())
            return;
        if (auto erro = Zuv::Documents::TCadItbiContribuintesModelo::ValidarDocumento(
                Zuv::Ui::CodigoEscolhido(ed_tipo_pessoa), Digitos())) {
            TDialogUtils::ShowMessage(*erro, TMsgDlgType::mtError);
            ed_cpf_cnpj->setFocus();
        }
    });
    ItensInteiros(*this);
    // Sets the first enabled state of buttons and fields. A caller that adds rows to the model
    // afterwards has to call Mostrar again to see them.
    Mostrar();
}

// The fields report the end of editing when the window closes, after this form's members are gone.
TFCadITBIContribuintes::~TFCadITBIContribuintes() {
    Zuv::Ui::DisconnectFormHandlers(this);
}

// Drops the mask's dots, slash and dash, so the model gets bare digits: "123.456.789-09" gives
// "12345678909", and a mask with nothing typed gives an empty string.
std::string TFCadITBIContribuintes::Digitos() const {
    std::string digitos;
    for (QChar c : ed_cpf_cnpj->text())
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digitos += static_cast<char>(c.toLatin1());
    return digitos;
}

// Runs on each change of the kind, by the user or by MostrarAtual. The number is cleared first
// because the digits of one kind do not fit the other's mask: 11 places for "F", 14 for "J". With
// no kind chosen the mask is taken off.
void TFCadITBIContribuintes::TipoPessoaAlterado() {
    const std::string tipo = Zuv::Ui::CodigoEscolhido(ed_tipo_pessoa);
    ed_cpf_cnpj->clear();
    if (tipo == "F") {
        lb_cpf_cnpj->setText(QStringLiteral("CPF...:"));
        ed_cpf_cnpj->setInputMask(QStringLiteral("999.999.999-99;_"));
    } else if (tipo == "J") {
        lb_cpf_cnpj->setText(QStringLiteral("CNPJ..:"));
        ed_cpf_cnpj->setInputMask(QStringLiteral("99.999.999/9999-99;_"));
    } else {
        ed_cpf_cnpj->setInputMask(QString());
    }
}

// Rebuilds the whole grid from the model, then the fields and the enabled state. Call it after any
// change to the rows made outside the grid.
void TFCadITBIContribuintes::Mostrar() {
    const auto& linhas = FModelo->Linhas;
    // Changing the row count or the current cell would fire currentCellChanged and overwrite
    // FModelo->Atual halfway through the rebuild. As the signal is silent here, MostrarAtual is
    // called by hand below.
    viewContribuintes->blockSignals(true);
    viewContribuintes->setRowCount(static_cast<int>(linhas.size()));
    for (int r = 0; r < static_cast<int>(linhas.size()); ++r) {
        const auto& l = linhas[static_cast<std::size_t>(r)];
        // The length alone decides the format: 14 digits are shown as a CNPJ, any other length
        // goes through the CPF format.
        const std::string documento = l.CpfCnpj.size() == 14 ? Zof::TDocumentsUtils::FormatCnpj(l.CpfCnpj)
                                                             : Zof::TDocumentsUtils::FormatCpf(l.CpfCnpj);
        viewContribuintes->setItem(r, 0, new QTableWidgetItem(Q(documento)));
        viewContribuintes->setItem(r, 1, new QTableWidgetItem(Q(l.Nome)));
        // A row without an amount gets an empty cell, which keeps it apart from a row whose amount
        // is zero.
        viewContribuintes->setItem(
            r, 2,
            new QTableWidgetItem(l.ValorPago ? Q(Platform::Rtl::FormatFloat("#,0.00", *l.ValorPago))
                                             : QString()));
    }
    // With rows present and none current, the first one becomes current. With no rows Atual stays
    // negative, and MostrarAtual leaves the fields blank.
    if (FModelo->Atual < 0 && !linhas.empty())
        FModelo->Atual = 0;
    if (FModelo->Atual >= 0)
        viewContribuintes->setCurrentCell(FModelo->Atual, 0);
    viewContribuintes->blockSignals(false);
    MostrarAtual();
    MostrarEstado();
}

// Copies the current row into the fields. They are emptied first, so an early return for a missing
// row or one without a number leaves nothing of the row shown before.
void TFCadITBIContribuintes::MostrarAtual() {
    // Going back to no choice also makes the choice below a real change of index, even when two
    // rows in a run have the same kind, so the mask is set again each time.
    ed_tipo_pessoa->setCurrentIndex(-1);
    ed_cpf_cnpj->clear();
    ed_nome->clear();
    ed_valor_corretagem->clear();
    const int atual = FModelo->Atual;
    if (atual < 0 || atual >= static_cast<int>(FModelo->Linhas.size()))
        return;
    const auto& l = FModelo->Linhas[static_cast<std::size_t>(atual)];
    if (l.CpfCnpj.empty())
        return;
    // The kind goes in before the number: choosing it runs TipoPessoaAlterado, which clears the
    // number field and sets its mask. In the reverse order the number would be lost.
    Zuv::Ui::EscolherCodigo(ed_tipo_pessoa,
                            Zuv::Documents::TCadItbiContribuintesModelo::TipoPessoa(l.CpfCnpj));
    ed_cpf_cnpj->setText(Q(l.CpfCnpj));
    ed_nome->setText(Q(l.Nome));
    if (FModelo->Tipo() == "C" && l.ValorPago)
        ed_valor_corretagem->SetValue(*l.ValorPago);
}

// Browsing and editing enable opposite sets of controls. The shortcut keys and Escape obey the
// same enabled flags, so this is also what keeps F2 or DEL from acting in the middle of an edit.
void TFCadITBIContribuintes::MostrarEstado() {
    const bool editando = FModelo->Inserindo || FModelo->Editando;
    for (QPushButton* b : {btNovo, btEditar, btDeletar, btSair})
        b->setEnabled(!editando);
    for (QPushButton* b : {btCancelar, btSalvar})
        b->setEnabled(editando);
    for (QWidget* w :
         std::initializer_list<QWidget*>{ed_tipo_pessoa, ed_cpf_cnpj, ed_nome, ed_valor_corretagem})
        w->setEnabled(editando);
}

void TFCadITBIContribuintes::Novo() {
    FModelo->Novo();
    Mostrar();
    MostrarEstado();
    // The kind comes first because eventFilter turns the focus away from the number while no kind
    // is chosen.
    ed_tipo_pessoa->setFocus();
}

// When the model refuses, the dialog stays in browsing. The fields need no reload, since they
// already show the current row.
void TFCadITBIContribuintes::Editar() {
    if (!FModelo->Editar())
        return;
    MostrarEstado();
    ed_tipo_pessoa->setFocus();
}

void TFCadITBIContribuintes::Salvar() {
    std::optional<Platform::Rtl::TDecimal> valor;
    // An empty, malformed or negative amount is passed on as no value at all, while zero is passed
    // as zero.
    if (!ed_valor_corretagem->text().trimmed().isEmpty() &&
        ed_valor_corretagem->ValidationError().isEmpty() &&
        !(ed_valor_corretagem->Value() < Platform::Rtl::TDecimal(0)))
        valor = ed_valor_corretagem->Value();
    const std::string tipo = Zuv::Ui::CodigoEscolhido(ed_tipo_pessoa);
    const std::string nome = ed_nome->text().trimmed().toStdString();
    // The checks first, then the question, then the row.
    Zuv::Documents::TCadItbiContribuintesModelo prova(FModelo->Tipo());
    // A throwaway model of the same kind takes the values first, so a refusal or a "no" to the
    // question leaves the real rows and the editing state untouched.
    prova.Novo();
    if (auto recusa = prova.Salvar(tipo, Digitos(), nome, valor)) {
        // The icon follows the message text: one containing "inválido" is shown as an error, any
        // other as information. Rewording the model's messages can therefore change the icon.
        TDialogUtils::ShowMessage(recusa->Mensagem, recusa->Mensagem.find("inválido") != std::string::npos
                                                        ? TMsgDlgType::mtError
                                                        : TMsgDlgType::mtInformation);
        if (auto* w = findChild<QWidget*>(Q(recusa->Foco)))
            w->setFocus();
        return;
    }
    // Answering no leaves the dialog in editing with the typed values still in the fields.
    if (!TDialogUtils::Confirmation("Confirmação", "Salvar os dados?", Vantrel::Core::TDialogButton::bYes))
        return;
    FModelo->Salvar(tipo, Digitos(), nome, valor);
    Mostrar();
    viewContribuintes->setFocus();
}

// The typed values are dropped only after a yes; Mostrar then reloads the fields from the model's
// current row.
void TFCadITBIContribuintes::Cancelar() {
    const char* pergunta =
        FModelo->Inserindo ? "Cancelar a inserção de dados?" : "Cancelar a edição de dados?";
    if (!TDialogUtils::Confirmation("Confirmação", pergunta, Vantrel::Core::TDialogButton::bYes))
        return;
    FModelo->Cancelar();
    Mostrar();
    viewContribuintes->setFocus();
}

void TFCadITBIContribuintes::Deletar() {
    // With no rows there is nothing to ask about, so the question is skipped.
    if (FModelo->Linhas.empty())
        return;
    if (!TDialogUtils::Confirmation("Confirmação", "Deseja deletar o registro selecionado?",
                                    Vantrel::Core::TDialogButton::bYes))
        return;
    FModelo->Deletar();
    Mostrar();
}

// Unlike Cancelar, closing the window asks nothing.
void TFCadITBIContribuintes::closeEvent(QCloseEvent* AEvent) {
    // A new row not saved yet is not taken.
    FModelo->Cancelar();
    QDialog::closeEvent(AEvent);
}

void TFCadITBIContribuintes::showEvent(QShowEvent* AEvent) {
    QDialog::showEvent(AEvent);
    // The list is browsed first.
    if (!AEvent->spontaneous() && !FModelo->Inserindo && !FModelo->Editando)
        viewContribuintes->setFocus(Qt::OtherFocusReason);
}

// Returns false for a key without a button or with a disabled one, so the caller passes the key
// on. During an edit F2 finds btEditar disabled and does nothing here, while F4 presses btSalvar.
bool TFCadITBIContribuintes::TeclaDeBotao(int AKey, const QObject* AWatched) {
    QPushButton* botao = AKey == Qt::Key_Insert ? btNovo
                         : AKey == Qt::Key_F2   ? btEditar
                         : AKey == Qt::Key_F4   ? btSalvar
                         // Delete in a field deletes a character.
                         : AKey == Qt::Key_Delete && !qobject_cast<const QLineEdit*>(AWatched) ? btDeletar
                                                                                               : nullptr;
    if (!botao || !botao->isEnabled())
        return false;
    botao->click();
    return true;
}

bool TFCadITBIContribuintes::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AEvent->type() == QEvent::FocusIn && AWatched == ed_cpf_cnpj && ed_cpf_cnpj->isEnabled() &&
        Zuv::Ui::CodigoEscolhido(ed_tipo_pessoa).empty()) {
        // The number's mask and check follow the person's kind: that first.
        ed_tipo_pessoa->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (AEvent->type() != QEvent::KeyPress)
        return QDialog::eventFilter(AWatched, AEvent);
    const int key = static_cast<QKeyEvent*>(AEvent)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // The walk is kind, number, name, then the amount for a broker, then Salvar. For kinds "A"
        // and "T" Enter in the name goes straight to Salvar, as the amount is hidden.
        QWidget* proximo =
            AWatched == ed_tipo_pessoa ? static_cast<QWidget*>(ed_cpf_cnpj)
            : AWatched == ed_cpf_cnpj  ? static_cast<QWidget*>(ed_nome)
            : AWatched == ed_nome
                ? (FModelo->Tipo() == "C" ? static_cast<QWidget*>(ed_valor_corretagem) : btSalvar)
            : AWatched == ed_valor_corretagem ? static_cast<QWidget*>(btSalvar)
                                              : nullptr;
        if (proximo) {
            proximo->setFocus(Qt::TabFocusReason);
            return true;
        }
        // A button takes Enter as its press.
        if (auto* botao = qobject_cast<QPushButton*>(AWatched)) {
            // Enter on a disabled button is still consumed, so it does not reach the dialog.
            if (botao->isEnabled())
                botao->click();
            return true;
        }
        return QDialog::eventFilter(AWatched, AEvent);
    }
    if (TeclaDeBotao(key, AWatched))
        return true;
    return QDialog::eventFilter(AWatched, AEvent);
}

// Escape cancels while editing and leaves while browsing, as only one of the two buttons is
// enabled at a time. It never reaches QDialog, whose own Escape would reject the dialog without
// Cancelar's question.
void TFCadITBIContribuintes::keyPressEvent(QKeyEvent* AEvent) {
    if (AEvent->key() == Qt::Key_Escape) {
        if (btCancelar->isEnabled())
            btCancelar->click();
        else if (btSair->isEnabled())
            btSair->click();
        return;
    }
    if (TeclaDeBotao(AEvent->key(), this))
        return;
    QDialog::keyPressEvent(AEvent);
}

} // namespace Zuv::Ui::Documents

#include "moc_UFCadITBIContribuintes.cpp"
