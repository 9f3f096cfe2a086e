// The taxpayer register's three detail pages: "Situação Cadastral", "CNAEs" and "Representantes", each a grid
// over its list model, a button panel and an edit panel shown while an entry is added or changed; and the focus
// rules of the CPF/CNPJ edits (the taxpayer's and a representative's): entered only after the person kind,
// checked when the focus leaves them.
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
#include "Entidades.Zuv.h"
#include "Platform.Rtl.Text.h"
#include "Platform.Widgets.ButtonEdit.h"
#include "Platform.Widgets.ColumnWidths.h"
#include "Platform.Widgets.Controls.h"
#include "UFCadContribuintes.h"
#include "UFCadRegistro.h"
#include "UFCadRegistro.Presenter.h"
#include "app/UFuncoes.h"
#include "Vantrel.UI.ButtonEdit.Manager.h"
#include "Vantrel.UI.Campos.h"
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

QString QDetalhe(const std::string& A) { return QString::fromStdString(A); }

constexpr const char* MascaraCpfDetalhe = "999.999.999-99;_";
constexpr const char* MascaraCnpjDetalhe = "99.999.999/9999-99;_";
constexpr int IdDaLinha = Qt::UserRole;

// A page of the edit panel: the grid, the button panel and the edit panel below it.
struct RPaginaDetalhe {
    QTableWidget* Grade;
    QWidget* Botoes;
    QWidget* Edicao;
    QFormLayout* Campos;
};

// AGrade, ABotoes and AEdicao receive the page's grid and panels.
RPaginaDetalhe NovaPaginaDetalhe(QWidget* APagina, const QStringList& AColunas, QTableWidget*& AGrade,
                                 QWidget*& ABotoes, QWidget*& AEdicao) {
    auto* v = new QVBoxLayout(APagina);
    RPaginaDetalhe p;
    p.Grade = new QTableWidget(0, static_cast<int>(AColunas.size()), APagina);
    p.Grade->setHorizontalHeaderLabels(AColunas);
    p.Grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    p.Grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    p.Grade->setSelectionMode(QAbstractItemView::SingleSelection);
    p.Grade->horizontalHeader()->setStretchLastSection(true);
    Platform::Widgets::ManterLargurasMinimas(*p.Grade);
    p.Botoes = new QWidget(APagina);
    auto* h = new QHBoxLayout(p.Botoes);
    h->setContentsMargins(0, 0, 0, 0);
    h->addStretch(1);
    p.Edicao = new QWidget(APagina);
    p.Campos = new QFormLayout(p.Edicao);
    p.Campos->setContentsMargins(0, 0, 0, 0);
    v->addWidget(p.Grade, 1);
    v->addWidget(p.Edicao);
    v->addWidget(p.Botoes);
    p.Botoes->hide();
    p.Edicao->hide();
    AGrade = p.Grade;
    ABotoes = p.Botoes;
    AEdicao = p.Edicao;
    return p;
}

QPushButton* BotaoDetalhe(RPaginaDetalhe& APagina, std::map<std::string, QWidget*>& ADetalhes, const char* ANome,
                         const char* ATexto) {
    auto* b = new QPushButton(QString::fromUtf8(ATexto), APagina.Botoes);
    b->setObjectName(QString::fromLatin1(ANome));
    APagina.Botoes->layout()->addWidget(b);
    ADetalhes[ANome] = b;
    return b;
}

// A lookup edit with its description label beside it ("ed_x" and "lb_x").
std::pair<TButtonEdit*, QLabel*> LookupDetalhe(RPaginaDetalhe& APagina, std::map<std::string, QWidget*>& ADetalhes,
                                               const char* ANome, const char* ARotulo) {
    auto* caixa = new QWidget(APagina.Edicao);
    auto* h = new QHBoxLayout(caixa);
    h->setContentsMargins(0, 0, 0, 0);
    auto* edit = new TButtonEdit(caixa);
    edit->setObjectName(QString::fromLatin1(ANome));
    auto* rotulo = new QLabel(caixa);
    const std::string nomeRotulo = "lb_" + std::string(ANome).substr(3);
    rotulo->setObjectName(QDetalhe(nomeRotulo));
    h->addWidget(edit);
    h->addWidget(rotulo, 1);
    APagina.Campos->addRow(QString::fromUtf8(ARotulo), caixa);
    ADetalhes[ANome] = edit;
    ADetalhes[nomeRotulo] = rotulo;
    return {edit, rotulo};
}

// The button panel shows when visible; the edit panel and the buttons that end an entry while one is typed,
// "Incluir" while none is.
void PaineisDetalhe(QWidget* ABotoes, QWidget* AEdicao, QWidget* ANovo, std::initializer_list<QWidget*> AFinais,
                    bool AVisivel, bool AEditando) {
    ABotoes->setVisible(AVisivel);
    AEdicao->setVisible(AVisivel && AEditando);
    ANovo->setEnabled(AVisivel && !AEditando);
    for (QWidget* b : AFinais)
        b->setEnabled(AVisivel && AEditando);
}

void LinhaDetalhe(QTableWidget* AGrade, const std::vector<std::string>& ATextos, int AId) {
    const int r = AGrade->rowCount();
    AGrade->insertRow(r);
    for (int i = 0; i < static_cast<int>(ATextos.size()); ++i)
        AGrade->setItem(r, i, new QTableWidgetItem(QDetalhe(ATextos[static_cast<std::size_t>(i)])));
    AGrade->item(r, 0)->setData(IdDaLinha, AId);
}

int IdDaLinhaAtual(const QTableWidget* AGrade) {
    const int r = AGrade->currentRow();
    return r >= 0 && AGrade->item(r, 0) ? AGrade->item(r, 0)->data(IdDaLinha).toInt() : 0;
}

// The code typed in a lookup edit; "" when it holds only its mask's literals.
std::string CodigoDoLookup(const QWidget* AEdit) {
    const auto* e = static_cast<const TButtonEdit*>(AEdit);
    return e->IsEmptyText() ? std::string() : e->text().toStdString();
}

} // namespace

QWidget* TFCadContribuintes::Detalhe(const std::string& ANome) const {
    const auto it = FDetalhes.find(ANome);
    return it == FDetalhes.end() ? nullptr : it->second;
}

bool TFCadContribuintes::DetalheEmEdicao() const {
    return FInserindoSituacao || FInserindoRepresentante || FAcaoCnae != 'B';
}

TProcButtonEditOnChange TFCadContribuintes::ManterPaginaDetalhe() {
    // A code found lets the binder free the page control: not while an entry is typed.
    return [this](const TObjectRef&, bool) {
        if (DetalheEmEdicao())
            Presenter().PermitirMudarAba = false;
    };
}

void TFCadContribuintes::CriarPaginaSituacao() {
    auto p = NovaPaginaDetalhe(AddPage(QStringLiteral("Situação Cadastral")),
                               {QStringLiteral("DATA"), QStringLiteral("CÓDIGO"), QStringLiteral("SITUAÇÃO CADASTRAL"),
                                QStringLiteral("MOTIVO"), QStringLiteral("OBSERVAÇÃO")},
                               FGradeSituacao, FBotoesSituacao, FEdicaoSituacao);
    auto botao = [&](const char* ANome, const char* ATexto) { return BotaoDetalhe(p, FDetalhes, ANome, ATexto); };
    auto lookup = [&](const char* ANome, const char* ARotulo) {
        auto par = LookupDetalhe(p, FDetalhes, ANome, ARotulo);
        par.first->setMaxLength(2);
        par.first->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), par.first));
        return par;
    };
    auto [situacao, lbSituacao] = lookup("ed_situacao_cadastral", "Situação:");
    auto [motivo, lbMotivo] = lookup("ed_motivo_situacao_cadastral", "Motivo:");
    auto* observacao = NovoCampoMaiusculo(p.Edicao, QStringLiteral("ed_situacao_cadastral_observacao"), 255);
    observacao->setMaxLength(255);
    p.Campos->addRow(QStringLiteral("Observação:"), observacao);
    FDetalhes["ed_situacao_cadastral_observacao"] = observacao;
    connect(botao("btSituacaoCadastralNova", "Incluir"), &QPushButton::clicked, this,
            [this] { Guarded([this] { ControlarSituacaoCadastral(true, true); }); });
    connect(botao("btSituacaoCadastralCancelar", "Cancelar"), &QPushButton::clicked, this,
            [this] { Guarded([this] { ControlarSituacaoCadastral(true, false); }); });
    connect(botao("btSituacaoCadastralSalvar", "Salvar"), &QPushButton::clicked, this,
            [this] { Guarded([this] { btSituacaoCadastralSalvarClick(); }); });

    const TModo busca{TStateOfVisualComponents::modoSomenteBusca, TStateOfVisualComponents::pnlGrid};
    // The binder would make the typed situation the taxpayer's status: the status it had comes back, since
    // only a history entry changes it. Either lookup keeps the page while an entry is typed.
    ButtonEditManager().RegistrarButtonEdit<Zuv::Model::TSituacaoCadastral, TFCadTISituacaoCadastral>(
        situacao, lbSituacao, "", "Descricao", "Escolha a Situação Cadastral", "Situação cadastral não encontrada!",
        busca, false, "", [this](const TObjectRef&, bool) {
            if (const auto contribuinte = ObjetoAs<Zuv::Model::TContribuinte>())
                contribuinte->SetStatus(contribuinte == FDonoStatus.lock() ? FStatusMantido : nullptr);
            ManterPaginaDetalhe()({}, false);
        });
    ButtonEditManager().RegistrarButtonEdit<Zuv::Model::TMotivoSituacaoCadastral, TFCadTIMotivoSituacaoCadastral>(
        motivo, lbMotivo, "", "Descricao", "Escolha o motivo da situação cadastral",
        "Motivo da situação cadastral não encontrado!", busca, false, "", ManterPaginaDetalhe());
}

void TFCadContribuintes::CriarPaginaCnaes() {
    auto p = NovaPaginaDetalhe(AddPage(QStringLiteral("CNAEs")),
                               {QStringLiteral("PRINCIPAL"), QStringLiteral("CNAE"), QStringLiteral("DENOMINAÇÃO")},
                               FGradeCnae, FBotoesCnae, FEdicaoCnae);
    auto botao = [&](const char* ANome, const char* ATexto) { return BotaoDetalhe(p, FDetalhes, ANome, ATexto); };
    auto [cnae, lbCnae] = LookupDetalhe(p, FDetalhes, "ed_cnae", "CNAE:");
    cnae->setInputMask(QDetalhe(TCadRegistroPresenter::MascaraEntrada("9999\\-9\\/99;1;_")));
    auto* principal = new QCheckBox(QStringLiteral("CNAE Principal"), p.Edicao);
    principal->setObjectName(QStringLiteral("ck_cnae_principal"));
    p.Campos->addRow(QString(), principal);
    FDetalhes["ck_cnae_principal"] = principal;
    connect(botao("btCnaeNovo", "Incluir"), &QPushButton::clicked, this,
            [this] { Guarded([this] { ControlarCnae(true, 'I'); }); });
    connect(botao("btCnaeEditar", "Editar"), &QPushButton::clicked, this,
            [this] { Guarded([this] { ControlarCnae(true, 'E'); }); });
    connect(botao("btCnaeSalvar", "Salvar CNAE"), &QPushButton::clicked, this,
            [this] { Guarded([this] { btCnaeSalvarClick(); }); });
    connect(botao("btCnaeExcluir", "Excluir"), &QPushButton::clicked, this,
            [this] { Guarded([this] { btCnaeExcluirClick(); }); });
    connect(botao("btCnaeCancelar", "Cancelar"), &QPushButton::clicked, this,
            [this] { Guarded([this] { ControlarCnae(true, 'B'); }); });
    connect(principal, &QCheckBox::clicked, this, [this] { Guarded([this] { ck_cnae_principalClick(); }); });
    connect(FGradeCnae, &QTableWidget::cellDoubleClicked, this, [this] {
        if (Detalhe("btCnaeEditar")->isEnabled())
            Guarded([this] { ControlarCnae(true, 'E'); });
    });
    connect(FGradeCnae, &QTableWidget::currentCellChanged, this, [this] { AtualizarBotoesCnae(); });
    ButtonEditManager().RegistrarButtonEdit<Zuv::Model::TCnae, TFCadTICNAE>(
        cnae, lbCnae, "Subclasse", "Denominacao", "Escolha o CNAE", "CNAE não encontrado!",
        TModo{TStateOfVisualComponents::modoSomenteBusca, TStateOfVisualComponents::pnlGrid}, false, "",
        ManterPaginaDetalhe());
}

void TFCadContribuintes::CriarPaginaRepresentantes() {
    auto p = NovaPaginaDetalhe(AddPage(QStringLiteral("Representantes")),
                               {QStringLiteral("TIPO"), QStringLiteral("CPF/CNPJ"), QStringLiteral("NOME/RAZÃO SOCIAL")},
                               FGradeRepresentante, FBotoesRepresentante, FEdicaoRepresentante);
    auto botao = [&](const char* ANome, const char* ATexto) { return BotaoDetalhe(p, FDetalhes, ANome, ATexto); };
    auto lista = [&](const char* ANome, const char* ARotulo, const QStringList& AItens) {
        auto* combo = new QComboBox(p.Edicao);
        combo->setObjectName(QString::fromLatin1(ANome));
        combo->addItems(AItens);
        combo->setCurrentIndex(-1);
        p.Campos->addRow(QString::fromUtf8(ARotulo), combo);
        FDetalhes[ANome] = combo;
        return combo;
    };
    lista("ed_representante_tipo", "Tipo de Representante:",
          {QStringLiteral("S - Sócio"), QStringLiteral("R - Representante Legal")});
    auto* pessoa = lista("ed_representante_tipo_pessoa", "Pessoa:",
                         {QStringLiteral("F - Física"), QStringLiteral("J - Jurídica")});
    auto* numero = new TMaskEdit(TMaskKind::mkCPF, p.Edicao);
    numero->setObjectName(QStringLiteral("ed_representante_cpf_cnpj"));
    numero->setInputMask(QString::fromLatin1(MascaraCpfDetalhe));
    auto* lbNumero = new QLabel(QStringLiteral("CPF.:"), p.Edicao);
    lbNumero->setObjectName(QStringLiteral("lb_representante_cpf_cnpj"));
    p.Campos->addRow(lbNumero, numero);
    auto* nome = NovoCampoMaiusculo(p.Edicao, QStringLiteral("ed_representante_nome_razao_social"), 200);
    nome->setMaxLength(200);
    p.Campos->addRow(QStringLiteral("Razão Social.........:"), nome);
    FDetalhes["ed_representante_cpf_cnpj"] = numero;
    FDetalhes["lb_representante_cpf_cnpj"] = lbNumero;
    FDetalhes["ed_representante_nome_razao_social"] = nome;
    numero->installEventFilter(this);
    connect(pessoa, &QComboBox::currentIndexChanged, this,
            [this] { Guarded([this] { ed_representante_tipo_pessoaChange(); }); });
    connect(botao("btRepresentanteNovo", "Incluir"), &QPushButton::clicked, this,
            [this] { Guarded([this] { ControlarRepresentante(true, true); }); });
    connect(botao("btRepresentanteSalvar", "Adicionar"), &QPushButton::clicked, this,
            [this] { Guarded([this] { btRepresentanteSalvarClick(); }); });
    connect(botao("btRepresentanteExcluir", "Excluir"), &QPushButton::clicked, this,
            [this] { Guarded([this] { btRepresentanteExcluirClick(); }); });
    connect(botao("btRepresentanteCancelar", "Cancelar"), &QPushButton::clicked, this,
            [this] { Guarded([this] { ControlarRepresentante(true, false); }); });
}

void TFCadContribuintes::CarregarDetalhes() {
    const auto contribuinte = ObjetoAs<Zuv::Model::TContribuinte>();
    FSituacoes.reset();
    FCnaes.reset();
    FRepresentantes.reset();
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

void TFCadContribuintes::PreencherGrades() {
    for (auto* g : {FGradeSituacao, FGradeCnae, FGradeRepresentante})
        g->setRowCount(0);
    if (FSituacoes)
        for (const auto& s : FSituacoes->Linhas())
            LinhaDetalhe(FGradeSituacao,
                         {Platform::Rtl::DateToStr(s.Data), s.Codigo, s.Descricao, s.MotivoDescricao, s.Observacao},
                         s.Id);
    if (FCnaes) {
        // The main activity first, the others in their order.
        std::vector<const Zuv::Registers::RLinhaCnae*> linhas;
        for (const auto& c : FCnaes->Linhas())
            linhas.push_back(&c);
        std::stable_sort(linhas.begin(), linhas.end(),
                         [](const auto* A, const auto* B) { return A->Principal && !B->Principal; });
        for (const auto* c : linhas)
            LinhaDetalhe(FGradeCnae, {c->Principal ? "PRINCIPAL" : "", c->Cnae, c->Denominacao}, c->Id);
    }
    if (FRepresentantes) {
        // By name; each row keeps the position of its entry in the list.
        const auto& todas = FRepresentantes->Linhas();
        std::vector<int> ordem(todas.size());
        for (std::size_t i = 0; i < ordem.size(); ++i)
            ordem[i] = static_cast<int>(i);
        std::stable_sort(ordem.begin(), ordem.end(), [&todas](int A, int B) {
            return todas[static_cast<std::size_t>(A)].NomeRazaoSocial < todas[static_cast<std::size_t>(B)].NomeRazaoSocial;
        });
        for (int i : ordem) {
            const auto& r = todas[static_cast<std::size_t>(i)];
            LinhaDetalhe(FGradeRepresentante, {r.Tipo, r.CpfCnpj, r.NomeRazaoSocial}, i);
        }
    }
    for (auto* g : {FGradeSituacao, FGradeCnae, FGradeRepresentante})
        if (g->rowCount() > 0)
            g->setCurrentCell(0, 0);
    AtualizarBotoesCnae();
}

void TFCadContribuintes::ControlarSituacaoCadastral(bool AVisivel, bool AInserindo) {
    FInserindoSituacao = AVisivel && AInserindo;
    Presenter().PermitirMudarAba = !DetalheEmEdicao();
    PaineisDetalhe(FBotoesSituacao, FEdicaoSituacao, Detalhe("btSituacaoCadastralNova"),
                   {Detalhe("btSituacaoCadastralCancelar"), Detalhe("btSituacaoCadastralSalvar")}, AVisivel, AInserindo);
    if (AVisivel && AInserindo) {
        for (const char* campo :
             {"ed_situacao_cadastral", "ed_motivo_situacao_cadastral", "ed_situacao_cadastral_observacao"}) {
            Detalhe(campo)->setEnabled(true);
            static_cast<QLineEdit*>(Detalhe(campo))->clear();
        }
        setarFoco(Detalhe("ed_situacao_cadastral"));
    }
}

void TFCadContribuintes::btSituacaoCadastralSalvarClick() {
    const std::string situacao = CodigoDoLookup(Detalhe("ed_situacao_cadastral"));
    const std::string motivo = CodigoDoLookup(Detalhe("ed_motivo_situacao_cadastral"));
    const std::string observacao =
        static_cast<QLineEdit*>(Detalhe("ed_situacao_cadastral_observacao"))->text().toStdString();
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
            recusa = Zuv::Registers::RRecusa{TSituacoesCadastrais::MensagemMotivo, "ed_motivo_situacao_cadastral"};
    }
    if (recusa || !FSituacoes) {
        if (recusa) {
            TDialogUtils::ShowMessage(recusa->Mensagem, TMsgDlgType::mtInformation);
            setarFoco(Detalhe(recusa->Campo));
        }
        return;
    }
    const auto hoje = Hoje ? Hoje() : Zuv::App::TFuncoes::getDataCliente(Presenter().DAO()->Connection());
    FSituacoes->Adicionar(s, m, observacao, hoje);
    FStatusMantido = s;
    PreencherGrades();
    ControlarSituacaoCadastral(true, false);
}

void TFCadContribuintes::AtualizarBotoesCnae() {
    if (auto* editar = Detalhe("btCnaeEditar"))
        editar->setEnabled(Detalhe("btCnaeNovo")->isEnabled() && FGradeCnae->currentRow() >= 0);
}

void TFCadContribuintes::ControlarCnae(bool AVisivel, char AAcao) {
    if (!FCnaes || (AAcao == 'E' && FGradeCnae->currentRow() < 0))
        AAcao = 'B';
    const bool editando = AAcao == 'E' || AAcao == 'I';
    FAcaoCnae = AVisivel ? AAcao : 'B';
    Presenter().PermitirMudarAba = !DetalheEmEdicao();
    PaineisDetalhe(FBotoesCnae, FEdicaoCnae, Detalhe("btCnaeNovo"), {Detalhe("btCnaeCancelar"), Detalhe("btCnaeSalvar")},
                   AVisivel, editando);
    AtualizarBotoesCnae();
    Detalhe("btCnaeExcluir")->setEnabled(AVisivel && !editando && FGradeCnae->rowCount() > 0);
    FEditandoCnae = false;
    if (!AVisivel || !editando)
        return;
    auto* cnae = static_cast<QLineEdit*>(Detalhe("ed_cnae"));
    auto* principal = static_cast<QCheckBox*>(Detalhe("ck_cnae_principal"));
    cnae->setEnabled(true);
    principal->setEnabled(true);
    if (AAcao == 'I') {
        FIdCnae = FCnaes->ProximoIdTemporario();
        cnae->clear();
        principal->setChecked(!FCnaes->ExistePrincipal());
    } else {
        FEditandoCnae = true;
        FIdCnae = IdDaLinhaAtual(FGradeCnae);
        const int r = FGradeCnae->currentRow();
        cnae->setText(FGradeCnae->item(r, 1)->text());
        principal->setChecked(FGradeCnae->item(r, 0)->text() == QStringLiteral("PRINCIPAL"));
    }
    setarFoco(cnae);
}

void TFCadContribuintes::ck_cnae_principalClick() {
    // A taxpayer without a main activity gets this one as its main one.
    if (FCnaes && !FCnaes->ExistePrincipal())
        static_cast<QCheckBox*>(Detalhe("ck_cnae_principal"))->setChecked(true);
}

void TFCadContribuintes::btCnaeSalvarClick() {
    if (!FCnaes)
        return;
    const auto* rotulo = static_cast<QLabel*>(Detalhe("lb_cnae"));
    if (rotulo->text().isEmpty()) {
        TDialogUtils::ShowMessage(TCnaesContribuinte::MensagemCnae, TMsgDlgType::mtInformation);
        setarFoco(Detalhe("ed_cnae"));
        return;
    }
    const auto recusa = FCnaes->Salvar(FEditandoCnae ? FIdCnae : 0,
                                       static_cast<QLineEdit*>(Detalhe("ed_cnae"))->text().toStdString(),
                                       static_cast<QCheckBox*>(Detalhe("ck_cnae_principal"))->isChecked(),
                                       rotulo->text().toStdString());
    if (recusa) {
        TDialogUtils::ShowMessage(recusa->Mensagem, TMsgDlgType::mtInformation);
        setarFoco(Detalhe(recusa->Campo));
        return;
    }
    PreencherGrades();
    ControlarCnae(true, 'B');
}

void TFCadContribuintes::btCnaeExcluirClick() {
    if (!FCnaes || FGradeCnae->currentRow() < 0 ||
        !TDialogUtils::Confirmation("Confirmação", "Excluir CNAE selecionado?", TDialogButton::bNo))
        return;
    FCnaes->Excluir(IdDaLinhaAtual(FGradeCnae));
    PreencherGrades();
    ControlarCnae(true, 'B');
}

void TFCadContribuintes::ControlarRepresentante(bool AVisivel, bool AInserindo) {
    FInserindoRepresentante = AVisivel && AInserindo;
    Presenter().PermitirMudarAba = !DetalheEmEdicao();
    PaineisDetalhe(FBotoesRepresentante, FEdicaoRepresentante, Detalhe("btRepresentanteNovo"),
                   {Detalhe("btRepresentanteCancelar"), Detalhe("btRepresentanteSalvar")}, AVisivel, AInserindo);
    Detalhe("btRepresentanteExcluir")->setEnabled(AVisivel && !AInserindo && FGradeRepresentante->rowCount() > 0);
    if (!AVisivel || !AInserindo)
        return;
    for (const char* campo : {"ed_representante_tipo", "ed_representante_tipo_pessoa", "ed_representante_cpf_cnpj",
                              "ed_representante_nome_razao_social"}) {
        QWidget* w = Detalhe(campo);
        w->setEnabled(true);
        if (auto* combo = qobject_cast<QComboBox*>(w))
            combo->setCurrentIndex(-1);
        else
            static_cast<QLineEdit*>(w)->clear();
    }
    setarFoco(Detalhe("ed_representante_tipo"));
}

void TFCadContribuintes::ed_representante_tipo_pessoaChange() {
    const std::string pessoa = CodigoEscolhido(static_cast<QComboBox*>(Detalhe("ed_representante_tipo_pessoa")));
    auto* numero = static_cast<QLineEdit*>(Detalhe("ed_representante_cpf_cnpj"));
    auto* rotulo = static_cast<QLabel*>(Detalhe("lb_representante_cpf_cnpj"));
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
    auto* numero = static_cast<TMaskEdit*>(Detalhe("ed_representante_cpf_cnpj"));
    const std::string digitos = numero->Digits().toStdString();
    if (digitos.empty())
        return true;
    const bool pessoa =
        CodigoEscolhido(static_cast<QComboBox*>(Detalhe("ed_representante_tipo_pessoa"))) == "F";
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
    return motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason;
}

} // namespace

bool TFCadContribuintes::eventFilter(QObject* AObjeto, QEvent* AEvento) {
    if (QWidget* documento = Controle("ed_cpf_cnpj"); documento && AObjeto == documento) {
        auto* tipo = static_cast<QComboBox*>(Controle("ed_tipo"));
        if (AEvento->type() == QEvent::FocusIn && tipo->currentIndex() < 0 && tipo->isEnabled())
            tipo->setFocus(Qt::OtherFocusReason);
        else if (SaiuParaOutroControle(AEvento) && documento->isEnabled() && Editando() &&
                 QApplication::focusWidget() != btCancelar())
            Guarded([this] { ValidarAntesDeSalvar(); });
    }
    QWidget* numero = Detalhe("ed_representante_cpf_cnpj");
    if (numero && AObjeto == numero) {
        auto* pessoa = static_cast<QComboBox*>(Detalhe("ed_representante_tipo_pessoa"));
        if (AEvento->type() == QEvent::FocusIn && pessoa->currentIndex() < 0 && pessoa->isEnabled()) {
            // The number's mask comes from the person kind: that is chosen first.
            pessoa->setFocus(Qt::OtherFocusReason);
        } else if (SaiuParaOutroControle(AEvento) && numero->isEnabled()) {
            // Cancelling needs no valid number, and "Adicionar" checks it itself.
            QWidget* destino = QApplication::focusWidget();
            if (destino != btCancelar() && destino != Detalhe("btRepresentanteCancelar") &&
                destino != Detalhe("btRepresentanteSalvar"))
                Guarded([this] { RepresentanteNumeroAceito(); });
        }
    }
    return TFVantrelUIBaseCadastro::eventFilter(AObjeto, AEvento);
}

void TFCadContribuintes::btRepresentanteSalvarClick() {
    const std::string tipo = CodigoEscolhido(static_cast<QComboBox*>(Detalhe("ed_representante_tipo")));
    const std::string pessoa = CodigoEscolhido(static_cast<QComboBox*>(Detalhe("ed_representante_tipo_pessoa")));
    auto* numero = static_cast<TMaskEdit*>(Detalhe("ed_representante_cpf_cnpj"));
    const std::string nome =
        static_cast<QLineEdit*>(Detalhe("ed_representante_nome_razao_social"))->text().toStdString();
    if (const auto recusa =
            TRepresentantesContribuinte::Recusa(tipo, pessoa, numero->Digits().toStdString(), nome)) {
        TDialogUtils::ShowMessage(recusa->Mensagem, TMsgDlgType::mtInformation);
        setarFoco(Detalhe(recusa->Campo));
        return;
    }
    if (!RepresentanteNumeroAceito() || !FRepresentantes)
        return;
    FRepresentantes->Adicionar(tipo, Platform::Rtl::Trim(nome), numero->Digits().toStdString());
    PreencherGrades();
    ControlarRepresentante(true, false);
}

void TFCadContribuintes::btRepresentanteExcluirClick() {
    if (!FRepresentantes || FGradeRepresentante->currentRow() < 0 ||
        !TDialogUtils::Confirmation("Confirmação", "Excluir Representante selecionado?", TDialogButton::bNo))
        return;
    FRepresentantes->Excluir(static_cast<std::size_t>(IdDaLinhaAtual(FGradeRepresentante)));
    PreencherGrades();
    ControlarRepresentante(true, false);
}

void TFCadContribuintes::HabilitarCampos(bool AEnabled) {
    TFVantrelUIBaseCadastro::HabilitarCampos(AEnabled);
    if (AEnabled || !FBotoesCnae)
        return;
    // Back in the browse state (saved or cancelled): no entry stays half typed and the pages change again.
    ControlarSituacaoCadastral(!FBotoesSituacao->isHidden(), false);
    ControlarCnae(false, 'B');
    ControlarRepresentante(false, false);
    TFVantrelUIBaseCadastro::HabilitarCampos(false);
}

void TFCadContribuintes::DepoisDeSalvar() {
    TFVantrelUIBaseCadastro::DepoisDeSalvar();
    FBotoesCnae->hide();
    FBotoesRepresentante->hide();
}

} // namespace Zuv::Ui::Registers
