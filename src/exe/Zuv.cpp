// The program's entry block.
#include <iostream>
#include "Platform.Rtl.DateTime.h"
#include "Vantrel.Utils.MachineInfo.h"

int main() {
    using namespace Platform::Rtl;
    using Vantrel::Core::TMachineInfoUtils;
    std::cout << "Zuv - Sistema de Administração Tributária Municipal\n"
              << "Data e hora: " << FormatDateTime("dd/mm/yyyy hh:nn:ss", Now()) << '\n'
              << "Estação: " << TMachineInfoUtils::getHostname() << " (" << TMachineInfoUtils::getIP() << ")\n"
              << "Sistema operacional: " << TMachineInfoUtils::getSO() << '\n'
              << "Usuário: " << TMachineInfoUtils::getSOUsername() << '\n';
    return 0;
}
