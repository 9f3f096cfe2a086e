// The generic entity client of the suite's public-accounting server: get, list, create, replace and delete
// entities of an entity set in the REST framework's wire form ("{base}/{Set}", "{base}/{Set}({key})",
// entities as the framework's JSON, lists as {"value": [...]}).
#pragma once
#include <memory>
#include <string>
#include <typeindex>
#include <vector>
#include "Platform.Orm.Mapping.h"
#include "Vantrel.Exceptions.h"

namespace Zuv::App {

using TXDataClienteBase = Platform::Rtl::Exception;
// A call that failed or an answer that is not what the operation returns, with the server's message when it
// sent one.
ZUV_DECLARE_EXCEPTION(EXDataCliente, TXDataClienteBase)

class IXDataClient {
public:
    virtual ~IXDataClient() = default;
    virtual Platform::Orm::TObjectRef Get(std::type_index AClazz, const Platform::Rtl::TValue& AIdValue) = 0;
    // AQuery: the query options as the server takes them ("$top=10&$orderby=Nome").
    virtual std::vector<Platform::Orm::TObjectRef> List(std::type_index AClazz,
                                                        const std::string& AQuery) = 0;
    virtual void Post(const Platform::Orm::TObjectRef& AEntity) = 0;
    virtual void Put(const Platform::Orm::TObjectRef& AEntity) = 0;
    virtual void Delete(const Platform::Orm::TObjectRef& AEntity) = 0;
};

class TVantrelXDataClient : public IXDataClient {
public:
    // "http://%s:%d/wox" over the configured server (production or test).
    TVantrelXDataClient();
    // A given base address and mapping (tests).
    TVantrelXDataClient(std::string ABaseUrl,
                        std::shared_ptr<const Platform::Orm::TMappingExplorer> AExplorer);

    const std::string& BaseUrl() const { return FBaseUrl; }

    Platform::Orm::TObjectRef Get(std::type_index AClazz, const Platform::Rtl::TValue& AIdValue) override;
    std::vector<Platform::Orm::TObjectRef> List(std::type_index AClazz, const std::string& AQuery) override;
    void Post(const Platform::Orm::TObjectRef& AEntity) override;
    void Put(const Platform::Orm::TObjectRef& AEntity) override;
    void Delete(const Platform::Orm::TObjectRef& AEntity) override;

private:
    std::string Url(std::type_index AClazz) const;
    std::string Url(const Platform::Orm::TObjectRef& AEntity) const;
    std::string Call(const std::string& AMetodo, const std::string& AUrl, const std::string& ACorpo) const;

    std::string FBaseUrl;
    std::shared_ptr<const Platform::Orm::TMappingExplorer> FExplorer;
};

} // namespace Zuv::App
