// The backup and restore wizard's logic: its pages, the archives a folder offers for a restore, the threads
// of the engine it starts and follows, the general-log rows and the guard of the connections around a
// restore. The Qt wizard redraws from this state after each call.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "Platform.Rtl.DateTime.h"
#include "UBackupRestore.h"

namespace Zuv::App {

class TArquivoINI_Preferencias;

enum class TPaginaBackup {
    PaginaBackupBemVindo,
    PaginaBackupDestino,
    PaginaBackupResumo,
    PaginaBackupProcesso,
    PaginaRestoreBemVindo,
    PaginaRestoreLocal,
    PaginaRestoreSelecionarBackup,
    PaginaRestoreTudoPronto,
    PaginaRestoreProcesso,
    PaginaSucesso,
    PaginaErro
};

struct RArquivoBackup {
    Platform::Rtl::TDateTime timestamp;
    std::string nome;
    std::string nome_completo;
};

class TFBackupRestorePresenter {
public:
    TFBackupRestorePresenter();
    ~TFBackupRestorePresenter();
    TFBackupRestorePresenter(const TFBackupRestorePresenter&) = delete;
    TFBackupRestorePresenter& operator=(const TFBackupRestorePresenter&) = delete;

    bool IsBackup = true;
    bool RestoreSucess() const { return FRestoreSucess; }

    // Redraw after a change that the threads' messages make.
    std::function<void()> OnChanged;
    // Closes the window (after "&Finalizar").
    std::function<void()> OnClose;

    // Showing: the caption, the first page of the path, the logged user's preferences.
    std::string Mostrar();
    void Avancar();
    void Voltar();
    void Finalizar();
    // Whether the window may close now (the warning shown when not).
    bool PodeFechar();

    TPaginaBackup Pagina() const { return FPagina; }
    // The destination or restore location: the default folder or the folder chosen.
    bool PastaPadrao = true;
    std::string PastaEscolhida;
    void EscolherPastaPadrao(bool APadrao) { PastaPadrao = APadrao; }
    bool ArvoreHabilitada() const { return !PastaPadrao; }
    bool Concordo = false;
    const std::vector<RArquivoBackup>& Backups() const { return FBackups; }
    int Selecionado = 0;

    std::string Resumo() const;
    const std::string& Status() const { return FStatus; }
    const std::vector<std::string>& LogMensagens() const { return FLog; }
    const std::string& ErroTexto() const { return FErroTexto; }
    bool VoltarHabilitado() const;
    bool AvancarHabilitado() const;
    bool FinalizarHabilitado() const;
    std::string Titulo() const;
    std::string Subtitulo() const;

    // "<program folder>backup/".
    static std::string PastaPadraoBackup();
    // A "*.zip" that opens as a zip archive and holds exactly one entry whose lower-cased name begins with
    // "backup_zuv" and ends with "fbk".
    static bool ArquivoQualificado(const std::string& AArquivo);
    // The qualifying archives directly in the folder, newest first.
    static std::vector<RArquivoBackup> ListarBackups(const std::string& APasta);

    // The threads' messages, on the main thread.
    void NotificarBackup(TBackupRestoreMessage AKind, const std::string& AText);
    void NotificarRestore(TBackupRestoreMessage AKind, const std::string& AText);

private:
    void IrPara(TPaginaBackup APagina);
    void EntrarDestino();
    void IniciarBackup();
    void IniciarRestore();
    void Mensagem(const std::string& AText);
    std::string PastaAtual() const;
    void Changed();

    TPaginaBackup FPagina = TPaginaBackup::PaginaBackupBemVindo;
    std::unique_ptr<TArquivoINI_Preferencias> FPreferencias;
    std::vector<RArquivoBackup> FBackups;
    std::string FStatus;
    std::vector<std::string> FLog;
    std::string FErroTexto;
    bool FRestoreSucess = false;
    bool FFaseBackup = true; // the restore path's safety backup
    bool FRodando = false;
    std::shared_ptr<bool> FVivo;
    std::size_t FThreadID = 0;
};

} // namespace Zuv::App
