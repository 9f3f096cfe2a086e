// The utility module.
#include "Util.RestModule.h"

namespace Suite::Util {

// Gives the base an empty tenant slug; the empty body skips the database preparation that the
// tenant modules do.
TUtilModule::TUtilModule(const Vantrel::Core::TLogAppenderList& ALogAppenders)
    : TSuiteXDataServerModule("", "Util", Suite::Comum::TSuiteUrls::Plain("util"), nullptr, "Util",
                              ALogAppenders) {}

} // namespace Suite::Util
