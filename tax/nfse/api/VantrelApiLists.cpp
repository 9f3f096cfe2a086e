// The index check of the lists under the NFS-e web API records.
#include "VantrelApiLists.h"

#include "OpenApiJson.h"

namespace Zuv::Nfse::Api {

void CheckListIndex(int AIndex, std::size_t ACount) {
    if (AIndex < 0 || static_cast<std::size_t>(AIndex) >= ACount)
        throw EArgumentOutOfRangeException("Argument out of range");
}

} // namespace Zuv::Nfse::Api
