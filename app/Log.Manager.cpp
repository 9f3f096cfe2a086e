// The general log: the manager that writes its rows and the thread that sends marked rows to the centre.
#include "Log.Manager.h"

#include <chrono>
#include "Entidades.Log.h"
#include "Migration.Engine.h"
#include "Platform.Di.Container.h"
#include "Platform.Orm.Criteria.h"
#include "Platform.Orm.Mapping.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Text.h"
#include "UFuncoes.h"
#include "Vantrel.Config.Interfaces.h"
#include "Vantrel.XData.Client.Service.Log.h"
#include "uDatabaseUtils.h"
#include "uGlobalConfig.h"

namespace Zuv::App {

namespace {

// The workstation texts are cut to their columns, so that an unusual station never loses its log row.
std::string Cut(const std::string& AText, std::size_t ALength) {
    // The limit counts characters, not bytes, so accented text is not cut too early.
    if (Platform::Rtl::Utf8Length(AText) <= ALength)
        return AText;
    std::string out;
    std::size_t count = 0;
    for (std::size_t i = 0; i < AText.size(); ++i) {
        const auto c = static_cast<unsigned char>(AText[i]);
        // Only the first byte of a UTF-8 character passes the mask test and is counted, so the cut
        // never splits a character. Cut("ação", 2) copies "a", then both bytes of "ç", and stops
        // at the first byte of "ã" because the count is already 2.
        if ((c & 0xC0) != 0x80 && count++ == ALength)
            break;
        out += AText[i];
    }
    return out;
}

// Guards both GThread and GFactory. The worker thread takes it too, in NewService, so nobody may
// wait for the worker while holding it, unless the worker has already finished.
std::mutex GThreadLock;
std::unique_ptr<TThreadLog> GThread;
TThreadLog::TServiceFactory GFactory;

std::shared_ptr<IXLogService> NewService() {
    TThreadLog::TServiceFactory factory;
    {
        std::lock_guard lock(GThreadLock);
        // The factory is copied under the lock and called outside it, so a slow factory, or one
        // that calls back into this class, does not block on GThreadLock.
        factory = GFactory;
    }
    if (factory)
        return factory();
    return std::make_shared<THttpXLogService>(THttpXLogService::ConfiguredBaseUrl());
}

// For changes already handed to the DAO: the flush must come before the commit so that they belong
// to this transaction.
template <class Dao> void WriteInTransaction(Dao& ADao) {
    Vantrel::Persistence::TTransactionGuard transacao(ADao);
    ADao.Flush();
    transacao.Commit();
}

} // namespace

void TLogManager::LogSync(bool AErro, const std::string& ATipo, const std::string& AHistorico) {
    InternalLog(true, AErro, ATipo, "", AHistorico);
}

void TLogManager::LogSync(bool AErro, const std::string& ATipo, const std::string& ASubTipo,
                          const std::string& AHistorico) {
    InternalLog(true, AErro, ATipo, ASubTipo, AHistorico);
}

void TLogManager::Log(bool AErro, const std::string& ATipo, const std::string& AHistorico) {
    InternalLog(false, AErro, ATipo, "", AHistorico);
}

void TLogManager::Log(bool AErro, const std::string& ATipo, const std::string& ASubTipo,
                      const std::string& AHistorico) {
    InternalLog(false, AErro, ATipo, ASubTipo, AHistorico);
}

// The four public methods end here. They differ only in the sync mark and in the subtype, which
// the shorter overloads leave empty.
void TLogManager::InternalLog(bool ASync, bool AErro, const std::string& ATipo, const std::string& ASubTipo,
                              const std::string& AHistorico) {
    auto connection = GlobalConfig().DBConnection();
    if (!connection || !connection->Connected())
        return;
    auto log = std::make_shared<Zuv::Model::TLogGeralSync>();
    log->SetDataHora(TFuncoes::getDataHoraCliente(connection));
    // The column holds 20 characters: a longer name must not make every row, and with them the login, fail.
    log->SetUsuario(Cut(GlobalUsuarioLogado()->getUsuario(), 20));
    log->SetTipo(ATipo);
    log->SetSubtipo(ASubTipo);
    log->SetHistorico(AHistorico);
    log->SetVersaoSistema(GlobalConfig().ApplicationConfig()->SistemaVersao());
    log->SetVersaoSistemaBuild(TFuncoesVersao::getBuildNumber());
    log->SetVersaoBanco(GlobalConfig().Engine().getCurrentVersion());
    log->SetPathBanco(Cut(TFuncoes::getPathBanco(connection), 500));
    log->SetEstacaoSerialHd(Cut(TFuncoesEstacao::getSerialHD(), 70));
    log->SetEstacaoSistemaOperacional(Cut(TFuncoesEstacao::getSO(), 70));
    log->SetEstacaoIp(Cut(TFuncoesEstacao::getIP(), 20));
    log->SetEstacaoHostname(Cut(TFuncoesEstacao::getHostname(), 100));
    log->SetEstacaoUsername(Cut(TFuncoesEstacao::getSOUsername(), 100));
    log->SetEstacaoVariaveisAmbiente(TFuncoesEstacao::getVariaveisAmbiente());
    log->SetErro(AErro ? "S" : "N");
    // Together with "N" and 0 below this is the starting state of the queue: the thread selects
    // rows with "S" here and "N" in SyncRealizado, so rows written through Log are not matched.
    log->SetSyncAtivado(ASync ? "S" : "N");
    log->SetSyncRealizado("N");
    log->SetSyncQtdTentativas(0);
    // The DAO gets the same connection that was checked at the top and gave the row its time.
    auto dao = GlobalConfig().GenericDAO<Zuv::Model::TLogGeralSync>(true, connection);
    Vantrel::Persistence::TTransactionGuard transacao(*dao);
    dao->Save(log);
    transacao.Commit();
}

void TThreadLog::SetServiceFactory(TServiceFactory AFactory) {
    std::lock_guard lock(GThreadLock);
    GFactory = std::move(AFactory);
}

void TThreadLog::IniciarSincronizacao() {
    std::lock_guard lock(GThreadLock);
    // A thread that ended by itself leaves its object in GThread, so the pointer alone does not
    // tell whether one is running; FFinished does.
    if (GThread && !GThread->FFinished)
        return;
    if (!TDatabaseUtils::PodeConectar())
        return;
    // Joins the finished thread. This is a short wait even under the lock, since FFinished is the
    // last thing Execute sets. The new thread then waits in NewService until this method releases
    // the lock.
    GThread.reset();
    GThread = std::make_unique<TThreadLog>();
}

void TThreadLog::FinalizarSincronizacao() {
    std::unique_ptr<TThreadLog> thread;
    {
        std::lock_guard lock(GThreadLock);
        // The thread is moved out so that the wait happens without GThreadLock. Joining under the
        // lock would deadlock with a worker that is just entering NewService.
        thread = std::move(GThread);
    }
    thread.reset(); // asks it to stop and waits
}

bool TThreadLog::Sincronizando() {
    std::lock_guard lock(GThreadLock);
    return GThread && !GThread->FFinished;
}

// The thread starts running inside this initialiser. FThread is declared last in the class, so the
// mutex, the event and both flags exist before Execute uses them; keep that order.
TThreadLog::TThreadLog() : FThread([this] { Execute(); }) {}

TThreadLog::~TThreadLog() {
    Terminate();
    if (FThread.joinable())
        FThread.join();
}

void TThreadLog::Terminate() {
    std::lock_guard lock(FLock);
    // Set under FLock, so the change cannot fall between the worker's test of the flag and its
    // sleep, where the notification would be lost.
    FTerminated = true;
    FTerminateEvent.notify_all();
}

void TThreadLog::Execute() {
    try {
        // One client serves the whole life of the thread; a factory set later takes effect with
        // the next thread.
        auto service = NewService();
        auto terminated = [this] {
            std::lock_guard lock(FLock);
            return FTerminated;
        };
        while (!terminated()) {
            auto dao = GlobalConfig().GenericDAO<Zuv::Model::TLogGeralSync>(false);
            auto criteria = dao->CreateCriteria();
            criteria.Add(Platform::Orm::Linq().Eq("SyncAtivado", std::string("S")) &&
                         Platform::Orm::Linq().Eq("SyncRealizado", std::string("N")));
            criteria.OrderBy("Id", false);
            for (const auto& row : criteria.List()) {
                // Tested before each row, so a stop request waits for at most the send in progress
                // and not for the rest of the list.
                if (terminated())
                    break;
                if (row->SyncRealizado() == "N")
                    Sincronizar(row, *service);
                // Sincronizar writes through a DAO of its own, so this one can let go of the row
                // once it is handled.
                dao->Evict(row);
            }
            std::unique_lock lock(FLock);
            // Sleeps up to 5 seconds between passes but wakes at once on Terminate. The predicate
            // also covers a stop requested before the wait began and wake-ups without a cause.
            FTerminateEvent.wait_for(lock, std::chrono::milliseconds(5000), [this] { return FTerminated; });
        }
    } catch (...) {
        // A failing pass ends the thread without a message.
    }
    try {
        GlobalConfig().DBConnection()->Disconnect(); // this thread's own connection
    } catch (...) {
    }
    // Set only after the disconnection, because from here on IniciarSincronizacao may replace this
    // object.
    FFinished = true;
}

void TThreadLog::Sincronizar(const std::shared_ptr<Zuv::Model::TLogGeralSync>& ALog, IXLogService& AService) {
    // The count and the time are set before the fields are collected, so the copy sent already
    // describes this attempt.
    ALog->SetSyncQtdTentativas(ALog->SyncQtdTentativas() + 1);
    ALog->SetSyncDataHoraCliente(TFuncoes::getDataHoraCliente());
    TLogGeralSyncDTO dto;
    dto.Sistema = GlobalConfig().ApplicationConfig()->SistemaNome();
    const Platform::Orm::TClassMap* map = Platform::Orm::TMappingExplorer::Default()->FindClassMap(
        std::type_index(typeid(Zuv::Model::TLogGeralSync)));
    // The fields come from the class mapping, so a newly mapped column is sent without a change
    // here. The local Id is left out.
    if (map)
        for (const auto& column : map->Columns)
            if (column.MemberName != "Id")
                dto.Campos.emplace_back(column.MemberName, column.Get(ALog.get()));
    // The row was loaded by another DAO, so it is attached with Update before the transaction
    // flushes it.
    auto write = [&] {
        auto dao = GlobalConfig().GenericDAO<Zuv::Model::TLogGeralSync>(false);
        dao->Update(ALog);
        WriteInTransaction(*dao);
    };
    TXLogService::LogSync(
        AService, dto,
        [&](bool AStored) {
            if (!AStored)
                return;
            ALog->SetSyncRealizado("S");
            write();
        },
        [&](const std::string& AMessage) {
            ALog->SetSyncRealizado("N");
            // A third attempt that fails with "timeout" gives "3. (date and time): timeout". The
            // row stays "N", so a later pass selects it again.
            std::string line =
                std::to_string(ALog->SyncQtdTentativas()) + ". (" +
                Platform::Rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", ALog->SyncDataHoraCliente().Value()) +
                "): " + AMessage;
            const std::string history = ALog->SyncHistoricoTentativas();
            // The newest attempt goes first, with a carriage return between entries; the first
            // entry has no separator.
            ALog->SetSyncHistoricoTentativas(history.empty() ? line : line + "\r" + history);
            write();
        });
}

} // namespace Zuv::App
