// The tax engine of the service invoice, free of any window: from the invoice's provider, service, taker,
// emission date and items it computes the charge rows (ISS, INSS, IR and the fee "Tx. Exp."), the lines that
// explain each computation, the reasons of the charges it does not add and the totals, and writes them onto
// the invoice and back.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Decimal.h"

namespace Platform::Widgets {
class IGridRowSource;
}
namespace Vantrel::Persistence {
template <class T> class IDAO;
}
namespace Zuv::Model {
class INotaFiscalService;
class IReceitaService;
class TContribuinte;
class TNotaFiscal;
class TParametro;
class TServico;
class TTomador;
} // namespace Zuv::Model

namespace Zuv::Nfse {

using Platform::Rtl::TDateTime;
using Platform::Rtl::TDecimal;

// One line of a charge's explanation: "=" a result, "-" a subtraction, "*" a multiplication, "!" a warning.
struct RDetalheImposto {
    std::string simbolo;
    std::string descricao;
    TDecimal valor;
};

// One row of the taxes grid, fields in the grid's order.
struct RImpostoNota {
    int ordem = 0;
    int id_receita = 0;
    std::string codigo_receita;
    std::string descricao;
    std::string tipo_imposto; // "ISS", "INSS", "IR" or "TAXA"
    std::string tipo_valor;   // "I" percentage, "V" fixed value, "U" municipal fiscal units
    TDecimal referencia;
    TDecimal base_calculo;
    TDecimal valor;
    std::string base_calculo_descricao;
    std::string referencia_descricao;
};

// What one computation reads: the rows the window's lookups found and what was typed.
struct RNotaCalculo {
    std::shared_ptr<Zuv::Model::TContribuinte> Prestador;
    std::shared_ptr<Zuv::Model::TServico> Servico;
    std::shared_ptr<Zuv::Model::TTomador> Tomador;
    std::optional<TDateTime> DataEmissao; // empty: the date field is empty
    int QtdItens = 0;
    TDecimal TotalServicos; // sum of the items' totals
    // The invoice may be changed: status "L" or a window inserting. Otherwise nothing is computed or cleared.
    bool PodeAlterar = true;
};

class TCalculoImpostosNota {
public:
    static constexpr const char* Chaves[4] = {"ISS", "INSS", "IR", "TAXA"};

    // Revenue codes are read through ADao; the revenue and invoice services come from the container when not
    // given (resolved at each computation).
    TCalculoImpostosNota(std::shared_ptr<Zuv::Model::TParametro> AParametros,
                         std::shared_ptr<Vantrel::Persistence::IDAO<void>> ADao,
                         std::shared_ptr<Zuv::Model::IReceitaService> AReceitas = nullptr,
                         std::shared_ptr<Zuv::Model::INotaFiscalService> ANotas = nullptr);
    ~TCalculoImpostosNota();

    // A company provider that opted for the Simples Nacional: ISS, INSS and IR are not computed for it.
    static bool PrestadorOptanteSimplesNacional(const Zuv::Model::TContribuinte& APrestador);

    // Recomputes every charge from an empty grid. Missing revenue ids never stop it: ISS shows an error box,
    // the others record a reason. Without provider, service, taker or items only the totals are refreshed.
    void CalcularImpostos(const RNotaCalculo& ANota);
    void LimparImpostos(bool APodeAlterar = true);
    void LimparDetalhamento();

    const std::vector<RImpostoNota>& Impostos() const { return FImpostos; }
    const std::vector<RDetalheImposto>& DetalheImposto(const std::string& AChave) const;
    const std::vector<std::string>& DetalheImpostoNaoCobrado(const std::string& AChave) const;
    // Whether the last computation stopped INSS or IR for want of the emission date (the window then puts the
    // focus on it).
    bool FaltouDataEmissao() const { return FFaltouDataEmissao; }
    // Whether the label "Visualizar Impostos não adicionados" shows.
    bool ExistemImpostosNaoAdicionados() const;

    TDecimal TotalServicos() const { return FTotalServicos; }
    TDecimal BaseCalculoServicos() const { return FBaseCalculoServicos; }
    TDecimal TotalImpostos() const { return FTotalImpostos; }
    TDecimal ValorInssRetido() const { return FValorInssRetido; }
    bool InssRetidoNoMes() const { return FInssRetidoNoMes; }
    const std::string& DescricaoInssRetidoNoMes() const { return FDescricaoInssRetidoNoMes; }
    // The base as a percentage of the total, two decimals; 0 for a total of 0.
    TDecimal AliquotaBaseCalculo() const;
    // "R$ ###,###,##0.00" of a total, as the totals' labels show it.
    static std::string TextoTotal(const TDecimal& AValor);

    // The detail memo of a charge: one 62-character line per record, joined by CR LF.
    std::string MontarDetalhamento(const std::string& AChave) const;
    // The memo group's caption for a charge ("" for the plain caption).
    static std::string TituloDetalhamento(const std::string& AChave);
    // The not-added view: for INSS, IR and the fee, the key, a rule, one line per reason and an empty line.
    std::vector<std::string> ImpostosNaoAdicionados() const;

    // The charge groups from the rows (a charge without a row is cleared whole); an empty grid changes
    // nothing.
    void TransferirImpostosParaNota(Zuv::Model::TNotaFiscal& ANota) const;
    // The detail texts and the INSS complement of this computation.
    void TransferirDetalhamentoParaNota(Zuv::Model::TNotaFiscal& ANota) const;
    // The rows of a stored invoice; the detail lists stay empty until the next computation.
    void CarregarImpostosDaNota(const Zuv::Model::TNotaFiscal& ANota);

    // The rows for the grid, one value per field in the grid's order.
    std::unique_ptr<Platform::Widgets::IGridRowSource> LinhasGrade() const;
    static const std::vector<std::string>& CamposGrade();

private:
    RImpostoNota NovaLinha(const std::string& AChave, int AIdReceita);
    void LinhasReducao(std::vector<RDetalheImposto>& ADetalhe, const Zuv::Model::TServico& AServico) const;
    bool CalcularISS(const Zuv::Model::TServico& AServico);
    void CalcularINSS(const RNotaCalculo& ANota, Zuv::Model::IReceitaService& AReceitas,
                      Zuv::Model::INotaFiscalService& ANotas);
    void CalcularIR(const RNotaCalculo& ANota, Zuv::Model::IReceitaService& AReceitas);
    void CalcularTaxa(const RNotaCalculo& ANota, Zuv::Model::IReceitaService& AReceitas);
    void Postar(RImpostoNota ALinha);

    std::shared_ptr<Zuv::Model::TParametro> FParametros;
    std::shared_ptr<Vantrel::Persistence::IDAO<void>> FDao;
    std::shared_ptr<Zuv::Model::IReceitaService> FReceitas;
    std::shared_ptr<Zuv::Model::INotaFiscalService> FNotas;

    std::vector<RImpostoNota> FImpostos;
    std::map<std::string, std::vector<RDetalheImposto>> FDetalheImposto;
    std::map<std::string, std::vector<std::string>> FDetalheImpostoNaoCobrado;
    TDecimal FTotalServicos, FBaseCalculoServicos, FTotalImpostos, FValorInssRetido;
    bool FInssRetidoNoMes = false;
    std::string FDescricaoInssRetidoNoMes;
    bool FFaltouDataEmissao = false;
};

} // namespace Zuv::Nfse
