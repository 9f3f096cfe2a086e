// The registry of engine factories by name, with one default: engines implement a contract interface T and
// register a factory that makes a new engine object on every call.
#pragma once
#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include "Platform.Rtl.Exceptions.h"

namespace Zof {

using TRtlException = Platform::Rtl::Exception;

// The message can be replaced before the same object is raised again (see GetDefaultCryptoProvider).
class EEngineNotFound : public TRtlException {
public:
    explicit EEngineNotFound(const std::string& engineName)
        : TRtlException(""), FMessage("Engine \"" + engineName + "\" not found") {}
    const char* what() const noexcept override { return FMessage.c_str(); }
    const char* ClassName() const noexcept override { return "EEngineNotFound"; }
    void SetMessage(std::string message) { FMessage = std::move(message); }

private:
    std::string FMessage;
};

template <class T> class IEngineFactory {
public:
    virtual ~IEngineFactory() = default;
    virtual std::shared_ptr<T> CreateEngine() = 0;
};

template <class T> class TEngineFactory : public IEngineFactory<T> {
public:
    using TFunc = std::function<std::shared_ptr<T>()>;
    explicit TEngineFactory(TFunc func) : FFunc(std::move(func)) {}
    std::shared_ptr<T> CreateEngine() override { return FFunc(); }

private:
    TFunc FFunc;
};

// One registry per contract for the whole process. Names are compared ignoring letter case. Registration and
// lookup may run on any thread; the registry only keeps factories, so every lookup makes a new engine.
template <class T> class TEngineRegister {
public:
    using TFactory = std::shared_ptr<IEngineFactory<T>>;

    static TEngineRegister& Instance() {
        static TEngineRegister instance;
        return instance;
    }

    // Replaces any earlier default; the named factories are not touched.
    void RegisterDefaultFactory(TFactory engineFactory) {
        std::lock_guard lock(FLock);
        FDefaultFactory = std::move(engineFactory);
    }
    // Replaces a factory stored under the same name in any letter case.
    void RegisterEngineFactory(const std::string& engineName, TFactory engineFactory) {
        std::lock_guard lock(FLock);
        FFactories[Lower(engineName)] = std::move(engineFactory);
    }
    // EEngineNotFound for "DefautEngine" when there is no default.
    std::shared_ptr<T> GetDefautEngine() {
        TFactory factory = GetDefautEngineFactory();
        if (!factory)
            throw EEngineNotFound("DefautEngine");
        return factory->CreateEngine();
    }
    TFactory GetDefautEngineFactory() const {
        std::lock_guard lock(FLock);
        return FDefaultFactory;
    }
    TFactory FindEngineFactory(const std::string& engineName) const {
        std::lock_guard lock(FLock);
        auto it = FFactories.find(Lower(engineName));
        return it == FFactories.end() ? nullptr : it->second;
    }
    // EEngineNotFound with the name as passed.
    TFactory GetEngineFactory(const std::string& engineName) const {
        TFactory factory = FindEngineFactory(engineName);
        if (!factory)
            throw EEngineNotFound(engineName);
        return factory;
    }
    std::shared_ptr<T> FindEngine(const std::string& engineName) const {
        TFactory factory = FindEngineFactory(engineName);
        return factory ? factory->CreateEngine() : nullptr;
    }
    std::shared_ptr<T> GetEngine(const std::string& engineName) const {
        return GetEngineFactory(engineName)->CreateEngine();
    }
    void Clear() {
        std::lock_guard lock(FLock);
        FDefaultFactory.reset();
        FFactories.clear();
    }

private:
    TEngineRegister() = default;
    static std::string Lower(std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        return text;
    }

    mutable std::mutex FLock;
    TFactory FDefaultFactory;
    std::map<std::string, TFactory> FFactories;
};

} // namespace Zof
