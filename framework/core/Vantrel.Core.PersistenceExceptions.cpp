// The persistence errors that carry data of their own.
#include "Vantrel.Core.PersistenceExceptions.h"

namespace Vantrel::Core {

// Builds the refused-delete error, which takes over its table, id and shared list of referring
// rows by move, and the text that quotes the name of a dialect without support.
ERestrictionInDeleteOperation::ERestrictionInDeleteOperation(
    std::string ATable, Platform::Rtl::TValue AId, TNumberOfDependenteRecordsList ANumberOfDependenteRecords,
    const std::string& Msg)
    : EVantrelPersistenceException(Msg), FTable(std::move(ATable)), FId(std::move(AId)),
      FNumberOfDependenteRecords(std::move(ANumberOfDependenteRecords)) {}

std::string SqlDialectNotSupportedMessage(const std::string& ADialect) {
    return "Sql Dialect \"" + ADialect + "\" not supported";
}

} // namespace Vantrel::Core
