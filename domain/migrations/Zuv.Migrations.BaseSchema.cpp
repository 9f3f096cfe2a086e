// The base script of version 0, embedded at build time: the tables before the first step and their rows.
#include "Zuv.Migrations.BaseSchema.h"

#include <string>
#include "Platform.Db.Script.h"
#include "Platform.Rtl.Exceptions.h"

namespace Zuv::Migrations {

void CreateBaseSchema(const std::shared_ptr<Platform::Db::IDBConnection>& AConnection) {
    Platform::Db::TDBScript script(AConnection);
    std::string firstError;
    script.SetOnError([&firstError](const std::string& command, const std::exception& error) {
        if (firstError.empty())
            firstError = std::string(error.what()) + "\n" + command;
    });
    if (script.ExecuteAll(BaseSchemaScript()) != 0)
        throw Platform::Rtl::Exception("Base script of version 0 failed: " + firstError);
}

} // namespace Zuv::Migrations
