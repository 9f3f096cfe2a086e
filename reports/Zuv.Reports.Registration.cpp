// The report module's registration.
#include "Zuv.Reports.Registration.h"

#include <mutex>
#include "Platform.Di.ClassRegistry.h"
#include "Platform.Di.Container.h"
#include "Zuv.Reports.DocumentPrinter.h"
#include "Zuv.Reports.Documentos.h"
#include "Zuv.Reports.Listagens.h"
#include "UDMIPTU.h"

namespace Zuv::Reports {

void RegisterReportsClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The listings and documents register their templates here as they come.
        RegisterDocumentTemplates();
        RegisterListingTemplates();
        RegisterIptuTemplates();
        Platform::Di::ClassRegistry().Add<TDocumentPrinter>().Implements<Zuv::Model::IDocumentPrinter>();
        // The services below this module print through the container.
        if (!Platform::Di::GlobalContainer().IsRegistered<Zuv::Model::IDocumentPrinter>())
            Platform::Di::GlobalContainer().RegisterType<Zuv::Model::IDocumentPrinter, TDocumentPrinter>();
        Platform::Di::GlobalContainer().Build();
    });
}

}
