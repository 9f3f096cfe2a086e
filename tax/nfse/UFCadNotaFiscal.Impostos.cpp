// The service invoice's tax engine, free of any window: the charges, their explanations and the totals.
#include "UFCadNotaFiscal.Impostos.h"

#include "DataService.Interfaces.h"
#include "Entidades.Zuv.h"
#include "Platform.Di.Container.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Widgets.GridSource.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.Utils.Dialog.h"
#include "Vantrel.Utils.h"

namespace Zuv::Nfse {

using Platform::Rtl::FormatFloat;
using Platform::Rtl::TRoundingMode;
using Platform::Rtl::TValue;
using Vantrel::Core::TDialogUtils;
using Vantrel::Core::TMsgDlgType;
using Zuv::Model::TNotaFiscal;
using Zuv::Model::TReceita;
using Zuv::Model::TServico;

namespace {

// Rates in this engine are percentages, so 5 means 5 % and not 0.05. This constant turns them into
// fractions and back.
const TDecimal Cem(100);

// a × b / 100, exactly.
TDecimal PorCentoDe(const TDecimal& ATaxa, const TDecimal& ABase) {
    // Dividing by 100 adds at most two decimals, so a scale of the product plus 2 loses nothing.
    // 11.00 × 1234.56 is 13580.1600, and the result is 135.801600. The two factors may be swapped,
    // and callers do pass them in either order.
    const TDecimal produto = ATaxa * ABase;
    return produto.Divide(Cem, produto.Scale() + 2);
}

// An amount left to a two-decimal column, in cents as the database stores it (half away from zero).
TDecimal Arredondar(const TDecimal& AValor) {
    // 2.345 becomes 2.35 here, where ArredondarValor gives 2.34. The two differ on exact halves
    // alone, so exchanging them would shift some amounts by a cent.
    return AValor.Round(2, TRoundingMode::HalfAwayFromZero);
}

// The system's own rounding helper, where the computation names it: to the nearest, ties to even.
TDecimal ArredondarValor(const TDecimal& AValor) {
    // Used for the share in AliquotaBaseCalculo and for the INSS amount cut by the monthly limit;
    // posted charges go through Arredondar.
    return AValor.Round(2, TRoundingMode::HalfEven);
}

std::string Valor(const TDecimal& AValor) {
    return FormatFloat("#,0.00", AValor);
}
std::string Percentual(const TDecimal& AValor) {
    return FormatFloat("#,0.00 %", AValor);
}

// The lookups by key return references, so an unknown key needs an object that outlives the call.
// These two empty lists serve as that.
const std::vector<RDetalheImposto> DetalheVazio;
const std::vector<std::string> MotivosVazios;

// Feeds the grid from its own copy of the rows, so a new computation does not disturb a grid that
// is still reading.
class TLinhasImpostos : public Platform::Widgets::IGridRowSource {
public:
    explicit TLinhasImpostos(std::vector<RImpostoNota> ALinhas) : FLinhas(std::move(ALinhas)) {}
    // Appends up to ACount rows and tells whether more remain. With four rows and a count of 3,
    // the first call adds three and returns true, the second adds one and returns false. The
    // position only moves forward, so a second reading needs a new source.
    bool Fetch(int ACount, std::vector<std::vector<TValue>>& AOut) override {
        for (int n = 0; n < ACount && FProxima < FLinhas.size(); ++n, ++FProxima) {
            const RImpostoNota& l = FLinhas[FProxima];
            // The values have to stand in the order of the names in CamposGrade, as a row carries
            // no names of its own.
            AOut.push_back({TValue(l.ordem), TValue(l.id_receita), TValue(l.codigo_receita),
                            TValue(l.descricao), TValue(l.tipo_imposto), TValue(l.tipo_valor),
                            TValue(l.referencia), TValue(l.base_calculo), TValue(l.valor),
                            TValue(l.base_calculo_descricao), TValue(l.referencia_descricao)});
        }
        return FProxima < FLinhas.size();
    }

private:
    std::vector<RImpostoNota> FLinhas;
    std::size_t FProxima = 0;
};

} // namespace

// The revenue and invoice services may be null, in which case CalcularImpostos takes them from the
// global container when it needs them.
TCalculoImpostosNota::TCalculoImpostosNota(std::shared_ptr<Zuv::Model::TParametro> AParametros,
                                           std::shared_ptr<Vantrel::Persistence::IDAO<void>> ADao,
                                           std::shared_ptr<Zuv::Model::IReceitaService> AReceitas,
                                           std::shared_ptr<Zuv::Model::INotaFiscalService> ANotas)
    : FParametros(std::move(AParametros)), FDao(std::move(ADao)), FReceitas(std::move(AReceitas)),
      FNotas(std::move(ANotas)) {
    // Indexing a map creates a missing entry, so these otherwise empty statements give each key an
    // empty detail list and an empty list of reasons.
    for (const char* chave : Chaves) {
        FDetalheImposto[chave];
        FDetalheImpostoNaoCobrado[chave];
    }
}

TCalculoImpostosNota::~TCalculoImpostosNota() = default;

// The order is that of the values TLinhasImpostos puts in a row; a new column has to be added at
// the same place in both.
const std::vector<std::string>& TCalculoImpostosNota::CamposGrade() {
    static const std::vector<std::string> campos = {"ordem",
                                                    "id_receita",
                                                    "codigo_receita",
                                                    "descricao",
                                                    "tipo_imposto",
                                                    "tipo_valor",
                                                    "referencia",
                                                    "base_calculo",
                                                    "valor",
                                                    "base_calculo_descricao",
                                                    "referencia_descricao"};
    return campos;
}

std::unique_ptr<Platform::Widgets::IGridRowSource> TCalculoImpostosNota::LinhasGrade() const {
    return std::make_unique<TLinhasImpostos>(FImpostos);
}

// Uses find instead of indexing, because this method is const and an unknown key must not create
// an entry. The reference shows the live list, which the next computation clears and fills again.
const std::vector<RDetalheImposto>& TCalculoImpostosNota::DetalheImposto(const std::string& AChave) const {
    const auto found = FDetalheImposto.find(AChave);
    return found == FDetalheImposto.end() ? DetalheVazio : found->second;
}

const std::vector<std::string>&
TCalculoImpostosNota::DetalheImpostoNaoCobrado(const std::string& AChave) const {
    const auto found = FDetalheImpostoNaoCobrado.find(AChave);
    return found == FDetalheImpostoNaoCobrado.end() ? MotivosVazios : found->second;
}

bool TCalculoImpostosNota::ExistemImpostosNaoAdicionados() const {
    for (const auto& [chave, motivos] : FDetalheImpostoNaoCobrado)
        if (!motivos.empty())
            return true;
    return false;
}

// Gives the taxed share of the services as a percentage. A total of 1000 with a base of 600 gives
// 60.00, and a base of one third gives 0.33333333 and then 33.33.
TDecimal TCalculoImpostosNota::AliquotaBaseCalculo() const {
    // Items of value 0 leave nothing to divide by: the base is then 0 % of nothing.
    if (FTotalServicos.IsZero())
        return TDecimal();
    return ArredondarValor(FBaseCalculoServicos.Divide(FTotalServicos, 8) * Cem);
}

std::string TCalculoImpostosNota::TextoTotal(const TDecimal& AValor) {
    return "R$ " + FormatFloat("###,###,##0.00", AValor);
}

// The lists are emptied but their keys stay, so the entries made by the constructor remain.
void TCalculoImpostosNota::LimparDetalhamento() {
    for (auto& [chave, detalhe] : FDetalheImposto)
        detalhe.clear();
    for (auto& [chave, motivos] : FDetalheImpostoNaoCobrado)
        motivos.clear();
}

// With APodeAlterar false the rows, the total and the explanations are all kept, which protects
// the charges of an invoice that may not change. The service total is not part of what is cleared.
void TCalculoImpostosNota::LimparImpostos(bool APodeAlterar) {
    if (!APodeAlterar)
        return;
    FImpostos.clear();
    FTotalImpostos = TDecimal();
    LimparDetalhamento();
}

// Starts a row from the revenue record, leaving the amounts to the caller. The sequence number is
// the count of posted rows plus one, so a row must be posted before the next is started, and a row
// that is dropped leaves no gap.
RImpostoNota TCalculoImpostosNota::NovaLinha(const std::string& AChave, int AIdReceita) {
    const auto receita = FDao->Find(typeid(TReceita), TValue(AIdReceita)).As<TReceita>();
    // A revenue id set in the parameters without a matching record stops the computation with an
    // exception, unlike a missing id, which each charge handles itself.
    if (!receita)
        throw Vantrel::Core::EBusinessException("A receita " + std::to_string(AIdReceita) +
                                                " definida na tabela de parâmetros não existe!");
    RImpostoNota linha;
    linha.tipo_imposto = AChave;
    linha.ordem = static_cast<int>(FImpostos.size()) + 1;
    linha.id_receita = receita->IdReceita();
    linha.codigo_receita = receita->Codigo().ValueOrDefault();
    linha.descricao = receita->Descricao();
    linha.tipo_valor = receita->ValorTipo().ValueOrDefault();
    return linha;
}

// Each amount is rounded before it is added, so the total equals the sum of the rows shown. Two
// charges of 10.005 are posted as 10.01 each and total 20.02, where the unrounded sum would be
// 20.01.
void TCalculoImpostosNota::Postar(RImpostoNota ALinha) {
    ALinha.valor = Arredondar(ALinha.valor);
    FTotalImpostos += ALinha.valor;
    FImpostos.push_back(std::move(ALinha));
}

// Writes the opening lines that several explanations share. With services of 1000 and a reduction
// of 40 %, they show 1000, minus 400, and a base of 600. FBaseCalculoServicos must be set before;
// without a reduction the middle line is left out.
void TCalculoImpostosNota::LinhasReducao(std::vector<RDetalheImposto>& ADetalhe,
                                         const TServico& AServico) const {
    ADetalhe.push_back({"=", "Total dos serviços", FTotalServicos});
    const TDecimal reducao = AServico.ReducaoBaseCalculo();
    if (reducao > TDecimal())
        ADetalhe.push_back({"-", "Redução de " + Valor(reducao) + "% da BC pelo serviço",
                            PorCentoDe(reducao, FTotalServicos)});
    ADetalhe.push_back({"=", "Base de calculo", FBaseCalculoServicos});
}

// Both conditions are needed: a provider whose type is not "J" is charged normally even if its
// flag says "S".
bool TCalculoImpostosNota::PrestadorOptanteSimplesNacional(const Zuv::Model::TContribuinte& APrestador) {
    return APrestador.Tipo() == "J" && APrestador.SimplesNacional().ValueOrDefault() == "S";
}

// The sequence matters: INSS is computed before IR because IR lowers its base by the INSS
// withheld, which CalcularINSS leaves in FValorInssRetido. Each charge adds either a row with its
// explanation or, when it is not levied, usually a reason.
void TCalculoImpostosNota::CalcularImpostos(const RNotaCalculo& ANota) {
    if (!ANota.PodeAlterar)
        return;
    LimparImpostos();
    FFaltouDataEmissao = false;
    // The total is set before the test for missing data, so the window can show it while the
    // invoice is still incomplete.
    FTotalServicos = ANota.TotalServicos;
    // Each run starts from this invoice's own INSS: nothing of an earlier provider or month is kept.
    FValorInssRetido = TDecimal();
    FInssRetidoNoMes = false;
    FDescricaoInssRetidoNoMes.clear();
    if (!ANota.Prestador || !ANota.Servico || !ANota.Tomador || ANota.QtdItens < 1)
        return;
    // The services are fetched after the test for missing data, so an incomplete invoice does not
    // touch the container. A service given to the constructor comes first.
    auto receitas =
        FReceitas ? FReceitas : Platform::Di::GlobalContainer().Resolve<Zuv::Model::IReceitaService>();
    auto notas = FNotas ? FNotas : Platform::Di::GlobalContainer().Resolve<Zuv::Model::INotaFiscalService>();

    // A reduction of 40 leaves 60, and 60 % of 1000 gives a base of 600. This common base is kept
    // unrounded and the charges start from it.
    FBaseCalculoServicos = PorCentoDe(Cem - ANota.Servico->ReducaoBaseCalculo(), FTotalServicos);
    for (auto& [chave, motivos] : FDetalheImpostoNaoCobrado)
        motivos.clear();
    // A provider under Simples Nacional gets a reason in place of ISS, INSS and IR. The expedition
    // fee below is computed in both cases.
    if (PrestadorOptanteSimplesNacional(*ANota.Prestador)) {
        for (const char* chave : {"ISS", "INSS", "IR"})
            FDetalheImpostoNaoCobrado[chave].push_back("Prestador do serviço é optante do Simples Nacional");
    } else {
        CalcularISS(*ANota.Servico);
        CalcularINSS(ANota, *receitas, *notas);
        CalcularIR(ANota, *receitas);
    }
    CalcularTaxa(ANota, *receitas);
}

// A missing ISS revenue is reported in a message box and adds no reason. CalcularImpostos does not
// use the result, so the other charges are still computed.
bool TCalculoImpostosNota::CalcularISS(const TServico& AServico) {
    if (!FParametros->IdReceitaIss().HasValue()) {
        TDialogUtils::ShowMessage("ISS não definido na tabela de parametros!", TMsgDlgType::mtError);
        return false;
    }
    RImpostoNota linha = NovaLinha("ISS", FParametros->IdReceitaIss().Value());
    linha.referencia = AServico.IssAliquota();
    linha.base_calculo = FBaseCalculoServicos;
    // The amount stays unrounded here. The detail lines format it to two decimals and Postar
    // rounds the row, which is why the detail is written before the row is moved away.
    linha.valor = PorCentoDe(linha.referencia, linha.base_calculo);
    linha.base_calculo_descricao = Valor(linha.base_calculo);
    linha.referencia_descricao = Percentual(linha.referencia);
    auto& detalhe = FDetalheImposto["ISS"];
    detalhe.clear();
    LinhasReducao(detalhe, AServico);
    detalhe.push_back({"*", "Alíquota de " + Valor(AServico.IssAliquota()) + "% do serviço", linha.valor});
    detalhe.push_back({"=", "VALOR DO IMPOSTO", linha.valor});
    Postar(std::move(linha));
    return true;
}

// Withholding needs a service that charges INSS, a natural person as provider, a public body as
// taker, a revenue in the parameters and an emission date. Each test that fails returns before a
// row is started.
void TCalculoImpostosNota::CalcularINSS(const RNotaCalculo& ANota, Zuv::Model::IReceitaService& AReceitas,
                                        Zuv::Model::INotaFiscalService& ANotas) {
    auto& motivos = FDetalheImpostoNaoCobrado["INSS"];
    const auto& servico = *ANota.Servico;
    const auto& prestador = *ANota.Prestador;
    if (servico.InssCobranca() != "S" || prestador.Tipo() != "F") {
        // The two reasons are tested separately, so an invoice that fails on both counts lists
        // both.
        if (servico.InssCobranca() == "N")
            motivos.push_back("O serviço está configurada para não reter o INSS");
        if (prestador.Tipo() != "F")
            motivos.push_back("O prestador não é pessoa física");
        return;
    }
    if (!FParametros->IdReceitaInss().HasValue()) {
        motivos.push_back("Receita do INSS não definida na tabela de parâmetros");
        return;
    }
    if (!ANota.DataEmissao) {
        motivos.push_back("Data de emissão da nota fiscal não foi informada");
        // The rate, the ceiling and the month's total all depend on the date, so nothing can be
        // computed without it. The flag records that the missing date was the obstacle.
        FFaltouDataEmissao = true;
        return;
    }
    if (ANota.Tomador->OrgaoPublico() != "S") {
        motivos.push_back("O tomador de serviço não é um órgão público");
        return;
    }
    const TDateTime data = *ANota.DataEmissao;
    RImpostoNota linha = NovaLinha("INSS", FParametros->IdReceitaInss().Value());
    linha.referencia = AReceitas.getValorAliquotaINSS(data);
    const TDecimal deducao = servico.InssDeducao().ValueOrDefault();
    // This base is kept apart from the row's own, which may be cut to the ceiling below, because
    // the explanation shows the value from before the cut.
    const TDecimal base0 = FBaseCalculoServicos - PorCentoDe(deducao, FBaseCalculoServicos);
    linha.base_calculo = base0;
    const TDecimal teto = AReceitas.getValorTetoINSS(data);

    const int ano = Platform::Rtl::YearOf(data), mes = Platform::Rtl::MonthOf(data);
    // The limit applies to the provider's whole month, so the INSS of the invoices in the emission
    // month is read to find how much room is left.
    const TDecimal mesTotal = ANotas.GetTotalContribuicaoInss(prestador.IdContribuinte(), ano, mes);
    if (mesTotal > TDecimal()) {
        FInssRetidoNoMes = true;
        std::string lista;
        // Builds a list such as "12/A, 13/A"; each entry adds a separator, so the last one is cut
        // off afterwards. The size test covers a month for which no invoice came back.
        for (const auto& nota : ANotas.GetNotasComInss(prestador.IdContribuinte(), ano, mes))
            lista += std::to_string(nota->CodigoAutomatico()) + "/" + nota->NotaSerie() + ", ";
        if (lista.size() >= 2)
            lista.resize(lista.size() - 2);
        FDescricaoInssRetidoNoMes =
            "Total de R$ " + Valor(mesTotal) + " de INSS retido no mês nas Notas Fiscais: " + lista;
    }

    if (linha.base_calculo > teto)
        linha.base_calculo = teto;
    // For illustration, take a ceiling of 8000 and a rate of 11, which limit the month to 880. A
    // base of 2000 gives 220; with 800 already withheld, 220 + 800 exceeds 880 and 80 is left to
    // charge. Once the month has reached 880, the result is zero or less and no row is posted.
    linha.valor = PorCentoDe(linha.base_calculo, linha.referencia);
    const TDecimal limite = PorCentoDe(linha.referencia, teto);
    if (linha.valor + mesTotal > limite)
        linha.valor = ArredondarValor(limite - mesTotal);
    linha.base_calculo_descricao = Valor(linha.base_calculo);
    linha.referencia_descricao = Percentual(linha.referencia);

    if (linha.valor > TDecimal()) {
        auto& detalhe = FDetalheImposto["INSS"];
        detalhe.clear();
        LinhasReducao(detalhe, servico);
        if (deducao > TDecimal()) {
            detalhe.push_back({"-", "Redução de " + Valor(deducao) + "% da BC do INSS pelo serviço",
                               PorCentoDe(deducao, FBaseCalculoServicos)});
            detalhe.push_back({"=", "Base de calculo", base0});
        }
        // Compares the base from before the cut, as the row's own base no longer exceeds the
        // ceiling at this point. The "!" line is a remark, so its amount is zero.
        if (base0 > teto) {
            detalhe.push_back({"!", "Base de calculo superior ao teto do INSS", TDecimal()});
            detalhe.push_back({"=", "Base de calculo", teto});
        }
        // Rounded in the same way as in Postar, so the explanation, the posted row and the INSS
        // passed on to CalcularIR agree to the cent. After a cut by the monthly limit this amount
        // is lower than rate times base.
        const TDecimal valor = Arredondar(linha.valor);
        detalhe.push_back({"*", "Alíquota de " + Valor(linha.referencia) + "% da tabela de INSS", valor});
        detalhe.push_back({"=", "VALOR DO IMPOSTO", valor});
        FValorInssRetido = valor;
        Postar(std::move(linha));
        return;
    }
    // Reached when nothing is left to charge. The unposted row is dropped, and the reason is
    // either the INSS already withheld this month or the text the revenue service gives for the
    // date.
    motivos.push_back(FInssRetidoNoMes ? "Contribuinte já contribuiu R$ " + Valor(mesTotal) +
                                             " em outras notas emitidas nesse mesmo mêss."
                                       : AReceitas.getMotivoNaoCobrancaINSS(data));
}

// Legal and natural persons share the path but differ in revenue, rate table and deductions.
// CalcularINSS must have run first, because its withheld amount lowers the base here.
void TCalculoImpostosNota::CalcularIR(const RNotaCalculo& ANota, Zuv::Model::IReceitaService& AReceitas) {
    auto& motivos = FDetalheImpostoNaoCobrado["IR"];
    if (!ANota.DataEmissao) {
        TDialogUtils::ShowMessage("Informe a data de emissão da nota fiscal!", TMsgDlgType::mtInformation);
        motivos.push_back("Data de emissão da nota fiscal não foi informada");
        FFaltouDataEmissao = true;
        return;
    }
    if (ANota.Tomador->OrgaoPublico() != "S") {
        motivos.push_back("O tomador de serviço não é um órgão público");
        return;
    }
    const bool juridica = ANota.Prestador->Tipo() == "J";
    const bool fisica = ANota.Prestador->Tipo() == "F";
    // A type other than "J" takes the IRPF revenue and rate, while the simplified and bracket
    // deductions below require type "F".
    const auto& idReceita = juridica ? FParametros->IdReceitaIrpj() : FParametros->IdReceitaIrpf();
    if (!idReceita.HasValue()) {
        motivos.push_back(juridica ? "Receita do IRPJ não definida na tabela de parâmetros"
                                   : "Receita do IRPF não definida na tabela de parâmetros");
        return;
    }
    const TDateTime data = *ANota.DataEmissao;
    const auto& servico = *ANota.Servico;
    RImpostoNota linha = NovaLinha("IR", idReceita.Value());
    const TDecimal deducao = servico.IrDeducao().ValueOrDefault();
    TDecimal base = FBaseCalculoServicos - PorCentoDe(deducao, FBaseCalculoServicos);
    const TDecimal simplificada = fisica ? AReceitas.getValorDeducaoSimplificada(data) : TDecimal();
    // The larger of the two deductions is taken, not their sum. With a base of 6000, INSS of 660
    // and, say, a simplified deduction of 600, the base becomes 5340. For a legal person both are
    // zero, since INSS is charged to natural persons alone.
    base -= simplificada > FValorInssRetido ? simplificada : FValorInssRetido;
    linha.base_calculo = base;
    // The IRPF rate depends on the base, so it is looked up after the deductions. The bracket's
    // amount to deduct uses the same base, so both belong to the same bracket.
    const TDecimal aliquota =
        juridica ? AReceitas.getValorAliquotaIRPJ(data) : AReceitas.getValorAliquotaIRPF(data, base);
    linha.referencia = aliquota;
    const TDecimal bruto = PorCentoDe(base, aliquota);
    const TDecimal faixa = fisica ? AReceitas.getValorDeducaoIRPF(data, base) : TDecimal();
    linha.valor = bruto - faixa;
    linha.base_calculo_descricao = Valor(linha.base_calculo);
    linha.referencia_descricao = Percentual(linha.referencia);
    // When the bracket's deduction takes up the whole tax, there is no row and the service's
    // reason is recorded. No detail line has been written yet, so no explanation is left without a
    // charge.
    if (linha.valor <= TDecimal()) {
        motivos.push_back(juridica ? AReceitas.getMotivoNaoCobrancaIRPJ(data)
                                   : AReceitas.getMotivoNaoCobrancaIRPF(data, base));
        return;
    }

    auto& detalhe = FDetalheImposto["IR"];
    detalhe.clear();
    LinhasReducao(detalhe, servico);
    if (deducao > TDecimal()) {
        const TDecimal reduzido = PorCentoDe(deducao, FBaseCalculoServicos);
        detalhe.push_back({"-", "Redução de " + Valor(deducao) + "% da BC do IR pelo serviço", reduzido});
        detalhe.push_back({"=", "Base de calculo", FBaseCalculoServicos - reduzido});
    }
    // The sum is above zero when either deduction is, so one test covers both. The line then names
    // the one that was used; on a tie it names the INSS, and the amount is the same.
    if (FValorInssRetido + simplificada > TDecimal()) {
        if (FValorInssRetido < simplificada)
            detalhe.push_back({"-", "Dedução simplificada da BC", simplificada});
        else
            detalhe.push_back({"-", "Redução da BC de acordo com o INSS retido", FValorInssRetido});
        detalhe.push_back({"=", "Base de calculo", base});
    }
    detalhe.push_back({"*", "Alíquota de " + Valor(aliquota) + "% da tabela de IR", bruto});
    if (faixa > TDecimal())
        detalhe.push_back({"-", "Valor a deduzir do IRPF de acordo com a faixa", faixa});
    detalhe.push_back({"=", "VALOR DO IMPOSTO", linha.valor});

    // Reduction of the Lei nº 15.270/2025 for natural persons, by the services' calculation base. The detail
    // names what was actually taken off, so it never shows more than the tax it reduces.
    if (fisica) {
        TDecimal reducao;
        // The limits are compared with the services' base, not with the IR base after deductions.
        // A base of 6000 gives 978.62 − 0.133145 × 6000 = 179.75. Above 7350.00 the reduction
        // keeps its initial zero and no line is added.
        if (FBaseCalculoServicos <= TDecimal::Parse("5000.00"))
            reducao = TDecimal::Parse("312.89");
        else if (FBaseCalculoServicos <= TDecimal::Parse("7350.00"))
            reducao = TDecimal::Parse("978.62") - TDecimal::Parse("0.133145") * FBaseCalculoServicos;
        // With a tax of 200.00 and a reduction of 312.89, just 200.00 is taken off and the tax
        // ends at zero, not below. The row is still posted, with a value of 0.00.
        if (reducao > linha.valor)
            reducao = linha.valor;
        if (reducao > TDecimal()) {
            linha.valor -= reducao;
            detalhe.push_back({"-", "Valor a reduzir (Lei nº 15.270/2025)", reducao});
            detalhe.push_back({"=", "VALOR DO IMPOSTO", linha.valor});
        }
    }
    Postar(std::move(linha));
}

// Depending on the revenue's value type, the fee is a percentage of the base ("I"), a fixed amount
// ("V") or a number of UFM units ("U").
void TCalculoImpostosNota::CalcularTaxa(const RNotaCalculo& ANota, Zuv::Model::IReceitaService& AReceitas) {
    auto& motivos = FDetalheImpostoNaoCobrado["TAXA"];
    if (!FParametros->IdReceitaTaxa().HasValue()) {
        motivos.push_back("Receita da Tx. Exp. não definida na tabela de parâmetros");
        return;
    }
    const auto& servico = *ANota.Servico;
    // Only "N" stops the fee; a service with another setting is charged.
    if (servico.TaxaCobranca() == "N") {
        motivos.push_back("Serviço configurado para não cobrar Tx. Exp.");
        return;
    }
    const int idReceita = FParametros->IdReceitaTaxa().Value();
    RImpostoNota linha = NovaLinha("TAXA", idReceita);
    // The revenue is read again for its value and ceiling, which the row does not carry. NovaLinha
    // has already thrown if it does not exist, so no null test is needed here.
    const auto receita = FDao->Find(typeid(TReceita), TValue(idReceita)).As<TReceita>();
    auto& detalhe = FDetalheImposto["TAXA"];
    detalhe.clear();
    if (linha.tipo_valor == "I") {
        // A ceiling flagged without a value is no ceiling.
        std::optional<TDecimal> teto;
        // The ceiling limits the base and not the fee, and it counts only when it is below the
        // base. With a base of 10000, a ceiling of 8000 and a rate of 2, the fee is 160 instead of
        // 200.
        if (receita->PossuiTeto() == "S" && receita->ValorTeto().HasValue() &&
            receita->ValorTeto().Value() < FBaseCalculoServicos)
            teto = receita->ValorTeto().Value();
        const bool aplicado = teto && *teto > TDecimal();
        linha.base_calculo = aplicado ? *teto : FBaseCalculoServicos;
        linha.referencia = receita->Valor();
        linha.valor = PorCentoDe(linha.referencia, linha.base_calculo);
        linha.base_calculo_descricao = Valor(linha.base_calculo);
        linha.referencia_descricao = Percentual(linha.referencia);
        LinhasReducao(detalhe, servico);
        if (aplicado) {
            detalhe.push_back({"!", "Base de calculo superior ao teto da receita", TDecimal()});
            detalhe.push_back({"=", "Base de calculo", *teto});
        }
        detalhe.push_back(
            {"*", "Alíquota de " + Valor(linha.referencia) + "% do serviço", Arredondar(linha.valor)});
        detalhe.push_back({"=", "VALOR DO IMPOSTO", Arredondar(linha.valor)});
    } else if (linha.tipo_valor == "V") {
        // A fixed fee has no base or rate, so the amount itself is stored as the reference and
        // both texts show dashes. CarregarImpostosDaNota repeats these texts for a stored invoice.
        linha.referencia = linha.valor = receita->Valor();
        linha.base_calculo_descricao = linha.referencia_descricao = "------";
        detalhe.push_back({"=", "VALOR FIXO DO IMPOSTO", linha.valor});
    } else if (linha.tipo_valor == "U") {
        // The unit's value depends on the date. Three units at 4.50 give 13.50; without an
        // emission date the unit counts as zero, and so does the fee.
        const TDecimal ufm = ANota.DataEmissao ? AReceitas.getValorUFIR(*ANota.DataEmissao) : TDecimal();
        linha.referencia = receita->Valor();
        linha.valor = receita->Valor() * ufm;
        linha.base_calculo_descricao = "------";
        linha.referencia_descricao = FormatFloat("###,##0.00", linha.referencia);
        detalhe.push_back({"=", "Valor da UFM", ufm});
        detalhe.push_back(
            {"*", "Alíquota igual a " + Valor(linha.referencia) + " UFM", Arredondar(linha.valor)});
        detalhe.push_back({"=", "VALOR DO IMPOSTO", Arredondar(linha.valor)});
    }
    Postar(std::move(linha));
}

// Turns the explanation into fixed-width text: a symbol in brackets, the description filled with
// dots to 48 and the amount right-aligned in 10, so the amounts line up. There is no line break at
// the end, and a charge without detail gives an empty string.
std::string TCalculoImpostosNota::MontarDetalhamento(const std::string& AChave) const {
    std::string texto;
    for (const RDetalheImposto& d : DetalheImposto(AChave)) {
        if (!texto.empty())
            texto += "\r\n";
        texto += "(" + d.simbolo + ") " + Vantrel::Core::TStringUtils::rpad(d.descricao, 48, U'.') +
                 Vantrel::Core::TStringUtils::lpad(Valor(d.valor), 10, U' ');
    }
    return texto;
}

// An unknown key gives the general title without a suffix.
std::string TCalculoImpostosNota::TituloDetalhamento(const std::string& AChave) {
    std::string titulo = "Detalhamento do Cálculo do Imposto";
    if (AChave == "ISS" || AChave == "INSS" || AChave == "IR")
        titulo += " (" + AChave + ")";
    else if (AChave == "TAXA")
        titulo += " (Tx. Exp.)";
    return titulo;
}

std::vector<std::string> TCalculoImpostosNota::ImpostosNaoAdicionados() const {
    std::vector<std::string> linhas;
    // ISS is not listed because its one reason, Simples Nacional, is recorded under INSS and IR at
    // the same time and so appears there.
    for (const char* chave : {"INSS", "IR", "TAXA"}) {
        const auto& motivos = DetalheImpostoNaoCobrado(chave);
        if (motivos.empty())
            continue;
        const std::string nome = chave;
        linhas.push_back(nome + ":");
        // The underline is as long as the name with its colon, so "INSS:" gets five dashes.
        linhas.push_back(std::string(nome.size() + 1, '-'));
        for (const std::string& motivo : motivos)
            linhas.push_back("  - " + motivo);
        linhas.push_back("");
    }
    return linhas;
}

// Copies the computed rows into the invoice's separate columns for each charge. The save calls it
// after the numbering and before the flush that writes the invoice.
void TCalculoImpostosNota::TransferirImpostosParaNota(TNotaFiscal& ANota) const {
    if (FImpostos.empty())
        return;
    // A charge without a row leaves nothing of an earlier computation behind.
    ANota.SetIssId(nullptr), ANota.SetIssTipoValor(nullptr), ANota.SetIssReferencia(nullptr);
    ANota.SetIssBaseCalculo(nullptr), ANota.SetIssValor(nullptr);
    ANota.SetInssId(nullptr), ANota.SetInssTipoValor(nullptr), ANota.SetInssReferencia(nullptr);
    ANota.SetInssBaseCalculo(nullptr), ANota.SetInssValor(nullptr);
    ANota.SetIrId(nullptr), ANota.SetIrTipoValor(nullptr), ANota.SetIrReferencia(nullptr);
    ANota.SetIrBaseCalculo(nullptr), ANota.SetIrValor(nullptr);
    ANota.SetTaxaId(nullptr), ANota.SetTaxaTipoValor(nullptr), ANota.SetTaxaReferencia(nullptr);
    ANota.SetTaxaBaseCalculo(nullptr), ANota.SetTaxaValor(nullptr);
    ANota.SetRec1Id(nullptr), ANota.SetRec1TipoValor(nullptr), ANota.SetRec1Referencia(nullptr);
    ANota.SetRec1BaseCalculo(nullptr), ANota.SetRec1Valor(nullptr);
    for (const RImpostoNota& l : FImpostos) {
        // The reference and the base are kept unrounded in the rows and brought to two decimals
        // here. The amount was already rounded when the row was posted, so it is copied as it is.
        const TDecimal referencia = Arredondar(l.referencia), base = Arredondar(l.base_calculo);
        if (l.tipo_imposto == "ISS") {
            ANota.SetIssId(l.id_receita), ANota.SetIssTipoValor(l.tipo_valor),
                ANota.SetIssReferencia(referencia);
            ANota.SetIssBaseCalculo(base), ANota.SetIssValor(l.valor);
        } else if (l.tipo_imposto == "INSS") {
            ANota.SetInssId(l.id_receita), ANota.SetInssTipoValor(l.tipo_valor),
                ANota.SetInssReferencia(referencia);
            ANota.SetInssBaseCalculo(base), ANota.SetInssValor(l.valor);
        } else if (l.tipo_imposto == "IR") {
            ANota.SetIrId(l.id_receita), ANota.SetIrTipoValor(l.tipo_valor),
                ANota.SetIrReferencia(referencia);
            ANota.SetIrBaseCalculo(base), ANota.SetIrValor(l.valor);
        } else if (l.tipo_imposto == "TAXA") {
            ANota.SetTaxaId(l.id_receita), ANota.SetTaxaTipoValor(l.tipo_valor),
                ANota.SetTaxaReferencia(referencia);
            ANota.SetTaxaBaseCalculo(base), ANota.SetTaxaValor(l.valor);
        }
    }
}

void TCalculoImpostosNota::TransferirDetalhamentoParaNota(TNotaFiscal& ANota) const {
    // Turns an empty text into null, so a charge without explanation has an empty column and an
    // edited invoice loses the text of a charge that no longer applies.
    const auto texto = [this](const char* AChave) -> Platform::Orm::Nullable<std::string> {
        std::string t = MontarDetalhamento(AChave);
        if (t.empty())
            return nullptr;
        return t;
    };
    ANota.SetDetalheCalculoIss(texto("ISS"));
    ANota.SetDetalheCalculoIr(texto("IR"));
    ANota.SetDetalheCalculoTaxa(texto("TAXA"));
    const std::string inss = MontarDetalhamento("INSS");
    // Earlier withholding in the month is recorded even when this invoice has no INSS of its own,
    // since it may be the reason why none is charged. The detail is then an empty text, and the
    // complement names the other invoices.
    if (!inss.empty() || FInssRetidoNoMes) {
        ANota.SetDetalheCalculoInss(inss);
        ANota.SetInssComplemento(std::string(FInssRetidoNoMes ? "S" : "N"));
        ANota.SetInssComplementoDescricao(FDescricaoInssRetidoNoMes);
    } else {
        ANota.SetDetalheCalculoInss(nullptr);
        ANota.SetInssComplemento(nullptr);
        ANota.SetInssComplementoDescricao(nullptr);
    }
}

// Rebuilds the rows from the stored columns without computing anything, so the window shows the
// charges as they were saved. The service total, the base and the explanations are not loaded, so
// CalcularImpostos has to run before PreencherObjeto uses them, as Gravar does for an edit.
void TCalculoImpostosNota::CarregarImpostosDaNota(const TNotaFiscal& ANota) {
    FImpostos.clear();
    FTotalImpostos = TDecimal();
    // Groups the five columns of one charge so that a single loop handles the four charges. The
    // members are references, meant for use within this call.
    struct RGrupo {
        const char* Chave;
        const Platform::Orm::Nullable<int>& Id;
        const Platform::Orm::Nullable<std::string>& Tipo;
        const Platform::Orm::Nullable<TDecimal>& Referencia;
        const Platform::Orm::Nullable<TDecimal>& Base;
        const Platform::Orm::Nullable<TDecimal>& Valor;
    };
    const RGrupo grupos[] = {{"ISS", ANota.IssId(), ANota.IssTipoValor(), ANota.IssReferencia(),
                              ANota.IssBaseCalculo(), ANota.IssValor()},
                             {"INSS", ANota.InssId(), ANota.InssTipoValor(), ANota.InssReferencia(),
                              ANota.InssBaseCalculo(), ANota.InssValor()},
                             {"IR", ANota.IrId(), ANota.IrTipoValor(), ANota.IrReferencia(),
                              ANota.IrBaseCalculo(), ANota.IrValor()},
                             {"TAXA", ANota.TaxaId(), ANota.TaxaTipoValor(), ANota.TaxaReferencia(),
                              ANota.TaxaBaseCalculo(), ANota.TaxaValor()}};
    for (const RGrupo& g : grupos) {
        // A charge without a revenue id was not levied on this invoice and gets no row.
        if (!g.Id.HasValue())
            continue;
        // The code and description come from the revenue as it is now, while type, rate, base and
        // amount are replaced by the stored ones. A later change of the revenue's rate therefore
        // does not alter a saved invoice.
        RImpostoNota linha = NovaLinha(g.Chave, g.Id.Value());
        linha.tipo_valor = g.Tipo.ValueOrDefault();
        linha.referencia = g.Referencia.ValueOrDefault();
        linha.base_calculo = g.Base.ValueOrDefault();
        linha.valor = g.Valor.ValueOrDefault();
        linha.base_calculo_descricao = Valor(linha.base_calculo);
        linha.referencia_descricao = Percentual(linha.referencia);
        // The fee's texts depend on its value type and have to match those of CalcularTaxa, so a
        // stored invoice looks the same as one just computed. With no known type both texts are
        // left empty.
        if (std::string(g.Chave) == "TAXA") {
            if (linha.tipo_valor == "V") {
                linha.base_calculo_descricao = linha.referencia_descricao = "------";
            } else if (linha.tipo_valor == "U") {
                linha.base_calculo_descricao = "------";
                linha.referencia_descricao = Valor(linha.referencia);
            } else if (linha.tipo_valor != "I") {
                linha.base_calculo_descricao.clear();
                linha.referencia_descricao.clear();
            }
        }
        // The row is added directly instead of through Postar, so the stored amount is shown and
        // totalled without being rounded again.
        FTotalImpostos += linha.valor;
        FImpostos.push_back(std::move(linha));
    }
}

} // namespace Zuv::Nfse
