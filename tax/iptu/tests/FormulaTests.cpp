// tests/FormulaTests.cpp
#include <gtest/gtest.h>
#include <map>
#include <set>
#include "IptuFixture.h"
#include "Platform.Db.Connection.h"
#include "UFormulaIPTU.h"
#include "tax/iptu/UFuncoesImovel.h"

using namespace Zuv::Iptu;
using namespace IptuTest;
using Zuv::Model::TImovel;
using Zuv::Model::TParametroIptu;

namespace {

class Formula : public testing::Test {
protected:
    Formula() : FData(Data()), FParams(Parametros2024()) {}
    ~Formula() override { Liberar(); }

    static void Liberar() {
        TFormulaIPTU::LiberarMemoria();
        TFormulaIPTU_VVI::LiberarMemoria();
        TFormulaIPTU_IPTU::LiberarMemoria();
        TFormulaIPTU_IPTU::LiberarAliquotas();
    }

    std::unique_ptr<TFormulaIPTU> Make(const std::string& tipo, const std::string& text,
                                       std::shared_ptr<TParametroIptu> params = nullptr) {
        auto f = TFormulaIPTU::FormulaFactory(tipo, FData.DAO);
        f->setParametros(params ? params : FParams);
        f->SetFormula(text);
        EXPECT_TRUE(f->Validar()) << text << ": " << f->ErrorMsg();
        return f;
    }

    TIptuData& FData;
    std::shared_ptr<TParametroIptu> FParams;
};

} // namespace

TEST_F(Formula, DefaultFormulasOnTheFixtureHouse) {
    struct Case {
        const char* tipo;
        double expected;
    };
    for (const auto& c : std::vector<Case>{{"vvt", 18000},
                                           {"vve", 2399.44},
                                           {"vvi", 20399.44},
                                           {"iptu", 203.9944},
                                           {"tcl", 5},
                                           {"tcc", 12},
                                           {"tip", 18},
                                           {"tlp", 9}}) {
        auto f = Make(c.tipo, TFuncoesCalculoIPTU::getFormulaPadrao(c.tipo));
        EXPECT_NEAR(f->Calcular(FData.Casa), c.expected, 1e-9) << c.tipo;
        EXPECT_NEAR(f->Calcular(FData.Casa->Id()), c.expected, 1e-9) << c.tipo;
    }
}

TEST_F(Formula, CalculationRecordIsByteForByte) {
    auto vvt = Make("vvt", TFuncoesCalculoIPTU::getFormulaPadrao("VVT"));
    vvt->Calcular(FData.Casa);
    EXPECT_EQ(
        vvt->VariaveisEValores(),
        "Area_Terreno = 300\rArea_Unidade = 80\rFator_Gleba = 1\rFator_Localizacao = 1,2\rFracao_Ideal = 1\r"
        "Pedologia = 1\rSituacao = 1\rTestada_Imovel = 12\rTopografia = 1\rUFM_Valor = 100\r"
        "Valor_M2_Terreno = 50\rvvt = 18000\r");
    auto vve = Make("vve", TFuncoesCalculoIPTU::getFormulaPadrao("VVE"));
    vve->Calcular(FData.Casa);
    EXPECT_EQ(vve->VariaveisEValores(),
              "Area_Terreno = 300\rArea_Unidade = 80\rCategoria = 50\rConservacao = 0,8\rSubtipo = 1,25\r"
              "Testada_Imovel = 12\rUFM_Valor = 100\rValor_M2_Edificado = 59,986\rvve = 2399,44\r");
    auto iptu = Make("iptu", TFuncoesCalculoIPTU::getFormulaPadrao("IPTU"));
    iptu->Calcular(FData.Casa);
    EXPECT_EQ(
        iptu->VariaveisEValores(),
        "Area_Terreno = 300\rArea_Unidade = 80\rFator_Gleba = 1\riptu_aliquota = 1\riptu_valor = 203,9944\r"
        "Testada_Imovel = 12\rUFM_Valor = 100\rvvi = 20399,44\r");
    // A text's own declarations are items too; before any evaluation the property's functions are left out.
    auto own = Make("tcc", "var Fator: real; begin Fator := 2; TCC_VALOR := Fator * TCC_TESTADA; end.");
    EXPECT_EQ(own->VariaveisEValores(), "tcc_aliquota = 1\rtcc_valor = 0\rUFM_Valor = 100\r");
    own->Calcular(FData.Casa);
    EXPECT_EQ(own->VariaveisEValores(),
              "Area_Terreno = 300\rArea_Unidade = 80\rFator = 2\rFracao_Ideal = 1\rtcc_aliquota = 1\r"
              "TCC_Testada = 12\rtcc_valor = 24\rTestada_Imovel = 12\rUFM_Valor = 100\r");
}

TEST_F(Formula, CompileAndRunCases) {
    struct Case {
        const char* text;
        double expected;
        const char* error;
    };
    for (const auto& c : std::vector<Case>{
             {"", 0, ""},
             {"VVT := 2 * AREA_TERRENO;", 600, ""},
             {"var x: real;\r\nBEGIN x := 2; VVT := x * Area_Terreno; END.", 600, ""},
             {"program P; var a: integer; begin for a := 1 to 3 do vvt := vvt + a end.", 6, ""},
             {"VVT := AREA_TERRENO / 0;", 0, ""},
             {"var x: real; begin VVT := x end.", 0, ""},
             {"while true do VVT := VVT + 1;", 0, ""},
             {"VVT := 2 * AREA_TERRENO; // o dobro da área", 600, ""},
             {"// valor venal\r\nVVT := 2 * AREA_TERRENO //sem ponto e vírgula", 600, ""},
             {"VVT := 1;\nVVT := 2 * AREA_TERENO; // erro na segunda linha", 0,
              "Linha 2, coluna 12: identificador não declarado 'AREA_TERENO'"},
             {"VVT := 2 * AREA_TERENO;", 0, "Linha 1, coluna 12: identificador não declarado 'AREA_TERENO'"},
             {"VVT := (AREA_TERRENO;", 0, "Linha 1, coluna 21: esperado ')', encontrado ';'"},
             {"AREA_TERRENO := 1;", 0, "Linha 1, coluna 1: não é possível atribuir a 'Area_Terreno'"},
             {"begin VVT := 1;", 0, "Linha 1, coluna 16: esperado 'end', encontrado '.'"},
             {"var x: real; begin VVT := 1;", 0, "Linha 1, coluna 1: esperado instrução, encontrado 'var'"},
         }) {
        auto f = TFormulaIPTU::FormulaFactory("vvt", FData.DAO);
        f->setParametros(FParams);
        f->SetFormula(c.text);
        EXPECT_EQ(f->Validar(), std::string(c.error).empty()) << c.text;
        EXPECT_EQ(f->ErrorMsg(), c.error) << c.text;
        EXPECT_EQ(f->Calcular(FData.Casa), c.expected) << c.text;
    }
    // Division by zero still leaves the functions' values in the record.
    auto f = Make("vvt", "VVT := AREA_TERRENO / 0;");
    EXPECT_EQ(f->Calcular(FData.Casa), 0);
    EXPECT_NE(f->VariaveisEValores().find("Area_Terreno = 300\r"), std::string::npos);
}

TEST_F(Formula, NoValueIsCarriedFromOnePropertyToTheNext) {
    auto f = Make("vvt", "if AREA_TERRENO > 1000 then VVT := 1;");
    EXPECT_EQ(f->Calcular(FData.Gleba), 1);
    EXPECT_EQ(f->Calcular(FData.Casa), 0);
}

TEST_F(Formula, ErrorsOfDataAccessPropagateOnlyTheFormulasOwnGiveZero) {
    FalharServicoReceita(true);
    auto f = Make("tcl", TFuncoesCalculoIPTU::getFormulaPadrao("TCL"));
    EXPECT_THROW(f->Calcular(FData.Casa), Platform::Db::EDatabaseError);
    FalharServicoReceita(false);
    EXPECT_EQ(f->Calcular(FData.Casa), 5);
    // A factor row without value is the formula's own failure.
    auto g = Make("vvt", "VVT := TOPOGRAFIA + 1;");
    EXPECT_EQ(g->Calcular(FData.Gleba), 0);
}

TEST_F(Formula, FactoryAndHelpEntries) {
    for (const char* k : {"VVT", "Vvt", "vvt"})
        EXPECT_EQ(TFormulaIPTU::FormulaFactory(k, FData.DAO)->Variavel(), "vvt");
    EXPECT_EQ(TFormulaIPTU::FormulaFactory("tlp", FData.DAO)->Variavel(), "tlp_valor");
    try {
        TFormulaIPTU::FormulaFactory("itbi", FData.DAO);
        ADD_FAILURE();
    } catch (const Platform::Rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "[TFormulaIPTU.FormulaFactory] O tipo especificado não é reconhecido!");
    }
    auto vvt = TFormulaIPTU::FormulaFactory("vvt", FData.DAO);
    EXPECT_EQ(vvt->getDicionario().size(), 12u);
    EXPECT_NE(vvt->getDicionario().at("FRACAO_IDEAL").find("direito ao \rrespectivo"), std::string::npos);
    EXPECT_EQ(TFormulaIPTU::FormulaFactory("vvi", FData.DAO)->getDicionario().at("VVT"),
              "Valor Venal do Terreno.");
    EXPECT_EQ(TFormulaIPTU::FormulaFactory("tcl", FData.DAO)->getDicionario().size(), 8u);
}

// Every kind's help entries are the four of every formula and its own; a kind filled again (or a kind made
// by a subclass that adds one more) keeps them and only adds.
TEST_F(Formula, EachKindFillsTheBaseHelpEntriesThenItsOwn) {
    const std::vector<std::string> base{"AREA_TERRENO", "AREA_UNIDADE", "TESTADA_IMOVEL", "UFM_VALOR"};
    const std::map<std::string, std::vector<std::string>> proprias{
        {"vvt",
         {"VVT", "VALOR_M2_TERRENO", "FATOR_LOCALIZACAO", "TOPOGRAFIA", "SITUACAO", "PEDOLOGIA",
          "FRACAO_IDEAL", "FATOR_GLEBA"}},
        {"vve", {"VVE", "VALOR_M2_EDIFICADO", "CATEGORIA", "SUBTIPO", "CONSERVACAO"}},
        {"vvi", {"VVI", "VVT", "VVE"}},
        {"iptu", {"IPTU_VALOR", "VVI", "IPTU_ALIQUOTA", "FATOR_GLEBA"}},
        {"tcl", {"TCL_VALOR", "TCL_ALIQUOTA", "AREA_TOTAL_EDIFICACAO", "FRACAO_IDEAL"}},
        {"tcc", {"TCC_VALOR", "TCC_TESTADA", "TCC_ALIQUOTA", "FRACAO_IDEAL"}},
        {"tip", {"TIP_VALOR", "TIP_TESTADA", "TIP_ALIQUOTA", "FRACAO_IDEAL"}},
        {"tlp", {"TLP_VALOR", "TLP_TESTADA", "TLP_ALIQUOTA", "FRACAO_IDEAL"}}};
    for (const auto& [tipo, proprio] : proprias) {
        std::set<std::string> esperadas(base.begin(), base.end());
        esperadas.insert(proprio.begin(), proprio.end());
        auto f = TFormulaIPTU::FormulaFactory(tipo, FData.DAO);
        auto chaves = [&f] {
            std::set<std::string> c;
            for (const auto& [nome, texto] : f->getDicionario())
                c.insert(nome);
            return c;
        };
        EXPECT_EQ(chaves(), esperadas) << tipo;
        f->PreencherDicionario();
        EXPECT_EQ(chaves(), esperadas) << tipo;
    }

    struct TTclComNota : TFormulaTSU_TCL {
        explicit TTclComNota(IDAOPtr ADAO) : TFormulaTSU_TCL(std::move(ADAO)) { PreencherDicionario(); }
        void PreencherDicionario() override {
            TFormulaTSU_TCL::PreencherDicionario();
            AdicionarEntrada("NOTA", "Nota do município.");
        }
    };
    TTclComNota nota(FData.DAO);
    EXPECT_EQ(nota.getDicionario().size(), 9u);
    EXPECT_EQ(nota.getDicionario().at("TCL_ALIQUOTA"),
              "Valor da Alíquota do TCL de acordo com a utilização do terreno.");
    EXPECT_EQ(nota.getDicionario().at("NOTA"), "Nota do município.");
}

TEST_F(Formula, LandAreaBandsAndIdealFraction) {
    auto f = Make("vvt", "VVT := FATOR_GLEBA * 10 + FRACAO_IDEAL;");
    EXPECT_DOUBLE_EQ(f->Calcular(FData.Gleba), 8); // 5000 m² in 1000.01 - 10000
    EXPECT_DOUBLE_EQ(f->Calcular(FData.Casa), 11); // not a "gleba"
    struct Case {
        const char* area;
        double fator;
    };
    for (const auto& c : std::vector<Case>{{"10000", 0.7}, {"1000", 0.9}, {"1000.005", 1}, {"20000", 1}}) {
        auto area = FData.Gleba->AreaTerreno();
        FData.Gleba->SetAreaTerreno(Platform::Rtl::TDecimal::Parse(c.area));
        auto g = Make("iptu", "IPTU_VALOR := FATOR_GLEBA;");
        EXPECT_DOUBLE_EQ(g->Calcular(FData.Gleba), c.fator) << c.area;
        FData.Gleba->SetAreaTerreno(area);
    }
    TImovel apartamento;
    apartamento.SetAreaUnidade(Platform::Rtl::TDecimal::Parse("80"));
    apartamento.SetAreaTotalEdificacao(Platform::Rtl::TDecimal::Parse("800"));
    EXPECT_DOUBLE_EQ(TFuncoesCalculoIPTU::getFracaoIdeal(apartamento), 0.1);
    apartamento.SetAreaTotalEdificacao(Platform::Rtl::TDecimal::Parse("0"));
    EXPECT_DOUBLE_EQ(TFuncoesCalculoIPTU::getFracaoIdeal(apartamento), 1);
    apartamento.SetAreaTotalEdificacao(nullptr);
    EXPECT_DOUBLE_EQ(TFuncoesCalculoIPTU::getFracaoIdeal(apartamento), 1);
}

TEST_F(Formula, RateTypes) {
    struct Case {
        const char* tipo;
        const char* fator;
        int exercicio;
        double expected;
    };
    for (const auto& c : std::vector<Case>{
             {"U", nullptr, 2024, 0.5}, // the first band by minimum
             {"V", nullptr, 2024, 1},   // VVI 20399.44 in 20000.01 - 100000
             {"U", nullptr, 2026, 0},   // no band in the exercise
             {"X", nullptr, 2024, 0},
             {"F", "FT_TOP", 2025, 2}, // the house's topography item 11
             {"F", "FT_SIT", 2025, 3}, // its situation item 12
             {"F", "FT_UTI", 2025, 0}, // item 51 has no band
             {"F", "FT_OCU", 2025, 0}, // the house has no occupation item: the formula fails
             {"F", "FT_XXX", 2025, 0},
         }) {
        auto p = Parametros2024();
        p->SetDataExercicio(Platform::Rtl::EncodeDate(c.exercicio, 1, 1));
        p->SetTipoAliquotaIptu(c.tipo);
        if (c.fator)
            p->SetFatorAliquotaIptu(std::string(c.fator));
        if (c.exercicio != 2024)
            p->SetFormulaVvi("VVI := 50000;");
        auto f = Make("iptu", "IPTU_VALOR := IPTU_ALIQUOTA;", p);
        EXPECT_DOUBLE_EQ(f->Calcular(FData.Casa), c.expected) << c.tipo << " " << (c.fator ? c.fator : "");
        Liberar();
    }
}

TEST_F(Formula, VviAloneComputesTheNestedValuesThenAnswersFromTheCache) {
    auto vvi = Make("vvi", TFuncoesCalculoIPTU::getFormulaPadrao("VVI"));
    EXPECT_NEAR(vvi->Calcular(FData.Casa), 20399.44, 1e-9);
    // A VVT evaluation stores its own value; VVI then takes it from the cache instead of evaluating again.
    auto vvt = Make("vvt", "VVT := 1;");
    EXPECT_EQ(vvt->Calcular(FData.Casa), 1);
    EXPECT_NEAR(vvi->Calcular(FData.Casa), 2400.44, 1e-9);
    auto iptu = Make("iptu", "IPTU_VALOR := VVI;");
    EXPECT_NEAR(iptu->Calcular(FData.Casa), 2400.44, 1e-9);
    TFormulaIPTU::LiberarMemoria();
    EXPECT_NEAR(vvi->Calcular(FData.Casa), 20399.44, 1e-9);
}

TEST(Lookups, DefaultFormulas) {
    EXPECT_EQ(TFuncoesCalculoIPTU::getFormulaPadrao("vvi"), "VVI := VVT + VVE;\r\n");
    EXPECT_EQ(TFuncoesCalculoIPTU::getFormulaPadrao("VVI"), "VVI := VVT + VVE;\r\n");
    EXPECT_EQ(TFuncoesCalculoIPTU::getFormulaPadrao("Tlp"),
              "TLP_VALOR := (TLP_ALIQUOTA / 100) * UFM_VALOR * TLP_TESTADA;\r\n");
    EXPECT_EQ(TFuncoesCalculoIPTU::getFormulaPadrao("ITBI"), "");
}

TEST(Lookups, RatesFactorsSubtypesAndInstallments) {
    auto& d = Data();
    auto c = d.Connection;
    const auto e24 = Exercicio2024(), e26 = Platform::Rtl::EncodeDate(2026, 1, 1);
    EXPECT_DOUBLE_EQ(TFuncoesCalculoIPTU::getAliquotaPorFaixaVVI(20000, e24, c), 0.5);
    EXPECT_DOUBLE_EQ(TFuncoesCalculoIPTU::getAliquotaPorFaixaVVI(20000.01, e24, c), 1);
    EXPECT_DOUBLE_EQ(TFuncoesCalculoIPTU::getAliquotaPorFaixaVVI(200000, e24, c), 0);
    EXPECT_DOUBLE_EQ(TFuncoesCalculoIPTU::getAliquotaUnica(e26, c), 0);
    // The house's topography and situation items both have a band; either is the first the database returns.
    double porFator =
        TFuncoesCalculoIPTU::getAliquotaPorFaixaVVIeFatorTerreno(*d.Casa, 500, Exercicio2025(), c);
    EXPECT_TRUE(porFator == 2 || porFator == 3) << porFator;
    EXPECT_DOUBLE_EQ(
        TFuncoesCalculoIPTU::getAliquotaPorFaixaVVIeFatorTerreno(*d.Gleba, 500, Exercicio2025(), c), 0);
    EXPECT_EQ(TFuncoesCalculoIPTU::getQtdMaximaParcelas(e24, c), 3);
    EXPECT_EQ(TFuncoesCalculoIPTU::getQtdMaximaParcelas(e26, c), 0);
    EXPECT_DOUBLE_EQ(TFuncoesCalculoIPTU::getValorFator(21, e24, c), 59.986);
    EXPECT_DOUBLE_EQ(TFuncoesCalculoIPTU::getValorFator(nullptr, e24, c), 0);
    EXPECT_DOUBLE_EQ(TFuncoesCalculoIPTU::getValorFator(60, e24, c), 0);
    EXPECT_DOUBLE_EQ(TFuncoesCalculoIPTU::getValorFator(999, e24, c), 0);
    EXPECT_DOUBLE_EQ(TFuncoesCalculoIPTU::getValorFatorLocalizacao(3, e24, c), 1.2);
    EXPECT_DOUBLE_EQ(TFuncoesCalculoIPTU::getValorFatorLocalizacao(3, e26, c), 0);
    EXPECT_DOUBLE_EQ(TFuncoesCalculoIPTU::getValorSubtipo(*d.Casa, "POS_FAC", e24, c), 1.25);
    EXPECT_DOUBLE_EQ(TFuncoesCalculoIPTU::getValorSubtipo(*d.Gleba, "POS_FAC", e24, c), 0);
    EXPECT_DOUBLE_EQ(TFuncoesCalculoIPTU::getValorSubtipo(*d.Casa, "OUTRO", e24, c), 0);
}

TEST(Lookups, OverlapChecks) {
    auto& d = Data();
    auto c = d.Connection;
    const auto e24 = Exercicio2024();
    using F = TFuncoesCalculoIPTU;
    EXPECT_FALSE(F::ExisteConflitoFaixaAliquota(e24, -1, 100000.01, 200000, 0, c));
    EXPECT_TRUE(F::ExisteConflitoFaixaAliquota(e24, -1, 100000, 200000, 0, c));
    EXPECT_TRUE(F::ExisteConflitoFaixaAliquota(e24, -1, 5000, 6000, 0, c)); // inside a band
    EXPECT_TRUE(F::ExisteConflitoFaixaAliquota(e24, -1, 0, 1000000, 0, c)); // around both
    EXPECT_FALSE(F::ExisteConflitoFaixaAliquota(e24, -1, 20000.01, 100000, d.IdBandaAliquota2, c));
    EXPECT_TRUE(F::ExisteConflitoFaixaAliquota(e24, -1, 19000, 100000, d.IdBandaAliquota2, c));
    EXPECT_FALSE(F::ExisteConflitoFaixaAliquota(e24, 5, 0, 1000, 0, c));
    EXPECT_FALSE(F::ExisteConflitoFaixaAliquota(Platform::Rtl::EncodeDate(2023, 1, 1), -1, 0, 1000, 0, c));
    EXPECT_TRUE(F::ExisteConflitoFaixaFatorGleba(e24, 10000, 20000, 0, c));
    EXPECT_FALSE(F::ExisteConflitoFaixaFatorGleba(e24, 10000.01, 20000, 0, c));
    EXPECT_TRUE(F::ExisteConflitoRegraParcelamento(e24, 50, 60, 0, c));
    EXPECT_FALSE(F::ExisteConflitoRegraParcelamento(e24, 1000000.01, 2000000, 0, c));
    EXPECT_TRUE(F::ExisteConflitoRegraPrevio(e24, 500, 600, 0, c));
    EXPECT_FALSE(F::ExisteConflitoRegraPrevio(e24, 500.01, 600, 0, c));
}
