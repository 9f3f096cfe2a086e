// The pull reader: tokens, well-formedness errors with their positions, the limits on outside input, and push
// reading fed in chunks giving the same tokens as pull reading.
#include <gtest/gtest.h>
#include "XmlTestSupport.h"

using namespace Zof::Xml;
using namespace Zof::Xml::Testing;

namespace {

using TTokens = std::vector<std::string>;

// A failed read ends the token list with an "ERROR ..." entry, so the last entry is the message
// with its position. A document read to its end gives "EOF" instead, and a search for an error
// text then fails.
std::string ErrorOf(const std::string& xml, TXmlReaderSettings* settings = nullptr) {
    auto tokens = PullTokens(xml, settings);
    return tokens.empty() ? "" : tokens.back();
}

} // namespace

TEST(XmlReader, TokensOfADocument) {
    EXPECT_EQ(PullTokens("<a>1 &lt; 2</a>"),
              (TTokens{"OpenElement a", "FinishOpenElement a", "Text [1 < 2]", "CloseElement a", "EOF"}));
    // With ExpandEntities off the reference is a token of its own, with the name lt and its value,
    // and it cuts the text around it in two.
    TXmlReaderSettings raw;
    raw.ExpandEntities = false;
    EXPECT_EQ(PullTokens("<a>1 &lt; 2</a>", &raw),
              (TTokens{"OpenElement a", "FinishOpenElement a", "Text [1 ]", "EntityReference lt [<]",
                       "Text [ 2]", "CloseElement a", "EOF"}));
    EXPECT_EQ(PullTokens("<?xml version=\"1.0\"?><r/>"),
              (TTokens{"OpenXmlDeclaration xml", "XmlDeclarationAttribute version [1.0]",
                       "CloseXmlDeclaration xml", "OpenElement r", "EmptyCloseElement r", "EOF"}));
    // Blanks that are the whole content of an element count as Text. In the next case blanks
    // beside a child element count as Whitespace, and the default settings also turn LF into CR
    // LF.
    EXPECT_EQ(PullTokens("<a>  </a>"),
              (TTokens{"OpenElement a", "FinishOpenElement a", "Text [  ]", "CloseElement a", "EOF"}));
    EXPECT_EQ(PullTokens("<a>\n  <b/>\n</a>"),
              (TTokens{"OpenElement a", "FinishOpenElement a", "Whitespace [\r\n  ]", "OpenElement b",
                       "EmptyCloseElement b", "Whitespace [\r\n]", "CloseElement a", "EOF"}));
    EXPECT_EQ(
        PullTokens("<a><?p?><?q x?><!--c--><![CDATA[<&>]]></a>"),
        (TTokens{"OpenElement a", "FinishOpenElement a", "ProcessingInstruction p",
                 "ProcessingInstruction q [x]", "Comment [c]", "CDATA [<&>]", "CloseElement a", "EOF"}));
    // The DocType token keeps the subset as written, while the reference to e gives the entity's
    // value with its own character reference resolved, hence vA.
    EXPECT_EQ(PullTokens("<!DOCTYPE r [<!ENTITY e \"v&#65;\">]><r>&e;</r>"),
              (TTokens{"DocType [r [<!ENTITY e \"v&#65;\">]]", "OpenElement r", "FinishOpenElement r",
                       "Text [vA]", "CloseElement r", "EOF"}));
}

TEST(XmlReader, AttributeValuesAreNormalisedAndOtherLineBreaksFollowTheSetting) {
    // In attribute values a literal tab, LF, CR or CR LF is one space; references keep their character.
    TXmlReaderSettings lf;
    lf.LineBreak = TXmlLineBreak::LF;
    TXmlReaderSettings raw;
    raw.LineBreak = TXmlLineBreak::DoNotProcess;
    EXPECT_EQ(PullTokens("<a x='1\n2'/>")[1], "Attribute x [1 2]");
    EXPECT_EQ(PullTokens("<a x='1\r\n2\r3\t4'/>", &lf)[1], "Attribute x [1 2 3 4]");
    EXPECT_EQ(PullTokens("<a x='1&#10;2&#9;3'/>", &lf)[1], "Attribute x [1\n2\t3]");
    // DoNotProcess switches the attribute rule off as well: the literal CR LF stays in the value.
    EXPECT_EQ(PullTokens("<a x='1\r\n2'/>", &raw)[1], "Attribute x [1\r\n2]");
    // Comments, CDATA sections and processing instructions get the configured break like text.
    const auto tokens = PullTokens("<a><!--c\r\nd--><![CDATA[e\rf\r\ng]]><?p h\ri?></a>", &lf);
    EXPECT_EQ(tokens[2], "Comment [c\nd]");
    EXPECT_EQ(tokens[3], "CDATA [e\nf\ng]");
    EXPECT_EQ(tokens[4], "ProcessingInstruction p [h\ni]");
    EXPECT_EQ(PullTokens("<a><![CDATA[e\nf]]></a>")[2], "CDATA [e\r\nf]");
    EXPECT_EQ(PullTokens("<a><![CDATA[e\r\nf]]></a>", &raw)[2], "CDATA [e\r\nf]");
}

TEST(XmlReader, CharacterReferences) {
    EXPECT_EQ(PullTokens("<a>&#65;&#x41;</a>")[2], "Text [AA]");
    EXPECT_EQ(PullTokens("<a>&#x1F600;</a>")[2], "Text [\xF0\x9F\x98\x80]");
    // Only a lower-case x starts a hexadecimal reference. A capital X is taken where a decimal
    // digit should stand and is refused there.
    EXPECT_NE(ErrorOf("<a>&#X41;</a>")
                  .find("Invalid syntax for decimal character reference \"&#\". Expected a decimal digit "
                        "(0-9), but found \"X\"."),
              std::string::npos);
    EXPECT_NE(ErrorOf("<a>&#1;</a>")
                  .find("Character reference \"&#1;\" is outside the allowed XML character range."),
              std::string::npos);
    EXPECT_NE(ErrorOf("<a>&#99999999999;</a>").find("outside the allowed XML character range"),
              std::string::npos);
    EXPECT_NE(ErrorOf("<a>&;</a>").find("entity name is missing"), std::string::npos);
    EXPECT_NE(ErrorOf("<a>&nope;</a>").find("The entity \"nope\" was referenced, but not declared."),
              std::string::npos);
}

TEST(XmlReader, WellFormednessErrors) {
    // An empty error stands for a document that must read through to EOF. Otherwise the last entry
    // must match in full, so a change of wording or position breaks the case.
    struct Case {
        std::string xml, error;
    };
    // Columns count from 1. In the third case two start tags fill columns 1 to 6, so the wrong end
    // tag is at 7. For the CDATA end in plain text the column is that of its last character, and
    // for the open comment it is the first one after the comment's opening. The first case passes
    // because x and X are different names.
    for (const auto& c : std::vector<Case>{
             {"<a x='1' X='2'/>", ""},
             {"<a x='1' x='2'/>", "ERROR Duplicate attribute \"x\" in element \"a\". (line 1, column 10)"},
             {"<a><b></a>", "ERROR Unexpected end tag \"a\". Expected \"b\". (line 1, column 7)"},
             {"<a/><b/>", "ERROR The document must contain exactly one root element. (line 1, column 5)"},
             {"x<a/>", "ERROR Text is not allowed outside the document element. (line 1, column 1)"},
             {"   ", "ERROR The document is empty. (line 1, column 1)"},
             {"<!--c-->", "ERROR The document does not contain a root element. (line 1, column 9)"},
             {"<a>",
              "ERROR Unexpected end of document. One or more elements were not closed. (line 1, column 4)"},
             {"<a>]]></a>", "ERROR Invalid \"]]>\" sequence found in character data. (line 1, column 6)"},
             {"<a>\x01</a>", "ERROR Invalid character \"0x0001\" in text content. (line 1, column 4)"},
             {"<a b=1/>",
              "ERROR Unexpected character \"1\" after \"=\" for attribute \"b\" in element \"a\". Expected "
              "opening quote (' or \"). (line 1, column 6)"},
             {"<a b='1'c='2'/>",
              "ERROR Unexpected character \"c\" in element \"a\". Expected attribute name, \">\" or "
              "\"/>\". (line 1, column 9)"},
             {"<a><!--x</a>", "ERROR A comment was not closed. Expected \"-->\". (line 1, column 8)"},
             {"<a/><?xml version='1.0'?>",
              "ERROR XML declaration is only allowed at the beginning of the document. (line 1, column 5)"},
             {"</a>", "ERROR Unexpected end tag \"a\". No matching start element exists. (line 1, column 1)"},
         }) {
        auto tokens = PullTokens(c.xml);
        if (c.error.empty())
            EXPECT_EQ(tokens.back(), "EOF") << c.xml;
        else
            EXPECT_EQ(tokens.back(), c.error) << c.xml;
    }
}

TEST(XmlReader, InputEndingInsideAConstructIsAnError) {
    // The second text names what was being read when the input stopped. After a finished attribute
    // and a space the reader is back in the start tag, so that input does not report an attribute.
    for (const auto& [xml, what] : std::vector<std::pair<std::string, std::string>>{
             {"<ro", "an element name"},
             {"<root a", "an attribute name"},
             {"<root a='1", "an attribute value"},
             {"<root a='1' ", "a start tag"},
             {"<root/", "a start tag"},
             {"<r></r", "an end tag"},
             {"<r><?pi", "a processing instruction target"},
             {"<r><?pi x", "a processing instruction"},
             {"<r><", "markup"},
             {"<?xml version='1.0'", "the XML declaration"},
         }) {
        // The full stop closes the match: without it, "a processing instruction" would also be
        // found in a message about "a processing instruction target".
        EXPECT_NE(ErrorOf(xml).find("Unexpected end of input while reading " + what + "."), std::string::npos)
            << xml << " -> " << ErrorOf(xml);
    }
    EXPECT_NE(ErrorOf("<r>&am").find("Unexpected end of input while parsing entity reference \"&am\""),
              std::string::npos);
}

TEST(XmlReader, ErrorsCarryTheirContext) {
    std::istringstream in("<root>\n  <item>x</itm>\n</root>");
    TXmlReader reader(std::make_shared<TXmlStreamSource>(in));
    try {
        while (reader.Read()) {
        }
        FAIL();
    } catch (const EXmlInvalidStructure& e) {
        EXPECT_EQ(e.ErrorCode(), TXmlErrorCode::MismatchedCloseElement);
        // The second line has two spaces, the start tag of item in columns 3 to 8 and x in 9, so
        // the wrong end tag starts at column 10.
        EXPECT_EQ(e.LineNumber(), 2);
        EXPECT_EQ(e.ColumnNumber(), 10);
        // The wrong end tag has not closed item, so the path still ends with it.
        EXPECT_EQ(e.NodePath(), "/root/item");
        EXPECT_NE(e.DetailedMessage().find("\r\nNodePath: /root/item\r\n"), std::string::npos);
    }
}

TEST(XmlReader, EntityExpansionIsCapped) {
    std::string lol = "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">";
    std::string prev = "a";
    // Each new entity holds ten references to the one before: a gives 10 characters, a1 gives 100,
    // and a9 would give 10^10 from a document of under a kilobyte.
    for (int i = 1; i <= 9; ++i) {
        std::string name = "a" + std::to_string(i);
        lol += "<!ENTITY " + name + " \"";
        for (int k = 0; k < 10; ++k)
            lol += "&" + prev + ";";
        lol += "\">";
        prev = name;
    }
    lol += "]><r>&" + prev + ";</r>";
    EXPECT_NE(ErrorOf(lol).find("Entity expansion limit exceeded"), std::string::npos) << ErrorOf(lol);

    // Many references to a modest entity: the total is capped too.
    TXmlReaderSettings small;
    // 200 references of 10 characters make 2000, twice the cap, although each one alone is far
    // below it.
    small.MaxEntityExpansion = 1000;
    std::string many = "<!DOCTYPE r [<!ENTITY e \"0123456789\">]><r>";
    for (int i = 0; i < 200; ++i)
        many += "&e;";
    many += "</r>";
    EXPECT_NE(ErrorOf(many, &small).find("Entity expansion limit exceeded while expanding \"e\"."),
              std::string::npos);
    // Parameter entities and external entities are ignored, and so stay undeclared.
    EXPECT_NE(ErrorOf("<!DOCTYPE r [<!ENTITY % p \"x\"><!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>")
                  .find("The entity \"x\" was referenced, but not declared."),
              std::string::npos);
}

TEST(XmlReader, NestingDepthIsLimited) {
    // The 300 tags are left unclosed, so the depth error has to come before the end of the input
    // is reached, or the message would be about unclosed elements.
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "<a>";
    EXPECT_NE(ErrorOf(deep).find("Elements are nested deeper than 256 levels."), std::string::npos);
    // Exactly 256 open elements are still accepted.
    std::string ok;
    for (int i = 0; i < 256; ++i)
        ok += "<a>";
    for (int i = 0; i < 256; ++i)
        ok += "</a>";
    EXPECT_EQ(PullTokens(ok).back(), "EOF");
}

TEST(XmlReader, DeclaredEncodingDecodesTheRestOfTheDocument) {
    // Entry 6 is the text: the declaration takes four tokens and the element's start two. The
    // single byte E9 comes out as the two UTF-8 bytes of the same character.
    EXPECT_EQ(PullTokens("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>")[6], "Text [\xC3\xA9]");
    // A byte-order mark wins over the declaration.
    EXPECT_EQ(PullTokens("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xC3\xA9</a>")[6],
              "Text [\xC3\xA9]");
    // The argument is UTF-8 text, and the encoding name must not turn its two bytes into two
    // characters. Three reads pass the start tag's two tokens and reach the text.
    auto r = TXmlReader::FromString("<a>\xC3\xA7</a>", "WINDOWS-1252");
    r->Read();
    r->Read();
    r->Read();
    EXPECT_EQ(r->Token().TokenValue, "\xC3\xA7");
}

TEST(XmlReader, PullModeOverASourceThatNeverEnds) {
    // A source that gives no bytes and does not say it has ended. Push reading would wait for more
    // here; a pull read has nothing to wait for, so it must fail and not spin.
    struct TStuck : IXmlByteSource {
        int ReadBytes(std::uint8_t*, int) override { return 0; }
        bool IsFinal() override { return false; }
    };
    TXmlReader reader(std::make_shared<TStuck>());
    try {
        reader.Read();
        FAIL();
    } catch (const EInvalidXmlInput& e) {
        EXPECT_STREQ(e.what(), "Unexpected NeedMoreInput in pull mode.");
    }
}

TEST(XmlReader, PushModeWaitsForTheRestOfAToken) {
    auto source = std::make_shared<TXmlPushSource>();
    TXmlReader reader(source);
    reader.PushBytes("<ro", false);
    // The name may still grow in the next chunk, so no token is handed out yet.
    EXPECT_FALSE(reader.NextTokenAvailable());
    reader.PushBytes("ot/>", true);
    ASSERT_TRUE(reader.NextTokenAvailable());
    EXPECT_EQ(TokenText(reader.Token()), "OpenElement root");
    ASSERT_TRUE(reader.NextTokenAvailable());
    EXPECT_EQ(TokenText(reader.Token()), "EmptyCloseElement root");

    TXmlReader text(std::make_shared<TXmlPushSource>());
    text.PushBytes("<a>x", false);
    ASSERT_TRUE(text.NextTokenAvailable());
    ASSERT_TRUE(text.NextTokenAvailable());
    EXPECT_EQ(text.Token().TokenType, TXmlTokenType::FinishOpenElement);
    // Both tokens of the start tag were ready, but x may go on in the next chunk, so the text is
    // held back until something ends it.
    EXPECT_FALSE(text.NextTokenAvailable());
    std::istringstream empty("");
    TXmlReader pull(std::make_shared<TXmlStreamSource>(empty));
    EXPECT_THROW(pull.PushBytes("x", true), EXmlPushNotSupported);
}

TEST(XmlReader, TheInternalSubsetsAttributeDefaultsAndTypesApply) {
    // Values of a type other than CDATA are trimmed and their inner runs of spaces become one, so
    // t ends as "a b", while q is CDATA and keeps its spaces. Defaults follow the same rules: k
    // has an enumerated type, so its default is trimmed to b, and the character reference in d's
    // default becomes an ampersand.
    const std::string xml =
        "<!DOCTYPE r [<!ATTLIST r d CDATA 'x&#38;y' i ID #IMPLIED t NMTOKENS #IMPLIED q CDATA #REQUIRED>"
        "<!ATTLIST e k (a|b) ' b '>]><r i=' id ' t=' a  b ' q=' c  '><e/><e k='a'></e></r>";
    // A defaulted attribute comes after the written ones. The first e has no k and gets b; the
    // second writes its own and keeps a.
    EXPECT_EQ(
        PullTokens(xml),
        (TTokens{
            "DocType [r [<!ATTLIST r d CDATA 'x&#38;y' i ID #IMPLIED t NMTOKENS #IMPLIED q CDATA #REQUIRED>"
            "<!ATTLIST e k (a|b) ' b '>]]",
            "OpenElement r", "Attribute i [id]", "Attribute t [a b]", "Attribute q [ c  ]",
            "Attribute d [x&y]", "FinishOpenElement r", "OpenElement e", "Attribute k [b]",
            "EmptyCloseElement e", "OpenElement e", "Attribute k [a]", "FinishOpenElement e",
            "CloseElement e", "CloseElement r", "EOF"}));
}

// Every cut position of every document gives the pull tokens (errors included).
TEST(XmlReader, PushSplitAtEveryBytePositionMatchesPull) {
    // The documents put awkward things where a cut can fall: CR LF pairs, multi-byte characters, a
    // byte-order mark, references, and a closing bracket inside a comment and a processing
    // instruction of the subset. Several are malformed, and their errors must not depend on the
    // chunks either.
    const std::vector<std::string> corpus = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a x='1' y=\"&amp;&#x41;\">t\r\n&lt;u<b/>  "
        "<!--c--><![CDATA[d]]]]><?p q?></a>",
        "<!DOCTYPE r [<!ENTITY e \"v&#65;\"><!-- ] --><?pi ]?>]><r a='&e;'>&e;\r</r>",
        "<r>caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80</r>  ",
        "<?xml version='1.0' encoding='ISO-8859-1'?><r>\xE9</r>",
        "<a><b>x</c></a>",
        "<a>&#xZ;</a>",
        "<a b='1'",
        "\xEF\xBB\xBF<a/>",
        "<!DOCTYPE r [<!ATTLIST r d CDATA 'x' t NMTOKENS #IMPLIED>]><r t=' a  b '><r d='y' /></r>",
    };
    for (const auto& xml : corpus) {
        auto pull = PullTokens(xml);
        // The cut runs from 0 to size() inclusive, so positions before the first byte and after
        // the last are tried too: n bytes give n + 1 runs.
        for (std::size_t cut = 0; cut <= xml.size(); ++cut)
            ASSERT_EQ(PushTokens(xml, {cut}), pull) << xml << " @" << cut;
        // With a cut at each inner position the document arrives one byte at a time; 8 bytes get
        // cuts 1 to 7.
        std::vector<std::size_t> every;
        for (std::size_t i = 1; i < xml.size(); ++i)
            every.push_back(i);
        ASSERT_EQ(PushTokens(xml, every), pull) << xml;
    }
}
