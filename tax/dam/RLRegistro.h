// Fixed-width records of the bank files: a record written field by field at the positions of its layout, and
// a record read back by positions, with a clear error for a short line or a field that is not what it must
// be.
#pragma once
#include <string>
#include <string_view>
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Decimal.h"

namespace Zuv::Dam {

// A record being written. Each field names its first and last position (counted from 1); a field that does
// not start right after the previous one, or a value of another width, is a fault of the layout code.
class TRegistroRemessa {
public:
    explicit TRegistroRemessa(int tamanho) : FTamanho(tamanho) {}

    // A text fitted left-aligned with blanks.
    TRegistroRemessa& Texto(int de, int ate, std::string_view valor);
    // A number fitted right-aligned with "0" (keeping its last digits).
    TRegistroRemessa& Numero(int de, int ate, std::string_view valor);
    TRegistroRemessa& Numero(int de, int ate, long long valor) {
        return Numero(de, ate, std::to_string(valor));
    }
    // Whole cents, zero-filled; a value that does not fit is refused.
    TRegistroRemessa& Valor(int de, int ate, const Platform::Rtl::TDecimal& valor);
    // A date in a FormatDateTime pattern ("ddmmyyyy", "ddmmyy").
    TRegistroRemessa& Data(int de, int ate, Platform::Rtl::TDateTime valor, std::string_view formato);
    // A value written as it is (already of the field's width).
    TRegistroRemessa& Fixo(int de, int ate, std::string_view valor);
    TRegistroRemessa& Brancos(int de, int ate) {
        return Fixo(de, ate, std::string(static_cast<std::size_t>(ate - de + 1), ' '));
    }
    TRegistroRemessa& Zeros(int de, int ate) {
        return Fixo(de, ate, std::string(static_cast<std::size_t>(ate - de + 1), '0'));
    }

    // The whole record; a record shorter or longer than its layout is a fault of the layout code.
    const std::string& Linha() const;

private:
    void Posicao(int de, int ate, std::size_t largura) const;
    int FTamanho;
    std::string FLinha;
};

// A record being read: line number for the messages, positions counted from 1. Every reader checks the
// record's length first, so the positions it asks for exist.
class TRegistroRetorno {
public:
    TRegistroRetorno(const std::string& linha, int numeroLinha) : FLinha(linha), FNumero(numeroLinha) {}

    const std::string& Linha() const { return FLinha; }
    int NumeroLinha() const { return FNumero; }
    // The characters at the positions, as the file holds them; shorter (or empty) past the end of the line.
    std::string Bruto(int de, int ate) const;
    // The text at the positions in UTF-8 (the files are Windows-1252), trimmed.
    std::string Texto(int de, int ate) const;
    // The text untrimmed, in UTF-8.
    std::string TextoCompleto(int de, int ate) const;
    char Caractere(int posicao) const;
    // Only decimal digits (trimmed first when asked); anything else raises EConvertError naming the field.
    long long Inteiro(int de, int ate, bool aparar = false) const;
    // Digits as whole cents.
    Platform::Rtl::TDecimal Valor(int de, int ate) const;
    // "ddmmyyyy", "ddmmyy" (two-digit year: above 69 is 19yy), "yyyymmdd". All zeros is no date (0); an
    // impossible date raises EConvertError naming the field.
    Platform::Rtl::TDateTime DataDDMMAAAA(int de) const;
    Platform::Rtl::TDateTime DataDDMMAA(int de) const;
    Platform::Rtl::TDateTime DataAAAAMMDD(int de) const;
    // Day, month and two-digit year read as "dd/mm/yy" in the process's date format (its century window).
    Platform::Rtl::TDateTime DataDDMMAAFormato(int de) const;

    // A length other than the layout's is refused with the message of the layouts.
    void ExigirTamanho(std::size_t tamanho) const;

private:
    [[noreturn]] void Invalido(int de, int ate, const std::string& motivo) const;
    Platform::Rtl::TDateTime Data(int de, int ate, int ano, int mes, int dia) const;
    const std::string& FLinha;
    int FNumero;
};

} // namespace Zuv::Dam
