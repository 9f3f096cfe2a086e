// The dashboard queries of the central log.
#include "Log.DataService.h"

#include <algorithm>
#include <functional>
#include <string>
#include "Platform.Db.Query.h"

namespace Suite::Log {

namespace {

// The dashboards count days of Brazil: the windows use the session's current_date, so the session takes the
// time zone for the read's own transaction alone (a pooled connection keeps its own setting).
template <class F>
void ReadInSaoPauloTime(Platform::Db::IDBConnection& AConnection, const std::string& ASql, F&& AParams,
                        const std::function<void(Platform::Db::IDBQuery&)>& ARow) {
    // The transaction must be open before the time zone is set: set_config with true lasts only
    // until the transaction ends, so without one the setting would be gone before the read.
    auto transaction = AConnection.BeginTransaction();
    {
        auto zone = AConnection.CreateQuery();
        // set_config accepts a bound value, which SET LOCAL does not. It is a SELECT that returns
        // a row, hence Open below.
        zone->SetSQLText("SELECT set_config('TimeZone', :ZONA, true)");
        zone->Params().ParamByName("ZONA").SetValue(Platform::Rtl::TValue(std::string("America/Sao_Paulo")));
        zone->Open();
    }
    auto query = AConnection.CreateQuery();
    query->SetSQLText(ASql);
    // The values are bound after the text is set and before Open, because the parameter names come
    // from the text.
    AParams(*query);
    query->Open();
    // ARow gets the query standing on the current row. It must copy out what it needs and leave
    // the moving to this loop.
    for (; !query->Eof(); query->Next())
        ARow(*query);
    query->Close();
    transaction->Commit();
}

// A null count reads as 0. The database value is read as 64 bits and narrowed to 32, so counts are
// expected to stay within 2147483647.
std::int32_t Contagem(Platform::Db::IDBQuery& AQuery, const char* AName) {
    const auto& field = AQuery.Fields().FieldByName(AName);
    return field.IsNull() ? 0 : static_cast<std::int32_t>(field.AsInt64());
}

// Each branch counts one flag and puts 0 in the other's column, and the outer sum merges them. A
// system with 5 rows N and 2 rows S gives (5,0) and (0,2), hence 5, 2 and total 7. A system with
// only one kind still gets a 0 for the other.
constexpr const char* SResumo =
    "SELECT a.sistema, sum(a.qtd_erro_nao) qtd_erro_nao, sum(a.qtd_erro_sim) qtd_erro_sim, "
    "(sum(a.qtd_erro_nao) + sum(a.qtd_erro_sim)) total FROM (SELECT sistema, Count(*) as qtd_erro_nao, "
    "0 as qtd_erro_sim FROM log.log_geral where erro = :NAO group by sistema UNION ALL SELECT sistema, "
    "0 as qtd_erro_nao, Count(*) as qtd_erro_sim FROM log.log_geral where erro = :SIM group by sistema ) as "
    "a "
    "group by a.sistema";

// The windows of the summary, each with its filter on the reception time.
struct RJanela {
    const char* Nome;
    const char* Filtro;
};
// Each filter is only a lower bound, so the windows nest: on 10 March they start on the 10th, the
// 9th, the 3rd and 10 February, and "ontem" includes today as well. The names become part of the
// column names that getResumoLogData reads.
constexpr RJanela SJanelas[] = {{"dia", "current_date"},
                                {"ontem", "current_date - interval '1 day'"},
                                {"semana", "current_date - interval '1 week'"},
                                {"mes", "current_date - interval '1 month'"}};

// Builds the same shape as SResumo for the four windows: eight columns, one branch for each, and
// an outer sum for each system.
std::string ResumoPorJanelaSql() {
    std::vector<std::string> colunas;
    for (const auto& janela : SJanelas) {
        colunas.push_back(std::string("qtd_erro_") + janela.Nome + "_nao");
        colunas.push_back(std::string("qtd_erro_") + janela.Nome + "_sim");
    }
    std::string ramos;
    // The columns were added in pairs, so i / 2 finds the window and i % 2 the flag. For i = 5
    // that is window 2, "semana", with :SIM, counted as qtd_erro_semana_sim.
    for (std::size_t i = 0; i < colunas.size(); ++i) {
        const RJanela& janela = SJanelas[i / 2];
        std::string select = "SELECT sistema";
        // Every branch lists all eight columns in one order, because UNION ALL matches them by
        // position.
        for (std::size_t j = 0; j < colunas.size(); ++j)
            select += (i == j ? ", Count(*) as " : ", 0 as ") + colunas[j];
        if (!ramos.empty())
            ramos += " UNION ALL ";
        ramos += select + " FROM log.log_geral WHERE erro = " + (i % 2 == 0 ? ":NAO" : ":SIM") +
                 " AND sync_data_hora >= " + janela.Filtro + " group by sistema";
    }
    std::string sql = "SELECT a.sistema";
    for (const auto& coluna : colunas)
        sql += ", sum(a." + coluna + ") " + coluna;
    for (const auto& janela : SJanelas)
        sql += std::string(", (sum(a.qtd_erro_") + janela.Nome + "_nao) + sum(a.qtd_erro_" + janela.Nome +
               "_sim)) total_" + janela.Nome;
    return sql + " FROM (" + ramos + ") as a group by a.sistema";
}

// The crosstab's source query is text the function runs itself, so the day count reaches it through
// format() as an integer the server renders, never as text of ours. The day series steps over timestamps
// without time zone: over the session's zone a step across an old daylight-saving change lost a day.
constexpr const char* SGrafico =
    "SELECT data, coalesce(belmora, 0) belmora, coalesce(kuz, 0) kuz, coalesce(wox, 0) wox, "
    "coalesce(jux, 0) jux, coalesce(zuv, 0) zuv, coalesce(corvento, 0) corvento FROM crosstab("
    "format('SELECT serie.data, dia_count.sistema, coalesce(dia_count.qtd, 0) qtd FROM (SELECT "
    "generate_series(((''now()''::timestamptz at time zone ''BRT'')::date - (%s))::timestamp, "
    "(''now()''::timestamptz at time zone ''BRT'')::date::timestamp, ''1 day''::interval)::date AS data) "
    "serie "
    "LEFT JOIN (SELECT date (ano::varchar||''-''||mes::varchar||''-''||dia::varchar) AS data, sistema, qtd "
    "FROM (SELECT date_part(''year'', sync_data_hora) ano, date_part(''month'', sync_data_hora) mes, "
    "date_part(''day'', sync_data_hora) dia, sistema, count(*) as qtd FROM log.log_geral "
    "GROUP BY ano, mes, dia, sistema ORDER BY ano, mes, dia, sistema) contagem) dia_count "
    "ON dia_count.data = serie.data order by 1,2', :QTD_DIAS::integer), "
    "'SELECT sistema FROM unnest( array[''BELMORA'', ''KUZ12D'', ''WOX15H'', ''JUX40H'', ''ZUV12D'',"
    "''CORVENTO''] ) AS sistema') AS ct(data date, belmora integer, kuz integer, wox integer, jux integer, "
    "zuv integer, corvento integer) ORDER BY data";

// Both summary texts use these two names, so they share this binder; the chart's text has its own.
void BindFlags(Platform::Db::IDBQuery& AQuery) {
    AQuery.Params().ParamByName("NAO").SetValue(Platform::Rtl::TValue(std::string("N")));
    AQuery.Params().ParamByName("SIM").SetValue(Platform::Rtl::TValue(std::string("S")));
}

} // namespace

// Returns one item for each system found in the log. The query sets no order between systems, so
// callers cannot rely on one.
std::vector<TLogResumoSyncDTO> TLogGeralSyncDataService::getDadosResumo() {
    std::vector<TLogResumoSyncDTO> result;
    ReadInSaoPauloTime(*Connection(), SResumo, BindFlags, [&](Platform::Db::IDBQuery& q) {
        result.emplace_back(q.Fields().FieldByName("sistema").AsString(), Contagem(q, "qtd_erro_nao"),
                            Contagem(q, "qtd_erro_sim"), Contagem(q, "total"));
    });
    return result;
}

std::vector<TLogResumoLogDataSyncDTO> TLogGeralSyncDataService::getResumoLogData() {
    // The text depends only on constants, so it is built at the first call and kept for later
    // ones.
    static const std::string sql = ResumoPorJanelaSql();
    std::vector<TLogResumoLogDataSyncDTO> result;
    ReadInSaoPauloTime(*Connection(), sql, BindFlags, [&](Platform::Db::IDBQuery& q) {
        // Here the S count comes before the N count in each pair, the reverse of getDadosResumo.
        // All the counts have one type, so a swapped pair would still compile.
        result.emplace_back(q.Fields().FieldByName("sistema").AsString(), Contagem(q, "qtd_erro_dia_sim"),
                            Contagem(q, "qtd_erro_dia_nao"), Contagem(q, "qtd_erro_ontem_sim"),
                            Contagem(q, "qtd_erro_ontem_nao"), Contagem(q, "qtd_erro_semana_sim"),
                            Contagem(q, "qtd_erro_semana_nao"), Contagem(q, "qtd_erro_mes_sim"),
                            Contagem(q, "qtd_erro_mes_nao"));
    });
    return result;
}

std::vector<TLogGraficoLogsLineSyncDTO> TLogGeralSyncDataService::getGraficosLogsLine(int qtdDias) {
    // The series runs from today minus this number up to today: 0 gives one day and 7 gives eight.
    // At -1 it would start tomorrow, so the result is empty; lower values are raised to that, and
    // high ones are cut to the maximum.
    const int dias = std::clamp(qtdDias, -1, SMaxDiasGrafico);
    std::vector<TLogGraficoLogsLineSyncDTO> result;
    ReadInSaoPauloTime(
        *Connection(), SGrafico,
        [dias](Platform::Db::IDBQuery& q) {
            q.Params().ParamByName("QTD_DIAS").SetValue(Platform::Rtl::TValue(dias));
        },
        [&](Platform::Db::IDBQuery& q) {
            // Days without log rows still arrive, with zeros, because the query starts from the
            // day series and joins the counts to it.
            result.emplace_back(q.Fields().FieldByName("data").AsDateTime(), Contagem(q, "belmora"),
                                Contagem(q, "kuz"), Contagem(q, "wox"), Contagem(q, "jux"),
                                Contagem(q, "zuv"), Contagem(q, "corvento"));
        });
    return result;
}

} // namespace Suite::Log
