// The seeding of the budget classification and of the 2016 revenue classification.
#include "Wox.Seed.h"

#include "Platform.Db.Connection.h"
#include "Platform.Db.Identifiers.h"
#include "Platform.Db.Pool.h"
#include "Platform.Db.Query.h"
#include "Platform.Orm.Mapping.h"
#include "Platform.Rtl.DateTime.h"
#include "Vantrel.Persistence.Id.SmartGuid36.h"
#include "Vantrel.XData.Json.h"
#include "Wox.Entidades.h"

namespace Suite::Wox {

namespace {

using Platform::Rtl::TValue;
using Vantrel::XData::TJsonValue;

std::vector<RCodigoDescricao> LinhasDe(const RCodigoDescricao* ALinhas, std::size_t ACount) {
    return {ALinhas, ALinhas + ACount};
}

// The table and column names of a mapped class, as the mapping gives them; each checked as a plain name, since
// they are written into the statement's text.
struct RTabelaMapeada {
    std::string Tabela;
    const Platform::Orm::TClassMap* Mapa;
    std::string Coluna(const char* AMembro) const {
        const auto* column = Mapa->FindColumnByMember(AMembro);
        if (!column)
            throw Platform::Orm::EMappingError(std::string("Class ") + Mapa->ClassName + " maps no member " + AMembro);
        Platform::Db::CheckPlainIdentifier(column->ColumnName, "column");
        return column->ColumnName;
    }
};

RTabelaMapeada Mapeada(const Platform::Orm::TMappingExplorer& AExplorer, const std::string& AClasse) {
    const auto* map = AExplorer.FindClassMap(AClasse);
    if (!map)
        throw Platform::Orm::EMappingError("Class " + AClasse + " is not mapped in this explorer");
    Platform::Db::CheckPlainIdentifier(map->Table, "table");
    if (!map->Schema.empty())
        Platform::Db::CheckPlainIdentifier(map->Schema, "schema");
    return {map->QualifiedTable(), map};
}

// Inside the transaction: the table locked against another starting server, then whether it holds a row.
bool Vazia(Platform::Db::IDBConnection& AConnection, const std::string& ATabela) {
    auto query = AConnection.CreateQuery();
    query->ExecSQL("LOCK TABLE " + ATabela + " IN EXCLUSIVE MODE");
    query->SetSQLText("SELECT 1 FROM " + ATabela + " LIMIT 1");
    query->Open();
    const bool vazia = query->Eof();
    query->Close();
    return vazia;
}

void Executar(Platform::Db::IDBConnection& AConnection, const std::string& ASql, const std::string& ALinhas) {
    auto query = AConnection.CreateQuery();
    query->SetSQLText(ASql);
    query->Params().ParamByName("LINHAS").SetValue(TValue(ALinhas));
    query->ExecSQL();
}

void SemearTabela(Platform::Db::IDBConnection& AConnection, const Platform::Orm::TMappingExplorer& AExplorer,
                  const RTabelaSemente& ATabela) {
    const auto t = Mapeada(AExplorer, ATabela.Classe);
    auto transaction = AConnection.BeginTransaction();
    if (!Vazia(AConnection, t.Tabela))
        return;   // the guard rolls back: nothing was written
    TJsonValue linhas = TJsonValue::Array();
    for (const auto& l : ATabela.Linhas) {
        TJsonValue linha = TJsonValue::Object();
        linha.Set("c", TJsonValue::Integer(l.Codigo));
        linha.Set("d", TJsonValue::String(l.Descricao));
        linhas.Add(std::move(linha));
    }
    Executar(AConnection,
             "INSERT INTO " + t.Tabela + " (" + t.Coluna("Codigo") + ", " + t.Coluna("Descricao") +
                 ") SELECT r.c, r.d FROM json_to_recordset(CAST(:LINHAS AS json)) AS r(c integer, d text)",
             linhas.ToString());
    transaction->Commit();
}

} // namespace

const std::vector<RTabelaSemente>& TabelasClassificacaoOrcamentaria() {
    static const std::vector<RTabelaSemente> tabelas = {
        {"TTipoEntidade",
         {{1, "Administração"}, {2, "Educação"}, {3, "Saúde"}, {4, "Hospital"}, {5, "RPPS"}, {6, "Autarquias"}}},
        {"TTipoAtoJuridico", {{1, "Lei"}, {2, "Decreto"}, {3, "Portaria"}, {4, "Outros"}, {5, "Resolução"}}},
        {"TPeriodicidadeRelLrf", {{1, "Bimestral/Quadrimestral"}, {2, "Semestral"}}},
        {"TTipoAgentePolitico",
         {{1, "Prefeito"}, {2, "Vice-Prefeito"}, {3, "Vereador"}, {4, "Vereador-Presidente"},
          {5, "Secretario Municipal"}, {6, "Gestor de Fundo"}, {7, "Diretor/Presidente"}, {8, "Superintendente"}}},
        {"TFuncaoGoverno",
         {{1, "Legislativa"}, {2, "Judiciária"}, {3, "Essencial à Justica"}, {4, "Administração"},
          {5, "Defesa Nacional"}, {6, "Segurança Pública"}, {7, "Relações Exteriores"}, {8, "Assistêncial Social"},
          {9, "Previdência Social"}, {10, "Saúde"}, {11, "Trabalho"}, {12, "Educação"}, {13, "Cultura"},
          {14, "Direitos de Cidadania"}, {15, "Urbanismo"}, {16, "Habitação"}, {17, "Saneamento"},
          {18, "Gestão Ambiental"}, {19, "Ciência e Tecnologia"}, {20, "Agricultura"}, {21, "Organização Agrária"},
          {22, "Indústria"}, {23, "Comércio e Serviços"}, {24, "Comunicações"}, {25, "Energia"},
          {26, "Transporte"}, {27, "Desporto e Lazer"}, {28, "Encargos Especias"}, {99, "Reserva de Contingência"}}},
        {"TSubFuncaoGoverno", LinhasDe(SSubFuncoes, SSubFuncoesCount)},
        {"TDespesaCategoriaEconomica",
         {{3, "Despesa Corrente"}, {4, "Despesa de Capital"}, {9, "Reserva de Contingência"}}},
        {"TDespesaGrupoNatureza",
         {{1, "Pessoal e Encargos Sociais"}, {2, "Juros e Encargos da Dívida"}, {3, "Outras Despesas Correntes"},
          {4, "Investimentos"}, {5, "Inversões Financeiras"}, {6, "Amortização da Dívida"},
          {9, "Reserva de Contingência"}}},
        {"TDespesaModalidadeAplicacao", LinhasDe(SModalidades, SModalidadesCount)},
        {"TDespesaElemento", LinhasDe(SElementos, SElementosCount)},
    };
    return tabelas;
}

void SemearClassificacaoOrcamentaria(Platform::Db::IDBConnectionPool& APool,
                                     const Platform::Orm::TMappingExplorer& AExplorer) {
    auto connection = APool.GetConnection();
    for (const auto& tabela : TabelasClassificacaoOrcamentaria())
        SemearTabela(*connection, AExplorer, tabela);
}

void SemearReceitaModelo2016(Platform::Db::IDBConnectionPool& APool, const Platform::Orm::TMappingExplorer& AExplorer) {
    const auto raiz = Mapeada(AExplorer, "TReceitaModelo");
    const auto versao = Mapeada(AExplorer, "TReceitaModelo2016");
    auto connection = APool.GetConnection();
    auto transaction = connection->BeginTransaction();
    if (!Vazia(*connection, versao.Tabela))
        return;
    const std::int32_t exercicio = TReceitaModelo2016().Exercicio();
    const auto agora = Platform::Rtl::Now();
    TJsonValue linhas = TJsonValue::Array();
    for (std::size_t i = 0; i < SReceitas2016Count; ++i) {
        const auto& r = SReceitas2016[i];
        TJsonValue linha = TJsonValue::Object();
        linha.Set("id", TJsonValue::String(Vantrel::Core::TSmartGuid36Generator::NewKey(agora)));
        linha.Set("codigo", TJsonValue::String(r.Codigo));
        linha.Set("categoria", TJsonValue::Integer(r.Categoria));
        linha.Set("origem", TJsonValue::Integer(r.Origem));
        linha.Set("especie", TJsonValue::Integer(r.Especie));
        linha.Set("rubrica", TJsonValue::Integer(r.Rubrica));
        linha.Set("alinea", TJsonValue::Integer(r.Alinea));
        linha.Set("subalinea", TJsonValue::Integer(r.Subalinea));
        linha.Set("especificacao", TJsonValue::String(r.Especificacao));
        linha.Set("descricao", TJsonValue::String(r.Descricao));
        linhas.Add(std::move(linha));
    }
    const std::string json = linhas.ToString();
    const std::vector<std::pair<const char*, const char*>> colunas = {
        {"Id", "id text"},           {"Codigo", "codigo text"},     {"Categoria", "categoria integer"},
        {"Origem", "origem integer"}, {"Especie", "especie integer"}, {"Rubrica", "rubrica integer"},
        {"Alinea", "alinea integer"}, {"Subalinea", "subalinea integer"},
        {"Especificacao", "especificacao text"}, {"Descricao", "descricao text"}};
    std::string nomes = raiz.Coluna("Exercicio"), valores = std::to_string(exercicio), tipos;
    for (const auto& [membro, tipo] : colunas) {
        const std::string campo = std::string(tipo).substr(0, std::string(tipo).find(' '));
        nomes += ", " + raiz.Coluna(membro);
        valores += ", r." + campo;
        tipos += std::string(tipos.empty() ? "" : ", ") + tipo;
    }
    Executar(*connection,
             "INSERT INTO " + raiz.Tabela + " (" + nomes + ") SELECT " + valores +
                 " FROM json_to_recordset(CAST(:LINHAS AS json)) AS r(" + tipos + ")",
             json);
    // The version's table holds the root's key in its join column.
    const std::string juncao = versao.Mapa->PrimaryJoinColumns.empty() ? std::string("ID")
                                                                       : versao.Mapa->PrimaryJoinColumns.front();
    Platform::Db::CheckPlainIdentifier(juncao, "column");
    Executar(*connection,
             "INSERT INTO " + versao.Tabela + " (" + juncao +
                 ") SELECT r.id FROM json_to_recordset(CAST(:LINHAS AS json)) AS r(id text)",
             json);
    transaction->Commit();
}

} // namespace Suite::Wox
