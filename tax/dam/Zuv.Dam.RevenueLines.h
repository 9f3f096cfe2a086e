// The revenue lines of a payment slip and of the documents that make one (permit, ITBI declaration, occupancy
// certificate): up to five lines that the clerk adds, edits and removes and that a document adds by itself
// from the parameters, valued as the slip values its lines, loaded from and written back into the five line
// groups. What differs between the free slip and each document is their policy.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Decimal.h"
#include "Zuv.Dam.Receitas.h"

namespace Zuv::Model {
class TReceita;
} // namespace Zuv::Model

namespace Zuv::Dam {

using Platform::Rtl::TDateTime;
using Platform::Rtl::TDecimal;

struct RRevenueLine {
    int ordem = 0; // the line's number, 1 to the count, in the table's order
    int id_receita = 0;
    std::string codigo_receita;
    std::string descricao;
    std::string tipo_imposto; // "TLL", "TAXA", "ITBI", "HABITE": added by the document; empty: by the user
    std::string tipo_valor;   // "I", "V" or "U"
    TDecimal referencia;
    TDecimal base_calculo;
    TDecimal valor;
    std::string base_calculo_descricao;
    std::string referencia_descricao;
};

// A line the document adds by itself from a revenue the parameters name.
struct RAutomaticLine {
    std::string TipoImposto;      // its mark
    std::optional<int> IdReceita; // the parameter's revenue; none: the parameter is empty
    bool Cobrar = true;           // the parameter that switches the line on
    bool NoFim = false;           // a new line goes at the end, else at the current position
    bool PorArea = false;         // "V" and "U" count per unit of area, and no area adds no line
    bool SemIndice = false;       // a revenue of type "I" adds no line
    std::string ErroSemReceita;   // the error when the parameter is empty (and no later line is added)
};

struct RRevenuePolicy {
    std::string TiposOferecidos;                // the value types the line editor offers
    bool IndiceRecusado = false;                // "I" typed by hand is refused with a warning
    bool AutomaticaEditavel = true;             // an automatic line may be changed in the editor
    bool AutomaticaComValorProtegida = false;   // ... except while its value is above 0
    std::string FormatoUnidades = "###,##0.00"; // the reference of a "U" line when written
    std::vector<RAutomaticLine> Automaticas;
    // A revenue typed again moves its line to the end of the table, else the line stays where it is.
    bool RedigitadaAoFim = false;
    // A value type other than "V" and "U" is valued as a rate, and a stored line of such a type is shown as a
    // value ("------"); else such a line keeps only its revenue and is shown without texts.
    bool OutroTipoComoIndice = false;

    // The free-standing payment slip: the clerk's lines only, of the three types.
    static RRevenuePolicy DamAvulso();
};

// The line editor's fields, where a refusal sends the focus.
enum class TCampoLinha { Nenhum, Receita, Tipo, Valor };

// A refusal of the lines: the message, whether it is a warning or an error box (else an information box), and
// the field of the line editor that takes the focus.
struct RLineRefusal {
    std::string Mensagem;
    enum class TKind { Informacao, Alerta, Erro } Kind = TKind::Informacao;
    TCampoLinha Foco = TCampoLinha::Nenhum;
};

class TRevenueLines {
public:
    static constexpr int Maximo = QtdLinhasReceita;
    static constexpr const char* MensagemMaximo = "Só é permitido no máximo 5 (cinco) impostos/taxas!!";

    struct RFontes {
        std::function<std::shared_ptr<Zuv::Model::TReceita>(int AIdReceita)> Receita;
        std::function<TDecimal(TDateTime AData)> ValorUFIR;
    };

    TRevenueLines(RRevenuePolicy APolitica, RFontes AFontes);

    // What the document or slip holds that the lines read.
    TDecimal Base;                 // the base of the "I" lines
    TDecimal Area;                 // the quantity of a line counted per area
    std::optional<TDateTime> Data; // the date of the fiscal unit's value
    bool PodeRecalcular = true;    // the document is being inserted or has status "L"
    int Atual = 0;                 // the current line (where a new automatic line goes)

    const RRevenuePolicy& Politica() const { return FPolitica; }
    const std::vector<RRevenueLine>& Linhas() const { return FLinhas; }
    TDecimal Total() const;
    void Limpar();
    // The revenue of an id through the model's source (none for an unknown id).
    std::shared_ptr<Zuv::Model::TReceita> Receita(int AIdReceita) const;

    // "Adicionar": the refusal of a sixth line.
    std::optional<RLineRefusal> PodeAdicionar() const;
    // "Editar" of line AIndice: no line, or an automatic line the policy keeps from the editor.
    std::optional<RLineRefusal> PodeEditar(int AIndice) const;
    // "Remover": the question for line AIndice (empty when there is no such line), then the removal or its
    // refusal.
    std::string PerguntaRemover(int AIndice) const;
    std::optional<RLineRefusal> Remover(int AIndice);
    // "OK" of the editor: the first missing field (the revenue's description shown, the type, the value).
    static std::optional<RLineRefusal> ValidarEditor(const std::string& ADescricaoReceita,
                                                     const std::string& ATipo,
                                                     const std::optional<TDecimal>& AValor);
    // A line typed by hand: replaces the line of that revenue or adds one.
    std::optional<RLineRefusal> AdicionarImposto(int AIdReceita, const std::string& ATipo,
                                                 const TDecimal& AReferencia);
    // The "I" lines on the current base, without the ceiling; nothing unless PodeRecalcular.
    void RecalcularPercentuais();
    // The "I" lines again and, when the document has what they need (APronto), its automatic lines; nothing
    // unless PodeRecalcular. An automatic line that would be a sixth is refused and the user's lines stay.
    std::optional<RLineRefusal> AtualizarImpostos(bool APronto);

    // The five stored groups into the lines (an empty group or a revenue that no longer exists is skipped),
    // and back: the groups in order, line n into group n, the others empty.
    void Carregar(const std::vector<RLinhaReceita>& AGrupos);
    std::vector<RLinhaReceita> Grupos() const;

private:
    std::optional<RLineRefusal> AdicionarAutomatica(const RAutomaticLine& ALinha);
    TDecimal ValorUFIR() const;
    int Indice(int AIdReceita) const;
    void Escrever(RRevenueLine& ALinha, const Zuv::Model::TReceita& AReceita, const std::string& ATipo,
                  const TDecimal& AReferencia, const TDecimal& AQuantidade);
    void Renumerar();

    RRevenuePolicy FPolitica;
    RFontes FFontes;
    std::vector<RRevenueLine> FLinhas;
};

// The slip's five revenue lines into the lines, and back (the total of the lines returned).
void CarregarLinhas(TRevenueLines& ALinhas, const Zuv::Model::TDam& ADam);
TDecimal GravarLinhas(const TRevenueLines& ALinhas, Zuv::Model::TDam& ADam);

} // namespace Zuv::Dam
