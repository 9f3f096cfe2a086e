// An Excel 97-2003 workbook (.xls) as a user picks it for the activity-code import: any bytes end in the
// first sheet's values or in EPlanilhaInvalida, and every row is no wider than the cells it holds.
#include <cstdlib>
#include <fstream>
#include "FuzzSupport.h"
#include "UPlanilhaXls.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The library reads files only.
    const std::string path = (ZuvFuzz::ScratchFolder() / "planilha.xls").string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        for (const auto& row : Zuv::App::TPlanilhaXls::PrimeiraPlanilha(path))
            if (!row.empty() && row.back().empty())
                std::abort();
    } catch (const Zuv::App::EPlanilhaInvalida&) {
    }
    return 0;
}
