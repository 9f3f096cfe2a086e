// The rules of the listings' choice dialogs: the period (both dates given, swapped when the end comes first),
// the competence month, and the choices that must be made. The Qt dialogs show the edits and call these on
// "OK".
#pragma once
#include <string>
#include "Platform.Rtl.DateTime.h"

namespace Zuv::App {

class TEscolhaPeriodo {
public:
    TEscolhaPeriodo() = delete;
    static constexpr const char* AvisoCampos = "Preencha os campos!";
    static constexpr const char* AvisoData = "Data Inválida!";
    static constexpr const char* AvisoCompetencia = "Competência inválida!";
    static constexpr const char* AvisoEscolha = "Preencha o(s) campo(s)!";

    // A date edit's text ("dd/mm/yyyy", blanks and "_" for what was not typed); false when it is not a date.
    static bool Data(const std::string& ATexto, Platform::Rtl::TDateTime& AData);
    // Whether the edit holds nothing but the mask's literals.
    static bool Vazia(const std::string& ATexto);
    // "OK": both dates (and, with AStatusObrigatorio, the status) given, else the warning; swaps the two
    // texts when the final date is before the initial one.
    static bool Confirmar(std::string& AInicial, std::string& AFinal, Platform::Rtl::TDateTime& AData1,
                          Platform::Rtl::TDateTime& AData2, std::string& AAviso,
                          const std::string* AStatus = nullptr);
    // "mm/yyyy": the first day of the month and the end of its last day (23:59:59.999).
    static bool Competencia(const std::string& ATexto, Platform::Rtl::TDateTime& AData1,
                            Platform::Rtl::TDateTime& AData2);
    // The current month as the competence edit opens with it.
    static std::string CompetenciaAtual(Platform::Rtl::TDateTime AHoje);
};

} // namespace Zuv::App
