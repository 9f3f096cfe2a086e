// The framework's exception tree: who catches what, and the data of a refused delete.
#include <gtest/gtest.h>

#include "Vantrel.Core.PersistenceExceptions.h"
#include "Vantrel.Utils.Encryption.h"

using namespace Vantrel::Core;

namespace {

// Throws TRaised anew for each of the three bases, because one try with several handlers would
// stop at the first match. Two flags can then be true at once: ESqlDialectNotSupported must set
// both core and persistence. The catch-all after each handler swallows a type outside that branch,
// so its flag stays false.
template <class TRaised> void ExpectCaughtAs(bool byCore, bool byPersistence, bool byBusiness) {
    const auto raise = [] { throw TRaised("m"); };
    bool core = false, persistence = false, business = false;
    try {
        raise();
    } catch (const EVantrelCoreException&) {
        core = true;
    } catch (...) {
    }
    try {
        raise();
    } catch (const EVantrelPersistenceException&) {
        persistence = true;
    } catch (...) {
    }
    try {
        raise();
    } catch (const EBusinessException&) {
        business = true;
    } catch (...) {
    }
    // The template's instantiations share these lines, so a second TRaised is built just to print
    // which type failed.
    EXPECT_EQ(core, byCore) << TRaised("m").ClassName();
    EXPECT_EQ(persistence, byPersistence) << TRaised("m").ClassName();
    EXPECT_EQ(business, byBusiness) << TRaised("m").ClassName();
    // Holds whatever the flags say: EEncryptionException sits in none of the three branches and
    // still has to derive from the root exception.
    EXPECT_THROW(raise(), Platform::Rtl::Exception);
}

// A type declared outside the framework with EBusinessException as its base, to show that new
// descendants are caught by that branch.
ZUV_DECLARE_EXCEPTION(EDesktopError, EBusinessException)

} // namespace

TEST(Exceptions, HandlersCatchByTheirBranchOfTheTree) {
    ExpectCaughtAs<EVantrelCoreException>(true, false, false);
    ExpectCaughtAs<EVantrelPersistenceException>(true, true, false);
    ExpectCaughtAs<ESqlDialectNotSupported>(true, true, false);
    ExpectCaughtAs<EDBConnectionIsNull>(true, true, false);
    ExpectCaughtAs<ECommitWithoutStartTransaction>(true, true, false);
    ExpectCaughtAs<ERollbackWithoutStartTransaction>(true, true, false);
    ExpectCaughtAs<EBusinessException>(false, false, true);
    ExpectCaughtAs<EDesktopError>(false, false, true);
    ExpectCaughtAs<EEncryptionException>(false, false, false);
}

TEST(Exceptions, ClassNamesAndMessages) {
    EXPECT_STREQ(ESqlDialectNotSupported(SqlDialectNotSupportedMessage("Oracle")).what(),
                 "Sql Dialect \"Oracle\" not supported");
    EXPECT_STREQ(ECommitWithoutStartTransaction(SCommitWithoutStartTransaction).ClassName(),
                 "ECommitWithoutStartTransaction");
    EXPECT_STREQ(EDBConnectionIsNull(SDBConnectionIsNull).what(), "IDBConnection is null");
}

TEST(Exceptions, RestrictionInDeleteCarriesTableKeyAndDependents) {
    auto dependents =
        std::make_shared<std::vector<RNumberOfDependenteRecords>>(std::vector<RNumberOfDependenteRecords>{
            {{"TB_DAM", "ID_CONTRIBUINTE"}, 3}, {{"TB_IMOVEL", "ID_DONO"}, 1}});
    try {
        throw ERestrictionInDeleteOperation("TB_CONTRIBUINTE", Platform::Rtl::TValue(42), dependents,
                                            "Registro em uso.");
    } catch (const EVantrelPersistenceException& e) {
        // The handler takes the base by reference, so the thrown object keeps its full type. A
        // sliced or different object would make this cast throw std::bad_cast and fail the test.
        const auto& refused = dynamic_cast<const ERestrictionInDeleteOperation&>(e);
        EXPECT_STREQ(refused.what(), "Registro em uso.");
        EXPECT_STREQ(refused.ClassName(), "ERestrictionInDeleteOperation");
        EXPECT_EQ(refused.Table(), "TB_CONTRIBUINTE");
        EXPECT_EQ(refused.Id(), Platform::Rtl::TValue(42));
        // ASSERT rather than EXPECT, since the lines below index the list.
        ASSERT_EQ(refused.NumberOfDependenteRecords()->size(), 2u);
        EXPECT_EQ((*refused.NumberOfDependenteRecords())[0].DetailTable.Table, "TB_DAM");
        EXPECT_EQ((*refused.NumberOfDependenteRecords())[0].RecordCount, 3);
    }
}
