// The update client: the update index, the newer versions and the signed updater's download over https.
#include "UAtualizacao.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <algorithm>
#include <chrono>
#include <thread>
#include <cctype>
#include "Platform.Di.Container.h"
#include "Platform.Rtl.Files.h"
#include "Platform.Rtl.Text.h"
#include "Platform.Rtl.Threads.h"
#include "UFuncoes.h"
#include "UHttpCliente.h"
#include "UFuncoesPath.h"
#include "Vantrel.Config.Interfaces.h"
#include "uInstallationSettings.h"

namespace Zuv::App {

namespace {

// The maker's key that signs the updater; its private half never leaves the maker.
constexpr const char* ChavePublicaAtualizador =
    "-----BEGIN PUBLIC KEY-----\n"
    "MCowBQYDK2VwAyEAl+YKJdLdFnG+BaJfpw8tIYx+Cxfd5kkz+ptXOPLsHRA=\n"
    "-----END PUBLIC KEY-----\n";
// No slash at the end, because the index path appended to it already starts with one.
constexpr const char* SitePadrao = "https://atualizacoes.fenadral.com.br";
constexpr const char* ErroAssinatura = "A assinatura do atualizador não confere; o arquivo foi descartado.";

bool IsHttpsUrl(const std::string& AUrl) {
    return AUrl.size() > 8 && Platform::Rtl::LowerCase(AUrl.substr(0, 8)) == "https://";
}

// One request over https only (redirects too); false with the reason for a transport failure or a status
// other than 200. AHead asks for the headers alone and gives the announced length.
bool Request(const std::string& AUrl, const std::string& ACaInfo, bool AHead, std::string& ABody,
             std::int64_t* AContentLength, long ATimeoutMs, std::string& AReason,
             std::function<void(std::int64_t, std::int64_t)> AProgress = nullptr) {
    // Refused before any connection is made, so an address without https, or an empty one, never
    // reaches the HTTP client.
    if (!IsHttpsUrl(AUrl)) {
        AReason = "somente endereços https são aceitos";
        return false;
    }
    RRequisicaoHttp request;
    request.Metodo = AHead ? "HEAD" : "GET";
    request.Url = AUrl;
    request.Cabecalhos = {"Cache-Control: no-cache"};
    request.CaInfo = ACaInfo;
    request.LeituraTimeoutMs = ATimeoutMs;
    request.Progresso = std::move(AProgress);
    RRespostaHttp answer = THttpCliente::Executar(request);
    // Stored before the outcome is tested, so it is set even when the call returns false; callers
    // use the length only after a true result.
    if (AContentLength)
        *AContentLength = answer.Tamanho;
    if (!answer.Ok) {
        AReason = answer.Erro;
        return false;
    }
    if (answer.Status != 200) {
        AReason = "HTTP " + std::to_string(answer.Status);
        return false;
    }
    // The caller's body is replaced only on a 200, so an error page can't be taken for an index,
    // an updater or a signature.
    ABody = std::move(answer.Corpo);
    return true;
}

// Guards the replacement and first creation of the shared pointer, not the client's own data,
// which has its lock in TState.
std::mutex GAtualizacaoLock;
// Never destroyed: a check or download may still be on its task when the program ends, and the tasks outlive
// every static object.
std::shared_ptr<TAtualizacao>& GAtualizacao() {
    static auto* instance = new std::shared_ptr<TAtualizacao>();
    return *instance;
}

} // namespace

// The data that background tasks and the main thread share, used under Lock. The lock is not
// recursive, so no method may call another that takes it, or run an observer, while holding it.
struct TAtualizacao::TState {
    mutable std::mutex Lock;
    std::vector<std::shared_ptr<IAtualizadorObserver>> Observers;
    std::vector<RVersion> LastVersions;
    // Zero means not known yet; a positive value is served by FileSize without asking the server
    // again.
    std::int64_t FileSize = 0;
    std::string ErrorText;
    std::vector<std::shared_ptr<Platform::Rtl::TTask::ITask>> Tasks;
};

// Each source may fail without stopping the program: a settings error or an empty setting falls
// back to SitePadrao, and an unregistered application configuration to a fixed version. CaInfo and
// ChavePublica stay empty here; the constructor then fills in the built-in key.
TAtualizacao::RConfig TAtualizacao::ConfigPadrao() {
    RConfig config;
    try {
        config.Site = TInstallationSettings::Instance()->SiteAtualizacao();
    } catch (const std::exception&) {
    }
    if (config.Site.empty())
        config.Site = SitePadrao;
    config.Pasta = TFuncoesPath::PastaAplicacao();
    auto& container = Platform::Di::GlobalContainer();
    config.VersaoAtual = container.IsRegistered<Vantrel::Core::IApplicationConfig>()
                             ? container.Resolve<Vantrel::Core::IApplicationConfig>()->SistemaVersao()
                             : std::string("1.46.5");
    return config;
}

TAtualizacao::TAtualizacao(RConfig AConfig)
    : FConfig(std::move(AConfig)), FState(std::make_shared<TState>()) {
    if (FConfig.ChavePublica.empty())
        FConfig.ChavePublica = ChavePublicaAtualizador;
    // File names are appended to Pasta directly, so "/opt/zuv" must become "/opt/zuv/". An empty
    // folder stays empty, since adding a slash would point at the root of the file system.
    if (!FConfig.Pasta.empty() && FConfig.Pasta.back() != '/')
        FConfig.Pasta += '/';
}

// The tasks hold a plain pointer to this object, so it must outlive them: destruction blocks until
// each has ended.
TAtualizacao::~TAtualizacao() {
    WaitIdle();
}

TAtualizacao& TAtualizacao::Instance() {
    std::lock_guard lock(GAtualizacaoLock);
    if (!GAtualizacao())
        GAtualizacao() = std::make_shared<TAtualizacao>(ConfigPadrao());
    return *GAtualizacao();
}

void TAtualizacao::SetInstance(std::shared_ptr<TAtualizacao> AInstance) {
    std::lock_guard lock(GAtualizacaoLock);
    GAtualizacao() = std::move(AInstance);
}

void TAtualizacao::AddObserver(const std::shared_ptr<IAtualizadorObserver>& AObserver) {
    std::lock_guard lock(FState->Lock);
    // Observers are compared by pointer, so adding the same one twice still gives it a single call
    // per message.
    if (std::find(FState->Observers.begin(), FState->Observers.end(), AObserver) == FState->Observers.end())
        FState->Observers.push_back(AObserver);
}

void TAtualizacao::RemoveObserver(const std::shared_ptr<IAtualizadorObserver>& AObserver) {
    std::lock_guard lock(FState->Lock);
    FState->Observers.erase(std::remove(FState->Observers.begin(), FState->Observers.end(), AObserver),
                            FState->Observers.end());
}

std::string TAtualizacao::ErrorText() const {
    std::lock_guard lock(FState->Lock);
    return FState->ErrorText;
}

void TAtualizacao::RunTask(std::function<void()> AWork) {
    // The task may already have finished when it is added to the list below. That does no harm,
    // because Idle and WaitIdle ask each task whether it has finished.
    auto task = Platform::Rtl::TTask::Run([work = std::move(AWork)] {
        try {
            work();
        } catch (...) {
            // Anything the work did not report ends the task silently.
        }
    });
    std::lock_guard lock(FState->Lock);
    FState->Tasks.push_back(std::move(task));
}

bool TAtualizacao::Idle() const {
    std::lock_guard lock(FState->Lock);
    for (const auto& task : FState->Tasks)
        if (!task->Finished())
            return false;
    return true;
}

// Takes the whole list out under the lock, waits for those tasks without it, then looks again,
// because a task or a callback may have started another meanwhile. It returns once a pass finds
// the list empty. It must not be called from one of these tasks, which would then wait for its own
// end.
void TAtualizacao::WaitIdle() {
    while (true) {
        std::vector<std::shared_ptr<Platform::Rtl::TTask::ITask>> tasks;
        {
            std::lock_guard lock(FState->Lock);
            tasks.swap(FState->Tasks);
        }
        if (tasks.empty())
            return;
        for (auto& task : tasks) {
            while (!task->Finished()) {
                // The tasks hand their callbacks to the main thread through Synchronize. When the
                // main thread is the one waiting here, it has to run them itself, or both sides
                // would wait for each other.
                Platform::Rtl::TMainThreadDispatcher::ProcessPending();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }
}

// Called from the tasks; the observers run on the main thread. AVelocidade is in units of 1024
// bytes per second and is zero except in taDownloading.
void TAtualizacao::Notify(AMessage AKind, int APercentual, const std::string& ATexto, double AVelocidade) {
    Platform::Rtl::TThread::Synchronize([this, AKind, APercentual, ATexto, AVelocidade] {
        std::vector<std::shared_ptr<IAtualizadorObserver>> observers;
        {
            std::lock_guard lock(FState->Lock);
            // The observers are called from a copy with the lock released, so one may remove
            // itself or read ErrorText from inside Notificar without a deadlock. One removed
            // during the round still gets the current message, and the copy keeps it alive until
            // then.
            observers = FState->Observers;
        }
        for (const auto& observer : observers)
            observer->Notificar(AKind, APercentual, ATexto, AVelocidade);
    });
}

// Downloads, parses, saves and then publishes the index, in that order, so any failure leaves the
// previous LastVersions in place. Failures record ErrorText and throw; raising FError is left to
// the callers.
void TAtualizacao::BaixarChangelog() {
    std::string body, reason;
    // The detailed reason is dropped: the user sees the same ErroIndice for a refused address, a
    // transport failure or a status other than 200.
    if (!Request(FConfig.Site + CaminhoIndice, FConfig.CaInfo, false, body, nullptr, 30000, reason)) {
        std::lock_guard lock(FState->Lock);
        FState->ErrorText = ErroIndice;
        throw EConexaoInternet(ErroIndice);
    }
    std::vector<RVersion> versions;
    try {
        versions = LerIndice(body, FConfig.VersaoAtual);
    } catch (const EAtualizacaoInvalida& e) {
        std::lock_guard lock(FState->Lock);
        FState->ErrorText = e.what();
        throw;
    }
    // Kept only once it reads as an index.
    Platform::Rtl::WriteFileBytes(FConfig.Pasta + ArquivoIndice, body, 0644);
    std::lock_guard lock(FState->Lock);
    FState->LastVersions = std::move(versions);
    FState->ErrorText.clear();
    FError = false;
}

// Outside a download each call fetches the index anew and can throw. While one is running, the
// list already held is returned, so the versions don't change under it.
std::vector<RVersion> TAtualizacao::LastVersions() {
    if (!FDownloading)
        BaixarChangelog();
    std::lock_guard lock(FState->Lock);
    return FState->LastVersions;
}

RVersion TAtualizacao::LastVersion() {
    // Relies on the list never being empty: LerIndice gives a "0.0.0" entry when there is nothing
    // newer.
    return LastVersions().front();
}

std::vector<RVersion> TAtualizacao::VersoesConhecidas() const {
    std::lock_guard lock(FState->Lock);
    return FState->LastVersions;
}

// The updater's size as the server announces it, asked with a HEAD request when not known yet.
// Errors are swallowed, and the result is then the stored value, normally 0. The lock is released
// before the request because LastVersion takes it too.
std::int64_t TAtualizacao::FileSize() {
    {
        std::lock_guard lock(FState->Lock);
        if (FState->FileSize > 0)
            return FState->FileSize;
    }
    try {
        std::int64_t length = 0;
        std::string body, reason;
        if (Request(LastVersion().link_download, FConfig.CaInfo, true, body, &length, 30000, reason)) {
            std::lock_guard lock(FState->Lock);
            FState->FileSize = length;
        }
    } catch (const std::exception&) {
    }
    std::lock_guard lock(FState->Lock);
    return FState->FileSize;
}

bool TAtualizacao::AssinaturaValida(const std::string& AArquivo, const std::string& AAssinatura,
                                    const std::string& AChavePublica) {
    BIO* bio = BIO_new_mem_buf(AChavePublica.data(), static_cast<int>(AChavePublica.size()));
    EVP_PKEY* key = bio ? PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    if (!key)
        return false;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = false;
    // No digest is named, so the key's own algorithm decides. Schemes such as Ed25519 require this
    // and accept the message only in one piece, hence the single EVP_DigestVerify call over the
    // whole file.
    if (ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, key) == 1)
        ok = EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(AAssinatura.data()),
                              AAssinatura.size(), reinterpret_cast<const unsigned char*>(AArquivo.data()),
                              AArquivo.size()) == 1;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    return ok;
}

// Reads and verifies the files on disk at every call, so a change made after the download is
// noticed. A missing file, a read error and a bad signature all give the empty path.
std::string TAtualizacao::AtualizadorVerificado() const {
    const std::string target = FConfig.Pasta + ArquivoAtualizador;
    if (!Platform::Rtl::FileExists(target) || !Platform::Rtl::FileExists(target + ".sig"))
        return {};
    try {
        if (AssinaturaValida(Platform::Rtl::ReadFileBytes(target),
                             Platform::Rtl::ReadFileBytes(target + ".sig"), FConfig.ChavePublica))
            return target;
    } catch (const std::exception&) {
    }
    return {};
}

void TAtualizacao::BaixarAtualizador() {
    const std::string target = FConfig.Pasta + ArquivoAtualizador;
    const std::string signature = target + ".sig";
    // The flags and the text are set before the observers are told, so one that asks Downloading,
    // Error or ErrorText on taError already sees the final state.
    auto fail = [&](const std::string& AText) {
        FDownloading = false;
        FError = true;
        {
            std::lock_guard lock(FState->Lock);
            FState->ErrorText = AText;
        }
        Notify(AMessage::taError, 0, AText, 0);
    };
    try {
        if (Platform::Rtl::FileExists(target)) {
            // An updater already on disk is reused only if its size equals the server's and its
            // signature verifies; the size alone would accept altered content, the signature alone
            // an older release.
            if (TFuncoes::getFileSize(target) == FileSize() && !AtualizadorVerificado().empty()) {
                Notify(AMessage::taEnd, 100, "", 0);
                return;
            }
            // Both files go together, so that an old signature is never left beside a new updater.
            std::remove(target.c_str());
            std::remove(signature.c_str());
        }
        // Asked before FDownloading is raised, so the index is fetched afresh; with the flag up,
        // LastVersions would return the held list, which may still be empty.
        const RVersion version = LastVersion();
        std::int64_t total = 0, lastCount = 0;
        std::uint32_t lastTicks = 0;
        bool begun = false;
        auto progress = [&](std::int64_t ATotal, std::int64_t ANow) {
            const auto now =
                static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now().time_since_epoch())
                                               .count());
            // The first call only opens the download: it fixes the total, starts the clock and
            // sends taBegin. Its byte count is not recorded, so the next speed counts from byte
            // zero.
            if (!begun) {
                begun = true;
                total = ATotal;
                {
                    std::lock_guard lock(FState->Lock);
                    if (ATotal > 0)
                        FState->FileSize = ATotal;
                }
                lastTicks = now;
                FDownloading = true;
                Notify(AMessage::taBegin, 0, "", 0);
                return;
            }
            // Unsigned subtraction stays right when the 32-bit millisecond counter wraps, and the
            // minimum of 1 avoids a division by zero when two calls fall in the same millisecond.
            const std::uint32_t elapsed = std::max<std::uint32_t>(1, now - lastTicks);
            // Bytes since the last call, scaled to a second: 204800 bytes in 100 ms give 2048000
            // bytes per second, reported below as 2000 after the division by 1024.
            const double speed = static_cast<double>(ANow - lastCount) * 1000.0 / elapsed;
            // With 5000000 of 20000000 bytes this is 25; an unannounced total keeps it at 0 for
            // the whole download.
            const int percent = total > 0 ? static_cast<int>(ANow * 100 / total) : 0;
            Notify(AMessage::taDownloading, percent, "", speed / 1024);
            lastCount = ANow;
            lastTicks = now;
        };
        std::string updater, signed_, reason;
        if (!Request(version.link_download, FConfig.CaInfo, false, updater, nullptr, 5000, reason, progress))
            return fail(ErroDownload);
        if (!Request(version.link_download + ".sig", FConfig.CaInfo, false, signed_, nullptr, 5000, reason))
            return fail(ErroDownload);
        // Nothing is written unless the signature verifies, so no unchecked or partial file is ever kept.
        if (!AssinaturaValida(updater, signed_, FConfig.ChavePublica))
            return fail(ErroAssinatura);
        // Mode 0700 lets only the owner read, replace or run the updater. If this write or the
        // next one throws, the handler below removes both files.
        Platform::Rtl::WriteFileBytes(target, updater, 0700);
        Platform::Rtl::WriteFileBytes(signature, signed_, 0644);
        FDownloading = false;
        FError = false;
        {
            std::lock_guard lock(FState->Lock);
            FState->ErrorText.clear();
        }
        Notify(AMessage::taEnd, 100, "", 0);
    } catch (const std::exception&) {
        std::remove(target.c_str());
        std::remove(signature.c_str());
        fail(ErroDownload);
    }
}

// AProc gets whether a newer version exists, the list and an error flag. On error the list is
// empty, so AProc must not read its first entry then.
void TAtualizacao::VerifyNewVersion(TProcVerifyNewVersion AProc) {
    RunTask([this, proc = std::move(AProc)] {
        std::vector<RVersion> versions;
        try {
            versions = LastVersions();
        } catch (const EConexaoInternet&) {
            FError = true;
            Platform::Rtl::TThread::Synchronize([&] { proc(false, versions, true); });
            return;
        } catch (const EAtualizacaoInvalida&) {
            FError = true;
            Platform::Rtl::TThread::Synchronize([&] { proc(false, versions, true); });
            return;
        }
        const bool newer = TFuncoesVersao::IsNewVersion(versions.front().versao, FConfig.VersaoAtual);
        // The lambda borrows proc, newer and versions by reference, so it depends on Synchronize
        // returning only after the callback has run.
        Platform::Rtl::TThread::Synchronize([&] { proc(newer, versions, false); });
    });
}

void TAtualizacao::DownloadNewVersion() {
    RunTask([this] { BaixarAtualizador(); });
}

} // namespace Zuv::App
