// The IPTU batches and assessments window.
#include "UFIPTUs.h"
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>
#include "Vantrel.UI.Grid.Manager.h"
#include "Vantrel.UI.Janelas.h"
#include "Vantrel.UI.Grid.Server.h"
#include "UDMIPTU.h"
#include "UFFiltroSimples.h"
#include "UFIPTUDialogos.h"
#include "UFIPTULancamento.h"
#include "Zuv.Ui.Iptu.Colunas.h"
#include "Zuv.Ui.Iptu.Grades.h"
#include "Zuv.Ui.Iptu.Relatorios.h"
#include "uQtDesktopShell.h"

namespace Zuv::Ui::Iptu {

namespace {

// The counters' names and the status whose colour each one shows.
constexpr std::pair<const char*, const char*> LegendaContadores[] = {{"Novo", "N"},    {"Processado", "P"},
                                                                     {"Emitido", "E"}, {"Inconsistente", "I"},
                                                                     {"Isento", "Z"},  {"Cancelado", "C"}};

// Style names are matched as exact text against what EstiloLote and EstiloLancamento return. A
// name missing from the table raises no error: it gives an invalid QColor, which the cell painter
// tests with isValid and then leaves the cell as it was. A new status style therefore needs an
// entry here before it shows a colour.
QColor CorEstilo(const std::string& AEstilo) {
    static const std::map<std::string, QColor> cores{{"stDocumentoCancelado", Qt::red},
                                                     {"stDocumentoLancado", QColor(0, 128, 192)},
                                                     {"stIPTUNovo", QColor(0, 128, 192)},
                                                     {"stIPTUProcessado", QColor(0, 128, 0)},
                                                     {"stIPTUEmitido", QColor(0, 255, 0)},
                                                     {"stIPTUIsento", QColor(255, 0, 255)},
                                                     {"stIPTUInconsistente", QColor(255, 255, 0)},
                                                     {"stIPTUCancelado", Qt::red}};
    auto it = cores.find(AEstilo);
    return it == cores.end() ? QColor() : it->second;
}

} // namespace

// Builds the whole window but loads no data; the first showEvent does that through the presenter's
// Abrir. The order matters: the manager comes first, then the two grids that take it, then the
// presenter that keeps references to all three, and last the buttons whose handlers call the
// presenter.
TFIPTUs::TFIPTUs(QWidget* AParent, Zuv::Ui::TcxGridManager* AGridManager) : QWidget(AParent) {
    setObjectName(QStringLiteral("FIPTUs"));
    setWindowTitle(QStringLiteral("IPTU - Imposto Predial e Territorial Urbano"));
    FManager = Zuv::Ui::ManagerDaJanela(AGridManager, FManagerProprio);
    FLotes = new Zuv::Ui::TServerGridView(QStringLiteral("vLotes"), TIPTUsPresenter::SqlLotes(), nullptr,
                                          FManager, this);
    FLotes->SetViewKey("FIPTUs.vLotes");
    FLotes->DefineColumns(ColunasLotes());
    FLancamentos = new Zuv::Ui::TServerGridView(QStringLiteral("vLancamentos"),
                                                TIPTUsPresenter::SqlLancamentos(), nullptr, FManager, this);
    FLancamentos->SetViewKey("FIPTUs.vLancamentos");
    FLancamentos->DefineColumns(ColunasLancamentos());
    // The situation cell takes its status's colour, with black text on the light ones.
    auto pintar = [](std::string (*AEstilo)(const std::string&)) {
        // Both grids share this painter and differ only in the function that turns a status into a
        // style name. That function pointer is captured by value because the painter runs long
        // after pintar has returned.
        return [AEstilo](const std::string& AStatus, Platform::Widgets::TGridCellStyle& AStyle) {
            const QColor cor = CorEstilo(AEstilo(AStatus));
            if (cor.isValid()) {
                AStyle.Fill = cor;
                AStyle.Text = cor.lightness() > 160 ? QColor(Qt::black) : QColor(Qt::white);
            }
        };
    };
    PintarSituacao(FLotes, "STATUS", pintar(&TIPTUsPresenter::EstiloLote));
    PintarSituacao(FLancamentos, "LANCAMENTO_STATUS", pintar(&TIPTUsPresenter::EstiloLancamento));
    // The presenter receives references, not ownership, so the grids and the manager must outlive
    // it. The destructor keeps to this.
    FPresenter = std::make_unique<TIPTUsPresenter>(*FLotes, *FLancamentos, *FManager);
    // The hooks tie the presenter to the real dialogs and printouts, which keeps it free of
    // widgets. They are set before the window can be shown, so no action can run with them still
    // empty.
    FPresenter->DialogoNovoLote = &DialogoNovoLote;
    FPresenter->AbrirProgresso = &DialogoProgresso;
    FPresenter->AbrirLancamento = &DialogoLancamento;
    FPresenter->DialogoImprimirDAMs = &DialogoImprimirDAMsIPTU;
    // Repacks the presenter's filter into the report's own parameter type, so neither has to know
    // the other. The values are passed by position: statement, bound values, then order.
    FPresenter->ImprimirCarne = [](int ALote, int ALancamento, const RFiltroGrid& AFiltro) {
        Zuv::Reports::TdmIPTU::ImprimirCarne(ALote, ALancamento,
                                             {AFiltro.Sql, AFiltro.Params, AFiltro.Ordem});
    };
    FPresenter->Relatorio = &ImprimirRelatorioIPTU;

    // The batch actions in their group, the services beside them.
    auto* barra = new QHBoxLayout;
    auto* operacoes = new QGroupBox(QStringLiteral("Operações"), this);
    operacoes->setObjectName(QStringLiteral("gbOperacoes"));
    auto* servicos = new QGroupBox(QStringLiteral("Serviços"), this);
    servicos->setObjectName(QStringLiteral("gbServicos"));
    auto* barraOperacoes = new QHBoxLayout(operacoes);
    auto* barraServicos = new QHBoxLayout(servicos);
    barra->addWidget(operacoes);
    barra->addWidget(servicos);
    QBoxLayout* grupoAtual = barraOperacoes;
    // grupoAtual is captured by reference, so each button lands in whichever bar the variable
    // points to at the time of the call. Buttons appear in the order in which they are created.
    auto botao = [this, &grupoAtual](const char* nome, const char* texto) {
        return Zuv::Ui::BotaoNomeado(this, nome, texto, grupoAtual);
    };
    btNovoLote = botao("btNovoLote", "&Novo Lote");
    btCancelarLote = botao("btCancelarLote", "&Cancelar Lote");
    btVerLancamento = botao("btVerLancamento", "&Ver Lançamento");
    btProcessar = botao("btProcessar", "&Processar IPTU");
    btEmitir = botao("btEmitir", "&Emitir IPTU");
    btImprimir = botao("btImprimir", "&Imprimir IPTU");
    btFiltrar = botao("btFiltrar", "&Filtrar Lançamentos");
    btAtualizarVencimentos = botao("btAtualizarVencimentos", "&Atualizar Vencimentos do Lote");
    // From here on the same helper fills the services bar. A button moved across this line changes
    // its group.
    grupoAtual = barraServicos;
    btRelatorios = botao("btRelatorios", "&Relatórios");
    btDAMs = botao("btDAMs", "DAMs de IPTU");
    btCancelarEmissao = botao("btCancelarEmissao", "Cancelar Emissão");
    barra->addStretch();
    auto* menuImprimir = new QMenu(this);
    menuImprimir->addAction(QStringLiteral("Carnês de IPTU"), this,
                            [this] { RunGuarded([this] { FPresenter->Carnes(); }); });
    menuImprimir->addSeparator();
    menuImprimir->addAction(QStringLiteral("DAMs de IPTU"), this,
                            [this] { RunGuarded([this] { FPresenter->ImprimirDAMs(); }); });
    btImprimir->setMenu(menuImprimir);
    auto* menuRelatorios = new QMenu(this);
    // An empty text in this list stands for a separator. Every other text is at once the visible
    // label, the key in FItensRelatorio and the argument given to the presenter's ItemRelatorio,
    // so rewording one here means changing it wherever it is compared.
    for (const char* item :
         {"Tabela de Parâmetros", "", "Relatório Prévio", "Relatório de Cadastro Imobiliário",
          "Relatório de Imóveis Isentos", "Relatório por Proprietário", "Relatório de Logradouros",
          "Relatório de Bairros", "", "Carnês de IPTU", "Protocolo de Entrega de DAM's", "Rol de Baixas", "",
          "Memória de Cálculo do IPTU"}) {
        if (!*item) {
            menuRelatorios->addSeparator();
            continue;
        }
        // The caption is copied into the action's handler because the user triggers it after this
        // loop has ended.
        const std::string caption = item;
        FItensRelatorio[caption] = menuRelatorios->addAction(QString::fromUtf8(item), this, [this, caption] {
            RunGuarded([this, &caption] { FPresenter->ItemRelatorio(caption); });
            Atualizar();
        });
    }
    btRelatorios->setMenu(menuRelatorios);

    // The legend: each counter beside a square of its status's colour in the assessments grid.
    auto* contadores = new QHBoxLayout;
    // The labels are stored in the order of the table, and Atualizar pairs them with the
    // presenter's texts by index alone. Both orders must change together. The names are derived
    // from the counter: "Novo" gives sq_novo for the square and lb_novo for the label.
    for (const auto& [nome, status] : LegendaContadores) {
        auto* quadrado = new QLabel(this);
        const QString chave = QString::fromUtf8(nome).toLower();
        quadrado->setObjectName(QStringLiteral("sq_") + chave);
        quadrado->setFixedSize(14, 14);
        // A plain label does not paint its background; without this the palette colour set below
        // would not show.
        quadrado->setAutoFillBackground(true);
        QPalette cores = quadrado->palette();
        cores.setColor(QPalette::Window, CorEstilo(TIPTUsPresenter::EstiloLancamento(status)));
        quadrado->setPalette(cores);
        quadrado->setFrameShape(QFrame::Box);
        auto* l = new QLabel(QString::fromUtf8(nome) + QStringLiteral(" = 0"), this);
        l->setObjectName(QStringLiteral("lb_") + chave);
        Contadores.push_back(l);
        contadores->addWidget(quadrado);
        contadores->addWidget(l);
        contadores->addSpacing(12);
    }
    contadores->addStretch();
    // Adding the grid to the box's layout makes the box its Qt parent in place of the window.
    // FLotes and FLancamentos still point to the grids, which is what the destructor relies on.
    auto grupoGrade = [this](const char* ATitulo, const char* ANome, QWidget* AGrade) {
        auto* grupo = new QGroupBox(QString::fromUtf8(ATitulo), this);
        grupo->setObjectName(QString::fromLatin1(ANome));
        (new QVBoxLayout(grupo))->addWidget(AGrade);
        return grupo;
    };
    auto* divisor = new QSplitter(Qt::Vertical, this);
    divisor->addWidget(grupoGrade("Exercícios / Lotes", "gbLotes", FLotes));
    divisor->addWidget(grupoGrade("Lançamentos", "gbLancamentos", FLancamentos));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(barra);
    // The stretch of 1 gives the splitter the spare height when the window grows, while the bar
    // and the legend keep theirs.
    layout->addWidget(divisor, 1);
    layout->addLayout(contadores);

    // Ties a button to a presenter action that takes no arguments. Atualizar follows the action
    // because it may have changed the current batch or its status, and the counters and button
    // states are not refreshed by themselves.
    auto acao = [this](QPushButton* b, void (TIPTUsPresenter::*AAcao)()) {
        connect(b, &QPushButton::clicked, this, [this, AAcao] {
            RunGuarded([this, AAcao] { ((*FPresenter).*AAcao)(); });
            Atualizar();
        });
    };
    acao(btNovoLote, &TIPTUsPresenter::NovoLote);
    acao(btCancelarLote, &TIPTUsPresenter::CancelarLote);
    acao(btVerLancamento, &TIPTUsPresenter::VerLancamento);
    acao(btProcessar, &TIPTUsPresenter::Processar);
    acao(btEmitir, &TIPTUsPresenter::Emitir);
    acao(btAtualizarVencimentos, &TIPTUsPresenter::AtualizarVencimentos);
    acao(btDAMs, &TIPTUsPresenter::DAMsIPTU);
    acao(btCancelarEmissao, &TIPTUsPresenter::CancelarEmissao);
    connect(btFiltrar, &QPushButton::clicked, this, [this] { FLancamentos->AbrirConstrutorFiltros(); });
    // A double click goes through the button, so it obeys the same enabled state and gets the same
    // guard and refresh as a click.
    FLancamentos->OnDblClick = [this] {
        if (btVerLancamento->isEnabled())
            btVerLancamento->click();
    };
    resize(1200, 760);
}

// The presenter goes first because it holds references to the grids and the manager. Deleting a
// grid also takes it out of its parent box, so Qt does not delete it again with the window's
// children.
TFIPTUs::~TFIPTUs() {
    FPresenter.reset();
    // The grids go while the window's own grid manager still lives (the members go before the children).
    delete FLotes;
    delete FLancamentos;
}

// Copies the presenter's current state to the widgets and reloads nothing. Call it after anything
// that may change the current batch, the current assessment or the counters.
void TFIPTUs::Atualizar() {
    const auto textos = FPresenter->Contadores();
    // The loop stops at the shorter of the two lists; labels without a matching text keep what
    // they showed.
    for (std::size_t i = 0; i < Contadores.size() && i < textos.size(); ++i)
        Contadores[i]->setText(QString::fromStdString(textos[i]));
    // These buttons act on the current batch, so they follow it together. New batch, filter,
    // reports and the DAMs service are left out and stay enabled without one.
    const bool lote = FPresenter->BotoesLoteHabilitados();
    for (auto* b :
         {btCancelarLote, btProcessar, btEmitir, btImprimir, btCancelarEmissao, btAtualizarVencimentos})
        b->setEnabled(lote);
    // Viewing needs both conditions, while the report items below need only the second.
    btVerLancamento->setEnabled(FPresenter->VerLancamentoHabilitado() &&
                                FPresenter->ItensLancamentoHabilitados());
    const bool itens = FPresenter->ItensLancamentoHabilitados();
    // Only these reports depend on the assessments; the other menu items stay enabled. The lookup
    // uses at, which throws for an unknown caption, so each text must match the one used when the
    // menu was built.
    for (const char* item :
         {"Carnês de IPTU", "Protocolo de Entrega de DAM's", "Relatório de Cadastro Imobiliário",
          "Relatório por Proprietário", "Rol de Baixas", "Memória de Cálculo do IPTU"})
        FItensRelatorio.at(item)->setEnabled(itens);
}

// The search fields are grid column names given as text. The situation is searched by its
// description, so the choices are words such as EMITIDO and not letters such as E. Atualizar runs
// once the dialog closes, however it was closed.
void TFIPTUs::FiltroSimples() {
    Zuv::Ui::TFFiltroSimples dialogo(*FLancamentos, {}, FManager, this);
    const std::vector<std::string> situacoes{"NOVO",   "PROCESSADO",    "EMITIDO",
                                             "ISENTO", "INCONSISTENTE", "CANCELADO"};
    dialogo.AdicionarItemCombobox("Situação", "STATUS_DESCRICAO", situacoes, situacoes);
    dialogo.AdicionarItemInteiro("Código do Imóvel", "ID_IMOVEL");
    dialogo.AdicionarItemLike("Localização Cartográfica", "LOCALIZACAO_CARTOGRAFICA");
    dialogo.AdicionarItemLike("Nome do Proprietário", "PROPRIETARIO_NOME");
    dialogo.AdicionarItemLike("Logradouro", "I_ENDERECO");
    dialogo.exec();
    Atualizar();
}

QAction* TFIPTUs::ItemRelatorio(const std::string& ACaption) const {
    const auto it = FItensRelatorio.find(ACaption);
    return it == FItensRelatorio.end() ? nullptr : it->second;
}

// Qt sends this event each time the window is shown, but the opening must happen once. The flag is
// set before Abrir, so an opening that fails or shows the window again is not repeated.
void TFIPTUs::showEvent(QShowEvent* AEvent) {
    QWidget::showEvent(AEvent);
    if (FMostrado)
        return;
    FMostrado = true;
    RunGuarded([this] { FPresenter->Abrir(); });
    // Wraps the scroll handler that the batches grid holds after Abrir, so this must stay below
    // that call. The earlier handler runs first and Atualizar second, which lets the counters and
    // buttons reflect the batch just reached. Setting another handler later without chaining this
    // one would stop that refresh.
    auto doPresenter = FLotes->AfterScroll();
    FLotes->SetAfterScroll([this, doPresenter] {
        if (doPresenter)
            RunGuarded(doPresenter);
        Atualizar();
    });
    Atualizar();
}

// Keys handled here return without reaching the base class, which counts them as used. The
// modifier test asks only that Ctrl be among the keys held, so Ctrl+Shift+F works like Ctrl+F.
void TFIPTUs::keyPressEvent(QKeyEvent* AEvent) {
    if (AEvent->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (AEvent->key() == Qt::Key_F && (AEvent->modifiers() & Qt::ControlModifier)) {
        FLancamentos->AbrirConstrutorFiltros();
        return;
    }
    if (AEvent->key() == Qt::Key_L && (AEvent->modifiers() & Qt::ControlModifier)) {
        RunGuarded([this] { FiltroSimples(); });
        return;
    }
    QWidget::keyPressEvent(AEvent);
}

} // namespace Zuv::Ui::Iptu

#include "moc_UFIPTUs.cpp"
