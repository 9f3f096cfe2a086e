// Tests of the container: lifetimes across threads, constructor arguments, factories, classes and errors.
#include <gtest/gtest.h>
#include <atomic>
#include <barrier>
#include <thread>
#include <vector>
#include "Platform.Di.Container.h"

namespace ContainerTest {
// Checks when the container makes an instance, which constructor or factory it uses, and which
// requests it refuses. Tests follow the order the container needs: register, call Build, then
// resolve, with the error test stepping out of that order on purpose. Instances are told apart by
// address, by the text they return and by a count of constructions. The thread tests use barriers
// to keep their threads alive together, because per-thread instances are keyed by thread id.
struct IService {
    virtual ~IService() = default;
    virtual std::string Text() const = 0;
};
struct TService : IService {
    // Shared by all tests in the process, so a test compares it with an earlier reading; atomic
    // because instances are made on several threads.
    static inline std::atomic<int> Made{0};
    TService() { ++Made; }
    TService(std::string slug, std::vector<std::string> appenders, bool queued)
        : Slug(std::move(slug)), Appenders(std::move(appenders)), Queued(queued) {
        ++Made;
    }
    // Puts slug, number of appenders and queued flag in one string: "iptu" with two appenders and
    // true gives "iptu:2:q".
    std::string Text() const override {
        return Slug + ":" + std::to_string(Appenders.size()) + ":" + (Queued ? "q" : "d");
    }
    // The parameterless constructor leaves these defaults, so Text() returns "none:0:d".
    std::string Slug = "none";
    std::vector<std::string> Appenders;
    bool Queued = false;
};
// Has no declaration macro, so its qualified name falls back to the demangled C++ name.
struct INoCtor {
    virtual ~INoCtor() = default;
};
// Cannot be built without arguments, so RegisterType stores an empty builder for it.
struct TNoCtor : INoCtor {
    explicit TNoCtor(int) {}
};
} // namespace ContainerTest
ZUV_DI_INTERFACE(ContainerTest::IService, "Test.Container.IService", "{8D1C2B3A-0000-4000-8000-000000000001}")
ZUV_DI_CLASS(ContainerTest::TService, "Test.Container.TService")

using namespace Platform::Di;
using namespace ContainerTest;

namespace {
std::vector<const void*> ResolveOnThreads(TContainer& container, int threads, int perThread) {
    // Each thread writes only its own block of slots, so no lock is needed: with 50 per thread,
    // thread 2 fills slots 100 to 149.
    std::vector<const void*> seen(threads * perThread);
    // All threads start together (a real race for the first build) and stay alive until all are done, so no
    // thread id is reused by a later thread.
    std::barrier start(threads), finish(threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int i = 0; i < perThread; ++i)
                seen[t * perThread + i] = container.Resolve<IService>().get();
            finish.arrive_and_wait();
        });
    for (auto& thread : pool)
        thread.join();
    return seen;
}
} // namespace

TEST(Container, LifetimesDecideHowOftenAnInstanceIsMade) {
    struct Case {
        TLifetime lifetime;
        bool sameOnOneThread, sameAcrossThreads;
    };
    // For each lifetime: is the instance the same for two resolves on one thread, and is it the
    // same on another thread?
    for (const auto& c : std::vector<Case>{{TLifetime::Singleton, true, true},
                                           {TLifetime::SingletonPerThread, true, false},
                                           {TLifetime::Transient, false, false}}) {
        TContainer container;
        container.RegisterType<IService, TService>(c.lifetime);
        container.Build();
        // Instances stay alive in `keep` so that a freed address cannot be reused and look like the same one.
        std::vector<std::shared_ptr<IService>> keep{container.Resolve<IService>(),
                                                    container.Resolve<IService>()};
        EXPECT_EQ(keep[0] == keep[1], c.sameOnOneThread) << static_cast<int>(c.lifetime);
        std::shared_ptr<IService> other;
        // Joined at once, so `other` is fully written before the main thread compares it.
        std::thread([&] {
            other = container.Resolve<IService>();
            EXPECT_EQ(other == container.Resolve<IService>(), c.sameOnOneThread);
        }).join();
        EXPECT_EQ(other == keep[0], c.sameAcrossThreads) << static_cast<int>(c.lifetime);
    }
}

TEST(Container, PerThreadInstancesAreDistinctAcrossLiveThreads) {
    TContainer container;
    container.RegisterType<IService, TService>(TLifetime::SingletonPerThread);
    container.Build();
    std::vector<std::shared_ptr<IService>> got(4);
    std::barrier sync(4);
    std::vector<std::thread> pool;
    for (int t = 0; t < 4; ++t)
        pool.emplace_back([&, t] {
            got[t] = container.Resolve<IService>();
            // No thread passes until all four have resolved, so four different thread ids are
            // alive together and none can pick up another's instance.
            sync.arrive_and_wait();
            EXPECT_EQ(container.Resolve<IService>(), got[t]);
        });
    for (auto& thread : pool)
        thread.join();
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            EXPECT_NE(got[a], got[b]);
}

TEST(Container, ConcurrentFirstResolveOfASingletonMakesOne) {
    TContainer container;
    container.RegisterType<IService, TService>(TLifetime::Singleton);
    container.Build();
    // Only the difference counts, since other tests may already have made services.
    const int before = TService::Made;
    const auto seen = ResolveOnThreads(container, 8, 50);
    // 8 threads with 50 resolves each make 400 requests, and just one of them may construct.
    EXPECT_EQ(TService::Made - before, 1);
    for (const void* p : seen)
        EXPECT_EQ(p, seen.front());
}

TEST(Container, ConstructorArgumentsCountOnlyForTheFirstBuild) {
    TContainer container;
    container.RegisterType<IService, TService>(TLifetime::Singleton)
        .WithConstructor<std::string, std::vector<std::string>, bool>();
    container.Build();
    // The arguments must decay to exactly the registered types. A bare literal would decay to
    // const char* and miss the constructor, hence the explicit std::string.
    auto first =
        container.Resolve<IService>(std::string("iptu"), std::vector<std::string>{"db", "file"}, true);
    EXPECT_EQ(first->Text(), "iptu:2:q");
    // The single instance exists already, so these arguments are dropped and the first object
    // comes back.
    auto second = container.Resolve<IService>(std::string("other"), std::vector<std::string>{}, false);
    EXPECT_EQ(second, first);
    EXPECT_EQ(container.Resolve<IService>()->Text(), "iptu:2:q");
}

TEST(Container, ArgumentsWithoutAMatchingConstructorAreRefused) {
    TContainer container;
    container.RegisterType<IService, TService>()
        .WithConstructor<std::string, std::vector<std::string>, bool>();
    container.Build();
    EXPECT_EQ(container.Resolve<IService>(std::string("a"), std::vector<std::string>{"x"}, false)->Text(),
              "a:1:d");
    // 42 packs as std::tuple<int>, for which no constructor was named. The lifetime is transient,
    // so each resolve has to build and the mismatch always shows.
    EXPECT_THROW(container.Resolve<IService>(42), EContainerException);
}

TEST(Container, FactoryIsCalledUnderItsLifetime) {
    TContainer container;
    std::atomic<int> calls{0};
    container.RegisterFactory<IService>(
        [&] {
            ++calls;
            return std::make_shared<TService>();
        },
        TLifetime::SingletonPerThread);
    container.Build();
    ResolveOnThreads(container, 3, 5);
    // 15 resolves on 3 threads lead to 3 calls, one per thread. The main thread does not resolve,
    // so it adds none.
    EXPECT_EQ(calls, 3);
    // An empty factory is refused on registration, not on the first resolve.
    EXPECT_THROW(container.RegisterFactory<INoCtor>(nullptr), EContainerException);
}

TEST(Container, RegisteredClassIsBuiltThroughTheRegistry) {
    TClassRegistry registry;
    registry.Add<TService>().Implements<IService>();
    // Declared after the registry so that it is destroyed first; its registration keeps a pointer
    // to the registry's class info.
    TContainer container;
    container.RegisterClass<IService>(*registry.Find<TService>(), TLifetime::Transient);
    container.Build();
    EXPECT_EQ(container.Resolve<IService>()->Text(), "none:0:d");
    // TService does not implement INoCtor. A class found at run time cannot be checked by the
    // compiler, so the container throws.
    EXPECT_THROW(container.RegisterClass<INoCtor>(*registry.Find<TService>()), EContainerException);
}

TEST(Container, ErrorsNameTheInterface) {
    TContainer container;
    EXPECT_FALSE(container.IsRegistered<IService>());
    try {
        container.Resolve<IService>();
        FAIL();
    } catch (const EContainerException& e) {
        // The message must carry the declared qualified name, so that a failed resolve shows which
        // interface is missing.
        EXPECT_NE(std::string(e.what()).find("Test.Container.IService"), std::string::npos);
    }
    container.RegisterType<IService, TService>();
    EXPECT_TRUE(container.IsRegistered<IService>());
    EXPECT_THROW(container.Resolve<IService>(), EContainerException); // not built yet
    // The extra parentheses stop the macro from splitting the template arguments at their comma.
    EXPECT_THROW((container.RegisterType<IService, TService>()), EContainerException);
    // Registering a class without a parameterless constructor is accepted, because WithConstructor
    // could still name one. Only the resolve without arguments fails.
    container.RegisterType<INoCtor, TNoCtor>();
    // Also makes IService resolvable, which was registered earlier but refused until now.
    container.Build();
    EXPECT_NO_THROW(container.Resolve<IService>());
    EXPECT_THROW(container.Resolve<INoCtor>(), EContainerException);
}

TEST(Container, GlobalContainerIsOneForTheProcess) {
    // Compares addresses, since two calls must return the same object and not equal ones.
    EXPECT_EQ(&GlobalContainer(), &GlobalContainer());
}
