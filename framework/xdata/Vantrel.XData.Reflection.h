// Service contracts declared to the REST layer: their operations with HTTP methods and parameter names, the
// models that publish them, their entity-set permissions and the class that implements them.
//
// C++ has no walk over interfaces and attributes, so each contract is declared once, by the registration
// function of its module, with TServiceContractBuilder; the route table of every module that serves one of
// the contract's models is built from these declarations.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>
#include "Platform.Di.Types.h"
#include "Platform.Http.Context.h"
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Format.h"
#include "Vantrel.XData.Interfaces.h"
#include "Vantrel.XData.Serializer.h"

namespace Vantrel::XData {

using Platform::Http::THttpMethod;
using Platform::Http::THttpServerContext;

class TXDataServerModule;

// The arguments of one call: from the query string (GET, DELETE; each a JSON string) or from the members of
// the body's JSON object (POST, PUT, PATCH).
class TServiceArgs {
public:
    TServiceArgs(const TXDataSerializer& ASerializer, std::vector<std::pair<std::string, TJsonValue>> AValues,
                 bool AFromQuery)
        : FSerializer(&ASerializer), FValues(std::move(AValues)), FFromQuery(AFromQuery) {}

    bool Has(std::string_view AName) const { return Find(AName) != nullptr; }
    const TJsonValue* Find(std::string_view AName) const;
    // EXDataBadRequest "Missing parameter \"X\"" when the call lacks it.
    const TJsonValue& Json(std::string_view AName) const;
    // The value as the column type wants it (a query text converted, a JSON value checked).
    TValue Value(std::string_view AName, Platform::Orm::TColumnType AType) const;
    std::string Text(std::string_view AName) const {
        return Value(AName, Platform::Orm::TColumnType::Text).AsString();
    }
    std::int32_t Integer(std::string_view AName) const {
        return Value(AName, Platform::Orm::TColumnType::Integer).AsInteger();
    }
    // A key of the class; its type is the key column's.
    TValue Id(std::string_view AName, std::type_index AClass) const;
    // A new detached entity from the parameter's JSON object.
    TObjectRef Entity(std::string_view AName, std::type_index AClass) const;
    template <class T> std::shared_ptr<T> Entity(std::string_view AName) const {
        return Entity(AName, typeid(T)).template As<T>();
    }
    // As Entity, refusing (400 naming it) a member the mapping requires that the object lacks: what an insert
    // or a replacement stores whole.
    TObjectRef CompleteEntity(std::string_view AName, std::type_index AClass) const;
    template <class T> std::shared_ptr<T> CompleteEntity(std::string_view AName) const {
        return CompleteEntity(AName, typeid(T)).template As<T>();
    }
    // A partial change: the members the object carries laid over the stored row of its key (read through the
    // request's object manager), so that members it leaves out keep their stored values. Without a key, or
    // for a key no row has, the object as it is.
    TObjectRef PatchEntity(std::string_view AName, std::type_index AClass) const;
    template <class T> std::shared_ptr<T> PatchEntity(std::string_view AName) const {
        return PatchEntity(AName, typeid(T)).template As<T>();
    }
    const TXDataSerializer& Serializer() const { return *FSerializer; }

private:
    const TXDataSerializer* FSerializer;
    std::vector<std::pair<std::string, TJsonValue>> FValues;
    bool FFromQuery;
};

// What an operation answers: nothing (204), a JSON value, an entity (204 when nil) or a criteria whose
// entities are listed as {"value": [...]} after the query options are applied.
class TServiceResult {
public:
    enum class TKind { None, Json, Entity, Criteria };
    static TServiceResult None() { return TServiceResult(TKind::None); }
    static TServiceResult Json(TJsonValue AValue) {
        TServiceResult r(TKind::Json);
        r.FJson = std::move(AValue);
        return r;
    }
    static TServiceResult Text(std::string AValue) { return Json(TJsonValue::String(std::move(AValue))); }
    static TServiceResult Entity(TObjectRef AEntity) {
        TServiceResult r(TKind::Entity);
        r.FEntity = std::move(AEntity);
        return r;
    }
    template <class T> static TServiceResult Entity(const std::shared_ptr<T>& AEntity) {
        return Entity(Platform::Orm::EntityRef(AEntity));
    }
    static TServiceResult Criteria(Platform::Orm::TCriteria<> ACriteria) {
        TServiceResult r(TKind::Criteria);
        r.FCriteria.emplace(std::move(ACriteria));
        return r;
    }
    TKind Kind() const { return FKind; }
    const TJsonValue& JsonValue() const { return FJson; }
    const TObjectRef& EntityValue() const { return FEntity; }
    Platform::Orm::TCriteria<>& CriteriaValue() { return *FCriteria; }

private:
    explicit TServiceResult(TKind AKind) : FKind(AKind) {}
    TKind FKind;
    TJsonValue FJson;
    TObjectRef FEntity;
    std::optional<Platform::Orm::TCriteria<>> FCriteria;
};

struct RServiceCall {
    THttpServerContext& Http;
    const TServiceArgs& Args;
    TXDataServerModule& Module;
};

struct TServiceOperation {
    std::string Name;
    THttpMethod Method = THttpMethod::Get;
    std::vector<std::string> Params;
    // Runs the operation on an object made by the contract's factory for this request.
    std::function<TServiceResult(void* AImplementation, RServiceCall& ACall)> Invoke;
    // When set, runs on that object before the call's arguments are read (the body not yet parsed): the
    // caller's rights, so that a refused caller learns nothing of what the body should hold.
    std::function<void(void* AImplementation)> Admit;
};

struct TServiceContract {
    std::string Name; // "IExercicioService": the routes and the messages use it
    // The unit and the name ("Wox.Interfaces.IExercicioService"), which tells apart two contracts of one name
    // in different modules; empty when the contract was declared by its name alone.
    std::string QualifiedName;
    std::string Guid;
    // The models whose modules publish it; none: the default model ("Default").
    std::vector<std::string> Models;
    // The EntitySetPermissions mark; a contract without it grants no entity-set operation.
    std::optional<TEntitySetPermissions> Permissions;
    // The entity of a contract derived from IRestDataService<T>; void for other contracts.
    std::type_index Entity = typeid(void);
    // Makes the implementing object with its parameterless constructor; empty when the contract names no
    // class. A class without that constructor raises "Construtor padrão não localizado em %s".
    std::function<std::shared_ptr<void>()> CreateImplementation;
    // The object CreateImplementation made, as the untyped entity-set contract; set for the contracts of
    // entity sets (RestDataServiceContract).
    std::function<std::shared_ptr<IRestDataService<void>>(std::shared_ptr<void>)> AsRestDataService;
    std::vector<TServiceOperation> Operations;

    // The contract name without the leading "I" and a trailing "Service": the first segment of its routes.
    std::string Stem() const;
    bool InModel(const std::string& AModel) const;
    // What the registry keys the contract by: its qualified name, else its name.
    const std::string& Key() const { return QualifiedName.empty() ? Name : QualifiedName; }
};

class TServiceContractRegistry {
public:
    TServiceContractRegistry() = delete;
    // EVantrelCoreException for a second contract of the same key (qualified name, else name) or two
    // operations of one name; a contract declared again by a registration function run twice is kept once.
    static void Add(TServiceContract AContract);
    // By qualified name; else the first contract registered under the plain name.
    static std::shared_ptr<const TServiceContract> Find(const std::string& AName);
    // In registration order.
    static std::vector<std::shared_ptr<const TServiceContract>> ForModel(const std::string& AModel);
    static std::vector<std::shared_ptr<const TServiceContract>> All();
};

class TVantrelXDataReflection {
public:
    TVantrelXDataReflection() = delete;
    // The first contract registered for the entity class (one derived from IRestDataService<T>); null when
    // none.
    static std::shared_ptr<const TServiceContract> GetRestDataServiceInterfaceType(std::type_index AClazz);
    // The contract's mark; the empty set without a contract or without the mark.
    static TEntitySetPermissions
    GetEntitySetPermissions(const std::shared_ptr<const TServiceContract>& AInterfaceType);
    // The mark of the first contract registered for the entity class, as the two above give it. Every request
    // of an entity set asks, so the answer is kept per thread once a contract is found (contracts are never
    // taken back or changed), instead of taking the registry's lock each time.
    static TEntitySetPermissions GetEntitySetPermissions(std::type_index AClazz);
    // A new object of the class that implements the entity's contract: EXDataHttpException 404 "Interface da
    // classe %s não encontrada" without a contract, 403 "Permissão negada" when the contract lacks the
    // permission; null when no class implements the contract; the plain error "Construtor padrão não
    // localizado em %s" when the class has no parameterless constructor.
    static std::shared_ptr<IRestDataService<void>>
    GetRestDataService(std::type_index AClazz, TEntitySetPermission AEntitySetPermission);
};

// The unit and the name of a class ("Acesso.Entidades.TUsuario") as the class registry declares it, else
// its mapped class name, else its own name.
std::string QualifiedClassName(std::type_index AClass);

// Declares one contract implemented by TImpl (made per request with its parameterless constructor). A name
// with points is qualified ("Legislacao.Interfaces.ILegislacaoService"): its last part is the contract's
// name.
template <class TImpl> class TServiceContractBuilder {
public:
    TServiceContractBuilder(std::string AName, std::string AGuid, std::vector<std::string> AModels = {}) {
        if (const auto point = AName.rfind('.'); point != std::string::npos) {
            FContract.Name = AName.substr(point + 1);
            FContract.QualifiedName = std::move(AName);
        } else {
            FContract.Name = std::move(AName);
        }
        FContract.Guid = std::move(AGuid);
        FContract.Models = std::move(AModels);
        if constexpr (std::is_default_constructible_v<TImpl>) {
            FContract.CreateImplementation = [] {
                return std::static_pointer_cast<void>(std::make_shared<TImpl>());
            };
        } else {
            FContract.CreateImplementation = []() -> std::shared_ptr<void> {
                throw Platform::Rtl::Exception(Platform::Rtl::Format(
                    "Construtor padrão não localizado em %s", {Platform::Di::QualifiedNameOf<TImpl>()}));
            };
        }
    }
    TServiceContractBuilder& Permissions(TEntitySetPermissions APermissions) {
        FContract.Permissions = APermissions;
        return *this;
    }
    TServiceContractBuilder& Entity(std::type_index AClass) {
        FContract.Entity = AClass;
        return *this;
    }
    TServiceContractBuilder& AsRestDataService(
        std::function<std::shared_ptr<IRestDataService<void>>(std::shared_ptr<void>)> AConvert) {
        FContract.AsRestDataService = std::move(AConvert);
        return *this;
    }
    TServiceContractBuilder& Operation(std::string AName, THttpMethod AMethod,
                                       std::vector<std::string> AParams,
                                       std::function<TServiceResult(TImpl&, RServiceCall&)> AInvoke) {
        TServiceOperation op;
        op.Name = std::move(AName);
        op.Method = AMethod;
        op.Params = std::move(AParams);
        op.Invoke = [f = std::move(AInvoke)](void* impl, RServiceCall& call) {
            return f(*static_cast<TImpl*>(impl), call);
        };
        FContract.Operations.push_back(std::move(op));
        return *this;
    }
    // Gives a declared operation the check of the caller's rights that runs before its arguments are read.
    TServiceContractBuilder& Admit(const std::string& AName, std::function<void(TImpl&)> ACheck) {
        for (auto& op : FContract.Operations)
            if (op.Name == AName) {
                op.Admit = [f = std::move(ACheck)](void* impl) { f(*static_cast<TImpl*>(impl)); };
                return *this;
            }
        throw Platform::Rtl::EInvalidOperation("Contract " + FContract.Name + " declares no operation " +
                                               AName);
    }
    // Gives a declared operation another body (a service that replaces an entity-set operation's answer).
    TServiceContractBuilder& Replace(const std::string& AName,
                                     std::function<TServiceResult(TImpl&, RServiceCall&)> AInvoke) {
        for (auto& op : FContract.Operations)
            if (op.Name == AName) {
                op.Invoke = [f = std::move(AInvoke)](void* impl, RServiceCall& call) {
                    return f(*static_cast<TImpl*>(impl), call);
                };
                return *this;
            }
        throw Platform::Rtl::EInvalidOperation("Contract " + FContract.Name + " declares no operation " +
                                               AName);
    }
    const TServiceContract& Contract() const { return FContract; }
    void Register() { TServiceContractRegistry::Add(FContract); }

private:
    TServiceContract FContract;
};

} // namespace Vantrel::XData
