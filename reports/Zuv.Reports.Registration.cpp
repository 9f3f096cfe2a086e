// The report module's registration.
#include "Zuv.Reports.Registration.h"

#include <mutex>

namespace Zuv::Reports {

void RegisterReportsClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The listings and documents register their templates here as they come.
    });
}

}
