// Fixed-width records of the bank files, written and read by positions.
#include "RLRegistro.h"
#include <stdexcept>
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Text.h"
#include "RLBoleto.h"
#include "Zuv.Dam.Receitas.h"

namespace Zuv::Dam {

using Platform::Rtl::EConvertError;
using Platform::Rtl::TDateTime;
using Platform::Rtl::TDecimal;

// Builds and reads the fixed-width lines of bank files, where a field is known by its positions
// alone. On writing, the field methods end in Fixo, which has Posicao check place and width before
// the text is appended, so fields must come in layout order with no gap. Linha hands the line over
// once it is full. On reading, fields are cut from a line that is held by reference and must
// outlive its reader; raw bytes feed the number and date parsing, UTF-8 the texts and messages. A
// misfit throws.
void TRegistroRemessa::Posicao(int de, int ate, std::size_t largura) const {
    if (static_cast<int>(FLinha.size()) != de - 1 || largura != static_cast<std::size_t>(ate - de + 1) ||
        ate > FTamanho)
        throw Platform::Rtl::EInvalidOperation("Campo " + std::to_string(de) + "-" + std::to_string(ate) +
                                               " fora de posição no registro (posição atual " +
                                               std::to_string(FLinha.size() + 1) + ", largura " +
                                               std::to_string(largura) + ")");
}

// The check runs before the append, so a refused field leaves the line as it was. Width is counted
// in bytes, so a multi-byte UTF-8 letter would fill more than one position.
TRegistroRemessa& TRegistroRemessa::Fixo(int de, int ate, std::string_view valor) {
    Posicao(de, ate, valor.size());
    FLinha += valor;
    return *this;
}

TRegistroRemessa& TRegistroRemessa::Texto(int de, int ate, std::string_view valor) {
    return Fixo(de, ate, AjustarTexto(valor, ate - de + 1, true, ' '));
}

TRegistroRemessa& TRegistroRemessa::Numero(int de, int ate, std::string_view valor) {
    return Fixo(de, ate, AjustarTexto(valor, ate - de + 1, false, '0'));
}

TRegistroRemessa& TRegistroRemessa::Valor(int de, int ate, const TDecimal& valor) {
    return Fixo(de, ate, ValorEmCentavos(valor, ate - de + 1));
}

// The pattern must give exactly the field's width: "ddmmyyyy" needs eight positions, or the
// position check throws.
TRegistroRemessa& TRegistroRemessa::Data(int de, int ate, TDateTime valor, std::string_view formato) {
    return Fixo(de, ate, Platform::Rtl::FormatDateTime(formato, valor));
}

const std::string& TRegistroRemessa::Linha() const {
    // Posicao already stops a field past the end, so what is caught here is a record with fields
    // still to be written.
    if (static_cast<int>(FLinha.size()) != FTamanho)
        throw Platform::Rtl::EInvalidOperation("Registro de " + std::to_string(FLinha.size()) +
                                               " posições; o leiaute tem " + std::to_string(FTamanho));
    return FLinha;
}

std::string TRegistroRetorno::Bruto(int de, int ate) const {
    const std::size_t inicio = static_cast<std::size_t>(de - 1);
    // substr shortens a field that runs past the end but throws when the start lies beyond it,
    // hence this test.
    if (inicio >= FLinha.size() || ate < de)
        return {};
    return FLinha.substr(inicio, static_cast<std::size_t>(ate - de + 1));
}

// The cut comes before the conversion: a Windows-1252 character is one byte but may take more in
// UTF-8, which would shift the positions.
std::string TRegistroRetorno::TextoCompleto(int de, int ate) const {
    return Platform::Rtl::Win1252ToUtf8(Bruto(de, ate));
}

std::string TRegistroRetorno::Texto(int de, int ate) const {
    return Platform::Rtl::Trim(TextoCompleto(de, ate));
}

char TRegistroRetorno::Caractere(int posicao) const {
    const std::size_t i = static_cast<std::size_t>(posicao - 1);
    return i < FLinha.size() ? FLinha[i] : '\0';
}

void TRegistroRetorno::Invalido(int de, int ate, const std::string& motivo) const {
    throw EConvertError(motivo + " nas posições " + std::to_string(de) + " a " + std::to_string(ate) +
                        " da linha " + std::to_string(FNumero) + ": '" + TextoCompleto(de, ate) + "'");
}

long long TRegistroRetorno::Inteiro(int de, int ate, bool aparar) const {
    std::string texto = Bruto(de, ate);
    if (aparar)
        texto = Platform::Rtl::Trim(texto);
    // Eighteen digits fit a long long, so the loop needs no overflow test. A blank field is
    // refused with or without trimming.
    if (texto.empty() || texto.size() > 18)
        Invalido(de, ate, "Número inválido");
    long long valor = 0;
    for (char c : texto) {
        if (c < '0' || c > '9')
            Invalido(de, ate, "Número inválido");
        valor = valor * 10 + (c - '0');
    }
    return valor;
}

TDecimal TRegistroRetorno::Valor(int de, int ate) const {
    const std::string texto = Bruto(de, ate);
    // Thirty digits stay well inside __int128. "0000000012345" becomes 12345 cents, that is
    // 123.45, with no floating point on the way.
    if (texto.empty() || texto.size() > 30)
        Invalido(de, ate, "Valor inválido");
    __int128 centavos = 0;
    for (char c : texto) {
        if (c < '0' || c > '9')
            Invalido(de, ate, "Valor inválido");
        centavos = centavos * 10 + (c - '0');
    }
    return TDecimal::FromUnscaled(centavos, 2);
}

TDateTime TRegistroRetorno::Data(int de, int ate, int ano, int mes, int dia) const {
    TDateTime data;
    if (!Platform::Rtl::TryEncodeDate(ano, mes, dia, data))
        Invalido(de, ate, "Data inválida");
    return data;
}

TDateTime TRegistroRetorno::DataDDMMAAAA(int de) const {
    const int ate = de + 7;
    // Tested before parsing, since day 0 of month 0 would otherwise be refused as an impossible
    // date.
    if (Bruto(de, ate) == "00000000")
        return {};
    // 25122023 splits into year 25122023 % 10000 = 2023, month 2512 % 100 = 12 and day 25.
    const long long n = Inteiro(de, ate);
    return Data(de, ate, static_cast<int>(n % 10000), static_cast<int>(n / 10000 % 100),
                static_cast<int>(n / 1000000));
}

TDateTime TRegistroRetorno::DataAAAAMMDD(int de) const {
    const int ate = de + 7;
    if (Bruto(de, ate) == "00000000")
        return {};
    const long long n = Inteiro(de, ate);
    return Data(de, ate, static_cast<int>(n / 10000), static_cast<int>(n / 100 % 100),
                static_cast<int>(n % 100));
}

TDateTime TRegistroRetorno::DataDDMMAA(int de) const {
    const int ate = de + 5;
    if (Bruto(de, ate) == "000000")
        return {};
    const long long n = Inteiro(de, ate);
    const int aa = static_cast<int>(n % 100);
    // Year 69 gives 2069 and 70 gives 1970.
    return Data(de, ate, aa > 69 ? 1900 + aa : 2000 + aa, static_cast<int>(n / 100 % 100),
                static_cast<int>(n / 10000));
}

TDateTime TRegistroRetorno::DataDDMMAAFormato(int de) const {
    const int ate = de + 5;
    if (Bruto(de, ate) == "000000")
        return {};
    // Called for its digit check alone, so that blanks or signs are refused before the text
    // reaches the date parser.
    Inteiro(de, ate);
    const std::string texto = Bruto(de, de + 1) + "/" + Bruto(de + 2, de + 3) + "/" + Bruto(de + 4, de + 5);
    TDateTime data;
    if (!Platform::Rtl::TryStrToDate(texto, data))
        Invalido(de, ate, "Data inválida");
    return data;
}

void TRegistroRetorno::ExigirTamanho(std::size_t tamanho) const {
    if (FLinha.size() != tamanho)
        throw Platform::Rtl::Exception("Tamanho de registro diferente de " + std::to_string(tamanho) +
                                       " bytes. Tamanho = " + std::to_string(FLinha.size()) +
                                       " bytes (linha " + std::to_string(FNumero) + ")");
}

} // namespace Zuv::Dam
