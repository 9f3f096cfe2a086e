// The taxpayer service in the container, as the program registers it: the property window looks owners up in it.
#pragma once
#include "DataService.Contribuinte.h"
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
    container.Build();
}

}
