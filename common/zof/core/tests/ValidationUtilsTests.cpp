// Brazilian identifier checks against the published examples and the rules' corner cases.
#include <gtest/gtest.h>
#include "Common.ValidationUtils.h"

using Zof::TDocumentsUtils;
using Zof::TEnderecoUtils;

TEST(DocumentsUtils, CpfAgreesWithPublishedExamples) {
    struct Case {
        const char* value;
        bool valid;
    };
    for (const auto& c : std::vector<Case>{
             {"111.444.777-35", true},
             {"11144477735", true},
             {"529.982.247-25", true},
             {"123.456.789-09", true},
             {"111.444.777-34", false},
             {"111.444.777-53", false},
             {"1114447773", false},
             {"111444777350", false},
             {"111.111.111-11", false},
             {"000.000.000-00", false},
             {"", false},
             {"abc", false},
             // only ASCII digits and the usual separators: a letter or another script's digit is not dropped
             {"74847a369963", false},
             {"111 444 777 35", true},
             {"111_444_777_35", false},
             {"111.444.777-3\u0665", false},
             {"\uFF11\uFF11\uFF11.444.777-35", false}}) {
        EXPECT_EQ(TDocumentsUtils::IsValidCpf(c.value), c.valid) << c.value;
    }
}

TEST(DocumentsUtils, CnpjAgreesWithPublishedExamplesIncludingTheAlphanumericForm) {
    struct Case {
        const char* value;
        bool valid;
    };
    for (const auto& c : std::vector<Case>{{"11.222.333/0001-81", true},
                                           {"11222333000181", true},
                                           {"00.000.000/0001-91", true},
                                           {"12.ABC.345/01DE-35", true},
                                           {"12ABC34501DE35", true},
                                           {"12.abc.345/01de-35", true},
                                           {"11.222.333/0001-82", false},
                                           {"12.ABC.345/01DE-3A", false},
                                           {"11.222.333/0001-8", false},
                                           {"00000000000000", false},
                                           {"00.000.000/0000-00", false},
                                           {"", false},
                                           // letters are A-Z only; other characters are not dropped
                                           {"12.\u00C7BC.345/01DE-35", false},
                                           {"11.222.333/0001-81x", false},
                                           {"11.222.333/0001_81", false},
                                           {"11.222.333/0001-8\u0661", false}}) {
        EXPECT_EQ(TDocumentsUtils::IsValidCnpj(c.value), c.valid) << c.value;
    }
}

TEST(DocumentsUtils, CnsFollowsTheProvisionalAndDefinitiveRules) {
    struct Case {
        const char* value;
        bool valid;
    };
    for (const auto& c : std::vector<Case>{
             {"100000000000007", true},
             {"100000000000006", false},
             {"700000000000005", true},
             {"7000000000000051", false}, // a card number has fifteen digits, no more
             {"700000000000004", false},
             {"70000000000000", false},
             {"100 0000 0000 0007", false},
             {"1000000000000070", false},
             {"", false},
             {"x00000000000007", false},
             // definitive cards start with 1 or 2, provisional ones with 7, 8 or 9; nothing else is a card
             {"200000000000003", true},
             {"300000000000018", false},
             {"000000000000000", false},
             {"500000000000002", false},
             {"800000000000001", true},
             {"900000000000008", true}}) {
        EXPECT_EQ(TDocumentsUtils::IsValidCNS(c.value), c.valid) << c.value;
    }
}

TEST(DocumentsUtils, CnsWhoseCheckDigitWouldBeTenTakesTheSecondForm) {
    // 11 digits whose weighted sum leaves 1: the digit would be 10, so the text ends in "001" and 11 - r2.
    std::string body = "10000000000";
    for (char d = '0'; d <= '9'; ++d) {
        body[10] = d;
        int sum = 0;
        for (int i = 0; i < 11; ++i)
            sum += (body[i] - '0') * (15 - i);
        if (sum % 11 != 1)
            continue;
        const int r2 = (sum + 2) % 11;
        EXPECT_TRUE(TDocumentsUtils::IsValidCNS(body + "001" + std::to_string(11 - r2))) << body;
        EXPECT_FALSE(TDocumentsUtils::IsValidCNS(body + "0000")) << body;
    }
}

TEST(DocumentsUtils, FiltersAndFormats) {
    EXPECT_EQ(TDocumentsUtils::GetOnlyValidCharacters("12.AB-c/3 ç", false), "123");
    EXPECT_EQ(TDocumentsUtils::GetOnlyValidCharacters("12.AB-c/3 ç", true), "12ABc3ç");
    EXPECT_EQ(TDocumentsUtils::GetOnlyValidCharacters("\xd9\xa3x", false), "\xd9\xa3"); // Arabic-Indic three
    EXPECT_EQ(TDocumentsUtils::FormatCpf("11144477735"), "111.444.777-35");
    EXPECT_EQ(TDocumentsUtils::FormatCpf("1114447773"), "1114447773");
    EXPECT_EQ(TDocumentsUtils::FormatCnpj("12ABC34501DE35"), "12.ABC.345/01DE-35");
    EXPECT_EQ(TDocumentsUtils::FormatCnpjCpf("111.444.777-35"), "111.444.777-35");
    EXPECT_EQ(TDocumentsUtils::FormatCnpjCpf("11222333000181"), "11.222.333/0001-81");
    EXPECT_EQ(TDocumentsUtils::FormatCnpjCpf("1114447773A"), "1114447773");
    EXPECT_EQ(TDocumentsUtils::FormatCnpjCpf("123"), "123");
}

TEST(EnderecoUtils, CepHasEightDigits) {
    EXPECT_TRUE(TEnderecoUtils::IsValidCep("01310-100"));
    EXPECT_TRUE(TEnderecoUtils::IsValidCep("01.310-100"));
    EXPECT_FALSE(TEnderecoUtils::IsValidCep("0131010"));
    EXPECT_FALSE(TEnderecoUtils::IsValidCep("01310-10a"));
    EXPECT_FALSE(TEnderecoUtils::IsValidCep("01310-10\u0660"));
    EXPECT_FALSE(TEnderecoUtils::IsValidCep("013101000"));
    EXPECT_EQ(TEnderecoUtils::FormatCep("01.310-100"), "01310-100");
    EXPECT_EQ(TEnderecoUtils::FormatCep("0131010"), "0131010");
}
