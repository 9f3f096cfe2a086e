// The registry of mapped classes, the member access that a member's kind does not support, reflected values
// of members and the walk over an object graph.
#include "Zof2.Xml.Rtti.h"
#include <map>
#include <unordered_set>
#include "Zof2.Xml.Attributes.h"

namespace Zof::Xml {

namespace {

// Types owns the descriptors and answers lookups by type, while Order borrows pointers to the same
// objects to keep the sequence of registration. Each descriptor sits behind a unique_ptr, so its
// address stays the same as the map grows, and pointers and references already handed out remain
// valid.
struct TRegistry {
    std::map<std::type_index, std::unique_ptr<TXmlRttiType>> Types;
    std::vector<const TXmlRttiType*> Order;
};

// The local static is built on the first call, so a class registered from a static initializer in
// another translation unit still finds a constructed registry, whatever the initialization order.
TRegistry& Registry() {
    static TRegistry registry;
    return registry;
}

} // namespace

const char* XmlTypeKindName(TXmlTypeKind kind) {
    // The position in this table is the numeric value of the kind, so a new enumerator needs its
    // name inserted at the same position.
    static const char* const names[] = {"String", "Integer",  "Int64", "Double", "Boolean",
                                        "Date",   "DateTime", "Time",  "Bytes",  "DateTimeOffset",
                                        "Object", "List",     "Node"};
    // A negative value would turn into a huge unsigned one, so the single upper bound check covers
    // both ends: 12 gives "Node", 13 and above "Unknown".
    auto index = static_cast<std::size_t>(kind);
    return index < std::size(names) ? names[index] : "Unknown";
}

const char* DiscriminatorLocationName(TDiscriminatorLocation location) {
    return location == TDiscriminatorLocation::ParentNode ? "ParentNode" : "Unknown";
}

// The class is looked up on each call and not when the member is described, so a member may refer
// to a class that is registered later. If it is still unregistered at the call, GetType throws.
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

// It has to throw on every path: the defaults below that return a value have no return statement
// and rely on control never coming back.
void TXmlMemberAccess::Unsupported(const char* operation) const {
    throw EXmlRttiException(std::string("The member does not support ") + operation);
}

// This and the following defaults let an access class override just the operations its kind of
// member supports. Any other operation ends in an exception naming it, not in a null or empty
// result that could pass for data.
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

// The part after the last dot: "Shop.Orders.TOrder" gives "TOrder", and a name without a dot is
// returned whole.
std::string TXmlRttiType::Name() const {
    auto dot = FQualifiedName.rfind('.');
    return dot == std::string::npos ? FQualifiedName : FQualifiedName.substr(dot + 1);
}

// Fields of the class itself come first, then those of each ancestor in turn. The pointers refer
// to the descriptors' own fields, and a name declared on two levels is listed twice.
std::vector<const TXmlRttiField*> TXmlRttiType::GetFields() const {
    std::vector<const TXmlRttiField*> fields;
    for (const TXmlRttiType* level = this; level; level = level->FParent)
        for (const auto& field : level->FFields)
            fields.push_back(&field);
    return fields;
}

// The search goes from the class up to its ancestors, so a field of the derived class hides one of
// the same name further up. Null means that no level has it.
const TXmlRttiField* TXmlRttiType::GetField(const std::string& name) const {
    for (const TXmlRttiType* level = this; level; level = level->FParent)
        for (const auto& field : level->FFields)
            if (field.Name() == name)
                return &field;
    return nullptr;
}

// A class counts as inheriting from itself. Comparing addresses is enough because Add refuses a
// second descriptor for the same type.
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

// Returns a copy of the pointer list, so a caller can go on iterating its result while further
// classes are registered.
std::vector<const TXmlRttiType*> TXmlRtti::Types() {
    return Registry().Order;
}

// Only the type is checked for duplicates, not the name. The result can be modified, so the caller
// can go on filling in the descriptor after it is registered.
TXmlRttiType& TXmlRtti::Add(std::type_index type, const std::string& name) {
    auto& registry = Registry();
    if (registry.Types.count(type))
        throw EXmlRttiException("Class " + name + " is declared to the XML mapping already");
    auto created = std::unique_ptr<TXmlRttiType>(new TXmlRttiType(name, type));
    // Taken before the move below, which leaves the local pointer null; the descriptor itself
    // stays where it is.
    TXmlRttiType& result = *created;
    registry.Types.emplace(type, std::move(created));
    registry.Order.push_back(&result);
    return result;
}

namespace Rtl = Platform::Rtl;

namespace {

// Reflected values never own what they show: objects are aliased.
std::shared_ptr<void> Alias(const void* p) {
    // The aliasing constructor with an empty owner gives a pointer that is not null but has no
    // control block, so nothing is ever deleted through it. The object must therefore outlive the
    // reflected value.
    return std::shared_ptr<void>(std::shared_ptr<void>(), const_cast<void*>(p));
}

const char* SimpleTypeName(TXmlTypeKind kind) {
    switch (kind) {
    case TXmlTypeKind::Integer:
        return Rtl::TypeNames::Integer;
    case TXmlTypeKind::Int64:
        return Rtl::TypeNames::Int64;
    case TXmlTypeKind::Double:
        return Rtl::TypeNames::Double;
    case TXmlTypeKind::Boolean:
        return Rtl::TypeNames::Boolean;
    case TXmlTypeKind::Date:
        return Rtl::TypeNames::Date;
    case TXmlTypeKind::DateTime:
        return Rtl::TypeNames::DateTime;
    case TXmlTypeKind::Time:
        return Rtl::TypeNames::Time;
    case TXmlTypeKind::Bytes:
        return Rtl::TypeNames::Bytes;
    case TXmlTypeKind::DateTimeOffset:
        return "DateTimeOffset";
    default:
        return Rtl::TypeNames::String;
    }
}

std::string ListTypeName(const TXmlMemberType& type) {
    switch (type.ItemKind) {
    case TXmlTypeKind::Object:
        return "TObjectList<" + type.Class().QualifiedName() + ">";
    case TXmlTypeKind::Node:
        return "TObjectList<TXElement>";
    default:
        return "TList<string>";
    }
}

// Text is accepted for two kinds only. For the others the call throws even if the text would
// parse, such as "5" for an Integer member.
TXmlValue ValueFromText(TXmlTypeKind kind, const std::string& text) {
    if (kind == TXmlTypeKind::String)
        return text;
    if (kind == TXmlTypeKind::DateTimeOffset)
        return DateTimeOffset::Parse(text);
    throw Rtl::EInvalidCast("Invalid class typecast");
}

// Walks the graph depth first and reports the fields of each object once, even if the object is
// reachable by several paths.
class TScan {
public:
    explicit TScan(const TRttiObjectScanner::TCallback& callback) : FCallback(callback) {}
    void Visit(TObject* object) {
        // The object is marked before its children are visited, which ends cycles: in A -> B -> A
        // the second visit to A returns here.
        if (!object || !FVisited.insert(object).second)
            return;
        const auto fields = TXmlRtti::TypeOf(*object).GetFields();
        // All fields are reported before any child is read, so if the callback replaces a child
        // object, the walk continues into the new one.
        for (const TXmlRttiField* field : fields)
            FCallback(TRttiObjectScanner::TCallbackArgs(*object, *field));
        for (const TXmlRttiField* field : fields) {
            const TXmlMemberType& type = field->Type();
            if (type.Kind == TXmlTypeKind::Object)
                Visit(field->Access().GetObject(*object));
            else if (type.Kind == TXmlTypeKind::List && type.ItemKind == TXmlTypeKind::Object)
                for (int i = 0, n = field->Access().Count(*object); i < n; ++i)
                    Visit(field->Access().ItemObject(*object, i));
        }
    }

private:
    // Held by reference, so the callback must live as long as the scan; Scan meets this by using
    // the scanner within one expression.
    const TRttiObjectScanner::TCallback& FCallback;
    std::unordered_set<const TObject*> FVisited;
};

} // namespace

Rtl::TRttiValue XmlRttiValue(const TXmlValue& AValue, TXmlTypeKind AKind) {
    struct TVisitor {
        // Date, DateTime and Time all arrive as TDateTime, so the value alone cannot tell them
        // apart and the member's kind picks the type name.
        TXmlTypeKind Kind;
        // A member without a value becomes an empty reflected value.
        Rtl::TRttiValue operator()(std::monostate) const { return {}; }
        Rtl::TRttiValue operator()(const std::string& v) const { return Rtl::TRttiValue::FromString(v); }
        Rtl::TRttiValue operator()(int v) const { return Rtl::TRttiValue::FromInteger(v); }
        Rtl::TRttiValue operator()(std::int64_t v) const { return Rtl::TRttiValue::FromInt64(v); }
        Rtl::TRttiValue operator()(double v) const { return Rtl::TRttiValue::FromDouble(v); }
        Rtl::TRttiValue operator()(bool v) const { return Rtl::TRttiValue::FromBoolean(v); }
        Rtl::TRttiValue operator()(TDateTime v) const {
            return Rtl::TRttiValue::FromDateTime(v, Kind == TXmlTypeKind::Date   ? Rtl::TypeNames::Date
                                                    : Kind == TXmlTypeKind::Time ? Rtl::TypeNames::Time
                                                                                 : Rtl::TypeNames::DateTime);
        }
        Rtl::TRttiValue operator()(const TBytes& v) const { return Rtl::TRttiValue::FromBytes(v); }
        Rtl::TRttiValue operator()(const DateTimeOffset& v) const {
            return Rtl::TRttiValue::FromRecord(v, "DateTimeOffset");
        }
    };
    return std::visit(TVisitor{AKind}, AValue);
}

// With no object to inspect, the result carries the declared class of the member and an empty type
// name. Otherwise the object itself supplies the type and the name.
Rtl::TRttiValue XmlRttiObject(const TObject* AObject, const TXmlMemberType& AType) {
    if (!AObject)
        return Rtl::TRttiValue::FromObject(nullptr, AType.ClassIndex, "");
    return Rtl::TRttiValue::FromObject(Alias(AObject), typeid(*AObject),
                                       TXmlRtti::TypeOf(*AObject).QualifiedName());
}

Rtl::TRttiValue XmlRttiNode(const TXElement* ANode) {
    return Rtl::TRttiValue::FromObject(ANode ? Alias(ANode) : nullptr, typeid(TXElement), "TXElement");
}

Rtl::TRttiValue TRttiObjectScanner::TCallbackArgs::Value() const {
    const TXmlMemberType& type = FField->Type();
    const TXmlMemberAccess& access = FField->Access();
    switch (type.Kind) {
    case TXmlTypeKind::Object:
        return XmlRttiObject(access.GetObject(*FInstance), type);
    case TXmlTypeKind::Node:
        return XmlRttiNode(access.GetNode(*FInstance));
    case TXmlTypeKind::List: {
        // The vector is new and shared with the result, so it is a snapshot: items added to the
        // member later do not show up. Objects and nodes in it are still aliases of the live ones.
        auto items = std::make_shared<std::vector<Rtl::TRttiValue>>();
        for (int i = 0, n = access.Count(*FInstance); i < n; ++i) {
            if (type.ItemKind == TXmlTypeKind::Object)
                items->push_back(XmlRttiObject(access.ItemObject(*FInstance, i), type));
            else if (type.ItemKind == TXmlTypeKind::Node)
                items->push_back(XmlRttiNode(access.ItemNode(*FInstance, i)));
            else
                items->push_back(XmlRttiValue(access.ItemValue(*FInstance, i), type.ItemKind));
        }
        // A receiver has to read the list as a vector of reflected values; the list type name is
        // only a label.
        return Rtl::TRttiValue::FromObject(std::move(items), typeid(std::vector<Rtl::TRttiValue>),
                                           ListTypeName(type));
    }
    default:
        break;
    }
    Rtl::TRttiValue value = XmlRttiValue(access.GetValue(*FInstance), type.Kind);
    if (!type.IsNullable)
        return value;
    // The wrapper is added even if the member has no value, so the type stays visible; the record
    // then holds an empty value.
    return Rtl::TRttiValue::FromRecord(std::move(value),
                                       std::string("Nullable<") + SimpleTypeName(type.Kind) + ">");
}

// Gives the content without the Nullable wrapper. An empty result can mean an optional member
// without a value or a member that is not optional, so check IsNullable to tell them apart.
Rtl::TRttiValue TRttiObjectScanner::TCallbackArgs::NullableValue() const {
    if (!IsNullable())
        return {};
    return XmlRttiValue(FField->Access().GetValue(*FInstance), FField->Type().Kind);
}

void TRttiObjectScanner::TCallbackArgs::SetValue(const std::string& AValue) const {
    const TXmlMemberType& type = FField->Type();
    switch (type.Kind) {
    case TXmlTypeKind::Object:
    case TXmlTypeKind::List:
    case TXmlTypeKind::Node:
        throw Rtl::EInvalidCast("Invalid class typecast");
    default:
        // An optional member gets a value made by the same rules, so it holds one from then on.
        FField->Access().SetValue(*FInstance, ValueFromText(type.Kind, AValue));
    }
}

// Each call starts with a fresh set of visited objects, and a null instance reports nothing.
void TRttiObjectScanner::Scan(TObject* AInstance, const TCallback& ACallback) {
    TScan(ACallback).Visit(AInstance);
}

// Searches the whole graph below the instance, not just its own fields. The walk does not stop at
// a match, so the last one reported is returned: with Id 1 on the root and Id 2 on its child the
// result is 2. Without a match it is empty.
Rtl::TRttiValue TRttiObjectScanner::GetFieldValue(TObject* AInstance, const std::string& AFieldName) {
    Rtl::TRttiValue found;
    Scan(AInstance, [&](const TCallbackArgs& args) {
        if (args.Field().Name() == AFieldName)
            found = args.IsNullable() ? args.NullableValue() : args.Value();
    });
    return found;
}

} // namespace Zof::Xml
