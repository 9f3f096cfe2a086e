// The IPTU rule-table lookups, on the program's own SQL with every value bound.
#include "UFuncoesImovel.h"
#include <initializer_list>
#include <utility>
#include "Entidades.Zuv.h"
#include "Platform.Di.Container.h"
#include "Platform.Rtl.Text.h"
#include "Vantrel.Persistence.Drivers.FireDAC.h"

namespace Zuv::Iptu {

using Platform::Db::IDBConnection;
using Platform::Rtl::TValue;
using Vantrel::Persistence::IQueryPtr;
using Vantrel::Persistence::TFireDacQuery;

namespace {

std::shared_ptr<IDBConnection> ConnectionOrThread(TFuncoesCalculoIPTU::PConnection connection) {
    if (connection) return connection;
    return Platform::Di::GlobalContainer().Resolve<IDBConnection>();
}

std::string DateText(TDateTime d) { return Platform::Rtl::FormatDateTime("yyyy-mm-dd", d); }

IQueryPtr Open(TFuncoesCalculoIPTU::PConnection connection, const std::string& sql,
               std::initializer_list<std::pair<const char*, TValue>> params) {
    IQueryPtr q = TFireDacQuery::New(ConnectionOrThread(std::move(connection)));
    q->SetSQL({sql});
    for (const auto& [name, value] : params) q->setParamValue(name, value);
    q->Open();
    return q;
}

// The first row's first column as a real; 0 when there is no row or it is null.
double FirstValue(const IQueryPtr& q) {
    auto& ds = q->getDataset();
    if (ds.IsEmpty() || ds.Fields()[0].IsNull()) return 0;
    return ds.Fields()[0].AsFloat();
}

bool Overlaps(TFuncoesCalculoIPTU::PConnection connection, const std::string& table, const std::string& minColumn,
              const std::string& maxColumn, const std::string& extraCondition, TDateTime data, double minimo,
              double maximo, int id, std::initializer_list<std::pair<const char*, TValue>> extra) {
    std::string sql = "SELECT COUNT(*) FROM " + table + " WHERE DATA = :DATA" + extraCondition +
                      (id > 0 ? " AND ID <> :ID" : "") + " AND ((CAST(:MINIMO1 AS DOUBLE PRECISION) BETWEEN " +
                      minColumn + " AND " + maxColumn + ") OR (CAST(:MAXIMO1 AS DOUBLE PRECISION) BETWEEN " +
                      minColumn + " AND " + maxColumn + ") OR (" + minColumn + " BETWEEN :MINIMO2 AND :MAXIMO2) OR (" +
                      maxColumn + " BETWEEN :MINIMO3 AND :MAXIMO3))";
    IQueryPtr q = TFireDacQuery::New(ConnectionOrThread(std::move(connection)));
    q->SetSQL({sql});
    q->setParamValue("DATA", TValue(DateText(data)));
    for (const auto& [name, value] : extra) q->setParamValue(name, value);
    if (id > 0) q->setParamValue("ID", TValue(id));
    for (const char* p : {"MINIMO1", "MINIMO2", "MINIMO3"}) q->setParamValue(p, TValue(minimo));
    for (const char* p : {"MAXIMO1", "MAXIMO2", "MAXIMO3"}) q->setParamValue(p, TValue(maximo));
    q->Open();
    return q->getDataset().Fields()[0].AsInteger() > 0;
}

}

double TFuncoesCalculoIPTU::getAliquotaUnica(TDateTime data_exercicio, PConnection connection) {
    return FirstValue(Open(connection, "SELECT ALIQUOTA FROM TB_IPTU_REGRA_ALIQUOTA WHERE DATA = :DATA",
                           {{"DATA", TValue(DateText(data_exercicio))}}));
}

double TFuncoesCalculoIPTU::getAliquotaPorFaixaVVI(double vvi, TDateTime data_exercicio, PConnection connection) {
    return FirstValue(Open(connection,
                           "SELECT ALIQUOTA FROM TB_IPTU_REGRA_ALIQUOTA WHERE DATA = :DATA "
                           "AND VALOR_VENAL_MINIMO <= :VVI AND VALOR_VENAL_MAXIMO >= :VVI",
                           {{"DATA", TValue(DateText(data_exercicio))}, {"VVI", TValue(vvi)}}));
}

double TFuncoesCalculoIPTU::getAliquotaPorFaixaVVIeFatorTerreno(const Zuv::Model::TImovel& imovel, double vvi,
                                                                TDateTime data_exercicio, PConnection connection) {
    return FirstValue(Open(connection,
                           "SELECT R.ALIQUOTA FROM TB_IPTU_REGRA_ALIQUOTA R WHERE R.DATA = :DATA "
                           "AND R.VALOR_VENAL_MINIMO <= :VVI AND R.VALOR_VENAL_MAXIMO >= :VVI "
                           "AND EXISTS (SELECT 1 FROM TB_IMOVEL I WHERE I.ID = :ID_IMOVEL AND R.ID_ITEM IN "
                           "(I.FATOR_OCUPACAO, I.FATOR_TOPOGRAFIA, I.FATOR_SITUACAO_TERRENO, I.FATOR_PEDOLOGIA, "
                           "I.FATOR_UTILIZACAO, I.FATOR_PATRIMONIO, I.FATOR_USO_IMOVEL, I.FATOR_LIMITACAO))",
                           {{"DATA", TValue(DateText(data_exercicio))},
                            {"VVI", TValue(vvi)},
                            {"ID_IMOVEL", TValue(imovel.Id())}}));
}

double TFuncoesCalculoIPTU::getFracaoIdeal(const Zuv::Model::TImovel& imovel) {
    if (imovel.AreaUnidade().HasValue() && imovel.AreaTotalEdificacao().HasValue()) {
        double total = imovel.AreaTotalEdificacao().Value().ToDouble();
        if (total > 0) return imovel.AreaUnidade().Value().ToDouble() / total;
    }
    return 1;
}

int TFuncoesCalculoIPTU::getQtdMaximaParcelas(TDateTime data_exercicio, PConnection connection) {
    auto q = Open(connection, "SELECT MAX(QTD_PARCELAS) FROM TB_IPTU_REGRA_PARCELAS WHERE DATA = :DATA",
                  {{"DATA", TValue(DateText(data_exercicio))}});
    auto& f = q->getDataset().Fields()[0];
    return f.IsNull() ? 0 : f.AsInteger();
}

double TFuncoesCalculoIPTU::getValorFator(const Nullable<int>& id_item, TDateTime exercicio, PConnection connection) {
    if (id_item.IsNull()) return 0;
    return FirstValue(Open(connection, "SELECT VALOR_FATOR FROM TB_FATOR_VALORES WHERE ID_ITEM = :ID_ITEM AND DATA = :DATA",
                           {{"ID_ITEM", TValue(id_item.Value())}, {"DATA", TValue(DateText(exercicio))}}));
}

double TFuncoesCalculoIPTU::getValorFatorLocalizacao(int id_fator, TDateTime exercicio, PConnection connection) {
    return FirstValue(Open(connection,
                           "SELECT VALOR_FATOR FROM TB_FATOR_LOCALIZACAO_VALORES "
                           "WHERE ID_FATOR_LOCALIZACAO = :ID_FATOR AND DATA = :DATA",
                           {{"ID_FATOR", TValue(id_fator)}, {"DATA", TValue(DateText(exercicio))}}));
}

double TFuncoesCalculoIPTU::getValorSubtipo(const Zuv::Model::TImovel& imovel, const std::string& fator,
                                            TDateTime exercicio, PConnection connection) {
    return FirstValue(Open(connection,
                           "SELECT SV.VALOR FROM TB_SUBTIPOS_VALORES SV "
                           "WHERE SV.FATOR = :FATOR AND SV.DATA = :DATA AND EXISTS ("
                           "SELECT S.FATOR FROM TB_SUBTIPOS S "
                           "WHERE S.FATOR = SV.FATOR AND S.COD_COMBINACAO = SV.COD_COMBINACAO AND S.ID_ITEM IN ("
                           "SELECT I.FATOR_POSICAO FROM TB_IMOVEL I WHERE I.ID = :ID_IMOVEL "
                           "UNION SELECT I.FATOR_FACHADA FROM TB_IMOVEL I WHERE I.ID = :ID_IMOVEL) "
                           "GROUP BY S.FATOR, S.COD_COMBINACAO HAVING COUNT(*) > 1)",
                           {{"FATOR", TValue(fator)},
                            {"DATA", TValue(DateText(exercicio))},
                            {"ID_IMOVEL", TValue(imovel.Id())}}));
}

std::string TFuncoesCalculoIPTU::getFormulaPadrao(const std::string& tipo_formula) {
    static const std::pair<const char*, const char*> formulas[] = {
        {"VVT", "VVT := (AREA_TERRENO * FRACAO_IDEAL) * VALOR_M2_TERRENO * FATOR_LOCALIZACAO * TOPOGRAFIA * SITUACAO * PEDOLOGIA;"},
        {"VVE", "VVE := AREA_UNIDADE * VALOR_M2_EDIFICADO * (CATEGORIA / 100) * SUBTIPO * CONSERVACAO;"},
        {"VVI", "VVI := VVT + VVE;"},
        {"IPTU", "IPTU_VALOR := VVI * (IPTU_ALIQUOTA / 100);"},
        {"TCL", "TCL_VALOR := (TCL_ALIQUOTA / 100) * UFM_VALOR * AREA_UNIDADE;"},
        {"TCC", "TCC_VALOR := (TCC_ALIQUOTA / 100) * UFM_VALOR * TCC_TESTADA;"},
        {"TLP", "TLP_VALOR := (TLP_ALIQUOTA / 100) * UFM_VALOR * TLP_TESTADA;"},
        {"TIP", "TIP_VALOR := (TIP_ALIQUOTA / 100) * UFM_VALOR * TIP_TESTADA;"},
    };
    std::string upper = Platform::Rtl::UpperCase(tipo_formula);
    for (const auto& [name, text] : formulas)
        if (upper == name) return std::string(text) + "\r\n";
    return "";
}

bool TFuncoesCalculoIPTU::ExisteConflitoFaixaAliquota(TDateTime data, int id_item, double vvi_minimo,
                                                      double vvi_maximo, int id, PConnection connection) {
    return Overlaps(connection, "TB_IPTU_REGRA_ALIQUOTA", "VALOR_VENAL_MINIMO", "VALOR_VENAL_MAXIMO",
                    " AND ID_ITEM = :ID_ITEM", data, vvi_minimo, vvi_maximo, id, {{"ID_ITEM", TValue(id_item)}});
}

bool TFuncoesCalculoIPTU::ExisteConflitoFaixaFatorGleba(TDateTime data, double area_minima, double area_maxima, int id,
                                                        PConnection connection) {
    return Overlaps(connection, "TB_FATOR_GLEBA", "AREA_TERRENO_MINIMO", "AREA_TERRENO_MAXIMO", "", data, area_minima,
                    area_maxima, id, {});
}

bool TFuncoesCalculoIPTU::ExisteConflitoRegraParcelamento(TDateTime data, double iptu_minimo, double iptu_maximo,
                                                          int id, PConnection connection) {
    return Overlaps(connection, "TB_IPTU_REGRA_PARCELAS", "VALOR_IPTU_MINIMO", "VALOR_IPTU_MAXIMO", "", data,
                    iptu_minimo, iptu_maximo, id, {});
}

bool TFuncoesCalculoIPTU::ExisteConflitoRegraPrevio(TDateTime data, double iptu1, double iptu2, int id,
                                                    PConnection connection) {
    return Overlaps(connection, "TB_IPTU_REGRA_PREVIO", "VALOR_IPTU1", "VALOR_IPTU2", "", data, iptu1, iptu2, id, {});
}

}
