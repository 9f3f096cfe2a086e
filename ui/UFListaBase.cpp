// The list frame.
#include "UFListaBase.h"
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include "UDialogUtils.Grid.h"
#include "Platform.Widgets.GridBands.h"
#include "UFFiltroSimples.h"
#include "Vantrel.UI.FormManager.h"
#include "Vantrel.UI.Grid.Server.h"
#include "Vantrel.UI.Grid.Situacao.h"
#include "uDMControles.h"
#include "uQtDesktopShell.h"
#include "Vantrel.UI.Texto.h"

namespace Zuv::Ui {

namespace {

// Builds the style sheet of a counter's square. A style that is not found, or one without a fill,
// gives gray, so the square still shows. The colour's name() is written as #rrggbb, the form a
// style sheet reads.
QString Quadrado(const std::string& AEstilo) {
    const RGridStyle* estilo = dmControles().Style(AEstilo);
    const QColor cor = estilo && estilo->Fill ? *estilo->Fill : QColor(Qt::gray);
    return QStringLiteral("background-color: %1; border: 1px solid #404040;").arg(cor.name());
}

} // namespace

void AbrirTelaLista(const RPedidoTela& APedido) {
    TFormCadastroEntry entry;
    entry.Titulo = APedido.Titulo;
    entry.Entity = APedido.Entidade;
    entry.DAO = APedido.DAO;
    entry.Modo = APedido.Modo;
    // The two procedures below hold their own copies, because APedido is only a reference and may
    // be gone by the time the window shows or closes.
    const auto propriedades = APedido.Propriedades;
    entry.BeforeShowProc = [propriedades](const TBeforeShowArgs& AArgs) {
        if (!AArgs.Form())
            return;
        // A window's public field declared as a property takes the value; otherwise it stays a dynamic
        // property.
        for (const auto& [nome, valor] : propriedades) {
            // Kept in a variable because constData() points into it and must stay valid during
            // setProperty.
            const QByteArray chave = QByteArray::fromStdString(nome);
            // Null is sent as an invalid QVariant, which clears a dynamic property instead of
            // leaving it with an empty text or a zero.
            if (valor.IsNull())
                AArgs.Form()->setProperty(chave.constData(), QVariant());
            else if (valor.Type() == Platform::Rtl::TVarType::String)
                AArgs.Form()->setProperty(chave.constData(), Q(valor.AsString()));
            else
                AArgs.Form()->setProperty(chave.constData(), valor.AsInteger());
        }
    };
    const auto aoFechar = APedido.AoFechar;
    entry.AfterCloseProc = [aoFechar](const TAfterCloseArgs&) {
        if (aoFechar)
            RunGuarded(aoFechar);
    };
    FormManager().AbrirTela(APedido.Classe, entry);
}

// The manager is settled before the grid, whose constructor takes it. One passed in stays the
// caller's and has to outlive this form; one made here belongs to FManagerProprio.
TFListaBase::TFListaBase(QWidget* AParent, TcxGridManager* AManager) : TFVantrelUIBase(AParent) {
    if (!AManager) {
        FManagerProprio = std::make_unique<TcxGridManager>();
        AManager = FManagerProprio.get();
    }
    FManager = AManager;
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    // The grid comes first: the list's presenter is made over it before the frame is built from its
    // descriptor.
    FGrid = new TServerGridView(QStringLiteral("view"), std::string(), nullptr, FManager, this);
}

// Members are destroyed before the QWidget base deletes its children, so FManagerProprio would go
// first without this delete. A child deleted by hand leaves its parent's list, so it is not
// deleted twice.
TFListaBase::~TFListaBase() {
    // The grid goes before the grid manager it may own (a child would otherwise outlive it).
    delete FGrid;
}

// Runs once per form, before the first show: showEvent loads nothing while FLista is null, and a
// second call would build the panel again. Only the presenter's address is kept, and the callbacks
// set on it capture this form, so neither may be used after the other is gone.
void TFListaBase::Montar(TListaBasePresenter& ALista) {
    FLista = &ALista;
    const RDescritorLista& d = ALista.Descritor();
    setObjectName(Q(d.Nome));
    setWindowTitle(Q(d.Titulo));
    FGrid->SetQueryText(d.Sql);
    FGrid->SetViewKey(d.Nome + ".view");
    // The columns under their bands (the grid draws the band row), the hidden ones left to the column
    // chooser.
    std::vector<RGridColumnInfo> colunas;
    for (const auto& c : d.Colunas) {
        // Band and visibility are written on a copy, so the descriptor's own columns stay
        // unchanged.
        colunas.push_back(c.Coluna);
        colunas.back().Band = c.Banda;
        colunas.back().Hidden = c.Oculta;
        // The status text is centred in its coloured cell.
        if (c.Coluna.FieldName == d.CampoDescricao)
            colunas.back().Alignment = Platform::Widgets::TGridAlignment::Center;
    }
    FGrid->DefineColumns(colunas);
    // Read after DefineColumns, since the band row depends on the bands the columns name.
    FBandas = FGrid->Bandas();
    std::map<std::string, std::string> cores;
    for (const auto& c : d.Colunas)
        if (!c.CorTexto.empty())
            cores[c.Coluna.FieldName] = c.CorTexto;
    // Chooses the cell's style as it is drawn. The status column takes its style from the letter
    // in the same row's CampoStatus, even if the column also has a CorTexto; other columns look in
    // cores. An empty result leaves the grid's style alone. The descriptor is read on each call,
    // but cores is a copy made now, so later changes to CorTexto have no effect.
    FGrid->OnGetContentStyle = [this, cores](const std::string& ACampo, int ALinha,
                                             Platform::Widgets::TGridCellStyle& AStyle) {
        const RDescritorLista& desc = FLista->Descritor();
        std::string estilo;
        if (ACampo == desc.CampoDescricao) {
            if (const auto status = TextoDaLinha(*FGrid, ALinha, desc.CampoStatus))
                estilo = EstiloStatus(desc, *status);
        } else if (const auto it = cores.find(ACampo); it != cores.end()) {
            estilo = it->second;
        }
        if (!estilo.empty())
            AplicarEstiloGrade(estilo, AStyle);
    };

    // The left panel: the operations, then the services with the export, then the shortcuts.
    auto* painel = new QVBoxLayout;
    const auto cabecalho = [this, painel](const char* ATexto) {
        auto* l = new QLabel(QString::fromUtf8(ATexto), this);
        l->setStyleSheet(QStringLiteral("font-weight: bold; color: #1f3f7f;"));
        painel->addWidget(l);
    };
    // Adds an action's button and files it in FBotoes, where Atualizar finds it to enable or
    // disable. Names must be unique: a repeated one replaces the earlier entry, and that button's
    // state would no longer follow its action.
    const auto botao = [this, painel](const RAcaoLista& AAcao) {
        if (AAcao.LinhaAntes) {
            auto* linha = new QFrame(this);
            linha->setFrameShape(QFrame::HLine);
            linha->setFrameShadow(QFrame::Sunken);
            painel->addWidget(linha);
        }
        auto* b = new QPushButton(Q(AAcao.Caption), this);
        b->setObjectName(Q("bt_" + AAcao.Nome));
        painel->addWidget(b);
        FBotoes[AAcao.Nome] = b;
        // The click keeps the name, not the action, and the presenter is asked for it by that name
        // on each click.
        const std::string nome = AAcao.Nome;
        connect(b, &QPushButton::clicked, this, [this, nome] {
            RunGuarded([this, nome] { FLista->Executar(nome); });
            Atualizar();
        });
    };
    cabecalho(d.CabecalhoOperacoes.c_str());
    // An action without caption gets no button but can still be run by the pop-up menu or the
    // double click.
    for (const auto& a : d.Acoes)
        if (!a.Servico && !a.Caption.empty())
            botao(a);
    cabecalho("Serviços");
    for (const auto& a : d.Acoes)
        if (a.Servico && !a.Caption.empty())
            botao(a);
    // This button stays out of FBotoes, so Atualizar does not change its state.
    if (!d.PalavraExportacao.empty()) {
        FExportar = new QPushButton(QStringLiteral("Exportar"), this);
        FExportar->setObjectName(QStringLiteral("RzToolButton1"));
        painel->addWidget(FExportar);
        connect(FExportar, &QPushButton::clicked, this, [this] { RunGuarded([this] { Exportar(); }); });
    }
    painel->addStretch();
    auto* atalhos = new QLabel(QStringLiteral("Atalhos\n[Ctrl + L]  Localizar\n[Ctrl + F]  Filtro"), this);
    atalhos->setFrameShape(QFrame::StyledPanel);
    painel->addWidget(atalhos);

    // The footer: each counter beside a square of its status's colour.
    auto* rodape = new QHBoxLayout;
    for (const auto& c : d.Contadores) {
        auto* quadrado = new QLabel(this);
        quadrado->setFixedSize(12, 12);
        quadrado->setStyleSheet(Quadrado(c.Estilo));
        // Until the first reload the label shows zero: "Alvarás Emitidos = %s" starts as "Alvarás
        // Emitidos = 0".
        auto* rotulo = new QLabel(Q(TextoContador(c.Formato, 0)), this);
        rotulo->setObjectName(Q(c.Nome));
        FContadores[c.Nome] = rotulo;
        rodape->addWidget(quadrado);
        rodape->addWidget(rotulo);
        rodape->addSpacing(16);
    }
    rodape->addStretch();

    auto* direita = new QVBoxLayout;
    direita->addWidget(FGrid, 1);
    direita->addLayout(rodape);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(painel);
    layout->addLayout(direita, 1);

    FMenu = new QMenu(this);
    // Each descriptor item adds exactly one entry, separators included, because AtualizarMenu
    // pairs items and entries by position.
    for (const auto& item : d.Menu) {
        if (item.Caption.empty()) {
            FMenu->addSeparator();
            continue;
        }
        QAction* acao = FMenu->addAction(Q(item.Caption));
        connect(acao, &QAction::triggered, this, [this, item] {
            RunGuarded([this, item] { FLista->ExecutarMenu(item); });
            Atualizar();
        });
    }
    // The states are worked out just before the menu appears, so they belong to the row focused at
    // that moment.
    connect(FMenu, &QMenu::aboutToShow, this, [this] { AtualizarMenu(); });
    FGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& APos) { FMenu->exec(FGrid->mapToGlobal(APos)); });
    FGrid->OnDblClick = [this] {
        RunGuarded([this] { FLista->DuploClique(); });
        Atualizar();
    };
    // These hooks have to be in place before showEvent calls Abrir, whose reload reports back
    // through AoRecarregar.
    ALista.AoRecarregar = [this] { Atualizar(); };
    ALista.AbrirTela = &AbrirTelaLista;
    ALista.AbrirFiltro = [this] { FGrid->AbrirConstrutorFiltros(); };
    resize(1200, 760);
}

void TFListaBase::showEvent(QShowEvent* AEvent) {
    TFVantrelUIBase::showEvent(AEvent);
    // The list loads on the first show only; hiding and showing the window again keeps its data.
    // The flag is set before Abrir, so a show event arriving during the load does not start a
    // second one.
    if (FMostrado || !FLista)
        return;
    FMostrado = true;
    RunGuarded([this] { FLista->Abrir(); });
    // Set after the opening load, so row changes during it do not refresh the buttons each time;
    // the single Atualizar below covers them.
    FGrid->SetAfterScroll([this] { Atualizar(); });
    Atualizar();
}

QPushButton* TFListaBase::Botao(const std::string& AAcao) const {
    const auto it = FBotoes.find(AAcao);
    return it == FBotoes.end() ? nullptr : it->second;
}

QLabel* TFListaBase::Contador(const std::string& ANome) const {
    const auto it = FContadores.find(ANome);
    return it == FContadores.end() ? nullptr : it->second;
}

// Counter texts pair with the descriptor's counters by position. Before the first count the
// presenter's list may be empty; the loop then stops at once and the labels keep their starting
// text.
void TFListaBase::Atualizar() {
    if (!FLista)
        return;
    const auto& d = FLista->Descritor();
    const auto textos = FLista->Contadores();
    for (std::size_t i = 0; i < d.Contadores.size() && i < textos.size(); ++i)
        if (QLabel* l = Contador(d.Contadores[i].Nome))
            l->setText(Q(textos[i]));
    for (const auto& [nome, botao] : FBotoes)
        botao->setEnabled(FLista->Habilitada(nome));
}

void TFListaBase::AtualizarMenu() {
    const auto& d = FLista->Descritor();
    const auto acoes = FMenu->actions();
    int i = 0;
    for (const auto& item : d.Menu) {
        // Guards the index in case the descriptor's menu has grown since Montar built the entries.
        if (i >= acoes.size())
            break;
        if (!item.Caption.empty())
            acoes[i]->setEnabled(FLista->MenuHabilitado(item));
        // Separators count too: with the items "Editar", "" and "Imprimir", the last one is entry
        // 2, not 1.
        ++i;
    }
}

void TFListaBase::Localizar() {
    AbrirPesquisa(*FGrid, *FManager, FLista->Descritor().ItensFiltro, this, MostrarLocalizar);
    // The search works on the grid directly, so the buttons are brought up to date here for the
    // row now focused.
    Atualizar();
}

void TFListaBase::Exportar() {
    TGridUtils::ExportarParaXLSX(*FGrid, FLista->TituloExportacao());
}

// Returning true marks the key as handled; other keys go on to the base form.
bool TFListaBase::FormKeyDown(QKeyEvent* AEvent) {
    const bool ctrl = AEvent->modifiers() & Qt::ControlModifier;
    if (AEvent->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    if (ctrl && AEvent->key() == Qt::Key_F) {
        FGrid->AbrirConstrutorFiltros();
        return true;
    }
    if (ctrl && AEvent->key() == Qt::Key_L) {
        RunGuarded([this] { Localizar(); });
        return true;
    }
    // Enter counts only with the focus on the grid or a widget inside it, such as a cell's editor.
    // In the filter row it is left to the base form, so typing a filter does not run an action.
    QWidget* foco = focusWidget();
    if ((AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) && foco &&
        (foco == FGrid || FGrid->isAncestorOf(foco)) && !FGrid->FocusedRowIsFilterRow()) {
        RunGuarded([this] { FLista->DuploClique(); });
        Atualizar();
        return true;
    }
    return TFVantrelUIBase::FormKeyDown(AEvent);
}

} // namespace Zuv::Ui

#include "moc_UFListaBase.cpp"
