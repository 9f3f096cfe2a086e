// The writer: call order, names and contents, escaping, nesting, settings and the output encoding.
#include <gtest/gtest.h>
#include <sstream>
#include "XmlTestSupport.h"
#include "Zof2.Xml.Writer.h"

using namespace Zof::Xml;
using W = TXmlWriter;

namespace {

// Drives the writer through short call chains and compares the exact bytes that reach the stream.
// Written gives each chain a new writer and returns its output; tests that expect a refusal mostly
// build the writer themselves, so they can go on after a throw. Strict mode is on by default, and
// a test that needs looser call order switches it off in the settings before it writes.
template <class F> std::string Written(F&& build) {
    std::ostringstream out;
    {
        // The inner block destroys the writer before the stream is read, so anything it does on
        // destruction is already in the text. An exception from build passes through to the test.
        TXmlWriter w(out);
        build(w);
    }
    return out.str();
}

} // namespace

TEST(XmlWriter, AFreshWriterRefusesContentOutsideAnyScope) {
    std::ostringstream out;
    TXmlWriter w(out);
    EXPECT_THROW(w.WriteWhitespace(" "), W::ECannotWrite);
    EXPECT_THROW(w.WriteRaw("x"), W::ECannotWrite);
    // The message is checked as well, since it lists the tokens the current scope accepts.
    try {
        w.WriteAttribute("a", "1");
        FAIL();
    } catch (const W::ECannotWriteToken& e) {
        EXPECT_STREQ(e.what(),
                     "Cannot write Attribute in EmptyDocument scope. Expected: XmlDeclaration,StartElement");
    }
}

TEST(XmlWriter, DeclarationsElementsAndEnds) {
    EXPECT_EQ(Written([](W& w) {
                  w.WriteXmlDeclaration(false, "1.0", "").WriteStartElement("r").WriteEndElement();
              }),
              "<?xml version=\"1.0\"?><r/>");
    // An element without content is shortened to <r/> by WriteEndElement; WriteFullEndElement
    // keeps the separate end tag.
    EXPECT_EQ(Written([](W& w) { w.WriteStartElement("r").WriteFullEndElement(); }), "<r></r>");
    EXPECT_EQ(Written([](W& w) {
                  w.WriteXmlDeclaration(true, "1.0", "yes").WriteProcessingInstruction("pi", "x");
              }),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><?pi x?>");
    EXPECT_EQ(Written([](W& w) {
                  w.WriteStartElement("a").WriteAttribute("k", "v").WriteElementString("b", "t").WriteComment(
                      "c");
                  w.WriteCDATA("d").WriteEndElement().WriteEndDocument().Close();
              }),
              "<a k=\"v\"><b>t</b><!--c--><![CDATA[d]]></a>");
}

TEST(XmlWriter, StrictModeGuardsTheCallOrder) {
    std::ostringstream out;
    TXmlWriter strict(out);
    // Once an element holds text, strict mode refuses a child element. The same calls succeed
    // below with StrictXml off.
    strict.WriteStartElement("a").WriteText("t");
    EXPECT_THROW(strict.WriteStartElement("b"), W::EInvalidStateTranstion);
    EXPECT_EQ(Written([](W& w) {
                  w.Settings().StrictXml = false;
                  w.WriteStartElement("a")
                      .WriteText("t")
                      .WriteStartElement("b")
                      .WriteEndElement()
                      .WriteEndElement();
              }),
              "<a>t<b/></a>");
}

TEST(XmlWriter, RefusesBadNamesValuesAndNesting) {
    std::ostringstream out;
    TXmlWriter w(out);
    EXPECT_THROW(w.WriteStartElement("1a"), W::EInvalidTokenName);
    TXmlWriter w2(out);
    w2.WriteStartElement("a");
    // XML forbids "--" inside a comment, and a final "-" would run into the closing "-->".
    EXPECT_THROW(w2.WriteComment("x--y"), W::EInvalidTokenValue);
    EXPECT_THROW(w2.WriteComment("x-"), W::EInvalidTokenValue);
    // The name given to the end call must match the open element, which is "a".
    EXPECT_THROW(w2.WriteEndElement("b", false), W::EInvalidNesting);
    try {
        // The character U+0001 is not allowed in XML 1.0, not even as a character reference.
        w2.WriteText(std::string("a\x01", 2));
        FAIL();
    } catch (const W::EInvalidTokenValue& e) {
        EXPECT_EQ(e.Token, W::TXmlToken::Text);
    }
    TXmlWriter deep(out);
    // 256 open elements are accepted; the next one is refused.
    for (int i = 0; i < 256; ++i)
        deep.WriteStartElement("e");
    EXPECT_THROW(deep.WriteStartElement("e"), W::ETooManyDepthLevels);
    TXmlWriter closing(out);
    closing.WriteStartElement("a").WriteEndElement();
    // The root is already closed, so there is nothing left to end. Close then throws the same
    // error.
    EXPECT_THROW(closing.WriteEndElement(), W::EInvalidNesting);
    EXPECT_THROW(closing.Close(), W::EInvalidNesting);
}

TEST(XmlWriter, SettingsAreFrozenOnceWritingStarted) {
    std::ostringstream out;
    TXmlWriter w(out);
    w.WriteStartElement("a");
    // The encoding is fixed once output has begun, because the bytes already written cannot be
    // converted; indentation affects just what follows and may still change.
    EXPECT_THROW(w.Settings().SetEncoding(EncodingByCodePage(28591)), W::ECannotChangeSettings);
    EXPECT_NO_THROW(w.Settings().Indent = true);
}

TEST(XmlWriter, Escaping) {
    // A line feed becomes CR LF, as character references in an attribute, where a parser would
    // otherwise turn it into a space, and literally in text. The expected string has no end tag:
    // the writer does not close open elements on its own.
    EXPECT_EQ(Written([](W& w) {
                  w.WriteStartElement("a").WriteAttribute("k", "\"'<&>\n").WriteText("\t\"'<&>\r\n");
              }),
              "<a k=\"&quot;'&lt;&amp;&gt;&#xD;&#xA;\">&#x9;\"'&lt;&amp;&gt;\r\n");
    EXPECT_EQ(Written([](W& w) {
                  // Only the quotation mark that delimits the value needs escaping, so the double
                  // quote now stays as it is.
                  w.Settings().AttributeQuotationMark = TAttributeQuotationMark::SingleQuotes;
                  w.WriteStartElement("a").WriteAttribute("k", "\"'");
              }),
              "<a k='\"&apos;'");
}

TEST(XmlWriter, IndentsWhenAsked) {
    EXPECT_EQ(Written([](W& w) {
                  w.Settings().Indent = true;
                  w.WriteStartElement("a").WriteStartElement("b").WriteEndElement().WriteEndElement(true);
              }),
              "<a>\r\n  <b/>\r\n</a>");
}

TEST(XmlWriter, WritesTheEncodingItsDeclarationNames) {
    // The declared name switches the output encoding: é becomes the single byte E9, while the euro
    // sign has no place in ISO-8859-1 and is written as &#x20AC;.
    std::string latin = Written([](W& w) {
        w.WriteXmlDeclaration("ISO-8859-1", "1.0", "");
        w.WriteStartElement("a")
            .WriteAttribute("k", "\xE2\x82\xAC")
            .WriteText("caf\xC3\xA9 \xE2\x82\xAC")
            .WriteEndElement();
    });
    EXPECT_EQ(latin, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a k=\"&#x20AC;\">caf\xE9 &#x20AC;</a>");
    // The reader gets the same text back.
    auto tokens = Zof::Xml::Testing::PullTokens(latin);
    EXPECT_EQ(tokens[7], "Text [caf\xC3\xA9 \xE2\x82\xAC]");
    EXPECT_THROW(Written([](W& w) { w.WriteXmlDeclaration("EBCDIC-XYZ", "1.0", ""); }),
                 W::EUnsupportedEncoding);
    std::ostringstream out;
    TXmlWriter late(out);
    // With strict mode off the call order is not what stops the declaration; the encoding is
    // refused because the comment has already been written.
    late.Settings().StrictXml = false;
    late.WriteComment("c");
    EXPECT_THROW(late.WriteXmlDeclaration("ISO-8859-1", "1.0", ""), W::EUnsupportedEncoding);
    std::string utf16 = Written([](W& w) {
        w.Settings().SetEncoding(EncodingByCodePage(1200));
        w.WriteXmlDeclaration(true, "1.0", "").WriteStartElement("a").WriteEndElement();
    });
    // The output starts with the byte order mark FF FE and then "<" as two bytes, low byte first.
    // The explicit length 4 keeps the zero byte in the expected string.
    EXPECT_EQ(utf16.substr(0, 4), std::string("\xFF\xFE<\0", 4));
    EXPECT_EQ(Zof::Xml::Testing::PullTokens(utf16).back(), "EOF");
}
