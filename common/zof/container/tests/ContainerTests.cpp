// The container: registration rules and their errors, defaults, lifetimes, constructors and type rules.
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include "Zof2.Container.h"
#include "Zof2.Rtti.Helpers.h"

using namespace Zof;

namespace {

// Exercises the container through a small family of greeter types, declared once in the
// process-wide type context and registered afresh by each test. The first test checks the
// assignability rule by itself; the rest register components, resolve them and compare the
// instances or the exact error texts. Since the type context outlives every test while the
// container does not, no test may depend on registrations made by another.
class IGreeter {
public:
    virtual ~IGreeter() = default;
    virtual std::string Greet() = 0;
};

// Virtual inheritance leaves TFancyGreeter with a single IGreeter, whose Greet comes from
// TGreeter. With two copies the one under IFancyGreeter would lack a Greet and the class would be
// abstract.
class IFancyGreeter : public virtual IGreeter {
public:
    virtual std::string Bow() = 0;
};

// A second C++ interface that carries IGreeter's GUID, as two declarations of one interface would.
class IGreeterAlias {
public:
    virtual ~IGreeterAlias() = default;
};

class TGreeter : public virtual IGreeter {
public:
    std::string Greet() override { return "hello"; }
};

class TFancyGreeter : public TGreeter, public virtual IFancyGreeter {
public:
    std::string Bow() override { return "bow"; }
};

class TOther {};

class TCounter : public virtual IGreeter {
public:
    // With no parameterless constructor here, DeclareClass adds none to the type, which the
    // constructor test relies on.
    explicit TCounter(int start) : Start(start) {}
    TCounter(std::string prefix, int start) : Prefix(std::move(prefix)), Start(start) {}
    std::string Greet() override { return Prefix + std::to_string(Start); }
    std::string Prefix;
    int Start;
};

void DeclareTypes() {
    // SetUp runs before every test, but declaring a type a second time raises ERttiException.
    static std::once_flag once;
    std::call_once(once, [] {
        // Interfaces come before the classes that implement them and TGreeter before
        // TFancyGreeter, because a link to an undeclared type raises.
        TType::DeclareInterface<IGreeter>("Tests.IGreeter", "{2D8B7C1E-5A43-4F7B-9B0E-3C2A1D4E5F60}");
        TType::DeclareInterface<IFancyGreeter>("Tests.IFancyGreeter",
                                               "{7A1C2B3D-4E5F-4061-8273-94A5B6C7D8E9}")
            .Extends<IGreeter>();
        TType::DeclareInterface<IGreeterAlias>("Tests.IGreeterAlias",
                                               "{2D8B7C1E-5A43-4F7B-9B0E-3C2A1D4E5F60}");
        TType::DeclareClass<TGreeter>("Tests.TGreeter").Implements<IGreeter>();
        TType::DeclareClass<TFancyGreeter>("Tests.TFancyGreeter")
            .Inherits<TGreeter>()
            .Implements<IFancyGreeter>();
        TType::DeclareClass<TOther>("Tests.TOther");
        TType::DeclareClass<TCounter>("Tests.TCounter")
            .Implements<IGreeter>()
            .Constructor<int>()
            .Constructor<std::string, int>();
    });
}

class Container : public ::testing::Test {
protected:
    void SetUp() override { DeclareTypes(); }
    // GoogleTest builds a new fixture object for each test, so each one starts with an empty
    // container.
    TContainer FContainer;
};

// Catches E and what derives from it; an exception of another type passes through and fails the
// test.
template <class E> std::string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "(nothing raised)";
}

} // namespace

TEST_F(Container, TypeRules) {
    const TRttiType& greeter = TType::GetType<IGreeter>();
    EXPECT_TRUE(greeter.IsAssignableFrom(TType::GetType<TGreeter>()));
    EXPECT_TRUE(greeter.IsAssignableFrom(TType::GetType<TFancyGreeter>())); // through its parent class
    EXPECT_TRUE(greeter.IsAssignableFrom(TType::GetType<IFancyGreeter>())); // an ancestor interface
    EXPECT_TRUE(greeter.IsAssignableFrom(TType::GetType<IGreeterAlias>())); // the same GUID
    EXPECT_TRUE(TType::GetType<TGreeter>().IsAssignableFrom(TType::GetType<TFancyGreeter>()));
    EXPECT_FALSE(TType::GetType<TFancyGreeter>().IsAssignableFrom(TType::GetType<TGreeter>()));
    EXPECT_FALSE(greeter.IsAssignableFrom(TType::GetType<TOther>()));
    // The relation runs one way: IGreeter is an ancestor of IFancyGreeter, so implementing
    // IGreeter alone is not enough.
    EXPECT_FALSE(TType::GetType<IFancyGreeter>().IsAssignableFrom(TType::GetType<TGreeter>()));
    // Holds in any test order: even if another test has made a plain entry for int through
    // TValue::From, Find reports only declared types.
    EXPECT_EQ(TType::Find(typeid(int)), nullptr);
}

TEST_F(Container, RegistrationErrors) {
    EXPECT_EQ(MessageOf<ERegistrationException>([&] { FContainer.RegisterType<IGreeter, TOther>(); }),
              "Component type \"Tests.TOther\" incompatible with service type \"Tests.IGreeter\".");
    FContainer.RegisterType<IGreeter, TGreeter>();
    // Without a name the registration is called "service@component", so repeating the same pair
    // collides with the line above.
    EXPECT_EQ(MessageOf<ERegistrationException>([&] { FContainer.RegisterType<IGreeter, TGreeter>(); }),
              "Duplicate service name found: Tests.IGreeter@Tests.TGreeter");
    FContainer.RegisterType<IGreeter, TFancyGreeter>("Main");
    EXPECT_EQ(MessageOf<ERegistrationException>([&] { FContainer.RegisterType<IGreeter, TGreeter>("MAIN"); }),
              "Duplicate service name found: MAIN");
    // TFancyGreeter is registered, but for IGreeter only; a component serves just the types it was
    // registered for, not all it implements.
    EXPECT_EQ(MessageOf<ECannotResolveTypeExxception>([&] { FContainer.Resolve<IFancyGreeter>(); }),
              "Cannot resolve type: Tests.IFancyGreeter");
    EXPECT_EQ(MessageOf<EServiceNotFoundExxception>([&] { FContainer.Resolve<IGreeter>("nobody"); }),
              "Service not found: nobody");
    EXPECT_EQ(FContainer.Resolve<IGreeter>("main")->Greet(), "hello"); // names ignore letter case

    // Going straight to the registry skips RegisterType, which would have set a transient
    // lifetime. Registering the service still works, and the gap shows only on resolving.
    TRegistration& incomplete = FContainer.Registry().AddRegistration(TType::GetType<TGreeter>());
    FContainer.Registry().RegisterService(incomplete, TType::GetType<IGreeter>(), "bare");
    EXPECT_EQ(MessageOf<EResolveException>([&] { FContainer.Resolve<IGreeter>("bare"); }),
              "Incomplete registration for type: Tests.TGreeter");
}

TEST_F(Container, DefaultsAmongNamedRegistrations) {
    const TRttiType& service = TType::GetType<IGreeter>();
    FContainer.RegisterType<IGreeter, TGreeter>("a");
    EXPECT_EQ(FContainer.Registry().FindDefault(service), FContainer.Registry().FindOne("a")); // the only one
    FContainer.RegisterType<IGreeter, TFancyGreeter>("b");
    // A named registration does not become the default, so with two candidates there is no answer.
    EXPECT_EQ(FContainer.Registry().FindDefault(service), nullptr);
    EXPECT_EQ(MessageOf<ENoDefaultFoundExxception>([&] { FContainer.Resolve<IGreeter>(); }),
              "No default found for type: Tests.IGreeter");
    FContainer.RegisterDefault("b");
    EXPECT_EQ(FContainer.Registry().FindDefault(service), FContainer.Registry().FindOne("b"));
    // Both components greet alike, so only the dynamic type tells that "b" was chosen.
    EXPECT_TRUE(std::dynamic_pointer_cast<TFancyGreeter>(FContainer.Resolve<IGreeter>()));
    EXPECT_EQ(MessageOf<EServiceNotFoundExxception>([&] { FContainer.RegisterDefault("zzz"); }),
              "Service not found: zzz");
    EXPECT_TRUE(FContainer.Registry().HasService(service, "A"));
    // The name exists, but it belongs to a registration for IGreeter; type and name must match
    // together.
    EXPECT_FALSE(FContainer.Registry().HasService(TType::GetType<IFancyGreeter>(), "a"));
    FContainer.Clear();
    EXPECT_FALSE(FContainer.Registry().HasService(service));
}

TEST_F(Container, Lifetimes) {
    FContainer.RegisterType<IGreeter, TGreeter>("transient");
    FContainer.RegisterType<IGreeter, TGreeter>("single").AsSingleton();
    FContainer.RegisterType<IGreeter, TGreeter>("perThread").AsSingletonPerThread();
    // Shared pointers compare by address, and both temporaries live until the comparison is done,
    // so the second object cannot reuse the address of the first.
    EXPECT_NE(FContainer.Resolve<IGreeter>("transient"), FContainer.Resolve<IGreeter>("transient"));
    EXPECT_EQ(FContainer.Resolve<IGreeter>("single"), FContainer.Resolve<IGreeter>("single"));
    const auto mine = FContainer.Resolve<IGreeter>("perThread");
    EXPECT_EQ(FContainer.Resolve<IGreeter>("perThread"), mine);
    // Held outside the thread so that the instances are still alive when compared after the join.
    std::shared_ptr<IGreeter> other1, other2, single;
    std::thread t([&] {
        other1 = FContainer.Resolve<IGreeter>("perThread");
        other2 = FContainer.Resolve<IGreeter>("perThread");
        single = FContainer.Resolve<IGreeter>("single");
    });
    t.join();
    EXPECT_EQ(other1, other2);
    // The variable mine still holds this thread's instance, so a different address really means a
    // second object.
    EXPECT_NE(other1, mine);
    EXPECT_EQ(single, FContainer.Resolve<IGreeter>("single"));
}

TEST_F(Container, ConstructorsAreChosenByTheExactArgumentTypes) {
    FContainer.RegisterType<IGreeter, TCounter>("counter");
    // TValue::From turns the literal into a std::string, and no constructor takes a single string;
    // the match is on the whole parameter list.
    EXPECT_EQ(MessageOf<EUnsatisfiedConstructorException>(
                  [&] { FContainer.Resolve<IGreeter>("counter", {TValue::From("text")}); }),
              "Unsatisfied constructor on type: Tests.TCounter");
    // No arguments ask for a parameterless constructor, which TCounter does not have.
    EXPECT_EQ(MessageOf<EUnsatisfiedConstructorException>([&] { FContainer.Resolve<IGreeter>("counter"); }),
              "Unsatisfied constructor on type: Tests.TCounter");
    EXPECT_EQ(FContainer.Resolve<IGreeter>("counter", {TValue::From(7)})->Greet(), "7");
    // The types std::string and int pick the second constructor, giving the prefix "n" followed by
    // 3.
    EXPECT_EQ(FContainer.Resolve<IGreeter>("counter", {TValue::From("n"), TValue::From(3)})->Greet(), "n3");
    FContainer.RegisterType<IGreeter, TCounter>("injected")
        .InjectConstructor({TValue::From(40)})
        .AsSingleton();
    // The request brings no arguments, so the injected 40 selects the int constructor.
    EXPECT_EQ(FContainer.Resolve<IGreeter>("injected")->Greet(), "40");
    // A single instance already made ignores later arguments.
    EXPECT_EQ(FContainer.Resolve<IGreeter>("injected", {TValue::From(1)})->Greet(), "40");
}

TEST_F(Container, CustomFactoriesMayResolveOnTheSameThread) {
    FContainer.RegisterType<IGreeter, TGreeter>();
    FContainer.RegisterType<IFancyGreeter, TFancyGreeter>().AsCustom([this](IResolverContext& context) {
        // The context carries the service type asked for, not the component type TFancyGreeter.
        EXPECT_EQ(&context.GetTargetType(), &TType::GetType<IFancyGreeter>());
        EXPECT_EQ(FContainer.Resolve<IGreeter>()->Greet(), "hello"); // the resolver's lock is re-entered
        // The value holds a pointer to TFancyGreeter, while the typed Resolve accepts exactly a
        // pointer to IFancyGreeter, so the test passes only if the container casts it up in
        // between.
        return TValue::From(std::make_shared<TFancyGreeter>());
    });
    EXPECT_EQ(FContainer.Resolve<IFancyGreeter>()->Bow(), "bow");
    EXPECT_EQ(FContainer.Resolve<IGreeter>()->Greet(), "hello");
    // AsType never converts: an int asked for as a string raises.
    EXPECT_THROW(TValue::From(5).AsType<std::string>(), ERttiException);
}
