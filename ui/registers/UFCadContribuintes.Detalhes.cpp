// The taxpayer register's three detail pages: "Situação Cadastral", "CNAEs" and "Representantes", each a grid
// over its list model, a button panel and an edit panel shown while an entry is added or changed; and the
// focus rules of the CPF/CNPJ edits (the taxpayer's and a representative's): entered only after the person
// kind, checked when the focus leaves them.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>
#include "Entidades.Zuv.h"
#include "Platform.Rtl.Text.h"
#include "Platform.Widgets.ButtonEdit.h"
#include "Platform.Widgets.ColumnWidths.h"
#include "Platform.Widgets.Controls.h"
#include "UFCadContribuintes.h"
#include "UFCadContribuintes.Detalhes.Presenter.h"
#include "UFCadRegistro.h"
#include "UFCadRegistro.Presenter.h"
#include "app/UFuncoes.h"
#include "uDMControles.h"
#include "Vantrel.UI.ButtonEdit.Manager.h"
#include "Vantrel.UI.Campos.h"
#include "Vantrel.UI.Texto.h"
#include "Vantrel.Utils.Dialog.h"
#include "Zuv.Registers.Contribuinte.Detalhes.h"

namespace Zuv::Ui::Registers {

using Platform::Widgets::TButtonEdit;
using Platform::Widgets::TMaskEdit;
using Platform::Widgets::TMaskKind;
using Vantrel::Core::TDialogButton;
using Vantrel::Core::TDialogUtils;
using Vantrel::Core::TMsgDlgType;
using Zuv::Registers::TCnaesContribuinte;
using Zuv::Registers::TRepresentantesContribuinte;
using Zuv::Registers::TSituacoesCadastrais;

namespace {

// The part after the semicolon is Qt's blank character: a position not yet typed shows as an
// underscore. A 9 in the mask takes a digit.
constexpr const char* MascaraCpfDetalhe = "999.999.999-99;_";
constexpr const char* MascaraCnpjDetalhe = "99.999.999/9999-99;_";
// Item data role that ties a grid row to its list entry, kept on the item of column 0. Situations
// and CNAEs store the entry's Id there; representatives store the entry's position in the list.
constexpr int IdDaLinha = Qt::UserRole;

// A page of the edit panel: the grid, the button panel and the edit panel below it.
struct RPaginaDetalhe {
    QTableWidget* Grade;
    QWidget* Botoes;
    QWidget* Edicao;
    // The form layout of Edicao; the page builders add their fields to it as rows after the page
    // is made.
    QFormLayout* Campos;
};

// AGrade, ABotoes and AEdicao receive the page's grid and panels.
RPaginaDetalhe NovaPaginaDetalhe(QWidget* APagina, const QStringList& AColunas, QTableWidget*& AGrade,
                                 QWidget*& ABotoes, QWidget*& AEdicao) {
    auto* v = new QVBoxLayout(APagina);
    RPaginaDetalhe p;
    p.Grade = new QTableWidget(0, static_cast<int>(AColunas.size()), APagina);
    p.Grade->setHorizontalHeaderLabels(AColunas);
    // The grid only displays. Entries change through the edit panel and the list model, and
    // PreencherGrades then rebuilds the rows.
    p.Grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    p.Grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    p.Grade->setSelectionMode(QAbstractItemView::SingleSelection);
    p.Grade->horizontalHeader()->setStretchLastSection(true);
    Platform::Widgets::ManterLargurasMinimas(*p.Grade);
    // The selected row in the shared style of a selected row, with the window or not.
    if (const auto* estilo = Zuv::Ui::dmControles().Style("stRowSelected")) {
        // Without the shared style the grid keeps its own palette. The style's parts are optional
        // too: without Fill the usual highlight colour stays, and without Text the selected row
        // uses the group's ordinary text colour.
        QPalette paleta = p.Grade->palette();
        for (const auto grupo : {QPalette::Active, QPalette::Inactive}) {
            if (estilo->Fill)
                paleta.setColor(grupo, QPalette::Highlight, *estilo->Fill);
            paleta.setColor(grupo, QPalette::HighlightedText,
                            estilo->Text ? *estilo->Text : paleta.color(grupo, QPalette::Text));
        }
        p.Grade->setPalette(paleta);
    }
    p.Botoes = new QWidget(APagina);
    auto* h = new QHBoxLayout(p.Botoes);
    h->setContentsMargins(0, 0, 0, 0);
    // The stretch goes in first, so the buttons that BotaoDetalhe adds later line up at the right
    // edge in the order they are created.
    h->addStretch(1);
    p.Edicao = new QWidget(APagina);
    p.Campos = new QFormLayout(p.Edicao);
    p.Campos->setContentsMargins(0, 0, 0, 0);
    // Only the grid has a stretch factor, so it takes the spare height and gives it up when the
    // edit panel opens between it and the buttons.
    v->addWidget(p.Grade, 1);
    v->addWidget(p.Edicao);
    v->addWidget(p.Botoes);
    // Both panels start explicitly hidden, until a Controlar... method shows them. HabilitarCampos
    // later reads this explicit state with isHidden(), which does not depend on which page is in
    // front.
    p.Botoes->hide();
    p.Edicao->hide();
    // The caller passes its member pointers here, because the event handlers still need these
    // widgets after the returned struct has gone out of scope. The widgets themselves belong to
    // APagina through Qt's parent chain.
    AGrade = p.Grade;
    ABotoes = p.Botoes;
    AEdicao = p.Edicao;
    return p;
}

// Adds a button at the right end of the page's button panel. The object name matters: Detalhe
// finds controls by it.
QPushButton* BotaoDetalhe(RPaginaDetalhe& APagina, const char* ANome, const char* ATexto) {
    auto* b = new QPushButton(QString::fromUtf8(ATexto), APagina.Botoes);
    b->setObjectName(QString::fromLatin1(ANome));
    APagina.Botoes->layout()->addWidget(b);
    return b;
}

// A lookup edit with its description label beside it ("ed_x" and "lb_x").
std::pair<TButtonEdit*, QLabel*> LookupDetalhe(RPaginaDetalhe& APagina, const char* ANome,
                                               const char* ARotulo) {
    // The form layout takes one widget as the field of a row, so the edit and its description
    // share this container.
    auto* caixa = new QWidget(APagina.Edicao);
    auto* h = new QHBoxLayout(caixa);
    h->setContentsMargins(0, 0, 0, 0);
    auto* edit = new TButtonEdit(caixa);
    edit->setObjectName(QString::fromLatin1(ANome));
    auto* rotulo = new QLabel(caixa);
    // Swaps the three-character prefix: "ed_cnae" gives "lb_cnae". ANome must have at least three
    // characters, or substr throws.
    const std::string nomeRotulo = "lb_" + std::string(ANome).substr(3);
    rotulo->setObjectName(Q(nomeRotulo));
    h->addWidget(edit);
    h->addWidget(rotulo, 1);
    APagina.Campos->addRow(QString::fromUtf8(ARotulo), caixa);
    return {edit, rotulo};
}

// A detail page's panels and buttons as its presenter leaves them.
void PaineisDetalhe(QWidget* ABotoes, QWidget* AEdicao, const RPaineisDetalhe& APaineis, QPushButton* ANovo,
                    std::initializer_list<QPushButton*> AFinais) {
    // Carries the presenter's decision over to the widgets. Excluir is not applied here, because
    // the situation page has no delete button; ControlarCnae and ControlarRepresentante set theirs
    // after this call.
    ABotoes->setVisible(APaineis.Botoes);
    AEdicao->setVisible(APaineis.Edicao);
    ANovo->setEnabled(APaineis.Novo);
    for (QPushButton* b : AFinais)
        b->setEnabled(APaineis.Finais);
}

// Appends one row, with the texts in column order. ATextos needs at least one element, since the
// id is stored on the item of column 0 and that item exists only if a text was given for it.
void LinhaDetalhe(QTableWidget* AGrade, const std::vector<std::string>& ATextos, int AId) {
    const int r = AGrade->rowCount();
    AGrade->insertRow(r);
    for (int i = 0; i < static_cast<int>(ATextos.size()); ++i)
        AGrade->setItem(r, i, new QTableWidgetItem(Q(ATextos[static_cast<std::size_t>(i)])));
    AGrade->item(r, 0)->setData(IdDaLinha, AId);
}

// Gives 0 when no row is current. For representatives 0 is also the position of the first entry,
// so a caller must check currentRow() before it trusts the result, as the delete handlers do.
int IdDaLinhaAtual(const QTableWidget* AGrade) {
    const int r = AGrade->currentRow();
    return r >= 0 && AGrade->item(r, 0) ? AGrade->item(r, 0)->data(IdDaLinha).toInt() : 0;
}

// The code typed in a lookup edit; "" when it holds only its mask's literals.
std::string CodigoDoLookup(const TButtonEdit* AEdit) {
    return AEdit->IsEmptyText() ? std::string() : AEdit->text().toStdString();
}

} // namespace

// Looks a control up by object name, page by page, and gives the first match or null. A grid not
// created yet is skipped. The save handlers use it to turn the field name of a refusal into the
// control that gets the focus.
QWidget* TFCadContribuintes::Detalhe(const std::string& ANome) const {
    if (ANome.empty())
        return nullptr;
    // Each detail page is its grid's parent; the page's controls carry their names.
    for (const QTableWidget* g : {FGradeSituacao, FGradeCnae, FGradeRepresentante})
        if (auto* w = g ? g->parentWidget()->findChild<QWidget*>(Q(ANome)) : nullptr)
            return w;
    return nullptr;
}

// Looks at all three pages, because they share one page control: it may change pages only when
// none of them has an entry open.
bool TFCadContribuintes::DetalheEmEdicao() const {
    return FDetalheSituacao.EmEdicao() || FDetalheRepresentante.EmEdicao() || FDetalheCnae.EmEdicao();
}

// The callback only ever withdraws the permission. Giving it back is left to the Controlar...
// methods, which recompute it from DetalheEmEdicao when an entry ends.
TProcButtonEditOnChange TFCadContribuintes::ManterPaginaDetalhe() {
    // A code found lets the binder free the page control: not while an entry is typed.
    return [this](const TObjectRef&, bool) {
        if (DetalheEmEdicao())
            Presenter().PermitirMudarAba = false;
    };
}

void TFCadContribuintes::CriarPaginaSituacao() {
    auto p = NovaPaginaDetalhe(AddPage(QStringLiteral("Situação Cadastral")),
                               {QStringLiteral("DATA"), QStringLiteral("CÓDIGO"),
                                QStringLiteral("SITUAÇÃO CADASTRAL"), QStringLiteral("MOTIVO"),
                                QStringLiteral("OBSERVAÇÃO")},
                               FGradeSituacao, FBotoesSituacao, FEdicaoSituacao);
    auto botao = [&](const char* ANome, const char* ATexto) { return BotaoDetalhe(p, ANome, ATexto); };
    auto lookup = [&](const char* ANome, const char* ARotulo) {
        auto par = LookupDetalhe(p, ANome, ARotulo);
        par.first->setMaxLength(2);
        // Accepts digits or an empty field; together with the maximum length of 2, a code such as
        // "7" or "12" can be typed but not "A1". The edit is the validator's parent and frees it.
        par.first->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), par.first));
        return par;
    };
    QLabel *lbSituacao, *lbMotivo;
    std::tie(ed_situacao_cadastral, lbSituacao) = lookup("ed_situacao_cadastral", "Situação:");
    std::tie(ed_motivo_situacao_cadastral, lbMotivo) = lookup("ed_motivo_situacao_cadastral", "Motivo:");
    ed_situacao_cadastral_observacao =
        NovoCampoMaiusculo(p.Edicao, QStringLiteral("ed_situacao_cadastral_observacao"), 255);
    ed_situacao_cadastral_observacao->setMaxLength(255);
    p.Campos->addRow(QStringLiteral("Observação:"), ed_situacao_cadastral_observacao);
    btSituacaoCadastralNova = botao("btSituacaoCadastralNova", "Incluir");
    btSituacaoCadastralCancelar = botao("btSituacaoCadastralCancelar", "Cancelar");
    btSituacaoCadastralSalvar = botao("btSituacaoCadastralSalvar", "Salvar");
    // "Incluir" opens an empty entry and "Cancelar" returns to browsing with the button panel
    // still shown. Neither touches the list; only "Salvar" adds to it.
    connect(btSituacaoCadastralNova, &QPushButton::clicked, this,
            [this] { Guarded([this] { ControlarSituacaoCadastral(true, true); }); });
    connect(btSituacaoCadastralCancelar, &QPushButton::clicked, this,
            [this] { Guarded([this] { ControlarSituacaoCadastral(true, false); }); });
    connect(btSituacaoCadastralSalvar, &QPushButton::clicked, this,
            [this] { Guarded([this] { btSituacaoCadastralSalvarClick(); }); });

    const TModo busca{TStateOfVisualComponents::modoSomenteBusca, TStateOfVisualComponents::pnlGrid};
    // The binder would make the typed situation the taxpayer's status: the status it had comes back, since
    // only a history entry changes it. Either lookup keeps the page while an entry is typed.
    ButtonEditManager().RegistrarButtonEdit<Zuv::Model::TSituacaoCadastral, TFCadTISituacaoCadastral>(
        ed_situacao_cadastral, lbSituacao, "", "Descricao", "Escolha a Situação Cadastral",
        "Situação cadastral não encontrada!", busca, false, "", [this](const TObjectRef&, bool) {
            // The kept status goes back only to the taxpayer it was read from. If the form now
            // holds another one, or the remembered owner no longer exists, the comparison fails
            // and the status becomes null, so one taxpayer's status cannot end up on another.
            if (const auto contribuinte = ObjetoAs<Zuv::Model::TContribuinte>())
                contribuinte->SetStatus(contribuinte == FDonoStatus.lock() ? FStatusMantido : nullptr);
            // This lookup has a single callback slot, already used for the status, so the
            // page-keeping callback is built and run on the spot. It ignores its arguments.
            ManterPaginaDetalhe()({}, false);
        });
    ButtonEditManager()
        .RegistrarButtonEdit<Zuv::Model::TMotivoSituacaoCadastral, TFCadTIMotivoSituacaoCadastral>(
            ed_motivo_situacao_cadastral, lbMotivo, "", "Descricao", "Escolha o motivo da situação cadastral",
            "Motivo da situação cadastral não encontrado!", busca, false, "", ManterPaginaDetalhe());
}

void TFCadContribuintes::CriarPaginaCnaes() {
    auto p = NovaPaginaDetalhe(
        AddPage(QStringLiteral("CNAEs")),
        {QStringLiteral("PRINCIPAL"), QStringLiteral("CNAE"), QStringLiteral("DENOMINAÇÃO")}, FGradeCnae,
        FBotoesCnae, FEdicaoCnae);
    auto botao = [&](const char* ANome, const char* ATexto) { return BotaoDetalhe(p, ANome, ATexto); };
    std::tie(ed_cnae, lb_cnae) = LookupDetalhe(p, "ed_cnae", "CNAE:");
    ed_cnae->setInputMask(Q(TCadRegistroPresenter::MascaraEntrada("9999\\-9\\/99;1;_")));
    ck_cnae_principal = new QCheckBox(QStringLiteral("CNAE Principal"), p.Edicao);
    ck_cnae_principal->setObjectName(QStringLiteral("ck_cnae_principal"));
    p.Campos->addRow(QString(), ck_cnae_principal);
    btCnaeNovo = botao("btCnaeNovo", "Incluir");
    btCnaeEditar = botao("btCnaeEditar", "Editar");
    btCnaeSalvar = botao("btCnaeSalvar", "Salvar CNAE");
    btCnaeExcluir = botao("btCnaeExcluir", "Excluir");
    btCnaeCancelar = botao("btCnaeCancelar", "Cancelar");
    connect(btCnaeNovo, &QPushButton::clicked, this,
            [this] { Guarded([this] { ControlarCnae(true, TModoDetalhe::Incluir); }); });
    connect(btCnaeEditar, &QPushButton::clicked, this,
            [this] { Guarded([this] { ControlarCnae(true, TModoDetalhe::Editar); }); });
    connect(btCnaeSalvar, &QPushButton::clicked, this, [this] { Guarded([this] { btCnaeSalvarClick(); }); });
    connect(btCnaeExcluir, &QPushButton::clicked, this,
            [this] { Guarded([this] { btCnaeExcluirClick(); }); });
    connect(btCnaeCancelar, &QPushButton::clicked, this,
            [this] { Guarded([this] { ControlarCnae(true, TModoDetalhe::Navegar); }); });
    // The signal is clicked and not toggled: Qt does not emit clicked for setChecked, so neither
    // ControlarCnae nor the handler itself sets this handler off when it changes the box.
    connect(ck_cnae_principal, &QCheckBox::clicked, this,
            [this] { Guarded([this] { ck_cnae_principalClick(); }); });
    // A double click is a shortcut for "Editar" and follows that button's state, so it does
    // nothing while an entry is being typed and cannot overwrite the half-typed fields.
    connect(FGradeCnae, &QTableWidget::cellDoubleClicked, this, [this] {
        if (btCnaeEditar->isEnabled())
            Guarded([this] { ControlarCnae(true, TModoDetalhe::Editar); });
    });
    // The grid stays usable during an entry, so the current row can change at such a time too;
    // AtualizarBotoesCnae then keeps "Editar" off.
    connect(FGradeCnae, &QTableWidget::currentCellChanged, this, [this] { AtualizarBotoesCnae(); });
    // The description label is more than decoration here: btCnaeSalvarClick takes an empty lb_cnae
    // as a code that was not found, and saves its text as the denomination.
    ButtonEditManager().RegistrarButtonEdit<Zuv::Model::TCnae, TFCadTICNAE>(
        ed_cnae, lb_cnae, "Subclasse", "Denominacao", "Escolha o CNAE", "CNAE não encontrado!",
        TModo{TStateOfVisualComponents::modoSomenteBusca, TStateOfVisualComponents::pnlGrid}, false, "",
        ManterPaginaDetalhe());
}

void TFCadContribuintes::CriarPaginaRepresentantes() {
    auto p = NovaPaginaDetalhe(
        AddPage(QStringLiteral("Representantes")),
        {QStringLiteral("TIPO"), QStringLiteral("CPF/CNPJ"), QStringLiteral("NOME/RAZÃO SOCIAL")},
        FGradeRepresentante, FBotoesRepresentante, FEdicaoRepresentante);
    auto botao = [&](const char* ANome, const char* ATexto) { return BotaoDetalhe(p, ANome, ATexto); };
    auto lista = [&](const char* ANome, const char* ARotulo, const QStringList& AItens) {
        auto* combo = new QComboBox(p.Edicao);
        combo->setObjectName(QString::fromLatin1(ANome));
        combo->addItems(AItens);
        // Starts with nothing chosen, since addItems on an empty combo box selects the first item.
        // An index below 0 is what eventFilter reads as "person kind not chosen yet".
        combo->setCurrentIndex(-1);
        p.Campos->addRow(QString::fromUtf8(ARotulo), combo);
        return combo;
    };
    ed_representante_tipo = lista("ed_representante_tipo", "Tipo de Representante:",
                                  {QStringLiteral("S - Sócio"), QStringLiteral("R - Representante Legal")});
    ed_representante_tipo_pessoa =
        lista("ed_representante_tipo_pessoa",
              "Pessoa:", {QStringLiteral("F - Física"), QStringLiteral("J - Jurídica")});
    ed_representante_cpf_cnpj = new TMaskEdit(TMaskKind::mkCPF, p.Edicao);
    ed_representante_cpf_cnpj->setObjectName(QStringLiteral("ed_representante_cpf_cnpj"));
    // Mask and label must start out agreeing on the same kind. ed_representante_tipo_pessoaChange
    // compares the label before and after a choice to tell whether the kind changed.
    ed_representante_cpf_cnpj->setInputMask(QString::fromLatin1(MascaraCpfDetalhe));
    lb_representante_cpf_cnpj = new QLabel(QStringLiteral("CPF.:"), p.Edicao);
    lb_representante_cpf_cnpj->setObjectName(QStringLiteral("lb_representante_cpf_cnpj"));
    p.Campos->addRow(lb_representante_cpf_cnpj, ed_representante_cpf_cnpj);
    ed_representante_nome_razao_social =
        NovoCampoMaiusculo(p.Edicao, QStringLiteral("ed_representante_nome_razao_social"), 200);
    ed_representante_nome_razao_social->setMaxLength(200);
    p.Campos->addRow(QStringLiteral("Razão Social.........:"), ed_representante_nome_razao_social);
    // Sends the edit's focus events through eventFilter, which asks for the person kind on entry
    // and checks the number on exit.
    ed_representante_cpf_cnpj->installEventFilter(this);
    // This signal also fires when code changes the index, so the reset to -1 in
    // ControlarRepresentante runs the handler as well and clears the number.
    connect(ed_representante_tipo_pessoa, &QComboBox::currentIndexChanged, this,
            [this] { Guarded([this] { ed_representante_tipo_pessoaChange(); }); });
    btRepresentanteNovo = botao("btRepresentanteNovo", "Incluir");
    btRepresentanteSalvar = botao("btRepresentanteSalvar", "Adicionar");
    btRepresentanteExcluir = botao("btRepresentanteExcluir", "Excluir");
    btRepresentanteCancelar = botao("btRepresentanteCancelar", "Cancelar");
    connect(btRepresentanteNovo, &QPushButton::clicked, this,
            [this] { Guarded([this] { ControlarRepresentante(true, true); }); });
    connect(btRepresentanteSalvar, &QPushButton::clicked, this,
            [this] { Guarded([this] { btRepresentanteSalvarClick(); }); });
    connect(btRepresentanteExcluir, &QPushButton::clicked, this,
            [this] { Guarded([this] { btRepresentanteExcluirClick(); }); });
    connect(btRepresentanteCancelar, &QPushButton::clicked, this,
            [this] { Guarded([this] { ControlarRepresentante(true, false); }); });
}

void TFCadContribuintes::CarregarDetalhes() {
    const auto contribuinte = ObjetoAs<Zuv::Model::TContribuinte>();
    // The old lists go first. Without a taxpayer they stay null, PreencherGrades leaves the grids
    // empty, and the save and delete handlers test for that null before they use a list.
    FSituacoes.reset();
    FCnaes.reset();
    FRepresentantes.reset();
    // Owner and status are remembered as a pair, before anything can be typed. The callback of the
    // situation lookup compares the owner and puts this status back.
    FDonoStatus = contribuinte;
    FStatusMantido = contribuinte ? contribuinte->Status() : nullptr;
    if (contribuinte) {
        FSituacoes = std::make_unique<TSituacoesCadastrais>(contribuinte);
        FCnaes = std::make_unique<TCnaesContribuinte>(contribuinte);
        FRepresentantes = std::make_unique<TRepresentantesContribuinte>(contribuinte);
        FSituacoes->Carregar();
        FCnaes->Carregar();
        FRepresentantes->Carregar();
    }
    PreencherGrades();
}

// Rebuilds the three grids from the lists, so it must run after each change to a list. The earlier
// selection is lost: a grid with rows ends on its first one.
void TFCadContribuintes::PreencherGrades() {
    for (auto* g : {FGradeSituacao, FGradeCnae, FGradeRepresentante})
        g->setRowCount(0);
    if (FSituacoes)
        for (const auto& s : FSituacoes->Linhas())
            LinhaDetalhe(
                FGradeSituacao,
                {Platform::Rtl::DateToStr(s.Data), s.Codigo, s.Descricao, s.MotivoDescricao, s.Observacao},
                s.Id);
    if (FCnaes) {
        // The main activity first, the others in their order.
        std::vector<const Zuv::Registers::RLinhaCnae*> linhas;
        // Sorts pointers and leaves the list itself in its own order. They point into what
        // Linhas() hands out, so the list must not change until the rows are written.
        for (const auto& c : FCnaes->Linhas())
            linhas.push_back(&c);
        // Stability keeps the others in place: entries A, B (main) and C become B, A, C.
        std::stable_sort(linhas.begin(), linhas.end(),
                         [](const auto* A, const auto* B) { return A->Principal && !B->Principal; });
        for (const auto* c : linhas)
            LinhaDetalhe(FGradeCnae, {c->Principal ? "PRINCIPAL" : "", c->Cnae, c->Denominacao}, c->Id);
    }
    if (FRepresentantes) {
        // By name; each row keeps the position of its entry in the list.
        const auto& todas = FRepresentantes->Linhas();
        // Sorts positions instead of entries. With the names "C", "A", "B" at 0, 1, 2 the order
        // becomes 1, 2, 0, and the grid's first row carries position 1.
        std::vector<int> ordem(todas.size());
        for (std::size_t i = 0; i < ordem.size(); ++i)
            ordem[i] = static_cast<int>(i);
        std::stable_sort(ordem.begin(), ordem.end(), [&todas](int A, int B) {
            return todas[static_cast<std::size_t>(A)].NomeRazaoSocial <
                   todas[static_cast<std::size_t>(B)].NomeRazaoSocial;
        });
        for (int i : ordem) {
            const auto& r = todas[static_cast<std::size_t>(i)];
            // Stores i, the place in the unsorted list, and not the grid row.
            // btRepresentanteExcluirClick passes it to Excluir, so storing the row number would
            // delete the wrong entry whenever the two orders differ.
            LinhaDetalhe(FGradeRepresentante, {r.Tipo, r.CpfCnpj, r.NomeRazaoSocial}, i);
        }
    }
    for (auto* g : {FGradeSituacao, FGradeCnae, FGradeRepresentante})
        if (g->rowCount() > 0)
            g->setCurrentCell(0, 0);
    // With no CNAE rows there is no current row, and this call leaves "Editar" disabled.
    AtualizarBotoesCnae();
}

void TFCadContribuintes::ControlarSituacaoCadastral(bool AVisivel, bool AInserindo) {
    // The default grid state is enough here: this page has no change mode and no delete button, so
    // its rows do not affect the outcome.
    const auto modo =
        FDetalheSituacao.Controlar(AVisivel, AInserindo ? TModoDetalhe::Incluir : TModoDetalhe::Navegar, {});
    // Comes after Controlar, because DetalheEmEdicao reads the mode that call has just set. The
    // other two pages count as well, so ending an entry here does not free the page control if one
    // is still open there.
    Presenter().PermitirMudarAba = !DetalheEmEdicao();
    PaineisDetalhe(FBotoesSituacao, FEdicaoSituacao, FDetalheSituacao.Paineis(), btSituacaoCadastralNova,
                   {btSituacaoCadastralCancelar, btSituacaoCadastralSalvar});
    if (modo == TModoDetalhe::Incluir) {
        for (QLineEdit* campo : std::initializer_list<QLineEdit*>{
                 ed_situacao_cadastral, ed_motivo_situacao_cadastral, ed_situacao_cadastral_observacao}) {
            campo->setEnabled(true);
            campo->clear();
        }
        setarFoco(ed_situacao_cadastral);
    }
}

void TFCadContribuintes::btSituacaoCadastralSalvarClick() {
    const std::string situacao = CodigoDoLookup(ed_situacao_cadastral);
    const std::string motivo = CodigoDoLookup(ed_motivo_situacao_cadastral);
    const std::string observacao = ed_situacao_cadastral_observacao->text().toStdString();
    // Checks the typed texts first; the two database searches below run only when nothing is
    // refused yet.
    auto recusa = TSituacoesCadastrais::Recusa(situacao, motivo, observacao);
    std::shared_ptr<Zuv::Model::TSituacaoCadastral> s;
    std::shared_ptr<Zuv::Model::TMotivoSituacaoCadastral> m;
    if (!recusa) {
        // A code that names no row is no situation (or reason) either.
        auto dao = Presenter().DAO();
        s = dao->Find(typeid(Zuv::Model::TSituacaoCadastral), Platform::Rtl::TValue(situacao))
                .As<Zuv::Model::TSituacaoCadastral>();
        m = dao->Find(typeid(Zuv::Model::TMotivoSituacaoCadastral), Platform::Rtl::TValue(motivo))
                .As<Zuv::Model::TMotivoSituacaoCadastral>();
        if (!s)
            recusa = Zuv::Registers::RRecusa{TSituacoesCadastrais::MensagemSituacao, "ed_situacao_cadastral"};
        else if (!m)
            recusa =
                Zuv::Registers::RRecusa{TSituacoesCadastrais::MensagemMotivo, "ed_motivo_situacao_cadastral"};
    }
    // A refusal shows its message and moves the focus to the field it names. Without a list the
    // method just returns. Either way nothing is added and the entry stays open as typed.
    if (recusa || !FSituacoes) {
        if (recusa) {
            TDialogUtils::ShowMessage(recusa->Mensagem, TMsgDlgType::mtInformation);
            setarFoco(Detalhe(recusa->Campo));
        }
        return;
    }
    // Hoje, when set, supplies the date in place of the one getDataCliente gets through the DAO's
    // connection.
    const auto hoje = Hoje ? Hoje() : Zuv::App::TFuncoes::getDataCliente(Presenter().DAO()->Connection());
    FSituacoes->Adicionar(s, m, observacao, hoje);
    // The saved situation is now the status to keep. Otherwise the next code typed in the lookup
    // would make its callback put the previous status back.
    FStatusMantido = s;
    PreencherGrades();
    ControlarSituacaoCadastral(true, false);
}

// An enabled btCnaeNovo stands for "panel shown and browsing", so this must run after
// PaineisDetalhe has set that button. The null test covers a call made before the page is built.
void TFCadContribuintes::AtualizarBotoesCnae() {
    if (btCnaeEditar)
        btCnaeEditar->setEnabled(btCnaeNovo->isEnabled() && FGradeCnae->currentRow() >= 0);
}

void TFCadContribuintes::ControlarCnae(bool AVisivel, TModoDetalhe AModo) {
    // The mode given back can differ from the one asked for: Editar without a current row comes
    // back as Navegar, and the method then stops before it touches the fields. The code below
    // therefore tests modo, not AModo.
    const auto modo = FDetalheCnae.Controlar(
        AVisivel, AModo, {FCnaes != nullptr, FGradeCnae->rowCount(), FGradeCnae->currentRow() >= 0});
    Presenter().PermitirMudarAba = !DetalheEmEdicao();
    PaineisDetalhe(FBotoesCnae, FEdicaoCnae, FDetalheCnae.Paineis(), btCnaeNovo,
                   {btCnaeCancelar, btCnaeSalvar});
    AtualizarBotoesCnae();
    btCnaeExcluir->setEnabled(FDetalheCnae.Paineis().Excluir);
    if (modo == TModoDetalhe::Navegar)
        return;
    ed_cnae->setEnabled(true);
    ck_cnae_principal->setEnabled(true);
    if (modo == TModoDetalhe::Incluir) {
        FIdCnae = FCnaes->ProximoIdTemporario();
        ed_cnae->clear();
        // Ticks the box for a taxpayer with no main activity yet, so a first CNAE is offered as
        // the main one.
        ck_cnae_principal->setChecked(!FCnaes->ExistePrincipal());
    } else {
        // The id is fixed when the change starts. Selecting another row afterwards does not alter
        // which entry btCnaeSalvarClick saves.
        FIdCnae = IdDaLinhaAtual(FGradeCnae);
        const int r = FGradeCnae->currentRow();
        ed_cnae->setText(FGradeCnae->item(r, 1)->text());
        // Recognises the main activity by the text PreencherGrades writes in column 0; the two
        // literals must stay the same.
        ck_cnae_principal->setChecked(FGradeCnae->item(r, 0)->text() == QStringLiteral("PRINCIPAL"));
    }
    setarFoco(ed_cnae);
}

void TFCadContribuintes::ck_cnae_principalClick() {
    // A taxpayer without a main activity gets this one as its main one.
    if (FCnaes && !FCnaes->ExistePrincipal())
        ck_cnae_principal->setChecked(true);
}

void TFCadContribuintes::btCnaeSalvarClick() {
    if (!FCnaes)
        return;
    // An empty description means that the lookup has found no CNAE for the code, even if something
    // is typed.
    if (lb_cnae->text().isEmpty()) {
        TDialogUtils::ShowMessage(TCnaesContribuinte::MensagemCnae, TMsgDlgType::mtInformation);
        setarFoco(ed_cnae);
        return;
    }
    // An id of 0 marks a new entry; FIdCnae is passed only for a change. A refusal leaves the list
    // and the open entry as they are, so the user can correct it.
    const auto recusa = FCnaes->Salvar(FDetalheCnae.Modo() == TModoDetalhe::Editar ? FIdCnae : 0,
                                       ed_cnae->text().toStdString(), ck_cnae_principal->isChecked(),
                                       lb_cnae->text().toStdString());
    if (recusa) {
        TDialogUtils::ShowMessage(recusa->Mensagem, TMsgDlgType::mtInformation);
        setarFoco(Detalhe(recusa->Campo));
        return;
    }
    // The grid is refilled before the mode changes, because ControlarCnae reads its row count and
    // current row to set the buttons.
    PreencherGrades();
    ControlarCnae(true, TModoDetalhe::Navegar);
}

void TFCadContribuintes::btCnaeExcluirClick() {
    // The tests run from left to right, so the question appears only when there is a list and a
    // selected row to delete.
    if (!FCnaes || FGradeCnae->currentRow() < 0 ||
        !TDialogUtils::Confirmation("Confirmação", "Excluir CNAE selecionado?", TDialogButton::bNo))
        return;
    FCnaes->Excluir(IdDaLinhaAtual(FGradeCnae));
    // Refilling first matters here too: after the last CNAE is deleted the grid has 0 rows, and
    // ControlarCnae then disables "Excluir".
    PreencherGrades();
    ControlarCnae(true, TModoDetalhe::Navegar);
}

void TFCadContribuintes::ControlarRepresentante(bool AVisivel, bool AInserindo) {
    // Only the row count is passed, since it decides "Excluir". Representatives are added or
    // deleted, not changed, so the missing current row has no effect.
    const auto modo =
        FDetalheRepresentante.Controlar(AVisivel, AInserindo ? TModoDetalhe::Incluir : TModoDetalhe::Navegar,
                                        {.Linhas = FGradeRepresentante->rowCount()});
    Presenter().PermitirMudarAba = !DetalheEmEdicao();
    PaineisDetalhe(FBotoesRepresentante, FEdicaoRepresentante, FDetalheRepresentante.Paineis(),
                   btRepresentanteNovo, {btRepresentanteCancelar, btRepresentanteSalvar});
    btRepresentanteExcluir->setEnabled(FDetalheRepresentante.Paineis().Excluir);
    if (modo == TModoDetalhe::Navegar)
        return;
    // Clearing the person kind leaves the label and mask of the last kind in place until a new one
    // is chosen.
    for (QComboBox* combo : {ed_representante_tipo, ed_representante_tipo_pessoa}) {
        combo->setEnabled(true);
        combo->setCurrentIndex(-1);
    }
    for (QLineEdit* edit :
         std::initializer_list<QLineEdit*>{ed_representante_cpf_cnpj, ed_representante_nome_razao_social}) {
        edit->setEnabled(true);
        edit->clear();
    }
    setarFoco(ed_representante_tipo);
}

void TFCadContribuintes::ed_representante_tipo_pessoaChange() {
    const std::string pessoa = CodigoEscolhido(ed_representante_tipo_pessoa);
    auto* numero = ed_representante_cpf_cnpj;
    auto* rotulo = lb_representante_cpf_cnpj;
    // The label serves as the memory of the last kind. Going from "F" to "J" turns "CPF.:" into
    // "CNPJ:", the texts differ and the number is cleared; choosing the kind the label already
    // shows does not clear it.
    const QString antes = rotulo->text();
    if (pessoa == "F" || pessoa == "J") {
        rotulo->setText(pessoa == "F" ? QStringLiteral("CPF.:") : QStringLiteral("CNPJ:"));
        numero->setInputMask(QString::fromLatin1(pessoa == "F" ? MascaraCpfDetalhe : MascaraCnpjDetalhe));
    } else {
        numero->clear();
    }
    // Another kind discards the typed number.
    if (rotulo->text() != antes)
        numero->clear();
}

bool TFCadContribuintes::RepresentanteNumeroAceito() {
    auto* numero = ed_representante_cpf_cnpj;
    const std::string digitos = numero->Digits().toStdString();
    // An empty number passes, so the user can leave the field without having typed anything.
    if (digitos.empty())
        return true;
    // Any choice other than "F", including none, has the digits checked as a CNPJ.
    const bool pessoa = CodigoEscolhido(ed_representante_tipo_pessoa) == "F";
    if (pessoa ? Zuv::App::TFuncoes::ValidaCPF(digitos) : Zuv::App::TValidacao::ValidaCNPJ(digitos))
        return true;
    TDialogUtils::ShowMessage(pessoa ? "CPF inválido!" : "CNPJ inválido!", TMsgDlgType::mtError);
    setarFoco(numero);
    return false;
}

namespace {

// The focus went to another control of the window (not to a message box or a popup over it).
bool SaiuParaOutroControle(const QEvent* AEvento) {
    if (AEvento->type() != QEvent::FocusOut)
        return false;
    const auto motivo = static_cast<const QFocusEvent*>(AEvento)->reason();
    // A message box takes the focus by activating its own window. Without this test, the error
    // shown by RepresentanteNumeroAceito could count as leaving the field and start the check
    // again.
    return motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason;
}

} // namespace

bool TFCadContribuintes::eventFilter(QObject* AObjeto, QEvent* AEvento) {
    // Leaving the Simples option for another field asks about the federal revenue's query.
    if (ed_simples && AObjeto == ed_simples && SaiuParaOutroControle(AEvento))
        Guarded([this] { ed_simplesExit(); });
    // Same pattern for the taxpayer's own number: without a type chosen the focus moves on to
    // ed_tipo, and leaving the field validates it. Leaving for the cancel button is exempt, or an
    // invalid number would get in the way of cancelling.
    if (ed_cpf_cnpj && AObjeto == ed_cpf_cnpj) {
        if (AEvento->type() == QEvent::FocusIn && ed_tipo->currentIndex() < 0 && ed_tipo->isEnabled())
            ed_tipo->setFocus(Qt::OtherFocusReason);
        else if (SaiuParaOutroControle(AEvento) && ed_cpf_cnpj->isEnabled() && Editando() &&
                 QApplication::focusWidget() != btCancelar())
            Guarded([this] { ValidarAntesDeSalvar(); });
    }
    if (ed_representante_cpf_cnpj && AObjeto == ed_representante_cpf_cnpj) {
        auto* pessoa = ed_representante_tipo_pessoa;
        if (AEvento->type() == QEvent::FocusIn && pessoa->currentIndex() < 0 && pessoa->isEnabled()) {
            // The number's mask comes from the person kind: that is chosen first.
            pessoa->setFocus(Qt::OtherFocusReason);
        } else if (SaiuParaOutroControle(AEvento) && ed_representante_cpf_cnpj->isEnabled()) {
            // Cancelling needs no valid number, and "Adicionar" checks it itself.
            QWidget* destino = QApplication::focusWidget();
            // By the time of the focus-out event focusWidget() already names the control that
            // takes over. Leaving out btRepresentanteSalvar avoids showing the same error twice,
            // once here and once from its click.
            if (destino != btCancelar() && destino != btRepresentanteCancelar &&
                destino != btRepresentanteSalvar)
                Guarded([this] { RepresentanteNumeroAceito(); });
        }
    }
    // The branches above only react. The event still goes on to the base class, so the edit gets
    // its normal focus handling.
    return TFVantrelUIBaseCadastro::eventFilter(AObjeto, AEvento);
}

void TFCadContribuintes::btRepresentanteSalvarClick() {
    const std::string tipo = CodigoEscolhido(ed_representante_tipo);
    const std::string pessoa = CodigoEscolhido(ed_representante_tipo_pessoa);
    auto* numero = ed_representante_cpf_cnpj;
    const std::string nome = ed_representante_nome_razao_social->text().toStdString();
    // First the check of the fields as typed, then the check of the number itself, and only then
    // the list. Each failure returns with the entry still open.
    if (const auto recusa =
            TRepresentantesContribuinte::Recusa(tipo, pessoa, numero->Digits().toStdString(), nome)) {
        TDialogUtils::ShowMessage(recusa->Mensagem, TMsgDlgType::mtInformation);
        setarFoco(Detalhe(recusa->Campo));
        return;
    }
    if (!RepresentanteNumeroAceito() || !FRepresentantes)
        return;
    // The name is trimmed only here, and the number goes in as digits without the mask's
    // punctuation.
    FRepresentantes->Adicionar(tipo, Platform::Rtl::Trim(nome), numero->Digits().toStdString());
    PreencherGrades();
    ControlarRepresentante(true, false);
}

void TFCadContribuintes::btRepresentanteExcluirClick() {
    if (!FRepresentantes || FGradeRepresentante->currentRow() < 0 ||
        !TDialogUtils::Confirmation("Confirmação", "Excluir Representante selecionado?", TDialogButton::bNo))
        return;
    // Deleting shifts the positions of the entries after it, so the positions stored in the grid
    // are out of date until PreencherGrades runs on the next line.
    FRepresentantes->Excluir(static_cast<std::size_t>(IdDaLinhaAtual(FGradeRepresentante)));
    PreencherGrades();
    ControlarRepresentante(true, false);
}

void TFCadContribuintes::HabilitarCampos(bool AEnabled) {
    TFVantrelUIBaseCadastro::HabilitarCampos(AEnabled);
    // The resets below are for disabling only, and need the pages: before they are built
    // FBotoesCnae is null and the base class's work is enough.
    if (AEnabled || !FBotoesCnae)
        return;
    // Back in the browse state (saved or cancelled): no entry stays half typed and the pages change again.
    ControlarSituacaoCadastral(!FBotoesSituacao->isHidden(), false);
    // These two pages lose their button panel on the return to browsing, while the situation page
    // keeps its panel shown or hidden as it was.
    ControlarCnae(false, TModoDetalhe::Navegar);
    ControlarRepresentante(false, false);
    // Runs a second time because the resets above enable buttons again: with its panel visible,
    // the situation page turns "Incluir" on when it goes back to browsing.
    TFVantrelUIBaseCadastro::HabilitarCampos(false);
}

void TFCadContribuintes::DepoisDeSalvar() {
    TFVantrelUIBaseCadastro::DepoisDeSalvar();
    // Hides the panels of these two pages directly, without going through their presenters. The
    // situation page's button panel is left as it is.
    FBotoesCnae->hide();
    FBotoesRepresentante->hide();
}

} // namespace Zuv::Ui::Registers
