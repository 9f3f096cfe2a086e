// The payroll uploads' readers of a record: the first byte picks the record kind, the rest is its JSON text,
// read into the row's class with the record's own members, and its registration number and change-log table
// split. Each input ends with a row or EXDataBadRequest (or EJsonParseError for text that is not JSON); the
// split parts never hold the separator or surrounding blanks.
#include <cstdlib>
#include "FuzzSupport.h"
#include "JuxSync.Entidades.DTO.h"
#include "JuxSync.Entidades.h"
#include "Platform.Rtl.Text.h"
#include "Vantrel.XData.Json.h"
#include "Vantrel.XData.Serializer.h"

using Vantrel::XData::EJsonParseError;
using Vantrel::XData::EXDataBadRequest;
using Vantrel::XData::TJsonValue;

namespace {

void CheckPart(const std::string& APart) {
    if (APart.find('|') != std::string::npos || APart != Platform::Rtl::Trim(APart))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Suite::JuxSync::RegisterJuxSyncEntities();
    static const Vantrel::XData::TXDataSerializer serializer(
        std::make_shared<Platform::Orm::TMappingExplorer>(
            Platform::Orm::TMappingSetup().AddModel("JuxSync")));
    if (size == 0)
        return 0;
    using Members = Suite::JuxSync::TJuxSyncDTOMembers;
    struct RKind {
        std::type_index Class;
        const std::vector<std::string>& Members;
    };
    const RKind kinds[] = {
        {typeid(Suite::JuxSync::TJuxSyncFuncionario), Members::Funcionario()},
        {typeid(Suite::JuxSync::TJuxSyncFuncionarioFinanceiro), Members::FuncionarioFinanceiro()},
        {typeid(Suite::JuxSync::TJuxSyncFuncionarioDependente), Members::FuncionarioDependente()},
        {typeid(Suite::JuxSync::TJuxSyncFuncionarioParcelamento), Members::FuncionarioParcelamento()},
        {typeid(Suite::JuxSync::TJuxSyncLog), Members::Log()}};
    const RKind& kind = kinds[data[0] % 5];
    const std::string text = ZuvFuzz::Text(data + 1, size - 1);
    std::string numero, digito, tabela, alias;
    if (Suite::JuxSync::SplitMatricula(text, numero, digito)) {
        CheckPart(numero);
        CheckPart(digito);
    }
    Suite::JuxSync::SplitTabela(text, tabela, alias);
    CheckPart(tabela);
    CheckPart(alias);
    TJsonValue json;
    try {
        json = TJsonValue::Parse(text);
    } catch (const EJsonParseError&) {
        return 0;
    }
    if (!json.IsObject())
        return 0;
    TJsonValue members = TJsonValue::Object();
    for (const auto& name : kind.Members)
        if (const TJsonValue* value = json.Find(name))
            members.Set(name, *value);
    try {
        (void)serializer.ToText(serializer.FromJson(members, kind.Class));
    } catch (const EXDataBadRequest&) {
    }
    return 0;
}
