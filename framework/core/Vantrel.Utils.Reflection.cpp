// The registry searches and the messages of the type checks.
#include "Vantrel.Utils.Reflection.h"
#include "Platform.Rtl.Variant.h"
#include "Vantrel.Exceptions.h"

namespace Vantrel::Core {

using Platform::Rtl::Format;

TClassList TReflectionUtils::GetListImplementationsType(const Platform::Rtl::TGUID& interfaceGuid) {
    return Platform::Di::ClassRegistry().Implementing(interfaceGuid);
}

// Returns null for an interface without classes, whereas the template of the same name goes
// through First and throws.
TRttiClassType TReflectionUtils::GetImplementationType(const Platform::Rtl::TGUID& interfaceGuid) {
    const TClassList classes = GetListImplementationsType(interfaceGuid);
    return classes.empty() ? nullptr : classes.front();
}

void TReflectionUtils::RaiseNotInterface(const std::string& typeName) {
    throw EVantrelCoreException(Format("O tipo %s não é uma interface.", {typeName}));
}

void TReflectionUtils::RaiseNotClass(const std::string& typeName) {
    throw EVantrelCoreException(Format("O tipo %s não é uma classe.", {typeName}));
}

// Takes no type name, because GetTypeName itself runs the check that ends here; asking it for the
// name of a record would lead back to this routine.
void TReflectionUtils::RaiseNeitherClassNorInterface() {
    throw EVantrelCoreException("Generic Type T não é uma classe/interface!");
}

// Returns quietly for exactly one class. None and several get different messages, and the second
// names the candidates so that the surplus registration can be found.
void TReflectionUtils::CheckSingle(const TClassList& classes, const std::string& interfaceName) {
    if (classes.empty())
        throw EVantrelCoreException(
            Format("Não foi encontrada uma classe que implemente a interface %s.", {interfaceName}));
    if (classes.size() > 1) {
        std::string list;
        for (TRttiClassType c : classes) {
            // The separator goes before each entry but the first: classes A and B give "- A", a
            // carriage return, then "- B".
            if (!list.empty())
                list += "\r";
            list += "- " + c->QualifiedName();
        }
        throw EVantrelCoreException(
            Format("Foram encontradas %d classes que implementam a interface %s: \r%s",
                   {static_cast<int>(classes.size()), interfaceName, list}));
    }
}

// Checks for emptiness itself because front() on an empty vector is undefined.
TRttiClassType TReflectionUtils::First(const TClassList& classes) {
    if (classes.empty())
        throw Platform::Rtl::EListError("List index out of bounds (0)");
    return classes.front();
}

// Turns the registry's null into an exception, so GetRttiClassType never hands a null class to its
// caller.
TRttiClassType TReflectionUtils::FindRegistered(std::type_index type, const std::string& typeName) {
    TRttiClassType found = Platform::Di::ClassRegistry().Find(type);
    if (!found)
        throw Platform::Di::ERegistryException("Class " + typeName + " is not registered");
    return found;
}

} // namespace Vantrel::Core
