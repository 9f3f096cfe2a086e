// The display formats of report objects: number masks and directives, dates, edit masks and null texts.
#include <gtest/gtest.h>
#include "Platform.Report.Data.h"
#include "Platform.Report.Format.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Decimal.h"

using namespace Platform::Report;
using Platform::Rtl::EncodeDate;
using Platform::Rtl::EncodeDateTime;
using Platform::Rtl::TDecimal;

// Runs values through FormatValue and compares the printed text, with Brazilian separators and
// month names in the expected results. A table of value, format and text covers number masks,
// printf-like directives, dates, edit masks, nulls and values without a format. The other tests
// cover combinations that raise EReportError and the choice of a format kind from the value's
// type.
TEST(ReportFormats, NumbersDatesAndMasksPrintAsTheTemplatesAsk) {
    struct Case {
        TValue value;
        TDisplayFormat format;
        std::string expected;
    };
    // The third decimal makes rounding visible: two decimals print 1.234.567,89.
    const TDecimal amount = TDecimal::Parse("1234567.891");
    // Some rows fix rules that are easy to break. Halves round away from zero: -0.005 gives -0,01.
    // The first number of a directive is a minimum width, so %2.0n prints 3 with a leading blank.
    // A plain number under a date format counts days from 30/12/1899, which makes 46086 the date
    // 05/03/2026. In edit masks, 0 after the first semicolon means the value comes without the
    // mask's literals, 1 that it has them; the third part fills empty places, so 8601 gives
    // 8601_-___. A leading "!" fills from the right. Empty and null values print nothing under a
    // mask.
    const std::vector<Case> cases = {
        {TValue(amount), TDisplayFormat::Number("#,0.00"), "1.234.567,89"},
        {TValue(TDecimal::Parse("-0.005")), TDisplayFormat::Number("#,0.00"), "-0,01"},
        {TValue(std::int64_t{1234567}), TDisplayFormat::Number("#,0"), "1.234.567"},
        {TValue(std::int64_t{7}), TDisplayFormat::Number("#0"), "7"},
        {TValue(TDecimal::Parse("5")), TDisplayFormat::Number("##0.00 %"), "5,00 %"},
        {TValue(TDecimal::Parse("12.5")), TDisplayFormat::Number("#,0.00 U"), "12,50 U"},
        {TValue(TDecimal::Parse("1234.5")), TDisplayFormat::Number("###,###,##0.00"), "1.234,50"},
        {TValue(amount), TDisplayFormat::Number("%2.2n"), "1.234.567,89"},
        {TValue(TDecimal::Parse("0")), TDisplayFormat::Number("%2.2n"), "0,00"},
        {TValue(std::int64_t{3}), TDisplayFormat::Number("%2.0n"), " 3"},
        {TValue(1234.5), TDisplayFormat::Number("%2.2n"), "1.234,50"},
        {TValue(std::int64_t{42}), TDisplayFormat::Number("%.6d"), "000042"},
        {TValue(std::int64_t{42}), TDisplayFormat::Number("Nº %.6d/2026"), "Nº 000042/2026"},
        {TValue(TDecimal::Parse("3.14159")), TDisplayFormat::Number("%.2f"), "3,14"},
        {TValue(std::int64_t{12}), TDisplayFormat::Number("000000"), "000012"},
        {TValue(EncodeDate(2026, 3, 5)), TDisplayFormat::Date("dd/mm/yyyy"), "05/03/2026"},
        {TValue(EncodeDate(2026, 3, 5)), TDisplayFormat::Date("dd \"de\" mmmm \"de\" yyyy"),
         "05 de março de 2026"},
        {TValue(EncodeDateTime(2026, 3, 5, 14, 7, 9, 0)), TDisplayFormat::Date("HH:nn"), "14:07"},
        {TValue(EncodeDate(2026, 3, 5)), TDisplayFormat::Date("mm/yyyy"), "03/2026"},
        {TValue(46086.0), TDisplayFormat::Date("dd/mm/yyyy"), "05/03/2026"},
        {TValue(), TDisplayFormat::Date("dd/mm/yyyy", "##/##/####"), "##/##/####"},
        {TValue("12345678000195"), TDisplayFormat::Mask("99.999.999/9999-99;0"), "12.345.678/0001-95"},
        {TValue("12345678901"), TDisplayFormat::Mask("999.999.999-99;0"), "123.456.789-01"},
        {TValue("86010000"), TDisplayFormat::Mask("99999\\-999;0;_"), "86010-000"},
        {TValue("8601"), TDisplayFormat::Mask("99999\\-999;0;_"), "8601_-___"},
        {TValue("12345678901"), TDisplayFormat::Mask("99.999999.99-9;0"), "12.345678.90-1"},
        {TValue("1234567890123456"), TDisplayFormat::Mask("9999-9999-9999-9999;0;_"), "1234-5678-9012-3456"},
        {TValue("11020300"), TDisplayFormat::Mask("9999.99.99;0"), "1102.03.00"},
        {TValue("123"), TDisplayFormat::Mask("!#####;0; "), "  123"},
        {TValue("abc12"), TDisplayFormat::Mask(">LLL-99;0"), "ABC-12"},
        {TValue("86010-000"), TDisplayFormat::Mask("99999-999;1"), "86010-000"},
        {TValue(""), TDisplayFormat::Mask("99.999.999/9999-99;0"), ""},
        {TValue(), TDisplayFormat::Mask("99.999.999/9999-99;0"), ""},
        {TValue(std::int64_t{5}), TDisplayFormat{}, "5"},
        {TValue(TDecimal::Parse("2.50")), TDisplayFormat{}, "2,50"},
        {TValue(true), TDisplayFormat{}, "True"},
        {TValue(EncodeDate(2026, 1, 2)), TDisplayFormat{}, "02/01/2026"},
    };
    // A failure names the pattern and the value, as the table's rows have no names of their own.
    for (const Case& c : cases)
        EXPECT_EQ(FormatValue(c.value, c.format), c.expected)
            << c.format.Pattern << " / " << c.value.AsString();
}

TEST(ReportFormats, FormatsThatDoNotFitTheValueAreRefused) {
    EXPECT_THROW(FormatValue(TValue("abc"), TDisplayFormat::Date("dd/mm/yyyy")), EReportError);
    // An integer directive refuses a value with a fraction instead of rounding it.
    EXPECT_THROW(FormatValue(TValue(TDecimal::Parse("1.5")), TDisplayFormat::Number("%.6d")), EReportError);
    EXPECT_THROW(FormatValue(TValue(true), TDisplayFormat::Number("#,0.00")), EReportError);
    // One value can fill only one directive. Plain text around a single one is accepted, as "Nº
    // %.6d/2026" in the table above shows.
    EXPECT_THROW(FormatValue(TValue(std::int64_t{1}), TDisplayFormat::Number("%2.2n de %d")), EReportError);
}

// An inline pattern, as in [VALOR_TOTAL|%2.2n], does not say which kind it is, so ForValue decides
// by the type of the value.
TEST(ReportFormats, TheKindFollowsTheValueForInlinePatterns) {
    EXPECT_EQ(TDisplayFormat::ForValue(TValue(EncodeDate(2026, 1, 1)), "yyyy").Kind, TFormatKind::DateTime);
    EXPECT_EQ(TDisplayFormat::ForValue(TValue(std::int64_t{1}), "#0").Kind, TFormatKind::Number);
    // The text consists of digits only and still gets a mask: its type counts, not its content.
    EXPECT_EQ(TDisplayFormat::ForValue(TValue("123"), "999").Kind, TFormatKind::Mask);
}
