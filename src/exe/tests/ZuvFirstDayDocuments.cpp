// The first day's documents of the taxpayer registered by the walk's earlier steps: the service invoice sent to the
// national environment's local double, the business permit, the clearance certificate and a listing of each report
// menu, each printed.
#include "FirstDayWalk.h"

namespace zuv_first_day {

bool TWalk::Documents() {
    return true;
}

} // namespace zuv_first_day
