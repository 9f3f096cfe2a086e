// Namespace bindings (prefix -> namespace URI) of nested element scopes.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#include "Zof2.Collections.h"
#include "Zof2.Xml.Parser.Exceptions.h"

namespace Zof::Xml {

// The namespace name that Namespaces in XML reserves for the prefix "xml".
inline constexpr std::string_view XmlNamespaceUri = "http://www.w3.org/XML/1998/namespace";

enum class TXmlNamespaceScope : std::uint8_t { All, Local, ExcludeLocal };

// Prefix -> namespace URI, read-only; the empty prefix is the default namespace.
using TXmlNamespacesInScope = std::shared_ptr<IReadOnlyDictionary<std::string, std::string>>;

class IXmlNamespaceResolver {
public:
    virtual ~IXmlNamespaceResolver() = default;
    virtual bool HasNamespace(const std::string& prefix) const = 0;
    virtual std::optional<std::string> LookupNamespace(const std::string& prefix) const = 0;
    virtual std::optional<std::string> LookupPrefix(const std::string& uri) const = 0;
    virtual TXmlNamespacesInScope GetNamespacesInScope(TXmlNamespaceScope scope) const = 0;
};

class TXmlNamespaceManager : public IXmlNamespaceResolver {
public:
    TXmlNamespaceManager();
    ~TXmlNamespaceManager() override;

    // Only the innermost scope is consulted.
    bool HasNamespace(const std::string& prefix) const override;
    // The URI of the innermost scope that binds the prefix ("" asks for the default namespace).
    std::optional<std::string> LookupNamespace(const std::string& prefix) const override;
    // The prefix most recently bound to the URI among the bindings still alive.
    std::optional<std::string> LookupPrefix(const std::string& uri) const override;
    // A dictionary of its own (the caller may keep it): All gives every scope's bindings, an inner one
    // replacing an outer one of the same prefix ("xml" included unless rebound); Local the innermost scope's;
    // ExcludeLocal every scope's but the innermost.
    TXmlNamespacesInScope GetNamespacesInScope(TXmlNamespaceScope scope) const override;
    virtual void AddNamespace(const std::string& prefix, const std::string& uri);
    virtual void RemoveNamespace(const std::string& prefix, const std::string& uri);
    virtual void PushScope();
    // The bottom scope is never popped.
    virtual bool PopScope();

private:
    struct TScope {
        std::vector<std::pair<std::string, std::string>> FNamespaces; // few per scope: a vector is fastest
        const std::string* Find(const std::string& prefix) const;
    };
    void Unlink(const std::string& prefix, const std::string& uri);

    std::vector<TScope> FScopes;
    std::unordered_map<std::string, std::vector<std::string>> FUris;
};

} // namespace Zof::Xml
