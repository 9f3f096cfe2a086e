// A workbook as a user picks it for the activity-code import: any bytes end in the first sheet's values or in
// EPlanilhaInvalida.
#include "FuzzSupport.h"
#include "UPlanilhaXlsx.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        (void)Zuv::App::TPlanilhaXlsx::PrimeiraPlanilhaDeBytes(
            std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const Zuv::App::EPlanilhaInvalida&) {
    }
    return 0;
}
