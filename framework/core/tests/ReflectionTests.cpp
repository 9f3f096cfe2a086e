// Tests of the type checks and the implementation search over the class registry.
#include <gtest/gtest.h>
#include "Platform.Rtl.Exceptions.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.Utils.Reflection.h"

namespace ReflectionTest {
// The four interfaces stand for the outcomes of an implementation search: IReport has one
// implementing class, IExporter two unrelated ones, IPrinter a class and its descendant, and
// IOrphan none.
struct IReport {
    virtual ~IReport() = default;
};
struct IExporter {
    virtual ~IExporter() = default;
};
struct IPrinter {
    virtual ~IPrinter() = default;
};
struct IOrphan {
    virtual ~IOrphan() = default;
};
struct TReport : IReport {};
struct TCsvExporter : IExporter {};
struct TXmlExporter : IExporter {};
struct TPrinter : IPrinter {};
// Reaches IPrinter through its base alone, which is what shows that the search follows
// inheritance.
struct TColorPrinter : TPrinter {};
// Gets a declared name below but is never added to the registry, so it passes as a class at
// compile time and fails when its class entry is looked up.
struct TUnregistered {};
// A record, the kind that is neither class nor interface and that the checks must refuse.
struct RPoint {
    int X, Y;
};
} // namespace ReflectionTest

// The names given in these declarations are what messages and QualifiedName return, so the
// expected texts below must change with them. Each interface has its own GUID, because the search
// can also go by GUID alone.
ZUV_DI_INTERFACE(ReflectionTest::IReport, "Test.Reflection.IReport", "{A1B2C3D4-0000-4000-8000-0000000000A1}")
ZUV_DI_INTERFACE(ReflectionTest::IExporter, "Test.Reflection.IExporter",
                 "{A1B2C3D4-0000-4000-8000-0000000000A2}")
ZUV_DI_INTERFACE(ReflectionTest::IPrinter, "Test.Reflection.IPrinter",
                 "{A1B2C3D4-0000-4000-8000-0000000000A3}")
ZUV_DI_INTERFACE(ReflectionTest::IOrphan, "Test.Reflection.IOrphan", "{A1B2C3D4-0000-4000-8000-0000000000A4}")
ZUV_DI_CLASS(ReflectionTest::TReport, "Test.Reflection.TReport")
ZUV_DI_CLASS(ReflectionTest::TCsvExporter, "Test.Reflection.TCsvExporter")
ZUV_DI_CLASS(ReflectionTest::TXmlExporter, "Test.Reflection.TXmlExporter")
ZUV_DI_CLASS(ReflectionTest::TPrinter, "Test.Reflection.TPrinter")
ZUV_DI_CLASS(ReflectionTest::TColorPrinter, "Test.Reflection.TColorPrinter")
ZUV_DI_CLASS(ReflectionTest::TUnregistered, "Test.Reflection.TUnregistered")
ZUV_DI_RECORD(ReflectionTest::RPoint, "Test.Reflection.RPoint")

ZUV_DI_REGISTRATION_FUNCTION(RegisterReflectionTestClasses) {
    using namespace ReflectionTest;
    // The order of these calls is part of the tests: lists of implementations come back in it, and
    // a search for a single one by GUID returns the first.
    registry.Add<TReport>().Implements<IReport>();
    registry.Add<TCsvExporter>().Implements<IExporter>();
    registry.Add<TXmlExporter>().Implements<IExporter>();
    registry.Add<TPrinter>().Implements<IPrinter>();
    // Only the base is stated, with no Implements. The registry has to work out by itself that
    // this class also implements IPrinter.
    registry.Add<TColorPrinter>().Inherits<TPrinter>();
}

using namespace Vantrel::Core;
using namespace ReflectionTest;

namespace {
struct Reflection : ::testing::Test {
    // Runs before each test, so registration is repeated when several tests share a process. The
    // exact lists expected below hold only if adding the same class again leaves no duplicate.
    void SetUp() override { RegisterReflectionTestClasses(); }
};

// Turns the outcome of a call into text, so that success and failure can be compared in the same
// way. Only EVantrelCoreException is caught: another exception type passes through and fails the
// test instead of being taken for a message.
template <class F> std::string MessageOf(F f) {
    try {
        f();
    } catch (const EVantrelCoreException& e) {
        return e.what();
    }
    // A fixed marker for "nothing was thrown". It differs from the real messages, so a check that
    // wrongly passes cannot match one of them.
    return "(no EVantrelCoreException)";
}
} // namespace

// Checked while compiling, so these questions must stay answerable from the type alone, without
// the registry, which is filled only at run time.
static_assert(TReflectionUtils::IsInterface<IReport>() && !TReflectionUtils::IsClass<IReport>());
static_assert(TReflectionUtils::IsClass<TReport>() && !TReflectionUtils::IsInterface<TReport>());
// A record and a built-in type are covered too: being no class does not make a type an interface.
static_assert(!TReflectionUtils::IsClass<RPoint>() && !TReflectionUtils::IsInterface<int>());

TEST_F(Reflection, ChecksRaiseTheirMessagesWithTheQualifiedName) {
    EXPECT_EQ(MessageOf([] { TReflectionUtils::CheckInterface<TReport>(); }),
              "O tipo Test.Reflection.TReport não é uma interface.");
    EXPECT_EQ(MessageOf([] { TReflectionUtils::CheckClass<IReport>(); }),
              "O tipo Test.Reflection.IReport não é uma classe.");
    // For a record the message is a fixed text without the type's name, unlike the two above,
    // although RPoint does have a declared name.
    EXPECT_EQ(MessageOf([] { TReflectionUtils::CheckType<RPoint>(); }),
              "Generic Type T não é uma classe/interface!");
    EXPECT_EQ(MessageOf([] { TReflectionUtils::GetTypeName<RPoint>(); }),
              "Generic Type T não é uma classe/interface!");
    // A class has no GUID to give, so the request ends in the same message as CheckInterface.
    EXPECT_EQ(MessageOf([] { TReflectionUtils::GetGUID<TReport>(); }),
              "O tipo Test.Reflection.TReport não é uma interface.");
    EXPECT_NO_THROW(TReflectionUtils::CheckType<IReport>());
    EXPECT_NO_THROW(TReflectionUtils::CheckType<TReport>());
}

TEST_F(Reflection, NamesGuidsAndRttiTypesComeFromTheDeclarations) {
    EXPECT_EQ(TReflectionUtils::GetTypeName<IExporter>(), "Test.Reflection.IExporter");
    EXPECT_EQ(TReflectionUtils::GetTypeName<TColorPrinter>(), "Test.Reflection.TColorPrinter");
    // Goes from the declared text to a GUID and back, which shows that no digit is lost or moved
    // on the way.
    EXPECT_EQ(Platform::Rtl::GUIDToString(TReflectionUtils::GetGUID<IReport>()),
              "{A1B2C3D4-0000-4000-8000-0000000000A1}");
    const TRttiType report = TReflectionUtils::GetRttiType<TReport>();
    EXPECT_EQ(report.Kind, Platform::Di::TTypeKind::Class);
    // Compares the class entry itself and not just its name: both routes must lead to the same
    // registry entry.
    EXPECT_EQ(report.ClassType, TReflectionUtils::GetClass<TReport>());
    EXPECT_EQ(TReflectionUtils::GetClass<TReport>()->QualifiedName(), "Test.Reflection.TReport");
    EXPECT_EQ(TReflectionUtils::GetRttiInterfaceType<IReport>().Guid, TReflectionUtils::GetGUID<IReport>());
    // The type is a class, so the kind check lets it through. The error comes from the registry
    // lookup and therefore has the registry's exception type, not EVantrelCoreException.
    EXPECT_THROW(TReflectionUtils::GetClass<TUnregistered>(), Platform::Di::ERegistryException);
}

TEST_F(Reflection, ImplementationsAreListedInRegistrationOrderWithDerivedClasses) {
    using V = std::vector<std::string>;
    EXPECT_EQ(TReflectionUtils::GetImplementationNames<IExporter>(),
              (V{"Test.Reflection.TCsvExporter", "Test.Reflection.TXmlExporter"}));
    // The derived class is listed next to its base although it was registered without naming the
    // interface.
    EXPECT_EQ(TReflectionUtils::GetImplementationNames<IPrinter>(),
              (V{"Test.Reflection.TPrinter", "Test.Reflection.TColorPrinter"}));
    // Asking for the list of an interface without implementations is no error and gives an empty
    // list. Asking for the one implementation, as at the end of this test, throws.
    EXPECT_TRUE(TReflectionUtils::GetImplementations<IOrphan>().empty());
    // With two candidates the search by GUID does not complain and takes the first registered,
    // TCsvExporter. Callers that need a unique class must check for that first.
    EXPECT_EQ(
        TReflectionUtils::GetImplementationType(TReflectionUtils::GetGUID<IExporter>())->QualifiedName(),
        "Test.Reflection.TCsvExporter");
    // A freshly created GUID belongs to no registered interface. The search by GUID answers with a
    // null pointer, so its callers have to test the result, while the search by type throws
    // EListError.
    EXPECT_EQ(TReflectionUtils::GetImplementationType(Platform::Rtl::CreateGUID()), nullptr);
    EXPECT_EQ(TReflectionUtils::GetImplementation<IReport>()->QualifiedName(), "Test.Reflection.TReport");
    EXPECT_THROW(TReflectionUtils::GetImplementation<IOrphan>(), Platform::Rtl::EListError);
}

TEST_F(Reflection, CheckSingleImplementationCountsEveryImplementingClass) {
    // One row holds a call and the text MessageOf must return for it. std::function is needed
    // because each lambda has a type of its own.
    struct Case {
        std::function<void()> check;
        std::string message;
    };
    // One implementation passes, none and two fail with different messages, and a class is refused
    // before anything is counted. For IPrinter the derived class counts as well, which gives 2.
    // The names follow in registration order, each after a lone carriage return and a dash, with
    // nothing after the last.
    for (const auto& c : std::vector<Case>{
             {[] { TReflectionUtils::CheckSingleImplementation<IReport>(); }, "(no EVantrelCoreException)"},
             {[] { TReflectionUtils::CheckSingleImplementation<IOrphan>(); },
              "Não foi encontrada uma classe que implemente a interface Test.Reflection.IOrphan."},
             {[] { TReflectionUtils::CheckSingleImplementation<IPrinter>(); },
              "Foram encontradas 2 classes que implementam a interface Test.Reflection.IPrinter: \r"
              "- Test.Reflection.TPrinter\r- Test.Reflection.TColorPrinter"},
             {[] { TReflectionUtils::CheckSingleImplementation<TReport>(); },
              "O tipo Test.Reflection.TReport não é uma interface."}}) {
        EXPECT_EQ(MessageOf(c.check), c.message);
    }
}

// A record is neither an interface nor a class, and every routine that checks or names it says so; a class
// where an interface is wanted, and an interface where a class is wanted, are named by their qualified name.
TEST_F(Reflection, EveryCheckRefusesARecordAsNeitherClassNorInterface) {
    // The expected message depends on the kind of type passed and not on the routine called, so
    // three texts serve the whole table.
    const std::string neither = "Generic Type T não é uma classe/interface!";
    const std::string notInterface = "O tipo Test.Reflection.TReport não é uma interface.";
    const std::string notClass = "O tipo Test.Reflection.IReport não é uma classe.";
    struct Case {
        // Shown when a row fails. Many rows expect the same text, so the message alone would not
        // tell which routine broke.
        const char* name;
        std::function<void()> call;
        std::string message;
    };
    // The kind check must come before the real work in each routine. GetImplementationType for the
    // record, for example, has to end in this message and not in the EListError that an empty
    // search gives.
    for (const auto& c : std::vector<Case>{
             {"CheckIsInterface record", [] { TReflectionUtils::CheckIsInterface<RPoint>(); }, neither},
             {"CheckInterface record", [] { TReflectionUtils::CheckInterface<RPoint>(); }, neither},
             {"CheckIsClass record", [] { TReflectionUtils::CheckIsClass<RPoint>(); }, neither},
             {"CheckClass record", [] { TReflectionUtils::CheckClass<RPoint>(); }, neither},
             {"CheckIsClassOrInterface record", [] { TReflectionUtils::CheckIsClassOrInterface<RPoint>(); },
              neither},
             {"GetGUID record", [] { TReflectionUtils::GetGUID<RPoint>(); }, neither},
             {"GetInterfaceGUID record", [] { TReflectionUtils::GetInterfaceGUID<RPoint>(); }, neither},
             {"GetRttiInterfaceType record", [] { TReflectionUtils::GetRttiInterfaceType<RPoint>(); },
              neither},
             {"GetRttiClassType record", [] { TReflectionUtils::GetRttiClassType<RPoint>(); }, neither},
             {"GetListImplementationsType record",
              [] { TReflectionUtils::GetListImplementationsType<RPoint>(); }, neither},
             {"GetListImplementationsNames record",
              [] { TReflectionUtils::GetListImplementationsNames<RPoint>(); }, neither},
             {"ValidateSingleImplementation record",
              [] { TReflectionUtils::ValidateSingleImplementation<RPoint>(); }, neither},
             {"GetImplementationType record", [] { TReflectionUtils::GetImplementationType<RPoint>(); },
              neither},
             {"GetQualifiedName record", [] { TReflectionUtils::GetQualifiedName<RPoint>(); }, neither},
             {"CheckIsInterface class", [] { TReflectionUtils::CheckIsInterface<TReport>(); }, notInterface},
             {"GetInterfaceGUID class", [] { TReflectionUtils::GetInterfaceGUID<TReport>(); }, notInterface},
             {"GetListImplementationsName class",
              [] { TReflectionUtils::GetListImplementationsName<TReport>(); }, notInterface},
             {"ValidateSingleImplementation class",
              [] { TReflectionUtils::ValidateSingleImplementation<TReport>(); }, notInterface},
             {"GetImplementationType class", [] { TReflectionUtils::GetImplementationType<TReport>(); },
              notInterface},
             {"GetRttiInterfaceType class", [] { TReflectionUtils::GetRttiInterfaceType<TReport>(); },
              notInterface},
             {"CheckIsClass interface", [] { TReflectionUtils::CheckIsClass<IReport>(); }, notClass},
             {"GetRttiClassType interface", [] { TReflectionUtils::GetRttiClassType<IReport>(); },
              notClass}}) {
        EXPECT_EQ(MessageOf(c.call), c.message) << c.name;
    }
}

// The names the data services and the server's instances use answer as the framework's own.
TEST_F(Reflection, TheSecondNamesOfEachRoutineAnswerTheSame) {
    using V = std::vector<std::string>;
    const V printers{"Test.Reflection.TPrinter", "Test.Reflection.TColorPrinter"};
    // Two spellings of the same list, with and without the plural "Names", are both in use and
    // must keep the same content and order.
    EXPECT_EQ(TReflectionUtils::GetListImplementationsNames<IPrinter>(), printers);
    EXPECT_EQ(TReflectionUtils::GetListImplementationsName<IPrinter>(), printers);
    // The form that takes the type and the form that takes a GUID must find the same class entries
    // in the same order.
    EXPECT_EQ(TReflectionUtils::GetListImplementationsType<IPrinter>(),
              TReflectionUtils::GetListImplementationsType(TReflectionUtils::GetGUID<IPrinter>()));
    // With a single implementation the search leads to the very entry that GetClass returns for
    // the class.
    EXPECT_EQ(TReflectionUtils::GetImplementationType<IReport>(), TReflectionUtils::GetClass<TReport>());
    EXPECT_THROW(TReflectionUtils::GetImplementationType<IOrphan>(), Platform::Rtl::EListError);
    EXPECT_EQ(TReflectionUtils::GetInterfaceGUID<IReport>(), TReflectionUtils::GetGUID<IReport>());
    EXPECT_EQ(TReflectionUtils::GetQualifiedName<IExporter>(), "Test.Reflection.IExporter");
    EXPECT_NO_THROW(TReflectionUtils::CheckIsInterface<IReport>());
    EXPECT_NO_THROW(TReflectionUtils::CheckIsClass<TReport>());
    EXPECT_NO_THROW(TReflectionUtils::CheckIsClassOrInterface<TReport>());
    EXPECT_NO_THROW(TReflectionUtils::ValidateSingleImplementation<IReport>());
    // The text must equal the one expected from CheckSingleImplementation, down to the carriage
    // returns.
    EXPECT_EQ(MessageOf([] { TReflectionUtils::ValidateSingleImplementation<IPrinter>(); }),
              "Foram encontradas 2 classes que implementam a interface Test.Reflection.IPrinter: \r"
              "- Test.Reflection.TPrinter\r- Test.Reflection.TColorPrinter");
    EXPECT_EQ(MessageOf([] { TReflectionUtils::ValidateSingleImplementation<IOrphan>(); }),
              "Não foi encontrada uma classe que implemente a interface Test.Reflection.IOrphan.");
}
