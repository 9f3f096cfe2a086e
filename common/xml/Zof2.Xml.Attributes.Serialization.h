// The annotations only the serializer reads: digits and formats of numbers, and the converter declaration.
#pragma once
#include <string>
#include "Zof2.Xml.Converters.h"
#include "Zof2.Xml.Rtti.h"

namespace Zof::Xml {

// Field: a converter class; nothing in the library calls it.
class XmlConverterAttribute : public TCustomAttribute {
public:
    explicit XmlConverterAttribute(TCustomXmlConverterClass converterClass)
        : FConverterClass(std::move(converterClass)) {}
    const TCustomXmlConverterClass& ConverterClass() const { return FConverterClass; }
    void SetConverterClass(TCustomXmlConverterClass value) { FConverterClass = std::move(value); }

private:
    TCustomXmlConverterClass FConverterClass;
};

// Field: total digits (recorded when above 0) and fraction digits (recorded when 0 or more); the fraction
// digits fix the decimals of a double unless a format annotation is present.
class XmlDecimalRestrictionAttribute : public TCustomAttribute {
public:
    XmlDecimalRestrictionAttribute(int totalDigits, int fractionDigits)
        : FTotalDigits(totalDigits), FFractionDigits(fractionDigits) {}
    int TotalDigits() const { return FTotalDigits; }
    int FractionDigits() const { return FFractionDigits; }

private:
    int FTotalDigits;
    int FFractionDigits;
};

// Field: integers and doubles are written through this printf-style pattern ("%.3d", "%8.2f").
class XmlFormatAttribute : public TCustomAttribute {
public:
    explicit XmlFormatAttribute(std::string format) : FFormat(std::move(format)) {}
    const std::string& Format() const { return FFormat; }

private:
    std::string FFormat;
};

// Field: integers and doubles are written through this picture of digits ("#0", "0.00"); XmlFormatAttribute
// wins when both are present.
class XmlFloatFormatAttribute : public TCustomAttribute {
public:
    explicit XmlFloatFormatAttribute(std::string format) : FFormat(std::move(format)) {}
    const std::string& Format() const { return FFormat; }

private:
    std::string FFormat;
};

} // namespace Zof::Xml
