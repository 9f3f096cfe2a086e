// The revenue lines of the three documents: valuation by value type with the ceiling and the fiscal unit, the
// automatic lines of each policy, the limit of five lines, and the document's groups both ways.
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include "Entidades.Zuv.h"
#include "Zuv.Documents.Habite.Modelo.h"
#include "Zuv.Documents.RevenueLines.h"

namespace {

using Platform::Rtl::EncodeDate;
using Platform::Rtl::TDecimal;
using Zuv::Documents::RRevenuePolicy;
using Zuv::Documents::TRevenueLines;
using Zuv::Model::TParametro;
using Zuv::Model::TReceita;

// Parses decimals from text, so the half-cent cases below start from exact values.
TDecimal D(std::string_view ATexto) {
    return TDecimal::Parse(ATexto);
}

// One revenue code as a test needs it. Tipo decides how Valor is read: "I" is a percentage of the
// base, "V" an amount in money and "U" a number of fiscal units.
struct RReceitaTeste {
    int Id;
    const char* Tipo;
    const char* Valor;
    const char* Teto = nullptr; // with a ceiling
};

// The revenue codes and fiscal units of one case, in memory.
class TRegistros {
public:
    // Fills the map with complete revenues, whose description "RECEITA n" is what the refusal
    // messages quote. The unit is worth 4.50 unless a test says otherwise, and a null AUfm leaves
    // it without a value.
    explicit TRegistros(const std::vector<RReceitaTeste>& AReceitas, const char* AUfm = "4.50") {
        for (const auto& r : AReceitas) {
            auto receita = std::make_shared<TReceita>();
            receita->SetIdReceita(r.Id);
            receita->SetCodigo(std::string("1112") + std::to_string(r.Id));
            receita->SetDescricao("RECEITA " + std::to_string(r.Id));
            receita->SetValorTipo(std::string(r.Tipo));
            receita->SetValor(D(r.Valor));
            receita->SetPossuiTeto(r.Teto ? "S" : "N");
            if (r.Teto)
                receita->SetValorTeto(D(r.Teto));
            FReceitas[r.Id] = receita;
        }
        if (AUfm)
            FUfm = D(AUfm);
    }
    // The functions capture this object, so it must outlive the TRevenueLines that uses them; the
    // tests declare it first. A code that is not in the map comes back as null.
    TRevenueLines::RFontes Fontes() {
        TRevenueLines::RFontes f;
        f.Receita = [this](int AId) {
            auto i = FReceitas.find(AId);
            return i == FReceitas.end() ? nullptr : i->second;
        };
        // The unit's value from 01/01/2024 on; none before.
        f.ValorUFIR = [this](Platform::Rtl::TDateTime AData) {
            // Returns 0 both when there is no unit at all and when the date lies before
            // 01/01/2024, so a "U" line is then worth 0 instead of being refused.
            return FUfm && !(AData < EncodeDate(2024, 1, 1)) ? *FUfm : TDecimal(0);
        };
        return f;
    }

private:
    std::map<int, std::shared_ptr<TReceita>> FReceitas;
    std::optional<TDecimal> FUfm;
};

// A code given as nullopt is left unset, which is how the tests describe a missing parameter.
// ACobrarTaxa switches the fee of the permit and that of the occupancy certificate together.
std::shared_ptr<TParametro> Parametros(std::optional<int> ATll, std::optional<int> ATaxa,
                                       std::optional<int> AItbi, std::optional<int> AHabite,
                                       const char* ACobrarTaxa = "S") {
    auto p = std::make_shared<TParametro>();
    if (ATll)
        p->SetIdReceitaTll(*ATll);
    if (ATaxa)
        p->SetIdReceitaTaxa(*ATaxa);
    if (AItbi)
        p->SetIdReceitaItbi(*AItbi);
    if (AHabite)
        p->SetIdReceitaHabite(*AHabite);
    p->SetAlvaraCobrarTaxa(ACobrarTaxa);
    p->SetHabiteTipoCalculo("A");
    p->SetHabiteCobrarTxExpediente(ACobrarTaxa);
    return p;
}

// "mark:value" of each line, in order.
std::string Resumo(const TRevenueLines& ALinhas) {
    // An automatic line shows its mark and a line typed by the user, whose mark is empty, its
    // revenue code. Rescaling to two decimals gives each amount one fixed spelling, such as
    // "50:9.99".
    std::string s;
    for (const auto& l : ALinhas.Linhas())
        s += (s.empty() ? "" : " ") +
             (l.tipo_imposto.empty() ? std::to_string(l.id_receita) : l.tipo_imposto) + ":" +
             l.valor.Rescale(2).ToString();
    return s;
}

TEST(RevenueLines, AutomaticLinesOfEachDocumentAreValuedByTheirRevenue) {
    enum class Doc { Alvara, Itbi, Habite };
    struct Case {
        const char* Nome;
        Doc Documento;
        std::vector<RReceitaTeste> Receitas;
        const char* Base;
        const char* Area;
        std::string Esperado;
        std::string BaseLinha; // the first line's base
    };
    // Worked values: 5 % of the ceiling 800 is 40; 10 units x 4.50 are 45 and leave the base at 0;
    // 120 m² x 2.50 are 300; 2 units x 4.50 x 10 m² are 90. Of the half cents, 5 % of 246.90 is
    // 12.345 and becomes 12.35, and 0.01 x 0.5 is 0.005 and becomes 0.01.
    const std::vector<Case> casos = {
        {"permit TLL rate lowered to its ceiling",
         Doc::Alvara,
         {{10, "I", "5", "800"}},
         "1000",
         "0",
         "TLL:40.00",
         "800"},
        {"permit TLL without ceiling and fee",
         Doc::Alvara,
         {{10, "I", "5"}, {11, "V", "12.5"}},
         "1000",
         "0",
         "TLL:50.00 TAXA:12.50",
         "1000"},
        {"ITBI rate", Doc::Itbi, {{20, "I", "2"}}, "200000", "0", "ITBI:4000.00", "200000"},
        {"ITBI rate with ceiling",
         Doc::Itbi,
         {{20, "I", "2", "150000"}},
         "200000",
         "0",
         "ITBI:3000.00",
         "150000"},
        {"ITBI in fiscal units", Doc::Itbi, {{20, "U", "10"}}, "200000", "0", "ITBI:45.00", "0"},
        {"occupancy per square metre and fee",
         Doc::Habite,
         {{30, "V", "2.50"}, {11, "V", "15"}},
         "0",
         "120",
         "HABITE:300.00 TAXA:15.00",
         "0"},
        {"occupancy in fiscal units",
         Doc::Habite,
         {{30, "U", "2"}, {11, "V", "15"}},
         "0",
         "10",
         "HABITE:90.00 TAXA:15.00",
         "0"},
        {"occupancy without area: the fee only",
         Doc::Habite,
         {{30, "V", "2.50"}, {11, "V", "15"}},
         "0",
         "0",
         "TAXA:15.00",
         "0"},
        {"occupancy revenue of type I adds no line",
         Doc::Habite,
         {{30, "I", "2"}, {11, "V", "15"}},
         "0",
         "120",
         "TAXA:15.00",
         "0"},
        // A line goes to its two-decimal column in cents as the database rounds, half away from zero.
        {"half a cent of a rate", Doc::Itbi, {{20, "I", "5"}}, "246.90", "0", "ITBI:12.35", "246.90"},
        {"half a cent of a small rate", Doc::Itbi, {{20, "I", "0.25"}}, "50", "0", "ITBI:0.13", "50"},
        {"half a cent of fiscal units", Doc::Itbi, {{20, "U", "0.01"}}, "200000", "0", "ITBI:0.05", "0"},
        {"half a cent per square metre",
         Doc::Habite,
         {{30, "V", "0.01"}, {11, "V", "15"}},
         "0",
         "0.5",
         "HABITE:0.01 TAXA:15.00",
         "0"},
    };
    for (const auto& c : casos) {
        TRegistros registros(c.Receitas);
        // Only the codes the document needs are set, plus the fee 11. The first permit case has no
        // revenue 11 in its registry, and its fee is left out without a refusal.
        const auto p = c.Documento == Doc::Alvara ? Parametros(10, 11, std::nullopt, std::nullopt)
                       : c.Documento == Doc::Itbi ? Parametros(std::nullopt, 11, 20, std::nullopt)
                                                  : Parametros(std::nullopt, 11, std::nullopt, 30);
        const auto politica = c.Documento == Doc::Alvara ? Zuv::Documents::PoliticaAlvara(*p)
                              : c.Documento == Doc::Itbi ? Zuv::Documents::PoliticaItbi(*p)
                                                         : Zuv::Documents::PoliticaHabite(*p);
        TRevenueLines linhas(politica, registros.Fontes());
        linhas.Base = D(c.Base);
        linhas.Area = D(c.Area);
        // The date lies in the period in which the fiscal unit has a value; an earlier year would
        // turn the "U" cases into 0.
        linhas.Data = EncodeDate(2024, 3, 15);
        EXPECT_FALSE(linhas.AtualizarImpostos(true)) << c.Nome;
        EXPECT_EQ(Resumo(linhas), c.Esperado) << c.Nome;
        // Stops the test before the first line is read from an empty list.
        ASSERT_FALSE(linhas.Linhas().empty()) << c.Nome;
        EXPECT_EQ(linhas.Linhas()[0].base_calculo, D(c.BaseLinha)) << c.Nome;
    }
}

TEST(RevenueLines, RateLinesFollowTheBaseAndAutomaticLinesStay) {
    TRegistros registros({{10, "I", "5", "800"}, {40, "I", "1"}});
    TRevenueLines linhas(
        Zuv::Documents::PoliticaAlvara(*Parametros(10, std::nullopt, std::nullopt, std::nullopt)),
        registros.Fontes());
    linhas.Base = D("1000");
    linhas.AtualizarImpostos(true);
    // The base lowered by the ceiling is written with "R$"; after RecalcularPercentuais the same
    // field shows the plain number.
    EXPECT_EQ(linhas.Linhas()[0].base_calculo_descricao, "R$ 800,00");
    EXPECT_EQ(linhas.Linhas()[0].referencia_descricao, "5,00 %");
    // The typed line uses the full base, 1 % of 1000 = 10. The ceiling of 800 belongs to revenue
    // 10 and does not touch other lines.
    EXPECT_FALSE(linhas.AdicionarImposto(40, "I", D("1")));
    EXPECT_EQ(Resumo(linhas), "TLL:40.00 40:10.00");

    // Base 0: every rate line is 0 and the automatic line stays.
    linhas.Base = D("0");
    linhas.AtualizarImpostos(false);
    EXPECT_EQ(Resumo(linhas), "TLL:0.00 40:0.00");
    // The rate lines on the new base without the ceiling; the automatic pass puts the TLL ceiling back.
    linhas.Base = D("2000");
    // Computes both rate lines on 2000: 5 % is 100 and 1 % is 20. The automatic pass that follows
    // brings the first back to 5 % of 800 = 40 and leaves the typed line at 20.
    linhas.RecalcularPercentuais();
    EXPECT_EQ(Resumo(linhas), "TLL:100.00 40:20.00");
    EXPECT_EQ(linhas.Linhas()[0].base_calculo_descricao, "2.000,00");
    linhas.AtualizarImpostos(true);
    EXPECT_EQ(Resumo(linhas), "TLL:40.00 40:20.00");

    // The automatic line is never removed, and not edited while it has a value.
    ASSERT_TRUE(linhas.Remover(0));
    EXPECT_EQ(
        linhas.Remover(0)->Mensagem,
        "O imposto/taxa RECEITA 10 não pode ser removido, pois foi adicionado automaticamente pelo sistema!");
    EXPECT_EQ(
        linhas.PodeEditar(0)->Mensagem,
        "O imposto/taxa RECEITA 10 não pode ser editado, pois foi adicionado automaticamente pelo sistema!");
    // Typing the revenue of the automatic line again is refused under the permit's policy, and the
    // list stays as it was. The ITBI policy accepts the same step.
    EXPECT_TRUE(linhas.AdicionarImposto(10, "V", D("1")));
    EXPECT_EQ(Resumo(linhas), "TLL:40.00 40:20.00");
    EXPECT_FALSE(linhas.Remover(1));
    EXPECT_EQ(Resumo(linhas), "TLL:40.00");

    // A document shown in view mode (issued) is never recomputed.
    linhas.PodeRecalcular = false;
    linhas.Base = D("9000");
    linhas.AtualizarImpostos(true);
    linhas.RecalcularPercentuais();
    EXPECT_EQ(Resumo(linhas), "TLL:40.00");
}

TEST(RevenueLines, UserLinesReplaceTheirRevenueAndFollowThePolicy) {
    TRegistros registros(
        {{20, "I", "2"}, {50, "V", "7"}, {51, "U", "1"}, {30, "V", "2.50"}, {11, "V", "15"}});
    const auto p = Parametros(std::nullopt, 11, 20, 30);

    // A listed revenue typed again replaces its line; "U" counts fiscal units at the document's date.
    TRevenueLines itbi(Zuv::Documents::PoliticaItbi(*p), registros.Fontes());
    itbi.Data = EncodeDate(2024, 3, 15);
    // The typed value counts, not the one stored with the revenue: code 51 is stored with 1 unit
    // but entered with 10, which gives 10 x 4.50 = 45.00.
    EXPECT_FALSE(itbi.AdicionarImposto(50, "V", D("7")));
    EXPECT_FALSE(itbi.AdicionarImposto(51, "U", D("10")));
    EXPECT_FALSE(itbi.AdicionarImposto(50, "V", D("9.99")));
    EXPECT_EQ(Resumo(itbi), "50:9.99 51:45.00");
    EXPECT_EQ(itbi.Linhas()[1].referencia_descricao, "10,00");
    // Without a unit value at the date the line is 0.
    itbi.Data = EncodeDate(2023, 12, 31);
    EXPECT_FALSE(itbi.AdicionarImposto(51, "U", D("10")));
    EXPECT_EQ(Resumo(itbi), "50:9.99 51:0.00");
    // The ITBI line goes in at the current line, and may be changed in the editor; it keeps its mark.
    itbi.Base = D("1000");
    // Revenue 51 was typed last and is the current line at index 1, so the ITBI line goes in there
    // and pushes 51 down. It starts as 2 % of 1000 = 20.00 until the next step sets it to 3.00.
    itbi.AtualizarImpostos(true);
    EXPECT_FALSE(itbi.AdicionarImposto(20, "V", D("3")));
    // The parameters also name the fee 11, but the ITBI policy adds no fee line.
    EXPECT_EQ(Resumo(itbi), "50:9.99 ITBI:3.00 51:0.00");
    EXPECT_FALSE(itbi.PodeEditar(1));
    EXPECT_EQ(itbi.PodeEditar(7)->Mensagem, "Nenhum imposto selecionado!");

    // Without the parameter, no automatic ITBI line.
    TRevenueLines semItbi(Zuv::Documents::PoliticaItbi(*Parametros(std::nullopt, 11, std::nullopt, 30)),
                          registros.Fontes());
    semItbi.Base = D("200000");
    // A missing ITBI parameter is accepted in silence, while a missing TLL parameter makes the
    // permit's update fail.
    EXPECT_FALSE(semItbi.AtualizarImpostos(true));
    EXPECT_TRUE(semItbi.Linhas().empty());

    // The occupancy certificate refuses "I" with a warning and keeps the automatic lines from the editor.
    TRevenueLines habite(Zuv::Documents::PoliticaHabite(*p), registros.Fontes());
    habite.Area = D("120");
    habite.AtualizarImpostos(true);
    // Revenue 50 exists and would be accepted as "V"; it is the type "I" that this policy refuses.
    // The focus goes to the type field because that is what the user has to change.
    const auto indice = habite.AdicionarImposto(50, "I", D("2"));
    ASSERT_TRUE(indice);
    EXPECT_EQ(indice->Kind, Zuv::Dam::RLineRefusal::TKind::Alerta);
    EXPECT_EQ(indice->Mensagem,
              "A receita RECEITA 50 não pode ser do tipo I (Índice). Escolha o tipo V-Valor ou U-UFM!");
    EXPECT_EQ(indice->Foco, Zuv::Dam::TCampoLinha::Tipo);
    // The message names the line by its mark HABITE, not by its description RECEITA 30 as the
    // removal message does.
    EXPECT_EQ(habite.AdicionarImposto(30, "V", D("1"))->Mensagem,
              "A receita HABITE não pode ser alterada, pois já foi incluída automaticamente pelo sistema!");
    // Area 100 updates the line in place.
    habite.Area = D("100");
    habite.AtualizarImpostos(true);
    // 100 m² x 2.50 are 250. The second pass finds the lines by their revenue and changes them, so
    // neither appears twice.
    EXPECT_EQ(Resumo(habite), "HABITE:250.00 TAXA:15.00");
}

// A document's lines through each change: a revenue typed again keeps its place and becomes the current line
// (where an automatic line goes in), a removal leaves the current line on the list, an empty selection is
// named; the editor's refusals name the field they send the focus to.
TEST(RevenueLines, TheCurrentLineAndThePlacesAfterEachChange) {
    TRegistros registros({{50, "V", "1"}, {51, "V", "2"}, {52, "V", "3"}, {20, "V", "4"}});
    TRevenueLines linhas(
        Zuv::Documents::PoliticaItbi(*Parametros(std::nullopt, std::nullopt, 20, std::nullopt)),
        registros.Fontes());
    // One step with the state expected after it. The steps share one list and build on each other,
    // so their order matters; Do is a function so that each change happens in the loop and not
    // while the table is being built.
    struct Step {
        const char* Nome;
        std::function<std::string()> Do;
        const char* Mensagem;
        const char* Linhas;
        int Atual;
    };
    // Turns "no refusal" into an empty text, so steps that succeed and steps that are refused can
    // be compared in the same way.
    const auto M = [](const std::optional<Zuv::Dam::RLineRefusal>& ARecusa) {
        return ARecusa ? ARecusa->Mensagem : std::string();
    };
    // Typing 50 again moves the current line from 2 back to 0, and that is why the automatic line
    // then goes in at index 0. Its revenue is of type "V", so it is worth 4.00 without any base.
    for (const auto& step : std::vector<Step>{
             {"adds", [&] { return M(linhas.AdicionarImposto(50, "V", D("1"))); }, "", "50:1.00", 0},
             {"adds", [&] { return M(linhas.AdicionarImposto(51, "V", D("2"))); }, "", "50:1.00 51:2.00", 1},
             {"adds", [&] { return M(linhas.AdicionarImposto(52, "V", D("3"))); }, "",
              "50:1.00 51:2.00 52:3.00", 2},
             {"types the first again", [&] { return M(linhas.AdicionarImposto(50, "V", D("5"))); }, "",
              "50:5.00 51:2.00 52:3.00", 0},
             {"the automatic line at the current one", [&] { return M(linhas.AtualizarImpostos(true)); }, "",
              "ITBI:4.00 50:5.00 51:2.00 52:3.00", 0},
             {"edits none", [&] { return M(linhas.PodeEditar(4)); }, "Nenhum imposto selecionado!",
              "ITBI:4.00 50:5.00 51:2.00 52:3.00", 0},
             {"removes the automatic one", [&] { return M(linhas.Remover(0)); },
              "O imposto/taxa RECEITA 20 não pode ser removido, pois foi adicionado automaticamente pelo "
              "sistema!",
              "ITBI:4.00 50:5.00 51:2.00 52:3.00", 0},
             {"removes the last",
              [&] {
                  // Selects the last of the four lines before removing it. Three lines remain, so
                  // the current index has to drop from 3 to 2 or it would point past the end.
                  linhas.Atual = 3;
                  return M(linhas.Remover(3));
              },
              "", "ITBI:4.00 50:5.00 51:2.00", 2},
             {"removes none", [&] { return M(linhas.Remover(-1)); }, "Nenhum imposto/taxa selecionado!",
              "ITBI:4.00 50:5.00 51:2.00", 2},
         }) {
        EXPECT_EQ(step.Do(), step.Mensagem) << step.Nome;
        EXPECT_EQ(Resumo(linhas), step.Linhas) << step.Nome;
        EXPECT_EQ(linhas.Atual, step.Atual) << step.Nome;
    }
    struct Editor {
        const char* Receita;
        const char* Tipo;
        std::optional<TDecimal> Valor;
        const char* Mensagem;
        Zuv::Dam::TCampoLinha Foco;
    };
    // The fields are checked in the order code, type, value. Each row leaves out one of them, and
    // the focus must go to that field.
    for (const auto& e : std::vector<Editor>{
             {"", "V", D("1"), "Informe o código da receita!", Zuv::Dam::TCampoLinha::Receita},
             {"ISS", "", D("1"), "Informe o tipo do valor da receita!", Zuv::Dam::TCampoLinha::Tipo},
             {"ISS", "V", std::nullopt, "Informe o valor do imposto!", Zuv::Dam::TCampoLinha::Valor}}) {
        const auto recusa = TRevenueLines::ValidarEditor(e.Receita, e.Tipo, e.Valor);
        ASSERT_TRUE(recusa) << e.Mensagem;
        EXPECT_EQ(recusa->Mensagem, e.Mensagem);
        EXPECT_EQ(recusa->Foco, e.Foco);
    }
    EXPECT_FALSE(TRevenueLines::ValidarEditor("ISS", "V", D("1")));
    // Code 99 is not in the registry, so the lookup returns null and the refusal points to the
    // revenue field.
    EXPECT_EQ(linhas.AdicionarImposto(99, "V", D("1"))->Foco, Zuv::Dam::TCampoLinha::Receita);
}

TEST(RevenueLines, ASixthLineIsRefusedByHandAndAutomatically) {
    TRegistros mais(
        {{20, "I", "2"}, {50, "V", "1"}, {51, "V", "2"}, {52, "V", "3"}, {53, "V", "4"}, {54, "V", "5"}});
    TRevenueLines linhas(
        Zuv::Documents::PoliticaItbi(*Parametros(std::nullopt, std::nullopt, 20, std::nullopt)),
        mais.Fontes());
    // Five typed lines fill the list, so the automatic ITBI line has no place left.
    for (int id : {50, 51, 52, 53, 54})
        EXPECT_FALSE(linhas.AdicionarImposto(id, "V", D("1")));
    EXPECT_EQ(linhas.PodeAdicionar()->Mensagem, "Só é permitido no máximo 5 (cinco) impostos/taxas!!");
    linhas.Base = D("1000");
    // The limit holds for the automatic pass too: the ITBI line is refused and the five typed
    // lines keep their places and values.
    const auto recusa = linhas.AtualizarImpostos(true);
    ASSERT_TRUE(recusa);
    EXPECT_EQ(recusa->Mensagem, "Só é permitido no máximo 5 (cinco) impostos/taxas!!");
    EXPECT_EQ(Resumo(linhas), "50:1.00 51:1.00 52:1.00 53:1.00 54:1.00");
    // By hand: a sixth revenue is refused, a listed one still replaces its line.
    ASSERT_FALSE(linhas.Remover(4));
    linhas.Atual = 0;
    ASSERT_FALSE(linhas.AtualizarImpostos(true));
    EXPECT_EQ(linhas.AdicionarImposto(54, "V", D("1"))->Mensagem,
              "Só é permitido no máximo 5 (cinco) impostos/taxas!!");
    // The limit counts lines, not entries: 53 is already listed, so its value changes from 1.00 to
    // 8.00 even though the list is full.
    EXPECT_FALSE(linhas.AdicionarImposto(53, "V", D("8")));
    EXPECT_EQ(Resumo(linhas), "ITBI:20.00 50:1.00 51:1.00 52:1.00 53:8.00");
}

TEST(RevenueLines, TheTllParameterMissingIsAnErrorAndAddsNoFee) {
    // The fee's revenue is present and the fee is switched on, so the empty list comes from the
    // missing TLL alone: the update stops before it reaches the fee.
    TRegistros registros({{11, "V", "15"}});
    TRevenueLines linhas(
        Zuv::Documents::PoliticaAlvara(*Parametros(std::nullopt, 11, std::nullopt, std::nullopt)),
        registros.Fontes());
    linhas.Base = D("100");
    const auto recusa = linhas.AtualizarImpostos(true);
    ASSERT_TRUE(recusa);
    EXPECT_EQ(recusa->Mensagem, "TLL não definida na tabela de parametros!");
    EXPECT_EQ(recusa->Kind, Zuv::Dam::RLineRefusal::TKind::Erro);
    EXPECT_TRUE(linhas.Linhas().empty());
}

TEST(RevenueLines, GroupsRoundTripAndAnEmptyListClearsThem) {
    TRegistros registros({{10, "I", "5"}, {50, "U", "3"}});
    TRevenueLines linhas(
        Zuv::Documents::PoliticaAlvara(*Parametros(10, std::nullopt, std::nullopt, std::nullopt)),
        registros.Fontes());
    linhas.Base = D("333.33");
    linhas.Data = EncodeDate(2024, 5, 1);
    linhas.AtualizarImpostos(true);
    linhas.AdicionarImposto(50, "U", D("3"));
    Zuv::Model::TAlvara alvara;
    // Fills the third group beforehand, as if the permit had once had three lines. Saving two
    // lines must empty it, or the old revenue would stay on the document.
    alvara.SetRec3Id(99);
    alvara.SetRec3Valor(D("1"));
    Zuv::Documents::GravarLinhas(linhas, alvara);
    // 333.33 x 5 % = 16.6665 -> 16.67; 3 x 4.50 = 13.50; the total is the sum of the rounded lines.
    EXPECT_EQ(alvara.Rec1Id().Value(), 10);
    EXPECT_EQ(alvara.Rec1TipoReceita().Value(), "TLL");
    EXPECT_EQ(alvara.Rec1Valor().Value(), D("16.67"));
    // A typed line is stored with an empty mark, not a null one; an unused group has null fields.
    EXPECT_EQ(alvara.Rec2TipoReceita().Value(), "");
    EXPECT_EQ(alvara.Rec2Valor().Value(), D("13.50"));
    EXPECT_TRUE(alvara.Rec3Id().IsNull());
    EXPECT_TRUE(alvara.Rec3Valor().IsNull());
    EXPECT_EQ(alvara.ValorTotalReceitas().Value(), D("30.17"));

    TRevenueLines lidas(
        Zuv::Documents::PoliticaAlvara(*Parametros(10, std::nullopt, std::nullopt, std::nullopt)),
        registros.Fontes());
    // The registry has no revenue 777, so loading passes over this group and still brings in the
    // two good lines.
    alvara.SetRec4Id(777); // a revenue that is gone is skipped
    Zuv::Documents::CarregarLinhas(lidas, alvara);
    EXPECT_EQ(Resumo(lidas), "TLL:16.67 50:13.50");
    EXPECT_EQ(lidas.Linhas()[0].base_calculo_descricao, "333,33");
    EXPECT_EQ(lidas.Linhas()[0].referencia_descricao, "5,00 %");
    // A line in fiscal units has no base, which the list shows as dashes; its reference is the
    // number of units, without a percent sign.
    EXPECT_EQ(lidas.Linhas()[1].base_calculo_descricao, "------");
    EXPECT_EQ(lidas.Linhas()[1].referencia_descricao, "3,00");

    // Saving an empty list sets the codes to null, including the fourth group that loading had
    // skipped, and writes the total as 0 instead of null.
    lidas.Limpar();
    Zuv::Documents::GravarLinhas(lidas, alvara);
    for (auto id : {alvara.Rec1Id(), alvara.Rec2Id(), alvara.Rec4Id()})
        EXPECT_TRUE(id.IsNull());
    EXPECT_EQ(alvara.ValorTotalReceitas().Value(), D("0"));
}

} // namespace

namespace {

// The same model is checked with a revenue that produces no automatic line, 30 of type "I", and
// with one that does, 31 of type "V". The code is passed both to the policy, which adds the line,
// and to the model, which looks for it when saving.
TEST(HabiteModelo, TheOccupancyRevenueMustBeAmongTheLines) {
    TRegistros registros({{30, "I", "2"}, {31, "V", "2.50"}, {11, "V", "15"}});
    for (int receitaHabite : {30, 31}) {
        Zuv::Documents::TCadHabiteModelo m(
            Zuv::Documents::PoliticaHabite(*Parametros(std::nullopt, 11, std::nullopt, receitaHabite)),
            registros.Fontes(), receitaHabite);
        m.Inserindo = true;
        m.DataEmissao = m.DataVencimento = EncodeDate(2024, 3, 15);
        m.Area = D("120");
        m.AtualizarImpostos();
        const auto recusa = m.ValidarHabite();
        if (receitaHabite == 30) {
            // An "I" occupancy revenue adds no line: the save wants it by hand.
            ASSERT_TRUE(recusa);
            EXPECT_EQ(recusa->Mensagem, "Faltou informar a receita de Habite-se!");
            // Adding 30 by hand is allowed here because no automatic line holds that revenue; with
            // one present the policy refuses it. As "V" it then satisfies the check.
            EXPECT_FALSE(m.Impostos().AdicionarImposto(30, "V", D("2")));
            EXPECT_FALSE(m.ValidarHabite());
        } else {
            EXPECT_FALSE(recusa);
            EXPECT_EQ(Resumo(m.Impostos()), "HABITE:300.00 TAXA:15.00");
        }
        // Both branches end with an acceptable set of lines, so the refusals that follow come from
        // the dates and the open editor. A due date equal to the issue date is accepted again.
        m.DataVencimento = EncodeDate(2024, 3, 14);
        EXPECT_EQ(m.ValidarHabite()->Foco, "ed_data_vencimento");
        m.DataVencimento = m.DataEmissao;
        m.EditorImpostoAberto = true;
        EXPECT_EQ(m.ValidarHabite()->Mensagem, "Imposto/Taxa ainda não salvo!");
    }
    // The postal code is reduced to its digits, so the hyphen typed in the form is dropped.
    EXPECT_EQ(Zuv::Documents::TCadHabiteModelo::CepDigitos("49000-123"), "49000123");
}

} // namespace
