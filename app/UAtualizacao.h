// The update client: downloads the update index from the update site, lists the versions newer than the
// running one, and downloads the updater with its detached signature, reporting the download to observers.
// Only https addresses are followed; the updater is kept only when its signature verifies against the public
// key built into the program, and is checked again before it runs.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "Vantrel.Exceptions.h"

namespace Zuv::App {

using TAtualizacaoBase = Platform::Rtl::Exception;
ZUV_DECLARE_EXCEPTION(EConexaoInternet, TAtualizacaoBase)
// An update index, address or signature that cannot be used.
ZUV_DECLARE_EXCEPTION(EAtualizacaoInvalida, TAtualizacaoBase)

struct RVersion {
    std::string versao;
    std::string data;
    std::string changelog;
    std::string link_download;
};

enum class AMessage { taBegin, taDownloading, taEnd, taError };

class IAtualizadorObserver {
public:
    virtual ~IAtualizadorObserver() = default;
    virtual void Notificar(AMessage AKind, int APercentual, const std::string& ATexto,
                           double AVelocidade) = 0;
};

using TProcVerifyNewVersion =
    std::function<void(bool ANovaVersao, const std::vector<RVersion>& AVersoes, bool AErro)>;

class TAtualizacao {
public:
    static constexpr const char* CaminhoIndice = "/atualizacoes/zuv12d.txt";
    static constexpr const char* ArquivoIndice = "changelog.ini";
    static constexpr const char* ArquivoAtualizador = "atualizador.exe";
    static constexpr const char* ErroIndice = "Erro ao estabelecer conexão com o servidor de atualizações.";
    static constexpr const char* ErroDownload = "Sem comunicação com o servidor de atualização.";

    struct RConfig {
        std::string Site;         // "https://host[:port]"
        std::string Pasta;        // where changelog.ini and the updater are kept (ends in "/")
        std::string VersaoAtual;  // the running version
        std::string CaInfo;       // a CA bundle for the site; empty: the system's
        std::string ChavePublica; // PEM; empty: the key built into the program
    };
    // The installation's update site (setting "SiteAtualizacao"), the program's folder and version.
    static RConfig ConfigPadrao();

    explicit TAtualizacao(RConfig AConfig);
    ~TAtualizacao();
    TAtualizacao(const TAtualizacao&) = delete;
    TAtualizacao& operator=(const TAtualizacao&) = delete;

    void AddObserver(const std::shared_ptr<IAtualizadorObserver>& AObserver);
    void RemoveObserver(const std::shared_ptr<IAtualizadorObserver>& AObserver);

    // The check on a background task; AProc runs on the main thread.
    void VerifyNewVersion(TProcVerifyNewVersion AProc);
    // The updater's download on a background task; progress to the observers on the main thread.
    void DownloadNewVersion();
    // Waits until the background tasks started so far have ended (tests, shutdown).
    void WaitIdle();
    // Whether every background task started so far has ended.
    bool Idle() const;

    // Network work, on the background tasks.
    std::vector<RVersion> LastVersions();
    // The list of the last check, without network (for the window that a check opened).
    std::vector<RVersion> VersoesConhecidas() const;
    RVersion LastVersion();
    std::int64_t FileSize();

    bool Downloading() const { return FDownloading; }
    bool Error() const { return FError; }
    std::string ErrorText() const;

    // The versions above the running one, newest first, from the index text; "0.0.0" alone when none.
    // EAtualizacaoInvalida (a Portuguese message) for a malformed line or section, a version that is not
    // numbers and dots, or a download address that is not https.
    static std::vector<RVersion> LerIndice(const std::string& ATexto, const std::string& AVersaoAtual);
    // Whether the detached signature (raw bytes) of the file verifies with the PEM public key.
    static bool AssinaturaValida(const std::string& AArquivo, const std::string& AAssinatura,
                                 const std::string& AChavePublica);
    // The updater beside the program, if its signature (file + ".sig") verifies; the path, else empty.
    std::string AtualizadorVerificado() const;

    // The process's client (made on first use under a lock).
    static TAtualizacao& Instance();
    // Tests replace it.
    static void SetInstance(std::shared_ptr<TAtualizacao> AInstance);

private:
    struct TState;
    void BaixarChangelog();
    void BaixarAtualizador();
    void Notify(AMessage AKind, int APercentual, const std::string& ATexto, double AVelocidade);
    void RunTask(std::function<void()> AWork);

    RConfig FConfig;
    std::shared_ptr<TState> FState;
    std::atomic<bool> FDownloading{false};
    std::atomic<bool> FError{false};
};

} // namespace Zuv::App
