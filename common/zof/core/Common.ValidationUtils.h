// Checks and formats of Brazilian identifiers: CPF, CNPJ (alphanumeric form), CNS and the postal code (CEP).
#pragma once
#include <string>
#include <string_view>

namespace Zof {

class TDocumentsUtils {
public:
    TDocumentsUtils() = delete;
    // The characters of the value that are decimal digits (any script), and letters too when acceptLetter, in
    // their order; everything else is dropped.
    static std::string GetOnlyValidCharacters(std::string_view value, bool acceptLetter);
    // 11 ASCII digits once the usual separators (".", "-", "/", blanks) are dropped, not all equal, with both
    // mod-11 check digits right; any other character makes the value invalid.
    static bool IsValidCpf(std::string_view value);
    // 14 ASCII digits or letters once the usual separators are dropped, not all zeros; letters are
    // upper-cased, count their code minus 48 and may stand only in the first twelve places.
    static bool IsValidCnpj(std::string_view value);
    // The national health card number as written (nothing is dropped): exactly 15 ASCII digits; provisional
    // cards (7, 8, 9) by the weighted sum of the digits, definitive ones (1, 2) by the check digits of their
    // first 11.
    static bool IsValidCNS(std::string_view value);
    // "%s.%s.%s-%s" for 11 digits; the digits unchanged otherwise.
    static std::string FormatCpf(std::string_view value);
    // "%s.%s.%s/%s-%s" for 14 digits or letters; those characters unchanged otherwise.
    static std::string FormatCnpj(std::string_view value);
    // The CPF form for 11 characters, the CNPJ form for 14, the filtered characters otherwise.
    static std::string FormatCnpjCpf(std::string_view value);
};

class TEnderecoUtils {
public:
    TEnderecoUtils() = delete;
    // 8 ASCII digits once the usual separators are dropped.
    static bool IsValidCep(std::string_view value);
    // "%s-%s" for 8 digits; the digits unchanged otherwise.
    static std::string FormatCep(std::string_view value);
};

} // namespace Zof
