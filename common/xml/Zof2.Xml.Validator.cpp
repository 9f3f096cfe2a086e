// The field validator's walk over the mapping's type information.
#include "Zof2.Xml.Validator.h"
#include <set>
#include <vector>
#include "Zof2.Xml.Classes.h"

namespace Zof::Xml {

namespace Rtl = Platform::Rtl;
using Rtl::TRttiValue;

// The length test keeps a lone "F" as it is and makes the look at the second character valid.
// Since just the letters A to Z count, "F1" also stays whole.
std::string TXmlValidator::MemberName(const std::string& fieldName) {
    if (fieldName.size() > 1 && fieldName[0] == 'F' && fieldName[1] >= 'A' && fieldName[1] <= 'Z')
        return fieldName.substr(1);
    return fieldName;
}

// With path "Itens[2]" and field FNome the result is "Itens[2].Nome"; for the root object, whose
// path is empty, it is "Nome".
std::string TXmlFieldValidationContext::DisplayName() const {
    if (!FField)
        return FPath;
    const std::string member = TXmlValidator::MemberName(FField->Name());
    return FPath.empty() ? member : FPath + "." + member;
}

namespace {

// Wraps the items of a list field in list order, choosing the wrapper by the item kind in the way
// FieldValue does for a single member.
std::vector<TRttiValue> ItemValues(const TObject& instance, const TXmlRttiField& field) {
    std::vector<TRttiValue> items;
    const auto& access = field.Access();
    const TXmlMemberType& type = field.Type();
    for (int i = 0, n = access.Count(instance); i < n; ++i) {
        switch (type.ItemKind) {
        case TXmlTypeKind::Object:
            items.push_back(XmlRttiObject(access.ItemObject(instance, i), type));
            break;
        case TXmlTypeKind::Node:
            items.push_back(XmlRttiNode(access.ItemNode(instance, i)));
            break;
        default:
            items.push_back(XmlRttiValue(access.ItemValue(instance, i), type.ItemKind));
        }
    }
    return items;
}

std::string JoinPath(const std::string& path, const std::string& step) {
    return path.empty() ? step : path + "." + step;
}

// One walk over one graph: the visited set and the collected results last as long as this object,
// so Validate makes a new one per call.
class TWalk {
public:
    void Object(const TObject* object, const std::string& path) {
        // A failed insert means the object was reached before. That ends cycles, and a shared
        // object is reported under the path that reached it first. A null reference is not a
        // failure here; the validators on the referring field judge it.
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
            // The field's value is read further down, so fields without validators cost no access.
            if (validators.empty())
                continue;
            // One context serves all fields of the object, so the field must be set before a
            // validator asks for its display name.
            context.SetField(field);
            const TRttiValue value = TXmlValidator::FieldValue(*object, *field);
            for (const auto& attribute : validators) {
                const auto validator = attribute->GetValidator();
                if (!validator)
                    continue;
                // An item annotation checks each item of a list member.
                if (dynamic_cast<const Rtl::TItemValidationAttribute*>(attribute.get()) &&
                    field->Type().IsList()) {
                    // The context still points at the list field here, so its display name is that
                    // of the list, without the item's index.
                    for (const TRttiValue& item : ItemValues(*object, *field))
                        Check(validator->Validate(item, context), field);
                } else {
                    Check(validator->Validate(value, context), field);
                }
            }
        }
        // A second pass over the fields, so that this object's own failures precede those of its
        // children. The third item of FItens gets the path "Itens[2]".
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
        // A null result counts as a pass.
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
        return XmlRttiObject(field.Access().GetObject(instance), type);
    case TXmlTypeKind::Node:
        return XmlRttiNode(field.Access().GetNode(instance));
    // Aliasing an empty shared_ptr gives a pointer that is not null yet counts no references. A
    // list without items is therefore still present to a validator, and the value must not outlive
    // the instance.
    case TXmlTypeKind::List:
        // The list object itself: always present (it refers to its owner, owning nothing).
        return TRttiValue::FromObject(
            std::shared_ptr<void>(std::shared_ptr<void>(), const_cast<TObject*>(&instance)), typeid(void),
            "TList");
    default:
        return XmlRttiValue(field.Access().GetValue(instance), type.Kind);
    }
}

void TXmlValidator::Validate(const TObject& instance) {
    TWalk walk;
    walk.Object(&instance, "");
    if (!walk.Results.empty())
        throw Rtl::EValidationException(std::move(walk.Results), "Validation failed", -1);
}

} // namespace Zof::Xml
