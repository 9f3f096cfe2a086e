// The register form of one business permit ("Cadastro de Alvará") over TCadAlvaraModelo.
#include "UFCadAlvara.h"
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include "Entidades.Zuv.h"
#include "Platform.Db.Connection.h"
#include "Platform.Widgets.ColumnWidths.h"
#include "Platform.Widgets.Controls.h"
#include "UFCadContribuintes.h"
#include "UFCadRegistro.h"
#include "app/UFuncoes.h"
#include "Vantrel.Logging.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.UI.Texto.h"
#include "Vantrel.Utils.Dialog.h"
#include "Zuv.Ui.Documents.Buscas.h"
#include "Zuv.Ui.Documents.Impostos.h"
#include "Zuv.Ui.Documents.Rotulo.h"

namespace Zuv::Ui::Documents {

using Platform::Rtl::TValue;
using Vantrel::Core::TDialogUtils;
using Vantrel::Core::TMsgDlgType;
using Zuv::Documents::RRevenuePolicy;
using Zuv::Documents::RRevenueRefusal;
using Zuv::Documents::TCadAlvaraModelo;
using Zuv::Documents::TRevenueLines;
using Zuv::Model::TAlvara;
using Zuv::Model::TAlvaraTipo;
using Zuv::Model::TContribuinte;
using Zuv::Model::TParametro;
using Zuv::Model::TReceita;
using EAlvara = Zuv::Ui::TStateOfVisualComponents;

namespace {

// The order of the days is shared by the row index d of ed_horario, the object names of the time
// fields, the row labels and the three schedule texts read in Novo and PreencherCampos; moving one
// alone would show Saturday's times as another day's. Row 1 with k = 2 gives
// "ed_horario_sabado_3".
const char* const DiasHorario[] = {"semana", "sabado", "domingo"};

// Runs its procedure each time the watched control takes the focus.
class TAoEntrarAlvara : public QObject {
public:
    // The watched control is the QObject parent, so it owns the filter: the caller can create one
    // with new and keep no pointer, and the filter is destroyed with its control.
    TAoEntrarAlvara(QWidget* AControle, std::function<void()> AAoEntrar)
        : QObject(AControle), FAoEntrar(std::move(AAoEntrar)) {
        AControle->installEventFilter(this);
    }

protected:
    // The procedure runs before the control itself handles the focus event, and the event is then
    // passed on through the base class rather than swallowed, so the control still gets its focus.
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
        if (AEvent->type() == QEvent::FocusIn && FAoEntrar)
            FAoEntrar();
        return QObject::eventFilter(AWatched, AEvent);
    }

private:
    std::function<void()> FAoEntrar;
};

} // namespace

// Builds both pages by hand, then the connections, then the lookups, and calls FormCreate last.
// The model has to exist before the tax panel, which is built on the model's own tax lines, and
// the object names given here are what Controle searches for when a refusal names a field to
// focus.
TFCadAlvara::TFCadAlvara(QWidget* AParent, TConexaoDocumento AConexao)
    : TFCadDocumento(QStringLiteral("FCadAlvara"),
                     "SELECT ID_ALVARA, DATA_LANCAMENTO, DATA_VENCIMENTO, VALOR_TOTAL_RECEITAS, STATUS FROM "
                     "TB_ALVARA",
                     AParent, AConexao) {
    Presenter().SetDesignCaption("Cadastro de Alvará");
    SetClazz(typeid(TAlvara));
    using K = Zuv::Ui::TGridFieldKind;
    Grid()->DefineColumns(
        {{"ID_ALVARA", "CÓDIGO", K::Numero},
         {"DATA_LANCAMENTO", "EMISSÃO", K::Data},
         {"DATA_VENCIMENTO", "VENCIMENTO", K::Data},
         {"VALOR_TOTAL_RECEITAS", "VALOR TOTAL", K::Numero, Platform::Widgets::TGridDisplayMask::Moeda},
         {"STATUS", "SITUAÇÃO", K::Texto}});
    // The policy is made from the parameters read through the form's connection. This stays ahead
    // of the TPainelImpostos construction below, which dereferences FModelo.
    FModelo = std::make_unique<TCadAlvaraModelo>(
        Zuv::Documents::PoliticaAlvara(*ParametrosDocumento(FConexao)), FontesDocumento(FConexao));

    QWidget* pagina = TabSheet1();
    auto data = [pagina](const char* nome) {
        auto* e = new Platform::Widgets::TMaskEdit(Platform::Widgets::TMaskKind::mkData, pagina);
        e->setObjectName(QString::fromLatin1(nome));
        Platform::Widgets::SetTag(e, 1);
        return e;
    };
    auto codigo = [pagina](const char* nome) {
        auto* e = new Platform::Widgets::TButtonEdit(pagina);
        e->setObjectName(QString::fromLatin1(nome));
        e->setMaxLength(7);
        SomenteDigitos(*e, 7);
        Platform::Widgets::SetTag(e, 1);
        return e;
    };
    // What a lookup found: a long text takes more lines.
    auto rotulo = [pagina](const char* nome) -> QLabel* {
        auto* l = new TRotuloLongo(pagina);
        l->setObjectName(QString::fromLatin1(nome));
        return l;
    };
    ed_data_emissao = data("ed_data_emissao");
    ed_data_vencimento = data("ed_data_vencimento");
    ed_data_inicio = data("ed_data_inicio");
    ed_data_fim = data("ed_data_fim");
    ed_tipo_alvara = codigo("ed_tipo_alvara");
    ed_contribuinte = codigo("ed_contribuinte");
    lb_tipo_alvara = rotulo("lb_tipo_alvara");
    lb_contribuinte = rotulo("lb_contribuinte");
    lb_cpf_cnpj_contribuinte = rotulo("lb_cpf_cnpj_contribuinte");
    lb_endereco = rotulo("lb_endereco");
    lb_inscricao_municipal = rotulo("lb_inscricao_municipal");
    lb_inscricao_estadual = rotulo("lb_inscricao_estadual");
    lb_bairro = rotulo("lb_bairro");
    lb_cidade = rotulo("lb_cidade");

    auto* topo = new QGridLayout;
    topo->addWidget(new QLabel(QStringLiteral("Data Emissão:"), pagina), 0, 0);
    topo->addWidget(ed_data_emissao, 0, 1);
    topo->addWidget(new QLabel(QStringLiteral("Data Vencimento:"), pagina), 0, 2);
    topo->addWidget(ed_data_vencimento, 0, 3);
    topo->addWidget(new QLabel(QStringLiteral("Validade:"), pagina), 0, 4);
    topo->addWidget(ed_data_inicio, 0, 5);
    topo->addWidget(new QLabel(QStringLiteral("a"), pagina), 0, 6);
    topo->addWidget(ed_data_fim, 0, 7);
    topo->addWidget(new QLabel(QStringLiteral("Tipo do Alvará:"), pagina), 1, 0);
    topo->addWidget(ed_tipo_alvara, 1, 1);
    topo->addWidget(lb_tipo_alvara, 1, 2, 1, 6);

    gbContribuinte = new QGroupBox(QStringLiteral("Contribuinte"), pagina);
    auto* contribuinte = new QGridLayout(gbContribuinte);
    contribuinte->addWidget(new QLabel(QStringLiteral("Código:"), gbContribuinte), 0, 0);
    contribuinte->addWidget(ed_contribuinte, 0, 1);
    contribuinte->addWidget(lb_contribuinte, 0, 2, 1, 2);
    contribuinte->addWidget(lb_cpf_cnpj_contribuinte, 1, 0, 1, 2);
    contribuinte->addWidget(lb_inscricao_municipal, 1, 2);
    contribuinte->addWidget(lb_inscricao_estadual, 1, 3);
    contribuinte->addWidget(lb_endereco, 2, 0, 1, 2);
    contribuinte->addWidget(lb_bairro, 2, 2);
    contribuinte->addWidget(lb_cidade, 2, 3);

    gbDetalhamento = new QGroupBox(QStringLiteral("Detalhamento do Alvará"), pagina);
    auto* detalhamento = new QVBoxLayout(gbDetalhamento);
    pcDetalhamento = new QTabWidget(gbDetalhamento);
    auto* atividades = new QWidget;
    auto* layoutAtividades = new QVBoxLayout(atividades);
    // Page 0 is the list and page 1 the editor of one activity, following the order of the
    // addWidget calls below. LerCampos takes index 1 as "editor open", so a page inserted before
    // them would change that answer.
    notebookCnaes = new QStackedWidget(atividades);
    notebookCnaes->setObjectName(QStringLiteral("notebookCnaes"));
    auto* gridCnaes = new QWidget;
    gridCnaes->setObjectName(QStringLiteral("pagina_grid"));
    auto* layoutGridCnaes = new QVBoxLayout(gridCnaes);
    layoutGridCnaes->setContentsMargins(0, 0, 0, 0);
    viewCnaes = new QTableWidget(0, 3, gridCnaes);
    viewCnaes->setObjectName(QStringLiteral("viewCnaes"));
    viewCnaes->setHorizontalHeaderLabels(
        {QStringLiteral("PRINCIPAL"), QStringLiteral("CNAE"), QStringLiteral("DENOMINAÇÃO")});
    viewCnaes->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    Platform::Widgets::ManterLargurasMinimas(*viewCnaes);
    viewCnaes->setSelectionBehavior(QAbstractItemView::SelectRows);
    viewCnaes->setSelectionMode(QAbstractItemView::SingleSelection);
    // The table is a mere view of FCnaes: changes go through the add, remove and main-activity
    // actions, after which MostrarCnaes writes the rows again. Typing in a cell would be lost at
    // the next refresh.
    viewCnaes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    spdAdicionarCNAE = new QPushButton(QStringLiteral("Adicionar CNAE"), gridCnaes);
    spdRemoverCNAE = new QPushButton(QStringLiteral("Remover CNAE"), gridCnaes);
    spdPrincipalCNAE = new QPushButton(QStringLiteral("Definir como CNAE principal"), gridCnaes);
    auto* botoesCnae = new QHBoxLayout;
    botoesCnae->addWidget(spdAdicionarCNAE);
    botoesCnae->addWidget(spdRemoverCNAE);
    botoesCnae->addWidget(spdPrincipalCNAE);
    botoesCnae->addStretch();
    layoutGridCnaes->addWidget(viewCnaes);
    layoutGridCnaes->addLayout(botoesCnae);
    auto* edicaoCnaes = new QWidget;
    edicaoCnaes->setObjectName(QStringLiteral("pagina_edicao"));
    auto* layoutEdicaoCnae = new QFormLayout(edicaoCnaes);
    ed_cnae = new Platform::Widgets::TButtonEdit(edicaoCnaes);
    ed_cnae->setObjectName(QStringLiteral("ed_cnae"));
    // The text keeps the separators of the mask, so an untouched field is not an empty string;
    // CnaeAlterado therefore looks for digits instead of testing for emptiness.
    ed_cnae->setInputMask(QStringLiteral("9999-9/99;_"));
    // Marked as required as the permit's header is (the editor itself refuses a save while it is open).
    Platform::Widgets::SetTag(ed_cnae, 1);
    lb_cnae = new QLabel(edicaoCnaes);
    lb_cnae->setObjectName(QStringLiteral("lb_cnae"));
    ed_cnae_principal = new QCheckBox(QStringLiteral("CNAE Principal"), edicaoCnaes);
    ed_cnae_principal->setObjectName(QStringLiteral("ed_cnae_principal"));
    auto* linhaCnae = new QHBoxLayout;
    linhaCnae->addWidget(ed_cnae);
    linhaCnae->addWidget(lb_cnae, 1);
    layoutEdicaoCnae->addRow(QStringLiteral("CNAE:"), linhaCnae);
    layoutEdicaoCnae->addRow(ed_cnae_principal);
    btAdicionarCnaeOK = new QPushButton(QStringLiteral("OK"), edicaoCnaes);
    btCancelarCnae = new QPushButton(QStringLiteral("Cancelar"), edicaoCnaes);
    auto* botoesEdicaoCnae = new QHBoxLayout;
    botoesEdicaoCnae->addStretch();
    botoesEdicaoCnae->addWidget(btAdicionarCnaeOK);
    botoesEdicaoCnae->addWidget(btCancelarCnae);
    layoutEdicaoCnae->addRow(botoesEdicaoCnae);
    notebookCnaes->addWidget(gridCnaes);
    notebookCnaes->addWidget(edicaoCnaes);
    layoutAtividades->addWidget(notebookCnaes);
    pcDetalhamento->addTab(atividades, QStringLiteral("Atividades Autorizadas"));
    ed_observacao = new Platform::Widgets::TMemo;
    ed_observacao->setObjectName(QStringLiteral("ed_observacao"));
    pcDetalhamento->addTab(ed_observacao, QStringLiteral("Observações"));
    detalhamento->addWidget(pcDetalhamento);

    ed_valor_base_calculo = new Platform::Widgets::TCurrencyEdit(pagina);
    ed_valor_base_calculo->setObjectName(QStringLiteral("ed_valor_base_calculo"));
    Platform::Widgets::SetTag(ed_valor_base_calculo, 1);
    Impostos = new TPainelImpostos(FModelo->Impostos(), pagina, {true, true});
    // The panel's top layout has to be a QVBoxLayout: qobject_cast gives null for another kind,
    // and insertLayout is called on the result.
    auto* impostosLayout = qobject_cast<QVBoxLayout*>(Impostos->layout());
    auto* linhaBase = new QHBoxLayout;
    linhaBase->addWidget(new QLabel(QStringLiteral("Base de Cálculo:"), Impostos));
    linhaBase->addWidget(ed_valor_base_calculo);
    linhaBase->addStretch();
    // Index 0 puts the base row above the panel's own content. Adopting the layout also makes the
    // panel the parent of the base field, which was created on the page; that is why MostrarModo
    // can disable the field through Impostos without listing it.
    impostosLayout->insertLayout(0, linhaBase);
    // The panel calls this to have what is on screen copied into the model before it works on the
    // lines. The argument false keeps the reading silent, with no message in the middle of editing
    // a tax.
    Impostos->LerDocumento = [this] { LerCampos(false); };
    // The panel knows fields by object name alone; a name the form does not have is ignored.
    Impostos->Focar = [this](const std::string& ANome) {
        if (QWidget* w = Controle(ANome))
            setarFoco(w);
    };

    auto* layout = new QVBoxLayout(pagina);
    layout->addLayout(topo);
    layout->addWidget(gbContribuinte);
    layout->addWidget(gbDetalhamento, 1);
    layout->addWidget(Impostos, 1);

    QWidget* horarios = AddPage(QStringLiteral("Horário de Funcionamento"));
    auto* grade = new QGridLayout(horarios);
    const char* const turnos[] = {"Manhã", "Tarde", "Noite"};
    // A shift takes three grid columns: start time, the "a" between, end time. With column 0 left
    // to the day labels, the headings start at columns 1, 4 and 7.
    for (int t = 0; t < 3; ++t)
        grade->addWidget(new QLabel(QString::fromUtf8(turnos[t]), horarios), 0, 1 + t * 3, 1, 3,
                         Qt::AlignCenter);
    const char* const dias[] = {"Segunda a Sexta:", "Sábado:", "Domingo:"};
    for (int d = 0; d < 3; ++d) {
        grade->addWidget(new QLabel(QString::fromUtf8(dias[d]), horarios), d + 1, 0);
        for (int k = 0; k < 6; ++k) {
            auto* e = new QLineEdit(horarios);
            e->setObjectName(
                QStringLiteral("ed_horario_%1_%2").arg(QString::fromLatin1(DiasHorario[d])).arg(k + 1));
            e->setInputMask(QStringLiteral("99:99;_"));
            ed_horario[static_cast<std::size_t>(d)][static_cast<std::size_t>(k)] = e;
            // Even k is the start of a shift and odd k its end. For k = 2 the column is 1 + 1*3 +
            // 0 = 4, for k = 3 it is 1 + 1*3 + 2 = 6, and the "a" added for the even one falls in
            // column 5 between them.
            const int coluna = 1 + (k / 2) * 3 + (k % 2) * 2;
            grade->addWidget(e, d + 1, coluna);
            if (k % 2 == 0)
                grade->addWidget(new QLabel(QStringLiteral("a"), horarios), d + 1, coluna + 1,
                                 Qt::AlignCenter);
        }
    }
    // Row 4 lies below the heading and the three days and takes the spare height, so the rows stay
    // together at the top.
    grade->setRowStretch(4, 1);

    // The same procedure is also the lookup's callback in RegistrarBuscas, so a typed code and one
    // picked in the search window follow one path.
    connect(ed_tipo_alvara, &QLineEdit::editingFinished, this,
            [this] { Guarded([this] { TipoAlterado(); }); });
    connect(ed_contribuinte, &QLineEdit::editingFinished, this,
            [this] { Guarded([this] { ContribuinteAlterado(); }); });
    // The model decides on the dates it holds, so the fields are read first. A refusal is shown by
    // MostrarRecusa, which refreshes the tax panel with or without one.
    connect(ed_data_emissao, &QLineEdit::editingFinished, this, [this] {
        Guarded([this] {
            if (!LerCampos(false))
                return;
            MostrarRecusa(FModelo->SairEmissao());
        });
    });
    // Entering the due date: it follows an issue date later than itself.
    new TAoEntrarAlvara(ed_data_vencimento, [this] {
        Guarded([this] {
            if (!LerCampos(false))
                return;
            // The field is rewritten only when the model really moved the date; otherwise its text
            // stays as it is, even if half typed.
            const auto antes = FModelo->DataVencimento;
            FModelo->EntrarVencimento();
            if (FModelo->DataVencimento != antes)
                MostrarData(*ed_data_vencimento, FModelo->DataVencimento);
        });
    });
    // FBaseLigada is false while Novo and PreencherCampos fill the form, so an editingFinished
    // arriving then does not recalculate the taxes from half-filled fields.
    connect(ed_valor_base_calculo, &QLineEdit::editingFinished, this, [this] {
        Guarded([this] {
            if (FBaseLigada && LerCampos(false))
                AtualizarImpostos();
        });
    });
    menuCnaes = new QMenu(viewCnaes);
    actAdicionarCnae = menuCnaes->addAction(QStringLiteral("Adicionar Novo CNAE"));
    actPrincipalCnae = menuCnaes->addAction(QStringLiteral("Definir como CNAE principal"));
    actRemoverCnae = menuCnaes->addAction(QStringLiteral("Remover CNAE"));
    viewCnaes->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position comes in the viewport's coordinates, hence the mapping through viewport(). The
    // group box is tested because its disabled state reaches the buttons inside it but not the
    // menu's actions.
    connect(viewCnaes, &QWidget::customContextMenuRequested, this, [this](const QPoint& APonto) {
        if (gbDetalhamento->isEnabled())
            menuCnaes->popup(viewCnaes->viewport()->mapToGlobal(APonto));
    });
    connect(actAdicionarCnae, &QAction::triggered, this, [this] { Guarded([this] { AdicionarCnae(); }); });
    connect(actRemoverCnae, &QAction::triggered, this, [this] { Guarded([this] { RemoverCnae(); }); });
    connect(actPrincipalCnae, &QAction::triggered, this,
            [this] { Guarded([this] { DefinirCnaePrincipal(); }); });
    // The buttons trigger the menu's actions instead of calling the procedures, so button and menu
    // entry cannot drift apart.
    connect(spdAdicionarCNAE, &QPushButton::clicked, actAdicionarCnae, &QAction::trigger);
    connect(spdRemoverCNAE, &QPushButton::clicked, actRemoverCnae, &QAction::trigger);
    connect(spdPrincipalCNAE, &QPushButton::clicked, actPrincipalCnae, &QAction::trigger);
    connect(btAdicionarCnaeOK, &QPushButton::clicked, this, [this] { Guarded([this] { ConfirmarCnae(); }); });
    connect(btCancelarCnae, &QPushButton::clicked, this, [this] { Guarded([this] { CancelarCnae(); }); });
    // The field loses the focus when Cancelar is pressed, and by then Qt already reports the
    // button as the focused widget, which is how leaving the editor is told from going on. The
    // visibility test covers an event that arrives after the list page has come back.
    connect(ed_cnae, &QLineEdit::editingFinished, this, [this] {
        Guarded([this] {
            // A code that names no activity keeps the clerk on it, unless the editor is being left.
            if (!CnaeAlterado() && ed_cnae->isVisible() && !btCancelarCnae->hasFocus())
                AvisarNaoEncontrado(ed_cnae);
        });
    });
    // Binds the fields and the tax panel created above, so it cannot move ahead of them.
    RegistrarBuscas();
    ItensInteiros(*TabSheet1());
    FormCreate();
}

// Ties the code fields to their search windows, with the title, the not-found message and the
// procedure to run after a choice. These procedures are the ones connected to editingFinished in
// the constructor, so they must bear being run twice for the same code.
void TFCadAlvara::RegistrarBuscas() {
    namespace M = Zuv::Model;
    namespace R = Zuv::Ui::Registers;
    using E = EAlvara;
    // New types may be added from the search window; the ones there are neither edited nor deleted.
    const TModo tipos{E::modoBusca,         E::pnlGrid,          E::pnlBotoes,        E::btnNovoVisible,
                      E::btnNovoEnabled,    E::btnSalvarVisible, E::btnSalvarEnabled, E::btnCancelarVisible,
                      E::btnCancelarEnabled};
    VincularBusca<M::TAlvaraTipo, R::TFCadTipoAlvara>(
        ed_tipo_alvara, {"Escolha o Tipo do Alvará", "Tipo de Alvará não encontrado!", "", tipos, nullptr},
        [this] { TipoAlterado(); });
    VincularBusca<M::TContribuinte, R::TFCadContribuintes>(
        ed_contribuinte, {"Escolha o Contribuinte", "Contribuinte não encontrado!"},
        [this] { ContribuinteAlterado(); });
    // This lookup goes by "Subclasse" and its window is opened for searching alone. The result of
    // CnaeAlterado is dropped here: the callback is wanted for the name it writes in lb_cnae.
    VincularBusca<M::TCnae, R::TFCadTICNAE>(
        ed_cnae,
        {"Escolha o CNAE", "CNAE não encontrado!", "Subclasse", {E::modoSomenteBusca, E::pnlGrid}, nullptr},
        [this] { CnaeAlterado(); });
    Impostos->RegistrarBusca();
}

// Searches the whole form, nested pages included, and gives null when nothing bears the name.
// Callers test for null, so renaming an object without changing the model's Foco texts loses the
// focus silently.
QWidget* TFCadAlvara::Controle(const std::string& ANome) {
    return findChild<QWidget*>(Q(ANome));
}

// Copies the screen into the model; it runs before the model calculates or checks, since the model
// never looks at the widgets. With AAvisar true it stops at the first unreadable field, shows a
// message, focuses it and returns false, the fields before it being already copied. With false it
// goes through to the end and returns true, whatever was typed.
bool TFCadAlvara::LerCampos(bool AAvisar) {
    struct RData {
        Platform::Widgets::TMaskEdit* Edit;
        std::optional<Platform::Rtl::TDateTime>* Destino;
    };
    for (const RData& d :
         {RData{ed_data_emissao, &FModelo->DataEmissao}, RData{ed_data_vencimento, &FModelo->DataVencimento},
          RData{ed_data_inicio, &FModelo->DataInicio}, RData{ed_data_fim, &FModelo->DataFim}}) {
        bool valida = true;
        *d.Destino = DataDoCampo(*d.Edit, &valida);
        if (!valida && AAvisar) {
            TDialogUtils::ShowMessage("Informe uma data válida!", TMsgDlgType::mtInformation);
            setarFoco(d.Edit);
            return false;
        }
    }
    bool valido = true;
    // A field without a value counts as a base of zero, so the calculation always has a number to
    // work on; whether the text was readable is told apart by valido.
    FModelo->BaseCalculo = ValorDoCampo(*ed_valor_base_calculo, &valido).value_or(Platform::Rtl::TDecimal(0));
    if (!valido && AAvisar) {
        TDialogUtils::ShowMessage("Informe um valor válido para a base de cálculo!",
                                  TMsgDlgType::mtInformation);
        setarFoco(ed_valor_base_calculo);
        return false;
    }
    // The label stands for "the code was found": TipoAlterado clears it first and fills it from a
    // type that exists. Code that sets ed_tipo_alvara must therefore bring the label up to date
    // before this runs.
    FModelo->TipoEscolhido = !lb_tipo_alvara->text().isEmpty();
    FModelo->ContribuinteEscolhido = FContribuinte != nullptr;
    FModelo->Inserindo = Inserindo();
    // Tells the model about editors still open, so that its checks can take an unconfirmed tax or
    // activity into account.
    FModelo->EditorImpostoAberto = Impostos->EditorAberto();
    FModelo->EditorCnaeAberto = notebookCnaes->currentIndex() == 1;
    return true;
}

void TFCadAlvara::MostrarDatas() {
    MostrarData(*ed_data_emissao, FModelo->DataEmissao);
    MostrarData(*ed_data_vencimento, FModelo->DataVencimento);
    MostrarData(*ed_data_inicio, FModelo->DataInicio);
    MostrarData(*ed_data_fim, FModelo->DataFim);
}

// Rebuilds the table in the order of FCnaes->Linhas(). That order is a rule: DefinirCnaePrincipal
// and RemoverCnae use the table's current row as the index into the list, so sorting the view
// alone would make them act on another activity.
void TFCadAlvara::MostrarCnaes() {
    // Until Novo or PreencherCampos has created FCnaes the list is empty. The const reference
    // keeps the temporary vector alive to the end of the function.
    const auto& linhas = FCnaes ? FCnaes->Linhas() : std::vector<Zuv::Documents::RLinhaCnaeAlvara>{};
    // The row count comes first because setItem ignores a row that does not exist. Items of rows
    // that remain are replaced and freed by the table, which owns them.
    viewCnaes->setRowCount(static_cast<int>(linhas.size()));
    for (int r = 0; r < static_cast<int>(linhas.size()); ++r) {
        const auto& l = linhas[static_cast<std::size_t>(r)];
        viewCnaes->setItem(r, 0, new QTableWidgetItem(l.principal ? QStringLiteral("PRINCIPAL") : QString()));
        viewCnaes->setItem(r, 1, new QTableWidgetItem(Q(l.cnae)));
        viewCnaes->setItem(r, 2, new QTableWidgetItem(Q(l.denominacao)));
    }
}

void TFCadAlvara::MostrarRecusa(const std::optional<RRevenueRefusal>& ARecusa) {
    if (ARecusa)
        Impostos->Recusar(*ARecusa);
    Impostos->Mostrar();
}

// Calculates from what the model holds, not from the screen: call LerCampos first, as the callers
// here do.
void TFCadAlvara::AtualizarImpostos() {
    MostrarRecusa(FModelo->AtualizarImpostos());
}

// Clears the label, looks the code up, sets the type on the permit only if it differs from the one
// there, and recalculates the taxes. An unknown code also clears the permit's type, so a wrong
// number cannot leave the former type behind.
void TFCadAlvara::TipoAlterado() {
    lb_tipo_alvara->clear();
    auto alvara = ObjetoAs<TAlvara>();
    auto tipo = RegistroDoCampo<TAlvaraTipo>(ed_tipo_alvara);
    if (alvara && (alvara->TipoAlvara() != tipo))
        alvara->SetTipoAlvara(tipo);
    if (!tipo)
        AvisarNaoEncontrado(ed_tipo_alvara);
    if (tipo)
        lb_tipo_alvara->setText(Q(tipo->Descricao()));
    if (LerCampos(false))
        AtualizarImpostos();
}

// Follows a change of the taxpayer through the labels, the permit, the activities and the taxes.
// The labels are cleared first, so an unknown code leaves none of the former taxpayer's data on
// screen. While FCarregando is set it only shows data: neither percentages, activities nor taxes
// are redone.
void TFCadAlvara::ContribuinteAlterado() {
    for (QLabel* l : {lb_contribuinte, lb_cpf_cnpj_contribuinte, lb_endereco, lb_inscricao_municipal,
                      lb_inscricao_estadual, lb_bairro, lb_cidade})
        l->clear();
    FContribuinte = RegistroDoCampo<TContribuinte>(ed_contribuinte);
    auto alvara = ObjetoAs<TAlvara>();
    if (alvara && alvara->Contribuinte() != FContribuinte)
        alvara->SetContribuinte(FContribuinte);
    if (!LerCampos(false))
        return;
    // A new taxpayer can change the percentages, so they are redone even when the code was not
    // found; this comes before the return for a missing taxpayer.
    if (!FCarregando)
        FModelo->RecalcularPercentuais();
    if (!FContribuinte) {
        AvisarNaoEncontrado(ed_contribuinte);
        Impostos->Mostrar();
        return;
    }
    lb_contribuinte->setText(Q(FContribuinte->Nome()));
    lb_cpf_cnpj_contribuinte->setText(Q(DocumentoContribuinte(*FContribuinte)));
    lb_inscricao_municipal->setText(Q(FContribuinte->InscricaoMunicipal().ValueOrDefault()));
    lb_inscricao_estadual->setText(Q(FContribuinte->InscricaoEstadual().ValueOrDefault()));
    lb_endereco->setText(Q(EnderecoContribuinte(*FContribuinte)));
    lb_bairro->setText(Q(BairroContribuinte(*FContribuinte)));
    lb_cidade->setText(Q(CidadeContribuinte(*FContribuinte)));
    // A stored permit shown keeps its activities and lines as they are.
    if (FCarregando)
        return;
    // The taxpayer's activities are copied only into an empty list. If the clerk already has two
    // activities there, choosing another taxpayer keeps those two.
    if (FCnaes && FCnaes->Linhas().empty()) {
        FCnaes->CopiarDoContribuinte(*FContribuinte);
        MostrarCnaes();
    }
    AtualizarImpostos();
}

// Starts a blank permit, or one prefilled from another when id_alvara_para_duplicar is not 0. If
// that other permit is not found, the form just stays a blank new one. The dates are those set by
// the model, not the original's.
void TFCadAlvara::Novo() {
    auto alvara = ObjetoAs<TAlvara>();
    if (!alvara)
        return;
    // The list works on the object being edited, so a new one is made for each permit; keeping the
    // former would add activities to the permit shown before.
    FCnaes = std::make_unique<Zuv::Documents::TCnaesAlvara>(alvara);
    FModelo->Inserindo = true;
    FModelo->Novo(Zuv::App::TFuncoes::getDataCliente(FConexao()));
    FBaseLigada = false;
    if (id_alvara_para_duplicar != 0) {
        auto origem = Presenter().DAO()->Find(typeid(TAlvara), TValue(id_alvara_para_duplicar)).As<TAlvara>();
        if (origem) {
            auto tipo = origem->TipoAlvara();
            auto contribuinte = origem->Contribuinte();
            // Setting the text does not emit editingFinished, so TipoAlterado and
            // ContribuinteAlterado are called by hand below to find the records and fill the
            // labels.
            ed_tipo_alvara->setText(tipo ? QString::number(tipo->IdTipoAlvara()) : QString());
            ed_valor_base_calculo->SetValue(origem->BaseCalculo().ValueOrDefault());
            ed_observacao->setPlainText(Q(origem->Observacao().ValueOrDefault()));
            // The dates have to be on screen before TipoAlterado, because it calls LerCampos,
            // which would otherwise overwrite the dates just set by FModelo->Novo with the fields'
            // old content. The base value is set above for the same reason.
            MostrarDatas();
            TipoAlterado();
            ed_contribuinte->setText(contribuinte ? QString::number(contribuinte->IdContribuinte())
                                                  : QString());
            // FCarregando is not set here, so the activities come from the taxpayer's register as
            // for any new permit, and not from the permit being duplicated.
            ContribuinteAlterado();
            const std::string colunas[] = {origem->HorarioFuncionamentoSem().ValueOrDefault(),
                                           origem->HorarioFuncionamentoSab().ValueOrDefault(),
                                           origem->HorarioFuncionamentoDom().ValueOrDefault()};
            for (std::size_t d = 0; d < 3; ++d) {
                // A text that cannot be read as a schedule becomes a day with six blank times
                // instead of stopping the duplication.
                const auto horario =
                    Zuv::Documents::HorarioDeTexto(colunas[d]).value_or(Zuv::Documents::THorarioDia{});
                for (std::size_t k = 0; k < 6; ++k)
                    ed_horario[d][k]->setText(horario[k].empty() ? QString() : Q(horario[k]));
            }
        }
    }
    MostrarDatas();
    MostrarCnaes();
    Impostos->Mostrar();
    FBaseLigada = true;
    ed_data_emissao->setFocus();
}

// Reduces the times to their digits: "08:00" becomes "0800", while a half-typed "08:" has two
// digits and counts as blank. The outer index follows the order of DiasHorario.
std::array<Zuv::Documents::THorarioDia, 3> TFCadAlvara::Horarios() const {
    std::array<Zuv::Documents::THorarioDia, 3> horarios;
    for (std::size_t d = 0; d < 3; ++d)
        for (std::size_t k = 0; k < 6; ++k) {
            std::string digitos;
            for (QChar c : ed_horario[d][k]->text())
                if (c.isDigit())
                    digitos += static_cast<char>(c.toLatin1());
            horarios[d][k] = digitos.size() == 4 ? digitos : std::string();
        }
    return horarios;
}

// Goes through the button so that saving from code takes the same steps as a click; a disabled
// button makes this do nothing.
void TFCadAlvara::Salvar() {
    btSalvar()->click();
}

void TFCadAlvara::AdicionarCnae() {
    // The taxpayer is asked for only while the list is empty, since choosing one is what fills it;
    // a list that already has activities can be extended without it.
    if ((!FCnaes || FCnaes->Linhas().empty()) && !FContribuinte) {
        TDialogUtils::ShowMessage("Escolha o contribuinte!", TMsgDlgType::mtInformation);
        return;
    }
    ed_cnae->setEnabled(true);
    ed_cnae->clear();
    lb_cnae->clear();
    // Proposes the new activity as the main one when the list has none yet; the clerk can still
    // untick it.
    ed_cnae_principal->setChecked(!FCnaes->ExistePrincipal());
    notebookCnaes->setCurrentIndex(1);
    ed_cnae->setFocus();
}

// Returns false only for a code with digits that has no name. A blank field returns true with an
// empty label, so true does not mean "found": ConfirmarCnae tests the label instead.
bool TFCadAlvara::CnaeAlterado() {
    lb_cnae->setText(Q(Zuv::App::TFuncoesCnae::getDenominacao(ed_cnae->text().toStdString(), FConexao())));
    if (!lb_cnae->text().isEmpty())
        return true;
    // The mask's separators alone are no code.
    for (QChar c : ed_cnae->text())
        if (c.isDigit())
            return false;
    return true;
}

void TFCadAlvara::ConfirmarCnae() {
    // Looks the code up again, so the name stored with the activity belongs to the code now in the
    // field and not to an earlier one.
    CnaeAlterado();
    if (lb_cnae->text().isEmpty()) {
        TDialogUtils::ShowMessage("Informe um CNAE válido!", TMsgDlgType::mtInformation);
        ed_cnae->setFocus();
        return;
    }
    FCnaes->Adicionar(ed_cnae->text().toStdString(), lb_cnae->text().toStdString(),
                      ed_cnae_principal->isChecked());
    // Used here just to go back to the list page; the activity is already added.
    CancelarCnae();
    MostrarCnaes();
}

// Nothing has to be undone, as the list changes only in ConfirmarCnae. The typed code stays in the
// hidden editor until AdicionarCnae clears it.
void TFCadAlvara::CancelarCnae() {
    notebookCnaes->setCurrentIndex(0);
}

void TFCadAlvara::DefinirCnaePrincipal() {
    // Without a selection currentRow is -1, which the test below turns into doing nothing.
    const int linha = viewCnaes->currentRow();
    if (!FCnaes || linha < 0 || linha >= static_cast<int>(FCnaes->Linhas().size()))
        return;
    FCnaes->DefinirPrincipal(FCnaes->Linhas()[static_cast<std::size_t>(linha)].cnae);
    MostrarCnaes();
}

void TFCadAlvara::RemoverCnae() {
    const int linha = viewCnaes->currentRow();
    // The question also serves as the check of the row: an empty text means there is no activity
    // to remove at that position, and the same message covers a list not yet created.
    const std::string pergunta = FCnaes ? FCnaes->PerguntaRemover(linha) : std::string();
    if (pergunta.empty()) {
        TDialogUtils::ShowMessage("Nenhum CNAE selecionado!", TMsgDlgType::mtInformation);
        return;
    }
    if (!TDialogUtils::Confirmation("Confirmação", pergunta, Vantrel::Core::TDialogButton::bYes))
        return;
    FCnaes->Remover(linha);
    MostrarCnaes();
}

// Applies the presenter's mode to the fields and returns the detail tabs to their first state. An
// activity or tax still being edited is abandoned on a change of mode, so no editor stays open
// over another permit.
void TFCadAlvara::MostrarModo() {
    const bool visualizacao = Presenter().Modo().Contains(EAlvara::modoVisualizacao);
    for (QWidget* w :
         std::initializer_list<QWidget*>{ed_data_emissao, ed_data_vencimento, ed_data_inicio, ed_data_fim,
                                         ed_tipo_alvara, gbContribuinte, gbDetalhamento, Impostos})
        w->setEnabled(!visualizacao);
    // The times are on the second page, outside the groups disabled above, and have to be switched
    // one by one.
    for (const auto& dia : ed_horario)
        for (QLineEdit* e : dia)
            e->setEnabled(!visualizacao);
    Impostos->SomenteLeitura(visualizacao);
    pcDetalhamento->setCurrentIndex(0);
    notebookCnaes->setCurrentIndex(0);
    Impostos->Cancelar();
}

// Checks in three steps and stops at the first that fails: fields that cannot be read, codes
// without a record, then the model's own rules. The order matters, since the model judges the
// values and flags that LerCampos has just copied.
bool TFCadAlvara::ValidarAntesDeSalvar() {
    if (!LerCampos(true))
        return false;
    if (!CodigosEncontrados({{ed_tipo_alvara, lb_tipo_alvara}, {ed_contribuinte, lb_contribuinte}}))
        return false;
    if (auto recusa = FModelo->ValidarAntesDeSalvar()) {
        TDialogUtils::ShowMessage(recusa->Mensagem, TMsgDlgType::mtInformation);
        if (recusa->Foco == "ed_aliquota")
            SetActivePage(0);
        // A field on a hidden page or tab cannot visibly take the focus. The activity editor sits
        // inside the first detail tab of the first page, so both have to be brought forward before
        // setarFoco.
        if (recusa->Foco == "ed_cnae") {
            SetActivePage(0);
            pcDetalhamento->setCurrentIndex(0);
        }
        if (QWidget* w = Controle(recusa->Foco))
            setarFoco(w);
        return false;
    }
    return true;
}

void TFCadAlvara::PreencherObjeto() {
    auto alvara = ObjetoAs<TAlvara>();
    // Reads silently: the messages about unreadable fields belong to ValidarAntesDeSalvar.
    LerCampos(false);
    // A new permit has no stored status to compare. For a stored one the check comes before the
    // object is filled, so a refusal leaves the object without the screen's values.
    if (!Inserindo() && alvara->IdAlvara() != 0) {
        // Another station may have issued or cancelled the permit since it was opened.
        VerificarStatus("TB_ALVARA", "ID_ALVARA", alvara->IdAlvara(), "Esse alvará");
    }
    FModelo->PreencherObjeto(*alvara, ed_observacao->toPlainText().toStdString(), Horarios());
}

// Shows a stored permit without recalculating it. Fields and the type's label are filled before
// ContribuinteAlterado, because that procedure calls LerCampos and copies them back into the
// model; a field left for later would put its old content there.
void TFCadAlvara::PreencherCampos() {
    auto alvara = ObjetoAs<TAlvara>();
    if (!alvara)
        return;
    FBaseLigada = false;
    FCnaes = std::make_unique<Zuv::Documents::TCnaesAlvara>(alvara);
    FCnaes->Carregar();
    FModelo->Inserindo = Inserindo();
    FModelo->PreencherCampos(*alvara);
    MostrarDatas();
    auto tipo = alvara->TipoAlvara();
    ed_tipo_alvara->setText(tipo ? QString::number(tipo->IdTipoAlvara()) : QString());
    // The label is written directly: TipoAlterado would also recalculate the taxes and change the
    // amounts of a stored permit.
    lb_tipo_alvara->setText(tipo ? Q(tipo->Descricao()) : QString());
    auto contribuinte = alvara->Contribuinte();
    ed_contribuinte->setText(contribuinte ? QString::number(contribuinte->IdContribuinte()) : QString());
    ed_observacao->setPlainText(Q(alvara->Observacao().ValueOrDefault()));
    ed_valor_base_calculo->SetValue(alvara->BaseCalculo().ValueOrDefault());
    // Limits ContribuinteAlterado to finding the taxpayer and filling the labels, so the stored
    // percentages, activities and tax lines survive the opening.
    FCarregando = true;
    ContribuinteAlterado();
    FCarregando = false;
    const std::string colunas[] = {alvara->HorarioFuncionamentoSem().ValueOrDefault(),
                                   alvara->HorarioFuncionamentoSab().ValueOrDefault(),
                                   alvara->HorarioFuncionamentoDom().ValueOrDefault()};
    for (std::size_t d = 0; d < 3; ++d) {
        auto horario = Zuv::Documents::HorarioDeTexto(colunas[d]);
        // An empty column is an ordinary permit without times and passes quietly; only a text that
        // is there but cannot be read is logged, and its day is shown blank.
        if (!horario && !colunas[d].empty())
            LoggerDocumentos()->Warn("Horário de funcionamento do alvará " +
                                     std::to_string(alvara->IdAlvara()) +
                                     " fora do formato de 31 caracteres; carregado vazio.");
        for (std::size_t k = 0; k < 6; ++k)
            ed_horario[d][k]->setText(horario && !(*horario)[k].empty() ? Q((*horario)[k]) : QString());
    }
    MostrarCnaes();
    // Needed here because ContribuinteAlterado returns before refreshing the panel when it runs
    // under FCarregando with a taxpayer found.
    Impostos->Mostrar();
    FBaseLigada = true;
}

} // namespace Zuv::Ui::Documents

#include "moc_UFCadAlvara.cpp"
