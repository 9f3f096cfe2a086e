// The desktop's client of the suite's utility service: the caller's public address as the server sees it.
#include "Vantrel.XData.Client.Service.Util.h"

#include "Util.Interfaces.h"
#include "Vantrel.XData.Client.Service.h"

namespace Zuv::App {

void TXUtilService::IpExterno(TCallback ACallback, TCallback AErrorCallback) {
    using Zuv::Instances::IXUtilService;
    Zuv::Instances::XDataService()->InvokeService<IXUtilService>(
        [ACallback, AErrorCallback](Zuv::Instances::TXServiceArgs<IXUtilService>& AArgs) {
            std::string address;
            try {
                address = AArgs.Service().Ip();
            } catch (const std::exception& e) {
                if (AErrorCallback)
                    AErrorCallback(e.what());
                return;
            }
            if (ACallback)
                ACallback(address);
        },
        true);
}

} // namespace Zuv::App
