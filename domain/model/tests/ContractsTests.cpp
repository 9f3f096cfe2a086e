// The desktop service contracts: abstract, over the data service of their entity, found by their GUID.
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include "DataService.Interfaces.h"
#include "Platform.Di.ClassRegistry.h"

namespace {

using namespace Zuv::Model;
using Platform::Di::GuidOf;
using Platform::Di::QualifiedNameOf;

// The one class a module would register for a contract; left abstract, since only its declaration matters
// here.
template <class I> struct TContractImplementation : I {};

} // namespace

// Stands between the two unnamed namespaces because a specialisation must be declared in a
// namespace that encloses Platform::Di, and before the tests first use it.
template <class I> struct Platform::Di::TTypeDecl<TContractImplementation<I>> {
    static constexpr ::Platform::Di::TTypeKind Kind = ::Platform::Di::TTypeKind::Class;
    static std::string QualifiedName() {
        // Built from the contract's own name, so each contract gets a differently named class,
        // such as "ContractsTests.Implementation<DataService.Interfaces.IDamService>"; the
        // registry test tells the classes apart by it.
        return "ContractsTests.Implementation<" + QualifiedNameOf<I>() + ">";
    }
};

namespace {

// One row of the table below. The assertions run at compile time as soon as a row names the type,
// so a contract that loses its base or gains a body for its last pure method stops the build
// rather than failing a test.
template <class I, class E, class TBase = IDataService<E>> struct TContract {
    static_assert(std::is_abstract_v<I>);
    static_assert(std::has_virtual_destructor_v<I>);
    static_assert(std::is_base_of_v<IDataService<E>, I>);
    // Repeats the line above while TBase is left at its default; it adds a check only for rows
    // that name a narrower base.
    static_assert(std::is_base_of_v<TBase, I>);
    static_assert(Platform::Di::IsInterfaceType<I>);
    using Contract = I;
    // With the contract held as a type alias, these two are the only data, so a row is initialised
    // as {name, GUID}.
    const char* Name;
    const char* Guid;
};

// Also demands that the contract derives from IDocumentoService of the same entity.
template <class I, class E> using TDocumentContract = TContract<I, E, IDocumentoService<E>>;

// A tuple, since every row is a type of its own. The GUIDs are compared as text, braces and upper
// case included.
const auto Contracts = std::make_tuple(
    TContract<IDamService, TDam>{"IDamService", "{3F64981B-9D37-491B-B561-CC25540F31F5}"},
    TContract<IReceitaService, TReceita>{"IReceitaService", "{7912EFDB-18C3-4E99-BC61-C2BDDC545B0E}"},
    TContract<IImovelService, TImovel>{"IImovelService", "{A4D017A1-B016-44C8-A78D-BB7C6539426C}"},
    TContract<IIptuLoteService, TIptuLote>{"IIptuLoteService", "{07B90FF4-DC46-466C-82D3-FEBC73B25106}"},
    TContract<IIptuLancamentoService, TIptuLancamento>{"IIptuLancamentoService",
                                                       "{3DF9D658-626B-4281-8074-1F68AB65467D}"},
    TContract<IParametroIptuService, TParametroIptu>{"IParametroIptuService",
                                                     "{63AC82F2-7A36-448D-A9EE-2DFBB70EBFF3}"},
    TDocumentContract<INotaFiscalService, TNotaFiscal>{"INotaFiscalService",
                                                       "{CF55B319-A7F7-41B9-9336-659AF6986410}"},
    TDocumentContract<IAlvaraService, TAlvara>{"IAlvaraService", "{3109AFF6-AF9E-4853-8AA0-D7F466F2EC4E}"},
    TDocumentContract<IItbiService, TItbi>{"IItbiService", "{4606881F-E688-4489-BB91-E6E35652C0E2}"},
    TDocumentContract<IHabiteService, THabite>{"IHabiteService", "{18F04F4A-B91C-4516-9987-C0AEE11EC0A1}"},
    TContract<IContribuinteService, TContribuinte>{"IContribuinteService",
                                                   "{87116751-07C7-434C-B7C9-CB450182B337}"},
    TContract<IParametroService, TParametro>{"IParametroService", "{4F1DDCFC-0F82-4CEE-9111-1B84B9461192}"},
    TContract<ICidadeService, TCidade>{"ICidadeService", "{5B241024-A785-4CA0-AE61-A3E2F5361A35}"},
    TContract<IGrupoService, TGrupo>{"IGrupoService", "{614F42AB-3C89-4D08-B11B-A8F257110899}"},
    TContract<IUsuarioService, TUsuario>{"IUsuarioService", "{9560DA1B-423D-46DE-9C2F-27E1203FD841}"},
    TContract<ILogService, TLogGeralSync>{"ILogService", "{5914097E-5BB5-458A-BD13-17C8F153CF54}"});

// Calls the action once per row, in table order. The argument's type changes with each row, so the
// action must be a generic lambda.
template <class F> void ForEachContract(F&& action) {
    std::apply([&](const auto&... contract) { (action(contract), ...); }, Contracts);
}

TEST(Contracts, DeclareTheirUnitNameAndGuid) {
    ForEachContract([](const auto& contract) {
        using I = typename std::decay_t<decltype(contract)>::Contract;
        EXPECT_EQ(QualifiedNameOf<I>(), std::string("DataService.Interfaces.") + contract.Name);
        EXPECT_EQ(Platform::Rtl::GUIDToString(GuidOf<I>()), contract.Guid) << contract.Name;
    });
}

// All contracts are registered before the first lookup, so each one is found with the other
// fifteen present.
TEST(Contracts, EachIsFoundByItsOwnGuidInTheRegistry) {
    Platform::Di::TClassRegistry registry;
    ForEachContract([&](const auto& contract) {
        using I = typename std::decay_t<decltype(contract)>::Contract;
        // The word "template" is required because the type that Add returns depends on I.
        registry.Add<TContractImplementation<I>>().template Implements<I>();
    });
    std::set<std::string> guids;
    ForEachContract([&](const auto& contract) {
        using I = typename std::decay_t<decltype(contract)>::Contract;
        guids.insert(contract.Guid);
        EXPECT_EQ(registry.SingleImplementation(GuidOf<I>()).QualifiedName(),
                  QualifiedNameOf<TContractImplementation<I>>());
    });
    // The set drops repeats: two rows with the same GUID would leave 15 entries against 16 rows.
    EXPECT_EQ(guids.size(), std::tuple_size_v<decltype(Contracts)>);
}

// The GUID is the same for every entity tried here, so it cannot tell one document's service from
// another's; the derived contracts' own GUIDs do that. The entities are listed by hand, so a new
// TDocumentContract row is not covered until it is added here.
TEST(Contracts, DocumentContractsShareOneGuidForEveryDocument) {
    const std::string guid = "{A670F23D-FEB6-44CE-814F-0066F4B984E4}";
    EXPECT_EQ(Platform::Rtl::GUIDToString(GuidOf<IDocumentoService<TNotaFiscal>>()), guid);
    EXPECT_EQ(Platform::Rtl::GUIDToString(GuidOf<IDocumentoService<TAlvara>>()), guid);
    EXPECT_EQ(Platform::Rtl::GUIDToString(GuidOf<IDocumentoService<TItbi>>()), guid);
    EXPECT_EQ(Platform::Rtl::GUIDToString(GuidOf<IDocumentoService<THabite>>()), guid);
}

} // namespace
