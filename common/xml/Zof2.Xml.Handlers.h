// Parser handlers that turn the events of the event parser into data: builders of mapped objects and of
// document-model trees, a re-writer, the canonicaliser (Canonical XML 1.0 without comments) and the filter
// that hands one element, found by its ID, to another handler.
#pragma once
#include <functional>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "Zof2.Xml.Parser.h"
#include "Zof2.Xml.Classes.h"
#include "Zof2.Xml.Rtti.h"

namespace Zof::Xml {

class TXmlWriter;
class TXmlStreamWriter;

// Field naming rules shared by the builders (and by whoever maps fields to XML names the same way).
namespace THandlerNames {
// The field's name without a leading "F", or the name of its first XmlElementAttribute when not empty;
// "#node" when an XmlNodeAttribute comes first.
std::string ElementNameOfField(const TXmlRttiField& field);
// The name of its XmlAttributeAttribute when not empty, else the field's name without a leading "F".
std::string AttributeNameOfField(const TXmlRttiField& field);
// The namespace of an XmlNamespaceAttribute on it, else empty.
std::string NamespaceOf(const TXmlRttiField& field);
std::string NamespaceOf(const TXmlRttiType& type);
// "namespace:local" (or the local name when no namespace applies): a prefix is looked up in the scopes; a
// name without one takes the given namespace, or the default namespace when that is empty.
std::string QualifiedKey(const std::string& name, const std::string& namespaceUri,
                         const TXmlNamespaceManager* namespaces);
// A text converted to a value of the kind (Part of the value conversions of TXmlDataUtils; DateTimeOffset is
// read as ISO 8601); a kind without a conversion keeps the text.
TXmlValue TextToValue(TXmlTypeKind kind, const std::string& text);
// Sets a simple member from text; an optional member other than text stays as it is for an empty text.
void SetMemberFromText(TObject& instance, const TXmlRttiField& field, const std::string& text);
// A simple value as text, as the discriminator compares it; empty for an optional member without a value.
std::string ValueToText(const TXmlValue& value, TXmlTypeKind kind);
} // namespace THandlerNames

// What a builder hands to its callback at the end of its element (or, for a simple value, with its text).
class TXmlBuilderResult {
public:
    TXmlBuilderResult(std::unique_ptr<TObject>& entity, TXmlValue value, bool managed)
        : FEntity(entity), FValue(std::move(value)), FManaged(managed) {}
    // The entity, for a class value type; null otherwise.
    TObject* Object() const { return FEntity.get(); }
    // The converted text, for a simple value type.
    const TXmlValue& Value() const { return FValue; }
    // The entity for the receiver to keep. A handler that is not managed only lends it: null. An entity the
    // receiver does not take is freed after the callback.
    std::unique_ptr<TObject> TakeObject() { return FManaged ? std::move(FEntity) : nullptr; }

private:
    std::unique_ptr<TObject>& FEntity;
    TXmlValue FValue;
    bool FManaged;
};
using TXmlValueCallback = std::function<void(TXmlBuilderResult&)>;

// Fills an object of a mapped class (or a simple value) from the element it is attached to: attributes and
// inner elements by field name, the element's text into its XmlTextAttribute field, and class-typed fields
// through child handlers (one per field, made when the handler is created).
class TGenericHandler : public TXmlHandler {
public:
    // EMultipleXmlTextException when the class has more than one XmlTextAttribute field.
    TGenericHandler(const TXmlMemberType& valueType, TXmlValueCallback callback, bool entityManaged);
    TGenericHandler(const TXmlRttiType& valueType, TXmlValueCallback callback, bool entityManaged)
        : TGenericHandler(TXmlMemberType::OfClass(valueType), std::move(callback), entityManaged) {}
    ~TGenericHandler() override;

    const TXmlMemberType& ValueType() const { return FValueType; }
    // The class currently filled (a derived class once a discriminator chose one); null for a simple value.
    const TXmlRttiType* ValueClass() const { return FValueClass; }
    TObject* CurrentEntity() const { return FCurrentEntity.get(); }

protected:
    virtual std::unique_ptr<TObject> CreateEntity();
    void SetValueClass(const TXmlRttiType* type);

private:
    void AddEvents();
    void AddChildHandlers();
    void SetFieldsFromAttributes(const TOnStartElementArgs& args);
    void SetFieldFromElement(const std::string& name, const std::string& text,
                             const TXmlNamespaceManager* ns);
    void Deliver(TXmlValue value);

    TXmlMemberType FValueType;
    const TXmlRttiType* FValueClass = nullptr;
    std::string FNamespaceUri;
    std::unique_ptr<TObject> FCurrentEntity;
    bool FEntityManaged;
    TXmlValueCallback FCallback;
    std::string FLastElementOpened;
};

// The child handler of a class-typed (or list) field: each element it receives becomes a new entity that is
// given to the parent object's field, or added to the parent's list. A field whose declared class carries
// XmlInheritanceAttribute takes the derived class that the discriminator, read earlier into the parent,
// names.
class TFieldHandler : public TGenericHandler {
public:
    using TParentEntity = std::function<TObject*()>;
    TFieldHandler(const TXmlRttiField& field, TParentEntity parentEntity, bool entityManaged);

protected:
    std::unique_ptr<TObject> CreateEntity() override;

private:
    std::unique_ptr<TObject> CreateDerivedEntity();
    std::string GetDiscriminatorValue(const TXmlRttiType& base) const;
    void AssignToParent(TXmlBuilderResult& result);

    std::string FFieldName;
    const TXmlRttiField* FField;
    bool FIsList;
    TParentEntity FParentEntity;
};

// The node class a TXNodeHandler builds: a document class (a new document per root element), TXElement
// (a standalone element per root element), or another class, which the handler refuses at the first element.
class TXmlNodeClass {
public:
    explicit TXmlNodeClass(std::string name) : FName(std::move(name)) {}
    template <class TDocument> static TXmlNodeClass Document(std::string name = "TXDocument") {
        TXmlNodeClass result(std::move(name));
        result.FNewDocument = []() -> std::unique_ptr<TXDocument> { return std::make_unique<TDocument>(); };
        return result;
    }
    static TXmlNodeClass Element() {
        TXmlNodeClass result("TXElement");
        result.FIsElement = true;
        return result;
    }
    const std::string& Name() const { return FName; }
    bool IsDocument() const { return static_cast<bool>(FNewDocument); }
    bool IsElement() const { return FIsElement; }
    std::unique_ptr<TXDocument> NewDocument() const { return FNewDocument(); }

private:
    std::string FName;
    std::function<std::unique_ptr<TXDocument>()> FNewDocument;
    bool FIsElement = false;
};

// What a node builder hands to its callback: the document (document classes) or the standalone element.
class TXNodeBuilderResult {
public:
    TXNodeBuilderResult(std::unique_ptr<TXNode>& node, bool managed) : FNode(node), FManaged(managed) {}
    TXNode* Node() const { return FNode.get(); }
    // The node for the receiver to keep (a standalone element owns its document); null from a handler that is
    // not managed. A node the receiver does not take is freed after the callback.
    std::unique_ptr<TXNode> TakeNode() { return FManaged ? std::move(FNode) : nullptr; }

private:
    std::unique_ptr<TXNode>& FNode;
    bool FManaged;
};
using TXNodeCallback = std::function<void(TXNodeBuilderResult&)>;

// Builds a document-model tree from the element it is attached to (or from the document's root when added to
// the parser): elements, attributes, text and comments; processing instructions are dropped, and so is
// content outside the root element. An element written as a start and an end tag with nothing between
// receives an empty text node, so that it is written again as such.
class TXNodeHandler : public TXmlHandler {
public:
    TXNodeHandler(TXmlNodeClass nodeClass, TXNodeCallback callback, bool entityManaged);
    ~TXNodeHandler() override;

private:
    void StartElement(const TOnStartElementArgs& args);
    void EndElement(const TOnEndElementArgs& args);
    void Deliver();

    TXNode* FCurrentNode = nullptr;
    TXDocument* FDocument = nullptr;
    bool FEntityManaged;
    TXmlNodeClass FNodeClass;
    TXNodeCallback FCallback;
    std::unique_ptr<TXNode> FTree; // the document or standalone element under construction
    std::string FLastElementOpened;
    int FPathLevel = 0;
    std::string FVersion, FEncoding, FStandalone;
};

// The child handler of a field that holds document-model elements: each element becomes a standalone element
// given to the field, added to its list, or, for an XmlTextAttribute field, written into it as XML text.
class TXNodeFieldHandler : public TXNodeHandler {
public:
    TXNodeFieldHandler(const TXmlRttiField& field, TFieldHandler::TParentEntity parentEntity,
                       bool entityManaged);

private:
    void AssignNodeToParent(TXNodeBuilderResult& result);

    std::string FFieldName;
    bool FIsList;
    TFieldHandler::TParentEntity FParentEntity;
};

// Writes the events it receives back out as XML, optionally without comments, with trimmed text, on one line
// or indented. Text is escaped ("&", "<", ">") in every mode. The output is complete once the handler is
// destroyed.
class TXmlWriterHandler : public TXmlHandler {
public:
    enum class TIndentType : std::uint8_t { None, Linearize, PrettyPrint };
    struct TOptions {
        bool IgnoreComments = false;
        // Removes leading and trailing characters up to U+0020.
        bool TrimTextNodes = false;
        TIndentType IndentType = TIndentType::None;
    };
    TXmlWriterHandler(std::ostream& output, const TOptions& options);
    ~TXmlWriterHandler() override;

private:
    void Characters(const TOnCharactersArgs& args);
    std::unique_ptr<TXmlWriter> FXmlWriter;
    TOptions FOptions;
    std::string FLastElementOpened;
};

// Writes the element it is attached to (the document's root and the instructions around it when it is added
// to the parser), with everything inside it, as Canonical XML 1.0 without comments: UTF-8, no declaration or
// document type, start and end tag pairs, namespace declarations where they first take effect, attributes in
// canonical order, references expanded and CDATA as escaped text. Every white space inside the element
// reaches the output, so the parser must deliver it (TWhiteSpaceHandling::Preserve). An apex below the root
// carries every namespace in scope and, for a document subset, the xml:* attributes of its ancestors (given
// by the ID filter). The bytes are complete in the stream once the handler is destroyed.
class TXmlC14NHandler : public TXmlHandler {
public:
    explicit TXmlC14NHandler(std::ostream& output);
    ~TXmlC14NHandler() override;
    // Sets a parser up for the canonical form, before it parses: every white space delivered, and line breaks
    // read as line feeds (a carriage return stays only where a character reference wrote it).
    static void PrepareParser(TXmlParser& parser);
    // The xml:* attributes in force on the apex's parent (nearest value of each name); used only for the
    // apex.
    void SetInheritedXmlAttributes(std::vector<TAttribute> attributes) {
        FInheritedXmlAttributes = std::move(attributes);
    }

private:
    void AddEvents();
    void StartElement(const TOnStartElementArgs& args);
    void EndElement(const TOnEndElementArgs& args);
    void Characters(const TOnCharactersArgs& args);
    void ProcessingInstruction(const TOnProcessingInstructionArgs& args);

    std::unique_ptr<TXmlStreamWriter> FOutput;
    int FStartPathLevel = -1; // the apex's depth, -1 before it starts
    bool FApexDone = false;
    std::vector<std::map<std::string, std::string>> FRendered; // namespaces in force per open element
    std::vector<TAttribute> FInheritedXmlAttributes;
};

// Watches the document for the first element whose "id" or "xml:id" attribute (any letter case of the name)
// holds the ID, and hands that element with everything inside it to the child handler it owns, then asks the
// parser to stop. Later elements are not delivered. A missing ID is not an error.
class TXmlIDHandler : public TXmlHandler {
public:
    TXmlIDHandler(std::string id, std::unique_ptr<TXmlHandler> childHandler);
    ~TXmlIDHandler() override;
    TXmlHandler& ChildHandler() const { return *FChildHandler; }

private:
    bool HasMatchingId(const TOnStartElementArgs& args) const;
    std::unique_ptr<TXmlHandler> FChildHandler;
    std::string FId;
    int FIdPathLevel = 0;
    bool FDelivered = false;
    std::vector<std::vector<TAttribute>> FXmlAttributes; // the xml:* attributes of each open element
};

} // namespace Zof::Xml
