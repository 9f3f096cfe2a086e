// The document model: names, ownership, tree edits and their refusals, the ID registry, cloning, import,
// loading and writing.
#include <gtest/gtest.h>
#include "Zof2.Xml.Classes.h"
#include "Zof2.Xml.Reader.h"

using namespace Zof::Xml;
using namespace Zof::Xml::Classes;

TEST(XmlDocument, NamesOfNodes) {
    TXDocument doc;
    auto* e = doc.CreateElement("a:b");
    EXPECT_EQ(e->Prefix(), "a");
    EXPECT_EQ(e->LocalName(), "b");
    EXPECT_EQ(e->Name(), "a:b");
    for (const char* bad : {"a:b:c", ""}) {
        try {
            doc.CreateElement(bad);
            FAIL();
        } catch (const EXmlElementException& ex) {
            EXPECT_EQ(std::string(ex.what()), std::string("Invalid node name: ") + bad);
        }
    }
    EXPECT_THROW(doc.CreateElement("a:"), EXmlElementException);
    EXPECT_EQ(doc.CreateTextNode("x")->Name(), "#text");
    EXPECT_EQ(doc.Name(), "#document");
}

TEST(XmlDocument, TreeEditsAndTheirRefusals) {
    TXDocument doc;
    auto* root = static_cast<TXElement*>(doc.AppendChild(doc.CreateElement("r")));
    EXPECT_THROW(doc.AppendChild(doc.CreateElement("s")), EDocumentMustHaveOnlyOneRootNode);
    EXPECT_NO_THROW(doc.AppendChild(doc.CreateComment("c")));
    EXPECT_NO_THROW(doc.InsertNode(0, doc.CreateXmlDeclaration("1.0", "", "")));

    TXDocument other;
    auto* foreign = other.CreateElement("f");
    EXPECT_THROW(root->AppendChild(foreign), ENodeCreatedFromDifferentDocument);
    EXPECT_NO_THROW(root->AppendChild(doc.ImportNode(foreign, true)));

    try {
        doc.CreateComment("c")->AppendChild(doc.CreateTextNode("t"));
        FAIL();
    } catch (const ENodeCreatedFromDifferentDocument& e) {
        EXPECT_STREQ(e.what(), "This node is of a type that does not allow child nodes of the type of the new node");
    }
    EXPECT_THROW(root->RemoveChild(doc.CreateTextNode("t")), ENodeNotFound);
    auto* child = root->AddElement("c");
    auto* grandchild = child->AddElement("g");
    root->RemoveChild(child);
    EXPECT_THROW(grandchild->AppendChild(child), ENodeAlreadyInUse);   // its own descendant
    EXPECT_THROW(root->AppendChild(grandchild), ENodeAlreadyInUse);    // still has a parent
    root->AppendChild(child);
    EXPECT_EQ(child->ParentNode(), root);

    doc.RemoveChild(root);
    EXPECT_EQ(doc.DocumentElement(), nullptr);
    auto* second = doc.AppendChild(doc.CreateElement("second"));
    EXPECT_EQ(doc.DocumentElement(), second);

    auto* old = second->AppendChild(doc.CreateTextNode("old"));
    EXPECT_THROW(second->ReplaceChild(doc.CreateComment("x")->OwnerDocument(), old), ENodeAlreadyInUse);
    EXPECT_EQ(second->FirstChild(), old);   // restored after the refused insertion
}

TEST(XmlDocument, AttributesAndIds) {
    TXDocument doc;
    auto* root = static_cast<TXElement*>(doc.AppendChild(doc.CreateElement("r")));
    auto* a = root->AddElement("a");
    a->SetAttribute("Id", "x1");
    EXPECT_EQ(doc.GetElementById("x1"), a);
    root->RemoveChild(a);
    EXPECT_EQ(doc.GetElementById("x1"), nullptr);
    root->AppendChild(a);
    auto* b = root->AddElement("b");
    b->SetAttribute("ds:Id", "x1");
    EXPECT_THROW(doc.GetElementById("x1"), Classes::EXmlException);
    b->GetAttributeNode("ds:Id")->SetValue(std::string("x2"));
    EXPECT_EQ(doc.GetElementById("x2"), b);
    EXPECT_EQ(doc.GetElementById("x1"), a);

    a->SetAttribute("k", "1");
    a->SetAttribute("k", "2");
    EXPECT_EQ(a->Attributes()->Count(), 2);
    EXPECT_EQ(a->GetAttributeNode("k")->Value(), "2");
    EXPECT_TRUE(a->HasAttribute("k"));
    EXPECT_FALSE(a->HasAttribute("K"));
    auto* stray = doc.CreateAttribute("z");
    root->SetAttributeNode(stray);
    EXPECT_THROW(a->SetAttributeNode(stray), ENodeAlreadyInUse);
}

TEST(XmlDocument, ValuesInnerTextAndClones) {
    TXDocument doc;
    auto* root = static_cast<TXElement*>(doc.AppendChild(doc.CreateElement("r")));
    root->AddText("x");
    root->AddComment("c");
    root->AddText("y");
    EXPECT_EQ(root->InnerText(), "xcy");
    EXPECT_EQ(doc.CreateXmlDeclaration("1.0", "", "yes")->Value(), "version='1.0' standalone='yes'");
    EXPECT_THROW(root->SetValue(std::string("v")), ENodeShouldNotHaveValue);
    auto* copy = static_cast<TXElement*>(root->Clone());
    EXPECT_EQ(copy->ParentNode(), nullptr);
    EXPECT_EQ(copy->InnerText(), "xcy");
    EXPECT_EQ(copy->OwnerDocument(), &doc);
}

TEST(XmlDocument, LoadAndWrite) {
    TXDocument doc;
    doc.LoadXml("<?xml version=\"1.0\"?><r xmlns:p=\"urn:p\" k=\"a&amp;b\"><p:c Id=\"i\">t<![CDATA[<>]]></p:c><!--n--><e/></r>");
    ASSERT_NE(doc.DocumentElement(), nullptr);
    EXPECT_TRUE(doc.FirstChild()->IsXmlDeclaration());
    EXPECT_EQ(doc.GetElementById("i")->Name(), "p:c");
    EXPECT_EQ(doc.OuterXml(),
              "<?xml version=\"1.0\"?><r xmlns:p=\"urn:p\" k=\"a&amp;b\"><p:c Id=\"i\">t&lt;&gt;</p:c><!--n--><e/></r>");
    EXPECT_THROW(doc.LoadXml("<again/>"), EDocumentMustHaveOnlyOneRootNode);
    EXPECT_THROW(TXDocument().LoadXml("<a><b></a>"), EXmlInvalidStructure);
    auto* parsed = doc.ParseElement("<x a='1'><y/></x>");
    EXPECT_EQ(parsed->OwnerDocument(), &doc);
    EXPECT_EQ(parsed->ParentNode(), nullptr);
    doc.DocumentElement()->AppendChild(parsed);
    EXPECT_NE(doc.OuterXml().find("<x a=\"1\"><y/></x>"), std::string::npos);
}

TEST(XmlDocument, LoadedTextStaysUtf8WhateverItsDeclarationSays) {
    TXDocument doc;
    doc.LoadXml("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>caf\xC3\xA9</r>");
    EXPECT_EQ(doc.DocumentElement()->InnerText(), "caf\xC3\xA9");
    EXPECT_EQ(doc.FirstChild()->AsXmlDeclaration()->Encoding(), "ISO-8859-1");
}

TEST(XmlDocument, StandaloneElementOwnsItsDocument) {
    auto element = NewStandaloneElement("root");
    element->AddElement("a")->AddText("t");
    element->SetAttribute("k", "v");
    EXPECT_EQ(element->OwnerDocument()->DocumentElement(), element.get());
    EXPECT_TRUE(element->OwnerDocument()->Nodes()->Contains(element.get()));
    EXPECT_EQ(element->OuterXml(), "<root k=\"v\"><a>t</a></root>");
    element.reset();   // frees the document and every node made in it (checked under LeakSanitizer)
}
