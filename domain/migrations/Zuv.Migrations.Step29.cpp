// Schema version 29: the permissions of the due-date change and of the ITBI and occupancy-certificate
// reports.
#include "Zuv.Migrations.Steps17To36.h"

namespace Zuv::Migrations {

using namespace Steps17To36;

void TMigration_29::Up() {
    GrantByFlag(*this, 29,
                {{"LAN_DAM_VENC", false},
                 {"REL_ITBI", false},
                 {"REL_ITBI_EMI", true},
                 {"REL_ITBI_CAN", true},
                 {"REL_HABITE", true},
                 {"REL_HABITE_EMI", true},
                 {"REL_HABITE_CAN", true}});
}

} // namespace Zuv::Migrations
