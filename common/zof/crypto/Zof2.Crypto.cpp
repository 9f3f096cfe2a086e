// The one way into the default crypto engine.
#include "Zof2.Crypto.h"

namespace Zof {

std::shared_ptr<ICryptoProvider> GetDefaultCryptoProvider() {
    try {
        return TEngineRegister<ICryptoProvider>::Instance().GetDefautEngine();
    } catch (EEngineNotFound& e) {
        e.SetMessage("No ICryptoProvider engine registered.\r\n"
                     "Link the engine module Zof2.Crypto.OpenSSL (OpenSSL API) and call "
                     "RegisterOpenSSLCryptoEngine() at "
                     "start-up.");
        throw;
    }
}

} // namespace Zof
