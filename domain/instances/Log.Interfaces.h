// The central log's REST service of the suite's servers, as the desktop calls it.
#pragma once
#include "Platform.Di.Types.h"
#include "Vantrel.XData.Client.h"
#include "Vantrel.XData.Json.h"

namespace Zuv::Instances {

// The desktop sends one general-log record per call; the entity-set operations and the summaries of the
// contract serve the log server's own screens, which the desktop does not have.
class IXLogService {
public:
    virtual ~IXLogService() = default;
    // POST with {"ALog": <the record>}; true when the server stored it.
    virtual bool Log(const Vantrel::XData::TJsonValue& ALog) = 0;
};

} // namespace Zuv::Instances

ZUV_DI_INTERFACE(Zuv::Instances::IXLogService, "Log.Interfaces.IXLogService",
                 "{7492898B-E873-4EE6-8663-CC2CEA04CE0A}")
ZUV_XDATA_MODEL(Zuv::Instances::IXLogService, "LogService")
