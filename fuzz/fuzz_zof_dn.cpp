// Distinguished names as certificates and users write them ("CN=Nome, O=Prefeitura", "/C=BR/O=..."): the
// tokenizer answers pairs or EConvertError, and the name object keeps the pairs read before a bad character.
#include "FuzzSupport.h"
#include "Platform.Rtl.Exceptions.h"
#include "Zof2.Crypto.Base.h"

using namespace Zof;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = ZuvFuzz::Text(data, size);
    try {
        TDNTokenizer tokenizer(text);
        std::size_t last = 0;
        while (tokenizer.NextToken() != TDNTokenType::Eof) {
            (void)tokenizer.PairKey();
            (void)tokenizer.PairValue();
            // Every token moves on, so the loop ends.
            if (tokenizer.LastPos() > text.size() + 1)
                __builtin_trap();
            last = tokenizer.LastPos();
        }
        (void)last;
    } catch (const Platform::Rtl::EConvertError&) {
    }
    TX501RDN name(text);
    try {
        (void)name.GetValues();
    } catch (const Platform::Rtl::EConvertError&) {
    }
    try {
        (void)name.GetName();
        for (const char* attribute : {"CN", "O", "OU", "C", "S", "L", "E"})
            (void)name.GetAttribute(attribute);
    } catch (const Platform::Rtl::EConvertError&) {
    }
    return 0;
}
