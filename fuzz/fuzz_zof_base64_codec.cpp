// The system's one Base64 codec under every set of rules: the checker and the reader agree, a refused text
// leaves no bytes, what is read writes back to a text of the same length that reads to the same bytes, and
// every rule set that adds a freedom (either padding, skipped blanks) accepts what the stricter one accepts.
#include <cstdlib>
#include "FuzzSupport.h"
#include "Zof2.Base64.h"

using namespace Zof;

namespace {

bool IsBlank(char c) {
    return c == '\r' || c == '\n' || c == ' ' || c == '\t';
}

bool Accepts(const std::string& AText, const RBase64Rules& ARules, std::string& ABytes) {
    ABytes = "left over";
    const bool read = TBase64::TryDecode(AText, ABytes, ARules);
    if (read != TBase64::IsValid(AText, ARules) || (!read && !ABytes.empty()))
        std::abort(); // the checker and the reader disagree, or a refusal left bytes
    return read;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = ZuvFuzz::Text(data, size);
    std::string compact;
    for (const char c : text)
        if (!IsBlank(c))
            compact += c;
    for (const TBase64Alphabet alphabet : {TBase64Alphabet::Standard, TBase64Alphabet::Url}) {
        for (const auto padding :
             {TBase64Padding::Required, TBase64Padding::Absent, TBase64Padding::Either}) {
            for (const bool blanks : {false, true}) {
                const RBase64Rules rules{alphabet, padding, blanks};
                std::string bytes;
                if (!Accepts(text, rules, bytes))
                    continue;
                const std::string& read = blanks ? compact : text;
                const bool padded =
                    padding == TBase64Padding::Required ||
                    (padding == TBase64Padding::Either && read.find('=') != std::string::npos);
                const std::string written = TBase64::Encode(bytes, alphabet, padded);
                std::string again;
                if (written.size() != read.size() || !Accepts(written, rules, again) || again != bytes)
                    std::abort(); // what was read does not write back
                std::string looser;
                if (!Accepts(text, {alphabet, TBase64Padding::Either, blanks}, looser) || looser != bytes ||
                    !Accepts(text, {alphabet, padding, true}, looser) || looser != bytes)
                    std::abort(); // a looser rule set refused or read otherwise what a stricter one read
            }
        }
    }
    return 0;
}
