// Owners with their detail lists through the mapper, beside bare prepared statements doing the same work.
#include "MasterDetailBench.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>
#include "Platform.Db.Query.h"
#include "Platform.Orm.h"
#include "Platform.Orm.SchemaUpdate.h"

namespace {

using Platform::Orm::Nullable;
using Platform::Orm::Proxy;
using Platform::Orm::TDetailList;
using Platform::Orm::TEntityMap;
using Platform::Rtl::TDateTime;
using Platform::Rtl::TDecimal;
using Platform::Rtl::TValue;

// An owner of five columns with a list of items of five columns, twice over: the mapper's tables and the bare
// path's (declared only so that the schema update makes both alike, their join column's index included).
#define BENCH_MASTER_DETAIL(OWNER, ITEM, OWNER_TABLE, ITEM_TABLE)                                            \
    struct OWNER;                                                                                            \
    struct ITEM {                                                                                            \
        int FId = 0;                                                                                         \
        Proxy<OWNER> FOwner;                                                                                 \
        std::string FDescricao;                                                                              \
        TDecimal FValor;                                                                                     \
        int FContador = 0;                                                                                   \
        static void DeclareMapping(TEntityMap<ITEM>& m) {                                                    \
            m.Table(ITEM_TABLE).Model("OrmBenchDetail").Id({"Id"}).Sequence(ITEM_TABLE "_SEQ");              \
            m.Column("Id", &ITEM::FId, "ID", "integer").Required();                                          \
            m.Reference("Owner", &ITEM::FOwner, "OWNER_ID", "integer").Required().Lazy();                    \
            m.Column("Descricao", &ITEM::FDescricao, "DESCRICAO", "varchar(60)").Required();                 \
            m.Column("Valor", &ITEM::FValor, "VALOR", "numeric(15,2)").Required();                           \
            m.Column("Contador", &ITEM::FContador, "CONTADOR", "integer").Required();                        \
        }                                                                                                    \
    };                                                                                                       \
    struct OWNER {                                                                                           \
        int FId = 0;                                                                                         \
        std::string FNome;                                                                                   \
        std::int64_t FCodigo = 0;                                                                            \
        TDecimal FValor;                                                                                     \
        Nullable<TDateTime> FVencimento;                                                                     \
        TDetailList<ITEM> FItens;                                                                            \
        static void DeclareMapping(TEntityMap<OWNER>& m) {                                                   \
            m.Table(OWNER_TABLE).Model("OrmBenchDetail").Id({"Id"}).Sequence(OWNER_TABLE "_SEQ");            \
            m.Column("Id", &OWNER::FId, "ID", "integer").Required();                                         \
            m.Column("Nome", &OWNER::FNome, "NOME", "varchar(60)").Required();                               \
            m.Column("Codigo", &OWNER::FCodigo, "CODIGO", "bigint").Required();                              \
            m.Column("Valor", &OWNER::FValor, "VALOR", "numeric(15,2)").Required();                          \
            m.Column("Vencimento", &OWNER::FVencimento, "VENCIMENTO", "date");                               \
            m.DetailList("Itens", &OWNER::FItens)                                                            \
                .MappedBy("Owner")                                                                           \
                .OrderBy("ID")                                                                               \
                .Cascade(Platform::Orm::TCascadeTypes::All());                                               \
        }                                                                                                    \
    };

// The table names must be string literals, because the macro joins "_SEQ" to them at compile time.
// That yields BENCH_OWNER_B_SEQ and BENCH_ITEM_B_SEQ, the names InsertBare asks for by hand, so
// renaming a table here means changing the SQL below too.
BENCH_MASTER_DETAIL(TBenchOwner, TBenchItem, "BENCH_OWNER_M", "BENCH_ITEM_M")
BENCH_MASTER_DETAIL(TBenchOwnerBare, TBenchItemBare, "BENCH_OWNER_B", "BENCH_ITEM_B")

} // namespace

ZUV_ORM_ENTITY(TBenchOwner)
ZUV_ORM_ENTITY(TBenchItem)
ZUV_ORM_ENTITY(TBenchOwnerBare)
ZUV_ORM_ENTITY(TBenchItemBare)

namespace {

using Platform::Db::IDBConnection;

// The bare path's rows in memory.
struct RBareItem {
    // The order of the members is relied on: InsertBare fills this struct by position as {Id,
    // OwnerId, Contador, Descricao, Valor}. It differs from the order of the columns in
    // ItemColumns, which ReadItem follows.
    int Id = 0, OwnerId = 0, Contador = 0;
    std::string Descricao;
    TDecimal Valor;
};
// Holds the same data as a mapped owner, with its items by value in a plain vector instead of
// shared objects in a mapped list.
struct RBareOwner {
    int Id = 0;
    std::string Nome;
    std::int64_t Codigo = 0;
    TDecimal Valor;
    Nullable<TDateTime> Vencimento;
    std::vector<RBareItem> Itens;
};

// ReadOwner reads these columns by position, so the order here and its indexes 0 to 4 must change
// together.
const char* const OwnerColumns = "ID, NOME, CODIGO, VALOR, VENCIMENTO";
// ReadItem depends on this order. The joined query in LoadBare spells the same five columns out
// with a prefix, because ID exists in both tables, and must keep the order as well.
const char* const ItemColumns = "ID, OWNER_ID, DESCRICAO, VALOR, CONTADOR";

// Turns the current row into an owner without moving the query; the caller drives Open, Eof and
// Next. Itens stays empty and is filled by LoadBare from a second query.
RBareOwner ReadOwner(Platform::Db::IDBQuery& q) {
    RBareOwner o;
    auto& f = q.Fields();
    o.Id = f[0].AsInteger();
    o.Nome = f[1].AsString();
    o.Codigo = f[2].AsInt64();
    o.Valor = f[3].AsDecimal();
    // A null leaves Vencimento without a value, as FillOwner does for every fourth owner.
    if (!f[4].IsNull())
        o.Vencimento = f[4].AsDateTime();
    return o;
}

// Also reads just the current row. OwnerId is kept because the load with one join needs it to find
// the list an item belongs to.
RBareItem ReadItem(Platform::Db::IDBQuery& q) {
    RBareItem i;
    auto& f = q.Fields();
    i.Id = f[0].AsInteger();
    i.OwnerId = f[1].AsInteger();
    i.Descricao = f[2].AsString();
    i.Valor = f[3].AsDecimal();
    i.Contador = f[4].AsInteger();
    return i;
}

// Runs each workload on two pairs of tables, one per path, over one shared connection. Most
// methods return the seconds they measured and leave it to Keep to hold the best. They depend on
// one another through the rows: loads, criteria and updates need what the inserts of the same
// round wrote.
class TMasterDetailBench {
public:
    // Brings the schema up to date before anything else, since every later method expects the
    // tables and sequences to exist. The explorer is the one of the model named in the mappings
    // above.
    TMasterDetailBench(std::shared_ptr<IDBConnection> connection, int owners, int items)
        : FConnection(std::move(connection)), FOwners(owners), FItems(items),
          FExplorer(Platform::Orm::TMappingExplorer::Get("OrmBenchDetail")) {
        Platform::Orm::TDatabaseManager(FConnection, FExplorer).UpdateDatabase();
        // Every dialect name other than "Firebird" is taken as PostgreSQL. The choice decides the
        // SQL for sequences and the way Clean empties the tables.
        FDialect = FConnection->SqlDialect() == "Firebird" ? Platform::Orm::TSqlDialect::Firebird
                                                           : Platform::Orm::TSqlDialect::PostgreSQL;
    }

    // Each round empties the tables, inserts, settles the new rows and then measures the reads and
    // the update. The inserts are timed once per round because they need empty tables, while the
    // others can be repeated on the same rows. The results are kept across rounds, so each figure
    // is the best of them all.
    std::vector<RBenchResult> Run(int rounds) {
        // The positions matter: the loop below addresses these entries by index 0 to 4. Only the
        // names are given, so the times start at their large defaults.
        std::vector<RBenchResult> results{{"insert owners with items"},
                                          {"load owners, lists one by one"},
                                          {"load owners, lists at once"},
                                          {"criteria: filter + order, 10%"},
                                          {"update one column, 5,000 rows"}};
        for (int round = 0; round < rounds; ++round) {
            Clean();
            Keep(results[0], InsertBare(), InsertMapper());
            Settle();
            Repeat(
                results[1], [&] { return LoadBare(false); }, [&] { return LoadMapper(false); });
            Repeat(
                results[2], [&] { return LoadBare(true); }, [&] { return LoadMapper(true); });
            Repeat(
                results[3], [&] { return CriteriaBare(); }, [&] { return CriteriaMapper(); });
            // Each path counts its own passes, so both write the same series of values however the
            // turns fall. Starting again at 0 in each round is fine because Clean and the inserts
            // have replaced the rows.
            int barePass = 0, mapperPass = 0;
            Repeat(
                results[4], [&] { return UpdateBare(barePass++); },
                [&] { return UpdateMapper(mapperPass++); });
        }
        return results;
    }

private:
    // The two minimums are taken apart, so the best bare time and the best mapper time may come
    // from different runs. The ratio reported later compares these two bests, not one pair.
    static void Keep(RBenchResult& r, double bare, double mapper) {
        r.Bare = std::min(r.Bare, bare);
        r.Mapper = std::min(r.Mapper, mapper);
    }

    // The reads change nothing (and each pass of the update writes values of its own), and some last a few
    // milliseconds: short enough for the machine's moods (where the server's process runs, what else runs
    // beside it) to decide a figure that one pass would take. Each is run, the two paths taking turns, at
    // least five times a round and until the pair has taken a fifth of a second; the best of each path
    // counts.
    static constexpr int MinReads = 5;
    // Counts the time of both paths together, as measured by the workloads themselves.
    static constexpr double MinReadSeconds = 0.2;
    // Stops only when both limits are met. If a pair takes 0.01 s, five pairs make 0.05 s and it
    // goes on to about twenty; if a pair takes 0.1 s, it stops after five with 0.5 s spent. Work
    // that a path leaves out of its own timing, such as the reading before an update, does not
    // count towards the limit.
    template <class B, class M> static void Repeat(RBenchResult& r, B bare, M mapper) {
        double spent = 0;
        for (int n = 0; n < MinReads || spent < MinReadSeconds; ++n) {
            // Each path goes first every other time, so that neither gains from what the other leaves behind.
            double b = 0, m = 0;
            if (n % 2) {
                m = mapper();
                b = bare();
            } else {
                b = bare();
                m = mapper();
            }
            Keep(r, b, m);
            spent += b + m;
        }
    }

    bool Firebird() const { return FDialect == Platform::Orm::TSqlDialect::Firebird; }

    // Leaves all four tables empty, so that each round inserts under the same conditions. The
    // sequences are not reset, so keys go on rising from round to round and no code may expect
    // them to start at 1.
    void Clean() {
        auto q = FConnection->CreateQuery();
        if (!Firebird()) {
            // One statement for all four tables: PostgreSQL refuses to truncate a table that a
            // foreign key points to unless the table holding that key is truncated with it.
            q->ExecSQL("TRUNCATE TABLE BENCH_ITEM_M, BENCH_OWNER_M, BENCH_ITEM_B, BENCH_OWNER_B");
            return;
        }
        // Items come before their owners, so no owner is deleted while items still refer to it.
        for (const char* table : {"BENCH_ITEM_M", "BENCH_OWNER_M", "BENCH_ITEM_B", "BENCH_OWNER_B"}) {
            q->ExecSQL(std::string("DELETE FROM ") + table);
            // A DELETE in Firebird leaves old record versions behind, and reading the table
            // through gives the server the occasion to collect them. The count itself is not used.
            q->SetSQLText(std::string("SELECT COUNT(*) FROM ") + table);
            q->Open();
            q->Close();
        }
    }

    // New rows cost their first reader more (see bench_orm's flat workload): every table is read whole first.
    void Settle() {
        // Runs after the inserts have committed and outside every timing. FetchAll matters,
        // because opening a query alone need not bring every row.
        for (const char* table : {"BENCH_ITEM_M", "BENCH_OWNER_M", "BENCH_ITEM_B", "BENCH_OWNER_B"}) {
            auto q = FConnection->CreateQuery();
            q->SetSQLText(std::string("SELECT * FROM ") + table);
            q->Open();
            q->FetchAll();
        }
    }

    // Gives the statement, in the dialect of the server, whose single row carries the next key in
    // its first field. InsertBare prepares it once per sequence and reopens it for each row.
    std::string Sequence(const char* name) const {
        return Platform::Orm::TIdGeneratorContext::NextSequenceValueSql(FDialect, name, 1);
    }

    // Shared by both insert paths so that they write identical owners. Owner 5 gets code 5 and the
    // value 100.05 (10005 with two decimals). The codes run without gaps from 0 to FOwners - 1,
    // which the slices of the criteria rely on.
    void FillOwner(int i, std::string& nome, std::int64_t& codigo, TDecimal& valor,
                   Nullable<TDateTime>& vencimento) const {
        nome = "Contribuinte " + std::to_string(i);
        codigo = i;
        valor = TDecimal::FromUnscaled(10000 + i, 2);
        // For every fourth owner, starting with 0, the argument is left untouched, so the caller
        // must pass it in empty to get a null.
        if (i % 4)
            vencimento = TDateTime(46000.0 + i % 365);
    }

    // Writes each owner, then its items, with four statements that are set up once and executed
    // many times. Everything is in one transaction, and the commit is inside the timing, as it is
    // in InsertMapper.
    double InsertBare() {
        return Seconds([&] {
            auto tx = FConnection->BeginTransaction();
            auto ownerKey = FConnection->CreateQuery();
            ownerKey->SetSQLText(Sequence("BENCH_OWNER_B_SEQ"));
            auto itemKey = FConnection->CreateQuery();
            itemKey->SetSQLText(Sequence("BENCH_ITEM_B_SEQ"));
            auto owner = FConnection->CreateQuery();
            owner->SetSQLText("INSERT INTO BENCH_OWNER_B (ID, NOME, CODIGO, VALOR, VENCIMENTO) "
                              "VALUES (:ID, :NOME, :CODIGO, :VALOR, :VENCIMENTO)");
            auto item = FConnection->CreateQuery();
            item->SetSQLText("INSERT INTO BENCH_ITEM_B (ID, OWNER_ID, DESCRICAO, VALOR, CONTADOR) "
                             "VALUES (:ID, :OWNER_ID, :DESCRICAO, :VALOR, :CONTADOR)");
            for (int i = 0; i < FOwners; ++i) {
                RBareOwner o;
                FillOwner(i, o.Nome, o.Codigo, o.Valor, o.Vencimento);
                // Key and owner key are still 0 here; they are filled below once the sequences
                // have answered. Item 3 gets Contador 3 and the value 1.03.
                for (int j = 0; j < FItems; ++j)
                    o.Itens.push_back(
                        {0, 0, j, "Item " + std::to_string(j), TDecimal::FromUnscaled(100 + j, 2)});
                // The key is fetched before the insert because the items need it as well. The
                // query is closed after each value so that the next Open runs it again and draws a
                // new number.
                ownerKey->Open();
                o.Id = static_cast<int>(ownerKey->Fields()[0].AsInt64());
                ownerKey->Close();
                // Parameters are set by position, which follows the order of the names in the
                // VALUES list: p[0] is :ID and p[4] is :VENCIMENTO.
                auto& p = owner->Params();
                p[0].SetValue(o.Id);
                p[1].SetValue(o.Nome);
                p[2].SetValue(o.Codigo);
                p[3].SetValue(o.Valor);
                // An empty TValue stands for null, so the parameter is set on every row and no
                // date remains from the owner before.
                p[4].SetValue(o.Vencimento.HasValue() ? TValue(o.Vencimento.Value()) : TValue());
                owner->ExecSQL();
                for (auto& it : o.Itens) {
                    itemKey->Open();
                    it.Id = static_cast<int>(itemKey->Fields()[0].AsInt64());
                    itemKey->Close();
                    // The owner's row has been inserted by now, so the key that the item refers to
                    // already exists in the table.
                    it.OwnerId = o.Id;
                    auto& ip = item->Params();
                    ip[0].SetValue(it.Id);
                    ip[1].SetValue(it.OwnerId);
                    ip[2].SetValue(it.Descricao);
                    ip[3].SetValue(it.Valor);
                    ip[4].SetValue(it.Contador);
                    item->ExecSQL();
                }
            }
            tx->Commit();
        });
    }

    // Builds the same rows as InsertBare, but saves only the owner: the items travel with it
    // through the cascade declared on Itens. Neither keys nor FOwner are set here; the mapper
    // takes the keys from the mapped sequences. One manager serves all the owners.
    double InsertMapper() {
        return Seconds([&] {
            auto tx = FConnection->BeginTransaction();
            Platform::Orm::TObjectManager manager(FConnection, FExplorer);
            for (int i = 0; i < FOwners; ++i) {
                auto o = std::make_shared<TBenchOwner>();
                FillOwner(i, o->FNome, o->FCodigo, o->FValor, o->FVencimento);
                for (int j = 0; j < FItems; ++j) {
                    auto it = std::make_shared<TBenchItem>();
                    it->FDescricao = "Item " + std::to_string(j);
                    it->FValor = TDecimal::FromUnscaled(100 + j, 2);
                    it->FContador = j;
                    o->FItens.Add(it);
                }
                manager.Save(o);
            }
            tx->Commit();
        });
    }

    // All owners with their items: one statement per owner, or the two-query join.
    double LoadBare(bool atOnce) {
        // Counted inside the timed block but declared outside, so that the check can run after the
        // clock has stopped.
        std::size_t items = 0;
        const double t = Seconds([&] {
            auto tx = FConnection->BeginTransaction();
            std::vector<RBareOwner> owners;
            auto q = FConnection->CreateQuery();
            q->SetSQLText(std::string("SELECT ") + OwnerColumns + " FROM BENCH_OWNER_B");
            for (q->Open(); !q->Eof(); q->Next())
                owners.push_back(ReadOwner(*q));
            if (atOnce) {
                // Maps an owner's key to its index in owners, for example key 2001 to index 0 in a
                // second round. The vector no longer grows after this point, and an index is all
                // that is needed to reach the list.
                std::unordered_map<int, std::size_t> byId;
                for (std::size_t i = 0; i < owners.size(); ++i)
                    byId.emplace(owners[i].Id, i);
                auto d = FConnection->CreateQuery();
                // The join brings only items whose owner exists, and ORDER BY I.ID leaves each
                // owner's list in key order, the same order that the mapping asks for Itens.
                d->SetSQLText("SELECT I.ID, I.OWNER_ID, I.DESCRICAO, I.VALOR, I.CONTADOR FROM BENCH_ITEM_B I "
                              "JOIN BENCH_OWNER_B O ON O.ID = I.OWNER_ID ORDER BY I.ID");
                for (d->Open(); !d->Eof(); d->Next()) {
                    RBareItem it = ReadItem(*d);
                    // at() throws for an owner that was not loaded, where operator[] would quietly
                    // add index 0 and put the item in the wrong list.
                    owners[byId.at(it.OwnerId)].Itens.push_back(std::move(it));
                }
            } else {
                // One statement, executed once per owner with a new key: 2,000 owners cost 2,001
                // executions, against two queries in the other branch.
                auto d = FConnection->CreateQuery();
                d->SetSQLText(std::string("SELECT ") + ItemColumns +
                              " FROM BENCH_ITEM_B WHERE OWNER_ID = :ID ORDER BY ID");
                for (auto& o : owners) {
                    d->Params()[0].SetValue(o.Id);
                    for (d->Open(); !d->Eof(); d->Next())
                        o.Itens.push_back(ReadItem(*d));
                    d->Close();
                }
            }
            for (const auto& o : owners)
                items += o.Itens.size();
            tx->Commit();
        });
        // The cast comes before the multiplication, so the product is computed in size_t. With
        // 2,000 owners of 10 items, 20,000 are expected; anything else ends the program.
        Check(items, static_cast<std::size_t>(FOwners) * FItems, "bare load");
        return t;
    }

    // Loads through a manager of its own, so no pass finds owners left in it by an earlier one.
    // The flag decides whether the lists are asked for together with the owners.
    double LoadMapper(bool atOnce) {
        std::size_t items = 0;
        const double t = Seconds([&] {
            auto tx = FConnection->BeginTransaction();
            Platform::Orm::TObjectManager manager(FConnection, FExplorer);
            auto criteria = manager.CreateCriteria<TBenchOwner>();
            if (atOnce)
                criteria.FetchList("Itens");
            // Asking each list for its count is what makes the lists needed at all: without
            // FetchList, nothing else in this method touches them. The bare path sums its sizes
            // inside the timing too.
            for (const auto& o : criteria.List())
                items += static_cast<std::size_t>(o->FItens.Count());
            tx->Commit();
        });
        Check(items, static_cast<std::size_t>(FOwners) * FItems, "mapper load");
        return t;
    }

    // Ten slices of a tenth of the owners each, by code, ordered by name descending.
    static constexpr int Slices = 10;
    // Runs the same statement for every slice with new bounds. The bounds are half open, so
    // neighbouring slices share no code and leave none out: with 2,005 owners, slice 0 covers 0 to
    // 199 and slice 1 covers 200 to 400. The counts of all slices must therefore add up to
    // FOwners.
    double CriteriaBare() {
        std::size_t n = 0;
        const double t = Seconds([&] {
            auto tx = FConnection->BeginTransaction();
            auto q = FConnection->CreateQuery();
            q->SetSQLText(std::string("SELECT ") + OwnerColumns +
                          " FROM BENCH_OWNER_B WHERE CODIGO >= :LOW AND CODIGO < :HIGH ORDER BY NOME DESC");
            for (int s = 0; s < Slices; ++s) {
                std::vector<RBareOwner> owners;
                q->Params()[0].SetValue(static_cast<std::int64_t>(s * FOwners / Slices));
                q->Params()[1].SetValue(static_cast<std::int64_t>((s + 1) * FOwners / Slices));
                for (q->Open(); !q->Eof(); q->Next())
                    owners.push_back(ReadOwner(*q));
                q->Close();
                n += owners.size();
            }
            tx->Commit();
        });
        Check(n, static_cast<std::size_t>(FOwners), "bare criteria");
        return t;
    }

    // The same ten slices as CriteriaBare, with the same bounds and descending order. Each slice
    // builds its criteria anew on a fresh manager, so no slice starts with objects that another
    // one loaded.
    double CriteriaMapper() {
        std::size_t n = 0;
        const double t = Seconds([&] {
            auto tx = FConnection->BeginTransaction();
            for (int s = 0; s < Slices; ++s) {
                Platform::Orm::TObjectManager manager(FConnection, FExplorer);
                using Platform::Orm::Linq;
                n += manager.CreateCriteria<TBenchOwner>()
                         .Where(Linq().Ge("Codigo", static_cast<std::int64_t>(s * FOwners / Slices)) &&
                                Linq().Lt("Codigo", static_cast<std::int64_t>((s + 1) * FOwners / Slices)))
                         .OrderBy("Nome", false)
                         .List()
                         .size();
            }
            tx->Commit();
        });
        Check(n, static_cast<std::size_t>(FOwners), "mapper criteria");
        return t;
    }

    // 2,000 owners with 10 items have 20,000 rows, so 5,000 are changed; 100 owners have 1,000,
    // and all of them are. Both update paths use this limit.
    int Updates() const { return std::min(5000, FOwners * FItems); }

    // The first rows of the item table, read first (not timed); then one column of each changed and written.
    double UpdateBare(int pass) {
        auto tx = FConnection->BeginTransaction();
        // The block below ends the reading query before the clock starts; only the rows in memory
        // are carried on.
        std::vector<RBareItem> items;
        {
            auto read = FConnection->CreateQuery();
            read->SetSQLText(std::string("SELECT ") + ItemColumns + " FROM BENCH_ITEM_B ORDER BY ID");
            // The SQL sets no limit, so the loop itself stops after the wanted number of rows.
            for (read->Open(); !read->Eof() && static_cast<int>(items.size()) < Updates(); read->Next())
                items.push_back(ReadItem(*read));
        }
        const double t = Seconds([&] {
            auto q = FConnection->CreateQuery();
            q->SetSQLText("UPDATE BENCH_ITEM_B SET CONTADOR = :CONTADOR WHERE ID = :ID");
            for (std::size_t i = 0; i < items.size(); ++i) {
                // Adding the pass makes each pass write new values: the first row gets 7 in pass 0
                // and 8 in pass 1. An update that stored the value already there would not be the
                // same work.
                items[i].Contador = static_cast<int>(i) + 7 + pass;
                q->Params()[0].SetValue(items[i].Contador);
                q->Params()[1].SetValue(items[i].Id);
                q->ExecSQL();
            }
        });
        // The commit falls outside the timing here, unlike in the inserts; UpdateMapper does the
        // same, so the paths stay comparable.
        tx->Commit();
        return t;
    }

    // Loads the items through the mapper, untimed, then measures the changes to the objects and
    // the Flush that writes them. The loading and the writing share one manager, because Flush
    // acts on the objects that this manager has loaded.
    double UpdateMapper(int pass) {
        auto tx = FConnection->BeginTransaction();
        Platform::Orm::TObjectManager manager(FConnection, FExplorer);
        auto items = manager.CreateCriteria<TBenchItem>().OrderBy("Id").Take(Updates()).List();
        // Makes sure that the mapper is about to change as many rows as intended before its time
        // is taken.
        Check(items.size(), static_cast<std::size_t>(Updates()), "mapper update");
        const double t = Seconds([&] {
            for (std::size_t i = 0; i < items.size(); ++i)
                items[i]->FContador = static_cast<int>(i) + 7 + pass;
            // The assignments above touch only memory; this call sends them to the database.
            manager.Flush();
        });
        tx->Commit();
        return t;
    }

    // Ends the whole program on a wrong count rather than throwing, so the handler in main is not
    // reached and no figures of this workload are printed.
    static void Check(std::size_t n, std::size_t expected, const char* what) {
        if (n != expected) {
            std::fprintf(stderr, "%s: wrong result (%zu, not %zu)\n", what, n, expected);
            std::exit(1);
        }
    }

    std::shared_ptr<IDBConnection> FConnection;
    int FOwners, FItems;
    std::shared_ptr<Platform::Orm::TMappingExplorer> FExplorer;
    // Only a start value: the constructor sets it from the connection.
    Platform::Orm::TSqlDialect FDialect = Platform::Orm::TSqlDialect::Firebird;
};

} // namespace

// The object lives just for this call; the results are returned by value and hold names that are
// string literals, so they stay valid after it is gone.
std::vector<RBenchResult> RunMasterDetailBench(std::shared_ptr<Platform::Db::IDBConnection> connection,
                                               int owners, int items, int rounds) {
    return TMasterDetailBench(std::move(connection), owners, items).Run(rounds);
}
