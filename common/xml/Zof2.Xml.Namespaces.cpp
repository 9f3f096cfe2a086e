// Scopes of namespace bindings with an index from URI to the prefixes bound to it.
#include "Zof2.Xml.Namespaces.h"
#include <algorithm>
#include "Platform.Rtl.Text.h"

namespace Zof::Xml {

// Keeps a stack of scopes, each a small list of prefix and URI pairs, next to an index from URI to
// prefixes. Binding, unbinding and popping update both, so a search by prefix walks the scopes
// from the innermost outwards, while a search by URI needs the index alone. New bindings and
// removals touch just the innermost scope, so PushScope has to come before the bindings of a
// nested element. The bottom scope exists from construction on, which keeps FScopes.back() valid
// throughout.
const std::string* TXmlNamespaceManager::TScope::Find(const std::string& prefix) const {
    for (const auto& [p, uri] : FNamespaces)
        if (p == prefix)
            return &uri;
    return nullptr;
}

TXmlNamespaceManager::TXmlNamespaceManager() {
    FScopes.emplace_back();
    // Stored directly, because AddNamespace returns early for xml with this URI and would record
    // nothing.
    FScopes.back().FNamespaces.emplace_back("xml", std::string(XmlNamespaceUri));
    FUris[std::string(XmlNamespaceUri)].push_back("xml");
}

TXmlNamespaceManager::~TXmlNamespaceManager() = default;

bool TXmlNamespaceManager::HasNamespace(const std::string& prefix) const {
    return FScopes.back().Find(prefix) != nullptr;
}

std::optional<std::string> TXmlNamespaceManager::LookupNamespace(const std::string& prefix) const {
    for (auto it = FScopes.rbegin(); it != FScopes.rend(); ++it)
        if (const std::string* uri = it->Find(prefix))
            return *uri;
    return std::nullopt;
}

std::optional<std::string> TXmlNamespaceManager::LookupPrefix(const std::string& uri) const {
    auto it = FUris.find(uri);
    if (it == FUris.end() || it->second.empty())
        return std::nullopt;
    return it->second.back();
}

TXmlNamespacesInScope TXmlNamespaceManager::GetNamespacesInScope(TXmlNamespaceScope scope) const {
    using TWrapper = TDictionaryWrapper<std::string, std::string>;
    auto bindings = std::make_unique<TWrapper::TMap>();
    // With three scopes, All covers indexes 0 to 2, Local just 2, and ExcludeLocal 0 and 1. Going
    // upwards lets an inner binding overwrite an outer one.
    std::size_t first = scope == TXmlNamespaceScope::Local ? FScopes.size() - 1 : 0;
    std::size_t last = scope == TXmlNamespaceScope::ExcludeLocal ? FScopes.size() - 1 : FScopes.size();
    for (std::size_t i = first; i < last; ++i)
        for (const auto& [p, uri] : FScopes[i].FNamespaces)
            (*bindings)[p] = uri;
    return std::make_shared<TWrapper>(bindings.release(), true);
}

void TXmlNamespaceManager::Unlink(const std::string& prefix, const std::string& uri) {
    auto it = FUris.find(uri);
    if (it == FUris.end())
        return;
    auto& prefixes = it->second;
    auto p = std::find(prefixes.begin(), prefixes.end(), prefix);
    // One entry goes per call, since a prefix bound to the same URI in two scopes has two entries
    // in the list.
    if (p != prefixes.end())
        prefixes.erase(p);
    if (prefixes.empty())
        FUris.erase(it);
}

void TXmlNamespaceManager::AddNamespace(const std::string& prefix, const std::string& uri) {
    if (Platform::Rtl::SameText(prefix, "xmlns"))
        throw EXmlNamespaceArgumentError("Invalid prefix: " + prefix);
    if (Platform::Rtl::SameText(prefix, "xml")) {
        if (Platform::Rtl::SameText(uri, XmlNamespaceUri))
            return;
        throw EXmlNamespaceArgumentError("The xml prefix must be bound to " + std::string(XmlNamespaceUri));
    }
    auto& scope = FScopes.back();
    auto it = std::find_if(scope.FNamespaces.begin(), scope.FNamespaces.end(),
                           [&](const auto& b) { return b.first == prefix; });
    if (it != scope.FNamespaces.end()) {
        // The old URI is still needed to find the index entry, so this must precede the assignment
        // below.
        Unlink(it->first, it->second);
        it->second = uri;
    } else {
        scope.FNamespaces.emplace_back(prefix, uri);
    }
    FUris[uri].push_back(prefix);
}

void TXmlNamespaceManager::RemoveNamespace(const std::string& prefix, const std::string& uri) {
    auto& scope = FScopes.back();
    // Both prefix and URI must match; a binding of the prefix to another URI stays, and outer
    // scopes are not searched.
    auto it = std::find_if(scope.FNamespaces.begin(), scope.FNamespaces.end(),
                           [&](const auto& b) { return b.first == prefix && b.second == uri; });
    if (it == scope.FNamespaces.end())
        return;
    Unlink(it->first, it->second);
    scope.FNamespaces.erase(it);
}

void TXmlNamespaceManager::PushScope() {
    FScopes.emplace_back();
}

bool TXmlNamespaceManager::PopScope() {
    if (FScopes.size() <= 1)
        return false;
    // The index does not know about scopes, so the bindings must leave it while the scope still
    // lists them.
    for (const auto& [p, uri] : FScopes.back().FNamespaces)
        Unlink(p, uri);
    FScopes.pop_back();
    return true;
}

} // namespace Zof::Xml
