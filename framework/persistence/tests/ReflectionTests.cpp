// Persistence reflection: identifier texts and columns, member access by name and copying of mapped fields.
#include <gtest/gtest.h>
#include <mutex>
#include "DaoTestModel.h"
#include "Vantrel.Persistence.Reflection.h"

using namespace Vantrel::Persistence;
using namespace DaoTest;

namespace ReflectionModel {

using Platform::Orm::Nullable;
using Platform::Rtl::TBytes;
using Platform::Rtl::TDecimal;

// The order of the values matters: a plain number is turned into a value by its position, so 1
// means Baixada, while the mapping below stores letters.
enum class TSituacao { Ativa, Baixada };

// A root and a subclass in tables of their own: the subclass's members and its ancestor's are looked up
// alike.
struct TCadastro {
    // A virtual member makes the type polymorphic, so typeid on a reference to the base gives the
    // real class of the object.
    virtual ~TCadastro() = default;
    std::int32_t FId = 0;
    std::string FNome;
    Nullable<std::int32_t> FOrdem;
    static void DeclareMapping(Platform::Orm::TEntityMap<TCadastro>& m) {
        m.Table("TB_R_CADASTRO").Id({"Id"}).IdSetByProgram();
        // The first argument is the name that the lookups by member use. It differs from both the
        // field and the column: "Id" stands for FId and the column ID.
        m.Column("Id", &TCadastro::FId, "ID", "integer").Required();
        m.Column("Nome", &TCadastro::FNome, "NOME", "varchar(60)");
        m.Column("Ordem", &TCadastro::FOrdem, "ORDEM", "integer");
    }
};
ZUV_ORM_ENTITY(TCadastro)

struct TCadastroItem : TCadastro {
    Nullable<TDecimal> FTaxa;
    Nullable<TBytes> FFoto;
    Nullable<TSituacao> FSituacao;
    // Two references to the same class let the tests compare a filled one with an empty one, and
    // show that a search by class returns both.
    Platform::Orm::Proxy<TItem> FItem;
    Platform::Orm::Proxy<TItem> FItemAnterior;
    Platform::Orm::TDetailList<TLinha> FLinhas;
    static void DeclareMapping(Platform::Orm::TEntityMap<TCadastroItem>& m) {
        m.Table("TB_R_CADASTRO_ITEM");
        // The key is declared only on the ancestor. The subclass's table is tied to it through
        // CADASTRO_ID, so there is no second Id column to map here.
        m.Inherits<TCadastro>("CADASTRO_ID");
        m.Column("Taxa", &TCadastroItem::FTaxa, "TAXA", "numeric(9,2)");
        m.Column("Foto", &TCadastroItem::FFoto, "FOTO", "blob");
        // The column holds the letters A and B, not the positions of the enumeration values.
        m.Enumeration("Situacao", &TCadastroItem::FSituacao, "SITUACAO", 1,
                      {{TSituacao::Ativa, "A"}, {TSituacao::Baixada, "B"}});
        m.Reference("Item", &TCadastroItem::FItem, "ID_ITEM", "integer").Lazy();
        m.Reference("ItemAnterior", &TCadastroItem::FItemAnterior, "ID_ITEM_ANTERIOR", "integer").Lazy();
        m.DetailList("Linhas", &TCadastroItem::FLinhas).ForeignJoinColumn("CADASTRO_ID");
    }
};
ZUV_ORM_ENTITY(TCadastroItem)

// A tenant told apart by a value that is neither text nor an integer.
struct TFaixa {
    std::int32_t FId = 0;
    // The tenant discriminator registered in the last test names this member as "Faixa".
    TDecimal FFaixa;
    static void DeclareMapping(Platform::Orm::TEntityMap<TFaixa>& m) {
        m.Table("TB_R_FAIXA").Id({"Id"}).IdSetByProgram();
        m.Column("Id", &TFaixa::FId, "ID", "integer").Required();
        m.Column("Faixa", &TFaixa::FFaixa, "FAIXA", "numeric(9,2)");
    }
};
ZUV_ORM_ENTITY(TFaixa)

struct TDecimalTenant : TAbstractTenantValueGenerator {
    TValue GenerateTenantValue(const TObjectRef&) override { return TValue(TDecimal::Parse("1.5")); }
    // The generator must be enabled, so that its value is actually asked for and the refusal comes
    // from the kind of that value.
    bool IsEnabled() override { return true; }
};

} // namespace ReflectionModel

using namespace ReflectionModel;

TEST(PersistenceReflection, IdentifierTextsAndColumns) {
    // The columns of a composite key come back as one text joined by a bar, here A and B as "A|B".
    EXPECT_EQ(TPersistenceReflection::GetIdColumn(typeid(TPair)), "A|B");
    EXPECT_TRUE(TPersistenceReflection::HasCompositeId(typeid(TPair)));
    EXPECT_EQ(TPersistenceReflection::GetIdColumn(typeid(TItem)), "ID");
    EXPECT_EQ(TPersistenceReflection::GetIdMember(typeid(TItem)), "Id");
    EXPECT_EQ(TPersistenceReflection::GetTable(typeid(TItem)), "TB_ITEM");
    EXPECT_EQ(TPersistenceReflection::GetColumnByPropertyName(typeid(TItem), "Valor"), "VALOR");
    // An unknown property gives an empty text here, while reading a member's value under an
    // unknown name throws.
    EXPECT_EQ(TPersistenceReflection::GetColumnByPropertyName(typeid(TItem), "Outro"), "");

    struct Case {
        TValue value;
        std::string text;
    };
    // The result is meant to stand in SQL text: a string is put in quotes with its apostrophes
    // doubled, so O'Brien becomes 'O''Brien', and integers of both sizes stay bare.
    for (const auto& c : std::vector<Case>{
             {TValue("O'Brien"), "'O''Brien'"}, {TValue(42), "42"}, {TValue(std::int64_t{7}), "7"}})
        EXPECT_EQ(TPersistenceReflection::GetIdValueAsString(c.value), c.text);
    try {
        // A date is neither text nor an integer and is refused instead of being formatted in some
        // default way.
        TPersistenceReflection::GetIdValueAsString(TValue(Platform::Rtl::EncodeDate(2024, 1, 2)));
        FAIL();
    } catch (const Platform::Rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "VarType not supported in \"TPersistenceReflection.GetIdValueAsString\"");
    }
}

TEST(PersistenceReflection, MembersByName) {
    auto item = std::make_shared<TItem>();
    auto ref = TObjectRef::Of(item);
    TPersistenceReflection::SetValueMember(ref, "Valor", TValue(5));
    // Writing Null to this member changes nothing: the 5 written just before is still there on the
    // next read. Code that must empty a holder cannot rely on this call.
    TPersistenceReflection::SetValueMember(ref, "Valor", TValue());
    EXPECT_EQ(TPersistenceReflection::GetValueMember(ref, "Valor"), TValue(5));
    TPersistenceReflection::SetValueProperty(ref, "Nome", TValue("n"));
    EXPECT_EQ(TPersistenceReflection::GetValueProperty(ref, "Nome"), TValue("n"));
    EXPECT_TRUE(TPersistenceReflection::IsNullable(ref, "Valor"));
    // Only Valor and Nome have been written, so the key still has its starting 0, which counts as
    // no identifier.
    EXPECT_FALSE(TPersistenceReflection::HasIdValue(ref));
    try {
        TPersistenceReflection::GetValueMember(ref, "Outro");
        FAIL();
    } catch (const EMemberNotFound& e) {
        EXPECT_STREQ(e.what(), "Member name \"Outro\" not found in class \"TItem\"");
    }
    // The member exists, so the error comes from the model name: an unknown one is not replaced by
    // the default model.
    EXPECT_THROW(TPersistenceReflection::GetValueMember(ref, "Nome", "NoSuchModel"),
                 Platform::Rtl::Exception);
}

TEST(PersistenceReflection, CopyFieldsLeavesTheKeyUnlessAsked) {
    auto from = std::make_shared<TItem>();
    from->FId = 3;
    from->FNome = "n";
    from->FValor = 9;
    for (bool copyId : {false, true}) {
        // Each pass copies into a new object, so a key or value from one pass cannot hide a
        // failure in the next.
        auto to = std::make_shared<TItem>();
        TPersistenceReflection::CopyFields(TObjectRef::Of(from), TObjectRef::Of(to), copyId);
        EXPECT_EQ(to->FId, copyId ? 3 : 0);
        EXPECT_EQ(to->FNome, "n");
        EXPECT_EQ(to->FValor.Value(), 9);
    }
}

// Inherited members are members of the class: read, written and copied by name like its own.
TEST(PersistenceReflection, InheritedMembersAreFoundByName) {
    // Nome and Id are mapped only on TCadastro while Taxa is the subclass's own, so the same calls
    // have to search both levels.
    auto from = std::make_shared<TCadastroItem>();
    const auto ref = Platform::Orm::EntityRef(from);
    TPersistenceReflection::SetValueMember(ref, "Nome", TValue("Herdado"));
    TPersistenceReflection::SetValueMember(ref, "Id", TValue(8));
    TPersistenceReflection::SetValueMember(ref, "Taxa", TValue(TDecimal::Parse("1.25")));
    EXPECT_EQ(from->FNome, "Herdado");
    EXPECT_EQ(TPersistenceReflection::GetValueMember(ref, "Nome"), TValue("Herdado"));
    EXPECT_EQ(TPersistenceReflection::GetValueProperty(ref, "Id"), TValue(8));
    EXPECT_TRUE(TPersistenceReflection::IsNullable(ref, "Ordem"));
    // The lookup from class and property to column climbs to the ancestor as well, without needing
    // an object.
    EXPECT_EQ(TPersistenceReflection::GetColumnByPropertyName(typeid(TCadastroItem), "Nome"), "NOME");

    auto item = std::make_shared<TItem>();
    item->FId = 4;
    // Item is filled and ItemAnterior is left empty, so that the copy is checked for both cases.
    from->FItem.SetValue(item);
    for (bool copyId : {false, true}) {
        auto to = std::make_shared<TCadastroItem>();
        TPersistenceReflection::CopyFields(ref, Platform::Orm::EntityRef(to), copyId);
        // The key is inherited, and the flag governs it all the same: 8 is copied when asked for,
        // and otherwise the target keeps its 0.
        EXPECT_EQ(to->FId, copyId ? 8 : 0);
        EXPECT_EQ(to->FNome, "Herdado");
        EXPECT_EQ(to->FTaxa.Value().ToString(), "1.25");
        // The copy holds the referenced object itself, not a key no manager of the copy could find.
        EXPECT_EQ(to->FItem.Value(), item);
        // An empty reference stays empty in the copy; no object is made up for it.
        EXPECT_FALSE(to->FItemAnterior.Value());
    }
}

TEST(PersistenceReflection, MemberTypesAsTheTypeInformationGivesThem) {
    const auto ref = Platform::Orm::EntityRef(std::make_shared<TCadastroItem>());
    struct Case {
        const char* member;
        Platform::Rtl::TTypeKind kind;
        std::string name;
    };
    using Platform::Rtl::TTypeKind;
    for (const auto& c :
         std::vector<Case>{{"Id", TTypeKind::Integer, "Integer"},
                           {"Nome", TTypeKind::UString, "string"},
                           // Value-or-nothing holders are unwrapped; an inherited one as well.
                           {"Ordem", TTypeKind::Integer, "Integer"},
                           {"Taxa", TTypeKind::Float, "TDecimal"},
                           {"Foto", TTypeKind::DynArray, "TBytes"},
                           {"Situacao", TTypeKind::Enumeration, "TSituacao"},
                           // A reference gives its object; a detail list is its list class.
                           {"Item", TTypeKind::Class, "TItem"},
                           {"Linhas", TTypeKind::Class, "TDetailList<TLinha>"}}) {
        const TMemberType& type = TPersistenceReflection::GetMemberTypeInfo(ref, c.member);
        // Kind and name are checked apart because several members share a kind: Item and Linhas
        // are both Class, and only the name tells them apart. The member name in the message shows
        // which row failed.
        EXPECT_EQ(type.Kind, c.kind) << c.member;
        EXPECT_EQ(type.Name(), c.name) << c.member;
    }
    try {
        TPersistenceReflection::GetMemberTypeInfo(ref, "Outro");
        FAIL();
    } catch (const EMemberNotFound& e) {
        EXPECT_STREQ(e.what(), "Member name \"Outro\" not found in class \"TCadastroItem\"");
    }

    // The mapping's description: the field's own type, a holder included.
    struct Optimization {
        const char* member;
        std::string fieldType;
        bool nullable, proxy;
    };
    for (const auto& c : std::vector<Optimization>{{"Ordem", "Nullable<Integer>", true, false},
                                                   {"Item", "Proxy<TItem>", false, true},
                                                   {"Linhas", "TDetailList<TLinha>", false, false},
                                                   {"Nome", "string", false, false}}) {
        // Each call hands over a new description that the caller owns.
        const std::unique_ptr<TMemberOptimization> o = TPersistenceReflection::GetOptimization(ref, c.member);
        // Compare the table above: there Ordem is Integer and Item is TItem, while here they are
        // Nullable<Integer> and Proxy<TItem>. Use this description when the holder itself matters.
        EXPECT_EQ(o->FieldType->Name(), c.fieldType) << c.member;
        EXPECT_EQ(o->IsNullable, c.nullable) << c.member;
        EXPECT_EQ(o->IsProxy, c.proxy) << c.member;
        // Asking the field's type directly must agree with the flags stored in the description.
        EXPECT_EQ(TPersistenceReflection::IsNullable(*o->FieldType), c.nullable) << c.member;
        EXPECT_EQ(TPersistenceReflection::IsProxy(*o->FieldType), c.proxy) << c.member;
    }
    // The class map is that of the class declaring the member, so an inherited member leads to
    // TCadastro although the object is a TCadastroItem.
    EXPECT_EQ(TPersistenceReflection::GetOptimization(ref, "Ordem")->ClassMap->ClassName, "TCadastro");
    // A reference also carries its association, whose target is the referenced class and not the
    // proxy around it.
    EXPECT_EQ(TPersistenceReflection::GetOptimization(ref, "Item")->Association->Target,
              std::type_index(typeid(TItem)));
    EXPECT_THROW(TPersistenceReflection::GetOptimization(ref, "Outro"), EMemberNotFound);
}

// The class asked for is matched against what each member holds: a reference counts under its
// target class, and a list under its list class.
TEST(PersistenceReflection, PropertiesOfOneClassExactly) {
    const auto ref = Platform::Orm::EntityRef(std::make_shared<TCadastroItem>());
    // Reduces the result to member names so that whole lists can be compared. The comparison
    // depends on order, and the names are expected in the order in which they were mapped.
    auto names = [&](std::type_index cls) {
        std::vector<std::string> result;
        for (const auto& m : TPersistenceReflection::GetPropertysByClass(ref, cls))
            result.push_back(m.Name);
        return result;
    };
    using V = std::vector<std::string>;
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the comma inside the braces. The single-name list below has no comma and does
    // without them.
    EXPECT_EQ(names(typeid(TItem)), (V{"Item", "ItemAnterior"}));
    EXPECT_EQ(names(typeid(Platform::Orm::TDetailList<TLinha>)), V{"Linhas"});
    // Neither the class of the entity nor an ancestor of the referenced class counts.
    EXPECT_TRUE(names(typeid(TCadastro)).empty());
    // Linhas holds TLinha objects, but the class of a list's elements does not make the list a
    // match.
    EXPECT_TRUE(names(typeid(TLinha)).empty());
    // Nome is a string member and is still not returned: members with plain values are left out.
    EXPECT_TRUE(names(typeid(std::string)).empty());
}

TEST(PersistenceReflection, ValueMember2ReadsTheFieldAndUnwrapsValueOrNothingHolders) {
    auto entity = std::make_shared<TCadastroItem>();
    const auto ref = Platform::Orm::EntityRef(entity);
    entity->FNome = "x";
    entity->FOrdem = 3;
    EXPECT_EQ(TPersistenceReflection::GetValueMember2(ref, "Nome"), TValue("x"));
    EXPECT_EQ(TPersistenceReflection::GetValueMember2(ref, "Ordem"), TValue(3));
    // Taxa was never set, and an empty holder reads as Null and not as zero.
    EXPECT_TRUE(TPersistenceReflection::GetValueMember2(ref, "Taxa").IsNull());
    // A holder can have a value that is itself empty. It then reads as Null just like an empty
    // holder, so only HasValue can tell the two apart.
    entity->FFoto = TBytes{};
    EXPECT_TRUE(entity->FFoto.HasValue());
    EXPECT_TRUE(TPersistenceReflection::GetValueMember2(ref, "Foto").IsNull())
        << "an empty value reads as Null";
    entity->FFoto = TBytes{1, 2};
    EXPECT_EQ(TPersistenceReflection::GetValueMember2(ref, "Foto"), TValue(TBytes{1, 2}));
    // References and detail lists have no plain value to give, so reading them is a failed cast.
    // An unknown name raises a different exception, which lets a caller tell the two mistakes
    // apart.
    EXPECT_THROW(TPersistenceReflection::GetValueMember2(ref, "Item"), Platform::Rtl::EInvalidCast);
    EXPECT_THROW(TPersistenceReflection::GetValueMember2(ref, "Linhas"), Platform::Rtl::EInvalidCast);
    EXPECT_THROW(TPersistenceReflection::GetValueMember2(ref, "Outro"), EMemberNotFound);
}

TEST(PersistenceReflection, NullableHelpersOverTheHoldersFields) {
    // These answers are fixed at compile time, so a wrong one stops the build instead of failing a
    // test.
    static_assert(TPersistenceReflection::IsNullable<Nullable<std::int32_t>>());
    static_assert(!TPersistenceReflection::IsNullable<std::int32_t>());
    static_assert(TPersistenceReflection::IsProxy<Platform::Orm::Proxy<TItem>>());
    static_assert(!TPersistenceReflection::IsProxy<Nullable<std::int32_t>>());
    // The real type drops the holder and leaves a type without one unchanged.
    static_assert(std::is_same_v<TRealTypeOf<Nullable<std::string>>, std::string>);
    static_assert(std::is_same_v<TRealTypeOf<std::string>, std::string>);

    const TMemberType& nullableInt = Platform::Orm::MemberTypeOf<Nullable<std::int32_t>>();
    EXPECT_EQ(nullableInt.Name(), "Nullable<Integer>");
    // Addresses are compared, not contents: there is one shared description per type, so two
    // descriptions of the same type can be told equal by pointer.
    EXPECT_EQ(&TPersistenceReflection::GetRealType(nullableInt),
              &Platform::Orm::MemberTypeOf<std::int32_t>());
    // Only value-or-nothing holders are unwrapped here; a proxy comes back as itself, although the
    // type information of a reference member names the object's class.
    EXPECT_EQ(
        &TPersistenceReflection::GetRealType(Platform::Orm::MemberTypeOf<Platform::Orm::Proxy<TItem>>()),
        &Platform::Orm::MemberTypeOf<Platform::Orm::Proxy<TItem>>());

    Nullable<std::int32_t> n;
    EXPECT_FALSE(TPersistenceReflection::NullableHasValue(n));
    // FValue of an empty holder is the type's empty value, not Null.
    EXPECT_EQ(TPersistenceReflection::GetNullableValue(n), TValue(0));
    // Each helper has two forms, one typed at compile time and one taking a type description with
    // an untyped pointer. Using both on the same holder shows that they work on the same state.
    // The pointer must lead to an object of the described type, since the pointer itself carries
    // no type to check.
    TPersistenceReflection::SetNullableValue(n, TValue(12));
    EXPECT_TRUE(TPersistenceReflection::NullableHasValue(nullableInt, &n));
    EXPECT_EQ(TPersistenceReflection::GetNullableValue(nullableInt, &n), TValue(12));
    // Here Null does empty the holder, unlike SetValueMember, which left the old value in place.
    TPersistenceReflection::SetNullableValue(nullableInt, &n, TValue());
    EXPECT_FALSE(n.HasValue());

    Nullable<std::string> text;
    TPersistenceReflection::SetNullableValue(text, TValue(""));
    EXPECT_TRUE(text.HasValue()) << "an empty text is a value";
    Nullable<TSituacao> situacao;
    // The number is taken as a position in the enumeration: 1 is the second value, Baixada.
    TPersistenceReflection::SetNullableValue(situacao, TValue(1));
    EXPECT_EQ(situacao.Value(), TSituacao::Baixada);

    // A type that is no value-or-nothing holder has no such fields.
    std::int32_t plain = 0;
    // The refusal rests on the type description, which says that the pointer leads to a plain
    // integer.
    EXPECT_THROW(
        TPersistenceReflection::NullableHasValue(Platform::Orm::MemberTypeOf<std::int32_t>(), &plain),
        Platform::Rtl::EInvalidCast);
}

// A tenant value becomes a query value only as text or an integer, in a criteria as in SQL text.
TEST(PersistenceReflection, ATenantValueOfAnotherKindIsRefusedInEveryQuery) {
    // The attributes are registered through a static call and belong to the class, not to one test
    // run. The flag keeps a repeated run in the same process from adding them twice.
    static std::once_flag once;
    std::call_once(once, [] {
        TPersistenceAttributes::Add(typeid(TFaixa), Multitenant(TMultitenantType::SingleTable, true));
        // The discriminator ties the member "Faixa" to the generator that yields 1.5. Both
        // attributes are needed for the tenant value to be asked for at all.
        TPersistenceAttributes::Add(typeid(TFaixa),
                                    TenantDiscriminator("Faixa", TenantGeneratorClass<TDecimalTenant>()));
    });
    // Both routes must refuse with the same text, so the expected message is held once. Being a
    // std::string, it makes the checks compare characters and not pointers.
    const std::string message = "Multitenant error: GeneratorValue deve ser uma string ou integer.";
    Platform::Orm::TCriteria<> criteria(Platform::Orm::TMappingExplorer::Default(), typeid(TFaixa));
    try {
        // The first route adds the tenant condition to a criteria object, where the value would
        // become a query value.
        TPersistenceReflection::MultitenantSetCriteria(typeid(TFaixa), criteria);
        FAIL() << "a decimal tenant value went into the criteria";
    } catch (const Vantrel::Core::EVantrelCoreException& e) {
        EXPECT_EQ(e.what(), message);
    }
    try {
        // The second route writes the condition as SQL text and needs no criteria object; it must
        // refuse the same value and not print the decimal.
        TPersistenceReflection::MultitenantGetSqlCriteria(typeid(TFaixa));
        FAIL() << "a decimal tenant value went into the SQL text";
    } catch (const Vantrel::Core::EVantrelCoreException& e) {
        EXPECT_EQ(e.what(), message);
    }
}
