#include "UStringUtils.h"

#include <map>
#include "Platform.Rtl.Text.h"
#include "Vantrel.Utils.h"

namespace Zuv::App {

using namespace Platform::Rtl;

std::string TStringUtils::lpad(std::string_view Str, int qtd, char32_t caractere) {
    return Vantrel::Core::TStringUtils::lpad(Str, qtd, caractere);
}

std::string TStringUtils::rpad(std::string_view Str, int qtd, char32_t caractere) {
    return Vantrel::Core::TStringUtils::rpad(Str, qtd, caractere);
}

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
    for (char32_t c : Utf8ToUtf32(AStr))
        if ((c >= 0x20 && c <= 0x7F) || (c <= 0xFF && AIgnoreChars.count(static_cast<unsigned char>(c))))
            kept += c;
    return Utf32ToUtf8(kept);
}

std::string TStringUtils::RemoveAccentedChars(std::string_view AInput) {
    static const std::map<char32_t, char32_t> table = [] {
        std::map<char32_t, char32_t> t;
        auto add = [&](std::u32string_view from, char32_t to) {
            for (char32_t c : from)
                t[c] = to;
        };
        add(U"ÀÁÂÃÄÅ", U'A');
        add(U"àáâãäåª", U'a');
        add(U"ÈÉÊË", U'E');
        add(U"èéêë", U'e');
        add(U"ÌÍÎÏ", U'I');
        add(U"ìíîï", U'i');
        add(U"ÒÓÔÕÖØ", U'O');
        add(U"òóôõöø°º", U'o');
        add(U"ÙÚÛÜ", U'U');
        add(U"ùúûü", U'u');
        add(U"Š", U'S');
        add(U"š", U's');
        add(U"Ž", U'Z');
        add(U"ž", U'z');
        add(U"ŸÝ", U'Y');
        add(U"ýÿ", U'y');
        add(U"Ç", U'C');
        add(U"ç", U'c');
        add(U"Ñ", U'N');
        add(U"ñ", U'n');
        add(U"¹", U'1');
        add(U"²", U'2');
        add(U"³", U'3');
        return t;
    }();
    std::u32string text = Utf8ToUtf32(AInput);
    for (char32_t& c : text) {
        auto found = table.find(c);
        if (found != table.end())
            c = found->second;
    }
    return Utf32ToUtf8(text);
}

namespace {

// The digits with a separator before the given 1-based positions, cut after maxDigits.
std::string Mask(std::string_view Str, std::size_t maxDigits, const std::map<std::size_t, char>& before) {
    const std::string digits = TStringUtils::getOnlyNumbers(Str);
    std::string result;
    for (std::size_t i = 0; i < digits.size() && i < maxDigits; ++i) {
        auto separator = before.find(i + 1);
        if (separator != before.end())
            result += separator->second;
        result += digits[i];
    }
    return result;
}

} // namespace

std::string TFormatador::CNPJ(std::string_view Str) {
    return Mask(Str, 14, {{3, '.'}, {6, '.'}, {9, '/'}, {13, '-'}});
}

std::string TFormatador::CPF(std::string_view Str) {
    return Mask(Str, 11, {{4, '.'}, {7, '.'}, {10, '-'}});
}

std::string TFormatador::CPF_CNPJ(std::string_view Str) {
    return TStringUtils::getOnlyNumbers(Str).size() == 14 ? CNPJ(Str) : CPF(Str);
}

} // namespace Zuv::App
