// Converters between a member and its XML text. The mapping declares them for XmlConverterAttribute but no
// part of the library calls one.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include "Zof2.Xml.Rtti.h"

namespace Zof::Xml {

class IXmlTypeConverter {
public:
    virtual ~IXmlTypeConverter() = default;
    virtual std::string ToXml(const TXmlValue& value) = 0;
    virtual TXmlValue FromXml(const std::string& text) = 0;
};

class TCustomXmlConverter : public IXmlTypeConverter {};

// A class reference: makes a converter of the class.
using TCustomXmlConverterClass = std::function<std::shared_ptr<TCustomXmlConverter>()>;

} // namespace Zof::Xml
