// The SELIC rates table: a year's months completed and one month's rate written, each in a transaction.
#include "DataService.Selic.h"
#include "Entidades.Zuv.h"
#include "Platform.Orm.Criteria.h"

namespace Zuv::Registers {

using Platform::Orm::Linq;
using Platform::Orm::TObjectRef;
using Platform::Rtl::TValue;
using Zuv::Model::TSelic;

// Keeps the one data-access object that the queries and the writes of this class go through. Both
// writing methods run their query first and open a transaction just for the changes.
TTabelaSelic::TTabelaSelic(std::shared_ptr<Vantrel::Persistence::IDAO<>> ADAO) : FDAO(std::move(ADAO)) {}

// Commit is reached when AWork returns normally; an exception skips it and leaves the guard to end
// the transaction on its way out. Callers flush inside AWork, so pending changes are sent before
// the commit.
template <class F> void TTabelaSelic::EmTransacao(F&& AWork) {
    Vantrel::Persistence::TTransactionGuard transacao(*FDAO);
    AWork();
    transacao.Commit();
}

int TTabelaSelic::CriarMesesFaltantes(int AAno) {
    auto criteria = Platform::Orm::TCriteria<TSelic>(FDAO->CreateCriteria(typeid(TSelic)));
    criteria.Add(Linq().Eq("Ano", TValue(AAno)));
    std::vector<int> meses;
    for (const auto& selic : criteria.List())
        meses.push_back(selic->Mes());
    // A full year returns here, before a transaction is opened.
    if (meses.size() == 12)
        return 0;
    // With rows for months 1 to 10, months 11 and 12 are saved and the result is 2.
    const std::vector<int> faltantes = TRegrasCadastro::MesesFaltantes(meses);
    EmTransacao([&] {
        for (int mes : faltantes) {
            auto selic = std::make_shared<TSelic>();
            selic->SetAno(AAno);
            selic->SetMes(mes);
            FDAO->Save(TObjectRef::Of(selic));
        }
        FDAO->Flush();
    });
    return static_cast<int>(faltantes.size());
}

std::optional<RRecusa> TTabelaSelic::Gravar(int AAno, int AMes,
                                            const std::optional<Platform::Rtl::TDecimal>& AValor,
                                            Platform::Rtl::TDateTime AHoje) {
    // Refused before the table is queried, so a refusal leaves nothing to undo.
    if (auto recusa = TRegrasCadastro::RecusaSelic(AAno, AMes, AHoje))
        return recusa;
    auto criteria = Platform::Orm::TCriteria<TSelic>(FDAO->CreateCriteria(typeid(TSelic)));
    // Ordering by Id before taking one row makes the choice stable if the month has more than one.
    criteria.Add(Linq().Eq("Ano", TValue(AAno))).Add(Linq().Eq("Mes", TValue(AMes))).AddOrder("Id").Take(1);
    const auto encontrados = criteria.List();
    auto selic = encontrados.empty() ? nullptr : encontrados.front();
    // Remembered now because selic is filled in below and can no longer tell a new row from a
    // found one.
    const bool novo = !selic;
    if (novo) {
        selic = std::make_shared<TSelic>();
        selic->SetAno(AAno);
        selic->SetMes(AMes);
    }
    if (AValor)
        selic->SetValor(*AValor);
    else
        selic->SetValor(Platform::Orm::Nullable<Platform::Rtl::TDecimal>());
    // A found row is already tracked by the manager, so the flush alone writes its change; a new
    // one has to be saved first.
    EmTransacao([&] {
        if (novo)
            FDAO->Save(TObjectRef::Of(selic));
        FDAO->Flush();
    });
    return std::nullopt;
}

std::vector<RMesSelic> TTabelaSelic::Meses() {
    auto criteria = Platform::Orm::TCriteria<TSelic>(FDAO->CreateCriteria(typeid(TSelic)));
    criteria.AddOrder("Ano", false).AddOrder("Mes");
    std::vector<RMesSelic> meses;
    for (const auto& selic : criteria.List()) {
        RMesSelic mes{selic->Ano(), selic->Mes(), std::nullopt};
        // A null value stays without a value instead of turning into 0, so a month not yet
        // informed differs from a rate of zero.
        if (selic->Valor().HasValue())
            mes.Valor = selic->Valor().Value();
        meses.push_back(mes);
    }
    return meses;
}

} // namespace Zuv::Registers
