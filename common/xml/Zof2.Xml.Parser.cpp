// Token-to-event translation, the handler trees and the namespace scopes of the parser's context.
#include "Zof2.Xml.Parser.h"
#include <algorithm>
#include <set>
#include "Platform.Rtl.Text.h"

namespace Zof::Xml {

namespace {

// prefix and local part of a name with exactly one colon; false for any other name.
bool SplitQualified(const std::string& name, std::string& prefix, std::string& local) {
    auto colon = name.find(':');
    // For "a" or "a:b:c" the outputs keep their former contents, so a caller that goes on after
    // false must set them itself.
    if (colon == std::string::npos || name.find(':', colon + 1) != std::string::npos)
        return false;
    prefix = name.substr(0, colon);
    local = name.substr(colon + 1);
    return true;
}

std::string ResolveUri(TXmlParserContext* context, const std::string& name, std::string& local) {
    std::string prefix;
    // A name that does not split is looked up under the empty prefix, which yields the default
    // namespace, and counts whole as the local part.
    if (!SplitQualified(name, prefix, local)) {
        prefix.clear();
        local = name;
    }
    if (!context)
        return {};
    // An unbound prefix and a binding to the empty URI both come back as an empty string, which
    // callers treat as no namespace.
    return context->NamespaceManager.LookupNamespace(prefix).value_or("");
}

} // namespace

// The first match wins. Without a match, value is left untouched, so it may be read only after a
// true result.
bool FindAttribute(const std::vector<TAttribute>& attributes, const std::string& name, std::string& value) {
    for (const auto& a : attributes)
        if (a.Name == name) {
            value = a.Value;
            return true;
        }
    return false;
}

// ---- handlers
// -------------------------------------------------------------------------------------------------

TXmlHandler::~TXmlHandler() = default;

TXmlHandler* TXmlHandler::AddChildHandler(const std::string& namespaceUri, const std::string& elementName,
                                          std::unique_ptr<TXmlHandler> handler) {
    if (elementName != "#node" && !IsValidXmlName(elementName))
        throw EXmlParserHandlerInputException("\"" + elementName + "\" is not a valid element name.");
    // The pointer is taken before ownership moves into this handler and is dereferenced below, so
    // handler must not be null. The caller gets it back as a non-owning pointer that ends with the
    // child.
    TXmlHandler* raw = handler.get();
    // "#node" handlers are not tied to a name yet. They wait in order of registration until
    // FindChildHandler gives each one an element name.
    if (elementName == "#node") {
        raw->FThisElementName = "#node";
        FNodeChildHandlerCandidates.push_back(std::move(handler));
        return raw;
    }
    // URI "urn:a" with name "item" gives the key "urn:a:item"; without a URI the key is just
    // "item". FindChildHandler builds its keys in the same way.
    std::string key = namespaceUri.empty() ? elementName : namespaceUri + ":" + elementName;
    if (FChildHandlers.count(key))
        throw EXmlParserHandlerInputException("The element name \"" + key + "\" is already registered.");
    // HandleEndElement compares this name with the closing element, so it has to equal the key in
    // the map.
    raw->FThisElementName = key;
    FChildHandlers.emplace(key, std::move(handler));
    return raw;
}

TXmlHandler* TXmlHandler::FindChildHandler(const std::string& namespaceUri, const std::string& elementName) {
    std::string key = elementName;
    // The prefix is dropped in favour of the URI, so "p:item" and "q:item" reach the same handler
    // when p and q are bound to the same URI.
    if (!namespaceUri.empty()) {
        std::string prefix, local;
        if (!SplitQualified(elementName, prefix, local))
            local = elementName;
        key = namespaceUri + ":" + local;
    }
    if (auto it = FChildHandlers.find(key); it != FChildHandlers.end())
        return it->second.get();
    // The second try uses the name as written. An "item" in default namespace "urn:a" is sought as
    // "urn:a:item" first and then finds a handler registered as plain "item".
    if (auto it = FChildHandlers.find(elementName); it != FChildHandlers.end())
        return it->second.get();
    if (FNodeChildHandlerCandidates.empty())
        return nullptr;
    // The first waiting candidate is tied to this key for good. With two candidates and the
    // elements a, b, a, c, the first serves both a elements, the second serves b, and c gets no
    // handler.
    std::unique_ptr<TXmlHandler> candidate = std::move(FNodeChildHandlerCandidates.front());
    FNodeChildHandlerCandidates.erase(FNodeChildHandlerCandidates.begin());
    candidate->FThisElementName = key;
    // Moving the unique_ptr into the map leaves the object where it is, so this pointer stays
    // valid.
    TXmlHandler* raw = candidate.get();
    FChildHandlers.emplace(key, std::move(candidate));
    return raw;
}

bool TXmlHandler::RemoveChildHandler(const std::string& namespaceUri, const std::string& elementName) {
    auto it = FChildHandlers.find(namespaceUri + ":" + elementName);
    if (it == FChildHandlers.end())
        return false;
    // The active pointer does not own the child. Left set, it would dangle after the erase, and
    // the next event would be passed through it.
    if (FActiveChildHandler == it->second.get())
        FActiveChildHandler = nullptr;
    FChildHandlers.erase(it);
    return true;
}

void TXmlHandler::HandleXmlDeclaration(TOnXmlDeclarationArgs& args) {
    FEvents.OnXMLDeclaration.Invoke(args);
    DoXmlDeclaration(args);
}

void TXmlHandler::HandleStartDocument(TOnStartDocumentArgs& args) {
    FEvents.OnStartDocument.Invoke(args);
    DoStartDocument(args);
}

void TXmlHandler::HandleEndDocument(TOnEndDocumentArgs& args) {
    FEvents.OnEndDocument.Invoke(args);
    DoEndDocument(args);
}

void TXmlHandler::HandleStartElement(TOnStartElementArgs& args) {
    // An active child takes the whole event, and it may pass it on to its own active child. Only
    // the last handler in that chain looks for a match among its children.
    if (FActiveChildHandler) {
        FActiveChildHandler->HandleStartElement(args);
        return;
    }
    TXmlHandler* child = nullptr;
    // Resolving the name is skipped when there is nothing it could match.
    if (!FChildHandlers.empty() || !FNodeChildHandlerCandidates.empty()) {
        std::string local;
        std::string uri = ResolveUri(args.Context, args.Name, local);
        child = FindChildHandler(uri, args.Name);
    }
    // From here on, events go to the child until HandleEndElement sees that its element has
    // closed.
    FActiveChildHandler = child;
    if (child) {
        // For an element with content the path count already includes the element, while for an
        // empty one it does not. FThisElementOpen records which case applies, so that
        // HandleEndElement can make up for the difference.
        child->FThisElementStartLevel = args.Context ? args.Context->Parser->NodePathCount() : 0;
        child->FThisElementOpen = !args.IsEmptyElement;
        child->FEvents.OnStartThisElement.Invoke(args);
        child->DoStartThisElement(args);
    } else {
        FEvents.OnStartOtherElement.Invoke(args);
        DoStartOtherElement(args);
    }
}

void TXmlHandler::HandleEndElement(TOnEndElementArgs& args) {
    if (FActiveChildHandler) {
        TXmlHandler* child = FActiveChildHandler;
        child->HandleEndElement(args);
        // The child sets its level to -1 when its own element ends. Until then it stays active,
        // even after the end of elements nested in it.
        if (child->FThisElementStartLevel == -1)
            FActiveChildHandler = nullptr;
        return;
    }
    int count = args.Context ? args.Context->Parser->NodePathCount() : 0;
    // An element with content that started at level 3 ends with the count back at 2, and 2 + 1
    // matches. A nested element ending at count 3 gives 4 and does not. An empty element started
    // at count 2 also ends at 2, with nothing added.
    bool self = FThisElementStartLevel >= 0 && count + (FThisElementOpen ? 1 : 0) == FThisElementStartLevel;
    // FThisElementName can hold either the plain name or URI and local part, so a failed plain
    // comparison is repeated with the resolved name. That needs the element's namespace scope to
    // be still in place, which TXmlParser::EndElement ensures by popping it last.
    if (self && FThisElementName != args.Name) {
        std::string local;
        std::string uri = ResolveUri(args.Context, args.Name, local);
        self = FThisElementName == (uri.empty() ? args.Name : uri + ":" + local);
    }
    if (self) {
        // Reset before the callbacks run, as this is the sign by which the parent handler releases
        // its active child.
        FThisElementStartLevel = -1;
        DoEndThisElement(args);
        FEvents.OnEndThisElement.InvokeReverse(args);
    } else {
        // The end of an element mirrors its start: the Do method comes first here, then the
        // subscribers in reverse order.
        DoEndOtherElement(args);
        FEvents.OnEndOtherElement.InvokeReverse(args);
    }
}

// Content goes to the active child if there is one. Otherwise the depth decides: for a handler
// whose element started at level 3, content at count 3 lies directly in that element and raises
// the This variant, while content at count 4 belongs to a nested element and raises the Other
// variant.
#define ZOF_XML_CONTENT_DISPATCH(Method, Args, This, Other)                                                  \
    void TXmlHandler::Method(Args& args) {                                                                   \
        if (FActiveChildHandler) {                                                                           \
            FActiveChildHandler->Method(args);                                                               \
            return;                                                                                          \
        }                                                                                                    \
        int count = args.Context ? args.Context->Parser->NodePathCount() : 0;                                \
        if (count == FThisElementStartLevel) {                                                               \
            FEvents.OnThis##This.Invoke(args);                                                               \
            DoThis##This(args);                                                                              \
        } else {                                                                                             \
            FEvents.OnOther##Other.Invoke(args);                                                             \
            DoOther##Other(args);                                                                            \
        }                                                                                                    \
    }
ZOF_XML_CONTENT_DISPATCH(HandleCharacters, TOnCharactersArgs, Characters, Characters)
ZOF_XML_CONTENT_DISPATCH(HandleComment, TOnCommentArgs, Comment, Comment)
ZOF_XML_CONTENT_DISPATCH(HandleProcessingInstruction, TOnProcessingInstructionArgs, ProcessingInstruction,
                         ProcessingInstruction)
#undef ZOF_XML_CONTENT_DISPATCH

TContextHandler::TContextHandler() {
    auto start = [this](TOnStartElementArgs& args) {
        TXmlParserContext* context = FContext.get();
        ++context->CurrentPathLevel;
        // A scope is pushed even for an element without declarations, so that the end function can
        // pop one each time without checking.
        context->NamespaceManager.PushScope();
        for (const auto& a : *args.Attributes) {
            // Lets through "xmlns" and names such as "xmlns:p", but not "xmlnsfoo", whose sixth
            // character is no colon.
            if (a.Name.compare(0, 5, "xmlns") != 0 || (a.Name.size() > 5 && a.Name[5] != ':'))
                continue;
            auto parts = Platform::Rtl::SplitString(a.Name, ":");
            if (parts.size() > 2)
                throw EXmlNamespaceArgumentError("Invalid prefix: " + a.Name.substr(6));
            // A bare "xmlns" has one part and binds the empty prefix, which sets the default
            // namespace.
            context->NamespaceManager.AddNamespace(parts.size() == 2 ? parts[1] : std::string(), a.Value);
        }
    };
    auto end = [this](TOnEndElementArgs&) {
        TXmlParserContext* context = FContext.get();
        context->NamespaceManager.PopScope();
        --context->CurrentPathLevel;
    };
    // TXmlParser raises the two This events directly. The Other events share the same functions,
    // so an element counted as either kind opens and closes one scope.
    Events().OnStartThisElement.Subscribe(start);
    Events().OnStartOtherElement.Subscribe(start);
    Events().OnEndThisElement.Subscribe(end);
    Events().OnEndOtherElement.Subscribe(end);
}

// ---- parser
// -------------------------------------------------------------------------------------------------------

TXmlParser::TXmlParser(std::istream& stream, std::string_view forceEncoding)
    : TXmlParser(std::make_shared<TXmlStreamSource>(stream), forceEncoding) {}

TXmlParser::TXmlParser(IXmlByteSourcePtr source, std::string_view forceEncoding) {
    // Must be read before source is moved into the reader, after which the pointer is null.
    FPushMode = dynamic_cast<IXmlPushByteSource*>(source.get()) != nullptr;
    // Created before the reader, which is given its raw pointer. StartElement and the XML
    // declaration take their attributes from this list.
    FAttributes = std::make_unique<TXmlReaderTokenList>();
    FReader = std::make_unique<TXmlReader>(std::move(source), forceEncoding, FAttributes.get());
    Init();
}

TXmlParser::TXmlParser() : TXmlParser(std::make_shared<TXmlPushSource>()) {}

TXmlParser::~TXmlParser() = default;

void TXmlParser::Init() {
    FContextHandler = std::make_unique<TContextHandler>();
    auto handler = std::make_unique<TXmlHandler>();
    // FHandlers owns the default handler and holds it at index 0, so it sees the start of an
    // element before any added handler and the end after them.
    FDefaultHandler = handler.get();
    FHandlers.push_back(std::move(handler));
}

TXmlHandler* TXmlParser::AddHandler(std::unique_ptr<TXmlHandler> handler) {
    // Register handlers outside of callbacks: the dispatch loops iterate over this vector, and
    // growing it would invalidate their iterators. The handlers themselves do not move, so
    // returned pointers survive later additions.
    FHandlers.push_back(std::move(handler));
    return FHandlers.back().get();
}

void TXmlParser::PushBytes(std::string_view data, bool isFinal) {
    if (!FPushMode)
        throw EXmlPushNotSupported("This TXmlParser was not created with a push-capable byte source.");
    // This only hands over bytes; the events are raised by the next call of Parse.
    FReader->PushBytes(data, isFinal);
}

void TXmlParser::PauseParsing() {
    if (FParserState == TParserState::Running)
        FParserState = TParserState::Paused;
}

void TXmlParser::StopParsing() {
    if (FParserState == TParserState::Running || FParserState == TParserState::Paused)
        FParserState = TParserState::Stopping;
}

bool TXmlParser::Parse() {
    // In push mode the context lives on between calls, so open elements keep their namespace
    // scopes. Finish drops it, and the next document starts with a new one.
    if (!Context())
        FContextHandler->SetContext(std::make_unique<TXmlParserContext>(this));
    // A fresh start is turned into a paused one, so the check below admits both a new parse and a
    // resumed one. A call from within a callback finds Running and throws.
    if (FParserState == TParserState::Idle) {
        FDataRead = false;
        FParserState = TParserState::Paused;
    }
    if (FParserState != TParserState::Paused)
        throw EXmlParserException("Cannot resume - parsing wasn't paused.");
    FParserState = TParserState::Running;
    FDataRead = false;
    if (!FPushMode) {
        while (FReader->Read()) {
            FDataRead = true;
            ProcessToken();
        }
        Finish();
        return FDataRead;
    }
    // Runs until the bytes pushed so far yield no further token. The state then falls back to
    // Paused, and Parse can be called again after more PushBytes.
    while (FReader->NextTokenAvailable()) {
        FDataRead = true;
        // The end token is handled here and not in ProcessToken, because it closes the document
        // and resets the state.
        if (FReader->Token().TokenType == TXmlTokenType::EOF_) {
            Finish();
            return true;
        }
        ProcessToken();
    }
    // A Stopping state set by a callback is kept and not overwritten with Paused.
    if (FParserState == TParserState::Running)
        FParserState = TParserState::Paused;
    return FDataRead;
}

void TXmlParser::Finish() {
    // The end event is raised only if this call read a token and the state is still Running, so
    // StopParsing in a callback suppresses it. The reset below happens either way.
    if (FDataRead && FParserState == TParserState::Running) {
        TOnEndDocumentArgs args;
        args.Context = Context();
        args.LineNumber = FReader->TokenLineNumber();
        args.ColumnNumber = FReader->TokenColumnNumber();
        FEvents.OnEndDocument.Invoke(args);
        for (auto& h : FHandlers)
            h->HandleEndDocument(args);
    }
    FParserState = TParserState::Idle;
    FCurrentElement.clear();
    FContextHandler->SetContext(nullptr);
}

void TXmlParser::ProcessToken() {
    const TXmlReaderToken& token = FReader->Token();
    // Tied to the first token and placed before the switch, so that start of document precedes
    // every other event.
    if (!FStartDocumentEmitted) {
        FStartDocumentEmitted = true;
        TOnStartDocumentArgs args;
        args.Context = Context();
        args.LineNumber = FReader->TokenLineNumber();
        args.ColumnNumber = FReader->TokenColumnNumber();
        FEvents.OnStartDocument.Invoke(args);
        for (auto& h : FHandlers)
            h->HandleStartDocument(args);
    }
    switch (token.TokenType) {
    case TXmlTokenType::OpenXmlDeclaration:
    case TXmlTokenType::OpenElement:
        // The start event is raised only when the tag is finished, by which time the reader has
        // moved on. The position of the opening token is kept here for it.
        FLastOpenTokenLineNumber = FReader->TokenLineNumber();
        FLastOpenTokenColumnNumber = FReader->TokenColumnNumber();
        break;
    case TXmlTokenType::CloseXmlDeclaration: {
        // Handlers receive a pointer to this member list, which the next declaration or start tag
        // refills. A handler must copy what it wants to keep.
        FAttributeList.clear();
        for (int i = 0; i < FAttributes->Count(); ++i) {
            const auto& t = FAttributes->GetToken(i);
            FAttributeList.push_back({t.TokenName, t.TokenValue});
        }
        TOnXmlDeclarationArgs args;
        args.Context = Context();
        args.LineNumber = FLastOpenTokenLineNumber;
        args.ColumnNumber = FLastOpenTokenColumnNumber;
        args.Attributes = &FAttributeList;
        std::string v;
        if (FindAttribute(FAttributeList, "version", v))
            args.Version = v;
        if (FindAttribute(FAttributeList, "encoding", v))
            args.Encoding = v;
        if (FindAttribute(FAttributeList, "standalone", v))
            args.Standalone = v;
        FEvents.OnXMLDeclaration.Invoke(args);
        for (auto& h : FHandlers)
            h->HandleXmlDeclaration(args);
        break;
    }
    case TXmlTokenType::FinishOpenElement:
        StartElement(false);
        break;
    case TXmlTokenType::EmptyCloseElement:
        // An empty element is a single token but raises both events, so handlers always see a
        // matching end. The end is marked as implicit.
        StartElement(true);
        EndElement(token.TokenName, true, FReader->TokenLineNumber(), FReader->TokenColumnNumber());
        break;
    case TXmlTokenType::CloseElement:
        EndElement(token.TokenName, false, FReader->TokenLineNumber(), FReader->TokenColumnNumber());
        break;
    case TXmlTokenType::Comment: {
        TOnCommentArgs args;
        args.Context = Context();
        args.LineNumber = FReader->TokenLineNumber();
        args.ColumnNumber = FReader->TokenColumnNumber();
        args.Text = token.TokenValue;
        FEvents.OnComment.Invoke(args);
        for (auto& h : FHandlers)
            h->HandleComment(args);
        break;
    }
    case TXmlTokenType::ProcessingInstruction: {
        TOnProcessingInstructionArgs args;
        args.Context = Context();
        args.LineNumber = FReader->TokenLineNumber();
        args.ColumnNumber = FReader->TokenColumnNumber();
        args.Target = token.TokenName;
        args.Content = token.TokenValue;
        FEvents.OnProcessingInstruction.Invoke(args);
        for (auto& h : FHandlers)
            h->HandleProcessingInstruction(args);
        break;
    }
    case TXmlTokenType::Text:
    case TXmlTokenType::EntityReference:
    case TXmlTokenType::CDATA:
        // Each token is passed on by itself, so text interrupted by an entity reference or a CDATA
        // section reaches the handlers in several pieces.
        Characters(token.TokenValue, false);
        break;
    case TXmlTokenType::Whitespace:
        Characters(token.TokenValue, true);
        break;
    case TXmlTokenType::DocumentStart:
        throw EXmlParserException("Internal parser error.");
    default:
        break;
    }
}

bool TXmlParser::InPreserveMode() const {
    int level = FReader->NodePathCount();
    // Walks from the innermost open element outwards, and the first entry that is not Inherit
    // decides. Preserve, Inherit, Inherit gives true at level 3; Preserve, Default, Inherit gives
    // false. The minimum keeps the index inside the tree, which grows only under AutoTag.
    for (int i = std::min<int>(level, static_cast<int>(FPreserveWhiteSpaceTree.size())) - 1; i >= 0; --i) {
        if (FPreserveWhiteSpaceTree[i] == TPreserveWhiteSpace::Preserve)
            return true;
        if (FPreserveWhiteSpaceTree[i] == TPreserveWhiteSpace::Default)
            return false;
    }
    return false;
}

void TXmlParser::Characters(const std::string& tokenValue, bool whitespace) {
    std::string value = tokenValue;
    if (WhiteSpaceHandling == TWhiteSpaceHandling::Remove ||
        (WhiteSpaceHandling == TWhiteSpaceHandling::AutoTag && !InPreserveMode())) {
        // This type drops text made up of whitespace alone and leaves " a " as it is; the other
        // branch trims both ends.
        if (WhiteSpaceRemoveType == TWhiteSpaceRemoveType::RemoveBetweenTags) {
            if (IsWhitespaceText(value))
                value.clear();
        } else {
            auto first = value.find_first_not_of(" \t\r\n");
            // For " a b " first is 1 and the last position is 3, so three characters, "a b",
            // remain. Text without any other character becomes empty.
            value = first == std::string::npos
                        ? std::string()
                        : value.substr(first, value.find_last_not_of(" \t\r\n") - first + 1);
        }
    }
    // Text that was removed completely raises no event at all.
    if (value.empty())
        return;
    TOnCharactersArgs args;
    args.Context = Context();
    args.LineNumber = FReader->TokenLineNumber();
    args.ColumnNumber = FReader->TokenColumnNumber();
    args.Name = FCurrentElement;
    args.Value = std::move(value);
    args.Whitespace = whitespace;
    FEvents.OnCharacters.Invoke(args);
    for (auto& h : FHandlers)
        h->HandleCharacters(args);
}

void TXmlParser::CheckExpandedAttributeNames(const TOnStartElementArgs& args) {
    if (args.Attributes->size() < 2)
        return;
    std::set<std::pair<std::string, std::string>> seen;
    for (const auto& a : *args.Attributes) {
        std::string prefix, local;
        // Names without a prefix are left out because the default namespace does not apply to
        // attributes, and xmlns names are declarations.
        if (!SplitQualified(a.Name, prefix, local) || prefix == "xmlns")
            continue;
        auto uri = Context()->NamespaceManager.LookupNamespace(prefix);
        if (!uri)
            continue;
        // With p and q both bound to "urn:a", p:x and q:x differ as written but give the same
        // pair, so the second insertion fails and the error is raised.
        if (!seen.emplace(*uri, local).second)
            FReader->RaiseError(TXmlErrorCode::DuplicateAttribute, TXmlErrorPosition::TokenStart,
                                {a.Name, args.Name});
    }
}

void TXmlParser::StartElement(bool empty) {
    const TXmlReaderToken& token = FReader->Token();
    FAttributeList.clear();
    for (int i = 0; i < FAttributes->Count(); ++i) {
        const auto& t = FAttributes->GetToken(i);
        FAttributeList.push_back({t.TokenName, t.TokenValue});
    }
    if (WhiteSpaceHandling == TWhiteSpaceHandling::AutoTag) {
        // An empty element is not part of the node path, so one is added to get its own level.
        int level = FReader->NodePathCount() + (empty ? 1 : 0);
        // Grows in blocks of 20: level 1 makes room for 20 levels, level 21 for 40.
        if (static_cast<int>(FPreserveWhiteSpaceTree.size()) < level)
            FPreserveWhiteSpaceTree.resize(FPreserveWhiteSpaceTree.size() + 20);
        std::string space;
        TPreserveWhiteSpace mode = TPreserveWhiteSpace::Inherit;
        // A value starting with p or P means Preserve and any other value, even an empty one,
        // Default. Without the attribute the element inherits.
        if (FindAttribute(FAttributeList, "xml:space", space))
            mode = (!space.empty() && (space[0] == 'p' || space[0] == 'P')) ? TPreserveWhiteSpace::Preserve
                                                                            : TPreserveWhiteSpace::Default;
        if (level >= 1)
            FPreserveWhiteSpaceTree[level - 1] = mode;
    }
    FCurrentElement = token.TokenName;
    TOnStartElementArgs args;
    args.Context = Context();
    args.LineNumber = FLastOpenTokenLineNumber;
    args.ColumnNumber = FLastOpenTokenColumnNumber;
    args.Name = token.TokenName;
    args.IsEmptyElement = empty;
    args.Attributes = &FAttributeList;
    // The context comes first: it binds the element's own xmlns attributes, which the duplicate
    // check and the name lookup of the handlers rely on.
    FContextHandler->Events().OnStartThisElement.Invoke(args);
    CheckExpandedAttributeNames(args);
    FEvents.OnStartElement.Invoke(args);
    for (auto& h : FHandlers)
        h->HandleStartElement(args);
}

void TXmlParser::EndElement(const std::string& name, bool implicit, int line, int column) {
    TOnEndElementArgs args;
    args.Context = Context();
    args.LineNumber = line;
    args.ColumnNumber = column;
    args.Name = name;
    args.IsImplicit = implicit;
    // Reverse order of StartElement: the handler that saw the start last sees the end first, and
    // the parser's own subscribers follow.
    for (auto it = FHandlers.rbegin(); it != FHandlers.rend(); ++it)
        (*it)->HandleEndElement(args);
    FEvents.OnEndElement.InvokeReverse(args);
    // Comes after the handlers because it pops the namespace scope they need to resolve the name
    // of the closing element.
    FContextHandler->Events().OnEndThisElement.Invoke(args);
    FCurrentElement.clear();
}

} // namespace Zof::Xml
