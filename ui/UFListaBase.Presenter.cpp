// The rules every list screen shares.
#include "UFListaBase.Presenter.h"
#include "DataService.Interfaces.h"
#include "Entidades.Zuv.h"
#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Platform.Di.Container.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Format.h"
#include "Vantrel.Utils.Dialog.h"
#include "Zuv.Dam.Host.h"

namespace Zuv::Ui {

namespace {

// Runs a list screen from a descriptor holding its SQL, order, filters, counters and actions.
// Abrir registers the grid with the manager, sets order and filters and calls Recarregar, which
// reopens the grid on the manager's SQL and recounts; the manager also gets that reload as its
// callback. Actions are found by name, checked against the current row and, if they carry a key,
// against the user's permission before they run. The free functions supply columns, SQL fragments,
// counter texts and mode sets. Queries made here use the connection resolved from the global
// container.
std::shared_ptr<Platform::Db::IDBConnection> ConexaoLista() {
    return Platform::Di::GlobalContainer().Resolve<Platform::Db::IDBConnection>();
}

} // namespace

TLinhaLista TLinhaLista::De(std::map<std::string, TValue> AValores) {
    // The map moves into the reader, so the line owns its values and can outlive the caller. A
    // field not in the map reads as null, not as an error.
    return TLinhaLista([valores = std::move(AValores)](const std::string& ACampo) {
        const auto it = valores.find(ACampo);
        return it == valores.end() ? TValue() : it->second;
    });
}

TValue TLinhaLista::Valor(const std::string& ACampo) const {
    // A line without a reader answers null to every field, so Texto gives an empty text and
    // Inteiro gives 0.
    return FLeitor ? FLeitor(ACampo) : TValue();
}

std::string TLinhaLista::Texto(const std::string& ACampo) const {
    const TValue v = Valor(ACampo);
    return v.IsNull() ? std::string() : v.AsString();
}

int TLinhaLista::Inteiro(const std::string& ACampo) const {
    const TValue v = Valor(ACampo);
    // Null and a stored 0 look the same here; use Valor where the difference matters.
    return v.IsNull() ? 0 : v.AsInteger();
}

RColunaLista ColunaLista(std::string ABanda, std::string ACampo, std::string ACaption, TGridFieldKind AKind,
                         bool AOculta, std::string ACor, std::string AFormato) {
    RColunaLista c;
    c.Banda = std::move(ABanda);
    c.Coluna.FieldName = std::move(ACampo);
    c.Coluna.Caption = std::move(ACaption);
    c.Coluna.Kind = AKind;
    c.Coluna.DisplayFormat = std::move(AFormato);
    c.Oculta = AOculta;
    c.CorTexto = std::move(ACor);
    return c;
}

// This and the next two work on a copy and return it, so calls can be chained on ColunaLista's
// result and a shared column stays as it was.
RColunaLista RColunaLista::Longa(std::string ACaption) const {
    RColunaLista c = *this;
    c.Coluna.LongCaption = std::move(ACaption);
    return c;
}

RColunaLista RColunaLista::NaoPersonalizavel() const {
    RColunaLista c = *this;
    // Overrides the AOculta given to ColunaLista: the column is hidden whatever was passed there.
    c.Oculta = true;
    c.Coluna.Customizable = false;
    return c;
}

RColunaLista RColunaLista::Centrada() const {
    RColunaLista c = *this;
    c.Coluna.Alignment = Platform::Widgets::TGridAlignment::Center;
    return c;
}

// Lists the columns of five numbered groups. For alias "D" it starts "D.REC1_ID,
// D.REC1_TIPO_RECEITA, D.REC1_TIPO_VALOR, " and ends with "D.REC5_VALOR, ". The trailing comma
// means another column must follow in the SELECT.
std::string SqlReceitas(const std::string& AAlias, bool ATipoReceita) {
    std::string sql;
    for (int n = 1; n <= 5; ++n) {
        const std::string r = AAlias + ".REC" + std::to_string(n) + "_";
        sql += r + "ID, " + (ATipoReceita ? r + "TIPO_RECEITA, " : std::string()) + r + "TIPO_VALOR, " + r +
               "BASE_CALCULO, " + r + "REFERENCIA, " + r + "VALOR, ";
    }
    return sql;
}

bool ComLinha(const TLinhaLista& ALinha) {
    return ALinha.Existe();
}

TPredicadoLinha StatusNao(std::string ALetra, std::string ACampo) {
    return [ALetra = std::move(ALetra), ACampo = std::move(ACampo)](const TLinhaLista& ALinha) {
        // The row test comes first because an absent row reads as an empty status, which would
        // differ from the letter and enable the action with nothing selected.
        return ALinha.Existe() && ALinha.Texto(ACampo) != ALetra;
    };
}

std::string EstiloStatus(const RDescritorLista& ADescritor, const std::string& ALetra) {
    // The first style with the letter wins; letters not listed fall to EstiloOutros.
    for (const auto& e : ADescritor.Estilos)
        if (e.Letra == ALetra)
            return e.Estilo;
    return ADescritor.EstiloOutros;
}

// Letters without a style give NULL, as there is no ELSE. At least one style is needed, since CASE
// without WHEN is not valid SQL, and each description must fit in nine characters.
std::string SqlDescricaoStatus(const RDescritorLista& ADescritor, const std::string& AColuna) {
    std::string sql = "CASE";
    for (const auto& e : ADescritor.Estilos)
        sql += " WHEN " + AColuna + " = '" + e.Letra + "' THEN CAST('" + e.Descricao + "' AS CHAR(9))";
    return sql + " END";
}

// Builds an SQL expression that punctuates a document by position, so the column must hold bare
// digits. Type 'F' turns 12345678901 into 123.456.789-01, and type 'J' turns 12345678901234 into
// 12.345.678/9012-34. A blank document or another type gives NULL.
std::string SqlCpfCnpjFormatado(const std::string& ATipo, const std::string& ADoc) {
    const auto p = [&ADoc](int AInicio, int ATam) {
        return "SUBSTRING(" + ADoc + " FROM " + std::to_string(AInicio) + " FOR " + std::to_string(ATam) +
               ")";
    };
    return "CASE WHEN TRIM(COALESCE(" + ADoc + ", '')) = '' THEN NULL WHEN " + ATipo + " = 'F' THEN " +
           p(1, 3) + " || '.' || " + p(4, 3) + " || '.' || " + p(7, 3) + " || '-' || " + p(10, 2) + " WHEN " +
           ATipo + " = 'J' THEN " + p(1, 2) + " || '.' || " + p(3, 3) + " || '.' || " + p(6, 3) +
           " || '/' || " + p(9, 4) + " || '-' || " + p(13, 2) + " ELSE NULL END";
}

std::pair<Platform::Rtl::TDateTime, Platform::Rtl::TDateTime> MesDaData(Platform::Rtl::TDateTime AData) {
    using namespace Platform::Rtl;
    const int ano = YearOf(AData), mes = MonthOf(AData);
    // The last day comes from the month's length, leap years included: 15/02/2024 gives 01/02/2024
    // and 29/02/2024.
    return {EncodeDate(ano, mes, 1), EncodeDate(ano, mes, DaysInMonth(ano, mes))};
}

// Puts the grouped number in place of the first "%s": "Total: %s" with 0 gives "Total: 0". A
// format without the mark gets the number at its end. The text is not run through a formatter, so
// other percent signs stay as they are.
std::string TextoContador(const std::string& AFormato, int AQtd) {
    std::string texto = AFormato;
    const auto pos = texto.find("%s");
    const std::string qtd = Platform::Rtl::FormatFloat("#,0", Platform::Rtl::TDecimal(AQtd));
    if (pos == std::string::npos)
        return texto + qtd;
    return texto.replace(pos, 2, qtd);
}

TModo ModoInsercaoLista() {
    using E = TStateOfVisualComponents;
    return TModo{E::modoInsercao, E::pnlBotoes, E::pnlCadastro} + TodosOsBotoes;
}

TModo ModoEdicaoLista() {
    using E = TStateOfVisualComponents;
    return TModo{E::modoEdicao, E::pnlBotoes, E::pnlCadastro} + TodosOsBotoes;
}

TModo ModoVisualizacaoLista() {
    using E = TStateOfVisualComponents;
    // Unlike the insert and edit modes, this one leaves out pnlBotoes and the buttons.
    return TModo{E::modoVisualizacao, E::pnlCadastro};
}

TListaBasePresenter::TListaBasePresenter(IGridView& AGrid, TcxGridManager& AManager,
                                         RDescritorLista ADescritor)
    : FGrid(AGrid), FManager(AManager), FDescritor(std::move(ADescritor)) {
    // Gives each counter a text with zero, so the screen has something to show before the first
    // reload. It reads FDescritor because the parameter has been moved from.
    for (const auto& c : FDescritor.Contadores)
        FContadores.push_back(TextoContador(c.Formato, 0));
}

TListaBasePresenter::~TListaBasePresenter() {
    // The manager's callback captures this presenter and must not survive it. The check covers a
    // presenter destroyed without Abrir having run.
    if (FManager.IsRegistered(FGrid))
        FManager.UnRegisterView(FGrid);
}

Platform::Rtl::TDateTime TListaBasePresenter::DataServidor() {
    auto query = ConexaoLista()->CreateQuery();
    // RDB$DATABASE is Firebird's system table with exactly one row, so the query returns one date.
    query->SetSQLText("SELECT CURRENT_DATE FROM RDB$DATABASE");
    query->Open();
    const Platform::Rtl::TDateTime hoje = query->Fields()[0].AsDateTime();
    query->Close();
    return hoje;
}

void TListaBasePresenter::Abrir() {
    FGrid.SetQueryText(FDescritor.Sql);
    FManager.RegisterView(FGrid, [this] { Recarregar(); });
    if (!FDescritor.Ordem.empty())
        FManager.AddOrder(FGrid, FDescritor.Ordem);
    // The fixed filter is a function called at opening, so anything it computes is as of that
    // moment.
    if (FDescritor.FiltroFixo)
        FManager.AddFixedFilter(FGrid, FDescritor.FiltroFixo());
    // The descriptor's own default filter takes precedence; the current month applies only when
    // there is none and a field is named for it. With neither, the list opens without a default
    // filter.
    if (FDescritor.FiltroPadrao) {
        FManager.AddFilter(FGrid, FDescritor.FiltroPadrao());
    } else if (!FDescritor.CampoFiltroPadrao.empty()) {
        // Both bounds from the server's date, so a workstation whose clock is off still opens on the month.
        const auto [inicio, fim] = MesDaData(DataServidor());
        FManager.AddFilter(FGrid, {RFiltroInfo(FDescritor.CampoFiltroPadrao,
                                               std::vector<TValue>{TValue(inicio), TValue(fim)},
                                               TOperadorCondicional::toEntre)});
    }
    Recarregar();
}

void TListaBasePresenter::Recarregar() {
    // The grid's reopened statement reads what other stations committed: without an open transaction it runs
    // in a new one of its own (the old cursor's ends as the grid closes it), and inside a caller's
    // read-committed transaction it sees every commit made before it. A transaction open on the shared
    // connection belongs to the code that began it; a handle begun here would only join it and commit
    // nothing, and ending it from the list would cut that work in half, so the list leaves it alone.
    FGrid.Open(FManager.getSQL(FGrid));
    // Counters get the manager's current SQL text, filters included, so they count what the list
    // shows. A counter without a function shows 0.
    const std::string texto = FManager.getSQLText(FGrid);
    FContadores.clear();
    for (const auto& c : FDescritor.Contadores)
        FContadores.push_back(TextoContador(c.Formato, c.Contar ? c.Contar(texto) : 0));
    // The row can be sought only after the grid has reopened. -1 means no row was asked for.
    if (FFoco != -1 && !FDescritor.CampoFoco.empty())
        FGrid.Locate(FDescritor.CampoFoco, TValue(FFoco));
    // The request is used up by one reload; otherwise each later one would jump back to the same
    // row.
    FFoco = -1;
    // Called last, so the listener finds the new counters and the row already in place.
    if (AoRecarregar)
        AoRecarregar();
}

bool TListaBasePresenter::TemLinha() const {
    return FGrid.Active() && FGrid.RecordCount() > 0;
}

TLinhaLista TListaBasePresenter::Linha() const {
    if (!TemLinha())
        return {};
    // The line is a live view, not a snapshot: each read goes to the grid's row at that moment. It
    // must not be kept beyond this presenter.
    return TLinhaLista([this](const std::string& ACampo) { return FGrid.FieldValue(ACampo); });
}

// The result points into FDescritor, so it is not to be kept beyond the presenter.
const RAcaoLista* TListaBasePresenter::Acao(const std::string& ANome) const {
    for (const auto& a : FDescritor.Acoes)
        if (a.Nome == ANome)
            return &a;
    return nullptr;
}

bool TListaBasePresenter::Habilitada(const std::string& AAcao) const {
    const RAcaoLista* a = Acao(AAcao);
    // An unknown action is disabled, while one without a condition is enabled even on an empty
    // list.
    return a && (!a->Habilitada || a->Habilitada(Linha()));
}

bool TListaBasePresenter::MenuHabilitado(const RItemMenuLista& AItem) const {
    // The menu item's own condition replaces the action's and is not added to it.
    if (AItem.Habilitado)
        return AItem.Habilitado(Linha());
    return Habilitada(AItem.Acao);
}

void TListaBasePresenter::Rodar(const RAcaoLista& AAcao) {
    // The run is copied first: it outlives anything it does to the presenter.
    const auto executar = AAcao.Executar;
    // Both ways of running an action pass through here, so the permission check cannot be skipped
    // by using the menu. If it throws, the action does not run.
    if (!AAcao.Chave.empty())
        Zuv::Dam::VerificarPermissao(AAcao.Chave);
    if (executar)
        executar();
}

void TListaBasePresenter::Executar(const std::string& AAcao) {
    if (const RAcaoLista* a = Acao(AAcao); a && Habilitada(AAcao))
        Rodar(*a);
}

void TListaBasePresenter::ExecutarMenu(const RItemMenuLista& AItem) {
    // Calls Rodar and not Executar, which would test the action's own condition again and could
    // refuse what the menu item allows.
    if (const RAcaoLista* a = Acao(AItem.Acao); a && MenuHabilitado(AItem))
        Rodar(*a);
}

void TListaBasePresenter::DuploClique() {
    if (TemLinha())
        Executar(FDescritor.AcaoDuploClique);
}

void TListaBasePresenter::Enter() {
    // A descriptor without an Enter action uses the double-click one.
    if (TemLinha())
        Executar(FDescritor.AcaoEnter.empty() ? FDescritor.AcaoDuploClique : FDescritor.AcaoEnter);
}

int TListaBasePresenter::IdAtual() const {
    return TemLinha() ? Linha().Inteiro(FDescritor.CampoFoco) : 0;
}

// Returns the id of the selected row only if the record is still in the table, otherwise 0, on
// which the caller should stop. An empty ACampo means the descriptor's focus field.
int TListaBasePresenter::IdExistente(const std::string& ATabela, const std::string& AChave,
                                     const std::string& ACampo) {
    const int id = ACampo.empty() ? IdAtual() : (TemLinha() ? Linha().Inteiro(ACampo) : 0);
    // No row or a null id ends here without a message, since nothing was selected.
    if (!id)
        return 0;
    auto query = ConexaoLista()->CreateQuery();
    // Table and key names cannot be bound as parameters and go in as text, so they must be
    // constants of the program; only the id is bound.
    query->SetSQLText("SELECT COUNT(*) FROM " + ATabela + " WHERE " + AChave + " = :ID");
    query->ParamByName("ID").SetValue(TValue(id));
    query->Open();
    const bool existe = query->Fields()[0].AsInt64() > 0;
    query->Close();
    if (existe)
        return id;
    // Deleted at another station since the last reload: the list is read again instead of acting on nothing.
    Vantrel::Core::TDialogUtils::ShowMessage(
        "O registro selecionado não existe mais. A lista será atualizada.",
        Vantrel::Core::TMsgDlgType::mtInformation);
    Recarregar();
    return 0;
}

std::string TListaBasePresenter::TituloExportacao() const {
    const auto parametro =
        Platform::Di::GlobalContainer().Resolve<Zuv::Model::IParametroService>()->getParametroFromDB();
    // Without a parameter record the title ends after the dash.
    return FDescritor.PalavraExportacao + " - " + (parametro ? parametro->Nome() : std::string());
}

} // namespace Zuv::Ui
