// "Notas Fiscais".
#include "UFNotasFiscais.h"
#include <algorithm>
#include <tuple>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include "Platform.Widgets.GridBands.h"
#include "UDialogUtils.Grid.h"
#include "UFCadNotaFiscal.h"
#include "UFFiltroSimples.h"
#include "Vantrel.UI.FormManager.h"
#include "Vantrel.UI.Grid.Manager.h"
#include "Vantrel.UI.Janelas.h"
#include "Vantrel.UI.Grid.Server.h"
#include "Vantrel.UI.Grid.Situacao.h"
#include "Zuv.Ui.Nfse.Colunas.h"
#include "uQtDesktopShell.h"

namespace Zuv::Ui::Nfse {

namespace {

// Builds the invoice list window around a server grid and a presenter: clicks, keys and menu picks
// go to the presenter, and Atualizar copies the presenter's counters and button states back to the
// widgets. The presenter holds plain references to the grid and the grid manager, so both are
// created before it and must outlive it. The first show starts the load through Abrir; later the
// AoRecarregar hook and the grid's scroll callback bring the widgets up to date. The invoice form
// opens as a child window and reports the saved id when it closes.
QColor CorSituacaoNota(const std::string& AEstilo) {
    if (AEstilo == "stDocumentoEmitido")
        return QColor(0, 128, 0);
    if (AEstilo == "stDocumentoLancado")
        return QColor(0, 128, 192);
    if (AEstilo == "stDocumentoCancelado")
        return QColor(Qt::red);
    // An invalid colour tells the painter in the constructor to leave the cell's own style alone.
    return {};
}

// The register window as a child window; its close reports the invoice it saved.
void AbrirCadastroNota(const RPedidoCadastroNota& APedido) {
    // Both callbacks capture the request by value, so they stay valid even when they run after the
    // caller's object is gone.
    Zuv::Ui::FormManager().ShowMDIChild<TFCadNotaFiscal>(
        [APedido](const Zuv::Ui::TBeforeShowArgs& AArgs) {
            if (auto* janela = dynamic_cast<TFCadNotaFiscal*>(AArgs.Form()))
                janela->Iniciar(APedido);
        },
        [APedido](const Zuv::Ui::TAfterCloseArgs& AArgs) {
            auto* janela = dynamic_cast<TFCadNotaFiscal*>(AArgs.Form());
            // A form of another type counts as id 0, which AoFechar reads as nothing saved.
            const int id = janela ? janela->IdSalva() : 0;
            // AoFechar may be empty, and calling an empty std::function throws.
            if (APedido.AoFechar)
                RunGuarded([&] { APedido.AoFechar(id); });
        });
}

} // namespace

// Nothing is read here; the load waits for the first show. Atualizar dereferences each counter
// label and most of the buttons, so nothing may trigger it before they are all built.
TFNotasFiscais::TFNotasFiscais(QWidget* AParent, Zuv::Ui::TcxGridManager* AGridManager) : QWidget(AParent) {
    setObjectName(QStringLiteral("FNotasFiscais"));
    setWindowTitle(QStringLiteral("Notas Fiscais"));
    FManager = Zuv::Ui::ManagerDaJanela(AGridManager, FManagerProprio);
    FGrid = new Zuv::Ui::TServerGridView(QStringLiteral("vNotas"), TNotasFiscaisPresenter::SqlNotas(),
                                         nullptr, FManager, this);
    FGrid->SetViewKey("FNotasFiscais.vNotas");
    FGrid->DefineColumns(ColunasNotas());
    FBandas = FGrid->Bandas();
    // The colour comes in two steps, status letter to style name and style name to colour: a
    // letter that Estilo maps to "stDocumentoEmitido" gets a green fill with white text.
    PintarSituacao(FGrid, "STATUS",
                   [](const std::string& AStatus, Platform::Widgets::TGridCellStyle& AStyle) {
                       const QColor cor = CorSituacaoNota(TNotasFiscaisPresenter::Estilo(AStatus));
                       if (cor.isValid()) {
                           AStyle.Fill = cor;
                           AStyle.Text = QColor(Qt::white);
                       }
                   });
    FPresenter = std::make_unique<TNotasFiscaisPresenter>(*FGrid, *FManager);
    FPresenter->AbrirCadastro = &AbrirCadastroNota;
    FPresenter->AoRecarregar = [this] { Atualizar(); };
    FPresenter->Exportar = [this](const std::string& ATitulo) {
        TGridUtils::ExportarParaXLSX(*FGrid, ATitulo);
    };

    // The left panel: the operations on an invoice, the services (the export), the national integration and
    // the shortcuts.
    auto* painel = new QVBoxLayout;
    // Returns the layout inside the box, not the box, so buttons can be added to it directly. The
    // boxes stack in the left panel in the order of the calls.
    const auto grupo = [this, painel](const char* ANome, const char* ATitulo) {
        auto* g = new QGroupBox(QString::fromUtf8(ATitulo), this);
        g->setObjectName(QString::fromLatin1(ANome));
        auto* botoes = new QVBoxLayout(g);
        painel->addWidget(g);
        return botoes;
    };
    auto* operacoes = grupo("gbOperacoes", "Operações");
    // The minimum width applies to each button of the panel, so the column keeps its width when
    // Atualizar swaps the cancel caption.
    const auto botao = [this](QVBoxLayout* AGrupo, const char* ANome, const char* ATexto) {
        auto* b = Zuv::Ui::BotaoNomeado(this, ANome, ATexto, AGrupo);
        // Wide enough for the longest caption the cancel button takes.
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("Desfazer Cancelamento")) + 24);
        return b;
    };
    btNova = botao(operacoes, "btNova", "&Nova Nota");
    btDuplicar = botao(operacoes, "btDuplicar", "&Duplicar Nota");
    btEditar = botao(operacoes, "btEditar", "&Editar Nota");
    btCancelar = botao(operacoes, "btCancelar", "&Cancelar Nota");
    btFiltrar = botao(operacoes, "btFiltrar", "&Filtrar Notas");
    btEmitir = botao(operacoes, "btEmitir", "Em&itir Nota");
    btExportar = botao(grupo("gbServicos", "Serviços"), "btExportar", "Exportar");
    btTransmitir = botao(grupo("gbIntegracaoAdn", "Integração ADN"), "btTransmitir", "Transmitir Nota");
    painel->addStretch();
    auto* atalhos = new QGroupBox(QStringLiteral("Atalhos"), this);
    atalhos->setObjectName(QStringLiteral("pnlAtalhos"));
    auto* teclas = new QGridLayout(atalhos);
    // Each entry is row, key and action: {1, "[Ctrl + F]", "Filtro"} puts the bold key in column 0
    // of row 1 and the action beside it. These are labels only; keyPressEvent handles the keys, so
    // a change there must be repeated here.
    for (const auto& [linha, tecla, acao] : std::initializer_list<std::tuple<int, const char*, const char*>>{
             {0, "[Ctrl + L]", "Localizar"}, {1, "[Ctrl + F]", "Filtro"}}) {
        auto* t = new QLabel(QString::fromLatin1(tecla), atalhos);
        t->setStyleSheet(QStringLiteral("font-weight: bold;"));
        teclas->addWidget(t, linha, 0);
        teclas->addWidget(new QLabel(QString::fromLatin1(acao), atalhos), linha, 1);
    }
    painel->addWidget(atalhos);

    // The starting texts equal the presenter's initial counters, so the labels agree with it
    // before the first Atualizar.
    lb_qtd_notas_emitidas = new QLabel(QStringLiteral("Notas Emitidas = 0"), this);
    lb_qtd_notas_emitidas->setObjectName(QStringLiteral("lb_qtd_notas_emitidas"));
    lb_qtd_notas_lancadas = new QLabel(QStringLiteral("Notas Lançadas = 0"), this);
    lb_qtd_notas_lancadas->setObjectName(QStringLiteral("lb_qtd_notas_lancadas"));
    lb_qtd_notas_canceladas = new QLabel(QStringLiteral("Notas Canceladas = 0"), this);
    lb_qtd_notas_canceladas->setObjectName(QStringLiteral("lb_qtd_notas_canceladas"));
    auto* contadores = new QHBoxLayout;
    for (QLabel* l : {lb_qtd_notas_emitidas, lb_qtd_notas_lancadas, lb_qtd_notas_canceladas})
        contadores->addWidget(l);
    contadores->addStretch();
    auto* direita = new QVBoxLayout;
    direita->addWidget(FGrid, 1);
    direita->addLayout(contadores);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(painel);
    layout->addLayout(direita, 1);

    // Atualizar follows the guarded action here, so the single actions need not refresh the
    // widgets themselves. AAcao is copied into the connection because the parameter ends with this
    // call.
    auto acao = [this](QPushButton* b, std::function<void()> AAcao) {
        connect(b, &QPushButton::clicked, this, [this, AAcao] {
            RunGuarded(AAcao);
            Atualizar();
        });
    };
    acao(btNova, [this] { FPresenter->Nova(); });
    acao(btDuplicar, [this] { FPresenter->Duplicar(); });
    acao(btEditar, [this] { FPresenter->Editar(); });
    acao(btCancelar, [this] { FPresenter->CancelarOuDesfazer(); });
    acao(btEmitir, [this] { FPresenter->Emitir(true); });
    acao(btTransmitir, [this] { FPresenter->Transmitir(); });
    acao(btExportar, [this] { FPresenter->ExportarLista(); });
    // Opening the filter builder changes no invoice, so it skips the helper above; a reload that
    // the filter causes reaches the widgets through AoRecarregar.
    connect(btFiltrar, &QPushButton::clicked, this, [this] { FGrid->AbrirConstrutorFiltros(); });

    MenuGrid = new QMenu(this);
    auto* incluir = MenuGrid->addAction(QStringLiteral("Incluir Nota Fiscal"));
    auto* duplicar = MenuGrid->addAction(QStringLiteral("Duplicar Nota Fiscal"));
    MenuGrid->addSeparator();
    auto* editar = MenuGrid->addAction(QStringLiteral("Editar Nota Fiscal"));
    auto* cancelar = MenuGrid->addAction(QStringLiteral("Cancelar Nota Fiscal"));
    MenuGrid->addSeparator();
    auto* emitir = MenuGrid->addAction(QStringLiteral("Emitir Nota Fiscal"));
    auto* filtrar = MenuGrid->addAction(QStringLiteral("Filtrar Notas"));
    const auto item = [this](QAction* AItem, std::function<void()> AAcao) {
        connect(AItem, &QAction::triggered, this, [this, AAcao] {
            RunGuarded(AAcao);
            Atualizar();
        });
    };
    item(incluir, [this] { FPresenter->Nova(); });
    item(duplicar, [this] { FPresenter->Duplicar(); });
    item(editar, [this] { FPresenter->Editar(); });
    // This item's caption stays fixed, so it calls Cancelar, while btCancelar follows its changing
    // caption with CancelarOuDesfazer.
    item(cancelar, [this] { FPresenter->Cancelar(); });
    item(emitir, [this] { FPresenter->Emitir(false); });
    connect(filtrar, &QAction::triggered, this, [this] { FGrid->AbrirConstrutorFiltros(); });
    // The states are read just before the menu appears, so they fit the row that is current then.
    // The local action pointers are captured by copy; references to them would dangle once the
    // constructor ends.
    connect(MenuGrid, &QMenu::aboutToShow, this, [=, this] {
        const auto m = FPresenter->Menu();
        incluir->setEnabled(m.Incluir);
        duplicar->setEnabled(m.Duplicar);
        editar->setEnabled(m.Editar);
        cancelar->setEnabled(m.Cancelar);
        emitir->setEnabled(m.Emitir);
    });
    FGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal gives the position in the grid's own coordinates, while QMenu::exec expects
    // global ones.
    connect(FGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& APos) { MenuGrid->exec(FGrid->mapToGlobal(APos)); });
    // Going through the button gives a double click the same enabled rule, guard and refresh as a
    // press of btEditar.
    FGrid->OnDblClick = [this] {
        if (btEditar->isEnabled())
            btEditar->click();
    };
    resize(1200, 760);
}

TFNotasFiscais::~TFNotasFiscais() {
    // The presenter goes first because it refers to the grid deleted next and to the manager.
    FPresenter.reset();
    // The grid (its bands with it) goes while the window's own grid manager still lives (the members go
    // before the children).
    delete FGrid;
}

// Relies on the presenter keeping three counters in the order issued, posted, cancelled. The
// cancel button's caption and enabled state come from the same RBotoesNotas value, so they
// describe the same row.
void TFNotasFiscais::Atualizar() {
    const auto textos = FPresenter->Contadores();
    lb_qtd_notas_emitidas->setText(QString::fromStdString(textos[0]));
    lb_qtd_notas_lancadas->setText(QString::fromStdString(textos[1]));
    lb_qtd_notas_canceladas->setText(QString::fromStdString(textos[2]));
    const auto b = FPresenter->Botoes();
    btNova->setEnabled(b.Nova);
    btDuplicar->setEnabled(b.Duplicar);
    btEditar->setEnabled(b.Editar);
    btCancelar->setEnabled(b.Cancelar);
    btCancelar->setText(QString::fromStdString(b.TextoCancelar));
    btEmitir->setEnabled(b.Emitir);
    btTransmitir->setEnabled(b.Transmitir);
}

void TFNotasFiscais::FiltroSimples() {
    TFFiltroSimples filtro(*FGrid, {}, FManager, this);
    for (const auto& i : TNotasFiscaisPresenter::ItensFiltroSimples()) {
        // A kind other than the three tested here, such as "contem", becomes a text search item.
        if (i.Tipo == "lista")
            filtro.AdicionarItemCombobox(i.Titulo, i.Campo, i.Valores, i.Valores);
        else if (i.Tipo == "inteiro")
            filtro.AdicionarItemInteiro(i.Titulo, i.Campo);
        else if (i.Tipo == "data")
            filtro.AdicionarItemData(i.Titulo, i.Campo);
        else
            filtro.AdicionarItemLike(i.Titulo, i.Campo);
    }
    filtro.exec();
}

// Qt sends a show event each time the window reappears; FMostrado limits the opening load to the
// first.
void TFNotasFiscais::showEvent(QShowEvent* AEvent) {
    QWidget::showEvent(AEvent);
    if (FMostrado)
        return;
    // Set before Abrir, so a show event arriving during the load cannot start a second one.
    FMostrado = true;
    RunGuarded([this] { FPresenter->Abrir(); });
    // Installed after Abrir, so row moves during the first load do not each refresh the widgets;
    // the call below does it once.
    FGrid->SetAfterScroll([this] { Atualizar(); });
    Atualizar();
}

void TFNotasFiscais::keyPressEvent(QKeyEvent* AEvent) {
    // Only the Ctrl bit is tested, so Ctrl+Shift+F also counts as Ctrl+F.
    const bool ctrl = AEvent->modifiers() & Qt::ControlModifier;
    if (AEvent->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (ctrl && AEvent->key() == Qt::Key_F) {
        FGrid->AbrirConstrutorFiltros();
        return;
    }
    if (ctrl && AEvent->key() == Qt::Key_L) {
        RunGuarded([this] { FiltroSimples(); });
        Atualizar();
        return;
    }
    // Enter in the filter row must not open the invoice form, so there, or with editing disabled,
    // the key falls through to QWidget.
    if ((AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) && btEditar->isEnabled() &&
        !FGrid->FocusedRowIsFilterRow()) {
        btEditar->click();
        return;
    }
    QWidget::keyPressEvent(AEvent);
}

} // namespace Zuv::Ui::Nfse

#include "moc_UFNotasFiscais.cpp"
