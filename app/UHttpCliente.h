// One HTTP request over libcurl for the shell's clients (update site, REST entity sets): the method, the
// body, the protocols allowed (redirects included), the CA bundle, the timeouts and a progress callback.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Zuv::App {

struct RRequisicaoHttp {
    std::string Metodo = "GET"; // GET, HEAD, POST, PUT, DELETE
    std::string Url;
    std::string Corpo;
    std::vector<std::string> Cabecalhos;
    std::string Protocolos = "https"; // curl's list, as "http,https"
    std::string CaInfo;               // empty: the system's bundle
    long ConexaoTimeoutMs = 10000;
    // A transfer without bytes for this long ends.
    long LeituraTimeoutMs = 30000;
    std::function<void(std::int64_t ATotal, std::int64_t ARecebido)> Progresso;
};

struct RRespostaHttp {
    bool Ok = false; // the transfer completed (whatever the status)
    long Status = 0;
    std::string Corpo;
    std::int64_t Tamanho = 0; // the announced content length (HEAD)
    std::string Erro;         // the transport's reason when not Ok
};

class THttpCliente {
public:
    THttpCliente() = delete;
    static RRespostaHttp Executar(const RRequisicaoHttp& ARequisicao);
};

} // namespace Zuv::App
