// The list of imported bank returns: import a new file, open or delete an imported return.
#include "UFRetornosBancario.h"
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include "Platform.Db.Connection.h"
#include "UFArquivoRetorno.h"
#include "UFFiltroSimples.h"
#include "UProcessamentoRetorno.h"
#include "Vantrel.UI.Grid.Server.h"
#include "Vantrel.UI.Grid.Situacao.h"
#include "Zuv.Ui.Dam.Colunas.h"
#include "Vantrel.UI.Janelas.h"
#include "Vantrel.Utils.Dialog.h"
#include "Zuv.Dam.Host.h"

namespace Zuv::Ui::Dam {

using Vantrel::Core::TDialogUtils;
using Vantrel::Core::TMsgDlgType;

// Lists the imported bank returns and lets the clerk import, open or delete one. The SQL, the
// search items, the styles and the rule for deletion come from TRetornosBancarioPresenter;
// importing and opening are both done in a TFArquivoRetorno window, deleting by
// TProcessamentoRetorno. Each of these actions, once carried out, ends in Recarregar, which runs
// the query again and sets the buttons that need a row. The view is registered with the grid
// manager on the first show, and the destructor takes it out before the grid is deleted.
TFRetornosBancario::TFRetornosBancario(QWidget* AParent, TConexaoProvider AConexao,
                                       Zuv::Ui::TcxGridManager* AGridManager)
    : QDialog(AParent), FConexao(AConexao ? AConexao : TConexaoProvider(&ConexaoDaThread)) {
    setObjectName(QStringLiteral("FRetornosBancario"));
    setWindowTitle(QStringLiteral("Retornos Bancários - Baixa Automática de DAMs"));
    FManager = Zuv::Ui::ManagerDaJanela(AGridManager, FManagerProprio);
    // FConexaoJanela is handed over here; ExcluirRetorno dereferences it later, so the grid has to
    // be set up before any action runs.
    FGrid = Zuv::Ui::GradeDaJanela(this, QStringLiteral("viewRetornos"), TRetornosBancarioPresenter::Sql(),
                                   FConexao, FConexaoJanela, FManager, "FRetornosBancario.viewRetornos");
    FGrid->DefineColumns(ColunasRetornos());
    btImportar = new QPushButton(QStringLiteral("Importar Novo Arquivo"), this);
    btEditar = new QPushButton(QStringLiteral("Editar Retorno"), this);
    btExcluir = new QPushButton(QStringLiteral("Excluir Retorno"), this);
    btFiltrar = new QPushButton(QStringLiteral("&Filtrar Retorno"), this);
    btFechar = new QPushButton(QStringLiteral("Fechar [ESC]"), this);
    auto* botoes = new QHBoxLayout;
    for (QPushButton* b : {btImportar, btEditar, btExcluir, btFiltrar})
        botoes->addWidget(b);
    botoes->addStretch();
    botoes->addWidget(btFechar);
    // The shortcuts of the list, beneath it.
    auto* atalhos =
        new QLabel(QStringLiteral("Atalhos    [Ctrl + L]  Localizar    [Ctrl + F]  Filtro"), this);
    atalhos->setObjectName(QStringLiteral("pnlAtalhos"));
    atalhos->setFrameShape(QFrame::StyledPanel);
    auto* rodape = new QHBoxLayout;
    rodape->addWidget(atalhos);
    rodape->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(botoes);
    // The stretch of 1 gives the grid the height that the button row and the shortcut line leave
    // over.
    layout->addWidget(FGrid, 1);
    layout->addLayout(rodape);
    connect(btImportar, &QPushButton::clicked, this,
            [this] { Protegido([this] { ImportarNovoArquivo(); }); });
    connect(btEditar, &QPushButton::clicked, this, [this] { Protegido([this] { EditarRetorno(); }); });
    connect(btExcluir, &QPushButton::clicked, this, [this] { Protegido([this] { ExcluirRetorno(); }); });
    connect(btFiltrar, &QPushButton::clicked, this,
            [this] { Protegido([this] { FGrid->AbrirConstrutorFiltros(); }); });
    connect(btFechar, &QPushButton::clicked, this, &QDialog::close);
    FGrid->OnDblClick = [this] { Protegido([this] { EditarRetorno(); }); };
    // The situation in the colour of the return's state.
    FGrid->OnGetContentStyle = [this](const std::string& ACampo, int ALinha,
                                      Platform::Widgets::TGridCellStyle& AStyle) {
        // The handler is asked about cells of other columns too; those keep their style.
        if (ACampo != "STATUS_DESCRICAO")
            return;
        // The text is read from the row being painted, ALinha, which need not be the current row;
        // FieldValue would not do here. If there is no text, or no style for it, the cell stays as
        // it is.
        if (const auto situacao = Zuv::Ui::TextoDaLinha(*FGrid, ALinha, "STATUS_DESCRICAO"))
            if (const std::string estilo = TRetornosBancarioPresenter::EstiloSituacao(*situacao);
                !estilo.empty())
                Zuv::Ui::AplicarEstiloGrade(estilo, AStyle);
    };
}

// The list is loaded again after the search, which also brings the edit and delete buttons in line
// with the rows found.
void TFRetornosBancario::Localizar() {
    Zuv::Ui::AbrirPesquisa(*FGrid, *FManager, TRetornosBancarioPresenter::ItensFiltro(), this,
                           MostrarLocalizar);
    Recarregar();
}

// The view is registered in showEvent, so a window that was never shown has nothing to unregister.
// Unregistering comes first because it still needs the grid.
TFRetornosBancario::~TFRetornosBancario() {
    if (FRegistrado)
        FManager->UnRegisterView(*FGrid);
    // The grid goes while the window's own grid manager still lives (the members go before the children).
    delete FGrid;
}

// The setup belongs to the first show; later ones stop at the flag and do not reload the list.
void TFRetornosBancario::showEvent(QShowEvent* AEvent) {
    QDialog::showEvent(AEvent);
    if (FRegistrado)
        return;
    // Raised before the setup, so that a further show event cannot register the view or add the
    // totals a second time.
    FRegistrado = true;
    Protegido([this] {
        FManager->RegisterView(*FGrid, [this] { Recarregar(); });
        // Totals for two columns, added before the first load. Two returns with 40 and 25 records
        // give 65 under QTD_REGISTROS.
        FManager->AddSummary(*FGrid, {{"QTD_REGISTROS", Zuv::Ui::TSummaryKind::skSum},
                                      {"QTD_BAIXADOS", Zuv::Ui::TSummaryKind::skSum}});
        Recarregar();
    });
    // Comes after the first load, when the grid already has its columns and rows.
    Zuv::Ui::AlargarParaAGrade(*this, *FGrid);
}

// Editing and deleting need a current row, so both are switched off on an empty list; import and
// filter stay available. The former row is not sought again after the reload.
void TFRetornosBancario::Recarregar() {
    FGrid->Open(FManager->getSQL(*FGrid));
    const bool linhas = FGrid->RecordCount() > 0;
    btEditar->setEnabled(linhas);
    btExcluir->setEnabled(linhas);
}

// The window's result is not checked, so the list is reloaded even when nothing was imported. The
// inner block destroys that window first.
void TFRetornosBancario::ImportarNovoArquivo() {
    Zuv::Dam::VerificarPermissao("LAN_DAM_RET_IMP");
    {
        TFArquivoRetorno janela(this, FConexao);
        janela.exec();
    }
    Recarregar();
}

// Opens the stored return in the same window that imports a file, switched to editing. Double
// click and Enter lead here as well, hence the row check before the permission.
void TFRetornosBancario::EditarRetorno() {
    if (FGrid->RecordCount() == 0)
        return;
    Zuv::Dam::VerificarPermissao("LAN_DAM_RET_EDI");
    {
        TFArquivoRetorno janela(this, FConexao);
        // The mode, the id and the header must be set before exec, which does not return until the
        // window is closed.
        janela.editando = true;
        janela.id_retorno = FGrid->FieldValue("ID").AsInteger();
        // The header is put together from the columns of the current row, not by reading the
        // bank's file again. A null CONTEUDO is passed on as an empty string.
        janela.retorno = TArquivoRetornoPresenter::CabecalhoArmazenado(
            FGrid->FieldValue("BANCO").AsString(), FGrid->FieldValue("NUMERO_CONVENIO").AsString(),
            FGrid->FieldValue("QTD_REGISTROS").AsInteger(),
            FGrid->FieldValue("SEQUENCIAL_ARQUIVO").AsString(), FGrid->FieldValue("DATA_HORA").AsDateTime(),
            FGrid->FieldValue("LEIAUTE_ARQUIVO").AsString(),
            FGrid->FieldValue("CONTEUDO").IsNull() ? std::string()
                                                   : FGrid->FieldValue("CONTEUDO").AsString());
        janela.exec();
    }
    Recarregar();
}

// The steps run from refusal to action: row, permission, the presenter's rule, the clerk's
// confirmation, and only then the deletion. Leaving at any of them changes nothing.
void TFRetornosBancario::ExcluirRetorno() {
    if (FGrid->RecordCount() == 0)
        return;
    Zuv::Dam::VerificarPermissao("LAN_DAM_RET_DEL");
    // The rule looks at the number of settled slips and the state of the return; a text that is
    // not empty is the reason for refusing.
    const std::string erro = TRetornosBancarioPresenter::ValidarExclusao(
        FGrid->FieldValue("QTD_BAIXADOS").AsInteger(), FGrid->FieldValue("STATUS_DESCRICAO").AsString());
    if (!erro.empty()) {
        TDialogUtils::ShowMessage(erro, TMsgDlgType::mtError);
        return;
    }
    if (!TDialogUtils::Confirmation("Confirmação", "Deseja Excluir o Arquivo Retorno Selecioando?",
                                    Vantrel::Core::TDialogButton::bNo))
        return;
    // Runs on the window's own connection, with the id of the row that is still current after the
    // question.
    Zuv::Dam::TProcessamentoRetorno::Excluir(FGrid->FieldValue("ID").AsInteger(), *FConexaoJanela);
    // Reloaded before the message, so the list behind it is already up to date.
    Recarregar();
    TDialogUtils::ShowMessage("Arquivo de Retorno excluído com sucesso!", TMsgDlgType::mtInformation);
}

// Escape closes the window through close() instead of QDialog's own handling. Keys dealt with here
// return at once, and the Ctrl shortcuts accept no further modifier.
void TFRetornosBancario::keyPressEvent(QKeyEvent* AEvent) {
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
    // With no rows there is nothing to open, so Enter is left to QDialog.
    if ((AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) && FGrid->RecordCount() > 0) {
        Protegido([this] { EditarRetorno(); });
        return;
    }
    QDialog::keyPressEvent(AEvent);
}

} // namespace Zuv::Ui::Dam

#include "moc_UFRetornosBancario.cpp"
