// Bank 001 (Banco do Brasil) in the bank-slip kit: nosso-número digit, barcode free field, the CNAB 240 and
// 400 remittance files and the CNAB 150, 240 and 400 return files, with the bank's occurrence and rejection
// texts.
#pragma once
#include <string>
#include <string_view>
#include <vector>
#include "RLBoleto.h"

namespace Zuv::Dam {

class TRLBanco001 {
public:
    TRLBanco001() = delete;

    // The operations of the bank in the registry's table.
    static RRLBancoClasse Classe();

    static std::string GetNomeBanco() { return "BANCO DO BRASIL"; }
    static int GetImagem() { return 0; }
    static std::string CalcularDigitoNossoNumero(const TRLBTitulo& titulo);
    static std::string GetCampoLivreCodigoBarra(const TRLBTitulo& titulo);
    // laCNAB240 and laCNAB400 write their file and answer true; any other layout writes nothing.
    static bool GerarRemessa(TRLBRemessa& remessa, std::vector<std::string>& linhas);
    // Picks the reader by the length of the first line (150, 240, 400).
    static bool LerRetorno(TRLBRemessa& remessa, const std::vector<std::string>& linhas);

    static void GerarRemessaCNAB240(TRLBRemessa& remessa, std::vector<std::string>& linhas);
    static void GerarRemessaCNAB400(TRLBRemessa& remessa, std::vector<std::string>& linhas);
    static void LerRetornoCNAB150(TRLBRemessa& remessa, const std::vector<std::string>& linhas);
    static void LerRetornoCNAB240(TRLBRemessa& remessa, const std::vector<std::string>& linhas);
    static void LerRetornoCNAB400(TRLBRemessa& remessa, const std::vector<std::string>& linhas);

    // The text of an occurrence code in a layout ("laCNAB150", "laCNAB240", "laCNAB400"); empty when unknown.
    static std::string DescricaoOcorrencia(std::string_view layout, std::string_view codigo);
    // The text of a rejection code; empty when unknown.
    static std::string DescricaoMotivoRejeicao(std::string_view codigo);
};

} // namespace Zuv::Dam
