// The rules of the document and slip lists, free of widgets: the business permits, ITBI declarations and
// occupancy certificates on one design (their values in a table), the payment slips with their own actions,
// and the clearance certificates. The pure rules (edit modes by status, the slip's issue by type, the
// due-date checks, the ITBI cancellation checks, the enabling predicates) are functions the tests read as
// tables.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Decimal.h"
#include "UFListaBase.Presenter.h"

namespace Zuv::Ui::Documents {

using Platform::Rtl::TDateTime;
using Platform::Rtl::TDecimal;
using Zuv::Ui::TLinhaLista;

// The title a register window opens with and whether it edits (false: read-only).
struct RModoCadastro {
    std::string Titulo;
    bool Edicao = false;
};

enum class TTipoDocumentoLista { Alvara, Itbi, Habite };

// The values that tell the three document lists apart.
struct RTipoDocumentoLista {
    TTipoDocumentoLista Tipo;
    std::string Nome, Titulo;       // "FAlvaras", "Alvarás"
    std::string Palavra, Maiuscula; // "Alvará", "ALVARÁ"
    std::string Plural;             // counters: "Alvarás", "ITBIs", "Habite-se"
    std::string Rotulo;             // counter labels: "alvaras" → lb_qtd_alvaras_emitidos
    std::string Tabela, CampoId, CampoData;
    std::string Prefixo;       // "LAN_ALV"
    std::string Tela;          // "TFCadAlvara"
    std::string CampoDuplicar; // "id_alvara_para_duplicar"
    std::string Exportacao;    // "ALVARÁS"
    std::string ReceitaNome;   // "TLL"
};
const RTipoDocumentoLista& TipoDocumentoLista(TTipoDocumentoLista ATipo);

// An entered document edits ("Edição de ..."); an issued or cancelled one opens read-only with its state.
RModoCadastro ModoEdicaoDocumento(const RTipoDocumentoLista& ATipo, const std::string& AStatus);
// The slip's edit mode: the first row of the table that matches (not cancelled and never printed: edit;
// cancelled; paid; printed). A print count that is null counts as 0.
RModoCadastro ModoEdicaoDam(const std::string& AStatus, const Platform::Rtl::TValue& AQtdImpressao);

// What issuing a slip runs, by its type.
enum class TEmissaoDam { Nenhuma, NotaFiscal, Alvara, Itbi, Habite, ImprimirDam };
TEmissaoDam EmissaoPorTipo(int AIdTipoDam);

// The new due date's checks in order; the first failing one's warning.
std::optional<std::string> RecusaVencimento(TDateTime ALancamento, TDateTime AVencimentoAtual,
                                            TDateTime ANovo, TDateTime AHoje);
// The ITBI list's checks before a cancellation: the buyer still owns the property, and a seller exists.
std::optional<std::string> RecusaCancelamentoItbi(const TLinhaLista& ALinha);
// A cancellation reason of at least 15 characters once trimmed.
bool MotivoCancelamentoDamValido(const std::string& AMotivo);

// The slip list's predicates over the focused row.
bool DamPodeCancelar(const TLinhaLista& ALinha);
bool DamPodeAlterarVencimento(const TLinhaLista& ALinha);
bool DamPodeBaixar(const TLinhaLista& ALinha);
bool DamPodeEmitir(const TLinhaLista& ALinha);
// The clearance certificate list reprints only negative certificates.
bool CertidaoPodeReimprimir(const TLinhaLista& ALinha);

// The statements of the lists.
std::string SqlListaDocumento(TTipoDocumentoLista ATipo);
std::string SqlListaDams();
std::string SqlListaCertidoes();

// The permit, ITBI and occupancy-certificate lists.
class TListaDocumentosPresenter {
public:
    TListaDocumentosPresenter(TTipoDocumentoLista ATipo, IGridView& AGrid, TcxGridManager& AManager);
    TListaBasePresenter& Lista() { return *FLista; }
    const RTipoDocumentoLista& Tipo() const { return FTipo; }

    void Novo();
    void Duplicar();
    void Editar();
    void Cancelar();
    // Issues the document (its key first).
    void Emitir(int AId);

private:
    RDescritorLista Descritor();
    bool ReceitaExiste();
    void AbrirInsercao(int AIdParaDuplicar);

    const RTipoDocumentoLista& FTipo;
    std::unique_ptr<TListaBasePresenter> FLista;
};

// The new due date the dialog gives, with its charges.
struct RNovoVencimento {
    TDateTime NovoVencimento;
    TDecimal Juros, Multa, MultaAplicada;
    bool MultaPorcentagem = false;
};

// The payment slip list.
class TDAMsPresenter {
public:
    TDAMsPresenter(IGridView& AGrid, TcxGridManager& AManager);
    TListaBasePresenter& Lista() { return *FLista; }

    // Debt mode: the taxpayer's open slips due before the date (set before the list opens).
    int id_contribuinte = 0;
    bool consulta_debito = false;
    std::string data_vencimento;

    // The due-date dialog over the slip's due date and instalment value; none when it was not confirmed.
    std::function<std::optional<RNovoVencimento>(TDateTime AVencimento, const TDecimal& AValorParcela)>
        PedirVencimento;

    void Novo();
    void Duplicar();
    void Editar();
    void Cancelar();
    void AlterarVencimento();
    void Baixar();
    void ArquivoRetorno();
    void DamsIptu();
    void Emitir(int AIdDam);

private:
    RDescritorLista Descritor();
    void AbrirInsercao(int AIdParaDuplicar);

    std::unique_ptr<TListaBasePresenter> FLista;
};

// The clearance certificate list.
class TCertidoesNegativasPresenter {
public:
    TCertidoesNegativasPresenter(IGridView& AGrid, TcxGridManager& AManager);
    TListaBasePresenter& Lista() { return *FLista; }

    void Nova();
    void Reimprimir();

private:
    std::unique_ptr<TListaBasePresenter> FLista;
};

} // namespace Zuv::Ui::Documents
