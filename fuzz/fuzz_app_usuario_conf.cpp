// The stored per-user configuration read back: any text gives a document (never an exception), and a document
// written and read again keeps its values and its text.
#include <cstdlib>
#include "FuzzSupport.h"
#include "UUsuarioConf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto documento = Zuv::App::TUsuarioConfJson::FromJson(ZuvFuzz::Text(data, size));
    const std::string escrito = documento->ToJson();
    const auto relido = Zuv::App::TUsuarioConfJson::FromJson(escrito);
    if (relido->ToJson() != escrito)
        std::abort(); // what we wrote does not read back the same
    const auto& a = documento->Dirf;
    const auto& b = relido->Dirf;
    if (a.AnoReferencia != b.AnoReferencia || a.ResponsavelCPF != b.ResponsavelCPF)
        std::abort();
    return 0;
}
