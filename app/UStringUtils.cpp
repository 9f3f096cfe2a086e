// The desktop's text helpers and the CPF and CNPJ formatters.
#include "UStringUtils.h"

#include <unicode/unorm2.h>
#include <map>
#include "Platform.Rtl.Text.h"
#include "Vantrel.Utils.h"

namespace Zuv::App {

using namespace Platform::Rtl;

// Pads, filters and reshapes UTF-8 text without keeping state between calls. Helpers that judge
// characters beyond ASCII turn the text into UTF-32 first, so that one element is one code point,
// and back at the end; padding and accent removal are handed to the common libraries. The CNPJ and
// CPF formatters share Mask, which reduces its input to digits before placing separators. BestFit
// brings text down to the characters of Windows-1252 by composing it, then trying a table, then a
// decomposition, and last a question mark.
std::string TStringUtils::lpad(std::string_view Str, int qtd, char32_t caractere) {
    return Vantrel::Core::TStringUtils::lpad(Str, qtd, caractere);
}

std::string TStringUtils::rpad(std::string_view Str, int qtd, char32_t caractere) {
    return Vantrel::Core::TStringUtils::rpad(Str, qtd, caractere);
}

// Going byte by byte is correct in UTF-8, since the bytes of a multi-byte character are all 0x80
// or above and cannot look like a digit.
std::string TStringUtils::getOnlyNumbers(std::string_view AString) {
    std::string result;
    for (char c : AString)
        if (c >= '0' && c <= '9')
            result += c;
    return result;
}

bool TStringUtils::HaveNumber(std::string_view AString) {
    return !getOnlyNumbers(AString).empty();
}

// Lowers everything first, then raises the letter at the start and after each space: "MARIA DA
// SILVA" gives "Maria Da Silva". Only the 26 ASCII letters change; accented ones keep their case.
std::string TStringUtils::PrimeiraLetraMaiuscula(std::string_view Str) {
    std::u32string text = Utf8ToUtf32(Trim(Str));
    for (char32_t& c : text)
        if (c >= U'A' && c <= U'Z')
            c = c - U'A' + U'a';
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool start = i == 0 || (text[i - 1] == U' ' && i - 1 != text.size() - 1);
        if (start && text[i] >= U'a' && text[i] <= U'z')
            text[i] = text[i] - U'a' + U'A';
    }
    return Utf32ToUtf8(text);
}

std::string TStringUtils::StripNonAnsiChars(std::string_view AStr,
                                            const std::set<unsigned char>& AIgnoreChars) {
    std::u32string kept;
    // The set can save control characters and those from 0x80 to 0xFF; anything higher is dropped.
    // The range test must precede the cast, or U+0141 would be cut to 0x41 and looked up as "A".
    for (char32_t c : Utf8ToUtf32(AStr))
        if ((c >= 0x20 && c <= 0x7F) || (c <= 0xFF && AIgnoreChars.count(static_cast<unsigned char>(c))))
            kept += c;
    return Utf32ToUtf8(kept);
}

std::string TStringUtils::RemoveAccentedChars(std::string_view AInput) {
    return Platform::Rtl::RemoveAccents(AInput);
}

namespace {

// The digits with a separator before the given 1-based positions, cut after maxDigits.
std::string Mask(std::string_view Str, std::size_t maxDigits, const std::map<std::size_t, char>& before) {
    const std::string digits = TStringUtils::getOnlyNumbers(Str);
    std::string result;
    // A separator is written only when a digit follows it, so partial input works while typing:
    // "1234" as a CNPJ gives "12.34", and "12" stays "12". Digits beyond the maximum are dropped.
    for (std::size_t i = 0; i < digits.size() && i < maxDigits; ++i) {
        auto separator = before.find(i + 1);
        if (separator != before.end())
            result += separator->second;
        result += digits[i];
    }
    return result;
}

} // namespace

// "12345678000195" gives "12.345.678/0001-95".
std::string TFormatador::CNPJ(std::string_view Str) {
    return Mask(Str, 14, {{3, '.'}, {6, '.'}, {9, '/'}, {13, '-'}});
}

// "12345678909" gives "123.456.789-09".
std::string TFormatador::CPF(std::string_view Str) {
    return Mask(Str, 11, {{4, '.'}, {7, '.'}, {10, '-'}});
}

// Only exactly 14 digits make a CNPJ. Any other count goes to the CPF mask, which keeps at most
// 11.
std::string TFormatador::CPF_CNPJ(std::string_view Str) {
    return TStringUtils::getOnlyNumbers(Str).size() == 14 ? CNPJ(Str) : CPF(Str);
}

namespace {

namespace UStringUtilsBestFit {

// Windows-1252 holds ASCII, the Latin-1 range from U+00A0 and these 27 characters at 0x80 to 0x9F (the
// five bytes it leaves undefined map to themselves as it converts).
bool NoCodigo1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return true;
    static const std::u32string altos = U"€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ\u0081\u008D\u008F\u0090\u009D";
    return altos.find(c) != std::u32string::npos;
}

// Characters whose decomposition does not lead to one of the code page (letters with a stroke, spacing and
// combining marks, dashes, primes and mathematical look-alikes), as Windows fits them.
const std::map<char32_t, std::u32string>& Proximos() {
    // Each replacement must itself belong to the code page, because BestFit appends it without
    // another check.
    static const std::map<char32_t, std::u32string> tabela = {
        {U'Đ', U"D"},      {U'đ', U"d"},      {U'Ħ', U"H"},      {U'ħ', U"h"},      {U'ı', U"i"},
        {U'ĸ', U"k"},      {U'Ŀ', U"L"},      {U'ŀ', U"l"},      {U'Ł', U"L"},      {U'ł', U"l"},
        {U'ŉ', U"n"},      {U'Ŋ', U"N"},      {U'ŋ', U"n"},      {U'Ŧ', U"T"},      {U'ŧ', U"t"},
        {U'ƀ', U"b"},      {U'Ɨ', U"I"},      {U'ƚ', U"l"},      {U'ǀ', U"|"},      {U'ǃ', U"!"},
        {U'ǥ', U"g"},      {U'Ǥ', U"G"},      {U'ʹ', U"'"},      {U'ʺ', U"\""},     {U'ʼ', U"'"},
        {U'˂', U"<"},      {U'˃', U">"},      {U'˄', U"^"},      {U'ˈ', U"'"},      {U'ˋ', U"`"},
        {U'ˍ', U"_"},      {U'˚', U"°"},      {U'\u0300', U"`"}, {U'\u0301', U"´"}, {U'\u0302', U"^"},
        {U'\u0303', U"~"}, {U'\u0304', U"¯"}, {U'\u0308', U"¨"}, {U'\u030A', U"°"}, {U'\u0327', U"¸"},
        {U'\u0331', U"_"}, {U'‐', U"-"},      {U'‑', U"-"},      {U'‒', U"-"},      {U'―', U"-"},
        {U'‛', U"'"},      {U'‟', U"\""},     {U'′', U"'"},      {U'″', U"\""},     {U'‵', U"`"},
        {U'‸', U"^"},      {U'⁄', U"/"},      {U'−', U"-"},      {U'∕', U"/"},      {U'∖', U"\\"},
        {U'∗', U"*"},      {U'∣', U"|"},      {U'∶', U":"},      {U'∼', U"~"},      {U'≤', U"<"},
        {U'≥', U">"},      {U'≪', U"«"},      {U'≫', U"»"},
    };
    return tabela;
}

// ICU works on UTF-16, so the text is converted there and back. When ICU reports a failure the
// text returns as it came, and callers need no error path.
std::u32string Normalizar(const UNormalizer2* AForma, const std::u32string& ATexto) {
    std::u16string entrada;
    for (char32_t c : ATexto) {
        if (c >= 0x10000) {
            // Characters above U+FFFF need two units: U+1F600 leaves 0xF600, whose upper bits give
            // 0xD83D and whose lower ten give 0xDE00.
            entrada += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            entrada += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            entrada += static_cast<char16_t>(c);
        }
    }
    UErrorCode erro = U_ZERO_ERROR;
    const int32_t tamanho = unorm2_normalize(AForma, reinterpret_cast<const UChar*>(entrada.data()),
                                             static_cast<int32_t>(entrada.size()), nullptr, 0, &erro);
    // The first call has no buffer and only measures, so the overflow error is its normal result
    // and must not count as a failure. An empty text gives length 0 without it.
    if (erro != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(erro))
        return ATexto;
    std::u16string saida(static_cast<std::size_t>(tamanho), u'\0');
    // ICU functions do nothing when entered with a failure code, so the overflow from measuring
    // must be cleared before the real call.
    erro = U_ZERO_ERROR;
    unorm2_normalize(AForma, reinterpret_cast<const UChar*>(entrada.data()),
                     static_cast<int32_t>(entrada.size()), reinterpret_cast<UChar*>(saida.data()), tamanho,
                     &erro);
    if (U_FAILURE(erro))
        return ATexto;
    std::u32string resultado;
    for (std::size_t i = 0; i < saida.size(); ++i) {
        const char16_t u = saida[i];
        // Joins a surrogate pair again, the increment taking its second half. A high surrogate at
        // the very end has no partner and is kept as it is.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < saida.size())
            resultado += static_cast<char32_t>(0x10000 + ((u - 0xD800) << 10) + (saida[++i] - 0xDC00));
        else
            resultado += static_cast<char32_t>(u);
    }
    return resultado;
}

bool MarcaCombinante(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

} // namespace UStringUtilsBestFit

} // namespace

std::string TStringUtils::BestFit(std::string_view AInput) {
    using namespace UStringUtilsBestFit;
    UErrorCode erro = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&erro);
    // A failure to get either form is carried in the same code. BestFit then goes on without
    // composing or decomposing, and the table and the question mark still apply.
    const UNormalizer2* nfkd = U_SUCCESS(erro) ? unorm2_getNFKDInstance(&erro) : nullptr;
    // A letter typed as its base and a combining accent is one character of the code page when composed.
    const std::u32string texto =
        nfc && U_SUCCESS(erro) ? Normalizar(nfc, Utf8ToUtf32(AInput)) : Utf8ToUtf32(AInput);
    std::u32string resultado;
    for (char32_t c : texto) {
        if (NoCodigo1252(c)) {
            resultado += c;
            continue;
        }
        // The table goes before the decomposition because letters such as "Ł" have none and would
        // end as "?".
        if (const auto proximo = Proximos().find(c); proximo != Proximos().end()) {
            resultado += proximo->second;
            continue;
        }
        // The compatibility decomposition (a letter and its accents, a full-width or styled letter and its
        // plain one, a ligature and its letters), of which the characters of the code page stay.
        std::u32string encaixe;
        if (nfkd && U_SUCCESS(erro))
            for (char32_t parte : Normalizar(nfkd, std::u32string(1, c)))
                if (!MarcaCombinante(parte) && parte != c && NoCodigo1252(parte))
                    encaixe += parte;
        // The result may differ in length from the input: "ř" becomes "r" and the ligature "ﬁ"
        // becomes "fi", while a character with nothing usable in its decomposition, such as a
        // Chinese one, leaves a single "?".
        resultado += encaixe.empty() ? std::u32string(U"?") : encaixe;
    }
    return Utf32ToUtf8(resultado);
}

} // namespace Zuv::App
