// The field validator's walk over the mapping's type information.
#include "Zof2.Xml.Validator.h"
#include <set>
#include <vector>
#include "Zof2.Xml.Classes.h"

namespace Zof::Xml {

namespace Rtl = Platform::Rtl;
using Rtl::TRttiValue;

std::string TXmlValidator::MemberName(const std::string& fieldName) {
    if (fieldName.size() > 1 && fieldName[0] == 'F' && fieldName[1] >= 'A' && fieldName[1] <= 'Z')
        return fieldName.substr(1);
    return fieldName;
}

std::string TXmlFieldValidationContext::DisplayName() const {
    if (!FField)
        return FPath;
    const std::string member = TXmlValidator::MemberName(FField->Name());
    return FPath.empty() ? member : FPath + "." + member;
}

namespace {

// Validators never own what they are shown: object values alias the graph's objects.
std::shared_ptr<void> Alias(const void* p) {
    return std::shared_ptr<void>(std::shared_ptr<void>(), const_cast<void*>(p));
}

TRttiValue ObjectValue(const TObject* object, const TXmlMemberType& type) {
    if (!object)
        return TRttiValue::FromObject(nullptr, type.ClassIndex, "");
    return TRttiValue::FromObject(Alias(object), typeid(*object), TXmlRtti::TypeOf(*object).QualifiedName());
}

TRttiValue SimpleValue(const TXmlValue& value, TXmlTypeKind kind) {
    struct TVisitor {
        TXmlTypeKind Kind;
        TRttiValue operator()(std::monostate) const { return {}; }
        TRttiValue operator()(const std::string& v) const { return TRttiValue::FromString(v); }
        TRttiValue operator()(int v) const { return TRttiValue::FromInteger(v); }
        TRttiValue operator()(std::int64_t v) const { return TRttiValue::FromInt64(v); }
        TRttiValue operator()(double v) const { return TRttiValue::FromDouble(v); }
        TRttiValue operator()(bool v) const { return TRttiValue::FromBoolean(v); }
        TRttiValue operator()(TDateTime v) const {
            return TRttiValue::FromDateTime(v, Kind == TXmlTypeKind::Date   ? Rtl::TypeNames::Date
                                               : Kind == TXmlTypeKind::Time ? Rtl::TypeNames::Time
                                                                            : Rtl::TypeNames::DateTime);
        }
        TRttiValue operator()(const TBytes& v) const { return TRttiValue::FromBytes(v); }
        TRttiValue operator()(const DateTimeOffset& v) const {
            return TRttiValue::FromRecord(v, "DateTimeOffset");
        }
    };
    return std::visit(TVisitor{kind}, value);
}

std::vector<TRttiValue> ItemValues(const TObject& instance, const TXmlRttiField& field) {
    std::vector<TRttiValue> items;
    const auto& access = field.Access();
    const TXmlMemberType& type = field.Type();
    for (int i = 0, n = access.Count(instance); i < n; ++i) {
        switch (type.ItemKind) {
        case TXmlTypeKind::Object:
            items.push_back(ObjectValue(access.ItemObject(instance, i), type));
            break;
        case TXmlTypeKind::Node:
            items.push_back(
                TRttiValue::FromObject(Alias(access.ItemNode(instance, i)), typeid(TXElement), "TXElement"));
            break;
        default:
            items.push_back(SimpleValue(access.ItemValue(instance, i), type.ItemKind));
        }
    }
    return items;
}

std::string JoinPath(const std::string& path, const std::string& step) {
    return path.empty() ? step : path + "." + step;
}

class TWalk {
public:
    void Object(const TObject* object, const std::string& path) {
        if (!object || !FVisited.insert(object).second)
            return;
        const TXmlRttiType& type = TXmlRtti::TypeOf(*object);
        TXmlFieldValidationContext context(object, type, path);
        const auto fields = type.GetFields();
        for (const TXmlRttiField* field : fields) {
            std::vector<std::shared_ptr<const Rtl::TValidationAttribute>> validators;
            for (const auto& a : field->Attributes())
                if (auto v = std::dynamic_pointer_cast<const Rtl::TValidationAttribute>(a))
                    validators.push_back(std::move(v));
            if (validators.empty())
                continue;
            context.SetField(field);
            const TRttiValue value = TXmlValidator::FieldValue(*object, *field);
            for (const auto& attribute : validators) {
                const auto validator = attribute->GetValidator();
                if (!validator)
                    continue;
                // An item annotation checks each item of a list member.
                if (dynamic_cast<const Rtl::TItemValidationAttribute*>(attribute.get()) &&
                    field->Type().IsList()) {
                    for (const TRttiValue& item : ItemValues(*object, *field))
                        Check(validator->Validate(item, context), field);
                } else {
                    Check(validator->Validate(value, context), field);
                }
            }
        }
        for (const TXmlRttiField* field : fields) {
            const TXmlMemberType& t = field->Type();
            const std::string member = TXmlValidator::MemberName(field->Name());
            if (t.Kind == TXmlTypeKind::Object) {
                Object(field->Access().GetObject(*object), JoinPath(path, member));
            } else if (t.Kind == TXmlTypeKind::List && t.ItemKind == TXmlTypeKind::Object) {
                for (int i = 0, n = field->Access().Count(*object); i < n; ++i)
                    Object(field->Access().ItemObject(*object, i),
                           JoinPath(path, member + "[" + std::to_string(i) + "]"));
            }
        }
    }
    std::vector<Rtl::IValidationResultPtr> Results;

private:
    void Check(const Rtl::IValidationResultPtr& result, const TXmlRttiField* field) {
        if (result && !result->Succeeded())
            Results.push_back(std::make_shared<TXmlFieldValidationResult>(result, field));
    }
    std::set<const TObject*> FVisited;
};

} // namespace

TRttiValue TXmlValidator::FieldValue(const TObject& instance, const TXmlRttiField& field) {
    const TXmlMemberType& type = field.Type();
    switch (type.Kind) {
    case TXmlTypeKind::Object:
        return ObjectValue(field.Access().GetObject(instance), type);
    case TXmlTypeKind::Node: {
        const TXElement* node = field.Access().GetNode(instance);
        return TRttiValue::FromObject(node ? Alias(node) : nullptr, typeid(TXElement), "TXElement");
    }
    case TXmlTypeKind::List:
        // The list object itself: always present.
        return TRttiValue::FromObject(Alias(&instance), typeid(void), "TList");
    default:
        return SimpleValue(field.Access().GetValue(instance), type.Kind);
    }
}

void TXmlValidator::Validate(const TObject& instance) {
    TWalk walk;
    walk.Object(&instance, "");
    if (!walk.Results.empty())
        throw Rtl::EValidationException(std::move(walk.Results), "Validation failed", -1);
}

} // namespace Zof::Xml
