// The import of activity codes from the official workbook on the tests' database: the hierarchy's carry-over,
// a version loaded twice, an empty sheet, the same sheet as .xls and .xlsx, workbooks that cannot be read,
// and the all-or-nothing storing.
#include <gtest/gtest.h>
#include <filesystem>
#include "AccessTestSupport.h"
#include "Entidades.Zuv.h"
#include "Platform.Db.Testing.h"
#include "Platform.Orm.Mapping.h"
#include "Platform.Orm.SchemaUpdate.h"
#include "Platform.Rtl.Files.h"
#include "UFImportaCNAE.Presenter.h"
#include "UPlanilhaXls.h"
#include "XlsTestSupport.h"
#include "ZipTestSupport.h"

using namespace Zuv::App;

namespace {

// Imports activity codes through the presenter from small workbooks written on the spot, and
// checks both the rows it lists and those that reach the table. Loading fills the presenter's
// list, and importing stores that list, so a test can stop, or change a row, between the two. The
// table is shared by the tests and emptied before each one, so every count starts from zero.
class CnaeImportTest : public AppTest::TLoginFixture {
protected:
    void SetUp() override {
        TLoginFixture::SetUp();
        // A static local runs this once per process, on the first test, while SetUp itself runs
        // for each one.
        static const bool made = [] {
            Platform::Orm::TMappingSetup setup;
            setup.AddClass<Zuv::Model::TCnae>();
            Platform::Orm::TDatabaseManager(AppTest::ConnectDatabase(),
                                            std::make_shared<Platform::Orm::TMappingExplorer>(setup))
                .UpdateDatabase();
            // Creating the sequence fails when it already exists; that is ignored so the setup can
            // go on.
            try {
                AppTest::Execute("create sequence TI_CNAE_PK");
            } catch (const std::exception&) {
            }
            return true;
        }();
        (void)made;
        AppTest::Execute("delete from ti_cnae");
    }
    // Writes the rows under a four-row heading, as .xlsx or .xls, and returns the path. Data row 0
    // therefore stands on sheet row 5. The counter gives each call a new file name, so one test
    // can hold several workbooks.
    std::string Workbook(const std::vector<std::vector<std::string>>& AData, bool AXls = false) {
        std::vector<std::vector<std::string>> rows = {{"CNAE 2.3"}, {}, {"Seção", "Divisão"}, {}};
        rows.insert(rows.end(), AData.begin(), AData.end());
        const std::string path =
            FFolder.Path().string() + "/cnae" + std::to_string(++FCount) + (AXls ? ".xls" : ".xlsx");
        if (AXls)
            AppTest::WriteXls(path, rows);
        else
            AppTest::WriteWorkbook(path, rows);
        return path;
    }
    Platform::Db::Testing::TTempFolder FFolder{"zuv-cnae"};
    int FCount = 0;
};

// The columns are section, division, group, class, subclass and denomination. Each row states only
// its own level, and one row is empty, so eight rows yield seven records.
const std::vector<std::vector<std::string>> Hierarquia = {
    {"A", "", "", "", "", "AGRICULTURA, PECUÁRIA, PRODUÇÃO FLORESTAL, PESCA E AQÜICULTURA"},
    {"", "01", "", "", "", "AGRICULTURA, PECUÁRIA E SERVIÇOS RELACIONADOS"},
    {"", "", "01.1", "", "", "Produção de lavouras temporárias"},
    {"", "", "", "01.11-3", "", "Cultivo de cereais"},
    {},
    {"", "", "", "", "0111-3/01", "Cultivo de arroz"},
    {"", "", "", "", "0111-3/02", "Cultivo de milho"},
    {"", "", "", "01.12-1", "", "Cultivo de algodão herbáceo e de outras fibras de lavoura temporária"},
};

} // namespace

TEST_F(CnaeImportTest, LowerLevelsCarryTheHigherOnesOver) {
    TImportaCNAEPresenter presenter;
    presenter.Versao = "2.3";
    presenter.Carregar(Workbook(Hierarquia));
    ASSERT_EQ(presenter.cdsCnaes.size(), 7u) << "the empty row states nothing";
    EXPECT_EQ(presenter.cdsCnaes[0], (RCnaeLinha{"A", "", "", "", "", Hierarquia[0][5]}));
    // Comes from row 5 of the source, as the empty row 4 is skipped. The row itself states only
    // "0111-3/01"; the other four codes are carried from the rows above.
    EXPECT_EQ(presenter.cdsCnaes[4],
              (RCnaeLinha{"A", "01", "01.1", "01.11-3", "0111-3/01", "Cultivo de arroz"}));
    EXPECT_EQ(presenter.cdsCnaes[6], (RCnaeLinha{"A", "01", "01.1", "01.12-1", "", Hierarquia[7][5]}))
        << "a class row clears the subclass of the rows above";
    EXPECT_EQ(presenter.Status, "Registros carregados!");
}

TEST_F(CnaeImportTest, AVersionTwiceListsOnlyWhatDiffers) {
    auto form = Form();
    TImportaCNAEPresenter first;
    first.Versao = "2.3";
    const std::string path = Workbook(Hierarquia);
    ASSERT_TRUE(first.SelecionarArquivo([&] { return path; }));
    ASSERT_TRUE(first.Importar());
    // All seven records are stored as active, and the next count shows that no two share a code.
    EXPECT_EQ(TLoginFixture::Scalar("select count(*) from ti_cnae where versao = '2.3' and ativo = 'S'"), 7);
    EXPECT_EQ(TLoginFixture::Scalar("select count(distinct codigo) from ti_cnae"), 7);

    auto changed = Hierarquia;
    // One row more than the stored version; it falls under class 01.12-1, the last one stated.
    changed.push_back({"", "", "", "", "0112-1/01", "Cultivo de algodão herbáceo"});
    TImportaCNAEPresenter second;
    second.Versao = "2.3";
    const std::string again = Workbook(changed);
    // The answer must be queued before the call, because the question is asked while the file is
    // being selected.
    form->PushAnswer(true);
    ASSERT_TRUE(second.SelecionarArquivo([&] { return again; }));
    EXPECT_EQ(form->Shown()[1].Title, "Atenção") << "the question about the existing version";
    // Eight records in the workbook less the seven already stored leave one to import.
    ASSERT_EQ(second.cdsCnaes.size(), 1u);
    EXPECT_EQ(second.cdsCnaes[0].subclasse, "0112-1/01");
    // Answering no loads nothing.
    TImportaCNAEPresenter third;
    third.Versao = "2.3";
    form->PushAnswer(false);
    EXPECT_FALSE(third.SelecionarArquivo([&] { return again; }));
    EXPECT_TRUE(third.cdsCnaes.empty());
}

TEST_F(CnaeImportTest, EmptySheetAndMissingVersion) {
    TImportaCNAEPresenter presenter;
    // Without a version the selection is refused, so it does not matter that "x.xlsx" does not
    // exist.
    EXPECT_FALSE(presenter.SelecionarArquivo([] { return std::string("x.xlsx"); }));
    EXPECT_EQ(Form()->Shown().back().Message, "digite a versão de CNAEs a ser importada!");
    presenter.Versao = "2.3";
    // Only headings and empty rows: the headings must not be taken for records.
    presenter.Carregar(Workbook({{}, {}}));
    EXPECT_EQ(presenter.Status, "Nenhum registro carregado ou registros já existem na base de dados!");
    EXPECT_FALSE(presenter.Importar());
    EXPECT_EQ(Form()->Shown().back().Message, "Nenhum registro a importar!");
}

TEST_F(CnaeImportTest, WorkbooksThatCannotBeReadStoreNothing) {
    const std::string dir = FFolder.Path().string() + "/";
    Platform::Rtl::WriteFileBytes(dir + "texto.xlsx", "não é uma planilha");
    // A readable zip archive with a workbook that lists no sheets, so it must fail later, and with
    // another message, than the plain text file.
    AppTest::WriteZip(dir + "sem-aba.xlsx", {{"xl/workbook.xml", "<workbook><sheets/></workbook>"}});
    auto withError = Hierarquia;
    // Row index 3 comes after four heading rows, which makes sheet row 8, and column index 5 is F;
    // the message must therefore name F8.
    withError[3][5] = "=ERR:#DIV/0!";
    struct RCase {
        std::string Arquivo, Mensagem;
    };
    for (const auto& c :
         std::vector<RCase>{{dir + "texto.xlsx", "não é uma planilha do Excel (.xlsx) válida"},
                            {dir + "sem-aba.xlsx", "A pasta de trabalho não possui a primeira planilha."},
                            {Workbook(withError), "A célula F8 contém um erro de fórmula (#DIV/0!)."}}) {
        TImportaCNAEPresenter presenter;
        presenter.Versao = "2.3";
        try {
            presenter.Carregar(c.Arquivo);
            // Reached only when loading did not throw. An exception of another type is not caught
            // below and fails the test as well.
            ADD_FAILURE() << c.Arquivo;
        } catch (const EPlanilhaInvalida& e) {
            EXPECT_NE(std::string(e.what()).find(c.Mensagem), std::string::npos) << e.what();
        }
        // The bad cell stands in the fourth data row, so the three good rows before it must not
        // stay in the list either.
        EXPECT_TRUE(presenter.cdsCnaes.empty());
    }
    EXPECT_EQ(TLoginFixture::Scalar("select count(*) from ti_cnae"), 0);
}

TEST_F(CnaeImportTest, AnXlsAndAnXlsxOfTheSameSheetImportTheSameRows) {
    auto sheet = Hierarquia;
    // The spaces around the code must be gone after loading, and the accented text must come out
    // alike from both formats.
    sheet.push_back({"", "", "", "", "  0112-1/01 ", "Cultivo de algodão herbáceo, com acentuação: ç ã é ü"});
    const std::string xlsx = Workbook(sheet), xls = Workbook(sheet, true);
    // Compares the raw cells first, so a difference between the readers shows up before the
    // import's own rules are applied.
    EXPECT_EQ(TPlanilhaXls::PrimeiraPlanilha(xls), TPlanilhaXlsx::PrimeiraPlanilha(xlsx));

    TImportaCNAEPresenter deXlsx, deXls;
    deXlsx.Versao = deXls.Versao = "2.3";
    deXlsx.Carregar(xlsx);
    // The reader follows the file's first bytes, whatever its name says.
    const std::string renomeado = FFolder.Path().string() + "/cnae-sem-extensao";
    std::filesystem::copy_file(xls, renomeado);
    deXls.Carregar(renomeado);
    ASSERT_EQ(deXls.cdsCnaes.size(), 8u);
    EXPECT_EQ(deXls.cdsCnaes, deXlsx.cdsCnaes);
    EXPECT_EQ(deXls.cdsCnaes[7].subclasse, "0112-1/01");
    EXPECT_EQ(deXls.Status, "Registros carregados!");
    ASSERT_TRUE(deXls.Importar());
    EXPECT_EQ(TLoginFixture::Scalar("select count(*) from ti_cnae where versao = '2.3'"), 8);

    // Numbers read as the .xlsx writes them; an empty .xls sheet holds no rows.
    const std::string numeros = FFolder.Path().string() + "/numeros.xls";
    // Whole numbers must come back without decimals, "5" and not "5.0", and fractions with a
    // point. There is no heading, because the reader is called directly.
    AppTest::WriteXls(numeros, {{"5", "0.25", "-12", "1234.5", "texto"}}, true);
    EXPECT_EQ(TPlanilhaXls::PrimeiraPlanilha(numeros),
              (std::vector<std::vector<std::string>>{{"5", "0.25", "-12", "1234.5", "texto"}}));
    const std::string vazia = FFolder.Path().string() + "/vazia.xls";
    AppTest::WriteXls(vazia, {});
    EXPECT_TRUE(TPlanilhaXls::PrimeiraPlanilha(vazia).empty());
}

TEST_F(CnaeImportTest, BrokenXlsWorkbooksEndInAMessageAndStoreNothing) {
    const std::string dir = FFolder.Path().string() + "/";
    Platform::Rtl::WriteFileBytes(dir + "texto.xls", "não é uma planilha");
    // A good workbook, written first as the source for the two damaged ones.
    AppTest::WriteXls(dir + "inteira.xls", Hierarquia);
    const std::string inteira = Platform::Rtl::ReadFileBytes(dir + "inteira.xls");
    // Cut inside the workbook stream, and with the sheet's records overwritten.
    Platform::Rtl::WriteFileBytes(dir + "cortada.xls", inteira.substr(0, 1500));
    std::string estragada = inteira;
    // Everything from byte 2824 on becomes FF. The beginning stays intact, so the file is still
    // taken for an .xls and fails only while it is being read.
    for (std::size_t i = 1024 + 1800; i < estragada.size(); ++i)
        estragada[i] = '\xFF';
    Platform::Rtl::WriteFileBytes(dir + "estragada.xls", estragada);
    // The last name was never written, so it stands for a missing file.
    for (const std::string& arquivo :
         {dir + "texto.xls", dir + "cortada.xls", dir + "estragada.xls", dir + "nada.xls"}) {
        TImportaCNAEPresenter presenter;
        presenter.Versao = "2.3";
        try {
            presenter.Carregar(arquivo);
            ADD_FAILURE() << arquivo;
        } catch (const EPlanilhaInvalida& e) {
            const std::string mensagem = e.what();
            // The four files fail at different points, so any of these messages will do; what
            // matters is that the failure comes as EPlanilhaInvalida with a readable text.
            EXPECT_TRUE(mensagem.find("não é uma planilha do Excel (.xls) válida") != std::string::npos ||
                        mensagem.find("não foi encontrado") != std::string::npos ||
                        mensagem.find("Não foi possível ler") != std::string::npos ||
                        mensagem.find("não possui a primeira planilha") != std::string::npos)
                << mensagem;
        }
        EXPECT_TRUE(presenter.cdsCnaes.empty()) << arquivo;
        // Nothing was loaded, so importing must report false and not store an empty version.
        EXPECT_FALSE(presenter.Importar());
    }
    EXPECT_EQ(TLoginFixture::Scalar("select count(*) from ti_cnae"), 0);
}

TEST_F(CnaeImportTest, ARowThatFailsRollsTheWholeVersionBack) {
    TImportaCNAEPresenter presenter;
    presenter.Versao = "2.4";
    presenter.Carregar(Workbook(Hierarquia));
    ASSERT_EQ(presenter.cdsCnaes.size(), 7u);
    // The denomination column holds 200 characters.
    presenter.cdsCnaes[5].denominacao = std::string(300, 'X');
    EXPECT_ANY_THROW(presenter.Importar());
    EXPECT_EQ(TLoginFixture::Scalar("select count(*) from ti_cnae"), 0);
}
