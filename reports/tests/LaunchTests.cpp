// The launch sequence with the real access control, the parameters row of the headers, the state names and
// the shared listing frame, over a schema-58 database on the test server.
#include <gtest/gtest.h>
#include <filesystem>
#include "Platform.Db.Testing.h"
#include "Platform.Report.Template.h"
#include "UDMDocumentos.h"
#include "UFuncoesRelatorios.h"
#include "UExcecoes.h"
#include "Vantrel.Utils.Dialog.h"
#include "Zuv.Reports.Catalog.h"
#include "Zuv.Reports.Frame.h"
#include "Zuv.Reports.Launch.h"
#include "Zuv.Reports.Testing.h"
#include "uGlobalConfig.h"

using namespace Zuv::Reports;
using Platform::Report::TPreparedReportPtr;
using Platform::Rtl::EncodeDate;
using Platform::Rtl::TValue;
namespace T = Zuv::Reports::Testing;

namespace {

// What a registered test template's data step saw, launch by launch.
struct RCalls {
    // There is one entry per run of the data step, each a list of name and value pairs. An empty
    // list of entries therefore means that the launch stopped before any data was read.
    std::vector<TReportArguments> Arguments;
};

// A listing with the shared frame and one master band over "frDados" (the city's districts when the launch
// names a city, else nothing), registered under the launcher's report name.
std::shared_ptr<RCalls> Register(const std::string& AName, const std::string& ATitle) {
    // The recorder is shared between the registered data step and the test, so it stays valid for
    // both, whichever lets go of it first. The lambdas copy the name and title because they are
    // called long after this function has returned.
    auto calls = std::make_shared<RCalls>();
    TReportDefinition definition;
    definition.Template = [AName, ATitle] {
        auto report = std::make_unique<Platform::Report::TReport>(AName);
        auto& page = report->AddPage("Page1");
        AplicarMolduraListagem(*report, page, {ATitle, false, true});
        page.AddMasterData("MasterData1", 6, "frDados").AddText("mDescricao", 0, 0, 100, 5, "[DESCRICAO]");
        return report;
    };
    definition.Data = [calls](TReportData& AData) {
        TReportArguments seen;
        // Arguments are recorded in the order of this list, not in the order the launcher gave
        // them, and a name outside it is not recorded. The tests that read back() or index 2
        // depend on that order: with data1, data2 and operador present, operador is at 2.
        for (const char* name : {"data1", "data2", "ano", "somente_com_ir", "id_tomador", "contribuinte",
                                 "operador", "valor", "id_cidade", "contribuinte_id"})
            if (AData.TemArgumento(name))
                seen.emplace_back(name, AData.Argumento(name));
        // The arguments are stored before the query opens, so a launch counts as having reached
        // the data step even if the query then fails.
        calls->Arguments.push_back(seen);
        // Without a city the query is bound to -1, which is meant to match no district, so the
        // listing opens normally with an empty body instead of lacking its dataset.
        const TValue city = AData.TemArgumento("id_cidade") ? AData.Argumento("id_cidade") : TValue(-1);
        AData.AbrirConsulta("frDados",
                            "select descricao from tb_bairro where id_cidade = :id_cidade order by 1",
                            {{"id_cidade", city}});
    };
    TReportCatalog::Register(AName, definition);
    return calls;
}

std::string TextOf(const TPreparedReportPtr& AReport, const std::string& AObject) {
    const auto items = AReport->FindItems(AObject);
    return items.empty() ? std::string("<none>") : items.front()->Text;
}

class ReportLaunch : public ::testing::Test {
protected:
    void SetUp() override {
        T::PrepareDesktop();
        // Tests clear the street and district or store logos in this single parameters row, so it
        // is put back whole before each one. The street matters beyond the address: the state in
        // the headers is found through its city.
        T::Exec(
            "update tb_parametros set nome = 'PREFEITURA MUNICIPAL DE SÃO JOÃO', cnpj = '12345678000195', "
            "id_logradouro = 1, id_bairro = 1, logomarca1 = null, logomarca2 = null");
        T::Exec("update tc_cidade set uf = 'PR' where id_cidade = (select id_cidade from tb_logradouro where "
                "id_logradouro = 1)");
    }
    // The catalogue outlives the fixture, so a test template left in it would be found by later
    // launches. Every name passed to Register in these tests has to be listed here.
    void TearDown() override {
        for (const char* name : {"frxDIRF", "frxDIRFPorTomador", "frxAlvarasEmitidos", "frxBairro",
                                 "frxCadastroEconomico", "frxDAMsEmitidoContribuinte", "frxNotasEmitidas"})
            TReportCatalog::Unregister(name);
    }
    // It collects the reports that would be shown, oldest first. As a fixture member it starts
    // empty for each test, so index 0 is the test's own first launch.
    T::TShownReports FShown;
};

} // namespace

TEST(ReportStates, TheTwentySevenUnitsByCodeInAnyCase) {
    struct Case {
        std::string uf, preposicao, nome;
    };
    // PR and TO are covered only by "pr" and "To", and BA by both spellings, so the lookup must
    // ignore case. The last four rows are no codes: "BAH" shows that a longer text is not matched
    // by its first two letters. An unknown code gives two empty strings and no exception.
    const std::vector<Case> cases = {
        {"AC", "DO", "ACRE"},
        {"AL", "DE", "ALAGOAS"},
        {"AM", "DO", "AMAZONAS"},
        {"AP", "DO", "AMAPÁ"},
        {"BA", "DA", "BAHIA"},
        {"ba", "DA", "BAHIA"},
        {"CE", "DO", "CEARÁ"},
        {"DF", "DO", "DISTRITO FEDERAL"},
        {"ES", "DO", "ESPÍRITO SANTO"},
        {"GO", "DE", "GOIÁS"},
        {"MA", "DO", "MARANHÃO"},
        {"MG", "DE", "MINAS GERAIS"},
        {"MS", "DO", "MATO GROSSO DO SUL"},
        {"MT", "DO", "MATO GROSSO"},
        {"PA", "DO", "PARÁ"},
        {"PB", "DA", "PARAÍBA"},
        {"PE", "DE", "PERNAMBUCO"},
        {"PI", "DO", "PIAUÍ"},
        {"pr", "DO", "PARANÁ"},
        {"RJ", "DO", "RIO DE JANEIRO"},
        {"RN", "DO", "RIO GRANDE DO NORTE"},
        {"RO", "DE", "RONDÔNIA"},
        {"RR", "DE", "RORAIMA"},
        {"RS", "DO", "RIO GRANDE DO SUL"},
        {"SC", "DE", "SANTA CATARINA"},
        {"SE", "DO", "SERGIPE"},
        {"SP", "DE", "SÃO PAULO"},
        {"To", "DO", "TOCANTINS"},
        {"XX", "", ""},
        {"", "", ""},
        {"BAH", "", ""},
        {" B", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TFuncoesRelatorios::getPreposicaoEstado(c.uf), c.preposicao) << c.uf;
        EXPECT_EQ(TFuncoesRelatorios::getNomeEstado(c.uf), c.nome) << c.uf;
    }
}

TEST_F(ReportLaunch, TheParametersRowNamesTheStateAndKeepsNameAndCnpjWithoutStreetOrDistrict) {
    auto connection = T::ConnectDatabase();
    struct Case {
        std::string uf, descricao;
    };
    // UF_DESCRICAO is the preposition, a blank and the name, so the unknown XX leaves just the
    // blank. UF itself comes back as stored: "ba" stays in lower case although its description is
    // found.
    for (const Case& c : std::vector<Case>{{"ba", "DA BAHIA"}, {"SE", "DO SERGIPE"}, {"XX", " "}}) {
        T::Exec("update tc_cidade set uf = :uf where id_cidade = (select id_cidade from tb_logradouro where "
                "id_logradouro = 1)",
                {TValue(c.uf)});
        const auto rows = TdmDocumentos::qParametros(*connection);
        ASSERT_EQ(rows->RowCount(), 1u);
        EXPECT_EQ(rows->Value(0, "UF_DESCRICAO").AsString(), c.descricao) << c.uf;
        EXPECT_EQ(rows->Value(0, "UF").AsString(), c.uf);
    }
    // With no street or district the row must still be returned, with those columns null; losing
    // it would take the municipality's name and CNPJ out of every header. The missing state then
    // reads like an unknown one, a single blank.
    T::Exec("update tb_parametros set id_logradouro = null, id_bairro = null");
    const auto rows = TdmDocumentos::qParametros(*connection);
    ASSERT_EQ(rows->RowCount(), 1u);
    EXPECT_EQ(rows->Value(0, "NOME").AsString(), "PREFEITURA MUNICIPAL DE SÃO JOÃO");
    EXPECT_EQ(rows->Value(0, "CNPJ").AsString(), "12345678000195");
    EXPECT_TRUE(rows->Value(0, "BAIRRO").IsNull());
    EXPECT_EQ(rows->Value(0, "UF_DESCRICAO").AsString(), " ");
    // Only the presence of the columns is checked, since FindField gives a negative index for a
    // missing one; their values may be null.
    for (const char* column : {"ENDERECO", "CIDADE", "ASSINATURA_HABITE2", "IMP_HAB_APOS_PAGAMENTO_TE",
                               "EXIBIR_CARIMBO_OP_NOTA", "MULTA_TETO", "HABITE_TEXTO1"})
        EXPECT_GE(rows->FindField(column), 0) << column;
}

TEST_F(ReportLaunch, ARefusedKeyRunsNothingAndAGrantedOnePrintsTheFrame) {
    auto calls = Register("frxDIRF", "Relatório Auxiliar da DIRF - Ano Calendário: [ano]");
    // The user holds a key, but of another report, so the refusal comes from the missing REL_DIRF
    // and not from having no keys.
    T::LoginAs("FISCAL1", {"REL_IMO_BAIR"});
    EXPECT_THROW(TFuncoesRelatorios::ImprimirDIRF(2025, true), Zuv::App::EPermissionDenied);
    EXPECT_TRUE(calls->Arguments.empty());
    EXPECT_TRUE(FShown.Reports.empty());
    // On a connection of its own, the refused launch leaves no statement behind; the granted one reads.
    auto connection = T::ConnectDatabase();
    // Each call builds a new launch on the same connection, so the refused and the granted run
    // differ only in the logged user, and the statements counted on that connection are theirs
    // alone.
    const auto launch = [&] {
        TReportLaunch("frxDIRF")
            .Permissao("REL_DIRF")
            .Variavel("ano", TValue(2025))
            .Conexao(connection)
            .Executar();
    };
    EXPECT_THROW(launch(), Zuv::App::EPermissionDenied);
    // Zero cached statements means that not even the parameters for the header were read before
    // the key was checked.
    EXPECT_EQ(connection->CachedStatementCount(), 0u);
    T::LoginAs("FISCAL1", {"REL_DIRF"});
    launch();
    EXPECT_GE(connection->CachedStatementCount(), 2u);
    ASSERT_EQ(FShown.Reports.size(), 1u);
    // Both records are emptied so that the checks below can count from zero again.
    FShown.Reports.clear();
    calls->Arguments.clear();

    T::Exec("update tc_cidade set uf = 'ba' where id_cidade = (select id_cidade from tb_logradouro where "
            "id_logradouro = 1)");
    // The apostrophes and the accent in the user's name must reach the footer unchanged, so the
    // name cannot be pasted into a quoted expression as it is.
    T::LoginAs("O'Brien d'Ávila", {"REL_DIRF"});
    TFuncoesRelatorios::ImprimirDIRF(2025, true);
    ASSERT_EQ(calls->Arguments.size(), 1u);
    // The Boolean choice reaches the data step as a number, true as 1 here and false as 0 in the
    // launch by taker below.
    EXPECT_EQ(calls->Arguments[0], (TReportArguments{{"ano", TValue(2025)}, {"somente_com_ir", TValue(1)}}));
    ASSERT_EQ(FShown.Reports.size(), 1u);
    // This is a reference into the vector of shown reports. The next launch adds to that vector
    // and may move its elements, so shown must not be used after it.
    const TPreparedReportPtr& shown = FShown.Reports[0];
    EXPECT_EQ(TextOf(shown, "mEstado"), "ESTADO DA BAHIA");
    EXPECT_EQ(TextOf(shown, "mMunicipio"), "PREFEITURA MUNICIPAL DE SÃO JOÃO");
    EXPECT_EQ(TextOf(shown, "mCNPJ"), "CNPJ: 12.345.678/0001-95");
    EXPECT_EQ(TextOf(shown, "mUsuario"), "Usuário: O'Brien d'Ávila");
    EXPECT_EQ(TextOf(shown, "mTitulo"), "Relatório Auxiliar da DIRF - Ano Calendário: 2025");
    EXPECT_EQ(TextOf(shown, "mPagina"), "Página: 1 de 1");
    EXPECT_EQ(TextOf(shown, "mProduto"), "ZUV12D - Fenadral");
    EXPECT_EQ(shown->FindItems("mSite").front()->Payload, TConfiguracaoRelatorios::SiteFabricante());
    // rfind with position 0 tests that the text starts with the prefix. The date and time change
    // with every run, so only the fixed words around them are checked.
    EXPECT_EQ(TextOf(shown, "mImpressoEm").rfind("Impresso em: ", 0), 0u);
    EXPECT_NE(TextOf(shown, "mImpressoEm").find(" às "), std::string::npos);

    T::Exec("update tc_cidade set uf = 'XX' where id_cidade = (select id_cidade from tb_logradouro where "
            "id_logradouro = 1)");
    auto porTomador = Register("frxDIRFPorTomador", "Relatório Auxiliar da DIRF - Ano Calendário: [ano]");
    TFuncoesRelatorios::ImprimirDIRFPorTomador(2024, 7, false);
    ASSERT_EQ(FShown.Reports.size(), 2u);
    EXPECT_EQ(
        porTomador->Arguments[0],
        (TReportArguments{{"ano", TValue(2024)}, {"somente_com_ir", TValue(0)}, {"id_tomador", TValue(7)}}));
    // A code outside the table leaves a single blank after "ESTADO ".
    EXPECT_EQ(TextOf(FShown.Reports[1], "mEstado"), "ESTADO  ");
}

TEST_F(ReportLaunch, WithoutStoredLogosTheHeaderPrintsNoPicturesAndStoredOnesGoWhereTheLauncherSays) {
    auto bairros = Register("frxBairro", "RELATÓRIO DE BAIRROS");
    auto cadastro = Register("frxCadastroEconomico", "FICHA CADASTRAL");
    T::LoginAs("FISCAL2", {"REL_IMO_BAIR"});
    TFuncoesRelatorios::ImprimirBairros();
    ASSERT_EQ(FShown.Reports.size(), 1u);
    for (const char* logo : {"logomarca1", "logomarca2"}) {
        // The picture objects stay in the header even without a logo; it is their Picture that is
        // empty. A launch without logos therefore does not remove them from the layout.
        ASSERT_EQ(FShown.Reports[0]->FindItems(logo).size(), 1u) << logo;
        EXPECT_FALSE(FShown.Reports[0]->FindItems(logo).front()->Picture) << logo;
    }
    // The district list of the parameters' city, read with the city bound.
    ASSERT_EQ(bairros->Arguments.size(), 1u);
    EXPECT_EQ(bairros->Arguments[0].size(), 1u);
    EXPECT_FALSE(FShown.Reports[0]->FindItems("mDescricao").empty());

    auto connection = T::ConnectDatabase();
    auto query = connection->CreateQuery();
    query->SetSQLText("update tb_parametros set logomarca1 = :logo1, logomarca2 = :logo2");
    // These are the opening bytes of a JPEG file with no image after them: the signature is
    // recognisable but there is nothing to decode. The second logo is three bytes with no image
    // signature.
    const Platform::Rtl::TBytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'};
    query->Params().ParamByName("logo1").SetValue(TValue(Platform::Rtl::TBytes(jpeg)));
    query->Params().ParamByName("logo2").SetValue(TValue(Platform::Rtl::TBytes{1, 2, 3}));
    query->ExecSQL();
    TFuncoesRelatorios::ImprimirCadastroEconomico(42);
    ASSERT_EQ(FShown.Reports.size(), 2u);
    EXPECT_EQ(cadastro->Arguments.back(), (TReportArguments{{"contribuinte_id", TValue(42)}}));
    // Only the first logo for this launcher; a stored blob that is no decodable image prints nothing either.
    EXPECT_FALSE(FShown.Reports[1]->FindItems("logomarca2").front()->Picture);
    EXPECT_FALSE(FShown.Reports[1]->FindItems("logomarca1").front()->Picture);
    // Both stored blobs are undecodable, yet one warning is expected, which fits a launcher that
    // uses the first logo and leaves the second unread. The failed picture is reported as a
    // warning and the report still prints.
    EXPECT_EQ(FShown.Reports[1]->Warnings.size(), 1u);
}

TEST_F(ReportLaunch, EachLaunchBuildsItsOwnStatementAndPeriod) {
    auto calls = Register("frxAlvarasEmitidos",
                          "Relatório de Alvarás Emitidos: [data1|dd/mm/yyyy] - [data2|dd/mm/yyyy]");
    // The user has no keys at all, so this launch must not ask for one.
    T::LoginAs("FISCAL3", {});
    TFuncoesRelatorios::ImprimirAlvarasEmitidos(EncodeDate(2026, 1, 1), EncodeDate(2026, 1, 31));
    TFuncoesRelatorios::ImprimirAlvarasEmitidos(EncodeDate(2026, 2, 1), EncodeDate(2026, 2, 28));
    ASSERT_EQ(FShown.Reports.size(), 2u);
    // The first report is read after the second was launched and must still show January:
    // 01/01/2026 to 31/01/2026. A period or statement shared between launches would show February
    // in both.
    EXPECT_EQ(TextOf(FShown.Reports[0], "mTitulo"), "Relatório de Alvarás Emitidos: 01/01/2026 - 31/01/2026");
    EXPECT_EQ(TextOf(FShown.Reports[1], "mTitulo"), "Relatório de Alvarás Emitidos: 01/02/2026 - 28/02/2026");
    EXPECT_EQ(TextOf(FShown.Reports[1], "mNotaValores"), "* Valores expressos em reais");
    ASSERT_EQ(calls->Arguments.size(), 2u);
    // Index 0 is data1, the first name in the recorder's list, so this is the start date of the
    // second launch.
    EXPECT_EQ(calls->Arguments[1][0].second, TValue(EncodeDate(2026, 2, 1)));
    // No city given: the data step bound its own value and found nothing, and the body is empty.
    EXPECT_TRUE(FShown.Reports[1]->FindItems("mDescricao").empty());
}

TEST_F(ReportLaunch, StatusAndOperatorChoicesAreCheckedBeforeAnyData) {
    auto status = Register("frxDAMsEmitidoContribuinte", "DAMs do contribuinte");
    auto notas = Register("frxNotasEmitidas", "Relatório de Notas Emitidas: [observacao]");
    T::LoginAs("FISCAL4", {});
    const auto d1 = EncodeDate(2026, 1, 1), d2 = EncodeDate(2026, 1, 31);
    // An unknown status ends the launch without a report or an exception, unlike the unknown
    // operator below, which raises.
    TFuncoesRelatorios::ImprimirDAMsStatusContribuinte(d1, d2, "15", "X");
    EXPECT_TRUE(FShown.Reports.empty());
    // An empty taxpayer is told to the user and reads nothing.
    auto form = std::make_shared<Vantrel::Core::THeadlessDialogForm>();
    // The headless form records messages instead of opening a window that would wait for an
    // answer. It is taken away right after the call, so later messages do not go to it.
    Vantrel::Core::TDialogUtils::SetDialogForm(form);
    TFuncoesRelatorios::ImprimirDAMsStatusContribuinte(d1, d2, "", "L");
    Vantrel::Core::TDialogUtils::SetDialogForm(nullptr);
    ASSERT_EQ(form->Shown().size(), 1u);
    EXPECT_EQ(form->Shown()[0].Message, "Informe o contribuinte!");
    TFuncoesRelatorios::ImprimirDAMsStatusContribuinte(d1, d2, "15", "L");
    // The count covers all three calls made so far: status X and the empty taxpayer never reached
    // the data step, and only the valid one did.
    ASSERT_EQ(status->Arguments.size(), 1u);
    EXPECT_EQ(status->Arguments[0].back(), (std::pair<std::string, TValue>{"contribuinte", TValue("15")}));

    // The operator must be one the launcher accepts; any other text raises before the data step
    // runs, so the recorder stays empty.
    EXPECT_THROW(TFuncoesRelatorios::ImprimirNotasEmitidasValor(d1, d2, "; drop table tb_dam",
                                                                Platform::Rtl::TDecimal(1)),
                 Platform::Report::EReportError);
    EXPECT_TRUE(notas->Arguments.empty());
    TFuncoesRelatorios::ImprimirNotasEmitidasValor(d1, d2, ">=", Platform::Rtl::TDecimal::Parse("1234.5"));
    ASSERT_EQ(FShown.Reports.size(), 2u);
    // The launcher fills [observacao] with the condition, printing 1234.5 as 1.234,50. The blank
    // at the end belongs to the expected text.
    EXPECT_EQ(TextOf(FShown.Reports[1], "mTitulo"),
              "Relatório de Notas Emitidas: *Valor da Nota >= 1.234,50 ");
    EXPECT_EQ(notas->Arguments[0][2], (std::pair<std::string, TValue>{"operador", TValue(">=")}));
}

TEST_F(ReportLaunch, AnUnregisteredReportRaisesAfterThePermissionAndAPdfOutputWritesTheFile) {
    T::LoginAs("FISCAL5", {"REL_IMO_FAT"});
    // The key is granted and the template is missing, so the error can only come from looking up
    // the report after the permission has passed.
    TReportCatalog::Unregister("frxImovelPorFator");
    // A try block is used because the message has to name the missing report, which EXPECT_THROW
    // cannot check. ADD_FAILURE covers the case in which nothing is thrown.
    try {
        TFuncoesRelatorios::ImprimirImovelFator();
        ADD_FAILURE();
    } catch (const Platform::Report::EReportError& e) {
        EXPECT_NE(std::string(e.what()).find("frxImovelPorFator"), std::string::npos) << e.what();
    }
    EXPECT_THROW(TFuncoesRelatorios::ImprimirLogradouros(), Zuv::App::EPermissionDenied);

    Register("frxCadastroEconomico", "FICHA CADASTRAL");
    Platform::Db::Testing::TTempFolder folder("zuv-reports-pdf");
    const std::string pdf = (folder.Path() / "ficha.pdf").string();
    // No Permissao is given, so this launch runs under a user whose only key belongs to another
    // report. Saida sends the result to the file, and nothing may appear among the shown reports.
    TReportLaunch("frxCadastroEconomico")
        .Logomarcas(1)
        .Saida(Zuv::Model::TDocumentOutput::PdfFile(pdf))
        .Executar();
    EXPECT_TRUE(FShown.Reports.empty());
    // file_size throws when the file does not exist, and the lower bound of 1000 bytes rules out
    // one that was created but left almost empty.
    EXPECT_GT(std::filesystem::file_size(pdf), 1000u);
}
