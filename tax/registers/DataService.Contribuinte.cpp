// The taxpayer register's data service: lookups by CPF/CNPJ, active counts and the deletion.
#include "DataService.Contribuinte.h"

#include <memory>
#include <optional>
#include <vector>
#include "Entidades.Zuv.h"
#include "Platform.Orm.Criteria.h"
#include "Vantrel.Core.PersistenceExceptions.h"
#include "Vantrel.Persistence.Drivers.FireDAC.h"
#include "Vantrel.Utils.h"

namespace Zuv::Registers {

using Platform::Orm::Linq;
using Platform::Orm::TProjections;
using Platform::Rtl::TValue;

namespace {

// What may still refer to a taxpayer, as the refusal names it. Foreign keys do not guard all of these
// columns, so each is counted before the delete.
struct RReferencia {
    const char* Tabela;
    const char* Coluna;
    const char* Contagem; // what is counted: rows, or the properties whose versions refer
    const char* Descricao;
};

constexpr RReferencia Referencias[] = {
    {"TB_DAM", "ID_CONTRIBUINTE", "COUNT(*)", "DAM"},
    {"TB_ALVARA", "ID_CONTRIBUINTE", "COUNT(*)", "alvará"},
    {"TB_HABITE", "ID_CONTRIBUINTE", "COUNT(*)", "habite-se"},
    {"TB_ITBI", "ID_ADQUIRENTE", "COUNT(*)", "ITBI como adquirente"},
    {"TB_ITBI", "ID_TRANSMITENTE", "COUNT(*)", "ITBI como transmitente"},
    {"TB_IMOVEL", "ID_PROPRIETARIO", "COUNT(DISTINCT CODIGO)", "imóvel como proprietário"},
    {"TB_NOTA_FISCAL", "ID_PRESTADOR", "COUNT(*)", "nota fiscal como prestador"},
    {"TB_CERTIDAO_NEGATIVA", "ID_CONTRIBUINTE", "COUNT(*)", "certidão negativa"},
    {"TB_IPTU_LANCAMENTOS", "ID_CONTRIBUINTE", "COUNT(*)", "lançamento de IPTU"},
};

// The width of TB_CONTRIBUINTE.CPF_CNPJ: more digits match no taxpayer, and the database would refuse the
// comparison.
constexpr std::size_t TamanhoCpfCnpj = 14;

// The digits of the number, or nothing when they cannot be any taxpayer's.
std::optional<TValue> Digitos(const std::string& ACpfCnpj) {
    std::string digitos = Vantrel::Core::TStringUtils::getOnlyNumbers(ACpfCnpj);
    if (digitos.size() > TamanhoCpfCnpj)
        return std::nullopt;
    return TValue(std::move(digitos));
}

} // namespace

int TContribuinteService::GetQtdContribuintesAtivos(const std::string& ASql) {
    auto query = Vantrel::Persistence::TFireDacQuery::New(Connection());
    // The caller's statement on lines of its own, so that nothing at its end can reach the closing
    // parenthesis.
    query->SetSQL({"select count(*) as qtd from (", ASql, ") tabela_contribuintes",
                   std::string("where tabela_contribuintes.status = '") + SituacaoAtiva + "'"});
    query->Open();
    return query->getDataset().Fields()[0].AsInteger();
}

bool TContribuinteService::ExisteContribuinte(const std::string& ACpfCnpj, int AId) {
    const auto digitos = Digitos(ACpfCnpj);
    if (!digitos)
        return false;
    auto criteria = CreateCountCriteria();
    criteria.Add(Linq().Eq("CpfCnpj", *digitos));
    if (AId > 0)
        criteria.Add(!Linq().Eq("IdContribuinte", TValue(AId)));
    auto row = criteria.UniqueValue();
    return row && row->Values(0).AsInteger() > 0;
}

std::string TContribuinteService::GetNomeContribuinte(const std::string& ACpfCnpj) {
    const auto digitos = Digitos(ACpfCnpj);
    if (!digitos)
        return {};
    auto criteria = CreateCriteria();
    criteria.Add(Linq().Eq("CpfCnpj", *digitos)).SetProjections(TProjections::Prop("Nome")).Take(1);
    const auto rows = criteria.ListValues();
    return rows.empty() ? std::string() : rows.front().Values(0).AsString();
}

int TContribuinteService::GetIdContribuinte(const std::string& ACpfCnpj) {
    const auto digitos = Digitos(ACpfCnpj);
    if (!digitos)
        return 0;
    auto criteria = CreateCriteria();
    criteria.Add(Linq().Eq("CpfCnpj", *digitos)).SetProjections(TProjections::Prop("IdContribuinte")).Take(1);
    const auto rows = criteria.ListValues();
    return rows.empty() || rows.front().Values(0).IsNull() ? 0 : rows.front().Values(0).AsInteger();
}

void TContribuinteService::DeletarContribuinte(int AIdContribuinte) {
    auto contribuinte = Find(TValue(AIdContribuinte));
    if (!contribuinte)
        throw Vantrel::Core::EBusinessException("O contribuinte " + std::to_string(AIdContribuinte) +
                                                " não existe no cadastro.");
    Vantrel::Persistence::TTransactionGuard transacao(*this);
    auto dependentes = std::make_shared<std::vector<Vantrel::Core::RNumberOfDependenteRecords>>();
    std::string lista;
    for (const RReferencia& ref : Referencias) {
        auto query = Vantrel::Persistence::TFireDacQuery::New(Connection());
        query->SetSQL({std::string("SELECT ") + ref.Contagem + " FROM " + ref.Tabela + " WHERE " +
                       ref.Coluna + " = :ID"});
        query->setParamValue("ID", TValue(AIdContribuinte));
        query->Open();
        const int quantidade = query->getDataset().Fields()[0].AsInteger();
        if (quantidade == 0)
            continue;
        dependentes->push_back({{ref.Tabela, ref.Coluna}, quantidade});
        lista += (lista.empty() ? "" : ", ") + std::to_string(quantidade) + " " + ref.Descricao;
    }
    if (!dependentes->empty())
        throw Vantrel::Core::ERestrictionInDeleteOperation(
            "TB_CONTRIBUINTE", TValue(AIdContribuinte), dependentes,
            "O contribuinte não pode ser excluído porque ainda há registros que se referem a ele: " + lista +
                ".");
    Remove(contribuinte);
    transacao.Commit();
}

} // namespace Zuv::Registers
