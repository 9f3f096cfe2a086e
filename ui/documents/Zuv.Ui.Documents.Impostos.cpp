// The revenue-line area of the document forms: the grid of up to five lines, its buttons and editor page.
#include "Zuv.Ui.Documents.Impostos.h"
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include "Entidades.Zuv.h"
#include "Platform.Report.Format.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Text.h"
#include "Platform.Widgets.ColumnWidths.h"
#include "Platform.Widgets.Controls.h"
#include "UFCadReceitas.h"
#include "Vantrel.UI.Texto.h"
#include "Vantrel.Utils.Dialog.h"
#include "Zuv.Ui.Documents.Buscas.h"
#include "Zuv.Ui.Documents.Campos.h"
#include "Zuv.Ui.Dam.EditorImposto.h"

namespace Zuv::Ui::Documents {

using Vantrel::Core::TDialogUtils;
using Vantrel::Core::TMsgDlgType;
using Zuv::Documents::RRevenueRefusal;

// Shows a document's revenue lines in a grid and edits them on a second page of the same stack,
// while the lines themselves stay in the TRevenueLines the panel refers to. The buttons trigger
// the menu's actions, and these call Adicionar, Editar or RemoverLinha. The first two open the
// editor page; Confirmar checks the entry, runs the form's hooks, writes the line and returns
// through Cancelar and Mostrar. The model's refusals go to Recusar, which shows the message and
// places the focus. The grid is only a copy, so Mostrar has to run after the lines change.
TPainelImpostos::TPainelImpostos(Zuv::Documents::TRevenueLines& ALinhas, QWidget* AParent,
                                 ROpcoesImpostos AOpcoes)
    : QGroupBox(QStringLiteral("Impostos"), AParent), FLinhas(ALinhas), FOpcoes(AOpcoes) {
    setObjectName(QStringLiteral("gbImpostos"));
    auto* layout = new QVBoxLayout(this);
    notebookImpostos = new QStackedWidget(this);
    notebookImpostos->setObjectName(QStringLiteral("notebookImpostos"));

    auto* paginaGrid = new QWidget;
    paginaGrid->setObjectName(QStringLiteral("pagina_grid"));
    auto* grid = new QVBoxLayout(paginaGrid);
    grid->setContentsMargins(0, 0, 0, 0);
    viewImpostos = new QTableWidget(0, 5, paginaGrid);
    viewImpostos->setObjectName(QStringLiteral("viewImpostos"));
    viewImpostos->setHorizontalHeaderLabels({QStringLiteral("CÓDIGO"), QStringLiteral("IMPOSTO / TAXA"),
                                             QStringLiteral("BASE CÁLCULO"), QStringLiteral("REFERÊNCIA"),
                                             QStringLiteral("VALOR")});
    viewImpostos->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    Platform::Widgets::ManterLargurasMinimas(*viewImpostos);
    viewImpostos->setSelectionBehavior(QAbstractItemView::SelectRows);
    viewImpostos->setSelectionMode(QAbstractItemView::SingleSelection);
    viewImpostos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The column is hidden, not left out: Mostrar fills all five either way, so column numbers
    // mean the same under both options.
    viewImpostos->setColumnHidden(0, !FOpcoes.ColunaCodigo);
    menuImpostos = new QMenu(viewImpostos);
    actAdicionarImposto = menuImpostos->addAction(QStringLiteral("Adicionar Novo Imposto/taxa"));
    actEditarImposto = menuImpostos->addAction(QStringLiteral("Editar imposto/taxa"));
    actRemoverImposto = menuImpostos->addAction(QStringLiteral("Remover imposto/taxa"));
    // With this policy the grid only emits a signal, and the handler below decides whether the
    // menu opens.
    viewImpostos->setContextMenuPolicy(Qt::CustomContextMenu);
    lb_total = new QLabel(paginaGrid);
    lb_total->setObjectName(QStringLiteral("lb_total"));
    lb_total->setAlignment(Qt::AlignRight);
    btInserirImposto = new QPushButton(QStringLiteral("Inserir Imposto/Taxa"), paginaGrid);
    btEditarImposto = new QPushButton(QStringLiteral("Editar Imposto/Taxa"), paginaGrid);
    btDeletarImposto = new QPushButton(QStringLiteral("Deletar Imposto/Taxa"), paginaGrid);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(btInserirImposto);
    botoes->addWidget(btEditarImposto);
    botoes->addWidget(btDeletarImposto);
    botoes->addStretch();
    botoes->addWidget(lb_total);
    grid->addWidget(viewImpostos);
    grid->addLayout(botoes);

    FEditor = new Zuv::Ui::Dam::TEditorImposto(FLinhas.Politica().TiposOferecidos,
                                               {"Imposto/Taxa..:", "Tipo..........:", "Alíquota/Valor:"});
    // These members are shortcuts to the editor's own controls. They stay owned by the editor and
    // are valid only as long as it lives.
    ed_imposto = FEditor->ed_imposto;
    SomenteDigitos(*ed_imposto, 7);
    lb_imposto = FEditor->lb_imposto;
    ed_tipo = FEditor->ed_tipo;
    ed_aliquota = FEditor->ed_aliquota;
    btOkImposto = FEditor->btOk;
    btCancelarImposto = FEditor->btCancelar;
    // The stack takes ownership of both pages, which were created without a parent. The order
    // matters: the grid becomes index 0 and the editor index 1, the numbers used by EditorAberto,
    // Adicionar, Editar and Cancelar.
    notebookImpostos->addWidget(paginaGrid);
    notebookImpostos->addWidget(FEditor);
    layout->addWidget(notebookImpostos);

    connect(actAdicionarImposto, &QAction::triggered, this, [this] { Adicionar(); });
    connect(actEditarImposto, &QAction::triggered, this, [this] { Editar(); });
    connect(actRemoverImposto, &QAction::triggered, this, [this] { RemoverLinha(); });
    connect(btInserirImposto, &QPushButton::clicked, actAdicionarImposto, &QAction::trigger);
    connect(btEditarImposto, &QPushButton::clicked, actEditarImposto, &QAction::trigger);
    connect(btDeletarImposto, &QPushButton::clicked, actRemoverImposto, &QAction::trigger);
    connect(menuImpostos, &QMenu::aboutToShow, this, [this] {
        // Without the option the item stays enabled over an empty grid too, and PodeEditar gives
        // the answer.
        actEditarImposto->setEnabled(!FOpcoes.EditarSoComLinhas || !FLinhas.Linhas().empty());
    });
    // For a scroll area the signal's point is in viewport coordinates, so the viewport maps it to
    // the screen; mapping from the grid itself would be off by the header's height.
    connect(viewImpostos, &QWidget::customContextMenuRequested, this, [this](const QPoint& APonto) {
        if (!FSomenteLeitura)
            menuImpostos->popup(viewImpostos->viewport()->mapToGlobal(APonto));
    });
    // The rate or value is shown as its type makes it: money, a percentage or a plain number.
    connect(ed_tipo, &QComboBox::currentIndexChanged, this, [this] {
        // The signal also comes when code moves the selection, so a type set by the program picks
        // its format as well. Any type other than "V" and "I" falls to the plain number.
        const std::string tipo = FEditor->Tipo();
        ed_aliquota->SetDisplayFormat(tipo == "V" ? "R$ ,0.00" : tipo == "I" ? ",0.00 %" : ",0.00");
    });
    connect(btOkImposto, &QPushButton::clicked, this, [this] { Confirmar(); });
    connect(btCancelarImposto, &QPushButton::clicked, this, [this] { Cancelar(); });
    connect(viewImpostos, &QTableWidget::cellDoubleClicked, this, [this] { Editar(); });
    // The row is -1 when the grid has no current cell, for instance after its last row goes. Atual
    // then becomes 0, so it is never negative from here, but 0 does not prove that a line exists.
    connect(viewImpostos, &QTableWidget::currentCellChanged, this,
            [this](int ALinha) { FLinhas.Atual = ALinha < 0 ? 0 : ALinha; });
    // The signal comes on Enter and when the edit loses the focus, so the code is looked up once
    // it is complete and not at each key.
    connect(ed_imposto, &QLineEdit::editingFinished, this, [this] { BuscarReceita(); });
    // Lines already in the model appear at once. This comes last because Mostrar writes to the
    // grid and to the total's label.
    Mostrar();
}

bool TPainelImpostos::EditorAberto() const {
    return notebookImpostos->currentIndex() == 1;
}

// Cancelar asks for the buttons back without looking at the mode; the test of FSomenteLeitura is
// what keeps them hidden on a read-only form.
void TPainelImpostos::MostrarBotoes(bool AVisiveis) {
    for (QPushButton* b : {btInserirImposto, btEditarImposto, btDeletarImposto})
        b->setVisible(AVisiveis && !FSomenteLeitura);
}

// The mode is stored as well as applied, because MostrarBotoes and the context menu handler
// consult it later.
void TPainelImpostos::SomenteLeitura(bool AVisualizacao) {
    FSomenteLeitura = AVisualizacao;
    viewImpostos->setEnabled(!AVisualizacao);
    for (QPushButton* b : {btInserirImposto, btEditarImposto, btDeletarImposto})
        b->setVisible(!AVisualizacao);
}

// Rebuilds each cell from the model. Row r of the grid is index r of Linhas(), which lets Editar
// and RemoverLinha pass currentRow straight to the model. setItem takes ownership and deletes the
// item it replaces, so repeated calls do not pile up items.
void TPainelImpostos::Mostrar() {
    const auto& linhas = FLinhas.Linhas();
    viewImpostos->setRowCount(static_cast<int>(linhas.size()));
    for (int r = 0; r < static_cast<int>(linhas.size()); ++r) {
        const auto& l = linhas[static_cast<std::size_t>(r)];
        // The mask's escaped points are literals, so a code of eight characters is shown in groups
        // of four, two and two: 11120200 becomes 1112.02.00.
        const QString textos[] = {Q(Platform::Report::FormatMaskText("LLLL\\.LL\\.LL;0;_", l.codigo_receita)),
                                  Q(l.descricao), Q(l.base_calculo_descricao), Q(l.referencia_descricao),
                                  Q(Platform::Rtl::FormatFloat("#,0.00", l.valor))};
        for (int c = 0; c < 5; ++c) {
            auto* item = new QTableWidgetItem(textos[c]);
            if (c >= 2)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            viewImpostos->setItem(r, c, item);
        }
    }
    lb_total->setText(Q("Total: " + Platform::Rtl::FormatFloat("#,0.00", FLinhas.Total())));
}

// The message comes first and the focus after it, so the box cannot take the focus away again. The
// three names of the editor's controls are handled here; any other name goes to Focar if the form
// has set it, and an empty one leaves the focus alone.
void TPainelImpostos::Recusar(const RRevenueRefusal& ARecusa) {
    const TMsgDlgType tipo = ARecusa.Kind == RRevenueRefusal::TKind::Erro     ? TMsgDlgType::mtError
                             : ARecusa.Kind == RRevenueRefusal::TKind::Alerta ? TMsgDlgType::mtWarning
                                                                              : TMsgDlgType::mtInformation;
    TDialogUtils::ShowMessage(ARecusa.Mensagem, tipo);
    if (ARecusa.Foco == "ed_imposto")
        ed_imposto->setFocus();
    else if (ARecusa.Foco == "ed_tipo")
        ed_tipo->setFocus();
    else if (ARecusa.Foco == "ed_aliquota")
        ed_aliquota->setFocus();
    else if (!ARecusa.Foco.empty() && Focar)
        Focar(ARecusa.Foco);
}

// The model is asked before the editor is touched, so a refusal leaves the grid page as it was.
// The focus is set after the page is switched, when the edit can be seen.
void TPainelImpostos::Adicionar() {
    if (auto recusa = FLinhas.PodeAdicionar()) {
        Recusar(*recusa);
        return;
    }
    FEditor->NovaLinha();
    notebookImpostos->setCurrentIndex(1);
    MostrarBotoes(false);
    ed_imposto->setFocus();
}

void TPainelImpostos::Editar() {
    const int linha = viewImpostos->currentRow();
    // currentRow is -1 when no cell is current, and PodeEditar receives it unchanged. The index
    // below relies on a row outside the list having been refused here, since the cast would turn
    // -1 into a huge number.
    if (auto recusa = FLinhas.PodeEditar(linha)) {
        Recusar(*recusa);
        return;
    }
    const auto& l = FLinhas.Linhas()[static_cast<std::size_t>(linha)];
    FEditor->MostrarLinha(l.id_receita, l.descricao, l.tipo_valor, l.referencia);
    notebookImpostos->setCurrentIndex(1);
    MostrarBotoes(false);
    ed_aliquota->setFocus();
}

void TPainelImpostos::RemoverLinha() {
    // The row is read once, before the question, so that the line named in the question is the
    // line removed. Answering no changes nothing.
    const int linha = viewImpostos->currentRow();
    if (!Zuv::Ui::Dam::ConfirmarRemocaoImposto(FLinhas.PerguntaRemover(linha)))
        return;
    if (auto recusa = FLinhas.Remover(linha))
        Recusar(*recusa);
    // The grid is filled again after a refusal too, so it agrees with the model in either case.
    Mostrar();
}

void TPainelImpostos::Confirmar() {
    // The method is public and may be called while the grid is showing; values left over in the
    // editor must not become a line then.
    if (!EditorAberto())
        return;
    const std::string tipo = FEditor->Tipo();
    // An empty box stays without a value instead of becoming zero, so ValidarEditor can tell
    // "nothing typed" from a typed 0.
    std::optional<Platform::Rtl::TDecimal> valor;
    if (!ed_aliquota->text().trimmed().isEmpty()) {
        // Text the edit finds invalid and negative amounts stop here; a typed 0 passes on to the
        // checks below.
        if (!ed_aliquota->ValidationError().isEmpty() || ed_aliquota->Value() < Platform::Rtl::TDecimal(0)) {
            Recusar({"Informe o valor do imposto!", RRevenueRefusal::TKind::Informacao, "ed_aliquota"});
            return;
        }
        valor = ed_aliquota->Value();
    }
    // The revenue is judged by its description in the label, which BuscarReceita fills, and not by
    // the code typed. The dereference of valor further down relies on an empty value having been
    // refused here.
    if (auto recusa =
            Zuv::Documents::TRevenueLines::ValidarEditor(lb_imposto->text().toStdString(), tipo, valor)) {
        Recusar(*recusa);
        return;
    }
    // The form's values are copied first, so that AntesDeAdicionar and AdicionarImposto work on
    // what the form shows now. Both hooks are optional and are tested because calling an empty
    // std::function throws.
    if (LerDocumento)
        LerDocumento();
    if (AntesDeAdicionar)
        if (auto recusa = AntesDeAdicionar(tipo)) {
            Recusar(*recusa);
            return;
        }
    long long id = 0;
    Platform::Rtl::TryStrToInt(ed_imposto->text().trimmed().toStdString(), id);
    auto recusa = FLinhas.AdicionarImposto(static_cast<int>(id), tipo, *valor);
    if (recusa) {
        Recusar(*recusa);
        // A refused type or revenue keeps the editor open to choose another; the permit's automatic line,
        // which the editor may not change, closes it.
        if (recusa->Foco == Zuv::Dam::TCampoLinha::Tipo || recusa->Foco == Zuv::Dam::TCampoLinha::Receita)
            return;
    }
    // Cancelar only closes the editor page and undoes nothing, so a written line and a refusal
    // that ends the editing share this way out.
    Cancelar();
    Mostrar();
}

void TPainelImpostos::Cancelar() {
    // The editor goes from under the focus (a box it showed may have taken the focus away meanwhile): the
    // lines take it, so that the window's keys still reach it.
    QWidget* foco = window()->focusWidget();
    // This has to be worked out before the page changes, because hiding the editor moves the focus
    // elsewhere. No focus widget at all counts as being in the editor.
    const bool noEditor = !foco || FEditor->isAncestorOf(foco) || foco == FEditor;
    notebookImpostos->setCurrentIndex(0);
    MostrarBotoes(true);
    if (noEditor && isVisible())
        (btInserirImposto->isVisible() ? static_cast<QWidget*>(btInserirImposto) : viewImpostos)
            ->setFocus(Qt::OtherFocusReason);
}

// BuscarReceita is passed as the callback, so a revenue picked in the search window is read the
// same way as a typed code.
void TPainelImpostos::RegistrarBusca() {
    using E = Zuv::Ui::TStateOfVisualComponents;
    VincularBusca<Zuv::Model::TReceita, Zuv::Ui::Registers::TFCadReceitas>(
        ed_imposto,
        {"Escolha a Receita", "Receita não encontrada!", "", {E::modoSomenteBusca, E::pnlGrid}, nullptr},
        [this] { BuscarReceita(); });
}

void TPainelImpostos::BuscarReceita() {
    if (!ed_imposto->isEnabled())
        return;
    // The old revenue is cleared before anything else, so an empty or unknown code cannot leave a
    // previous description for Confirmar to accept.
    FEditor->LimparReceita();
    const std::string codigo = ed_imposto->text().trimmed().toStdString();
    if (codigo.empty())
        return;
    long long id = 0;
    // The upper limit is the largest int, which makes the cast exact: 2147483648 is never looked
    // up and gets the same message as an unknown code, as do 0 and text that is not a number. The
    // conversion must stay first, since it fills the id the other tests read.
    auto receita = Platform::Rtl::TryStrToInt(codigo, id) && id > 0 && id <= 0x7fffffff
                       ? FLinhas.Receita(static_cast<int>(id))
                       : nullptr;
    if (!receita) {
        TDialogUtils::ShowMessage("Receita não encontrada!", TMsgDlgType::mtInformation);
        ed_imposto->setFocus();
        return;
    }
    FEditor->MostrarReceita(*receita);
}

} // namespace Zuv::Ui::Documents

#include "moc_Zuv.Ui.Documents.Impostos.cpp"
