// The migration configuration: the database kind and the names of the version table.
#include "Migration.Configure.h"

namespace Vantrel::Migration {

TConfigure::TConfigure(TDefine::Databases ADriver) : FDriver(ADriver) {}

void TConfigure::setVersionInformation(const std::string& AVersionTable, const std::string& AVersionField,
                                       const std::string& AUpdatingField) {
    FVersionTable = AVersionTable;
    FVersionField = AVersionField;
    FUpdatingField = AUpdatingField;
}

} // namespace Vantrel::Migration
