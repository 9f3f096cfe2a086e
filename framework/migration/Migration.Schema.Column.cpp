// One column definition of the schema model and its factory functions.
#include "Migration.Schema.Column.h"
#include <utility>

namespace Vantrel::Migration {

// Builds column definitions. The short constructor relies on the member initialisers in the
// header, while the factory overloads spell out the same defaults and pass through the full
// constructor. No path here sets the Unicode flag, so it stays false, and the factories leave
// auto-increment off and the default value empty.
TColumn::TColumn(std::string AColumnName, TDefine::DataTypes AColumnType)
    : FColumnName(std::move(AColumnName)), FColumnType(AColumnType) {}

TColumn::TColumn(std::string AColumnName, TDefine::DataTypes AColumnType, int ALength, int APrecision,
                 bool ANullable, bool AAutoIncrement, Platform::Rtl::TValue ADefaultValue)
    : FColumnName(std::move(AColumnName)), FColumnType(AColumnType), FLength(ALength), FPrecision(APrecision),
      FNullable(ANullable), FAutoIncrement(AAutoIncrement), FDefaultValue(std::move(ADefaultValue)) {}

TColumn NewColumn(const std::string& name, TDefine::DataTypes dataType) {
    return TColumn(name, dataType, -1, -1, true, false, {});
}

TColumn NewColumn(const std::string& name, TDefine::DataTypes dataType, int length) {
    return TColumn(name, dataType, length, -1, true, false, {});
}

TColumn NewColumn(const std::string& name, TDefine::DataTypes dataType, int length, int precision) {
    return TColumn(name, dataType, length, precision, true, false, {});
}

TColumn NewColumn(const std::string& name, TDefine::DataTypes dataType, int length, int precision,
                  bool nullable) {
    return TColumn(name, dataType, length, precision, nullable, false, {});
}

// A bool argument matches this overload exactly, so a third argument of true means nullable, while
// 1 means a length of 1.
TColumn NewColumn(const std::string& name, TDefine::DataTypes dataType, bool nullable) {
    return TColumn(name, dataType, -1, -1, nullable, false, {});
}

// The type of the fourth argument decides: 10, 2 gives length 10 and precision 2, whereas 10,
// false gives length 10, no precision and a column that is not nullable.
TColumn NewColumn(const std::string& name, TDefine::DataTypes dataType, int length, bool nullable) {
    return TColumn(name, dataType, length, -1, nullable, false, {});
}

} // namespace Vantrel::Migration
