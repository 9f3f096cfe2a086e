// The developer's grid test screen, free of widgets: the service invoice list through the grid manager, its
// load and the count of its rows under the list's current statement, each with the time it took.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include "Vantrel.UI.Grid.Interfaces.h"

namespace Platform::Db {
class IDBConnection;
}

namespace Zuv::Ui::Nfse {

class TTesteCxGridPresenter {
public:
    using TRelogio = std::function<std::chrono::steady_clock::time_point()>;
    // AConexao: where the count runs (by default the calling thread's connection); ARelogio: the clock the
    // times are read from (by default the steady clock).
    TTesteCxGridPresenter(Zuv::Ui::IGridView& AGrid, Zuv::Ui::IGridManager& AManager,
                          std::shared_ptr<Platform::Db::IDBConnection> AConexao = nullptr,
                          TRelogio ARelogio = nullptr);
    ~TTesteCxGridPresenter();
    TTesteCxGridPresenter(const TTesteCxGridPresenter&) = delete;
    TTesteCxGridPresenter& operator=(const TTesteCxGridPresenter&) = delete;

    // The view registered with the grid manager over the invoice list; nothing is read yet.
    void Abrir();
    // "Carregar": the list read through the grid manager; the text with the rows and the time.
    std::string Carregar();
    // "Contar": "select count(*) from (%s)" around the list's current statement, with its parameters; the
    // text with the count and the time.
    std::string Contar();
    int UltimaContagem() const { return FContagem; }

    // A time as the screen shows it: "1 s 234 ms".
    static std::string Tempo(std::chrono::steady_clock::duration ADuracao);
    static constexpr const char* SqlContagem = "select count(*) from (%s)";

private:
    Zuv::Ui::IGridView& FGrid;
    Zuv::Ui::IGridManager& FManager;
    std::shared_ptr<Platform::Db::IDBConnection> FConexao;
    TRelogio FRelogio;
    int FContagem = 0;
};

} // namespace Zuv::Ui::Nfse
