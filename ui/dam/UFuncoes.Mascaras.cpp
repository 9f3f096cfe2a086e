// The dates of the platform's mask editors: a date editor's text as a dd/mm/yyyy date, and whether it is one.
#include "UFuncoes.Mascaras.h"
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Widgets.Controls.h"

namespace Zuv::Ui::Dam {

namespace {

// The text as the editor shows it, the mask's blanks included, so that a date typed in part ("15/01/27__")
// is not taken for a two-digit year.
std::string TextoMostrado(const Platform::Widgets::TMaskEdit& AEditor) {
    return AEditor.displayText().toStdString();
}

bool LerData(const std::string& ATexto, Platform::Rtl::TDateTime& AData) {
    // Only the process's format: two digits of day and month and four of the year.
    if (ATexto.size() != 10 || ATexto[2] != '/' || ATexto[5] != '/')
        return false;
    for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u, 8u, 9u})
        if (ATexto[i] < '0' || ATexto[i] > '9')
            return false;
    return Platform::Rtl::TryStrToDate(ATexto, AData);
}

} // namespace

Platform::Rtl::TDateTime TFuncoes::dataMaskEdit(const Platform::Widgets::TMaskEdit& obj) {
    const std::string texto = TextoMostrado(obj);
    Platform::Rtl::TDateTime data;
    if (!LerData(texto, data))
        throw Platform::Rtl::EConvertError("O texto \"" + texto + "\" não é uma data válida (dd/mm/aaaa).");
    return data;
}

bool TFuncoes::dataValidaMaskEdit(const Platform::Widgets::TMaskEdit& obj) {
    Platform::Rtl::TDateTime data;
    return LerData(TextoMostrado(obj), data);
}

} // namespace Zuv::Ui::Dam
