// The worked example of the transmission, as the API receives it: an invoice of service item 07.02 for 1000
// with ISS at 5 %, net receipt, by a provider of Curitiba for a taker of Londrina, issued on 10/03/2026 and
// mapped at 14:35:20 (UTC-3), and its cancellation on 12/03/2026 at 09:00:05.250. The values the invoice
// carries are given once here for every test that builds it.
#pragma once
#include <string>

namespace Zuv::Nfse::Api::Testing::Exemplo {

inline constexpr const char* ExternalId = "0195a3c4e2b07d81b5f04c2a9e6d1f37";
inline constexpr const char* Aplicativo = "ZUV12D (1.46.5)";
inline constexpr const char* DescricaoItem =
    "Execução, por administração, empreitada ou subempreitada, de obras de construção civil";
inline constexpr const char* Historico = "Construção de galpão industrial conforme contrato 12/2026";
inline constexpr const char* ChaveAcesso = "41069022211222333000181000000000001526030123456789";
inline constexpr const char* Motivo = "Serviço não prestado: contrato rescindido pelo tomador";

inline const std::string SubmissaoJson =
    R"~({"external_id":"0195a3c4e2b07d81b5f04c2a9e6d1f37","NFSe":{"versao":"1.01","infNFSe":{"xLocEmi":"Curitiba",)~"
    R"~("xLocPrestacao":"Londrina","cLocIncid":"4113700","xTribNac":"Execução, por administração, empreitada ou )~"
    R"~(subempreitada, de obras de construção civil","verAplic":"ZUV12D (1.46.5)","ambGer":1,"tpEmis":1,"cStat":100,)~"
    R"~("dhProc":"2026-03-10T17:35:20.000Z","emit":{"CNPJ":"11222333000181","IM":"123456",)~"
    R"~("xNome":"Construtora Exemplo Ltda","xFant":"Exemplo Obras","enderNac":{"xLgr":"Rua XV de Novembro",)~"
    R"~("nro":"1000","xBairro":"Centro","cMun":"4106902","UF":"PR","CEP":"80020310"}},"valores":{"vBC":1000,)~"
    R"~("pAliqAplic":5,"vISSQN":50,"vTotalRet":50,"vLiq":950},"DPS":{"versao":"1.01","infDPS":{"tpAmb":2,)~"
    R"~("dhEmi":"2026-03-10T17:35:20.000Z","verAplic":"ZUV12D (1.46.5)","serie":"1","dCompet":"2026-03-10",)~"
    R"~("tpEmit":1,"cLocEmi":"4106902","prest":{"CNPJ":"11222333000181","IM":"123456",)~"
    R"~("xNome":"Construtora Exemplo Ltda","regTrib":{"opSimpNac":1,"regEspTrib":0}},)~"
    R"~("toma":{"CNPJ":"11444777000161","xNome":"Comércio de Materiais Tomador S.A.","end":{"endNac":)~"
    R"~({"cMun":"4113700","CEP":"86010000"},"xLgr":"Avenida Higienópolis","nro":"500","xBairro":"Centro"}},)~"
    R"~("serv":{"locPrest":{"cLocPrestacao":"4113700"},"cServ":{"cTribNac":"070201",)~"
    R"~("xDescServ":"Construção de galpão industrial conforme contrato 12/2026"}},"valores":{"vServPrest":)~"
    R"~({"vServ":1000},"trib":{"tribMun":{"tribISSQN":1,"tpRetISSQN":2},"totTrib":{"indTotTrib":0}}}}}}}})~";

inline const std::string CancelamentoJson =
    R"~({"evento":{"versao":"1.01","infEvento":{"verAplic":"ZUV12D (1.46.5)","ambGer":1,"nSeqEvento":1,)~"
    R"~("dhProc":"2026-03-12T12:00:05.250Z","pedRegEvento":{"versao":"1.01","infPedReg":{"tpAmb":2,)~"
    R"~("verAplic":"ZUV12D (1.46.5)","dhEvento":"2026-03-12T12:00:05.250Z","CNPJAutor":"11222333000181",)~"
    R"~("chNFSe":"41069022211222333000181000000000001526030123456789","e101101":{"xDesc":"Cancelamento de NFS-e",)~"
    R"~("cMotivo":1,"xMotivo":"Serviço não prestado: contrato rescindido pelo tomador"}}}}}})~";

} // namespace Zuv::Nfse::Api::Testing::Exemplo
