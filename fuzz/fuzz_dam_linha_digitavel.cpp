// The bank slip's barcode (44 digits) turned into its typed line and its interleaved 2 of 5 picture, with
// and without the 17-digit nosso número. Each input ends with a result or the run-time library's exception.
// A typed line is 54 characters (53 without the dot of its third block) and its blocks carry the barcode.
#include <cstdlib>
#include "FuzzSupport.h"
#include "Platform.Rtl.Exceptions.h"
#include "RLBoleto.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Zuv::Dam::TRLCobCodBar codigo;
    codigo.Codigo = ZuvFuzz::Text(data, size);
    const auto imagem = codigo.Imagem();
    if (imagem.Width <= 0 || imagem.Black.size() != static_cast<std::size_t>(imagem.Width))
        std::abort();
    for (int tamanho : {0, 17}) {
        codigo.TamanhoNossoNumero = tamanho;
        std::string linha;
        try {
            linha = codigo.LinhaDigitavel();
        } catch (const Platform::Rtl::Exception&) {
            continue;
        }
        if (linha.size() != (tamanho == 17 ? 53u : 54u))
            std::abort();
        // Bank and currency come first; the general digit, the due-date factor and the value last.
        const std::string& c = codigo.Codigo;
        if (linha.compare(0, 4, c, 0, 4) != 0)
            std::abort();
        if (linha.compare(linha.size() - 14, 14, c, 5, 14) != 0)
            std::abort();
    }
    return 0;
}
