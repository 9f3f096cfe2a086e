// The desktop's text helpers and the CPF and CNPJ formatters.
#pragma once
#include <set>
#include <string>
#include <string_view>

namespace Zuv::App {

class TStringUtils {
public:
    TStringUtils() = delete;
    // Trimmed, then filled in front (lpad) or at the end (rpad) up to qtd characters; never cut.
    static std::string lpad(std::string_view Str, int qtd, char32_t caractere);
    static std::string rpad(std::string_view Str, int qtd, char32_t caractere);
    static std::string PreencheEspacos(std::string_view Str, int qtd) { return lpad(Str, qtd, U' '); }
    static std::string PreencheZeros(std::string_view Str, int qtd) { return lpad(Str, qtd, U'0'); }
    static std::string PreencheZerosDireita(std::string_view Str, int qtd) { return rpad(Str, qtd, U'0'); }
    static std::string getOnlyNumbers(std::string_view AString);
    static bool HaveNumber(std::string_view AString);
    // Trimmed, A-Z lowered, then a-z raised at the start and after every blank that is not the last
    // character.
    static std::string PrimeiraLetraMaiuscula(std::string_view Str);
    // Keeps the characters from the blank to code 127 and those of AIgnoreChars (single-byte codes).
    static std::string StripNonAnsiChars(std::string_view AStr,
                                         const std::set<unsigned char>& AIgnoreChars = {});
    static std::string RemoveAccentedChars(std::string_view AInput);
    // The text as the workstation's code page (Windows-1252) holds it: every character it has stays, a
    // character it lacks becomes its nearest equivalent (a letter without its accent, stroke or width, a
    // dash or quote of the same look), and "?" when it has none.
    static std::string BestFit(std::string_view AInput);
};

class TFormatador {
public:
    TFormatador() = delete;
    // The digits written ##.###.###/####-## (a shorter text gets the separators up to its length).
    static std::string CNPJ(std::string_view Str);
    // The digits written ###.###.###-##.
    static std::string CPF(std::string_view Str);
    // The CNPJ form for exactly 14 digits, otherwise the CPF form.
    static std::string CPF_CNPJ(std::string_view Str);
};

} // namespace Zuv::App
