// The mapper against bare prepared statements of our own driver, doing the same work in the same run.
//
//   bench_orm [rows] [fb|pg|both] [owners]
//
// For each server: insert the rows (key from the sequence, one transaction), load them all, find by key with
// a fresh manager per find, and change one column of every row and write it. Each figure is the best of five
// rounds; the ratio is bare time / mapper time (1.0 = as fast as bare). Then the master-detail workload
// (MasterDetailBench.cpp): owners with ten items each, best of three rounds.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "Platform.Orm.h"
#include "Platform.Orm.SchemaUpdate.h"
#include "MasterDetailBench.h"
#include "Vantrel.Persistence.DAO.h"

namespace {

using Platform::Orm::Nullable;
using Platform::Orm::TEntityMap;
using Platform::Rtl::TDateTime;
using Platform::Rtl::TDecimal;
using Platform::Rtl::TValue;

// One entity of eight columns, three times over so that each path has a table of its own.
#define BENCH_ENTITY(NAME, TABLE)                                                                            \
    struct NAME {                                                                                            \
        int FId = 0;                                                                                         \
        std::string FNome;                                                                                   \
        std::int64_t FCodigo = 0;                                                                            \
        TDecimal FValor;                                                                                     \
        Nullable<TDateTime> FVencimento;                                                                     \
        bool FAtivo = false;                                                                                 \
        Nullable<std::string> FObservacao;                                                                   \
        int FContador = 0;                                                                                   \
        static void DeclareMapping(TEntityMap<NAME>& m) {                                                    \
            m.Table(TABLE).Model("OrmBench").Id({"Id"}).Sequence(TABLE "_SEQ");                              \
            m.Column("Id", &NAME::FId, "ID", "integer").Required();                                          \
            m.Column("Nome", &NAME::FNome, "NOME", "varchar(60)").Required();                                \
            m.Column("Codigo", &NAME::FCodigo, "CODIGO", "bigint").Required();                               \
            m.Column("Valor", &NAME::FValor, "VALOR", "numeric(15,2)").Required();                           \
            m.Column("Vencimento", &NAME::FVencimento, "VENCIMENTO", "date");                                \
            m.Column("Ativo", &NAME::FAtivo, "ATIVO", "boolean").Required();                                 \
            m.Column("Observacao", &NAME::FObservacao, "OBSERVACAO", "varchar(100)");                        \
            m.Column("Contador", &NAME::FContador, "CONTADOR", "integer").Required();                        \
        }                                                                                                    \
    };

// Each table has a sequence named after it, and the SQL of the bare path names BENCH_BARE and its
// sequence literally. TBenchBare is also the struct in which the bare path holds its rows, so
// there its fields are read and written without the mapper.
BENCH_ENTITY(TBenchMapper, "BENCH_MAPPER")
BENCH_ENTITY(TBenchDao, "BENCH_DAO")
BENCH_ENTITY(TBenchBare, "BENCH_BARE")

} // namespace

ZUV_ORM_ENTITY(TBenchMapper)
ZUV_ORM_ENTITY(TBenchDao)
ZUV_ORM_ENTITY(TBenchBare)

namespace {

using Platform::Db::IDBConnection;

// A template, so that the three entity types get identical data from one place. Entity 5 has the
// value 123.50 (12350 with two decimals), is not active and has the note "Parcela 5". The key is
// left for each path to obtain.
template <class T> void FillItem(T& e, int i) {
    e.FNome = "Contribuinte " + std::to_string(i);
    // The LL suffix makes the sum 64 bits wide, as the bigint column is.
    e.FCodigo = 1000000000LL + i;
    e.FValor = TDecimal::FromUnscaled(12345 + i, 2);
    e.FVencimento = TDateTime(46000.0 + i % 365);
    e.FAtivo = i % 2 == 0;
    // Every third entity, starting with 0, keeps an empty note, so that nulls are written and read
    // too.
    if (i % 3)
        e.FObservacao = std::string("Parcela ") + std::to_string(i % 12);
    e.FContador = i;
}

// The best time of each path for one workload. A path that was never measured keeps 1e9, which
// Report recognises and prints as a dash.
struct RResult {
    const char* Name;
    double Bare = 1e9, Mapper = 1e9, Dao = 1e9;
};

// Times three paths, each on its own table, over one connection. FIds links the bare methods:
// InsertBare fills it in order of insertion, FindBare and UpdateBare take their keys from it, and
// Clean empties it. The bare finds and updates therefore work only after an insert in the same
// round.
class TBench {
public:
    // Creates or updates the tables and sequences before any workload runs, and settles the
    // dialect; every name but "Firebird" counts as PostgreSQL.
    TBench(std::shared_ptr<IDBConnection> connection, int rows)
        : FConnection(std::move(connection)), FRows(rows),
          FExplorer(Platform::Orm::TMappingExplorer::Get("OrmBench")) {
        Platform::Orm::TDatabaseManager(FConnection, FExplorer).UpdateDatabase();
        FDialect = FConnection->SqlDialect() == "Firebird" ? Platform::Orm::TSqlDialect::Firebird
                                                           : Platform::Orm::TSqlDialect::PostgreSQL;
    }

    // The order within a round is needed: Clean gives empty tables, the inserts fill them, Settle
    // takes the cost of the first reads away, and the update comes last because it changes the
    // rows. The minimums are kept over all rounds.
    std::vector<RResult> Run(int rounds) {
        std::vector<RResult> results{
            {"insert"}, {"load all"}, {"find by key (fresh manager)"}, {"update one column + flush"}};
        for (int round = 0; round < rounds; ++round) {
            Clean();
            Keep(results[0], InsertBare(), InsertMapper(), InsertDao());
            Settle();
            Keep(results[1], LoadBare(), LoadMapper(), LoadDao());
            Keep(results[2], FindBare(), FindMapper(), FindDao());
            // There is no DAO version of the update, and -1 tells Keep so.
            Keep(results[3], UpdateBare(), UpdateMapper(), -1);
        }
        return results;
    }

private:
    static void Keep(RResult& r, double bare, double mapper, double dao) {
        r.Bare = std::min(r.Bare, bare);
        r.Mapper = std::min(r.Mapper, mapper);
        // Without this test the -1 would become the minimum and be reported as a time.
        if (dao >= 0)
            r.Dao = std::min(r.Dao, dao);
    }

    // These names go straight into SQL text and must be the ones given to BENCH_ENTITY above.
    // Clean and Settle both walk the list, so a table missing here would be neither emptied nor
    // read in advance.
    static constexpr const char* Tables[] = {"BENCH_MAPPER", "BENCH_DAO", "BENCH_BARE"};

    // Empty tables, with the deleted rows collected, so that every round starts alike.
    void Clean() {
        auto q = FConnection->CreateQuery();
        for (const char* table : Tables) {
            // No table here refers to another, so each can be truncated by itself and in any
            // order.
            if (FDialect == Platform::Orm::TSqlDialect::PostgreSQL) {
                q->ExecSQL(std::string("TRUNCATE TABLE ") + table);
            } else {
                q->ExecSQL(std::string("DELETE FROM ") + table);
                // Counting makes Firebird read through the table after the delete, which is when
                // it can collect the deleted versions. The number is ignored.
                q->SetSQLText(std::string("SELECT COUNT(*) FROM ") + table);
                q->Open();
                q->Close();
            }
        }
        // These keys belonged to rows that are now gone. If they stayed, InsertBare would append
        // behind them and FindBare would look up the old ones first.
        FIds.clear();
    }

    // The first reads of new rows cost the server more than later ones (it notes their state on the pages):
    // each table is read once, whole and by key, before anything is timed on it, so that no path pays for
    // having come first.
    void Settle() {
        for (const char* table : Tables) {
            auto q = FConnection->CreateQuery();
            q->SetSQLText(std::string("SELECT COUNT(*) FROM ") + table);
            q->Open();
            q->Close();
            auto byKey = FConnection->CreateQuery();
            byKey->SetSQLText(std::string("SELECT ID FROM ") + table + " WHERE ID = :ID");
            // KeysOf gives at most Finds() keys, the same lowest ones that the timed finds of the
            // mapper and the DAO ask for, so just those rows are visited by key.
            for (int id : KeysOf(table)) {
                byKey->Params()[0].SetValue(id);
                byKey->Open();
                byKey->Close();
            }
        }
    }

    std::string Sequence(const char* name) const {
        return Platform::Orm::TIdGeneratorContext::NextSequenceValueSql(FDialect, name, 1);
    }

    // Sets up the two statements once, then for each row draws a key and inserts. The transaction
    // and its commit are inside the timing, as they are for the other two paths.
    double InsertBare() {
        return Seconds([&] {
            auto tx = FConnection->BeginTransaction();
            auto key = FConnection->CreateQuery();
            key->SetSQLText(Sequence("BENCH_BARE_SEQ"));
            auto insert = FConnection->CreateQuery();
            insert->SetSQLText(
                "INSERT INTO BENCH_BARE (ID, NOME, CODIGO, VALOR, VENCIMENTO, ATIVO, OBSERVACAO, CONTADOR) "
                "VALUES (:ID, :NOME, :CODIGO, :VALOR, :VENCIMENTO, :ATIVO, :OBSERVACAO, :CONTADOR)");
            for (int i = 0; i < FRows; ++i) {
                TBenchBare e;
                FillItem(e, i);
                // Opened and closed for every row, because each execution yields one new number.
                key->Open();
                e.FId = static_cast<int>(key->Fields()[0].AsInt64());
                key->Close();
                // Positions follow the VALUES list, from p[0] for :ID to p[7] for :CONTADOR. All
                // eight are set for each row, the empty ones to a null TValue, so nothing carries
                // over from the row before.
                auto& p = insert->Params();
                p[0].SetValue(e.FId);
                p[1].SetValue(e.FNome);
                p[2].SetValue(e.FCodigo);
                p[3].SetValue(e.FValor);
                p[4].SetValue(e.FVencimento.HasValue() ? TValue(e.FVencimento.Value()) : TValue());
                p[5].SetValue(e.FAtivo);
                p[6].SetValue(e.FObservacao.HasValue() ? TValue(e.FObservacao.Value()) : TValue());
                p[7].SetValue(e.FContador);
                insert->ExecSQL();
                // Kept in insertion order, so that FIds[i] is the key of the entity built from i.
                FIds.push_back(e.FId);
            }
            tx->Commit();
        });
    }

    // One manager takes all the rows within one transaction. No key is set here: the mapping names
    // the sequence it comes from.
    double InsertMapper() {
        return Seconds([&] {
            auto tx = FConnection->BeginTransaction();
            Platform::Orm::TObjectManager manager(FConnection, FExplorer);
            for (int i = 0; i < FRows; ++i) {
                auto e = std::make_shared<TBenchMapper>();
                FillItem(*e, i);
                manager.Save(e);
            }
            tx->Commit();
        });
    }

    // The same loop as InsertMapper with the DAO in the manager's place, on the same connection
    // and explorer and inside a transaction begun here, so that the two differ by the DAO alone.
    double InsertDao() {
        return Seconds([&] {
            auto tx = FConnection->BeginTransaction();
            Vantrel::Persistence::TGenericDAO<TBenchDao> dao(true, FConnection, FExplorer);
            for (int i = 0; i < FRows; ++i) {
                auto e = std::make_shared<TBenchDao>();
                FillItem(*e, i);
                dao.Save(e);
            }
            tx->Commit();
        });
    }

    // Reads the columns by position in the order of the SELECT, building the entities directly in
    // the vector. The vector is declared outside the timed block so that its size can be checked
    // after the clock stops.
    double LoadBare() {
        std::vector<TBenchBare> items;
        const double t = Seconds([&] {
            auto tx = FConnection->BeginTransaction();
            auto q = FConnection->CreateQuery();
            q->SetSQLText(
                "SELECT ID, NOME, CODIGO, VALOR, VENCIMENTO, ATIVO, OBSERVACAO, CONTADOR FROM BENCH_BARE");
            q->Open();
            for (; !q->Eof(); q->Next()) {
                // The reference is good only until the next emplace_back, which may move the
                // elements; it is taken anew for each row.
                TBenchBare& e = items.emplace_back();
                auto& f = q->Fields();
                e.FId = f[0].AsInteger();
                e.FNome = f[1].AsString();
                e.FCodigo = f[2].AsInt64();
                e.FValor = f[3].AsDecimal();
                if (!f[4].IsNull())
                    e.FVencimento = f[4].AsDateTime();
                e.FAtivo = f[5].AsBoolean();
                if (!f[6].IsNull())
                    e.FObservacao = f[6].AsString();
                e.FContador = f[7].AsInteger();
            }
            tx->Commit();
        });
        Check(items.size(), "bare load");
        return t;
    }

    // Starts with a new manager, so the rows are not already in it from the inserts, and keeps
    // only the number of objects for the check.
    double LoadMapper() {
        std::size_t n = 0;
        const double t = Seconds([&] {
            auto tx = FConnection->BeginTransaction();
            Platform::Orm::TObjectManager manager(FConnection, FExplorer);
            n = manager.CreateCriteria<TBenchMapper>().List().size();
            tx->Commit();
        });
        Check(n, "mapper load");
        return t;
    }

    // Goes through FindAll on a new DAO; the count must equal FRows, as for the other two paths.
    double LoadDao() {
        std::size_t n = 0;
        const double t = Seconds([&] {
            auto tx = FConnection->BeginTransaction();
            Vantrel::Persistence::TGenericDAO<TBenchDao> dao(true, FConnection, FExplorer);
            n = dao.FindAll().size();
            tx->Commit();
        });
        Check(n, "DAO load");
        return t;
    }

    // Caps the finds so that large tables do not make this workload dominate: 10,000 rows give
    // 5,000 finds, 800 rows give 800. Report prints the same limit from a number of its own, so
    // both must change together.
    int Finds() const { return std::min(FRows, 5000); }

    // Looks the rows up one at a time with a single statement and a new key each time. Finds()
    // never exceeds FRows, and InsertBare stored that many keys, so the index into FIds stays in
    // range.
    double FindBare() {
        return Seconds([&] {
            auto tx = FConnection->BeginTransaction();
            auto q = FConnection->CreateQuery();
            q->SetSQLText(
                "SELECT ID, NOME, CODIGO, VALOR, VENCIMENTO, ATIVO, OBSERVACAO, CONTADOR FROM BENCH_BARE "
                "WHERE ID = :ID");
            for (int i = 0; i < Finds(); ++i) {
                q->Params()[0].SetValue(FIds[static_cast<std::size_t>(i)]);
                q->Open();
                TBenchBare e;
                auto& f = q->Fields();
                e.FId = f[0].AsInteger();
                e.FNome = f[1].AsString();
                e.FCodigo = f[2].AsInt64();
                e.FValor = f[3].AsDecimal();
                if (!f[4].IsNull())
                    e.FVencimento = f[4].AsDateTime();
                e.FAtivo = f[5].AsBoolean();
                if (!f[6].IsNull())
                    e.FObservacao = f[6].AsString();
                e.FContador = f[7].AsInteger();
                // Comparing the key shows that the right row came back, at a cost small beside the
                // query.
                if (e.FId != FIds[static_cast<std::size_t>(i)])
                    Fail("bare find");
                q->Close();
            }
            tx->Commit();
        });
    }

    // The mapper's and the DAO's tables got their keys from their own sequences: the same numbers in the
    // same order, since each round starts from empty tables and the sequences move in step.
    std::vector<int> KeysOf(const char* table) {
        std::vector<int> keys;
        auto q = FConnection->CreateQuery();
        q->SetSQLText(std::string("SELECT ID FROM ") + table + " ORDER BY ID");
        // The statement has no limit, so the loop stops by itself once Finds() keys are collected.
        // In a smaller table it ends with the rows.
        for (q->Open(); !q->Eof() && static_cast<int>(keys.size()) < Finds(); q->Next())
            keys.push_back(q->Fields()[0].AsInteger());
        return keys;
    }

    double FindMapper() {
        // The keys are read before the clock starts, so that only the finds are measured.
        const auto keys = KeysOf("BENCH_MAPPER");
        return Seconds([&] {
            auto tx = FConnection->BeginTransaction();
            for (int id : keys) {
                // A new manager for each key, so that no find can be answered with an object kept
                // from an earlier one. Building the manager is part of the measured time.
                Platform::Orm::TObjectManager manager(FConnection, FExplorer);
                if (!manager.Find<TBenchMapper>(TValue(id)))
                    Fail("mapper find");
            }
            tx->Commit();
        });
    }

    // Works as FindMapper does, with the keys of its own table and a new DAO for every find.
    double FindDao() {
        const auto keys = KeysOf("BENCH_DAO");
        return Seconds([&] {
            auto tx = FConnection->BeginTransaction();
            for (int id : keys) {
                Vantrel::Persistence::TGenericDAO<TBenchDao> dao(true, FConnection, FExplorer);
                if (!dao.Find(TValue(id)))
                    Fail("DAO find");
            }
            tx->Commit();
        });
    }

    // As the mapper's, in a transaction that has read the rows first (not timed).
    double UpdateBare() {
        // The transaction spans both the reading and the writing. The block that follows lets the
        // reading query go before the update is timed.
        auto tx = FConnection->BeginTransaction();
        {
            auto read = FConnection->CreateQuery();
            read->SetSQLText(
                "SELECT ID, NOME, CODIGO, VALOR, VENCIMENTO, ATIVO, OBSERVACAO, CONTADOR FROM BENCH_BARE");
            read->Open();
            read->FetchAll();
        }
        const double t = Seconds([&] {
            auto q = FConnection->CreateQuery();
            q->SetSQLText("UPDATE BENCH_BARE SET CONTADOR = :CONTADOR WHERE ID = :ID");
            // Covers all the rows, not just the first Finds() of them. Row i was inserted with
            // Contador i and now gets i + 7, so every row really changes.
            for (std::size_t i = 0; i < FIds.size(); ++i) {
                q->Params()[0].SetValue(static_cast<int>(i) + 7);
                q->Params()[1].SetValue(FIds[i]);
                q->ExecSQL();
            }
        });
        // Left out of the timing, as in UpdateMapper, so that the two figures cover the same work.
        tx->Commit();
        return t;
    }

    double UpdateMapper() {
        auto tx = FConnection->BeginTransaction();
        Platform::Orm::TObjectManager manager(FConnection, FExplorer);
        // Loaded before the clock starts and through the same manager that flushes later, since
        // the changes are made on the objects it handed out.
        auto items = manager.CreateCriteria<TBenchMapper>().List();
        const double t = Seconds([&] {
            for (std::size_t i = 0; i < items.size(); ++i)
                items[i]->FContador = static_cast<int>(i) + 7;
            // The loop above changes only objects in memory; the statements are sent here, which
            // is why both are timed together.
            manager.Flush();
        });
        tx->Commit();
        return t;
    }

    // For the loads of the whole table, where the right answer is always FRows.
    void Check(std::size_t n, const char* what) const {
        if (n != static_cast<std::size_t>(FRows))
            Fail(what);
    }
    // Leaves the process at once with code 1 and does not throw, so the handler in main is not
    // involved.
    [[noreturn]] static void Fail(const char* what) {
        std::fprintf(stderr, "%s: wrong result\n", what);
        std::exit(1);
    }

    std::shared_ptr<IDBConnection> FConnection;
    int FRows;
    std::shared_ptr<Platform::Orm::TMappingExplorer> FExplorer;
    Platform::Orm::TSqlDialect FDialect = Platform::Orm::TSqlDialect::Firebird;
    // Keys of the rows in BENCH_BARE for the current round, in insertion order; empty between
    // Clean and InsertBare.
    std::vector<int> FIds;
};

// Prints one line per workload. The ratio is bare time over the other path's time: 0.5 s against
// 1.0 s shows 0.50, so higher is better for the mapper. "best of 5" is fixed text and must agree
// with the rounds that main passes to Run.
void Report(const char* server, int rows, const std::vector<RResult>& results) {
    std::printf("\n%s, %d rows (finds: %d), best of 5, seconds and bare/mapper ratio\n", server, rows,
                std::min(rows, 5000));
    std::printf("  %-30s %9s %9s %9s %13s %10s\n", "", "bare", "mapper", "DAO", "bare/mapper", "bare/DAO");
    for (const auto& r : results) {
        // No real time comes near 1e8 seconds, so a larger value means the start value of 1e9 is
        // still there and the DAO was not measured.
        if (r.Dao < 1e8)
            std::printf("  %-30s %9.3f %9.3f %9.3f %13.2f %10.2f\n", r.Name, r.Bare, r.Mapper, r.Dao,
                        r.Bare / r.Mapper, r.Bare / r.Dao);
        else
            std::printf("  %-30s %9.3f %9.3f %9s %13.2f %10s\n", r.Name, r.Bare, r.Mapper, "-",
                        r.Bare / r.Mapper, "-");
    }
    // Brings the table out before the next server's long run, even when the output goes to a
    // buffered file or pipe.
    std::fflush(stdout);
}

// The heading repeats figures set elsewhere: 10 items and 3 rounds from main, 5 runs and 0.2 s
// from MinReads and MinReadSeconds in MasterDetailBench.cpp. Times have four decimals here because
// some of these reads last only milliseconds.
void ReportMasterDetail(const char* server, int owners, const std::vector<RBenchResult>& results) {
    std::printf("\n%s, %d owners with 10 items each, best of 3 rounds (reads and update: 5 runs and 0.2 s a "
                "round), seconds and "
                "bare/mapper ratio\n",
                server, owners);
    std::printf("  %-34s %9s %9s %13s\n", "", "bare", "mapper", "bare/mapper");
    for (const auto& r : results)
        std::printf("  %-34s %9.4f %9.4f %13.2f\n", r.Name, r.Bare, r.Mapper, r.Bare / r.Mapper);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    // Only "fb" and "pg" narrow the run. Every other text, a misspelt one included, runs both
    // servers, as each test below excludes just the opposite name.
    const std::string which = argc > 2 ? argv[2] : "both";
    const int owners = argc > 3 ? std::max(1, std::atoi(argv[3])) : 2000;
    try {
        if (which != "pg") {
            // Declared before the connection, so it is destroyed after it: the connection is
            // released while its database still exists.
            Platform::Db::Testing::TTempFirebirdDatabase db(
                Platform::Db::Testing::TTempFirebirdDatabase::TKind::Embedded);
            auto connection = db.Connect();
            // The flat workload finishes completely before the master-detail one starts on the
            // same connection. They use different models and tables, so neither sees the other's
            // rows.
            auto results = TBench(connection, rows).Run(5);
            Report("Firebird embedded", rows, results);
            ReportMasterDetail("Firebird embedded", owners, RunMasterDetailBench(connection, owners, 10, 3));
        }
        if (which != "fb") {
            Platform::Db::Testing::TTempPostgresDatabase db;
            auto connection = db.Connect();
            auto results = TBench(connection, rows).Run(5);
            Report("PostgreSQL loopback", rows, results);
            ReportMasterDetail("PostgreSQL loopback", owners,
                               RunMasterDetailBench(connection, owners, 10, 3));
        }
    } catch (const std::exception& e) {
        // An exception from either server ends the program here with code 1. Tables already
        // printed for Firebird remain, but a failure there means PostgreSQL is not tried.
        std::fprintf(stderr, "bench_orm: %s\n", e.what());
        return 1;
    }
    return 0;
}
