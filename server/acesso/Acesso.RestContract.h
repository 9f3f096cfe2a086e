// How the access module's REST contracts answer: named text parameters checked for type and length, and
// every entity written without its secret members (password digests, link digests, token ids), whatever the
// expand level.
#pragma once
#include <string>
#include <utility>
#include <vector>
#include "Vantrel.XData.Server.Routes.h"
#include "Vantrel.XData.Server.Service.h"

namespace Suite::Acesso {

using Vantrel::XData::RServiceCall;
using Vantrel::XData::TJsonValue;
using Vantrel::XData::TServiceResult;

// The text of a named parameter; 400 naming the member when it is not a JSON text (null reads as empty) or is
// longer than AMaxLength characters.
std::string TextParam(RServiceCall& ACall, const char* AName, std::size_t AMaxLength);

// The JSON of an entity, its secret members left out at every level.
TJsonValue EntityJson(RServiceCall& ACall, const Platform::Orm::TObjectRef& AEntity);
// An entity answer (204 for none) without secret members.
TServiceResult EntityResult(RServiceCall& ACall, const Platform::Orm::TObjectRef& AEntity);
template <class T> TServiceResult EntityResult(RServiceCall& ACall, const std::shared_ptr<T>& AEntity) {
    return EntityResult(ACall, Platform::Orm::EntityRef(AEntity));
}
// A list answer {"value": [...]} after the query options ($top, $skip, $orderby); with AMembers only those
// members of each entity.
TServiceResult ListResult(RServiceCall& ACall, Platform::Orm::TCriteria<> ACriteria,
                          const std::vector<std::string>& AMembers = {});

// The body's entity as an insert or a replacement stores it whole (400 "Member \"X\" of Set is required" for
// a required member it lacks), except that the members TImpl::ServerMembers(insert) names may be left out:
// those the service sets itself (the token's tenant) or keeps from the stored row (a password digest), read
// as the JSON given beside each. A service whose rules take a partial body (TImpl::PartialBody) reads it as
// it is.
template <class TImpl, class T> std::shared_ptr<T> CompleteBodyEntity(RServiceCall& ACall, bool AInsert) {
    if constexpr (requires { TImpl::PartialBody; }) {
        return ACall.Args.template Entity<T>("Entity");
    } else if constexpr (requires { TImpl::ServerMembers(AInsert); }) {
        const TJsonValue& body = ACall.Args.Json("Entity");
        if (body.IsObject()) {
            TJsonValue filled = body;
            bool added = false;
            for (const auto& [member, empty] : TImpl::ServerMembers(AInsert))
                if (!filled.Find(member)) {
                    filled.Set(member, TJsonValue::Parse(empty));
                    added = true;
                }
            if (added)
                return ACall.Args.Serializer().FromJson(filled, typeid(T), true).template As<T>();
        }
    }
    return ACall.Args.template CompleteEntity<T>("Entity");
}

// The REST contract of an entity set of the access module served by TImpl: the six operations of the entity
// set, answered without secret members, each refusing a caller without the right before reading the request.
// The caller adds the contract's own operations (with their own Admit check when they have a role rule) and
// registers it.
template <class TImpl, class T>
Vantrel::XData::TServiceContractBuilder<TImpl>
AcessoRestDataServiceContract(std::string AName, std::string AGuid, std::vector<std::string> AModels,
                              std::optional<Vantrel::XData::TEntitySetPermissions> APermissions) {
    using Vantrel::XData::TEntitySetPermission;
    using Vantrel::XData::THttpMethod;
    Vantrel::XData::TServiceContractBuilder<TImpl> b(std::move(AName), std::move(AGuid), std::move(AModels));
    if (APermissions)
        b.Permissions(*APermissions);
    b.Entity(typeid(T));
    b.Operation("List", THttpMethod::Get, {}, [](TImpl& s, RServiceCall& c) {
        if constexpr (requires { s.ListMembers(); }) {
            auto criteria = s.List();
            return ListResult(c, std::move(criteria), s.ListMembers());
        } else {
            return ListResult(c, s.List());
        }
    });
    b.Operation("Get", THttpMethod::Get, {"Id"},
                [](TImpl& s, RServiceCall& c) { return EntityResult(c, s.Get(c.Args.Id("Id", typeid(T)))); });
    b.Operation("Post", THttpMethod::Post, {"Entity"}, [](TImpl& s, RServiceCall& c) {
        s.CheckPermission(TEntitySetPermission::Insert);
        return Vantrel::XData::InRequestTransaction(
            [&] { return EntityResult(c, s.Post(CompleteBodyEntity<TImpl, T>(c, true))); });
    });
    b.Operation("Put", THttpMethod::Put, {"Entity"}, [](TImpl& s, RServiceCall& c) {
        s.CheckPermission(TEntitySetPermission::Modify);
        return Vantrel::XData::InRequestTransaction(
            [&] { return EntityResult(c, s.Put(CompleteBodyEntity<TImpl, T>(c, false))); });
    });
    b.Operation("Patch", THttpMethod::Patch, {"Entity"}, [](TImpl& s, RServiceCall& c) {
        s.CheckPermission(TEntitySetPermission::Modify);
        // Only the members the body carries change: the others keep the stored row's values.
        return Vantrel::XData::InRequestTransaction(
            [&] { return EntityResult(c, s.Patch(c.Args.template PatchEntity<T>("Entity"))); });
    });
    b.Operation("Delete", THttpMethod::Delete, {"Id"}, [](TImpl& s, RServiceCall& c) {
        s.CheckPermission(TEntitySetPermission::Delete);
        return Vantrel::XData::InRequestTransaction([&] {
            s.Delete(c.Args.Id("Id", typeid(T)));
            return TServiceResult::None();
        });
    });
    // The entity-set permission and the service's role rule (TImpl::ExigirPapel) refuse before the query or
    // the body is read: a refused caller learns nothing of what the entity holds.
    for (const auto& [name, permission] :
         {std::pair{"List", TEntitySetPermission::List}, std::pair{"Get", TEntitySetPermission::Get},
          std::pair{"Post", TEntitySetPermission::Insert}, std::pair{"Put", TEntitySetPermission::Modify},
          std::pair{"Patch", TEntitySetPermission::Modify},
          std::pair{"Delete", TEntitySetPermission::Delete}})
        b.Admit(name, [permission](TImpl& s) {
            s.CheckPermission(permission);
            if constexpr (requires { s.ExigirPapel(permission); })
                s.ExigirPapel(permission);
        });
    return b;
}

} // namespace Suite::Acesso
