// The rules of the business permit's print options.
#include "UFImprimirAlvara.Presenter.h"

namespace Zuv::Reports {

// Holds the rules of the permit print dialog without touching any widget. The caller passes the
// same field record to each step: AoMostrar fills the defaults, Enter moves the focus, and Emitir
// turns the fields into the three public answers, which stay false until then.
void TImprimirAlvaraPresenter::AoMostrar(RImprimirAlvaraCampos& ACampos) const {
    if (Normalizar(ACampos.Alvara).empty())
        ACampos.Alvara = "S";
    else
        ACampos.Alvara = Normalizar(ACampos.Alvara);
    ACampos.Dam = "S";
    ACampos.Foco = TCampoImprimirAlvara::ed_alvara;
}

// Only the first character counts and nothing is trimmed, so "n - Não" gives "N" but " S" gives an
// empty string.
std::string TImprimirAlvaraPresenter::Normalizar(std::string_view ATexto) {
    if (ATexto.empty())
        return {};
    const char letra = ATexto.front() == 's' ? 'S' : ATexto.front() == 'n' ? 'N' : ATexto.front();
    return letra == 'S' || letra == 'N' ? std::string(1, letra) : std::string();
}

void TImprimirAlvaraPresenter::Enter(RImprimirAlvaraCampos& ACampos) const {
    switch (ACampos.Foco) {
    case TCampoImprimirAlvara::ed_alvara:
        // With the DAM field disabled, the focus skips the separate-sheets box too.
        ACampos.Foco =
            ACampos.DamHabilitado ? TCampoImprimirAlvara::ed_dam : TCampoImprimirAlvara::btn_emitir;
        break;
    case TCampoImprimirAlvara::ed_dam:
        ACampos.Foco = TCampoImprimirAlvara::ck_vias_dam;
        break;
    case TCampoImprimirAlvara::ck_vias_dam:
    case TCampoImprimirAlvara::btn_emitir:
        ACampos.Foco = TCampoImprimirAlvara::btn_emitir;
        break;
    }
}

void TImprimirAlvaraPresenter::Emitir(RImprimirAlvaraCampos& ACampos) {
    ACampos.EmitirHabilitado = false;
    // Anything that does not normalize to "S", an empty field included, counts as no.
    ImprimirAlvara = Normalizar(ACampos.Alvara) == "S";
    ImprimirDam = Normalizar(ACampos.Dam) == "S";
    DamFolhaSeparada = ACampos.ViasSeparadas;
}

} // namespace Zuv::Reports
