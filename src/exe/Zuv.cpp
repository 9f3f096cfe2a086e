// The program's entry block.
#include <iostream>
#include "Platform.Rtl.DateTime.h"

int main() {
    using namespace Platform::Rtl;
    std::cout << "Zuv - Sistema de Administração Tributária Municipal\n"
              << FormatDateTime("dd/mm/yyyy hh:nn:ss", Now()) << '\n';
    return 0;
}
