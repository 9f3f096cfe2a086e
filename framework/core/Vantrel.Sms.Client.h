// The SMS sender: one HTTP GET to the gateway URI that the caller builds.
#pragma once
#include <string>
#include "Vantrel.Exceptions.h"

namespace Vantrel::Core {

// The gateway answered with a status other than success: "SMS ERROR: " + status and reason, CR LF, and the
// start of the gateway's answer.
ZUV_DECLARE_EXCEPTION(ESmsError, EVantrelCoreException)

class TVantrelSmsClient {
public:
    TVantrelSmsClient() = delete;
    // Only http and https URIs; connection errors raise ESmsError with the client's error text.
    static void EnviarSms(const std::string& AUri);
};

} // namespace Vantrel::Core
