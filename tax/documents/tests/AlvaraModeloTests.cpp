// The permit form's rules without widgets: the dates of a new permit and the checks before saving, the
// opening hours in their stored shape, and the activities with their one principal.
#include <gtest/gtest.h>
#include "Entidades.Zuv.h"
#include "Platform.Rtl.Format.h"
#include "Vantrel.Exceptions.h"
#include "Zuv.Documents.Alvara.Modelo.h"

namespace {

using Platform::Rtl::EncodeDate;
using Platform::Rtl::FormatDateTime;
using namespace Zuv::Documents;

// Formats a date as dd/mm/yyyy, or as "-" when there is none, so an unset date shows up in the
// failed comparison instead of an empty optional being read.
std::string Dia(const std::optional<Platform::Rtl::TDateTime>& AData) {
    return AData ? FormatDateTime("dd/mm/yyyy", *AData) : std::string("-");
}

// Builds the model under a policy whose fee parameter is "N". No date is set here, so each test
// calls Novo or fills in the dates it checks.
TCadAlvaraModelo NovoModelo() {
    Zuv::Model::TParametro p;
    p.SetAlvaraCobrarTaxa("N");
    return TCadAlvaraModelo(Zuv::Documents::PoliticaAlvara(p), {});
}

TEST(AlvaraModelo, ANewPermitTakesTheServerDateAndItsYearAsValidity) {
    auto m = NovoModelo();
    m.Inserindo = true;
    // The server's date, 15/03/2024, becomes both issue and due date, while the validity takes
    // only its year and runs from 01/01 to 31/12/2024.
    m.Novo(Platform::Rtl::EncodeDateTime(2024, 3, 15, 18, 0, 0, 0));
    EXPECT_EQ(Dia(m.DataEmissao) + " " + Dia(m.DataVencimento), "15/03/2024 15/03/2024");
    EXPECT_EQ(Dia(m.DataInicio) + " " + Dia(m.DataFim), "01/01/2024 31/12/2024");
    // A later issue date moves neither the validity nor the due date, until the due date is entered.
    m.DataEmissao = EncodeDate(2025, 2, 1);
    m.SairEmissao();
    EXPECT_EQ(Dia(m.DataInicio) + " " + Dia(m.DataFim) + " " + Dia(m.DataVencimento),
              "01/01/2024 31/12/2024 15/03/2024");
    // Leaving the issue field kept the due date at 15/03/2024; only entering the due field brings
    // it to the new issue date, 01/02/2025.
    m.EntrarVencimento();
    EXPECT_EQ(Dia(m.DataVencimento), "01/02/2025");
}

// Each row holds the dates, the two editor flags and the field that must get the focus. Rows one
// and two leave both editors open and still expect a date field, so those date checks come before
// the editors. Row five has both editors open too, and the rate is reported before the activity.
TEST(AlvaraModelo, ChecksBeforeSavingComeInOrder) {
    struct Case {
        Platform::Rtl::TDateTime Emissao, Vencimento, Inicio, Fim;
        // True means that the editor of the tax or of the activity is still open, which is enough
        // to refuse the save even when the dates are valid.
        bool Imposto, Cnae;
        const char* Foco; // "" passes
    };
    const auto d = [](int a, int m, int dd) { return EncodeDate(a, m, dd); };
    for (const auto& c : std::vector<Case>{
             {d(2024, 3, 15), d(2024, 3, 14), d(2024, 1, 1), d(2024, 12, 31), true, true,
              "ed_data_vencimento"},
             {d(2024, 3, 15), d(2024, 3, 15), d(2024, 2, 1), d(2024, 1, 31), true, true, "ed_data_inicio"},
             {d(2008, 1, 1), d(2008, 1, 1), d(2008, 1, 1), d(2008, 1, 1), false, false, "ed_data_emissao"},
             {d(2008, 1, 2), d(2008, 1, 2), d(2008, 1, 2), d(2008, 1, 2), false, false, ""},
             {d(2024, 3, 15), d(2024, 3, 15), d(2024, 1, 1), d(2024, 1, 1), true, true, "ed_aliquota"},
             {d(2024, 3, 15), d(2024, 3, 15), d(2024, 1, 1), d(2024, 1, 1), false, true, "ed_cnae"},
         }) {
        auto m = NovoModelo();
        m.DataEmissao = c.Emissao;
        m.DataVencimento = c.Vencimento;
        m.DataInicio = c.Inicio;
        m.DataFim = c.Fim;
        m.EditorImpostoAberto = c.Imposto;
        m.EditorCnaeAberto = c.Cnae;
        // An empty result means the permit may be saved. It is mapped to "" so that passing and
        // refused rows share one comparison. Equal dates pass: 02/01/2008 in all four fields gives
        // "".
        const auto recusa = m.ValidarAntesDeSalvar();
        EXPECT_EQ(recusa ? recusa->Foco : std::string(), c.Foco) << Dia(c.Emissao);
    }
    auto m = NovoModelo();
    // The limit is exclusive: 01/01/2008 itself is refused. The next line can read the result
    // directly because the third row above is refused for the same dates.
    m.DataEmissao = m.DataVencimento = m.DataInicio = m.DataFim = EncodeDate(2008, 1, 1);
    EXPECT_EQ(m.ValidarAntesDeSalvar()->Mensagem, "A data de emissão tem que ser maior que 01/01/2008!");
    for (const char* status : {"E", "C"})
        EXPECT_THROW(VerificarStatusDocumento(status, "Esse alvará"), Vantrel::Core::EBusinessException)
            << status;
    EXPECT_NO_THROW(VerificarStatusDocumento("L", "Esse alvará"));
    // The loop above already proves that "E" throws; this block pins the text, which starts with
    // the subject the caller passes in.
    try {
        VerificarStatusDocumento("E", "Esse alvará");
    } catch (const Vantrel::Core::EBusinessException& e) {
        EXPECT_STREQ(e.what(), "Esse alvará já foi emitido por outro usuário!");
    }
}

// The stored text has six fields of four characters and seven bars: 6 x 4 + 7 = 31. An empty time
// is written as four blanks, so each field keeps its position.
TEST(AlvaraModelo, OpeningHoursKeepTheirThirtyOneCharacters) {
    const THorarioDia manha = {"0800", "1200", "", "", "", ""};
    const std::string texto = HorarioParaTexto(manha);
    EXPECT_EQ(texto, "|0800|1200|    |    |    |    |");
    EXPECT_EQ(texto.size(), 31u);
    EXPECT_EQ(HorarioParaTexto({}), "|    |    |    |    |    |    |");
    EXPECT_EQ(HorarioDeTexto(texto), manha);
    EXPECT_EQ(HorarioDeTexto("|    |    |    |    |    |    |"), THorarioDia{});
    // Rejected in turn: an empty text, one with too few fields, a colon among the digits, a wrong
    // first separator, a 32nd character at the end, and a blank inside a time.
    for (const char* ruim :
         {"", "|0800|1200|", "|08:0|1200|    |    |    |    |", "x0800|1200|    |    |    |    |",
          "|0800|1200|    |    |    |    |x", "|0800|12 0|    |    |    |    |"})
        EXPECT_FALSE(HorarioDeTexto(ruim)) << ruim;
}

TEST(AlvaraModelo, ActivitiesKeepOnePrincipalAndTheirEntries) {
    auto alvara = std::make_shared<Zuv::Model::TAlvara>();
    auto contribuinte = std::make_shared<Zuv::Model::TContribuinte>();
    for (auto [cnae, principal] :
         std::vector<std::pair<const char*, const char*>>{{"4711-3/02", "S"}, {"4712-1/00", "N"}}) {
        auto c = std::make_shared<Zuv::Model::TContribuinteCnae>();
        c->SetCnae(cnae);
        c->SetDenominacao(std::string("ATIVIDADE ") + cnae);
        c->SetPrincipal(std::string(principal));
        contribuinte->Cnaes().Add(c);
    }
    // The list works on the permit it is given: each change has to appear in the permit's own
    // activities as well as in the rows for the screen.
    TCnaesAlvara cnaes(alvara);
    cnaes.CopiarDoContribuinte(*contribuinte);
    // Prints the permit's activities with their S/N mark, then the rows with a star on the
    // principal, so one comparison shows whether both sides agree.
    const auto marcas = [&] {
        std::string s;
        for (const auto& c : alvara->Cnaes().Items())
            s += c->Cnae() + "=" + c->Principal() + " ";
        std::string r;
        for (const auto& l : cnaes.Linhas())
            r += l.cnae + (l.principal ? "*" : "") + " ";
        return s + "| " + r;
    };
    EXPECT_EQ(marcas(), "4711-3/02=S 4712-1/00=N | 4711-3/02* 4712-1/00 ");
    // Adding an activity as principal takes the mark from the previous one: 4711-3/02 goes from S
    // to N.
    cnaes.Adicionar("6201-5/01", "DESENVOLVIMENTO", true);
    EXPECT_EQ(marcas(), "4711-3/02=N 4712-1/00=N 6201-5/01=S | 4711-3/02 4712-1/00 6201-5/01* ");
    // A listed code updates its row.
    cnaes.Adicionar("4712-1/00", "OUTRA", false);
    EXPECT_EQ(cnaes.Linhas().size(), 3u);
    EXPECT_EQ(cnaes.Linhas()[1].denominacao, "OUTRA");
    cnaes.DefinirPrincipal("4712-1/00");
    EXPECT_EQ(marcas(), "4711-3/02=N 4712-1/00=S 6201-5/01=N | 4711-3/02 4712-1/00* 6201-5/01 ");
    // The index counts from zero, so 1 names the second row, 4712-1/00.
    EXPECT_EQ(cnaes.PerguntaRemover(1), "Deseja remover o seguinte CNAE: 4712-1/00?");
    // An empty result means the row was removed. It was the principal, and no other row takes over
    // the mark, so the permit is left without one until another is chosen.
    EXPECT_FALSE(cnaes.Remover(1));
    EXPECT_EQ(marcas(), "4711-3/02=N 6201-5/01=N | 4711-3/02 6201-5/01 ");
    // Two rows are left, so index 5 selects nothing and the answer is a message instead of a
    // removal.
    EXPECT_EQ(*cnaes.Remover(5), "Nenhum CNAE selecionado!");
}

} // namespace
