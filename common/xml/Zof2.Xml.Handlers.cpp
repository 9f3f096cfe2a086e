// The builders of mapped objects and of document-model trees, the re-writer, the canonicaliser and the ID
// filter.
#include "Zof2.Xml.Handlers.h"
#include <algorithm>
#include <set>
#include "Platform.Rtl.Text.h"
#include "Zof2.Xml.Attributes.h"
#include "Zof2.Xml.Classes.h"
#include "Zof2.Xml.Exceptions.h"
#include "Zof2.Xml.Utils.h"
#include "Zof2.Xml.Writer.h"

namespace Zof::Xml {

namespace {

// Turns parser events into mapped objects, document trees or rewritten XML text. An object handler
// creates its entity when its element starts, fills simple fields from attributes and text, and
// passes the entity to a callback at the end; class, list and node fields get child handlers that
// deliver into the parent's current entity. The tree builder follows the nesting by a depth
// counter and hands over the finished tree. The re-writer and the canonicaliser write events out
// as they come, and the ID filter forwards the events of one matching element to another handler.
std::string WithoutLeadingF(const std::string& name) {
    return !name.empty() && name[0] == 'F' ? name.substr(1) : name;
}

// Simple kinds are filled straight from text; objects, lists and nodes need a handler of their
// own.
bool IsSimpleKind(TXmlTypeKind kind) {
    return kind != TXmlTypeKind::Object && kind != TXmlTypeKind::List && kind != TXmlTypeKind::Node;
}

// Returns nullptr when the class has no text field, in which case the text directly inside its
// element is ignored.
const TXmlRttiField* FirstTextField(const TXmlRttiType& type) {
    for (const TXmlRttiField* field : type.GetFields())
        if (field->HasAttribute<XmlTextAttribute>())
            return field;
    return nullptr;
}

} // namespace

// ---- naming rules and conversions
// ---------------------------------------------------------------------------------

namespace THandlerNames {

// The first XmlElement or XmlNode attribute in the field's list decides. Without either, or with
// an empty element name, the field name is used less its leading F: FStreet maps to "Street".
std::string ElementNameOfField(const TXmlRttiField& field) {
    for (const auto& attribute : field.Attributes()) {
        if (auto* element = dynamic_cast<const XmlElementAttribute*>(attribute.get()))
            return element->Name().empty() ? WithoutLeadingF(field.Name()) : element->Name();
        // "#" cannot occur in an XML name, so this marker never equals the name of a real element.
        if (dynamic_cast<const XmlNodeAttribute*>(attribute.get()))
            return "#node";
    }
    return WithoutLeadingF(field.Name());
}

// Works for a field without XmlAttribute too and then falls back to the field name, so such a
// field can also be filled from an XML attribute.
std::string AttributeNameOfField(const TXmlRttiField& field) {
    if (auto* attribute = field.GetAttribute<XmlAttributeAttribute>();
        attribute && !attribute->Name().empty())
        return attribute->Name();
    return WithoutLeadingF(field.Name());
}

// An empty result means that the field declares no namespace; the matching code then uses the one
// of its class.
std::string NamespaceOf(const TXmlRttiField& field) {
    auto* ns = field.GetAttribute<XmlNamespaceAttribute>();
    return ns ? ns->NamespaceUri() : std::string();
}

std::string NamespaceOf(const TXmlRttiType& type) {
    auto* ns = type.GetAttribute<XmlNamespaceAttribute>();
    return ns ? ns->NamespaceUri() : std::string();
}

// Builds the key by which document names and field names are compared, so both sides must be built
// with the same namespace manager. With prefix a bound to urn:x, "a:Item" gives "urn:x:Item". A
// prefix overrides namespaceUri; a name without prefix and namespace takes the default namespace.
// An unbound prefix leaves the bare local name.
std::string QualifiedKey(const std::string& name, const std::string& namespaceUri,
                         const TXmlNamespaceManager* namespaces) {
    std::string ns = namespaceUri, local = name;
    auto colon = name.find(':');
    if (colon != std::string::npos) {
        local = name.substr(colon + 1);
        ns = namespaces ? namespaces->LookupNamespace(name.substr(0, colon)).value_or("") : std::string();
    } else if (ns.empty() && namespaces) {
        ns = namespaces->LookupNamespace("").value_or("");
    }
    return ns.empty() ? local : ns + ":" + local;
}

TXmlValue TextToValue(TXmlTypeKind kind, const std::string& text) {
    switch (kind) {
    case TXmlTypeKind::Integer:
        return TXmlDataUtils::StrToInt(text);
    case TXmlTypeKind::Int64:
        return TXmlDataUtils::StrToInt64(text);
    case TXmlTypeKind::Double:
        return TXmlDataUtils::StrToFloat(text);
    case TXmlTypeKind::Boolean:
        return TXmlDataUtils::StrToBoolean(text);
    case TXmlTypeKind::Date:
        return TXmlDataUtils::StrToDate(text);
    case TXmlTypeKind::DateTime:
        return TXmlDataUtils::StrToDateTime(text);
    case TXmlTypeKind::Time:
        return TXmlDataUtils::StrToTime(text);
    case TXmlTypeKind::Bytes:
        return TXmlDataUtils::StrToBytes(text);
    case TXmlTypeKind::DateTimeOffset:
        return DateTimeOffset::Parse(text);
    default:
        return text;
    }
}

// The common path for text from attributes, elements and XmlText content: the member's kind
// selects the conversion.
void SetMemberFromText(TObject& instance, const TXmlRttiField& field, const std::string& text) {
    const TXmlMemberType& type = field.Type();
    if (!IsSimpleKind(type.Kind)) {
        field.Access().SetValue(instance, text); // refused by the member with a clear error
        return;
    }
    // Empty text leaves a nullable member as it was instead of being converted. For a string,
    // empty text is a value of its own and is assigned.
    if (type.IsNullable && text.empty() && type.Kind != TXmlTypeKind::String)
        return;
    field.Access().SetValue(instance, TextToValue(type.Kind, text));
}

// The kind is needed beside the value because dates, times and date-times share the type
// TDateTime, and the variant alone cannot tell which format to write.
std::string ValueToText(const TXmlValue& value, TXmlTypeKind kind) {
    struct TVisitor {
        TXmlTypeKind Kind;
        // A value that was never set becomes empty text.
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(const std::string& v) const { return v; }
        std::string operator()(int v) const { return TXmlDataUtils::IntToStr(v); }
        std::string operator()(std::int64_t v) const { return TXmlDataUtils::Int64ToStr(v); }
        std::string operator()(double v) const { return TXmlDataUtils::FloatToStr(v); }
        std::string operator()(bool v) const { return TXmlDataUtils::BooleanToStr(v); }
        std::string operator()(TDateTime v) const {
            if (Kind == TXmlTypeKind::Date)
                return TXmlDataUtils::DateToStr(v);
            if (Kind == TXmlTypeKind::Time)
                return TXmlDataUtils::TimeToStr(v);
            return TXmlDataUtils::DateTimeToStr(v);
        }
        std::string operator()(const TBytes& v) const { return std::string(v.begin(), v.end()); }
        std::string operator()(const DateTimeOffset& v) const { return v.ToString(); }
    };
    return std::visit(TVisitor{kind}, value);
}

} // namespace THandlerNames

using namespace THandlerNames;

// ---- TGenericHandler
// ----------------------------------------------------------------------------------------------

TGenericHandler::TGenericHandler(const TXmlMemberType& valueType, TXmlValueCallback callback,
                                 bool entityManaged)
    : FValueType(valueType), FEntityManaged(entityManaged), FCallback(std::move(callback)) {
    // Class and namespace must be known before AddChildHandlers, which reads both. A simple value
    // type leaves FValueClass null, and that switches the events to delivering converted text.
    if (FValueType.IsClass()) {
        FValueClass = &FValueType.Class();
        FNamespaceUri = NamespaceOf(*FValueClass);
    }
    AddEvents();
    AddChildHandlers();
}

TGenericHandler::~TGenericHandler() = default;

// Redirects field matching to another class, such as the derived class chosen for an element.
// FValueType keeps the declared class, so the next element starts its choice from that class
// again.
void TGenericHandler::SetValueClass(const TXmlRttiType* type) {
    FValueClass = type;
    FNamespaceUri = type ? NamespaceOf(*type) : std::string();
}

// Virtual, and called when an element starts rather than during construction, so an override in a
// derived handler takes effect.
std::unique_ptr<TObject> TGenericHandler::CreateEntity() {
    return FValueClass->CreateInstance();
}

void TGenericHandler::AddEvents() {
    Events().OnStartThisElement.Subscribe([this](TOnStartElementArgs& args) {
        if (FValueClass) {
            // The entity must exist before the attributes are applied. CreateEntity may also
            // change FValueClass, and the attributes are then matched against the new class.
            FCurrentEntity = CreateEntity();
            SetFieldsFromAttributes(args);
        }
        // Remembers an element that has had no content so far. This separates the two empty forms:
        // <Name></Name> sets the field to empty text when it ends, while <Name/> clears the mark
        // and leaves the field alone.
        FLastElementOpened = args.IsEmptyElement ? std::string() : args.Name;
    });
    Events().OnStartOtherElement.Subscribe([this](TOnStartElementArgs& args) {
        FLastElementOpened = args.IsEmptyElement ? std::string() : args.Name;
    });
    Events().OnThisCharacters.Subscribe([this](TOnCharactersArgs& args) {
        const TXmlRttiField* textField = FValueClass ? FirstTextField(*FValueClass) : nullptr;
        if (textField) {
            // A class takes the text into its XmlText field. A simple type has no entity and
            // delivers the converted value at once, so <Item>5</Item> in an integer list delivers
            // 5 from this event.
            if (FCurrentEntity)
                SetMemberFromText(*FCurrentEntity, *textField, args.Value);
        } else if (!FValueClass) {
            Deliver(TextToValue(FValueType.Kind, args.Value));
        }
    });
    Events().OnOtherCharacters.Subscribe([this](TOnCharactersArgs& args) {
        SetFieldFromElement(args.Name, args.Value, args.Context ? &args.Context->NamespaceManager : nullptr);
        // The element has had text, so its end must not overwrite the field with an empty string.
        FLastElementOpened.clear();
    });
    Events().OnEndOtherElement.Subscribe([this](TOnEndElementArgs& args) {
        // The mark still holds this name only when nothing came between start and end.
        if (!FLastElementOpened.empty() && args.Name == FLastElementOpened)
            SetFieldFromElement(args.Name, std::string(),
                                args.Context ? &args.Context->NamespaceManager : nullptr);
        FLastElementOpened.clear();
    });
    Events().OnEndThisElement.Subscribe([this](TOnEndElementArgs&) {
        FLastElementOpened.clear();
        // Simple values were already delivered with their text; delivering here as well would add
        // an extra entry to a list.
        if (FValueClass)
            Deliver(TXmlValue());
    });
}

// GCC 12 at -O1 takes the moved-from variant temporary for uninitialised storage of its vector alternative.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
void TGenericHandler::Deliver(TXmlValue value) {
    // The entity leaves the member before the callback runs, so the handler holds no old entity
    // when the next element starts, even if the callback throws.
    std::unique_ptr<TObject> entity = std::move(FCurrentEntity);
    TXmlBuilderResult result(entity, std::move(value), FEntityManaged);
    if (FCallback)
        FCallback(result);
    // Whatever the receiver did not take is freed here, also when the callback fails.
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Creating a TFieldHandler runs this method again for the field's class, so the handlers for
// nested classes are built during construction and not while parsing.
void TGenericHandler::AddChildHandlers() {
    if (!FValueClass)
        return;
    int textFields = 0;
    // The check runs before any child is created, so a wrongly mapped class is refused on
    // construction and not in the middle of a document.
    for (const TXmlRttiField* field : FValueClass->GetFields())
        if (field->HasAttribute<XmlTextAttribute>() && ++textFields > 1)
            throw EMultipleXmlTextException(FValueClass->QualifiedName());
    // Asks for the entity at each delivery instead of storing a pointer, because every element of
    // this handler gets a new entity.
    auto parent = [this]() -> TObject* { return FCurrentEntity.get(); };
    // A field that hides one of the same element in a base class takes the element; the hidden one gets
    // nothing.
    std::set<std::string> registered;
    for (const TXmlRttiField* field : FValueClass->GetFields()) {
        const TXmlMemberType& type = field->Type();
        bool nodeField =
            type.Kind == TXmlTypeKind::Node || (type.IsList() && type.ItemKind == TXmlTypeKind::Node);
        // Simple fields get no child handler; their text arrives through OnOtherCharacters and is
        // assigned by SetFieldFromElement.
        if (!nodeField && !type.IsClass() && !type.IsList())
            continue;
        std::string ns = NamespaceOf(*field);
        // A field without a namespace of its own belongs to the namespace of its class.
        if (ns.empty())
            ns = FNamespaceUri;
        std::string name = ElementNameOfField(*field);
        // insert reports false when the key is taken, so the first field in GetFields order wins.
        // Fields named "#node" have no fixed element name and are not compared with each other.
        if (name != "#node" && !registered.insert(ns + ":" + name).second)
            continue;
        std::unique_ptr<TXmlHandler> child;
        if (nodeField)
            child = std::make_unique<TXNodeFieldHandler>(*field, parent, true);
        else
            child = std::make_unique<TFieldHandler>(*field, parent, true);
        AddChildHandler(ns, name, std::move(child));
    }
}

// Each attribute goes to the first field that matches it. Attributes without a matching field are
// ignored.
void TGenericHandler::SetFieldsFromAttributes(const TOnStartElementArgs& args) {
    if (!args.Attributes || !FCurrentEntity)
        return;
    const TXmlNamespaceManager* namespaces = args.Context ? &args.Context->NamespaceManager : nullptr;
    auto fields = FValueClass->GetFields();
    for (const auto& attribute : *args.Attributes) {
        std::string key = QualifiedKey(attribute.Name, "", namespaces);
        // With class namespace urn:x and the element <a:Doc Id="5">, the field's key is "urn:x:Id"
        // but the attribute's is "Id" when there is no default namespace. The plain name
        // comparison makes them match.
        bool unprefixed = attribute.Name.find(':') == std::string::npos;
        for (const TXmlRttiField* field : fields) {
            std::string ns = NamespaceOf(*field);
            if (ns.empty())
                ns = FNamespaceUri;
            std::string name = AttributeNameOfField(*field);
            // An attribute without prefix is in no namespace, whatever prefix the element has: it also
            // matches the field by its plain name.
            if (QualifiedKey(name, ns, namespaces) != key && !(unprefixed && name == attribute.Name))
                continue;
            // A matching field of class, list or node kind takes no value from an attribute, yet
            // it still ends the search for this attribute.
            if (IsSimpleKind(field->Type().Kind))
                SetMemberFromText(*FCurrentEntity, *field, attribute.Value);
            break;
        }
    }
}

// Does nothing without a current entity or when no field matches, so unknown elements are skipped.
// The first match ends the search even if its kind is not simple, because such fields are filled
// by their child handlers.
void TGenericHandler::SetFieldFromElement(const std::string& name, const std::string& text,
                                          const TXmlNamespaceManager* namespaces) {
    if (!FCurrentEntity)
        return;
    std::string key = QualifiedKey(name, "", namespaces);
    for (const TXmlRttiField* field : FValueClass->GetFields()) {
        std::string ns = NamespaceOf(*field);
        if (ns.empty())
            ns = FNamespaceUri;
        if (QualifiedKey(ElementNameOfField(*field), ns, namespaces) != key)
            continue;
        if (IsSimpleKind(field->Type().Kind))
            SetMemberFromText(*FCurrentEntity, *field, text);
        return;
    }
}

// ---- TFieldHandler
// ------------------------------------------------------------------------------------------------

namespace {

// For a list field the handler builds one item at a time, so its value type is the item type. The
// class index goes along so that items of object kind can still find their class.
TXmlMemberType FieldValueType(const TXmlRttiField& field) {
    const TXmlMemberType& type = field.Type();
    if (!type.IsList())
        return type;
    TXmlMemberType item = TXmlMemberType::Simple(type.ItemKind);
    item.ClassIndex = type.ClassIndex;
    return item;
}

} // namespace

TFieldHandler::TFieldHandler(const TXmlRttiField& field, TParentEntity parentEntity, bool entityManaged)
    : TGenericHandler(
          FieldValueType(field), [this](TXmlBuilderResult& result) { AssignToParent(result); },
          entityManaged),
      FFieldName(field.Name()), FField(&field), FIsList(field.Type().IsList()),
      FParentEntity(std::move(parentEntity)) {}

// Classes without XmlInheritance are created as declared. With it, the discriminator must be
// located in the parent node; another location raises ENotImplemented when the element starts.
std::unique_ptr<TObject> TFieldHandler::CreateEntity() {
    const TXmlRttiType& declared = ValueType().Class();
    if (auto* inheritance = declared.GetAttribute<XmlInheritanceAttribute>()) {
        if (inheritance->DiscriminatorLocation() != TDiscriminatorLocation::ParentNode)
            throw Platform::Rtl::ENotImplemented(
                std::string("Discriminator location ") +
                DiscriminatorLocationName(inheritance->DiscriminatorLocation()) + " is not supported");
        return CreateDerivedEntity();
    }
    return TGenericHandler::CreateEntity();
}

// Looks through the registered types for a descendant of the declared class marked with the
// discriminator value; the first match in registry order wins. If the parent's field holds
// "Circle", the class marked "Circle" is created.
std::unique_ptr<TObject> TFieldHandler::CreateDerivedEntity() {
    const TXmlRttiType& base = ValueType().Class();
    std::string value = GetDiscriminatorValue(base);
    for (const TXmlRttiType* type : TXmlRtti::Types()) {
        if (!type->InheritsFrom(base))
            continue;
        auto* mark = type->GetAttribute<XmlDiscriminatorValueAttribute>();
        if (!mark || mark->DiscriminatorValue() != value)
            continue;
        // Must happen before the attributes are read, so that they and the following child texts
        // are matched against the derived class's own fields.
        SetValueClass(type);
        return type->CreateInstance();
    }
    // Also reached with an empty value when the parent has no usable discriminator field and no
    // class is marked with an empty value.
    throw EXmlParserHandlerException("Derived class not found\r\nBase class: " + base.QualifiedName() +
                                     "\r\nDiscriminator Value: " + value);
}

// Reads the value from the parent entity and not from the document, so the discriminator must
// already have been parsed: its element has to come before the element that depends on it.
std::string TFieldHandler::GetDiscriminatorValue(const TXmlRttiType& base) const {
    auto* discriminator = FField->GetAttribute<XmlDiscriminatorAttribute>();
    // An XmlDiscriminator on the field takes precedence over the one on the base class.
    if (!discriminator)
        discriminator = base.GetAttribute<XmlDiscriminatorAttribute>();
    if (!discriminator)
        throw EXmlParserHandlerException("XmlDiscriminatorAttribute not found");
    TObject* parent = FParentEntity ? FParentEntity() : nullptr;
    if (!parent)
        return {};
    for (const TXmlRttiField* field : TXmlRtti::TypeOf(*parent).GetFields()) {
        if (ElementNameOfField(*field) != discriminator->ElementName())
            continue;
        if (!IsSimpleKind(field->Type().Kind))
            return {};
        // Converted back to text because the classes are marked with text; an integer field
        // holding 3 matches the mark "3".
        return ValueToText(field->Access().GetValue(*parent), field->Type().Kind);
    }
    return {};
}

// Runs as the callback of Deliver. On an early return the object stays in the result, and Deliver
// frees it.
void TFieldHandler::AssignToParent(TXmlBuilderResult& result) {
    TObject* parent = FParentEntity ? FParentEntity() : nullptr;
    if (!parent)
        return;
    // Looks the field up by name in the parent's actual class, which can be a descendant of the
    // class this handler was built for.
    const TXmlRttiField* field = TXmlRtti::TypeOf(*parent).GetField(FFieldName);
    if (!field)
        return;
    if (FIsList) {
        if (field->Type().ItemKind == TXmlTypeKind::Object) {
            // A null entity is not added, so the list gets no empty entry.
            if (auto entity = result.TakeObject())
                field->Access().AddObject(*parent, std::move(entity));
        } else {
            field->Access().AddValue(*parent, result.Value());
        }
    } else if (field->Type().IsClass()) {
        if (auto entity = result.TakeObject())
            field->Access().SetObject(*parent, std::move(entity));
    } else {
        field->Access().SetValue(*parent, result.Value());
    }
}

// ---- TXNodeHandler
// ------------------------------------------------------------------------------------------------

TXNodeHandler::TXNodeHandler(TXmlNodeClass nodeClass, TXNodeCallback callback, bool entityManaged)
    : FEntityManaged(entityManaged), FNodeClass(std::move(nodeClass)), FCallback(std::move(callback)) {
    Events().OnXMLDeclaration.Subscribe([this](TOnXmlDeclarationArgs& args) {
        // The declaration comes before the root element, when no document exists yet, so its parts
        // are kept until StartElement can create the node.
        FVersion = args.Version.value_or("");
        FEncoding = args.Encoding.value_or("");
        FStandalone = args.Standalone.value_or("");
    });
    // One function serves this element and its descendants, because the depth counter and not the
    // event tells them apart.
    auto start = [this](TOnStartElementArgs& args) { StartElement(args); };
    Events().OnStartThisElement.Subscribe(start);
    Events().OnStartOtherElement.Subscribe(start);
    auto end = [this](TOnEndElementArgs& args) { EndElement(args); };
    Events().OnEndThisElement.Subscribe(end);
    Events().OnEndOtherElement.Subscribe(end);
    // Content outside the root element has no node to go to and is dropped.
    auto characters = [this](TOnCharactersArgs& args) {
        if (FPathLevel > 0 && FCurrentNode)
            FCurrentNode->AppendChild(FDocument->CreateTextNode(args.Value));
        FLastElementOpened.clear();
    };
    Events().OnThisCharacters.Subscribe(characters);
    Events().OnOtherCharacters.Subscribe(characters);
    auto comment = [this](TOnCommentArgs& args) {
        if (FPathLevel > 0 && FCurrentNode)
            FCurrentNode->AppendChild(FDocument->CreateComment(args.Text));
        FLastElementOpened.clear();
    };
    Events().OnThisComment.Subscribe(comment);
    Events().OnOtherComment.Subscribe(comment);
    // Processing instructions are not put into the tree. They count as content, though, so an
    // element that holds only one gets no empty text node at its end.
    auto instruction = [this](TOnProcessingInstructionArgs&) { FLastElementOpened.clear(); };
    Events().OnThisProcessingInstruction.Subscribe(instruction);
    Events().OnOtherProcessingInstruction.Subscribe(instruction);
}

TXNodeHandler::~TXNodeHandler() = default;

void TXNodeHandler::StartElement(const TOnStartElementArgs& args) {
    TXElement* element = nullptr;
    if (FPathLevel > 0) {
        TXNode* first = FCurrentNode->FirstChild();
        // An empty text node in front would be left over once the element has child elements, so
        // it is removed before the first of them is appended.
        if (first && first->IsText() && first->GetValue().value_or("").empty())
            FCurrentNode->RemoveChild(first);
        element = FDocument->CreateElement(args.Name);
        FCurrentNode->AppendChild(element);
    } else if (FNodeClass.IsDocument()) {
        std::unique_ptr<TXDocument> document = FNodeClass.NewDocument();
        // FTree owns the tree; FDocument and FCurrentNode only point into it and are valid until
        // Deliver.
        FDocument = document.get();
        FTree = std::move(document);
        element = FDocument->CreateElement(args.Name);
        FDocument->AppendChild(element);
    } else if (FNodeClass.IsElement()) {
        std::unique_ptr<TXElement> standalone = NewStandaloneElement(args.Name);
        element = standalone.get();
        // An element built on its own still has an owner document, which creates the nodes below
        // it.
        FDocument = element->OwnerDocument();
        FTree = std::move(standalone);
    } else {
        throw Classes::EInvalidOperationException("Node type '" + FNodeClass.Name() +
                                                  "' cannot created by handler");
    }
    // Applies to the outermost element only. Under a document the root has already been appended,
    // so the declaration has to be inserted before it.
    if (FPathLevel == 0 && (!FVersion.empty() || !FEncoding.empty() || !FStandalone.empty())) {
        TXDeclaration* declaration = FDocument->CreateXmlDeclaration(FVersion, FEncoding, FStandalone);
        if (FDocument->HasChildNodes())
            FDocument->InsertBefore(declaration, FDocument->FirstChild());
        else
            FDocument->AppendChild(declaration);
    }
    FCurrentNode = element;
    if (args.Attributes)
        for (const auto& attribute : *args.Attributes) {
            TXAttribute* node = FDocument->CreateAttribute(attribute.Name);
            element->SetAttributeNode(node);
            node->SetValue(attribute.Value);
        }
    ++FPathLevel;
    FLastElementOpened = args.IsEmptyElement ? std::string() : args.Name;
}

// Ignores an end event without an open element, so the depth never goes below zero.
void TXNodeHandler::EndElement(const TOnEndElementArgs& args) {
    if (FPathLevel <= 0 || !FCurrentNode)
        return;
    // <a></a> gets an empty text node while <a/> stays without children, so the tree keeps the
    // difference between the two forms.
    if (!FLastElementOpened.empty() && args.Name == FLastElementOpened)
        FCurrentNode->AppendChild(FDocument->CreateTextNode(""));
    FLastElementOpened.clear();
    // The end of the outermost element completes the tree. Going on to its parent would be wrong,
    // since Deliver has already cleared the pointers.
    if (--FPathLevel == 0) {
        Deliver();
        return;
    }
    FCurrentNode = FCurrentNode->ParentNode();
}

void TXNodeHandler::Deliver() {
    // All references to the tree are dropped before the callback, because the receiver may take
    // it, and otherwise it is freed when this method ends.
    std::unique_ptr<TXNode> tree = std::move(FTree);
    FCurrentNode = nullptr;
    FDocument = nullptr;
    TXNodeBuilderResult result(tree, FEntityManaged);
    if (FCallback)
        FCallback(result);
}

// ---- TXNodeFieldHandler
// -------------------------------------------------------------------------------------------

TXNodeFieldHandler::TXNodeFieldHandler(const TXmlRttiField& field, TFieldHandler::TParentEntity parentEntity,
                                       bool entityManaged)
    : TXNodeHandler(
          TXmlNodeClass::Element(), [this](TXNodeBuilderResult& result) { AssignNodeToParent(result); },
          entityManaged),
      FFieldName(field.Name()), FIsList(field.Type().IsList()), FParentEntity(std::move(parentEntity)) {}

void TXNodeFieldHandler::AssignNodeToParent(TXNodeBuilderResult& result) {
    TObject* parent = FParentEntity ? FParentEntity() : nullptr;
    if (!parent)
        return;
    const TXmlRttiField* field = TXmlRtti::TypeOf(*parent).GetField(FFieldName);
    if (!field)
        return;
    // A text field takes the whole element as markup, including its own tags, instead of a node.
    if (field->HasAttribute<XmlTextAttribute>()) {
        if (result.Node())
            SetMemberFromText(*parent, *field, result.Node()->OuterXml());
        return; // the element itself is freed with the result
    }
    std::unique_ptr<TXNode> node = result.TakeNode();
    if (!node)
        return;
    // The cast holds because the constructor asks for TXmlNodeClass::Element(), for which
    // StartElement builds a TXElement. The released pointer gets its new owner in the same
    // statement.
    std::unique_ptr<TXElement> element(static_cast<TXElement*>(node.release()));
    if (FIsList)
        field->Access().AddNode(*parent, std::move(element));
    else
        field->Access().SetNode(*parent, std::move(element));
}

} // namespace Zof::Xml

// ---- re-writer, canonicaliser and ID filter
// -----------------------------------------------------------------------

namespace Zof::Xml {

namespace {

bool IsTrimmable(char c) {
    // The cast keeps UTF-8 bytes from 0x80 up, which are negative where char is signed, from
    // counting as white space.
    return static_cast<unsigned char>(c) <= 0x20;
}

// Text made up of trimmable characters alone gives an empty string; the writer uses this to
// recognise white space.
std::string Trim(const std::string& text) {
    std::size_t first = 0, last = text.size();
    while (first < last && IsTrimmable(text[first]))
        ++first;
    while (last > first && IsTrimmable(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// The search continues behind the inserted text, so replacing "&" by "&amp;" does not find its own
// result again. The searched text must not be empty, or the loop would not end.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// A single pass over the input, so the ampersands it inserts are not escaped a second time.
// Quotation marks stay as they are, since the result is used as element text.
std::string EscapeMarkup(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Canonical XML: text escapes "&", "<", ">" and the carriage return.
void AppendC14NText(std::string& out, const std::string& text) {
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\r':
            out += "&#xD;";
            break;
        default:
            out += c;
        }
    }
}

// Canonical XML: attribute values escape "&", "<", the quotation mark, tab, line feed and carriage return.
void AppendC14NAttribute(std::string& out, const std::string& name, const std::string& value) {
    // The leading space lets a caller append attributes directly after the element name or after
    // each other.
    out += ' ';
    out += name;
    out += "=\"";
    for (char c : value) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\t':
            out += "&#x9;";
            break;
        case '\n':
            out += "&#xA;";
            break;
        case '\r':
            out += "&#xD;";
            break;
        default:
            out += c;
        }
    }
    out += '"';
}

// Namespace declarations are kept out of the sorted attributes, because the canonicaliser derives
// them from the bindings in scope. "xml:lang" does not match and stays an attribute.
bool IsNamespaceDeclaration(const std::string& name) {
    return name == "xmlns" || name.compare(0, 6, "xmlns:") == 0;
}

} // namespace

// ---- TXmlWriterHandler
// --------------------------------------------------------------------------------------------

TXmlWriterHandler::TXmlWriterHandler(std::ostream& output, const TOptions& options)
    : FXmlWriter(std::make_unique<TXmlWriter>(output)), FOptions(options) {
    auto& settings = FXmlWriter->Settings();
    settings.SetWriteBOM(false);
    settings.Indent = FOptions.IndentType == TIndentType::PrettyPrint;
    settings.IndentChars = "  ";
    settings.LineBreak = TXmlLineBreak::DoNotProcess;
    Events().OnXMLDeclaration.Subscribe([this](TOnXmlDeclarationArgs& args) {
        // The attributes of the source declaration are copied in their own order between the
        // opening and the closing call.
        FXmlWriter->WriteXmlDeclaration(false, "", "");
        if (args.Attributes)
            for (const auto& a : *args.Attributes)
                FXmlWriter->WriteAttribute(a.Name, a.Value);
        FXmlWriter->WriteCloseXmlDeclaration();
    });
    auto comment = [this](TOnCommentArgs& args) {
        if (!FOptions.IgnoreComments)
            FXmlWriter->WriteComment(args.Text);
    };
    Events().OnThisComment.Subscribe(comment);
    Events().OnOtherComment.Subscribe(comment);
    auto instruction = [this](TOnProcessingInstructionArgs& args) {
        FXmlWriter->WriteProcessingInstruction(args.Target, args.Content);
    };
    Events().OnThisProcessingInstruction.Subscribe(instruction);
    Events().OnOtherProcessingInstruction.Subscribe(instruction);
    auto start = [this](TOnStartElementArgs& args) {
        FXmlWriter->WriteStartElement(args.Name);
        if (args.Attributes)
            for (const auto& a : *args.Attributes)
                FXmlWriter->WriteAttribute(a.Name, a.Value);
        // An empty element is closed right here, so it keeps its short form and needs nothing more
        // at its end.
        if (args.IsEmptyElement)
            FXmlWriter->WriteEndElement(false);
        else
            FXmlWriter->WriteStartElementContent();
        FLastElementOpened = args.IsEmptyElement ? std::string() : args.Name;
    };
    Events().OnStartThisElement.Subscribe(start);
    Events().OnStartOtherElement.Subscribe(start);
    auto characters = [this](TOnCharactersArgs& args) { Characters(args); };
    Events().OnThisCharacters.Subscribe(characters);
    Events().OnOtherCharacters.Subscribe(characters);
    auto end = [this](TOnEndElementArgs& args) {
        // An implicit end belongs to an element that the start event has already closed; writing
        // it would close that element twice.
        if (args.IsImplicit)
            return;
        // In <a><b>x</b></a> the mark is still "b" at </b>, so no white space is added to the text
        // x. It is empty at </a>, which therefore goes on an indented line of its own.
        bool indent = FOptions.IndentType == TIndentType::PrettyPrint && args.Name != FLastElementOpened;
        FXmlWriter->WriteEndElement(args.Name, indent);
        FLastElementOpened.clear();
    };
    Events().OnEndThisElement.Subscribe(end);
    Events().OnEndOtherElement.Subscribe(end);
}

TXmlWriterHandler::~TXmlWriterHandler() = default;

void TXmlWriterHandler::Characters(const TOnCharactersArgs& args) {
    std::string text = args.Value;
    bool whitespaceOnly = Trim(text).empty();
    // Without indenting, white space between elements is part of the output and is kept even when
    // TrimTextNodes is set. The other modes reduce it to nothing.
    if (FOptions.IndentType == TIndentType::None) {
        if (FOptions.TrimTextNodes && !whitespaceOnly)
            text = Trim(text);
        text = EscapeMarkup(text);
    } else {
        if (FOptions.TrimTextNodes || whitespaceOnly)
            text = Trim(text);
        if (FOptions.IndentType == TIndentType::PrettyPrint) {
            // Character references that are still spelled out in the text become real characters
            // first; EscapeMarkup would otherwise turn "&#xD;" into "&amp;#xD;".
            ReplaceAll(text, "&#xD;", "\r");
            ReplaceAll(text, "&#xA;", "\n");
            text = EscapeMarkup(text);
        } else {
            // The ampersand has to come first, or the entities inserted by the following lines
            // would be escaped again.
            ReplaceAll(text, "&", "&amp;");
            ReplaceAll(text, "\"", "&quot;");
            ReplaceAll(text, "<", "&lt;");
            ReplaceAll(text, ">", "&gt;");
            ReplaceAll(text, "'", "&apos;");
            ReplaceAll(text, "\t", "&#x9;");
            // The pair is replaced before the single characters, so "a\r\nb" gives one "&#xA;" and
            // not two.
            ReplaceAll(text, "\r\n", "&#xA;");
            ReplaceAll(text, "\r", "&#xA;");
            ReplaceAll(text, "\n", "&#xA;");
        }
    }
    // Written raw because the text is already escaped at this point.
    FXmlWriter->WriteRaw(text);
}

// ---- TXmlC14NHandler
// ----------------------------------------------------------------------------------------------

TXmlC14NHandler::TXmlC14NHandler(std::ostream& output)
    : FOutput(std::make_unique<TXmlStreamWriter>(output, 4096)) {
    AddEvents();
}

TXmlC14NHandler::~TXmlC14NHandler() = default;

// Must be applied to the parser before it reads: the canonical form keeps all white space inside
// the root and has line feeds as its only line ends.
void TXmlC14NHandler::PrepareParser(TXmlParser& parser) {
    parser.WhiteSpaceHandling = TWhiteSpaceHandling::Preserve;
    parser.Reader().Settings().LineBreak = TXmlLineBreak::LF;
}

// Comments and the XML declaration have no listener, which leaves them out of the output, as
// canonical XML without comments requires.
void TXmlC14NHandler::AddEvents() {
    auto start = [this](TOnStartElementArgs& args) { StartElement(args); };
    Events().OnStartThisElement.Subscribe(start);
    Events().OnStartOtherElement.Subscribe(start);
    auto end = [this](TOnEndElementArgs& args) { EndElement(args); };
    Events().OnEndThisElement.Subscribe(end);
    Events().OnEndOtherElement.Subscribe(end);
    auto characters = [this](TOnCharactersArgs& args) { Characters(args); };
    Events().OnThisCharacters.Subscribe(characters);
    Events().OnOtherCharacters.Subscribe(characters);
    auto instruction = [this](TOnProcessingInstructionArgs& args) { ProcessingInstruction(args); };
    Events().OnThisProcessingInstruction.Subscribe(instruction);
    Events().OnOtherProcessingInstruction.Subscribe(instruction);
}

void TXmlC14NHandler::StartElement(const TOnStartElementArgs& args) {
    if (FApexDone)
        return;
    const TXmlNamespaceManager* namespaces = args.Context ? &args.Context->NamespaceManager : nullptr;
    // The apex is the first element received, which need not be the document's root when the ID
    // filter feeds this handler.
    bool apex = FStartPathLevel < 0;
    if (apex)
        FStartPathLevel = args.Context ? args.Context->CurrentPathLevel : 1;

    // The namespaces in scope here (the xml binding is never declared), against those in force on the nearest
    // element written: a declaration is written where a binding first takes effect or changes; the default
    // namespace is undeclared only where an output ancestor had a non-empty one.
    std::map<std::string, std::string> inScope; // in prefix order, as the canonical form writes them
    if (namespaces) {
        const TXmlNamespacesInScope bindings = namespaces->GetNamespacesInScope(TXmlNamespaceScope::All);
        for (auto e = bindings->GetEnumerator(); e->MoveNext();)
            if (e->Current().first != "xml")
                inScope.insert(e->Current());
    }
    static const std::map<std::string, std::string> none;
    // The last entry of FRendered holds the bindings in force on the parent. For the apex an empty
    // map takes its place, so each non-empty binding in scope is written there.
    const auto& parent = FRendered.empty() ? none : FRendered.back();
    std::string out = "<" + args.Name;
    for (const auto& [prefix, uri] : inScope) {
        auto inherited = parent.find(prefix);
        // xmlns="" is written only to cancel an inherited default: inside <a xmlns="urn:x">, the
        // element <b xmlns=""> keeps it, while on an apex it is dropped.
        if (prefix.empty() && uri.empty()) {
            if (inherited == parent.end() || inherited->second.empty())
                continue;
        } else if (inherited != parent.end() && inherited->second == uri) {
            continue;
        }
        AppendC14NAttribute(out, prefix.empty() ? "xmlns" : "xmlns:" + prefix, uri);
    }

    // Attributes ordered by namespace URI (none first), then local name.
    struct TSorted {
        std::string Uri, Local;
        // Points into the event's attributes or into FInheritedXmlAttributes, both of which
        // outlive this sorted list.
        const TAttribute* Attribute;
    };
    std::vector<TSorted> sorted;
    auto add = [&](const TAttribute& a) {
        auto colon = a.Name.find(':');
        if (colon == std::string::npos) {
            sorted.push_back({"", a.Name, &a});
            return;
        }
        std::string prefix = a.Name.substr(0, colon);
        // The xml prefix is bound by definition and needs no declaration, so its URI does not come
        // from the namespace manager.
        std::string uri = prefix == "xml"
                              ? std::string(XmlNamespaceUri)
                              : (namespaces ? namespaces->LookupNamespace(prefix).value_or("") : "");
        sorted.push_back({uri, a.Name.substr(colon + 1), &a});
    };
    if (args.Attributes)
        for (const auto& a : *args.Attributes)
            if (!IsNamespaceDeclaration(a.Name))
                add(a);
    // When the apex is cut out of a larger document, it takes over the xml: attributes of its
    // ancestors. An attribute that the apex has itself takes precedence.
    if (apex)
        for (const auto& a : FInheritedXmlAttributes) {
            bool own = false;
            if (args.Attributes)
                for (const auto& o : *args.Attributes)
                    own = own || o.Name == a.Name;
            if (!own)
                add(a);
        }
    // Sorting by URI and not by prefix makes the order independent of the chosen prefixes: b, x:a
    // and a come out as a, b, x:a.
    std::sort(sorted.begin(), sorted.end(), [](const TSorted& a, const TSorted& b) {
        return a.Uri != b.Uri ? a.Uri < b.Uri : a.Local < b.Local;
    });
    for (const auto& s : sorted)
        AppendC14NAttribute(out, s.Attribute->Name, s.Attribute->Value);
    // An empty element gets a full start tag too, since the canonical form has no short form;
    // EndElement writes the matching end tag.
    out += '>';
    FOutput->Write(out);
    // Added only after the tag is finished, because parent refers to the previous last entry and
    // growing the vector could invalidate that reference. EndElement removes one entry for each
    // element.
    FRendered.push_back(std::move(inScope));
}

void TXmlC14NHandler::EndElement(const TOnEndElementArgs& args) {
    if (FApexDone || FRendered.empty())
        return;
    FOutput->Write("</" + args.Name + ">");
    FRendered.pop_back();
    // Once the apex is closed, further elements are ignored, while processing instructions after
    // it are still written.
    if (FRendered.empty())
        FApexDone = true;
}

void TXmlC14NHandler::Characters(const TOnCharactersArgs& args) {
    // Outside the apex (white space between the document's top-level nodes) nothing is written.
    if (FRendered.empty())
        return;
    std::string out;
    AppendC14NText(out, args.Value);
    FOutput->Write(out);
}

void TXmlC14NHandler::ProcessingInstruction(const TOnProcessingInstructionArgs& args) {
    // The white space between target and content is reduced to a single space; an instruction
    // without content gets none.
    std::size_t first = 0;
    while (first < args.Content.size() && IsTrimmable(args.Content[first]))
        ++first;
    std::string out = "<?" + args.Target;
    if (first < args.Content.size())
        out += " " + args.Content.substr(first);
    out += "?>";
    // Top-level nodes are separated by a line feed: after those before the root, before those after it.
    if (FRendered.empty()) {
        if (FApexDone)
            out = "\n" + out;
        else if (FStartPathLevel < 0)
            out += "\n";
        else
            return;
    }
    FOutput->Write(out);
}

// ---- TXmlIDHandler
// ------------------------------------------------------------------------------------------------

TXmlIDHandler::TXmlIDHandler(std::string id, std::unique_ptr<TXmlHandler> childHandler)
    : FChildHandler(std::move(childHandler)), FId(std::move(id)) {
    auto level = [](const TParserArgs& args) { return args.Context ? args.Context->CurrentPathLevel : 0; };
    auto start = [this, level](TOnStartElementArgs& args) {
        // Collected for every element, also outside the match, since each may turn out to be an
        // ancestor of the element looked for.
        std::vector<TAttribute> xmlAttributes;
        if (args.Attributes)
            for (const auto& a : *args.Attributes)
                if (a.Name.compare(0, 4, "xml:") == 0)
                    xmlAttributes.push_back(a);
        // FIdPathLevel is 0 outside the match and holds the depth of the matched element inside
        // it. FDelivered keeps a second element with the same ID from being forwarded.
        if (FIdPathLevel == 0 && !FDelivered && HasMatchingId(args)) {
            FIdPathLevel = level(args);
            // Only the canonicaliser needs the ancestors' attributes, and it must have them before
            // its start event, which writes them.
            if (auto* c14n = dynamic_cast<TXmlC14NHandler*>(FChildHandler.get())) {
                std::vector<TAttribute> inherited;
                // Runs from the outermost ancestor inwards, so the nearest value wins: xml:lang
                // "en" on the root and "de" on a section give "de".
                for (const auto& scope : FXmlAttributes)
                    for (const auto& a : scope) {
                        auto it = std::find_if(inherited.begin(), inherited.end(),
                                               [&](const TAttribute& i) { return i.Name == a.Name; });
                        if (it == inherited.end())
                            inherited.push_back(a);
                        else
                            it->Value = a.Value;
                    }
                c14n->SetInheritedXmlAttributes(std::move(inherited));
            }
            // To the child handler the matched element is its own element, at whatever depth it
            // lies in the document.
            FChildHandler->Events().OnStartThisElement.Invoke(args);
        } else if (FIdPathLevel > 0) {
            FChildHandler->Events().OnStartOtherElement.Invoke(args);
        }
        // Pushed after the match is handled, so the inherited attributes come from ancestors and
        // not from the matched element itself.
        FXmlAttributes.push_back(std::move(xmlAttributes));
    };
    Events().OnStartThisElement.Subscribe(start);
    Events().OnStartOtherElement.Subscribe(start);
    // The child's listeners are called as they were subscribed, the end ones too: this handler stands in for
    // the child's element, it does not run the child's own end dispatch.
    auto end = [this, level](TOnEndElementArgs& args) {
        // Undoes the push of the start event, so the stack holds one entry per open element,
        // inside and outside the match.
        if (!FXmlAttributes.empty())
            FXmlAttributes.pop_back();
        if (FIdPathLevel == 0)
            return;
        // Elements nested in the match end at a greater depth; an equal depth means that the
        // matched element itself is closing.
        if (FIdPathLevel == level(args)) {
            FChildHandler->Events().OnEndThisElement.Invoke(args);
            FIdPathLevel = 0;
            FDelivered = true;
            // Nothing after the match can be delivered any more, so the rest of the document need
            // not be read.
            if (args.Context && args.Context->Parser)
                args.Context->Parser->StopParsing();
        } else {
            FChildHandler->Events().OnEndOtherElement.Invoke(args);
        }
    };
    Events().OnEndThisElement.Subscribe(end);
    Events().OnEndOtherElement.Subscribe(end);
// Content at the depth of the matched element goes to the child's "this" event, deeper content to
// its "other" event, and content outside the match is dropped.
#define ZOF_XML_FORWARD(Args, This, Other)                                                                   \
    {                                                                                                        \
        auto forward = [this, level](Args& args) {                                                           \
            if (FIdPathLevel == 0)                                                                           \
                return;                                                                                      \
            if (FIdPathLevel == level(args))                                                                 \
                FChildHandler->Events().This.Invoke(args);                                                   \
            else                                                                                             \
                FChildHandler->Events().Other.Invoke(args);                                                  \
        };                                                                                                   \
        Events().This.Subscribe(forward);                                                                    \
        Events().Other.Subscribe(forward);                                                                   \
    }
    ZOF_XML_FORWARD(TOnCharactersArgs, OnThisCharacters, OnOtherCharacters)
    ZOF_XML_FORWARD(TOnCommentArgs, OnThisComment, OnOtherComment)
    ZOF_XML_FORWARD(TOnProcessingInstructionArgs, OnThisProcessingInstruction, OnOtherProcessingInstruction)
#undef ZOF_XML_FORWARD
}

TXmlIDHandler::~TXmlIDHandler() = default;

// The attribute name is compared ignoring case, the value exactly: "ID", "Id" and "xml:id" count,
// but a name with another prefix such as "a:Id" does not.
bool TXmlIDHandler::HasMatchingId(const TOnStartElementArgs& args) const {
    if (!args.Attributes)
        return false;
    for (const auto& a : *args.Attributes) {
        std::string lower = Platform::Rtl::LowerCase(a.Name);
        if ((lower == "id" || lower == "xml:id") && a.Value == FId)
            return true;
    }
    return false;
}

} // namespace Zof::Xml
