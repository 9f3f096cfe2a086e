// The field validator's walk and paths, and the rules of the validation annotations.
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include "Common.Validation.Attributes.h"
#include "Platform.Rtl.DateTime.h"
#include "Zof2.Xml.h"
#include "Zof2.Xml.Validator.h"

using namespace Zof::Xml;
using Platform::Rtl::EValidationException;
using Platform::Rtl::IManagerValidationContext;
using Platform::Rtl::IValidationContext;

namespace ValidationTests {

namespace {

// Runs validation rules at two levels. The XmlValidator tests fill small entities, pass them to
// TXml::Validate and read the failures back from the EValidationException it throws;
// DeclareClasses must run first, because it ties the fields to their rules. The
// ValidationAttributes tests skip the walk and hand single values to a validator, with a context
// that either has or lacks the mapper's view of an entity. Recorder is shared by the whole
// process, so what it has seen carries over from one test to the next.
class TItemV : public TObject {
public:
    std::string FNome;
};

// The root of the walked graph. Its fields cover the shapes the walk meets: plain strings, a
// nullable number, a list of owned objects, one owned object that may be null, and a list of
// strings.
class TPedidoV : public TObject {
public:
    std::string FCpf;
    Nullable<double> FValor;
    std::string FUf;
    std::vector<std::unique_ptr<TItemV>> FItens;
    std::unique_ptr<TItemV> FPrincipal;
    std::vector<std::string> FUfs;
    Nullable<std::string> FApelido;
};

// Records the values its validator is shown.
class TRecorder : public Platform::Rtl::IValidator {
public:
    Platform::Rtl::IValidationResultPtr Validate(const TRttiValue& value,
                                                 IValidationContext& context) override {
        // An empty value is logged as a marker instead of the field's name, so a test can tell
        // "shown without a value" from "not shown". The result is a success, so recording adds no
        // failure to a walk.
        Seen.push_back(value.IsEmpty() ? "(empty)" : context.DisplayName());
        return Platform::Rtl::TValidationResult::Success();
    }
    std::vector<std::string> Seen;
};
// One recorder serves the attribute on FValor for the whole run. Other tests validate TPedidoV
// too, so a test that reads Seen has to clear it first.
auto Recorder = std::make_shared<TRecorder>();
class RecordAttribute : public TZofValidationAttribute {
public:
    RecordAttribute() : TZofValidationAttribute(Recorder) {}
};

void DeclareClasses() {
    // Tests call this on entry so that any of them can run alone or in any order; the flag keeps
    // the classes from being declared twice.
    static std::once_flag once;
    std::call_once(once, [] {
        TXmlRtti::DeclareClass<TItemV>("Validation.TItemV")
            .Field<&TItemV::FNome>("FNome", EnumerationRestrictionAttribute("A; B,C"));
        // The XML element names given here do not reach the error paths: FItens is written as
        // "Item" but reported as "Itens[2]", from the member name. The order of the fields matters
        // as well, since the expected messages depend on it.
        TXmlRtti::DeclareClass<TPedidoV>("Validation.TPedidoV")
            .Attribute(XmlRootAttribute("Pedido"))
            .Field<&TPedidoV::FCpf>("FCpf", XmlElementAttribute("Cpf"), CpfAttribute())
            .Field<&TPedidoV::FValor>("FValor", PrecisionScaleAttribute(5, 2), RecordAttribute())
            .Field<&TPedidoV::FUf>("FUf", UfAttribute("UF inválida em %s"))
            .Field<&TPedidoV::FItens>("FItens", XmlElementAttribute("Item"))
            .Field<&TPedidoV::FPrincipal>("FPrincipal")
            .Field<&TPedidoV::FUfs>("FUfs", ItemEnumerationRestrictionAttribute("SP;RJ"))
            .Field<&TPedidoV::FApelido>("FApelido", RequiredIfAttribute("FCpf", std::string("x").empty()),
                                        UniqueAttribute());
    });
}

std::vector<std::string> Messages(const EValidationException& e) {
    std::vector<std::string> messages;
    // A result may hold several errors, so both levels are flattened; their order is kept because
    // the tests compare whole lists.
    for (const auto& r : e.Results())
        for (const auto& error : r->Errors())
            messages.push_back(error.ErrorMessage);
    return messages;
}

// A context with nothing but a display name. Rules that need another property or a count of
// entities find no mapper here and let the value pass.
class TContext : public IValidationContext {
public:
    std::string DisplayName() const override { return "Campo"; }
};

// The mapper's view of an entity, as the object manager hands it to validators.
class TManagerContext : public IManagerValidationContext {
public:
    std::string DisplayName() const override { return "Campo"; }
    std::string MemberName() const override { return "Campo"; }
    std::string EntityClassName() const override { return "TEntidade"; }
    // The property comes back under the display name "Outro" whatever name was asked for, so a
    // message that says "Outro" shows that the display name was used and not the name in the rule.
    // A name missing from Properties gives nullopt.
    std::optional<TProperty> FindProperty(const std::string& name) const override {
        auto it = Properties.find(name);
        if (it == Properties.end())
            return std::nullopt;
        return TProperty{"Outro", it->second};
    }
    // Ignores its arguments: the test sets Count to state how many other entities hold the value.
    long long CountOthersWithValue(const std::string&, const TRttiValue&) const override { return Count; }
    std::map<std::string, TRttiValue> Properties;
    long long Count = 0;
};

bool Ok(Platform::Rtl::IValidator& v, const TRttiValue& value, IValidationContext& context) {
    return v.Validate(value, context)->Succeeded();
}
std::string Message(Platform::Rtl::IValidator& v, const TRttiValue& value, IValidationContext& context) {
    auto r = v.Validate(value, context);
    // "(ok)" stands for success, so a rule that passes unexpectedly shows up as a readable
    // mismatch.
    return r->Succeeded() ? std::string("(ok)") : r->Errors().at(0).ErrorMessage;
}

} // namespace

TEST(XmlValidator, PassesAGraphWhoseRulesHold) {
    DeclareClasses();
    TPedidoV p;
    // The check digits follow from the first nine: weights 10 down to 2 sum to 162, 162 mod 11 is
    // 8, and 11 - 8 gives 3; the second round sums to 204, leaves 6 and gives 5.
    p.FCpf = "111.444.777-35";
    // Exactly at the limit of (5, 2): three digits before the decimal point and two after it.
    p.FValor = 123.45;
    p.FUf = "SP";
    p.FUfs = {"SP", "RJ"};
    p.FItens.push_back(std::make_unique<TItemV>());
    p.FItens[0]->FNome = "B";
    // FPrincipal stays null and FApelido unset; neither may raise a failure.
    EXPECT_NO_THROW(TXml::Validate(p));
}

TEST(XmlValidator, ReportsEveryFailedRuleByItsPathInWalkOrder) {
    DeclareClasses();
    TPedidoV p;
    // The last check digit should be 5, so this CPF fails.
    p.FCpf = "111.444.777-34";
    // Five digits in total, yet refused: with two of the five reserved for decimals, three are
    // left for the integer part and 1234 needs four.
    p.FValor = 1234.5;
    p.FUf = "sp";
    // MG is a real state but is not in this field's list. The message names the item's value and
    // gives the path without an index.
    p.FUfs = {"SP", "MG"};
    // Only the third name fails, since the match is case-sensitive; its zero-based position is the
    // 2 in "Itens[2].Nome".
    for (const char* nome : {"A", "C", "b"}) {
        p.FItens.push_back(std::make_unique<TItemV>());
        p.FItens.back()->FNome = nome;
    }
    p.FPrincipal = std::make_unique<TItemV>();
    p.FPrincipal->FNome = "D";
    try {
        TXml::Validate(p);
        // Reached only if nothing was thrown; without it a validator that accepts everything would
        // pass the test.
        FAIL();
    } catch (const EValidationException& e) {
        // The object's own rules report first and nested objects follow: Ufs comes before Itens
        // and Principal although it is declared after them.
        EXPECT_EQ(Messages(e),
                  (std::vector<std::string>{
                      "O campo 'Cpf' deve ser um CPF válido",
                      "O campo 'Valor' não deve ter mais que 5 algarismos e 2 casas decimais. O valor "
                      "informado tem 5 algarismos e 1 casas decimais.",
                      "UF inválida em Uf",
                      "O campo 'Ufs' possui valor inválido: MG. O campo pode assumir um dos seguintes "
                      "valores: SP, RJ.",
                      "O campo 'Itens[2].Nome' possui valor inválido: b. O campo pode assumir um dos "
                      "seguintes valores: A, B, C.",
                      "O campo 'Principal.Nome' possui valor inválido: D. O campo pode assumir um dos "
                      "seguintes valores: A, B, C."}));
        // The first 18 characters are the heading with its line break; the rest of the text is
        // left unchecked.
        EXPECT_EQ(std::string(e.what()).substr(0, 18), "Validation failed\n");
        // Results of the walk also carry the field they came from. Its name is the declared
        // "FCpf", while the message shows "Cpf".
        auto* first = dynamic_cast<const IXmlFieldValidationResult*>(e.Results()[0].get());
        ASSERT_TRUE(first);
        EXPECT_EQ(first->Field()->Name(), "FCpf");
    }
}

TEST(XmlValidator, GivesAnAbsentOptionalValueAsTheEmptyValue) {
    DeclareClasses();
    Recorder->Seen.clear();
    TPedidoV p;
    TXml::Validate(p);
    p.FValor = 1.5;
    TXml::Validate(p);
    // Validators are called for an unset Nullable too and get an empty value, so a rule such as
    // "required" can act on it.
    EXPECT_EQ(Recorder->Seen, (std::vector<std::string>{"(empty)", "Valor"}));
    // The leading F goes when a capital follows it, as in FNome; "Fator" and a lone "F" stay
    // whole.
    EXPECT_EQ(TXmlValidator::MemberName("FNome"), "Nome");
    EXPECT_EQ(TXmlValidator::MemberName("Fator"), "Fator");
    EXPECT_EQ(TXmlValidator::MemberName("F"), "F");
}

TEST(ValidationAttributes, EntityRulesLookThroughTheMapperContextOnly) {
    TContext plain;
    TManagerContext manager;
    TUniqueValidator unique("");
    EXPECT_TRUE(Ok(unique, TRttiValue::FromString("x"), plain));
    // One other entity with the same value is enough to break uniqueness.
    manager.Count = 1;
    EXPECT_EQ(Message(unique, TRttiValue::FromString("x"), manager), "Field 'Campo' must be unique");
    manager.Count = 0;
    EXPECT_TRUE(Ok(unique, TRttiValue::FromString("x"), manager));

    using Platform::Rtl::EncodeDateTime;
    TComparePropValidator greater("Fim", TCompareOperator::GreaterThan, "");
    const auto a = TRttiValue::FromDateTime(EncodeDateTime(2024, 1, 1, 10, 0, 0, 5));
    // Fim lies 1e-10 of a day, about 8.6 microseconds, after the tested value, so "greater than"
    // does not hold.
    manager.Properties["Fim"] = TRttiValue::FromDateTime(
        Platform::Rtl::TDateTime(EncodeDateTime(2024, 1, 1, 10, 0, 0, 5).Value() + 1e-10));
    EXPECT_EQ(Message(greater, a, manager), "Field 'Campo' must be greater than field Outro");
    EXPECT_TRUE(Ok(greater, a, plain));
    // 0 is not greater than 1, so the pass below shows that the comparison was skipped, not that
    // it succeeded.
    manager.Properties["Fim"] = TRttiValue::FromInt64(1);
    EXPECT_TRUE(Ok(greater, TRttiValue::FromInteger(0), manager)); // Integer and Int64 differ: not compared
    manager.Properties["Fim"] = TRttiValue::FromString("b");
    EXPECT_FALSE(Ok(greater, TRttiValue::FromString("B"), manager)); // ordinal: "B" < "b"
    EXPECT_TRUE(Ok(greater, TRttiValue::FromString("c"), manager));

    static const std::vector<std::string> tipos{"Fisica", "Juridica", "Estrangeira"};
    // The 2 is matched against the enumeration's ordinal, counted from zero: Estrangeira. The
    // message shows the name, not the number.
    RequiredIfAttribute requiredIf("Tipo", 2, "");
    auto validator = requiredIf.GetValidator();
    manager.Properties["Tipo"] = TRttiValue::FromEnumeration("TTipo", 2, &tipos);
    EXPECT_EQ(Message(*validator, TRttiValue(), manager),
              "Field 'Campo' is required because field Outro is equal to Estrangeira");
    // Text made of blanks counts as missing, while blanks around real text do no harm.
    EXPECT_FALSE(Ok(*validator, TRttiValue::FromString("  \t"), manager));
    EXPECT_TRUE(Ok(*validator, TRttiValue::FromString(" x "), manager));
    EXPECT_TRUE(Ok(*validator, TRttiValue(), plain));
    // Ordinal 1 is Juridica, so the condition is not met and a missing value is accepted.
    manager.Properties["Tipo"] = TRttiValue::FromEnumeration("TTipo", 1, &tipos);
    EXPECT_TRUE(Ok(*validator, TRttiValue(), manager));
}

TEST(ValidationAttributes, ValueRules) {
    TContext c;
    // Semicolon, comma and line break all separate, and blanks around an item are trimmed. Quotes
    // keep 'x,y' together but stay part of the value, and the final semicolon adds no item.
    TEnumerationRestrictionValidator list("A; B,C\n 'x,y';", "");
    EXPECT_EQ(list.AcceptableValues(), (std::vector<std::string>{"A", "B", "C", "'x,y'"}));
    EXPECT_TRUE(Ok(list, TRttiValue::FromString("B"), c));
    EXPECT_TRUE(Ok(list, TRttiValue::FromString(""), c));
    EXPECT_EQ(Message(list, TRttiValue::FromString("b"), c),
              "O campo 'Campo' possui valor inválido: b. O campo pode assumir um dos seguintes valores: A, "
              "B, C, 'x,y'.");
    TEnumerationRestrictionValidator numbers("1;2;5", "");
    EXPECT_TRUE(Ok(numbers, TRttiValue::FromInteger(1), c));
    // Numbers match with a small tolerance: 1e-13 away from 2 still counts as 2, while 2.25 does
    // not. The message writes it with a decimal comma.
    EXPECT_TRUE(Ok(numbers, TRttiValue::FromDouble(2.0 + 1e-13), c));
    EXPECT_EQ(Message(numbers, TRttiValue::FromDouble(2.25), c),
              "O campo 'Campo' possui valor inválido: 2,25. O campo pode assumir um dos seguintes valores: "
              "1, 2, 5.");
    EXPECT_TRUE(Ok(numbers, TRttiValue::FromBoolean(true), c));

    CnpjAttribute cnpj;
    EXPECT_FALSE(Ok(*cnpj.GetValidator(), TRttiValue::FromString("11144477735"), c));
    // The alphanumeric CNPJ form counts a letter as its character code minus 48, so A is 17. The
    // first sum is 459, 459 mod 11 is 8, and 11 - 8 gives the check digit 3.
    EXPECT_TRUE(Ok(*cnpj.GetValidator(), TRttiValue::FromString("12.ABC.345/01DE-35"), c));
    CpfCnpjAttribute both;
    EXPECT_TRUE(Ok(*both.GetValidator(), TRttiValue::FromString("111.444.777-35"), c));
    EXPECT_EQ(Message(*both.GetValidator(), TRttiValue::FromString("123"), c),
              "O campo 'Campo' deve ser um CPF ou CNPJ válido");
    // The same 123 fails as text but passes as an integer, because the rule looks at strings.
    EXPECT_TRUE(Ok(*both.GetValidator(), TRttiValue::FromInteger(123), c));

    TUfValidator uf("");
    EXPECT_TRUE(Ok(uf, TRttiValue::FromString("TO"), c));
    EXPECT_EQ(Message(uf, TRttiValue::FromString("XX"), c), "O campo 'Campo' deve ser uma UF válida");
}

TEST(ValidationAttributes, RandomStringReportsEveryMissingClassOfCharacter) {
    TContext c;
    TRandomStringValidator v(8,
                             TRandomStringOption::RequireLowercase | TRandomStringOption::RequireUppercase |
                                 TRandomStringOption::RequireDigit |
                                 TRandomStringOption::RequireNonAlphanumeric,
                             "");
    auto codes = [&](const std::string& text) {
        std::vector<std::string> result;
        // The result is kept in a variable so that its errors stay alive while the loop reads
        // them.
        const auto r = v.Validate(TRttiValue::FromString(text), c);
        for (const auto& e : r->Errors())
            result.push_back(e.ErrorCode);
        return result;
    };
    // All failures are reported together, length first and then the character classes in this
    // fixed order.
    EXPECT_EQ(codes(""),
              (std::vector<std::string>{"StringTooShort", "StringRequiresLower", "StringRequiresUpper",
                                        "StringRequiresDigit", "StringRequiresNonAlphanumeric"}));
    // Eight lowercase letters satisfy the length and the lowercase rule, which leaves three codes.
    EXPECT_EQ(codes("abcdefgh"), (std::vector<std::string>{"StringRequiresUpper", "StringRequiresDigit",
                                                           "StringRequiresNonAlphanumeric"}));
    EXPECT_TRUE(codes("Abcdef1!").empty());
    // Four characters that cover all four classes, so the length error is the first one.
    EXPECT_EQ(v.Validate(TRttiValue::FromString("Ab1!"), c)->Errors().at(0).ErrorMessage,
              "Field 'Campo' must be at least 8 characters");
}

TEST(ValidationAttributes, PrecisionAndScaleCountTheDigitsOfTheAbsoluteValue) {
    TContext c;
    TPrecisionScaleValidator v(5, 2, "");
    struct Case {
        double value;
        bool ok;
        int i, f;
    };
    // The columns are value, verdict, integer digits and decimals. The sign is not counted, the
    // zero before the point in 0.5 counts as one integer digit, and 1e20 and 1e-7 are counted as
    // if written out in full: 21 digits and 7 decimals.
    for (const auto& k : std::vector<Case>{{123.45, true, 3, 2},
                                           {-123.45, true, 3, 2},
                                           {1234.5, false, 4, 1},
                                           {1.234, false, 1, 3},
                                           {0.5, true, 1, 1},
                                           {1e20, false, 21, 0},
                                           {1e-7, false, 1, 7},
                                           {0, true, 1, 0},
                                           {100, true, 3, 0}}) {
        int i = 0, f = 0;
        TPrecisionScaleValidator::CountDigits(TRttiValue::FromDouble(k.value), i, f);
        EXPECT_EQ(i, k.i) << k.value;
        EXPECT_EQ(f, k.f) << k.value;
        EXPECT_EQ(Ok(v, TRttiValue::FromDouble(k.value), c), k.ok) << k.value;
    }
    int i = 0, f = 0;
    // The trailing zero of -0.050 is dropped, which leaves two decimals; the zero before the point
    // still counts as one digit.
    TPrecisionScaleValidator::CountDigits(TRttiValue::FromDecimal(Platform::Rtl::TDecimal::Parse("-0.050")),
                                          i, f);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(f, 2);
    EXPECT_TRUE(Ok(v, TRttiValue::FromInteger(123456), c)); // only floating-point values are examined
}

} // namespace ValidationTests
