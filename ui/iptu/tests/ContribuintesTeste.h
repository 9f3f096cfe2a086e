// The taxpayer and parameters services in the container, as the program registers them: the property window
// looks owners up in the one and the municipality's city in the other.
#pragma once
#include "DataService.Contribuinte.h"
#include "DataService.Parametro.h"
#include "DataService.Interfaces.h"
#include "Platform.Di.ClassRegistry.h"
#include "Platform.Di.Container.h"
#include "Zuv.Registers.Registration.h"

namespace Zuv::Ui::Iptu::Testing {

inline void RegistrarContribuintes() {
    auto& container = Platform::Di::GlobalContainer();
    if (container.IsRegistered<Zuv::Model::IContribuinteService>())
        return;
    Zuv::Registers::RegisterRegistersClasses();
    container.RegisterClass<Zuv::Model::IContribuinteService>(
        *Platform::Di::ClassRegistry().Find<Zuv::Registers::TContribuinteService>());
    if (!container.IsRegistered<Zuv::Model::IParametroService>())
        container.RegisterClass<Zuv::Model::IParametroService>(
            *Platform::Di::ClassRegistry().Find<Zuv::Registers::TParametroService>());
    container.Build();
}

} // namespace Zuv::Ui::Iptu::Testing
