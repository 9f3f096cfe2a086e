// The entity-set catalogue: the contracts it declares, the sets it lists, and the generator's refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string_view>
#include "Acesso.Entidades.h"
#include "Acesso.LoginService.h"
#include "Config.Entidades.h"
#include "Log.DataService.h"
#include "Platform.Di.Types.h"
#include "Platform.Db.Testing.h"
#include "Server.Instances.h"
#include "Server.Instances.Traits.h"
#include "Vantrel.XData.Reflection.h"

namespace {

using Vantrel::XData::TEntitySetPermissions;
using Vantrel::XData::TServiceContractRegistry;
using Vantrel::XData::TVantrelXDataReflection;

// Checks the catalogue from four sides: the contracts that registration puts in the registry, the
// raw rows of the table, the compile-time traits built for each entity, and the generator run as a
// child process on faulty input. Tests that look up a set's contract call Register first, because
// the registry answers only for what has been declared. The table test needs no registration, as
// it expands the rows into a local vector. The registry is shared by the tests of one process, so
// Register runs more than once there and has to stand repetition.
void Register() {
    Suite::Acesso::RegisterAcessoEntities();
    Suite::Instances::RegisterServerInstanceClasses();
}

// Looks each contract up by name, then compares it field by field with the expected row, and
// finally asks the reflection for the same contract by entity type.
TEST(ServerInstances, EachServedSetDeclaresItsContract) {
    Register();
    // type_index wraps the type_info that typeid yields, which cannot itself be copied into a
    // vector element.
    struct Case {
        std::string Contract, Guid;
        std::type_index Entity;
        std::uint8_t Bits;
        std::size_t Operations; // the six of the entity set and the contract's own
    };
    for (const auto& c : std::vector<Case>{
             {"IUsuarioService", "{582AFA7A-E124-43D3-A5EB-3A44F1F180AD}", typeid(Suite::Acesso::TUsuario),
              31, 7},
             {"IUsuarioSolicitacaoCredenciamentoService", "{1AB2347E-793D-45F3-85A1-3A683F14383A}",
              typeid(Suite::Acesso::TUsuarioSolicitacaoCredenciamento), 7, 8},
             {"IHistoricoAcessoService", "{361E80CD-68A4-45E7-9736-73186D93C2EB}",
              typeid(Suite::Acesso::THistoricoAcesso), 1, 7},
             {"IPerfilService", "{475DF5F1-042C-44FE-AA3A-C392DF177EB3}", typeid(Suite::Acesso::TPerfil), 31,
              7}}) {
        // The lookup uses the short contract name here; ExpectContractOfTraits uses the qualified
        // one, so both forms have to resolve.
        const auto contract = TServiceContractRegistry::Find(c.Contract);
        // ASSERT rather than EXPECT, since the following lines dereference the contract; a missing
        // one ends the whole test, not just this case.
        ASSERT_TRUE(contract) << c.Contract;
        EXPECT_EQ(contract->Guid, c.Guid);
        EXPECT_EQ(contract->Models, std::vector<std::string>{"Acesso"});
        // Permissions can be absent, as they are for sets whose bits are -1, so their presence is
        // settled before Bits() is read.
        ASSERT_TRUE(contract->Permissions) << c.Contract;
        // The marks form a bit mask: 31 is 1+2+4+8+16, five marks, 7 is the lowest three and 1 the
        // lowest alone.
        EXPECT_EQ(contract->Permissions->Bits(), c.Bits) << c.Contract;
        EXPECT_EQ(contract->Entity, c.Entity);
        // Lookup by entity and lookup by name must end at the same declaration, otherwise a
        // request could be served under other permissions than those checked above.
        EXPECT_EQ(TVantrelXDataReflection::GetRestDataServiceInterfaceType(c.Entity), contract);
        // A count of 7 is six plus one own operation, 8 is six plus two. The permission bits do
        // not shorten the list: IHistoricoAcessoService has a single bit and still carries all
        // six. The size is asserted because the next lines index up to 5.
        ASSERT_EQ(contract->Operations.size(), c.Operations) << c.Contract;
        // The entity set's operations come first, List at 0 through Delete at 5, so a contract's
        // own operations start at index 6.
        EXPECT_EQ(contract->Operations[0].Name, "List");
        EXPECT_EQ(contract->Operations[5].Name, "Delete");
    }
    // An entity without a contract yields null rather than an exception, so callers can test for
    // it.
    EXPECT_EQ(TVantrelXDataReflection::GetRestDataServiceInterfaceType(
                  typeid(Suite::Acesso::TEmpresaLicenciadaConfig)),
              nullptr)
        << "the tenant settings are never published";
}

TEST(ServerInstances, TheContractsAndNamedDataServicesOutsideTheCatalogueCarryTheirIdentifiers) {
    // The login contract has a registration of its own, separate from the one that Register runs
    // for the catalogue.
    Suite::Acesso::RegisterLoginService();
    const auto login = TServiceContractRegistry::Find("ILoginService");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->Guid, "{87D10497-CAFF-4667-8A5A-064337AB7E32}");
    using Suite::Log::ILogGeralSyncDataService;
    // The GUID is compared as text, so the braces and the upper-case digits are part of what is
    // checked. It is asked for by interface type alone, with no registry lookup.
    EXPECT_EQ(Platform::Rtl::GUIDToString(Platform::Di::GuidOf<ILogGeralSyncDataService>()),
              "{AFAE3437-BF0F-47F6-B6EF-00A7A70BCCD0}");
    EXPECT_EQ(Platform::Di::QualifiedNameOf<ILogGeralSyncDataService>(),
              "Log.DataService.ILogGeralSyncDataService");
}

TEST(ServerInstances, TheTableListsEverySetOnce) {
    // Keeps only the columns this test reads. Bits is signed because -1 marks a set without
    // permissions.
    struct RSet {
        std::string Qualified, Contract;
        int Bits;
        std::string Models;
        bool Served;
    };
    std::vector<RSet> sets;
// The table is a list of SUITE_INSTANCE_SET rows, and this definition turns each into a push_back,
// so the vector keeps the order of the table. Entity, Short and Guid are dropped in the expansion;
// a row may therefore name a class whose header is not included here. The definition has to stand
// before the include and is removed right after it.
#define SUITE_INSTANCE_SET(Entity, Qualified, Short, Contract, Guid, Bits, Models, Served)                   \
    sets.push_back({Qualified, Contract, Bits, Models, Served});
#include "Server.Instances.Table.inc"
#undef SUITE_INSTANCE_SET
    // Asserted first because the fixed indexes and begin() + 8 below rely on these rows. Adding or
    // removing a set means changing this number and the served count further down.
    ASSERT_EQ(sets.size(), 95u);
    EXPECT_EQ(sets.front().Qualified, "Acesso.Entidades.TUsuario");
    EXPECT_EQ(sets[3].Contract, "IHistoricoAcessoService");
    EXPECT_EQ(sets[7].Qualified, "Config.Entidades.TEmpresaLicenciadaConfig");
    EXPECT_FALSE(sets[7].Served);
    EXPECT_EQ(sets[7].Models, "Config");
    // Of rows 0 to 7 only row 7, the tenant settings, is unserved, which leaves 7.
    EXPECT_EQ(std::count_if(sets.begin(), sets.begin() + 8, [](const RSet& s) { return s.Served; }), 7);
    // The central log's row: read-only (List and Get) in the model of the log intake.
    const auto log = std::find_if(sets.begin(), sets.end(),
                                  [](const RSet& s) { return s.Qualified == "Log.Entidades.TLogGeralSync"; });
    // The iterator is dereferenced next, which would be undefined for end().
    ASSERT_NE(log, sets.end());
    EXPECT_EQ(log->Contract, "IXLogService");
    EXPECT_EQ(log->Bits, 3);
    EXPECT_EQ(log->Models, "LogService");
    // Finds a row by its exact qualified name and gives end() when there is none, so a result is
    // compared with end() before its fields are read.
    const auto named = [&sets](const std::string& AQualified) {
        return std::find_if(sets.begin(), sets.end(),
                            [&](const RSet& s) { return s.Qualified == AQualified; });
    };
    ASSERT_NE(named("Wox.Entidades.TExercicio"), sets.end());
    EXPECT_EQ(named("Wox.Entidades.TExercicio")->Contract, "IExercicioService");
    ASSERT_NE(named("Wox.Entidades.TReceitaModelo2016"), sets.end());
    EXPECT_EQ(named("Wox.Entidades.TReceitaModelo2016")->Models, "WoxGlobal");
    EXPECT_NE(named("Censo.Entidades.TFuncionario"), sets.end());
    EXPECT_EQ(sets.back().Qualified, "Zuv.Entidades.TConvenio");
    // The access sets, the central log, the thirteen payroll sets, the levels, the suite's data sets and the
    // contracts without a model (bids and contracts, protocol, census) that bound the generic entity sets.
    EXPECT_EQ(std::count_if(sets.begin(), sets.end(), [](const RSet& s) { return s.Served; }), 22 + 14 + 32);
    // The shared registers, the code tables, the administration's other four contracts and the legislation
    // module's act are declared with their marks, and nothing serves them.
    std::vector<std::string> declared;
    // Picks the rows that have a contract but are not served. Of the 95 rows 68 are served, which
    // leaves 27; 23 of these are declared below and the other 4, the tenant settings among them,
    // have no contract at all.
    for (const auto& s : sets)
        if (!s.Served && !s.Contract.empty())
            declared.push_back(s.Qualified + " " + s.Contract + " " + std::to_string(s.Bits) + " " +
                               s.Models);
    // Vector equality also compares order, so moving a row within the table fails here even when
    // its content is unchanged. Each text is the qualified name, contract, bits and models, joined
    // by blanks.
    EXPECT_EQ(
        declared,
        (std::vector<std::string>{
            "Comum.Entidade.Local.TCidade ICidadeService 3 Default",
            "Comum.Entidade.Interna.TBanco IBancoService 3 Default",
            "Comum.Entidade.Cnae.TCnae ICnaeService 3 Default",
            "Comum.Entidade.Interna.TTipoPoder ITipoPoderService 3 Default",
            "Comum.Entidade.Interna.TTipoContaBancaria ITipoContaBancariaService 3 Default",
            "Comum.Entidade.Interna.TPorteEmpresa IPorteEmpresaService 3 Default",
            "Comum.Entidade.Interna.TTipoAdministracao ITipoAdministracaoService 3 Default",
            "Wox.Entidades.TPeriodicidadeRelLrf IPeriodicidadeRelLrfService 3 Default",
            "Wox.Entidades.TTipoAtoJuridico ITipoAtoJuridicoService 3 Default",
            "Wox.Entidades.TFuncaoGoverno IFuncaoGovernoService 3 Default",
            "Wox.Entidades.TSubFuncaoGoverno ISubFuncaoGovernoService 3 Default",
            "Wox.Entidades.TTipoCredor ITipoCredorService 3 Default",
            "Wox.Entidades.TTipoEntidade ITipoEntidadeService 3 Default",
            "Wox.Entidades.TTipoAgentePolitico ITipoAgentePoliticoService 3 Default",
            "Wox.Entidades.TDespesaCategoriaEconomica IDespesaCategoriaEconomicaService 3 Default",
            "Wox.Entidades.TDespesaGrupoNatureza IDespesaGrupoNaturezaService 3 Default",
            "Wox.Entidades.TDespesaModalidadeAplicacao IDespesaModalidadeAplicacaoService 3 Default",
            "Wox.Entidades.TDespesaElemento IDespesaElementoService 3 Default",
            "Administracao.Entidades.TUnidadeAdministrativa IUnidadeAdministrativaService 31 Administracao",
            "Administracao.Entidades.TResponsavel IResponsavelService 31 Administracao",
            "Administracao.Entidades.TTipoLegislacao ITipoLegislacaoService 31 Administracao",
            "Administracao.Entidades.TLegislacao ILegislacaoService 31 Administracao",
            "Legislacao.Entidades.TLegislacao ILegislacaoService 31 Legislacao"}));
    // One class name in two modules: two sets, told apart by their qualified names.
    EXPECT_NE(named("Quv.Entidades.TSituacao"), sets.end());
    EXPECT_NE(named("Protocolo.Entidades.TSituacao"), sets.end());
    // Both modules also use the contract name ILegislacaoService, so the short name alone cannot
    // tell these two contracts apart.
    EXPECT_EQ(named("Legislacao.Entidades.TLegislacao")->Models, "Legislacao");
    EXPECT_EQ(named("Administracao.Entidades.TLegislacao")->Contract, "ILegislacaoService");
    for (const auto& s : sets) {
        // The employees' data is read by no caller; the payroll's other sets are read only.
        if (s.Qualified.rfind("JuxSync.Entidades.TJuxSyncFuncionario", 0) == 0) {
            // rfind with position 0 matches only at the start of the text, which makes it a prefix
            // test. The prefix also covers longer names such as TJuxSyncFuncionarioFinanceiro.
            // This branch has to precede the general "JuxSync." one, which would match the same
            // names and expect 3.
            EXPECT_EQ(s.Bits, -1) << s.Qualified;
        } else if (s.Qualified.rfind("JuxSync.", 0) == 0) {
            EXPECT_EQ(s.Bits, 3) << s.Qualified;
        }
    }
}

// The trait type of one set against the contract that the registration declared from it.
template <class T> void ExpectContractOfTraits(const std::string& AModels) {
    using Traits = Suite::Instances::TServedSetTraits<T>;
    // The qualified contract name is used because a short one may occur in two modules.
    // TServedSetTraits compiles only for an entity that has a contract.
    const auto contract = TServiceContractRegistry::Find(Traits::QualifiedContract);
    // A failed ASSERT leaves only this helper, not the calling test, so the remaining entities are
    // still checked.
    ASSERT_TRUE(contract) << Traits::Qualified;
    EXPECT_EQ(contract->Name, Traits::Contract);
    EXPECT_EQ(contract->Guid, Traits::Guid);
    EXPECT_EQ(contract->Entity, std::type_index(typeid(T)));
    std::string models;
    // Joins the models with commas and puts none before the first, so models A and B give "A,B"
    // and a single model stands alone.
    for (std::size_t i = 0; i < Traits::ModelCount; ++i)
        models += (i ? "," : "") + std::string(Traits::Models[i]);
    EXPECT_EQ(models, AModels) << Traits::Qualified;
    // Negative bits mean that the contract declares no permissions at all, which is not the same
    // as a permission set with no bit on.
    if (Traits::Bits < 0) {
        EXPECT_FALSE(contract->Permissions) << Traits::Qualified;
    } else {
        ASSERT_TRUE(contract->Permissions) << Traits::Qualified;
        EXPECT_EQ(contract->Permissions->Bits(), Traits::Bits) << Traits::Qualified;
    }
}

// The static_asserts are decided while this file is compiled, so a wrong trait stops the build;
// the calls after Register compare the same traits with the registry at run time.
TEST(ServerInstances, EachSetHasATraitTypeAndItsContractIsDeclaredFromIt) {
    using Suite::Acesso::TEmpresaLicenciadaConfig;
    using Suite::Acesso::TPerfil;
    using Suite::Instances::TEntitySetTraits;
    static_assert(TEntitySetTraits<TPerfil>::Listed && TEntitySetTraits<TPerfil>::HasContract);
    static_assert(TEntitySetTraits<TPerfil>::Bits == 31);
    // string_view compares the characters and can do so at compile time, whereas comparing two
    // const char* would compare addresses.
    static_assert(std::string_view(TEntitySetTraits<TPerfil>::Qualified) == "Acesso.Entidades.TPerfil");
    static_assert(std::string_view(TEntitySetTraits<TPerfil>::Short) == "TPerfil");
    // Listed but never published; and a type the catalogue does not list.
    static_assert(TEntitySetTraits<TEmpresaLicenciadaConfig>::Listed);
    static_assert(!TEntitySetTraits<TEmpresaLicenciadaConfig>::HasContract);
    // A type outside the catalogue still has traits that answer false, so generic code can ask
    // about any such type without failing to compile.
    static_assert(!TEntitySetTraits<int>::Listed && !TEntitySetTraits<int>::HasContract);
    static_assert(std::string_view(TEntitySetTraits<TEmpresaLicenciadaConfig>::Models[0]) == "Config");

    Register();
    ExpectContractOfTraits<TPerfil>("Acesso");
    ExpectContractOfTraits<Suite::Acesso::THistoricoAcesso>("Acesso");
    ExpectContractOfTraits<Suite::Log::TLogGeralSync>("LogService");
    // The table gives this set -1, so it takes the helper's branch without permissions;
    // TJuxSyncCargo, with 3, takes the other.
    ExpectContractOfTraits<Suite::JuxSync::TJuxSyncFuncionario>("Default");
    ExpectContractOfTraits<Suite::JuxSync::TJuxSyncCargo>("JuxSync");
    // TCidade is declared but not served, and its contract has to be in the registry all the same.
    ExpectContractOfTraits<Suite::Comum::TCidade>("Default");
    // Only the first part of the entity's unit name goes into the qualified contract:
    // Comum.Entidade.Local.TCidade gives Comum.Interfaces, not Comum.Entidade.Interfaces.
    EXPECT_STREQ(TEntitySetTraits<Suite::Comum::TCidade>::QualifiedContract,
                 "Comum.Interfaces.ICidadeService");
    EXPECT_STREQ(TEntitySetTraits<Suite::Log::TLogGeralSync>::QualifiedContract,
                 "Log.Interfaces.IXLogService");
}

// Writes each faulty text to a file, runs the generator on it and expects both a failing exit and
// a message that names the file, the line and the fault.
TEST(ServerInstances, TheGeneratorRefusesWhatItDoesNotUnderstandNamingTheLine) {
    Platform::Db::Testing::TTempFolder folder("zuv-instances-decl");
    const std::string unit = "unit Acesso.Entidades Suite::Acesso Acesso.Entidades.h\n";
    // A valid line in itself. Cases use it to reach a fault that needs an earlier set, or, without
    // the unit line, to show that the unit is required.
    const std::string good = "set TPerfil Acesso.Entidades.TPerfil TPerfil plain IPerfilService "
                             "{475DF5F1-042C-44FE-AA3A-C392DF177EB3} List,Get Acesso served\n";
    // Message starts with the colon and line number, since it is appended to the file name:
    // "bad.decl" and ":2: unknown permission 'Olhar'" form one text.
    struct Case {
        std::string What, Text, Message;
    };
    for (const auto& c : std::vector<Case>{
             {"an unknown permission",
              unit + "set TPerfil Acesso.Entidades.TPerfil TPerfil plain IPerfilService "
                     "{475DF5F1-042C-44FE-AA3A-C392DF177EB3} List,Olhar Acesso served\n",
              ":2: unknown permission 'Olhar'"},
             {"a set listed twice", unit + good + good, ":3: set Acesso.Entidades.TPerfil is listed twice"},
             {"an undeclared unit", good, ":1: unit Acesso.Entidades is not declared"},
             {"a bad GUID",
              unit + "set TPerfil Acesso.Entidades.TPerfil TPerfil plain IPerfilService 475DF5F1 List Acesso "
                     "served\n",
              ":2: '475DF5F1' is no GUID in braces"},
             {"an unserved set with a contract",
              unit +
                  "set TPerfil Acesso.Entidades.TPerfil TPerfil plain IPerfilService - - Acesso unserved\n",
              ":2: an unserved set has '-' for contract, GUID and permissions"},
             {"a short name that is not the class",
              unit + "set TPerfil Acesso.Entidades.TPerfil Perfil plain - - - Acesso unserved\n",
              ":2: the short name Perfil is not the class name TPerfil"},
             {"too few columns", unit + "set TPerfil Acesso.Entidades.TPerfil\n", ":2: expected: set"},
             {"a REST service that is no class name",
              unit + "set TPerfil Acesso.Entidades.TPerfil TPerfil plain IPerfilService "
                     "{475DF5F1-042C-44FE-AA3A-C392DF177EB3} List Acesso served:perfil\n",
              ":2: 'perfil' is no REST service class name"},
             {"a declared set without a contract",
              unit + "set TPerfil Acesso.Entidades.TPerfil TPerfil plain - - - Acesso declared\n",
              ":2: '-' is no contract name"},
             {"a contract declared again by its GUID",
              unit + good +
                  "set TUsuario Acesso.Entidades.TUsuario TUsuario plain IUsuarioService "
                  "{475DF5F1-042C-44FE-AA3A-C392DF177EB3} List Acesso declared\n",
              ":3: contract Acesso.Interfaces.IUsuarioService or its GUID is listed twice"},
             {"an unknown statement", unit + "conjunto TPerfil\n", ":2: unknown statement 'conjunto'"}}) {
        const auto decl = folder.Path() / "bad.decl";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the generator opens it. Opening it again truncates the text of the
        // previous case.
        std::ofstream(decl) << c.Text;
        // The interpreter and the script path come from macros. 2>&1 is needed because popen reads
        // only standard output, while a refusal may be written to standard error.
        const std::string command = std::string(SUITE_PYTHON) + " " + SUITE_INSTANCES_GENERATOR + " " +
                                    decl.string() + " " + (folder.Path() / "out").string() + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_TRUE(pipe);
        std::string output;
        char buffer[512];
        // fgets takes at most 511 characters at a time, so a longer line arrives in pieces and is
        // joined again. Reading to the end before pclose keeps the child from blocking on a full
        // pipe.
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        // pclose waits for the child and returns its wait status, not the plain exit code; only
        // the comparison with 0 matters here.
        const int status = ::pclose(pipe);
        EXPECT_NE(status, 0) << c.What;
        // The exit status alone would also be non-zero if the interpreter failed to start, so the
        // message proves which refusal happened. A substring search leaves room for the folder
        // before the file name and for text after the message.
        EXPECT_NE(output.find("bad.decl" + c.Message), std::string::npos) << c.What << ": " << output;
    }
}

} // namespace
