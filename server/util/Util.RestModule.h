// The utility module: "http://+:2001/util", model "Util", no connection pool, every entity-set permission,
// and neither CORS nor token middleware.
#pragma once
#include "Suite.XDataServerModule.h"

namespace Suite::Util {

class TUtilModule : public Suite::Comum::TSuiteXDataServerModule {
public:
    explicit TUtilModule(const Vantrel::Core::TLogAppenderList& ALogAppenders);
};

} // namespace Suite::Util
