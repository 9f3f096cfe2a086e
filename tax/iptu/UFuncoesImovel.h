// The lookups of an IPTU fiscal year's rule tables: rates, factor and subtype values, the ideal fraction, the
// largest installment count, the default formulas and the overlap checks of the bands; and the batch
// operations: a new batch over a cartographic range, the range overlap, the installment due dates of an
// exercise's batches and the operations of the batch and assessment services.
#pragma once
#include <memory>
#include <string>
#include "Platform.Orm.Mapping.h"
#include "Platform.Rtl.DateTime.h"

namespace Platform::Db {
class IDBConnection;
}
namespace Zuv::Model {
class TImovel;
}

namespace Zuv::Iptu {

using Platform::Orm::Nullable;
using Platform::Rtl::TDateTime;

// Class methods only. Each query runs on the given connection, or, without one, on the calling thread's
// connection from the container. Database errors reach the caller; a lookup that finds nothing answers 0 (1
// for the ideal fraction).
class TFuncoesCalculoIPTU {
public:
    TFuncoesCalculoIPTU() = delete;

    using PConnection = std::shared_ptr<Platform::Db::IDBConnection>;

    // The first rate band of the date, in the order the database returns them.
    static double getAliquotaUnica(TDateTime data_exercicio, PConnection connection = nullptr);
    static double getAliquotaPorFaixaVVI(double vvi, TDateTime data_exercicio,
                                         PConnection connection = nullptr);
    // Also requiring the band's item to be one of the property row's eight land factor items.
    static double getAliquotaPorFaixaVVIeFatorTerreno(const Zuv::Model::TImovel& imovel, double vvi,
                                                      TDateTime data_exercicio,
                                                      PConnection connection = nullptr);
    // AreaUnidade / AreaTotalEdificacao when both are set and the total is above 0, else 1.
    static double getFracaoIdeal(const Zuv::Model::TImovel& imovel);
    static int getQtdMaximaParcelas(TDateTime data_exercicio, PConnection connection = nullptr);
    static double getValorFator(const Nullable<int>& id_item, TDateTime exercicio,
                                PConnection connection = nullptr);
    static double getValorFatorLocalizacao(int id_fator, TDateTime exercicio,
                                           PConnection connection = nullptr);
    // The value of the first subtype combination of the factor code that holds the property's position and
    // facade items together.
    static double getValorSubtipo(const Zuv::Model::TImovel& imovel, const std::string& fator,
                                  TDateTime exercicio, PConnection connection = nullptr);
    // The default text of a formula ("VVT" .. "TLP", any case), followed by CR LF; empty for any other name.
    static std::string getFormulaPadrao(const std::string& tipo_formula);

    // Whether another band of the date overlaps [min, max]; bounds are inclusive, so touching bands conflict.
    // The band with the key id (when above 0) is the one being edited and is left out.
    static bool ExisteConflitoFaixaAliquota(TDateTime data, int id_item, double vvi_minimo, double vvi_maximo,
                                            int id, PConnection connection = nullptr);
    static bool ExisteConflitoFaixaFatorGleba(TDateTime data, double area_minima, double area_maxima, int id,
                                              PConnection connection = nullptr);
    static bool ExisteConflitoRegraParcelamento(TDateTime data, double iptu_minimo, double iptu_maximo,
                                                int id, PConnection connection = nullptr);
    static bool ExisteConflitoRegraPrevio(TDateTime data, double iptu1, double iptu2, int id,
                                          PConnection connection = nullptr);

    // ---- batches ----

    // A new batch of the exercise over the cartographic range (both ends included): one assessment "N" per
    // property in force that is not cancelled, inserted in location order, then the batch refresh; one
    // transaction, nothing remains on an error. The new batch's id. A null exercise or single-quota date is
    // refused (Vantrel::Core::EBusinessException) before anything is written.
    static int IncluirNovoLote(const std::string& descricao, const Nullable<TDateTime>& exercicio,
                               const Nullable<TDateTime>& vencimento_cota_unica,
                               const Nullable<TDateTime>& vencimento_1a_parcela,
                               const Nullable<TDateTime>& vencimento_2a_parcela,
                               const Nullable<TDateTime>& vencimento_3a_parcela, int distrito1, int setor1,
                               int quadra1, int lote1, int unidade1, int distrito2, int setor2, int quadra2,
                               int lote2, int unidade2, PConnection connection = nullptr);
    // Whether an assessment that is not cancelled, of a batch of the exercise, has its property in the range.
    static bool ExisteConflitoLote(TDateTime exercicio, int distrito1, int setor1, int quadra1, int lote1,
                                   int unidade1, int distrito2, int setor2, int quadra2, int lote2,
                                   int unidade2, PConnection connection = nullptr);
    // The exercise's three installment due dates into its batches, only where a batch's date is null.
    static void AtualizarDataVencimentoParcelasDoLote(TDateTime ADataExercicio,
                                                      PConnection connection = nullptr);

    // The services' operations, each resolved from the container at the call (the calling thread's
    // connection).
    static bool CancelarEmissao(int id_lote);
    static bool CancelarEmissao(int id_lote, int id_lancamento);
    static void CancelarEmissaoLancamento(int id_lote, int id_lancamento);
    static bool AtualizarVencimentoLote(int id_lote);
    static bool CancelarLote(int id_lote);
    // id_lote is not used.
    static void CancelarLancamento(int id_lote, int id_lancamento);
    static void ExecuteProcedureIptuLoteProcessa(int AIdLote);
    static bool ExercicioEncerrado(TDateTime data_exercicio);
    static bool LotePossuiLancamentosEmitidos(int id_lote);
};

class TFuncoesITBI {
public:
    TFuncoesITBI() = delete;
    // The largest ITBI nature code taken as a number (codes that are not numbers left out); 0 when there is
    // none.
    static int getUltimoCodigoNaturezaITBI(TFuncoesCalculoIPTU::PConnection connection = nullptr);
};

} // namespace Zuv::Iptu
