// The serializer: one writer per Write, namespace prefixes and declarations scoped per element.
#include "Zof2.Xml.Serializer.h"
#include <algorithm>
#include <sstream>
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Variant.h"
#include "Zof2.Utils.h"
#include "Zof2.Xml.Classes.h"
#include "Zof2.Xml.Attributes.h"
#include "Zof2.Xml.Attributes.Serialization.h"
#include "Zof2.Xml.Exceptions.h"
#include "Zof2.Xml.Handlers.h"
#include "Zof2.Xml.Namespaces.h"
#include "Zof2.Xml.Writer.h"

namespace Zof::Xml {

namespace Rtl = Platform::Rtl;

// Turns a mapped object or a document node into XML text. Every Write overload passes a body to
// Run, which owns the writer and the output string, ends the document and resets the state.
// StartElement and EndElement keep the writer, the namespace manager's scopes and the
// FCurrentNamespace frames in step, so they must be paired. WriteObjectMembers walks the fields
// and comes back to itself through WriteObjectElement, while plain values go through WriteSimple
// and ValueToText. Nodes are copied by WriteNodeWithin without touching the scopes. Preferred
// prefixes must be registered before a Write, since a successful one discards them.
void TXmlSerializerNamespaces::Add(const std::string& prefix, const std::string& namespaceUri) {
    // The key is the namespace, so emplace refuses a second prefix for it and leaves the first in
    // place, while two namespaces may share one prefix without an error here.
    if (!FPrefixes.emplace(namespaceUri, prefix).second)
        throw Rtl::EListError("Duplicates not allowed");
}

bool TXmlSerializerNamespaces::ContainsNamespace(const std::string& namespaceUri) const {
    return FPrefixes.count(namespaceUri) > 0;
}

// The result refers into the map and lasts as long as the entry does. Callers in the serializer
// ask ContainsNamespace first, so a namespace without a prefix does not end in the exception.
const std::string& TXmlSerializerNamespaces::GetPrefix(const std::string& namespaceUri) const {
    auto it = FPrefixes.find(namespaceUri);
    if (it == FPrefixes.end())
        throw Rtl::EListError("Item not found");
    return it->second;
}

// Without this reset FNamespaces would be null, and Namespaces() dereferences it before the first
// Write.
TXmlSerializer::TXmlSerializer() {
    ResetPerWrite();
}
// Defined here because the header only forward-declares TXmlNamespaceManager, and unique_ptr needs
// the complete type to delete it.
TXmlSerializer::~TXmlSerializer() = default;

// Replaces the objects instead of emptying them, so a reference taken earlier from Namespaces()
// dangles afterwards. FOptions is left alone and carries over from one Write to the next.
void TXmlSerializer::ResetPerWrite() {
    FNamespaceManager = std::make_unique<TXmlNamespaceManager>();
    FNamespaces = std::make_unique<TXmlSerializerNamespaces>();
    FCurrentNamespace.clear();
}

namespace {

// Comments count as character data here, which matters to HasStructuredChild.
bool IsCharacterData(const TXNode* node) {
    switch (node->NodeType()) {
    case TNodeType::CDATA:
    case TNodeType::Comment:
    case TNodeType::SignificantWhitespace:
    case TNodeType::Text:
    case TNodeType::Whitespace:
        return true;
    default:
        return false;
    }
}

// Supplies the indent flag for closing a node's element: <a>text</a> gives false, <a><b/></a>
// gives true, and a node without children gives false.
bool HasStructuredChild(const TXNode* node) {
    for (const TXNode* child : *node)
        if (!IsCharacterData(child))
            return true;
    return false;
}

[[noreturn]] void NodeNotSupported(const TXNode* node) {
    throw EXmlSerializerException(std::string("The node type [") + NodeTypeName(node->NodeType()) +
                                  "] is not supported");
}

// Accepts exactly one colon with text on both sides: "a:b" passes, while ":b", "a:" and "a:b:c"
// count as names without a prefix.
bool HasPrefix(const std::string& name) {
    const auto colon = name.find(':');
    return colon != std::string::npos && colon > 0 && colon + 1 < name.size() &&
           name.find(':', colon + 1) == std::string::npos;
}

// Works by exclusion, so a kind added to TXmlTypeKind counts as simple, and may become an XML
// attribute, unless it is listed here.
bool IsSimple(TXmlTypeKind kind) {
    return kind != TXmlTypeKind::Object && kind != TXmlTypeKind::List && kind != TXmlTypeKind::Node;
}

// XmlFormat wins over XmlFloatFormat when a field carries both. The float format takes the value
// as a double, which holds integers exactly only up to 2^53.
std::string IntegerText(std::int64_t value, const TTokenValue& token) {
    if (token.XmlFormat)
        return Rtl::Format(*token.XmlFormat, {Rtl::TValue(static_cast<long long>(value))});
    if (token.XmlFloatFormat)
        return Rtl::FormatFloat(*token.XmlFloatFormat, static_cast<double>(value),
                                Rtl::TFormatSettings::Invariant());
    return std::to_string(value);
}

} // namespace

// Pushes one frame on every path, which EndElement must pop. With "p" registered for "urn:a", the
// name "x" in "urn:a" becomes "p:x", and a child "y" given no namespace inherits the frame and
// becomes "p:y".
std::string TXmlSerializer::Qualify(const std::string& name, const std::string& namespaceUri) {
    // The frame pushed here is popped when the element ends, so a name without a namespace of its own takes
    // the prefix of its enclosing element only, and a namespace without a registered prefix is never given
    // another namespace's prefix.
    TFrame frame;
    if (!namespaceUri.empty()) {
        frame.Namespace = namespaceUri;
        // A namespace without a registered prefix leaves frame.Prefix empty, so StartElement
        // declares it as the default namespace.
        if (FNamespaces->ContainsNamespace(namespaceUri))
            frame.Prefix = FNamespaces->GetPrefix(namespaceUri);
    } else if (!FCurrentNamespace.empty()) {
        frame.Namespace = FCurrentNamespace.back().Namespace;
        frame.Prefix = FCurrentNamespace.back().Prefix;
    }
    std::string qualified = name;
    if (HasPrefix(name)) {
        // A name written with its prefix keeps it; without a namespace given, the prefix's binding in scope
        // holds.
        frame.Prefix = name.substr(0, name.find(':'));
        // The new element's scope is not pushed yet, so this sees the bindings of the enclosing
        // elements. An unbound prefix gives an empty namespace, for which StartElement declares
        // nothing.
        if (namespaceUri.empty())
            frame.Namespace = FNamespaceManager->LookupNamespace(frame.Prefix).value_or("");
    } else if (!frame.Prefix.empty()) {
        qualified = frame.Prefix + ":" + name;
    }
    // Pushed last because the branches above read the enclosing element's frame through back().
    FCurrentNamespace.push_back(std::move(frame));
    return qualified;
}

// The order matters: Qualify resolves the name against the outer scope, the writer opens the tag,
// and only then can a declaration be added as an attribute of that tag.
void TXmlSerializer::StartElement(TXmlWriter& writer, const std::string& name,
                                  const std::string& namespaceUri) {
    const std::string qualified = Qualify(name, namespaceUri);
    writer.WriteStartElement(qualified);
    // Bindings added from here on belong to this element and vanish with PopScope in EndElement.
    FNamespaceManager->PushScope();
    // The element's namespace must be bound to its prefix in scope: a namespace is declared where it is first
    // needed on every path of the tree.
    TFrame& frame = FCurrentNamespace.back();
    if (frame.Namespace.empty())
        return;
    // An unbound prefix gives an empty optional, which differs from any string and so leads to a
    // declaration. A root in "urn:a" without a prefix gets xmlns="urn:a"; a child in the same
    // namespace finds that binding and writes nothing.
    if (FNamespaceManager->LookupNamespace(frame.Prefix) != frame.Namespace) {
        writer.WriteAttribute(frame.Prefix.empty() ? "xmlns" : "xmlns:" + frame.Prefix, frame.Namespace);
        FNamespaceManager->AddNamespace(frame.Prefix, frame.Namespace);
        // Recorded so that DeclareNamespace, which may run next for the same element, does not
        // write the attribute twice.
        frame.Declared.push_back(frame.Prefix);
    }
}

// Undoes the three steps of StartElement. Elements opened directly on the writer, as in
// WriteNodeWithin, have neither scope nor frame and must not be closed here.
void TXmlSerializer::EndElement(TXmlWriter& writer, bool indent) {
    writer.WriteEndElement(indent);
    FNamespaceManager->PopScope();
    FCurrentNamespace.pop_back();
}

// Adds a declaration to the element opened last, so it needs a frame on the stack and a start tag
// that still accepts attributes.
void TXmlSerializer::DeclareNamespace(TXmlWriter& writer, const std::string& namespaceUri,
                                      TNamespaceSerialization mode) {
    // A prefix counts as bound only while no inner declaration hides it.
    std::optional<std::string> bound = FNamespaceManager->LookupPrefix(namespaceUri);
    if (bound && FNamespaceManager->LookupNamespace(*bound) != namespaceUri)
        bound.reset();
    // A visible binding is enough unless the mode is Always, which repeats the declaration on this
    // element as well.
    if (bound && mode != TNamespaceSerialization::Always)
        return;
    const std::string prefix =
        FNamespaces->ContainsNamespace(namespaceUri) ? FNamespaces->GetPrefix(namespaceUri) : std::string();
    auto& here = FCurrentNamespace.back().Declared;
    // The prefix alone is not enough: it must also still stand for this namespace, or the
    // declaration is not the same one.
    if (std::find(here.begin(), here.end(), prefix) != here.end() &&
        FNamespaceManager->LookupNamespace(prefix) == namespaceUri)
        return; // already declared on this very element
    writer.WriteAttribute(prefix.empty() ? "xmlns" : "xmlns:" + prefix, namespaceUri);
    here.push_back(prefix);
    // With Always, the binding may already be in force through an outer element. The attribute is
    // then a repetition and the manager needs no second entry.
    if (!bound || FNamespaceManager->LookupNamespace(prefix) != namespaceUri)
        FNamespaceManager->AddNamespace(prefix, namespaceUri);
}

// Runs body on a fresh writer. The text is returned only when body, WriteEndDocument and Close all
// succeed; an exception from any of them clears the scopes and is passed on.
std::string TXmlSerializer::Run(const std::function<void(TXmlWriter&)>& body) {
    std::ostringstream out;
    {
        // The inner block destroys the writer before the stream's text is taken.
        TXmlWriter writer(out);
        auto& settings = writer.Settings();
        // 65001 is the code page of UTF-8.
        settings.SetEncoding(EncodingByCodePage(65001));
        settings.SetWriteBOM(false);
        settings.Indent = false;
        settings.QuotesEscapeMode = TQuotesEscapeMode::Always;
        settings.StrictXml = true;
        settings.LineBreak = TXmlLineBreak::DoNotProcess;
        try {
            body(writer);
            writer.WriteEndDocument();
            writer.Close();
        } catch (...) {
            // The registered prefixes stay for another attempt; the scopes of the elements left open go, so
            // that the next write does not start inside them.
            out.str({});
            // An exception skips the EndElement calls, so frames of open elements are still on the
            // stack and would lend their namespace to the next root element.
            FCurrentNamespace.clear();
            FNamespaceManager = std::make_unique<TXmlNamespaceManager>();
            throw;
        }
    }
    std::string text = out.str();
    // Reached on success only, which is why registered prefixes survive a failed Write but not a
    // finished one.
    ResetPerWrite();
    return text;
}

// Neither the value nor the root name is used; the body writes the declaration at most.
std::string TXmlSerializer::Write(const TXmlValue&, bool xmlDeclaration, const std::string&) {
    return Run([&](TXmlWriter& writer) {
        if (xmlDeclaration)
            writer.WriteXmlDeclaration(true, "1.0", "");
    });
}

std::string TXmlSerializer::Write(const TObject* value, bool xmlDeclaration,
                                  const std::string& rootElementName, const TXmlRttiType* declaredType) {
    // Stays null when both the object and the type are absent. The element is then named by
    // rootElementName or "root" and has no namespace.
    const TXmlRttiType* declared = declaredType ? declaredType : value ? &TXmlRtti::TypeOf(*value) : nullptr;
    return Run([&](TXmlWriter& writer) {
        if (xmlDeclaration)
            writer.WriteXmlDeclaration(true, "1.0", "");
        std::string name = rootElementName;
        if (name.empty() && declared)
            if (const auto* root = declared->GetAttribute<XmlRootAttribute>())
                name = root->Name();
        if (name.empty())
            name = "root";
        // The root takes the declared class's namespace, while WriteObjectMembers declares that of
        // the actual class. An instance of a derived class in another namespace therefore brings a
        // second declaration onto the same element.
        StartElement(writer, name, declared ? THandlerNames::NamespaceOf(*declared) : std::string());
        if (value)
            WriteObjectMembers(writer, *value);
        EndElement(writer, true);
    });
}

std::string TXmlSerializer::Write(const TXNode* node) {
    return Run([&](TXmlWriter& writer) {
        // Looks at the first child only, so a declaration further back is not picked up.
        const TXNode* first = node ? node->FirstChild() : nullptr;
        if (first && first->IsXmlDeclaration()) {
            const auto* d = static_cast<const TXDeclaration*>(first);
            writer.WriteXmlDeclaration(d->Encoding(), d->Version(), d->Standalone());
        }
        // The declaration had to be read before this, because node now moves from the document to
        // its element. A document without one gives null and leaves the body without an element.
        if (node && node->IsDocument())
            node = static_cast<const TXDocument*>(node)->DocumentElement();
        if (!node)
            return;
        if (!node->IsElement())
            NodeNotSupported(node);
        WriteNodeWithin(writer, node);
    });
}

// Copies a node and its subtree with the names as stored. Prefixes and xmlns attributes pass
// through as plain names, without a look at FNamespaceManager.
void TXmlSerializer::WriteNodeWithin(TXmlWriter& writer, const TXNode* node) {
    if (!node)
        return;
    switch (node->NodeType()) {
    case TNodeType::Attribute:
        writer.WriteAttribute(node->Name(), node->Value().value_or(""));
        return;
    case TNodeType::CDATA:
        writer.WriteCDATA(node->Value().value_or(""), true);
        return;
    case TNodeType::Comment:
        writer.WriteComment(node->Value().value_or(""));
        return;
    case TNodeType::Text:
        writer.WriteText(node->Value().value_or(""), false);
        return;
    // Whitespace nodes are dropped, so the layout of the source document is not reproduced.
    case TNodeType::SignificantWhitespace:
    case TNodeType::Whitespace:
        return;
    case TNodeType::Element: {
        // Attributes go out before the children, because they belong in the start tag.
        writer.WriteStartElement(node->Name());
        for (const TXAttribute* a : static_cast<const TXElement*>(node)->AttributeList())
            WriteNodeWithin(writer, a);
        for (const TXNode* child : *node)
            WriteNodeWithin(writer, child);
        writer.WriteEndElement(HasStructuredChild(node));
        return;
    }
    // An unsupported kind deep in the tree ends the whole Write, as Run discards what was written
    // so far.
    default:
        NodeNotSupported(node);
    }
}

// Writes the fields of the object's actual class into the element already open, base class fields
// first. The namespace declaration comes before any content, while the start tag is open.
void TXmlSerializer::WriteObjectMembers(TXmlWriter& writer, const TObject& object) {
    const TXmlRttiType& actual = TXmlRtti::TypeOf(object);
    const std::string objectNamespace = THandlerNames::NamespaceOf(actual);
    if (!objectNamespace.empty()) {
        const auto* mode = actual.GetAttribute<XmlNamespaceSerializationAttribute>();
        DeclareNamespace(writer, objectNamespace,
                         mode ? mode->Serialization() : TNamespaceSerialization::IfNeeded);
    }
    // Gathers a field's value and its annotations into one token, so that attributes and elements
    // get their text by the same rules.
    auto tokenOf = [&](const TXmlRttiField& field) {
        TTokenValue token;
        token.Value = field.Access().GetValue(object);
        token.Kind = field.Type().Kind;
        if (const auto* r = field.GetAttribute<XmlDecimalRestrictionAttribute>()) {
            if (r->TotalDigits() > 0)
                token.Facets.TotalDigits = r->TotalDigits();
            // Zero is a real setting here, meaning no decimals, so the test admits it; for the
            // total digits above, zero means no limit is set.
            if (r->FractionDigits() >= 0)
                token.Facets.FractionDigits = r->FractionDigits();
        }
        if (const auto* f = field.GetAttribute<XmlFormatAttribute>())
            token.XmlFormat = f->Format();
        if (const auto* f = field.GetAttribute<XmlFloatFormatAttribute>())
            token.XmlFloatFormat = f->Format();
        return token;
    };
    // Inserting at the front turns the walk from class to parent around: for C derived from B
    // derived from A the order is A, B, C.
    std::vector<const TXmlRttiType*> levels;
    for (const TXmlRttiType* t = &actual; t; t = t->Parent())
        levels.insert(levels.begin(), t);
    for (const TXmlRttiType* level : levels) {
        for (const TXmlRttiField& field : level->DeclaredFields()) {
            const auto* attribute = field.GetAttribute<XmlAttributeAttribute>();
            // Lists, objects and nodes have no single text and are passed over even when annotated
            // as attributes.
            if (!attribute || attribute->Name().empty() || !IsSimple(field.Type().Kind))
                continue;
            const TTokenValue token = tokenOf(field);
            if (std::holds_alternative<std::monostate>(token.Value))
                continue;
            // No text means no attribute at all, rather than an empty one.
            if (auto text = ValueToText(token))
                writer.WriteAttribute(attribute->Name(), *text);
        }
        // Counted anew for each class level, so a base class and its derived class may each have
        // one text field.
        int textFields = 0;
        for (const TXmlRttiField& field : level->DeclaredFields()) {
            const auto* ns = field.GetAttribute<XmlNamespaceAttribute>();
            // A field's own annotation wins even when its namespace is empty; StartElement then
            // lets the element inherit from its parent.
            const std::string fieldNamespace = ns ? ns->NamespaceUri() : objectNamespace;
            const auto* element = field.GetAttribute<XmlElementAttribute>();
            const std::string elementName = element ? element->Name() : std::string();
            const TXmlMemberType& type = field.Type();
            const auto& access = field.Access();
            if (type.Kind == TXmlTypeKind::Node) {
                const TXNode* node = access.GetNode(object);
                // Without an element name the node goes straight into the current element; with
                // one it is wrapped in an element of that name. A null node writes nothing either
                // way.
                if (elementName.empty())
                    WriteNodeWithin(writer, node);
                else if (node)
                    WriteNodeElement(writer, node, elementName, fieldNamespace);
                continue;
            }
            // An element name takes precedence over the text annotation, and such a field does not
            // count towards the limit of one.
            const bool isText = field.HasAttribute<XmlTextAttribute>() && elementName.empty();
            if (isText && ++textFields > 1)
                throw EMultipleXmlTextException(actual.Name());
            if (!isText && elementName.empty())
                continue;
            switch (type.Kind) {
            case TXmlTypeKind::List:
                // Each item becomes an element of its own under the same name, with no element
                // around the list; an empty list leaves no trace.
                for (int i = 0, n = access.Count(object); i < n; ++i) {
                    switch (type.ItemKind) {
                    case TXmlTypeKind::Object:
                        WriteObjectElement(writer, access.ItemObject(object, i), elementName, fieldNamespace,
                                           &type.Class());
                        break;
                    case TXmlTypeKind::Node:
                        WriteNodeElement(writer, access.ItemNode(object, i), elementName, fieldNamespace);
                        break;
                    default:
                        // The item token has empty facets and formats, so format annotations on a
                        // list field do not reach its items.
                        WriteSimple(writer,
                                    TTokenValue{access.ItemValue(object, i), type.ItemKind, {}, {}, {}},
                                    elementName, fieldNamespace);
                    }
                }
                break;
            case TXmlTypeKind::Object:
                WriteObjectElement(writer, access.GetObject(object), elementName, fieldNamespace,
                                   &type.Class());
                break;
            default:
                WriteSimple(writer, tokenOf(field), elementName, fieldNamespace);
            }
        }
    }
}

// Values are sorted out before ValueToText is asked, because it has no text for byte arrays and
// DateTimeOffset and would make them disappear.
void TXmlSerializer::WriteSimple(TXmlWriter& writer, const TTokenValue& token, const std::string& name,
                                 const std::string& namespaceUri) {
    auto writeText = [&](const std::string& text) {
        // An empty name marks text content: it goes into the enclosing element, and no frame is
        // pushed.
        if (name.empty()) {
            writer.WriteText(text);
            return;
        }
        StartElement(writer, name, namespaceUri);
        writer.WriteText(text);
        EndElement(writer, false);
    };
    // There is no test for length, so an empty array still produces its element.
    if (const auto* bytes = std::get_if<TBytes>(&token.Value)) {
        writeText(TZofUtils::Base64Encode(*bytes));
        return;
    }
    if (std::holds_alternative<std::monostate>(token.Value))
        return;
    if (const auto* offset = std::get_if<DateTimeOffset>(&token.Value)) {
        writeText(offset->ToString());
        return;
    }
    if (token.Kind == TXmlTypeKind::Boolean)
        return; // a Boolean member is written only as an XML attribute
    if (auto text = ValueToText(token))
        writeText(*text);
}

// Unlike the root, an absent member object writes no element. The walk keeps no record of objects
// already visited, so the objects must not form a cycle.
void TXmlSerializer::WriteObjectElement(TXmlWriter& writer, const TObject* object, const std::string& name,
                                        const std::string& namespaceUri, const TXmlRttiType* declaredType) {
    if (!object)
        return;
    // The member's element takes the prefix of its own namespace, else the one registered for its declared
    // class's namespace.
    std::string ns = namespaceUri;
    const std::string classNamespace =
        declaredType ? THandlerNames::NamespaceOf(*declaredType) : std::string();
    const bool ownPrefix =
        !ns.empty() && FNamespaces->ContainsNamespace(ns) && !FNamespaces->GetPrefix(ns).empty();
    // If the member's namespace "urn:m" has no prefix and the class's "urn:c" is registered as
    // "c", the element becomes "c:name". With neither registered, "urn:m" stays and is declared as
    // the default namespace.
    if (!ownPrefix && !classNamespace.empty() && FNamespaces->ContainsNamespace(classNamespace))
        ns = classNamespace;
    StartElement(writer, name, ns);
    WriteObjectMembers(writer, *object);
    EndElement(writer, true);
}

// Puts the node inside a new element, which does go through the scopes, unlike the node's own
// content.
void TXmlSerializer::WriteNodeElement(TXmlWriter& writer, const TXNode* node, const std::string& name,
                                      const std::string& namespaceUri) {
    if (!node)
        return;
    StartElement(writer, name, namespaceUri);
    WriteNodeWithin(writer, node);
    EndElement(writer, HasStructuredChild(node));
}

// Picks the conversion by the type held in the value; where one type serves several kinds,
// token.Kind decides. An empty result tells the caller to write nothing, which differs from an
// empty string.
std::optional<std::string> TXmlSerializer::ValueToText(const TTokenValue& token) const {
    struct TVisitor {
        const TXmlSerializer& Self;
        const TTokenValue& Token;
        std::optional<std::string> operator()(std::monostate) const { return std::nullopt; }
        // Strings pass unchanged; format annotations have no effect on them.
        std::optional<std::string> operator()(const std::string& v) const { return v; }
        std::optional<std::string> operator()(int v) const { return IntegerText(v, Token); }
        std::optional<std::string> operator()(std::int64_t v) const { return IntegerText(v, Token); }
        // The first match wins: XmlFormat, then XmlFloatFormat, then the fraction digits. The last
        // test asks whether a digit count is present, not whether it is nonzero, so 0 is honoured.
        std::optional<std::string> operator()(double d) const {
            if (Token.XmlFormat)
                return Rtl::Format(*Token.XmlFormat, {Rtl::TValue(d)});
            if (Token.XmlFloatFormat)
                return Rtl::FormatFloat(*Token.XmlFloatFormat, d, Rtl::TFormatSettings::Invariant());
            if (Token.Facets.FractionDigits)
                return TXmlDataUtils::FloatToStr(d, *Token.Facets.FractionDigits);
            return TXmlDataUtils::FloatToStr(d, -1);
        }
        std::optional<std::string> operator()(bool v) const { return TXmlDataUtils::BooleanToStr(v); }
        // Dates, times and full timestamps share this type. The serialization options apply to the
        // full timestamp only.
        std::optional<std::string> operator()(Rtl::TDateTime v) const {
            if (Token.Kind == TXmlTypeKind::Date)
                return TXmlDataUtils::DateToStr(v);
            if (Token.Kind == TXmlTypeKind::Time)
                return TXmlDataUtils::TimeToStr(v);
            const auto& o = Self.FOptions.DateTime();
            TISO8601Options options = 0;
            if (o.InputIsUTC)
                options |= static_cast<TISO8601Options>(TISO8601Option::InputIsUTC);
            if (o.IgnoreMilliseconds)
                options |= static_cast<TISO8601Options>(TISO8601Option::IgnoreMilliseconds);
            // An offset of 120 sets the flag and is passed on below as 120 minutes; an offset of 0
            // leaves the flag unset.
            if (o.TimeZoneInfo().TotalMinutesOffset != 0)
                options |= static_cast<TISO8601Options>(TISO8601Option::TimeZoneOffset);
            return TXmlDataUtils::DateTimeToStr(v, options, o.TimeZoneInfo().TotalMinutesOffset);
        }
        // Byte arrays and DateTimeOffset records have no text of their own here: as elements they are written
        // as Base64 and ISO 8601 text, as attributes not at all.
        std::optional<std::string> operator()(const TBytes&) const { return std::nullopt; }
        std::optional<std::string> operator()(const DateTimeOffset&) const { return std::nullopt; }
    };
    return std::visit(TVisitor{*this, token}, token.Value);
}

} // namespace Zof::Xml
