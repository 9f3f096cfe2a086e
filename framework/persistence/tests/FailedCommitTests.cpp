// A commit that fails, on both servers: the database's error reaches the caller (never the stack's own), the
// rollback after it ends only what the database left open, nothing is stored, and the DAO works on
// afterwards; the transaction guard commits on request and rolls back whenever its scope is left without a
// commit.
#include <gtest/gtest.h>
#include <functional>
#include "DaoTestModel.h"
#include "Platform.Db.Query.h"
#include "Platform.Orm.Manager.h"
#include "Vantrel.Core.PersistenceExceptions.h"
#include "Vantrel.Persistence.DAO.h"

using namespace Vantrel::Persistence;
using namespace DaoTest;
using Platform::Db::EDatabaseError;
using Platform::Db::TDatabaseErrorKind;
using Platform::Db::Testing::TTempFirebirdDatabase;
using Platform::Db::Testing::TTempPostgresDatabase;

namespace {

struct RServer {
    std::string Name;
    bool Firebird;
};

void PrintTo(const RServer& s, std::ostream* os) {
    *os << s.Name;
}

// How the commit is made to fail: on Firebird the session is ended by an administrator between the flush and
// the commit; on PostgreSQL a deferred unique key is checked only at the commit.
class FailedCommit : public ::testing::TestWithParam<RServer> {
protected:
    void SetUp() override {
        if (Firebird())
            FFirebird = std::make_unique<TTempFirebirdDatabase>(TTempFirebirdDatabase::TKind::Server);
        else
            FPostgres = std::make_unique<TTempPostgresDatabase>();
        Exec(*Connect(), Firebird() ? "CREATE TABLE TB_GUID_ITEM (ID VARCHAR(38) NOT NULL PRIMARY KEY, "
                                      "NOME VARCHAR(60))"
                                    : "CREATE TABLE TB_GUID_ITEM (ID VARCHAR(38) NOT NULL PRIMARY KEY, "
                                      "NOME VARCHAR(60), CONSTRAINT UK_GUID_ITEM_NOME UNIQUE (NOME) "
                                      "DEFERRABLE INITIALLY DEFERRED)");
    }

    bool Firebird() const { return GetParam().Firebird; }
    std::shared_ptr<Platform::Db::IDBConnection> Connect() const {
        return Firebird() ? FFirebird->Connect() : FPostgres->Connect();
    }
    static void Exec(Platform::Db::IDBConnection& c, const std::string& sql) {
        c.CreateQuery()->ExecSQL(sql);
    }
    int Stored() const {
        auto connection = Connect();
        auto q = connection->CreateQuery();
        q->SetSQLText("SELECT COUNT(*) AS N FROM TB_GUID_ITEM");
        q->Open();
        return q->FieldByName("N").AsInteger();
    }
    static std::shared_ptr<TGuidItem> Item(const std::string& AId, const std::string& ANome) {
        auto item = std::make_shared<TGuidItem>();
        item->FId = AId;
        item->FNome = ANome;
        return item;
    }
    // Writes rows that the commit will refuse: on Firebird any row, the session being cut after the flush; on
    // PostgreSQL two rows of one name.
    void WriteDoomed(TGenericDAO<TGuidItem>& ADAO) {
        ADAO.Save(Item("{1}", "mesmo"));
        if (!Firebird())
            ADAO.Save(Item("{2}", "mesmo"));
        ADAO.Flush();
        if (Firebird())
            Exec(*Connect(), "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
    }
    TDatabaseErrorKind Expected() const {
        return Firebird() ? TDatabaseErrorKind::ConnectionLost : TDatabaseErrorKind::UniqueViolation;
    }
    // The database error the work raised; a failure when it raised another or none.
    static EDatabaseError Raised(const std::function<void()>& AWork) {
        try {
            AWork();
        } catch (const EDatabaseError& e) {
            return e;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not the database's error: " << e.what();
            return EDatabaseError("other");
        }
        ADD_FAILURE() << "no error";
        return EDatabaseError("none");
    }
    // After the failure the same DAO (and its connection) saves and commits again.
    void SavesAgain(TGenericDAO<TGuidItem>& ADAO) {
        ADAO.Manager().Clear();
        TTransactionGuard transaction(ADAO);
        ADAO.Save(Item("{3}", "depois"));
        ADAO.Flush();
        transaction.Commit();
        EXPECT_EQ(Stored(), 1);
    }

    std::unique_ptr<TTempFirebirdDatabase> FFirebird;
    std::unique_ptr<TTempPostgresDatabase> FPostgres;
};

} // namespace

TEST_P(FailedCommit, TheHandlersRollbackKeepsTheDatabasesErrorAndTheStackBalanced) {
    TGenericDAO<TGuidItem> dao(true, Connect());
    const auto e = Raised([&] {
        dao.StartTransaction();
        try {
            WriteDoomed(dao);
            dao.Commit();
        } catch (...) {
            dao.Rollback();
            throw;
        }
    });
    EXPECT_EQ(e.Kind(), Expected()) << e.what();
    EXPECT_EQ(Stored(), 0);
    // The failed level went with the rollback: nothing is left on the stack.
    EXPECT_THROW(dao.Rollback(), Vantrel::Core::ERollbackWithoutStartTransaction);
    SavesAgain(dao);
}

TEST_P(FailedCommit, TheGuardEndsAFailedCommitWithTheDatabasesError) {
    TGenericDAO<TGuidItem> dao(true, Connect());
    const auto e = Raised([&] {
        TTransactionGuard transaction(dao);
        WriteDoomed(dao);
        transaction.Commit();
    });
    EXPECT_EQ(e.Kind(), Expected()) << e.what();
    EXPECT_EQ(Stored(), 0);
    EXPECT_THROW(dao.Rollback(), Vantrel::Core::ERollbackWithoutStartTransaction);
    SavesAgain(dao);
}

TEST_P(FailedCommit, TheGuardCommitsOnRequestAndRollsBackOtherwise) {
    enum class TEnd { Commit, Unwind, Leave, HandlerRollback };
    struct RCase {
        TEnd End;
        int Stored;
    };
    int n = 0;
    for (const auto& c : std::vector<RCase>{
             {TEnd::Commit, 1}, {TEnd::Unwind, 0}, {TEnd::Leave, 0}, {TEnd::HandlerRollback, 0}}) {
        Exec(*Connect(), "DELETE FROM TB_GUID_ITEM");
        TGenericDAO<TGuidItem> dao(true, Connect());
        try {
            TTransactionGuard transaction(dao);
            dao.Save(Item("{" + std::to_string(++n) + "}", "um"));
            dao.Flush();
            switch (c.End) {
            case TEnd::Commit:
                transaction.Commit();
                // A second commit of the same guard is refused: its transaction is over.
                EXPECT_THROW(transaction.Commit(), Vantrel::Core::ECommitWithoutStartTransaction);
                break;
            case TEnd::Unwind:
                throw std::runtime_error("falhou");
            case TEnd::Leave:
                break;
            case TEnd::HandlerRollback:
                transaction.Rollback();
                transaction.Rollback();
                break;
            }
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(Stored(), c.Stored) << static_cast<int>(c.End);
        EXPECT_THROW(dao.Rollback(), Vantrel::Core::ERollbackWithoutStartTransaction);
    }
}

// Inside an outer transaction the guard's level reaches the database only with the outer one.
TEST_P(FailedCommit, AGuardInsideAnOpenTransactionIsOneLevelOfTheStack) {
    TGenericDAO<TGuidItem> dao(true, Connect());
    dao.StartTransaction();
    {
        TTransactionGuard inner(dao);
        dao.Save(Item("{1}", "um"));
        dao.Flush();
        inner.Commit();
    }
    EXPECT_EQ(Stored(), 0);
    dao.Commit();
    EXPECT_EQ(Stored(), 1);
}

INSTANTIATE_TEST_SUITE_P(BothServers, FailedCommit,
                         ::testing::Values(RServer{"Firebird", true}, RServer{"PostgreSQL", false}),
                         [](const auto& info) { return info.param.Name; });
