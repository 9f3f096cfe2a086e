// The audit-log viewer: the row-change log LOG_TABELAS on the server-mode grid, newest first.
#include "Vantrel.Audit.UI.LogEventos.h"
#include <map>
#include <QLabel>
#include <QVBoxLayout>
#include "Platform.Widgets.Dialogs.h"
#include "uQtDesktopShell.h"
#include "Vantrel.UI.Grid.Server.h"
#include "Vantrel.UI.Grid.Situacao.h"

namespace Zuv::Ui {

// Lists the change log in a grid and shows the data of a double-clicked row in a message. The
// constructor only builds the view, its columns and its handlers; the first show event calls
// Carregar, which registers the view, adds the fixed filters and loads the rows. The table name
// and key that narrow the log must therefore be set before the window is first shown. FLoaded
// keeps later show events from loading again.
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
    // Text made only of blanks returns empty here, which Carregar treats as no filter.
    const auto b = AText.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    // For " A12 " the first kept position is 1 and the last is 3, so the length is 3 - 1 + 1 = 3.
    // Blanks inside the text stay.
    return AText.substr(b, AText.find_last_not_of(" \t\r\n") - b + 1);
}

} // namespace

namespace {

// The server grid manager behind the given one, or the process's.
TcxGridManager& GerenteDoVisualizador(IGridManager* AGridManager) {
    // The pointer form of dynamic_cast gives null for a manager of another class instead of
    // throwing, and the process's server grid manager is then used.
    if (auto* cx = dynamic_cast<TcxGridManager*>(AGridManager ? AGridManager : &GridManager()))
        return *cx;
    return cxGridManager();
}

} // namespace

TFVantrelAuditUILogEventos::TFVantrelAuditUILogEventos(
    QWidget* AParent, std::function<std::shared_ptr<Platform::Db::IDBConnection>()> AConnection,
    IGridManager* AGridManager)
    : TFVantrelUIBase(AParent), FGridManager(GerenteDoVisualizador(AGridManager)) {
    setObjectName(QStringLiteral("FVantrelAuditUILogEventos"));
    setWindowTitle(QStringLiteral("Auditoria de Dados"));
    resize(802, 524);
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(QStringLiteral("* Clique duas vezes no registro para visualizar os dados"), this);
    layout->addWidget(note);
    FView = new TServerGridView(QStringLiteral("viewTabela"), SQL_LOG_TABELAS, std::move(AConnection),
                                &FGridManager, this);
    FView->SetViewKey("FVantrelAuditUILogEventos.viewTabela");
    using K = TGridFieldKind;
    // The columns in the viewer's order with their text colours; the data travel hidden, never offered in
    // the column chooser.
    FView->DefineColumns({ColunaGrade("ID_LOG_TABELA", "CÓDIGO", K::Numero).CabecalhoCentrado(),
                          ColunaGrade("USUARIO", "USUÁRIO"), ColunaGrade("TABELA", "TABELA"),
                          ColunaGrade("CHAVE", "REGISTRO"),
                          ColunaGrade("TABELA_ASSOCIADA", "TABELA ASSOCIADA").Oculta(),
                          ColunaGrade("REGISTRO_ASSOCIADO_CHAVE", "REGISTRO ASSOCIADO").Oculta(),
                          ColunaGrade("ACAO", "TIPO DE AÇÃO").Centrada().CabecalhoCentrado(),
                          ColunaGrade("DATA_HORA", "DATA / HORA", K::DataHora).Centrada().CabecalhoCentrado(),
                          ColunaGrade("DADOS", "DADOS").NaoPersonalizavel()});
    // Keys are compared exactly, so they must match the upper-case field names given to
    // DefineColumns. DADOS has no entry and gets no style here. Being static, the map can be used
    // by the handler below without a capture and outlives each window.
    static const std::map<std::string, std::string> cores = {{"ID_LOG_TABELA", "stTextColorMaroon"},
                                                             {"USUARIO", "stTextColorBlue"},
                                                             {"TABELA", "stTextColorPurple"},
                                                             {"CHAVE", "stTextColorTeal"},
                                                             {"TABELA_ASSOCIADA", "stTextColorGray"},
                                                             {"REGISTRO_ASSOCIADO_CHAVE", "stTextColorGray"},
                                                             {"ACAO", "stTextColorRed"},
                                                             {"DATA_HORA", "stTextColorBlue"}};
    FView->OnGetContentStyle = [](const std::string& ACampo, int, Platform::Widgets::TGridCellStyle& AStyle) {
        if (const auto it = cores.find(ACampo); it != cores.end())
            AplicarEstiloGrade(it->second, AStyle);
    };
    FView->OnDblClick = [this] {
        // Without this test a double click on an empty grid would open a message with no text.
        if (FView->Active() && FView->RecordCount() > 0)
            Platform::Widgets::MessageBox(this, windowTitle(), QString::fromStdString(MensagemDados()),
                                          Platform::Widgets::TMessageIcon::Information);
    };
    layout->addWidget(FView, 1);
}

TFVantrelAuditUILogEventos::~TFVantrelAuditUILogEventos() = default;

std::string TFVantrelAuditUILogEventos::MensagemDados() const {
    // Repeats the handler's test because a direct caller may ask before the view is open or when
    // it has no rows; the answer is then an empty string.
    if (!FView->Active() || FView->RecordCount() == 0)
        return {};
    return "DADOS:\r" + FView->FieldValue("DADOS").AsString();
}

// The view is registered first, then filtered, then loaded, so the filters are in place before the
// load is requested. The opening callback asks the manager for the SQL when it runs, not when it
// is registered.
void TFVantrelAuditUILogEventos::Carregar() {
    // No grouping here: the view's own switch, the rest as the defaults.
    FGridManager.RegisterView(*FView, [this] { FView->Open(FGridManager.getSQL(*FView)); },
                              {TViewOption::voGroupDisabled});
    // The log of one table or one record is the window's own: no filter of the clerk's shows another's.
    const std::string tabela = Trim(nome_tabela), registro = Trim(chave);
    if (!tabela.empty())
        FGridManager.AddFixedFilter(*FView, {RFiltroInfo("TABELA", tabela, TOperadorCondicional::toIgual)});
    // Independent of the table test: a key of "15" with no table name adds a filter on CHAVE
    // alone.
    if (!registro.empty())
        FGridManager.AddFixedFilter(*FView, {RFiltroInfo("CHAVE", registro, TOperadorCondicional::toIgual)});
    FGridManager.CarregarDados(*FView);
    // Reached only when nothing above threw, so a successful call made before the window is shown
    // also spares the load in showEvent.
    FLoaded = true;
}

void TFVantrelAuditUILogEventos::showEvent(QShowEvent* AEvent) {
    TFVantrelUIBase::showEvent(AEvent);
    if (FLoaded)
        return;
    try {
        Carregar();
    } catch (...) {
        // Set after a failure as well, otherwise each later show event would try the load again
        // and could repeat the same error. The exception is handled here and does not travel on
        // from this catch into Qt's event dispatch unless HandleException itself throws.
        FLoaded = true;
        HandleException(std::current_exception());
    }
}

} // namespace Zuv::Ui

#include "moc_Vantrel.Audit.UI.LogEventos.cpp"
