// The register screen of a free-standing payment slip ("Cadastro de DAM/Taxas") over TCadDAMPresenter.
#include "UFCadDAM.h"
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include "DataService.Receita.h"
#include "Entidades.Zuv.h"
#include "Platform.Db.Connection.h"
#include "Platform.Report.Format.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Widgets.ButtonEdit.h"
#include "Platform.Widgets.Controls.h"
#include "Platform.Widgets.Pages.h"
#include "UFCadContribuintes.h"
#include "UFCadDAM.Grade.h"
#include "UFCadReceitas.h"
#include "Vantrel.UI.ButtonEdit.Manager.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.UI.Texto.h"
#include "Vantrel.Utils.Dialog.h"
#include "Zuv.Ui.Dam.EditorImposto.h"

namespace Zuv::Ui::Dam {

using Platform::Rtl::TValue;
using Vantrel::Core::TDialogUtils;
using Vantrel::Core::TMsgDlgType;
using Zuv::Model::TContribuinte;
using Zuv::Model::TDam;
using Zuv::Model::TReceita;
using E = Zuv::Ui::TStateOfVisualComponents;

namespace {

// A missing date empties the edit instead of showing some default day, so LerCampos and the screen
// agree on what "no date" looks like.
void SetData(Platform::Widgets::TMaskEdit& AEdit, const std::optional<TDateTime>& AData) {
    AEdit.setText(AData ? Q(Platform::Rtl::FormatDateTime("dd/mm/yyyy", *AData)) : QString());
}

} // namespace

// Builds the widgets by hand, then wires them to the presenter. The base form receives AConexao as
// it was given, while FConexao falls back to the thread's connection when none was passed, so the
// calls of FConexao() below need no check of their own.
TFCadDAM::TFCadDAM(QWidget* AParent, TConexaoProvider AConexao)
    : TFVantrelUIBaseCadastro(
          QStringLiteral("FCadDAM"),
          "SELECT ID_DAM, DATA_LANCAMENTO, DATA_VENCIMENTO, VALOR_TOTAL, STATUS FROM TB_DAM", AParent,
          AConexao),
      FConexao(AConexao ? AConexao : TConexaoProvider(&ConexaoDaThread)) {
    Presenter().SetDesignCaption("Cadastro de DAM/Taxas");
    SetClazz(typeid(TDam));
    using K = Zuv::Ui::TGridFieldKind;
    Grid()->DefineColumns(
        {{"ID_DAM", "CÓDIGO", K::Numero},
         {"DATA_LANCAMENTO", "EMISSÃO", K::Data},
         {"DATA_VENCIMENTO", "VENCIMENTO", K::Data},
         {"VALOR_TOTAL", "VALOR TOTAL", K::Numero, Platform::Widgets::TGridDisplayMask::Moeda},
         {"STATUS", "SITUAÇÃO", K::Texto}});
    // The presenter reaches the registers only through these two functions. Both capture this and
    // look up the DAO or the connection when they are called, not now, so the form must outlive
    // the presenter; it does, because it owns it through FImpostos.
    TCadDAMFontes fontes;
    // Gives null both when there is no DAO yet and when the lookup yields no revenue of that code.
    fontes.Receita = [this](int AId) {
        auto dao = Presenter().DAO();
        return dao ? dao->Find(typeid(TReceita), TValue(AId)).As<TReceita>() : nullptr;
    };
    // A service is built for each reading over the connection current at that moment; the fiscal
    // unit's value depends on the date passed in, which is why a change of the issue date
    // recalculates the lines.
    fontes.ValorUFIR = [this](TDateTime AData) {
        Zuv::Dam::TReceitaService receitas(
            std::make_shared<Vantrel::Persistence::TGenericDAO<TReceita>>(true, FConexao()));
        return receitas.getValorUFIR(AData);
    };
    // Has to exist before the end of this constructor, where MostrarImpostos dereferences it, and
    // before any of the handlers connected below can run.
    FImpostos = std::make_unique<TCadDAMPresenter>(std::move(fontes));

    QWidget* pagina = TabSheet1();
    auto edit = [pagina](const char* nome, int tag) {
        auto* e = new Platform::Widgets::TEdit(pagina);
        e->setObjectName(QString::fromLatin1(nome));
        Platform::Widgets::SetTag(e, tag);
        return e;
    };
    auto data = [pagina](const char* nome) {
        auto* e = new Platform::Widgets::TMaskEdit(Platform::Widgets::TMaskKind::mkData, pagina);
        e->setObjectName(QString::fromLatin1(nome));
        Platform::Widgets::SetTag(e, 1);
        return e;
    };
    auto rotulo = [pagina](const char* nome) {
        auto* l = new QLabel(pagina);
        l->setObjectName(QString::fromLatin1(nome));
        return l;
    };
    ed_codigo = edit("ed_codigo", -1);
    ed_data_emissao = data("ed_data_emissao");
    ed_data_vencimento = data("ed_data_vencimento");
    // Lookup edit for a register code. The limit of seven characters keeps a typed code at 9999999
    // at most, well inside an int, so the cast from long long in MostrarContribuinte and
    // PreencherObjeto loses nothing. QLineEdit cuts longer text set by code as well, so a wider
    // limit needs those casts looked at again.
    auto busca = [pagina](const char* nome, int tag) {
        auto* e = new Platform::Widgets::TButtonEdit(pagina);
        e->setObjectName(QString::fromLatin1(nome));
        Platform::Widgets::SetTag(e, tag);
        e->setMaxLength(7);
        return e;
    };
    ed_contribuinte = busca("ed_contribuinte", 1);
    lb_contribuinte = rotulo("lb_contribuinte");
    lb_cpf_cnpj_contribuinte = rotulo("lb_cpf_cnpj_contribuinte");
    lb_servico = rotulo("lb_servico");
    lb_endereco = rotulo("lb_endereco");
    lb_inscricao_municipal = rotulo("lb_inscricao_municipal");
    lb_inscricao_estadual = rotulo("lb_inscricao_estadual");
    lb_bairro = rotulo("lb_bairro");
    lb_cidade = rotulo("lb_cidade");
    ed_valor_base_calculo = new Platform::Widgets::TCurrencyEdit(pagina);
    ed_valor_base_calculo->setObjectName(QStringLiteral("ed_valor_base_calculo"));
    Platform::Widgets::SetTag(ed_valor_base_calculo, 1);
    lb_base_calculo = new QLabel(QStringLiteral("Base de Cálculo:"), pagina);

    auto* topo = new QFormLayout;
    topo->addRow(QStringLiteral("Código:"), ed_codigo);
    auto* datas = new QHBoxLayout;
    datas->addWidget(new QLabel(QStringLiteral("Data de Emissão:"), pagina));
    datas->addWidget(ed_data_emissao);
    datas->addWidget(new QLabel(QStringLiteral("Data de Vencimento:"), pagina));
    datas->addWidget(ed_data_vencimento);
    topo->addRow(datas);

    gbContribuinte = new QGroupBox(QStringLiteral("Contribuinte"), pagina);
    auto* contribuinte = new QGridLayout(gbContribuinte);
    contribuinte->addWidget(new QLabel(QStringLiteral("Código:"), gbContribuinte), 0, 0);
    contribuinte->addWidget(ed_contribuinte, 0, 1);
    contribuinte->addWidget(lb_contribuinte, 0, 2, 1, 2);
    contribuinte->addWidget(lb_cpf_cnpj_contribuinte, 1, 0, 1, 2);
    contribuinte->addWidget(lb_servico, 1, 2, 1, 2);
    contribuinte->addWidget(lb_endereco, 2, 0, 1, 2);
    contribuinte->addWidget(lb_bairro, 2, 2);
    contribuinte->addWidget(lb_cidade, 2, 3);
    contribuinte->addWidget(lb_inscricao_municipal, 3, 0, 1, 2);
    contribuinte->addWidget(lb_inscricao_estadual, 3, 2, 1, 2);

    gbImpostos = new QGroupBox(QStringLiteral("Impostos"), pagina);
    auto* impostos = new QVBoxLayout(gbImpostos);
    auto* linhaBase = new QHBoxLayout;
    linhaBase->addWidget(lb_base_calculo);
    linhaBase->addWidget(ed_valor_base_calculo);
    btAdicionarImposto = new QPushButton(QStringLiteral("Adicionar Imposto/Taxa"), gbImpostos);
    btRemoverImposto = new QPushButton(QStringLiteral("Remover Imposto/Taxa"), gbImpostos);
    linhaBase->addStretch();
    linhaBase->addWidget(btAdicionarImposto);
    linhaBase->addWidget(btRemoverImposto);
    impostos->addLayout(linhaBase);
    // Two pages whose order of insertion counts: the grid is index 0 and the line editor index 1.
    // LerCampos and ConfirmarImposto compare with those numbers, and the other methods switch
    // pages by them.
    notebookImpostos = new QStackedWidget(gbImpostos);
    notebookImpostos->setObjectName(QStringLiteral("notebookImpostos"));
    auto* paginaGrid = new QWidget;
    paginaGrid->setObjectName(QStringLiteral("pagina_grid"));
    auto* layoutGrid = new QVBoxLayout(paginaGrid);
    layoutGrid->setContentsMargins(0, 0, 0, 0);
    viewImpostos = new TGradeImpostos(QStringLiteral("viewImpostos"), "FCadDAM.viewImpostos", paginaGrid);
    layoutGrid->addWidget(viewImpostos);
    // The grid's pop-up menu.
    pmImpostos = new QMenu(viewImpostos);
    pmImpostos->setObjectName(QStringLiteral("pmImpostos"));
    acAdicionarImposto = pmImpostos->addAction(QStringLiteral("Adicionar Novo Imposto/taxa"));
    acEditarImposto = pmImpostos->addAction(QStringLiteral("Editar imposto/taxa"));
    acRemoverImposto = pmImpostos->addAction(QStringLiteral("Remover imposto/taxa"));
    viewImpostos->Table().setContextMenuPolicy(Qt::CustomContextMenu);
    // The actions are set before the menu is placed, and again on aboutToShow, which also covers a
    // menu opened in some other way. PrepararMenuImpostos only derives the enabled states, so
    // running it twice does no harm.
    connect(&viewImpostos->Table(), &QWidget::customContextMenuRequested, this, [this](const QPoint& APonto) {
        PrepararMenuImpostos();
        pmImpostos->popup(viewImpostos->Table().viewport()->mapToGlobal(APonto));
    });
    connect(pmImpostos, &QMenu::aboutToShow, this, [this] { PrepararMenuImpostos(); });
    connect(acAdicionarImposto, &QAction::triggered, this,
            [this] { Guarded([this] { AdicionarImposto(); }); });
    connect(acEditarImposto, &QAction::triggered, this, [this] { Guarded([this] { EditarImposto(); }); });
    connect(acRemoverImposto, &QAction::triggered, this, [this] { Guarded([this] { RemoverImposto(); }); });
    // The editor creates its own controls; the form's members below are just shortcuts to them and
    // own nothing. The editor has no parent here and gets one when addWidget puts it into
    // notebookImpostos.
    FEditor = new TEditorImposto("IVU", {"Receita:", "Tipo:", "Alíquota/Valor:"});
    ed_imposto = FEditor->ed_imposto;
    lb_imposto = FEditor->lb_imposto;
    ed_tipo = FEditor->ed_tipo;
    ed_aliquota = FEditor->ed_aliquota;
    btOkImposto = FEditor->btOk;
    btCancelarImposto = FEditor->btCancelar;
    notebookImpostos->addWidget(paginaGrid);
    notebookImpostos->addWidget(FEditor);
    impostos->addWidget(notebookImpostos);

    gbObservacao = new QGroupBox(QStringLiteral("Observação"), pagina);
    auto* observacao = new QVBoxLayout(gbObservacao);
    ed_observacao = new Platform::Widgets::TMemo(gbObservacao);
    ed_observacao->setObjectName(QStringLiteral("ed_observacao"));
    ed_observacao->setMaximumHeight(70);
    observacao->addWidget(ed_observacao);

    auto* layout = new QVBoxLayout(pagina);
    layout->addLayout(topo);
    layout->addWidget(gbContribuinte);
    layout->addWidget(gbImpostos, 1);
    layout->addWidget(gbObservacao);

    // This is only the screen's half of the button. btNovoClick does nothing unless the form is
    // already in the insert state, so it depends on the base form having started the new record
    // first.
    connect(btNovo(), &QPushButton::clicked, this, [this] { Guarded([this] { btNovoClick(); }); });
    connect(btAdicionarImposto, &QPushButton::clicked, this,
            [this] { Guarded([this] { AdicionarImposto(); }); });
    connect(btRemoverImposto, &QPushButton::clicked, this, [this] { Guarded([this] { RemoverImposto(); }); });
    connect(btOkImposto, &QPushButton::clicked, this, [this] { Guarded([this] { ConfirmarImposto(); }); });
    connect(btCancelarImposto, &QPushButton::clicked, this,
            [this] { Guarded([this] { CancelarImposto(); }); });
    viewImpostos->OnDblClick = [this] { Guarded([this] { EditarImposto(); }); };
    // The order matters: the taxpayer's labels are renewed, the fields go into the presenter, the
    // lines are valued on them and only then is the table drawn. The lookup's button reaches this
    // same handler by emitting editingFinished itself.
    connect(ed_contribuinte, &QLineEdit::editingFinished, this, [this] {
        Guarded([this] {
            MostrarContribuinte();
            LerCampos();
            FImpostos->RecalcularImpostos(PodeRecalcular());
            MostrarImpostos();
        });
    });
    connect(ed_imposto, &QLineEdit::editingFinished, this, [this] { Guarded([this] { BuscarReceita(); }); });
    // The rate or value is shown as what its type makes it: money, a percentage or a plain number.
    connect(ed_tipo, &QComboBox::currentIndexChanged, this, [this] {
        const QString tipo = ed_tipo->currentData().toString();
        ed_aliquota->SetDisplayFormat(tipo == QStringLiteral("V")   ? "R$ ,0.00"
                                      : tipo == QStringLiteral("I") ? ",0.00 %"
                                                                    : ",0.00");
    });
    // The base and the issue date are the two edits that feed the value of a line. The due date is
    // left out because a change of it does not recalculate the lines; it reaches the presenter at
    // the next LerCampos.
    for (QLineEdit* e : std::initializer_list<QLineEdit*>{ed_valor_base_calculo, ed_data_emissao})
        connect(e, &QLineEdit::editingFinished, this, [this] {
            Guarded([this] {
                LerCampos();
                FImpostos->RecalcularImpostos(PodeRecalcular());
                MostrarImpostos();
            });
        });
    FormCreate();
    RegistrarButtonEdits();
    notebookImpostos->setCurrentIndex(0);
    MostrarImpostos();
}

// The buttons of the two lookups open their registers' search; the chosen code is read as a typed one is, so
// the screen's own messages stay the only ones.
void TFCadDAM::RegistrarButtonEdits() {
    // Makes the callback that fills in the search dialog's settings. It sets each output, so
    // nothing is left over from an earlier search. ATitulo is kept as a bare pointer, so a title
    // must live as long as the registration; the string literals used below do.
    auto registrar = [](const char* ATitulo, TModo AModo) {
        return [ATitulo, AModo](std::string& ATituloDialogo, std::string& AMensagem, TModo& AModoDialogo,
                                std::string& ASql, QLabel*& ALabel, std::string& ARetorno,
                                std::string& ADescricao) {
            ATituloDialogo = ATitulo;
            AMensagem.clear();
            AModoDialogo = AModo;
            ASql.clear();
            ALabel = nullptr;
            ARetorno.clear();
            ADescricao.clear();
        };
    };
    auto& gerente = Zuv::Ui::ButtonEditManager();
    gerente.RegistrarButtonEdit<TContribuinte, Zuv::Ui::Registers::TFCadContribuintes>(
        ed_contribuinte, true, registrar("Escolha o Contribuinte", Zuv::Ui::ModoPadraoLookup), nullptr,
        nullptr, [this](const TObjectRef&, bool AEscolheu) {
            // Closing the search without a choice emits nothing, so the labels and the lines stay
            // as they were.
            if (AEscolheu)
                emit ed_contribuinte->editingFinished();
        });
    gerente.RegistrarButtonEdit<TReceita, Zuv::Ui::Registers::TFCadReceitas>(
        ed_imposto, true, registrar("Escolha a Receita", TModo{E::modoSomenteBusca, E::pnlGrid}), nullptr,
        nullptr, [this](const TObjectRef&, bool AEscolheu) {
            // Raises the signal that BuscarReceita is connected to, so a chosen revenue is looked
            // up and shown exactly like a typed one.
            if (AEscolheu)
                emit ed_imposto->editingFinished();
        });
}

// Editing needs at least one line in the table. Adding and removing depend on the mode alone: a
// sixth line or a removal with no line selected is refused by the presenter with a message, not by
// a greyed item.
void TFCadDAM::PrepararMenuImpostos() {
    const bool edicao = !Presenter().Modo().Contains(E::modoVisualizacao);
    acAdicionarImposto->setEnabled(edicao);
    acEditarImposto->setEnabled(edicao && !FImpostos->Impostos().empty());
    acRemoverImposto->setEnabled(edicao);
}

TFCadDAM::~TFCadDAM() = default;

void TFCadDAM::showEvent(QShowEvent* AEvent) {
    TFVantrelUIBaseCadastro::showEvent(AEvent);
    // Qt sends a show event each time the window appears again; without this guard a window hidden
    // and shown again would register its grid twice and start the new slip over what was typed.
    if (FMostrado)
        return;
    // Set before the work, so a show event arriving while it runs does not repeat it; a failure
    // halfway is not tried again at the next show either.
    FMostrado = true;
    // Opened in insert-only mode the base has started the new slip without the button: the screen's part of
    // it.
    Guarded([this] {
        // The revenue lines' grid with the sum of their values in its footer.
        auto& grade = Zuv::Ui::cxGridManager();
        grade.RegisterView(*viewImpostos);
        grade.AddSummary(*viewImpostos, {{"valor", Zuv::Ui::TSummaryKind::skSum}});
        // Comes after the grid's registration, because btNovoClick already draws the table, with
        // all the lines of a copied slip when there is one.
        if (Inserindo())
            btNovoClick();
        MostrarModo();
    });
}

bool TFCadDAM::SomenteVisualizacao() const {
    // A slip only shown keeps its lines: its grid stays readable, nothing of it opens for a change.
    return const_cast<TFCadDAM*>(this)->Presenter().Modo().Contains(E::modoVisualizacao);
}

// Tells a new slip from an existing one for the whole form: the start of a new slip, the
// recalculation, the filling of the object and the step after the save all branch on it.
bool TFCadDAM::Inserindo() const {
    return const_cast<TFCadDAM*>(this)->Presenter().State() == Zuv::Ui::TState::insert;
}

// A new slip may always be recalculated; an existing one only with status L and no printing, so
// that the values on a printed slip do not move. A null count reads as 0 and a null status as
// empty: L with null gives true, L with 1 gives false, a null status gives false.
bool TFCadDAM::PodeRecalcular() const {
    if (Inserindo())
        return true;
    auto dam = ObjetoAs<TDam>();
    return dam && dam->Status().ValueOrDefault() == "L" && dam->QtdImpressao().ValueOrDefault(0) == 0;
}

// Copies the screen into the presenter, which never reads a widget. Call it before any presenter
// rule that uses the dates, the base or the open editor; otherwise the rule works on the values of
// the previous reading.
void TFCadDAM::LerCampos() {
    FImpostos->DataEmissao = Data(*ed_data_emissao);
    FImpostos->DataVencimento = Data(*ed_data_vencimento);
    FImpostos->BaseCalculo = Valor(*ed_valor_base_calculo);
    FImpostos->EditorAberto = notebookImpostos->currentIndex() == 1;
}

// Has to follow each change of the lines: it redraws the table and also decides again whether the
// base is required. With only fixed-value lines the tag becomes 0; adding a line that is
// calculated on the base turns it back to 1.
void TFCadDAM::MostrarImpostos() {
    viewImpostos->Mostrar(FImpostos->Impostos());
    // The base is required only where a line takes it.
    Platform::Widgets::SetTag(ed_valor_base_calculo, FImpostos->ExigeBaseCalculo() ? 1 : 0);
}

void TFCadDAM::LimparContribuinte() {
    for (QLabel* l : {lb_contribuinte, lb_cpf_cnpj_contribuinte, lb_servico, lb_endereco,
                      lb_inscricao_municipal, lb_inscricao_estadual, lb_bairro, lb_cidade})
        l->clear();
}

// Clears the labels first, so a wrong code never leaves the previous taxpayer's name and address
// beside it. An empty code ends quietly; a code that is not a number and one that is not in the
// register give the same message.
void TFCadDAM::MostrarContribuinte() {
    LimparContribuinte();
    const std::string codigo = ed_contribuinte->text().trimmed().toStdString();
    if (codigo.empty() || !Presenter().DAO())
        return;
    long long id = 0;
    auto contribuinte =
        Platform::Rtl::TryStrToInt(codigo, id)
            ? Presenter().DAO()->Find(typeid(TContribuinte), TValue(static_cast<int>(id))).As<TContribuinte>()
            : nullptr;
    if (!contribuinte) {
        TDialogUtils::ShowMessage("Contribuinte não encontrado!", TMsgDlgType::mtInformation);
        return;
    }
    lb_contribuinte->setText(Q(contribuinte->Nome()));
    // Type F gets the eleven-digit mask and any other type the fourteen-digit one. For example,
    // 12345678901 of type F is shown as 123.456.789-01.
    lb_cpf_cnpj_contribuinte->setText(Q(Platform::Report::FormatMaskText(
        contribuinte->Tipo() == "F" ? "000\\.000\\.000\\-00;0; " : "00\\.000\\.000\\/0000\\-00;0; ",
        contribuinte->CpfCnpj())));
    if (auto servico = contribuinte->Servico())
        lb_servico->setText(Q(std::to_string(servico->IdServico()) + " - " + servico->Descricao()));
    lb_inscricao_municipal->setText(Q(contribuinte->InscricaoMunicipal().ValueOrDefault()));
    lb_inscricao_estadual->setText(Q(contribuinte->InscricaoEstadual().ValueOrDefault()));
    // A taxpayer without street or district shows what it has.
    if (auto logradouro = contribuinte->Logradouro()) {
        auto tipo = logradouro->LogradouroTipo();
        // The street's type is optional and is left out together with its space. With type "Rua",
        // street "Central" and number 120 the label reads "Rua Central, 120. ".
        lb_endereco->setText(Q((tipo ? tipo->Descricao() + " " : std::string()) + logradouro->Descricao() +
                               ", " + contribuinte->EnderecoNumero() + ". "));
        // The city is reached through the street, so a taxpayer without a street shows no city
        // even when the district below is filled.
        if (auto cidade = logradouro->Cidade())
            lb_cidade->setText(Q(cidade->Descricao() + "-" + cidade->Uf()));
    }
    if (auto bairro = contribuinte->Bairro())
        lb_bairro->setText(Q(bairro->Descricao()));
}

void TFCadDAM::BuscarReceita() {
    if (!ed_imposto->isEnabled()) {
        lb_imposto->clear();
        return;
    }
    // Cleared before the lookup, so an empty or unknown code leaves no description behind.
    // ConfirmarImposto relies on this: it takes an empty lb_imposto as "no valid revenue chosen".
    FEditor->LimparReceita();
    long long id = 0;
    const std::string codigo = ed_imposto->text().trimmed().toStdString();
    if (codigo.empty())
        return;
    auto receita =
        Platform::Rtl::TryStrToInt(codigo, id) && Presenter().DAO()
            ? Presenter().DAO()->Find(typeid(TReceita), TValue(static_cast<int>(id))).As<TReceita>()
            : nullptr;
    if (!receita) {
        TDialogUtils::ShowMessage("Receita não encontrada!", TMsgDlgType::mtInformation);
        return;
    }
    FEditor->MostrarReceita(*receita);
}

// Puts the copied slip into the presenter and fills the taxpayer, the observation and the base. It
// sets neither the date edits nor the table; btNovoClick does that after the return. When the slip
// is not found it changes nothing, and the blank slip prepared by Novo remains.
void TFCadDAM::CarregarDAMParaDuplicar(int AIdDam, TDateTime AHoje) {
    auto copia = Presenter().DAO()->Find(typeid(TDam), TValue(AIdDam)).As<TDam>();
    if (!copia)
        return;
    int contribuinte = 0;
    std::string observacao;
    // The base goes in before Duplicar, so it is already in the presenter while the lines are
    // being copied.
    FImpostos->BaseCalculo = copia->BaseCalculoValor();
    FImpostos->Duplicar(*copia, AHoje, contribuinte, observacao);
    ed_contribuinte->setText(contribuinte ? QString::number(contribuinte) : QString());
    // Setting the text by code does not emit editingFinished, so the taxpayer's labels have to be
    // asked for here. For the same reason the copy does not pass through the recalculation of the
    // handler.
    MostrarContribuinte();
    ed_observacao->setPlainText(Q(observacao));
    ed_valor_base_calculo->SetValue(FImpostos->BaseCalculo);
}

void TFCadDAM::btNovoClick() {
    if (!Inserindo())
        return;
    // One reading of the date serves both Novo and the copy, so the two cannot fall on different
    // days around midnight.
    const TDateTime hoje = DataServidor(FConexao());
    ed_observacao->clear();
    FImpostos->Novo(hoje);
    // Runs after Novo, so the copy replaces the blank slip's defaults and not the reverse. The id
    // is not reset here: a further "Novo" in this window copies the same slip again for as long as
    // the property keeps its value.
    if (id_dam_para_duplicar != 0)
        CarregarDAMParaDuplicar(id_dam_para_duplicar, hoje);
    SetData(*ed_data_emissao, FImpostos->DataEmissao);
    SetData(*ed_data_vencimento, FImpostos->DataVencimento);
    notebookImpostos->setCurrentIndex(0);
    MostrarImpostos();
    ed_data_emissao->setFocus();
}

// Only opens the empty editor. The table is not touched until ConfirmarImposto, which is why
// cancelling needs no undo. The limit is checked here so that nobody fills in a sixth line in
// vain.
void TFCadDAM::AdicionarImposto() {
    if (SomenteVisualizacao())
        return;
    if (const std::string erro = FImpostos->PodeAdicionar(); !erro.empty()) {
        TDialogUtils::ShowMessage(erro, TMsgDlgType::mtInformation);
        return;
    }
    FEditandoLinha = false;
    FEditor->NovaLinha();
    notebookImpostos->setCurrentIndex(1);
    ed_imposto->setFocus();
}

void TFCadDAM::EditarImposto() {
    if (SomenteVisualizacao())
        return;
    const int linha = viewImpostos->CurrentRow();
    // Must come before the access to the vector below: it refuses the case of no current line,
    // whose row would be no valid index.
    if (const std::string erro = FImpostos->PodeEditar(linha); !erro.empty()) {
        TDialogUtils::ShowMessage(erro, TMsgDlgType::mtInformation);
        return;
    }
    const auto& l = FImpostos->Impostos()[static_cast<std::size_t>(linha)];
    FEditandoLinha = true;
    // The editor gets the line's current values, and its OK goes through the same AdicionarImposto
    // as a new line. The presenter finds the line by its revenue code and updates it, so the
    // edited line moves to the last order number.
    FEditor->MostrarLinha(l.id_receita, l.descricao, l.tipo_valor, l.referencia);
    notebookImpostos->setCurrentIndex(1);
    ed_aliquota->setFocus();
}

void TFCadDAM::RemoverImposto() {
    if (SomenteVisualizacao())
        return;
    // The row is read once, before the question, so the line that is removed is the one the user
    // was asked about.
    const int linha = viewImpostos->CurrentRow();
    if (!ConfirmarRemocaoImposto(FImpostos->PerguntaRemover(linha)))
        return;
    if (const std::string erro = FImpostos->Remover(linha); !erro.empty())
        TDialogUtils::ShowMessage(erro, TMsgDlgType::mtInformation);
    MostrarImpostos();
}

void TFCadDAM::ConfirmarImposto() {
    // The method is public and can be called without the button; with the grid page in front the
    // editor's contents belong to no pending line.
    if (notebookImpostos->currentIndex() != 1)
        return;
    const std::string tipo = FEditor->Tipo();
    const auto valor = ValorOpcional(*ed_aliquota);
    if (const std::string erro =
            TCadDAMPresenter::ValidarLinha(lb_imposto->text().toStdString(), tipo, valor);
        !erro.empty()) {
        TDialogUtils::ShowMessage(erro, TMsgDlgType::mtInformation);
        (lb_imposto->text().isEmpty() ? static_cast<QWidget*>(ed_imposto)
         : tipo.empty()               ? static_cast<QWidget*>(ed_tipo)
                                      : static_cast<QWidget*>(ed_aliquota))
            ->setFocus();
        return;
    }
    // The line is valued as it is added, so the base and the issue date must be those on the
    // screen now. *valor is certain to hold a value here, since ValidarLinha has refused an empty
    // one.
    LerCampos();
    const std::string erro = FImpostos->AdicionarImposto(ed_imposto->text().toInt(), tipo, *valor);
    // A message here concerns a line added by the system. The editor closes all the same and the
    // table is drawn from what the presenter holds.
    if (!erro.empty())
        TDialogUtils::ShowMessage(erro, TMsgDlgType::mtInformation);
    notebookImpostos->setCurrentIndex(0);
    MostrarImpostos();
}

// What was typed stays in the editor's controls but never reaches the presenter; the next
// NovaLinha or MostrarLinha sets the editor up again.
void TFCadDAM::CancelarImposto() {
    notebookImpostos->setCurrentIndex(0);
}

// In view mode the inputs are disabled, and the base and the two line buttons hidden. gbImpostos
// is deliberately absent from the disabled widgets: in Qt a child cannot be enabled inside a
// disabled parent, and the grid must stay usable for reading.
void TFCadDAM::MostrarModo() {
    const bool visualizacao = Presenter().Modo().Contains(E::modoVisualizacao);
    for (QWidget* w :
         std::initializer_list<QWidget*>{ed_data_emissao, ed_data_vencimento, gbContribuinte, gbObservacao})
        w->setEnabled(!visualizacao);
    lb_base_calculo->setVisible(!visualizacao);
    ed_valor_base_calculo->setVisible(!visualizacao);
    btAdicionarImposto->setVisible(!visualizacao);
    btRemoverImposto->setVisible(!visualizacao);
    viewImpostos->setEnabled(true);
}

// Fills the slip for the save. The form itself sets the taxpayer and the observation; the rest
// comes from the presenter, which therefore needs the fresh LerCampos. A taxpayer code that is not
// a number skips the search and sets a null taxpayer.
void TFCadDAM::PreencherObjeto() {
    auto dam = ObjetoAs<TDam>();
    LerCampos();
    long long id = 0;
    auto contribuinte =
        Platform::Rtl::TryStrToInt(ed_contribuinte->text().trimmed().toStdString(), id)
            ? Presenter().DAO()->Find(typeid(TContribuinte), TValue(static_cast<int>(id))).As<TContribuinte>()
            : nullptr;
    dam->SetContribuinte(contribuinte);
    const std::string observacao = ed_observacao->toPlainText().toStdString();
    // An empty observation is stored as null, not as an empty text; PreencherCampos shows both as
    // an empty memo.
    dam->SetObservacao(observacao.empty() ? Platform::Orm::Nullable<std::string>() : observacao);
    FImpostos->PreencherObjeto(*dam, Inserindo(), *Presenter().DAO());
}

void TFCadDAM::PreencherCampos() {
    auto dam = ObjetoAs<TDam>();
    if (!dam)
        return;
    // An id of 0 means a slip without a number yet and leaves the code blank.
    ed_codigo->setText(dam->IdDam() ? QString::number(dam->IdDam()) : QString());
    // The presenter is loaded first, because the date edits and the table are then filled from it
    // and not from the slip directly.
    FImpostos->PreencherCampos(*dam);
    SetData(*ed_data_emissao, FImpostos->DataEmissao);
    SetData(*ed_data_vencimento, FImpostos->DataVencimento);
    auto contribuinte = dam->Contribuinte();
    ed_contribuinte->setText(contribuinte ? QString::number(contribuinte->IdContribuinte()) : QString());
    MostrarContribuinte();
    ed_observacao->setPlainText(Q(dam->Observacao().ValueOrDefault()));
    ed_valor_base_calculo->SetValue(dam->BaseCalculoValor());
    // Closes a line editor left open on the slip shown before, whose half-typed line does not
    // belong to this one.
    notebookImpostos->setCurrentIndex(0);
    MostrarImpostos();
}

bool TFCadDAM::ValidarAntesDeSalvar() {
    // Also renews EditorAberto: the reading made in ConfirmarImposto took place with the editor
    // still in front and left it true, which would otherwise count as an unfinished line.
    LerCampos();
    const auto recusa = FImpostos->Recusa();
    if (recusa.Mensagem.empty())
        return true;
    TDialogUtils::ShowMessage(recusa.Mensagem, TMsgDlgType::mtInformation);
    using C = TCadDAMPresenter::TCampoRecusa;
    switch (recusa.Campo) {
    case C::DataEmissao:
        setarFoco(ed_data_emissao);
        break;
    // The refusal belongs to the line editor, whose rate field can only take the focus once its
    // page is in front.
    case C::Aliquota:
        // The line editor is on the first page.
        PageControlCadastro()->ForceActivePage(0);
        ed_aliquota->setFocus();
        break;
    case C::AdicionarImposto:
        setarFoco(btAdicionarImposto);
        break;
    // A refusal without a field still stops the save; it just leaves the focus where it is.
    case C::Nenhum:
        break;
    }
    return false;
}

// Checks the same rules again at the save itself, on the fields as they are by then. Here a
// refusal is an exception, which breaks off the save, and carries only the message with no field
// to focus.
void TFCadDAM::AntesDeSalvar() {
    LerCampos();
    if (const std::string erro = FImpostos->ValidarDados(); !erro.empty())
        throw Vantrel::Core::EBusinessException(erro);
}

// Inserindo must still give the answer it gave in PreencherObjeto: if the form left the insert
// state before this call, a new slip would be handled by the rule for edited ones.
void TFCadDAM::DepoisDeSalvar() {
    TCadDAMPresenter::DepoisDeSalvar(*ObjetoAs<TDam>(), Inserindo(), *Presenter().DAO());
}

} // namespace Zuv::Ui::Dam

#include "moc_UFCadDAM.cpp"
