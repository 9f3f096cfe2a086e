// How many data-access objects the process has begun to build without arguments: the path of every data
// service that makes its own DAO (the running job's, the request's or a manager of its own). A refused
// entity-set call builds no data service and no DAO; tests prove it with this count.
#pragma once
#include <cstdint>

namespace Vantrel::Persistence {

std::uint64_t ContextDAOsBuilt();

}
