// The utility REST service of the suite's servers, as the desktop calls it.
#pragma once
#include <string>
#include "Platform.Di.Types.h"
#include "Vantrel.XData.Client.h"

namespace Zuv::Instances {

class IXUtilService {
public:
    virtual ~IXUtilService() = default;
    // GET; the server answers "Pong".
    virtual std::string Ping() = 0;
    // GET; the caller's IP address as the server sees it.
    virtual std::string Ip() = 0;
};

} // namespace Zuv::Instances

ZUV_DI_INTERFACE(Zuv::Instances::IXUtilService, "Util.Interfaces.IXUtilService",
                 "{389A5411-3578-43BC-A725-07C432AEF062}")
ZUV_XDATA_MODEL(Zuv::Instances::IXUtilService, "Util")
