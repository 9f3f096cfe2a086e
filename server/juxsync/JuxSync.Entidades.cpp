// The mappings of the payroll entities and their reference accessors.
#include "JuxSync.Entidades.h"

#include <mutex>
#include <string_view>
#include "Platform.Rtl.Text.h"

namespace Suite::JuxSync {

using Platform::Orm::TCascadeType;
using Platform::Orm::TCascadeTypes;
using Platform::Orm::TEntityMap;

namespace {

// References save, merge, refresh, evict and flush along, and never remove.
const TCascadeTypes SCascadeReferencia{TCascadeType::SaveUpdate, TCascadeType::Merge, TCascadeType::Refresh,
                                       TCascadeType::Evict, TCascadeType::Flush};

} // namespace

// Describes the payroll classes to the object mapper: table, key, sequence, columns and
// references. Each DeclareMapping starts with the parts its class shares with others, through
// DeclareRegistro and, for rows that hang from an employee, DeclareFuncionario, and then expands
// the column list of its entity. RegisterJuxSyncEntities enters the classes in the mapping
// registry and has to run before the mapper is asked for any of them. The column macros expect a
// map named m and an alias T in the function that uses them.
#define JUXSYNC_COLUMN(Type, Member, ColumnName, Sql)                                                        \
    m.Column(#Member, &T::F##Member, ColumnName, Sql).Required();

// Declares what the company's records have in common: table, key, active mark and owning company.
// The fields belong to the base class while the map is for T, so the column types are given
// explicitly.
template <class T> void TJuxSyncRegistro::DeclareRegistro(TEntityMap<T>& m, const char* ATable, bool AAtivo) {
    // The sequence name follows from the table: "TB_FILIAL" gives "juxsync.tb_filial_id_seq". A
    // table whose sequence is named otherwise cannot use this helper as it stands.
    m.Table(ATable, "juxsync")
        .Model("JuxSync")
        .Id({"Id"})
        .Sequence("juxsync." + Platform::Rtl::LowerCase(ATable) + "_id_seq");
    m.template Column<std::int32_t>("Id", &TJuxSyncRegistro::FId, "ID", "integer").Required();
    // The change log passes false, so its map has no ATIVO column although the class inherits the
    // field.
    if (AAtivo)
        m.template Column<bool>("Ativo", &TJuxSyncRegistro::FAtivo, "ATIVO", "boolean").Required();
    // Since the cascade set leaves removal out, deleting a record does not reach the company that
    // all its other records share.
    m.template Reference<TJuxSyncEmpresa>("Empresa", &TJuxSyncRegistro::FEmpresa, "EMPRESA_ID", "integer")
        .Required()
        .Lazy()
        .Cascade(SCascadeReferencia);
}

// Adds the employee reference and, when AVerba is true, the one to the pay item. It complements
// DeclareRegistro and does not replace it, as it sets neither table nor key.
template <class T> void TJuxSyncRegistroFuncionario::DeclareFuncionario(TEntityMap<T>& m, bool AVerba) {
    // The name "Funcionario" is what the employee's detail lists give to MappedBy; renaming it
    // here breaks those lists.
    m.template Reference<TJuxSyncFuncionario>("Funcionario", &TJuxSyncRegistroFuncionario::FFuncionario,
                                              "FUNCIONARIO_ID", "integer")
        .Required()
        .Lazy()
        .Cascade(SCascadeReferencia);
    // Without this the inherited FVerba stays unmapped, and a value set through SetVerba has no
    // column to go to.
    if (AVerba)
        m.template Reference<TJuxSyncVerba>("Verba", &TJuxSyncRegistroFuncionario::FVerba, "VERBA_ID",
                                            "integer")
            .Required()
            .Lazy()
            .Cascade(SCascadeReferencia);
}

// ---- reference accessors ----

std::shared_ptr<TJuxSyncEmpresa> TJuxSyncRegistro::Empresa() const {
    // The reference is mapped lazy, so the company is read through the wrapper's Value() and not
    // from a plain pointer.
    return FEmpresa.Value();
}
void TJuxSyncRegistro::SetEmpresa(const std::shared_ptr<TJuxSyncEmpresa>& Value) {
    FEmpresa.SetValue(Value);
}
std::shared_ptr<TJuxSyncFuncionario> TJuxSyncRegistroFuncionario::Funcionario() const {
    return FFuncionario.Value();
}
void TJuxSyncRegistroFuncionario::SetFuncionario(const std::shared_ptr<TJuxSyncFuncionario>& Value) {
    FFuncionario.SetValue(Value);
}
std::shared_ptr<TJuxSyncVerba> TJuxSyncRegistroFuncionario::Verba() const {
    return FVerba.Value();
}
void TJuxSyncRegistroFuncionario::SetVerba(const std::shared_ptr<TJuxSyncVerba>& Value) {
    FVerba.SetValue(Value);
}

// ---- mappings ----

void TJuxSyncEmpresa::DeclareMapping(TEntityMap<TJuxSyncEmpresa>& m) {
    using T = TJuxSyncEmpresa;
    // The company maps itself without DeclareRegistro, which would give it a required reference to
    // a company and an ATIVO column.
    m.Table("TC_EMPRESA", "juxsync").Model("JuxSync").Id({"Id"}).Sequence("juxsync.tc_empresa_id_seq");
    m.Column("Id", &T::FId, "ID", "integer").Required();
    // The list macro calls JUXSYNC_COLUMN once per column. The Type argument goes unused there, as
    // the field pointer already carries the type, and every column becomes required.
    JUXSYNC_EMPRESA_COLUMNS(JUXSYNC_COLUMN)
}

// Generates the whole DeclareMapping for a class that needs nothing beyond the shared part and its
// own columns. The alias T exists for JUXSYNC_COLUMN, which takes the field address from it.
#define JUXSYNC_REGISTER_MAPPING(Class, Table, Columns)                                                      \
    void Class::DeclareMapping(TEntityMap<Class>& m) {                                                       \
        using T = Class;                                                                                     \
        DeclareRegistro(m, Table);                                                                           \
        Columns(JUXSYNC_COLUMN)                                                                              \
    }
// Expands to TJuxSyncFilial::DeclareMapping, with table TB_FILIAL in schema juxsync and the
// columns of JUXSYNC_FILIAL_COLUMNS.
JUXSYNC_REGISTER_MAPPING(TJuxSyncFilial, "TB_FILIAL", JUXSYNC_FILIAL_COLUMNS)
JUXSYNC_REGISTER_MAPPING(TJuxSyncLotacao, "TB_LOTACAO", JUXSYNC_LOTACAO_COLUMNS)
JUXSYNC_REGISTER_MAPPING(TJuxSyncCargo, "TB_CARGO", JUXSYNC_CARGO_COLUMNS)
JUXSYNC_REGISTER_MAPPING(TJuxSyncVerba, "TB_VERBA", JUXSYNC_VERBA_COLUMNS)
JUXSYNC_REGISTER_MAPPING(TJuxSyncLocalTrabalho, "TB_LOCAL_TRABALHO", JUXSYNC_LOCAL_TRABALHO_COLUMNS)
JUXSYNC_REGISTER_MAPPING(TJuxSyncConvenioBanco, "TB_CONVENIO_BANCO", JUXSYNC_CONVENIO_BANCO_COLUMNS)
JUXSYNC_REGISTER_MAPPING(TJuxSyncSindicato, "TB_SINDICATO", JUXSYNC_SINDICATO_COLUMNS)
#undef JUXSYNC_REGISTER_MAPPING

void TJuxSyncFuncionarioFinanceiro::DeclareMapping(TEntityMap<TJuxSyncFuncionarioFinanceiro>& m) {
    using T = TJuxSyncFuncionarioFinanceiro;
    DeclareRegistro(m, "TB_FUNCIONARIO_FINANCEIRO");
    // A financial row needs both an employee and a pay item, hence true.
    DeclareFuncionario(m, true);
    JUXSYNC_FUNCIONARIO_FINANCEIRO_COLUMNS(JUXSYNC_COLUMN)
}

void TJuxSyncFuncionarioDependente::DeclareMapping(TEntityMap<TJuxSyncFuncionarioDependente>& m) {
    using T = TJuxSyncFuncionarioDependente;
    DeclareRegistro(m, "TB_FUNCIONARIO_DEPENDENTE");
    // A dependent belongs to an employee only, so no VERBA_ID is mapped.
    DeclareFuncionario(m, false);
    JUXSYNC_FUNCIONARIO_DEPENDENTE_COLUMNS(JUXSYNC_COLUMN)
}

void TJuxSyncFuncionarioParcelamento::DeclareMapping(TEntityMap<TJuxSyncFuncionarioParcelamento>& m) {
    using T = TJuxSyncFuncionarioParcelamento;
    DeclareRegistro(m, "TB_FUNCIONARIO_PARCELAMENTO");
    // An instalment row refers to a pay item as well, so VERBA_ID is required here too.
    DeclareFuncionario(m, true);
    JUXSYNC_FUNCIONARIO_PARCELAMENTO_COLUMNS(JUXSYNC_COLUMN)
}

void TJuxSyncFuncionario::DeclareMapping(TEntityMap<TJuxSyncFuncionario>& m) {
    using T = TJuxSyncFuncionario;
    DeclareRegistro(m, "TB_FUNCIONARIO");
    // Only the registration number, its check digit and the name are required of the personal data.
#define JUXSYNC_FUNCIONARIO_COLUMN(Type, Member, ColumnName, Sql)                                            \
    {                                                                                                        \
        auto column = m.Column(#Member, &T::F##Member, ColumnName, Sql);                                     \
        if (std::string_view(#Member) == "Matricula" || std::string_view(#Member) == "MatriculaDv" ||        \
            std::string_view(#Member) == "Nome")                                                             \
            column.Required();                                                                               \
    }
    // Each entry expands into its own braces, so the local named column can repeat. The member
    // name is compared as text, and columns other than the three named ones are left without
    // Required().
    JUXSYNC_FUNCIONARIO_COLUMNS(JUXSYNC_FUNCIONARIO_COLUMN)
#undef JUXSYNC_FUNCIONARIO_COLUMN
    const TCascadeTypes filhos = TCascadeTypes::All();
    // The lists have no column of their own: the link is the FUNCIONARIO_ID that each child row
    // holds. The children belong to the employee, so they take the full cascade set instead of
    // SCascadeReferencia.
    m.DetailList("Dependentes", &T::FDependentes).MappedBy("Funcionario").Cascade(filhos);
    m.DetailList("Parcelamentos", &T::FParcelamentos).MappedBy("Funcionario").Cascade(filhos);
    m.DetailList("Financeiros", &T::FFinanceiros).MappedBy("Funcionario").Cascade(filhos);
}

void TJuxSyncLog::DeclareMapping(TEntityMap<TJuxSyncLog>& m) {
    using T = TJuxSyncLog;
    // The false leaves out the active mark; the key and the company reference are declared as for
    // the other records.
    DeclareRegistro(m, "TB_LOG", false);
    JUXSYNC_LOG_COLUMNS(JUXSYNC_COLUMN)
}

#undef JUXSYNC_COLUMN

// May be called from several places and threads. The first call registers and the others wait for
// it to finish; if it throws, the flag stays unset and the next call tries again.
void RegisterJuxSyncEntities() {
    static std::once_flag once;
    std::call_once(once, [] {
        using Platform::Orm::TMappingRegistry;
        TMappingRegistry::Register<TJuxSyncEmpresa>("TJuxSyncEmpresa");
        TMappingRegistry::Register<TJuxSyncFilial>("TJuxSyncFilial");
        TMappingRegistry::Register<TJuxSyncLotacao>("TJuxSyncLotacao");
        TMappingRegistry::Register<TJuxSyncCargo>("TJuxSyncCargo");
        TMappingRegistry::Register<TJuxSyncVerba>("TJuxSyncVerba");
        TMappingRegistry::Register<TJuxSyncLocalTrabalho>("TJuxSyncLocalTrabalho");
        TMappingRegistry::Register<TJuxSyncConvenioBanco>("TJuxSyncConvenioBanco");
        TMappingRegistry::Register<TJuxSyncSindicato>("TJuxSyncSindicato");
        // The employee comes before the three detail classes that its lists refer to, so its
        // registration stands without theirs being in place yet.
        TMappingRegistry::Register<TJuxSyncFuncionario>("TJuxSyncFuncionario");
        TMappingRegistry::Register<TJuxSyncFuncionarioFinanceiro>("TJuxSyncFuncionarioFinanceiro");
        TMappingRegistry::Register<TJuxSyncFuncionarioDependente>("TJuxSyncFuncionarioDependente");
        TMappingRegistry::Register<TJuxSyncFuncionarioParcelamento>("TJuxSyncFuncionarioParcelamento");
        // A new entity needs its own line in this block as well as a DeclareMapping; without it
        // the registry does not learn of the class from here.
        TMappingRegistry::Register<TJuxSyncLog>("TJuxSyncLog");
    });
}

} // namespace Suite::JuxSync
