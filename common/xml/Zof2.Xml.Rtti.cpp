// The registry of mapped classes and the member access that a member's kind does not support.
#include "Zof2.Xml.Rtti.h"
#include <map>
#include "Zof2.Xml.Attributes.h"

namespace Zof::Xml {

namespace {

struct TRegistry {
    std::map<std::type_index, std::unique_ptr<TXmlRttiType>> Types;
    std::vector<const TXmlRttiType*> Order;
};

TRegistry& Registry() {
    static TRegistry registry;
    return registry;
}

} // namespace

const char* XmlTypeKindName(TXmlTypeKind kind) {
    static const char* const names[] = {"String", "Integer",  "Int64", "Double", "Boolean",
                                        "Date",   "DateTime", "Time",  "Bytes",  "DateTimeOffset",
                                        "Object", "List",     "Node"};
    auto index = static_cast<std::size_t>(kind);
    return index < std::size(names) ? names[index] : "Unknown";
}

const char* DiscriminatorLocationName(TDiscriminatorLocation location) {
    return location == TDiscriminatorLocation::ParentNode ? "ParentNode" : "Unknown";
}

const TXmlRttiType& TXmlMemberType::Class() const {
    return TXmlRtti::GetType(ClassIndex);
}

TXmlMemberType TXmlMemberType::OfClass(const TXmlRttiType& type) {
    TXmlMemberType result;
    result.Kind = TXmlTypeKind::Object;
    result.ItemKind = TXmlTypeKind::Object;
    result.ClassIndex = type.TypeIndex();
    return result;
}

void TXmlMemberAccess::Unsupported(const char* operation) const {
    throw EXmlRttiException(std::string("The member does not support ") + operation);
}

TXmlValue TXmlMemberAccess::GetValue(const TObject&) const {
    Unsupported("GetValue");
}
void TXmlMemberAccess::SetValue(TObject&, TXmlValue) const {
    Unsupported("SetValue");
}
TObject* TXmlMemberAccess::GetObject(const TObject&) const {
    Unsupported("GetObject");
}
void TXmlMemberAccess::SetObject(TObject&, std::unique_ptr<TObject>) const {
    Unsupported("SetObject");
}
TXElement* TXmlMemberAccess::GetNode(const TObject&) const {
    Unsupported("GetNode");
}
void TXmlMemberAccess::SetNode(TObject&, std::unique_ptr<TXElement>) const {
    Unsupported("SetNode");
}
int TXmlMemberAccess::Count(const TObject&) const {
    Unsupported("Count");
}
TObject* TXmlMemberAccess::ItemObject(const TObject&, int) const {
    Unsupported("ItemObject");
}
TXmlValue TXmlMemberAccess::ItemValue(const TObject&, int) const {
    Unsupported("ItemValue");
}
TXElement* TXmlMemberAccess::ItemNode(const TObject&, int) const {
    Unsupported("ItemNode");
}
void TXmlMemberAccess::AddObject(TObject&, std::unique_ptr<TObject>) const {
    Unsupported("AddObject");
}
void TXmlMemberAccess::AddValue(TObject&, TXmlValue) const {
    Unsupported("AddValue");
}
void TXmlMemberAccess::AddNode(TObject&, std::unique_ptr<TXElement>) const {
    Unsupported("AddNode");
}

std::string TXmlRttiType::Name() const {
    auto dot = FQualifiedName.rfind('.');
    return dot == std::string::npos ? FQualifiedName : FQualifiedName.substr(dot + 1);
}

std::vector<const TXmlRttiField*> TXmlRttiType::GetFields() const {
    std::vector<const TXmlRttiField*> fields;
    for (const TXmlRttiType* level = this; level; level = level->FParent)
        for (const auto& field : level->FFields)
            fields.push_back(&field);
    return fields;
}

const TXmlRttiField* TXmlRttiType::GetField(const std::string& name) const {
    for (const TXmlRttiType* level = this; level; level = level->FParent)
        for (const auto& field : level->FFields)
            if (field.Name() == name)
                return &field;
    return nullptr;
}

bool TXmlRttiType::InheritsFrom(const TXmlRttiType& other) const {
    for (const TXmlRttiType* level = this; level; level = level->FParent)
        if (level == &other)
            return true;
    return false;
}

std::unique_ptr<TObject> TXmlRttiType::CreateInstance() const {
    if (!FCreate)
        throw EXmlRttiException("Class " + FQualifiedName + " has no parameterless constructor");
    return FCreate();
}

const TXmlRttiType& TXmlRtti::GetType(std::type_index type) {
    if (const TXmlRttiType* found = Find(type))
        return *found;
    throw EXmlRttiException(std::string("Type ") + type.name() + " is not declared to the XML mapping");
}

const TXmlRttiType* TXmlRtti::Find(std::type_index type) {
    auto& types = Registry().Types;
    auto it = types.find(type);
    return it == types.end() ? nullptr : it->second.get();
}

std::vector<const TXmlRttiType*> TXmlRtti::Types() {
    return Registry().Order;
}

TXmlRttiType& TXmlRtti::Add(std::type_index type, const std::string& name) {
    auto& registry = Registry();
    if (registry.Types.count(type))
        throw EXmlRttiException("Class " + name + " is declared to the XML mapping already");
    auto created = std::unique_ptr<TXmlRttiType>(new TXmlRttiType(name, type));
    TXmlRttiType& result = *created;
    registry.Types.emplace(type, std::move(created));
    registry.Order.push_back(&result);
    return result;
}

} // namespace Zof::Xml
