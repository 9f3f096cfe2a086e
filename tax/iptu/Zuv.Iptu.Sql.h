// The module's own statements on a connection: one query per call, every value bound by :NAME.
#pragma once
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "Platform.Db.Connection.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Variant.h"

namespace Zuv::Iptu::Sql {

using TParametros = std::vector<std::pair<std::string, Platform::Rtl::TValue>>;

// The first column of the first row; null without rows.
Platform::Rtl::TValue Valor(Platform::Db::IDBConnection& AConnection, const std::string& ASql,
                            const TParametros& AParams = {});
// The first column as an integer, 0 for no row or null.
int Inteiro(Platform::Db::IDBConnection& AConnection, const std::string& ASql,
            const TParametros& AParams = {});
// The first column of every row.
std::vector<Platform::Rtl::TValue> Coluna(Platform::Db::IDBConnection& AConnection, const std::string& ASql,
                                          const TParametros& AParams = {});
// Runs the statement; the rows it changed.
std::int64_t Executar(Platform::Db::IDBConnection& AConnection, const std::string& ASql,
                      const TParametros& AParams = {});
// The database server's current date and time, and date.
Platform::Rtl::TDateTime DataHoraServidor(const std::shared_ptr<Platform::Db::IDBConnection>& AConnection);
Platform::Rtl::TDateTime DataServidor(const std::shared_ptr<Platform::Db::IDBConnection>& AConnection);
// "dd/mm/yyyy", as the messages show dates.
std::string DataBR(Platform::Rtl::TDateTime AData);

} // namespace Zuv::Iptu::Sql
