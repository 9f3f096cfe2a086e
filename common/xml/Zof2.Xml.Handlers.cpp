// The builders of mapped objects and of document-model trees.
#include "Zof2.Xml.Handlers.h"
#include "Zof2.Xml.Attributes.h"
#include "Zof2.Xml.Classes.h"
#include "Zof2.Xml.Exceptions.h"
#include "Zof2.Xml.Utils.h"

namespace Zof::Xml {

namespace {

std::string WithoutLeadingF(const std::string& name) {
    return !name.empty() && name[0] == 'F' ? name.substr(1) : name;
}

bool IsSimpleKind(TXmlTypeKind kind) {
    return kind != TXmlTypeKind::Object && kind != TXmlTypeKind::List && kind != TXmlTypeKind::Node;
}

const TXmlRttiField* FirstTextField(const TXmlRttiType& type) {
    for (const TXmlRttiField* field : type.GetFields())
        if (field->HasAttribute<XmlTextAttribute>()) return field;
    return nullptr;
}

}

// ---- naming rules and conversions ---------------------------------------------------------------------------------

namespace THandlerNames {

std::string ElementNameOfField(const TXmlRttiField& field) {
    for (const auto& attribute : field.Attributes()) {
        if (auto* element = dynamic_cast<const XmlElementAttribute*>(attribute.get()))
            return element->Name().empty() ? WithoutLeadingF(field.Name()) : element->Name();
        if (dynamic_cast<const XmlNodeAttribute*>(attribute.get())) return "#node";
    }
    return WithoutLeadingF(field.Name());
}

std::string AttributeNameOfField(const TXmlRttiField& field) {
    if (auto* attribute = field.GetAttribute<XmlAttributeAttribute>(); attribute && !attribute->Name().empty())
        return attribute->Name();
    return WithoutLeadingF(field.Name());
}

std::string NamespaceOf(const TXmlRttiField& field) {
    auto* ns = field.GetAttribute<XmlNamespaceAttribute>();
    return ns ? ns->NamespaceUri() : std::string();
}

std::string NamespaceOf(const TXmlRttiType& type) {
    auto* ns = type.GetAttribute<XmlNamespaceAttribute>();
    return ns ? ns->NamespaceUri() : std::string();
}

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
    case TXmlTypeKind::Integer: return TXmlDataUtils::StrToInt(text);
    case TXmlTypeKind::Int64: return TXmlDataUtils::StrToInt64(text);
    case TXmlTypeKind::Double: return TXmlDataUtils::StrToFloat(text);
    case TXmlTypeKind::Boolean: return TXmlDataUtils::StrToBoolean(text);
    case TXmlTypeKind::Date: return TXmlDataUtils::StrToDate(text);
    case TXmlTypeKind::DateTime: return TXmlDataUtils::StrToDateTime(text);
    case TXmlTypeKind::Time: return TXmlDataUtils::StrToTime(text);
    case TXmlTypeKind::Bytes: return TXmlDataUtils::StrToBytes(text);
    case TXmlTypeKind::DateTimeOffset: return DateTimeOffset::Parse(text);
    default: return text;
    }
}

void SetMemberFromText(TObject& instance, const TXmlRttiField& field, const std::string& text) {
    const TXmlMemberType& type = field.Type();
    if (!IsSimpleKind(type.Kind)) {
        field.Access().SetValue(instance, text);   // refused by the member with a clear error
        return;
    }
    if (type.IsNullable && text.empty() && type.Kind != TXmlTypeKind::String) return;
    field.Access().SetValue(instance, TextToValue(type.Kind, text));
}

std::string ValueToText(const TXmlValue& value, TXmlTypeKind kind) {
    struct TVisitor {
        TXmlTypeKind Kind;
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(const std::string& v) const { return v; }
        std::string operator()(int v) const { return TXmlDataUtils::IntToStr(v); }
        std::string operator()(std::int64_t v) const { return TXmlDataUtils::Int64ToStr(v); }
        std::string operator()(double v) const { return TXmlDataUtils::FloatToStr(v); }
        std::string operator()(bool v) const { return TXmlDataUtils::BooleanToStr(v); }
        std::string operator()(TDateTime v) const {
            if (Kind == TXmlTypeKind::Date) return TXmlDataUtils::DateToStr(v);
            if (Kind == TXmlTypeKind::Time) return TXmlDataUtils::TimeToStr(v);
            return TXmlDataUtils::DateTimeToStr(v);
        }
        std::string operator()(const TBytes& v) const { return std::string(v.begin(), v.end()); }
        std::string operator()(const DateTimeOffset& v) const { return v.ToString(); }
    };
    return std::visit(TVisitor{kind}, value);
}

}

using namespace THandlerNames;

// ---- TGenericHandler ----------------------------------------------------------------------------------------------

TGenericHandler::TGenericHandler(const TXmlMemberType& valueType, TXmlValueCallback callback, bool entityManaged)
    : FValueType(valueType), FEntityManaged(entityManaged), FCallback(std::move(callback)) {
    if (FValueType.IsClass()) {
        FValueClass = &FValueType.Class();
        FNamespaceUri = NamespaceOf(*FValueClass);
    }
    AddEvents();
    AddChildHandlers();
}

TGenericHandler::~TGenericHandler() = default;

void TGenericHandler::SetValueClass(const TXmlRttiType* type) {
    FValueClass = type;
    FNamespaceUri = type ? NamespaceOf(*type) : std::string();
}

std::unique_ptr<TObject> TGenericHandler::CreateEntity() { return FValueClass->CreateInstance(); }

void TGenericHandler::AddEvents() {
    Events().OnStartThisElement.Subscribe([this](TOnStartElementArgs& args) {
        if (FValueClass) {
            FCurrentEntity = CreateEntity();
            SetFieldsFromAttributes(args);
        }
        FLastElementOpened = args.IsEmptyElement ? std::string() : args.Name;
    });
    Events().OnStartOtherElement.Subscribe([this](TOnStartElementArgs& args) {
        FLastElementOpened = args.IsEmptyElement ? std::string() : args.Name;
    });
    Events().OnThisCharacters.Subscribe([this](TOnCharactersArgs& args) {
        const TXmlRttiField* textField = FValueClass ? FirstTextField(*FValueClass) : nullptr;
        if (textField) {
            if (FCurrentEntity) SetMemberFromText(*FCurrentEntity, *textField, args.Value);
        } else if (!FValueClass) {
            Deliver(TextToValue(FValueType.Kind, args.Value));
        }
    });
    Events().OnOtherCharacters.Subscribe([this](TOnCharactersArgs& args) {
        SetFieldFromElement(args.Name, args.Value, args.Context ? &args.Context->NamespaceManager : nullptr);
        FLastElementOpened.clear();
    });
    Events().OnEndOtherElement.Subscribe([this](TOnEndElementArgs& args) {
        if (!FLastElementOpened.empty() && args.Name == FLastElementOpened)
            SetFieldFromElement(args.Name, std::string(), args.Context ? &args.Context->NamespaceManager : nullptr);
        FLastElementOpened.clear();
    });
    Events().OnEndThisElement.Subscribe([this](TOnEndElementArgs&) {
        FLastElementOpened.clear();
        if (FValueClass) Deliver(TXmlValue());
    });
}

void TGenericHandler::Deliver(TXmlValue value) {
    std::unique_ptr<TObject> entity = std::move(FCurrentEntity);
    TXmlBuilderResult result(entity, std::move(value), FEntityManaged);
    if (FCallback) FCallback(result);
    // Whatever the receiver did not take is freed here, also when the callback fails.
}

void TGenericHandler::AddChildHandlers() {
    if (!FValueClass) return;
    int textFields = 0;
    for (const TXmlRttiField* field : FValueClass->GetFields())
        if (field->HasAttribute<XmlTextAttribute>() && ++textFields > 1)
            throw EMultipleXmlTextException("Cannot handle object of type '" + FValueClass->QualifiedName() +
                                            "' because it has multiple XmlText attributes.");
    auto parent = [this]() -> TObject* { return FCurrentEntity.get(); };
    for (const TXmlRttiField* field : FValueClass->GetFields()) {
        const TXmlMemberType& type = field->Type();
        bool nodeField = type.Kind == TXmlTypeKind::Node || (type.IsList() && type.ItemKind == TXmlTypeKind::Node);
        if (!nodeField && !type.IsClass() && !type.IsList()) continue;
        std::string ns = NamespaceOf(*field);
        if (ns.empty()) ns = FNamespaceUri;
        std::unique_ptr<TXmlHandler> child;
        if (nodeField) child = std::make_unique<TXNodeFieldHandler>(*field, parent, true);
        else child = std::make_unique<TFieldHandler>(*field, parent, true);
        AddChildHandler(ns, ElementNameOfField(*field), std::move(child));
    }
}

void TGenericHandler::SetFieldsFromAttributes(const TOnStartElementArgs& args) {
    if (!args.Attributes || !FCurrentEntity) return;
    const TXmlNamespaceManager* namespaces = args.Context ? &args.Context->NamespaceManager : nullptr;
    auto fields = FValueClass->GetFields();
    for (const auto& attribute : *args.Attributes) {
        std::string key = QualifiedKey(attribute.Name, "", namespaces);
        for (const TXmlRttiField* field : fields) {
            std::string ns = NamespaceOf(*field);
            if (ns.empty()) ns = FNamespaceUri;
            if (QualifiedKey(AttributeNameOfField(*field), ns, namespaces) != key) continue;
            if (IsSimpleKind(field->Type().Kind)) SetMemberFromText(*FCurrentEntity, *field, attribute.Value);
            break;
        }
    }
}

void TGenericHandler::SetFieldFromElement(const std::string& name, const std::string& text,
                                          const TXmlNamespaceManager* namespaces) {
    if (!FCurrentEntity) return;
    std::string key = QualifiedKey(name, "", namespaces);
    for (const TXmlRttiField* field : FValueClass->GetFields()) {
        std::string ns = NamespaceOf(*field);
        if (ns.empty()) ns = FNamespaceUri;
        if (QualifiedKey(ElementNameOfField(*field), ns, namespaces) != key) continue;
        if (IsSimpleKind(field->Type().Kind)) SetMemberFromText(*FCurrentEntity, *field, text);
        return;
    }
}

// ---- TFieldHandler ------------------------------------------------------------------------------------------------

namespace {

TXmlMemberType FieldValueType(const TXmlRttiField& field) {
    const TXmlMemberType& type = field.Type();
    if (!type.IsList()) return type;
    TXmlMemberType item = TXmlMemberType::Simple(type.ItemKind);
    item.ClassIndex = type.ClassIndex;
    return item;
}

}

TFieldHandler::TFieldHandler(const TXmlRttiField& field, TParentEntity parentEntity, bool entityManaged)
    : TGenericHandler(FieldValueType(field), [this](TXmlBuilderResult& result) { AssignToParent(result); },
                      entityManaged),
      FFieldName(field.Name()), FField(&field), FIsList(field.Type().IsList()),
      FParentEntity(std::move(parentEntity)) {}

std::unique_ptr<TObject> TFieldHandler::CreateEntity() {
    const TXmlRttiType& declared = ValueType().Class();
    if (auto* inheritance = declared.GetAttribute<XmlInheritanceAttribute>()) {
        if (inheritance->DiscriminatorLocation() != TDiscriminatorLocation::ParentNode)
            throw Platform::Rtl::ENotImplemented(std::string("Discriminator location ") +
                                                 DiscriminatorLocationName(inheritance->DiscriminatorLocation()) +
                                                 " is not supported");
        return CreateDerivedEntity();
    }
    return TGenericHandler::CreateEntity();
}

std::unique_ptr<TObject> TFieldHandler::CreateDerivedEntity() {
    const TXmlRttiType& base = ValueType().Class();
    std::string value = GetDiscriminatorValue(base);
    for (const TXmlRttiType* type : TXmlRtti::Types()) {
        if (!type->InheritsFrom(base)) continue;
        auto* mark = type->GetAttribute<XmlDiscriminatorValueAttribute>();
        if (!mark || mark->DiscriminatorValue() != value) continue;
        SetValueClass(type);
        return type->CreateInstance();
    }
    throw EXmlParserHandlerException("Derived class not found\r\nBase class: " + base.QualifiedName() +
                                     "\r\nDiscriminator Value: " + value);
}

std::string TFieldHandler::GetDiscriminatorValue(const TXmlRttiType& base) const {
    auto* discriminator = FField->GetAttribute<XmlDiscriminatorAttribute>();
    if (!discriminator) discriminator = base.GetAttribute<XmlDiscriminatorAttribute>();
    if (!discriminator) throw EXmlParserHandlerException("XmlDiscriminatorAttribute not found");
    TObject* parent = FParentEntity ? FParentEntity() : nullptr;
    if (!parent) return {};
    for (const TXmlRttiField* field : TXmlRtti::TypeOf(*parent).GetFields()) {
        if (ElementNameOfField(*field) != discriminator->ElementName()) continue;
        if (!IsSimpleKind(field->Type().Kind)) return {};
        return ValueToText(field->Access().GetValue(*parent), field->Type().Kind);
    }
    return {};
}

void TFieldHandler::AssignToParent(TXmlBuilderResult& result) {
    TObject* parent = FParentEntity ? FParentEntity() : nullptr;
    if (!parent) return;
    const TXmlRttiField* field = TXmlRtti::TypeOf(*parent).GetField(FFieldName);
    if (!field) return;
    if (FIsList) {
        if (field->Type().ItemKind == TXmlTypeKind::Object) {
            if (auto entity = result.TakeObject()) field->Access().AddObject(*parent, std::move(entity));
        } else {
            field->Access().AddValue(*parent, result.Value());
        }
    } else if (field->Type().IsClass()) {
        if (auto entity = result.TakeObject()) field->Access().SetObject(*parent, std::move(entity));
    } else {
        field->Access().SetValue(*parent, result.Value());
    }
}

// ---- TXNodeHandler ------------------------------------------------------------------------------------------------

TXNodeHandler::TXNodeHandler(TXmlNodeClass nodeClass, TXNodeCallback callback, bool entityManaged)
    : FEntityManaged(entityManaged), FNodeClass(std::move(nodeClass)), FCallback(std::move(callback)) {
    Events().OnXMLDeclaration.Subscribe([this](TOnXmlDeclarationArgs& args) {
        FVersion = args.Version.value_or("");
        FEncoding = args.Encoding.value_or("");
        FStandalone = args.Standalone.value_or("");
    });
    auto start = [this](TOnStartElementArgs& args) { StartElement(args); };
    Events().OnStartThisElement.Subscribe(start);
    Events().OnStartOtherElement.Subscribe(start);
    auto end = [this](TOnEndElementArgs& args) { EndElement(args); };
    Events().OnEndThisElement.Subscribe(end);
    Events().OnEndOtherElement.Subscribe(end);
    // Content outside the root element has no node to go to and is dropped.
    auto characters = [this](TOnCharactersArgs& args) {
        if (FPathLevel > 0 && FCurrentNode) FCurrentNode->AppendChild(FDocument->CreateTextNode(args.Value));
        FLastElementOpened.clear();
    };
    Events().OnThisCharacters.Subscribe(characters);
    Events().OnOtherCharacters.Subscribe(characters);
    auto comment = [this](TOnCommentArgs& args) {
        if (FPathLevel > 0 && FCurrentNode) FCurrentNode->AppendChild(FDocument->CreateComment(args.Text));
        FLastElementOpened.clear();
    };
    Events().OnThisComment.Subscribe(comment);
    Events().OnOtherComment.Subscribe(comment);
    auto instruction = [this](TOnProcessingInstructionArgs&) { FLastElementOpened.clear(); };
    Events().OnThisProcessingInstruction.Subscribe(instruction);
    Events().OnOtherProcessingInstruction.Subscribe(instruction);
}

TXNodeHandler::~TXNodeHandler() = default;

void TXNodeHandler::StartElement(const TOnStartElementArgs& args) {
    TXElement* element = nullptr;
    if (FPathLevel > 0) {
        TXNode* first = FCurrentNode->FirstChild();
        if (first && first->IsText() && first->GetValue().value_or("").empty()) FCurrentNode->RemoveChild(first);
        element = FDocument->CreateElement(args.Name);
        FCurrentNode->AppendChild(element);
    } else if (FNodeClass.IsDocument()) {
        std::unique_ptr<TXDocument> document = FNodeClass.NewDocument();
        FDocument = document.get();
        FTree = std::move(document);
        element = FDocument->CreateElement(args.Name);
        FDocument->AppendChild(element);
    } else if (FNodeClass.IsElement()) {
        std::unique_ptr<TXElement> standalone = NewStandaloneElement(args.Name);
        element = standalone.get();
        FDocument = element->OwnerDocument();
        FTree = std::move(standalone);
    } else {
        throw Classes::EInvalidOperationException("Node type '" + FNodeClass.Name() + "' cannot created by handler");
    }
    if (FPathLevel == 0 && (!FVersion.empty() || !FEncoding.empty() || !FStandalone.empty())) {
        TXDeclaration* declaration = FDocument->CreateXmlDeclaration(FVersion, FEncoding, FStandalone);
        if (FDocument->HasChildNodes()) FDocument->InsertBefore(declaration, FDocument->FirstChild());
        else FDocument->AppendChild(declaration);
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

void TXNodeHandler::EndElement(const TOnEndElementArgs& args) {
    if (FPathLevel <= 0 || !FCurrentNode) return;
    if (!FLastElementOpened.empty() && args.Name == FLastElementOpened)
        FCurrentNode->AppendChild(FDocument->CreateTextNode(""));
    FLastElementOpened.clear();
    if (--FPathLevel == 0) {
        Deliver();
        return;
    }
    FCurrentNode = FCurrentNode->ParentNode();
}

void TXNodeHandler::Deliver() {
    std::unique_ptr<TXNode> tree = std::move(FTree);
    FCurrentNode = nullptr;
    FDocument = nullptr;
    TXNodeBuilderResult result(tree, FEntityManaged);
    if (FCallback) FCallback(result);
}

// ---- TXNodeFieldHandler -------------------------------------------------------------------------------------------

TXNodeFieldHandler::TXNodeFieldHandler(const TXmlRttiField& field, TFieldHandler::TParentEntity parentEntity,
                                       bool entityManaged)
    : TXNodeHandler(TXmlNodeClass::Element(), [this](TXNodeBuilderResult& result) { AssignNodeToParent(result); },
                    entityManaged),
      FFieldName(field.Name()), FField(&field), FIsList(field.Type().IsList()),
      FParentEntity(std::move(parentEntity)) {}

void TXNodeFieldHandler::AssignNodeToParent(TXNodeBuilderResult& result) {
    TObject* parent = FParentEntity ? FParentEntity() : nullptr;
    if (!parent) return;
    const TXmlRttiField* field = TXmlRtti::TypeOf(*parent).GetField(FFieldName);
    if (!field) return;
    if (field->HasAttribute<XmlTextAttribute>()) {
        if (result.Node()) SetMemberFromText(*parent, *field, result.Node()->OuterXml());
        return;   // the element itself is freed with the result
    }
    std::unique_ptr<TXNode> node = result.TakeNode();
    if (!node) return;
    std::unique_ptr<TXElement> element(static_cast<TXElement*>(node.release()));
    if (FIsList) field->Access().AddNode(*parent, std::move(element));
    else field->Access().SetNode(*parent, std::move(element));
}

}
