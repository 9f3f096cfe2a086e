// Helpers of the XML tests: token and event streams as text, in pull mode and in push mode.
#pragma once
#include <sstream>
#include <string>
#include <vector>
#include "Zof2.Xml.Parser.h"
#include "Zof2.Xml.Reader.h"

namespace Zof::Xml::Testing {

// Turns tokens and parser events into short strings, so tests can compare whole documents as
// lists. PullTokens lets the reader fetch its input from a stream, while PushTokens feeds it the
// same bytes in pieces; both format tokens through TokenText and mark the end and errors alike, so
// the two lists can be compared directly. Empty names and values are left out of a token's text.
inline std::string TokenText(const TXmlReaderToken& t) {
    std::string s = TokenTypeName(t.TokenType);
    if (!t.TokenName.empty())
        s += " " + t.TokenName;
    if (!t.TokenValue.empty())
        s += " [" + t.TokenValue + "]";
    return s;
}

// Every token of a document read in pull mode; an error ends the list with "ERROR <message>".
inline std::vector<std::string> PullTokens(const std::string& xml, TXmlReaderSettings* settings = nullptr) {
    std::vector<std::string> out;
    std::istringstream in(xml);
    try {
        TXmlReader reader(std::make_shared<TXmlStreamSource>(in));
        // Without settings the reader keeps its defaults; they must be in place before the first
        // Read.
        if (settings)
            reader.Settings() = *settings;
        while (reader.Read())
            out.push_back(TokenText(reader.Token()));
        // Read returns false at the end without adding a token, so the end is logged here. A list
        // that closes with neither "EOF" nor "ERROR" stopped somewhere else.
        if (reader.Token().TokenType == TXmlTokenType::EOF_)
            out.push_back("EOF");
    } catch (const std::exception& e) {
        out.push_back(std::string("ERROR ") + e.what());
    }
    return out;
}

// The same document pushed in chunks: cuts are byte positions.
inline std::vector<std::string> PushTokens(const std::string& xml, const std::vector<std::size_t>& cuts) {
    std::vector<std::string> out;
    try {
        auto source = std::make_shared<TXmlPushSource>();
        TXmlReader reader(source);
        std::size_t at = 0;
        // Runs once more than there are cuts: for 10 bytes and cuts 3 and 7 the chunks are 0-3,
        // 3-7 and 7-10, and just the last is pushed with true. The cuts must ascend and stay
        // within the text.
        for (std::size_t i = 0; i <= cuts.size(); ++i) {
            std::size_t to = i < cuts.size() ? cuts[i] : xml.size();
            reader.PushBytes(std::string_view(xml).substr(at, to - at), i == cuts.size());
            at = to;
            // Takes out what is complete before the next chunk goes in; a token split by a cut
            // appears after a later push.
            while (reader.NextTokenAvailable()) {
                if (reader.Token().TokenType == TXmlTokenType::EOF_)
                    out.push_back("EOF");
                else
                    out.push_back(TokenText(reader.Token()));
            }
        }
    } catch (const std::exception& e) {
        out.push_back(std::string("ERROR ") + e.what());
    }
    return out;
}

// Parser events as text, for the event-order tests.
inline std::vector<std::string> ParserEvents(TXmlParser& parser) {
    std::vector<std::string> log;
    auto& e = parser.Events();
    e.OnStartDocument.Subscribe([&](TOnStartDocumentArgs&) { log.push_back("start document"); });
    e.OnEndDocument.Subscribe([&](TOnEndDocumentArgs&) { log.push_back("end document"); });
    e.OnXMLDeclaration.Subscribe([&](TOnXmlDeclarationArgs& a) {
        // A missing version or encoding is logged as "-", which keeps the columns in place.
        log.push_back("declaration " + a.Version.value_or("-") + " " + a.Encoding.value_or("-"));
    });
    e.OnStartElement.Subscribe([&](TOnStartElementArgs& a) {
        std::string s = "start " + a.Name;
        for (const auto& at : *a.Attributes)
            s += " " + at.Name + "=" + at.Value;
        if (a.IsEmptyElement)
            s += " (empty)";
        log.push_back(s);
    });
    e.OnEndElement.Subscribe(
        [&](TOnEndElementArgs& a) { log.push_back("end " + a.Name + (a.IsImplicit ? " (implicit)" : "")); });
    e.OnCharacters.Subscribe([&](TOnCharactersArgs& a) {
        log.push_back("chars " + a.Name + " [" + a.Value + "]" + (a.Whitespace ? " ws" : ""));
    });
    e.OnComment.Subscribe([&](TOnCommentArgs& a) { log.push_back("comment [" + a.Text + "]"); });
    e.OnProcessingInstruction.Subscribe(
        [&](TOnProcessingInstructionArgs& a) { log.push_back("pi " + a.Target + " [" + a.Content + "]"); });
    return log;
}

} // namespace Zof::Xml::Testing
