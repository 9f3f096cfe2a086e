// The seeding of the budget classification and of the 2016 revenue classification.
#include "Wox.Seed.h"

#include "Platform.Db.Connection.h"
#include "Platform.Db.Identifiers.h"
#include "Platform.Db.Query.h"
#include "Wox.Seed.Steps.h"

namespace Suite::Wox {

namespace {

// Supplies the rows of the budget classification, the table lock, and the two entry points that
// run the seeding templates with TGenericDAO. The short code tables are written out here, and the
// long ones are copied from the embedded arrays. Each template step opens a transaction, calls
// TravarTabela, counts the rows and writes only into an empty table. A text changed here therefore
// does not reach a database whose table already holds rows.
std::vector<RCodigoDescricao> LinhasDe(const RCodigoDescricao* ALinhas, std::size_t ACount) {
    // The braces hold two pointers, not rows, so the vector's range constructor runs: a count of 3
    // copies ALinhas[0] to ALinhas[2], and a count of 0 gives an empty vector. The texts are not
    // copied, only the pointers to them.
    return {ALinhas, ALinhas + ACount};
}

} // namespace

void TravarTabela(Platform::Db::IDBConnection& AConnection, const Platform::Orm::TMappingExplorer& AExplorer,
                  std::type_index AClasse) {
    const auto* map = AExplorer.FindClassMap(AClasse);
    // An unmapped class has no table name to lock, so it ends the step before any SQL is sent.
    if (!map)
        throw Platform::Orm::EMappingError(std::string("Class ") + AClasse.name() +
                                           " is not mapped in this explorer");
    // The names are written into the statement's text: each is checked as a plain name.
    Platform::Db::CheckPlainIdentifier(map->Table, "table");
    if (!map->Schema.empty())
        Platform::Db::CheckPlainIdentifier(map->Schema, "schema");
    // PostgreSQL keeps this lock until the transaction ends, which is why the caller opens one
    // first. EXCLUSIVE conflicts with itself and with writers but lets plain reads through. A
    // second server waits here and counts the rows only after the first has committed or rolled
    // back.
    AConnection.CreateQuery()->ExecSQL("LOCK TABLE " + map->QualifiedTable() + " IN EXCLUSIVE MODE");
}

// The position of a table is part of the contract: SemearClassificacaoOrcamentariaCom pairs t[0]
// to t[9] with fixed entity classes. Swapping two entries makes the class-name check in
// SemearCodigos throw, and an entry added at the end is not seeded until a call for it is added
// there.
const std::vector<RTabelaSemente>& TabelasClassificacaoOrcamentaria() {
    static const std::vector<RTabelaSemente> tabelas = {
        {"TTipoEntidade",
         {{1, "Administração"},
          {2, "Educação"},
          {3, "Saúde"},
          {4, "Hospital"},
          {5, "RPPS"},
          {6, "Autarquias"}}},
        {"TTipoAtoJuridico", {{1, "Lei"}, {2, "Decreto"}, {3, "Portaria"}, {4, "Outros"}, {5, "Resolução"}}},
        {"TPeriodicidadeRelLrf", {{1, "Bimestral/Quadrimestral"}, {2, "Semestral"}}},
        {"TTipoAgentePolitico",
         {{1, "Prefeito"},
          {2, "Vice-Prefeito"},
          {3, "Vereador"},
          {4, "Vereador-Presidente"},
          {5, "Secretario Municipal"},
          {6, "Gestor de Fundo"},
          {7, "Diretor/Presidente"},
          {8, "Superintendente"}}},
        {"TFuncaoGoverno",
         {{1, "Legislativa"},
          {2, "Judiciária"},
          {3, "Essencial à Justica"},
          {4, "Administração"},
          {5, "Defesa Nacional"},
          {6, "Segurança Pública"},
          {7, "Relações Exteriores"},
          {8, "Assistêncial Social"},
          {9, "Previdência Social"},
          {10, "Saúde"},
          {11, "Trabalho"},
          {12, "Educação"},
          {13, "Cultura"},
          {14, "Direitos de Cidadania"},
          {15, "Urbanismo"},
          {16, "Habitação"},
          {17, "Saneamento"},
          {18, "Gestão Ambiental"},
          {19, "Ciência e Tecnologia"},
          {20, "Agricultura"},
          {21, "Organização Agrária"},
          {22, "Indústria"},
          {23, "Comércio e Serviços"},
          {24, "Comunicações"},
          {25, "Energia"},
          {26, "Transporte"},
          {27, "Desporto e Lazer"},
          {28, "Encargos Especias"},
          {99, "Reserva de Contingência"}}},
        {"TSubFuncaoGoverno", LinhasDe(SSubFuncoes, SSubFuncoesCount)},
        {"TDespesaCategoriaEconomica",
         {{3, "Despesa Corrente"}, {4, "Despesa de Capital"}, {9, "Reserva de Contingência"}}},
        {"TDespesaGrupoNatureza",
         {{1, "Pessoal e Encargos Sociais"},
          {2, "Juros e Encargos da Dívida"},
          {3, "Outras Despesas Correntes"},
          {4, "Investimentos"},
          {5, "Inversões Financeiras"},
          {6, "Amortização da Dívida"},
          {9, "Reserva de Contingência"}}},
        {"TDespesaModalidadeAplicacao", LinhasDe(SModalidades, SModalidadesCount)},
        {"TDespesaElemento", LinhasDe(SElementos, SElementosCount)},
    };
    return tabelas;
}

void SemearClassificacaoOrcamentaria(const std::shared_ptr<Platform::Db::IDBConnectionPool>& APool,
                                     const std::shared_ptr<Platform::Orm::TMappingExplorer>& AExplorer) {
    SemearClassificacaoOrcamentariaCom<Vantrel::Persistence::TGenericDAO>(APool, AExplorer);
}

void SemearReceitaModelo2016(const std::shared_ptr<Platform::Db::IDBConnectionPool>& APool,
                             const std::shared_ptr<Platform::Orm::TMappingExplorer>& AExplorer) {
    SemearReceitaModelo2016Com<Vantrel::Persistence::TGenericDAO>(APool, AExplorer);
}

} // namespace Suite::Wox
