// The data service of the revenue codes and the small tax tables by date: income tax, INSS, fiscal unit.
#include "DataService.Receita.h"
#include "Entidades.Zuv.h"
#include "Platform.Orm.Criteria.h"
#include "Vantrel.Persistence.Drivers.FireDAC.h"
#include "Vantrel.Utils.Dialog.h"

namespace Zuv::Dam {

using Platform::Orm::Linq;
using Platform::Rtl::TValue;
using Zuv::Model::TInss;
using Zuv::Model::TIr;
using Zuv::Model::TReceita;
using Zuv::Model::TUfir;

// Answers which tax figures apply on a date by reading tables whose rows each take effect on their
// own date. EmVigor sorts the rows dated on or before the given day newest first and takes one, so
// a row stays in force until a later one replaces it, and null means the date precedes the whole
// table. The INSS, IRPJ and fiscal unit getters read a field of that row, while the IRPF ones go
// through the SQL in Faixa because their rate depends on the amount too. Getters turn a missing
// row into zero, and the getMotivo methods tell the cases behind a zero apart.
template <class T> std::shared_ptr<T> TReceitaService::EmVigor(TDateTime data) {
    return CreateCriteria(typeid(T))
        .Add(Linq().Le("Data", TValue(data)))
        .OrderBy("Data", false)
        .Take(1)
        .UniqueObject()
        .template As<T>();
}

// Tells whether another row already holds exactly this date. An id below 1 stands for a record
// without a key yet, so a row found there always counts; otherwise the record's own row is
// ignored. With key 7 stored on the date, id 0 and id 9 give true and id 7 gives false.
template <class T> bool TReceitaService::ExisteTabela(TDateTime data, int id, int (T::*AChave)() const) {
    auto tabela =
        CreateCriteria(typeid(T)).Add(Linq().Eq("Data", TValue(data))).UniqueObject().template As<T>();
    if (!tabela)
        return false;
    return id < 1 || ((*tabela).*AChave)() != id;
}

std::string TReceitaService::getNome(int _id_receita) {
    auto receita = Find(TValue(_id_receita));
    if (!receita)
        throw Platform::Rtl::EArgumentException("Não existe receita com o código " +
                                                std::to_string(_id_receita) + ".");
    return receita->Descricao();
}

TDecimal TReceitaService::getValorTetoINSS(TDateTime data) {
    auto inss = EmVigor<TInss>(data);
    return inss ? inss->ValorTeto() : TDecimal();
}

TDecimal TReceitaService::getValorAliquotaINSS(TDateTime data) {
    auto inss = EmVigor<TInss>(data);
    return inss ? inss->Aliquota() : TDecimal();
}

TDecimal TReceitaService::getValorDeducaoSimplificada(TDateTime data) {
    auto ir = EmVigor<TIr>(data);
    return ir ? ir->DeducaoSimplificada() : TDecimal();
}

TDecimal TReceitaService::getValorAliquotaIRPJ(TDateTime data) {
    auto ir = EmVigor<TIr>(data);
    return ir ? ir->AliquotaIrpj() : TDecimal();
}

// Unpivots the four bracket columns of each tb_ir row into rows, keeps the four of the newest
// table in force, then picks one bracket. The "first 4" relies on one tb_ir row per date. AColuna
// is pasted into the SQL, so it must be a fixed column name, never input.
std::optional<TDecimal> TReceitaService::Faixa(const char* AColuna, TDateTime data, const TDecimal* valor) {
    auto query = Vantrel::Persistence::TFireDacQuery::New(Connection());
    std::vector<std::string> linhas{
        std::string("select first 1 ") + AColuna + " from ",
        "(select first 4 * from ",
        "(select data, faixa1 as faixa, aliquota1 as aliquota, deducao1 as deducao from tb_ir ",
        "union all ",
        "select data, faixa2 as faixa, aliquota2 as aliquota, deducao2 as deducao from tb_ir ",
        "union all ",
        "select data, faixa3 as faixa, aliquota3 as aliquota, deducao3 as deducao from tb_ir ",
        "union all ",
        "select data, faixa4 as faixa, aliquota4 as aliquota, deducao4 as deducao from tb_ir ",
        ") as tabela ",
        "where data <= :data ",
        "order by data desc) as v "};
    // The bound is exclusive: with brackets starting at 0, 1000 and 2000, an amount of 2000 takes
    // the 1000 bracket and 2000.01 the 2000 one. Without an amount the row returned is arbitrary,
    // which only suits an existence test.
    if (valor) {
        linhas.push_back("where faixa < :valor ");
        linhas.push_back("order by faixa desc ");
    }
    query->SetSQL(linhas);
    query->setParamValue("data", TValue(data.DatePart()));
    if (valor)
        query->setParamValue("valor", TValue(*valor));
    query->Open();
    auto& dataset = query->getDataset();
    if (dataset.Eof())
        return std::nullopt;
    // A null column becomes zero, so nullopt keeps the single meaning that no bracket matched.
    const auto& campo = dataset.Fields()[0];
    return campo.IsNull() ? TDecimal() : campo.AsDecimal();
}

TDecimal TReceitaService::getValorAliquotaIRPF(TDateTime data, const TDecimal& valor) {
    return Faixa("aliquota", data, &valor).value_or(TDecimal());
}

TDecimal TReceitaService::getValorDeducaoIRPF(TDateTime data, const TDecimal& valor) {
    return Faixa("deducao", data, &valor).value_or(TDecimal());
}

std::string TReceitaService::getMotivoNaoCobrancaINSS(TDateTime data) {
    auto inss = EmVigor<TInss>(data);
    if (!inss)
        return "Não existe registro na tabela de INSS para a data";
    if (inss->Aliquota().IsZero())
        return "Alíquota igual a 0% na tabela de INSS";
    return {};
}

// The lookup without an amount must come first: it proves a table is in force, so an empty second
// result can only mean the amount lies below every bracket.
std::string TReceitaService::getMotivoNaoCobrancaIRPF(TDateTime data, const TDecimal& valor) {
    if (!Faixa("aliquota", data, nullptr))
        return "Não existe registro na tabela de IR para a data";
    const auto aliquota = Faixa("aliquota", data, &valor);
    if (!aliquota)
        return "Valor da BC abaixo da 1a faixa da tabela de IR";
    if (aliquota->IsZero())
        return "Alíquota igual a 0% na tabela de IR";
    return {};
}

std::string TReceitaService::getMotivoNaoCobrancaIRPJ(TDateTime data) {
    auto ir = EmVigor<TIr>(data);
    if (!ir)
        return "Não existe registro na tabela de IR para a data";
    if (ir->AliquotaIrpj().IsZero())
        return "Alíquota igual a 0% na tabela de IR";
    return {};
}

TDecimal TReceitaService::getValorUFIR(TDateTime data) {
    auto ufir = EmVigor<TUfir>(data);
    return ufir ? ufir->Valor() : TDecimal();
}

// Checks only that a code was given, not that it exists in the database; a missing one also shows
// the user a warning.
bool TReceitaService::ExisteReceita(std::optional<int> id_receita, const std::string& nome_receita) {
    if (id_receita)
        return true;
    Vantrel::Core::TDialogUtils::ShowMessage(
        "A receita de " + nome_receita +
            " não foi definida na tabela de parametros!\r"
            "Retorne à tabela de parâmetros e defina uma receita válida para o " +
            nome_receita + ".",
        Vantrel::Core::TMsgDlgType::mtWarning);
    return false;
}

bool TReceitaService::ExisteTabelaIR(TDateTime data, int id_ir) {
    return ExisteTabela<TIr>(data, id_ir, &TIr::IdIr);
}

bool TReceitaService::ExisteTabelaINSS(TDateTime data, int id_inss) {
    return ExisteTabela<TInss>(data, id_inss, &TInss::IdInss);
}

bool TReceitaService::ExisteTabelaUFIR(TDateTime data, int id_ufir) {
    return ExisteTabela<TUfir>(data, id_ufir, &TUfir::IdUfir);
}

} // namespace Zuv::Dam
