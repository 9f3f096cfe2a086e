// The rules of the free-standing payment slip's register screen, free of widgets: the table of up to five
// revenue lines and their values, the checks before saving, the slip filled from the screen and shown on it,
// the duplicate of another slip, and the captions of the modes.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Decimal.h"
#include "Zuv.Dam.RevenueLines.h"

namespace Zuv::Model {
class TDam;
class TReceita;
} // namespace Zuv::Model
namespace Vantrel::Persistence {
template <class T> class IDAO;
}

namespace Zuv::Ui::Dam {

using Platform::Rtl::TDateTime;
using Platform::Rtl::TDecimal;

// A line of the table, and what the screen reads of the registers: those of the slip's line model.
using RLinhaImposto = Zuv::Dam::RRevenueLine;
using TCadDAMFontes = Zuv::Dam::TRevenueLines::RFontes;

class TCadDAMPresenter {
public:
    static constexpr int MaximoImpostos = 5;

    explicit TCadDAMPresenter(TCadDAMFontes AFontes);

    // The screen's fields.
    std::optional<TDateTime> DataEmissao, DataVencimento;
    TDecimal BaseCalculo;
    bool EditorAberto = false; // the line editor page is shown

    const std::vector<RLinhaImposto>& Impostos() const { return FLinhas.Linhas(); }
    TDecimal TotalImpostos() const;

    // "Novo" of a new slip: both dates today, the running total 0.
    void Novo(TDateTime AHoje);
    // Adds the revenue line or updates the line of that revenue code (which then gets the last order number);
    // the message when the line was added by the system, else empty.
    std::string AdicionarImposto(int id_receita, const std::string& tipo, const TDecimal& referencia);
    // "Adicionar Imposto/Taxa": the refusal of a sixth line, else empty.
    std::string PodeAdicionar() const;
    // "Editar imposto/taxa" and "Remover" of line AIndice: the refusal of no line or of a line added by the
    // system, else empty.
    std::string PodeEditar(int AIndice) const;
    std::string PerguntaRemover(int AIndice) const;
    std::string Remover(int AIndice);
    // "OK" of the line editor: the first missing value, else empty.
    static std::string ValidarLinha(const std::string& ADescricaoReceita, const std::string& ATipo,
                                    const std::optional<TDecimal>& AValor);
    // A change of the base, the issue date or the taxpayer: the index lines again, on the new base (the
    // revenue's ceiling applies only when a line is added).
    void RecalcularImpostos(bool APodeRecalcular);
    // "Salvar": the refusals in order; empty when the slip may be saved.
    std::string ValidarDados() const;
    // The same refusal with the field it sends the focus to.
    enum class TCampoRecusa { Nenhum, DataEmissao, Aliquota, AdicionarImposto };
    struct RRecusa {
        std::string Mensagem;
        TCampoRecusa Campo = TCampoRecusa::Nenhum;
    };
    RRecusa Recusa() const;
    // Whether the base of calculation must be given: not for a slip whose lines are all fixed values or
    // fiscal units (a slip of fees), which no base enters.
    bool ExigeBaseCalculo() const;

    // The slip into the screen and back.
    void CarregarImpostos(const Zuv::Model::TDam& ADam);
    void PreencherCampos(const Zuv::Model::TDam& ADam);
    // The screen into the slip; AInsercao for a new slip. The agreement and the Pix flag follow the revenue
    // lines.
    void PreencherObjeto(Zuv::Model::TDam& ADam, bool AInsercao, Vantrel::Persistence::IDAO<void>& ADAO);
    // The table's lines into the slip's five revenue lines (the others cleared), in table order; the sum of
    // their values.
    TDecimal TransferirImpostos(Zuv::Model::TDam& ADam) const;
    // After the save inside its transaction: the barcode and typed line of a new slip, and of an edited slip
    // that was never printed (its value or due date may have changed).
    static void DepoisDeSalvar(Zuv::Model::TDam& ADam, bool AInsercao,
                               Vantrel::Persistence::IDAO<void>& ADAO);
    // The copy of another slip issued today: due date the copied one's, or today when that has passed.
    void Duplicar(const Zuv::Model::TDam& ACopiar, TDateTime AHoje, int& AIdContribuinte,
                  std::string& AObservacao);

    // The caption of a slip the screen only shows, by its status; empty for a slip that may be edited.
    static std::string TituloVisualizacao(const std::string& AStatus);
    // Whether an existing slip opens for editing: issued (neither paid nor cancelled) and never printed.
    static bool Editavel(const Zuv::Model::TDam& ADam);

private:
    // The model's reading of the screen's fields before it values a line.
    void Ler();

    Zuv::Dam::TRevenueLines FLinhas;
};

} // namespace Zuv::Ui::Dam
