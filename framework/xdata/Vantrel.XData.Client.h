// The client side of the REST framework: service contracts as a client knows them, the client's models (one
// per name, built on first request), and the client that calls the operations of a contract in the wire
// format of the server framework.
//
// C++ cannot make a typed service from an interface, so each contract is declared to the client once with
// TXDataClientContracts::Declare<I>, naming the proxy class that turns its calls into requests through
// TXDataClient::Invoke. An interface names its models with ZUV_XDATA_MODEL; without one it belongs to the
// model "Default".
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>
#include "Platform.Di.Types.h"
#include "Vantrel.XData.Json.h"

namespace Vantrel::XData {

// A call that failed: below HTTP (status 0, the client library's text) or answered with an error status (the
// message of the answer's error object, else its text).
class EXDataClientException : public Vantrel::Core::EVantrelCoreException {
public:
    EXDataClientException(int AStatusCode, const std::string& AMessage)
        : Vantrel::Core::EVantrelCoreException(AMessage), FStatusCode(AStatusCode) {}
    const char* ClassName() const noexcept override { return "EXDataClientException"; }
    int StatusCode() const { return FStatusCode; }

private:
    int FStatusCode;
};

// The model names an interface declares, in declaration order (its Model attributes).
template <class I> struct TModelAttributes {
    static std::vector<std::string> Names() { return {}; }
};

class TXDataClient;

struct TXDataClientContract {
    std::type_index Type = typeid(void);
    std::string Name; // "IXUtilService"
    std::string Guid;
    std::vector<std::string> Models; // none: the model "Default"
    // A typed service over the client, as a pointer to the interface.
    std::function<std::shared_ptr<void>(TXDataClient&)> CreateService;

    // The first path segment of its operations: the name without the leading "I" and a trailing "Service".
    std::string Stem() const;
};

class TXDataClientContracts {
public:
    TXDataClientContracts() = delete;
    // TProxy implements I and is made from the client: TProxy(TXDataClient&). Declaring I again does nothing.
    template <class I, class TProxy> static void Declare() {
        static_assert(std::is_base_of_v<I, TProxy>, "the proxy does not implement the contract");
        TXDataClientContract contract;
        contract.Type = typeid(I);
        contract.Name = Platform::Di::QualifiedNameOf<I>();
        const auto dot = contract.Name.rfind('.');
        if (dot != std::string::npos)
            contract.Name = contract.Name.substr(dot + 1);
        if constexpr (Platform::Di::IsInterfaceType<I>)
            contract.Guid = Platform::Di::TTypeDecl<I>::GuidText;
        contract.Models = TModelAttributes<I>::Names();
        contract.CreateService = [](TXDataClient& AClient) {
            return std::static_pointer_cast<void>(std::shared_ptr<I>(std::make_shared<TProxy>(AClient)));
        };
        Add(std::move(contract));
    }
    static void Add(TXDataClientContract AContract);
    static std::vector<std::shared_ptr<const TXDataClientContract>> All();
};

// The contracts of one model. Get looks the name up without regard to case, builds the model at its first
// request and keeps it; contracts declared later are not in a model built before.
class TXDataClientModel {
public:
    static std::shared_ptr<const TXDataClientModel> Get(const std::string& AName);
    // How many models have been built (the cache's size).
    static std::size_t Count();

    const std::string& Name() const { return FName; }
    const std::vector<std::shared_ptr<const TXDataClientContract>>& Contracts() const { return FContracts; }
    const TXDataClientContract* Find(std::type_index AType) const;

    explicit TXDataClientModel(std::string AName);

private:
    std::string FName;
    std::vector<std::shared_ptr<const TXDataClientContract>> FContracts;
};

// One client over one model. Its URI is the base address of the model's server ("host:2001/Util", a scheme
// optional; without one, http); each operation is one request under it: {Uri}/{Stem}/{Operation}.
class TXDataClient {
public:
    explicit TXDataClient(std::shared_ptr<const TXDataClientModel> AModel);
    ~TXDataClient();
    TXDataClient(const TXDataClient&) = delete;
    TXDataClient& operator=(const TXDataClient&) = delete;

    const std::string& Uri() const { return FUri; }
    void SetUri(std::string AUri) { FUri = std::move(AUri); }
    const TXDataClientModel& Model() const { return *FModel; }
    long TimeoutMs() const { return FTimeoutMs; }
    void SetTimeoutMs(long AValue) { FTimeoutMs = AValue; }

    // A typed service of I. EXDataClientException when I is no service contract of the model.
    template <class I> std::shared_ptr<I> Service() {
        return std::static_pointer_cast<I>(ServiceOf(typeid(I), Platform::Di::QualifiedNameOf<I>()));
    }

    // Calls one operation: GET and DELETE with the arguments in the query string (strings as they are, other
    // values as their JSON text), POST, PUT and PATCH with one JSON object holding a member per argument.
    // Returns the answer's JSON value, Null for 204. EXDataClientException for a failed call or an error
    // status.
    TJsonValue Invoke(const TXDataClientContract& AContract, const std::string& AOperation,
                      const std::string& AMethod,
                      const std::vector<std::pair<std::string, TJsonValue>>& AArgs);

private:
    std::shared_ptr<void> ServiceOf(std::type_index AType, const std::string& AName);

    std::shared_ptr<const TXDataClientModel> FModel;
    std::string FUri;
    long FTimeoutMs = 30000;
};

} // namespace Vantrel::XData

// Names the models of a service interface, at global scope: ZUV_XDATA_MODEL(Util::IXUtilService, "Util").
#define ZUV_XDATA_MODEL(Type, ...)                                                                           \
    template <> struct Vantrel::XData::TModelAttributes<Type> {                                              \
        static std::vector<std::string> Names() { return {__VA_ARGS__}; }                                    \
    };
