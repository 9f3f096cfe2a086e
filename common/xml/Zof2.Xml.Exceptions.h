// The exceptions of the XML mapping: serializer, typed reading and the facade.
#pragma once
#include <string>
#include "Platform.Rtl.Exceptions.h"

namespace Zof::Xml {

// A class with more than one XmlText field: no element can take two texts as its content. A misuse of the
// mapping, so an invalid operation like the platform's own.
class EMultipleXmlTextException : public Platform::Rtl::EInvalidOperation {
public:
    // "Cannot handle object of type '%s' because it has multiple XmlText attributes." with the type's name.
    explicit EMultipleXmlTextException(const std::string& typeName)
        : EInvalidOperation("Cannot handle object of type '" + typeName +
                            "' because it has multiple XmlText attributes.") {}
    const char* ClassName() const noexcept override { return "EMultipleXmlTextException"; }
};

} // namespace Zof::Xml

namespace Zof::Xml {

// "XmlRootAttribute not found in class %s", "Cannot deserialize into type %s".
ZUV_DECLARE_EXCEPTION(EXmlDeserializerError, Platform::Rtl::Exception)

} // namespace Zof::Xml
