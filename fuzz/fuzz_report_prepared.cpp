// The prepared-report files the preview opens: any text ends in a prepared report or the engine's
// "Relatório preparado inválido" error, and a report that was read writes a text that reads back into a
// report writing the same text.
#include <cstdlib>
#include "FuzzSupport.h"
#include "Platform.Report.PreparedFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Platform::Report;
    TPreparedReportPtr report;
    try {
        report = ReadPrepared(ZuvFuzz::Text(data, size), "fuzz.zpr");
    } catch (const EReportError&) {
        return 0;
    }
    const std::string written = WritePrepared(*report);
    TPreparedReportPtr again;
    try {
        again = ReadPrepared(written);
    } catch (const EReportError&) {
        std::abort();
    }
    if (WritePrepared(*again) != written)
        std::abort();
    return 0;
}
