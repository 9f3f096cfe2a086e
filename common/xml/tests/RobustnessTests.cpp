// Outside input: mutated documents always end with a document or one of the stack's own errors, never a
// crash, a hang or another kind of failure; the document model loads them the same way.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include "Platform.Rtl.Rtti.h"
#include "Zof2.Xml.Classes.h"
#include "Zof2.Xml.Parser.h"

using namespace Zof::Xml;

namespace {

std::vector<std::string> Seeds() {
    std::vector<std::string> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(ZOF_XML_TEST_DATA)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        seeds.push_back(s.str());
    }
    return seeds;
}

std::string Mutate(std::string s, std::mt19937& random) {
    static const std::string pieces[] = {"<",
                                         ">",
                                         "&",
                                         ";",
                                         "&#",
                                         "&#x",
                                         "]]>",
                                         "<!--",
                                         "<![CDATA[",
                                         "<?",
                                         "?>",
                                         "\"",
                                         "'",
                                         "=",
                                         "/",
                                         "\xC3",
                                         "\xFF",
                                         std::string(1, '\0'),
                                         "\r",
                                         "<!DOCTYPE r [",
                                         "<!ENTITY e \"&e;&e;\">",
                                         "&e;",
                                         "xmlns:a:b='u'",
                                         "]>"};
    int edits = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < edits; ++i) {
        std::size_t at = s.empty() ? 0 : random() % (s.size() + 1);
        switch (random() % 3) {
        case 0:
            s.insert(at, pieces[random() % std::size(pieces)]);
            break;
        case 1:
            if (!s.empty() && at < s.size())
                s.erase(at, 1 + random() % 8);
            break;
        default:
            if (!s.empty() && at < s.size())
                s[at] = static_cast<char>(random() % 256);
            break;
        }
    }
    return s;
}

// True when the input ended with a document or with one of the XML stack's own errors.
bool EndsCleanly(const std::string& xml) {
    try {
        std::istringstream in(xml);
        TXmlParser parser(in);
        parser.Parse();
    } catch (const Platform::Rtl::Exception&) {
    } catch (...) {
        return false;
    }
    try {
        TXDocument doc;
        doc.LoadXml(xml);
        (void)doc.OuterXml();
    } catch (const Platform::Rtl::EInvalidCast&) {
        // A node of another kind where the model expects one is the model's own fault, not the input's.
        return false;
    } catch (const Platform::Rtl::Exception&) {
    } catch (...) {
        return false;
    }
    return true;
}

} // namespace

TEST(XmlRobustness, MutatedDocumentsEndWithADocumentOrAnError) {
    std::mt19937 random(20241215);
    auto seeds = Seeds();
    ASSERT_FALSE(seeds.empty());
    for (int i = 0; i < 20000; ++i) {
        std::string xml = Mutate(seeds[random() % seeds.size()], random);
        ASSERT_TRUE(EndsCleanly(xml)) << i << ": " << xml;
    }
}

TEST(XmlRobustness, LargeInputsStayBounded) {
    // A long run of nested entity definitions is refused by the per-entity cap, not expanded.
    std::string lol = "<!DOCTYPE r [<!ENTITY a0 \"" + std::string(1000, 'x') + "\">";
    for (int i = 1; i < 40; ++i)
        lol += "<!ENTITY a" + std::to_string(i) + " \"&a" + std::to_string(i - 1) + ";&a" +
               std::to_string(i - 1) + ";\">";
    lol += "]><r>&a39;</r>";
    std::istringstream in(lol);
    TXmlParser parser(in);
    EXPECT_THROW(parser.Parse(), EXmlReaderException);
    // Deep nesting is refused before the document model would recurse into it.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    TXDocument doc;
    EXPECT_THROW(doc.LoadXml(deep), EXmlReaderException);
}
