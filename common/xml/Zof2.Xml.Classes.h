// The XML document model: a tree of nodes that a document owns. Tree links (parent, children, attributes)
// never own anything; every node belongs to exactly one document, which frees it. A standalone element owns
// the private document it lives in.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>
#include "Platform.Rtl.Exceptions.h"

namespace Zof::Xml {

// Exposes XML as a tree of nodes that callers obtain from a document, link together, and read or
// change through one common base class. Every concrete kind except the document has a private
// constructor, so a node starts out in the document's code, for instance in a Create method or a
// parse, and is put into the tree in a separate step. Each kind reports what it is through
// NodeType and which children it takes through AcceptsChildType. Being owned and being placed are
// independent: a node that was made but never inserted still belongs to its document. Beside the
// tree, the document keeps a pointer to the root element and an index from ID to elements.
enum class TNodeType : std::uint8_t {
    None,
    XmlDeclaration,
    Document,
    DocumentFragment,
    Attribute,
    CDATA,
    Comment,
    DocumentType,
    Element,
    EndElement,
    EndEntity,
    Entity,
    EntityReference,
    Notation,
    ProcessingInstruction,
    SignificantWhitespace,
    Text,
    Whitespace
};
const char* NodeTypeName(TNodeType type);
// "#text", "#document", ... for the kinds that have no name of their own; empty for the others.
const char* NodeTypeNames(TNodeType type);

// The document model's own exception family (distinct from the conversions' EXmlException).
namespace Classes {
// The second argument is the base class, so a base has to be declared above the entries that name
// it. A handler for EInvalidOperationException also receives the four kinds listed under it, while
// EXmlSerializerException derives straight from the platform exception and passes by a handler for
// Classes::EXmlException.
ZUV_DECLARE_EXCEPTION(EXmlException, Platform::Rtl::Exception)
ZUV_DECLARE_EXCEPTION(EXmlElementException, EXmlException)
ZUV_DECLARE_EXCEPTION(ENodeNotFound, EXmlException)
ZUV_DECLARE_EXCEPTION(EInvalidOperationException, EXmlException)
ZUV_DECLARE_EXCEPTION(ENodeAlreadyInUse, EInvalidOperationException)
ZUV_DECLARE_EXCEPTION(ENodeCreatedFromDifferentDocument, EInvalidOperationException)
ZUV_DECLARE_EXCEPTION(EDocumentMustHaveOnlyOneRootNode, EInvalidOperationException)
ZUV_DECLARE_EXCEPTION(ENodeShouldNotHaveValue, EInvalidOperationException)
} // namespace Classes
// Raised when a node kind cannot be written as XML.
ZUV_DECLARE_EXCEPTION(EXmlSerializerException, Platform::Rtl::Exception)

class TXNode;
// The conversion and navigation methods of TXNode return pointers to classes that are defined
// further down and themselves derive from TXNode, so the names must be known first.
class TXDocument;
class TXElement;
class TXAttribute;
class TXDeclaration;
class TXCharacterData;
class TXCDataSection;
class TXComment;
class TXSignificantWhitespace;
class TXText;
class TXWhitespace;

// Read-only refers to the list, not to its items: Item is const yet hands out a mutable T*, so a
// caller can still change the nodes it finds here.
template <class T> class IReadOnlyNodeList {
public:
    // Lists are handed out as shared_ptr to this interface, so destruction has to work through the
    // base type.
    virtual ~IReadOnlyNodeList() = default;
    virtual int Count() const = 0;
    virtual T* Item(int index) const = 0;
    virtual int IndexOf(const T* node) const = 0;
    virtual bool Contains(const T* node) const = 0;
};

// Adds the changing operations on top of the read-only ones; code that should not alter a list can
// be given the base interface of the same object.
template <class T> class INodeList : public IReadOnlyNodeList<T> {
public:
    virtual void Delete(int index) = 0;
    virtual void SetItem(int index, T* node) = 0;
    virtual void Clear() = 0;
    virtual void Add(T* node) = 0;
    virtual void Insert(int index, T* node) = 0;
    virtual bool OwnsObjects() const = 0;
};

// Offers membership and size only. There is no index and no iteration, so callers cannot come to
// depend on an order.
template <class T> class IReadOnlyNodeSet {
public:
    virtual ~IReadOnlyNodeSet() = default;
    virtual bool Contains(const T* node) const = 0;
    virtual int Count() const = 0;
};

using IReadOnlyNodeList_ = IReadOnlyNodeList<TXNode>;
using IReadOnlyAttributeList = IReadOnlyNodeList<TXAttribute>;
using IReadOnlyNodeSet_ = IReadOnlyNodeSet<TXNode>;

// A view over a live list; it does not own the list nor its items, and must not outlive its node.
template <class T> class TNodeListWrapper : public INodeList<T> {
public:
    // Keeps a reference to the caller's vector, not a copy: later changes to the vector show here
    // at once, and changes made here go straight into it.
    explicit TNodeListWrapper(std::vector<T*>& list) : FList(list) {}
    int Count() const override { return static_cast<int>(FList.size()); }
    T* Item(int index) const override { return FList.at(Check(index)); }
    // Linear search by pointer identity, so two nodes with equal content are different items. If a
    // pointer occurs twice the first position is returned, and -1 means not found.
    int IndexOf(const T* node) const override {
        for (std::size_t i = 0; i < FList.size(); ++i)
            if (FList[i] == node)
                return static_cast<int>(i);
        return -1;
    }
    bool Contains(const T* node) const override { return IndexOf(node) >= 0; }
    // Erases only the pointer. The node is not freed and its parent link is not touched, and the
    // same holds for SetItem and Clear; later items move down by one.
    void Delete(int index) override { FList.erase(FList.begin() + Check(index)); }
    void SetItem(int index, T* node) override { FList.at(Check(index)) = node; }
    void Clear() override { FList.clear(); }
    void Add(T* node) override { FList.push_back(node); }
    // Unlike the other indexed methods, this one accepts index == Count(), which appends. With
    // three items, 3 is valid and 4 is not. Check(-1) always throws, so an index out of range
    // never reaches the insert.
    void Insert(int index, T* node) override {
        if (index < 0 || index > Count())
            Check(-1);
        FList.insert(FList.begin() + index, node);
    }
    bool OwnsObjects() const override { return false; }

private:
    // Valid indexes run from 0 to Count() - 1, so an empty list rejects every index. The test
    // comes before the cast because a negative int would turn into a huge size_t.
    std::size_t Check(int index) const {
        if (index < 0 || index >= Count())
            throw Platform::Rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
        return static_cast<std::size_t>(index);
    }
    std::vector<T*>& FList;
};

// Base of all node kinds. It stores the links and the split name, and its defaults describe a leaf
// without value or attributes; derived kinds override only what differs.
class TXNode {
public:
    virtual ~TXNode();
    // A memberwise copy would share the child pointers and claim the same slot in the document's
    // list as the original. Copies are made with CloneNode instead.
    TXNode(const TXNode&) = delete;
    TXNode& operator=(const TXNode&) = delete;

    // An empty optional means the node has no value at all, which is different from a value that
    // is an empty string.
    virtual std::optional<std::string> GetValue() const { return std::nullopt; }
    virtual void SetValue(const std::optional<std::string>& value);
    std::optional<std::string> Value() const { return GetValue(); }
    // Refuses every child by default, so a new kind that may have children must override this.
    virtual bool AcceptsChildType(TNodeType) const { return false; }
    virtual TXNode* ParentNode() const { return FParentNode; }
    virtual TXDocument* OwnerDocument() const { return FOwnerDocument; }
    virtual TNodeType NodeType() const = 0;
    virtual std::string Name() const;
    virtual std::string Prefix() const { return FPrefix; }
    virtual std::string LocalName() const { return FLocalName; }
    // Null, not an empty list, for kinds without attributes; check the result before using it on a
    // node of unknown kind.
    virtual std::shared_ptr<IReadOnlyAttributeList> Attributes() const { return nullptr; }
    bool HasChildNodes() const { return !FChildNodes.empty(); }
    std::shared_ptr<IReadOnlyNodeList_> ChildNodes() const;
    TXNode* FirstChild() const { return FChildNodes.empty() ? nullptr : FChildNodes.front(); }
    TXNode* LastChild() const { return FChildNodes.empty() ? nullptr : FChildNodes.back(); }
    // Lets a range-based for walk the direct children. The iterators belong to the live vector, so
    // inserting or removing children inside such a loop can invalidate them; collect the nodes
    // first if the loop changes the tree.
    std::vector<TXNode*>::const_iterator begin() const { return FChildNodes.begin(); }
    std::vector<TXNode*>::const_iterator end() const { return FChildNodes.end(); }

    // The only virtual method among those that change the child list; TXDocument overrides it.
    virtual TXNode* InsertNode(int index, TXNode* newNode);
    TXNode* AppendChild(TXNode* newChild);
    TXNode* RemoveChild(TXNode* oldChild);
    TXNode* ReplaceChild(TXNode* newChild, TXNode* oldChild);
    TXNode* InsertAfter(TXNode* newChild, TXNode* refChild);
    TXNode* InsertBefore(TXNode* newChild, TXNode* refChild);
    std::string OuterXml() const;
    virtual std::string InnerText() const;
    TXNode* Clone() const { return CloneNode(true); }
    // The copy is made by this node's document and is not inserted (a document's copy is a new document that
    // the caller owns).
    TXNode* CloneNode(bool deep) const;

    // These tests compare NodeType and need no cast, so they can be used to choose the right As
    // method beforehand and avoid its exception.
    bool IsXmlDeclaration() const { return NodeType() == TNodeType::XmlDeclaration; }
    bool IsDocument() const { return NodeType() == TNodeType::Document; }
    bool IsElement() const { return NodeType() == TNodeType::Element; }
    bool IsAttribute() const { return NodeType() == TNodeType::Attribute; }
    bool IsCharacterData() const;
    bool IsCDataSection() const { return NodeType() == TNodeType::CDATA; }
    bool IsComment() const { return NodeType() == TNodeType::Comment; }
    bool IsSignificantWhitespace() const { return NodeType() == TNodeType::SignificantWhitespace; }
    bool IsText() const { return NodeType() == TNodeType::Text; }
    bool IsWhitespace() const { return NodeType() == TNodeType::Whitespace; }
    // std::bad_cast when the node is not one.
    TXDeclaration* AsXmlDeclaration();
    TXDocument* AsDocument();
    TXElement* AsElement();
    TXAttribute* AsAttribute();
    TXCharacterData* AsCharacterData();
    TXCDataSection* AsCDataSection();
    TXComment* AsComment();
    TXSignificantWhitespace* AsSignificantWhitespace();
    TXText* AsText();
    TXWhitespace* AsWhitespace();

protected:
    TXNode(const std::string& prefix, TXDocument* ownerDocument, const std::string& localName);
    void CheckNewNode(TXNode* node) const;
    void CheckNewChild(TXNode* node) const;

private:
    friend class TXDocument;
    friend class TXElement;
    friend std::unique_ptr<TXElement> NewStandaloneElement(const std::string& name);
    // Null while the node is not inserted. An attribute additionally has its own link to its
    // element, TXAttribute::FOwnerElement.
    TXNode* FParentNode = nullptr;
    TXDocument* FOwnerDocument = nullptr;
    // Kept apart from FOwnerDocument because pointing to a document does not by itself mean owning
    // it; false unless set explicitly.
    bool FOwnsDocument = false;
    // The node's place in its document's list of the nodes it frees (NoSlot when no document holds it).
    static constexpr std::uint32_t NoSlot = 0xFFFFFFFFu;
    // Must follow the node if its entry moves: a node shifted from slot 5 to slot 2 has to store
    // 2. The highest 32-bit number is taken by NoSlot, so it can't serve as a real slot.
    std::uint32_t FDocumentSlot = NoSlot;
    std::string FPrefix;
    std::string FLocalName;
    // Children in document order. Attributes are not among them but in TXElement::FAttributes, so
    // HasChildNodes can be false on an element that has attributes.
    std::vector<TXNode*> FChildNodes;
};

// Version, encoding and standalone are given at construction and have no public setters. The
// getters return references into the node, which are valid only as long as it lives.
class TXDeclaration : public TXNode {
public:
    std::optional<std::string> GetValue() const override;
    bool AcceptsChildType(TNodeType) const override { return false; }
    TNodeType NodeType() const override { return TNodeType::XmlDeclaration; }
    const std::string& Version() const { return FVersion; }
    const std::string& Encoding() const { return FEncoding; }
    const std::string& Standalone() const { return FStandalone; }

private:
    friend class TXDocument;
    TXDeclaration(TXDocument* owner, std::string version, std::string encoding, std::string standalone);
    std::string FVersion, FEncoding, FStandalone;
};

// Shared base of the kinds whose whole content is one string. They take no children, so InnerText
// comes from the value and not from a walk over the tree.
class TXCharacterData : public TXNode {
public:
    std::optional<std::string> GetValue() const override { return FValue; }
    // Stores an empty optional as it is: afterwards GetValue returns no value, while InnerText
    // returns "".
    void SetValue(const std::optional<std::string>& value) override { FValue = value; }
    bool AcceptsChildType(TNodeType) const override { return false; }
    std::string InnerText() const override { return FValue.value_or(""); }

protected:
    TXCharacterData(TXDocument* owner, const char* name, std::string value);

private:
    std::optional<std::string> FValue;
};

// Generates one class per kind, differing only in the NodeType result and the fixed name passed to
// the base. The private constructor with TXDocument as friend keeps creation inside the document,
// so no such node can exist outside its bookkeeping by way of a plain new.
#define ZOF_XML_CHARACTER_DATA(Name, Kind, NodeName)                                                         \
    class Name : public TXCharacterData {                                                                    \
    public:                                                                                                  \
        TNodeType NodeType() const override { return TNodeType::Kind; }                                      \
                                                                                                             \
    private:                                                                                                 \
        friend class TXDocument;                                                                             \
        Name(TXDocument* owner, std::string value) : TXCharacterData(owner, NodeName, std::move(value)) {}   \
    };
// Of these five, only comments and text have a public Create method on TXDocument; the other three
// can be constructed only by the document's own code.
ZOF_XML_CHARACTER_DATA(TXCDataSection, CDATA, "#cdata-section")
ZOF_XML_CHARACTER_DATA(TXComment, Comment, "#comment")
ZOF_XML_CHARACTER_DATA(TXSignificantWhitespace, SignificantWhitespace, "#significant-whitespace")
ZOF_XML_CHARACTER_DATA(TXText, Text, "#text")
ZOF_XML_CHARACTER_DATA(TXWhitespace, Whitespace, "#whitespace")
#undef ZOF_XML_CHARACTER_DATA

class TXAttribute : public TXNode {
public:
    // Never returns an empty optional: an unset value reads as "". The result therefore can't tell
    // an unset attribute from an empty one.
    std::optional<std::string> GetValue() const override { return FValue.value_or(""); }
    void SetValue(const std::optional<std::string>& value) override;
    bool AcceptsChildType(TNodeType) const override { return false; }
    TNodeType NodeType() const override { return TNodeType::Attribute; }
    TXElement* OwnerElement() const { return FOwnerElement; }

private:
    friend class TXNode;
    friend class TXDocument;
    friend class TXElement;
    TXAttribute(const std::string& prefix, TXDocument* owner, const std::string& localName)
        : TXNode(prefix, owner, localName) {}
    std::optional<std::string> FValue;
    // Null until the attribute is attached to an element.
    TXElement* FOwnerElement = nullptr;
};

// Holds attributes in a list of their own beside the inherited children, so code that visits a
// whole element has to go through both.
class TXElement : public TXNode {
public:
    bool AcceptsChildType(TNodeType type) const override;
    TNodeType NodeType() const override { return TNodeType::Element; }
    std::shared_ptr<IReadOnlyAttributeList> Attributes() const override;
    // Direct reference to the live vector, without the list object that Attributes returns. Adding
    // or removing an attribute during a loop over it can invalidate the iterators.
    const std::vector<TXAttribute*>& AttributeList() const { return FAttributes; }

    TXElement* AddElement(const std::string& name);
    TXText* AddText(const std::string& text);
    TXComment* AddComment(const std::string& text);
    void SetAttribute(const std::string& name, const std::string& value);
    // Null when the element has no attribute of that name; HasAttribute relies on this.
    TXAttribute* GetAttributeNode(const std::string& name) const;
    // The attribute it replaced, or null.
    TXAttribute* SetAttributeNode(TXAttribute* newAttr);
    bool HasAttributes() const { return !FAttributes.empty(); }
    // Tests presence, not content, so an attribute whose value is "" counts as present.
    bool HasAttribute(const std::string& name) const { return GetAttributeNode(name) != nullptr; }

private:
    friend class TXNode;
    friend class TXDocument;
    TXElement(const std::string& prefix, TXDocument* owner, const std::string& localName)
        : TXNode(prefix, owner, localName) {}
    std::vector<TXAttribute*> FAttributes;
};

// The document is a node itself, which lets the child methods work on top-level nodes too. It is
// the one kind that callers can construct directly.
class TXDocument : public TXNode {
public:
    TXDocument();
    ~TXDocument() override;

    bool AcceptsChildType(TNodeType type) const override;
    // Always null, as the document is the top of the tree; a loop that climbs through ParentNode
    // ends here.
    TXNode* ParentNode() const override { return nullptr; }
    // Null even though the document manages nodes. Code that needs the document of an arbitrary
    // node must treat the case where the node is the document separately.
    TXDocument* OwnerDocument() const override { return nullptr; }
    TNodeType NodeType() const override { return TNodeType::Document; }
    TXNode* InsertNode(int index, TXNode* newNode) override;

    TXElement* CreateElement(const std::string& name);
    TXElement* CreateElement(const std::string& prefix, const std::string& localName);
    TXAttribute* CreateAttribute(const std::string& name);
    TXAttribute* CreateAttribute(const std::string& prefix, const std::string& localName);
    TXText* CreateTextNode(std::string text);
    TXComment* CreateComment(std::string comment);
    TXDeclaration* CreateXmlDeclaration(const std::string& version, const std::string& encoding,
                                        const std::string& standalone);
    // Returns the stored pointer without searching the children; null when there is no root
    // element.
    TXElement* DocumentElement() const { return FDocumentElement; }
    std::shared_ptr<IReadOnlyNodeSet_> Nodes() const;
    TXNode* ImportNode(TXNode* node, bool deep);
    // Parses the text (UTF-8) and appends copies of its top-level nodes.
    void LoadXml(const std::string& xml);
    // Parses the text into an element owned by this document, not inserted.
    TXElement* ParseElement(const std::string& xml);
    TXElement* GetElementById(const std::string& id) const;

private:
    friend class TXNode;
    friend class TXElement;
    friend class TXAttribute;
    friend class TDocumentNodeSet;
    friend std::unique_ptr<TXElement> NewStandaloneElement(const std::string& name);
    // A template so that the caller gets back the concrete type it passed in and needs no cast.
    template <class T> T* Adopt(T* node);
    bool Holds(const TXNode* node) const;
    void Hold(TXNode* node);
    void Unhold(TXNode* node);
    // Frees the nodes made since the list held `count` of them (a load that failed half-way).
    void FreeNodesFrom(std::size_t count);
    // Parses the text into nodes of this document; the top-level ones are returned, not inserted. A failure
    // frees whatever the parse had made and leaves the document as it was.
    std::vector<TXNode*> ParseNodes(const std::string& xml);
    void RegisterNode(TXNode* node, bool deep);
    TXNode* ReleaseNode(TXNode* node, bool deep);
    bool AddIdReference(const std::string& key, TXElement* element);
    // Takes the element as well as the key because several elements may be filed under one key,
    // and only the given one is meant.
    void RemoveIdReference(const std::string& key, TXElement* element);
    bool RegisterIdAttribute(TXAttribute* attribute);
    void UnregisterIdAttribute(TXAttribute* attribute);
    void RegisterElementIds(TXElement* element);

    // Must be kept in step with the child list, since DocumentElement trusts it without looking at
    // the children.
    TXElement* FDocumentElement = nullptr;
    // Every node this document frees, each knowing its slot (a hash set per node cost more than the nodes).
    std::vector<TXNode*> FNodes;
    std::unordered_set<TXNode*> FManagedNodes;
    // Maps an ID to every element filed under it, so duplicates are representable: two elements
    // with the ID "a" give one key with a set of two. The set is ordered by pointer, not by
    // position in the document. It does not own the elements, so an entry has to be gone before
    // its element is freed.
    std::map<std::string, std::set<TXElement*>> FIDReferences;
};

// A new element that owns a private document; freeing it frees the document and every node made in it.
std::unique_ptr<TXElement> NewStandaloneElement(const std::string& name);

} // namespace Zof::Xml
