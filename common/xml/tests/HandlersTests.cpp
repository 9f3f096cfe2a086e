// The object and node builders: fields from attributes, elements and text, optional members, lists, the
// discriminator of polymorphic fields, and document-model trees.
#include <gtest/gtest.h>
#include <mutex>
#include <sstream>
#include "Zof2.Xml.Attributes.h"
#include "Zof2.Xml.Classes.h"
#include "Zof2.Xml.Exceptions.h"
#include "Zof2.Xml.Handlers.h"

using namespace Zof::Xml;

namespace {

// Used both as a single member and as a list entry of TPedido. The nullable quantity shows whether
// its element was present, which a plain int could not.
class TItem : public TObject {
public:
    std::string FNome;
    Nullable<int> FQuantidade;
};

// Base class of the polymorphic field. Its two derived classes each add a field of their own, so a
// test can tell which one was created.
class TAnimal : public TObject {
public:
    std::string FNome;
};
class TCachorro : public TAnimal {
public:
    std::string FRaca;
};
class TGato : public TAnimal {
public:
    int FVidas = 0;
};

// Has one member for each way of filling a field: attribute, element, optional value, nested
// object, repeated element, plain list, polymorphic object and raw node tree.
class TPedido : public TObject {
public:
    std::string FCliente;
    int FIdade = 0;
    // The non-empty start value tells a field that was never set from one that was set to an empty
    // string.
    std::string FObs = "unset";
    Nullable<int> FCodigo;
    Nullable<std::string> FApelido;
    Nullable<double> FValor;
    std::unique_ptr<TItem> FPrincipal;
    std::vector<std::unique_ptr<TItem>> FItens;
    std::vector<std::string> FTags;
    std::string FTipo;
    // Declared as the base class; the object put here is of the class picked by the value read for
    // FTipo.
    std::unique_ptr<TAnimal> FAnimal;
    std::unique_ptr<TXElement> FExtra;
};

class TComTexto : public TObject {
public:
    std::string FId;
    std::string FConteudo;
};

class TDoisTextos : public TObject {
public:
    std::string FA, FB;
};

class TNs : public TObject {
public:
    std::string FNome;
    std::string FOutro;
};

// Every reader needs these declarations, and the tests may run in any order or alone, so each path
// that uses a class calls this first. The once flag makes repeated calls harmless. A field
// declared as "FNome" is matched by an element "Nome", without the leading F, unless an attribute
// gives another name.
void DeclareClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        TXmlRtti::DeclareClass<TItem>("Tests.TItem")
            .Field<&TItem::FNome>("FNome", XmlAttributeAttribute("nome"))
            .Field<&TItem::FQuantidade>("FQuantidade");
        // With ParentNode the discriminator is looked up in the element that contains the animal:
        // for an Animal inside a Pedido it is the Tipo of that Pedido, not something inside
        // Animal.
        TXmlRtti::DeclareClass<TAnimal>("Tests.TAnimal")
            .Attribute(XmlInheritanceAttribute(TDiscriminatorLocation::ParentNode),
                       XmlDiscriminatorAttribute("Tipo"))
            .Field<&TAnimal::FNome>("FNome");
        TXmlRtti::DeclareClass<TCachorro>("Tests.TCachorro")
            .Inherits<TAnimal>()
            .Attribute(XmlDiscriminatorValueAttribute("cao"))
            .Field<&TCachorro::FRaca>("FRaca");
        TXmlRtti::DeclareClass<TGato>("Tests.TGato")
            .Inherits<TAnimal>()
            .Attribute(XmlDiscriminatorValueAttribute("gato"))
            .Field<&TGato::FVidas>("FVidas");
        // FItens and FTags take repeated Item and Tag elements placed directly under Pedido, with
        // no wrapping element around the list.
        TXmlRtti::DeclareClass<TPedido>("Tests.TPedido")
            .Attribute(XmlRootAttribute("Pedido"))
            .Field<&TPedido::FCliente>("FCliente", XmlAttributeAttribute())
            .Field<&TPedido::FIdade>("FIdade", XmlElementAttribute())
            .Field<&TPedido::FObs>("FObs")
            .Field<&TPedido::FCodigo>("FCodigo")
            .Field<&TPedido::FApelido>("FApelido")
            .Field<&TPedido::FValor>("FValor")
            .Field<&TPedido::FPrincipal>("FPrincipal")
            .Field<&TPedido::FItens>("FItens", XmlElementAttribute("Item"))
            .Field<&TPedido::FTags>("FTags", XmlElementAttribute("Tag"))
            .Field<&TPedido::FTipo>("FTipo")
            .Field<&TPedido::FAnimal>("FAnimal")
            .Field<&TPedido::FExtra>("FExtra", XmlNodeAttribute());
        TXmlRtti::DeclareClass<TComTexto>("Tests.TComTexto")
            .Field<&TComTexto::FId>("FId")
            .Field<&TComTexto::FConteudo>("FConteudo", XmlTextAttribute());
        // Two text fields in one class are declared on purpose: the declaration itself is
        // accepted, and the error appears when a reader is made for the class.
        TXmlRtti::DeclareClass<TDoisTextos>("Tests.TDoisTextos")
            .Field<&TDoisTextos::FA>("FA", XmlTextAttribute())
            .Field<&TDoisTextos::FB>("FB", XmlTextAttribute());
        // The class namespace applies to FNome, which names none, while FOutro replaces it with
        // its own.
        TXmlRtti::DeclareClass<TNs>("Tests.TNs")
            .Attribute(XmlNamespaceAttribute("urn:a"))
            .Field<&TNs::FNome>("FNome")
            .Field<&TNs::FOutro>("FOutro", XmlNamespaceAttribute("urn:b"));
    });
}

// Reads the document's root element into a new T.
template <class T> std::unique_ptr<T> Read(const std::string& xml, const std::string& rootNamespace = "") {
    // The handler is registered under whatever name the root element has, so a test may call its
    // root "T" or "r" regardless of the class. The result is null if the handler never delivered
    // an object, which is why callers assert on it before using it.
    DeclareClasses();
    std::istringstream in(xml);
    TXmlParser parser(in);
    std::unique_ptr<TObject> result;
    // The callback runs during Parse and moves the object out to result, which outlives the
    // parser's work. The final true makes the handler give up ownership; with false TakeObject
    // yields null.
    auto handler = std::make_unique<TGenericHandler>(
        TXmlRtti::GetType<T>(), [&](TXmlBuilderResult& r) { result = r.TakeObject(); }, true);
    // Takes the name from the first "<" up to a space, slash or ">": "<Pedido Cliente=..." gives
    // "Pedido". The text must therefore begin with the root tag, as a declaration or comment in
    // front would be taken for the name.
    std::string root = xml.substr(xml.find('<') + 1);
    root = root.substr(0, root.find_first_of(" />"));
    // Handlers are registered by namespace and local name, so a prefix is cut off here: "p:item"
    // becomes "item". The prefix is not resolved; the caller passes the matching namespace.
    auto colon = root.find(':');
    parser.Handler().AddChildHandler(
        rootNamespace, colon == std::string::npos ? root : root.substr(colon + 1), std::move(handler));
    parser.Parse();
    // The cast checks that the reader created the class asked for, and gives null for an object of
    // another class.
    return std::unique_ptr<T>(dynamic_cast<T*>(result.release()));
}

} // namespace

TEST(XmlGenericHandler, FillsFieldsFromAttributesElementsAndLists) {
    // The elements come in a different order from the field declarations, with Extra first
    // although FExtra is declared last, so filling must go by name and not by position.
    auto pedido =
        Read<TPedido>("<Pedido Cliente=\"Ana\" Obs=\"by attribute\"><Extra "
                      "k=\"v\"><z/></Extra><Idade>30</Idade><Principal nome=\"p\"><Quantidade>2</Quantidade>"
                      "</Principal><Item nome=\"a\"/><Item "
                      "nome=\"b\"><Quantidade>5</Quantidade></Item><Tag>x</Tag><Tag>y</Tag>"
                      "</Pedido>");
    ASSERT_TRUE(pedido);
    EXPECT_EQ(pedido->FCliente, "Ana");
    EXPECT_EQ(pedido->FIdade, 30);
    EXPECT_EQ(pedido->FObs, "by attribute"); // an attribute named like any field sets it
    ASSERT_TRUE(pedido->FPrincipal);
    EXPECT_EQ(pedido->FPrincipal->FNome, "p");
    EXPECT_EQ(pedido->FPrincipal->FQuantidade, 2);
    ASSERT_EQ(pedido->FItens.size(), 2u);
    EXPECT_EQ(pedido->FItens[0]->FNome, "a");
    // The first Item has no Quantidade, so its value stays empty. The 5 read for the second must
    // not leak into it.
    EXPECT_FALSE(pedido->FItens[0]->FQuantidade.has_value());
    EXPECT_EQ(pedido->FItens[1]->FQuantidade, 5);
    EXPECT_EQ(pedido->FTags, (std::vector<std::string>{"x", "y"}));
    ASSERT_TRUE(pedido->FExtra);
    // The subtree is kept as nodes and written back unchanged, including its attribute and the
    // short form of the empty z element.
    EXPECT_EQ(pedido->FExtra->OuterXml(), "<Extra k=\"v\"><z/></Extra>");
}

TEST(XmlGenericHandler, EmptyElementsAndOptionalMembers) {
    struct Case {
        std::string xml, obs;
        bool hasCodigo, hasApelido;
    };
    // An empty pair of tags and a self-closed tag differ: "<Obs></Obs>" sets the empty string,
    // "<Obs/>" leaves "unset". For optional members an empty pair gives no integer, as there is no
    // number to convert, but does give a string that is present and empty.
    for (const auto& c : std::vector<Case>{
             {"<Pedido><Extra/><Obs></Obs></Pedido>", "", false, false},
             {"<Pedido><Extra/><Obs/></Pedido>", "unset", false, false},
             {"<Pedido><Extra/><Codigo></Codigo><Apelido></Apelido></Pedido>", "unset", false, true},
             {"<Pedido><Extra/><Codigo>7</Codigo><Apelido>z</Apelido></Pedido>", "unset", true, true}}) {
        auto pedido = Read<TPedido>(c.xml);
        ASSERT_TRUE(pedido) << c.xml;
        EXPECT_EQ(pedido->FObs, c.obs) << c.xml;
        EXPECT_EQ(pedido->FCodigo.has_value(), c.hasCodigo) << c.xml;
        EXPECT_EQ(pedido->FApelido.has_value(), c.hasApelido) << c.xml;
        // Only the third row gets here: in the fourth the tag is followed by "z", so the search
        // for "<Apelido></" finds nothing.
        if (c.hasApelido && c.xml.find("<Apelido></") != std::string::npos) {
            EXPECT_EQ(*pedido->FApelido, "");
        }
    }
}

TEST(XmlGenericHandler, TextFieldAndMultipleTextFields) {
    // The entity splits the source text into pieces, yet the field must receive one joined string
    // with the ampersand resolved.
    auto texto = Read<TComTexto>("<T Id=\"1\">conteúdo &amp; mais</T>");
    ASSERT_TRUE(texto);
    EXPECT_EQ(texto->FId, "1");
    EXPECT_EQ(texto->FConteudo, "conteúdo & mais");
    DeclareClasses();
    try {
        // The constructor itself throws, before any document is read, so the null callback is
        // never called.
        TGenericHandler(TXmlRtti::GetType<TDoisTextos>(), nullptr, true);
        ADD_FAILURE() << "a reader for two text fields was made";
    } catch (const Platform::Rtl::EInvalidOperation& e) {
        // Caught through the general base class and then checked for the specific one, so callers
        // can rely on either.
        EXPECT_NE(dynamic_cast<const EMultipleXmlTextException*>(&e), nullptr);
        EXPECT_STREQ(e.what(), "Cannot handle object of type 'Tests.TDoisTextos' because it has multiple "
                               "XmlText attributes.");
    }
}

// For a simple type there is no object to take: the converted value comes through Value(). Its
// type must match the declared kind, here Integer, or the std::get fails.
TEST(XmlGenericHandler, SimpleValueTypeDeliversTheConvertedText) {
    std::istringstream in("<n>42</n>");
    TXmlParser parser(in);
    int value = 0;
    parser.Handler().AddChildHandler("", "n",
                                     std::make_unique<TGenericHandler>(
                                         TXmlMemberType::Simple(TXmlTypeKind::Integer),
                                         [&](TXmlBuilderResult& r) { value = std::get<int>(r.Value()); },
                                         true));
    parser.Parse();
    EXPECT_EQ(value, 42);
}

TEST(XmlGenericHandler, ConversionErrorsPassOutOfTheParse) {
    // The text "trinta" cannot become an integer. No exception class is required, only that the
    // failure reaches the caller of Parse.
    EXPECT_ANY_THROW(Read<TPedido>("<Pedido><Extra/><Idade>trinta</Idade></Pedido>"));
}

TEST(XmlGenericHandler, DiscriminatorChoosesTheDerivedClass) {
    // The Tipo text "cao" equals the discriminator value declared on TCachorro, so that class is
    // created for Animal. Nome then fills the field inherited from TAnimal and Raca the derived
    // one.
    auto cao = Read<TPedido>(
        "<Pedido><Extra/><Tipo>cao</Tipo><Animal><Nome>Rex</Nome><Raca>vira-lata</Raca></Animal></Pedido>");
    ASSERT_TRUE(cao && cao->FAnimal);
    auto* dog = dynamic_cast<TCachorro*>(cao->FAnimal.get());
    ASSERT_TRUE(dog);
    EXPECT_EQ(dog->FNome, "Rex");
    EXPECT_EQ(dog->FRaca, "vira-lata");
    auto gato = Read<TPedido>("<Pedido><Extra/><Tipo>gato</Tipo><Animal><Vidas>7</Vidas></Animal></Pedido>");
    ASSERT_TRUE(gato && dynamic_cast<TGato*>(gato->FAnimal.get()));
    EXPECT_EQ(static_cast<TGato*>(gato->FAnimal.get())->FVidas, 7);
    try {
        // No class declares "peixe". The lookup fails even though the Animal element is empty, and
        // there is no fallback to the base class.
        Read<TPedido>("<Pedido><Extra/><Tipo>peixe</Tipo><Animal/></Pedido>");
        FAIL();
    } catch (const EXmlParserHandlerException& e) {
        EXPECT_STREQ(e.what(),
                     "Derived class not found\r\nBase class: Tests.TAnimal\r\nDiscriminator Value: peixe");
    }
    // A discriminator after the polymorphic element has not been read yet.
    EXPECT_THROW(Read<TPedido>("<Pedido><Extra/><Animal/><Tipo>cao</Tipo></Pedido>"),
                 EXmlParserHandlerException);
}

TEST(XmlGenericHandler, NamespacesOfClassAndField) {
    // The last Outro has no prefix, so it falls in the default namespace "urn:a" and does not
    // match FOutro, which wants "urn:b". Were it matched by local name alone, the later "x" would
    // replace "o".
    auto ns = Read<TNs>(
        "<r xmlns=\"urn:a\" xmlns:b=\"urn:b\"><Nome>n</Nome><b:Outro>o</b:Outro><Outro>x</Outro></r>",
        "urn:a");
    ASSERT_TRUE(ns);
    EXPECT_EQ(ns->FNome, "n");
    EXPECT_EQ(ns->FOutro, "o");
}

// The false argument leaves ownership with the handler: the callback may look at the object but
// cannot take it, so whatever is needed must be copied out there, as the name is.
TEST(XmlGenericHandler, UnmanagedHandlerOnlyLendsTheEntity) {
    DeclareClasses();
    std::istringstream in("<i nome=\"x\"/>");
    TXmlParser parser(in);
    std::string seen;
    // Starts as true so that the final false proves the callback ran and was given null.
    bool taken = true;
    parser.Handler().AddChildHandler("", "i",
                                     std::make_unique<TGenericHandler>(
                                         TXmlRtti::GetType<TItem>(),
                                         [&](TXmlBuilderResult& r) {
                                             seen = static_cast<TItem*>(r.Object())->FNome;
                                             taken = r.TakeObject() != nullptr;
                                         },
                                         false));
    parser.Parse();
    EXPECT_EQ(seen, "x");
    EXPECT_FALSE(taken);
}

namespace {

// The handler is added to the parser as a whole, not under an element name, so it can see what
// stands outside the root. The callback takes ownership of the finished node, which the caller
// keeps after the parser is gone.
std::unique_ptr<TXNode> BuildNodes(const std::string& xml, TXmlNodeClass nodeClass) {
    std::istringstream in(xml);
    TXmlParser parser(in);
    std::unique_ptr<TXNode> result;
    parser.AddHandler(std::make_unique<TXNodeHandler>(
        std::move(nodeClass), [&](TXNodeBuilderResult& r) { result = r.TakeNode(); }, true));
    parser.Parse();
    return result;
}

} // namespace

TEST(XmlNodeHandler, BuildsDocumentsAndStandaloneElements) {
    auto document = BuildNodes("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root/>",
                               TXmlNodeClass::Document<TXDocument>());
    ASSERT_TRUE(document && document->IsDocument());
    // The two children are the declaration and the root element: a document keeps its declaration
    // as a node.
    ASSERT_EQ(document->ChildNodes()->Count(), 2);
    EXPECT_TRUE(document->ChildNodes()->Item(0)->IsXmlDeclaration());
    EXPECT_TRUE(document->ChildNodes()->Item(1)->IsElement());

    // Building a lone element leaves out the comments before and after it, while the comment
    // inside stays. The processing instruction inside does not appear in the expected output.
    auto element = BuildNodes("<!--before--><a x=\"1\"><b></b><c/>t<!--c--><?pi x?></a><!--after-->",
                              TXmlNodeClass::Element());
    ASSERT_TRUE(element && element->IsElement());
    EXPECT_EQ(element->OuterXml(), "<a x=\"1\"><b></b><c/>t<!--c--></a>");
    TXNode* b = element->FirstChild();
    // This is how the tree tells "<b></b>" from "<c/>": b holds one child whose value is empty, c
    // holds none. The "?" would show up if that child had no value at all.
    ASSERT_EQ(b->ChildNodes()->Count(), 1);
    EXPECT_EQ(b->FirstChild()->GetValue().value_or("?"), "");
    EXPECT_FALSE(element->ChildNodes()->Item(1)->HasChildNodes());
}

TEST(XmlNodeHandler, RefusesOtherNodeClasses) {
    try {
        // Built from a bare class name instead of the Document or Element factories, which is how
        // an unsupported class can be requested.
        BuildNodes("<a/>", TXmlNodeClass("TXText"));
        FAIL();
    } catch (const Classes::EInvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "Node type 'TXText' cannot created by handler");
    }
}
