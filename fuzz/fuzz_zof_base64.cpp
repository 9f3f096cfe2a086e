// Base64 text and gzip data from other systems: Base64Decode answers the bytes or EConvertError (once and
// recursively), what IsBase64 accepts decodes without error, and GZipDecompress answers the data or
// EZDecompressionError.
#include "FuzzSupport.h"
#include "Platform.Rtl.Exceptions.h"
#include "Zof2.Utils.h"

using namespace Zof;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = ZuvFuzz::Text(data, size);
    const TBytes bytes(data, data + size);
    for (bool recursive : {false, true}) {
        try {
            (void)TZofUtils::Base64Decode(text, recursive);
        } catch (const Platform::Rtl::EConvertError&) {
        }
    }
    if (IsBase64(bytes))
        (void)TZofUtils::Base64Decode(text); // no error for what IsBase64 accepts
    // Only data with the gzip magic: anything else fails on the first header byte, after the reader has set
    // up its megabyte of output buffer, which would make most runs of this target slow for nothing.
    if (size < 2 || data[0] != 0x1F || data[1] != 0x8B)
        return 0;
    try {
        (void)TZofUtils::GZipDecompress(bytes);
    } catch (const EZDecompressionError&) {
    }
    return 0;
}
