// One column definition of the schema model and its factory functions.
#pragma once
#include <string>
#include "Migration.Define.h"
#include "Platform.Rtl.Variant.h"

namespace Vantrel::Migration {

// A plain value: every property is fixed at construction.
class TColumn {
public:
    // Length and Precision -1 (none), nullable, not auto-increment, no default.
    TColumn(std::string AColumnName, TDefine::DataTypes AColumnType);
    TColumn(std::string AColumnName, TDefine::DataTypes AColumnType, int ALength, int APrecision,
            bool ANullable, bool AAutoIncrement, Platform::Rtl::TValue ADefaultValue);

    const std::string& ColumnName() const { return FColumnName; }
    TDefine::DataTypes ColumnType() const { return FColumnType; }
    int Length() const { return FLength; }
    // For numeric types the number of decimals.
    int Precision() const { return FPrecision; }
    bool Nullable() const { return FNullable; }
    bool AutoIncrement() const { return FAutoIncrement; }
    bool Unicode() const { return FUnicode; }
    const Platform::Rtl::TValue& DefaultValue() const { return FDefaultValue; }

private:
    std::string FColumnName;
    TDefine::DataTypes FColumnType;
    int FLength = -1;
    int FPrecision = -1;
    bool FNullable = true;
    bool FAutoIncrement = false;
    bool FUnicode = false;
    Platform::Rtl::TValue FDefaultValue;
};

// An integer after the type is a length (then a precision), a boolean the nullable flag.
TColumn NewColumn(const std::string& name, TDefine::DataTypes dataType);
TColumn NewColumn(const std::string& name, TDefine::DataTypes dataType, int length);
TColumn NewColumn(const std::string& name, TDefine::DataTypes dataType, int length, int precision);
TColumn NewColumn(const std::string& name, TDefine::DataTypes dataType, int length, int precision,
                  bool nullable);
TColumn NewColumn(const std::string& name, TDefine::DataTypes dataType, bool nullable);
TColumn NewColumn(const std::string& name, TDefine::DataTypes dataType, int length, bool nullable);

} // namespace Vantrel::Migration
