// The rules of the business permit's print options ("Opções de Impressão", group "Imprimir"), free of
// widgets: the two S/N choices "Alvará" and "DAM", the box "Vias do DAM em folhas separadas", the Enter order
// and the three answers the permit's issue reads after "Emitir Alvará".
#pragma once
#include <string>
#include <string_view>

namespace Zuv::Reports {

// The dialog's controls in their Enter order.
enum class TCampoImprimirAlvara { ed_alvara, ed_dam, ck_vias_dam, btn_emitir };

struct RImprimirAlvaraCampos {
    std::string Alvara;           // ed_alvara ("Alvará............:"), "S" or "N"
    std::string Dam;              // ed_dam ("DAM...............:"), "S" or "N"
    bool ViasSeparadas = false;   // ck_vias_dam
    bool DamHabilitado = true;    // the caller may disable ed_dam
    bool EmitirHabilitado = true; // "Emitir Alvará" disables itself when pressed
    TCampoImprimirAlvara Foco = TCampoImprimirAlvara::ed_alvara;
};

class TImprimirAlvaraPresenter {
public:
    static constexpr const char* Titulo = "Opções de Impressão";
    // The items of both combo boxes; the letter is kept.
    static constexpr const char* ItemSim = "S - Sim";
    static constexpr const char* ItemNao = "N - Não";

    // On show: ed_alvara becomes "S" only when the caller left it empty, ed_dam always "S", focus on
    // ed_alvara.
    void AoMostrar(RImprimirAlvaraCampos& ACampos) const;
    // What a combo keeps of a typed or chosen text: its first letter in upper case when it is "S" or "N",
    // else nothing ("s - Sim" keeps "S", "x" keeps "").
    static std::string Normalizar(std::string_view ATexto);
    // Enter (character 13) moves the focus: ed_alvara to ed_dam (to the button when ed_dam is disabled),
    // ed_dam to the box, the box to the button; the button keeps it.
    void Enter(RImprimirAlvaraCampos& ACampos) const;
    // "Emitir Alvará": the button disables itself and the answers are taken from the controls.
    void Emitir(RImprimirAlvaraCampos& ACampos);

    bool ImprimirAlvara = false;
    bool ImprimirDam = false;
    bool DamFolhaSeparada = false;
};

} // namespace Zuv::Reports
