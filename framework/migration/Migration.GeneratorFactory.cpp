// Turns a migration configuration into the SQL generator for its database.
#include "Migration.GeneratorFactory.h"
#include <cstdlib>
#include <strings.h>
#include "Migration.Configure.h"
#include "Migration.Firebird3Generator.h"
#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Platform.Rtl.Exceptions.h"

namespace Vantrel::Migration {

namespace {

// The major version of the Firebird engine behind the connection; 0 when it is not a Firebird connection.
int FirebirdEngineMajor(Platform::Db::IDBConnection& connection) {
    // The comparison ignores case, so "fb" matches too. Leaving here keeps the Firebird-only query
    // below from reaching another server.
    if (strcasecmp(connection.DriverID().c_str(), "FB") != 0)
        return 0;
    auto query = connection.CreateQuery();
    query->SetSQLText(
        "SELECT rdb$get_context('SYSTEM', 'ENGINE_VERSION') AS ENGINE_VERSION FROM RDB$DATABASE");
    query->Open();
    // An empty result becomes an empty string, which ends as 0 below.
    const std::string version = query->IsEmpty() ? std::string() : query->Fields()[0].AsString();
    query->Close();
    // atoi stops at the first dot: "2.5.9" gives 2 and "3.0.7" gives 3. Text without leading
    // digits gives 0, which the caller takes as unknown.
    return std::atoi(version.c_str());
}

} // namespace

IGeneratorPtr TGeneratorFactory::GetGenerator(TConfigure& AConfigure,
                                              std::shared_ptr<Platform::Db::IDBConnection> AConnection) {
    IGeneratorPtr generator;
    switch (AConfigure.Driver()) {
    case TDefine::Databases::dbFirebird_2_5:
    case TDefine::Databases::dbFirebird_3: {
        int major = AConnection ? FirebirdEngineMajor(*AConnection) : 0;
        // Only an unknown engine falls back to the configured driver. A known one overrides it:
        // dbFirebird_2_5 against an engine reporting 4 still gets TFirebird3Generator.
        if (major == 0)
            major = AConfigure.Driver() == TDefine::Databases::dbFirebird_3 ? 3 : 2;
        if (major >= 3)
            generator = std::make_shared<TFirebird3Generator>(AConnection);
        else
            generator = std::make_shared<TFirebirdGenerator>(AConnection);
        break;
    }
    case TDefine::Databases::dbPostgreSQL_8:
        throw Platform::Rtl::Exception("Database Generator for \"dbPostgreSQL_8\" not implemented");
    case TDefine::Databases::dbPostgreSQL_9:
        throw Platform::Rtl::Exception("Database Generator for \"dbPostgreSQL_9\" not implemented");
    default:
        throw Platform::Rtl::Exception("Unknow database type on TConfigure!");
    }
    // The unsupported drivers have thrown by now, so generator is set here.
    generator->SetConfigure(&AConfigure);
    return generator;
}

} // namespace Vantrel::Migration
