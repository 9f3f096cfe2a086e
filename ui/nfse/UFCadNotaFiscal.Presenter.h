// The rules of the service invoice register window, free of widgets: the provider, service, LC 116 item and
// taker with their change rules (labels, default service, receipt type, LC 116 lookup, construction-work
// tab), the dates, the items editor ("+", edit, "Excluir Serviço"), the charges computed on every change, the
// view mode of an issued or cancelled invoice, the debt question and the save. The window only shows what it
// holds and forwards what the user does.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "UFCadNotaFiscal.Gravacao.h"
#include "UFCadNotaFiscal.Impostos.h"

namespace Zuv::Model {
class IParametroService;
class TLcp116;
class TNotaFiscal;
} // namespace Zuv::Model

namespace Zuv::Ui::Nfse {

enum class TModoCadastroNota;

// The control a rule sends the focus to.
enum class TCampoCadastroNota {
    Nenhum,
    Codigo,
    DataEmissao,
    DataVencimento,
    Prestador,
    Servico,
    Lcp116,
    Tomador,
    TipoRecibo,
    ItemDescricao,
    ItemUnidade,
    ItemQuantidade,
    ItemValor,
    ObraTipo,
    ObraCnoCei,
    ObraCib,
    ObraCep,
    ObraLogradouro,
    ObraNumero,
    ObraBairro
};

// The construction-work item codes of LC 116/2003.
bool ItemDeObra(const std::string& ACodigoLcp116);

class TCadNotaFiscalPresenter {
public:
    // AIdNota: the invoice shown in edit and view mode; AIdParaDuplicar: the invoice a new one copies.
    TCadNotaFiscalPresenter(TModoCadastroNota AModo, int AIdNota = 0, int AIdParaDuplicar = 0);
    ~TCadNotaFiscalPresenter();

    // What the window opens: the slip list of a provider with debts (its id and the server's date as text).
    std::function<void(int AIdContribuinte, const std::string& AData)> AbrirDebitos;

    // ---- what the window shows ----
    bool Visualizando() const;
    bool Inserindo() const { return FEdicao.Inserindo; }
    const Zuv::Nfse::RNotaEdicao& Edicao() const { return FEdicao; }
    const Zuv::Nfse::TCalculoImpostosNota& Calculo() const { return *FCalculo; }
    std::string Serie() const { return FEdicao.Serie; }
    std::string TextoCodigo() const;
    bool CodigoHabilitado() const { return FEdicao.CodigoHabilitado && !Visualizando(); }
    std::string TextoDataEmissao() const;
    std::string TextoDataVencimento() const;
    std::string CodigoPrestador, CodigoServico, CodigoTomador, CodigoLcp116;
    std::string lb_prestador, lb_cpf_cnpj_prestador, lb_prestador_obs, lb_servico, lb_lcp116, lb_tomador,
        lb_cpf_cnpj_tomador, lb_orgao_publico;
    bool TipoReciboHabilitado = false, TipoReciboObrigatorio = false;
    bool Lcp116Visivel = false;
    bool AbaObraVisivel() const { return FEdicao.AbaObraVisivel; }
    // The construction-work sub-page (0 none, 1 CNO/CEI, 2 CIB, 3 address) and its required fields.
    int ObraPagina() const { return FEdicao.ObraTipo; }
    std::vector<TCampoCadastroNota> ObraObrigatorios() const;
    // Set whenever a rule brings the page "Histórico" to front; the window reads and clears it.
    bool HistoricoAFrente = false;
    // A field a computation sends the focus to (the emission date INSS and IR could not do without); the
    // window moves the focus there and clears it.
    TCampoCadastroNota FocoPendente = TCampoCadastroNota::Nenhum;
    // The item inputs and the row in edit (none: -1).
    std::string ItemDescricao, ItemUnidade, ItemQuantidade, ItemValor;
    int ItemEmEdicao() const { return FItemEmEdicao; }
    std::string TotalServicos() const;
    std::string TotalImpostos() const;
    std::string TotalNota() const;
    // The detail memo and its caption for the taxes row of the charge.
    std::string Detalhamento(const std::string& AChave) const;
    // What the detail group shows: its caption and the memo's text (a charge's computation, the charges not
    // added, or nothing).
    const std::string& TituloDetalhamento() const { return FTituloDetalhamento; }
    const std::string& TextoDetalhamento() const { return FTextoDetalhamento; }
    // The taxes row whose computation the memo shows (-1: none).
    int LinhaImposto() const { return FLinhaImposto; }

    // ---- what the user does ----
    // Codes typed in the lookups (an empty text clears): the not-found message, the focus kept in the field.
    // Without AAvisar the message is left to the caller (the lookup binder shows its own on leaving the
    // field).
    bool InformarPrestador(const std::string& ACodigo, bool AAvisar = true);
    bool InformarServico(const std::string& ACodigo, bool AAvisar = true);
    bool InformarLcp116(const std::string& ACodigo, bool AAvisar = true);
    bool InformarTomador(const std::string& ACodigo, bool AAvisar = true);
    // The records a lookup's search window chose (null: none).
    void PrestadorAlterado(std::shared_ptr<Zuv::Model::TContribuinte> APrestador);
    void ServicoAlterado(std::shared_ptr<Zuv::Model::TServico> AServico);
    void Lcp116Alterado(std::shared_ptr<Zuv::Model::TLcp116> AItem);
    void TomadorAlterado(std::shared_ptr<Zuv::Model::TTomador> ATomador);
    // Leaving the provider field: the debt question for the code typed.
    void SairPrestador(const std::string& ACodigo);
    // Leaving the code field (kind "N"); false: the focus returns to it.
    bool SairCodigo(const std::string& ATexto);
    // Leaving the emission date: "Data Inválida!" for an impossible date (false, focus kept).
    bool SairDataEmissao(const std::string& ATexto);
    bool SairDataVencimento(const std::string& ATexto);
    // Entering the due date: an emission date after it becomes the due date.
    void EntrarDataVencimento();
    void SetTipoRecibo(const std::string& ATexto);
    void SetHistorico(const std::string& ATexto) { FEdicao.Historico = ATexto; }
    void SetObraTipo(const std::string& ATexto);
    void SetObraCampo(TCampoCadastroNota ACampo, const std::string& ATexto);

    // The taxes grid entered, a row clicked or the current row moved: the memo shows that charge's
    // computation.
    void SelecionarImposto(int ALinha);
    // The caption names the charge ("ISS", "INSS", "IR", "TAXA" as "Tx. Exp."); the memo its computation's
    // lines, empty for a stored charge until the next computation. An empty key shows the plain caption.
    void ExibirDetalhamento(const std::string& AChave);
    // "Visualizar Impostos não adicionados": the plain caption over the reasons of INSS, IR and the fee.
    void ExibirImpostosNaoAdicionados();
    // The plain caption over an empty memo.
    void LimparDetalhamento();

    // "+": false with the message and the field to focus when an input is missing.
    bool AdicionarServico(TCampoCadastroNota* AFoco = nullptr);
    // The four item inputs emptied.
    void LimparCamposServico();
    // The items' totals summed again and the charges computed.
    void RecalcularTotalServicos();
    void EditarServico(int ALinha);
    void ExcluirServico(int ALinha);
    bool ItensMenuHabilitados() const { return !FEdicao.Itens.empty(); }

    // The invoice's checks of "Salvar" (dates, a typed code, the items) and the debt question of a duplicate;
    // false with the field to focus.
    bool ValidarNota(TCampoCadastroNota* AFoco = nullptr);
    // "Salvar": ValidarNota, then "Salvar os Dados?", the required fields and the save in one transaction;
    // false with the field to focus when something refused (nothing is written then).
    bool Salvar(TCampoCadastroNota* AFoco = nullptr);
    // The invoice saved (0 until then).
    int IdSalva() const;
    // The invoice a new one copies (0: none, also once the copy is saved).
    int id_nota_fiscal_para_duplicar() const { return FIdParaDuplicar; }

private:
    void CalcularImpostos();
    void LimparImpostos();
    void AtualizarAbaObra();
    void ExibirLcp116(bool AExibir);
    void ConsultarDebito(int AIdContribuinte);
    void MostrarNota();
    void MostrarPrestador();
    // A code typed in a lookup: the record by its id, or none with the not-found message.
    template <class T>
    bool InformarCadastro(const std::string& ACodigo,
                          void (TCadNotaFiscalPresenter::*AAlterado)(std::shared_ptr<T>),
                          const char* ANaoEncontrado, bool AAvisar);
    std::shared_ptr<Zuv::Model::IParametroService> FServicoParametros;
    std::shared_ptr<Zuv::Model::TParametro> FParametros;
    std::shared_ptr<Zuv::Nfse::TNotaFiscalService> FServico;
    std::shared_ptr<Vantrel::Persistence::IDAO<void>> FDao;
    std::unique_ptr<Zuv::Nfse::TGravacaoNotaFiscal> FGravacao;
    std::unique_ptr<Zuv::Nfse::TCalculoImpostosNota> FCalculo;
    std::shared_ptr<Zuv::Model::TNotaFiscal> FNota;
    Zuv::Nfse::RNotaEdicao FEdicao;
    TModoCadastroNota FModo;
    int FIdParaDuplicar = 0;
    int FItemEmEdicao = -1;
    int FLinhaImposto = -1;
    std::string FTituloDetalhamento = Zuv::Nfse::TCalculoImpostosNota::TituloDetalhamento("");
    std::string FTextoDetalhamento;
};

} // namespace Zuv::Ui::Nfse
