// The migration configuration: the database kind and the names of the version table.
#pragma once
#include <string>
#include "Migration.Define.h"

namespace Vantrel::Migration {

// Holds the database kind, which is set only at construction, and the names of the version table
// and its two columns. The names start with usable defaults, and one setter replaces all three
// together.
class TConfigure {
public:
    explicit TConfigure(TDefine::Databases ADriver);

    TDefine::Databases Driver() const { return FDriver; }
    const std::string& VersionTable() const { return FVersionTable; }
    const std::string& VersionField() const { return FVersionField; }
    const std::string& UpdatingField() const { return FUpdatingField; }

    // Stores the names exactly as given, so an empty argument replaces a default as well.
    void setVersionInformation(const std::string& AVersionTable, const std::string& AVersionField,
                               const std::string& AUpdatingField);

private:
    TDefine::Databases FDriver;
    std::string FVersionTable = "VERSION";
    std::string FVersionField = "CURRENT_VERSION";
    std::string FUpdatingField = "IS_UPDATING";
};

} // namespace Vantrel::Migration
