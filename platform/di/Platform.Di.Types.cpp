// Readable names for types that were never declared to the registry.
#include "Platform.Di.Types.h"
#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace Platform::Di {

std::string DemangledName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

} // namespace Platform::Di
