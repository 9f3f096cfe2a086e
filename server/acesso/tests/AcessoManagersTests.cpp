// The object managers the access data services work on: a request's services share its manager, each with a
// transaction stack of its own; a job's services take the job's manager; a rollback leaves a service usable.
#include <gtest/gtest.h>

#include "Acesso.DataService.h"
#include "AcessoTestSupport.h"
#include "Platform.Db.Pool.h"
#include "Vantrel.Core.PersistenceExceptions.h"
#include "Platform.Orm.Mapping.h"
#include "Vantrel.XData.Server.Job.h"

namespace {

using namespace AcessoTest;

TEST(AcessoManagers, TheServicesOfOneRequestShareItsManagerEachWithItsOwnTransactions) {
    TAcessoBanco banco;
    TUsuarioDataService usuarios;
    TPerfilDataService perfis;
    EXPECT_EQ(&usuarios.Manager(), &banco.Manager());
    EXPECT_EQ(&perfis.Manager(), &banco.Manager());

    usuarios.StartTransaction();
    EXPECT_THROW(perfis.Commit(), Vantrel::Core::ECommitWithoutStartTransaction);
    EXPECT_THROW(perfis.Rollback(), Vantrel::Core::ERollbackWithoutStartTransaction);
    usuarios.Rollback();
    EXPECT_THROW(usuarios.Commit(), Vantrel::Core::ECommitWithoutStartTransaction);

    // After a rollback the service works on: a transaction of its own again, and its reads.
    usuarios.StartTransaction();
    EXPECT_EQ(usuarios.CountAll(), 0);
    usuarios.Commit();
    banco.Cadastro().Usuario("depois", "depois@example.org", TSenhaUtils::Digerir("segredo1"));
    EXPECT_EQ(usuarios.CountAll(), 1);
    EXPECT_TRUE(usuarios.ExisteUsuario("depois"));
}

TEST(AcessoManagers, AJobsServicesTakeTheJobsManagerBeforeTheRequests) {
    TAcessoBanco banco;
    Platform::Db::Testing::TTempPostgresDatabase outro;
    auto pool = std::make_shared<Platform::Db::TDBConnectionPool>([&outro] { return outro.Connect(); });
    Vantrel::Persistence::TXDataJobOperationContext job(
        std::make_shared<Platform::Orm::TMappingExplorer>(Platform::Orm::TMappingSetup().AddModel("Acesso")),
        pool, std::make_unique<Vantrel::Persistence::THttpRequestInfo>());
    {
        Vantrel::Persistence::TXDataJobOperationContext::TScope scope(job);
        TUsuarioDataService usuarios;
        THistoricoAcessoDataService historico;
        EXPECT_EQ(&usuarios.Manager(), &job.GetManager());
        EXPECT_EQ(&historico.Manager(), &job.GetManager());
        EXPECT_NE(&usuarios.Manager(), &banco.Manager());
    }
    // Once the job's procedure ends, the thread's services are the request's again.
    TUsuarioDataService usuarios;
    EXPECT_EQ(&usuarios.Manager(), &banco.Manager());
}

} // namespace
