// Schema version 21: the permission to print the calculation record of an assessment.
#include "Zuv.Migrations.Steps17To36.h"

namespace Zuv::Migrations {

using namespace Steps17To36;

void TMigration_21::Up() {
    GrantByFlag(*this, 21, {{"LAN_IPTU_LANC_IMP_MEMO", false}});
}

} // namespace Zuv::Migrations
