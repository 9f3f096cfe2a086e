// The desktop's per-entity instances of the framework generics: the typed data-access objects and the bases
// of the data services, compiled once in this module from Instances.decl, their declarations to the class
// registry, and the configuration object's typed data-access factory.
#pragma once
#include <memory>
#include <utility>
#include "Platform.Db.Connection.h"
#include "Platform.Di.Types.h"
#include "Zuv.Instances.Declarations.h"

// The generic classes are declared to the registry per type argument, with the names the entity gives them:
// "Vantrel.Persistence.DAO.TGenericDAO<Entidades.Zuv.TDam>".
template <class T> struct Platform::Di::TTypeDecl<Vantrel::Persistence::TGenericDAO<T>> {
    static constexpr ::Platform::Di::TTypeKind Kind = ::Platform::Di::TTypeKind::Class;
    static std::string QualifiedName() {
        return "Vantrel.Persistence.DAO.TGenericDAO<" + ::Platform::Di::QualifiedNameOf<T>() + ">";
    }
};

template <class T, class I> struct Platform::Di::TTypeDecl<Vantrel::Persistence::TGenericDataService<T, I>> {
    static constexpr ::Platform::Di::TTypeKind Kind = ::Platform::Di::TTypeKind::Class;
    static std::string QualifiedName() {
        return "Vantrel.Persistence.DAO.TGenericDataService<" + ::Platform::Di::QualifiedNameOf<T>() + "," +
               ::Platform::Di::QualifiedNameOf<I>() + ">";
    }
};

namespace Zuv::Instances {

// Declares every instance of Instances.decl to the class registry: each typed data-access object as
// implementing IDAO<T>, each data-service base as implementing IDataService<T> (its declared interface, so
// that IDAO<T> stays the DAO's), all built through their parameterless constructors. The shell's
// RegisterDataServices then binds them in the container, a new object per resolve. A domain service
// registered before keeps the interfaces it shares with them, since the first class registered for an
// interface keeps it. Calling it again does nothing.
void RegisterInstanceClasses();

// Declares the suite's REST contracts that the desktop calls (IXUtilService, IXLogService) to the REST
// client; RegisterInstanceClasses calls it.
void DeclareRemoteServices();

// The typed data-access factory of the configuration object: every call makes a new TGenericDAO<T> with a
// manager of its own (never the running job's or request's), owning the entities it loads unless told
// otherwise, over the given connection or, with none, over the calling thread's connection from the
// container.
template <class T>
std::shared_ptr<Vantrel::Persistence::IDAO<T>>
GenericDAO(bool AOwnsObjects, std::shared_ptr<Platform::Db::IDBConnection> AConnection) {
    return std::make_shared<Vantrel::Persistence::TGenericDAO<T>>(AOwnsObjects, std::move(AConnection));
}

template <class T> std::shared_ptr<Vantrel::Persistence::IDAO<T>> GenericDAO(bool AOwnsObjects) {
    return GenericDAO<T>(AOwnsObjects, nullptr);
}

template <class T> std::shared_ptr<Vantrel::Persistence::IDAO<T>> GenericDAO() {
    return GenericDAO<T>(true);
}

} // namespace Zuv::Instances
