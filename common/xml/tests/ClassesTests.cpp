// The document model: names, ownership, tree edits and their refusals, the ID registry, cloning, import,
// loading and writing.
#include <gtest/gtest.h>
#include "Zof2.Xml.Classes.h"
#include "Zof2.Xml.Reader.h"

using namespace Zof::Xml;
using namespace Zof::Xml::Classes;

// Exercises the document model through its public calls. Nodes are made by a TXDocument, which
// keeps them in its Nodes list whether or not they hang in the tree, so the tests use raw pointers
// and free nothing. They attach, detach and look up nodes, then check the exceptions, the ID
// lookup, the written XML and the node count, which shows whether a refused load left anything
// behind.
TEST(XmlDocument, NamesOfNodes) {
    TXDocument doc;
    auto* e = doc.CreateElement("a:b");
    EXPECT_EQ(e->Prefix(), "a");
    EXPECT_EQ(e->LocalName(), "b");
    EXPECT_EQ(e->Name(), "a:b");
    for (const char* bad : {"a:b:c", ""}) {
        try {
            doc.CreateElement(bad);
            // FAIL returns from the test instead of throwing, so the catch below does not swallow
            // it.
            FAIL();
        } catch (const EXmlElementException& ex) {
            EXPECT_EQ(std::string(ex.what()), std::string("Invalid node name: ") + bad);
        }
    }
    // One colon is allowed, but the part after it must not be empty.
    EXPECT_THROW(doc.CreateElement("a:"), EXmlElementException);
    EXPECT_EQ(doc.CreateTextNode("x")->Name(), "#text");
    EXPECT_EQ(doc.Name(), "#document");
}

TEST(XmlDocument, TreeEditsAndTheirRefusals) {
    TXDocument doc;
    auto* root = static_cast<TXElement*>(doc.AppendChild(doc.CreateElement("r")));
    // The limit applies to elements alone: a comment and a declaration can still join the root at
    // document level.
    EXPECT_THROW(doc.AppendChild(doc.CreateElement("s")), EDocumentMustHaveOnlyOneRootNode);
    EXPECT_NO_THROW(doc.AppendChild(doc.CreateComment("c")));
    EXPECT_NO_THROW(doc.InsertNode(0, doc.CreateXmlDeclaration("1.0", "", "")));

    TXDocument other;
    auto* foreign = other.CreateElement("f");
    EXPECT_THROW(root->AppendChild(foreign), ENodeCreatedFromDifferentDocument);
    // The foreign node itself stays with its own document; what is attached is the node that
    // ImportNode returns for this one.
    EXPECT_NO_THROW(root->AppendChild(doc.ImportNode(foreign, true)));

    try {
        doc.CreateComment("c")->AppendChild(doc.CreateTextNode("t"));
        FAIL();
    } catch (const ENodeCreatedFromDifferentDocument& e) {
        // The same exception type also reports a node from another document, so the message is
        // what tells the two causes apart.
        EXPECT_STREQ(e.what(),
                     "This node is of a type that does not allow child nodes of the type of the new node");
    }
    EXPECT_THROW(root->RemoveChild(doc.CreateTextNode("t")), ENodeNotFound);
    auto* child = root->AddElement("c");
    auto* grandchild = child->AddElement("g");
    // A detached node stays alive in the document and keeps its children, which is why child can
    // be refused under its own grandchild, a cycle, and then be attached to root again.
    root->RemoveChild(child);
    EXPECT_THROW(grandchild->AppendChild(child), ENodeAlreadyInUse); // its own descendant
    EXPECT_THROW(root->AppendChild(grandchild), ENodeAlreadyInUse);  // still has a parent
    root->AppendChild(child);
    EXPECT_EQ(child->ParentNode(), root);

    // Removing the root frees its place, so another element may become the document element.
    doc.RemoveChild(root);
    EXPECT_EQ(doc.DocumentElement(), nullptr);
    auto* second = doc.AppendChild(doc.CreateElement("second"));
    EXPECT_EQ(doc.DocumentElement(), second);

    auto* old = second->AppendChild(doc.CreateTextNode("old"));
    // The new child here is the document itself, an ancestor of second, so inserting it is
    // refused.
    EXPECT_THROW(second->ReplaceChild(doc.CreateComment("x")->OwnerDocument(), old), ENodeAlreadyInUse);
    EXPECT_EQ(second->FirstChild(), old); // restored after the refused insertion
}

TEST(XmlDocument, AttributesAndIds) {
    TXDocument doc;
    auto* root = static_cast<TXElement*>(doc.AppendChild(doc.CreateElement("r")));
    auto* a = root->AddElement("a");
    a->SetAttribute("Id", "x1");
    EXPECT_EQ(doc.GetElementById("x1"), a);
    root->RemoveChild(a);
    // The lookup covers elements in the tree: detaching a hides x1, and attaching it again brings
    // it back, as the last lookup of x1 below shows.
    EXPECT_EQ(doc.GetElementById("x1"), nullptr);
    root->AppendChild(a);
    auto* b = root->AddElement("b");
    // A prefixed Id counts as an ID too, so x1 now has two owners. Setting the duplicate is
    // accepted; the lookup is what throws. Once b changes to x2, both values resolve again.
    b->SetAttribute("ds:Id", "x1");
    EXPECT_THROW(doc.GetElementById("x1"), Classes::EXmlException);
    b->GetAttributeNode("ds:Id")->SetValue(std::string("x2"));
    EXPECT_EQ(doc.GetElementById("x2"), b);
    EXPECT_EQ(doc.GetElementById("x1"), a);

    a->SetAttribute("k", "1");
    a->SetAttribute("k", "2");
    // The two are Id and k: setting k a second time replaced its value and added no attribute.
    EXPECT_EQ(a->Attributes()->Count(), 2);
    EXPECT_EQ(a->GetAttributeNode("k")->Value(), "2");
    EXPECT_TRUE(a->HasAttribute("k"));
    EXPECT_FALSE(a->HasAttribute("K"));
    auto* stray = doc.CreateAttribute("z");
    root->SetAttributeNode(stray);
    // An attribute node belongs to one element at a time, and root already holds this one.
    EXPECT_THROW(a->SetAttributeNode(stray), ENodeAlreadyInUse);
}

TEST(XmlDocument, ValuesInnerTextAndClones) {
    TXDocument doc;
    auto* root = static_cast<TXElement*>(doc.AppendChild(doc.CreateElement("r")));
    root->AddText("x");
    root->AddComment("c");
    root->AddText("y");
    // The comment's text counts as well, so the result is "xcy" and not "xy".
    EXPECT_EQ(root->InnerText(), "xcy");
    // The empty encoding is left out of the value, not written as an empty one.
    EXPECT_EQ(doc.CreateXmlDeclaration("1.0", "", "yes")->Value(), "version='1.0' standalone='yes'");
    EXPECT_THROW(root->SetValue(std::string("v")), ENodeShouldNotHaveValue);
    // The copy includes the children and belongs to the same document, but has no parent until it
    // is attached.
    auto* copy = static_cast<TXElement*>(root->Clone());
    EXPECT_EQ(copy->ParentNode(), nullptr);
    EXPECT_EQ(copy->InnerText(), "xcy");
    EXPECT_EQ(copy->OwnerDocument(), &doc);
}

TEST(XmlDocument, LoadAndWrite) {
    TXDocument doc;
    doc.LoadXml("<?xml version=\"1.0\"?><r xmlns:p=\"urn:p\" k=\"a&amp;b\"><p:c "
                "Id=\"i\">t<![CDATA[<>]]></p:c><!--n--><e/></r>");
    ASSERT_NE(doc.DocumentElement(), nullptr);
    EXPECT_TRUE(doc.FirstChild()->IsXmlDeclaration());
    EXPECT_EQ(doc.GetElementById("i")->Name(), "p:c");
    // The CDATA section comes back as escaped text, "t&lt;&gt;", so a round trip keeps the content
    // but not the notation.
    EXPECT_EQ(doc.OuterXml(), "<?xml version=\"1.0\"?><r xmlns:p=\"urn:p\" k=\"a&amp;b\"><p:c "
                              "Id=\"i\">t&lt;&gt;</p:c><!--n--><e/></r>");
    // LoadXml adds to what the document holds, so a second root is refused and does not replace
    // the first.
    EXPECT_THROW(doc.LoadXml("<again/>"), EDocumentMustHaveOnlyOneRootNode);
    EXPECT_THROW(TXDocument().LoadXml("<a><b></a>"), EXmlInvalidStructure);
    auto* parsed = doc.ParseElement("<x a='1'><y/></x>");
    EXPECT_EQ(parsed->OwnerDocument(), &doc);
    EXPECT_EQ(parsed->ParentNode(), nullptr);
    doc.DocumentElement()->AppendChild(parsed);
    EXPECT_NE(doc.OuterXml().find("<x a=\"1\"><y/></x>"), std::string::npos);
}

// A load is built in the document itself; one that fails, in the parse or on a second root, frees what it
// made.
TEST(XmlDocument, AFailedLoadLeavesTheDocumentAsItWas) {
    TXDocument doc;
    doc.LoadXml("<r Id='k'><s/></r>");
    const std::string before = doc.OuterXml();
    // Counts detached nodes too, so an equal count after a failed load shows that its nodes were
    // freed and not just unhooked.
    const int held = doc.Nodes()->Count();
    struct TCase {
        const char* Text;
        bool StructureError;
    };
    // Two texts are malformed. The other two parse but cannot be loaded here: one has two roots,
    // and the last is valid alone but meets the root that doc already has.
    for (const TCase& c : {TCase{"<a><b Id='j'></a>", true}, TCase{"<a Id='j'/><b/>", false},
                           TCase{"<a Id='j'><b>", true}, TCase{"<!--c--><a Id='j'/>", false}}) {
        SCOPED_TRACE(c.Text);
        EXPECT_ANY_THROW(doc.LoadXml(c.Text));
        EXPECT_EQ(doc.Nodes()->Count(), held);
        EXPECT_EQ(doc.OuterXml(), before);
        EXPECT_EQ(doc.GetElementById("j"), nullptr);
        // The ID of the existing root must still resolve, just as "j" from the refused text must
        // not.
        EXPECT_EQ(doc.GetElementById("k"), doc.DocumentElement());
        TXDocument fresh;
        // Checks in an empty document why each text failed. For the well-formed ones the second
        // root is cut off: "<a Id='j'/><b/>" becomes "<a Id='j'/>", while the text without "<b/>"
        // gives npos and is used whole.
        if (c.StructureError)
            EXPECT_THROW(fresh.LoadXml(c.Text), EXmlInvalidStructure);
        else
            EXPECT_NO_THROW(fresh.LoadXml(std::string(c.Text).substr(0, std::string(c.Text).find("<b/>"))));
        EXPECT_EQ(fresh.Nodes()->Count() == 0, c.StructureError);
    }
    EXPECT_THROW(doc.LoadXml("<again/>"), EDocumentMustHaveOnlyOneRootNode);
    EXPECT_EQ(doc.Nodes()->Count(), held);

    // A parsed element keeps its subtree and attributes only: the declaration and comments around it go.
    for (const char* text : {"<x a='1'><y/></x>", "<?xml version='1.0'?><!--c--><x a='1'><y/></x><!--d-->"}) {
        SCOPED_TRACE(text);
        const int count = doc.Nodes()->Count();
        auto* x = doc.ParseElement(text);
        // Three nodes remain: x, its attribute a and the child y.
        EXPECT_EQ(doc.Nodes()->Count(), count + 3);
        EXPECT_TRUE(doc.Nodes()->Contains(x));
        EXPECT_EQ(x->OuterXml(), "<x a=\"1\"><y/></x>");
    }
    const int count = doc.Nodes()->Count();
    // With no element to return the call throws, and the declaration and comment it had read are
    // freed again.
    EXPECT_ANY_THROW(doc.ParseElement("<?xml version='1.0'?><!--only a comment-->"));
    EXPECT_EQ(doc.Nodes()->Count(), count);
}

TEST(XmlDocument, AttributeNamesAreMatchedWholeWithTheirPrefix) {
    TXDocument doc;
    auto* e = static_cast<TXElement*>(doc.AppendChild(doc.CreateElement("e")));
    e->SetAttribute("ds:Id", "1");
    e->SetAttribute("Id", "2");
    e->SetAttribute("d:Id", "3");
    EXPECT_EQ(e->Attributes()->Count(), 3);
    struct TCase {
        const char* Name;
        const char* Value;
    };
    // The names with a null value are near misses for "ds:Id": its tail, its start, the name
    // without the colon and the name without the prefix. A match on part of a name would find one
    // of them.
    for (const TCase& c : {TCase{"ds:Id", "1"}, TCase{"Id", "2"}, TCase{"d:Id", "3"}, TCase{"s:Id", nullptr},
                           TCase{"ds:I", nullptr}, TCase{"dsId", nullptr}, TCase{":Id", nullptr}}) {
        SCOPED_TRACE(c.Name);
        auto* a = e->GetAttributeNode(c.Name);
        if (!c.Value) {
            EXPECT_EQ(a, nullptr);
            continue;
        }
        // Ends the test before the next line would follow a null pointer.
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->Value(), c.Value);
    }
    // Identity attributes are named Id in any case.
    for (const char* name : {"ID", "iD", "id"}) {
        auto* child = e->AddElement(std::string("c") + name);
        child->SetAttribute(name, std::string("v") + name);
        EXPECT_EQ(doc.GetElementById(std::string("v") + name), child);
    }
    auto* other = e->AddElement("o");
    // "Ide" merely begins with Id, so its value must not be registered as an ID.
    other->SetAttribute("Ide", "w");
    EXPECT_EQ(doc.GetElementById("w"), nullptr);
}

TEST(XmlDocument, LoadedTextStaysUtf8WhateverItsDeclarationSays) {
    TXDocument doc;
    // The two bytes C3 A9 are one character in UTF-8 but two in ISO-8859-1. Following the
    // declaration would change the text, so the name is kept in the declaration node and not used
    // for decoding.
    doc.LoadXml("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>caf\xC3\xA9</r>");
    EXPECT_EQ(doc.DocumentElement()->InnerText(), "caf\xC3\xA9");
    EXPECT_EQ(doc.FirstChild()->AsXmlDeclaration()->Encoding(), "ISO-8859-1");
}

TEST(XmlDocument, StandaloneElementOwnsItsDocument) {
    auto element = NewStandaloneElement("root");
    // The child element and its text belong to the hidden document, so the caller holds and
    // releases the root element alone.
    element->AddElement("a")->AddText("t");
    element->SetAttribute("k", "v");
    EXPECT_EQ(element->OwnerDocument()->DocumentElement(), element.get());
    EXPECT_TRUE(element->OwnerDocument()->Nodes()->Contains(element.get()));
    EXPECT_EQ(element->OuterXml(), "<root k=\"v\"><a>t</a></root>");
    element.reset(); // frees the document and every node made in it (checked under LeakSanitizer)
}
