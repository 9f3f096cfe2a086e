// The connection settings file "config.ini" as a hand-edited or damaged file: read at construction, with its
// scrambled section, keys and values. A broken value ends in EEncryptionException (a scrambled text that is
// not hexadecimal) or EConvertError (a port that is not a number). The scrambler's Decode gets the bytes
// alone too.
#include <fstream>
#include "FuzzSupport.h"
#include "Platform.Rtl.Exceptions.h"
#include "UArquivoINI.h"
#include "Vantrel.Utils.Encryption.h"

using Vantrel::Core::EEncryptionException;
using Vantrel::Core::TEncryptionUtils;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = ZuvFuzz::Text(data, size);
    try {
        const std::string plain = TEncryptionUtils::Decode(text);
        (void)TEncryptionUtils::Encode(plain);
    } catch (const EEncryptionException&) {
    }

    const auto file = ZuvFuzz::ScratchFolder() / "config.ini";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    try {
        Zuv::App::TArquivoINI config(file.string());
        (void)config.HostName;
        (void)config.Port;
    } catch (const EEncryptionException&) {
    } catch (const Platform::Rtl::EConvertError&) {
    }
    return 0;
}
