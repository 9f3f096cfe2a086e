// The canonicaliser and the ID filter against libxml2's Canonical XML 1.0 (without comments): whole documents
// against `xmllint --c14n`, document subsets of one element against libxml2's C14N over the XPath node set of
// that element, on the recommendation's examples and a corpus of our own (tests/data/c14n).
#include <gtest/gtest.h>
#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "Zof2.Xml.Handlers.h"

using namespace Zof::Xml;

namespace {

// Runs XML through the parser and a handler, and compares the text that comes out with libxml2,
// xmllint or a literal. Canonical and CanonicalById produce our side, LibxmlWhole, LibxmlSubset
// and Xmllint the reference side, and the helpers for the reference return a short error text on
// failure so that a comparison fails visibly. The later tests watch the ID filter's events through
// a plain TXmlHandler, rewrite documents with TXmlWriterHandler, and check that forbidden
// characters are refused.
std::string DataDir() {
    return std::string(ZOF_XML_TEST_DATA) + "/c14n";
}

// A file that cannot be opened gives an empty string, not an error, so callers that name a file
// themselves check for empty text.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Xmllint(const std::string& path) {
    // The single quotes keep spaces in the path together, so the path must not contain a single
    // quote. Error output is dropped; if xmllint is not installed, popen still succeeds through
    // the shell and the result is an empty string, which fails the comparison.
    std::string command = "xmllint --c14n '" + path + "' 2>/dev/null";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "popen failed";
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

// libxml2's canonical form of the whole document, without comments.
std::string LibxmlWhole(const std::string& xml) {
    // Canonical XML needs entity references expanded and default attributes from the DTD added,
    // which NOENT and DTDATTR request; NONET keeps the parser off the network.
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "doc.xml", nullptr,
                                  XML_PARSE_NOENT | XML_PARSE_DTDATTR | XML_PARSE_NONET);
    if (!doc)
        return "parse failed";
    xmlChar* out = nullptr;
    // The null node set selects the whole document and the 0 leaves comments out. A negative size
    // means failure, and out then stays null, which xmlFree accepts.
    int size = xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_1_0, nullptr, 0, &out);
    std::string result =
        size >= 0 ? std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(size)) : "c14n failed";
    xmlFree(out);
    xmlFreeDoc(doc);
    return result;
}

// libxml2's canonical form of the element carrying the ID, as a same-document reference selects it.
std::string LibxmlSubset(const std::string& xml, const std::string& id) {
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "doc.xml", nullptr,
                                  XML_PARSE_NOENT | XML_PARSE_DTDATTR | XML_PARSE_NONET);
    if (!doc)
        return "parse failed";
    xmlXPathContextPtr context = xmlXPathNewContext(doc);
    // Takes all nodes, attributes and namespace nodes, then keeps those with an element carrying
    // the ID at or above them. Namespace nodes have to be in the set, or the canonical form would
    // lose its declarations. The id is pasted between single quotes and so must not contain one.
    std::string expression = "(//. | //@* | //namespace::*)[ancestor-or-self::*[@Id='" + id + "' or @ID='" +
                             id + "' or @id='" + id + "' or @xml:id='" + id + "'][1]]";
    xmlXPathObjectPtr nodes =
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression.c_str()), context);
    xmlChar* out = nullptr;
    // A failed evaluation must not reach the dump call, where a null set would mean the whole
    // document; -1 leads to the error text instead.
    int size = nodes ? xmlC14NDocDumpMemory(doc, nodes->nodesetval, XML_C14N_1_0, nullptr, 0, &out) : -1;
    std::string result =
        size >= 0 ? std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(size)) : "c14n failed";
    xmlFree(out);
    // The node set refers to nodes of the document, so it is released before the document.
    if (nodes)
        xmlXPathFreeObject(nodes);
    xmlXPathFreeContext(context);
    xmlFreeDoc(doc);
    return result;
}

std::string Canonical(const std::string& xml) {
    std::ostringstream out;
    {
        // The inner block destroys the parser and its handler before out is read, so anything they
        // write up to their destruction is included.
        std::istringstream in(xml);
        TXmlParser parser(in);
        // Called before the handler is added and before Parse, so the whole document is read with
        // the settings that canonicalisation needs.
        TXmlC14NHandler::PrepareParser(parser);
        parser.AddHandler(std::make_unique<TXmlC14NHandler>(out));
        parser.Parse();
    }
    return out.str();
}

std::string CanonicalById(const std::string& xml, const std::string& id) {
    std::ostringstream out;
    {
        std::istringstream in(xml);
        TXmlParser parser(in);
        TXmlC14NHandler::PrepareParser(parser);
        // The ID handler owns the canonicaliser and passes on just the element it finds; without a
        // match the result is an empty string.
        parser.AddHandler(std::make_unique<TXmlIDHandler>(id, std::make_unique<TXmlC14NHandler>(out)));
        parser.Parse();
    }
    return out.str();
}

} // namespace

// xmllint writes comments, so it is the reference for documents without any; libxml2's C14N without comments
// for all of them.
TEST(XmlC14N, WholeDocumentsEqualXmllintAndLibxml) {
    int files = 0, withoutComments = 0;
    for (const auto& entry : std::filesystem::directory_iterator(DataDir())) {
        if (entry.path().extension() != ".xml")
            continue;
        ++files;
        std::string path = entry.path().string();
        std::string xml = ReadFile(path);
        std::string ours = Canonical(xml);
        EXPECT_EQ(ours, LibxmlWhole(xml)) << path;
        // A plain text search also finds the mark inside a CDATA section; the only effect is that
        // such a file skips the xmllint comparison.
        if (xml.find("<!--") == std::string::npos) {
            ++withoutComments;
            EXPECT_EQ(ours, Xmllint(path)) << path;
        }
    }
    // Without these lower bounds an empty or shrunken data directory would let the test pass after
    // comparing little or nothing.
    EXPECT_GE(files, 9);
    EXPECT_GE(withoutComments, 6);
}

TEST(XmlC14N, SubsetsByIdEqualLibxml) {
    struct Case {
        std::string file, id;
    };
    for (const auto& c : std::vector<Case>{{"own-signature.xml", "lote1"},
                                           {"own-signature.xml", "rps1"},
                                           {"own-mixed.xml", "x1"},
                                           {"own-mixed.xml", "x2"},
                                           {"own-mixed.xml", "x3"},
                                           {"w3c-3.3-tags.xml", "elem3"},
                                           {"w3c-3.3-tags.xml", "elem4"}}) {
        std::string xml = ReadFile(DataDir() + "/" + c.file);
        std::string ours = CanonicalById(xml, c.id);
        // A missing file or an unknown ID could leave both sides without content, and an equality
        // check alone might then pass.
        EXPECT_FALSE(ours.empty()) << c.file << " #" << c.id;
        EXPECT_EQ(ours, LibxmlSubset(xml, c.id)) << c.file << " #" << c.id;
    }
}

// The selected element declares nothing itself, yet its canonical form stands alone: both
// namespaces come from r and xml:space comes from s, while its own xml:lang "en" wins over the
// "pt" of r. Namespaces are written first, then attributes ordered by namespace, so Id, which has
// none, precedes the xml: ones.
TEST(XmlC14N, SubsetCarriesInheritedNamespacesAndXmlAttributes) {
    std::string xml =
        "<r xmlns=\"urn:d\" xmlns:p=\"urn:p\" xml:lang=\"pt\"><s xml:space=\"preserve\"><p:t Id=\"a\" "
        "xml:lang=\"en\"/></s></r>";
    EXPECT_EQ(
        CanonicalById(xml, "a"),
        "<p:t xmlns=\"urn:d\" xmlns:p=\"urn:p\" Id=\"a\" xml:lang=\"en\" xml:space=\"preserve\"></p:t>");
    EXPECT_EQ(CanonicalById(xml, "a"), LibxmlSubset(xml, "a"));
}

// An empty default declaration is written only where it cancels something. With no default in
// force both are dropped; under "urn:x" the one on b is kept, and the one on c is dropped because
// b has already cancelled the default.
TEST(XmlC14N, DefaultNamespaceUndeclaredOnlyUnderANonEmptyDefault) {
    EXPECT_EQ(Canonical("<a xmlns=\"\"><b xmlns=\"\"/></a>"), "<a><b></b></a>");
    EXPECT_EQ(Canonical("<a xmlns=\"urn:x\"><b xmlns=\"\"><c xmlns=\"\"/></b></a>"),
              "<a xmlns=\"urn:x\"><b xmlns=\"\"><c></c></b></a>");
}

TEST(XmlC14N, EscapesTextAndAttributes) {
    // Attributes and text escape different characters. In the attribute the tab, line feed,
    // carriage return and double quote become references while > and ' stay; in the text the tab
    // stays, > becomes &gt; and the carriage return &#xD;. The CDATA section turns into escaped
    // text.
    EXPECT_EQ(Canonical("<a v=\"&#9;&#10;&#13;&quot;&gt;'\">&#9;&gt;<![CDATA[<&>]]>&#13;</a>"),
              "<a v=\"&#x9;&#xA;&#xD;&quot;>'\">\t&gt;&lt;&amp;&gt;&#xD;</a>");
}

TEST(XmlIDHandler, FindsTheElementByIdOnly) {
    struct Case {
        std::string xml, id, expected;
    };
    // The prefixed w:Id does not count although xml:id does, and the value is compared by case, so
    // "K" does not match "k". An id with another value does not hide a matching Id on the same
    // element. In the last case only the first of two elements with the same ID comes out, without
    // its comment but with its instruction.
    for (const auto& c : std::vector<Case>{
             {"<r><a Id=\"k\">x</a></r>", "k", "<a Id=\"k\">x</a>"},
             {"<r><a ID=\"k\"/></r>", "k", "<a ID=\"k\"></a>"},
             {"<r><a xml:id=\"k\"/></r>", "k", "<a xml:id=\"k\"></a>"},
             {"<r xmlns:w=\"urn:w\"><a w:Id=\"k\"/></r>", "k", ""},
             {"<r><a Id=\"K\"/></r>", "k", ""},
             {"<r><a id=\"other\" Id=\"k\"/></r>", "k", "<a Id=\"k\" id=\"other\"></a>"},
             {"<r>before<a Id=\"k\">in<!--c--><b>deep</b><?pi d?></a>after<a Id=\"k\">second</a></r>", "k",
              "<a Id=\"k\">in<b>deep</b><?pi d?></a>"}}) {
        EXPECT_EQ(CanonicalById(c.xml, c.id), c.expected) << c.xml;
    }
}

// For the child handler the found element is "this" element: "own" arrives as its own text and
// "inner" as text of another element, while x and y lie outside and do not arrive at all.
TEST(XmlIDHandler, ForwardsOwnAndInnerTextApart) {
    std::ostringstream log;
    auto child = std::make_unique<TXmlHandler>();
    // Listeners are attached before the handler is moved into the filter, since child is null
    // after the move.
    child->Events().OnThisCharacters.Subscribe(
        [&](TOnCharactersArgs& a) { log << "this:" << a.Value << ";"; });
    child->Events().OnOtherCharacters.Subscribe(
        [&](TOnCharactersArgs& a) { log << "other:" << a.Value << ";"; });
    child->Events().OnThisComment.Subscribe([&](TOnCommentArgs& a) { log << "comment:" << a.Text << ";"; });
    std::istringstream in("<r>x<a Id=\"k\">own<b>inner</b><!--c--></a>y</r>");
    TXmlParser parser(in);
    parser.AddHandler(std::make_unique<TXmlIDHandler>("k", std::move(child)));
    parser.Parse();
    EXPECT_EQ(log.str(), "this:own;other:inner;comment:c;");
}

TEST(XmlIDHandler, CallsTheChildsListenersInTheOrderTheyWereSubscribed) {
    std::string order;
    auto child = std::make_unique<TXmlHandler>();
    for (const char* name : {"A", "B"}) {
        // The name is captured by value because the loop variable is gone by the time the parser
        // calls the listeners; order is captured by reference and outlives the parser.
        child->Events().OnStartThisElement.Subscribe(
            [&, name](TOnStartElementArgs&) { order += "start" + std::string(name) + ";"; });
        child->Events().OnEndOtherElement.Subscribe(
            [&, name](TOnEndElementArgs&) { order += "endInner" + std::string(name) + ";"; });
        child->Events().OnEndThisElement.Subscribe(
            [&, name](TOnEndElementArgs&) { order += "end" + std::string(name) + ";"; });
    }
    std::istringstream in("<r><a Id=\"k\"><b/></a></r>");
    TXmlParser parser(in);
    parser.AddHandler(std::make_unique<TXmlIDHandler>("k", std::move(child)));
    parser.Parse();
    // End events also run A before B; they are not unwound in reverse.
    EXPECT_EQ(order, "startA;startB;endInnerA;endInnerB;endA;endB;");
}

namespace {

std::string Rewrite(const std::string& xml, TXmlWriterHandler::TOptions options,
                    TWhiteSpaceHandling whitespace = TWhiteSpaceHandling::Preserve) {
    std::ostringstream out;
    {
        std::istringstream in(xml);
        TXmlParser parser(in);
        // Has to be set before Parse, which does all the reading in one call.
        parser.WhiteSpaceHandling = whitespace;
        parser.AddHandler(std::make_unique<TXmlWriterHandler>(out, options));
        parser.Parse();
    }
    return out.str();
}

} // namespace

TEST(XmlWriterHandler, RewritesInEachMode) {
    using T = TXmlWriterHandler::TIndentType;
    struct Case {
        std::string xml;
        bool ignoreComments, trim;
        T indent;
        std::string expected;
    };
    // By default quotes become double and a line feed in text is written as CRLF. Trimming turns "
    // t  " into "t" but leaves the text of b, which is nothing but spaces. PrettyPrint indents two
    // spaces a level, so d at depth two gets four, and keeps an element holding text on one line.
    // Linearize drops the blank text between elements and writes line feeds, tabs and quotes
    // inside text as references.
    for (const auto& c : std::vector<Case>{
             {"<?xml version='1.0' encoding='UTF-8'?><a x='1'>\n <b/> t <!--c--></a>", false, false, T::None,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a x=\"1\">\r\n <b/> t <!--c--></a>"},
             {"<a><!--c-->t</a>", true, false, T::None, "<a>t</a>"},
             {"<a>  t  <b>  </b></a>", false, true, T::None, "<a>t<b>  </b></a>"},
             {"<a><b>text</b><c><d/></c></a>", false, false, T::PrettyPrint,
              "<a>\r\n  <b>text</b>\r\n  <c>\r\n    <d/>\r\n  </c>\r\n</a>"},
             {"<a>\n  <b>line1\nline2 \"q\" 'a'\ttab</b>\n</a>", false, false, T::Linearize,
              "<a><b>line1&#xA;line2 &quot;q&quot; &apos;a&apos;&#x9;tab</b></a>"}}) {
        TXmlWriterHandler::TOptions options;
        options.IgnoreComments = c.ignoreComments;
        options.TrimTextNodes = c.trim;
        options.IndentType = c.indent;
        EXPECT_EQ(Rewrite(c.xml, options), c.expected) << c.xml;
    }
}

TEST(XmlWriterHandler, EscapesMarkupInTextInEveryMode) {
    using T = TXmlWriterHandler::TIndentType;
    for (T indent : {T::None, T::Linearize, T::PrettyPrint}) {
        TXmlWriterHandler::TOptions options;
        options.IndentType = indent;
        std::string xml = "<a>1 &lt; 2 &amp;&amp; 3 &gt; 2<![CDATA[<x>]]></a>";
        std::string once = Rewrite(xml, options);
        EXPECT_EQ(once, "<a>1 &lt; 2 &amp;&amp; 3 &gt; 2&lt;x&gt;</a>") << static_cast<int>(indent);
        // Rewriting the output again must change nothing; escaping an already escaped text twice
        // would turn &lt; into &amp;lt; and show up here.
        EXPECT_EQ(Rewrite(once, options), once) << static_cast<int>(indent);
    }
}

// Found by fuzzing: a control character inside a CDATA section was accepted, and its canonical form could not
// be read again. Characters that XML forbids are refused in CDATA sections, comments and instructions as in
// text.
TEST(XmlC14N, ForbiddenCharactersAreRefusedWhereverTheyStand) {
    // A hex escape takes in all hex digits that follow it, so the character after each \x01 or
    // \x0B must not be one: "\x01y" is two characters, whereas "\x01b" would be one.
    for (const std::string& xml :
         {std::string("<a><![CDATA[x\x01y]]></a>"), std::string("<a><!--\x01--></a>"),
          std::string("<a><?pi \x01?></a>"), std::string("<a>\x01</a>"), std::string("<a b=\"\x01\"/>"),
          std::string("<a><![CDATA[\x0B]]></a>")}) {
        std::istringstream in(xml);
        TXmlParser parser(in);
        EXPECT_THROW(parser.Parse(), EXmlReaderException) << xml;
    }
    std::string found = ReadFile(DataDir() + "/finding-control-char-in-cdata.bin");
    // Stops the test if the file is missing, since an empty document could be refused for a
    // different reason and hide the loss.
    ASSERT_FALSE(found.empty());
    EXPECT_THROW(Canonical(found), EXmlReaderException);
}
