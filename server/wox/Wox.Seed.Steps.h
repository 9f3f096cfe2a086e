// The seeding steps of the public-accounting modules over a data-access class template: the modules seed
// through TGenericDAO; the tests give it a subclass that counts or fails its calls.
#pragma once
#include <memory>
#include <typeindex>
#include "Platform.Db.Pool.h"
#include "Platform.Orm.Mapping.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.Persistence.DAO.h"
#include "Wox.Entidades.h"
#include "Wox.Seed.h"

namespace Suite::Wox {

// Inside the step's transaction: the table of the class locked against another starting server.
void TravarTabela(Platform::Db::IDBConnection& AConnection, const Platform::Orm::TMappingExplorer& AExplorer,
                  std::type_index AClasse);

// One code table: its data-access object takes one connection of the pool when it is made and gives it back
// when the step ends, also after an error; an empty table receives its rows in list order.
template <class T, template <class> class TDAO>
void SemearCodigos(const std::shared_ptr<Platform::Db::IDBConnectionPool>& APool,
                   const std::shared_ptr<Platform::Orm::TMappingExplorer>& AExplorer,
                   const RTabelaSemente& ATabela) {
    const auto* map = AExplorer->FindClassMap(typeid(T));
    if (!map || map->ClassName != ATabela.Classe)
        throw Vantrel::Core::EVantrelCoreException("The seed rows of " + ATabela.Classe +
                                                   " are not of the mapped class");
    const std::shared_ptr<Vantrel::Persistence::IDAO<T>> dao =
        std::make_shared<TDAO<T>>(true, APool, AExplorer);
    Vantrel::Persistence::TTransactionGuard transacao(*dao);
    TravarTabela(*dao->Connection(), *AExplorer, typeid(T));
    if (dao->CountAll() > 0)
        return;
    for (const auto& linha : ATabela.Linhas) {
        auto nova = std::make_shared<T>();
        nova->SetCodigo(linha.Codigo);
        nova->SetDescricao(linha.Descricao);
        const auto gerida = dao->Replicate(nova);
        dao->Flush();
        dao->Evict(Vantrel::Persistence::TObjectRef::Of(gerida));
    }
    transacao.Commit();
}

template <template <class> class TDAO>
void SemearClassificacaoOrcamentariaCom(const std::shared_ptr<Platform::Db::IDBConnectionPool>& APool,
                                        const std::shared_ptr<Platform::Orm::TMappingExplorer>& AExplorer) {
    const auto& t = TabelasClassificacaoOrcamentaria();
    SemearCodigos<TTipoEntidade, TDAO>(APool, AExplorer, t[0]);
    SemearCodigos<TTipoAtoJuridico, TDAO>(APool, AExplorer, t[1]);
    SemearCodigos<TPeriodicidadeRelLrf, TDAO>(APool, AExplorer, t[2]);
    SemearCodigos<TTipoAgentePolitico, TDAO>(APool, AExplorer, t[3]);
    SemearCodigos<TFuncaoGoverno, TDAO>(APool, AExplorer, t[4]);
    SemearCodigos<TSubFuncaoGoverno, TDAO>(APool, AExplorer, t[5]);
    SemearCodigos<TDespesaCategoriaEconomica, TDAO>(APool, AExplorer, t[6]);
    SemearCodigos<TDespesaGrupoNatureza, TDAO>(APool, AExplorer, t[7]);
    SemearCodigos<TDespesaModalidadeAplicacao, TDAO>(APool, AExplorer, t[8]);
    SemearCodigos<TDespesaElemento, TDAO>(APool, AExplorer, t[9]);
}

// The 2016 revenue classification: every row saved (its key made then) and evicted, no flush.
template <template <class> class TDAO>
void SemearReceitaModelo2016Com(const std::shared_ptr<Platform::Db::IDBConnectionPool>& APool,
                                const std::shared_ptr<Platform::Orm::TMappingExplorer>& AExplorer) {
    const std::shared_ptr<Vantrel::Persistence::IDAO<TReceitaModelo2016>> dao =
        std::make_shared<TDAO<TReceitaModelo2016>>(true, APool, AExplorer);
    Vantrel::Persistence::TTransactionGuard transacao(*dao);
    TravarTabela(*dao->Connection(), *AExplorer, typeid(TReceitaModelo2016));
    if (dao->CountAll() > 0)
        return;
    for (std::size_t i = 0; i < SReceitas2016Count; ++i) {
        const auto& r = SReceitas2016[i];
        auto nova = std::make_shared<TReceitaModelo2016>();
        nova->SetCategoria(r.Categoria);
        nova->SetOrigem(r.Origem);
        nova->SetEspecie(r.Especie);
        nova->SetRubrica(r.Rubrica);
        nova->SetAlinea(r.Alinea);
        nova->SetSubalinea(r.Subalinea);
        nova->SetCodigo(r.Codigo);
        nova->SetEspecificacao(r.Especificacao);
        nova->SetDescricao(Platform::Orm::Nullable<std::string>(std::string(r.Descricao)));
        const auto ref = Vantrel::Persistence::TObjectRef::Of(nova);
        dao->Save(ref);
        dao->Evict(ref);
    }
    transacao.Commit();
}

} // namespace Suite::Wox
