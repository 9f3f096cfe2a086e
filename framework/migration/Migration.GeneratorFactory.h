// Turns a migration configuration into the SQL generator for its database.
#pragma once
#include <memory>
#include "Migration.Generator.h"

namespace Vantrel::Migration {

class TConfigure;

class TGeneratorFactory {
public:
    TGeneratorFactory() = delete;
    // For a Firebird driver the server's engine version picks the generator (2.x: Firebird 2.5, 3 and later:
    // Firebird 3), so one program migrates either server. The generator keeps AConfigure without owning it.
    static IGeneratorPtr GetGenerator(TConfigure& AConfigure,
                                      std::shared_ptr<Platform::Db::IDBConnection> AConnection);
};

} // namespace Vantrel::Migration
