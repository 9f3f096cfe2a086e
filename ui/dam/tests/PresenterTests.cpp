// The rules of the payment-slip windows, driven without a display: the settlement and due-date arithmetic,
// the revenue lines of the register screen, the IPTU list's buttons and checks, and the bank return windows.
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include "Entidades.Zuv.h"
#include "UFAlterarVencimentoDAM.Presenter.h"
#include "UFArquivoRetorno.Presenter.h"
#include "UFBaixarDAM.Presenter.h"
#include "UFCadDAM.Presenter.h"
#include "UFDAMsIPTU.Presenter.h"

using namespace Zuv::Ui::Dam;
using Platform::Rtl::EncodeDate;
using Platform::Rtl::TDateTime;
using Platform::Rtl::TDecimal;

namespace {

// Amounts are written as text so that they are exact decimals: 0.33 as a binary double would
// already be off before any rounding is tested.
TDecimal D(const char* AValor) {
    return TDecimal::Parse(AValor);
}

// Monthly SELIC rates by (year, month); a missing month counts as missing.
struct TSelicDeTeste {
    // Stands in for the SELIC table. The functions Fonte returns hold a pointer to this object, so
    // it must outlive the presenters that use them, and rates added later are seen by sources
    // already handed out. Pedidos records the calls to Acumulada, not those to FaltaMes.
    std::map<std::pair<int, int>, TDecimal> Taxas;
    std::vector<std::pair<TDateTime, TDateTime>> Pedidos;
    TSelicFonte Fonte() {
        TSelicFonte fonte;
        // Lists the months strictly between the two dates' months, leaving both ends out. It
        // captures nothing and is copied into the two functions below, which outlive this call.
        auto meses = [](TDateTime de, TDateTime ate) {
            std::vector<std::pair<int, int>> lista;
            int a = Platform::Rtl::YearOf(de), m = Platform::Rtl::MonthOf(de);
            // Months are counted as year x 12 + month so that a range can cross a year end.
            // January 2024 is 24289 and April 24292, so the loop visits 24290 and 24291.
            const int fim = Platform::Rtl::YearOf(ate) * 12 + Platform::Rtl::MonthOf(ate);
            // Taking 1 off before dividing keeps December in its own year: 24300 gives 24299 / 12
            // = 2024 and 24299 % 12 + 1 = 12.
            for (int k = a * 12 + m + 1; k < fim; ++k)
                lista.emplace_back((k - 1) / 12, (k - 1) % 12 + 1);
            return lista;
        };
        fonte.Acumulada = [this, meses](TDateTime de, TDateTime ate) {
            Pedidos.emplace_back(de, ate);
            // The sum starts at 1, the fixed 1 %, so a range with no month between its ends still
            // yields 1.
            TDecimal soma(1);
            // A month without a rate is passed over silently; reporting it is the job of FaltaMes.
            // The count test also keeps operator[] from inserting a zero rate, which would make
            // the month look present from then on.
            for (auto mes : meses(de, ate))
                if (Taxas.count(mes))
                    soma += Taxas[mes];
            return soma;
        };
        // Returns how many months lack a rate. With just February and March stored, January to
        // June gives 2, for April and May.
        fonte.FaltaMes = [this, meses](TDateTime de, TDateTime ate) {
            int falta = 0;
            for (auto mes : meses(de, ate))
                falta += Taxas.count(mes) ? 0 : 1;
            return falta;
        };
        return fonte;
    }
};

// The slip most settlement tests start from: issued 02/01/2024, due 15/01/2024, 0.33 % a day up to
// 20 %, seen on 30/06/2024. Total and installment are separate arguments because the charges are
// worked out on the installment while the total is what gets paid.
TBaixarDAMPresenter::RDados Dados(const char* total = "100.00", const char* parcela = "100.00") {
    TBaixarDAMPresenter::RDados d;
    d.ValorTotal = D(total);
    d.ValorParcela = D(parcela);
    d.Vencimento = EncodeDate(2024, 1, 15);
    d.Emissao = EncodeDate(2024, 1, 2);
    d.MultaDiaria = D("0.33");
    d.MultaTeto = D("20");
    d.Hoje = EncodeDate(2024, 6, 30);
    return d;
}

// Follows the fine and the interest through dates that cross one limit at a time: on the due date,
// late in the same month, in the next month, and far enough to reach the ceiling or a month
// without a rate.
TEST(BaixarDam, FineInterestAndTheAmountToPay) {
    TSelicDeTeste selic;
    selic.Taxas = {{{2024, 2}, D("0.80")}, {{2024, 3}, D("0.83")}};
    struct Case {
        TDateTime pagamento;
        const char* multa;
        bool multaHabilitada;
        bool jurosHabilitado;
    };
    // Ten days give 10 x 0.33 = 3.30 % of 100.00. One hundred days would give 33 %, which the
    // ceiling cuts to 20.00. Interest becomes available only in the third case, whose payment
    // falls in a later month than the due date.
    for (const Case& c :
         std::vector<Case>{{EncodeDate(2024, 1, 15), "0.00", false, false},   // on the due date
                           {EncodeDate(2024, 1, 25), "3.30", true, false},    // 10 days: 3.3 %
                           {EncodeDate(2024, 4, 24), "20.00", true, true}}) { // 100 days: the ceiling
        TBaixarDAMPresenter p(Dados(), selic.Fonte());
        p.Iniciar();
        p.DataPagamento = c.pagamento;
        p.Desconto = D("1.00");
        // The fields are set directly, so the fine reflects the new date only after this call.
        p.Recalcular();
        SCOPED_TRACE(Platform::Rtl::DateToStr(c.pagamento));
        EXPECT_EQ(p.Multa, D(c.multa));
        EXPECT_EQ(p.MultaHabilitada(), c.multaHabilitada);
        EXPECT_EQ(p.JurosHabilitado(), c.jurosHabilitado);
        // No interest enters the sum, even where it is enabled, because CalcularSelic was not
        // called: the third case is 100.00 + 20.00 - 1.00 = 119.00.
        EXPECT_EQ(p.ValorAPagar(), D("100.00") + D(c.multa) - D("1.00"));
    }

    // The month after the due month: nothing between them, so the interest is 1 %.
    TBaixarDAMPresenter fevereiro(Dados(), selic.Fonte());
    fevereiro.Iniciar();
    fevereiro.DataPagamento = EncodeDate(2024, 2, 5);
    fevereiro.Recalcular();
    // Twenty-one days late is enough here because the month changed; 25/01, ten days late in the
    // due month, left the interest disabled.
    EXPECT_TRUE(fevereiro.JurosHabilitado());
    // An empty text means success; any other text is the message for the user.
    EXPECT_EQ(fevereiro.CalcularSelic(), "");
    EXPECT_EQ(fevereiro.Juros, D("1.00"));

    // Due 15/01/2024, paid 10/04/2024: February and March, plus 1.
    TBaixarDAMPresenter abril(Dados(), selic.Fonte());
    abril.Iniciar();
    abril.DataPagamento = EncodeDate(2024, 4, 10);
    abril.Recalcular();
    EXPECT_EQ(abril.CalcularSelic(), "");
    // 0.80 + 0.83 + 1 = 2.63 % of 100.00. The payment month's own rate is not used, so April may
    // be missing from the table.
    EXPECT_EQ(abril.Juros, D("2.63"));
    // The source is asked with the full due and payment dates; reducing them to months is left to
    // it.
    EXPECT_EQ(selic.Pedidos.back(),
              (std::pair<TDateTime, TDateTime>{EncodeDate(2024, 1, 15), EncodeDate(2024, 4, 10)}));

    // A month without its rate stops the interest with the period named.
    TBaixarDAMPresenter junho(Dados(), selic.Fonte());
    junho.Iniciar();
    junho.DataPagamento = EncodeDate(2024, 6, 3);
    junho.Recalcular();
    // A value is put in first so that the refusal can be seen to leave it untouched. April and May
    // have no rate, yet the message names the whole period.
    junho.Juros = D("5.00");
    EXPECT_EQ(junho.CalcularSelic(), "Tabela SELIC incompleta no período entre 01/2024 e 06/2024!");
    EXPECT_EQ(junho.Juros, D("5.00"));

    // Without interest month or before the issue date the button refuses.
    TBaixarDAMPresenter cedo(Dados(), selic.Fonte());
    cedo.Iniciar();
    // The payment is late but still in January, so there is no month on which to charge interest.
    cedo.DataPagamento = EncodeDate(2024, 1, 20);
    cedo.Recalcular();
    EXPECT_EQ(cedo.CalcularSelic(), "Informe uma data de pagamento válida!");
}

// Tells three ceilings apart for 100 days at 0.33 %, which is 33 % before any limit: none gives
// 33.00, 20 gives 20.00, and zero is a real ceiling that leaves no fine at all.
TEST(BaixarDam, ANullCeilingIsNoCeiling) {
    EXPECT_EQ(MultaPorAtraso(100, D("100.00"), D("0.33"), std::nullopt), D("33.00"));
    EXPECT_EQ(MultaPorAtraso(100, D("100.00"), D("0.33"), D("20")), D("20.00"));
    EXPECT_EQ(MultaPorAtraso(100, D("100.00"), D("0.33"), D("0")), D("0.00"));
    TSelicDeTeste selic;
    selic.Taxas = {{{2024, 2}, D("0.80")}, {{2024, 3}, D("0.83")}};
    auto dados = Dados();
    dados.MultaTeto = std::nullopt;
    // The same absent ceiling goes through the presenter, to show that it is not turned into zero
    // on the way to the calculation.
    TBaixarDAMPresenter p(dados, selic.Fonte());
    p.Iniciar();
    p.DataPagamento = EncodeDate(2024, 4, 24); // 100 days late
    p.Recalcular();
    EXPECT_EQ(p.Multa, D("33.00"));
}

// Covers the date checks, what a settlement writes to the slip and the order in which the fields
// are visited.
TEST(BaixarDam, ChecksAndTheStoredSettlement) {
    TSelicDeTeste selic;
    // The total of 130.00 is more than the 100.00 installment, so the test can tell which of the
    // two the fine is taken from and which one is paid.
    TBaixarDAMPresenter p(Dados("130.00", "100.00"), selic.Fonte());
    p.Iniciar();
    struct Case {
        std::optional<TDateTime> data;
        const char* erro;
    };
    // Both ends are allowed: the issue date 02/01 and today 30/06 pass, and the day outside each
    // one is refused.
    for (const Case& c : std::vector<Case>{
             {std::nullopt, "Informe a data de pagamento"},
             {EncodeDate(2024, 7, 1), "A data de pagamento deve ser igual ou anterior a data atual!"},
             {EncodeDate(2024, 1, 1),
              "A data de pagamento deve ser igual ou superior a data emissão do DAM!"},
             {EncodeDate(2024, 1, 2), ""},
             {EncodeDate(2024, 6, 30), ""}}) {
        p.DataPagamento = c.data;
        EXPECT_EQ(p.Validar(), c.erro);
    }
    // A rescheduled slip: its total plus the charges is what is shown and what is stored as paid.
    p.DataPagamento = EncodeDate(2024, 1, 25);
    p.Recalcular();
    p.Desconto = D("0.30");
    // The fine is 3.30 % of the 100.00 installment, not of the total, where it would be 4.29. So
    // 130.00 + 3.30 - 0.30 = 133.00.
    EXPECT_EQ(p.ValorAPagarTexto(), "133,00");
    Zuv::Model::TDam dam;
    // The slip starts with a return number so that its clearing can be seen: after AplicarBaixa it
    // must no longer point to a bank return.
    dam.SetRetornoId(9);
    p.AplicarBaixa(dam);
    EXPECT_EQ(dam.ValorPago().Value(), D("133.00"));
    EXPECT_EQ(dam.Multa().Value(), D("3.30"));
    EXPECT_EQ(dam.Desconto().Value(), D("0.30"));
    EXPECT_EQ(dam.Status().Value(), "P");
    EXPECT_EQ(dam.TipoBaixa().Value(), "M");
    EXPECT_EQ(dam.DataPagamento().Value(), EncodeDate(2024, 1, 25));
    EXPECT_TRUE(dam.RetornoId().IsNull());

    using C = TBaixarDAMPresenter::TCampo;
    // The step after the fine is the discount: with payment in the due month the interest is not
    // enabled, so it is passed over.
    EXPECT_EQ(p.Proximo(C::DataPagamento), C::Multa);
    EXPECT_EQ(p.Proximo(C::Multa), C::Desconto);
    EXPECT_EQ(p.Proximo(C::Desconto), C::DarBaixa);
}

// Follows one due-date change from the proposed date to the confirmed outputs, then a second
// presenter through the empty and refused dates.
TEST(AlterarVencimento, LateChargeAppliedFineAndOutputs) {
    TSelicDeTeste selic;
    selic.Taxas = {{{2024, 2}, D("1.00")}};
    TAlterarVencimentoPresenter::RDados dados{EncodeDate(2024, 1, 15), D("200.00"), D("0.33"), D("20"),
                                              EncodeDate(2024, 3, 10)};
    TAlterarVencimentoPresenter p(dados, selic.Fonte());
    p.Iniciar();
    // Today, 10/03/2024, is later than the due date, so Iniciar proposes it as the new date and
    // works out the late charge at once.
    EXPECT_EQ(*p.DataNovoVencimento, EncodeDate(2024, 3, 10));
    EXPECT_EQ(p.Multa, D("36.30")); // 55 days x 0.33 % = 18.15 % of 200, below the 20 % ceiling
    EXPECT_EQ(p.CalcularSelic(), "");
    // February's 1.00 plus the fixed 1 gives 2 % of 200.00.
    EXPECT_EQ(p.Juros, D("4.00"));
    p.MultaAplicadaPercentual = D("10");
    p.Recalcular();
    // The applied fine is a percentage over everything else, not over the installment alone:
    // (200.00 + 36.30 + 4.00) x 1.10 = 264.33.
    EXPECT_EQ(p.Total(), (D("200.00") + p.Multa + D("4.00")) * D("1.10"));
    EXPECT_EQ(p.Validar(), "");
    // Confirmar fills the output fields that the caller reads after the dialog closes: whether the
    // applied fine is a percentage, its amount and the new date.
    p.Confirmar();
    EXPECT_TRUE(p.multaPorcentagem);
    EXPECT_EQ(p.multaAplicada, D("10"));
    EXPECT_EQ(p.NovoVencimento, EncodeDate(2024, 3, 10));

    // What the user typed stays.
    p.UsuarioDigitouEncargos();
    // Once the charges are marked as typed, Recalcular leaves them alone. Otherwise 20/02, 36 days
    // late, would replace the 7.00 with 11.88 % of 200.00, or 23.76.
    p.Multa = D("7.00");
    p.DataNovoVencimento = EncodeDate(2024, 2, 20);
    p.Recalcular();
    EXPECT_EQ(p.Multa, D("7.00"));

    // A new presenter is needed because the first one now keeps typed charges and would no longer
    // recompute.
    TAlterarVencimentoPresenter q(dados, selic.Fonte());
    q.Iniciar();
    // With no date there are no days to count, so the fine is zero rather than what the proposed
    // date had given.
    q.DataNovoVencimento = std::nullopt;
    q.Recalcular();
    EXPECT_EQ(q.Multa, D("0"));
    EXPECT_EQ(q.Validar(), "Informe a nova data de vencimento");
    // The new date must be strictly later, so the current due date itself is refused, and there is
    // no interest to work out either.
    q.DataNovoVencimento = EncodeDate(2024, 1, 15);
    EXPECT_EQ(q.Validar(), "A nova data de vencimento deve ser maior que o vencimento atual!");
    EXPECT_EQ(q.CalcularSelic(), "Informe uma data de vencimento válida!");
    q.DataNovoVencimento = EncodeDate(2024, 1, 25);
    q.Recalcular();
    // Ten days at 0.33 % are 3.3 % of 200.00. The flag below is still false because Confirmar was
    // not called on this presenter.
    EXPECT_EQ(q.Multa, D("6.60"));
    EXPECT_FALSE(q.multaPorcentagem);
}

// A new due date on or before the slip's own is not late: no late charge and no interest, whatever the
// distance between the two dates; the dialog opens on today only when today is a date the change accepts.
TEST(AlterarVencimento, ADateOnOrBeforeTheDueDateShowsNoCharge) {
    TSelicDeTeste selic;
    selic.Taxas = {{{2027, 2}, D("1.00")}};
    // R$ 165,00 due 15/01/2027, 1 % a day up to 20 %.
    const auto dados = [](TDateTime AHoje) {
        return TAlterarVencimentoPresenter::RDados{EncodeDate(2027, 1, 15), D("165.00"), D("1"), D("20"),
                                                   AHoje};
    };

    struct Abertura {
        TDateTime hoje;
        std::optional<TDateTime> data;
    };
    // On 19/12/2026 and on the due date itself the dialog opens with no date, since Validar would
    // refuse either. On 20/01/2027 today is acceptable and is proposed.
    for (const Abertura& c : std::vector<Abertura>{{EncodeDate(2026, 12, 19), std::nullopt},
                                                   {EncodeDate(2027, 1, 15), std::nullopt},
                                                   {EncodeDate(2027, 1, 20), EncodeDate(2027, 1, 20)}}) {
        TAlterarVencimentoPresenter p(dados(c.hoje), selic.Fonte());
        p.Iniciar();
        SCOPED_TRACE(Platform::Rtl::DateToStr(c.hoje));
        EXPECT_EQ(p.DataNovoVencimento, c.data);
        if (p.DataNovoVencimento) {
            EXPECT_EQ(p.Validar(), "");
        } else {
            // Without a proposed date the amount shown is the plain installment.
            EXPECT_EQ(p.Multa, D("0"));
            EXPECT_EQ(p.ValorAPagarTexto(), "165,00");
        }
    }

    struct Caso {
        TDateTime novo;
        const char* multa;
        const char* aPagar;
        const char* erro;
    };
    // One presenter goes through all the cases, so each Recalcular must also replace what the case
    // before it left.
    TAlterarVencimentoPresenter p(dados(EncodeDate(2026, 12, 19)), selic.Fonte());
    p.Iniciar();
    const char* const recusa = "A nova data de vencimento deve ser maior que o vencimento atual!";
    // At 1 % a day, 5 days give 5 % of 165.00 = 8.25, and 58 days would give 58 % but stop at 20 %
    // = 33.00. The refused dates still show an amount, that of the installment alone.
    for (const Caso& c : std::vector<Caso>{
             {EncodeDate(2026, 12, 19), "0", "165,00", recusa}, // today, 27 days before the due date
             {EncodeDate(2027, 1, 14), "0", "165,00", recusa},
             {EncodeDate(2027, 1, 15), "0", "165,00", recusa},    // on the due date
             {EncodeDate(2027, 1, 20), "8.25", "173,25", ""},     // 5 days: 5 %
             {EncodeDate(2027, 3, 14), "33.00", "198,00", ""}}) { // 58 days: the 20 % ceiling
        p.DataNovoVencimento = c.novo;
        p.Recalcular();
        SCOPED_TRACE(Platform::Rtl::DateToStr(c.novo));
        EXPECT_EQ(p.Multa, D(c.multa));
        // Zero even for 14/03/2027, two months on: Recalcular does not work out interest by
        // itself, CalcularSelic does.
        EXPECT_EQ(p.Juros, D("0"));
        EXPECT_EQ(p.ValorAPagarTexto(), c.aPagar);
        EXPECT_EQ(p.Validar(), c.erro);
    }

    // Interest worked out for a later month does not stay once the date goes back before the due date.
    p.DataNovoVencimento = EncodeDate(2027, 3, 10);
    p.Recalcular();
    EXPECT_EQ(p.CalcularSelic(), "");
    // February's 1.00 plus the fixed 1 makes the 2 %.
    EXPECT_EQ(p.Juros, D("3.30")); // 2 % of 165,00
    p.DataNovoVencimento = EncodeDate(2027, 1, 10);
    // Moving the date back must clear both charges here; an interest left at 3.30 would make the
    // amount 168.30 for a date that is not late.
    p.Recalcular();
    EXPECT_EQ(p.Multa, D("0"));
    EXPECT_EQ(p.Juros, D("0"));
    EXPECT_EQ(p.ValorAPagarTexto(), "165,00");
    EXPECT_EQ(p.CalcularSelic(), "Informe uma data de vencimento válida!");

    // What the user typed as the late charge stays, as for any date.
    p.UsuarioDigitouEncargos();
    p.Multa = D("5.00");
    p.Recalcular();
    // The date is still 10/01/2027, for which the computed charge is zero, so the typed 5.00 shows
    // that the user's value wins there too.
    EXPECT_EQ(p.Multa, D("5.00"));
}

// The fine and the SELIC interest of both dialogs go to the slip's two-decimal columns (MULTA, JUROS) in
// cents as Firebird's NUMERIC(15,2) stores them, half away from zero: 2.50 % of 10.01 x 100 (25.025)
// is 25.03, not the 25.02 of ties to even.
TEST(EncargosDam, HalfCentTiesOfTheFineAndTheInterestRoundAwayFromZero) {
    TSelicDeTeste selic;
    // 4.50 + 4.51 + 1 = 10.01 %, chosen because on 250.00 it lands exactly on half a cent.
    selic.Taxas = {{{2024, 2}, D("4.50")}, {{2024, 3}, D("4.51")}}; // with the 1 %: 10.01 %
    // Runs one settlement from a fresh presenter and returns the interest or the fine, depending
    // on the last argument. Starting anew keeps one case's charges out of the next.
    const auto baixa = [&](const char* parcela, TDateTime pagamento, bool juros) {
        TBaixarDAMPresenter p(Dados(parcela, parcela), selic.Fonte());
        p.Iniciar();
        p.DataPagamento = pagamento;
        p.Recalcular();
        if (juros) {
            EXPECT_EQ(p.CalcularSelic(), "");
            return p.Juros;
        }
        return p.Multa;
    };
    // Does the same for the due-date dialog. Its today is 02/01/2024, before the due date, so
    // Iniciar proposes nothing and the date under test is the one set below.
    const auto vencimento = [&](const char* parcela, TDateTime novo, bool juros) {
        TAlterarVencimentoPresenter p(
            {EncodeDate(2024, 1, 15), D(parcela), D("0.33"), D("20"), EncodeDate(2024, 1, 2)}, selic.Fonte());
        p.Iniciar();
        p.DataNovoVencimento = novo;
        p.Recalcular();
        if (juros) {
            EXPECT_EQ(p.CalcularSelic(), "");
            return p.Juros;
        }
        return p.Multa;
    };
    // The amount is a function, so the calculation runs inside the loop, after the case's own
    // numbers have been checked. The name identifies the case in a failure.
    struct Case {
        const char* caminho;
        std::function<TDecimal()> valor;
        const char* exato;
        const char* coluna;
    };
    // The fine cases are 3.3 % of 25.00 = 0.825 and the interest cases 10.01 % of 250.00 = 25.025.
    // Both dialogs must give the same cents for the same numbers.
    for (const Case& c : std::vector<Case>{
             // 10 days x 0.33 % of 25.00.
             {"settlement fine", [&] { return baixa("25.00", EncodeDate(2024, 1, 25), false); }, "0.825",
              "0.83"},
             {"settlement SELIC", [&] { return baixa("250.00", EncodeDate(2024, 4, 10), true); }, "25.025",
              "25.03"},
             {"due-date late charge", [&] { return vencimento("25.00", EncodeDate(2024, 1, 25), false); },
              "0.825", "0.83"},
             {"due-date SELIC", [&] { return vencimento("250.00", EncodeDate(2024, 4, 10), true); }, "25.025",
              "25.03"}}) {
        // Each case is a tie that ties to even would store a cent lower.
        ASSERT_EQ(D(c.exato).Round(2, Platform::Rtl::TRoundingMode::HalfAwayFromZero), D(c.coluna))
            << c.caminho;
        // Checks the test's own data: ties to even would give 0.82 and 25.02. A case in which both
        // rules agreed would prove nothing, so it stops the test.
        ASSERT_NE(D(c.exato).Round(2, Platform::Rtl::TRoundingMode::HalfEven), D(c.coluna)) << c.caminho;
        EXPECT_EQ(c.valor(), D(c.coluna)) << c.caminho;
    }
}

// Stands in for the revenue table and the fiscal unit. The functions from Fontes point back to
// this object, so it must outlive the presenter built on them.
class TFonteReceitas {
public:
    std::map<int, std::shared_ptr<Zuv::Model::TReceita>> Receitas;
    TDecimal Ufir = D("4.5000");
    std::shared_ptr<Zuv::Model::TReceita> Nova(int id, const char* codigo, const char* descricao,
                                               const char* teto = nullptr) {
        // The ceiling is optional: without one the revenue is marked "N" and its ceiling value is
        // left unset. Using an id again replaces the earlier revenue.
        auto r = std::make_shared<Zuv::Model::TReceita>();
        r->SetIdReceita(id);
        r->SetCodigo(std::string(codigo));
        r->SetDescricao(descricao);
        r->SetPossuiTeto(teto ? "S" : "N");
        if (teto)
            r->SetValorTeto(D(teto));
        Receitas[id] = r;
        return r;
    }
    TCadDAMFontes Fontes() {
        // An unknown id gives a null pointer, which the presenter reports as a revenue not found.
        // Testing with count first keeps the lookup from adding an empty entry to the map. The
        // fiscal unit is the same for all dates.
        return {[this](int id) { return Receitas.count(id) ? Receitas[id] : nullptr; },
                [this](TDateTime) { return Ufir; }};
    }
};

// Takes the lines of a slip through the three ways of valuing them, a change of base, the update
// of an existing line, rounding and the limit of five.
TEST(CadDam, RevenueLinesValuationCeilingAndRounding) {
    TFonteReceitas fonte;
    fonte.Nova(1, "11120200", "ISS");
    fonte.Nova(2, "11130500", "TAXA DE LICENÇA", "500.00");
    fonte.Nova(3, "11140000", "TAXA DE EXPEDIENTE");
    fonte.Nova(4, "11150000", "TAXA QUATRO");
    fonte.Nova(5, "11160000", "TAXA CINCO");
    fonte.Nova(6, "11170000", "TAXA SEIS");
    TCadDAMPresenter p(fonte.Fontes());
    p.Novo(EncodeDate(2024, 5, 2));
    p.BaseCalculo = D("1000.00");
    // An index line is a percentage of the base: 2.50 % of 1000.00 = 25.00.
    EXPECT_EQ(p.AdicionarImposto(1, "I", D("2.50")), "");
    // The revenue's ceiling limits the base, not the result: 10 % is taken of 500.00 instead of
    // 1000.00.
    EXPECT_EQ(p.AdicionarImposto(2, "I", D("10")), ""); // the ceiling applies when added
    EXPECT_EQ(p.AdicionarImposto(3, "V", D("12.34")), "");
    // Three units at 4.5000 each are 13.50, independent of the base.
    EXPECT_EQ(p.AdicionarImposto(4, "U", D("3")), ""); // units at the fiscal unit in force
    const auto& linhas = p.Impostos();
    EXPECT_EQ(linhas[0].valor, D("25.00"));
    EXPECT_EQ(linhas[0].base_calculo_descricao, "R$ 1.000,00");
    EXPECT_EQ(linhas[0].referencia_descricao, "2,50 %");
    EXPECT_EQ(linhas[1].base_calculo, D("500.00"));
    EXPECT_EQ(linhas[1].valor, D("50.00"));
    EXPECT_EQ(linhas[2].valor, D("12.34"));
    EXPECT_EQ(linhas[2].base_calculo_descricao, "------");
    EXPECT_EQ(linhas[3].valor, D("13.50"));
    EXPECT_EQ(linhas[3].referencia_descricao, "3,00");
    // 25.00 + 50.00 + 12.34 + 13.50.
    EXPECT_EQ(p.TotalImpostos(), D("100.84"));

    // A base change recomputes index lines on the new base, without the ceiling; the others stay.
    p.BaseCalculo = D("2000.00");
    // 2.50 % of 2000.00 is 50.00, and the second line goes to 10 % of the full 2000.00 although
    // its revenue has a ceiling of 500.00.
    p.RecalcularImpostos(true);
    EXPECT_EQ(p.Impostos()[0].valor, D("50.00"));
    EXPECT_EQ(p.Impostos()[1].valor, D("200.00"));
    EXPECT_EQ(p.Impostos()[3].valor, D("13.50"));
    p.BaseCalculo = D("10.00");
    // With false the index lines keep their amounts: on the new base of 10.00 the first would
    // otherwise drop to 0.25.
    p.RecalcularImpostos(false);
    EXPECT_EQ(p.Impostos()[0].valor, D("50.00"));

    // The same revenue code again updates its line, which takes the last order number.
    EXPECT_EQ(p.AdicionarImposto(1, "V", D("7.00")), "");
    ASSERT_EQ(p.Impostos().size(), 4u);
    EXPECT_EQ(p.Impostos()[3].id_receita, 1);
    EXPECT_EQ(p.Impostos()[3].ordem, 4);
    EXPECT_EQ(p.Impostos()[0].id_receita, 2);

    // Cents as the two-decimal column stores them, half away from zero: 5 % of 2.50 is 0.125.
    p.BaseCalculo = D("2.50");
    EXPECT_EQ(p.AdicionarImposto(5, "I", D("5")), "");
    // This is the amount that tells the rounding rules apart, since ties to even would give 0.12.
    // The 0.135 further down becomes 0.14 under either rule.
    EXPECT_EQ(p.Impostos()[4].valor, D("0.13"));
    p.BaseCalculo = D("2.70"); // 0.135 goes to 0.14
    p.RecalcularImpostos(true);
    EXPECT_EQ(p.Impostos()[4].valor, D("0.14"));

    // Five lines are now in place. AdicionarImposto refuses the sixth by itself as well, so the
    // limit holds even if the caller did not ask PodeAdicionar first.
    EXPECT_EQ(p.PodeAdicionar(), "Só é permitido no máximo 5 (cinco) impostos/taxas!!");
    EXPECT_EQ(p.AdicionarImposto(6, "V", D("1")), "Só é permitido no máximo 5 (cinco) impostos/taxas!!");
    EXPECT_EQ(p.Impostos().size(), 5u);
    // Row 0 is revenue 2 since revenue 1 was moved to the end. The question does not remove
    // anything; Remover does.
    EXPECT_EQ(p.PerguntaRemover(0), "Deseja remover o seguinte imposto/taxa: TAXA DE LICENÇA?");
    EXPECT_EQ(p.Remover(0), "");
    EXPECT_EQ(p.PodeAdicionar(), "");
    EXPECT_EQ(p.Remover(9), "Nenhum imposto/taxa selecionado!");
    // A line was removed just before, so the limit of five cannot hide the message about the
    // unknown revenue.
    EXPECT_EQ(p.AdicionarImposto(99, "V", D("1")), "Receita não encontrada!");

    // Checks the code, the type and the value in that order, with one of them missing each time. A
    // missing value is a null, not a zero.
    EXPECT_EQ(TCadDAMPresenter::ValidarLinha("", "V", D("1")), "Informe o código da receita!");
    EXPECT_EQ(TCadDAMPresenter::ValidarLinha("ISS", "", D("1")), "Informe o tipo do valor da receita!");
    EXPECT_EQ(TCadDAMPresenter::ValidarLinha("ISS", "V", std::nullopt), "Informe o valor do imposto!");
    EXPECT_EQ(TCadDAMPresenter::ValidarLinha("ISS", "V", D("1")), "");
}

// The free slip's table of lines through each change, as the clerk sees it after each: the order numbers
// always 1 to n, a revenue typed again moved to the end, a removal closing the gap; a stored line of a value
// type the slip does not know shown as a value, and valued as a rate when the slip is duplicated.
TEST(CadDam, TheLinesTableAfterEachChange) {
    TFonteReceitas fonte;
    for (int id = 1; id <= 4; ++id)
        fonte.Nova(id, ("1112020" + std::to_string(id)).c_str(), ("TAXA " + std::to_string(id)).c_str());
    TCadDAMPresenter p(fonte.Fontes());
    p.Novo(EncodeDate(2024, 5, 2));
    p.BaseCalculo = D("200.00");
    // Each line as "id/order:value".
    const auto Tabela = [&p] {
        std::string texto;
        for (const auto& l : p.Impostos())
            texto += (texto.empty() ? "" : " ") + std::to_string(l.id_receita) + "/" +
                     std::to_string(l.ordem) + ":" + l.valor.Rescale(2).ToString();
        return texto;
    };
    struct Step {
        const char* Nome;
        std::function<std::string()> Do;
        const char* Mensagem;
        const char* Tabela;
    };
    // The rate is 5 % of 200.00 and the units are 2 x 4.5000. Rows are counted from zero, so row 3
    // of a three-line table does not exist. The last step gets an empty question, which
    // ConfirmarRemocaoImposto takes as no line chosen.
    for (const auto& step : std::vector<Step>{
             {"adds", [&] { return p.AdicionarImposto(1, "V", D("10")); }, "", "1/1:10.00"},
             {"adds a rate", [&] { return p.AdicionarImposto(2, "I", D("5")); }, "", "1/1:10.00 2/2:10.00"},
             {"adds units", [&] { return p.AdicionarImposto(3, "U", D("2")); }, "",
              "1/1:10.00 2/2:10.00 3/3:9.00"},
             {"types the first again", [&] { return p.AdicionarImposto(1, "V", D("11")); }, "",
              "2/1:10.00 3/2:9.00 1/3:11.00"},
             {"edits a line", [&] { return p.PodeEditar(1); }, "", "2/1:10.00 3/2:9.00 1/3:11.00"},
             // Asking to edit with no line selected is told, as the documents tell it.
             {"edits none", [&] { return p.PodeEditar(3); }, "Nenhum imposto selecionado!",
              "2/1:10.00 3/2:9.00 1/3:11.00"},
             {"removes the first", [&] { return p.Remover(0); }, "", "3/1:9.00 1/2:11.00"},
             {"removes none", [&] { return p.Remover(5); }, "Nenhum imposto/taxa selecionado!",
              "3/1:9.00 1/2:11.00"},
             {"asks before none", [&] { return p.PerguntaRemover(-1); }, "", "3/1:9.00 1/2:11.00"},
         }) {
        EXPECT_EQ(step.Do(), step.Mensagem) << step.Nome;
        // The table is compared after refused steps too, to show that a refusal changes nothing.
        EXPECT_EQ(Tabela(), step.Tabela) << step.Nome;
    }

    // The stored slip uses its first and third places and leaves the second empty, and its first
    // line has a type the presenter does not know.
    Zuv::Model::TDam gravado;
    gravado.SetRec1Id(4);
    gravado.SetRec1TipoValor(std::string("X"));
    gravado.SetRec1BaseCalculo(D("50.00"));
    gravado.SetRec1Referencia(D("3"));
    gravado.SetRec1Valor(D("1.50"));
    gravado.SetRec3Id(2);
    gravado.SetRec3TipoValor(std::string("V"));
    gravado.SetRec3Referencia(D("8.00"));
    gravado.SetRec3Valor(D("8.00"));
    p.PreencherCampos(gravado);
    // The lines are numbered 1 and 2 although they were stored in places 1 and 3. The stored
    // amounts are taken as they are.
    EXPECT_EQ(Tabela(), "4/1:1.50 2/2:8.00");
    EXPECT_EQ(p.Impostos()[0].tipo_valor, "X");
    EXPECT_EQ(p.Impostos()[0].base_calculo_descricao, "------");
    EXPECT_EQ(p.Impostos()[0].referencia_descricao, "------");
    gravado.SetBaseCalculoValor(D("50.00"));
    int contribuinte = 0;
    std::string observacao;
    // The amounts look the same but are worked out again: the unknown type is treated as a rate, 3
    // % of the 50.00 base = 1.50. The reference text below, now "3,00 %", shows the difference.
    p.Duplicar(gravado, EncodeDate(2024, 5, 20), contribuinte, observacao);
    EXPECT_EQ(Tabela(), "4/1:1.50 2/2:8.00");
    EXPECT_EQ(p.Impostos()[0].referencia_descricao, "3,00 %");
    Zuv::Model::TDam gravada;
    // Returns the sum, 1.50 + 8.00, and writes the lines to consecutive places, so the gap of the
    // stored slip is not carried over. The unknown type is written back unchanged.
    EXPECT_EQ(p.TransferirImpostos(gravada), D("9.50"));
    EXPECT_EQ(gravada.Rec1Id().Value(), 4);
    EXPECT_EQ(gravada.Rec1TipoValor().Value(), "X");
    EXPECT_EQ(gravada.Rec2Id().Value(), 2);
    EXPECT_TRUE(gravada.Rec3Id().IsNull());
}

// Covers the checks before saving, the captions of slips that can only be viewed, and the dates
// and amounts of a duplicate.
TEST(CadDam, ChecksBeforeSavingAndCaptions) {
    TFonteReceitas fonte;
    fonte.Nova(1, "11120200", "ISS");
    TCadDAMPresenter p(fonte.Fontes());
    p.Novo(EncodeDate(2024, 5, 2));
    EXPECT_EQ(p.ValidarDados(), "Informe ao menos um imposto/taxa para o DAM!");
    // With one line present the check for an empty slip passes, so the cases below reach the date
    // and editor checks.
    p.AdicionarImposto(1, "V", D("10"));
    struct Case {
        TDateTime emissao, vencimento;
        bool editor;
        const char* erro;
    };
    // The due date may equal the issue date, but the issue date must be strictly later than
    // 01/01/2008, so 02/01/2008 is the first one accepted. A line still open in the editor blocks
    // saving even when the dates are right.
    for (const Case& c : std::vector<Case>{
             {EncodeDate(2024, 5, 2), EncodeDate(2024, 5, 1), false,
              "A data de vencimento deve ser maior ou igual a data de emissão!"},
             {EncodeDate(2008, 1, 1), EncodeDate(2008, 2, 1), false,
              "A data de emissão tem que ser maior que 01/01/2008!"},
             {EncodeDate(2008, 1, 2), EncodeDate(2008, 2, 1), false, ""},
             {EncodeDate(2024, 5, 2), EncodeDate(2024, 5, 2), true, "Imposto/Taxa ainda não salvo!"},
             {EncodeDate(2024, 5, 2), EncodeDate(2024, 5, 2), false, ""}}) {
        p.DataEmissao = c.emissao;
        p.DataVencimento = c.vencimento;
        p.EditorAberto = c.editor;
        EXPECT_EQ(p.ValidarDados(), c.erro) << Platform::Rtl::DateToStr(c.emissao);
    }
    EXPECT_EQ(TCadDAMPresenter::TituloVisualizacao("C"), "Visualização de DAM   [DAM CANCELADO]");
    EXPECT_EQ(TCadDAMPresenter::TituloVisualizacao("P"), "Visualização de DAM   [DAM JÁ PAGO]");
    EXPECT_EQ(TCadDAMPresenter::TituloVisualizacao("L"), "Visualização de DAM   [DAM JÁ EMITIDO]");
    EXPECT_EQ(TCadDAMPresenter::TituloVisualizacao("X"), "");

    // A duplicate of a slip whose due date has passed is due today; its lines are valued anew.
    Zuv::Model::TDam copia;
    copia.SetDataVencimento(EncodeDate(2024, 1, 10));
    copia.SetBaseCalculoValor(D("300.00"));
    copia.SetObservacao(std::string("REFERENTE A MAIO"));
    copia.SetRec2Id(1);
    copia.SetRec2TipoValor(std::string("I"));
    copia.SetRec2Referencia(D("2"));
    copia.SetRec2Valor(D("1.00"));
    // Starts at -1 to show that Duplicar sets it: a slip without a taxpayer gives 0.
    int contribuinte = -1;
    std::string observacao;
    p.Duplicar(copia, EncodeDate(2024, 5, 20), contribuinte, observacao);
    EXPECT_EQ(*p.DataEmissao, EncodeDate(2024, 5, 20));
    EXPECT_EQ(*p.DataVencimento, EncodeDate(2024, 5, 20));
    EXPECT_EQ(contribuinte, 0);
    EXPECT_EQ(observacao, "REFERENTE A MAIO");
    ASSERT_EQ(p.Impostos().size(), 1u);
    // 2 % of 300.00 = 6.00 rather than the stored 1.00. There is one line, taken from the second
    // place of the slip, and the line the presenter held before is gone.
    EXPECT_EQ(p.Impostos()[0].valor, D("6.00"));
    // A due date still ahead of today is kept. The second duplicate goes into the same presenter
    // and replaces the first.
    copia.SetDataVencimento(EncodeDate(2024, 6, 30));
    p.Duplicar(copia, EncodeDate(2024, 5, 20), contribuinte, observacao);
    EXPECT_EQ(*p.DataVencimento, EncodeDate(2024, 6, 30));
}

// Covers what the IPTU list allows for a row, how it narrows its query and when it accepts a new
// due date.
TEST(DamsIptu, ButtonsFiltersAndDueDateChecks) {
    struct Case {
        bool linha;
        const char* status;
        bool visualizar, vencimento, carne, baixar;
    };
    // With no row selected everything is off, whatever the status. An open slip allows all four
    // actions, a paid one viewing and the booklet, a cancelled one viewing alone.
    for (const Case& c : std::vector<Case>{{false, "L", false, false, false, false},
                                           {true, "L", true, true, true, true},
                                           {true, "P", true, false, true, false},
                                           {true, "C", true, false, false, false}}) {
        const auto b = TDAMsIPTUPresenter::Botoes(c.linha, c.status);
        EXPECT_EQ(b.Visualizar, c.visualizar) << c.status;
        EXPECT_EQ(b.AlterarVencimento, c.vencimento) << c.status;
        EXPECT_EQ(b.Carne, c.carne) << c.status;
        EXPECT_EQ(b.Baixar, c.baixar) << c.status;
    }
    // A status without a style of its own gives an empty name instead of an error.
    for (const auto& [status, estilo] :
         std::vector<std::pair<std::string, std::string>>{{"P", "stDocumentoEmitido"},
                                                          {"L", "stDocumentoLancado"},
                                                          {"C", "stDocumentoCancelado"},
                                                          {"E", ""}})
        EXPECT_EQ(TDAMsIPTUPresenter::EstiloStatus(status), estilo);
    // The batch or the property is a condition of the statement itself.
    const auto sqlLote = TDAMsIPTUPresenter::SqlBase(7, 3);
    // With both a batch and a property given, the condition on the batch is in the statement;
    // Filtro below makes the same choice, ID_LOTE 7.
    EXPECT_NE(std::find(sqlLote.begin(), sqlLote.end(), "  and l.ID_LOTE = 7"), sqlLote.end());
    const auto sqlImovel = TDAMsIPTUPresenter::SqlBase(0, 3);
    EXPECT_NE(std::find(sqlImovel.begin(), sqlImovel.end(), "  and l.ID_IMOVEL = 3"), sqlImovel.end());
    // Zero means not given: two zeros add no line to the statement.
    EXPECT_EQ(TDAMsIPTUPresenter::SqlBase(0, 0).size(), TDAMsIPTUPresenter::SqlBase().size());
    EXPECT_EQ(TDAMsIPTUPresenter::Filtro(7, 3), (std::optional<std::pair<std::string, int>>{{"ID_LOTE", 7}}));
    EXPECT_EQ(TDAMsIPTUPresenter::Filtro(0, 3),
              (std::optional<std::pair<std::string, int>>{{"ID_IMOVEL", 3}}));
    EXPECT_FALSE(TDAMsIPTUPresenter::Filtro(0, 0));
    EXPECT_EQ(TDAMsIPTUPresenter::Rodape("DAMs Pagos", 1234), "DAMs Pagos = 1.234");
    // The first argument chooses the amount: 0 takes the last one, 100, and 2 takes the other, 90.
    EXPECT_EQ(TDAMsIPTUPresenter::ValorParcela(0, D("90"), D("100")), D("100"));
    EXPECT_EQ(TDAMsIPTUPresenter::ValorParcela(2, D("90"), D("100")), D("90"));
    // Today comes after the current due date, so that a date can pass the first two checks and
    // still fail the third.
    const TDateTime emissao = EncodeDate(2024, 1, 2), vencimento = EncodeDate(2024, 2, 10),
                    hoje = EncodeDate(2024, 3, 1);
    // The issue date also lies before the current due date, so the message shows that the issue
    // date is checked first.
    EXPECT_EQ(TDAMsIPTUPresenter::ValidarNovoVencimento(emissao, emissao, vencimento, hoje),
              "A data de vencimento deve ser maior que a data de lançamento do DAM!");
    EXPECT_EQ(TDAMsIPTUPresenter::ValidarNovoVencimento(vencimento, emissao, vencimento, hoje),
              "A data de vencimento deve ser maior que a data de vencimento atual!");
    // 20/02 is later than the issue and the due date but already past on 01/03. Today itself is
    // accepted in the last check.
    EXPECT_EQ(TDAMsIPTUPresenter::ValidarNovoVencimento(EncodeDate(2024, 2, 20), emissao, vencimento, hoje),
              "A data de vencimento deve ser maior ou igual que a data atual!");
    EXPECT_EQ(TDAMsIPTUPresenter::ValidarNovoVencimento(hoje, emissao, vencimento, hoje), "");
}

// Covers the window of one return: the header rebuilt from the stored file, the buttons, the
// messages, and how the slip of a row is opened.
TEST(ArquivoRetorno, StoredHeaderButtonsAndTheSlipARowOpens) {
    EXPECT_EQ(TArquivoRetornoPresenter::Leiautes(), std::vector<std::string>{"RCB001 (150)"});
    // The header is a blank line of 150 characters with its fields written at fixed positions, so
    // an offset that shifts here would move the names and dates the checks expect.
    std::string header(150, ' ');
    header.replace(0, 8, "A2123456");
    header.replace(22, 20, "PREFEITURA MUNICIPAL");
    header.replace(42, 23, "001BANCO DO BRASIL S.A.");
    header.replace(65, 16, "2024030100001703");
    const std::string conteudo = header + "\r\nZ000002";
    // The bank and company names, the layout version and the generation date are read from the
    // stored content; the number of records comes from the argument, 3.
    const auto h = TArquivoRetornoPresenter::CabecalhoArmazenado(
        "001", "123456", 3, "000017", Platform::Rtl::EncodeDateTime(2024, 3, 5, 10, 0, 0, 0), "RCB001 (150)",
        conteudo);
    EXPECT_EQ(h.BancoNome, "BANCO DO BRASIL S.A.");
    EXPECT_EQ(h.EmpresaNome, "PREFEITURA MUNICIPAL");
    EXPECT_EQ(h.ArquivoVersaoLeiaute, "03");
    // The file's own generation date, as the window shows it at the import.
    EXPECT_EQ(h.ArquivoDataGeracao, "01.03.2024");
    EXPECT_EQ(TArquivoRetornoPresenter::DataGeracao(h), "01/03/2024");
    EXPECT_EQ(h.QtdRegistros, 3);
    // The content is the same and just the layout name differs, so the blank names below come from
    // the unknown layout and not from the file.
    const auto outro = TArquivoRetornoPresenter::CabecalhoArmazenado(
        "001", "123456", 3, "000017", Platform::Rtl::EncodeDateTime(2024, 3, 5, 10, 0, 0, 0), "OUTRO (240)",
        conteudo);
    EXPECT_EQ(outro.BancoNome, "");
    EXPECT_EQ(outro.EmpresaNome, "");
    EXPECT_EQ(outro.ArquivoVersaoLeiaute, "");
    // No layout reads the stored file: the date of its import stands in.
    EXPECT_EQ(TArquivoRetornoPresenter::DataGeracao(outro), "05/03/2024");

    // The buttons follow what the rows allow: locate while a row can be located (an imported one, or one in
    // error over a whole line with its slip), settle while one is located.
    using L = TArquivoRetornoPresenter::RLinha;
    // A payment line of full length, used as the record text in the button cases. One case cuts it
    // to 60 characters to get a line that did not read whole.
    const std::string inteira = [] {
        std::string d(150, ' ');
        d[0] = 'G';
        d.replace(21, 8, "20240311");
        d.replace(37, 44, "81630000001234501232024031000004200000000000");
        d.replace(81, 12, "000000012345");
        d.replace(100, 8, "00000001");
        return d;
    }();
    struct CaseBotoes {
        std::vector<L> linhas;
        std::string atual;
        bool localizar, baixar, visualizar;
    };
    // Each row gives its status, whether it has a slip, and its text. Locating and settling look
    // at all rows, while viewing follows the current one: with an error row current beside a
    // settled one, locating is offered and viewing is not.
    for (const auto& c : std::vector<CaseBotoes>{
             {{}, "", false, false, false},
             {{{"I", true, inteira}}, "I", true, false, false},
             {{{"L", true, inteira}}, "L", false, true, true},
             {{{"B", true, inteira}}, "B", false, false, true},
             {{{"E", true, inteira}, {"B", true, inteira}}, "E", true, false, false},
             // Every record in error over lines that did not read whole, or without a slip.
             {{{"E", true, inteira.substr(0, 60)}, {"E", false, inteira}}, "E", false, false, false}}) {
        const auto b = TArquivoRetornoPresenter::Carregados(c.linhas, c.atual);
        EXPECT_EQ(b.Localizar, c.localizar) << c.linhas.size() << c.atual;
        EXPECT_EQ(b.Baixar, c.baixar) << c.linhas.size() << c.atual;
        EXPECT_EQ(b.VisualizarDam, c.visualizar) << c.linhas.size() << c.atual;
    }
    EXPECT_FALSE(TArquivoRetornoPresenter::Executando().Demais);
    // The three calls cover the wording for none, one and several, for the settled slips and the
    // refused records separately.
    EXPECT_EQ(TArquivoRetornoPresenter::MensagemBaixa(0, 0),
              "Baixa automática concluída: nenhum DAM baixado.");
    EXPECT_EQ(TArquivoRetornoPresenter::MensagemBaixa(3, 1),
              "Baixa automática concluída: 3 DAMs baixados; 1 registro não pôde ser baixado (veja a coluna "
              "ERRO).");
    EXPECT_EQ(
        TArquivoRetornoPresenter::MensagemBaixa(1, 2),
        "Baixa automática concluída: 1 DAM baixado; 2 registros não puderam ser baixados (veja a coluna "
        "ERRO).");
    // With nothing skipped the text is empty, so there is no notice to show.
    EXPECT_EQ(TArquivoRetornoPresenter::AvisoLinhasIgnoradas({}), "");
    EXPECT_EQ(
        TArquivoRetornoPresenter::AvisoLinhasIgnoradas({"linha 3 (código \"H\")", "linha 9 (em branco)"}),
        "O arquivo foi importado, mas 2 linhas não são registros de pagamento (código \"G\") e foram "
        "ignoradas: linha 3 (código \"H\") e linha 9 (em branco).");
    std::vector<std::string> muitas;
    for (int i = 2; i < 14; ++i)
        muitas.push_back("linha " + std::to_string(i) + " (em branco)");
    const std::string aviso = TArquivoRetornoPresenter::AvisoLinhasIgnoradas(muitas);
    EXPECT_NE(aviso.find("12 linhas"), std::string::npos) << aviso;
    EXPECT_NE(aviso.find("linha 11 (em branco) e mais 2."), std::string::npos) << aviso;
    for (const auto& [status, estilo] :
         std::vector<std::pair<std::string, std::string>>{{"I", "stRetornoBancarioImportado"},
                                                          {"L", "stRetornoBancarioLocalizado"},
                                                          {"B", "stRetornoBancarioBaixado"},
                                                          {"E", "stRetornoBancarioErro"},
                                                          {"X", ""}})
        EXPECT_EQ(TArquivoRetornoPresenter::EstiloRegistro(status), estilo);
    EXPECT_EQ(TRetornosBancarioPresenter::EstiloSituacao("PROCESSADO"), "stRetornoBancarioProcessado");
    EXPECT_EQ(TRetornosBancarioPresenter::EstiloSituacao("IMPORTADO"), "stRetornoBancarioImportado");
    EXPECT_EQ(TRetornosBancarioPresenter::EstiloSituacao(""), "");

    using E = Zuv::Ui::TStateOfVisualComponents;
    // Editing needs all three conditions: status L, a count of exactly 0 and no property.
    auto edicao = TArquivoRetornoPresenter::AberturaDoDam("L", 0, false);
    ASSERT_TRUE(edicao);
    EXPECT_EQ(edicao->Titulo, "Edição de DAM");
    EXPECT_TRUE(edicao->Modo.Contains(E::modoEdicao));
    EXPECT_TRUE(edicao->Modo.Contains(E::btnSalvarEnabled));
    struct Case {
        const char* status;
        std::optional<int> qtd;
        bool imovel;
        const char* titulo;
    };
    // Each of the first three cases breaks one condition. An unknown count is treated like a
    // printed slip, not like zero, so a doubt leads to viewing.
    for (const Case& c :
         std::vector<Case>{{"L", std::nullopt, false, "Visualização de DAM   [DAM JÁ EMITIDO]"},
                           {"L", 1, false, "Visualização de DAM   [DAM JÁ EMITIDO]"},
                           {"L", 0, true, "Visualização de DAM   [DAM JÁ EMITIDO]"},
                           {"C", 0, false, "Visualização de DAM   [DAM CANCELADO]"}}) {
        auto abertura = TArquivoRetornoPresenter::AberturaDoDam(c.status, c.qtd, c.imovel);
        ASSERT_TRUE(abertura) << c.status;
        EXPECT_EQ(abertura->Titulo, c.titulo);
        // The whole mode is compared, so an extra flag such as the enabled save button would fail
        // the test.
        EXPECT_EQ(abertura->Modo, (Zuv::Ui::TModo{E::modoVisualizacao, E::pnlCadastro}));
    }
    // Status E opens no window at all, which is different from opening one for viewing.
    EXPECT_FALSE(TArquivoRetornoPresenter::AberturaDoDam("E", 0, false));
    // A paid slip that was never printed (settled by Pix or by hand) is only shown.
    EXPECT_EQ(TArquivoRetornoPresenter::AberturaDoDam("P", 0, false)->Titulo,
              "Visualização de DAM   [DAM JÁ PAGO]");

    // Either sign is enough to refuse: a count above zero while the status still says IMPORTADO,
    // or the status PROCESSADO with a count of zero. Deleting is allowed when neither holds.
    EXPECT_EQ(TRetornosBancarioPresenter::ValidarExclusao(1, "IMPORTADO"),
              "Não é possível excluir Arquivo Retorno que já foi PROCESSADO.");
    EXPECT_EQ(TRetornosBancarioPresenter::ValidarExclusao(0, "PROCESSADO"),
              "Não é possível excluir Arquivo Retorno que já foi PROCESSADO.");
    EXPECT_EQ(TRetornosBancarioPresenter::ValidarExclusao(0, "IMPORTADO"), "");
}

} // namespace
