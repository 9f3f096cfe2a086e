// Answers of the Pix service: the QR code record read from the JSON body, and the copy-and-paste payload
// check that runs on its qr_code (and on the raw bytes) before anything is stored. A broken answer ends in
// EPixPayloadInvalido or an error text, never in a crash.
#include "FuzzSupport.h"
#include "Pix.DTO.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = ZuvFuzz::Text(data, size);
    (void)Zuv::Dam::PixPayloadErro(text);
    try {
        const auto qr = Zuv::Dam::TQRCode::FromJson(text);
        if (Zuv::Dam::PixPayloadErro(qr.QrCode).empty())
            (void)Zuv::Dam::PixCrc16(qr.QrCode);
        (void)qr.ValorPagamento.ToString();
    } catch (const Zuv::Dam::EPixPayloadInvalido&) {
    }
    return 0;
}
