// The bootstrap scripts the host runs on each database before any module is built: what no module's mapping
// creates (schemas, the tenant settings table, the central log table and its sequence, extensions). Each is
// safe to run again.
#pragma once
#include <memory>
#include <string_view>
#include "Platform.Db.Connection.h"

namespace Suite::Host {

enum class TDatabaseKind { Acesso, Log, Empresa, Contabilidade };

// The script text of the kind, as shipped.
std::string_view BootstrapScriptText(TDatabaseKind AKind);

// Runs the kind's script statement by statement in one transaction: all or nothing.
void RunBootstrapScript(Platform::Db::IDBConnection& AConnection, TDatabaseKind AKind);

// Adds the reference from the tenant settings to their tenant company once the access module has made the
// company table; does nothing before that or when the reference exists.
void LinkTenantSettings(Platform::Db::IDBConnection& AConnection);

} // namespace Suite::Host
