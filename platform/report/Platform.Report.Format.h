// The display formats of report objects: number masks and format directives, date patterns, edit masks.
#pragma once
#include <string>
#include <string_view>
#include "Platform.Rtl.Variant.h"

namespace Platform::Report {

using Platform::Rtl::TValue;

// How a value becomes text in a report object:
//  - Number: a FormatFloat mask ("#,0.00", "#,0", "#0", "##0.00 %", "#,0.00 U") or, when the pattern holds a
//    "%" directive, a format with one argument: "%2.2n" (thousands and decimals), "%.6d" (zero-padded
//    integer),
//    "%.2f", "%s";
//  - DateTime: a FormatDateTime pattern ("dd/mm/yyyy", "HH:nn", `dd "de" mmmm "de" yyyy`);
//  - Mask: an edit mask "mask;save;blank" ("99.999.999/9999-99;0", "99999\-999;0;_"), see FormatMaskText.
// A null value prints NullText. Without a format: integers as digits, decimals with
// "," and their scale, dates "dd/mm/yyyy" (with the time when there is one), booleans "True"/"False".
enum class TFormatKind { None, Number, DateTime, Mask };

struct TDisplayFormat {
    TFormatKind Kind = TFormatKind::None;
    std::string Pattern;
    std::string NullText;

    static TDisplayFormat Number(std::string APattern) {
        return {TFormatKind::Number, std::move(APattern), {}};
    }
    static TDisplayFormat Date(std::string APattern, std::string ANullText = {}) {
        return {TFormatKind::DateTime, std::move(APattern), std::move(ANullText)};
    }
    static TDisplayFormat Mask(std::string APattern) { return {TFormatKind::Mask, std::move(APattern), {}}; }
    // The kind that suits a value: dates take date patterns, numbers number patterns, texts edit masks.
    static TDisplayFormat ForValue(const TValue& AValue, std::string APattern, std::string ANullText = {});
};

// EReportError when the pattern does not fit the value (a date pattern for a text that is no date, ...).
std::string FormatValue(const TValue& AValue, const TDisplayFormat& AFormat);
// The value's text without a format.
std::string DefaultText(const TValue& AValue);

// An edit mask applied to a value without literals: "9", "0", "#", "L", "l", "A", "a", "C", "c" take the next
// character of the value, "\" makes the next mask character a literal, ">" and "<" switch to upper and lower
// case,
// "!" aligns the value to the right end of the mask; any other character is a literal. The second field "1"
// says the value already holds the literals, which are then skipped in it; the third gives the blank for
// positions the value does not fill (a blank when absent). An empty value prints empty text.
std::string FormatMaskText(std::string_view AMask, std::string_view AValue);

} // namespace Platform::Report
