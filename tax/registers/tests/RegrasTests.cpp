// The small registers' rules and the SELIC table on a database of the current schema version.
#include <gtest/gtest.h>
#include "DataService.Selic.h"
#include "Entidades.Zuv.h"
#include "Vantrel.Persistence.DAO.h"
#include "Zuv.Migrations.Testing.h"
#include "Zuv.Model.Testing.h"
#include "Zuv.Registers.Regras.h"
#include "Zuv.Registers.Tributarios.h"

using namespace Zuv::Registers;
using Platform::Rtl::EncodeDate;
using Platform::Rtl::TDecimal;
using Zuv::Migrations::Testing::Exec;
using Zuv::Migrations::Testing::Rows;
using Zuv::Migrations::Testing::Scalar;

// Calls the rule classes directly with literal inputs, then runs TTabelaSelic against real
// tc_selic rows. A rule that can refuse returns an empty result for accepted input and otherwise a
// message, in some rules with the field it concerns. Rules that depend on the current day take it
// as an argument, so fixed dates keep the results apart from the clock. The database tests write
// through the table object and read back with plain SQL, so they check what reached the table and
// not what the object holds in memory.
TEST(RegrasCadastro, NextNatureCodeIsTwoDigitsAndStopsAfterNinetyNine) {
    EXPECT_EQ(TRegrasCadastro::ProximoCodigoNatureza(21), "22");
    EXPECT_EQ(TRegrasCadastro::ProximoCodigoNatureza(0), "01");
    EXPECT_EQ(TRegrasCadastro::ProximoCodigoNatureza(98), "99");
    // 98 is the last number with a two-digit successor. 99 raises instead of wrapping to "00" or
    // growing to "100".
    EXPECT_THROW(TRegrasCadastro::ProximoCodigoNatureza(99), ERegraCadastro);
}

TEST(RegrasCadastro, BankNumberIsZeroFilledToFourDigits) {
    struct Case {
        const char* typed;
        const char* stored;
    };
    // Surrounding spaces go before the zeros are added, so " 237 " becomes "237" and then "0237".
    // An empty entry gives "0000", not an empty text.
    for (const Case& c : {Case{"1", "0001"}, Case{"", "0000"}, Case{" 237 ", "0237"}, Case{"0237", "0237"},
                          Case{"0001", "0001"}, Case{"001", "0001"}, Case{"1234", "1234"}})
        EXPECT_EQ(TRegrasCadastro::CodigoBanco(c.typed), c.stored) << c.typed;
}

TEST(RegrasCadastro, IssRateAboveFiveGetsTheComplementaryLawMessage) {
    EXPECT_FALSE(TRegrasCadastro::RecusaAliquotaIss(TDecimal::Parse("5")));
    EXPECT_FALSE(TRegrasCadastro::RecusaAliquotaIss(TDecimal::Parse("0")));
    // The limit is inclusive: 5 passed above, and one hundredth more is refused.
    const auto recusa = TRegrasCadastro::RecusaAliquotaIss(TDecimal::Parse("5.01"));
    // ASSERT stops the test here, because the next line dereferences the result.
    ASSERT_TRUE(recusa);
    EXPECT_EQ(*recusa, TRegrasCadastro::MensagemLC116);
}

TEST(RegrasCadastro, AgreementKindDecidesItsRequiredFieldsAndPage) {
    // Vectors compare element by element, so the order of the field names is part of the
    // expectation, not just their presence.
    EXPECT_EQ(TRegrasCadastro::CamposObrigatoriosConvenio("FEBRABAN"),
              (std::vector<std::string>{"FebrabanProduto", "FebrabanSegmento", "FebrabanValor",
                                        "FebrabanEmpresa"}));
    EXPECT_EQ(TRegrasCadastro::CamposObrigatoriosConvenio("BACEN"),
              (std::vector<std::string>{"BacenAgencia", "BacenConta", "BacenCarteira"}));
    // With no kind chosen there is nothing to require.
    EXPECT_TRUE(TRegrasCadastro::CamposObrigatoriosConvenio("").empty());
    EXPECT_EQ(TRegrasCadastro::PaginaConvenio("BACEN"), 1);
    EXPECT_EQ(TRegrasCadastro::PaginaConvenio("FEBRABAN"), 0);
}

// What each taker kind leaves on the form: the caption, the mask, the document, the address page and which
// fields become required and which not (the national address and the document against the foreign address).
TEST(RegrasTomador, EachKindGivesItsCaptionMaskPageAndRequiredFields) {
    using C = TCampoTomador;
    // The two lists swap roles: whichever address applies is required, and the other list becomes
    // free.
    const std::vector<C> nacional{C::CpfCnpj, C::Uf, C::Cidade, C::Bairro, C::Logradouro, C::Numero, C::Cep};
    const std::vector<C> estrangeiro{C::EnderecoEstrangeiro};
    struct Case {
        const char* tipo;
        const char* rotulo;
        // An empty mask and no mask are different answers: "E" expects "", the blank kind expects
        // nullopt, and the optional keeps them apart.
        std::optional<std::string> mascara;
        bool documento, limpar;
        int pagina;
        std::vector<C> obrigatorios, livres;
    };
    // "F" and "J" differ in caption and mask alone. "E" disables the document, clears it and moves
    // to page 1, while the blank kind clears the document but leaves it enabled.
    for (const Case& c :
         {Case{"F", "CPF...:", TRegrasTomador::MascaraCpf, true, false, 0, nacional, estrangeiro},
          Case{"J", "CNPJ..:", TRegrasTomador::MascaraCnpj, true, false, 0, nacional, estrangeiro},
          Case{"E", "CNPJ..:", "", false, true, 1, estrangeiro, nacional},
          Case{"", "", std::nullopt, true, true, 0, nacional, estrangeiro}}) {
        SCOPED_TRACE(c.tipo);
        const RTipoTomador t = TRegrasTomador::Tipo(c.tipo);
        EXPECT_EQ(t.Rotulo, c.rotulo);
        EXPECT_EQ(t.Mascara, c.mascara);
        EXPECT_EQ(t.DocumentoHabilitado, c.documento);
        EXPECT_EQ(t.LimparDocumento, c.limpar);
        EXPECT_EQ(t.PaginaEndereco, c.pagina);
        EXPECT_EQ(t.Obrigatorios, c.obrigatorios);
        EXPECT_EQ(t.Livres, c.livres);
    }
}

// Digits are counted, not characters: "1112.02.00" is ten characters with eight digits and passes,
// "1112.02.001" has nine digits and fails. An unfilled mask counts as no digits.
TEST(RegrasReceita, ABudgetCodeOfMoreThanEightDigitsIsRefusedOnItsField) {
    for (const char* aceito : {"", "____.__.__", "1112.02.00", "11120200"})
        EXPECT_FALSE(TRegrasReceita::RecusaCodigoOrcamento(aceito)) << aceito;
    const auto recusa = TRegrasReceita::RecusaCodigoOrcamento("1112.02.001");
    ASSERT_TRUE(recusa);
    EXPECT_EQ(recusa->Mensagem, TRegrasReceita::MensagemCodigoOrcamento);
    EXPECT_EQ(recusa->Campo, TCampoReceita::CodigoOrcamento);
}

// The text is taken as it stands, without trimming: " " is refused, and so is "12" although both
// characters are digits.
TEST(RegrasCadastro, SlipTypeCodeIsOneDigit) {
    for (const char* ok : {"0", "6", "9"})
        EXPECT_TRUE(TRegrasCadastro::CodigoTipoDamValido(ok)) << ok;
    for (const char* bad : {"", "A", "12", "-", " "})
        EXPECT_FALSE(TRegrasCadastro::CodigoTipoDamValido(bad)) << bad;
}

TEST(RegrasCadastro, SelicMonthChecks) {
    const auto hoje = EncodeDate(2026, 12, 16);
    struct Case {
        int ano, mes;
        const char* campo;
    };
    // The year is accepted from 1995 up to the year of hoje, and the month from 1 to 12. The
    // current month itself passes, as 2026/12 shows.
    for (const Case& c : {Case{2026, 12, ""}, Case{1995, 1, ""}, Case{2025, 12, ""}, Case{1994, 6, "ano"},
                          Case{2027, 1, "ano"}, Case{2026, 13, "mes"}, Case{2026, 0, "mes"}}) {
        const auto recusa = TRegrasCadastro::RecusaSelic(c.ano, c.mes, hoje);
        // An empty campo in the table means that no refusal is expected.
        EXPECT_EQ(recusa ? recusa->Campo : "", c.campo) << c.ano << "/" << c.mes;
    }
    // The year 2026 is in range here, so this refusal comes from comparing the month: July lies
    // after 30 June.
    const auto futuro = TRegrasCadastro::RecusaSelic(2026, 7, EncodeDate(2026, 6, 30));
    ASSERT_TRUE(futuro);
    EXPECT_EQ(futuro->Mensagem, "Não é permitido definir valores na tabela SELIC de uma data futura!");
    // The upper year in the text comes from hoje, so the message changes with the date passed in.
    EXPECT_EQ(TRegrasCadastro::RecusaSelic(1994, 1, hoje)->Mensagem,
              "O campo ANO deverá conter valores entre 1995 e 2026");
}

namespace {

class TSelicDatabase : public ::testing::Test {
protected:
    Zuv::Migrations::Testing::TMigratedDatabase Db{58};
    std::shared_ptr<Platform::Orm::TMappingExplorer> Explorer = Zuv::Model::Testing::ModelExplorer();
    // Each call builds a new table object on its own data-access object, so a later call starts
    // from the stored rows.
    TTabelaSelic Tabela() {
        return TTabelaSelic(
            std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, Db.Connect(), Explorer));
    }
    long long Linhas(int AAno) {
        return Scalar(*Db.Connection(), "select count(*) from tc_selic where ano = :ano", {AAno}).AsInt64();
    }
};

} // namespace

TEST_F(TSelicDatabase, AnEmptyYearGetsTwelveMonthsOnceAndAYearOfElevenTheMissingOne) {
    // The result is the number of rows added: 12 for an empty year, 0 when it is complete, 1 after
    // one month is deleted.
    EXPECT_EQ(Tabela().CriarMesesFaltantes(2031), 12);
    EXPECT_EQ(Linhas(2031), 12);
    EXPECT_EQ(Tabela().CriarMesesFaltantes(2031), 0);
    EXPECT_EQ(Linhas(2031), 12);
    Exec(*Db.Connection(), "delete from tc_selic where ano = 2031 and mes = 4");
    EXPECT_EQ(Tabela().CriarMesesFaltantes(2031), 1);
    // A created month has a null value, which keeps "not entered yet" apart from a rate of zero.
    EXPECT_EQ(Scalar(*Db.Connection(),
                     "select count(*) from tc_selic where ano = 2031 and mes = 4 and valor is null")
                  .AsInt64(),
              1);
}

TEST_F(TSelicDatabase, AMonthIsWrittenOnceAndAClearedValueIsStoredNull) {
    const auto hoje = EncodeDate(2026, 12, 16);
    auto tabela = Tabela();
    tabela.CriarMesesFaltantes(2026);
    // A false result means that the month was not refused.
    EXPECT_FALSE(tabela.Gravar(2026, 12, TDecimal::Parse("1.05"), hoje));
    EXPECT_EQ(Scalar(*Db.Connection(), "select valor from tc_selic where ano = 2026 and mes = 12").AsString(),
              "1.05");
    EXPECT_FALSE(tabela.Gravar(2026, 12, std::nullopt, hoje));
    EXPECT_TRUE(
        Scalar(*Db.Connection(), "select valor from tc_selic where ano = 2026 and mes = 12").IsNull());
    // Writing the same month twice changed its row and added none, so the year still has twelve.
    EXPECT_EQ(Linhas(2026), 12);
    // A month of a past year without a row gets one.
    EXPECT_FALSE(tabela.Gravar(1999, 3, TDecimal::Parse("2.50"), hoje));
    EXPECT_EQ(Linhas(1999), 1);
    // Refused months write nothing.
    EXPECT_TRUE(Tabela().Gravar(1994, 3, TDecimal::Parse("2.50"), hoje));
    // The same month was accepted above with 16 December as today; with 30 November it lies in the
    // future.
    EXPECT_TRUE(Tabela().Gravar(2026, 12, TDecimal::Parse("2.50"), EncodeDate(2026, 11, 30)));
    EXPECT_EQ(Linhas(1994), 0);
    // The value is still the null written earlier, so the refused 2.50 did not reach the row.
    EXPECT_TRUE(
        Scalar(*Db.Connection(), "select valor from tc_selic where ano = 2026 and mes = 12").IsNull());
}
