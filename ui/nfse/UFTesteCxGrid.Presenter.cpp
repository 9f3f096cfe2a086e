// The developer's grid test screen, free of widgets.
#include "UFTesteCxGrid.Presenter.h"
#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Platform.Di.Container.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Text.h"
#include "UFNotasFiscais.Presenter.h"

namespace Zuv::Ui::Nfse {

// Times two ways of reading the invoice list: loading its rows into the grid and counting them in
// SQL. Abrir must come first, as it sets the grid's statement and registers the view for which
// Carregar and Contar ask the manager's SQL.
TTesteCxGridPresenter::TTesteCxGridPresenter(Zuv::Ui::IGridView& AGrid, Zuv::Ui::IGridManager& AManager,
                                             std::shared_ptr<Platform::Db::IDBConnection> AConexao,
                                             TRelogio ARelogio)
    : FGrid(AGrid), FManager(AManager), FConexao(std::move(AConexao)), FRelogio(std::move(ARelogio)) {
    // Calling an empty std::function throws, so the fallback lets Carregar and Contar use the
    // clock untested.
    if (!FRelogio)
        FRelogio = [] { return std::chrono::steady_clock::now(); };
}

TTesteCxGridPresenter::~TTesteCxGridPresenter() {
    // The registered callback captures this and must not outlive it; the test covers an object
    // whose Abrir never ran.
    if (FManager.IsRegistered(FGrid))
        FManager.UnRegisterView(FGrid);
}

void TTesteCxGridPresenter::Abrir() {
    FGrid.SetQueryText(TNotasFiscaisPresenter::SqlNotas());
    FManager.RegisterView(FGrid, [this] { Carregar(); });
}

std::string TTesteCxGridPresenter::Tempo(std::chrono::steady_clock::duration ADuracao) {
    // Fractions of a millisecond are cut off and nothing is padded: 61005 ms gives "61 s 5 ms".
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(ADuracao).count();
    return std::to_string(ms / 1000) + " s " + std::to_string(ms % 1000) + " ms";
}

std::string TTesteCxGridPresenter::Carregar() {
    const auto inicio = FRelogio();
    FGrid.Open(FManager.getSQL(FGrid));
    const auto fim = FRelogio();
    return "Registros carregados: " +
           Platform::Rtl::FormatFloat("#,0", Platform::Rtl::TDecimal(FGrid.RecordCount())) + ", em " +
           Tempo(fim - inicio) + ".";
}

std::string TTesteCxGridPresenter::Contar() {
    // Text and parameters come from one getSQL result, so they match.
    const Zuv::Ui::RGridSQL sql = FManager.getSQL(FGrid);
    auto conexao =
        FConexao ? FConexao : Platform::Di::GlobalContainer().Resolve<Platform::Db::IDBConnection>();
    // The clock starts once the connection is resolved, leaving that lookup out of the time.
    const auto inicio = FRelogio();
    auto query = conexao->CreateQuery();
    query->SetSQLText(Platform::Rtl::StringReplaceAll(SqlContagem, "%s", sql.Text));
    for (const auto& [nome, valor] : sql.Params)
        query->Params().ParamByName(nome).SetValue(valor);
    query->Open();
    FContagem = static_cast<int>(query->Fields()[0].AsInteger());
    query->Close();
    const auto fim = FRelogio();
    return "Registros contados: " + Platform::Rtl::FormatFloat("#,0", Platform::Rtl::TDecimal(FContagem)) +
           ", em " + Tempo(fim - inicio) + ".";
}

} // namespace Zuv::Ui::Nfse
