// Bank 237 (Bradesco) in the bank-slip kit: nosso-número digit, barcode free field, the CNAB 400 remittance
// and return files with the bank's occurrence and reason texts. CNAB 240 is refused both ways.
#pragma once
#include <string>
#include <string_view>
#include <vector>
#include "RLBoleto.h"

namespace Zuv::Dam {

class TRLBanco237 {
public:
    TRLBanco237() = delete;

    static RRLBancoClasse Classe();

    static std::string GetNomeBanco() { return "BRADESCO"; }
    static int GetImagem() { return 6; }
    static std::string CalcularDigitoNossoNumero(const TRLBTitulo& titulo);
    static std::string GetCampoLivreCodigoBarra(const TRLBTitulo& titulo);
    static bool GerarRemessa(TRLBRemessa& remessa, std::vector<std::string>& linhas);
    static bool LerRetorno(TRLBRemessa& remessa, const std::vector<std::string>& linhas);

    static void GerarRemessaCNAB400(TRLBRemessa& remessa, std::vector<std::string>& linhas);
    static void LerRetornoCNAB400(TRLBRemessa& remessa, const std::vector<std::string>& linhas);

    // The description of an occurrence code; empty for 99 and unknown codes.
    static std::string DescricaoOcorrencia(std::string_view codigo);
    // The description of a reason code; an unknown code gives the code and " - Outros motivos".
    static std::string DescricaoMotivo(std::string_view codigo);
};

} // namespace Zuv::Dam
