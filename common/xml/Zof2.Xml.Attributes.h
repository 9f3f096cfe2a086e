// The annotations through which a mapped class states how its instances map to XML. They carry data only; the
// reading handlers and the serializer give them meaning. They are attached where the class is declared to the
// mapping's type information (Zof2.Xml.Rtti.h), on the class or on an instance field.
#pragma once
#include <cstdint>
#include <string>
#include "Zof2.Xml.Rtti.h"

namespace Zof::Xml {

enum class TNamespaceSerialization : std::uint8_t { IfNeeded, Always };
enum class TDiscriminatorLocation : std::uint8_t { ParentNode };
const char* DiscriminatorLocationName(TDiscriminatorLocation location);

// Class: the name of the document element.
class XmlRootAttribute : public TCustomAttribute {
public:
    explicit XmlRootAttribute(std::string name) : FName(std::move(name)) {}
    const std::string& Name() const { return FName; }

private:
    std::string FName;
};

// Field of a node class: takes any child element.
class XmlNodeAttribute : public TCustomAttribute {};

// Field: the text content of the object's element.
class XmlTextAttribute : public TCustomAttribute {};

// Field: a child element; an empty name is read from the element named after the field and is not written.
class XmlElementAttribute : public TCustomAttribute {
public:
    XmlElementAttribute() = default;
    explicit XmlElementAttribute(std::string name) : FName(std::move(name)) {}
    const std::string& Name() const { return FName; }

private:
    std::string FName;
};

// Field: an XML attribute; an empty name is read from the attribute named after the field and is not written.
class XmlAttributeAttribute : public TCustomAttribute {
public:
    XmlAttributeAttribute() = default;
    explicit XmlAttributeAttribute(std::string name) : FName(std::move(name)) {}
    const std::string& Name() const { return FName; }

private:
    std::string FName;
};

// Class or field: the namespace in which the element is matched and written.
class XmlNamespaceAttribute : public TCustomAttribute {
public:
    explicit XmlNamespaceAttribute(std::string namespaceUri) : FNamespaceUri(std::move(namespaceUri)) {}
    const std::string& NamespaceUri() const { return FNamespaceUri; }

private:
    std::string FNamespaceUri;
};

// Class: when the namespace declaration is written.
class XmlNamespaceSerializationAttribute : public TCustomAttribute {
public:
    explicit XmlNamespaceSerializationAttribute(TNamespaceSerialization serialization)
        : FSerialization(serialization) {}
    TNamespaceSerialization Serialization() const { return FSerialization; }

private:
    TNamespaceSerialization FSerialization;
};

// The base class of a polymorphic field: where the discriminator is found.
class XmlInheritanceAttribute : public TCustomAttribute {
public:
    explicit XmlInheritanceAttribute(TDiscriminatorLocation location) : FDiscriminatorLocation(location) {}
    TDiscriminatorLocation DiscriminatorLocation() const { return FDiscriminatorLocation; }

private:
    TDiscriminatorLocation FDiscriminatorLocation;
};

// A concrete class of a polymorphic field: the discriminator value that selects it.
class XmlDiscriminatorValueAttribute : public TCustomAttribute {
public:
    explicit XmlDiscriminatorValueAttribute(std::string value) : FDiscriminatorValue(std::move(value)) {}
    const std::string& DiscriminatorValue() const { return FDiscriminatorValue; }

private:
    std::string FDiscriminatorValue;
};

// Field or base class: the element, read earlier into the parent object, that holds the discriminator.
class XmlDiscriminatorAttribute : public TCustomAttribute {
public:
    explicit XmlDiscriminatorAttribute(std::string elementName) : FElementName(std::move(elementName)) {}
    const std::string& ElementName() const { return FElementName; }

private:
    std::string FElementName;
};

} // namespace Zof::Xml
