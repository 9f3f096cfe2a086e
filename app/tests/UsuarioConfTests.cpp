// The per-user configuration store on a database of the current schema: the document saved and read back, a
// failed save that leaves nothing behind, and stored text of another shape read as an empty section.
#include <gtest/gtest.h>
#include "UUsuarioConf.h"
#include "Zuv.Migrations.Testing.h"
#include "Platform.Orm.Mapping.h"
#include "uApplicationController.h"

using Zuv::App::TConfDirfJson;
using Zuv::App::TUsuarioConfJson;
using Zuv::App::TUsuarioConfManager;
using Zuv::Migrations::Testing::Exec;
using Zuv::Migrations::Testing::Scalar;
using Zuv::Migrations::Testing::TMigratedDatabase;

namespace {

// Each test gets a migrated database of its own and drives the store through its static load and
// save calls, handing them connections from Db.Connect(). Row counts and planted rows go through
// Db.Connection() instead, so the table itself is checked and not only what the store reports. The
// fixture swaps the default mapping explorer before a test and puts the earlier one back
// afterwards. Expected values come from one sample document and are compared field by field.
class TUsuarioConfStore : public ::testing::Test {
protected:
    // The store reads through the default explorer, as the shell sets it at start.
    void SetUp() override {
        // Taken before CreateDefaultExplorer replaces it, since TearDown has nothing else to
        // restore from.
        FExplorerAnterior = Platform::Orm::TMappingExplorer::Default();
        Zuv::App::RegisterProgramClasses();
        Zuv::App::TApplicationController().CreateDefaultExplorer();
    }
    // The default explorer outlives the fixture; left in place, this one would reach the tests
    // that run later in the same process.
    void TearDown() override { Platform::Orm::TMappingExplorer::ReplaceDefault(FExplorerAnterior); }
    // The same number as SistemaVersaoBanco() in TApplicationConfig; a schema step has to raise
    // both.
    TMigratedDatabase Db{58};
    std::shared_ptr<Platform::Orm::TMappingExplorer> FExplorerAnterior;

    int Linhas(const std::string& AUsuario) {
        // COUNT gives one row even when nothing matches, so an unknown user yields 0 and not a
        // missing value.
        return Scalar(*Db.Connection(), "SELECT COUNT(*) FROM TI_USUARIO_CONF WHERE USUARIO = :U", {AUsuario})
            .AsInteger();
    }
    static TUsuarioConfJson Documento() {
        TUsuarioConfJson documento;
        documento.Dirf.AnoReferencia = 2025;
        documento.Dirf.ResponsavelCPF = "52998224725";
        // Quotes and accented letters make the round trip depend on JSON escaping and on the text
        // encoding.
        documento.Dirf.ResponsavelNome = "JOSÉ \"ZÉ\" DA SILVA";
        documento.Dirf.ResponsavelDDD = "47";
        documento.Dirf.ResponsavelTelefone = "999887766";
        return documento;
    }
    // EXPECT rather than ASSERT, so one run reports every differing field. A field added to
    // TConfDirfJson goes unchecked until it is listed here.
    static void ExpectIguais(const TConfDirfJson& A, const TConfDirfJson& B) {
        EXPECT_EQ(A.AnoReferencia, B.AnoReferencia);
        EXPECT_EQ(A.ResponsavelCPF, B.ResponsavelCPF);
        EXPECT_EQ(A.ResponsavelNome, B.ResponsavelNome);
        EXPECT_EQ(A.ResponsavelDDD, B.ResponsavelDDD);
        EXPECT_EQ(A.ResponsavelTelefone, B.ResponsavelTelefone);
    }
};

} // namespace

TEST_F(TUsuarioConfStore, FirstSaveThenLoadGivesTheFiveValuesAndALaterSaveReplacesThem) {
    ExpectIguais(TUsuarioConfManager::Carregar("MARIA", Db.Connect())->Dirf, TConfDirfJson{});
    // Loading for an unknown user gives defaults without creating a row.
    EXPECT_EQ(Linhas("MARIA"), 0);

    TUsuarioConfManager::Salvar("MARIA", Documento(), Db.Connect());
    EXPECT_EQ(Linhas("MARIA"), 1);
    ExpectIguais(TUsuarioConfManager::Carregar("MARIA", Db.Connect())->Dirf, Documento().Dirf);
    // Another user's document is apart.
    ExpectIguais(TUsuarioConfManager::Carregar("JOAO", Db.Connect())->Dirf, TConfDirfJson{});

    auto outro = Documento();
    outro.Dirf.AnoReferencia = 2019;
    outro.Dirf.ResponsavelNome = "ANA";
    TUsuarioConfManager::Salvar("MARIA", outro, Db.Connect());
    // Still one row: the second save replaced the first instead of adding beside it.
    EXPECT_EQ(Linhas("MARIA"), 1);
    ExpectIguais(TUsuarioConfManager::Carregar("MARIA", Db.Connect())->Dirf, outro.Dirf);
}

TEST_F(TUsuarioConfStore, FailedSaveOfAFirstTimeUserLeavesNoRow) {
    auto& c = *Db.Connection();
    Exec(c, "CREATE EXCEPTION E_CONF_TESTE 'recusado'");
    // AFTER INSERT raises once the row is already written, so a count of 0 shows that the insert
    // was undone, not that it was never tried.
    Exec(c, "CREATE TRIGGER TI_USUARIO_CONF_TESTE FOR TI_USUARIO_CONF AFTER INSERT AS BEGIN "
            "EXCEPTION E_CONF_TESTE; END");
    EXPECT_ANY_THROW(TUsuarioConfManager::Salvar("NOVO", Documento(), Db.Connect()));
    EXPECT_EQ(Linhas("NOVO"), 0);
    // A login name longer than the column is refused the same way.
    EXPECT_ANY_THROW(TUsuarioConfManager::Salvar(std::string(21, 'X'), Documento(), Db.Connect()));
    Exec(c, "DROP TRIGGER TI_USUARIO_CONF_TESTE");
    // The same user can be saved once the trigger is gone, so the failure left nothing in the way.
    TUsuarioConfManager::Salvar("NOVO", Documento(), Db.Connect());
    EXPECT_EQ(Linhas("NOVO"), 1);
}

TEST_F(TUsuarioConfStore, StoredTextOfAnotherShapeLoadsEmptyAndIsRewrittenOnTheNextSave) {
    // The texts go from broken JSON through a wrong root, a wrong section and wrong member types
    // to a fraction, a number beyond 32 bits and an empty text.
    for (const char* texto :
         {"{", "not json", "[]", "42", "{\"Dirf\":5}", "{\"Dirf\":{\"AnoReferencia\":\"2025\"}}",
          "{\"Dirf\":{\"AnoReferencia\":2025.5}}", "{\"Dirf\":{\"ResponsavelCPF\":123}}",
          "{\"Dirf\":{\"AnoReferencia\":99999999999}}", ""}) {
        SCOPED_TRACE(texto);
        // Clears the row that the previous pass saved for the same user.
        Exec(*Db.Connection(), "DELETE FROM TI_USUARIO_CONF");
        Exec(*Db.Connection(), "INSERT INTO TI_USUARIO_CONF (USUARIO, CONTEUDO_JSON) VALUES ('X', :T)",
             {texto});
        ExpectIguais(TUsuarioConfManager::Carregar("X", Db.Connect())->Dirf, TConfDirfJson{});
        TUsuarioConfManager::Salvar("X", Documento(), Db.Connect());
        ExpectIguais(TUsuarioConfManager::Carregar("X", Db.Connect())->Dirf, Documento().Dirf);
    }
    // Known members are read, missing ones stay empty, unknown ones are ignored.
    auto parcial =
        TUsuarioConfJson::FromJson("{\"$id\":1,\"Dirf\":{\"ResponsavelNome\":\"ANA\",\"Outro\":[1]}}");
    EXPECT_EQ(parcial->Dirf.ResponsavelNome, "ANA");
    EXPECT_EQ(parcial->Dirf.AnoReferencia, 0);
}
