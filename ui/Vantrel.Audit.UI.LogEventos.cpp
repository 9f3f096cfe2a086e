#include "Vantrel.Audit.UI.LogEventos.h"
#include <QLabel>
#include <QVBoxLayout>
#include "Platform.Widgets.Dialogs.h"
#include "uQtDesktopShell.h"
#include "Vantrel.UI.Grid.View.h"

namespace Zuv::Ui {

const char* const TFVantrelAuditUILogEventos::SQL_LOG_TABELAS =
    "select\n"
    "  case tipo_acao\n"
    "    when 1 then 'Inserção'\n"
    "    when 2 then 'Alteração'\n"
    "    when 3 then 'Exclusão'\n"
    "    when 4 then 'Item Adicionado'\n"
    "    when 5 then 'Item Removido'\n"
    "  end acao,\n"
    "  id_log_tabela, tabela, chave, tabela_associada, registro_associado_chave,\n"
    "  data_hora, dados, usuario\n"
    "from log_tabelas\n"
    "order by id_log_tabela desc";

namespace {

std::string Trim(const std::string& AText) {
    const auto b = AText.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    return AText.substr(b, AText.find_last_not_of(" \t\r\n") - b + 1);
}

} // namespace

TFVantrelAuditUILogEventos::TFVantrelAuditUILogEventos(
    QWidget* AParent, std::function<std::shared_ptr<Platform::Db::IDBConnection>()> AConnection,
    IGridManager* AGridManager)
    : TFVantrelUIBase(AParent), FGridManager(AGridManager ? *AGridManager : GridManager()) {
    setObjectName(QStringLiteral("FVantrelAuditUILogEventos"));
    setWindowTitle(QStringLiteral("Auditoria de Dados"));
    resize(802, 524);
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(QStringLiteral("* Clique duas vezes no registro para visualizar os dados"), this);
    layout->addWidget(note);
    FView = new TBasicGridView(QStringLiteral("viewTabela"), SQL_LOG_TABELAS, std::move(AConnection), this);
    FView->SetViewKey("FVantrelAuditUILogEventos.viewTabela");
    FView->SetCaption("ID_LOG_TABELA", QStringLiteral("CÓDIGO"));
    FView->SetCaption("USUARIO", QStringLiteral("USUÁRIO"));
    FView->SetCaption("CHAVE", QStringLiteral("REGISTRO"));
    FView->SetCaption("TABELA_ASSOCIADA", QStringLiteral("TABELA ASSOCIADA"));
    FView->SetCaption("REGISTRO_ASSOCIADO_CHAVE", QStringLiteral("REGISTRO ASSOCIADO"));
    FView->SetCaption("ACAO", QStringLiteral("TIPO DE AÇÃO"));
    FView->SetCaption("DATA_HORA", QStringLiteral("DATA / HORA"));
    FView->SetColumnHidden("TABELA_ASSOCIADA", true);
    FView->SetColumnHidden("REGISTRO_ASSOCIADO_CHAVE", true);
    FView->SetColumnHidden("DADOS", true);
    FView->OnDblClick = [this] {
        if (FView->Active() && FView->RecordCount() > 0)
            Platform::Widgets::MessageBox(this, windowTitle(), QString::fromStdString(MensagemDados()),
                                          Platform::Widgets::TMessageIcon::Information);
    };
    layout->addWidget(FView, 1);
}

TFVantrelAuditUILogEventos::~TFVantrelAuditUILogEventos() = default;

std::string TFVantrelAuditUILogEventos::MensagemDados() const {
    if (!FView->Active() || FView->RecordCount() == 0)
        return {};
    return "DADOS:\r" + FView->FieldValue("DADOS").AsString();
}

void TFVantrelAuditUILogEventos::Carregar() {
    FGridManager.RegisterView(*FView, [this] { FView->Open(FGridManager.getSQL(*FView)); });
    const std::string tabela = Trim(nome_tabela), registro = Trim(chave);
    if (!tabela.empty())
        FGridManager.AddFilter(*FView, {RFiltroInfo("TABELA", tabela, TOperadorCondicional::toIgual)});
    if (!registro.empty())
        FGridManager.AddFilter(*FView, {RFiltroInfo("CHAVE", registro, TOperadorCondicional::toIgual)});
    FGridManager.CarregarDados(*FView);
    FLoaded = true;
}

void TFVantrelAuditUILogEventos::showEvent(QShowEvent* AEvent) {
    TFVantrelUIBase::showEvent(AEvent);
    if (FLoaded)
        return;
    try {
        Carregar();
    } catch (...) {
        FLoaded = true;
        HandleException(std::current_exception());
    }
}

} // namespace Zuv::Ui

#include "moc_Vantrel.Audit.UI.LogEventos.cpp"
