// Well-formedness on a corpus of our own (tests/data: wf-* must parse, nwf-* must fail), checked against
// xmllint --noout when it is installed, in pull mode and in push mode fed in small chunks.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "Zof2.Xml.Parser.h"

using namespace Zof::Xml;
namespace fs = std::filesystem;

namespace {

// Binary mode passes the bytes on as they are on disk, so line endings and encodings reach the
// parser without translation.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// "" when the document is well-formed, else the error.
std::string PullVerdict(const std::string& bytes) {
    std::istringstream in(bytes);
    TXmlParser parser(in);
    try {
        parser.Parse();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// Same contract as PullVerdict, with the document fed in slices and Parse called after each one.
// Ten bytes with a chunk of 7 go in as 7 and then 3, since substr clamps the last slice. The chunk
// must be above zero or the loop would never advance.
std::string PushVerdict(const std::string& bytes, std::size_t chunk) {
    TXmlParser parser;
    try {
        for (std::size_t at = 0; at < bytes.size(); at += chunk) {
            parser.PushBytes(std::string_view(bytes).substr(at, chunk), false);
            parser.Parse();
        }
        // The end of input is flagged by a push of its own, so even an empty file gets one final
        // Parse.
        parser.PushBytes({}, true);
        parser.Parse();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

bool HaveXmllint() {
    return std::system("command -v xmllint >/dev/null 2>&1") == 0;
}

} // namespace

TEST(XmlConformance, CorpusAgreesWithXmllint) {
    bool oracle = HaveXmllint();
    if (!oracle)
        std::cerr << "xmllint not installed: checking the corpus labels only\n";
    int files = 0;
    for (const auto& entry : fs::directory_iterator(ZOF_XML_TEST_DATA)) {
        std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".xml")
            continue;
        ++files;
        // Searching from position 0 only makes this a prefix test: "nwf-x.xml" has "wf-" at index
        // 1 and so counts as a document that must fail.
        bool expectedWellFormed = name.rfind("wf-", 0) == 0;
        std::string bytes = ReadFile(entry.path());
        std::string pull = PullVerdict(bytes);
        EXPECT_EQ(pull.empty(), expectedWellFormed) << name << ": " << pull;
        // Comparing the texts, beyond success or failure, means an error message must not depend
        // on how the input was cut.
        EXPECT_EQ(PushVerdict(bytes, 7), pull) << name;
        EXPECT_EQ(PushVerdict(bytes, 1), pull) << name;
        if (oracle) {
            std::string command = "xmllint --noout '" + entry.path().string() + "' >/dev/null 2>&1";
            bool xmllintWellFormed = std::system(command.c_str()) == 0;
            EXPECT_EQ(pull.empty(), xmllintWellFormed) << name << ": " << pull;
        }
    }
    // Keeps a wrong or nearly empty data directory from passing with hardly any checks.
    EXPECT_GE(files, 60);
}
