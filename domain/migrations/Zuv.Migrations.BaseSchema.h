// The base script of version 0: the tables that exist before the first migration step, with the minimal rows
// a new installation starts from (data/base-schema-v0.sql, embedded at build time).
#pragma once
#include <memory>
#include <string_view>

namespace Platform::Db {
class IDBConnection;
}

namespace Zuv::Migrations {

// The script's text, UTF-8; commands end with ";".
std::string_view BaseSchemaScript();

// Runs the base script on an empty WIN1252 database, one command committed at a time. Raises
// Platform::Rtl::Exception with the failing command's error when any command fails; the version table is not
// made here (the migration engine makes it with version 0).
void CreateBaseSchema(const std::shared_ptr<Platform::Db::IDBConnection>& AConnection);

} // namespace Zuv::Migrations
