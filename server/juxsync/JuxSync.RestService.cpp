// The payroll upload service.
#include "JuxSync.RestService.h"

#include <mutex>
#include "JuxSync.Entidades.h"
#include "Platform.Db.Query.h"
#include "Platform.Orm.Criteria.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Rtl.Format.h"
#include "Vantrel.XData.Reflection.h"

namespace Suite::JuxSync {

using Platform::Orm::TObjectManager;
using Platform::Rtl::TValue;
using Vantrel::XData::EXDataBadRequest;
using Vantrel::XData::TJsonValue;
using TEmpresa = std::shared_ptr<TJuxSyncEmpresa>;
using TCondicoes = std::initializer_list<std::pair<const char*, TValue>>;

namespace {

constexpr const char* SIJuxSyncServiceGuid = "{6C1E0F3A-52D4-4B8E-9A37-0D2B8C5E41F7}";

// The unique row of T that meets every condition; none gives null, more than one raises the manager's error.
template <class T> std::shared_ptr<T> UnicoJuxSync(TObjectManager& AManager, TCondicoes ACondicoes) {
    // The conditions are added one by one to the same criteria, so a row has to meet them
    // together. The names are mapped members, not columns, and callers give the id of the row for
    // a reference such as Empresa.
    auto criteria = AManager.CreateCriteria<T>();
    for (const auto& [member, value] : ACondicoes)
        criteria.Add(Platform::Orm::Linq().Eq(member, value));
    return criteria.UniqueObject().template As<T>();
}

// Uploads of one natural key wait for each other until the first one's transaction ends, so the second finds
// the first's row and updates it instead of inserting a second active one (the partial unique indexes
// guard the same in the database).
void TravarChave(TObjectManager& AManager, std::type_index AClass, const std::string& AChave) {
    // The lock belongs to the transaction of this connection and has no unlock call, so this must
    // run after Executar began its transaction and before the lookup it protects. PostgreSQL lets
    // one session take the same lock again, so a key repeated within one array does not block
    // itself.
    auto query = AManager.Connection()->CreateQuery();
    // The two-argument lock takes two 32-bit integers, which hashtext makes from the table name
    // and the key, so equal keys of two tables normally do not meet. Two keys that hash alike only
    // make one upload wait for the other without need. The lock function returns void, so the
    // outer SELECT gives the query a plain integer column instead.
    query->SetSQLText(
        "SELECT 1 AS travado FROM (SELECT pg_advisory_xact_lock(hashtext(:TABELA), hashtext(:CHAVE))) t");
    query->Params().ParamByName("TABELA").SetValue(TValue(AManager.Explorer()->GetClassMap(AClass).Table));
    query->Params().ParamByName("CHAVE").SetValue(TValue(AChave));
    // Opening the query takes the lock, and waits here while another transaction holds it. The row
    // it returns carries nothing to read.
    query->Open();
    query->Close();
}

// A text member of an upload record: empty when absent or null, 400 naming it when it is no text.
std::string TextoDoRegistro(const TJsonValue& ARegistro, const char* AMember, const char* ARecord) {
    // Absent and null are treated alike, so a caller that needs the text must notice the empty
    // result itself. A number is not converted: 123 without quotes is refused, "123" is taken.
    const TJsonValue* value = ARegistro.Find(AMember);
    if (!value || value->IsNull())
        return {};
    if (!value->IsString())
        throw EXDataBadRequest(
            Platform::Rtl::Format("Member \"%s\" of %s must be a text", {AMember, ARecord}));
    return value->Text();
}

// Hands back the same item it was given, so it can stand inside an expression. Executar calls it
// item by item within the transaction, so a bad third item stops the call after two were handled
// but before Commit.
const TJsonValue& Registro(const TJsonValue& AItem, const char* ARecord) {
    if (!AItem.IsObject())
        throw EXDataBadRequest(Platform::Rtl::Format("Each item of %s must be a JSON object", {ARecord}));
    return AItem;
}

// The record's members that it copies onto its row, read as a new object of the row's class.
template <class T>
std::shared_ptr<T> LerRegistro(const TJsonValue& ARegistro, const std::vector<std::string>& AMembers,
                               const Vantrel::XData::TXDataSerializer& ASerializer) {
    // Only the listed members reach the serializer. Anything else in the record, such as a nested
    // list, is left for the caller to read by itself. A listed member that the record lacks is not
    // passed on as null but stays absent.
    TJsonValue members = TJsonValue::Object();
    for (const auto& name : AMembers)
        if (const TJsonValue* value = ARegistro.Find(name))
            members.Set(name, *value);
    return ASerializer.FromJson(members, typeid(T)).template As<T>();
}

// Copies the named members of one object of T onto another, through the mapping.
template <class T>
void CopiarPorNome(TObjectManager& AManager, const T& ADe, T& APara,
                   const std::vector<std::string>& AMembers) {
    // Works on column accessors that take the address of an object, so both objects must be of the
    // very class T whose map is used. A listed name without a mapped column is skipped silently.
    // The other names are copied whether or not the record had them, so a member it left out
    // overwrites the target with the value that ADe holds.
    const auto& map = AManager.Explorer()->GetClassMap(typeid(T));
    for (const auto& name : AMembers)
        if (const auto* column = map.FindColumnByMember(name))
            column->Set(static_cast<void*>(&APara), column->Get(static_cast<const void*>(&ADe)));
}

// Used to build lock keys. The callers put "|" between the parts, so that 1 and 23 do not give the
// same key as 12 and 3.
std::string Texto(std::int32_t AValue) {
    return std::to_string(AValue);
}

} // namespace

// The steps that the upload methods share. Each method gives Executar a function that handles one
// record and returns its answer, and the parts around it are the same for all of them.
struct TJuxSyncService::TUpload {
    // The frame of every upload: the company by its CNPJ, then every item in one transaction.
    template <class F>
    static TRespostas Executar(Vantrel::Persistence::IDAO<>& ADAO, const std::string& ACnpj,
                               const TJson& AItens, const char* ARecord, F&& AItem) {
        // The shape of the list and the company are checked before the transaction starts, so a
        // call that fails here has touched no row. An empty array passes, and gives an empty
        // answer list once the company is found.
        if (!AItens.IsArray())
            throw EXDataBadRequest(Platform::Rtl::Format("%s must be a JSON array", {ARecord}));
        auto& manager = ADAO.Manager();
        const TEmpresa empresa = UnicoJuxSync<TJuxSyncEmpresa>(manager, {{"Cnpj", TValue(ACnpj)}});
        // An unknown company is the service's own refusal, which Responder turns into a 500 with
        // this text, while a list of the wrong shape is a 400.
        if (!empresa)
            throw EJuxSyncException(
                Platform::Rtl::Format("Cnpj %s nao localizado na tabela de empresas.", {ACnpj}));
        TRespostas respostas;
        // One transaction spans the whole array: an exception from one item leaves before Commit,
        // so the items before it are not committed either. The locks taken by the items also last
        // until this transaction ends.
        auto transaction = ADAO.BeginTransaction();
        // Answers are in the order of the items, one for each, so the sender can match them by
        // position.
        for (const auto& item : AItens.Items())
            respostas.push_back(AItem(manager, empresa, Registro(item, ARecord)));
        transaction->Commit();
        return respostas;
    }

    // The employee of a record's "number|check digit", active, of the company; null when there is none.
    static std::shared_ptr<TJuxSyncFuncionario> Funcionario(TObjectManager& AManager,
                                                            const TEmpresa& AEmpresa,
                                                            const std::string& AMatricula,
                                                            const std::string& ARecord) {
        // The text "123|4" is looked up as number 123 with check digit 4. A text that cannot be
        // split is a 400 and starts with ARecord, which the callers fill with the beginning of
        // their error text. A missing employee is left to the caller, which words its own refusal.
        std::string numero, digito;
        if (!SplitMatricula(AMatricula, numero, digito))
            throw EXDataBadRequest(ARecord + ": a matricula \"" + AMatricula +
                                   "\" deve trazer o numero e o digito separados por \"|\".");
        return UnicoJuxSync<TJuxSyncFuncionario>(AManager, {{"Empresa", TValue(AEmpresa->Id())},
                                                            {"Matricula", TValue(numero)},
                                                            {"MatriculaDv", TValue(digito)},
                                                            {"Ativo", TValue(true)}});
    }
};

// Insert or update for the plain registers, whose natural key is the company and Codigo. T must
// offer Codigo, Id, SetId, SetEmpresa and SetAtivo, and have mapped members named Empresa, Ativo
// and Codigo.
template <class T>
TJuxSyncService::TRespostas TJuxSyncService::EnviarCadastros(const std::string& ACnpj, const TJson& AItens,
                                                             const TSerializer& ASerializer,
                                                             const char* ARecord) {
    return TUpload::Executar(
        *DAO(), ACnpj, AItens, ARecord,
        [&](TObjectManager& m, const TEmpresa& empresa, const TJson& registro) {
            // The whole record is read as a T, without a member list as in the employee uploads.
            // The company, the active flag and the key may therefore come from the sender, and are
            // set again below.
            auto item = ASerializer.FromJson(registro, typeid(T)).template As<T>();
            const std::string codigo = item->Codigo();
            // Lock first, then look: in the other order two uploads could both find no row and
            // both try to insert. For company 7 and code A1 the key is "7|A1".
            TravarChave(m, typeid(T), Texto(empresa->Id()) + "|" + codigo);
            // Only active rows count. When the code exists just on an inactive row, nothing is
            // found and a new active row is inserted beside it.
            const auto achado = UnicoJuxSync<T>(
                m, {{"Empresa", TValue(empresa->Id())}, {"Ativo", TValue(true)}, {"Codigo", TValue(codigo)}});
            // The row belongs to the company of the call, whatever company the item names.
            item->SetEmpresa(empresa);
            // An upload leaves the row active, even if the record says otherwise.
            item->SetAtivo(true);
            if (achado) {
                // The id of the found row replaces any id in the record, so that Merge writes onto
                // that row. The item was built from JSON and is not the object the lookup loaded,
                // hence Merge rather than Flush alone.
                item->SetId(achado->Id());
                m.Merge(item);
                m.Flush();
                return TJuxSyncResponse(codigo, SFlagAlterado);
            }
            // A key sent in the record must not choose the id of a new row, so it is cleared
            // before Save.
            Vantrel::XData::ClearGeneratedKey(Platform::Orm::EntityRef(item), *m.Explorer());
            m.Save(item);
            return TJuxSyncResponse(codigo, SFlagInserido);
        });
}

// This and the six methods after it differ only in the class and in the list name that error texts
// show. The behaviour they share is in EnviarCadastros, so a change there reaches all seven.
TJuxSyncService::TRespostas TJuxSyncService::EnviarFiliais(const std::string& Cnpj, const TJson& Filiais,
                                                           const TSerializer& ASerializer) {
    return EnviarCadastros<TJuxSyncFilial>(Cnpj, Filiais, ASerializer, "Filiais");
}
TJuxSyncService::TRespostas TJuxSyncService::EnviarLotacoes(const std::string& Cnpj, const TJson& Lotacoes,
                                                            const TSerializer& ASerializer) {
    return EnviarCadastros<TJuxSyncLotacao>(Cnpj, Lotacoes, ASerializer, "Lotacoes");
}
TJuxSyncService::TRespostas TJuxSyncService::EnviarCargos(const std::string& Cnpj, const TJson& Cargos,
                                                          const TSerializer& ASerializer) {
    return EnviarCadastros<TJuxSyncCargo>(Cnpj, Cargos, ASerializer, "Cargos");
}
// The codes stored here are looked up by EnviarFuncionarios and EnviarParcelamentos, which refuse
// a record whose code is not found, so this upload has to come before those two.
TJuxSyncService::TRespostas TJuxSyncService::EnviarVerbas(const std::string& Cnpj, const TJson& Verbas,
                                                          const TSerializer& ASerializer) {
    return EnviarCadastros<TJuxSyncVerba>(Cnpj, Verbas, ASerializer, "Verbas");
}
TJuxSyncService::TRespostas TJuxSyncService::EnviarLocais(const std::string& Cnpj, const TJson& Locais,
                                                          const TSerializer& ASerializer) {
    return EnviarCadastros<TJuxSyncLocalTrabalho>(Cnpj, Locais, ASerializer, "Locais");
}
TJuxSyncService::TRespostas TJuxSyncService::EnviarConvenios(const std::string& Cnpj, const TJson& Convenios,
                                                             const TSerializer& ASerializer) {
    return EnviarCadastros<TJuxSyncConvenioBanco>(Cnpj, Convenios, ASerializer, "Convenios");
}
TJuxSyncService::TRespostas TJuxSyncService::EnviarSindicatos(const std::string& Cnpj,
                                                              const TJson& Sindicatos,
                                                              const TSerializer& ASerializer) {
    return EnviarCadastros<TJuxSyncSindicato>(Cnpj, Sindicatos, ASerializer, "Sindicatos");
}

// Stores each employee and then the payroll entries nested in its "Verbas" list. Competencia,
// Periodo and PeriodoFim come from the call, not from the record, so they hold for the entries of
// every employee in the array.
TJuxSyncService::TRespostas TJuxSyncService::EnviarFuncionarios(const std::string& Cnpj,
                                                                const std::string& Competencia,
                                                                std::int32_t Periodo, bool PeriodoFim,
                                                                const TJson& Funcionarios,
                                                                const TSerializer& ASerializer) {
    return TUpload::Executar(
        *DAO(), Cnpj, Funcionarios, "Funcionarios",
        [&](TObjectManager& m, const TEmpresa& empresa, const TJson& registro) {
            // Read from the raw record because it carries number and check digit in one text,
            // while the row keeps them in two members. An absent Matricula arrives here as an
            // empty text.
            const std::string matricula = TextoDoRegistro(registro, "Matricula", "Funcionarios");
            std::string numero, digito;
            if (!SplitMatricula(matricula, numero, digito))
                throw EXDataBadRequest("Erro ao processar funcionario com matricula " + matricula +
                                       ": a matricula deve trazer o numero e o digito separados por \"|\".");
            const auto lido =
                LerRegistro<TJuxSyncFuncionario>(registro, TJuxSyncDTOMembers::Funcionario(), ASerializer);
            // The check digit is part of the identity, so 123|4 and 123|5 are two employees. In
            // company 7 the first locks "7|123|4".
            TravarChave(m, typeid(TJuxSyncFuncionario), Texto(empresa->Id()) + "|" + numero + "|" + digito);
            auto funcionario = UnicoJuxSync<TJuxSyncFuncionario>(m, {{"Empresa", TValue(empresa->Id())},
                                                                     {"Matricula", TValue(numero)},
                                                                     {"MatriculaDv", TValue(digito)},
                                                                     {"Ativo", TValue(true)}});
            // Kept now because the pointer is filled next, and both the storing step and the final
            // answer need to know which case it was.
            const bool inserido = !funcionario;
            if (inserido)
                funcionario = std::make_shared<TJuxSyncFuncionario>();
            CopiarPorNome(m, *lido, *funcionario, TJuxSyncDTOMembers::Funcionario());
            // Set after the copy, so that the two split parts stand whatever the copy wrote, and
            // the row can be found by the same number and digit next time.
            funcionario->SetMatricula(numero);
            funcionario->SetMatriculaDv(digito);
            funcionario->SetAtivo(true);
            // A new employee gets its company and is saved before the entries, because their lock
            // key and lookup use its id. A found one was loaded by this manager and already
            // matched the company, so Flush is enough to send its changes.
            if (inserido) {
                funcionario->SetEmpresa(empresa);
                m.Save(funcionario);
            } else {
                m.Flush();
            }

            // Absent, null and empty all mean that there are no entries to handle. Entries stored
            // earlier are not removed in that case, nor when the list leaves some of them out.
            const TJsonValue* verbas = registro.Find("Verbas");
            if (verbas && !verbas->IsNull() && !verbas->IsArray())
                throw EXDataBadRequest("Member \"Verbas\" of Funcionarios must be a JSON array");
            // The conditional yields a vector of its own that lives as long as the loop, so the
            // empty one can stand in when the record has no list.
            for (const auto& item :
                 verbas && verbas->IsArray() ? verbas->Items() : std::vector<TJsonValue>{}) {
                const TJson& lancamento = Registro(item, "Verbas");
                const std::string verbaCodigo = TextoDoRegistro(lancamento, "VerbaCodigo", "Verbas");
                const auto verba = UnicoJuxSync<TJuxSyncVerba>(
                    m, {{"Empresa", TValue(empresa->Id())}, {"Codigo", TValue(verbaCodigo)}});
                // One unknown code ends the whole upload, not just this employee, since the
                // exception leaves Executar before Commit.
                if (!verba)
                    throw EJuxSyncException(
                        Platform::Rtl::Format("Erro ao processar funcionario com matricula %s: Verba %s nao "
                                              "localizada na tabela de verbas.",
                                              {numero, verbaCodigo}));
                const auto valores = LerRegistro<TJuxSyncFuncionarioFinanceiro>(
                    lancamento, TJuxSyncDTOMembers::FuncionarioFinanceiro(), ASerializer);
                // The key names everything that identifies an entry. For company 7, employee 50,
                // verba 12, Periodo 1 and PeriodoFim false it is "7|50|12|", then Competencia,
                // then "|1|0". It needs the employee's id, so it cannot be taken before the
                // employee is saved.
                TravarChave(m, typeid(TJuxSyncFuncionarioFinanceiro),
                            Texto(empresa->Id()) + "|" + Texto(funcionario->Id()) + "|" + Texto(verba->Id()) +
                                "|" + Competencia + "|" + Texto(Periodo) + "|" + (PeriodoFim ? "1" : "0"));
                auto financeiro = UnicoJuxSync<TJuxSyncFuncionarioFinanceiro>(
                    m, {{"Empresa", TValue(empresa->Id())},
                        {"Funcionario", TValue(funcionario->Id())},
                        {"Verba", TValue(verba->Id())},
                        {"Competencia", TValue(Competencia)},
                        {"Periodo", TValue(Periodo)},
                        {"PeriodoFim", TValue(PeriodoFim)}});
                // Sending the same period again changes the values of the entry instead of adding
                // to them. The identifying members need no setting, because the lookup matched
                // them.
                if (financeiro) {
                    CopiarPorNome(m, *valores, *financeiro, TJuxSyncDTOMembers::FuncionarioFinanceiro());
                    m.Flush();
                    continue;
                }
                financeiro = std::make_shared<TJuxSyncFuncionarioFinanceiro>();
                CopiarPorNome(m, *valores, *financeiro, TJuxSyncDTOMembers::FuncionarioFinanceiro());
                // The references and the period are set after the copy, so those of the call and
                // of the lookups win over anything the record carried.
                financeiro->SetEmpresa(empresa);
                financeiro->SetFuncionario(funcionario);
                financeiro->SetVerba(verba);
                financeiro->SetCompetencia(Competencia);
                financeiro->SetPeriodo(Periodo);
                financeiro->SetPeriodoFim(PeriodoFim);
                financeiro->SetAtivo(true);
                m.Save(financeiro);
            }
            // The answer speaks of the employee alone, by its number without the check digit.
            // Whether entries were inserted or changed is not reported.
            return TJuxSyncResponse(numero, inserido ? SFlagInserido : SFlagAlterado);
        });
}

// Stores dependants, each identified by company, employee and Codigo. It never creates the
// employee, who must already be stored and active.
TJuxSyncService::TRespostas TJuxSyncService::EnviarDependentes(const std::string& Cnpj,
                                                               const TJson& Dependentes,
                                                               const TSerializer& ASerializer) {
    return TUpload::Executar(
        *DAO(), Cnpj, Dependentes, "Dependentes",
        [&](TObjectManager& m, const TEmpresa& empresa, const TJson& registro) {
            const auto lido = LerRegistro<TJuxSyncFuncionarioDependente>(
                registro, TJuxSyncDTOMembers::FuncionarioDependente(), ASerializer);
            const std::string codigo = lido->Codigo();
            const std::string matricula = TextoDoRegistro(registro, "Matricula", "Dependentes");
            // Starts the error texts about the employee with the code of the record, so the sender
            // can tell which item of the array stopped the upload.
            const std::string contexto = "Erro ao processar dependente com codigo " + codigo;
            const auto funcionario = TUpload::Funcionario(m, empresa, matricula, contexto);
            if (!funcionario)
                throw EJuxSyncException(contexto + ": funcionario de matricula " + matricula +
                                        " nao localizado na tabela de funcionarios.");
            // The key uses the employee's id, so the same dependant code under two employees gives
            // two separate keys. Code 1 of employee 50 in company 7 locks "7|50|1".
            TravarChave(m, typeid(TJuxSyncFuncionarioDependente),
                        Texto(empresa->Id()) + "|" + Texto(funcionario->Id()) + "|" + codigo);
            auto dependente =
                UnicoJuxSync<TJuxSyncFuncionarioDependente>(m, {{"Empresa", TValue(empresa->Id())},
                                                                {"Funcionario", TValue(funcionario->Id())},
                                                                {"Codigo", TValue(codigo)},
                                                                {"Ativo", TValue(true)}});
            // The found row is managed and gets the listed members copied onto it, while the
            // object read from the record is dropped. Without a match that object itself becomes
            // the new row below.
            if (dependente) {
                CopiarPorNome(m, *lido, *dependente, TJuxSyncDTOMembers::FuncionarioDependente());
                m.Flush();
                return TJuxSyncResponse(codigo, SFlagAlterado);
            }
            lido->SetEmpresa(empresa);
            lido->SetFuncionario(funcionario);
            lido->SetAtivo(true);
            m.Save(lido);
            return TJuxSyncResponse(codigo, SFlagInserido);
        });
}

// Stores instalment plans. The employee and the verba must both exist and be active in the
// company, and a record that fails either lookup ends the whole upload.
TJuxSyncService::TRespostas TJuxSyncService::EnviarParcelamentos(const std::string& Cnpj,
                                                                 const TJson& Parcelamentos,
                                                                 const TSerializer& ASerializer) {
    return TUpload::Executar(
        *DAO(), Cnpj, Parcelamentos, "Parcelamentos",
        [&](TObjectManager& m, const TEmpresa& empresa, const TJson& registro) {
            const auto lido = LerRegistro<TJuxSyncFuncionarioParcelamento>(
                registro, TJuxSyncDTOMembers::FuncionarioParcelamento(), ASerializer);
            const std::string codigo = lido->Codigo();
            const std::string matricula = TextoDoRegistro(registro, "Matricula", "Parcelamentos");
            const std::string verbaCodigo = TextoDoRegistro(registro, "VerbaCodigo", "Parcelamentos");
            const std::string contexto = "Erro ao processar parcelamento com codigo " + codigo;
            const auto funcionario = TUpload::Funcionario(m, empresa, matricula, contexto);
            if (!funcionario)
                throw EJuxSyncException(contexto + ": funcionario de matricula " + matricula +
                                        " nao localizado na tabela de funcionarios.");
            const auto verba = UnicoJuxSync<TJuxSyncVerba>(m, {{"Empresa", TValue(empresa->Id())},
                                                               {"Codigo", TValue(verbaCodigo)},
                                                               {"Ativo", TValue(true)}});
            if (!verba)
                throw EJuxSyncException(contexto + ": verba de codigo " + verbaCodigo +
                                        " nao localizada na tabela de verbas.");
            // The identity is the employee and the verba, and Codigo is not part of it. A record
            // with code 2 therefore updates the active row that was stored with code 1 when both
            // name the same employee and verba.
            TravarChave(m, typeid(TJuxSyncFuncionarioParcelamento),
                        Texto(empresa->Id()) + "|" + Texto(funcionario->Id()) + "|" + Texto(verba->Id()));
            auto parcelamento =
                UnicoJuxSync<TJuxSyncFuncionarioParcelamento>(m, {{"Empresa", TValue(empresa->Id())},
                                                                  {"Funcionario", TValue(funcionario->Id())},
                                                                  {"Verba", TValue(verba->Id())},
                                                                  {"Ativo", TValue(true)}});
            if (parcelamento) {
                CopiarPorNome(m, *lido, *parcelamento, TJuxSyncDTOMembers::FuncionarioParcelamento());
                // The lookup asked for an active row. This keeps it active whatever the copy
                // wrote.
                parcelamento->SetAtivo(true);
                m.Flush();
                // Answers with the code the row holds after the copy, read from the row and not
                // from the record.
                return TJuxSyncResponse(parcelamento->Codigo(), SFlagAlterado);
            }
            lido->SetEmpresa(empresa);
            lido->SetFuncionario(funcionario);
            lido->SetVerba(verba);
            lido->SetAtivo(true);
            m.Save(lido);
            return TJuxSyncResponse(codigo, SFlagInserido);
        });
}

// Appends one row for each record, without a lock or a lookup, so sending the same log twice
// stores it twice and the answers are all marked as inserted.
TJuxSyncService::TRespostas TJuxSyncService::EnviarLogs(const std::string& Cnpj, const TJson& Logs,
                                                        const TSerializer& ASerializer) {
    return TUpload::Executar(
        *DAO(), Cnpj, Logs, "Logs", [&](TObjectManager& m, const TEmpresa& empresa, const TJson& registro) {
            // The sender's own key of the change, echoed as it came.
            const TJsonValue* id = registro.Find("Id");
            // Absent or null gives an empty key, a text is returned unchanged, and a number is
            // turned into text, so 15 comes back as "15". Other kinds, such as true or an object,
            // are refused with a 400.
            const std::string chave = !id || id->IsNull() ? std::string()
                                      : id->IsString()    ? id->Text()
                                      : id->IsNumber()
                                          ? id->ToString()
                                          : throw EXDataBadRequest("Member \"Id\" of Logs must be a text");
            auto log = LerRegistro<TJuxSyncLog>(registro, TJuxSyncDTOMembers::Log(), ASerializer);
            std::string tabela, alias;
            // The table text of the sender is split into two members of the row, so it is read
            // from the raw record and set after the object is built.
            SplitTabela(TextoDoRegistro(registro, "Tabela", "Logs"), tabela, alias);
            log->SetEmpresa(empresa);
            log->SetTabela(tabela);
            log->SetAlias(alias);
            // A new log starts as not processed, whatever the record says.
            log->SetProcessado(false);
            m.Save(log);
            return TJuxSyncResponse(chave, SFlagInserido);
        });
}

namespace {

// The answer list, or the service's own refusal as a 500 that carries its message (database texts stay in
// the module's log).
template <class F> Vantrel::XData::TServiceResult Responder(F&& AUpload) {
    // The upload runs inside this try, so its refusals can be caught here. Only EJuxSyncException
    // is translated; other exceptions, among them the 400s for badly formed records, pass through
    // unchanged.
    try {
        TJsonValue items = TJsonValue::Array();
        for (const auto& resposta : AUpload())
            items.Add(resposta.ToJson());
        TJsonValue answer = TJsonValue::Object();
        answer.Set("value", std::move(items));
        return Vantrel::XData::TServiceResult::Json(std::move(answer));
    } catch (const EJuxSyncException& e) {
        throw Vantrel::XData::EXDataHttpException(500, e.what());
    }
}

} // namespace

void RegisterJuxSyncService() {
    static std::once_flag once;
    // If building the contract throws, call_once does not count the run as done, and the next call
    // tries again.
    std::call_once(once, [] {
        using Vantrel::XData::RServiceCall;
        using Vantrel::XData::THttpMethod;
        using T = TJuxSyncService;
        using TEnvio = TJuxSyncService::TRespostas (T::*)(const std::string&, const TJsonValue&,
                                                          const Vantrel::XData::TXDataSerializer&);
        Vantrel::XData::TServiceContractBuilder<T> builder("IJuxSyncService", SIJuxSyncServiceGuid,
                                                           {"JuxSync"});
        // Declares an operation that takes a company and one list. AList is both the name of the
        // argument and the key it is read by. The handler outlives this function, so it copies the
        // name and the method pointer. The name must be a string literal, since only its pointer
        // is kept. The builder is captured by reference because it is used just while registering.
        const auto envio = [&builder](const char* AName, const char* AList, TEnvio AEnvio) {
            builder.Operation(
                AName, THttpMethod::Post, {"Cnpj", AList}, [AList, AEnvio](T& s, RServiceCall& c) {
                    return Responder([&] {
                        return (s.*AEnvio)(c.Args.Text("Cnpj"), c.Args.Json(AList), c.Args.Serializer());
                    });
                });
        };
        envio("EnviarLogs", "Logs", &T::EnviarLogs);
        envio("EnviarFiliais", "Filiais", &T::EnviarFiliais);
        envio("EnviarLotacoes", "Lotacoes", &T::EnviarLotacoes);
        envio("EnviarCargos", "Cargos", &T::EnviarCargos);
        envio("EnviarVerbas", "Verbas", &T::EnviarVerbas);
        envio("EnviarLocais", "Locais", &T::EnviarLocais);
        envio("EnviarConvenios", "Convenios", &T::EnviarConvenios);
        envio("EnviarSindicatos", "Sindicatos", &T::EnviarSindicatos);
        // Declared by hand because its three period arguments do not fit the TEnvio signature. The
        // names listed here must match those the handler reads.
        builder.Operation(
            "EnviarFuncionarios", THttpMethod::Post,
            {"Cnpj", "Competencia", "Periodo", "PeriodoFim", "Funcionarios"}, [](T& s, RServiceCall& c) {
                return Responder([&] {
                    return s.EnviarFuncionarios(
                        c.Args.Text("Cnpj"), c.Args.Text("Competencia"), c.Args.Integer("Periodo"),
                        c.Args.Value("PeriodoFim", Platform::Orm::TColumnType::Boolean).AsBoolean(),
                        c.Args.Json("Funcionarios"), c.Args.Serializer());
                });
            });
        envio("EnviarDependentes", "Dependentes", &T::EnviarDependentes);
        envio("EnviarParcelamentos", "Parcelamentos", &T::EnviarParcelamentos);
        // Comes last, after the operations have been added to the builder.
        builder.Register();
    });
}

std::shared_ptr<TJuxSyncFuncionario> TJuxSyncFuncionarioService::Get(const Vantrel::XData::TValue& Id) {
    auto funcionario = TAbstractRestDataService::Get(Id);
    // The counts are thrown away: the calls are there to have the three lists read while the
    // employee is being fetched, so that the answer can include them.
    funcionario->Dependentes().Count();
    funcionario->Parcelamentos().Count();
    funcionario->Financeiros().Count();
    return funcionario;
}

void TJuxSyncFuncionarioService::RegisterContract(
    std::string AName, std::string AGuid, std::vector<std::string> AModels,
    std::optional<Vantrel::XData::TEntitySetPermissions> APermissions) {
    using T = TJuxSyncFuncionarioService;
    using TJson = Vantrel::XData::TJsonValue;
    using Vantrel::XData::RServiceCall;
    using Vantrel::XData::TServiceResult;
    // Starts from the common data service contract and replaces only its Get handler, since the
    // lists have to be added to the JSON. The other operations stay as the contract defines them.
    Vantrel::XData::RestDataServiceContract<T, TJuxSyncFuncionario>(std::move(AName), std::move(AGuid),
                                                                    std::move(AModels), APermissions)
        .Replace("Get",
                 [](T& s, RServiceCall& c) {
                     const auto funcionario = s.Get(c.Args.Id("Id", typeid(TJuxSyncFuncionario)));
                     // The lists Get read are part of the answer whatever the expand level asks of
                     // references.
                     TJson answer = c.Args.Serializer().ToJson(Platform::Orm::EntityRef(funcionario));
                     // Builds a JSON array from a list of the employee, item by item, with the
                     // serializer of the call. An empty list gives an empty array, so the member
                     // is still present in the answer.
                     const auto lista = [&c](const auto& AItens) {
                         TJson itens = TJson::Array();
                         for (const auto& item : AItens.Items())
                             itens.Add(c.Args.Serializer().ToJson(Platform::Orm::EntityRef(item)));
                         return itens;
                     };
                     // Each list is added only when the serializer has not already written it, so
                     // a form that the call's expand level produced is kept.
                     if (!answer.Find("Dependentes"))
                         answer.Set("Dependentes", lista(funcionario->Dependentes()));
                     if (!answer.Find("Parcelamentos"))
                         answer.Set("Parcelamentos", lista(funcionario->Parcelamentos()));
                     if (!answer.Find("Financeiros"))
                         answer.Set("Financeiros", lista(funcionario->Financeiros()));
                     return TServiceResult::Json(std::move(answer));
                 })
        .Register();
}

} // namespace Suite::JuxSync
