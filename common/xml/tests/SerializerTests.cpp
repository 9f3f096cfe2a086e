// The serializer and the facade: members as attributes, elements and text, namespaces scoped per element, and
// annotated classes that go to XML and back, a polymorphic member chosen by its discriminator included.
#include <gtest/gtest.h>
#include <mutex>
#include "Platform.Rtl.DateTime.h"
#include "Zof2.Xml.Attributes.Serialization.h"
#include "Zof2.Xml.Writer.h"
#include "Zof2.Xml.h"

using namespace Zof::Xml;
using Platform::Rtl::EncodeDate;
using Platform::Rtl::EncodeDateTime;

namespace SerializerTests {

namespace {

// The expected texts spell this namespace out, so a change here must be made in them too.
const char* const Ns = "urn:zuv:nota";

class TItemNota : public TObject {
public:
    std::string FDescricao;
    double FValor = 0;
    // An empty Nullable leaves the attribute out altogether; SampleNota leaves the second item's
    // quantity empty to show it.
    Nullable<int> FQuantidade;
};

// Neither this class nor its descendants hold a field that says which of them an object is. The
// XML carries that beside the element, in FTipoTomador of the TNota that owns the object.
class TTomador : public TObject {
public:
    std::string FNome;
};
class TTomadorPF : public TTomador {
public:
    std::string FCpf;
};
class TTomadorPJ : public TTomador {
public:
    std::string FCnpj;
    Nullable<std::int64_t> FInscricao;
};

class TNota : public TObject {
public:
    int FNumero = 0;
    std::string FSerie;
    bool FCancelada = false;
    TDateTime FEmissao;
    // The same C++ type as FEmissao, but DeclareClasses gives this one the Date kind, so it is
    // written as 2024-03-01 without a time.
    TDateTime FCompetencia;
    // Must agree with the class of FTomador: PF for TTomadorPF, PJ for TTomadorPJ. Nothing in
    // TNota derives it from the object, so SampleNota fills both together.
    std::string FTipoTomador;
    std::unique_ptr<TTomador> FTomador;
    // Each item becomes an Item element directly under Nota, with no element around the list;
    // FTags works the same way.
    std::vector<std::unique_ptr<TItemNota>> FItens;
    std::vector<std::string> FTags;
    Nullable<std::string> FObservacao;
    TBytes FAnexo;
    double FValorTotal = 0;
};

// Written only: formats, a Boolean element, text content and the cases the writer refuses.
class TFormatos : public TObject {
public:
    int FCodigo = 7;
    double FTaxa = 12.5;
    // Has both a restriction to two decimal places and a float format. The format wins and gives
    // 12.500, where FTaxa gives 12.50.
    double FTaxaFormatada = 12.5;
    double FGeral = 0.1;
    // This member and the two after it are mapped both as attribute and as element. The expected
    // text has only the attribute for the Boolean, both forms for the empty string, and neither
    // for the Nullable without a value.
    bool FAtivo = true;
    std::string FVazio;
    Nullable<std::string> FAusente;
};
class TComTexto : public TObject {
public:
    std::string FId = "x";
    double FValor = 1.5;
};
// Two text members would run together in the content of one element, so writing an object of this
// class must fail.
class TDoisTextos : public TObject {
public:
    std::string FA = "a", FB = "b";
};
// Has no XmlRootAttribute, so written on its own its element is called root; inside TRaiz it takes
// the name mapped to the member.
class TOutroNs : public TObject {
public:
    std::string FNome = "n";
};
class TRaiz : public TObject {
public:
    std::unique_ptr<TOutroNs> FPrimeiro;
    std::unique_ptr<TOutroNs> FSegundo;
    std::string FFim = "f";
};

// Each test calls this first, and call_once runs the declarations a single time whichever tests
// are selected. The order of the Field calls matters: the expected texts list a class's
// attributes, and then its elements, in that order.
void DeclareClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        TXmlRtti::DeclareClass<TItemNota>("Mapping.TItemNota")
            .Attribute(XmlNamespaceAttribute(Ns))
            .Field<&TItemNota::FDescricao>("FDescricao", XmlElementAttribute("Descricao"))
            .Field<&TItemNota::FValor>("FValor", XmlElementAttribute("Valor"))
            .Field<&TItemNota::FQuantidade>("FQuantidade", XmlAttributeAttribute("qtd"));
        // The discriminator is looked for in the parent node under the name TipoTomador, which is
        // the element TNota writes for FTipoTomador, so the two names have to change together.
        // When that element holds PJ, the Tomador element beside it is read as a TTomadorPJ.
        TXmlRtti::DeclareClass<TTomador>("Mapping.TTomador")
            .Attribute(XmlNamespaceAttribute(Ns), XmlInheritanceAttribute(TDiscriminatorLocation::ParentNode),
                       XmlDiscriminatorAttribute("TipoTomador"))
            .Field<&TTomador::FNome>("FNome", XmlElementAttribute("Nome"));
        // The inherited Nome is written before Cpf, although Cpf belongs to the class declared
        // here.
        TXmlRtti::DeclareClass<TTomadorPF>("Mapping.TTomadorPF")
            .Inherits<TTomador>()
            .Attribute(XmlNamespaceAttribute(Ns), XmlDiscriminatorValueAttribute("PF"))
            .Field<&TTomadorPF::FCpf>("FCpf", XmlElementAttribute("Cpf"));
        TXmlRtti::DeclareClass<TTomadorPJ>("Mapping.TTomadorPJ")
            .Inherits<TTomador>()
            .Attribute(XmlNamespaceAttribute(Ns), XmlDiscriminatorValueAttribute("PJ"))
            .Field<&TTomadorPJ::FCnpj>("FCnpj", XmlElementAttribute("Cnpj"))
            .Field<&TTomadorPJ::FInscricao>("FInscricao", XmlElementAttribute("Inscricao"));
        // Root name and namespace serve both directions: writing names the top element from them,
        // and Deserialize refuses a document whose root differs in either.
        TXmlRtti::DeclareClass<TNota>("Mapping.TNota")
            .Attribute(XmlRootAttribute("Nota"), XmlNamespaceAttribute(Ns))
            .Field<&TNota::FNumero>("FNumero", XmlAttributeAttribute("numero"))
            .Field<&TNota::FSerie>("FSerie", XmlAttributeAttribute("serie"))
            .Field<&TNota::FCancelada>("FCancelada", XmlAttributeAttribute("cancelada"))
            .Field<&TNota::FEmissao>("FEmissao", XmlElementAttribute("Emissao"))
            .FieldOfKind<&TNota::FCompetencia>("FCompetencia", TXmlTypeKind::Date,
                                               XmlElementAttribute("Competencia"))
            .Field<&TNota::FTipoTomador>("FTipoTomador", XmlElementAttribute("TipoTomador"))
            .Field<&TNota::FTomador>("FTomador", XmlElementAttribute("Tomador"))
            .Field<&TNota::FItens>("FItens", XmlElementAttribute("Item"))
            .Field<&TNota::FTags>("FTags", XmlElementAttribute("Tag"))
            .Field<&TNota::FObservacao>("FObservacao", XmlElementAttribute("Observacao"))
            .Field<&TNota::FAnexo>("FAnexo", XmlElementAttribute("Anexo"))
            .Field<&TNota::FValorTotal>("FValorTotal", XmlElementAttribute("ValorTotal"),
                                        XmlDecimalRestrictionAttribute(15, 2));
        // There is no XmlRootAttribute here: writing falls back on the name root, while
        // Deserialize reports the attribute as not found.
        TXmlRtti::DeclareClass<TFormatos>("Mapping.TFormatos")
            .Field<&TFormatos::FCodigo>("FCodigo", XmlElementAttribute("Codigo"), XmlFormatAttribute("%.4d"))
            .Field<&TFormatos::FTaxa>("FTaxa", XmlElementAttribute("Taxa"),
                                      XmlDecimalRestrictionAttribute(10, 2))
            .Field<&TFormatos::FTaxaFormatada>("FTaxaFormatada", XmlElementAttribute("TaxaFormatada"),
                                               XmlDecimalRestrictionAttribute(10, 2),
                                               XmlFloatFormatAttribute("0.000"))
            .Field<&TFormatos::FGeral>("FGeral", XmlElementAttribute("Geral"))
            .Field<&TFormatos::FAtivo>("FAtivo", XmlElementAttribute("Ativo"), XmlAttributeAttribute("ativo"))
            .Field<&TFormatos::FVazio>("FVazio", XmlElementAttribute("Vazio"), XmlAttributeAttribute("vazio"))
            .Field<&TFormatos::FAusente>("FAusente", XmlElementAttribute("Ausente"),
                                         XmlAttributeAttribute("ausente"));
        TXmlRtti::DeclareClass<TComTexto>("Mapping.TComTexto")
            .Attribute(XmlRootAttribute("Valor"))
            .Field<&TComTexto::FId>("FId", XmlAttributeAttribute("id"))
            .Field<&TComTexto::FValor>("FValor", XmlTextAttribute());
        TXmlRtti::DeclareClass<TDoisTextos>("Mapping.TDoisTextos")
            .Field<&TDoisTextos::FA>("FA", XmlTextAttribute())
            .Field<&TDoisTextos::FB>("FB", XmlTextAttribute());
        TXmlRtti::DeclareClass<TOutroNs>("Mapping.TOutroNs")
            .Attribute(XmlNamespaceAttribute("urn:b"))
            .Field<&TOutroNs::FNome>("FNome", XmlElementAttribute("Nome"));
        TXmlRtti::DeclareClass<TRaiz>("Mapping.TRaiz")
            .Attribute(XmlRootAttribute("Raiz"), XmlNamespaceAttribute("urn:a"))
            .Field<&TRaiz::FPrimeiro>("FPrimeiro", XmlElementAttribute("Primeiro"))
            .Field<&TRaiz::FSegundo>("FSegundo", XmlElementAttribute("Segundo"))
            .Field<&TRaiz::FFim>("FFim", XmlElementAttribute("Fim"));
    });
}

std::unique_ptr<TNota> SampleNota(bool pessoaJuridica) {
    auto nota = std::make_unique<TNota>();
    nota->FNumero = 42;
    // The ampersand and the quotes have to be escaped in an attribute value. The angle brackets in
    // the FNome of the PJ sample test the same for element text.
    nota->FSerie = "A&B \"1\"";
    nota->FCancelada = true;
    nota->FEmissao = EncodeDateTime(2024, 3, 15, 10, 30, 5, 250);
    nota->FCompetencia = EncodeDate(2024, 3, 1);
    if (pessoaJuridica) {
        nota->FTipoTomador = "PJ";
        auto pj = std::make_unique<TTomadorPJ>();
        pj->FNome = "Empresa <Ltda>";
        pj->FCnpj = "11.222.333/0001-81";
        pj->FInscricao = 1234567890123LL;
        nota->FTomador = std::move(pj);
    } else {
        nota->FTipoTomador = "PF";
        auto pf = std::make_unique<TTomadorPF>();
        pf->FNome = "Ana";
        pf->FCpf = "111.444.777-35";
        nota->FTomador = std::move(pf);
    }
    for (int i = 0; i < 3; ++i) {
        auto item = std::make_unique<TItemNota>();
        item->FDescricao = "Serviço " + std::to_string(i + 1);
        // 10.25, 20.5 and 30.75 are exact in binary and add up to the 61.5 set as FValorTotal.
        item->FValor = 10.25 * (i + 1);
        if (i != 1)
            item->FQuantidade = i + 1;
        nota->FItens.push_back(std::move(item));
    }
    nota->FTags = {"a", "b", "c"};
    // Starts with a zero byte, so code that treated the data as a C string would lose it all. In
    // Base64 the four bytes are AP8Qeg==, padded because four is not a multiple of three.
    nota->FAnexo = {0x00, 0xFF, 0x10, 'z'};
    nota->FValorTotal = 61.5;
    return nota;
}

void ExpectSameNota(const TNota& a, const TNota& b) {
    EXPECT_EQ(a.FNumero, b.FNumero);
    EXPECT_EQ(a.FSerie, b.FSerie);
    EXPECT_EQ(a.FCancelada, b.FCancelada);
    // A TDateTime counts in days, so 1e-9 is about 0.09 ms: rounding passes, but losing the
    // sample's 250 ms would not.
    EXPECT_NEAR(a.FEmissao.Value(), b.FEmissao.Value(), 1e-9);
    EXPECT_EQ(a.FCompetencia, b.FCompetencia);
    EXPECT_EQ(a.FTipoTomador, b.FTipoTomador);
    // The checks below dereference both pointers, so a missing object must stop here. An ASSERT in
    // a helper returns from the helper only; the calling test goes on.
    ASSERT_TRUE(a.FTomador && b.FTomador);
    // typeid on the dereferenced pointers gives the class of the object itself, so a plain
    // TTomador read back in place of a TTomadorPF is caught.
    EXPECT_EQ(typeid(*a.FTomador), typeid(*b.FTomador));
    EXPECT_EQ(a.FTomador->FNome, b.FTomador->FNome);
    if (auto* pj = dynamic_cast<const TTomadorPJ*>(a.FTomador.get())) {
        auto* other = dynamic_cast<const TTomadorPJ*>(b.FTomador.get());
        ASSERT_TRUE(other);
        EXPECT_EQ(pj->FCnpj, other->FCnpj);
        EXPECT_EQ(pj->FInscricao, other->FInscricao);
    } else {
        // These are casts to references, which throw std::bad_cast if either object is not a
        // TTomadorPF.
        EXPECT_EQ(dynamic_cast<const TTomadorPF&>(*a.FTomador).FCpf,
                  dynamic_cast<const TTomadorPF&>(*b.FTomador).FCpf);
    }
    ASSERT_EQ(a.FItens.size(), b.FItens.size());
    for (std::size_t i = 0; i < a.FItens.size(); ++i) {
        EXPECT_EQ(a.FItens[i]->FDescricao, b.FItens[i]->FDescricao);
        EXPECT_DOUBLE_EQ(a.FItens[i]->FValor, b.FItens[i]->FValor);
        EXPECT_EQ(a.FItens[i]->FQuantidade, b.FItens[i]->FQuantidade);
    }
    EXPECT_EQ(a.FTags, b.FTags);
    EXPECT_EQ(a.FObservacao, b.FObservacao);
    EXPECT_EQ(a.FAnexo, b.FAnexo);
    EXPECT_DOUBLE_EQ(a.FValorTotal, b.FValorTotal);
}

} // namespace

TEST(XmlSerializer, WritesMembersAsTheirAnnotationsSay) {
    DeclareClasses();
    auto nota = SampleNota(false);
    TXmlSerializer serializer;
    // FEmissao is taken as UTC already, so the expected text can hold 10:30:05.250Z in whatever
    // time zone the test runs.
    serializer.Options().DateTime().InputIsUTC = true;
    // FValor has no decimal restriction and gives 20.5, while FValorTotal is restricted to two
    // places and gives 61.50. FObservacao holds no value and leaves no element.
    EXPECT_EQ(
        serializer.Write(*nota),
        "<Nota xmlns=\"urn:zuv:nota\" numero=\"42\" serie=\"A&amp;B &quot;1&quot;\" cancelada=\"true\">"
        "<Emissao>2024-03-15T10:30:05.250Z</Emissao><Competencia>2024-03-01</Competencia>"
        "<TipoTomador>PF</TipoTomador><Tomador><Nome>Ana</Nome><Cpf>111.444.777-35</Cpf></Tomador>"
        "<Item qtd=\"1\"><Descricao>Serviço 1</Descricao><Valor>10.25</Valor></Item>"
        "<Item><Descricao>Serviço 2</Descricao><Valor>20.5</Valor></Item>"
        "<Item qtd=\"3\"><Descricao>Serviço 3</Descricao><Valor>30.75</Valor></Item>"
        "<Tag>a</Tag><Tag>b</Tag><Tag>c</Tag><Anexo>AP8Qeg==</Anexo><ValorTotal>61.50</ValorTotal></Nota>");
}

TEST(XmlSerializer, FormatsFacetsBooleansAndEmptyValues) {
    DeclareClasses();
    TFormatos f;
    EXPECT_EQ(TXml::Serialize(f),
              "<root ativo=\"true\" vazio=\"\"><Codigo>0007</Codigo><Taxa>12.50</Taxa>"
              "<TaxaFormatada>12.500</TaxaFormatada><Geral>0.1</Geral><Vazio></Vazio></root>");
    // The second argument replaces the root name and the third asks for the XML declaration. The
    // declaration is 38 characters long and the start of the root 6, hence the 44 compared.
    EXPECT_EQ(TXml::Serialize(f, "Outro", true).substr(0, 44),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Outro");
    TComTexto t;
    EXPECT_EQ(TXml::Serialize(t), "<Valor id=\"x\">1.5</Valor>");
}

TEST(XmlSerializer, RefusesWhatCannotBeWritten) {
    DeclareClasses();
    TXmlSerializer serializer;
    EXPECT_THROW(serializer.Write(TXmlValue(5), false, ""), TXmlWriter::EInvalidStateTranstion);
    TDoisTextos dois;
    // A misuse of the mapping: an invalid operation, named after the class.
    try {
        serializer.Write(dois);
        // ADD_FAILURE does not return, so the document checks after this block still run if
        // nothing is thrown.
        ADD_FAILURE() << "two text fields were written";
    } catch (const Platform::Rtl::EInvalidOperation& e) {
        EXPECT_NE(dynamic_cast<const EMultipleXmlTextException*>(&e), nullptr);
        EXPECT_STREQ(e.ClassName(), "EMultipleXmlTextException");
        EXPECT_STREQ(
            e.what(),
            "Cannot handle object of type 'TDoisTextos' because it has multiple XmlText attributes.");
    }
    // Nodes are written as they were read, the comment included. The whole document keeps its
    // declaration, and the document element alone goes out without one.
    auto doc = TXml::Deserialize<TXDocument>("<?xml version=\"1.0\"?><a x=\"1\"><b>t</b><!--c--></a>");
    EXPECT_EQ(serializer.Write(doc.get()), "<?xml version=\"1.0\"?><a x=\"1\"><b>t</b><!--c--></a>");
    EXPECT_EQ(TXml::Serialize(*doc->DocumentElement()), "<a x=\"1\"><b>t</b><!--c--></a>");
}

TEST(XmlSerializer, RegisteredPrefixesApplyToOneWriteAndEverySubtreeGetsItsDeclaration) {
    DeclareClasses();
    TRaiz raiz;
    raiz.FPrimeiro = std::make_unique<TOutroNs>();
    raiz.FSegundo = std::make_unique<TOutroNs>();
    TXmlSerializer serializer;
    serializer.Namespaces().Add("a", "urn:a");
    serializer.Namespaces().Add("b", "urn:b");
    // Each sibling in urn:b declares it, and the element after them is in urn:a again.
    EXPECT_EQ(serializer.Write(raiz),
              "<a:Raiz xmlns:a=\"urn:a\"><a:Primeiro xmlns:b=\"urn:b\"><b:Nome>n</b:Nome></a:Primeiro>"
              "<a:Segundo xmlns:b=\"urn:b\"><b:Nome>n</b:Nome></a:Segundo><a:Fim>f</a:Fim></a:Raiz>");
    // Without prefixes every declaration is a default one, scoped to its element.
    EXPECT_EQ(serializer.Write(raiz),
              "<Raiz xmlns=\"urn:a\"><Primeiro xmlns=\"urn:b\"><Nome>n</Nome></Primeiro>"
              "<Segundo xmlns=\"urn:b\"><Nome>n</Nome></Segundo><Fim>f</Fim></Raiz>");
    // One URI cannot have two prefixes. Both calls sit in a single EXPECT_THROW, which passes
    // whichever of them throws.
    EXPECT_THROW(serializer.Namespaces().Add("c", "urn:a");
                 serializer.Namespaces().Add("d", "urn:a"), Platform::Rtl::EListError);
}

TEST(XmlSerializer, AFailedWriteKeepsItsPrefixesButNotItsOpenScopes) {
    DeclareClasses();
    TXmlSerializer serializer;
    serializer.Namespaces().Add("b", "urn:b");
    TDoisTextos dois;
    // The failed write does not use the prefix up: the next write still has b, declared afresh on
    // its root, and only the write after that falls back on a default declaration.
    EXPECT_THROW(serializer.Write(dois), EMultipleXmlTextException);
    TOutroNs outro;
    EXPECT_EQ(serializer.Write(outro), "<b:root xmlns:b=\"urn:b\"><b:Nome>n</b:Nome></b:root>");
    EXPECT_EQ(serializer.Write(outro), "<root xmlns=\"urn:b\"><Nome>n</Nome></root>");
}

TEST(XmlFacade, AnnotatedClassesRoundTripWithThePolymorphicMemberTheirDiscriminatorNames) {
    DeclareClasses();
    for (bool pj : {false, true}) {
        auto nota = SampleNota(pj);
        const std::string xml = TXml::Serialize(*nota);
        auto back = TXml::Deserialize<TNota>(xml);
        ASSERT_TRUE(back) << xml;
        ExpectSameNota(*nota, *back);
        // The same through registered prefixes, and through bytes.
        TXmlSerializer serializer;
        serializer.Namespaces().Add("n", Ns);
        const std::string prefixed = serializer.Write(*nota);
        // Thirty characters reach exactly to the end of the prefix declaration; the attributes
        // after it are left to the round trip.
        EXPECT_EQ(prefixed.substr(0, 30), "<n:Nota xmlns:n=\"urn:zuv:nota\"");
        auto again = TXml::Deserialize<TNota>(TBytes(prefixed.begin(), prefixed.end()));
        ASSERT_TRUE(again) << prefixed;
        ExpectSameNota(*nota, *again);
        // The object read from the prefixed text serialises to the same text as the first one, so
        // the prefix leaves no trace in it.
        EXPECT_EQ(TXml::Serialize(*again), xml);
    }
}

TEST(XmlFacade, DeserializeNeedsTheRootInTheClassNamespace) {
    DeclareClasses();
    // The right name in another namespace is refused, and so is another name in the right
    // namespace.
    EXPECT_THROW(TXml::Deserialize<TNota>("<Nota xmlns=\"urn:outro\"/>"), EXmlDeserializerError);
    EXPECT_THROW(TXml::Deserialize<TNota>("<Outra xmlns=\"urn:zuv:nota\"/>"), EXmlDeserializerError);
    try {
        TXml::Deserialize<TFormatos>("<root/>");
        FAIL();
    } catch (const EXmlDeserializerError& e) {
        EXPECT_STREQ(e.what(), "XmlRootAttribute not found in class Mapping.TFormatos");
    }
    auto ok = TXml::Deserialize<TNota>("<Nota xmlns=\"urn:zuv:nota\" numero=\"7\"/>");
    EXPECT_EQ(ok->FNumero, 7);
    // The string is given as characters, and naming ISO-8859-1 must not change the one outside
    // ASCII.
    auto latin = TXml::Deserialize<TNota>("<Nota xmlns=\"urn:zuv:nota\" serie=\"ç\"/>", "ISO-8859-1");
    EXPECT_EQ(latin->FSerie, "ç");
    auto element = TXml::Deserialize<TXNode>("<a><b/></a>");
    EXPECT_TRUE(element->IsElement());
    // A node class the reader cannot make is named as the class is called.
    try {
        // TXText is a node class too, but a document cannot be read as one. The error is then an
        // invalid operation, not the EXmlDeserializerError of the cases above.
        TXml::Deserialize<TXText>("<a/>");
        FAIL();
    } catch (const Classes::EInvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "Node type 'TXText' cannot created by handler");
    }
}

} // namespace SerializerTests
