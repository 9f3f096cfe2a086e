// Number formatting and rounding with Delphi's semantics and the Brazilian settings ("." thousands, ","
// decimals).
#pragma once
#include <string>
#include <string_view>
#include "Platform.Rtl.Decimal.h"

namespace Platform::Rtl {

struct TFormatSettings {
    char DecimalSeparator = ',';
    char ThousandSeparator = '.';
    char DateSeparator = '/';
    char TimeSeparator = ':';
    std::string ShortDateFormat = "dd/mm/yyyy";
    std::string LongTimeFormat = "hh:nn:ss";
    static const TFormatSettings& Brazilian();
    static const TFormatSettings& Invariant(); // "." decimals, no thousands
};

// FormatFloat pattern language: "0", "#", ".", ",", "E+", "E-", 'literals', sections separated by ";"
// (positive;negative;zero). FormatFloat("#,##0.00", 1234.56) = "1.234,56".
std::string FormatFloat(std::string_view pattern, double value,
                        const TFormatSettings& settings = TFormatSettings::Brazilian());
std::string FormatFloat(std::string_view pattern, const TDecimal& value,
                        const TFormatSettings& settings = TFormatSettings::Brazilian());
// FloatToStr: the general format (15 significant digits, scientific from 1E15 and below 0,00001), with the
// given decimal separator.
std::string FloatToStr(double value, const TFormatSettings& settings = TFormatSettings::Brazilian());
double StrToFloat(std::string_view text, const TFormatSettings& settings = TFormatSettings::Brazilian());
bool TryStrToFloat(std::string_view text, double& value,
                   const TFormatSettings& settings = TFormatSettings::Brazilian());

// Delphi's rounding functions.
long long Round(double value); // banker's rounding (half to even)
long long Trunc(double value);
double Frac(double value);
double RoundTo(double value, int digit);            // banker's rounding at 10^digit (digit -2 = cents)
double SimpleRoundTo(double value, int digit = -2); // half away from zero at 10^digit
long long Ceil(double value);
long long Floor(double value);

} // namespace Platform::Rtl
