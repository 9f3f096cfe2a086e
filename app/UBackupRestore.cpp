// The backup and restore threads: the database into a zip archive and back, through the service manager.
#include "UBackupRestore.h"

#include <stdlib.h>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include "Platform.Db.Firebird.Services.h"
#include "Platform.Db.Zip.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Files.h"
#include "Platform.Rtl.Text.h"
#include "Platform.Rtl.Threads.h"
#include "UFuncoes.h"
#include "UFuncoesPath.h"

namespace Zuv::App {

namespace fs = std::filesystem;

namespace {

// An error of the callback itself: it ends the backup without a further message.
struct ECallbackFailed {
    std::exception_ptr Error;
};

// The chosen destination holds a file of the archive's name, which is never written over.
struct EDestinoOcupado : std::runtime_error {
    using std::runtime_error::runtime_error;
};

template <class TService>
void Configure(TService& service, const TBackupRestoreThreadBase& thread,
               const std::function<void(const std::string&)>& progress) {
    // The service names the server "host/port" when the port is 1 or more, the host alone otherwise.
    service.Host = thread.Host;
    service.Port = thread.Port >= 1 ? thread.Port : 0;
    service.Database = thread.Database;
    service.User = thread.User;
    service.Password = thread.Password;
    service.OnProgress = progress;
}

std::string ErrorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Erro desconhecido";
    }
}

// The server's progress line of a backup, in the clerk's words; empty for the many a clerk has no use for.
std::string ProgressoBackup(const std::string& ALinha) {
    std::string line = Platform::Rtl::Trim(ALinha);
    if (line.rfind("gbak:", 0) == 0)
        line = Platform::Rtl::Trim(line.substr(5));
    const std::string dados = "writing data for table ";
    if (line.rfind(dados, 0) == 0)
        return "Copiando os dados da tabela " + Platform::Rtl::Trim(line.substr(dados.size())) + "...";
    if (line.rfind("readied database", 0) == 0)
        return "Banco de dados pronto para a cópia.";
    if (line.rfind("closing file, committing, and finishing", 0) == 0)
        return "Concluindo a cópia do banco de dados...";
    return {};
}

bool PlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        return false;
    if (name.find("..") != std::string::npos)
        return false;
    // A drive ("C:") or an alternate stream.
    if (name.find(':') != std::string::npos)
        return false;
    return true;
}

// The runs under way in the process. Never destroyed: a run's thread reports its end here after everything
// else it held has gone, also while the program ends.
struct RRodando {
    std::mutex Lock;
    std::condition_variable Mudou;
    int Quantos = 0;
};
RRodando& Rodando() {
    static auto* rodando = new RRodando;
    return *rodando;
}

} // namespace

int TBackupRestoreThreadBase::EmExecucao() {
    std::lock_guard lock(Rodando().Lock);
    return Rodando().Quantos;
}

void TBackupRestoreThreadBase::AguardarTodas(const std::function<void()>& AWhileWaiting) {
    auto& rodando = Rodando();
    while (true) {
        {
            std::unique_lock lock(rodando.Lock);
            if (!AWhileWaiting)
                rodando.Mudou.wait(lock, [&] { return rodando.Quantos == 0; });
            if (rodando.Quantos == 0)
                return;
        }
        AWhileWaiting();
        std::unique_lock lock(rodando.Lock);
        rodando.Mudou.wait_for(lock, std::chrono::milliseconds(10), [&] { return rodando.Quantos == 0; });
    }
}

void TBackupRestoreThreadBase::Start() {
    if (FStarted.exchange(true))
        throw Platform::Rtl::EInvalidOperation("A thread de backup/restauração já foi iniciada.");
    {
        std::lock_guard lock(Rodando().Lock);
        ++Rodando().Quantos;
    }
    // The run holds the object, which thus frees itself when the run is over and nobody else keeps it; the
    // run counts as ended only once that is done, so that a wait for the runs leaves no thread behind that
    // still frees what it held.
    try {
        std::thread([self = shared_from_this()]() mutable {
            self->FThreadID = Platform::Rtl::TThread::CurrentThreadNumber();
            try {
                self->Execute();
            } catch (...) {
            }
            {
                std::lock_guard lock(self->FLock);
                self->FFinished = true;
            }
            self->FDone.notify_all();
            self.reset();
            auto& rodando = Rodando();
            std::lock_guard lock(rodando.Lock);
            --rodando.Quantos;
            rodando.Mudou.notify_all();
        }).detach();
    } catch (...) {
        std::lock_guard lock(Rodando().Lock);
        --Rodando().Quantos;
        Rodando().Mudou.notify_all();
        throw;
    }
}

void TBackupRestoreThreadBase::WaitFor() {
    std::unique_lock lock(FLock);
    FDone.wait(lock, [this] { return FFinished.load(); });
}

void TBackupRestoreThreadBase::Notify(TBackupRestoreMessage AMessage, const std::string& AText) {
    if (!FNotifyProc)
        return;
    Platform::Rtl::TThread::Synchronize([this, AMessage, &AText] { FNotifyProc(AMessage, AText); });
}

std::shared_ptr<TBackupThread> TBackupThread::New() {
    auto thread = std::shared_ptr<TBackupThread>(new TBackupThread());
    try {
        thread->DiferencaServidorMs = DiferencaRelogioServidor();
    } catch (const std::exception&) {
        // No connection yet (the copy made before the database is brought up to date): the workstation's
        // clock.
        thread->DiferencaServidorMs = 0;
    }
    return thread;
}

std::int64_t
TBackupThread::DiferencaRelogioServidor(std::shared_ptr<Platform::Db::IDBConnection> AConnection) {
    const Platform::Rtl::TDateTime servidor = TFuncoes::getDataHoraCliente(std::move(AConnection));
    const Platform::Rtl::TDateTime estacao = Platform::Rtl::Now();
    const std::int64_t diferenca = Platform::Rtl::MilliSecondsBetween(servidor, estacao);
    return servidor < estacao ? -diferenca : diferenca;
}

std::string TBackupThread::PastaBackup() {
    return TFuncoesPath::PastaAplicacao() + "backup/";
}

std::string TBackupThread::NomeArquivoBackup(Platform::Rtl::TDateTime AMoment) {
    return "BACKUP_ZUV_" + Platform::Rtl::FormatDateTime("yyyy-mm-dd_hh-nn-ss", AMoment) + ".fbk";
}

std::string TBackupThread::MensagemFalha(int AEtapa, const std::string& APasta, const std::string& ADetalhe) {
    const std::string texto = Platform::Rtl::LowerCase(ADetalhe);
    if (texto.find("no space left on device") != std::string::npos ||
        texto.find("disk full") != std::string::npos ||
        texto.find("disk space exhausted") != std::string::npos ||
        texto.find("file too large") != std::string::npos ||
        texto.find("quota exceeded") != std::string::npos)
        return "Espaço em disco insuficiente na pasta \"" + APasta +
               "\": o backup não foi gravado. Libere espaço "
               "em disco ou escolha outro destino e tente novamente. Os backups anteriores foram mantidos.";
    if (texto.find("permission denied") != std::string::npos)
        return "Sem permissão para gravar na pasta \"" + APasta +
               "\": o backup não foi gravado. Escolha outro "
               "destino e tente novamente.";
    switch (AEtapa) {
    case 0:
        return "Não foi possível copiar o banco de dados para o backup: o backup não foi gravado.";
    case 1:
        return "Não foi possível compactar o backup na pasta \"" + APasta + "\": o backup não foi gravado.";
    default:
        return "Não foi possível copiar o backup para a pasta \"" + APasta + "\".";
    }
}

void TBackupThread::Execute() {
    auto send = [this](TBackupRestoreMessage message, const std::string& text) {
        try {
            Notify(message, text);
        } catch (...) {
            throw ECallbackFailed{std::current_exception()};
        }
    };
    // What this run wrote and is not whole yet, removed when it fails: nothing of a failed backup stays to
    // fill the disk further, and the archives of earlier runs are never touched. A whole archive, and a whole
    // copy of it, stay whatever comes after (a receiver that fails at the later messages included: the
    // update wizard's copy before a migration and the restore's safety copy are made to be kept).
    std::string backupFile, archive, copy;
    int etapa = 0;
    std::string pasta;
    const auto limpar = [&] {
        std::error_code ignored;
        for (const std::string& file : {backupFile, archive, copy})
            if (!file.empty())
                fs::remove(file, ignored);
        // The archiver's temporary file beside the archive ("<archive>.XXXXXX").
        if (!backupFile.empty())
            for (const auto& entry : fs::directory_iterator(fs::path(backupFile).parent_path(), ignored))
                if (entry.path().filename().string().rfind(fs::path(backupFile).filename().string() + ".zip.",
                                                           0) == 0)
                    fs::remove(entry.path(), ignored);
    };
    try {
        send(TBackupRestoreMessage::brStart, "Backup Iniciado...");
        const std::string folder = PastaBackup();
        pasta = folder;
        Platform::Rtl::ForceDirectories(folder);
        // A run in the same second as an earlier one (the update's copy right after a clerk's backup) takes
        // the next free second: the earlier archive is neither written over nor removed by this run's
        // failure.
        auto momento = Platform::Rtl::IncMilliSecond(Platform::Rtl::Now(), DiferencaServidorMs);
        for (std::error_code ocupado;; momento = Platform::Rtl::IncMilliSecond(momento, 1000)) {
            backupFile = folder + NomeArquivoBackup(momento);
            if (!fs::exists(backupFile, ocupado) && !fs::exists(backupFile + ".zip", ocupado))
                break;
        }

        Platform::Db::TFirebirdBackupService service;
        Configure(service, *this, [&](const std::string& line) {
            if (const std::string texto = ProgressoBackup(line); !texto.empty())
                send(TBackupRestoreMessage::brLog, texto);
        });
        service.Backup(backupFile);

        etapa = 1;
        send(TBackupRestoreMessage::brLog, "Compactando Arquivo para Armazenamento...");
        archive = backupFile + ".zip";
        const std::string whole = Platform::Db::ZipFile(backupFile, archive);
        // The archive in the backup folder is whole from here on and stays, whatever follows.
        archive.clear();
        if (Platform::Rtl::Trim(BackupFilePath).empty())
            BackupFilePath = folder;
        BackupFilePath = Platform::Rtl::IncludeTrailingPathDelimiter(BackupFilePath);
        FBackupFileName = Platform::Rtl::ExtractFileName(whole);

        send(TBackupRestoreMessage::brLog, "Removendo Arquivos Temporários...");
        std::error_code ignored;
        fs::remove(backupFile, ignored);
        backupFile.clear();

        if (BackupFilePath != folder) {
            etapa = 2;
            pasta = BackupFilePath;
            send(TBackupRestoreMessage::brLog, "Copiando backup para o destino escolhido...");
            const std::string target = BackupFilePath + FBackupFileName;
            if (fs::exists(target))
                throw EDestinoOcupado("Não foi possível copiar o backup: o arquivo \"" + target +
                                      "\" já existe.");
            copy = target;
            fs::copy_file(whole, target, fs::copy_options::none);
            copy.clear();
        }
        send(TBackupRestoreMessage::brFinish, "Backup Finalizado com Sucesso!");
    } catch (const ECallbackFailed&) {
        // The receiver failed: the run ends here, with nothing more to tell.
        limpar();
    } catch (const EDestinoOcupado& e) {
        // Our own refusal of a destination that holds the archive's name already, in the clerk's words.
        limpar();
        FDetalheErro = e.what();
        try {
            Notify(TBackupRestoreMessage::brError, e.what());
        } catch (...) {
        }
    } catch (...) {
        FDetalheErro = ErrorText(std::current_exception());
        limpar();
        try {
            Notify(TBackupRestoreMessage::brError, MensagemFalha(etapa, pasta, FDetalheErro));
        } catch (...) {
        }
    }
}

std::shared_ptr<TRestoreThread> TRestoreThread::New() {
    return std::shared_ptr<TRestoreThread>(new TRestoreThread());
}

std::string TRestoreThread::EntradaUnica(const std::string& AArchive) {
    const std::vector<std::string> entries = Platform::Db::ZipEntryNames(AArchive);
    if (entries.size() != 1)
        throw Platform::Db::EZipError("Arquivo de backup inválido: o arquivo \"" + AArchive +
                                      "\" deve conter "
                                      "exatamente um backup e contém " +
                                      std::to_string(entries.size()) + " arquivo(s).");
    if (!PlainFileName(entries.front()))
        throw Platform::Db::EZipError("Arquivo de backup inválido: o nome \"" + entries.front() +
                                      "\" do backup contido em \"" + AArchive + "\" não é permitido.");
    return entries.front();
}

void TRestoreThread::Execute() {
    // The receiver's errors never stop a restore.
    auto send = [this](TBackupRestoreMessage message, const std::string& text) {
        try {
            Notify(message, text);
        } catch (...) {
        }
    };
    if (!Platform::Rtl::FileExists(BackupFile)) {
        send(TBackupRestoreMessage::brError, "Arquivo de backup não localizado.");
        return;
    }
    std::string tempFolder;
    try {
        send(TBackupRestoreMessage::brStart, "Restauração Iniciada...");
        send(TBackupRestoreMessage::brLog, "Descompactando arquivo de backup...");
        const std::string entry = EntradaUnica(BackupFile);
        // A folder of its own beside the program, so that the server reads the unpacked file from a place
        // nobody else writes to, and the file can be removed whole afterwards.
        std::string pattern = TFuncoesPath::PastaAplicacao() + "restore-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw Platform::Rtl::EInOutError("Não foi possível criar a pasta temporária da restauração.");
        tempFolder = pattern;
        // The database server, which may run as a user of its own, reads the unpacked file from here.
        fs::permissions(tempFolder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
        Platform::Db::UnzipFile(BackupFile, tempFolder);
        BackupFile = Platform::Rtl::IncludeTrailingPathDelimiter(tempFolder) + entry;

        Platform::Db::TFirebirdRestoreService service;
        Configure(service, *this, [&](const std::string& line) { send(TBackupRestoreMessage::brLog, line); });
        service.Restore(BackupFile);

        send(TBackupRestoreMessage::brLog, "Removendo arquivos temporários...");
        std::error_code ignored;
        fs::remove_all(tempFolder, ignored);
        tempFolder.clear();
        send(TBackupRestoreMessage::brFinish, "");
    } catch (...) {
        if (!tempFolder.empty()) {
            std::error_code ignored;
            fs::remove_all(tempFolder, ignored);
        }
        send(TBackupRestoreMessage::brError, ErrorText(std::current_exception()));
    }
}

} // namespace Zuv::App
