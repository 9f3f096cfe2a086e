// The migration configuration: the database kind and the names of the version table.
#include "Migration.Configure.h"

namespace Vantrel::Migration {

TConfigure::TConfigure(TDefine::Databases ADriver) : FDriver(ADriver) {}

void TConfigure::setVersionInformation(const std::string& _VersionTable, const std::string& _VersionField,
                                       const std::string& _UpdatingField) {
    FVersionTable = _VersionTable;
    FVersionField = _VersionField;
    FUpdatingField = _UpdatingField;
}

} // namespace Vantrel::Migration
