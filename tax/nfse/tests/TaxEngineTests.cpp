// The invoice's tax engine on a version-58 database: the charges of each kind of provider and taker under the
// 2025 tables, the month's INSS of the provider, the fees by value type, the detail lines and the not-added
// view as the window shows them, and the charges written onto the invoice and read back.
#include <gtest/gtest.h>
#include "Entidades.Zuv.h"
#include "Platform.Widgets.GridSource.h"
#include "UFCadNotaFiscal.Impostos.h"
#include "Vantrel.Persistence.Interfaces.h"
#include "Zuv.Nfse.Testing.h"

using namespace Zuv::Model;
using namespace Zuv::Nfse;
using namespace Zuv::Nfse::Testing;

namespace {

// Computes an invoice's charges from a provider, a service, a taker, a date and a total, and
// compares them as text. Nota builds the input, Motor makes an engine from the current parameters,
// and Linhas turns the result into one line. The engine keeps its last result, so the reasons, the
// detail lines and the transfer to an invoice all refer to the latest CalcularImpostos. A change
// in the parameters table has to come before the engine is made.
class MotorImpostos : public TNotaFiscalDatabase {
protected:
    std::shared_ptr<Vantrel::Persistence::IDAO<void>> FDao = Dao();

    template <class T> std::shared_ptr<T> Ler(int AId) {
        return FDao->Find(typeid(T), TValue(AId)).template As<T>();
    }
    // Gives a complete input: with no items, or without provider, service or taker, the engine
    // would compute no charge. The date of June 2025 selects the tax tables and the month in which
    // the provider's INSS is summed.
    RNotaCalculo Nota(int APrestador, int ATomador, const char* ATotal) {
        RNotaCalculo n;
        n.Prestador = Ler<TContribuinte>(APrestador);
        n.Servico = Ler<TServico>(IdServicoNota);
        n.Tomador = Ler<TTomador>(ATomador);
        n.DataEmissao = Platform::Rtl::EncodeDate(2025, 6, 10);
        n.QtdItens = 1;
        n.TotalServicos = D(ATotal);
        return n;
    }
    std::unique_ptr<TCalculoImpostosNota> Motor() {
        return std::make_unique<TCalculoImpostosNota>(Parametros(), FDao);
    }
    // Joins type and value in the engine's order, with a blank after each, so one comparison
    // covers which charges exist, their order and their amounts. This is why the expected texts
    // end in a blank.
    static std::string Linhas(const TCalculoImpostosNota& AMotor) {
        std::string s;
        for (const auto& l : AMotor.Impostos())
            s += l.tipo_imposto + "=" + l.valor.ToString() + " ";
        return s;
    }
};

} // namespace

TEST_F(MotorImpostos, ChargesOfEachProviderAndTakerUnderThe2025Tables) {
    // Prestador and Tomador are ids, Total is the value of the services, and Linhas is in the
    // format of the helper of that name.
    struct Case {
        const char* Nome;
        int Prestador, Tomador;
        const char* Total;
        const char* MesInss; // INSS of the provider's issued invoices of June 2025, "" for none
        int Taxa;            // the fee's revenue
        std::string Linhas, TotalImpostos;
    };
    // For "F 6000" INSS is 11 %, 660.00, more than the simplified deduction of 607.20, so the IR
    // base is 5340.00. At 27.5 % less 908.73 this gives 559.77, and the reduction of 978.62 -
    // 0.133145 x 6000 = 179.75 leaves 380.02. INSS stops at 880.00 a month, so 800.00 already
    // withheld leaves 80.00. An IR reduced to nothing stays as a line of 0.00, while a charge that
    // does not apply has no line.
    const std::vector<Case> cases = {
        {"F 1000", PrestadorF, TomadorPublico, "1000.00", "", TaxaV, "ISS=50.00 INSS=110.00 TAXA=15.00 ",
         "175.00"},
        {"F 6000", PrestadorF, TomadorPublico, "6000.00", "", TaxaV,
         "ISS=300.00 INSS=660.00 IR=380.02 TAXA=15.00 ", "1355.02"},
        {"F 4500", PrestadorF, TomadorPublico, "4500.00", "", TaxaV,
         "ISS=225.00 INSS=495.00 IR=0.00 TAXA=15.00 ", "735.00"},
        // At a base of 5000.00 the reduction takes the whole IR (312.89 after the simplified deduction);
        // one cent more, the reduction of the second band (978.62 - 0.133145 x 5000.01) still does.
        {"F 5000", PrestadorF, TomadorPublico, "5000.00", "", TaxaV,
         "ISS=250.00 INSS=550.00 IR=0.00 TAXA=15.00 ", "815.00"},
        {"F 5000.01", PrestadorF, TomadorPublico, "5000.01", "", TaxaV,
         "ISS=250.00 INSS=550.00 IR=0.00 TAXA=15.00 ", "815.00"},
        {"F 10000", PrestadorF, TomadorPublico, "10000.00", "", TaxaV,
         "ISS=500.00 INSS=880.00 IR=1599.27 TAXA=15.00 ", "2994.27"},
        {"month 800", PrestadorF, TomadorPublico, "1000.00", "800.00", TaxaV,
         "ISS=50.00 INSS=80.00 TAXA=15.00 ", "145.00"},
        {"month 880", PrestadorF, TomadorPublico, "1000.00", "880.00", TaxaV, "ISS=50.00 TAXA=15.00 ",
         "65.00"},
        {"J", PrestadorJ, TomadorPublico, "10000.00", "", TaxaV, "ISS=500.00 IR=150.00 TAXA=15.00 ",
         "665.00"},
        {"J SN", PrestadorSN, TomadorPublico, "10000.00", "", TaxaV, "TAXA=15.00 ", "15.00"},
        {"private", PrestadorF, TomadorPrivado, "1000.00", "", TaxaV, "ISS=50.00 TAXA=15.00 ", "65.00"},
        {"fee I", PrestadorF, TomadorPrivado, "1000.00", "", TaxaI, "ISS=50.00 TAXA=10.00 ", "60.00"},
        {"fee U", PrestadorF, TomadorPrivado, "1000.00", "", TaxaU, "ISS=50.00 TAXA=13.50 ", "63.50"},
        // 5 % of 246.90 is 12.345: the charge goes to its column in cents as the database rounds, half away.
        {"ISS on half a cent", PrestadorF, TomadorPrivado, "246.90", "", TaxaV, "ISS=12.35 TAXA=15.00 ",
         "27.35"},
    };
    for (const Case& c : cases) {
        // Removes the earlier case's invoice, whose INSS would otherwise count in this month too.
        Exec("DELETE FROM TB_NOTA_FISCAL");
        if (*c.MesInss) {
            RNovaNota anterior;
            // Just issued invoices count for the month, and 2 June is in the same month as the
            // invoice being computed.
            anterior.Status = "E";
            anterior.Data = "2025-06-02";
            anterior.Inss = c.MesInss;
            NovaNota(anterior);
        }
        // Must run before Motor, which takes the parameters for the new engine.
        Exec("UPDATE TB_PARAMETROS SET ID_RECEITA_TAXA = ?", {TValue(c.Taxa)});
        auto motor = Motor();
        motor->CalcularImpostos(Nota(c.Prestador, c.Tomador, c.Total));
        EXPECT_EQ(Linhas(*motor), c.Linhas) << c.Nome;
        // The total is checked apart from the lines, so a charge listed but not added would be
        // noticed.
        EXPECT_EQ(motor->TotalImpostos().ToString(), c.TotalImpostos) << c.Nome;
    }
}

TEST_F(MotorImpostos, DetailLinesAreSixtyTwoCharactersAsTheMemoShowsThem) {
    auto motor = Motor();
    motor->CalcularImpostos(Nota(PrestadorF, TomadorPublico, "4500.00"));
    const std::string ir = motor->MontarDetalhamento("IR");
    // Labels are filled with dots to 52 characters and values are set to the right in 10. INSS
    // would be 495.00, less than 607.20, so the simplified deduction is used: 3892.80 at 22.5 % is
    // 875.88, less 675.49 gives 200.39. The reduction is limited to the tax itself, so the result
    // is 0.00 and not negative. The last line has no line break.
    EXPECT_EQ(ir, "(=) Total dos serviços..............................  4.500,00\r\n"
                  "(=) Base de calculo.................................  4.500,00\r\n"
                  "(-) Dedução simplificada da BC......................    607,20\r\n"
                  "(=) Base de calculo.................................  3.892,80\r\n"
                  "(*) Alíquota de 22,50% da tabela de IR..............    875,88\r\n"
                  "(-) Valor a deduzir do IRPF de acordo com a faixa...    675,49\r\n"
                  "(=) VALOR DO IMPOSTO................................    200,39\r\n"
                  "(-) Valor a reduzir (Lei nº 15.270/2025)............    200,39\r\n"
                  "(=) VALOR DO IMPOSTO................................      0,00");
    EXPECT_EQ(TCalculoImpostosNota::TituloDetalhamento("TAXA"),
              "Detalhamento do Cálculo do Imposto (Tx. Exp.)");

    motor->CalcularImpostos(Nota(PrestadorF, TomadorPublico, "10000.00"));
    // The base is cut from 10000.00 to the ceiling of 8000.00, and 11 % of that is 880.00. The
    // line marked (!) is a notice and carries no amount.
    EXPECT_EQ(motor->MontarDetalhamento("INSS"),
              "(=) Total dos serviços.............................. 10.000,00\r\n"
              "(=) Base de calculo................................. 10.000,00\r\n"
              "(!) Base de calculo superior ao teto do INSS........      0,00\r\n"
              "(=) Base de calculo.................................  8.000,00\r\n"
              "(*) Alíquota de 11,00% da tabela de INSS............    880,00\r\n"
              "(=) VALOR DO IMPOSTO................................    880,00");
    // Above 7,350.00 the law reduces nothing; the INSS withheld is the larger deduction.
    EXPECT_EQ(motor->DetalheImposto("IR")[2].descricao, "Redução da BC de acordo com o INSS retido");
    // The last detail line is the tax itself: 10000.00 less the INSS of 880.00 is 9120.00, at 27.5
    // % 2508.00, less 908.73.
    EXPECT_EQ(motor->DetalheImposto("IR").back().valor, D("1599.27"));

    Exec("UPDATE TB_PARAMETROS SET ID_RECEITA_TAXA = ?", {TValue(TaxaI)});
    // A new engine is needed for the fee's new revenue to be used.
    motor = Motor();
    motor->CalcularImpostos(Nota(PrestadorF, TomadorPrivado, "1000.00"));
    // This fee is a percentage with a ceiling on its base: 1000.00 is cut to 500.00, and 2 % of
    // that is 10.00.
    EXPECT_EQ(motor->MontarDetalhamento("TAXA"),
              "(=) Total dos serviços..............................  1.000,00\r\n"
              "(=) Base de calculo.................................  1.000,00\r\n"
              "(!) Base de calculo superior ao teto da receita.....      0,00\r\n"
              "(=) Base de calculo.................................    500,00\r\n"
              "(*) Alíquota de 2,00% do serviço....................     10,00\r\n"
              "(=) VALOR DO IMPOSTO................................     10,00");
}

TEST_F(MotorImpostos, TheNotAddedViewListsTheReasonsOfInssIrAndTheFee) {
    RNovaNota anterior;
    anterior.Status = "E";
    anterior.Codigo = 77;
    anterior.Data = "2025-06-02";
    // Exactly the month's ceiling, so nothing is left to withhold on the next invoice.
    anterior.Inss = "880.00";
    NovaNota(anterior);
    auto motor = Motor();
    motor->CalcularImpostos(Nota(PrestadorF, TomadorPublico, "1000.00"));
    EXPECT_TRUE(motor->ExistemImpostosNaoAdicionados());
    // Each group is a heading, a rule as long as the heading, its reasons and an empty line. ISS
    // and the fee are charged here, so they have no group.
    EXPECT_EQ(motor->ImpostosNaoAdicionados(),
              (std::vector<std::string>{
                  "INSS:", "-----",
                  "  - Contribuinte já contribuiu R$ 880,00 em outras notas emitidas nesse "
                  "mesmo mêss.",
                  "", "IR:", "---", "  - Valor da BC abaixo da 1a faixa da tabela de IR", ""}));
    EXPECT_TRUE(motor->InssRetidoNoMes());
    // The invoices behind the sum are named as code and series.
    EXPECT_EQ(motor->DescricaoInssRetidoNoMes(),
              "Total de R$ 880,00 de INSS retido no mês nas Notas Fiscais: 77/A");

    // The same engine is used again, so this also checks that the earlier reasons are replaced and
    // not added to.
    motor->CalcularImpostos(Nota(PrestadorSN, TomadorPrivado, "1000.00"));
    EXPECT_EQ(motor->ImpostosNaoAdicionados(),
              (std::vector<std::string>{
                  "INSS:", "-----", "  - Prestador do serviço é optante do Simples Nacional", "",
                  "IR:", "---", "  - Prestador do serviço é optante do Simples Nacional", ""}));
    // ISS has a reason of its own that can be asked for, though the combined view above leaves it
    // out.
    EXPECT_EQ(motor->DetalheImpostoNaoCobrado("ISS").size(), 1u);
    // The month's INSS of the earlier provider is not carried over to this one.
    EXPECT_FALSE(motor->InssRetidoNoMes());
    EXPECT_EQ(motor->DescricaoInssRetidoNoMes(), "");

    motor->CalcularImpostos(Nota(PrestadorJ, TomadorPrivado, "1000.00"));
    // The private taker would rule out INSS as well, but just the provider's reason is given.
    EXPECT_EQ(motor->DetalheImpostoNaoCobrado("INSS"),
              (std::vector<std::string>{"O prestador não é pessoa física"}));
    EXPECT_EQ(motor->DetalheImpostoNaoCobrado("IR"),
              (std::vector<std::string>{"O tomador de serviço não é um órgão público"}));
}

TEST_F(MotorImpostos, IncompleteInputGivesTotalsOnlyAndMissingRevenuesGiveTheirReasons) {
    auto motor = Motor();
    auto n = Nota(PrestadorF, TomadorPublico, "1000.00");
    using TVazia = void (*)(RNotaCalculo&);
    // The lambdas have different types, so each is converted to the same function pointer type to
    // form one list.
    for (TVazia vazia : {TVazia([](RNotaCalculo& x) { x.Prestador.reset(); }),
                         TVazia([](RNotaCalculo& x) { x.Servico.reset(); }),
                         TVazia([](RNotaCalculo& x) { x.Tomador.reset(); }),
                         TVazia([](RNotaCalculo& x) { x.QtdItens = 0; })}) {
        // Works on a copy, so each round lacks one part and n stays complete for the steps below.
        RNotaCalculo incompleta = n;
        vazia(incompleta);
        motor->CalcularImpostos(incompleta);
        EXPECT_TRUE(motor->Impostos().empty());
        // The total of the services is still shown to the user while the input is incomplete, but
        // neither charges nor reasons are.
        EXPECT_EQ(motor->TotalServicos().ToString(), "1000.00");
        EXPECT_FALSE(motor->ExistemImpostosNaoAdicionados());
    }
    // An issued invoice keeps what it had.
    motor->CalcularImpostos(n);
    // With this flag off the call must change nothing: the total stays at 50.00 + 110.00 + 15.00
    // although the services are now 5.00.
    n.PodeAlterar = false;
    n.TotalServicos = D("5.00");
    motor->CalcularImpostos(n);
    EXPECT_EQ(motor->TotalImpostos().ToString(), "175.00");

    Exec("UPDATE TB_PARAMETROS SET ID_RECEITA_ISS = NULL, ID_RECEITA_INSS = NULL, ID_RECEITA_IRPF = NULL, "
         "ID_RECEITA_TAXA = NULL");
    // Made after the revenues were cleared; the engine above was given the earlier parameters.
    auto semReceitas = Motor();
    n.PodeAlterar = true;
    n.DataEmissao.reset();
    semReceitas->CalcularImpostos(n);
    EXPECT_TRUE(semReceitas->Impostos().empty());
    // A missing ISS revenue and a missing date are reported in a dialog. The missing INSS and fee
    // revenues raise none and are found just among the reasons below.
    EXPECT_EQ(Mensagens(),
              (std::vector<std::string>{"Erro: ISS não definido na tabela de parametros!",
                                        "Informação: Informe a data de emissão da nota fiscal!"}));
    EXPECT_EQ(semReceitas->DetalheImpostoNaoCobrado("INSS"),
              (std::vector<std::string>{"Receita do INSS não definida na tabela de parâmetros"}));
    EXPECT_EQ(semReceitas->DetalheImpostoNaoCobrado("TAXA"),
              (std::vector<std::string>{"Receita da Tx. Exp. não definida na tabela de parâmetros"}));
}

TEST_F(MotorImpostos, ChargesGoOntoTheInvoiceWholeAndComeBackAsGridRows) {
    auto motor = Motor();
    motor->CalcularImpostos(Nota(PrestadorF, TomadorPublico, "6000.00"));
    TNotaFiscal nota;
    // Charges and detail texts are written by two separate calls, so a caller that stores an
    // invoice needs both.
    motor->TransferirImpostosParaNota(nota);
    motor->TransferirDetalhamentoParaNota(nota);
    EXPECT_EQ(nota.IrId().ValueOrDefault(), ReceitaIrpf);
    EXPECT_EQ(nota.IrValor().ValueOrDefault().ToString(), "380.02");
    EXPECT_EQ(nota.InssBaseCalculo().ValueOrDefault().ToString(), "6000.00");
    EXPECT_EQ(nota.InssComplemento().ValueOrDefault(), "N");
    EXPECT_EQ(nota.DetalheCalculoIss().ValueOrDefault(), motor->MontarDetalhamento("ISS"));

    // A company provider has no INSS: the whole INSS group of the earlier computation goes.
    motor->CalcularImpostos(Nota(PrestadorJ, TomadorPublico, "6000.00"));
    // Writes onto the invoice that still holds the first result, so a charge that no longer
    // applies has to be cleared and not just skipped.
    motor->TransferirImpostosParaNota(nota);
    motor->TransferirDetalhamentoParaNota(nota);
    // Id, value, base, rate, value type, complement and detail text must all be null; a partly
    // filled group would be stored as a charge.
    for (bool vazio : {nota.InssId().IsNull(), nota.InssValor().IsNull(), nota.InssBaseCalculo().IsNull(),
                       nota.InssReferencia().IsNull(), nota.InssTipoValor().IsNull(),
                       nota.InssComplemento().IsNull(), nota.DetalheCalculoInss().IsNull()})
        EXPECT_TRUE(vazio);
    // For a company the rate is 1.50 %, which on 6000.00 gives the 90.00 seen below.
    EXPECT_EQ(nota.IrReferencia().ValueOrDefault().ToString(), "1.50");

    TCalculoImpostosNota lido(Parametros(), FDao);
    // Rebuilds the charges from the invoice's fields without computing. The detail lines are not
    // rebuilt, so MontarDetalhamento is empty here, although the invoice itself holds the text.
    lido.CarregarImpostosDaNota(nota);
    EXPECT_EQ(Linhas(lido), "ISS=300.00 IR=90.00 TAXA=15.00 ");
    EXPECT_EQ(lido.TotalImpostos().ToString(), "405.00");
    EXPECT_TRUE(lido.MontarDetalhamento("ISS").empty());
    std::vector<std::vector<TValue>> linhas;
    auto fonte = lido.LinhasGrade();
    // Fetches in blocks of two, so the three charges need a second block, and the rows of both
    // must end up in linhas.
    while (fonte->Fetch(2, linhas)) {
    }
    ASSERT_EQ(linhas.size(), 3u);
    // Each row has one value for each grid column, so the fixed positions below depend on the
    // order in CamposGrade.
    ASSERT_EQ(linhas[2].size(), TCalculoImpostosNota::CamposGrade().size());
    EXPECT_EQ(linhas[2][4].AsString(), "TAXA");
    EXPECT_EQ(linhas[2][9].AsString(), "------");
    EXPECT_EQ(linhas[0][10].AsString(), "5,00 %");
    // Thousands are separated by points, decimals by a comma, and the single decimal is filled up
    // to two.
    EXPECT_EQ(TCalculoImpostosNota::TextoTotal(D("1234567.8")), "R$ 1.234.567,80");
}
