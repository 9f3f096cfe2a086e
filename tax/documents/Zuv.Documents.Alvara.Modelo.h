// The rules of the business permit's register form, free of widgets: the dates of a new permit, its copy, the
// authorised activities (one principal, copied from the taxpayer when empty), the opening hours both ways,
// the revenue lines on the permit's policy, the checks before saving and the permit written from the form.
#pragma once
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "Zuv.Documents.RevenueLines.h"

namespace Zuv::Model {
class TAlvara;
class TAlvaraCnae;
class TContribuinte;
} // namespace Zuv::Model

namespace Zuv::Documents {

// A refusal of a form: its message and the control that takes the focus.
struct RRecusaCampo {
    std::string Mensagem;
    std::string Foco;
};

struct RLinhaCnaeAlvara {
    int id = 0; // 0: not stored yet
    std::string cnae, denominacao;
    bool principal = false;
};

// The permit's activities, each row kept in step with its entry of the permit's list.
class TCnaesAlvara {
public:
    explicit TCnaesAlvara(std::shared_ptr<Zuv::Model::TAlvara> AAlvara);

    void Carregar();
    // The taxpayer's activities in its order, with its principal mark ("S").
    void CopiarDoContribuinte(const Zuv::Model::TContribuinte& AContribuinte);
    bool ExistePrincipal() const;
    // A listed code updates its row and entry; any other is added. APrincipal makes it the principal
    // activity.
    void Adicionar(const std::string& ACnae, const std::string& ADenominacao, bool APrincipal);
    // The principal mark moves to ACnae: at most one activity is principal.
    void DefinirPrincipal(const std::string& ACnae);
    std::string PerguntaRemover(int AIndice) const;
    // "Nenhum CNAE selecionado!" for no row, else the row and its entry are gone.
    std::optional<std::string> Remover(int AIndice);
    const std::vector<RLinhaCnaeAlvara>& Linhas() const { return FLinhas; }

private:
    std::shared_ptr<Zuv::Model::TAlvaraCnae> Entrada(const std::string& ACnae) const;

    std::shared_ptr<Zuv::Model::TAlvara> FAlvara;
    std::vector<RLinhaCnaeAlvara> FLinhas;
};

// One day's opening hours: morning, afternoon and night, each from and to, as four digits ("0800") or empty.
using THorarioDia = std::array<std::string, 6>;

// "|0800|1200|    |    |    |    |": the 31 characters of the stored column.
std::string HorarioParaTexto(const THorarioDia& AHorario);
// The stored column back; none when it is not in that shape (the caller loads the day empty).
std::optional<THorarioDia> HorarioDeTexto(const std::string& ATexto);

// The status the database now holds for an edited document ("Esse alvará", "Esse ITBI", ...): one issued or
// cancelled meanwhile by another station is refused with EBusinessException.
void VerificarStatusDocumento(const std::string& AStatus, const std::string& ADocumento);

class TCadAlvaraModelo {
public:
    TCadAlvaraModelo(RRevenuePolicy APolitica, TRevenueLines::RFontes AFontes);

    // The form's values.
    std::optional<TDateTime> DataEmissao, DataVencimento, DataInicio, DataFim;
    TDecimal BaseCalculo;
    bool TipoEscolhido = false, ContribuinteEscolhido = false;
    bool Inserindo = false;
    std::string Status; // of the permit shown
    bool EditorImpostoAberto = false, EditorCnaeAberto = false;

    TRevenueLines& Impostos() { return FImpostos; }

    // A new permit on the server's date: issue and due date that day, validity its whole year.
    void Novo(TDateTime AHoje);
    // Entering the due date: it follows the issue date while before it.
    void EntrarVencimento();
    // The automatic lines (after the type, the taxpayer, the base or the issue date changed): nothing for an
    // issued or cancelled permit; the rate lines always, TLL and fee once type, taxpayer and a base are
    // there.
    std::optional<RRevenueRefusal> AtualizarImpostos();
    void RecalcularPercentuais();
    // Leaving the issue date: the rate lines, and the automatic lines for a date after 01/01/2008.
    std::optional<RRevenueRefusal> SairEmissao();
    // "Salvar": the refusals in order; none when the permit may be saved.
    std::optional<RRecusaCampo> ValidarAntesDeSalvar() const;
    // The form into the permit (dates, base, lines with the total, hours; the insert-only columns).
    void PreencherObjeto(Zuv::Model::TAlvara& AAlvara, const std::string& AObservacao,
                         const std::array<THorarioDia, 3>& AHorarios) const;
    // The stored permit into the form's values and lines.
    void PreencherCampos(const Zuv::Model::TAlvara& AAlvara);

private:
    void Sincronizar();

    TRevenueLines FImpostos;
};

} // namespace Zuv::Documents
