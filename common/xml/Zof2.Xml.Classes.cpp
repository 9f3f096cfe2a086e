// Tree edits, ownership by the document, the ID registry, cloning, import, loading and writing of the model.
#include "Zof2.Xml.Classes.h"
#include <algorithm>
#include <cstring>
#include <sstream>
#include <typeinfo>
#include "Platform.Rtl.Rtti.h"
#include "Platform.Rtl.Text.h"
#include "Zof2.Xml.Parser.h"
#include "Zof2.Xml.Writer.h"

namespace Zof::Xml {

using namespace Classes;

namespace {

// Indexed by the numeric value of TNodeType in NodeTypeName, with no range check. The order must
// follow the enumeration exactly, and a new node type needs its name at the matching position.
const char* const NodeTypeNameTable[] = {"None",
                                         "XmlDeclaration",
                                         "Document",
                                         "DocumentFragment",
                                         "Attribute",
                                         "CDATA",
                                         "Comment",
                                         "DocumentType",
                                         "Element",
                                         "EndElement",
                                         "EndEntity",
                                         "Entity",
                                         "EntityReference",
                                         "Notation",
                                         "ProcessingInstruction",
                                         "SignificantWhitespace",
                                         "Text",
                                         "Whitespace"};

// Matches id, Id, iD and ID. Callers pass the local name, so a prefixed attribute such as xml:id
// counts as an identity too.
bool IsIdName(const std::string& localName) {
    return localName.size() == 2 && (localName[0] == 'i' || localName[0] == 'I') &&
           (localName[1] == 'd' || localName[1] == 'D');
}

// Splits at the single colon: "ds:Id" gives "ds" and "Id", and "Id" gives an empty prefix. An
// empty name or a second colon ("a:b:c") throws. "a:" passes here with an empty local name, which
// CreateElement and CreateAttribute then refuse.
void SplitNodeName(const std::string& name, std::string& prefix, std::string& local) {
    const auto colon = name.find(':');
    if (name.empty() || (colon != std::string::npos && name.find(':', colon + 1) != std::string::npos))
        throw EXmlElementException("Invalid node name: " + name);
    if (colon != std::string::npos) {
        prefix.assign(name, 0, colon);
        local.assign(name, colon + 1, std::string::npos);
    } else {
        prefix.clear();
        local = name;
    }
}

// Whether `name` reads prefix:local (local alone when there is no prefix), without building the qualified
// name.
bool IsQualifiedName(const std::string& name, const std::string& prefix, const std::string& local) {
    if (prefix.empty())
        return name == local;
    // The length is compared first, which also makes the index of the colon valid. For "ds:Id" it
    // is 2 + 1 + 2 = 5, with the colon expected at index 2.
    return name.size() == prefix.size() + 1 + local.size() && name.compare(0, prefix.size(), prefix) == 0 &&
           name[prefix.size()] == ':' && name.compare(prefix.size() + 1, std::string::npos, local) == 0;
}

// Reads a text held in memory without copying it.
class TMemoryByteSource : public IXmlByteSource {
public:
    // Keeps only a view, so the text must outlive this source. In ParseNodes the text is the
    // caller's argument and the parser holding the source is a local, which satisfies that.
    explicit TMemoryByteSource(std::string_view text) : FText(text) {}
    int ReadBytes(std::uint8_t* buffer, int count) override {
        // Gives at most what is left: with 10 bytes remaining and a count of 4096, 10 are copied.
        // Once the text is used up the result is 0.
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), FText.size() - FAt);
        std::memcpy(buffer, FText.data() + FAt, n);
        FAt += n;
        return static_cast<int>(n);
    }
    bool IsFinal() override { return FAt >= FText.size(); }

private:
    std::string_view FText;
    std::size_t FAt = 0;
};

// Checked cast behind the As... methods: a node of another type throws EInvalidCast instead of
// yielding null, so their callers need no null test.
template <class T> T* Cast(TXNode* node) {
    auto* result = dynamic_cast<T*>(node);
    if (!result)
        throw Platform::Rtl::EInvalidCast("O nó não é do tipo esperado.");
    return result;
}

// Comments count as character data here. This matters in WriteNode, where an element holding only
// text and comments is not treated as structured, and in ImportNode, which uses the same test to
// admit nodes.
bool IsCharacterDataKind(TNodeType t) {
    return t == TNodeType::CDATA || t == TNodeType::Comment || t == TNodeType::SignificantWhitespace ||
           t == TNodeType::Text || t == TNodeType::Whitespace;
}

// Writes one node and, for an element, its attributes and then its children by recursion. The
// recursion is as deep as the tree. A missing value is written as empty text.
void WriteNode(TXmlWriter& writer, const TXNode* node) {
    switch (node->NodeType()) {
    case TNodeType::Attribute:
        writer.WriteAttribute(node->Name(), node->Value().value_or(""));
        break;
    case TNodeType::CDATA:
        writer.WriteCDATA(node->Value().value_or(""), true);
        break;
    case TNodeType::Comment:
        writer.WriteComment(node->Value().value_or(""));
        break;
    case TNodeType::Text:
        writer.WriteText(node->Value().value_or(""), false);
        break;
    // Whitespace nodes produce no output, so they are lost when a tree is written.
    case TNodeType::SignificantWhitespace:
    case TNodeType::Whitespace:
        break;
    case TNodeType::Element: {
        writer.WriteStartElement(node->Name());
        // Attributes go out right after the start of the element and before any child, because
        // they belong inside the start tag.
        for (auto* a : static_cast<const TXElement*>(node)->AttributeList())
            WriteNode(writer, a);
        bool structured = false;
        for (auto* child : *node) {
            // One child that is not character data is enough: <a>x</a> ends with false,
            // <a>x<b/></a> with true. The flag is passed on to WriteEndElement.
            structured = structured || !IsCharacterDataKind(child->NodeType());
            WriteNode(writer, child);
        }
        writer.WriteEndElement(structured);
        break;
    }
    default:
        throw EXmlSerializerException(std::string("The node type [") + NodeTypeName(node->NodeType()) +
                                      "] is not supported");
    }
}

} // namespace

// Builds nodes from parser events straight into the document that will keep them: elements, text and comments
// under the open element, and the top-level nodes into a list the caller inserts once the parse has
// succeeded.
class TNodeBuilder {
public:
    // The handlers capture this, so the builder must stay in place and alive until Parse has
    // returned. ParseNodes keeps parser and builder as locals of one block for that reason.
    TNodeBuilder(TXmlParser& parser, TXDocument& document) : FDocument(document) {
        auto& e = parser.Events();
        e.OnXMLDeclaration.Subscribe([this](TOnXmlDeclarationArgs& a) {
            AddTop(FDocument.CreateXmlDeclaration(a.Version.value_or(""), a.Encoding.value_or(""),
                                                  a.Standalone.value_or("")));
        });
        e.OnStartElement.Subscribe([this](TOnStartElementArgs& a) {
            // The element belongs to the document from here on. If a later step throws, ParseNodes
            // frees it with the rest, so nothing needs to be undone here.
            TXElement* element = FDocument.CreateElement(a.Name);
            // The attributes are set while the element has no parent, when AddIdReference refuses
            // it. Its identity is registered later, when it is inserted under its parent.
            for (const auto& attr : *a.Attributes)
                element->SetAttribute(attr.Name, attr.Value);
            if (FOpen.empty()) {
                // An empty FOpen means either that no root has been seen or that the root is
                // already closed; FHasRoot tells the two apart, so a second root throws.
                if (FHasRoot)
                    throw EDocumentMustHaveOnlyOneRootNode("The document node can only have one root node");
                FHasRoot = true;
                AddTop(element);
            } else {
                FOpen.back()->AppendChild(element);
            }
            FOpen.push_back(element);
        });
        e.OnEndElement.Subscribe([this](TOnEndElementArgs&) { FOpen.pop_back(); });
        // The parser made the text for this event alone: it is moved into the node rather than copied.
        e.OnCharacters.Subscribe([this](TOnCharactersArgs& a) {
            // Text outside the root element, such as a line break after the declaration, is
            // dropped.
            if (!FOpen.empty())
                FOpen.back()->AppendChild(FDocument.CreateTextNode(std::move(a.Value)));
        });
        e.OnComment.Subscribe([this](TOnCommentArgs& a) {
            TXComment* comment = FDocument.CreateComment(a.Text);
            if (FOpen.empty())
                AddTop(comment);
            else
                FOpen.back()->AppendChild(comment);
        });
    }

    // Moves the list out, so it is to be called once, after the parse. The nodes remain owned by
    // the document; the list only points to them.
    std::vector<TXNode*> TakeTop() { return std::move(FTop); }

private:
    void AddTop(TXNode* node) { FTop.push_back(node); }
    TXDocument& FDocument;
    // The path of open elements from the root to the innermost one. Start and end events push and
    // pop it, and its last entry is the parent of whatever comes next.
    std::vector<TXElement*> FOpen;
    std::vector<TXNode*> FTop;
    bool FHasRoot = false;
};

const char* NodeTypeName(TNodeType type) {
    return NodeTypeNameTable[static_cast<int>(type)];
}

// Gives the fixed "#..." names. Types without one, such as elements and attributes, give an empty
// string.
const char* NodeTypeNames(TNodeType type) {
    switch (type) {
    case TNodeType::XmlDeclaration:
        return "#xml-declaration";
    case TNodeType::Document:
        return "#document";
    case TNodeType::DocumentFragment:
        return "#document-fragment";
    case TNodeType::CDATA:
        return "#cdata-section";
    case TNodeType::Comment:
        return "#comment";
    case TNodeType::SignificantWhitespace:
        return "#significant-whitespace";
    case TNodeType::Text:
        return "#text";
    case TNodeType::Whitespace:
        return "#whitespace";
    default:
        return "";
    }
}

// ---- TXNode
// -------------------------------------------------------------------------------------------------------

TXNode::TXNode(const std::string& prefix, TXDocument* ownerDocument, const std::string& localName)
    : FOwnerDocument(ownerDocument), FPrefix(prefix), FLocalName(localName) {}

// Only a node made by NewStandaloneElement has FOwnsDocument set; deleting it takes its private
// document along. The flag is cleared before the delete, and the document's destructor skips this
// node because it is in FManagedNodes, so neither is freed twice.
TXNode::~TXNode() {
    if (FOwnsDocument) {
        TXDocument* document = FOwnerDocument;
        FOwnsDocument = false;
        delete document;
    }
}

// Default for node types without a value; a type that has one overrides this, as TXAttribute does.
void TXNode::SetValue(const std::optional<std::string>&) {
    throw ENodeShouldNotHaveValue("This node type should not have a value");
}

std::string TXNode::Name() const {
    return FPrefix.empty() ? FLocalName : FPrefix + ":" + FLocalName;
}

std::shared_ptr<IReadOnlyNodeList_> TXNode::ChildNodes() const {
    return std::make_shared<TNodeListWrapper<TXNode>>(const_cast<std::vector<TXNode*>&>(FChildNodes));
}

bool TXNode::IsCharacterData() const {
    return IsCharacterDataKind(NodeType());
}

TXDeclaration* TXNode::AsXmlDeclaration() {
    return Cast<TXDeclaration>(this);
}
TXDocument* TXNode::AsDocument() {
    return Cast<TXDocument>(this);
}
TXElement* TXNode::AsElement() {
    return Cast<TXElement>(this);
}
TXAttribute* TXNode::AsAttribute() {
    return Cast<TXAttribute>(this);
}
TXCharacterData* TXNode::AsCharacterData() {
    return Cast<TXCharacterData>(this);
}
TXCDataSection* TXNode::AsCDataSection() {
    return Cast<TXCDataSection>(this);
}
TXComment* TXNode::AsComment() {
    return Cast<TXComment>(this);
}
TXSignificantWhitespace* TXNode::AsSignificantWhitespace() {
    return Cast<TXSignificantWhitespace>(this);
}
TXText* TXNode::AsText() {
    return Cast<TXText>(this);
}
TXWhitespace* TXNode::AsWhitespace() {
    return Cast<TXWhitespace>(this);
}

// Checks shared by child insertion and SetAttributeNode. It changes nothing, so a refused node and
// this node stay as they were.
void TXNode::CheckNewNode(TXNode* node) const {
    if (node->IsDocument())
        throw ENodeAlreadyInUse("The new node is an ancestor of this node");
    if (node->FParentNode)
        throw ENodeAlreadyInUse("The new node cannot be added because it already has a parent node");
    const TXNode* self = this;
    // A node without an owner document is accepted, and InsertNode then gives it one. Comparing
    // with self covers the case where this node is the document: its own FOwnerDocument is null,
    // while its nodes point to it.
    if (node->FOwnerDocument && node->FOwnerDocument != FOwnerDocument && node->FOwnerDocument != self)
        throw ENodeCreatedFromDifferentDocument("The new node was created from a different document");
    if (!AcceptsChildType(node->NodeType()))
        throw ENodeCreatedFromDifferentDocument(
            "This node is of a type that does not allow child nodes of the type of the new node");
    // A detached subtree cannot be inserted under one of its own descendants.
    for (const TXNode* p = this; p; p = p->FParentNode)
        if (p == node)
            throw ENodeAlreadyInUse("The new node is an ancestor of this node");
}

// Adds the single-root rule, which applies only to children of a document and so is kept out of
// the checks used for attributes.
void TXNode::CheckNewChild(TXNode* node) const {
    CheckNewNode(node);
    if (IsDocument() && static_cast<const TXDocument*>(this)->FDocumentElement && node->IsElement())
        throw EDocumentMustHaveOnlyOneRootNode("The document node can only have one root node");
}

// The point through which children are added. All checks run before the first change, so a throw
// from them leaves the tree untouched. An index equal to the number of children appends; anything
// beyond it, or below 0, throws.
TXNode* TXNode::InsertNode(int index, TXNode* newNode) {
    CheckNewChild(newNode);
    if (index < 0 || index > static_cast<int>(FChildNodes.size()))
        throw Platform::Rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    FChildNodes.insert(FChildNodes.begin() + index, newNode);
    TXDocument* document = IsDocument() ? static_cast<TXDocument*>(this) : FOwnerDocument;
    if (!newNode->FOwnerDocument)
        newNode->FOwnerDocument = document;
    // Must precede the registration below: AddIdReference refuses an element without a parent, so
    // its identity would otherwise never be entered.
    newNode->FParentNode = this;
    if (document) {
        // Only the inserted element itself is registered. Its descendants were entered when they
        // were inserted under their own parents, even if the subtree was still detached.
        if (newNode->IsElement())
            document->RegisterElementIds(static_cast<TXElement*>(newNode));
        else if (newNode->IsAttribute())
            document->RegisterIdAttribute(static_cast<TXAttribute*>(newNode));
    }
    return newNode;
}

TXNode* TXNode::AppendChild(TXNode* newChild) {
    return InsertNode(static_cast<int>(FChildNodes.size()), newChild);
}

// A reference node that is null or belongs to another parent is not found among the children and
// throws ENodeNotFound; it does not mean "append".
TXNode* TXNode::InsertBefore(TXNode* newChild, TXNode* refChild) {
    auto it = std::find(FChildNodes.begin(), FChildNodes.end(), refChild);
    if (it == FChildNodes.end())
        throw ENodeNotFound("The node is not a child of this node");
    int index = static_cast<int>(it - FChildNodes.begin());
    InsertNode(index, newChild);
    return FChildNodes[index];
}

TXNode* TXNode::InsertAfter(TXNode* newChild, TXNode* refChild) {
    auto it = std::find(FChildNodes.begin(), FChildNodes.end(), refChild);
    if (it == FChildNodes.end())
        throw ENodeNotFound("The node is not a child of this node");
    // After the last child the index equals the number of children, which InsertNode accepts as an
    // append.
    int index = static_cast<int>(it - FChildNodes.begin()) + 1;
    InsertNode(index, newChild);
    return FChildNodes[index];
}

// Detaches without freeing: the node stays held by its document, can be inserted again and is
// deleted with the document. Its identity references also stay, and GetElementById filters them by
// checking that the element is still attached.
TXNode* TXNode::RemoveChild(TXNode* oldChild) {
    auto it = std::find(FChildNodes.begin(), FChildNodes.end(), oldChild);
    if (it == FChildNodes.end())
        throw ENodeNotFound("The node is not a child of this node");
    FChildNodes.erase(it);
    oldChild->FParentNode = nullptr;
    // Without this reset the document would go on refusing a new root.
    if (IsDocument() && static_cast<TXDocument*>(this)->FDocumentElement == oldChild)
        static_cast<TXDocument*>(this)->FDocumentElement = nullptr;
    return oldChild;
}

TXNode* TXNode::ReplaceChild(TXNode* newChild, TXNode* oldChild) {
    auto it = std::find(FChildNodes.begin(), FChildNodes.end(), oldChild);
    if (it == FChildNodes.end())
        throw ENodeNotFound("The node is not a child of this node");
    int index = static_cast<int>(it - FChildNodes.begin());
    // The old child leaves first so that the root of a document can be replaced; CheckNewChild
    // would refuse a second element while FDocumentElement is set. The index stays right:
    // replacing b in [a, b, c] leaves [a, c], and inserting at 1 gives [a, new, c].
    RemoveChild(oldChild);
    try {
        InsertNode(index, newChild);
    } catch (...) {
        // If the new child is refused, the old one returns to its former index and the exception
        // goes on to the caller.
        InsertNode(index, oldChild);
        throw;
    }
    return oldChild;
}

// Joins the text of the children in order, by recursion. A node without children gives an empty
// string here.
std::string TXNode::InnerText() const {
    std::string text;
    for (auto* child : FChildNodes)
        text += child->InnerText();
    return text;
}

std::string TXNode::OuterXml() const {
    const TXNode* node = this;
    std::string declaration;
    // The declaration is looked for only as the first child. It is assembled by hand, leaving out
    // empty parts, because WriteNode does not support that node type.
    if (!FChildNodes.empty() && FChildNodes.front()->IsXmlDeclaration()) {
        auto* d = static_cast<const TXDeclaration*>(FChildNodes.front());
        // The text stays UTF-8: the declaration is written as it stands, without re-encoding anything.
        declaration = "<?xml";
        if (!d->Version().empty())
            declaration += " version=\"" + d->Version() + "\"";
        if (!d->Encoding().empty())
            declaration += " encoding=\"" + d->Encoding() + "\"";
        if (!d->Standalone().empty())
            declaration += " standalone=\"" + d->Standalone() + "\"";
        declaration += "?>";
    }
    // For a document only the root element is written after the declaration; comments beside the
    // root do not appear. Without a root the result is the declaration alone, possibly empty.
    if (node->IsDocument()) {
        node = static_cast<const TXDocument*>(node)->DocumentElement();
        if (!node)
            return declaration;
    }
    // A call on a text, comment or attribute node throws: only elements and documents have outer
    // XML.
    if (!node->IsElement())
        throw EXmlSerializerException(std::string("The node type [") + NodeTypeName(node->NodeType()) +
                                      "] is not supported");
    std::ostringstream out;
    {
        TXmlWriter writer(out);
        writer.Settings().StrictXml = false;
        WriteNode(writer, node);
        // The text is read from the stream below, so everything the writer still holds must be
        // passed on first.
        writer.Flush();
    }
    return declaration + out.str();
}

// The copy is created by the same owner document, which holds it, and it has no parent. A deep
// copy clones the children by recursion and appends each one. Types not listed, such as CDATA,
// throw.
TXNode* TXNode::CloneNode(bool deep) const {
    TXDocument* document = FOwnerDocument;
    TXNode* copy = nullptr;
    switch (NodeType()) {
    case TNodeType::XmlDeclaration: {
        auto* d = static_cast<const TXDeclaration*>(this);
        copy = document->CreateXmlDeclaration(d->Version(), d->Encoding(), d->Standalone());
        break;
    }
    case TNodeType::Document:
        copy = new TXDocument();
        break;
    case TNodeType::Attribute:
        copy = document->CreateAttribute(Name());
        // Copies the optional itself, so an attribute without a value stays without one instead of
        // becoming empty.
        static_cast<TXAttribute*>(copy)->FValue = static_cast<const TXAttribute*>(this)->FValue;
        break;
    case TNodeType::Comment:
    case TNodeType::Text: {
        auto value = GetValue();
        if (!value)
            throw Platform::Rtl::EInvalidOperation("The optional text has no value");
        copy = NodeType() == TNodeType::Comment ? static_cast<TXNode*>(document->CreateComment(*value))
                                                : document->CreateTextNode(*value);
        break;
    }
    case TNodeType::Element: {
        auto* element = document->CreateElement(Name());
        for (auto* a : static_cast<const TXElement*>(this)->FAttributes) {
            // Each attribute is created anew, since one attribute can belong to one element only.
            // The copy has no parent yet, so its identity is not registered here and cannot clash
            // with the original's until the copy is inserted.
            element->SetAttributeNode(document->CreateAttribute(a->Name()));
            element->GetAttributeNode(a->Name())->SetValue(a->FValue);
        }
        copy = element;
        break;
    }
    default:
        throw EInvalidOperationException("This node type cannot be cloned");
    }
    if (deep)
        for (auto* child : FChildNodes)
            copy->AppendChild(child->Clone());
    return copy;
}

// ---- declaration, character data, attribute, element
// ----------------------------------------------------------

TXDeclaration::TXDeclaration(TXDocument* owner, std::string version, std::string encoding,
                             std::string standalone)
    : TXNode("", owner, "#xml-declaration"), FVersion(std::move(version)), FEncoding(std::move(encoding)),
      FStandalone(std::move(standalone)) {}

// Each part starts with a space and the final Trim removes the first one, giving for example
// version='1.0' encoding='UTF-8'. Empty parts are left out.
std::optional<std::string> TXDeclaration::GetValue() const {
    std::string s;
    if (!FVersion.empty())
        s += " version='" + FVersion + "'";
    if (!FEncoding.empty())
        s += " encoding='" + FEncoding + "'";
    if (!FStandalone.empty())
        s += " standalone='" + FStandalone + "'";
    return Platform::Rtl::Trim(s);
}

TXCharacterData::TXCharacterData(TXDocument* owner, const char* name, std::string value)
    : TXNode("", owner, name), FValue(std::move(value)) {}

void TXAttribute::SetValue(const std::optional<std::string>& value) {
    TXDocument* document = OwnerDocument();
    // The registry is keyed by value, so the old key has to be removed while FValue still holds
    // it; after the assignment below it could no longer be found. Attributes with other names, or
    // not yet set on an element, only change their value.
    if (IsIdName(LocalName()) && FOwnerElement && document) {
        if (FValue)
            document->RemoveIdReference(*FValue, FOwnerElement);
        if (value)
            document->AddIdReference(*value, FOwnerElement);
    }
    FValue = value;
}

// Attribute is in the list because SetAttributeNode runs the same CheckNewNode, which asks this
// method about the attribute's type.
bool TXElement::AcceptsChildType(TNodeType type) const {
    return type == TNodeType::Attribute || type == TNodeType::CDATA || type == TNodeType::Comment ||
           type == TNodeType::Element || type == TNodeType::Text;
}

std::shared_ptr<IReadOnlyAttributeList> TXElement::Attributes() const {
    return std::make_shared<TNodeListWrapper<TXAttribute>>(
        const_cast<std::vector<TXAttribute*>&>(FAttributes));
}

TXElement* TXElement::AddElement(const std::string& name) {
    return static_cast<TXElement*>(AppendChild(OwnerDocument()->CreateElement(name)));
}

TXText* TXElement::AddText(const std::string& text) {
    return static_cast<TXText*>(AppendChild(OwnerDocument()->CreateTextNode(text)));
}

TXComment* TXElement::AddComment(const std::string& text) {
    return static_cast<TXComment*>(AppendChild(OwnerDocument()->CreateComment(text)));
}

// Replaces an existing attribute of that name. The value goes directly into the field because the
// attribute has no element yet; SetAttributeNode then registers the identity with the value
// already in place.
void TXElement::SetAttribute(const std::string& name, const std::string& value) {
    TXAttribute* attribute = OwnerDocument()->CreateAttribute(name);
    attribute->FValue = value;
    SetAttributeNode(attribute);
}

// Compares the full name including the prefix, so "Id" does not find "ds:Id". The search is linear
// and returns null when there is no match.
TXAttribute* TXElement::GetAttributeNode(const std::string& name) const {
    for (auto* a : FAttributes)
        if (IsQualifiedName(name, a->FPrefix, a->FLocalName))
            return a;
    return nullptr;
}

// Returns the attribute that was replaced, or null. The new one goes to the end of the list, so
// replacing an attribute changes the order in which attributes are written.
TXAttribute* TXElement::SetAttributeNode(TXAttribute* newAttr) {
    CheckNewNode(newAttr);
    if (newAttr->FOwnerElement)
        throw ENodeAlreadyInUse("The new node is already an attribute of another XmlElement object");
    TXDocument* document = OwnerDocument();
    TXAttribute* replaced = GetAttributeNode(newAttr->Name());
    // The old identity must go before the new one is entered. Both name the same element, so with
    // equal values the reverse order would delete the reference just added.
    if (replaced) {
        FAttributes.erase(std::find(FAttributes.begin(), FAttributes.end(), replaced));
        if (document)
            document->UnregisterIdAttribute(replaced);
    }
    FAttributes.push_back(newAttr);
    newAttr->FOwnerElement = this;
    if (document)
        document->RegisterIdAttribute(newAttr);
    return replaced;
}

// ---- document
// ---------------------------------------------------------------------------------------------------

TXDocument::TXDocument() : TXNode("", nullptr, "#document") {}

TXDocument::~TXDocument() {
    // A managed node is the one freeing this document: it must not be freed again here.
    for (auto* node : FNodes) {
        // The skipped node is the standalone element whose destructor is running this one. Other
        // nodes are deleted individually from FNodes, not through their parents, so a detached
        // node is freed as well.
        if (!FManagedNodes.empty() && FManagedNodes.count(node))
            continue;
        node->FOwnsDocument = false;
        delete node;
    }
}

// Tells in constant time whether this document owns the node. The slot alone is not enough, since
// it may refer to a position in another document; the entry at that position must be this very
// node.
bool TXDocument::Holds(const TXNode* node) const {
    const std::uint32_t slot = node->FDocumentSlot;
    return slot < FNodes.size() && FNodes[slot] == node;
}

// Keeps the invariant that FNodes[node->FDocumentSlot] is the node. Holding a node twice has no
// effect. NoSlot marks a node without a position and can never be given out as one, hence the
// limit.
void TXDocument::Hold(TXNode* node) {
    if (Holds(node))
        return;
    if (FNodes.size() >= TXNode::NoSlot)
        throw Classes::EXmlException("Too many nodes in one document");
    node->FDocumentSlot = static_cast<std::uint32_t>(FNodes.size());
    FNodes.push_back(node);
}

// Removes in constant time by moving the last node into the gap, so the order of FNodes is not the
// order of creation after a removal. Nothing is deleted: the caller becomes responsible for the
// node.
void TXDocument::Unhold(TXNode* node) {
    if (!Holds(node))
        return;
    const std::uint32_t slot = node->FDocumentSlot;
    TXNode* last = FNodes.back();
    FNodes[slot] = last;
    last->FDocumentSlot = slot;
    FNodes.pop_back();
    // Comes last because the node may itself be the last entry, in which case the line above has
    // just given it a slot again.
    node->FDocumentSlot = TXNode::NoSlot;
}

// Undoes a failed parse by deleting the nodes from position count on. This is correct only if
// nothing was released since count was taken, because Unhold moves nodes to other positions.
void TXDocument::FreeNodesFrom(std::size_t count) {
    // Identity references first: an element may be named by an attribute made after it.
    for (std::size_t i = count; i < FNodes.size(); ++i)
        if (FNodes[i]->IsAttribute())
            UnregisterIdAttribute(static_cast<TXAttribute*>(FNodes[i]));
    while (FNodes.size() > count) {
        TXNode* node = FNodes.back();
        FNodes.pop_back();
        node->FDocumentSlot = TXNode::NoSlot;
        delete node;
    }
}

bool TXDocument::AcceptsChildType(TNodeType type) const {
    return type == TNodeType::XmlDeclaration || type == TNodeType::Comment || type == TNodeType::Element ||
           type == TNodeType::Text;
}

// FDocumentElement is set only after the base has inserted the node: its checks read that field,
// and a refused node must not become the root.
TXNode* TXDocument::InsertNode(int index, TXNode* newNode) {
    TXNode::InsertNode(index, newNode);
    if (newNode->IsElement() && !FDocumentElement)
        FDocumentElement = static_cast<TXElement*>(newNode);
    return newNode;
}

template <class T> T* TXDocument::Adopt(T* node) {
    // Hold can throw, at the node limit or when memory runs out; the guard then deletes the node.
    // On success the document is the owner and the returned pointer is only a reference.
    std::unique_ptr<T> guard(node);
    Hold(node);
    return guard.release();
}

TXElement* TXDocument::CreateElement(const std::string& name) {
    std::string prefix, local;
    SplitNodeName(name, prefix, local);
    return CreateElement(prefix, local);
}

TXElement* TXDocument::CreateElement(const std::string& prefix, const std::string& localName) {
    if (localName.empty())
        throw EXmlElementException("Invalid node local name: " + localName);
    return Adopt(new TXElement(prefix, this, localName));
}

TXAttribute* TXDocument::CreateAttribute(const std::string& name) {
    std::string prefix, local;
    SplitNodeName(name, prefix, local);
    return CreateAttribute(prefix, local);
}

TXAttribute* TXDocument::CreateAttribute(const std::string& prefix, const std::string& localName) {
    if (localName.empty())
        throw EXmlElementException("Invalid node local name: " + localName);
    return Adopt(new TXAttribute(prefix, this, localName));
}

TXText* TXDocument::CreateTextNode(std::string text) {
    return Adopt(new TXText(this, std::move(text)));
}
TXComment* TXDocument::CreateComment(std::string comment) {
    return Adopt(new TXComment(this, std::move(comment)));
}
TXDeclaration* TXDocument::CreateXmlDeclaration(const std::string& version, const std::string& encoding,
                                                const std::string& standalone) {
    return Adopt(new TXDeclaration(this, version, encoding, standalone));
}

// A live view of the document, not a copy: it follows later changes and must not outlive the
// document. The count includes attributes and detached nodes.
class TDocumentNodeSet : public IReadOnlyNodeSet_ {
public:
    explicit TDocumentNodeSet(const TXDocument& document) : FDocument(document) {}
    bool Contains(const TXNode* node) const override { return node && FDocument.Holds(node); }
    int Count() const override { return static_cast<int>(FDocument.FNodes.size()); }

private:
    const TXDocument& FDocument;
};

std::shared_ptr<IReadOnlyNodeSet_> TXDocument::Nodes() const {
    return std::make_shared<TDocumentNodeSet>(*this);
}

// Takes over a node with its attributes and, when deep, its descendants. Identities are entered
// only for elements that have a parent, so the top of a detached subtree is registered later, on
// insertion.
void TXDocument::RegisterNode(TXNode* node, bool deep) {
    Hold(node);
    node->FOwnerDocument = this;
    if (node->IsElement())
        for (auto* a : static_cast<TXElement*>(node)->FAttributes) {
            Hold(a);
            a->FOwnerDocument = this;
            RegisterIdAttribute(a);
        }
    if (deep)
        for (auto* child : node->FChildNodes)
            RegisterNode(child, true);
}

// Reverse of RegisterNode: afterwards the document neither owns nor frees the node, and the caller
// has to delete it or register it elsewhere.
TXNode* TXDocument::ReleaseNode(TXNode* node, bool deep) {
    Unhold(node);
    node->FOwnerDocument = nullptr;
    if (node->IsElement())
        for (auto* a : static_cast<TXElement*>(node)->FAttributes) {
            // Goes before the attribute is let go, so that the registry keeps no pointer to an
            // element the document no longer owns.
            UnregisterIdAttribute(a);
            Unhold(a);
            a->FOwnerDocument = nullptr;
        }
    if (deep)
        for (auto* child : node->FChildNodes)
            ReleaseNode(child, true);
    return node;
}

bool TXDocument::AddIdReference(const std::string& key, TXElement* element) {
    // An empty key is no identity, and an element without a parent is entered when it is inserted.
    // A false result is therefore normal and not an error.
    if (key.empty() || !element || !element->ParentNode())
        return false;
    FIDReferences[key].insert(element);
    return true;
}

void TXDocument::RemoveIdReference(const std::string& key, TXElement* element) {
    auto it = FIDReferences.find(key);
    if (it == FIDReferences.end())
        return;
    // Removes only this element, since others may share the key; a key left without elements is
    // dropped.
    it->second.erase(element);
    if (it->second.empty())
        FIDReferences.erase(it);
}

bool TXDocument::RegisterIdAttribute(TXAttribute* attribute) {
    if (!IsIdName(attribute->LocalName()))
        return false;
    std::string value = attribute->FValue.value_or("");
    if (value.empty())
        return false;
    return AddIdReference(value, attribute->FOwnerElement);
}

void TXDocument::UnregisterIdAttribute(TXAttribute* attribute) {
    if (IsIdName(attribute->LocalName()) && attribute->FValue)
        RemoveIdReference(*attribute->FValue, attribute->FOwnerElement);
}

// Stops at the first attribute that was really entered. With id="" and ID="7" the empty one is
// refused and the element is found under "7".
void TXDocument::RegisterElementIds(TXElement* element) {
    for (auto* a : element->FAttributes)
        if (RegisterIdAttribute(a))
            break;
}

// Returns null for an unknown id and throws when several elements are registered under it.
// Duplicates are thus accepted at insertion and reported only when looked up.
TXElement* TXDocument::GetElementById(const std::string& id) const {
    auto it = FIDReferences.find(id);
    if (it == FIDReferences.end() || it->second.empty())
        return nullptr;
    if (it->second.size() > 1)
        throw Classes::EXmlException("Duplicated item");
    TXElement* element = *it->second.begin();
    // An entry can belong to a removed or never inserted subtree, so the parents are followed to
    // the top; only an element whose topmost ancestor is a document is returned.
    const TXNode* top = element;
    while (top->ParentNode())
        top = top->ParentNode();
    return top->IsDocument() ? element : nullptr;
}

// Leaves the original where it is and returns a parentless copy owned by this document, which the
// caller still has to insert.
TXNode* TXDocument::ImportNode(TXNode* node, bool deep) {
    TNodeType t = node->NodeType();
    if (t != TNodeType::XmlDeclaration && t != TNodeType::Element && t != TNodeType::Attribute &&
        !node->IsCharacterData())
        throw EInvalidOperationException(std::string("Node type '") + NodeTypeName(t) +
                                         "' cannot be imported");
    // CloneNode creates the copy in the source document, so it must be released there before being
    // registered here; each node has one slot and can be held by one document at a time.
    TXNode* copy = node->CloneNode(deep);
    TXDocument* source = node->OwnerDocument();
    if (source)
        source->ReleaseNode(copy, deep);
    RegisterNode(copy, deep);
    return copy;
}

// Parses into this document without touching its tree. The returned top-level nodes are already
// owned but have no parent. On failure all nodes created since the start are deleted and the
// exception goes on.
std::vector<TXNode*> TXDocument::ParseNodes(const std::string& xml) {
    const std::size_t held = FNodes.size();
    try {
        TXmlParser parser(std::make_shared<TMemoryByteSource>(xml), "UTF-8");
        TNodeBuilder builder(parser, *this);
        parser.Parse();
        return builder.TakeTop();
    } catch (...) {
        FreeNodesFrom(held);
        throw;
    }
}

void TXDocument::LoadXml(const std::string& xml) {
    const std::size_t held = FNodes.size();
    auto nodes = ParseNodes(xml);
    // All or nothing: a second root is refused before anything is inserted, and what was parsed is freed.
    if (FDocumentElement &&
        std::any_of(nodes.begin(), nodes.end(), [](TXNode* n) { return n->IsElement(); })) {
        FreeNodesFrom(held);
        throw EDocumentMustHaveOnlyOneRootNode("The document node can only have one root node");
    }
    // Nodes are added after any existing children, so loading does not clear the document first.
    for (auto* node : nodes)
        AppendChild(node);
}

// Returns the first top-level element, owned by this document but without a parent; the caller
// inserts it where it is wanted.
TXElement* TXDocument::ParseElement(const std::string& xml) {
    const std::size_t held = FNodes.size();
    TXElement* element = nullptr;
    for (auto* node : ParseNodes(xml))
        if (!element && node->IsElement())
            element = static_cast<TXElement*>(node);
    if (!element) {
        FreeNodesFrom(held);
        throw Classes::EXmlException("The text holds no element");
    }
    // The declaration and comments around the element are not kept.
    for (std::size_t i = FNodes.size(); i-- > held;)
        if (!FNodes[i]->ParentNode() && FNodes[i] != element && !FNodes[i]->IsAttribute()) {
            TXNode* node = FNodes[i];
            Unhold(node);
            delete node;
        }
    return element;
}

// Turns the ownership round: the caller owns the element and the element owns its document, so
// deleting the element frees everything.
std::unique_ptr<TXElement> NewStandaloneElement(const std::string& name) {
    auto document = std::make_unique<TXDocument>();
    TXElement* element = document->CreateElement(name);
    document->AppendChild(element);
    // Until release the unique_ptr still owns the document, so a failure up to here frees both.
    // Once the element is marked as managed and owning, no step that can throw comes before
    // release, which prevents a double delete.
    document->FManagedNodes.insert(element);
    element->FOwnsDocument = true;
    document.release();
    return std::unique_ptr<TXElement>(element);
}

} // namespace Zof::Xml
