// The configured base address, the client per call, the call's own thread and the process's instance.
#include "Vantrel.XData.Client.Service.h"

#include <mutex>
#include <thread>
#include "Platform.Di.Container.h"
#include "Platform.Rtl.Variant.h"
#include "Vantrel.Config.Interfaces.h"

namespace Zuv::Instances {

std::string TXDataService::BaseAddress(const std::string& AModelName) {
    auto& container = Platform::Di::GlobalContainer();
    const bool production = container.Resolve<Vantrel::Core::IApplicationConfig>()->InProduction();
    const auto config = container.Resolve<Vantrel::Core::IXDataConfig>();
    return Platform::Rtl::Format("%s:%d/%s",
                                 {production ? config->ProdServer() : config->TestServer(),
                                  production ? config->ProdPort() : config->TestPort(), AModelName});
}

std::unique_ptr<TXDataClient> TXDataService::NewClient(const std::string& AModelName) {
    const std::string base = BaseAddress(AModelName);
    auto client = std::make_unique<TXDataClient>(Vantrel::XData::TXDataClientModel::Get(AModelName));
    client->SetUri(base);
    return client;
}

void TXDataService::StartThread(std::function<void()> AWork) {
    std::thread([work = std::move(AWork)] {
        try {
            work();
        } catch (...) {
            // A call on its own thread reports to nobody; callers that need the outcome catch in their
            // procedure.
        }
    }).detach();
}

std::shared_ptr<TXDataService> XDataService() {
    static std::mutex lock;
    auto& container = Platform::Di::GlobalContainer();
    {
        std::lock_guard guard(lock);
        if (!container.IsRegistered<TXDataService>()) {
            container.RegisterFactory<TXDataService>([] { return std::make_shared<TXDataService>(); },
                                                     Platform::Di::TLifetime::Singleton);
            container.Build();
        }
    }
    return container.Resolve<TXDataService>();
}

} // namespace Zuv::Instances
