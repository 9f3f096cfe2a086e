// Publishing the set of an entity that has no contract must not compile: the tenant settings are never
// published, so their served traits stop the build. ctest builds this file and expects the refusal.
#include "Server.Instances.Traits.h"

const char* ServedSetWithoutContract() {
    return Suite::Instances::TServedSetTraits<Suite::Acesso::TEmpresaLicenciadaConfig>::QualifiedContract;
}
