// Opens the server-mode grid over tables of 1,000, 10,000 and 100,000 rows (offscreen) and measures the time
// to the first rows shown and the memory the open grid holds, beside the bare baseline that reads the whole
// result into memory (what a list that is not in server mode does); prints both and their ratio per size.
// The grid's memory must stay flat as the table grows.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>
#include <QApplication>
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "Vantrel.UI.Grid.Server.h"

namespace {

long ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4;
}

double Seconds(std::chrono::steady_clock::time_point AFrom) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - AFrom).count();
}

void Fill(Platform::Db::IDBConnection& AConnection, const std::string& ATable, int ARows) {
    auto q = AConnection.CreateQuery();
    q->ExecSQL("create table " + ATable +
               " (ID integer not null primary key, NOME varchar(60), DATA date, "
               "VALOR numeric(15,2), OBS varchar(200))");
    q->SetParamCheck(false);
    q->ExecSQL("execute block as declare i integer = 1; begin while (i <= " + std::to_string(ARows) +
               ") do begin insert into " + ATable +
               " values (:i, 'NOME ' || :i, dateadd(mod(:i, 30) day to date '2024-01-01'), :i / 100.00, "
               "'OBSERVACAO DA LINHA ' || :i || ' COM TEXTO PARA OCUPAR MEMORIA'); i = i + 1; end end");
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    Platform::Db::Testing::TTempFirebirdDatabase database;
    auto connection = database.Connect();
    // Warm-up: fonts, styles and the first statement's preparation are not the grid's cost per table.
    Fill(*connection, "TB_BENCH_WARM", 200);
    {
        Zuv::Ui::TcxGridManager manager;
        Zuv::Ui::TServerGridView grid(
            QStringLiteral("view"), "SELECT * FROM TB_BENCH_WARM", [&] { return connection; }, &manager);
        manager.RegisterView(grid, [&] { grid.Open(manager.getSQL(grid)); });
        manager.CarregarDados(grid);
        grid.resize(1000, 600);
        grid.show();
        QApplication::processEvents();
    }
    const int sizes[] = {1000, 10000, 100000};
    std::printf("%8s %12s %12s %8s %10s %12s %12s %8s\n", "rows", "grid s", "bare s", "ratio", "grid rows",
                "grid KB", "bare KB", "ratio");
    for (int rows : sizes) {
        const std::string table = "TB_BENCH_" + std::to_string(rows);
        Fill(*connection, table, rows);
        const std::string sql = "SELECT ID, NOME, DATA, VALOR, OBS FROM " + table;

        // The server-mode grid: register, order, load; the first block is shown.
        Zuv::Ui::TcxGridManager manager;
        long before = ResidentKb();
        auto start = std::chrono::steady_clock::now();
        double gridSeconds = 0;
        long gridKb = 0;
        int gridRows = 0;
        {
            Zuv::Ui::TServerGridView grid(
                QStringLiteral("view"), sql, [&] { return connection; }, &manager);
            grid.SetViewKey("FBench.view");
            manager.RegisterView(grid, [&] { grid.Open(manager.getSQL(grid)); });
            manager.AddOrder(grid, {{"ID", Zuv::Ui::TOrderDirection::odAscending}});
            manager.CarregarDados(grid);
            grid.resize(1000, 600);
            grid.show();
            QApplication::processEvents();
            gridSeconds = Seconds(start);
            gridKb = ResidentKb() - before;
            gridRows = grid.RecordCount();
            if (grid.RecordCount() <= 0)
                return 1;
        }

        // The bare baseline: the whole ordered result read into rows.
        before = ResidentKb();
        start = std::chrono::steady_clock::now();
        double bareSeconds = 0;
        long bareKb = 0;
        {
            auto q = connection->CreateQuery();
            q->SetSQLText("select * from (" + sql + ") order by ID");
            q->Open();
            std::vector<std::vector<Platform::Rtl::TValue>> all;
            for (; !q->Eof(); q->Next()) {
                std::vector<Platform::Rtl::TValue> row;
                for (int i = 0; i < q->FieldCount(); ++i)
                    row.push_back(q->Fields()[i].Value());
                all.push_back(std::move(row));
            }
            bareSeconds = Seconds(start);
            bareKb = ResidentKb() - before;
            if (static_cast<int>(all.size()) != rows)
                return 1;
        }
        std::printf("%8d %12.4f %12.4f %8.3f %10d %12ld %12ld %8.3f\n", rows, gridSeconds, bareSeconds,
                    bareSeconds > 0 ? gridSeconds / bareSeconds : 0.0, gridRows, gridKb, bareKb,
                    bareKb > 0 ? static_cast<double>(gridKb) / static_cast<double>(bareKb) : 0.0);
    }
    return 0;
}
