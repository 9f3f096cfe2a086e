// One column definition of the schema model and its factory functions.
#include "Migration.Schema.Column.h"
#include <utility>

namespace Vantrel::Migration {

TColumn::TColumn(std::string _ColumnName, TDefine::DataTypes _ColumnType)
    : FColumnName(std::move(_ColumnName)), FColumnType(_ColumnType) {}

TColumn::TColumn(std::string _ColumnName, TDefine::DataTypes _ColumnType, int _Length, int _Precision,
                 bool ANullable, bool _AutoIncrement, Platform::Rtl::TValue _DefaultValue)
    : FColumnName(std::move(_ColumnName)), FColumnType(_ColumnType), FLength(_Length), FPrecision(_Precision),
      FNullable(ANullable), FAutoIncrement(_AutoIncrement), FDefaultValue(std::move(_DefaultValue)) {}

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

TColumn NewColumn(const std::string& name, TDefine::DataTypes dataType, bool nullable) {
    return TColumn(name, dataType, -1, -1, nullable, false, {});
}

TColumn NewColumn(const std::string& name, TDefine::DataTypes dataType, int length, bool nullable) {
    return TColumn(name, dataType, length, -1, nullable, false, {});
}

} // namespace Vantrel::Migration
