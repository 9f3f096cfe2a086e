// The list of the IPTU payment slips of a batch or a property ("DAMs de IPTU") over its presenter.
#include "UFDAMsIPTU.h"
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include "DataService.Dam.h"
#include "Entidades.Zuv.h"
#include "Platform.Db.Connection.h"
#include "Platform.Rtl.Text.h"
#include "UFAlterarVencimentoDAM.h"
#include "UFCadDAM.h"
#include "UFFiltroSimples.h"
#include "UFRetornosBancario.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.UI.FormManager.h"
#include "Vantrel.UI.Grid.Server.h"
#include "Vantrel.UI.Grid.Situacao.h"
#include "Zuv.Ui.Dam.Colunas.h"
#include "Vantrel.UI.Janelas.h"
#include "Vantrel.Utils.Dialog.h"
#include "Zuv.Dam.Host.h"

namespace Zuv::Ui::Dam {

using Platform::Rtl::TValue;
using Vantrel::Core::TDialogUtils;
using Vantrel::Core::TMsgDlgType;
using Zuv::Model::TDam;
using E = Zuv::Ui::TStateOfVisualComponents;

// Shows the slips in a grid and lets the clerk act on the current one. Buttons, double click and
// keys lead to methods that read the current row, check a permission where one applies, and then
// open another window or call the slip service; Recarregar then runs the query again and refreshes
// counters and buttons. FReposicionar carries the slip id across such a reload. The caller must
// set id_lote or id_imovel before the first show, because the statement is built then and not
// again. AbrirDAM loads one slip and opens it in the register screen; for an unknown id it returns
// without opening anything or running AAoFechar.
void AbrirDAM(int AIdDam, const std::string& ATitulo, Zuv::Ui::TModo AModo, std::function<void()> AAoFechar,
              TConexaoProvider AConexao) {
    auto conexao = AConexao ? AConexao() : ConexaoDaThread();
    // The DAO is shared with the entry, so the register screen works on the slip with the same DAO
    // that loaded it.
    auto dao = std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, conexao);
    auto dam = dao->Find(typeid(TDam), TValue(AIdDam));
    if (!dam.Assigned())
        return;
    Zuv::Ui::TFormCadastroEntry entry;
    entry.DAO = dao;
    entry.Entity = dam;
    entry.Modo = AModo;
    // The title is captured by value, so the callback does not depend on this function's arguments
    // still being alive.
    entry.BeforeShowProc = [ATitulo](const Zuv::Ui::TBeforeShowArgs& AArgs) {
        if (auto* form = dynamic_cast<TFCadDAM*>(AArgs.Form())) {
            form->SetTitulo(ATitulo);
            form->MostrarModo();
        }
    };
    // Set only when there is something to run, since calling an empty std::function throws.
    if (AAoFechar)
        entry.AfterCloseProc = [AAoFechar](const Zuv::Ui::TAfterCloseArgs&) { AAoFechar(); };
    Zuv::Ui::FormManager().ShowMDIChild<TDam, TFCadDAM>(entry);
}

TFDAMsIPTU::TFDAMsIPTU(QWidget* AParent, TConexaoProvider AConexao, Zuv::Ui::TcxGridManager* AGridManager)
    : QDialog(AParent), FConexao(AConexao ? AConexao : TConexaoProvider(&ConexaoDaThread)) {
    setObjectName(QStringLiteral("FDAMsIPTU"));
    setWindowTitle(QStringLiteral("DAMs de IPTU"));
    FManager = Zuv::Ui::ManagerDaJanela(AGridManager, FManagerProprio);
    // Both ids are still 0 at this point, so this statement has no batch or property condition;
    // showEvent replaces it. FConexaoJanela is handed over here and later serves the slip service,
    // the export and the server date.
    FGrid = Zuv::Ui::GradeDaJanela(this, QStringLiteral("viewDAMs"), TDAMsIPTUPresenter::SqlBase(), FConexao,
                                   FConexaoJanela, FManager, "FDAMsIPTU.viewDAMs");
    FGrid->DefineColumns(ColunasDAMsIPTU());
    lb_pagos = new QLabel(this);
    lb_lancados = new QLabel(this);
    lb_cancelados = new QLabel(this);
    auto botao = [this](const char* nome, const char* texto) {
        return Zuv::Ui::BotaoNomeado(this, nome, texto);
    };
    btVisualizar = botao("btVisualizar", "Visualizar DAM");
    btAlterarVencimento = botao("btAlterarVencimento", "Alterar Vencimento");
    btCarne = botao("btCarne", "Carnê de IPTU");
    btBaixar = botao("btBaixar", "Baixar DAM");
    btArquivoRetorno = botao("btArquivoRetorno", "Arquivo Retorno");
    btFiltrar = botao("btFiltrar", "Filtrar DAMs");
    btExportar = botao("btExportar", "Exportar");
    btFechar = botao("btFechar", "Fechar [ESC]");
    auto* barra = new QHBoxLayout;
    for (QPushButton* b :
         {btVisualizar, btAlterarVencimento, btCarne, btBaixar, btArquivoRetorno, btFiltrar, btExportar})
        barra->addWidget(b);
    barra->addStretch();
    barra->addWidget(btFechar);
    auto* rodape = new QHBoxLayout;
    rodape->addWidget(lb_pagos);
    rodape->addWidget(lb_lancados);
    rodape->addWidget(lb_cancelados);
    rodape->addStretch();
    // Built on the dialog, this layout takes over the two bars; the stretch of 1 gives the grid
    // the spare height.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(barra);
    layout->addWidget(FGrid, 1);
    layout->addLayout(rodape);

    connect(btVisualizar, &QPushButton::clicked, this, [this] { Protegido([this] { Visualizar(); }); });
    connect(btAlterarVencimento, &QPushButton::clicked, this,
            [this] { Protegido([this] { AlterarVencimento(); }); });
    connect(btBaixar, &QPushButton::clicked, this, [this] { Protegido([this] { Baixar(); }); });
    connect(btArquivoRetorno, &QPushButton::clicked, this,
            [this] { Protegido([this] { ArquivoRetorno(); }); });
    connect(btCarne, &QPushButton::clicked, this, [this] { Protegido([this] { Carne(); }); });
    connect(btFiltrar, &QPushButton::clicked, this,
            [this] { Protegido([this] { FGrid->AbrirConstrutorFiltros(); }); });
    connect(btExportar, &QPushButton::clicked, this, [this] {
        Protegido([this] {
            const auto host = Zuv::Dam::DamHost();
            // Without a file picker from the host the export ends here, silently.
            if (!host.EscolherArquivoSalvar)
                return;
            Vantrel::Persistence::TGenericDAO<> dao(true, FConexaoJanela);
            // One parameter row is read for its name, which goes into the suggested file name.
            // Without such a row the suggestion is "DAMS de IPTU - .xlsx".
            auto parametro = dao.CreateCriteria(typeid(Zuv::Model::TParametro))
                                 .Take(1)
                                 .UniqueObject()
                                 .As<Zuv::Model::TParametro>();
            const std::string nome =
                "DAMS de IPTU - " + (parametro ? parametro->Nome() : std::string()) + ".xlsx";
            // An empty result means no file was chosen, and nothing is exported.
            if (const auto arquivo = host.EscolherArquivoSalvar("Salvar arquivo como",
                                                                "Planilha (*.xlsx)|*.xlsx", "xlsx", nome))
                Exportar(*arquivo);
        });
    });
    connect(btFechar, &QPushButton::clicked, this, &QDialog::close);
    // The allowed actions depend on the status of the current row, so the buttons are recomputed
    // as the row changes.
    FGrid->SetAfterScroll([this] { AtualizarBotoes(); });
    FGrid->OnDblClick = [this] { Protegido([this] { Visualizar(); }); };
    // The situation in the colour of the slip's status.
    Zuv::Ui::PintarSituacao(
        FGrid, "STATUS", [](const std::string& AStatus, Platform::Widgets::TGridCellStyle& AStyle) {
            // For a status without a style name the cell's style is left untouched.
            if (const std::string estilo = TDAMsIPTUPresenter::EstiloStatus(AStatus); !estilo.empty())
                Zuv::Ui::AplicarEstiloGrade(estilo, AStyle);
        });
}

// The search can leave another row current, or none, so the buttons are worked out again
// afterwards.
void TFDAMsIPTU::Localizar() {
    Zuv::Ui::AbrirPesquisa(*FGrid, *FManager, TDAMsIPTUPresenter::ItensFiltro(), this, MostrarLocalizar);
    AtualizarBotoes();
}

// A window that was never shown has not registered its view, hence the flag. The view must be
// unregistered before the grid it refers to is deleted.
TFDAMsIPTU::~TFDAMsIPTU() {
    if (FRegistrado)
        FManager->UnRegisterView(*FGrid);
    // The grid goes while the window's own grid manager still lives (the members go before the children).
    delete FGrid;
}

// Builds a new service and DAO on each call, over the window's own connection.
std::shared_ptr<Zuv::Model::IDamService> TFDAMsIPTU::Servico() {
    return std::make_shared<Zuv::Dam::TDamService>(
        std::make_shared<Vantrel::Persistence::TGenericDAO<TDam>>(true, FConexaoJanela));
}

// Qt sends this event each time the window is shown, but the setup runs on the first one only.
// Changing id_lote or id_imovel after that has no effect on the list.
void TFDAMsIPTU::showEvent(QShowEvent* AEvent) {
    QDialog::showEvent(AEvent);
    if (FRegistrado)
        return;
    // Raised before the work starts, so that a further show event cannot register the view twice.
    FRegistrado = true;
    Protegido([this] {
        // The batch or property the list was opened for is part of its statement.
        std::string sql;
        // The line break keeps the pieces apart; without it "from tb_dam d" would run into "inner
        // join".
        for (const auto& linha : TDAMsIPTUPresenter::SqlBase(id_lote, id_imovel))
            sql += linha + "\n";
        // The text must be in place before the view is registered and loaded, as Recarregar takes
        // its SQL from the manager for this grid.
        FGrid->SetQueryText(sql);
        // The callback is Recarregar rather than a bare grid open, so a reload started by the
        // manager refreshes the counters and buttons too.
        FManager->RegisterView(*FGrid, [this] { Recarregar(); });
        Recarregar();
    });
}

// Empty when the list has no rows, so no field is read without a current row.
std::string TFDAMsIPTU::Status() const {
    return FGrid->RecordCount() > 0 ? FGrid->FieldValue("STATUS").AsString() : std::string();
}

// Touches just the four buttons that need a row; return files, filter, export and close do not
// depend on one.
void TFDAMsIPTU::AtualizarBotoes() {
    const auto botoes = TDAMsIPTUPresenter::Botoes(FGrid->RecordCount() > 0, Status());
    btVisualizar->setEnabled(botoes.Visualizar);
    btAlterarVencimento->setEnabled(botoes.AlterarVencimento);
    btCarne->setEnabled(botoes.Carne);
    btBaixar->setEnabled(botoes.Baixar);
}

// The order matters: the grid is opened first, then the wanted slip is located, and the buttons
// come last so that they match the row finally current.
void TFDAMsIPTU::Recarregar() {
    const Zuv::Ui::RGridSQL sql = FManager->getSQL(*FGrid);
    FGrid->Open(sql);
    auto servico = Servico();
    // The service counts from the grid's SQL text, not from the rows on screen, so the three
    // counters go with the statement the manager holds for the list.
    lb_pagos->setText(QString::fromStdString(
        TDAMsIPTUPresenter::Rodape("DAMs Pagos", servico->getQtdDAMsPagos(FManager->getSQLText(*FGrid)))));
    lb_lancados->setText(QString::fromStdString(TDAMsIPTUPresenter::Rodape(
        "DAMs Lançados", servico->getQtdDAMsLancados(FManager->getSQLText(*FGrid)))));
    lb_cancelados->setText(QString::fromStdString(TDAMsIPTUPresenter::Rodape(
        "DAMs Cancelados", servico->getQtdDAMsCancelados(FManager->getSQLText(*FGrid)))));
    // A negative value means there is no slip to return to.
    if (FReposicionar >= 0)
        FGrid->Locate("ID_DAM", TValue(FReposicionar));
    // Cleared after use; otherwise a later reload, say after a filter, would jump back to an old
    // slip.
    FReposicionar = -1;
    AtualizarBotoes();
}

// The row count is checked here because a double click arrives without passing through the
// button's enabled state.
void TFDAMsIPTU::Visualizar() {
    if (FGrid->RecordCount() == 0)
        return;
    Zuv::Dam::VerificarPermissao("LAN_DAM_EDI");
    const int id = FGrid->FieldValue("ID_DAM").AsInteger();
    // Remembered now and used later: the reload runs when the register screen closes, and then
    // returns to this slip.
    FReposicionar = id;
    AbrirDAM(
        id, TCadDAMPresenter::TituloVisualizacao(Status()), {E::modoVisualizacao, E::pnlCadastro},
        [this] { Protegido([this] { Recarregar(); }); }, FConexao);
}

// Asks for a new due date until it is valid or the clerk gives up, then has the service replace
// the slip. The row's values are read once, before the loop, so a retry starts from the slip's
// current due date and not from the refused one.
void TFDAMsIPTU::AlterarVencimento() {
    if (FGrid->RecordCount() == 0)
        return;
    Zuv::Dam::VerificarPermissao("LAN_DAM_VENC");
    int id = FGrid->FieldValue("ID_DAM").AsInteger();
    const TDateTime vencimento = FGrid->FieldValue("DATA_VENCIMENTO").AsDateTime();
    const TDateTime emissao = FGrid->FieldValue("DATA_LANCAMENTO").AsDateTime();
    const TDecimal parcela = TDAMsIPTUPresenter::ValorParcela(
        FGrid->FieldValue("PARCELA_NUM").AsInteger(), FGrid->FieldValue("VALOR_TOTAL").AsDecimal(),
        FGrid->FieldValue("BASE_CALCULO_VALOR").AsDecimal());
    for (;;) {
        TFAlterarVencimentoDAM dialogo(vencimento, parcela, FConexao, this);
        // Closing the dialog as accepted is not enough; its presenter must also have marked the
        // change as confirmed.
        if (dialogo.exec() != QDialog::Accepted || !dialogo.Presenter().Confirmado)
            return;
        const auto& p = dialogo.Presenter();
        // "Today" is asked of the server through the window's connection, so the workstation's
        // clock does not decide.
        const std::string erro = TDAMsIPTUPresenter::ValidarNovoVencimento(
            p.NovoVencimento, emissao, vencimento, DataServidor(FConexaoJanela));
        if (!erro.empty()) {
            TDialogUtils::ShowMessage(erro, TMsgDlgType::mtWarning);
            continue;
        }
        // p refers to data inside the dialog, so this call must stay within the loop body, before
        // the dialog is destroyed.
        Servico()->AlterarVencimentoGerandoNovoDAM(id, p.NovoVencimento, p.JurosSaida, p.MultaSaida,
                                                   p.multaAplicada, p.multaPorcentagem);
        // Set only once the service has returned; if it throws, no repositioning is left pending.
        FReposicionar = id;
        Recarregar();
        return;
    }
}

// The dialog's result is not looked at: the list is reloaded after a cancel too, and returns to
// the same slip.
void TFDAMsIPTU::Baixar() {
    if (FGrid->RecordCount() == 0)
        return;
    Zuv::Dam::VerificarPermissao("LAN_DAM_BAI");
    FReposicionar = FGrid->FieldValue("ID_DAM").AsInteger();
    TFBaixarDAM dialogo(FReposicionar, FConexao, this);
    dialogo.exec();
    Recarregar();
}

// Works without a current row, since bank returns are not tied to the selected slip.
void TFDAMsIPTU::ArquivoRetorno() {
    Zuv::Dam::VerificarPermissao("LAN_DAM_RET");
    {
        // The inner block destroys the returns window, with its grid and view registration, before
        // this list is reloaded.
        TFRetornosBancario retornos(this, FConexao);
        retornos.exec();
    }
    Recarregar();
}

// The booklet is requested by batch and assessment, so slips of the same assessment lead to the
// same call. ID_DOCUMENTO serves as the assessment id, as in the join of SqlBase.
void TFDAMsIPTU::Carne() {
    if (FGrid->RecordCount() == 0)
        return;
    // The printing function is a static member shared by all windows of this class; while it is
    // unset, the clerk's request ends in this error.
    if (!ImprimirCarne)
        throw Platform::Rtl::EInvalidOperation("A impressão do carnê de IPTU não está disponível.");
    ImprimirCarne(FGrid->FieldValue("ID_LOTE").AsInteger(), FGrid->FieldValue("ID_DOCUMENTO").AsInteger());
}

// The grid reports failure by returning false and filling the text; it becomes an exception here,
// so callers need not test a result.
void TFDAMsIPTU::Exportar(const std::string& AArquivo) {
    std::string erro;
    if (!FGrid->ExportXlsx(AArquivo, erro))
        throw Platform::Rtl::Exception("Não foi possível exportar a planilha: " + erro);
}

// Keys handled here return at once and do not reach QDialog. The two shortcuts need Ctrl and no
// other modifier, so Ctrl+Shift+F is not taken as Ctrl+F.
void TFDAMsIPTU::keyPressEvent(QKeyEvent* AEvent) {
    if (AEvent->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (AEvent->key() == Qt::Key_F && AEvent->modifiers() == Qt::ControlModifier) {
        Protegido([this] { FGrid->AbrirConstrutorFiltros(); });
        return;
    }
    if (AEvent->key() == Qt::Key_L && AEvent->modifiers() == Qt::ControlModifier) {
        Protegido([this] { Localizar(); });
        return;
    }
    // Covers the main and the keypad Enter. On an empty list the key goes on to QDialog and its
    // default handling.
    if ((AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) && FGrid->RecordCount() > 0) {
        Protegido([this] { Visualizar(); });
        return;
    }
    QDialog::keyPressEvent(AEvent);
}

} // namespace Zuv::Ui::Dam

#include "moc_UFDAMsIPTU.cpp"
