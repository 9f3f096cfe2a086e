// Identifiers as text, string padding, digit filters, regular expressions and machine information.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstdlib>

#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Text.h"
#include "Vantrel.Utils.MachineInfo.h"
#include "Vantrel.Utils.RegularExpressions.h"
#include "Vantrel.Utils.h"

using namespace Vantrel::Core;

namespace {

// Checks the 36-character form: 32 lower-case hexadecimal digits and 4 hyphens. It returns nothing
// because ASSERT_EQ needs a void function, and a wrong length ends only this helper, not the test
// that called it.
void ExpectGuid36(const std::string& text) {
    ASSERT_EQ(text.size(), 36u) << text;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The groups have 8, 4, 4, 4 and 12 digits, so the hyphens stand at 8, 8+5=13, 18 and 23.
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ(text[i], '-') << text;
        else
            EXPECT_TRUE((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f')) << text;
    }
}

} // namespace

TEST(Utils, NewStringGuid36IsLowerCaseWithoutBraces) {
    const std::string a = TUtilsHelper::NewStringGuid36();
    ExpectGuid36(a);
    // Two calls in a row must differ, which rules out a fixed or cached value.
    EXPECT_NE(a, TUtilsHelper::NewStringGuid36());
}

TEST(Utils, GuidToStringGivesTheStandardLowerCaseForm) {
    // The first three fields are printed as numbers and the eight bytes in their stored order,
    // split two and six: DE F0 becomes "def0" and the rest "0123456789ab".
    Platform::Rtl::TGUID guid{0x3A0FD9A5, 0x2800, 0x4ABC, {0xDE, 0xF0, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}};
    EXPECT_EQ(TUtilsHelper::GuidToString(guid), "3a0fd9a5-2800-4abc-def0-0123456789ab");
}

TEST(Utils, PaddingTrimsThenFillsAndNeverCuts) {
    struct Case {
        std::string text;
        int count;
        // A whole code point and not a char, because a fill character such as "·" takes more than
        // one byte in UTF-8.
        char32_t chr;
        std::string left, right;
    };
    // " 42 " is trimmed to two characters and gets three zeros to reach 5. "ção" counts as 3
    // characters although it takes 5 bytes, so it still gets two dots; a count in bytes would add
    // none. A text longer than the width, or a width of zero or less, leaves the trimmed text as
    // it is.
    for (const auto& c : std::vector<Case>{{" 42 ", 5, U'0', "00042", "42000"},
                                           {"abcdef", 3, U'0', "abcdef", "abcdef"},
                                           {"\t x\r\n", 3, U' ', "  x", "x  "},
                                           {"", 2, U'*', "**", "**"},
                                           {"ção", 5, U'·', "··ção", "ção··"},
                                           {"12", 0, U'0', "12", "12"},
                                           {"12", -4, U'0', "12", "12"}}) {
        EXPECT_EQ(TStringUtils::lpad(c.text, c.count, c.chr), c.left) << c.text;
        EXPECT_EQ(TStringUtils::rpad(c.text, c.count, c.chr), c.right) << c.text;
    }
}

TEST(Utils, DigitFilters) {
    EXPECT_EQ(TStringUtils::getOnlyNumbers("12.345-6"), "123456");
    EXPECT_EQ(TStringUtils::getOnlyNumbers("abc"), "");
    // The ordinal sign and the fraction look numeric but are not decimal digits, so only the 7
    // stays.
    EXPECT_EQ(TStringUtils::getOnlyNumbers("nº 7, ½"), "7");
    EXPECT_TRUE(TStringUtils::HaveNumber("rua 9"));
    EXPECT_FALSE(TStringUtils::HaveNumber("rua nove"));
    EXPECT_FALSE(TStringUtils::HaveNumber(""));
}

TEST(Utils, MemoryCleanIgnoresItsOutcome) {
    EXPECT_NO_THROW(TMemoryUtils::Clean());
}

TEST(RegularExpressions, UserNamesAndEmails) {
    struct Case {
        std::string text;
        bool user, email;
    };
    // User names fail here for five characters and for a capital letter. An e-mail address needs
    // no dot in its domain, as "a@b" shows. "jo ao@b" and "joão@b" both end in something that
    // would pass alone, so the whole text has to match and not just a part.
    for (const auto& c : std::vector<Case>{{"abc12", false, false},
                                           {"Abc_123", false, false},
                                           {"abc_123", true, false},
                                           {"abc-12345678901234567", false, false},
                                           {"a@b", false, true},
                                           {"joao.silva+nfse@prefeitura.gov.br", false, true},
                                           {"joao@", false, false},
                                           {"@b", false, false},
                                           {"jo ao@b", false, false},
                                           {"joão@b", false, false}}) {
        EXPECT_EQ(TRegularExpressionsUtils::IsUsername(c.text), c.user) << c.text;
        EXPECT_EQ(TRegularExpressionsUtils::IsEmail(c.text), c.email) << c.text;
    }
}

TEST(RegularExpressions, EmptyMatchesDoNotCountAndBadExpressionsAreRefused) {
    // "x*" also matches nothing at all, which is found at the start of any text. Such a match is
    // not counted.
    EXPECT_FALSE(TRegularExpressionsUtils::IsMatch("x*", "abc"));
    // The search has to go on past the empty matches at positions 0 and 1 to reach the real "x" at
    // 2.
    EXPECT_TRUE(TRegularExpressionsUtils::IsMatch("x*", "abxc"));
    EXPECT_TRUE(TRegularExpressionsUtils::IsMatch("\\d{3}", "nº 123"));
    EXPECT_THROW(TRegularExpressionsUtils::IsMatch("([a-z", "abc"), Platform::Rtl::EArgumentException);
}

TEST(MachineInfo, EnvironmentListsTheTwentySevenNamesInOrder) {
    // Sets one variable and removes two, so that the lines checked below do not depend on the
    // machine that runs the test.
    setenv("OS", "Linux de teste", 1);
    unsetenv("WINDIR");
    unsetenv("APPDATA");
    const std::string text = TMachineInfoUtils::getVariaveisAmbiente();
    // The lines are separated by a carriage return alone, so a reader that splits at line feeds
    // would get a single line.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    const auto lines = Platform::Rtl::SplitString(text, "\r");
    ASSERT_EQ(lines.size(), 27u);
    EXPECT_EQ(lines[0].rfind("ALLUSERSPROFILE = ", 0), 0u);
    // A variable that is not set keeps its line with nothing after the equals sign. This keeps
    // each name at a fixed position.
    EXPECT_EQ(lines[1], "APPDATA = ");
    EXPECT_EQ(lines[10], "OS = Linux de teste");
    EXPECT_EQ(lines[11].rfind("PATH = ", 0), 0u);
    EXPECT_EQ(lines[26], "WINDIR = ");
}

TEST(MachineInfo, DescribesThisMachine) {
    EXPECT_FALSE(TMachineInfoUtils::getHostname().empty());
    EXPECT_FALSE(TMachineInfoUtils::getSO().empty());
    const std::string user = TMachineInfoUtils::getSOUsername();
    EXPECT_FALSE(user.empty());
    EXPECT_EQ(user, Platform::Rtl::Trim(user));
    const std::string serial = TMachineInfoUtils::getSerialHD();
    EXPECT_FALSE(serial.empty());
    EXPECT_EQ(serial.find_first_not_of("0123456789"), std::string::npos) << serial;

    // The entry put in beforehand shows that addresses are appended and the caller's list is not
    // cleared. The addresses found therefore start at index 1.
    std::vector<std::string> list{"kept"};
    TMachineInfoUtils::getIPAddressList(list);
    EXPECT_EQ(list.front(), "kept");
    for (std::size_t i = 1; i < list.size(); ++i) {
        // Sixteen bytes hold an IPv6 address, the larger of the two forms that inet_pton writes
        // here.
        unsigned char buffer[16];
        EXPECT_TRUE(inet_pton(AF_INET, list[i].c_str(), buffer) == 1 ||
                    inet_pton(AF_INET6, list[i].c_str(), buffer) == 1)
            << list[i];
        EXPECT_NE(list[i], "127.0.0.1");
    }
    // The single address is the first of the list. On a machine with no address besides loopback
    // it is empty, not an error.
    EXPECT_EQ(TMachineInfoUtils::getIP(), list.size() > 1 ? list[1] : std::string());
}
