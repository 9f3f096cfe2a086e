// The rules of the listings' choice dialogs: the period, the competence month and the choices required.
#include "UFEscolherPeriodo.Presenter.h"

#include <cctype>
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Text.h"

namespace Zuv::App {

using Platform::Rtl::TDateTime;

// Turns what the choice dialogs' edits hold into dates, or refuses it. Confirmar asks Vazia first
// and Data second, so that an untouched edit and a bad date get different warnings, and then puts
// the two dates in order. Competencia instead widens a month into its first and last instants. No
// state is kept: the dates go out through reference parameters, to be used when the call returns
// true.
bool TEscolhaPeriodo::Vazia(const std::string& ATexto) {
    for (char c : ATexto)
        if (std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

bool TEscolhaPeriodo::Data(const std::string& ATexto, TDateTime& AData) {
    const std::string text = Platform::Rtl::Trim(ATexto);
    if (text.size() != 10 || text[2] != '/' || text[5] != '/')
        return false;
    // With the digits checked first, stoi below meets no blank or "_" and cannot throw.
    for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u, 8u, 9u})
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    return Platform::Rtl::TryEncodeDate(std::stoi(text.substr(6, 4)), std::stoi(text.substr(3, 2)),
                                        std::stoi(text.substr(0, 2)), AData);
}

bool TEscolhaPeriodo::Confirmar(std::string& AInicial, std::string& AFinal, TDateTime& AData1,
                                TDateTime& AData2, std::string& AAviso, const std::string* AStatus) {
    // A half-typed "1_/__/____" is not empty here, so it goes on to the date check and gets
    // AvisoData. A null AStatus skips the status test.
    if (Vazia(AInicial) || Vazia(AFinal) || (AStatus && Platform::Rtl::Trim(*AStatus).empty())) {
        AAviso = AvisoCampos;
        return false;
    }
    if (!Data(AInicial, AData1) || !Data(AFinal, AData2)) {
        AAviso = AvisoData;
        return false;
    }
    if (AData2.Value() < AData1.Value()) {
        std::swap(AInicial, AFinal);
        std::swap(AData1, AData2);
    }
    AAviso.clear();
    return true;
}

bool TEscolhaPeriodo::Competencia(const std::string& ATexto, TDateTime& AData1, TDateTime& AData2) {
    if (ATexto.size() != 7 || ATexto[2] != '/')
        return false;
    for (std::size_t i : {0u, 1u, 3u, 4u, 5u, 6u})
        if (!std::isdigit(static_cast<unsigned char>(ATexto[i])))
            return false;
    const int month = std::stoi(ATexto.substr(0, 2));
    const int year = std::stoi(ATexto.substr(3, 4));
    if (month < 1 || month > 12 || year < 1 || year > 9999)
        return false;
    AData1 = Platform::Rtl::EncodeDate(year, month, 1);
    // "02/2024" gives 01/02/2024 00:00 to 29/02/2024 23:59:59.999, so times during the last day
    // still fall inside.
    AData2 =
        Platform::Rtl::EncodeDateTime(year, month, Platform::Rtl::DaysInMonth(year, month), 23, 59, 59, 999);
    return true;
}

std::string TEscolhaPeriodo::CompetenciaAtual(TDateTime AHoje) {
    return Platform::Rtl::FormatDateTime("mm/yyyy", AHoje);
}

} // namespace Zuv::App
