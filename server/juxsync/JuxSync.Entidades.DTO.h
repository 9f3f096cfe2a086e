// The records of the payroll uploads: the answer line of each item, and the members each upload record
// copies onto its row.
#pragma once
#include <string>
#include <vector>
#include "Vantrel.XData.Json.h"

namespace Suite::JuxSync {

inline constexpr const char* SFlagInserido = "SYNC:I";
inline constexpr const char* SFlagAlterado = "SYNC:A";

// One answer line: the natural key of the stored row and whether the call inserted ("SYNC:I") or updated
// ("SYNC:A") it.
class TJuxSyncResponse {
public:
    TJuxSyncResponse() = default;
    TJuxSyncResponse(std::string ACodigo, std::string AFlag)
        : Codigo(std::move(ACodigo)), Flag(std::move(AFlag)) {}
    std::string Codigo, Flag;
    Vantrel::XData::TJsonValue ToJson() const;
};

// The members of each upload record that name a member of its row, in the record's order; the record's other
// members (Id, Matricula, VerbaCodigo, Verbas, and the change log's Tabela, split before it is stored) are
// read by the service itself.
struct TJuxSyncDTOMembers {
    static const std::vector<std::string>& Funcionario();
    static const std::vector<std::string>& FuncionarioFinanceiro();
    static const std::vector<std::string>& FuncionarioDependente();
    static const std::vector<std::string>& FuncionarioParcelamento();
    static const std::vector<std::string>& Log();
};

// A registration number as the payroll product sends it, "number|check digit", both parts trimmed; false
// when there is no "|".
bool SplitMatricula(const std::string& AMatricula, std::string& ANumero, std::string& ADigito);
// A change log's table as sent, "name" or "name | alias": the name and the alias (empty without "|"),
// trimmed.
void SplitTabela(const std::string& ATabela, std::string& ANome, std::string& AAlias);

} // namespace Suite::JuxSync
