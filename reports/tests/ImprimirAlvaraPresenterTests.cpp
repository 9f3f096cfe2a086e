// The business permit's print options, driven headless: values on show, the Enter order and the answers.
#include <gtest/gtest.h>
#include "UFImprimirAlvara.Presenter.h"

using namespace Zuv::Reports;
using C = TCampoImprimirAlvara;

// Drives the permit's print options with a plain record of field values in place of a window. The
// caller fills the record, the presenter changes it in place on show, on Enter and on issue, and
// after Emitir the answers are read from the presenter's own members. On show an empty permit
// choice becomes "S" and a given one is reduced to its letter, while the slip choice becomes "S"
// whatever it was.
TEST(ImprimirAlvaraPresenter, OnShowTheCallersPermitChoiceStaysAndTheSlipBecomesYes) {
    struct Case {
        std::string Alvara, Dam, EsperadoAlvara;
    };
    for (const Case& c :
         {Case{"", "N", "S"}, Case{"N", "N", "N"}, Case{"S", "", "S"}, Case{"n - Não", "N", "N"}}) {
        TImprimirAlvaraPresenter presenter;
        RImprimirAlvaraCampos campos;
        // Focus starts on another control, so the check below proves that showing the form moves
        // it to the permit choice.
        campos.Alvara = c.Alvara, campos.Dam = c.Dam, campos.Foco = C::ck_vias_dam;
        presenter.AoMostrar(campos);
        EXPECT_EQ(campos.Alvara, c.EsperadoAlvara) << c.Alvara;
        EXPECT_EQ(campos.Dam, "S") << c.Alvara;
        EXPECT_EQ(campos.Foco, C::ed_alvara);
    }
}

TEST(ImprimirAlvaraPresenter, EnterWalksTheControlsAndSkipsADisabledSlipChoice) {
    TImprimirAlvaraPresenter presenter;
    RImprimirAlvaraCampos campos;
    std::vector<C> visitados;
    // Four steps for three moves: the last one shows that Enter on the issue button stays there.
    for (int i = 0; i < 4; ++i) {
        presenter.Enter(campos);
        visitados.push_back(campos.Foco);
    }
    EXPECT_EQ(visitados, (std::vector<C>{C::ed_dam, C::ck_vias_dam, C::btn_emitir, C::btn_emitir}));
    campos.Foco = C::ed_alvara;
    // With the slip choice disabled, one Enter goes from the permit choice straight to the button,
    // passing over the separate-copies box as well.
    campos.DamHabilitado = false;
    presenter.Enter(campos);
    EXPECT_EQ(campos.Foco, C::btn_emitir);
}

// Only the first character counts, in either case: "S - Sim" gives "S", while " S" starts with a
// space and gives an empty text.
TEST(ImprimirAlvaraPresenter, TheCombosKeepOnlyTheLetterSOrN) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"S", "S"}, {"s", "S"}, {"S - Sim", "S"}, {"N - Não", "N"},
        {"n", "N"}, {"X", ""},  {"", ""},         {" S", ""}};
    for (const auto& [texto, esperado] : cases)
        EXPECT_EQ(TImprimirAlvaraPresenter::Normalizar(texto), esperado) << texto;
}

TEST(ImprimirAlvaraPresenter, EmitirDisablesTheButtonAndReturnsTheThreeChoices) {
    struct Case {
        std::string Alvara, Dam;
        bool Vias;
    };
    for (const Case& c :
         {Case{"S", "S", true}, Case{"N", "S", false}, Case{"S", "N", false}, Case{"N", "N", true}}) {
        TImprimirAlvaraPresenter presenter;
        RImprimirAlvaraCampos campos;
        campos.Alvara = c.Alvara, campos.Dam = c.Dam, campos.ViasSeparadas = c.Vias;
        presenter.Emitir(campos);
        EXPECT_FALSE(campos.EmitirHabilitado);
        EXPECT_EQ(presenter.ImprimirAlvara, c.Alvara == "S") << c.Alvara << c.Dam;
        EXPECT_EQ(presenter.ImprimirDam, c.Dam == "S") << c.Alvara << c.Dam;
        // The separate-sheet answer is passed on even when no slip is wanted, as in the case N, N,
        // true.
        EXPECT_EQ(presenter.DamFolhaSeparada, c.Vias);
    }
}
