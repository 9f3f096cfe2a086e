// The persistence side of the service invoice window, free of any window: the invoice number by the
// municipality's numbering kind, the checks before a save, the invoice filled from what the window holds and
// back, its items replaced at every save, and the guard against saving an invoice another station issued or
// cancelled meanwhile.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Decimal.h"

namespace Platform::Db {
class EDatabaseError;
}
namespace Vantrel::Persistence {
template <class T> class IDAO;
}
namespace Zuv::Model {
class TContribuinte;
class TNotaFiscal;
class TParametro;
class TServico;
class TTomador;
} // namespace Zuv::Model

namespace Zuv::Nfse {

using Platform::Rtl::TDateTime;
using Platform::Rtl::TDecimal;

class TCalculoImpostosNota;
struct RNotaCalculo;
class TNotaFiscalService;

struct RItemNota {
    int Ordem = 0;
    std::string Unidade;
    std::string Descricao;
    TDecimal Quantidade;
    TDecimal ValorUnitario;
    TDecimal ValorTotal;
};

// What the register window holds of one invoice: its controls and lookups.
struct RNotaEdicao {
    bool Inserindo = true;
    std::string Serie;
    std::optional<TDateTime> DataEmissao;
    std::optional<TDateTime> DataVencimento;
    bool CodigoHabilitado = false; // numbering kind "N": the code is typed
    std::optional<int> Codigo;
    std::string Historico;
    std::string TipoRecibo = "B";
    std::shared_ptr<Zuv::Model::TContribuinte> Prestador;
    std::shared_ptr<Zuv::Model::TServico> Servico;
    std::shared_ptr<Zuv::Model::TTomador> Tomador;
    std::vector<RItemNota> Itens;
    // Construction work: the tab's visibility and the kind of identification (0 none, 1 CNO/CEI, 2 CIB, 3
    // address).
    bool AbaObraVisivel = false;
    int ObraTipo = 0;
    std::string ObraCnoCei, ObraCib, ObraCep, ObraLogradouro, ObraNumero, ObraBairro;
};

// The field a refused check puts the focus on.
enum class TCampoNota { Nenhum, DataEmissao, DataVencimento, Codigo, Itens };

// The base date of numbering kind "A".
TDateTime DataBaseNumeracao();
// The first code of a day's range: kind "A" the whole days since 01/01/2008 × 1000, kind "D" yymmdd × 1000.
int InicioFaixaDia(const std::string& AKind, TDateTime AData);
// The next code of a day's range after the greatest one stored (0: none); EBusinessException once the day's
// 999 numbers are taken.
int ProximoCodigoFaixa(int AInicioFaixa, int AUltimo, TDateTime AData);

// Whether a database error is the unique key on the invoice number refusing a code another save took.
bool ChoqueDeCodigo(const Platform::Db::EDatabaseError& AErro);

class TGravacaoNotaFiscal {
public:
    // How often a save of kind "A" or "D" is tried when another station takes the same number at the same
    // time.
    static constexpr int TentativasNumeracao = 5;

    // The invoice service's data-access object and connection carry every read and the save's transaction.
    TGravacaoNotaFiscal(std::shared_ptr<TNotaFiscalService> AServico,
                        std::shared_ptr<Zuv::Model::TParametro> AParametros);

    // The numbering kind of the parameters ("A", "D" or "N"; "" when none is set).
    std::string KindNumeracao() const;
    // "Novo" with kind "N": the code proposed for the emission date.
    int CodigoProposto(TDateTime ADataEmissao);
    // The greatest stored code of a day's range, 0 when none.
    int UltimoCodigoFaixa(int AInicioFaixa);

    // "Novo": the parameters' series, the database server's date as emission and due date and, with kind "N",
    // the proposed code. With an invoice to duplicate (AIdNotaParaDuplicar above 0) its provider, service,
    // taker, receipt type, history and items are copied; its code, construction work and charges are not.
    RNotaEdicao Novo(int AIdNotaParaDuplicar = 0);
    // The copied parts of a duplicated invoice: provider, service, taker, receipt type, history and items.
    void CarregarNotaParaDuplicar(int AIdNotaFiscal, RNotaEdicao& AEdicao);

    // The typed code of kind "N": empty, existing or out of order (the user's answer decides).
    bool ValidarCodigo(const RNotaEdicao& AEdicao);
    // The checks of "Salvar", in order (the due date, the emission date, a typed code, the items); AFoco
    // names the field a refusal focuses.
    bool ValidarNota(const RNotaEdicao& AEdicao, TCampoNota* AFoco = nullptr);

    // The computation's input from what the window holds.
    static RNotaCalculo CalculoDe(const RNotaEdicao& AEdicao, bool APodeAlterar = true);
    // Controls → invoice (totals, detail texts and construction work included; the charges are written by the
    // save, after the numbering).
    void PreencherObjeto(const RNotaEdicao& AEdicao, Zuv::Model::TNotaFiscal& ANota,
                         const TCalculoImpostosNota& ACalculo);
    // Invoice → controls, with its items ordered; the engine gets the stored charges.
    RNotaEdicao PreencherCampos(const Zuv::Model::TNotaFiscal& ANota, TCalculoImpostosNota& ACalculo);
    std::vector<RItemNota> CarregarServicosDaNota(int AIdNotaFiscal);

    // The save: the checks, then in one transaction the other-station guard, the number (insert only, kinds
    // "A" and "D" taken inside the transaction and stepped past any code already stored), the charges, the
    // invoice and its items (all deleted and written again). Any failure rolls back everything. A new invoice
    // of kind "A" or "D" whose number another station stored between the read and the write is saved again,
    // in a new transaction with a number read afresh, up to TentativasNumeracao times; any other error fails
    // at once. ANota is the invoice being edited, or null for a new one; the saved invoice comes back, null
    // when a check refused.
    std::shared_ptr<Zuv::Model::TNotaFiscal> Salvar(const RNotaEdicao& AEdicao,
                                                    TCalculoImpostosNota& ACalculo,
                                                    std::shared_ptr<Zuv::Model::TNotaFiscal> ANota = nullptr,
                                                    TCampoNota* AFoco = nullptr);
    // The save alone, for a window that ran the checks itself (ValidarNota, its question and its required
    // fields) in its own order: an edited invoice's charges recomputed, then the transaction as Salvar's.
    std::shared_ptr<Zuv::Model::TNotaFiscal> Gravar(const RNotaEdicao& AEdicao,
                                                    TCalculoImpostosNota& ACalculo,
                                                    std::shared_ptr<Zuv::Model::TNotaFiscal> ANota = nullptr);

private:
    std::shared_ptr<Zuv::Model::TNotaFiscal> GravarUmaVez(const RNotaEdicao& AEdicao,
                                                          TCalculoImpostosNota& ACalculo,
                                                          std::shared_ptr<Zuv::Model::TNotaFiscal> ANota);
    void Numerar(const RNotaEdicao& AEdicao, Zuv::Model::TNotaFiscal& ANota);
    void VerificarOutraEstacao(int AIdNotaFiscal);
    void SalvarServicos(int AIdNotaFiscal, const std::vector<RItemNota>& AItens);

    std::shared_ptr<TNotaFiscalService> FServico;
    std::shared_ptr<Zuv::Model::TParametro> FParametros;
};

} // namespace Zuv::Nfse
