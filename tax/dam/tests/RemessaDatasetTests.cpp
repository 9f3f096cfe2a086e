// The titles of a bank file in the caller's dataset, and the title list's search by class.
#include <gtest/gtest.h>
#include "Platform.Report.Data.h"
#include "RLBoleto.h"

using namespace Zuv::Dam;
using Platform::Report::TFieldKind;
using Platform::Report::TRowSet;
using Platform::Rtl::EncodeDate;
using Platform::Rtl::TDecimal;
using Platform::Rtl::TValue;

namespace {

// The dataset a screen would make for the titles of a file: texts, with the dates it keeps as dates and the
// amounts as decimals.
std::shared_ptr<TRowSet> DatasetDosTitulos() {
    auto set = std::make_shared<TRowSet>("cdsTitulos");
    // Most dates are text columns here, so the loader has to write them already formatted, as in
    // 10/03/2024. Only the four fields of the Date loop below take a date value.
    for (const char* texto :
         {"TipoOcorrencia", "OcorrenciaOriginal", "MotivoRejeicaoComando", "DescricaoMotivoRejeicaoComando",
          "SeuNumero", "NossoNumero", "Carteira", "NumeroDocumento", "DataDocumento", "DataVencimento",
          "DataOcorrencia", "DataCredito", "Instrucoes", "CedenteCodigoDig"})
        set->AddField(texto, TFieldKind::Text);
    for (const char* valor : {"ValorDocumento", "ValorDespesaCobranca", "ValorDesconto", "ValorMoraJuros",
                              "ValorOutrosCreditos", "ValorIOF", "ValorCredito"})
        set->AddField(valor, TFieldKind::Decimal);
    for (const char* data : {"DataDesconto", "DataMoraJuros", "DataProtesto", "DataBaixa"})
        set->AddField(data, TFieldKind::Date);
    // Two prefixes with eleven suffixes each, giving names such as CedenteNome and SacadoEndCEP.
    for (const char* pessoa : {"Cedente", "Sacado"})
        for (const char* campo : {"Nome", "NumeroCPFCGC", "EndRua", "EndComplemento", "EndBairro", "EndCidade",
                                  "EndEstado", "EndCEP", "Banco", "Agencia", "Conta"})
            set->AddField(std::string(pessoa) + campo, TFieldKind::Text);
    return set;
}

// Null is spelled out so that a column never filled can be told from one filled with an empty
// text.
std::string Texto(const TRowSet& ASet, std::size_t ARow, const char* AField) {
    const TValue& v = ASet.Value(ARow, AField);
    return v.IsNull() ? "<null>" : v.AsString();
}

// Neither class adds anything: only their types matter, for the search by exact class against the
// search that also accepts descendants.
class TituloDoBanco : public TRLBTitulo {};
class TituloDoBancoComAviso : public TituloDoBanco {};

}

// Loads three titles, from nearly empty to full, and checks how each value is formatted, combined
// or left null.
TEST(RemessaDataset, OneRowPerTitleWithTheValuesItHolds) {
    TRLBRemessa arquivo;
    // A title with few values, to show that unset ones reach the dataset as null and not as zeros,
    // empty texts or a zero date.
    TRLBTitulo so;
    so.TipoOcorrencia = TTipoOcorrencia::toRetornoLiquidado;
    so.ValorDocumento = TDecimal::Parse("1234.5");
    so.Cedente.Nome = "PREFEITURA";
    so.Cedente.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
    so.Cedente.NumeroCPFCGC = "12345678000199";
    so.Sacado.Nome = "JOSÉ";
    // The payer's inscription type is not set, yet the eleven digits are still expected in the
    // form 123.456.789-09.
    so.Sacado.NumeroCPFCGC = "12345678909";
    arquivo.Titulos.Add(so);

    // Copied from the first title, so it keeps the occurrence, the names and the value of 1234.5
    // that the credit is worked out from.
    TRLBTitulo cheio = so;
    cheio.OcorrenciaOriginal = "06";
    cheio.DescricaoOcorrenciaOriginal = "Liquidação normal";
    cheio.NossoNumero = "00000000001";
    cheio.Cedente.ContaBancaria.Banco.SetCodigo("001");
    cheio.Cedente.ContaBancaria.CodigoAgencia = "1234";
    cheio.Cedente.ContaBancaria.NumeroConta = "98765";
    cheio.Cedente.ContaBancaria.DigitoConta = "X";
    cheio.Cedente.CodigoCedente = "123456";
    cheio.Cedente.DigitoCodigoCedente = "7";
    cheio.Sacado.ContaBancaria.Banco.SetCodigo("040");
    // Street and number are joined as "Rua A, 12", while the empty complement must give null.
    cheio.Sacado.Endereco = {.Rua = "Rua A", .Numero = "12", .Complemento = "", .Bairro = "Centro",
                             .Cidade = "Aracaju", .EMail = "", .Estado = "SE", .CEP = "49000000"};
    cheio.DataVencimento = EncodeDate(2024, 3, 10);
    cheio.DataCredito = EncodeDate(2024, 3, 12);
    // With no discount on this title, the abatement's date and value are expected in DataDesconto
    // and ValorDesconto.
    cheio.DataAbatimento = EncodeDate(2024, 3, 5);
    cheio.ValorAbatimento = TDecimal::Parse("3.00");
    cheio.DataMoraJuros = EncodeDate(2024, 3, 11);
    // The interest column adds the other credits: 0.50 + 1.25 = 1.75. The credit is 1234.50 - 3.00
    // + 0.50 + 1.25 - 2.00 = 1231.25.
    cheio.ValorMoraJuros = TDecimal::Parse("0.50");
    cheio.ValorOutrosCreditos = TDecimal::Parse("1.25");
    cheio.ValorDespesaCobranca = TDecimal::Parse("2.00");
    // The lines of the instructions end up in one column, joined by a line feed.
    cheio.Instrucoes = {"Não receber após 30 dias", "Multa de 2%"};
    arquivo.Titulos.Add(cheio);

    // A discount replaces the abatement in the discount columns.
    TRLBTitulo desconto = cheio;
    desconto.ValorDesconto = TDecimal::Parse("10.00");
    desconto.DataDesconto = EncodeDate(2024, 3, 8);
    desconto.Cedente.ContaBancaria.Banco.SetCodigo("341");
    arquivo.Titulos.Add(desconto);

    auto set = DatasetDosTitulos();
    // A row from an earlier load: the count of 3 after loading shows that it was replaced and not
    // added to.
    set->AppendNamedRow({{"TipoOcorrencia", TValue("de uma carga anterior")}});
    // The file does not keep the dataset alive, so the local pointer has to outlive the load.
    arquivo.Dataset = set;
    EXPECT_TRUE(arquivo.CarregaDataset());
    ASSERT_EQ(set->RowCount(), 3u);

    struct Case {
        std::size_t Row;
        const char* Field;
        std::string Expected;
    };
    const std::vector<Case> cases = {
        // Only a value: the occurrence, the value, the names and documents; nothing else is set.
        {0, "TipoOcorrencia", "O título foi liquidado"},
        {0, "ValorDocumento", "1234.5"},
        {0, "CedenteNumeroCPFCGC", "12.345.678/0001-99"},
        {0, "SacadoNumeroCPFCGC", "123.456.789-09"},
        {0, "NossoNumero", "<null>"},
        {0, "DataVencimento", "<null>"},
        {0, "ValorCredito", "<null>"},
        {0, "ValorMoraJuros", "<null>"},
        {0, "CedenteBanco", "<null>"},
        {0, "SacadoEndRua", "<null>"},
        {0, "Instrucoes", "<null>"},
        // The full one.
        {1, "OcorrenciaOriginal", "Liquidação normal"},
        {1, "NossoNumero", "00000000001-9"},
        {1, "DataVencimento", "10/03/2024"},
        {1, "DataCredito", "12/03/2024"},
        {1, "DataDesconto", "05/03/2024"},
        {1, "ValorDesconto", "3.00"},
        {1, "ValorMoraJuros", "1.75"},
        {1, "DataMoraJuros", "11/03/2024"},
        {1, "ValorOutrosCreditos", "1.25"},
        {1, "ValorDespesaCobranca", "2.00"},
        {1, "ValorCredito", "1231.25"},
        {1, "CedenteBanco", "001-9 - BANCO DO BRASIL"},
        {1, "CedenteAgencia", "1234"},
        {1, "CedenteConta", "98765-X"},
        {1, "CedenteCodigoDig", "123456-7"},
        {1, "SacadoBanco", "341-7 - BANCO ITAÚ"},
        {1, "SacadoEndRua", "Rua A, 12"},
        {1, "SacadoEndComplemento", "<null>"},
        {1, "SacadoEndBairro", "Centro"},
        {1, "SacadoEndCEP", "49000-000"},
        {1, "Instrucoes", "Não receber após 30 dias\nMulta de 2%"},
        // Bank 341's nosso número is kept as stored; the discount takes the abatement's columns.
        {2, "NossoNumero", "00000000001"},
        {2, "ValorDesconto", "10.00"},
        {2, "DataDesconto", "08/03/2024"},
    };
    // All fields are compared as text, and the row and field name are added to the message because
    // the cases share one loop.
    for (const Case& c : cases)
        EXPECT_EQ(Texto(*set, c.Row, c.Field), c.Expected) << c.Row << " " << c.Field;
}

TEST(RemessaDataset, WithoutItsDatasetOrWithAFieldItLacksNothingChanges) {
    TRLBRemessa arquivo;
    TRLBTitulo titulo;
    // A value that needs the SeuNumero column, which the short dataset below does not have.
    titulo.SeuNumero = "77";
    arquivo.Titulos.Add(titulo);
    // None given, or one the caller has released.
    EXPECT_THROW(arquivo.CarregaDataset(), Platform::Rtl::EInvalidOperation);
    {
        // The only owner goes away at the end of this block, so the file is left with a dataset
        // that no longer exists and must refuse it as if none had been given.
        auto liberado = DatasetDosTitulos();
        arquivo.Dataset = liberado;
    }
    EXPECT_THROW(arquivo.CarregaDataset(), Platform::Rtl::EInvalidOperation);

    // A dataset without a field the title fills keeps its rows.
    auto curto = std::make_shared<TRowSet>("cdsCurto");
    curto->AddField("TipoOcorrencia", TFieldKind::Text).AddField("ValorDocumento", TFieldKind::Decimal);
    curto->AppendNamedRow({{"TipoOcorrencia", TValue("anterior")}});
    arquivo.Dataset = curto;
    EXPECT_THROW(arquivo.CarregaDataset(), Platform::Report::EReportError);
    // The failed load must leave the earlier row in place, so a caller that catches the error
    // still has its old data.
    ASSERT_EQ(curto->RowCount(), 1u);
    EXPECT_EQ(curto->Value(0, "TipoOcorrencia").AsString(), "anterior");
}

// The list holds, from index 0, a TRLBTitulo, a TituloDoBancoComAviso, a TituloDoBanco and another
// TituloDoBancoComAviso.
TEST(TituloList, FindInstanceOfByExactClassOrDescendants) {
    TRLTituloList lista;
    lista.Add(TRLBTitulo());
    // Inserting by pointer keeps the object's own class, which the search depends on. An index
    // equal to the current size appends.
    lista.Insert(1, std::make_unique<TituloDoBancoComAviso>());
    lista.Insert(2, std::make_unique<TituloDoBanco>());
    lista.Insert(3, std::make_unique<TituloDoBancoComAviso>());
    struct Case {
        int Exact, Derived;
        int StartAt;
    };
    // (exact TituloDoBanco, TituloDoBanco or derived) from each start.
    for (const Case& c : {Case{2, 1, 0}, Case{2, 1, 1}, Case{2, 2, 2}, Case{-1, 3, 3}, Case{-1, -1, 4},
                          Case{-1, -1, 9}, Case{2, 1, -5}}) {
        EXPECT_EQ(lista.FindInstanceOf<TituloDoBanco>(true, c.StartAt), c.Exact) << c.StartAt;
        EXPECT_EQ(lista.FindInstanceOf<TituloDoBanco>(false, c.StartAt), c.Derived) << c.StartAt;
    }
    // Without arguments the search begins at index 0. From 1 on, the exact search finds no plain
    // TRLBTitulo, but each later item descends from it.
    EXPECT_EQ(lista.FindInstanceOf<TRLBTitulo>(), 0);
    EXPECT_EQ(lista.FindInstanceOf<TRLBTitulo>(true, 1), -1);
    EXPECT_EQ(lista.FindInstanceOf<TRLBTitulo>(false, 1), 1);
}
