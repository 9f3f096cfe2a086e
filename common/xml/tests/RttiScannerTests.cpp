// The walk over an object graph of mapped classes: the order fields and objects are visited in, the values it
// hands over, the last match of a field name, and what a text stored through it becomes.
#include <gtest/gtest.h>
#include <mutex>
#include "Zof2.Xml.Classes.h"
#include "Zof2.Xml.Rtti.h"

using namespace Zof::Xml;
using Platform::Rtl::TRttiValue;
using Platform::Rtl::TTypeKind;

namespace RttiScannerTests {

namespace {

class TBaseS : public TObject {
public:
    std::string FNome;
};

class TNoS : public TBaseS {
public:
    Nullable<int> FOrdem;
    std::unique_ptr<TNoS> FEsquerdo;
    std::vector<std::unique_ptr<TNoS>> FFilhos;
    std::vector<std::string> FMarcas;
};

class TValoresS : public TObject {
public:
    std::string FTexto;
    int FNumero = 7;
    bool FAtivo = true;
    TDateTime FData;
    DateTimeOffset FMomento;
    Nullable<std::string> FApelido;
    Nullable<int> FQuantidade;
    Nullable<DateTimeOffset> FPrazo;
    std::unique_ptr<TBaseS> FDono;
    std::unique_ptr<TXElement> FExtra;
};

// Declared to nothing: the walk knows no fields of it.
class TNaoDeclaradoS : public TObject {};

class TComEstranhoS : public TObject {
public:
    std::unique_ptr<TObject> FOutro;
};

void DeclareClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        TXmlRtti::DeclareClass<TBaseS>("Scanner.TBaseS").Field<&TBaseS::FNome>("FNome");
        TXmlRtti::DeclareClass<TNoS>("Scanner.TNoS")
            .Inherits<TBaseS>()
            .Field<&TNoS::FOrdem>("FOrdem")
            .Field<&TNoS::FEsquerdo>("FEsquerdo")
            .Field<&TNoS::FFilhos>("FFilhos")
            .Field<&TNoS::FMarcas>("FMarcas");
        TXmlRtti::DeclareClass<TValoresS>("Scanner.TValoresS")
            .Field<&TValoresS::FTexto>("FTexto")
            .Field<&TValoresS::FNumero>("FNumero")
            .Field<&TValoresS::FAtivo>("FAtivo")
            .FieldOfKind<&TValoresS::FData>("FData", TXmlTypeKind::Date)
            .Field<&TValoresS::FMomento>("FMomento")
            .Field<&TValoresS::FApelido>("FApelido")
            .Field<&TValoresS::FQuantidade>("FQuantidade")
            .Field<&TValoresS::FPrazo>("FPrazo")
            .Field<&TValoresS::FDono>("FDono")
            .Field<&TValoresS::FExtra>("FExtra");
        TXmlRtti::DeclareClass<TComEstranhoS>("Scanner.TComEstranhoS")
            .Field<&TComEstranhoS::FOutro>("FOutro");
    });
}

std::unique_ptr<TNoS> No(const std::string& nome) {
    auto no = std::make_unique<TNoS>();
    no->FNome = nome;
    return no;
}

// raiz -> esquerdo (-> neto), filhos f1 and f2.
std::unique_ptr<TNoS> Arvore() {
    auto raiz = No("raiz");
    raiz->FEsquerdo = No("esquerdo");
    raiz->FEsquerdo->FEsquerdo = No("neto");
    raiz->FFilhos.push_back(No("f1"));
    raiz->FFilhos.push_back(No("f2"));
    raiz->FMarcas = {"a", "b"};
    return raiz;
}

// "object.field" for every callback, in order.
std::vector<std::string> Walk(TObject* instance) {
    std::vector<std::string> seen;
    TRttiObjectScanner::Scan(instance, [&](const TRttiObjectScanner::TCallbackArgs& args) {
        const auto* base = dynamic_cast<const TBaseS*>(&args.Instance());
        seen.push_back((base ? base->FNome : "?") + "." + args.Field().Name());
    });
    return seen;
}

TRttiObjectScanner::TCallbackArgs Args(TValoresS& v, const std::string& field) {
    return {v, *TXmlRtti::GetType<TValoresS>().GetField(field)};
}

} // namespace

TEST(RttiObjectScanner, VisitsEveryObjectOnceItsFieldsFirstThenWhatItHoldsInFieldOrder) {
    DeclareClasses();
    auto raiz = Arvore();
    // Own fields before inherited ones, as the type information lists them; a list of texts holds no objects.
    const std::vector<std::string> expected = {
        "raiz.FOrdem",     "raiz.FEsquerdo",     "raiz.FFilhos",     "raiz.FMarcas",     "raiz.FNome",
        "esquerdo.FOrdem", "esquerdo.FEsquerdo", "esquerdo.FFilhos", "esquerdo.FMarcas", "esquerdo.FNome",
        "neto.FOrdem",     "neto.FEsquerdo",     "neto.FFilhos",     "neto.FMarcas",     "neto.FNome",
        "f1.FOrdem",       "f1.FEsquerdo",       "f1.FFilhos",       "f1.FMarcas",       "f1.FNome",
        "f2.FOrdem",       "f2.FEsquerdo",       "f2.FFilhos",       "f2.FMarcas",       "f2.FNome"};
    EXPECT_EQ(Walk(raiz.get()), expected);
    EXPECT_TRUE(Walk(nullptr).empty());
    // A class never declared has no fields to hand over.
    TNaoDeclaradoS estranho;
    EXPECT_THROW(Walk(&estranho), EXmlRttiException);
    TComEstranhoS comEstranho;
    EXPECT_EQ(Walk(&comEstranho), std::vector<std::string>{"?.FOutro"});
    comEstranho.FOutro = std::make_unique<TNaoDeclaradoS>();
    EXPECT_THROW(Walk(&comEstranho), EXmlRttiException);
}

TEST(RttiObjectScanner, GetFieldValueAnswersTheObjectVisitedLast) {
    DeclareClasses();
    auto raiz = Arvore();
    EXPECT_EQ(TRttiObjectScanner::GetFieldValue(raiz.get(), "FNome").AsString(), "f2");
    raiz->FFilhos.clear();
    EXPECT_EQ(TRttiObjectScanner::GetFieldValue(raiz.get(), "FNome").AsString(), "neto");
    // The name as declared, "F" included.
    EXPECT_TRUE(TRttiObjectScanner::GetFieldValue(raiz.get(), "Nome").IsEmpty());
    EXPECT_TRUE(TRttiObjectScanner::GetFieldValue(raiz.get(), "FNada").IsEmpty());
    EXPECT_TRUE(TRttiObjectScanner::GetFieldValue(nullptr, "FNome").IsEmpty());
    // An optional member gives its value, and nothing while it holds none, even where an earlier one held
    // a value.
    raiz->FOrdem = 1;
    raiz->FEsquerdo->FEsquerdo->FOrdem = 3;
    EXPECT_EQ(TRttiObjectScanner::GetFieldValue(raiz.get(), "FOrdem").AsOrdinal(), 3);
    raiz->FEsquerdo->FEsquerdo->FOrdem.reset();
    EXPECT_TRUE(TRttiObjectScanner::GetFieldValue(raiz.get(), "FOrdem").IsEmpty());
}

TEST(RttiObjectScanner, HandsEachFieldsValueWithItsType) {
    DeclareClasses();
    TValoresS v;
    v.FTexto = "texto";
    v.FData = TDateTime(45000);
    v.FApelido = "apelido";
    v.FDono = std::make_unique<TBaseS>();
    struct Case {
        std::string Field;
        TTypeKind Kind;
        std::string TypeName;
        bool IsNullable;
    };
    for (const Case& c : std::vector<Case>{{"FTexto", TTypeKind::UString, "string", false},
                                           {"FNumero", TTypeKind::Integer, "Integer", false},
                                           {"FAtivo", TTypeKind::Enumeration, "Boolean", false},
                                           {"FData", TTypeKind::Float, "TDate", false},
                                           {"FMomento", TTypeKind::Record, "DateTimeOffset", false},
                                           {"FApelido", TTypeKind::Record, "Nullable<string>", true},
                                           {"FQuantidade", TTypeKind::Record, "Nullable<Integer>", true},
                                           {"FPrazo", TTypeKind::Record, "Nullable<DateTimeOffset>", true},
                                           {"FDono", TTypeKind::Class, "Scanner.TBaseS", false}}) {
        const auto args = Args(v, c.Field);
        const TRttiValue value = args.Value();
        EXPECT_EQ(value.Kind(), c.Kind) << c.Field;
        EXPECT_EQ(value.TypeName(), c.TypeName) << c.Field;
        EXPECT_EQ(args.IsNullable(), c.IsNullable) << c.Field;
    }
    EXPECT_EQ(Args(v, "FTexto").Value().AsString(), "texto");
    EXPECT_EQ(Args(v, "FNumero").Value().AsOrdinal(), 7);
    EXPECT_EQ(Args(v, "FDono").Value().AsObject().get(), v.FDono.get());
    // The holder is a record around the value; NullableValue is the value, empty while there is none.
    EXPECT_EQ(std::any_cast<TRttiValue>(Args(v, "FApelido").Value().AsRecord()).AsString(), "apelido");
    EXPECT_EQ(Args(v, "FApelido").NullableValue().AsString(), "apelido");
    EXPECT_TRUE(std::any_cast<TRttiValue>(Args(v, "FQuantidade").Value().AsRecord()).IsEmpty());
    EXPECT_TRUE(Args(v, "FQuantidade").NullableValue().IsEmpty());
    EXPECT_TRUE(Args(v, "FTexto").NullableValue().IsEmpty());
    // Absent objects are empty values.
    EXPECT_TRUE(Args(v, "FExtra").Value().IsEmpty());
    v.FDono.reset();
    EXPECT_TRUE(Args(v, "FDono").Value().IsEmpty());
    // A list is an object named as the list class, holding its items' values.
    auto raiz = Arvore();
    const TXmlRttiType& no = TXmlRtti::GetType<TNoS>();
    const TRttiValue filhos = TRttiObjectScanner::TCallbackArgs(*raiz, *no.GetField("FFilhos")).Value();
    EXPECT_EQ(filhos.Kind(), TTypeKind::Class);
    EXPECT_EQ(filhos.TypeName(), "TObjectList<Scanner.TNoS>");
    const auto& itens = *std::static_pointer_cast<std::vector<TRttiValue>>(filhos.AsObject());
    ASSERT_EQ(itens.size(), 2u);
    EXPECT_EQ(itens[1].AsObject().get(), raiz->FFilhos[1].get());
    const TRttiValue marcas = TRttiObjectScanner::TCallbackArgs(*raiz, *no.GetField("FMarcas")).Value();
    EXPECT_EQ(marcas.TypeName(), "TList<string>");
    EXPECT_EQ(std::static_pointer_cast<std::vector<TRttiValue>>(marcas.AsObject())->at(1).AsString(), "b");
}

TEST(RttiObjectScanner, SetValueStoresTextAsTheFieldsTypeAllows) {
    DeclareClasses();
    TValoresS v;
    Args(v, "FTexto").SetValue("novo");
    EXPECT_EQ(v.FTexto, "novo");
    // An optional member holds a value from then on, made by the same rules, the empty text included.
    Args(v, "FApelido").SetValue("");
    ASSERT_TRUE(v.FApelido.has_value());
    EXPECT_EQ(*v.FApelido, "");
    Args(v, "FMomento").SetValue("2024-03-01T10:20:30-03:00");
    EXPECT_EQ(v.FMomento.ToISO8601(), DateTimeOffset::Parse("2024-03-01T10:20:30-03:00").ToISO8601());
    Args(v, "FPrazo").SetValue("2024-03-01T10:20:30Z");
    ASSERT_TRUE(v.FPrazo.has_value());
    EXPECT_EQ(v.FPrazo->ToISO8601(), DateTimeOffset::Parse("2024-03-01T10:20:30Z").ToISO8601());
    const DateTimeOffset antes = v.FMomento;
    EXPECT_THROW(Args(v, "FMomento").SetValue("ontem"), Platform::Rtl::EConvertError);
    EXPECT_EQ(v.FMomento.ToISO8601(), antes.ToISO8601());
    // A text converts only to a text: any other kind refuses it and keeps what it held.
    for (const char* field : {"FNumero", "FAtivo", "FData", "FQuantidade", "FDono", "FExtra"})
        EXPECT_THROW(Args(v, field).SetValue("12"), Platform::Rtl::EInvalidCast) << field;
    EXPECT_EQ(v.FNumero, 7);
    EXPECT_TRUE(v.FAtivo);
    EXPECT_FALSE(v.FQuantidade.has_value());
    // Through the walk: every text field of the graph changed in one pass.
    auto raiz = Arvore();
    TRttiObjectScanner::Scan(raiz.get(), [](const TRttiObjectScanner::TCallbackArgs& args) {
        if (args.Field().Name() == "FNome")
            args.SetValue(args.Value().AsString() + "!");
    });
    EXPECT_EQ(raiz->FNome, "raiz!");
    EXPECT_EQ(raiz->FEsquerdo->FEsquerdo->FNome, "neto!");
    EXPECT_EQ(raiz->FFilhos[1]->FNome, "f2!");
}

} // namespace RttiScannerTests
