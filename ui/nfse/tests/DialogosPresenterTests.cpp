// The print options of an issue and the issued-invoices report filters, driven without a display on a
// version-58 database: presets, the payment order only for public-body takers (also through a real issue),
// the Enter order, the period swapped, the operator list and the refusals in order.
#include <gtest/gtest.h>
#include "UFNotaFiscalDialogos.Presenter.h"
#include "Vantrel.Exceptions.h"
#include "Zuv.Nfse.Testing.h"

using namespace Zuv::Ui::Nfse;
using namespace Zuv::Nfse::Testing;
using Platform::Rtl::EncodeDate;
using TCampo = TImprimirNotaFiscalPresenter::TCampo;

namespace {

// Adds one shortcut to the invoice database fixture: the dialogs under test depend on the taker
// and the receipt type, so the other invoice fields stay at the defaults of RNovaNota.
class DialogosNota : public TNotaFiscalDatabase {
protected:
    // Returns the id of the stored invoice, which the presenter receives as NotaId.
    int Nota(int ATomador, const char* ATipo = "L") {
        RNovaNota n;
        n.Tomador = ATomador;
        n.TipoRecibo = ATipo;
        return NovaNota(n);
    }
};

} // namespace

// Each case follows one set of presets from Mostrar, which fills the letters, through the Enter
// order to the booleans that Emitir hands back.
TEST_F(DialogosNota, PrintOptionsPresetThePaymentOrderOnlyForPublicBodies) {
    struct Case {
        int Tomador;
        bool Mostrar, OpParametro;
        std::string Nota, Op;
        bool OpHabilitado;
        TCampo AposNota;
    };
    // The payment order box follows OpParametro for a public body. For a private taker it is blank
    // and disabled even when the parameter is true (fourth and fifth rows), and Enter then goes
    // from the invoice box straight to Dam.
    for (const Case& c : std::vector<Case>{{TomadorPublico, true, true, "S", "S", true, TCampo::Op},
                                           {TomadorPublico, true, false, "S", "N", true, TCampo::Op},
                                           // a slip reissued without the document: both boxes "N"
                                           {TomadorPublico, false, false, "N", "N", true, TCampo::Op},
                                           {TomadorPrivado, false, true, "N", "", false, TCampo::Dam},
                                           {TomadorPrivado, true, true, "S", "", false, TCampo::Dam}}) {
        ROpcoesEmissaoNota presets;
        presets.NotaId = Nota(c.Tomador);
        presets.TipoRecibo = presets.ImprimirTipoRecibo = "L";
        presets.MostrarDocumento = c.Mostrar;
        // The invoice box is preset together with MostrarDocumento, so a row with Mostrar false
        // expects "N" in it.
        presets.ImprimirNota = c.Mostrar;
        presets.ImprimirOp = c.OpParametro;
        TImprimirNotaFiscalPresenter p(presets);
        EXPECT_EQ(p.Mostrar(), TCampo::Nota);
        EXPECT_EQ(p.Nota, c.Nota);
        EXPECT_EQ(p.Op, c.Op) << c.Tomador;
        EXPECT_EQ(p.OpHabilitado, c.OpHabilitado);
        // The Dam letter is "S" in all five rows although the presets built here never set it.
        EXPECT_EQ(p.Dam, "S");
        EXPECT_EQ(p.TipoRecibo, "L");
        EXPECT_EQ(p.Proximo(TCampo::Nota), c.AposNota);
        // The disabled payment order box still has a successor; a private taker skips it because
        // nothing leads into it.
        EXPECT_EQ(p.Proximo(TCampo::Op), TCampo::Dam);
        EXPECT_EQ(p.Proximo(TCampo::Dam), TCampo::Vias);
        EXPECT_EQ(p.Proximo(TCampo::Vias), TCampo::Emitir);
        // Emitir turns the letters back into booleans: "S" gives true, while "N" and the blank box
        // both give false.
        const auto r = p.Emitir();
        EXPECT_EQ(r.ImprimirNota, c.Nota == "S");
        EXPECT_EQ(r.ImprimirOp, c.Op == "S");
        EXPECT_TRUE(r.ImprimirDam);
        EXPECT_EQ(r.ImprimirTipoRecibo, "L");
    }
    // Boxes hold only their letters; an empty receipt type becomes "B".
    ROpcoesEmissaoNota vazio;
    vazio.NotaId = Nota(TomadorPublico);
    TImprimirNotaFiscalPresenter p(vazio);
    p.Mostrar();
    EXPECT_EQ(p.TipoRecibo, "B");
    // None of these is a plain allowed letter: "x" counts as not chosen, "n - Não" is read by its
    // first letter whatever its case, and "Q" is no receipt type, so the result is an empty text.
    p.Nota = "x";
    p.Op = "n - Não";
    p.TipoRecibo = "Q";
    const auto r = p.Emitir();
    EXPECT_FALSE(r.ImprimirNota);
    EXPECT_FALSE(r.ImprimirOp);
    EXPECT_EQ(r.ImprimirTipoRecibo, "");
    // Blanks around the letter are dropped and the letter is raised to a capital before it is
    // looked up in the allowed set.
    EXPECT_EQ(LetraPermitida(" s ", "SN"), "S");
}

TEST_F(DialogosNota, AnIssueThroughTheDialogPrintsInvoiceDamAndThePublicBodysPaymentOrder) {
    // The hook is static and shared by the whole test program, hence the reset to nullptr at the
    // end. It answers with the presenter's own choices, so what is printed comes from the presets
    // alone.
    Zuv::Nfse::TNotaFiscalService::SetDialogoImpressao(
        [](const ROpcoesEmissaoNota& APresets) -> std::optional<ROpcoesEmissaoNota> {
            TImprimirNotaFiscalPresenter p(APresets);
            p.Mostrar();
            return p.Emitir();
        });
    const int publica = Nota(TomadorPublico, "L"), privada = Nota(TomadorPrivado, "B");
    // Emptied so that the indexes used below count from the first issue of this test.
    Impressora().Notas.clear();
    for (int nota : {publica, privada}) {
        Dialogos().PushAnswer(true); // the integration is off: issue without transmitting
        Servico()->DialogoEmissao(nota, true);
        EXPECT_EQ(Status(nota), "E");
    }
    ASSERT_EQ(Impressora().Notas.size(), 2u);
    const auto& a = Impressora().Notas[0];
    EXPECT_TRUE(a.Nota && a.Dam);
    // Compared with true while the other boxes are used directly as conditions; the payment order
    // is printed for the public body and not for the private taker.
    EXPECT_EQ(a.Op, true);
    EXPECT_EQ(a.TipoRecibo, "L");
    const auto& b = Impressora().Notas[1];
    EXPECT_TRUE(b.Nota && b.Dam);
    EXPECT_FALSE(b.Op);
    EXPECT_EQ(b.TipoRecibo, "B");
    // A slip reissued from the slip list: the dialog proposes neither the invoice nor the payment order.
    Servico()->DialogoEmissao(publica, false);
    // The list of prints was not emptied, so the reissue is the third entry.
    ASSERT_EQ(Impressora().Notas.size(), 3u);
    const auto& c = Impressora().Notas[2];
    EXPECT_FALSE(c.Nota);
    EXPECT_FALSE(c.Op);
    EXPECT_TRUE(c.Dam);
    Zuv::Nfse::TNotaFiscalService::SetDialogoImpressao(nullptr);
}

TEST_F(DialogosNota, TheReportsByPersonTakeTheirPeriodSwappedAndAnEmptyCodeAsZero) {
    TEscolherPeriodoNotasEmitidasPresenter tomador(TQuebraRelatorio::qrTomador);
    EXPECT_EQ(tomador.TituloGrupo(), "Tomador de Serviço");
    EXPECT_EQ(tomador.Entidade(), "TTomador");
    EXPECT_EQ(tomador.MensagemNaoEncontrado(), "Tomador não encontrado!");
    TEscolherPeriodoNotasEmitidasPresenter prestador(TQuebraRelatorio::qrPrestador);
    EXPECT_EQ(prestador.TituloBusca(), "Escolha o Prestador do Serviço");
    EXPECT_EQ(prestador.Entidade(), "TContribuinte");

    TCampoPeriodo foco = TCampoPeriodo::Nenhum;
    // A date box holding just its mask separators counts as empty, and the focus goes to the first
    // box that needs filling.
    EXPECT_FALSE(prestador.Confirmar("  /  /    ", "31/03/2024", &foco));
    EXPECT_EQ(foco, TCampoPeriodo::Data1);
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Atenção: Preencha os campos!"});
    // The first date is later than the second, so the presenter exchanges them instead of
    // refusing.
    ASSERT_TRUE(prestador.Confirmar("31/03/2024", "01/03/2024", &foco));
    EXPECT_EQ(prestador.data1, EncodeDate(2024, 3, 1));
    EXPECT_EQ(prestador.data2, EncodeDate(2024, 3, 31));
    EXPECT_EQ(TEscolherPeriodoNotasEmitidasPresenter::CodigoDoTexto(""), 0);
    EXPECT_EQ(TEscolherPeriodoNotasEmitidasPresenter::CodigoDoTexto(" 501 "), 501);
    // Text that is not a whole number is refused with an exception and never reaches a query as
    // typed.
    EXPECT_THROW(TEscolherPeriodoNotasEmitidasPresenter::CodigoDoTexto("5 or 1=1"),
                 Vantrel::Core::EBusinessException);

    EXPECT_TRUE(prestador.ValidarData("  /  /    "));
    EXPECT_TRUE(prestador.ValidarData("29/02/2024"));
    EXPECT_FALSE(prestador.ValidarData("31/02/2024"));
    // Reading the messages also empties them, so the refusal asserted earlier is gone. The single
    // entry comes from 31/02; the blank date and 29/02 of a leap year raised nothing.
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Atenção: Data Inválida!"});
}

TEST_F(DialogosNota, TheValueFilterRefusesInOrderAndTakesOnlyTheListsOperators) {
    struct Case {
        const char *D1, *D2, *Op, *Valor;
        std::string Mensagem;
        TCampoPeriodo Foco;
    };
    // Each row is valid up to the field it tests, which fixes the order: dates, then operator,
    // then value. The second row lacks both operator and value and is told about the operator
    // alone.
    for (const Case& c : std::vector<Case>{
             {"", "01/03/2024", ">=", "10,00", "Atenção: Preencha os campos!", TCampoPeriodo::Data1},
             {"01/03/2024", "31/03/2024", "", "", "Atenção: Preencha o campo de operador!",
              TCampoPeriodo::Operador},
             {"01/03/2024", "31/03/2024", "like", "1", "Atenção: Preencha o campo de operador!",
              TCampoPeriodo::Operador},
             {"01/03/2024", "31/03/2024", "> 0 or 1=1 --", "1", "Atenção: Preencha o campo de operador!",
              TCampoPeriodo::Operador},
             {"01/03/2024", "31/03/2024", "<=", "", "Atenção: Preencha o campo de valor!",
              TCampoPeriodo::Valor},
             {"01/03/2024", "31/03/2024", "<=", "1,2,3", "Atenção: Preencha o campo de valor!",
              TCampoPeriodo::Valor}}) {
        // A new presenter for each row keeps dates accepted in one row from carrying over to the
        // next.
        TEscolherPeriodoValorNotasEmitidasPresenter p;
        TCampoPeriodo foco = TCampoPeriodo::Nenhum;
        EXPECT_FALSE(p.Confirmar(c.D1, c.D2, c.Op, c.Valor, &foco)) << c.Op;
        EXPECT_EQ(foco, c.Foco) << c.Op;
        EXPECT_EQ(Mensagens(), std::vector<std::string>{c.Mensagem}) << c.Op;
    }
    TEscolherPeriodoValorNotasEmitidasPresenter p;
    ASSERT_TRUE(p.Confirmar("31/12/2024", "01/01/2024", "<>", "1.234,56"));
    EXPECT_EQ(p.data1, EncodeDate(2024, 1, 1));
    EXPECT_EQ(p.data2, EncodeDate(2024, 12, 31));
    EXPECT_EQ(p.operador, "<>");
    // The Brazilian form is read with the dot as thousands separator and the comma as decimal
    // mark, so "1.234,56" becomes 1234.56.
    EXPECT_EQ(p.valor, D("1234.56"));
    std::vector<std::string> ops;
    for (const auto& [op, texto] : TEscolherPeriodoValorNotasEmitidasPresenter::Operadores())
        ops.push_back(op);
    // The comparison includes the order, which is the order of the list as the clerk sees it.
    EXPECT_EQ(ops, (std::vector<std::string>{"=", "<>", "<", "<=", ">", ">="}));
}
