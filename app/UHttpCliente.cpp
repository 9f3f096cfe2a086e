// One HTTP request over libcurl for the shell's clients: method, body, protocols, CA bundle, timeouts.
#include "UHttpCliente.h"

#include <curl/curl.h>
#include <algorithm>
#include <memory>

namespace Zuv::App {

namespace {

// Performs one blocking HTTP exchange on a libcurl easy handle that lives only for the call.
// Executar turns the request into curl options, and curl_easy_perform then calls Write with body
// bytes and Progress with the counters, both reaching the same RTransfer on Executar's stack
// through their user pointer. Once the transfer ends, body, status and length go into the answer;
// a failure of the transport is told through Ok and Erro, while a status such as 404 still counts
// as Ok.
struct RTransfer {
    std::string Body;
    const std::function<void(std::int64_t, std::int64_t)>* Progress = nullptr;
};

// The returned count must equal the bytes offered, or curl ends the transfer with a write error.
std::size_t Write(char* AData, std::size_t ASize, std::size_t ACount, void* AUser) {
    static_cast<RTransfer*>(AUser)->Body.append(AData, ASize * ACount);
    return ASize * ACount;
}

// Calls before the first body byte are held back; a total of 0 means the length is not known.
// Returning anything but 0 would abort the transfer.
int Progress(void* AUser, curl_off_t ATotal, curl_off_t ANow, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<RTransfer*>(AUser);
    if (transfer->Progress && *transfer->Progress && ANow > 0)
        (*transfer->Progress)(ATotal, ANow);
    return 0;
}

} // namespace

RRespostaHttp THttpCliente::Executar(const RRequisicaoHttp& ARequisicao) {
    RRespostaHttp answer;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        answer.Erro = "Não foi possível iniciar o cliente HTTP.";
        return answer;
    }
    curl_slist* headers = nullptr;
    for (const auto& header : ARequisicao.Cabecalhos)
        headers = curl_slist_append(headers, header.c_str());
    // Curl keeps only the pointer to this list, so it must live until the transfer is over.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers, &curl_slist_free_all);
    RTransfer transfer;
    transfer.Progress = &ARequisicao.Progresso;
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, ARequisicao.Url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, ARequisicao.Protocolos.c_str());
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, ARequisicao.Protocolos.c_str());
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, ARequisicao.ConexaoTimeoutMs);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Curl counts in whole seconds: 30000 ms gives 30, while 500 ms would give 0 and switch the
    // check off, hence the minimum of 1.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, std::max(1L, ARequisicao.LeituraTimeoutMs / 1000));
    if (headerList)
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headerList.get());
    if (!ARequisicao.CaInfo.empty())
        curl_easy_setopt(c, CURLOPT_CAINFO, ARequisicao.CaInfo.c_str());
    if (ARequisicao.Metodo == "HEAD") {
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else if (ARequisicao.Metodo != "GET") {
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, ARequisicao.Metodo.c_str());
        if (!ARequisicao.Corpo.empty() || ARequisicao.Metodo == "POST" || ARequisicao.Metodo == "PUT") {
            // Curl does not copy the body, so the request must stay unchanged during the call; the
            // explicit size lets it hold zero bytes.
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, ARequisicao.Corpo.data());
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(ARequisicao.Corpo.size()));
        }
    }
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Write);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    if (ARequisicao.Progresso) {
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Progress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    }
    const CURLcode code = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.Status);
    curl_off_t length = -1;
    curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    answer.Tamanho = length > 0 ? length : 0;
    answer.Corpo = std::move(transfer.Body);
    answer.Ok = code == CURLE_OK;
    if (!answer.Ok)
        answer.Erro = curl_easy_strerror(code);
    return answer;
}

} // namespace Zuv::App
