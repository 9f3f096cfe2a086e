// Tests of registering an interface's single implementing class in the process container.
#include <gtest/gtest.h>
#include <thread>
#include "Vantrel.Core.ContainerManager.h"
#include "Vantrel.Exceptions.h"

namespace ManagerTest {
// Feeds small interfaces and classes to the class registry, then checks how TContainerManager
// turns an interface into a binding in the process-wide container. The fixture calls the
// registration function before each test, so that call must bear repetition within one process.
// The fixture does not clear the container, so bindings made by one test can be present in the
// next. Tests therefore compare BindingsMade before and after a step instead of expecting absolute
// counts.
struct IClock {
    virtual ~IClock() = default;
};
struct ISession {
    virtual ~ISession() = default;
};
struct IRequest {
    virtual ~IRequest() = default;
};
struct ISink {
    virtual ~ISink() = default;
};
struct ITwice {
    virtual ~ITwice() = default;
};
// No class below implements this interface, which makes it the zero-candidate case.
struct IVoid {
    virtual ~IVoid() = default;
};
struct IOdd {
    virtual ~IOdd() = default;
};
struct TClock : IClock {};
struct TSession : ISession {};
struct TRequest : IRequest {};
struct TFileSink : ISink {};
struct TMailSink : ISink {};
struct TTwice : ITwice {};
struct TTwiceChild : TTwice {};
struct TOdd : IOdd {};
} // namespace ManagerTest

ZUV_DI_INTERFACE(ManagerTest::IClock, "Test.Manager.IClock", "{B1B2C3D4-0000-4000-8000-0000000000B1}")
ZUV_DI_INTERFACE(ManagerTest::ISession, "Test.Manager.ISession", "{B1B2C3D4-0000-4000-8000-0000000000B2}")
ZUV_DI_INTERFACE(ManagerTest::IRequest, "Test.Manager.IRequest", "{B1B2C3D4-0000-4000-8000-0000000000B3}")
ZUV_DI_INTERFACE(ManagerTest::ISink, "Test.Manager.ISink", "{B1B2C3D4-0000-4000-8000-0000000000B4}")
ZUV_DI_INTERFACE(ManagerTest::ITwice, "Test.Manager.ITwice", "{B1B2C3D4-0000-4000-8000-0000000000B5}")
ZUV_DI_INTERFACE(ManagerTest::IVoid, "Test.Manager.IVoid", "{B1B2C3D4-0000-4000-8000-0000000000B6}")
ZUV_DI_INTERFACE(ManagerTest::IOdd, "Test.Manager.IOdd", "{B1B2C3D4-0000-4000-8000-0000000000B7}")
ZUV_DI_CLASS(ManagerTest::TOdd, "Test.Manager.TOdd")
ZUV_DI_CLASS(ManagerTest::TClock, "Test.Manager.TClock")
ZUV_DI_CLASS(ManagerTest::TSession, "Test.Manager.TSession")
ZUV_DI_CLASS(ManagerTest::TRequest, "Test.Manager.TRequest")
ZUV_DI_CLASS(ManagerTest::TFileSink, "Test.Manager.TFileSink")
ZUV_DI_CLASS(ManagerTest::TMailSink, "Test.Manager.TMailSink")
ZUV_DI_CLASS(ManagerTest::TTwice, "Test.Manager.TTwice")
ZUV_DI_CLASS(ManagerTest::TTwiceChild, "Test.Manager.TTwiceChild")

ZUV_DI_REGISTRATION_FUNCTION(RegisterManagerTestClasses) {
    using namespace ManagerTest;
    registry.Add<TClock>().Implements<IClock>();
    registry.Add<TSession>().Implements<ISession>();
    registry.Add<TRequest>().Implements<IRequest>();
    registry.Add<TFileSink>().Implements<ISink>();
    registry.Add<TMailSink>().Implements<ISink>();
    registry.Add<TTwice>().Implements<ITwice>();
    // Linked to ITwice only through its base; this indirect link is what makes it a second
    // candidate.
    registry.Add<TTwiceChild>().Inherits<TTwice>();
    registry.Add<TOdd>().Implements<IOdd>();
}

using namespace Vantrel::Core;
using namespace ManagerTest;
using Platform::Di::GlobalContainer;

namespace {
struct ContainerManager : ::testing::Test {
    void SetUp() override { RegisterManagerTestClasses(); }
};

// Resolves twice on the calling thread and once on another, and returns {same on this thread, same
// across threads}. A singleton gives {true, true}, one instance per thread gives {true, false}, a
// new instance each time gives {false, false}. All three pointers stay alive until the comparison,
// so a freed address cannot be reused and pass for the same instance.
template <class I> std::pair<bool, bool> SameOnThreadAndAcross() {
    auto a = GlobalContainer().Resolve<I>();
    auto b = GlobalContainer().Resolve<I>();
    std::shared_ptr<I> other;
    // The join must come before other is read: it ends the write made by the second thread.
    std::thread([&] { other = GlobalContainer().Resolve<I>(); }).join();
    return {a == b, a == other};
}
} // namespace

TEST_F(ContainerManager, LifetimesReachTheContainer) {
    TContainerManager::Register<IClock>(rmSingleton);
    TContainerManager::Register<ISession>(rmSingletonPerThread);
    TContainerManager::Register<IRequest>(rmDefault);
    EXPECT_EQ(SameOnThreadAndAcross<IClock>(), std::make_pair(true, true));
    EXPECT_EQ(SameOnThreadAndAcross<ISession>(), std::make_pair(true, false));
    EXPECT_EQ(SameOnThreadAndAcross<IRequest>(), std::make_pair(false, false));
}

TEST_F(ContainerManager, SecondRegisterOfAnInterfaceRegistersNothing) {
    TContainerManager::Register<IClock>(rmSingleton);
    auto first = GlobalContainer().Resolve<IClock>();
    const auto bindings = TContainerManager::BindingsMade();
    // Asks for a different lifetime on purpose: had it replaced the singleton, the next resolve
    // would return a new instance instead of first.
    TContainerManager::Register<IClock>(rmDefault);
    EXPECT_EQ(GlobalContainer().Resolve<IClock>(), first);
    EXPECT_EQ(TContainerManager::BindingsMade(), bindings);
}

TEST_F(ContainerManager, TwoImplementingClassesAreNamedOnSeparateLines) {
    const auto bindings = TContainerManager::BindingsMade();
    try {
        TContainerManager::Register<ISink>(rmSingleton);
        // FAIL returns from the test without throwing, so the catch below does not see it and the
        // later checks are skipped.
        FAIL() << "no error";
    } catch (const EVantrelCoreException& e) {
        // The separator is a bare carriage return, placed before each name and not after the last.
        // The expected order fits both the order of registration and the alphabet.
        EXPECT_STREQ(e.what(),
                     "Foram encontradas 2 classes que implementam a interface Test.Manager.ISink: \r"
                     "- Test.Manager.TFileSink\r- Test.Manager.TMailSink");
    }
    // A refused registration must leave neither a binding nor a changed count behind.
    EXPECT_FALSE(GlobalContainer().IsRegistered<ISink>());
    EXPECT_EQ(TContainerManager::BindingsMade(), bindings);
}

TEST_F(ContainerManager, DerivedClassCountsAsSecondImplementation) {
    EXPECT_THROW(TContainerManager::Register<ITwice>(rmDefault), EVantrelCoreException);
    // Zero candidates are refused just as two are.
    EXPECT_THROW(TContainerManager::Register<IVoid>(rmDefault), EVantrelCoreException);
    // TClock is itself a class, not an interface with an implementation, and is refused as well.
    EXPECT_THROW(TContainerManager::Register<TClock>(rmDefault), EVantrelCoreException);
    EXPECT_FALSE(GlobalContainer().IsRegistered<ITwice>());
}

TEST_F(ContainerManager, ConcurrentRegistrationsOfOneInterfaceSucceed) {
    // An earlier test in the same process may have bound IRequest already, so the expected growth
    // depends on the state found here.
    const bool bound = GlobalContainer().IsRegistered<IRequest>();
    const auto bindings = TContainerManager::BindingsMade();
    std::vector<std::thread> pool;
    std::atomic<int> failures{0};
    for (int t = 0; t < 8; ++t)
        pool.emplace_back([&] {
            // An exception leaving a thread's function would terminate the whole process, so it is
            // counted instead.
            try {
                TContainerManager::Register<IRequest>(rmDefault);
            } catch (...) {
                ++failures;
            }
        });
    for (auto& thread : pool)
        thread.join();
    EXPECT_EQ(failures, 0);
    // Eight calls add one binding if there was none, and zero if IRequest was already bound.
    EXPECT_EQ(TContainerManager::BindingsMade() - bindings, bound ? 0u : 1u);
    EXPECT_NE(GlobalContainer().Resolve<IRequest>(), nullptr);
}

TEST_F(ContainerManager, RegisterTypesDoNothing) {
    EXPECT_NO_THROW(TContainerManager::RegisterTypes());
    EXPECT_NO_THROW(TContainerManager::RegisterTypesServicesDAOs());
}

// A lifetime code outside the three still registers the class, with the container's default: a new instance
// on every resolve.
TEST_F(ContainerManager, AnUnknownLifetimeRegistersWithTheContainersDefault) {
    TContainerManager::RegisterType<IOdd>(static_cast<TRegistrationLifetimeType>(3));
    ASSERT_TRUE(GlobalContainer().IsRegistered<IOdd>());
    EXPECT_EQ(SameOnThreadAndAcross<IOdd>(), std::make_pair(false, false));
}
