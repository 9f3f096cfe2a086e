// The service invoices module's one registration function, which the program calls at start.
#pragma once

namespace Zuv::Nfse {

// Declares the invoice data service to the class registry under INotaFiscalService and its entity's
// data-service and data-access contracts. Calling it again does nothing.
void RegisterNfseClasses();

} // namespace Zuv::Nfse
