// The payroll upload records.
#include "JuxSync.Entidades.DTO.h"

#include "JuxSync.Entidades.h"
#include "Platform.Rtl.Text.h"

namespace Suite::JuxSync {

using Vantrel::XData::TJsonValue;

// Turns an answer line into a JSON object, lists the member names that upload records share with
// their rows, and splits the "|"-separated fields of the payroll product. The name lists are
// function-local statics, built on first call and returned by reference, so callers share one
// vector.
TJsonValue TJuxSyncResponse::ToJson() const {
    TJsonValue o = TJsonValue::Object();
    o.Set("Codigo", TJsonValue::String(Codigo));
    o.Set("Flag", TJsonValue::String(Flag));
    return o;
}

// The names come from the column list of the entity, each stringised by the macro, so a column
// added there is copied from the upload without a change here.
const std::vector<std::string>& TJuxSyncDTOMembers::Funcionario() {
#define JUXSYNC_DTO_MEMBER(Type, Member, Column, Sql) #Member,
    static const std::vector<std::string> members{JUXSYNC_FUNCIONARIO_DADOS_COLUMNS(JUXSYNC_DTO_MEMBER)};
#undef JUXSYNC_DTO_MEMBER
    return members;
}

const std::vector<std::string>& TJuxSyncDTOMembers::FuncionarioFinanceiro() {
    static const std::vector<std::string> members{"Referencia", "Valor", "Incidencia"};
    return members;
}

const std::vector<std::string>& TJuxSyncDTOMembers::FuncionarioDependente() {
    static const std::vector<std::string> members{"Codigo", "Nome", "NascimentoData", "ParentescoCodigo",
                                                  "Sexo",   "Cpf",  "Documento",      "DepIr"};
    return members;
}

const std::vector<std::string>& TJuxSyncDTOMembers::FuncionarioParcelamento() {
    static const std::vector<std::string> members{"Codigo", "DataInicio", "Situacao", "ParcelaQtd",
                                                  "ParcelaValor"};
    return members;
}

const std::vector<std::string>& TJuxSyncDTOMembers::Log() {
    static const std::vector<std::string> members{"DataHora", "Usuario", "Operacao",         "OperacaoTipo",
                                                  "Codigo",   "Dados",   "OutrasInformacoes"};
    return members;
}

// On false both outputs keep their former values, so the caller must test the result before using
// them.
bool SplitMatricula(const std::string& AMatricula, std::string& ANumero, std::string& ADigito) {
    const auto bar = AMatricula.find('|');
    if (bar == std::string::npos)
        return false;
    const auto next = AMatricula.find('|', bar + 1);
    ANumero = Platform::Rtl::Trim(AMatricula.substr(0, bar));
    // Text after a second bar is dropped: in "123|4|9" the bars are at 3 and 5, the length is
    // 5-3-1 = 1 and the digit is "4". Without a second bar, npos takes the rest.
    ADigito =
        Platform::Rtl::Trim(AMatricula.substr(bar + 1, next == std::string::npos ? next : next - bar - 1));
    return true;
}

void SplitTabela(const std::string& ATabela, std::string& ANome, std::string& AAlias) {
    const auto bar = ATabela.find('|');
    // Without a bar, find gives npos and substr returns the whole text as the name.
    ANome = Platform::Rtl::Trim(ATabela.substr(0, bar));
    // Cleared first so that an alias left from an earlier call does not survive a table without
    // one.
    AAlias.clear();
    if (bar != std::string::npos) {
        const auto next = ATabela.find('|', bar + 1);
        AAlias =
            Platform::Rtl::Trim(ATabela.substr(bar + 1, next == std::string::npos ? next : next - bar - 1));
    }
}

} // namespace Suite::JuxSync
