// The report engine's template files: any text ends in a template or the engine's "Modelo de relatório
// inválido" error, and a template that was read writes a text that reads back into a template writing the
// same text.
#include <cstdlib>
#include "FuzzSupport.h"
#include "Platform.Report.TemplateFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Platform::Report;
    std::unique_ptr<TReport> report;
    try {
        report = ReadTemplate(ZuvFuzz::Text(data, size), "fuzz.zrt");
    } catch (const EReportError&) {
        return 0;
    }
    const std::string written = WriteTemplate(*report);
    std::unique_ptr<TReport> again;
    try {
        again = ReadTemplate(written);
    } catch (const EReportError&) {
        std::abort();
    }
    if (WriteTemplate(*again) != written)
        std::abort();
    return 0;
}
