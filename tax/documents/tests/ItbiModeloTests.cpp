// The ITBI form's rules without widgets: the dependent controls, the tax on the nature's fraction, the checks
// before saving, the parties' summary, and the parties dialog's rows.
#include <gtest/gtest.h>
#include <map>
#include "Entidades.Zuv.h"
#include "Zuv.Documents.Itbi.Modelo.h"

namespace {

using Platform::Rtl::TDecimal;
using namespace Zuv::Documents;

// Parses amounts from text so that the expected values are exact decimals, free of binary
// floating-point error.
TDecimal Dec(const char* ATexto) {
    return TDecimal::Parse(ATexto);
}

TEST(ItbiModelo, DependentControlsFollowTheChoices) {
    struct Case {
        RItbiEscolhas Escolhas;
        std::string Esperado; // seller, financed, notary, proportion, buyers, sellers, brokers
    };
    // Packs the seven flags into one string of digits, in the order given beside Esperado, so that
    // a failed case shows the whole state at once.
    const auto texto = [](const RItbiDependentes& d) {
        std::string s;
        for (bool b : {d.Transmitente, d.ValorFinanciado, d.CartorioNotas, d.Proporcao, d.OutrosAdquirentes,
                       d.OutrosTransmitentes, d.Corretores})
            s += b ? '1' : '0';
        return s;
    };
    // The first row is the neutral state with everything off. The next four change one choice each
    // and switch on one control each; the last two combine choices, where the seller decides
    // whether the sixth digit may be 1.
    for (const auto& c : std::vector<Case>{
             {{false, 0, 0, "S", "N", false, false}, "0000000"},
             {{true, 0, 0, "S", "N", false, false}, "1000000"},
             {{false, 2, 0, "S", "N", false, false}, "0100000"},
             {{false, 0, 1, "S", "N", false, false}, "0010000"},
             {{false, 0, 0, "N", "N", false, false}, "0001000"},
             {{true, 0, 0, "S", "S", true, true}, "1000111"},
             // A nature without a seller clears the seller, and with it the other sellers' button.
             {{false, 0, 0, "S", "S", true, true}, "0000101"},
         })
        EXPECT_EQ(texto(DependentesItbi(c.Escolhas)), c.Esperado) << c.Esperado;
}

// Keeps one revenue, code 20 at a rate of 2 % without ceiling, that the models look up through a
// shared pointer. A test may change FReceita before an update and the model works with the changed
// revenue.
class ItbiModeloTeste : public ::testing::Test {
protected:
    ItbiModeloTeste() {
        FReceita = std::make_shared<Zuv::Model::TReceita>();
        FReceita->SetIdReceita(20);
        FReceita->SetDescricao("ITBI");
        FReceita->SetValorTipo(std::string("I"));
        FReceita->SetValor(Dec("2"));
        FReceita->SetPossuiTeto("N");
    }
    // Builds a model ready to compute: inserting, with the nature filled in and a value of 200000.
    // The lookup captures the fixture and returns null for codes other than 20, so the model must
    // not outlive the fixture.
    TCadItbiModelo Modelo() {
        Zuv::Model::TParametro p;
        p.SetIdReceitaItbi(20);
        TRevenueLines::RFontes f;
        f.Receita = [this](int AId) { return AId == 20 ? FReceita : nullptr; };
        TCadItbiModelo m(Zuv::Documents::PoliticaItbi(p), f);
        m.Inserindo = true;
        m.NaturezaPreenchida = true;
        m.ValorTransacao = Dec("200000");
        return m;
    }
    std::shared_ptr<Zuv::Model::TReceita> FReceita;
};

// The fraction reduces the base and the ceiling then limits only the line. With 50 %, 200000
// becomes 100000 and 2 % of it is 2000. With a ceiling of 150000, BaseCalculo stays 200000 while
// the line is computed on 150000 and gives 3000.
TEST_F(ItbiModeloTeste, TheTaxLineFollowsTheNaturesFractionAndTheCeiling) {
    struct Case {
        const char* Fracao;
        const char* Teto; // nullptr: none
        const char *Base, *LinhaBase, *Valor;
    };
    for (const auto& c : std::vector<Case>{{"100", nullptr, "200000", "200000", "4000"},
                                           {"100", "150000", "200000", "150000", "3000"},
                                           {"50", nullptr, "100000", "100000", "2000"}}) {
        // The cases share one revenue, so the flag is set on each pass. The third case still holds
        // the 150000 of the second, and only "N" switches it off.
        FReceita->SetPossuiTeto(c.Teto ? "S" : "N");
        if (c.Teto)
            FReceita->SetValorTeto(Dec(c.Teto));
        auto m = Modelo();
        m.Natureza(Dec(c.Fracao), true);
        EXPECT_FALSE(m.AtualizarImpostos());
        EXPECT_EQ(m.BaseCalculo(), Dec(c.Base)) << c.Fracao;
        ASSERT_EQ(m.Impostos().Linhas().size(), 1u);
        EXPECT_EQ(m.Impostos().Linhas()[0].base_calculo, Dec(c.LinhaBase));
        EXPECT_EQ(m.Impostos().Linhas()[0].valor, Dec(c.Valor));
        EXPECT_EQ(m.Impostos().Linhas()[0].tipo_imposto, "ITBI");
    }
    // A nature not found puts the fraction back to 100 and allows no seller.
    auto m = Modelo();
    // The fraction is set to 50 first so that the reset can be seen: without it the base would
    // stay at 100000.
    m.Natureza(Dec("50"), true);
    m.Natureza(std::nullopt, std::nullopt);
    EXPECT_EQ(m.BaseCalculo(), Dec("200000"));
    EXPECT_FALSE(m.PermiteTransmitente);
    // A rate typed by hand needs the nature and the value.
    m.NaturezaPreenchida = false;
    EXPECT_EQ(m.AntesDeAdicionar("I")->Foco, "ed_natureza_transacao");
    // In the same state, without a nature, a fixed amount passes; only the rate is held back.
    EXPECT_FALSE(m.AntesDeAdicionar("V"));
    // The nature is restored before the value is cleared, so the next refusal can only come from
    // the missing value.
    m.NaturezaPreenchida = true;
    m.ValorTransacao.reset();
    EXPECT_EQ(m.AntesDeAdicionar("I")->Mensagem, "Informe o valor da transação!");
    // Without a value no automatic line.
    EXPECT_FALSE(m.AtualizarImpostos());
    EXPECT_TRUE(m.Impostos().Linhas().empty());
}

// Lines typed by hand before the nature and the value: the ITBI line, once they are there, comes first
// whichever line is current, and a later update changes it in its place.
TEST_F(ItbiModeloTeste, TheTaxLineGoesInFrontOfTheLinesTypedByHand) {
    const auto receita = [](int AId, const char* ADescricao) {
        auto r = std::make_shared<Zuv::Model::TReceita>();
        r->SetIdReceita(AId);
        r->SetDescricao(ADescricao);
        r->SetValorTipo(std::string("V"));
        r->SetValor(Dec("10"));
        return r;
    };
    auto taxa = receita(30, "TAXA");
    auto outra = receita(31, "OUTRA");
    Zuv::Model::TParametro p;
    p.SetIdReceitaItbi(20);
    TRevenueLines::RFontes f;
    f.Receita = [&](int AId) {
        return AId == 20 ? FReceita : AId == 30 ? taxa : AId == 31 ? outra : nullptr;
    };
    TCadItbiModelo m(Zuv::Documents::PoliticaItbi(p), f);
    m.Inserindo = true;
    EXPECT_FALSE(m.Impostos().AdicionarImposto(30, "V", Dec("10")));
    EXPECT_FALSE(m.Impostos().AdicionarImposto(31, "V", Dec("5")));
    // Makes OUTRA the current line. TRevenueLines puts an automatic line at the current one, which
    // would give "TAXA ITBI OUTRA"; the model has to bring it to the front.
    m.Impostos().Atual = 1;
    m.NaturezaPreenchida = true;
    m.ValorTransacao = Dec("1000");
    EXPECT_FALSE(m.AtualizarImpostos());
    const auto descricoes = [&m] {
        std::string s;
        for (const auto& l : m.Impostos().Linhas())
            s += l.descricao + " ";
        return s;
    };
    EXPECT_EQ(descricoes(), "ITBI TAXA OUTRA ");
    m.ValorTransacao = Dec("2000");
    EXPECT_FALSE(m.AtualizarImpostos());
    EXPECT_EQ(descricoes(), "ITBI TAXA OUTRA ");
    // 2 % of 2000 is 40. Natureza is not called in this test, so the result also relies on the
    // fraction starting at 100.
    EXPECT_EQ(m.Impostos().Linhas()[0].valor, Dec("40"));
}

// The arguments are the buyer, the seller, whether the seller is enabled, and the current owner.
// Each step mends one fault while later ones remain, so the refusal returned shows which check
// comes first: due date, open editor, equal parties, buyer already the owner.
TEST_F(ItbiModeloTeste, ChecksBeforeSavingComeInOrder) {
    auto m = Modelo();
    m.DataTransacao = Platform::Rtl::EncodeDate(2024, 3, 15);
    m.DataVencimento = Platform::Rtl::EncodeDate(2024, 3, 14);
    EXPECT_EQ(m.ValidarAntesDeSalvar("", "", true, 502)->Foco, "ed_data_vencimento");
    // A due date on the day of the transaction is accepted; only an earlier one is refused.
    m.DataVencimento = m.DataTransacao;
    m.EditorImpostoAberto = true;
    EXPECT_EQ(m.ValidarAntesDeSalvar("", "", true, 502)->Mensagem, "Imposto/Taxa ainda não salvo!");
    m.EditorImpostoAberto = false;
    // Both empty while the seller is enabled: equal.
    EXPECT_EQ(m.ValidarAntesDeSalvar("", "", true, 502)->Mensagem,
              "O adquirente e o transmitente não podem ser iguais!");
    // With the seller disabled its empty field is not compared, and the buyer 501 is not the owner
    // 502, so nothing is refused.
    EXPECT_FALSE(m.ValidarAntesDeSalvar("501", "", false, 502));
    EXPECT_EQ(m.ValidarAntesDeSalvar("502", "501", true, 502)->Mensagem,
              "O adquirente não pode ser o proprietário atual do imóvel!");
    EXPECT_FALSE(m.ValidarAntesDeSalvar("501", "502", true, 502));
}

TEST_F(ItbiModeloTeste, PartiesAreReplacedByKindAndSummarised) {
    auto m = Modelo();
    // The kind "T" stands for the other sellers, "C" for the brokers and "A" for the other buyers.
    // The value 10 on the first seller is there to show that it is dropped.
    m.SubstituirPartes(
        "T", {{"T", "52998224725", "JOÃO", Dec("10")}, {"T", "11222333000181", "EMPRESA LTDA", {}}});
    m.SubstituirPartes("C", {{"C", "52998224725", "CORRETOR", Dec("500")}});
    // Brokers are left out of the summary. The sellers' part brings its own line break in front,
    // so without buyers the text starts with "\r\n", and with buyers but no sellers no break is
    // left at the end.
    EXPECT_EQ(m.Resumo(),
              "\r\nOutros Transmitentes: 529.982.247-25 - JOÃO, 11.222.333/0001-81 - EMPRESA LTDA");
    EXPECT_FALSE(m.PartesDoTipo("T")[0].ValorPago); // a seller keeps no value
    EXPECT_EQ(m.PartesDoTipo("C")[0].ValorPago, Dec("500"));
    // The caption carries the number of parties only when there are some; without buyers it stays
    // bare.
    EXPECT_EQ(m.Legenda("T", "Outros transmitentes"), "Outros transmitentes (2)");
    EXPECT_EQ(m.Legenda("A", "Outros adquirentes"), "Outros adquirentes");
    m.SubstituirPartes("A", {{"A", "52998224725", "ANA", {}}});
    EXPECT_EQ(m.Resumo(),
              "Outros Adquirentes: 529.982.247-25 - ANA\r\nOutros Transmitentes: 529.982.247-25 - JOÃO, "
              "11.222.333/0001-81 - EMPRESA LTDA");
    // Replacing a kind keeps the others.
    m.SubstituirPartes("T", {});
    EXPECT_EQ(m.Resumo(), "Outros Adquirentes: 529.982.247-25 - ANA");
    // The summary goes in front of the observation already written, and the line break is added
    // only when both have text.
    EXPECT_EQ(TCadItbiModelo::ObservacaoComResumo("", "R"), "R");
    EXPECT_EQ(TCadItbiModelo::ObservacaoComResumo("OBS", "R"), "R\r\nOBS");
    EXPECT_EQ(TCadItbiModelo::ObservacaoComResumo("OBS", ""), "OBS");
}

TEST(ItbiContribuintesModelo, RowsByKindWithTheirChecks) {
    EXPECT_EQ(TCadItbiContribuintesModelo::TipoPessoa("11222333000181"), "J");
    EXPECT_EQ(TCadItbiContribuintesModelo::TipoPessoa("52998224725"), "F");
    // The last digit differs from the valid number used above, so it is the check digit that fails
    // here, not the length.
    EXPECT_EQ(*TCadItbiContribuintesModelo::ValidarDocumento("F", "52998224726"), "CPF inválido!");
    EXPECT_EQ(*TCadItbiContribuintesModelo::ValidarDocumento("J", "11222333000180"), "CNPJ inválido!");
    EXPECT_FALSE(TCadItbiContribuintesModelo::ValidarDocumento("J", "11222333000181"));

    TCadItbiContribuintesModelo compradores("A");
    EXPECT_EQ(compradores.Titulo(), "Cadastro de Outros Adquirentes");
    compradores.Novo();
    // Each call fills in one more field, so the refusals follow the order type, document, name. A
    // refused save leaves the new row open, which is why the next call can go on without another
    // Novo.
    EXPECT_EQ(compradores.Salvar("", "", "", {})->Foco, "ed_tipo_pessoa");
    EXPECT_EQ(compradores.Salvar("F", "", "", {})->Foco, "ed_cpf_cnpj");
    EXPECT_EQ(compradores.Salvar("F", "52998224725", "", {})->Foco, "ed_nome");
    EXPECT_FALSE(compradores.Salvar("F", "52998224725", "ANA", Dec("99")));
    ASSERT_EQ(compradores.Linhas.size(), 1u);
    EXPECT_FALSE(compradores.Linhas[0].ValorPago); // a typed value is not kept for a buyer
    // An unsaved new row is dropped on cancel or close.
    compradores.Novo();
    compradores.Cancelar();
    EXPECT_EQ(compradores.Linhas.size(), 1u);

    TCadItbiContribuintesModelo corretores("C");
    corretores.Novo();
    // For a broker the amount paid is required, and it is kept on the row; for a buyer it may be
    // missing and is dropped when given.
    EXPECT_EQ(corretores.Salvar("J", "11222333000181", "IMOBILIÁRIA", {})->Mensagem,
              "Informe o valor pago ao corretor/corretora!");
    EXPECT_FALSE(corretores.Salvar("J", "11222333000181", "IMOBILIÁRIA", Dec("1200")));
    EXPECT_EQ(corretores.Linhas[0].ValorPago, Dec("1200"));
    // Cancelling treats the two cases differently: a row opened by Novo disappears, while a stored
    // row opened by Editar stays on the list.
    ASSERT_TRUE(corretores.Editar());
    corretores.Cancelar();
    EXPECT_EQ(corretores.Linhas.size(), 1u); // an edited row keeps its stored values
    EXPECT_TRUE(corretores.Deletar());
    EXPECT_TRUE(corretores.Linhas.empty());
}

} // namespace
