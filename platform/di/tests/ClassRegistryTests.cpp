// Tests of the class registry: interfaces own and inherited, attributes, order, subclasses, registration
// function.
#include <gtest/gtest.h>
#include "Platform.Di.ClassRegistry.h"

namespace RegistryTest {
// Checks how the class registry finds, describes and creates classes, using a small family of
// shapes. The shapes are declared to the type system by macros at global scope, and the fixture
// then registers them in a fresh registry for each of its tests. Queries go by GUID, by type
// index, by C++ type or by qualified name, and results are compared as lists of names. The later
// tests use their own registries, apart from the registration function, which fills the
// process-wide one.
struct IShape {
    virtual ~IShape() = default;
    virtual std::string Name() const = 0;
};
struct INamed {
    virtual ~INamed() = default;
    virtual int Corners() const = 0;
};
// Has two polymorphic bases, so an instance handed out as INamed must be converted to that base
// and not just reinterpreted from IShape.
struct TSquare : IShape, INamed {
    std::string Name() const override { return "square"; }
    int Corners() const override { return 4; }
};
// Overrides Name but inherits Corners, which lets a test tell that the derived class was created
// while the inherited interface still answers 4.
struct TBigSquare : TSquare {
    std::string Name() const override { return "big square"; }
};
// Has no parameterless constructor, so the fixture gives it a factory.
struct TCircle : IShape {
    explicit TCircle(int radius) : Radius(radius) {}
    std::string Name() const override { return "circle " + std::to_string(Radius); }
    int Radius;
};
// Implements nothing: it counts among the registered classes but must not turn up under an
// interface.
struct TPlain {};
} // namespace RegistryTest

ZUV_DI_INTERFACE(RegistryTest::IShape, "Test.Shapes.IShape", "{3F2504E0-4F89-11D3-9A0C-0305E82C3301}")
ZUV_DI_INTERFACE(RegistryTest::INamed, "Test.Shapes.INamed", "{3F2504E0-4F89-11D3-9A0C-0305E82C3302}")
ZUV_DI_CLASS(RegistryTest::TSquare, "Test.Shapes.TSquare")
ZUV_DI_CLASS(RegistryTest::TBigSquare, "Test.Shapes.TBigSquare")
ZUV_DI_CLASS(RegistryTest::TCircle, "Test.Shapes.TCircle")
ZUV_DI_CLASS(RegistryTest::TPlain, "Test.Shapes.TPlain")

using namespace Platform::Di;
using namespace RegistryTest;

namespace {
// Keeps the order of the input, so comparing the names also checks the order of the classes.
std::vector<std::string> Names(const std::vector<const TClassInfo*>& classes) {
    std::vector<std::string> names;
    for (const TClassInfo* c : classes)
        names.push_back(c->QualifiedName());
    return names;
}

struct Registry : ::testing::Test {
    TClassRegistry registry;
    void SetUp() override {
        // TSquare has to be added before TBigSquare names it as its base; an unregistered base is
        // refused, as RegistryErrors checks.
        registry.Add<TSquare>().Implements<IShape, INamed>().Attribute("Version", 7);
        registry.Add<TCircle>().Implements<IShape>().Factory([] { return std::make_shared<TCircle>(2); });
        // Declares no interfaces of its own, so whatever it is found under comes from TSquare.
        registry.Add<TBigSquare>().Inherits<TSquare>();
        registry.Add<TPlain>();
    }
};
} // namespace

TEST_F(Registry, ImplementingClassesIncludeDerivedOnesInRegistrationOrder) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Names(registry.Implementing(GuidOf<IShape>())),
              (V{"Test.Shapes.TSquare", "Test.Shapes.TCircle", "Test.Shapes.TBigSquare"}));
    EXPECT_EQ(Names(registry.Implementing(std::type_index(typeid(INamed)))),
              (V{"Test.Shapes.TSquare", "Test.Shapes.TBigSquare"}));
    // A freshly created GUID belongs to no declared interface, so the result is empty and not an
    // error.
    EXPECT_TRUE(registry.Implementing(Platform::Rtl::CreateGUID()).empty());
    EXPECT_EQ(Names(registry.Classes()).size(), 4u);
}

TEST_F(Registry, SingleImplementationRefusesNoneAndSeveral) {
    // Three registered classes implement IShape, so there is no single answer; the next line
    // covers the case of none. Both raise the same exception.
    EXPECT_THROW(registry.SingleImplementation(GuidOf<IShape>()), ERegistryException);
    EXPECT_THROW(registry.SingleImplementation(Platform::Rtl::CreateGUID()), ERegistryException);
}

TEST_F(Registry, CreatesInstancesAsOwnAndInheritedInterfaces) {
    const TClassInfo* big = registry.Find<TBigSquare>();
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->Parent(), registry.Find("Test.Shapes.TSquare"));
    EXPECT_EQ(big->CreateAs<IShape>()->Name(), "big square");
    EXPECT_EQ(big->CreateAs<INamed>()->Corners(), 4);
    EXPECT_EQ(registry.Find<TCircle>()->CreateAs<IShape>()->Name(), "circle 2");
    // TCircle has a working factory, but it does not implement INamed, so the request is refused.
    EXPECT_THROW(registry.Find<TCircle>()->CreateAs<INamed>(), ERegistryException);
}

TEST_F(Registry, AttributesAndSubclasses) {
    const TClassInfo* square = registry.Find<TSquare>();
    EXPECT_EQ(square->Attribute("Version").AsInteger(), 7);
    EXPECT_TRUE(square->Attribute("Missing").IsNull());
    // Attributes stay with the class that declares them: TBigSquare inherits from TSquare but does
    // not report its Version.
    EXPECT_FALSE(registry.Find<TBigSquare>()->HasAttribute("Version"));
    EXPECT_EQ(Names(registry.DirectSubclasses(*square)), std::vector<std::string>{"Test.Shapes.TBigSquare"});
    EXPECT_TRUE(registry.Find<TBigSquare>()->InheritsFrom(*square));
    // The relation runs one way, from the derived class to its base.
    EXPECT_FALSE(square->InheritsFrom(*registry.Find<TBigSquare>()));
}

TEST(RegistryErrors, DuplicateClassAndUnregisteredBaseAreRefused) {
    TClassRegistry registry;
    // The registry is still empty here, so TSquare is unknown as a base.
    EXPECT_THROW(registry.Add<TBigSquare>().Inherits<TSquare>(), ERegistryException);
    registry.Add<TSquare>();
    EXPECT_THROW(registry.Add<TSquare>(), ERegistryException);
    EXPECT_THROW(registry.Add<TCircle>().Factory(nullptr), ERegistryException);
    // The refused factory leaves TCircle registered, but without a way to create it, since it has
    // no parameterless constructor either.
    EXPECT_FALSE(registry.Find<TCircle>()->CanCreate());
}

namespace {
// Counts how often the body of the registration function runs, which the registry's content alone
// would not show.
int bodyRuns = 0;
struct TOnlyOnce : IShape {
    std::string Name() const override { return "once"; }
};
} // namespace
ZUV_DI_CLASS(TOnlyOnce, "Test.Shapes.TOnlyOnce")

ZUV_DI_REGISTRATION_FUNCTION(RegisterTestShapes) {
    ++bodyRuns;
    registry.Add<TOnlyOnce>().Implements<IShape>();
}

TEST(RegistrationFunction, FillsTheProcessRegistryOnce) {
    // The second call must skip the body; running it again would add TOnlyOnce twice, which the
    // registry refuses.
    RegisterTestShapes();
    RegisterTestShapes();
    EXPECT_EQ(bodyRuns, 1);
    ASSERT_NE(ClassRegistry().Find("Test.Shapes.TOnlyOnce"), nullptr);
    EXPECT_TRUE(ClassRegistry().Find<TOnlyOnce>()->Implements(GuidOf<IShape>()));
}

namespace RegistryTest {
template <class T> struct IBox { virtual ~IBox() = default; };
struct TIntBox : IBox<int> {};
struct TTextBox : IBox<std::string> {};
} // namespace RegistryTest

// One GUID for every argument, as the generic data-access contracts have.
template <class T> struct Platform::Di::TTypeDecl<RegistryTest::IBox<T>> {
    static constexpr TTypeKind Kind = TTypeKind::Interface;
    // Builds the name from the argument's own name. int is undeclared, so its demangled name is
    // used and IBox<int> becomes "Test.Shapes.IBox<int>".
    static std::string QualifiedName() { return "Test.Shapes.IBox<" + QualifiedNameOf<T>() + ">"; }
    static constexpr const char* GuidText = "{3F2504E0-4F89-11D3-9A0C-0305E82C3303}";
};
ZUV_DI_CLASS(RegistryTest::TIntBox, "Test.Shapes.TIntBox")
ZUV_DI_CLASS(RegistryTest::TTextBox, "Test.Shapes.TTextBox")

TEST(RegistryGenerics, SharedGuidMatchesEveryArgumentButTheTypeMatchesOne) {
    TClassRegistry registry;
    registry.Add<TIntBox>().Implements<IBox<int>>();
    registry.Add<TTextBox>().Implements<IBox<std::string>>();
    // Both instantiations carry the same GUID, so asking with that of IBox<int> also finds
    // TTextBox.
    EXPECT_EQ(Names(registry.Implementing(GuidOf<IBox<int>>())),
              (std::vector<std::string>{"Test.Shapes.TIntBox", "Test.Shapes.TTextBox"}));
    // The type index differs for each instantiation, so this query separates what the GUID cannot.
    EXPECT_EQ(Names(registry.Implementing(std::type_index(typeid(IBox<std::string>)))),
              std::vector<std::string>{"Test.Shapes.TTextBox"});
    EXPECT_EQ(QualifiedNameOf<IBox<int>>(), "Test.Shapes.IBox<int>");
}
