// Check digits, the collection barcode and typed line of a DAM, and the bank slip's barcode, typed line,
// nosso-número digits, due-date factor and interleaved 2 of 5 pattern.
#include <gtest/gtest.h>
#include "Entidades.Zuv.h"
#include "RLBoleto.h"
#include "tax/dam/UFuncoes.h"

using namespace Zuv::Dam;
using Platform::Rtl::EncodeDate;
using Platform::Rtl::TDecimal;
using Zuv::Model::TConvenio;
using Zuv::Model::TDam;

namespace {

// Fills only the id, the total and the due date. The barcode member stays unset, which the null
// test further down relies on. The default due date reads 20240310 in the expected codes.
TDam Dam(const char* valor, int id, int ano = 2024, int mes = 3, int dia = 10) {
    TDam dam;
    dam.SetIdDam(id);
    dam.SetValorTotal(TDecimal::Parse(valor));
    dam.SetDataVencimento(EncodeDate(ano, mes, dia));
    return dam;
}

// An agreement of product 8 with the three fields that vary between cases. The default company
// 0123 starts with a zero, so a code that dropped leading zeros would shift and fail the literal
// vectors.
TConvenio Febraban(const char* segmento, const char* tipoValor, const char* empresa = "0123") {
    TConvenio c;
    c.SetTipo(std::string("FEBRABAN"));
    c.SetFebrabanProduto(std::string("8"));
    c.SetFebrabanSegmento(std::string(segmento));
    c.SetFebrabanValor(std::string(tipoValor));
    c.SetFebrabanEmpresa(std::string(empresa));
    return c;
}

// A bank slip with the data every bank needs here. The assignor code (bank 001) and the account
// number (bank 237) are left to the tests, because each bank's free field uses only one of them.
// The eleven zeros of NossoNumero keep the expected free fields easy to read.
TRLBTitulo Titulo(const char* banco, const char* carteira) {
    TRLBTitulo t;
    t.Cedente.ContaBancaria.Banco.SetCodigo(banco);
    t.ValorDocumento = TDecimal::Parse("123.45");
    t.DataVencimento = EncodeDate(2024, 3, 10);
    t.NossoNumero = "00000000000";
    t.Cedente.ContaBancaria.CodigoAgencia = "1234";
    t.Carteira = carteira;
    return t;
}

} // namespace

TEST(CheckDigits, Modulo10And11OfTheCollectionLayout) {
    struct Case {
        std::string digits, mod10, mod11;
    };
    // Both digits weigh from the right. For 81630000001, modulo 10 alternates 2 and 1 and adds the
    // digits of each product: 2 + 3 + 3 + 1 + 7 = 16, so the digit is 4. Modulo 11 uses weights 2
    // to 9 and starts again: 2 + 27 + 12 + 3 + 32 = 76, remainder 10, so the digit is 1.
    for (const auto& c : std::vector<Case>{{"0", "0", "0"},
                                           {"1", "8", "9"}, // 11 - 2
                                           {"5", "9", "1"}, // 5*2 = 10 -> remainder 10 -> 1
                                           {"00000000000", "0", "0"},
                                           {"81630000001", "4", "1"},
                                           {"9", "1", "4"}}) {
        EXPECT_EQ(TFuncoes::DigitoModulo10(c.digits), c.mod10) << c.digits;
        EXPECT_EQ(TFuncoes::DigitoModulo11(c.digits), c.mod11) << c.digits;
    }
    // Remainders 0 and 1 give 0 ("0" and "6": 6*2 = 12, remainder 1), remainder 10 gives 1 ("5").
    EXPECT_EQ(TFuncoes::DigitoModulo11("6"), "0");
    // A letter or a blank raises a conversion error instead of being skipped, so callers have to
    // hand over digits only.
    EXPECT_THROW(TFuncoes::DigitoModulo10("12a"), Platform::Rtl::EConvertError);
    EXPECT_THROW(TFuncoes::DigitoModulo11("1 2"), Platform::Rtl::EConvertError);
}

TEST(CollectionBarcode, VectorsOfValueKinds6And8) {
    const TDam dam = Dam("123.45", 42);
    struct Case {
        const char* tipoValor;
        std::string codigo, linha;
    };
    // The 44 digits of the first row read 8 1 6, general digit 3, 00000012345 cents, company 0123,
    // date 20240310, id 000042 and eleven zeros. Without the general digit the modulo 10 sum is
    // 67, hence 3. Value kind 8 changes one body digit and the modulus, so the general digit and
    // the block digits are worked out anew.
    for (const auto& c : std::vector<Case>{{"6", "81630000001234501232024031000004200000000000",
                                            "81630000001-4 23450123202-4 40310000042-7 00000000000-0"},
                                           {"8", "81800000001234501232024031000004200000000000",
                                            "81800000001-2 23450123202-5 40310000042-8 00000000000-0"}}) {
        const TConvenio convenio = Febraban("1", c.tipoValor);
        const std::string codigo = TFuncoesCodigoBarra::CodigoBarraFEBRABAN(dam, &convenio, std::string());
        EXPECT_EQ(codigo, c.codigo) << c.tipoValor;
        EXPECT_EQ(TFuncoesCodigoBarra::LinhaDigitavelFEBRABAN(codigo), c.linha) << c.tipoValor;
    }
}

// Derives the expected digits from the code itself rather than from literals: kinds 6 and 7 must
// use modulo 10 throughout, kinds 8 and 9 modulo 11.
TEST(CollectionBarcode, ValueKindsPickTheModulusOfEveryDigit) {
    const TDam dam = Dam("10.00", 7);
    for (const char* tipoValor : {"6", "7", "8", "9"}) {
        const TConvenio convenio = Febraban("1", tipoValor);
        const std::string codigo = TFuncoesCodigoBarra::CodigoBarraFEBRABAN(dam, &convenio, std::string());
        const bool mod11 = tipoValor[0] == '8' || tipoValor[0] == '9';
        // The general digit sits at index 3 and covers the other 43 digits, so it has to be cut
        // out before the digit is calculated again.
        const std::string corpo = codigo.substr(0, 3) + codigo.substr(4);
        EXPECT_EQ(codigo.substr(3, 1),
                  mod11 ? TFuncoes::DigitoModulo11(corpo) : TFuncoes::DigitoModulo10(corpo));
        const std::string linha = TFuncoesCodigoBarra::LinhaDigitavelFEBRABAN(codigo);
        for (int b = 0; b < 4; ++b) {
            const std::string bloco = codigo.substr(static_cast<std::size_t>(b) * 11, 11);
            // One block takes 14 places in the typed line: eleven digits, a hyphen, the check
            // digit and a blank. The digit of block b is therefore at 14 * b + 12, for example at
            // 26 for the second block.
            const std::string digito = linha.substr(static_cast<std::size_t>(b) * 14 + 12, 1);
            EXPECT_EQ(digito, mod11 ? TFuncoes::DigitoModulo11(bloco) : TFuncoes::DigitoModulo10(bloco))
                << tipoValor << " block " << b;
        }
    }
}

TEST(CollectionBarcode, Segment9CarriesTheMunicipalityCnpj) {
    // The company 9999 is chosen to be recognisable: the last check proves that segment 9 leaves
    // it out altogether.
    const TConvenio convenio = Febraban("9", "6", "9999");
    const std::string codigo =
        TFuncoesCodigoBarra::CodigoBarraFEBRABAN(Dam("123.45", 42), &convenio, std::string("12345678000199"));
    ASSERT_EQ(codigo.size(), 44u);
    // The first eight CNPJ digits take the place of the four company digits, so the date and the
    // id move right by four and the zero fill shrinks from eleven places to seven: 15 + 8 + 8 + 6
    // + 7 = 44.
    EXPECT_EQ(codigo.substr(15, 8), "12345678");
    EXPECT_EQ(codigo.substr(23, 8), "20240310");
    EXPECT_EQ(codigo.substr(31, 6), "000042");
    EXPECT_EQ(codigo.substr(37, 7), "0000000");
    EXPECT_EQ(codigo.find("9999"), std::string::npos);
}

TEST(CollectionBarcode, ValueRoundingIdWidthAndOverflow) {
    const TConvenio convenio = Febraban("1", "6");
    // The value field is the eleven digits from index 4, in cents. 12.5 cents become 13, which
    // rounding half to even would turn into 12, and 12.4 cents become 12.
    EXPECT_EQ(
        TFuncoesCodigoBarra::CodigoBarraFEBRABAN(Dam("0.125", 1), &convenio, std::string()).substr(4, 11),
        "00000000013");
    EXPECT_EQ(
        TFuncoesCodigoBarra::CodigoBarraFEBRABAN(Dam("0.124", 1), &convenio, std::string()).substr(4, 11),
        "00000000012");
    // An id of more than six digits is written whole into the first places of the zero fill, by every
    // segment; the code keeps its 44 digits and its general digit.
    const TConvenio segmento9 = Febraban("9", "8");
    struct Caso {
        const TConvenio* Convenio;
        int Id;
        std::string Cauda; // the due date, the id and the zero fill, from position 20 (24 for segment 9)
    };
    // The tail keeps its length whatever the id: for segment 1 it is 8 date digits plus 17 for id
    // and fill, so 1234567 leaves ten zeros and 2147483647 leaves seven. Segment 9 has 13 places
    // after the date, which leaves six zeros for 1234567.
    const std::vector<Caso> casos{{&convenio, 999999, "2024031099999900000000000"},
                                  {&convenio, 1234567, "2024031012345670000000000"},
                                  {&convenio, 2147483647, "2024031021474836470000000"},
                                  {&segmento9, 1234567, "202403101234567000000"}};
    for (const Caso& c : casos) {
        // The CNPJ is passed for both agreements. Segment 1 does not use it, as its tail still
        // begins at index 19.
        const std::string codigo =
            TFuncoesCodigoBarra::CodigoBarraFEBRABAN(Dam("1.00", c.Id), c.Convenio, "12345678000199");
        ASSERT_EQ(codigo.size(), 44u) << c.Id;
        // Counting from the end serves both layouts: 44 - 25 = 19 for segment 1 and 44 - 21 = 23
        // for segment 9.
        EXPECT_EQ(codigo.substr(44 - c.Cauda.size()), c.Cauda) << c.Id;
        EXPECT_TRUE(TFuncoesCodigoBarra::DigitoGeralFEBRABANConfere(codigo)) << codigo;
        EXPECT_NO_THROW(TFuncoesCodigoBarra::LinhaDigitavelFEBRABAN(codigo)) << codigo;
    }
    // Eleven digits of cents are the most the code holds.
    EXPECT_NO_THROW(
        TFuncoesCodigoBarra::CodigoBarraFEBRABAN(Dam("999999999.99", 1), &convenio, std::string()));
    // 1000000000.00 is 100000000000 cents, twelve digits. It must be refused, since a wider value
    // would push every later field out of its place.
    EXPECT_THROW(TFuncoesCodigoBarra::CodigoBarraFEBRABAN(Dam("1000000000.00", 1), &convenio, std::string()),
                 Platform::Rtl::Exception);
}

TEST(CollectionBarcode, AgreementFieldsAndCnpjOfTheWrongWidthAreRefused) {
    struct Case {
        const char* produto;
        const char* segmento;
        const char* tipoValor;
        const char* empresa;
        std::string cnpj;
        bool aceito;
    };
    // Each refused row breaks one field of an otherwise good agreement. Company 12 is accepted and
    // filled with zeros, while 12345 is refused rather than cut. The CNPJ matters only to segment
    // 9: it may be empty for segment 1, but segment 9 refuses it when empty, too short or
    // punctuated.
    for (const auto& c : std::vector<Case>{{"8", "1", "6", "0123", "", true},
                                           {"8", "1", "6", "12", "", true}, // fewer digits are zero-filled
                                           {"8", "1", "6", "12345", "", false},
                                           {"8", "1", "6", "12a4", "", false},
                                           {"8", "9", "6", "0123", "12345678000199", true},
                                           {"8", "9", "6", "0123", "1234567", false},
                                           {"8", "9", "6", "0123", "", false},
                                           {"8", "9", "6", "0123", "12.345.678/0001-99", false},
                                           // Product, segment and value kind are one place each.
                                           {"81", "1", "6", "0123", "", false},
                                           {"8", "12", "6", "0123", "", false},
                                           {"8", "1", "68", "0123", "", false},
                                           {"", "1", "6", "0123", "", false},
                                           {"8", "1", "", "0123", "", false},
                                           {"8 ", "1", "6", "0123", "", false},
                                           {"8", "A", "6", "0123", "", false},
                                           {"8", "1", "x", "0123", "", false}}) {
        const std::string caso =
            std::string(c.produto) + "|" + c.segmento + "|" + c.tipoValor + "|" + c.empresa + "|" + c.cnpj;
        TConvenio convenio = Febraban(c.segmento, c.tipoValor, c.empresa);
        convenio.SetFebrabanProduto(std::string(c.produto));
        std::string codigo;
        try {
            codigo = TFuncoesCodigoBarra::CodigoBarraFEBRABAN(Dam("1.00", 42), &convenio, c.cnpj);
        } catch (const Platform::Rtl::EConvertError&) {
            // This handler stands before the general one so that a conversion error is not taken
            // for a proper refusal. Fields have to be checked before any digit is calculated,
            // otherwise the clerk would get a message about a character instead of one about the
            // agreement.
            ADD_FAILURE() << "the check-digit routine saw a character it cannot read: " << caso;
            continue;
        } catch (const Platform::Rtl::Exception& e) {
            // An accepted row that lands here fails, and a refused row that gets past the try
            // block fails at the matching check below it.
            EXPECT_FALSE(c.aceito) << caso;
            // The refusal names the agreement or the municipality's CNPJ, in the clerk's words.
            const std::string mensagem = e.what();
            EXPECT_TRUE(mensagem.find("do convênio") != std::string::npos ||
                        mensagem.find("CNPJ do município") != std::string::npos)
                << mensagem;
            continue;
        }
        EXPECT_TRUE(c.aceito) << caso;
        EXPECT_EQ(codigo.size(), 44u);
        EXPECT_TRUE(TFuncoesCodigoBarra::DigitoGeralFEBRABANConfere(codigo)) << codigo;
    }
}

TEST(TypedLines, CodesOfTheWrongLengthWithLettersOrAWrongDigitAreRefused) {
    // Both constants are codes that other tests here build from real slips, so their digits are
    // known to agree before one character is changed.
    const std::string coleta = "81630000001234501232024031000004200000000000";
    const std::string banco = "00191965100000123450000000000012340012345618";
    struct Case {
        std::string codigo;
        bool aceito;
    };
    // Takes the code by value, so the constants stay intact from one row to the next.
    const auto trocar = [](std::string codigo, std::size_t posicao, char c) {
        codigo[posicao] = c;
        return codigo;
    };
    // Index 3 holds the general digit, index 20 lies in the due date and index 30 in the id. A
    // code one digit too long or too short is refused as well, so the typed line cannot be cut
    // from a shifted code.
    for (const auto& c : std::vector<Case>{{coleta, true},
                                           {coleta + "0", false},
                                           {coleta.substr(0, 43), false},
                                           {trocar(coleta, 3, '5'), false},  // the general digit
                                           {trocar(coleta, 20, '9'), false}, // a digit it covers
                                           {trocar(coleta, 30, 'A'), false}}) {
        if (c.aceito)
            EXPECT_NO_THROW(TFuncoesCodigoBarra::LinhaDigitavelFEBRABAN(c.codigo)) << c.codigo;
        else
            EXPECT_THROW(TFuncoesCodigoBarra::LinhaDigitavelFEBRABAN(c.codigo), Platform::Rtl::Exception)
                << c.codigo;
    }
    // In the bank layout the general digit is at index 4, and indexes 30 and 40 fall in the free
    // field. The added 5 makes 45 digits.
    for (const auto& c : std::vector<Case>{{banco, true},
                                           {banco + "5", false},
                                           {banco.substr(0, 43), false},
                                           {trocar(banco, 4, '2'), false},
                                           {trocar(banco, 30, '9'), false},
                                           {trocar(banco, 40, 'x'), false}}) {
        TRLCobCodBar codigo;
        // The member is assigned directly and nothing checks it at this point, so LinhaDigitavel
        // has to do the checking itself.
        codigo.Codigo = c.codigo;
        if (c.aceito)
            EXPECT_NO_THROW(codigo.LinhaDigitavel()) << c.codigo;
        else
            EXPECT_THROW(codigo.LinhaDigitavel(), Platform::Rtl::Exception) << c.codigo;
    }
}

TEST(CollectionBarcode, NullMembersRaiseTheNullConversionError) {
    TConvenio convenio = Febraban("1", "6");
    TDam semValor = Dam("1.00", 1);
    // A null value or company must raise the null error, not be written as zeros, which would give
    // a code that looks valid but charges nothing or names no company.
    semValor.SetValorTotal(nullptr);
    EXPECT_THROW(TFuncoesCodigoBarra::CodigoBarraFEBRABAN(semValor, &convenio, std::string()),
                 ENullConvertException);
    convenio.SetFebrabanEmpresa(nullptr);
    EXPECT_THROW(TFuncoesCodigoBarra::CodigoBarraFEBRABAN(Dam("1.00", 1), &convenio, std::string()),
                 ENullConvertException);
    TDam semCodigo = Dam("1.00", 1);
    EXPECT_THROW(TFuncoesCodigoBarra::LinhaDigitavelFEBRABAN(semCodigo), ENullConvertException);
    // A null agreement is not an error: the result is an empty code, so callers have to expect
    // one.
    EXPECT_EQ(TFuncoesCodigoBarra::CodigoBarraFEBRABAN(semCodigo, nullptr, std::string()), "");
}

TEST(BankSlip, BarcodesAndTypedLinesOfBanks001And237) {
    TRLBTitulo bb = Titulo("001", "18");
    bb.Cedente.CodigoCedente = "123456";
    const TRLCobCodBar codigoBB = bb.CodigoBarra();
    // The code reads bank 001, currency 9, general digit 1, factor 9651, ten digits of cents, then
    // the 25 digits of the free field: NossoNumero (11), agency 1234, assignor 00123456 and wallet
    // 18.
    EXPECT_EQ(codigoBB.Codigo, "00191965100000123450000000000012340012345618");
    EXPECT_EQ(codigoBB.LinhaDigitavel(), "00190.00009 00000.012344 00123.456188 1 96510000012345");

    TRLBTitulo bradesco = Titulo("237", "09");
    bradesco.Cedente.ContaBancaria.NumeroConta = "12345";
    const TRLCobCodBar codigo237 = bradesco.CodigoBarra();
    // Bank 237 orders its free field differently: agency 1234, wallet 09, NossoNumero (11),
    // account 0012345 and a closing 0. The weighted sum of the other 43 digits is 508, remainder
    // 2, so the general digit is 11 - 2 = 9.
    EXPECT_EQ(codigo237.Codigo, "23799965100000123451234090000000000000123450");
    EXPECT_EQ(codigo237.LinhaDigitavel(), "23791.23405 90000.000001 00001.234509 9 96510000012345");
    EXPECT_EQ(codigo237.LinhaDigitavel().size(), 54u);

    // Works on a copy with the same barcode, which shows that TamanhoNossoNumero alone makes the
    // typed line one character shorter.
    TRLCobCodBar dezessete = codigo237;
    dezessete.TamanhoNossoNumero = 17;
    EXPECT_EQ(dezessete.LinhaDigitavel().size(), 53u);
}

TEST(BankSlip, BankCodesDigitsAndNames) {
    struct Case {
        std::string dado, codigo, digito;
    };
    // Codes are brought to three digits: 1 gains zeros and 0237 loses one, while zero and empty
    // both mean no bank. The digit is modulo 11: for 237, 7*2 + 3*3 + 2*4 = 31, remainder 9, digit
    // 2.
    for (const auto& c :
         std::vector<Case>{{"1", "001", "9"}, {"0237", "237", "2"}, {"0", "", ""}, {"", "", ""}}) {
        TRLBanco banco;
        banco.SetCodigo(c.dado);
        EXPECT_EQ(banco.Codigo(), c.codigo) << c.dado;
        EXPECT_EQ(banco.Digito(), c.digito) << c.dado;
    }
    TRLBanco bradesco;
    bradesco.SetCodigo("237");
    EXPECT_EQ(bradesco.Nome(), "BRADESCO");
    EXPECT_EQ(bradesco.ImagemBanco(), 6);
    TRLBanco itau;
    // Setting an unsupported code raises nothing. The refusal comes when the name, the barcode or
    // the NossoNumero digit is asked for.
    itau.SetCodigo("341");
    try {
        itau.Nome();
        // FAIL() returns from the test, so a call that does not throw ends it here instead of
        // passing unnoticed.
        FAIL();
    } catch (const Platform::Rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "O banco 341 não está disponível");
    }
    TRLBTitulo titulo = Titulo("341", "09");
    try {
        titulo.CodigoBarra();
        FAIL();
    } catch (const Platform::Rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "Os boletos para o banco 341 não estão disponíveis");
    }
    EXPECT_THROW(titulo.DigitoNossoNumero(), Platform::Rtl::Exception);
}

TEST(BankSlip, NossoNumeroDigits) {
    struct Case {
        std::string banco, carteira, nossoNumero, digito;
    };
    // For bank 001 the sum of 12345678901 is 254, remainder 1, and 11 - 1 = 10 is written X; a
    // number of 16 digits has no digit. Bank 237 puts the wallet before the number and uses
    // weights 2 to 7: 19 with 00000000002 gives 4 + 63 + 2 = 69, remainder 3, digit 8.
    for (const auto& c : std::vector<Case>{{"001", "18", "12345678901", "X"},
                                           {"001", "18", "00000000000", "0"},
                                           {"001", "18", "1234567890123456", ""},
                                           {"237", "19", "00000000002", "8"},
                                           {"237", "09", "00000000000", "3"}}) {
        TRLBTitulo t = Titulo(c.banco.c_str(), c.carteira.c_str());
        t.NossoNumero = c.nossoNumero;
        EXPECT_EQ(t.DigitoNossoNumero(), c.digito) << c.banco << " " << c.nossoNumero;
    }
}

TEST(BankSlip, FreeFieldOfBank001) {
    TRLBTitulo longo = Titulo("001", "18");
    longo.NossoNumero = "1234567890123456";
    // A NossoNumero of 16 digits leaves no room for agency and assignor: seven zeros, the number
    // and the wallet make up the 25 places.
    EXPECT_EQ(longo.CodigoBarra().Codigo.substr(19), "0000000"
                                                     "1234567890123456"
                                                     "18");
    TRLBTitulo carteira = Titulo("001", "7");
    carteira.Cedente.CodigoCedente = "123456789"; // keeps its last 8 digits
    carteira.Cedente.ContaBancaria.CodigoAgencia = "012345";
    // A one-character wallet is followed by a blank, which no check digit accepts.
    EXPECT_THROW(carteira.CodigoBarra(), Platform::Rtl::EConvertError);
    carteira.Carteira = "17";
    // Fields that are too long keep their right end: agency 012345 becomes 2345 and assignor
    // 123456789 becomes 23456789.
    EXPECT_EQ(carteira.CodigoBarra().Codigo.substr(19), "00000000000"
                                                        "2345"
                                                        "23456789"
                                                        "17");
}

TEST(BankSlip, DueDateFactorRestartsAt1000) {
    struct Case {
        int ano, mes, dia;
        std::string fator;
    };
    // The factor counts days from 7 October 1997, so 3 July 2000 is day 1000. After 9999 it goes
    // back to 1000, not 0, and repeats every 9000 days: 22 February 2025 and 14 October 2049 both
    // read 1000. The base date itself gives a bare 0, and the day before it is refused.
    for (const auto& c : std::vector<Case>{{2000, 7, 3, "1000"},
                                           {2024, 3, 10, "9651"},
                                           {2025, 2, 21, "9999"},
                                           {2025, 2, 22, "1000"},
                                           {2025, 2, 23, "1001"},
                                           {2049, 10, 13, "9999"},
                                           {2049, 10, 14, "1000"},
                                           {1997, 10, 7, "0"}}) {
        EXPECT_EQ(CalcularFatorVencimento(EncodeDate(c.ano, c.mes, c.dia)), c.fator) << c.ano << "-" << c.mes;
    }
    EXPECT_THROW(CalcularFatorVencimento(EncodeDate(1997, 10, 6)), Platform::Rtl::Exception);
    TRLBTitulo t = Titulo("237", "09");
    t.DataVencimento = EncodeDate(2025, 2, 22);
    EXPECT_EQ(t.CodigoBarra().Codigo.substr(5, 4), "1000");
}

TEST(BankSlip, ValueThatNeedsMoreDigitsIsRefused) {
    TRLBTitulo t = Titulo("237", "09");
    // 99999999.99 fills the ten places of the value field exactly. One cent more needs eleven and
    // must be refused, not cut.
    t.ValorDocumento = TDecimal::Parse("99999999.99");
    EXPECT_EQ(t.CodigoBarra().Codigo.substr(9, 10), "9999999999");
    t.ValorDocumento = TDecimal::Parse("100000000.00");
    try {
        t.CodigoBarra();
        FAIL();
    } catch (const Platform::Rtl::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("excede o limite de 10 dígitos"), std::string::npos) << e.what();
    }
}

TEST(BankSlip, GeneralCheckDigitIsNeverZero) {
    // Walk values until the weighted sum leaves remainder 0 or 1: the digit must read 1 there.
    TRLBTitulo t = Titulo("237", "09");
    int vistos = 0;
    for (int centavos = 1; centavos < 400 && vistos < 3; ++centavos) {
        t.ValorDocumento = TDecimal::FromUnscaled(centavos, 2);
        const std::string c = t.CodigoBarra().Codigo;
        // Works out the remainder again over the 43 digits without index 4, the general digit, so
        // the check does not depend on the digit it judges.
        const std::string resto = CalcularModulo11(c.substr(0, 4) + c.substr(5), 9, true);
        EXPECT_NE(c[4], '0');
        if (resto == "0" || resto == "1") {
            EXPECT_EQ(c[4], '1') << centavos;
            ++vistos;
        }
    }
    // Without this check the test would also pass if no value in the range had reached the special
    // remainders.
    EXPECT_GT(vistos, 0);
}

TEST(Interleaved2of5, PatternsAndPicture) {
    // The pattern is start 0000, the digit pairs and stop 100, with 1 for a wide element. In a
    // pair the first digit gives the bars and the second the gaps: 1 is 10001 and 2 is 01001,
    // which interleave to 1001000011. Pairs need an even count, so 123 is coded as 0123.
    EXPECT_EQ(CodificarI25("12"), "00001001000011100");
    EXPECT_EQ(CodificarI25("123"), "000001001010010111000010100");
    EXPECT_EQ(CodificarI25("12a4"), "Erro");
    TRLCobCodBar codigo;
    codigo.Codigo = "12";
    const TBarImage imagem = codigo.Imagem();
    EXPECT_EQ(imagem.Height, 50);
    // 17 elements, 5 of them wide: 12 + 15 pixels; bars first.
    EXPECT_EQ(imagem.Width, 27);
    ASSERT_EQ(imagem.Black.size(), 27u);
    EXPECT_TRUE(imagem.Black[0]);
    EXPECT_FALSE(imagem.Black[1]);
    codigo.Codigo = "1x";
    // A code that cannot be drawn gives a picture with the text Erro and raises nothing.
    EXPECT_EQ(codigo.Imagem().Texto, "Erro");
}

TEST(TextFitting, UpperCaseAccentsAlignment) {
    struct Case {
        std::string texto;
        int tamanho;
        bool esquerda;
        char fill;
        std::string esperado;
    };
    // Text is trimmed, put in upper case without accents and then fitted. Left-aligned text keeps
    // its beginning (abcdef gives ABC), right-aligned text its end (12345 gives 345). Lengths
    // count characters rather than UTF-8 bytes, as the padding of São João to ten places shows.
    for (const auto& c : std::vector<Case>{{"São João", 10, true, ' ', "SAO JOAO  "},
                                           {"  ação?  ", 5, true, ' ', "ACAO "},
                                           {"12345", 3, false, '0', "345"},
                                           {"7", 3, false, '0', "007"},
                                           {"ab", 4, false, '*', "  AB"},
                                           {"Ñandú ÿ€", 8, true, ' ', "NANDU   "},
                                           {"abcdef", 3, true, ' ', "ABC"}}) {
        EXPECT_EQ(AjustarTexto(c.texto, c.tamanho, c.esquerda, c.fill), c.esperado) << c.texto;
    }
}
