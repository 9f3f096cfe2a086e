// The data service of the revenue codes and of the small federal tax tables read by date: income tax with its
// brackets, social security and the municipal fiscal unit, with the reasons why a tax is not charged.
#pragma once
#include <memory>
#include <string>
#include "DataService.Interfaces.h"
#include "Platform.Di.Types.h"
#include "Vantrel.Persistence.DataService.h"
#include "Zuv.Instances.Declarations.h"

namespace Zuv::Dam {

using Platform::Rtl::TDateTime;
using Platform::Rtl::TDecimal;

class TReceitaService : public Vantrel::Persistence::TGenericDataService<Zuv::Model::TReceita>,
                        public virtual Zuv::Model::IReceitaService {
public:
    using TGenericDataService::TGenericDataService;

    // A key without a revenue code is the caller's error (EArgumentException).
    std::string getNome(int _id_receita) override;
    TDecimal getValorTetoINSS(TDateTime data) override;
    TDecimal getValorAliquotaINSS(TDateTime data) override;
    TDecimal getValorDeducaoSimplificada(TDateTime data) override;
    TDecimal getValorAliquotaIRPJ(TDateTime data) override;
    // The bracket whose lower bound is the greatest strictly below the base, in the newest table dated on or
    // before the date.
    TDecimal getValorAliquotaIRPF(TDateTime data, const TDecimal& valor) override;
    TDecimal getValorDeducaoIRPF(TDateTime data, const TDecimal& valor) override;
    std::string getMotivoNaoCobrancaINSS(TDateTime data) override;
    std::string getMotivoNaoCobrancaIRPF(TDateTime data, const TDecimal& valor) override;
    std::string getMotivoNaoCobrancaIRPJ(TDateTime data) override;
    TDecimal getValorUFIR(TDateTime data) override;
    bool ExisteReceita(std::optional<int> id_receita, const std::string& nome_receita) override;
    bool ExisteTabelaIR(TDateTime data, int id_ir) override;
    bool ExisteTabelaINSS(TDateTime data, int id_inss) override;
    bool ExisteTabelaUFIR(TDateTime data, int id_ufir) override;

private:
    template <class T> std::shared_ptr<T> EmVigor(TDateTime data);
    template <class T> bool ExisteTabela(TDateTime data, int id, int (T::*AChave)() const);
    // The first column of the bracket query (lines of the rate or deduction variant); none when no row.
    std::optional<TDecimal> Faixa(const char* AColuna, TDateTime data, const TDecimal* valor);
};

} // namespace Zuv::Dam

ZUV_DI_CLASS(Zuv::Dam::TReceitaService, "DataService.Receita.TReceitaService")
