// Writes the built-in bank-slip layout as a template file of the report engine into a folder: the starting
// point of a municipality's own slips. Put the file, edited, in the slips' template folder as ImpBoleto.zrt
// (every bank) or ImpBoleto<bank>.zrt (ImpBoleto001.zrt: that bank only).
#include <filesystem>
#include <iostream>
#include "BoletoLayout.h"
#include "Platform.Report.TemplateFile.h"

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help"))) {
        std::cerr << "Uso: zuv-modelo-boleto [PASTA]\n"
                     "Grava o modelo de boleto do sistema em PASTA/ImpBoleto"
                  << Platform::Report::TemplateFileExtension << " (a pasta atual quando não informada).\n";
        return 2;
    }
    const std::filesystem::path pasta = argc == 2 ? argv[1] : ".";
    const std::string arquivo =
        (pasta / (std::string("ImpBoleto") + Platform::Report::TemplateFileExtension)).string();
    try {
        Zuv::Dam::GravarModeloBoleto(arquivo);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    std::cout << "Modelo de boleto gravado em " << arquivo << '\n';
    return 0;
}
