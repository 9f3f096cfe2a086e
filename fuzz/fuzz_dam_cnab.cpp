// Bank return files (CNAB 150, 240 and 400 of banks 001 and 237) through the remittance driver, as read from
// a file. A broken file ends in false or Platform::Rtl::Exception.
#include <fstream>
#include "FuzzSupport.h"
#include "Platform.Rtl.Exceptions.h"
#include "RLBoleto.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = ZuvFuzz::ScratchFolder() / "retorno.ret";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Zuv::Dam::TRLBRemessa retorno;
    retorno.NomeArquivo = file.string();
    try {
        if (retorno.LerRetorno()) {
            for (int i = 0; i < retorno.Titulos.Count(); ++i) {
                const auto& titulo = retorno.Titulos[i];
                (void)titulo.ValorPago.ToString();
                (void)titulo.DataOcorrencia.Value();
            }
        }
    } catch (const Platform::Rtl::Exception&) {
    }
    return 0;
}
