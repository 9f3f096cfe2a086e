// The event parser: turns the reader's tokens into document, element, character, comment and instruction
// events for subscribed listeners and for a list of handler trees, each handler following one element and its
// content.
#pragma once
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "Zof2.Xml.Namespaces.h"
#include "Zof2.Xml.Parser.Exceptions.h"
#include "Zof2.Xml.Reader.h"

namespace Zof::Xml {

class TXmlParser;
class TXmlParserContext;

// A multicast event: listeners run in subscription order (end-element listeners in reverse); a listener added
// while the event runs is first called by the next one.
template <class TArgs> class TEvent {
public:
    using TProc = std::function<void(TArgs&)>;
    using TListener = std::shared_ptr<TProc>;
    TListener Subscribe(TProc proc) {
        auto listener = std::make_shared<TProc>(std::move(proc));
        FListeners.push_back(listener);
        return listener;
    }
    void Subscribe(const TListener& listener) { FListeners.push_back(listener); }
    void Unsubscribe(const TListener& listener) {
        for (auto it = FListeners.rbegin(); it != FListeners.rend(); ++it)
            if (*it == listener) {
                FListeners.erase(std::next(it).base());
                return;
            }
    }
    const std::vector<TListener>& Listeners() const { return FListeners; }
    bool HasListeners() const { return !FListeners.empty(); }
    // Only the listeners present when the dispatch starts are called; each is held while it runs, so one that
    // unsubscribes itself stays valid.
    void Invoke(TArgs& args) const {
        const std::size_t count = FListeners.size();
        if (count == 1) {
            TListener l = FListeners[0];
            (*l)(args);
            return;
        }
        if (count == 0)
            return;
        auto listeners = FListeners;
        for (const auto& l : listeners)
            (*l)(args);
    }
    void InvokeReverse(TArgs& args) const {
        const std::size_t count = FListeners.size();
        if (count == 0)
            return;
        if (count == 1) {
            TListener l = FListeners[0];
            (*l)(args);
            return;
        }
        auto listeners = FListeners;
        for (auto it = listeners.rbegin(); it != listeners.rend(); ++it)
            (**it)(args);
    }

private:
    std::vector<TListener> FListeners;
};

struct TAttribute {
    std::string Name;
    std::string Value;
};
// The first attribute named exactly name.
bool FindAttribute(const std::vector<TAttribute>& attributes, const std::string& name, std::string& value);

// Argument objects live for one dispatch; receivers must not keep them.
struct TParserArgs {
    TXmlParserContext* Context = nullptr;
    int LineNumber = 0, ColumnNumber = 0;
};
struct TOnStartDocumentArgs : TParserArgs {};
struct TOnEndDocumentArgs : TParserArgs {};
struct TOnXmlDeclarationArgs : TParserArgs {
    const std::vector<TAttribute>* Attributes = nullptr;
    std::optional<std::string> Version, Encoding, Standalone;
};
struct TOnStartElementArgs : TParserArgs {
    std::string Name;
    bool IsEmptyElement = false;
    const std::vector<TAttribute>* Attributes = nullptr;
};
struct TOnEndElementArgs : TParserArgs {
    std::string Name;
    bool IsImplicit = false;
};
struct TOnCharactersArgs : TParserArgs {
    std::string Name;
    std::string Value;
    bool Whitespace = false;
};
struct TOnCommentArgs : TParserArgs {
    std::string Text;
};
struct TOnProcessingInstructionArgs : TParserArgs {
    std::string Target;
    std::string Content;
};

class TXmlParserContext {
public:
    explicit TXmlParserContext(TXmlParser* parser) : Parser(parser) {}
    TXmlParser* Parser;
    TXmlNamespaceManager NamespaceManager;
    int CurrentPathLevel = 0;
};

struct TParserEvents {
    TEvent<TOnXmlDeclarationArgs> OnXMLDeclaration;
    TEvent<TOnStartDocumentArgs> OnStartDocument;
    TEvent<TOnEndDocumentArgs> OnEndDocument;
    TEvent<TOnStartElementArgs> OnStartElement;
    TEvent<TOnEndElementArgs> OnEndElement;
    TEvent<TOnCharactersArgs> OnCharacters;
    TEvent<TOnCommentArgs> OnComment;
    TEvent<TOnProcessingInstructionArgs> OnProcessingInstruction;
};

struct THandlerEvents {
    TEvent<TOnXmlDeclarationArgs> OnXMLDeclaration;
    TEvent<TOnStartDocumentArgs> OnStartDocument;
    TEvent<TOnEndDocumentArgs> OnEndDocument;
    TEvent<TOnStartElementArgs> OnStartThisElement;
    TEvent<TOnEndElementArgs> OnEndThisElement;
    TEvent<TOnCharactersArgs> OnThisCharacters;
    TEvent<TOnCommentArgs> OnThisComment;
    TEvent<TOnProcessingInstructionArgs> OnThisProcessingInstruction;
    TEvent<TOnStartElementArgs> OnStartOtherElement;
    TEvent<TOnEndElementArgs> OnEndOtherElement;
    TEvent<TOnCharactersArgs> OnOtherCharacters;
    TEvent<TOnCommentArgs> OnOtherComment;
    TEvent<TOnProcessingInstructionArgs> OnOtherProcessingInstruction;
};

// A handler follows the element it is registered for ("This" events) and sees what no child handler takes
// ("Other" events). Child handlers are keyed by element name, or by namespace URI ":" local name.
class TXmlHandler {
public:
    TXmlHandler() = default;
    virtual ~TXmlHandler();
    TXmlHandler(const TXmlHandler&) = delete;
    TXmlHandler& operator=(const TXmlHandler&) = delete;

    THandlerEvents& Events() { return FEvents; }
    // The handler owns the child. "#node" registers a candidate that binds to the first unregistered name.
    TXmlHandler* AddChildHandler(const std::string& namespaceUri, const std::string& elementName,
                                 std::unique_ptr<TXmlHandler> handler);
    TXmlHandler* FindChildHandler(const std::string& namespaceUri, const std::string& elementName);
    bool RemoveChildHandler(const std::string& namespaceUri, const std::string& elementName);
    const std::string& RegisteredName() const { return FThisElementName; }

    // Dispatch, called by the parser.
    void HandleXmlDeclaration(TOnXmlDeclarationArgs& args);
    void HandleStartDocument(TOnStartDocumentArgs& args);
    void HandleEndDocument(TOnEndDocumentArgs& args);
    void HandleStartElement(TOnStartElementArgs& args);
    void HandleEndElement(TOnEndElementArgs& args);
    void HandleCharacters(TOnCharactersArgs& args);
    void HandleComment(TOnCommentArgs& args);
    void HandleProcessingInstruction(TOnProcessingInstructionArgs& args);

protected:
    virtual void DoXmlDeclaration(TOnXmlDeclarationArgs&) {}
    virtual void DoStartDocument(TOnStartDocumentArgs&) {}
    virtual void DoEndDocument(TOnEndDocumentArgs&) {}
    virtual void DoThisCharacters(TOnCharactersArgs&) {}
    virtual void DoThisComment(TOnCommentArgs&) {}
    virtual void DoThisProcessingInstruction(TOnProcessingInstructionArgs&) {}
    virtual void DoStartThisElement(TOnStartElementArgs&) {}
    virtual void DoEndThisElement(TOnEndElementArgs&) {}
    virtual void DoOtherCharacters(TOnCharactersArgs&) {}
    virtual void DoOtherComment(TOnCommentArgs&) {}
    virtual void DoOtherProcessingInstruction(TOnProcessingInstructionArgs&) {}
    virtual void DoStartOtherElement(TOnStartElementArgs&) {}
    virtual void DoEndOtherElement(TOnEndElementArgs&) {}

private:
    std::map<std::string, std::unique_ptr<TXmlHandler>> FChildHandlers;
    std::vector<std::unique_ptr<TXmlHandler>> FNodeChildHandlerCandidates;
    TXmlHandler* FActiveChildHandler = nullptr;
    int FThisElementStartLevel = -1;
    bool FThisElementOpen = false;
    std::string FThisElementName;
    THandlerEvents FEvents;
};

// Keeps the namespace scopes and the element depth of the parser's context.
class TContextHandler : public TXmlHandler {
public:
    TContextHandler();
    TXmlParserContext* Context() const { return FContext.get(); }
    void SetContext(std::unique_ptr<TXmlParserContext> context) { FContext = std::move(context); }

private:
    std::unique_ptr<TXmlParserContext> FContext;
};

enum class TParserState : std::uint8_t { Idle, Running, Paused, Stopping, Stopped };
enum class TWhiteSpaceHandling : std::uint8_t { Remove, Preserve, AutoTag, Tag };
enum class TWhiteSpaceRemoveType : std::uint8_t { RemoveBetweenTags, Trim };
enum class TPreserveWhiteSpace : std::uint8_t { Inherit, Preserve, Default };

class TXmlParser {
public:
    // Pull parser over a stream (not owned); forceEncoding empty: detect.
    explicit TXmlParser(std::istream& stream, std::string_view forceEncoding = {});
    // Over any byte source; push mode when the source is push-capable.
    explicit TXmlParser(IXmlByteSourcePtr source, std::string_view forceEncoding = {});
    // Push parser.
    TXmlParser();
    ~TXmlParser();
    TXmlParser(const TXmlParser&) = delete;
    TXmlParser& operator=(const TXmlParser&) = delete;

    TXmlReader& Reader() { return *FReader; }
    TXmlHandler& Handler() { return *FDefaultHandler; }
    TParserEvents& Events() { return FEvents; }
    TParserState State() const { return FParserState; }
    TWhiteSpaceHandling WhiteSpaceHandling = TWhiteSpaceHandling::Remove;
    TWhiteSpaceRemoveType WhiteSpaceRemoveType = TWhiteSpaceRemoveType::RemoveBetweenTags;
    int NodePathCount() const { return FReader->NodePathCount(); }
    TXmlTokenType LastTokenType() const { return FReader->Token().TokenType; }

    TXmlHandler* AddHandler(std::unique_ptr<TXmlHandler> handler);
    // Processes the available tokens; true when any was processed in this call.
    bool Parse();
    void PushBytes(std::string_view data, bool isFinal);
    void PauseParsing();
    void StopParsing();

private:
    void Init();
    void ProcessToken();
    void Characters(const std::string& value, bool whitespace);
    void StartElement(bool empty);
    void EndElement(const std::string& name, bool implicit, int line, int column);
    bool InPreserveMode() const;
    void Finish();
    TXmlParserContext* Context() const { return FContextHandler->Context(); }
    void CheckExpandedAttributeNames(const TOnStartElementArgs& args);

    std::unique_ptr<TXmlReaderTokenList> FAttributes;
    std::unique_ptr<TXmlReader> FReader;
    bool FDataRead = false;
    TParserState FParserState = TParserState::Idle;
    std::vector<TPreserveWhiteSpace> FPreserveWhiteSpaceTree;
    TXmlHandler* FDefaultHandler = nullptr;
    std::unique_ptr<TContextHandler> FContextHandler;
    std::vector<std::unique_ptr<TXmlHandler>> FHandlers;
    TParserEvents FEvents;
    bool FPushMode = false;
    std::string FCurrentElement;
    bool FStartDocumentEmitted = false;
    int FLastOpenTokenLineNumber = 0, FLastOpenTokenColumnNumber = 0;
    std::vector<TAttribute> FAttributeList;
};

} // namespace Zof::Xml
