// The persistence errors: their root and the errors of connections, transactions, dialects and refused
// deletes.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "Platform.Rtl.Variant.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.Core.PersistenceTypes.h"

namespace Vantrel::Core {

ZUV_DECLARE_EXCEPTION(EVantrelPersistenceException, EVantrelCoreException)
ZUV_DECLARE_EXCEPTION(ESqlDialectNotSupported, EVantrelPersistenceException)
ZUV_DECLARE_EXCEPTION(EDBConnectionIsNull, EVantrelPersistenceException)
ZUV_DECLARE_EXCEPTION(ECommitWithoutStartTransaction, EVantrelPersistenceException)
ZUV_DECLARE_EXCEPTION(ERollbackWithoutStartTransaction, EVantrelPersistenceException)

using TNumberOfDependenteRecordsList = std::shared_ptr<std::vector<RNumberOfDependenteRecords>>;

// A delete refused because rows of other tables still refer to the row; the desktop shows it as information.
class ERestrictionInDeleteOperation : public EVantrelPersistenceException {
public:
    ERestrictionInDeleteOperation(std::string ATable, Platform::Rtl::TValue AId,
                                  TNumberOfDependenteRecordsList ANumberOfDependenteRecords,
                                  const std::string& Msg);
    const char* ClassName() const noexcept override { return "ERestrictionInDeleteOperation"; }

    const std::string& Table() const { return FTable; }
    const Platform::Rtl::TValue& Id() const { return FId; }
    const TNumberOfDependenteRecordsList& NumberOfDependenteRecords() const {
        return FNumberOfDependenteRecords;
    }

private:
    std::string FTable;
    Platform::Rtl::TValue FId;
    TNumberOfDependenteRecordsList FNumberOfDependenteRecords;
};

// The messages of the persistence errors, for the places that raise them.
std::string SqlDialectNotSupportedMessage(const std::string& ADialect);
inline constexpr const char* SDBConnectionIsNull = "IDBConnection is null";
inline constexpr const char* SCommitWithoutStartTransaction = "Commit transaction without start transaction";
inline constexpr const char* SRollbackWithoutStartTransaction =
    "Rollback transaction without start transaction";

} // namespace Vantrel::Core
