// The lookups of an IPTU fiscal year's rule tables: rates, factor and subtype values, the ideal fraction, the largest
// installment count, the default formulas and the overlap checks of the bands.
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
// connection from the container. Database errors reach the caller; a lookup that finds nothing answers 0 (1 for
// the ideal fraction).
class TFuncoesCalculoIPTU {
public:
    TFuncoesCalculoIPTU() = delete;

    using PConnection = std::shared_ptr<Platform::Db::IDBConnection>;

    // The first rate band of the date, in the order the database returns them.
    static double getAliquotaUnica(TDateTime data_exercicio, PConnection connection = nullptr);
    static double getAliquotaPorFaixaVVI(double vvi, TDateTime data_exercicio, PConnection connection = nullptr);
    // Also requiring the band's item to be one of the property row's eight land factor items.
    static double getAliquotaPorFaixaVVIeFatorTerreno(const Zuv::Model::TImovel& imovel, double vvi,
                                                      TDateTime data_exercicio, PConnection connection = nullptr);
    // AreaUnidade / AreaTotalEdificacao when both are set and the total is above 0, else 1.
    static double getFracaoIdeal(const Zuv::Model::TImovel& imovel);
    static int getQtdMaximaParcelas(TDateTime data_exercicio, PConnection connection = nullptr);
    static double getValorFator(const Nullable<int>& id_item, TDateTime exercicio, PConnection connection = nullptr);
    static double getValorFatorLocalizacao(int id_fator, TDateTime exercicio, PConnection connection = nullptr);
    // The value of the first subtype combination of the factor code that holds the property's position and
    // facade items together.
    static double getValorSubtipo(const Zuv::Model::TImovel& imovel, const std::string& fator, TDateTime exercicio,
                                  PConnection connection = nullptr);
    // The default text of a formula ("VVT" .. "TLP", any case), followed by CR LF; empty for any other name.
    static std::string getFormulaPadrao(const std::string& tipo_formula);

    // Whether another band of the date overlaps [min, max]; bounds are inclusive, so touching bands conflict.
    // The band with the key id (when above 0) is the one being edited and is left out.
    static bool ExisteConflitoFaixaAliquota(TDateTime data, int id_item, double vvi_minimo, double vvi_maximo, int id,
                                            PConnection connection = nullptr);
    static bool ExisteConflitoFaixaFatorGleba(TDateTime data, double area_minima, double area_maxima, int id,
                                              PConnection connection = nullptr);
    static bool ExisteConflitoRegraParcelamento(TDateTime data, double iptu_minimo, double iptu_maximo, int id,
                                                PConnection connection = nullptr);
    static bool ExisteConflitoRegraPrevio(TDateTime data, double iptu1, double iptu2, int id,
                                          PConnection connection = nullptr);
};

}
