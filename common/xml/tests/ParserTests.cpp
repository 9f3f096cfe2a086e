// The event parser: event order, whitespace handling, listener order, handler trees with namespaces, the
// namespace manager, and push mode.
#include <gtest/gtest.h>
#include "XmlTestSupport.h"

using namespace Zof::Xml;
using namespace Zof::Xml::Testing;

namespace {

using TLog = std::vector<std::string>;

// Turns each event into one line of text, so that a test compares the whole sequence, order
// included. Listeners and the whitespace mode must be set before Parse, since the events are
// delivered while it runs.
TLog Events(const std::string& xml, TWhiteSpaceHandling handling = TWhiteSpaceHandling::Remove) {
    std::istringstream in(xml);
    TXmlParser parser(in);
    parser.WhiteSpaceHandling = handling;
    TLog out;
    auto& e = parser.Events();
    e.OnStartDocument.Subscribe([&](TOnStartDocumentArgs&) { out.push_back("start document"); });
    e.OnEndDocument.Subscribe([&](TOnEndDocumentArgs&) { out.push_back("end document"); });
    // The two fallbacks differ, "-" for a missing version and "null" for a missing encoding, so
    // the log shows which of them was absent.
    e.OnXMLDeclaration.Subscribe([&](TOnXmlDeclarationArgs& a) {
        out.push_back("declaration " + a.Version.value_or("-") + " " + a.Encoding.value_or("null"));
    });
    // The column is that of the opening "<", counted from 1: in "<a>x<b>" the b element is at 5.
    e.OnStartElement.Subscribe([&](TOnStartElementArgs& a) {
        out.push_back("start " + a.Name + (a.IsEmptyElement ? " empty" : "") + " @" +
                      std::to_string(a.ColumnNumber));
    });
    // A self-closed element also gets an end event, marked implicit, so starts and ends always
    // pair up in the log.
    e.OnEndElement.Subscribe(
        [&](TOnEndElementArgs& a) { out.push_back("end " + a.Name + (a.IsImplicit ? " implicit" : "")); });
    e.OnCharacters.Subscribe([&](TOnCharactersArgs& a) {
        out.push_back("chars " + a.Name + " [" + a.Value + "]" + (a.Whitespace ? " ws" : ""));
    });
    parser.Parse();
    return out;
}

} // namespace

TEST(XmlParser, EventOrder) {
    // Text after a child element is reported with an empty name, hence the two spaces before
    // "[z]", while text before it carries the name of its element.
    EXPECT_EQ(Events("<a>x<b>y</b>z</a>"),
              (TLog{"start document", "start a @1", "chars a [x]", "start b @5", "chars b [y]", "end b",
                    "chars  [z]", "end a", "end document"}));
    // The declaration takes 21 characters and the space one more, which puts the root at column
    // 23. That space gives no characters event.
    EXPECT_EQ(Events("<?xml version=\"1.0\"?> <a/>"),
              (TLog{"start document", "declaration 1.0 null", "start a empty @23", "end a implicit",
                    "end document"}));
}

TEST(XmlParser, WhitespaceHandling) {
    // Remove drops text made only of whitespace, but columns still count it: b starts at 5.
    EXPECT_EQ(Events("<a> <b/> </a>"), (TLog{"start document", "start a @1", "start b empty @5",
                                             "end b implicit", "end a", "end document"}));
    EXPECT_EQ(Events("<a> <b/></a>", TWhiteSpaceHandling::Preserve),
              (TLog{"start document", "start a @1", "chars a [ ] ws", "start b empty @5", "end b implicit",
                    "end a", "end document"}));
    // In AutoTag mode xml:space decides, and its value is matched without regard to case. The
    // space directly in a is dropped, as nothing asks to keep it. The setting on b covers b and is
    // inherited by c, and "default" on d switches it off again for the space inside d.
    EXPECT_EQ(Events("<a> <b xml:space='PRESERVE'> <c> <d xml:space='default'> </d></c></b></a>",
                     TWhiteSpaceHandling::AutoTag),
              (TLog{"start document", "start a @1", "start b @5", "chars b [ ] ws", "start c @30",
                    "chars c [ ] ws", "start d @34", "end d", "end c", "end b", "end a", "end document"}));
}

// Start listeners run in the order of subscription and end listeners in reverse, so they nest: B,
// which opened last, closes first, and A can rely on its state until B is done.
TEST(XmlParser, EndListenersRunInReverseOrder) {
    std::istringstream in("<a/>");
    TXmlParser parser(in);
    TLog log;
    parser.Events().OnStartElement.Subscribe([&](TOnStartElementArgs&) { log.push_back("A start"); });
    parser.Events().OnStartElement.Subscribe([&](TOnStartElementArgs&) { log.push_back("B start"); });
    parser.Events().OnEndElement.Subscribe([&](TOnEndElementArgs&) { log.push_back("A end"); });
    auto b = parser.Events().OnEndElement.Subscribe([&](TOnEndElementArgs&) { log.push_back("B end"); });
    parser.Parse();
    EXPECT_EQ(log, (TLog{"A start", "B start", "B end", "A end"}));
    // The value returned by Subscribe identifies the listener to remove; A's stays in place.
    parser.Events().OnEndElement.Unsubscribe(b);
    EXPECT_EQ(parser.Events().OnEndElement.Listeners().size(), 1u);
}

// Both documents put item in the same namespace, one by a default declaration and one by a prefix,
// and the same registration must match both. While item is open its handler receives the events
// and the parent gets none of them.
TEST(XmlParser, ChildHandlerFollowsItsNamespacedElement) {
    for (const std::string xml :
         {"<root><item xmlns='urn:u'>t<sub>s</sub></item><other>o</other></root>",
          "<root xmlns:p='urn:u'><p:item>t<p:sub>s</p:sub></p:item><other>o</other></root>"}) {
        std::istringstream in(xml);
        TXmlParser parser(in);
        TLog child, parent;
        // The unique_ptr hands ownership to the parent handler; the returned pointer is only for
        // adding listeners.
        auto* item = parser.Handler().AddChildHandler("urn:u", "item", std::make_unique<TXmlHandler>());
        item->Events().OnStartThisElement.Subscribe(
            [&](TOnStartElementArgs& a) { child.push_back("start " + a.Name); });
        item->Events().OnThisCharacters.Subscribe(
            [&](TOnCharactersArgs& a) { child.push_back("this " + a.Value); });
        // "This" events concern the handler's own element and "other" events what is nested in it,
        // so "t" directly in item and "s" in its sub element arrive separately.
        item->Events().OnOtherCharacters.Subscribe(
            [&](TOnCharactersArgs& a) { child.push_back("other " + a.Value); });
        item->Events().OnEndThisElement.Subscribe(
            [&](TOnEndElementArgs& a) { child.push_back("end " + a.Name); });
        parser.Handler().Events().OnStartOtherElement.Subscribe(
            [&](TOnStartElementArgs& a) { parent.push_back("start " + a.Name); });
        parser.Handler().Events().OnOtherCharacters.Subscribe(
            [&](TOnCharactersArgs& a) { parent.push_back("chars " + a.Value); });
        parser.Parse();
        // Matching ignores the prefix, but events report the name as written, so the expected
        // names depend on the document.
        std::string prefix = xml.find("p:item") != std::string::npos ? "p:" : "";
        EXPECT_EQ(child, (TLog{"start " + prefix + "item", "this t", "other s", "end " + prefix + "item"}))
            << xml;
        // The root counts as another element here because the listeners sit on the parser's top
        // handler, which stands above the root. Neither item nor its texts "t" and "s" show up.
        EXPECT_EQ(parent, (TLog{"start root", "start other", "chars o"})) << xml;
    }
}

// Each "#node" handler is a free slot that takes the first new element name it meets and keeps it.
// Here a binds to 0 and b to 1, the second a goes back to 0, and c finds no free slot and is
// reported as another element.
TEST(XmlParser, NodeCandidatesBindToTheFirstNamesMet) {
    std::istringstream in("<r><a/><b/><a/><c/></r>");
    TXmlParser parser(in);
    auto* root = parser.Handler().AddChildHandler("", "r", std::make_unique<TXmlHandler>());
    TLog log;
    for (int i = 0; i < 2; ++i) {
        // Unlike an ordinary name, "#node" can be registered more than once under the same parent.
        auto* h = root->AddChildHandler("", "#node", std::make_unique<TXmlHandler>());
        // The index is captured by value, since the loop variable is gone by the time Parse calls
        // the listener.
        h->Events().OnStartThisElement.Subscribe(
            [&log, i](TOnStartElementArgs& a) { log.push_back(std::to_string(i) + " " + a.Name); });
    }
    root->Events().OnStartOtherElement.Subscribe(
        [&](TOnStartElementArgs& a) { log.push_back("other " + a.Name); });
    parser.Parse();
    EXPECT_EQ(log, (TLog{"0 a", "1 b", "0 a", "other c"}));
}

TEST(XmlParser, ChildHandlerRegistryErrors) {
    TXmlHandler h;
    try {
        // A name is checked when it is registered, so a handler that could never match is refused
        // at once.
        h.AddChildHandler("", "1a", std::make_unique<TXmlHandler>());
        FAIL();
    } catch (const EXmlParserHandlerInputException& e) {
        EXPECT_STREQ(e.what(), "\"1a\" is not a valid element name.");
    }
    h.AddChildHandler("urn:x", "a", std::make_unique<TXmlHandler>());
    try {
        // Namespace and local name together form the key, and a second handler for the same pair
        // is an error, not a replacement.
        h.AddChildHandler("urn:x", "a", std::make_unique<TXmlHandler>());
        FAIL();
    } catch (const EXmlParserHandlerInputException& e) {
        EXPECT_STREQ(e.what(), "The element name \"urn:x:a\" is already registered.");
    }
    // Removal reports whether there was something to remove, so a second attempt returns false
    // without throwing.
    EXPECT_TRUE(h.RemoveChildHandler("urn:x", "a"));
    EXPECT_FALSE(h.RemoveChildHandler("urn:x", "a"));
}

TEST(XmlParser, NamespaceErrorsAndExpandedDuplicates) {
    auto error = [](const std::string& xml) -> std::string {
        std::istringstream in(xml);
        TXmlParser parser(in);
        try {
            parser.Parse();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    };
    // A declared prefix may not contain a colon, and xmlns itself cannot be declared as a prefix.
    EXPECT_EQ(error("<a xmlns:a:b='urn:x'/>"), "Invalid prefix: a:b");
    EXPECT_EQ(error("<a xmlns:xmlns='urn:x'/>"), "Invalid prefix: xmlns");
    // The attributes p:k and q:k look different but both expand to k in "urn:x", so the second is
    // a duplicate. The 40 characters compared end just after the element name, leaving the rest of
    // the message open.
    EXPECT_EQ(error("<a xmlns:p='urn:x' xmlns:q='urn:x' p:k='1' q:k='2'/>").substr(0, 40),
              "Duplicate attribute \"q:k\" in element \"a\"");
    // With two different namespaces the expanded names differ and the same document shape is
    // accepted.
    EXPECT_EQ(error("<a xmlns:p='urn:x' xmlns:q='urn:y' p:k='1' q:k='2'/>"), "");
}

TEST(XmlParser, PushModeAndResumeErrors) {
    TXmlParser parser;
    TLog log = ParserEvents(parser);
    // The false flag says more input will follow. Parse then returns true and pauses after
    // delivering what is complete, so the start of root is seen before its end tag has arrived.
    parser.PushBytes("<root>", false);
    EXPECT_TRUE(parser.Parse());
    EXPECT_EQ(parser.State(), TParserState::Paused);
    EXPECT_EQ(log.back(), "start root");
    // The true flag marks the last bytes, which lets the parser finish the document and go back to
    // Idle.
    parser.PushBytes("</root>", true);
    EXPECT_TRUE(parser.Parse());
    EXPECT_EQ(parser.State(), TParserState::Idle);
    EXPECT_EQ(log, (TLog{"start document", "start root", "end root", "end document"}));

    std::istringstream in("<a/>");
    TXmlParser pull(in);
    try {
        // A parser built over a stream reads its input itself and refuses pushed bytes.
        pull.PushBytes("x", true);
        FAIL();
    } catch (const EXmlPushNotSupported& e) {
        EXPECT_STREQ(e.what(), "This TXmlParser was not created with a push-capable byte source.");
    }
    std::istringstream bad("<a><b></a>");
    TXmlParser broken(bad);
    // The end tag of a arrives while b is still open. After such a failure the parser is not
    // paused, so a second Parse is refused and a new parser is needed.
    EXPECT_THROW(broken.Parse(), EXmlInvalidStructure);
    try {
        broken.Parse();
        FAIL();
    } catch (const EXmlParserException& e) {
        EXPECT_STREQ(e.what(), "Cannot resume - parsing wasn't paused.");
    }
}

TEST(XmlParser, PushEventsEqualPullEventsAtEveryCut) {
    const std::string xml =
        "<?xml version='1.0'?><r xmlns:p='urn:p'><p:a k='v'>x&amp;y</p:a><!--c--><?t d?><b/>tail</r>";
    std::istringstream in(xml);
    TXmlParser pull(in);
    TLog expected = ParserEvents(pull);
    pull.Parse();
    // The range includes both ends: at 0 the first push is empty, and at the full size the last
    // one is empty and only marks the end. In between, the cut falls inside tags, the declaration,
    // the comment and "&amp;", where the first part cannot be interpreted until the second has
    // come.
    for (std::size_t cut = 0; cut <= xml.size(); ++cut) {
        TXmlParser push;
        TLog log = ParserEvents(push);
        push.PushBytes(xml.substr(0, cut), false);
        push.Parse();
        push.PushBytes(xml.substr(cut), true);
        push.Parse();
        // Stops at the first cut that differs and prints its position.
        ASSERT_EQ(log, expected) << cut;
    }
}

TEST(XmlNamespaceManager, Scopes) {
    TXmlNamespaceManager m;
    // The xml prefix is bound from the start. An undeclared default namespace gives no value,
    // which is not the same as an empty string, and the outermost scope cannot be popped.
    EXPECT_EQ(m.LookupNamespace("xml"), std::string(XmlNamespaceUri));
    EXPECT_FALSE(m.LookupNamespace("").has_value());
    EXPECT_TRUE(m.HasNamespace("xml"));
    EXPECT_FALSE(m.PopScope());
    try {
        m.AddNamespace("XMLNS", "urn:x");
        FAIL();
    } catch (const EXmlNamespaceArgumentError& e) {
        EXPECT_STREQ(e.what(), "Invalid prefix: XMLNS");
    }
    // Prefix and address are compared without regard to case, so this repeats the built-in binding
    // and is accepted. The count of 1 shows that no second entry was made.
    m.AddNamespace("Xml", "HTTP://WWW.W3.ORG/XML/1998/NAMESPACE");
    EXPECT_EQ(m.GetNamespacesInScope(TXmlNamespaceScope::Local)->Count(), 1u);
    try {
        m.AddNamespace("xml", "urn:other");
        FAIL();
    } catch (const EXmlNamespaceArgumentError& e) {
        EXPECT_EQ(std::string(e.what()), "The xml prefix must be bound to " + std::string(XmlNamespaceUri));
    }
    m.PushScope();
    m.AddNamespace("p", "urn:a");
    m.PushScope();
    // A new scope starts with no bindings of its own, although outer ones remain visible to
    // lookups.
    EXPECT_EQ(m.GetNamespacesInScope(TXmlNamespaceScope::Local)->Count(), 0u);
    m.AddNamespace("p", "urn:b");
    EXPECT_EQ(m.LookupNamespace("p"), "urn:b");
    // The reverse lookup still finds "p" for "urn:a", even though the inner scope has bound p to
    // "urn:b" by now.
    EXPECT_EQ(m.LookupPrefix("urn:a"), "p");
    // A read-only dictionary of its own, which outlives the scopes it was taken from.
    auto all = m.GetNamespacesInScope(TXmlNamespaceScope::All);
    // The two entries are xml and p: a prefix bound in several scopes is listed once, with its
    // innermost value.
    EXPECT_EQ(all->Count(), 2u);
    EXPECT_EQ(all->GetItem("p"), "urn:b");
    EXPECT_EQ(all->GetItem("xml"), std::string(XmlNamespaceUri));
    // ExcludeLocal passes over the innermost scope, so p shows the outer binding.
    EXPECT_EQ(m.GetNamespacesInScope(TXmlNamespaceScope::ExcludeLocal)->GetItem("p"), "urn:a");
    // Popping drops the inner binding: p means "urn:a" again and "urn:b" has no prefix any more.
    EXPECT_TRUE(m.PopScope());
    EXPECT_EQ(m.LookupNamespace("p"), "urn:a");
    EXPECT_FALSE(m.LookupPrefix("urn:b").has_value());
    EXPECT_EQ(all->GetItem("p"), "urn:b");
    m.AddNamespace("q", "urn:1");
    // Within one scope a second binding replaces the first, so unlike the shadowed one above,
    // "urn:1" can no longer be found by reverse lookup.
    m.AddNamespace("q", "urn:2");
    EXPECT_EQ(m.LookupNamespace("q"), "urn:2");
    EXPECT_FALSE(m.LookupPrefix("urn:1").has_value());
    // Removing the current binding leaves q undeclared; the replaced "urn:1" does not come back.
    m.RemoveNamespace("q", "urn:2");
    EXPECT_FALSE(m.HasNamespace("q"));
}
