// The import window of a bank return file: layout, file, records and the three steps on background tasks.
#include "UFArquivoRetorno.h"
#include <algorithm>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include "Entidades.Zuv.h"
#include "Platform.Db.Connection.h"
#include "Platform.Rtl.Files.h"
#include "UFCadDAM.h"
#include "UFDAMsIPTU.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.UI.Grid.Server.h"
#include "Vantrel.UI.Grid.Situacao.h"
#include "Zuv.Ui.Dam.Colunas.h"
#include "Vantrel.UI.Janelas.h"
#include "Vantrel.UI.Texto.h"
#include "Vantrel.Utils.Dialog.h"

namespace Zuv::Ui::Dam {

using Platform::Rtl::TThread;
using Platform::Rtl::TValue;
using Vantrel::Core::TDialogUtils;
using Vantrel::Core::TMsgDlgType;
using Zuv::Dam::TProcessamentoRetorno;

namespace {

// Clears the shared busy flag however the step ends.
struct TOcupado {
    // The window's thread has already set the flag before starting the task; setting it again
    // changes nothing. What counts is the destructor, which also runs when the step leaves by an
    // exception.
    TOcupado() { RetornoOcupado() = true; }
    ~TOcupado() { RetornoOcupado() = false; }
};

} // namespace

// Builds the controls without loading any return: the grid starts on a statement for id -1, and
// its registration with the manager waits for showEvent.
TFArquivoRetorno::TFArquivoRetorno(QWidget* AParent, TConexaoProvider AConexao,
                                   Zuv::Ui::TcxGridManager* AGridManager)
    : QDialog(AParent), FConexao(AConexao ? AConexao : TConexaoProvider(&ConexaoDaThread)) {
    setObjectName(QStringLiteral("FArquivoRetorno"));
    setWindowTitle(QStringLiteral("Importação de Arquivo Retorno"));
    // Without a manager from the caller the window makes and owns one. FManager is a plain pointer
    // in both cases, so a manager passed in must outlive the window.
    if (!AGridManager) {
        FManagerProprio = std::make_unique<Zuv::Ui::TcxGridManager>();
        AGridManager = FManagerProprio.get();
    }
    FManager = AGridManager;

    pnlArquivo = new QWidget(this);
    cbLayouts = new QComboBox(pnlArquivo);
    cbLayouts->setObjectName(QStringLiteral("cbLayouts"));
    lb_arquivo = new QLabel(pnlArquivo);
    btEscolherArquivo = new QPushButton(QStringLiteral("..."), pnlArquivo);
    auto* arquivo = new QFormLayout(pnlArquivo);
    arquivo->addRow(QStringLiteral("Leiaute do Arquivo:"), cbLayouts);
    auto* linhaArquivo = new QHBoxLayout;
    linhaArquivo->addWidget(lb_arquivo, 1);
    linhaArquivo->addWidget(btEscolherArquivo);
    arquivo->addRow(QStringLiteral("Arquivo de Retorno:"), linhaArquivo);

    pgDados = new QStackedWidget(this);
    auto* dados = new QWidget;
    dados->setObjectName(QStringLiteral("dados"));
    auto* formDados = new QFormLayout(dados);
    lb_titulo_dados = new QLabel(QStringLiteral("Dados do Arquivo de Retorno:"), dados);
    formDados->addRow(lb_titulo_dados);
    auto rotulo = [dados, formDados](const char* texto) {
        auto* l = new QLabel(dados);
        formDados->addRow(QString::fromUtf8(texto), l);
        return l;
    };
    lb_banco = rotulo("Banco:");
    lb_empresa = rotulo("Empresa:");
    lb_convenio = rotulo("Convênio:");
    lb_data_geracao = rotulo("Data de Geração do Arquivo:");
    lb_sequencial = rotulo("Número Sequencial do Arquivo:");
    lb_versao = rotulo("Versão do Leiaute:");
    auto* erro = new QWidget;
    erro->setObjectName(QStringLiteral("erro"));
    auto* layoutErro = new QVBoxLayout(erro);
    lb_erro_titulo = new QLabel(erro);
    lb_erro_titulo->setObjectName(QStringLiteral("lb_erro_titulo"));
    lb_erro = new QLabel(erro);
    lb_erro->setObjectName(QStringLiteral("lb_erro"));
    lb_erro->setWordWrap(true);
    layoutErro->addWidget(lb_erro_titulo);
    layoutErro->addWidget(lb_erro);
    // The order of these two pages is relied on: MostrarCabecalho selects index 0, the file's
    // data, and MostrarErro index 1, the error.
    pgDados->addWidget(dados);
    pgDados->addWidget(erro);

    // The window keeps one connection of its thread for its grid and questions; steps on other threads ask
    // the provider for their own.
    FConexaoJanela = FConexao();
    // The lambda holds the connection itself, not the window, so each request of the grid gets the
    // same one.
    TConexaoProvider daJanela = [conexao = FConexaoJanela] { return conexao; };
    FGrid =
        new Zuv::Ui::TServerGridView(QStringLiteral("viewRegistros"),
                                     TArquivoRetornoPresenter::SqlRegistros(-1), daJanela, FManager, this);
    FGrid->SetViewKey("FArquivoRetorno.viewRegistros");
    FGrid->DefineColumns(ColunasRegistrosRetorno());
    // The status cell in its state's colour, and the legend beneath the grid in the same colours.
    FGrid->OnGetContentStyle = [this](const std::string& ACampo, int ALinha,
                                      Platform::Widgets::TGridCellStyle& AStyle) {
        if (ACampo != "STATUS")
            return;
        // A row without a status, or with a letter that has no style, keeps the style the grid
        // gave it.
        if (const auto status = Zuv::Ui::TextoDaLinha(*FGrid, ALinha, "STATUS"))
            if (const std::string estilo = TArquivoRetornoPresenter::EstiloRegistro(*status); !estilo.empty())
                Zuv::Ui::AplicarEstiloGrade(estilo, AStyle);
    };
    auto* legenda = new QHBoxLayout;
    for (auto [texto, status] : std::initializer_list<std::pair<const char*, const char*>>{
             {"Importado", "I"}, {"Localizado", "L"}, {"Baixado", "B"}, {"Erro", "E"}}) {
        auto* l = new QLabel(QString::fromUtf8(texto), this);
        l->setObjectName(QStringLiteral("lb_legenda_") + QLatin1String(status));
        // The style starts as black on white and is then overwritten by the state's style, so a
        // state whose style sets nothing still gets a readable legend.
        Platform::Widgets::TGridCellStyle cor{QColor(Qt::white), QColor(Qt::black), false};
        Zuv::Ui::AplicarEstiloGrade(TArquivoRetornoPresenter::EstiloRegistro(status), cor);
        l->setStyleSheet(QStringLiteral("background:%1; color:%2; padding:2px 8px;")
                             .arg(cor.Fill ? cor.Fill->name() : QStringLiteral("white"))
                             .arg(cor.Text ? cor.Text->name() : QStringLiteral("black")));
        legenda->addWidget(l);
    }
    legenda->addStretch();

    // The progress panel floats over the middle of the grid, where the clerk looks while a step runs.
    pnlProgresso = new QFrame(this);
    pnlProgresso->setObjectName(QStringLiteral("pnlProgresso"));
    static_cast<QFrame*>(pnlProgresso)->setFrameShape(QFrame::StyledPanel);
    pnlProgresso->setAutoFillBackground(true);
    auto* progresso = new QHBoxLayout(pnlProgresso);
    progresso->addWidget(new QLabel(QStringLiteral("Processando..."), pnlProgresso));
    pbProgresso = new QProgressBar(pnlProgresso);
    progresso->addWidget(pbProgresso, 1);

    btLocalizarRegistros = new QPushButton(QStringLiteral("Localizar DAMs"), this);
    btBaixaAutomatica =
        new QPushButton(QStringLiteral("Realizar Baixa Automática dos DAMs Localizados"), this);
    btVisualizarDAM = new QPushButton(QStringLiteral("Visualizar DAM associado"), this);
    btFechar = new QPushButton(QStringLiteral("Fechar [ESC]"), this);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(btLocalizarRegistros);
    botoes->addWidget(btBaixaAutomatica);
    botoes->addWidget(btVisualizarDAM);
    botoes->addStretch();
    botoes->addWidget(btFechar);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pnlArquivo);
    layout->addWidget(pgDados);
    layout->addWidget(FGrid, 1);
    layout->addLayout(legenda);
    layout->addLayout(botoes);

    // The vector and the combo box are filled together, and a missing layout is left out of both,
    // so an index in the combo is the same index in FLayouts. Filling comes before the connect
    // below, so adding the first item does not trigger the handler.
    for (auto tipo : Zuv::Dam::TArquivoRetornoFactory::getRegisteredLayouts())
        if (auto l = Zuv::Dam::TArquivoRetornoFactory::getLayout(tipo)) {
            FLayouts.push_back(l);
            cbLayouts->addItem(Q(l->getName()));
        }
    // The first layout is chosen by hand because the handler was not yet connected when the combo
    // selected it.
    FLayout = FLayouts.empty() ? nullptr : FLayouts.front();
    // Another layout makes the file shown so far meaningless, so its data goes first. An empty
    // combo reports -1, which leaves no layout, and the file button then does nothing.
    connect(cbLayouts, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int AIndice) {
        LimparDados();
        FLayout = AIndice >= 0 && AIndice < static_cast<int>(FLayouts.size())
                      ? FLayouts[static_cast<std::size_t>(AIndice)]
                      : nullptr;
    });
    connect(btEscolherArquivo, &QPushButton::clicked, this, [this] {
        if (!FLayout)
            return;
        // The layout separates its filters with "|" and Qt's dialog expects ";;", so "A|B" is
        // passed as "A;;B". A cancelled dialog gives an empty name and no file is opened.
        const QString arquivo = QFileDialog::getOpenFileName(
            this, QString(), Zuv::Ui::PastaDosArquivos("retorno"),
            Q(FLayout->getFileFilter()).replace(QLatin1Char('|'), QStringLiteral(";;")));
        Zuv::Ui::LembrarPastaDosArquivos("retorno", arquivo);
        if (!arquivo.isEmpty())
            Protegido([this, arquivo] { EscolherArquivo(arquivo.toStdString()); });
    });
    connect(btLocalizarRegistros, &QPushButton::clicked, this,
            [this] { Protegido([this] { LocalizarDAMs(); }); });
    connect(btBaixaAutomatica, &QPushButton::clicked, this, [this] { Protegido([this] { BaixarDAMs(); }); });
    connect(btVisualizarDAM, &QPushButton::clicked, this, [this] { Protegido([this] { VisualizarDAM(); }); });
    connect(btFechar, &QPushButton::clicked, this, &QDialog::close);
    // The slip button follows the current row. During a step this must stay out of the way, or a
    // scroll would enable a button that HabilitarBotoes has just locked.
    FGrid->SetAfterScroll([this] {
        if (!RetornoOcupado())
            btVisualizarDAM->setEnabled(
                FGrid->RecordCount() > 0 &&
                TArquivoRetornoPresenter::PodeVisualizarDam(FGrid->FieldValue("STATUS").AsString()));
    });
    // The window watches the grid's events to keep the progress panel over it; see eventFilter.
    FGrid->installEventFilter(this);
    LimparDados();
}

void TFArquivoRetorno::CentralizarProgresso() {
    const QRect grade = FGrid->geometry();
    // Half the grid's width, but at least 360 and not more than the grid: 1000 gives 500 with 250
    // free on each side, 600 gives 360, and 300 gives 300.
    const int largura = std::min(grade.width(), std::max(360, grade.width() / 2));
    const int altura = pnlProgresso->sizeHint().height();
    pnlProgresso->setGeometry(grade.x() + (grade.width() - largura) / 2,
                              grade.y() + (grade.height() - altura) / 2, largura, altura);
    // The panel and the grid are siblings, so the panel must be raised to lie on top.
    pnlProgresso->raise();
}

// The filter only looks on: the base result is returned, so the grid still gets its own resize and
// move events.
bool TFArquivoRetorno::eventFilter(QObject* AObjeto, QEvent* AEvento) {
    if (AObjeto == FGrid && (AEvento->type() == QEvent::Resize || AEvento->type() == QEvent::Move))
        CentralizarProgresso();
    return QDialog::eventFilter(AObjeto, AEvento);
}

TFArquivoRetorno::~TFArquivoRetorno() {
    // The task works with this window's members, so it must be over before they are destroyed.
    if (FTarefa && !FTarefa->Finished())
        AguardarPasso();
    // Only a window that was shown has registered its view. Unregistering needs the grid alive, so
    // it comes before the delete.
    if (FRegistrado)
        FManager->UnRegisterView(*FGrid);
    // The grid goes while the window's own grid manager still lives (the members go before the children).
    delete FGrid;
}

void TFArquivoRetorno::showEvent(QShowEvent* AEvent) {
    QDialog::showEvent(AEvent);
    // A window can be shown more than once; the view, the sums and the first load are set up only
    // the first time.
    if (FRegistrado)
        return;
    // Set before the work below, because CarregarRegistros returns at once while the flag is
    // false.
    FRegistrado = true;
    Protegido([this] {
        FManager->RegisterView(*FGrid, [this] { CarregarRegistros(); });
        FManager->AddSummary(*FGrid, {{"VALOR_DAM", Zuv::Ui::TSummaryKind::skSum},
                                      {"VALOR_RECEBIDO", Zuv::Ui::TSummaryKind::skSum}});
        // A stored return is only looked at: the file panel goes, the header comes from retorno
        // and the rows from id_retorno, so these must be set before the first show.
        if (editando) {
            pnlArquivo->hide();
            MostrarCabecalho(retorno);
            CarregarRegistros();
        } else {
            LimparDados();
            CarregarRegistros();
            cbLayouts->setFocus();
        }
    });
    Zuv::Ui::AlargarParaAGrade(*this, *FGrid);
}

// Empties the window's display but leaves id_retorno as it is; the import's failure paths reset
// that themselves. It also does not unlock the close button, the layout list or the file button.
void TFArquivoRetorno::LimparDados() {
    lb_arquivo->clear();
    for (QLabel* l : {lb_banco, lb_empresa, lb_convenio, lb_data_geracao, lb_sequencial, lb_versao})
        l->clear();
    pgDados->hide();
    FGrid->Close();
    btLocalizarRegistros->setEnabled(false);
    btBaixaAutomatica->setEnabled(false);
    btVisualizarDAM->setEnabled(false);
    pnlProgresso->hide();
}

// Locking the rest also locks the slip button, but unlocking does not bring it back: that depends
// on the current row, so the caller sets it.
void TFArquivoRetorno::HabilitarBotoes(bool ALocalizar, bool ABaixar, bool ADemais) {
    btLocalizarRegistros->setEnabled(ALocalizar);
    btBaixaAutomatica->setEnabled(ABaixar);
    for (QWidget* w : std::initializer_list<QWidget*>{btFechar, cbLayouts, btEscolherArquivo, FGrid})
        w->setEnabled(ADemais);
    if (!ADemais)
        btVisualizarDAM->setEnabled(false);
}

void TFArquivoRetorno::CarregarRegistros() {
    if (!FRegistrado)
        return;
    // The open return's rows, and its sums only: the return is in the statement itself (no column of the grid
    // carries it, so a filter on it would add nothing).
    FManager->SetSQL(*FGrid, TArquivoRetornoPresenter::SqlRegistros(id_retorno));
    // Filters the user had set are dropped at each load, so after a step the grid shows all rows
    // of the return again.
    FManager->ClearFilters(*FGrid);
    // The statement carries no order, so the file's sequence is asked for here.
    FManager->AddOrder(*FGrid, {{"SEQUENCIAL_REGISTRO", Zuv::Ui::TOrderDirection::odAscending}});
    FGrid->Open(FManager->getSQL(*FGrid));
    std::vector<TArquivoRetornoPresenter::RLinha> linhas;
    // The buttons depend on every loaded row, not just the current one. A missing value counts as
    // empty text, and a row has a slip when its ID_DAM is not empty.
    for (int i = 0; i < FGrid->RecordCount(); ++i)
        linhas.push_back({Zuv::Ui::TextoDaLinha(*FGrid, i, "STATUS").value_or(std::string()),
                          !Zuv::Ui::TextoDaLinha(*FGrid, i, "ID_DAM").value_or(std::string()).empty(),
                          Zuv::Ui::TextoDaLinha(*FGrid, i, "CONTEUDO").value_or(std::string())});
    // The current row's status is read only when there are rows.
    const auto botoes = TArquivoRetornoPresenter::Carregados(
        linhas, linhas.empty() ? std::string() : FGrid->FieldValue("STATUS").AsString());
    // The last argument unlocks the window, so this load is also what ends the locked state after
    // a successful step.
    HabilitarBotoes(botoes.Localizar, botoes.Baixar, true);
    btVisualizarDAM->setEnabled(botoes.VisualizarDam);
}

void TFArquivoRetorno::MostrarCabecalho(const Zuv::Dam::RInfoHeader& ACabecalho) {
    pgDados->show();
    pgDados->setCurrentIndex(0);
    lb_banco->setText(Q(ACabecalho.BancoCodigo + " - " + ACabecalho.BancoNome));
    lb_empresa->setText(Q(ACabecalho.EmpresaNome));
    lb_convenio->setText(Q(ACabecalho.ConvenioNumero));
    lb_data_geracao->setText(Q(TArquivoRetornoPresenter::DataGeracao(ACabecalho)));
    lb_sequencial->setText(Q(ACabecalho.ArquivoNumeroSequencial));
    lb_versao->setText(Q(ACabecalho.ArquivoVersaoLeiaute));
}

// The error page takes the place of the file's data, so a header shown before the failure
// disappears.
void TFArquivoRetorno::MostrarErro(const std::string& ATitulo, const std::string& ATexto) {
    pgDados->show();
    pgDados->setCurrentIndex(1);
    lb_erro_titulo->setText(Q(ATitulo));
    lb_erro->setText(Q(ATexto));
}

// Both callbacks are called by the step on its worker thread and pass each change of a widget to
// the main thread. The first takes the total, locks the controls and starts the bar at 0; the
// second adds one. With a total of 50, the 50th call fills the bar; a total of 0 makes Qt show a
// busy bar.
Zuv::Dam::TProgressoRetorno TFArquivoRetorno::Progresso() {
    return {[this](int ATotal) {
                TThread::Synchronize([this, ATotal] {
                    HabilitarBotoes(false, false, false);
                    pbProgresso->setRange(0, ATotal);
                    pbProgresso->setValue(0);
                    CentralizarProgresso();
                    pnlProgresso->show();
                });
            },
            [this] { TThread::Synchronize([this] { pbProgresso->setValue(pbProgresso->value() + 1); }); }};
}

// The file is read and checked here on the window's thread, and only a valid one goes on to a task
// that stores it. Each outcome of the task sets the window's state through Synchronize.
void TFArquivoRetorno::EscolherArquivo(const std::string& AArquivo) {
    if (!FLayout || RetornoOcupado())
        return;
    pgDados->show();
    FLayout->setFile(AArquivo);
    lb_arquivo->setText(Q(Platform::Rtl::ExtractFileName(AArquivo)));
    // A file the layout does not recognise ends here, before any task starts or anything is
    // stored.
    if (!FLayout->IsValidLayout()) {
        // Nothing of a refused file is open: no rows of another return, nothing to locate or settle.
        id_retorno = -1;
        CarregarRegistros();
        HabilitarBotoes(false, false, true);
        btVisualizarDAM->setEnabled(false);
        MostrarErro("Arquivo Inválido:", FLayout->getError());
        return;
    }
    MostrarCabecalho(FLayout->getInfoHeader());
    // The task keeps its own reference to the layout that read this file, so it does not depend on
    // FLayout, which the layout list can change.
    auto layout = FLayout;
    // Set here and not only inside the task, so a second click before the task gets going is
    // already refused.
    RetornoOcupado() = true;
    FTarefa = Platform::Rtl::TTask::Run([this, layout, AArquivo] {
        // Declared first and so destroyed last: the flag is cleared after the connection is
        // released, and also when asking for the connection throws.
        TOcupado ocupado;
        auto conexao = FConexao();
        try {
            TProcessamentoRetorno passo(std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, conexao));
            const int id = passo.Importar(*layout, AArquivo, Progresso());
            // Asked for after Importar and turned into text on the worker, so the main thread
            // receives a finished string and does not touch the layout.
            const std::string aviso =
                TArquivoRetornoPresenter::AvisoLinhasIgnoradas(layout->getLinhasIgnoradas());
            TThread::Synchronize([this, id, aviso] {
                pnlProgresso->hide();
                // The id must be in place before the load, whose statement is built from it. The
                // warning comes last, over the rows already shown.
                id_retorno = id;
                CarregarRegistros();
                if (!aviso.empty())
                    TDialogUtils::ShowMessage(aviso, TMsgDlgType::mtWarning);
            });
        } catch (const Zuv::Dam::ERetornoJaImportado& e) {
            const std::string mensagem = e.what();
            TThread::Synchronize([this, mensagem] {
                TDialogUtils::ShowMessage(mensagem, TMsgDlgType::mtInformation);
                LimparDados();
                id_retorno = -1;
                HabilitarBotoes(false, false, true);
            });
        } catch (const Zuv::Dam::ERetornoInvalido& e) {
            const std::string mensagem = e.what();
            TThread::Synchronize([this, mensagem] {
                pnlProgresso->hide();
                id_retorno = -1;
                CarregarRegistros();
                MostrarErro("Arquivo Inválido:", mensagem);
                HabilitarBotoes(false, false, true);
            });
        } catch (...) {
            // The controls stay disabled; Esc closes the window.
            TThread::Synchronize([this] {
                MostrarErro("Erro ao salvar arquivo:",
                            "Não foi possível gravar o arquivo de retorno no banco de dados");
                // Only the close button is unlocked, so no further step can be started from this
                // window.
                btFechar->setEnabled(true);
            });
        }
    });
}

// The common frame of locating and settling: it takes the rows listed, runs ATrabalho on a worker
// thread with its own connection, then reloads the grid. ATrabalho must not touch widgets
// directly; the text it returns is shown at the end, and an empty one shows nothing.
void TFArquivoRetorno::Passo(
    std::function<std::string(TProcessamentoRetorno&, const Zuv::Dam::RConsultaRegistros&,
                              const Zuv::Dam::TProgressoRetorno&)>
        ATrabalho) {
    // One step at a time over all import windows, and none without rows to work on.
    if (RetornoOcupado() || FGrid->RecordCount() == 0)
        return;
    RetornoOcupado() = true;
    const int id = id_retorno;
    FTarefa = Platform::Rtl::TTask::Run([this, id, ATrabalho] {
        TOcupado ocupado;
        auto conexao = FConexao();
        Zuv::Dam::RConsultaRegistros consulta;
        // The rows the grid lists under the user's filter.
        TThread::Synchronize([this, &consulta] {
            const Zuv::Ui::RGridSQL sql = FManager->getSQL(*FGrid);
            consulta.Sql = {sql.Text};
            consulta.Parametros = sql.Params;
        });
        try {
            TProcessamentoRetorno passo(std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, conexao));
            const std::string mensagem = ATrabalho(passo, consulta, Progresso());
            TThread::Synchronize([this, mensagem] {
                // The rows are read again because the step changed their status, which also
                // decides the buttons anew; the message waits until the new state is visible.
                pnlProgresso->hide();
                CarregarRegistros();
                if (!mensagem.empty())
                    TDialogUtils::ShowMessage(mensagem, TMsgDlgType::mtInformation);
            });
        } catch (...) {
            // Nothing of the step was stored; its controls stay disabled and Esc closes the window.
            TThread::Synchronize([this] { btFechar->setEnabled(true); });
        }
        (void)id;
    });
}

void TFArquivoRetorno::LocalizarDAMs() {
    // The id is copied on the window's thread, so the step works on the return that was open at
    // the click.
    const int id = id_retorno;
    Passo([id](TProcessamentoRetorno& p, const Zuv::Dam::RConsultaRegistros& c,
               const Zuv::Dam::TProgressoRetorno& g) {
        p.Localizar(id, c, g);
        // Locating has no closing message: the new colours and buttons show the result.
        return std::string();
    });
}

void TFArquivoRetorno::BaixarDAMs() {
    const int id = id_retorno;
    Passo([id](TProcessamentoRetorno& p, const Zuv::Dam::RConsultaRegistros& c,
               const Zuv::Dam::TProgressoRetorno& g) {
        const auto resultado = p.Baixar(id, c, g);
        // With 3 settled and 1 refused the user reads "Baixa automática concluída: 3 DAMs
        // baixados; 1 registro não pôde ser baixado (veja a coluna ERRO)."
        return TArquivoRetornoPresenter::MensagemBaixa(resultado.Baixados, resultado.Recusados);
    });
}

// The row only gives the slip's id. How it opens is decided by the slip as the database holds it
// now, since its status and print count are not columns of this grid.
void TFArquivoRetorno::VisualizarDAM() {
    if (FGrid->RecordCount() == 0 || FGrid->FieldValue("ID_DAM").IsNull())
        return;
    const int idDam = FGrid->FieldValue("ID_DAM").AsInteger();
    Vantrel::Persistence::TGenericDAO<> dao(true, FConexaoJanela);
    auto dam = dao.Find(typeid(Zuv::Model::TDam), TValue(idDam)).As<Zuv::Model::TDam>();
    if (!dam)
        return;
    const auto abertura = TArquivoRetornoPresenter::AberturaDoDam(
        dam->Status().ValueOrDefault(),
        dam->QtdImpressao().HasValue() ? std::optional<int>(dam->QtdImpressao().Value()) : std::nullopt,
        dam->CodigoImovel().HasValue());
    if (abertura)
        AbrirDAM(idDam, abertura->Titulo, abertura->Modo, nullptr, FConexao);
}

// A plain wait on this thread would never end, as the step itself waits for Synchronize calls that
// only the main thread can run. So the loop handles Qt's events, for up to 20 ms a turn, and then
// the pending calls until the task is finished.
void TFArquivoRetorno::AguardarPasso() {
    while (FTarefa && !FTarefa->Finished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        Platform::Rtl::TMainThreadDispatcher::ProcessPending();
    }
    QCoreApplication::processEvents();
}

void TFArquivoRetorno::keyPressEvent(QKeyEvent* AEvent) {
    // Esc is handled here in both cases and not passed on, because QDialog would reject the dialog
    // on it and skip closeEvent, even during a step.
    if (AEvent->key() == Qt::Key_Escape) {
        if (!RetornoOcupado())
            close();
        return;
    }
    QDialog::keyPressEvent(AEvent);
}

void TFArquivoRetorno::closeEvent(QCloseEvent* AEvent) {
    // A running step holds this window; it closes once the step is over.
    if (RetornoOcupado() && FTarefa && !FTarefa->Finished()) {
        AEvent->ignore();
        return;
    }
    QDialog::closeEvent(AEvent);
}

} // namespace Zuv::Ui::Dam

#include "moc_UFArquivoRetorno.cpp"
