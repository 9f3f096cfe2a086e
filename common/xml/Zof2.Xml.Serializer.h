// Writes mapped objects and document-model nodes as XML text through the XML writer: members become
// attributes, child elements or text content as their annotations say, in namespaces scoped per element.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <type_traits>
#include <memory>
#include <string>
#include <vector>
#include "Zof2.Xml.Attributes.h"
#include "Zof2.Xml.Rtti.h"

namespace Zof::Xml {

class TXmlWriter;
class TXNode;
class TXmlNamespaceManager;

// Prefixes the caller wants for namespace names (one prefix per namespace name).
class TXmlSerializerNamespaces {
public:
    // EListError "Duplicates not allowed" when the namespace name is already present.
    void Add(const std::string& prefix, const std::string& namespaceUri);
    bool ContainsNamespace(const std::string& namespaceUri) const;
    // EListError "Item not found" when absent.
    const std::string& GetPrefix(const std::string& namespaceUri) const;

private:
    std::map<std::string, std::string> FPrefixes;
};

class TTimeZoneInfo {
public:
    int TotalMinutesOffset = 0;
};

class TDateTimeSerializationOptions {
public:
    bool InputIsUTC = false;
    bool IgnoreMilliseconds = false;
    TTimeZoneInfo& TimeZoneInfo() { return FTimeZoneInfo; }
    const TTimeZoneInfo& TimeZoneInfo() const { return FTimeZoneInfo; }

private:
    TTimeZoneInfo FTimeZoneInfo;
};

class TSerializationOptions {
public:
    TDateTimeSerializationOptions& DateTime() { return FDateTime; }
    const TDateTimeSerializationOptions& DateTime() const { return FDateTime; }

private:
    TDateTimeSerializationOptions FDateTime;
};

struct TConstrainingFacets {
    std::optional<int> Length, MinLength, MaxLength, TotalDigits, FractionDigits;
};

// A member's value on its way to text, with what its annotations add.
struct TTokenValue {
    TXmlValue Value;
    TXmlTypeKind Kind = TXmlTypeKind::String;
    TConstrainingFacets Facets;
    std::optional<std::string> XmlFormat;
    std::optional<std::string> XmlFloatFormat;
};

class TXmlSerializer {
public:
    TXmlSerializer();
    ~TXmlSerializer();
    TXmlSerializer(const TXmlSerializer&) = delete;
    TXmlSerializer& operator=(const TXmlSerializer&) = delete;

    // The document element is rootElementName, else the XmlRootAttribute name of the declared class (the
    // instance's own class when none is given), else "root"; its namespace is the declared class's. The
    // members are those of the instance's own class. An absent object writes an empty element.
    std::string Write(const TObject* value, bool xmlDeclaration, const std::string& rootElementName,
                      const TXmlRttiType* declaredType = nullptr);
    std::string Write(const TObject* value, const std::string& rootElementName, bool xmlDeclaration) {
        return Write(value, xmlDeclaration, rootElementName);
    }
    template <class T>
    requires std::is_base_of_v<TObject, T> std::string Write(const T& object, bool xmlDeclaration = false,
                                                             const std::string& rootElementName = {}) {
        return Write(&object, xmlDeclaration, rootElementName, &TXmlRtti::GetType<T>());
    }
    // A value that is not an object writes no element: ending the document fails with the writer's
    // state-transition error.
    std::string Write(const TXmlValue& value, bool xmlDeclaration, const std::string& rootElementName);
    // A document writes its declaration (when first) and its document element; an element itself. Any other
    // node kind: EXmlSerializerException.
    std::string Write(const TXNode* node);

    // Valid until the next Write ends; the prefixes apply to that Write only.
    TXmlSerializerNamespaces& Namespaces() { return *FNamespaces; }
    TSerializationOptions& Options() { return FOptions; }

    // The text of a value (empty for values that have no text form).
    std::optional<std::string> ValueToText(const TTokenValue& value) const;

private:
    // One open element: the namespace its unqualified content takes and that namespace's prefix, and the
    // prefixes declared on the element itself.
    struct TFrame {
        std::string Namespace;
        std::string Prefix;
        std::vector<std::string> Declared;
    };
    std::string Run(const std::function<void(TXmlWriter&)>& body);
    void ResetPerWrite();

    std::string Qualify(const std::string& name, const std::string& namespaceUri);
    void StartElement(TXmlWriter& writer, const std::string& name, const std::string& namespaceUri);
    void EndElement(TXmlWriter& writer, bool indent);
    void DeclareNamespace(TXmlWriter& writer, const std::string& namespaceUri, TNamespaceSerialization mode);
    void WriteObjectMembers(TXmlWriter& writer, const TObject& object);
    void WriteSimple(TXmlWriter& writer, const TTokenValue& value, const std::string& name,
                     const std::string& namespaceUri);
    void WriteObjectElement(TXmlWriter& writer, const TObject* object, const std::string& name,
                            const std::string& namespaceUri, const TXmlRttiType* declaredType);
    void WriteNodeElement(TXmlWriter& writer, const TXNode* node, const std::string& name,
                          const std::string& namespaceUri);
    void WriteNodeWithin(TXmlWriter& writer, const TXNode* node);

    std::unique_ptr<TXmlNamespaceManager> FNamespaceManager;
    std::unique_ptr<TXmlSerializerNamespaces> FNamespaces;
    std::vector<TFrame> FCurrentNamespace;
    TSerializationOptions FOptions;
};

} // namespace Zof::Xml
