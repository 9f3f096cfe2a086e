// The DIRF export's rules on a database of the current schema, without a display: the checks in their order,
// the settings stored before the permission, the taker's issued invoices of the year before as the file of
// the chosen year, and the save dialog's answers.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "DirfSeed.h"
#include "Platform.Rtl.Files.h"
#include "UDirf.h"
#include "UExcecoes.h"
#include "UFDirfAnual.Presenter.h"

using namespace Zuv::Ui::Dirf;
using namespace DirfTest;
using Vantrel::Core::TDialogIcon;

namespace {

// Runs the presenter against a seeded database, with a view that records calls in place of the
// window. The fixture supplies the rest of the environment: a fixed user, a fixed clock, a
// temporary folder of its own and a permission check that can be told to refuse. A test adds
// invoices, calls Exportar with a valid entry or an altered one, and then compares the recorded
// calls, the message boxes, the stored settings and the written file.
class TViewDeTeste : public IDirfAnualView {
public:
    std::vector<TCampoDirf> Focos;
    std::vector<bool> Habilitados;
    int ProgressoMaximo = 0, ProgressoPosicao = 0;
    std::vector<std::pair<std::string, std::string>> Dialogos; // folder, proposed name
    // Plays the user at the save dialog. When unset, the proposed file is accepted; a result of
    // nullopt stands for cancel.
    std::function<std::optional<std::string>(const std::string&, const std::string&)> Resposta;

    void Foco(TCampoDirf ACampo) override { Focos.push_back(ACampo); }
    void Habilitar(bool AHabilitado) override { Habilitados.push_back(AHabilitado); }
    void Progresso(bool AVisivel, int AMaximo, int APosicao) override {
        // Hiding calls are skipped, so the last visible numbers can still be checked after the
        // export.
        if (AVisivel) {
            ProgressoMaximo = AMaximo;
            ProgressoPosicao = APosicao;
        }
    }
    std::optional<std::string> EscolherArquivo(const std::string& APasta, const std::string& ANome) override {
        Dialogos.emplace_back(APasta, ANome);
        // Folder and name are simply joined, so the folder has to end in a slash, as PastaSaida
        // does. The explicit optional gives both branches the same type.
        return Resposta ? Resposta(APasta, ANome) : std::optional<std::string>(APasta + ANome);
    }
};

// Binary mode keeps the CR LF line ends for a byte-for-byte comparison. A file that cannot be
// opened reads as an empty string.
std::string Ler(const std::string& ACaminho) {
    std::ifstream arquivo(ACaminho, std::ios::binary);
    std::stringstream texto;
    texto << arquivo.rdbuf();
    return texto.str();
}

// GoogleTest builds a new fixture for each test, so the inherited database, the invoices and the
// recorded calls never carry over from one test to the next.
class TDirfAnual : public ::testing::Test, public TDirfDatabase {
protected:
    void SetUp() override {
        // Process id and test name keep simultaneous runs apart. The folder is deleted but not
        // created here, which lets a test prove that the export did not get as far as making it.
        Pasta = std::filesystem::temp_directory_path() /
                ("zuv-dirf-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(Pasta);
    }
    void TearDown() override { std::filesystem::remove_all(Pasta); }

    RDirfAmbiente Ambiente() {
        RDirfAmbiente a;
        a.Usuario = "MARIA";
        // A further connection to the same database, so a second presenter can read what an
        // earlier one stored.
        a.Conexao = Db.Connect();
        a.VerificarPermissao = [this](const std::string& AId) {
            // Recorded before the possible throw, so a refused request shows up in the list too.
            Permissoes.push_back(AId);
            if (Recusar)
                throw Zuv::App::EPermissionDenied(AId, "Exportar para Arquivo da DIRF");
        };
        a.DataHoraServidor = [] { return Platform::Rtl::EncodeDateTime(2025, 2, 27, 14, 30, 15, 0); };
        a.PastaSaida = (Pasta / "dirf").string() + "/";
        return a;
    }
    // An entry that passes the checks; each test changes only what it is about. The CPF's check
    // digits are right: the first weighted sum is 210, remainder 1 by 11, giving 0; the second is
    // 255, remainder 2, giving 9.
    static RDirfEntrada Entrada() {
        RDirfEntrada e;
        e.AnoReferencia = "2025";
        e.Tomador = std::to_string(TomadorPublico);
        e.TomadorNome = "MUNICIPIO DE EXEMPLO";
        e.TomadorCnpj = "11.222.333/0001-81";
        e.ResponsavelCpf = "123.456.789-09";
        e.ResponsavelNome = "MARIA SOUZA";
        e.ResponsavelDdd = "11";
        e.ResponsavelTelefone = "912345678";
        e.SomenteComImpostoRetido = false;
        return e;
    }
    // The worked example's invoices, and others that must not count.
    void NotasDoExemplo() {
        // Issued invoices of 2024 for the public taker are the ones that count. January adds up to
        // 1500.00 with 165.00 of INSS and no tax withheld, while February has 37.50 withheld.
        Nota(Pessoa, TomadorPublico, "2024-01-10", "E", "1000.00", "110.00", "0");
        Nota(Pessoa, TomadorPublico, "2024-01-25", "E", "500.00", "55.00", "0");
        Nota(Pessoa, TomadorPublico, "2024-02-05", "E", "2500.00", "275.00", "37.50");
        Nota(Pessoa, TomadorPublico, "2024-02-20", "C", "999.00", "0", "99.00"); // cancelled
        Nota(Pessoa, TomadorPublico, "2024-03-20", "L", "999.00", "0", "99.00"); // not issued
        Nota(Pessoa, TomadorPublico, "2025-01-10", "E", "700.00", "0", "10.00"); // the reference year itself
        // The last day before the wanted year, which tests the lower end of the period.
        Nota(Pessoa, TomadorPublico, "2023-12-31", "E", "700.00", "0", "10.00");
        Nota(Empresa, TomadorPublico, "2024-03-15", "E", "9000.00", "0", "135.00");
        Nota(Empresa, TomadorPrivado, "2024-03-15", "E", "5000.00", "0", "75.00"); // not a public body
    }
    // Joins the boxes in the order shown, one "title: message" per line, so an empty result means
    // that no box appeared.
    std::string Mensagens() {
        std::string texto;
        for (const auto& m : Dialogos->Shown())
            texto += m.Title + ": " + m.Message + "\n";
        return texto;
    }
    int LinhasConf() {
        return Zuv::Migrations::Testing::Scalar(*Db.Connection(), "SELECT COUNT(*) FROM TI_USUARIO_CONF")
            .AsInteger();
    }

    std::filesystem::path Pasta;
    TViewDeTeste View;
    std::vector<std::string> Permissoes;
    bool Recusar = false;
};

} // namespace

// Several cases blank two fields at once: with both taker and CPF missing, only the taker's
// message may appear, which proves the order of the checks and that the first failure ends the
// export.
TEST_F(TDirfAnual, ChecksComeInOrderWithTheirMessageAndFocusAndStoreNothing) {
    struct Case {
        std::function<void(RDirfEntrada&)> mudar;
        const char* mensagem;
        TCampoDirf foco;
    };
    using C = TCampoDirf;
    // Three CPFs are refused as invalid: the empty mask, one with a wrong last digit (08 instead
    // of 09) and 111.111.111-11, whose check digits do work out but whose digits are all the same.
    for (const Case& c : std::vector<Case>{{[](RDirfEntrada& e) {
                                                e.Tomador = "";
                                                e.ResponsavelCpf = "";
                                            },
                                            "Atenção: Escolha o declarante!\n", C::Tomador},
                                           {[](RDirfEntrada& e) {
                                                e.ResponsavelCpf = "";
                                                e.ResponsavelNome = "";
                                            },
                                            "Atenção: Preencha o CPF!\n", C::ResponsavelCpf},
                                           {[](RDirfEntrada& e) { e.ResponsavelCpf = "___.___.___-__"; },
                                            "Erro: CPF inválido!\n", C::ResponsavelCpf},
                                           {[](RDirfEntrada& e) { e.ResponsavelCpf = "123.456.789-08"; },
                                            "Erro: CPF inválido!\n", C::ResponsavelCpf},
                                           {[](RDirfEntrada& e) { e.ResponsavelCpf = "111.111.111-11"; },
                                            "Erro: CPF inválido!\n", C::ResponsavelCpf},
                                           {[](RDirfEntrada& e) {
                                                e.ResponsavelNome = "";
                                                e.ResponsavelDdd = "";
                                            },
                                            "Atenção: Preencha o nome!\n", C::ResponsavelNome},
                                           {[](RDirfEntrada& e) {
                                                e.ResponsavelDdd = "";
                                                e.ResponsavelTelefone = "";
                                            },
                                            "Atenção: Preencha o DDD!\n", C::ResponsavelDdd},
                                           {[](RDirfEntrada& e) { e.ResponsavelTelefone = ""; },
                                            "Atenção: Preencha o telefone!\n", C::ResponsavelTelefone}}) {
        SCOPED_TRACE(c.mensagem);
        // Shown() accumulates, so each case installs a new form to see its own message alone.
        Dialogos = std::make_shared<Vantrel::Core::THeadlessDialogForm>();
        Vantrel::Core::TDialogUtils::SetDialogForm(Dialogos);
        View.Focos.clear();
        TDirfAnualPresenter p(View, Ambiente());
        p.Criar();
        auto e = Entrada();
        c.mudar(e);
        EXPECT_FALSE(p.Exportar(e));
        EXPECT_EQ(Mensagens(), c.mensagem);
        EXPECT_EQ(View.Focos, std::vector<TCampoDirf>{c.foco});
    }
    // A failed check comes before everything with an effect: no settings row, no permission
    // request, no save dialog and no output folder.
    EXPECT_EQ(LinhasConf(), 0);
    EXPECT_TRUE(Permissoes.empty());
    EXPECT_TRUE(View.Dialogos.empty());
    EXPECT_FALSE(std::filesystem::exists(Pasta));
}

// The full successful path: reference year 2025 reads the invoices of 2024, and the proposed file
// name combines the chosen year with the fixture's clock, 27 February 2025 at 14:30:15.
TEST_F(TDirfAnual, TheTakersIssuedInvoicesOfTheYearBeforeGiveTheFileOfTheChosenYear) {
    NotasDoExemplo();
    TDirfAnualPresenter p(View, Ambiente());
    p.Criar();
    ASSERT_TRUE(p.Exportar(Entrada()));
    EXPECT_EQ(Permissoes, std::vector<std::string>{"LAN_DIRF_EXP"});
    ASSERT_EQ(View.Dialogos.size(), 1u);
    EXPECT_EQ(View.Dialogos[0].first, (Pasta / "dirf").string() + "/");
    EXPECT_EQ(View.Dialogos[0].second, "dirf2025_20250227_143015.txt");
    const std::string caminho = View.Dialogos[0].first + View.Dialogos[0].second;
    // The worked example of the layout, byte for byte: January's two invoices summed, the company in its
    // block.
    EXPECT_EQ(Ler(caminho), Ler(std::string(ZUV_DIRF_TEST_DATA) + "/exemplo2025.txt"));
    EXPECT_EQ(Mensagens(), "Informação: Arquivo gerado com sucesso!\rCaminho: " + caminho + "\n");
    // Matches the three provider-months in the data: January and February for the person, March
    // for the company.
    EXPECT_EQ(View.ProgressoMaximo, 3);
    EXPECT_EQ(View.ProgressoPosicao, 3);
    EXPECT_EQ(View.Habilitados, (std::vector<bool>{false, true}));
    EXPECT_FALSE(p.Exportando());
}

TEST_F(TDirfAnual, WithheldTaxOnlyDropsTheMonthsWithoutWithholding) {
    NotasDoExemplo();
    // A company month with income but no withholding, which the filter must leave out.
    Nota(Empresa, TomadorPublico, "2024-05-15", "E", "300.00", "0", "0");
    TDirfAnualPresenter p(View, Ambiente());
    p.Criar();
    auto e = Entrada();
    e.SomenteComImpostoRetido = true;
    ASSERT_TRUE(p.Exportar(e));
    const std::string texto = Ler(View.Dialogos.at(0).first + View.Dialogos.at(0).second);
    // Amounts are written in cents, one position per month. January is empty because nothing was
    // withheld then, although the person was paid 1500.00; February gives 250000, 27500 and 3750.
    EXPECT_NE(texto.find("RTRT||250000||||||||||||\r\nRTPO||27500||||||||||||\r\nRTIRF||3750|"),
              std::string::npos)
        << texto;
    // The company's 9000.00 stands in the third position, March, and the 300.00 of May is absent
    // from the fifth.
    EXPECT_NE(texto.find("RTRT|||900000|||||||||||\r\n"), std::string::npos) << texto;
}

TEST_F(TDirfAnual, NoRowsGivesTheMessageAndNoDialog) {
    NotasDoExemplo();
    // The private taker does have an issued invoice in 2024 but is not a public body; 9999999
    // belongs to no taker. Both must end the same way.
    for (const std::string& tomador : {std::to_string(TomadorPrivado), std::string("9999999")}) {
        Dialogos = std::make_shared<Vantrel::Core::THeadlessDialogForm>();
        Vantrel::Core::TDialogUtils::SetDialogForm(Dialogos);
        TDirfAnualPresenter p(View, Ambiente());
        p.Criar();
        auto e = Entrada();
        e.Tomador = tomador;
        EXPECT_FALSE(p.Exportar(e));
        EXPECT_EQ(Mensagens(), "Informação: Não há lançamentos para o ano referência selecionado!\n")
            << tomador;
    }
    // A year without layout builds nothing.
    Dialogos = std::make_shared<Vantrel::Core::THeadlessDialogForm>();
    Vantrel::Core::TDialogUtils::SetDialogForm(Dialogos);
    // Reference year 2014 looks at 2013, so this row exists to be found. The empty message list
    // below therefore tells this exit apart from the one for no rows.
    Nota(Pessoa, TomadorPublico, "2013-06-10", "E", "100.00", "0", "1.00");
    TDirfAnualPresenter p(View, Ambiente());
    auto e = Entrada();
    e.AnoReferencia = "2014";
    EXPECT_FALSE(p.Exportar(e));
    EXPECT_EQ(Mensagens(), "");
    EXPECT_TRUE(View.Dialogos.empty());
}

TEST_F(TDirfAnual, RefusedPermissionEndsTheExportAfterTheSettingsWereStored) {
    NotasDoExemplo();
    Recusar = true;
    {
        TDirfAnualPresenter p(View, Ambiente());
        p.Criar();
        // Empty at the start, so the values read back at the end can only come from this export.
        EXPECT_EQ(p.UsuarioConf().Dirf.ResponsavelNome, "");
        EXPECT_THROW(p.Exportar(Entrada()), Zuv::App::EPermissionDenied);
        EXPECT_FALSE(p.Exportando());
        // The controls are enabled again even though the exception leaves Exportar.
        EXPECT_EQ(View.Habilitados, (std::vector<bool>{false, true}));
    }
    EXPECT_TRUE(View.Dialogos.empty());
    // A second presenter, created after the first is gone, has to get the values from the
    // database. The CPF comes back without its punctuation.
    TDirfAnualPresenter outra(View, Ambiente());
    outra.Criar();
    const auto& dirf = outra.UsuarioConf().Dirf;
    EXPECT_EQ(dirf.AnoReferencia, 2025);
    EXPECT_EQ(dirf.ResponsavelCPF, "12345678909");
    EXPECT_EQ(dirf.ResponsavelNome, "MARIA SOUZA");
    EXPECT_EQ(dirf.ResponsavelDDD, "11");
    EXPECT_EQ(dirf.ResponsavelTelefone, "912345678");
}

TEST_F(TDirfAnual, CancelWritesNothingAndAWriteErrorIsShown) {
    NotasDoExemplo();
    View.Resposta = [](const std::string&, const std::string&) { return std::nullopt; };
    TDirfAnualPresenter p(View, Ambiente());
    p.Criar();
    EXPECT_FALSE(p.Exportar(Entrada()));
    EXPECT_EQ(Mensagens(), "");
    // is_empty throws for a missing folder, so this also shows that the output folder is created
    // before the dialog is answered.
    EXPECT_TRUE(std::filesystem::is_empty(Pasta / "dirf"));

    View.Resposta = [](const std::string& APasta, const std::string&) {
        // The folder "falta" does not exist, so opening the file for writing fails.
        return APasta + "falta/arquivo.txt";
    };
    EXPECT_FALSE(p.Exportar(Entrada()));
    const auto mostradas = Dialogos->Shown();
    ASSERT_EQ(mostradas.size(), 1u);
    EXPECT_EQ(mostradas[0].Title, "Erro");
    // Only the start is compared, since the detail after it depends on the system; the next check
    // requires that some detail follows.
    EXPECT_EQ(mostradas[0].Message.rfind("Erro ao salvar arquivo!\r", 0), 0u) << mostradas[0].Message;
    EXPECT_GT(mostradas[0].Message.size(), std::string("Erro ao salvar arquivo!\r").size());
}

TEST_F(TDirfAnual, AnAmountTooLongIsRefusedBeforeAnyFileIsChosen) {
    // In cents this is 10000000000000, which has 14 digits, one more than the layout's 13
    // positions.
    Nota(Empresa, TomadorPublico, "2024-04-01", "E", "100000000000.00", "0", "1.00");
    TDirfAnualPresenter p(View, Ambiente());
    p.Criar();
    try {
        p.Exportar(Entrada());
        FAIL() << "exported";
    } catch (const Zuv::Dirf::EDirfException& e) {
        EXPECT_STREQ(e.what(), "Valor excede 13 posições no beneficiário 44555666000199, mês 4");
    }
    // The amount is refused before the dialog opens, and the running state is cleared although an
    // exception ended the export.
    EXPECT_TRUE(View.Dialogos.empty());
    EXPECT_FALSE(p.Exportando());
}

TEST_F(TDirfAnual, ASecondPressWhileRunningDoesNothing) {
    NotasDoExemplo();
    TDirfAnualPresenter p(View, Ambiente());
    p.Criar();
    // Starts as true, so the false expected below proves that the inner call really ran and was
    // refused.
    bool segunda = true;
    // The dialog is answered in the middle of an export, so calling Exportar from here acts as a
    // second press of the button.
    View.Resposta = [&](const std::string& APasta, const std::string& ANome) -> std::optional<std::string> {
        EXPECT_TRUE(p.Exportando());
        segunda = p.Exportar(Entrada());
        return APasta + ANome;
    };
    EXPECT_TRUE(p.Exportar(Entrada()));
    EXPECT_FALSE(segunda);
    EXPECT_EQ(View.Dialogos.size(), 1u);
    // One dialog and one permission request show that the inner call returned before reaching
    // either.
    EXPECT_EQ(Permissoes.size(), 1u);
}

TEST(DirfAnualNomes, FileNameAndYearList) {
    EXPECT_EQ(
        TDirfAnualPresenter::NomeArquivo("2025", Platform::Rtl::EncodeDateTime(2025, 2, 27, 14, 30, 15, 0)),
        "dirf2025_20250227_143015.txt");
    // Single-digit hours, minutes and seconds are padded with zeros: 9:05:07 becomes 090507, which
    // keeps the name at a fixed length.
    EXPECT_EQ(
        TDirfAnualPresenter::NomeArquivo("2016", Platform::Rtl::EncodeDateTime(2016, 12, 1, 9, 5, 7, 0)),
        "dirf2016_20161201_090507.txt");
    const auto anos = TDirfAnualPresenter::Anos();
    // Both ends count, so 2025 down to 2015 makes 11 years. The window relies on the newest being
    // first when it selects index 0.
    ASSERT_EQ(anos.size(), 11u);
    EXPECT_EQ(anos.front(), "2025");
    EXPECT_EQ(anos.back(), "2015");
}
