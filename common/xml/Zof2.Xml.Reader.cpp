// The tokenizer is one coroutine: whenever it needs a character that has not arrived yet it suspends, and the
// next step resumes it exactly there. Pull and push reading therefore run the same code and deliver the same
// tokens, however the input is cut into chunks.
#include "Zof2.Xml.Reader.h"
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <utility>
#include "Platform.Rtl.Text.h"

namespace Zof::Xml {

namespace H = TXmlCharHelper;

namespace {

// Coroutine frames of the tokenizer are small and short-lived: a per-thread free list keeps them off the
// heap.
class TFramePool {
public:
    // Sizes are rounded up to steps of 64 bytes, with one bucket per step: a 100-byte frame gives
    // (100 + 63) / 64 = bucket 2, a block of 128 bytes. Pooled buckets end at 63, so a request
    // above 63 * 64 = 4032 bytes goes to the heap.
    static constexpr std::size_t Granule = 64, Buckets = 64;
    // The flag goes up before the lists are emptied: from here on Allocate and Free on this thread
    // must no longer touch FFree.
    ~TFramePool() {
        Destroyed = true;
        for (auto& bucket : FFree)
            for (void* p : bucket)
                ::operator delete(p);
    }
    // A reader destroyed after its thread's pool (a static one at exit) goes straight to the heap.
    static thread_local bool Destroyed;
    // A new block gets the full size of its bucket, not the size asked for. That lets a later
    // frame of another size in the same bucket reuse it.
    void* Allocate(std::size_t size) {
        std::size_t b = (size + Granule - 1) / Granule;
        if (Destroyed || b >= Buckets)
            return ::operator new(b < Buckets ? b * Granule : size);
        auto& bucket = FFree[b];
        if (bucket.empty())
            return ::operator new(b* Granule);
        void* p = bucket.back();
        bucket.pop_back();
        return p;
    }
    // The size must be the one given to Allocate, because the bucket is worked out from it again.
    // A bucket holds at most 256 idle blocks and the rest return to the heap. A block released on
    // another thread joins that thread's list, which works because the blocks come from the global
    // operator new.
    void Free(void* p, std::size_t size) {
        std::size_t b = (size + Granule - 1) / Granule;
        if (Destroyed || b >= Buckets || FFree[b].size() >= 256) {
            ::operator delete(p);
            return;
        }
        FFree[b].push_back(p);
    }

private:
    std::vector<void*> FFree[Buckets];
};

// Kept apart from the pool object because it is read after the pool's destructor has run. A plain
// bool has no destructor, so it keeps its value until the thread's storage goes.
thread_local bool TFramePool::Destroyed = false;
thread_local TFramePool FramePool;

} // namespace

// A coroutine that starts when it is awaited and hands control back to its awaiter when it ends.
// The object owns the frame. A nested task is a temporary in its parent's frame, so destroying the
// top task frees the whole chain, wherever it was suspended.
struct TXmlReader::TTask {
    struct promise_type {
        // Both operators get the frame size from the compiler, so the pool sees the same number on
        // release as on allocation and finds the same bucket.
        static void* operator new(std::size_t size) { return FramePool.Allocate(size); }
        static void operator delete(void* p, std::size_t size) { FramePool.Free(p, size); }
        // The coroutine waiting for this one. It stays null for the top task, which Step resumes
        // by hand.
        std::coroutine_handle<> Continuation;
        std::exception_ptr Error;
        TTask get_return_object() { return TTask(std::coroutine_handle<promise_type>::from_promise(*this)); }
        // The body must not start on the call itself: the constructor calls Run() while FRun is
        // still null, and the body uses FRun from its first line.
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct TFinal {
            bool await_ready() noexcept { return false; }
            // Returning a handle jumps straight into the awaiting coroutine without growing the
            // stack, even after many short tasks in a row. The top task has no awaiter: the no-op
            // handle makes resume() return to Step, and the frame stays alive so that Step can
            // read its error.
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto c = h.promise().Continuation;
                return c ? c : std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        TFinal final_suspend() noexcept { return {}; }
        void return_void() {}
        // The exception is parked in the promise; await_resume throws it again in the parent. An
        // error raised deep in a nested reader thus climbs task by task to Run, where Step picks
        // it up.
        void unhandled_exception() { Error = std::current_exception(); }
    };
    explicit TTask(std::coroutine_handle<promise_type> h) : H(h) {}
    // The source is left with a null handle, so exactly one of the two objects destroys the frame.
    TTask(TTask&& other) noexcept : H(std::exchange(other.H, {})) {}
    TTask(const TTask&) = delete;
    ~TTask() {
        if (H)
            H.destroy();
    }
    bool await_ready() const noexcept { return false; }
    // Records who waits, then starts the child by transferring to it. The parent runs on when the
    // child reaches its final suspension, not when the child suspends for input.
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) noexcept {
        H.promise().Continuation = parent;
        return H;
    }
    void await_resume() {
        if (H.promise().Error)
            std::rethrow_exception(H.promise().Error);
    }
    std::coroutine_handle<promise_type> H;
};

// What has to survive between two calls of Step: the coroutine chain, the place to resume it, and
// markup or a reference that was found while text was still to be delivered. Top must stay
// declared before Resume, which is initialised from it.
struct TXmlReader::TRunState {
    explicit TRunState(TTask top) : Top(std::move(top)), Resume(Top.H) {}
    TTask Top;
    // The innermost suspended coroutine, which may be several tasks below Top. Step resumes this
    // one directly, and the chain above it continues through the stored continuations.
    std::coroutine_handle<> Resume;
    // Set just before a suspension to tell Step's caller why the coroutine stopped.
    TXmlReadState Result = TXmlReadState::Eof;
    char32_t NameEnd = 0;       // the character that ended the last name
    bool PendingEof = false;    // text ran into the end of input
    bool PendingMarkup = false; // text ended by "<": the markup starts with PendingChar
    // Text ended by a reference that is to be delivered as its own token; the "&" is already
    // consumed.
    bool PendingReference = false;
    char32_t PendingChar = 0;
    // Where the held-back "<" or "&" stood. By the time its token is read, the stream position may
    // have moved past it.
    int PendingLine = 0, PendingColumn = 0;
};

namespace {

// Awaiting this stops the whole tokenizer: it stores the handle of the coroutine that suspends and
// resumes no other, so control falls back to Step. The caller sets Result first, because nothing
// runs between the suspension and Step's return.
struct TSuspend {
    TXmlReader::TRunState* State;
    bool await_ready() noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) noexcept;
    void await_resume() noexcept {}
};

// What kind of name ReadName reads. The values index its table of descriptions, so the order here
// and there must match.
enum TNameContext { NameElement, NameCloseElement, NameAttribute, NameProcessingInstruction };

struct RErrorInfo {
    const char* Message;
    TXmlErrorKind Kind;
};

// RaiseError indexes this table with the numeric value of TXmlErrorCode, so the rows must stand in
// the order of that enumeration. Each "%s" is replaced by the next argument, left to right; the
// texts do not go through printf.
const RErrorInfo ErrorTable[] = {
    {"Invalid name start character \"%s\".", TXmlErrorKind::InvalidCharacter},
    {"Invalid character \"%s\" in text content.", TXmlErrorKind::InvalidCharacter},
    {"Unexpected character \"%s\".", TXmlErrorKind::InvalidCharacter},
    {"Unexpected character \"%s\" after attribute name \"%s\" in element \"%s\". Expected \"=\".",
     TXmlErrorKind::InvalidCharacter},
    {"Unexpected character \"%s\" after \"=\" for attribute \"%s\" in element \"%s\". Expected opening quote "
     "(' or \").",
     TXmlErrorKind::InvalidCharacter},
    {"Unexpected character \"%s\" after closing element name \"%s\". Expected \">\".",
     TXmlErrorKind::InvalidCharacter},
    {"Unexpected character \"%s\" after \"<!DOCTYPE\". Expected whitespace.",
     TXmlErrorKind::InvalidCharacter},
    {"Unexpected character \"%s\" after \"/\" in start tag of element \"%s\". Expected \">\".",
     TXmlErrorKind::InvalidCharacter},
    {"Unexpected character \"%s\" after \"?\" in XML declaration. Expected \">\".",
     TXmlErrorKind::InvalidCharacter},
    {"Unexpected character \"%s\" in value of attribute \"%s\" in element \"%s\".",
     TXmlErrorKind::InvalidCharacter},
    {"Unexpected character \"%s\" while parsing \"%s\". Expected \"%s\".", TXmlErrorKind::InvalidCharacter},
    {"Unexpected character \"%s\" after \"<!\". Expected \"[\", \"-\" or \"DOCTYPE\".",
     TXmlErrorKind::InvalidCharacter},
    {"Unexpected character \"%s\" after element name \"%s\". Expected whitespace, \">\" or \"/>\".",
     TXmlErrorKind::InvalidCharacter},
    {"Unexpected character \"%s\" after processing instruction target \"%s\". Expected whitespace or \"?>\".",
     TXmlErrorKind::InvalidCharacter},
    {"Unexpected character \"%s\" in element \"%s\". Expected attribute name, \">\" or \"/>\".",
     TXmlErrorKind::InvalidCharacter},
    {"Duplicate attribute \"%s\" in element \"%s\".", TXmlErrorKind::InvalidStructure},
    {"Unexpected character \"%s\". Expected element name.", TXmlErrorKind::InvalidCharacter},
    {"Unexpected character \"%s\". Expected element name after \"</\".", TXmlErrorKind::InvalidCharacter},
    {"Unexpected character \"%s\". Expected processing instruction target after \"<?\".",
     TXmlErrorKind::InvalidCharacter},
    {"Unexpected end tag \"%s\". Expected \"%s\".", TXmlErrorKind::InvalidStructure},
    {"Unexpected end tag \"%s\". No matching start element exists.", TXmlErrorKind::InvalidStructure},
    {"Text is not allowed outside the document element.", TXmlErrorKind::InvalidStructure},
    {"Invalid \"]]>\" sequence found in character data.", TXmlErrorKind::InvalidCharacter},
    {"Invalid processing instruction target \"%s\".", TXmlErrorKind::InvalidStructure},
    {"Invalid DOCTYPE declaration.", TXmlErrorKind::InvalidStructure},
    {"Unexpected end of input while reading %s.", TXmlErrorKind::InvalidStructure},
    {"Unexpected end of document. One or more elements were not closed.", TXmlErrorKind::InvalidStructure},
    {"The document is empty.", TXmlErrorKind::InvalidStructure},
    {"The document does not contain a root element.", TXmlErrorKind::InvalidStructure},
    {"XML error.", TXmlErrorKind::InvalidStructure},
    {"The entity \"%s\" was referenced, but not declared.", TXmlErrorKind::InvalidStructure},
    {"Unexpected character \"%s\" while parsing entity reference \"%s\". Expected \";\".",
     TXmlErrorKind::InvalidCharacter},
    {"Invalid entity name start character \"%s\".", TXmlErrorKind::InvalidCharacter},
    {"Invalid entity reference \"&;\": entity name is missing.", TXmlErrorKind::InvalidCharacter},
    {"Invalid syntax for decimal character reference \"%s\". Expected a decimal digit (0-9), but found "
     "\"%s\".",
     TXmlErrorKind::InvalidCharacter},
    {"Invalid syntax for hexadecimal character reference \"%s\". Expected a hexadecimal digit (0-9, A-F), "
     "but found "
     "\"%s\".",
     TXmlErrorKind::InvalidCharacter},
    {"Character reference \"%s\" is outside the allowed XML character range.",
     TXmlErrorKind::InvalidCharacter},
    {"Unexpected end of input while parsing entity reference \"%s\".", TXmlErrorKind::InvalidCharacter},
    {"DOCTYPE declaration is not allowed after the document element has started.",
     TXmlErrorKind::InvalidStructure},
    {"XML declaration is only allowed at the beginning of the document.", TXmlErrorKind::InvalidStructure},
    {"The document must contain exactly one root element.", TXmlErrorKind::InvalidStructure},
    {"Markup is not allowed after the document element.", TXmlErrorKind::InvalidStructure},
    {"A comment was not closed. Expected \"-->\".", TXmlErrorKind::InvalidStructure},
    {"A CDATA section was not closed. Expected \"]]>\".", TXmlErrorKind::InvalidStructure},
    {"A DOCTYPE declaration was not closed. Expected \">\".", TXmlErrorKind::InvalidStructure},
    {"Entity expansion limit exceeded while expanding \"%s\".", TXmlErrorKind::InvalidStructure},
    {"Elements are nested deeper than %s levels.", TXmlErrorKind::InvalidStructure},
};

std::string Utf8Of(char32_t c) {
    std::string s;
    AppendUtf8(s, c);
    return s;
}

// Shows a forbidden character by its code, since the character itself may not be printable: U+0001
// gives 0x0001, and U+1F600 gives 0x1F600, as four digits are a minimum.
std::string Hex4(char32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%04X", static_cast<unsigned>(c));
    return buffer;
}

// Cuts by characters, not bytes: the detour through UTF-32 keeps a multi-byte sequence from being
// split. With tail set the end of the text is kept, which suits the text just before an error.
std::string CutText(const std::string& s, std::size_t maxChars, bool tail) {
    if (Platform::Rtl::Utf8Length(s) <= maxChars)
        return s;
    std::u32string u = Platform::Rtl::Utf8ToUtf32(s);
    return Platform::Rtl::Utf32ToUtf8(tail ? u.substr(u.size() - maxChars) : u.substr(0, maxChars));
}

// Leading and trailing spaces dropped, runs of spaces joined (XML 1.0, 3.3.3, for types other than CDATA).
std::string CollapsedSpaces(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (const char c : s) {
        if (c == ' ') {
            // A space is added only after a character that is not a space, so leading ones vanish
            // and runs shrink to one. For "  a   b " the loop leaves "a b ", and the step after it
            // removes the last space.
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else {
            out += c;
        }
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// CR LF, a lone CR and a lone LF each become the configured break (XML 1.0, 2.11); DoNotProcess keeps them.
std::string WithLineBreaks(const std::string& s, TXmlLineBreak setting) {
    if (setting == TXmlLineBreak::DoNotProcess || s.find_first_of("\r\n") == std::string::npos)
        return s;
    const char* brk = setting == TXmlLineBreak::LF ? "\n" : setting == TXmlLineBreak::CR ? "\r" : "\r\n";
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            // The LF of a pair is skipped so that the pair yields one break: with LF configured,
            // "a", CR, LF, CR, "b" becomes "a", two line feeds, "b".
            if (i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
            out += brk;
        } else if (s[i] == '\n') {
            out += brk;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool EndsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Indexed by the numeric value of TXmlTokenType without a range check, so a new token type needs
// its name here, at the same place.
const char* const TokenTypeNames[] = {"None",
                                      "DocumentStart",
                                      "OpenXmlDeclaration",
                                      "XmlDeclarationAttribute",
                                      "CloseXmlDeclaration",
                                      "OpenElement",
                                      "Attribute",
                                      "FinishOpenElement",
                                      "EmptyCloseElement",
                                      "CloseElement",
                                      "Text",
                                      "EntityReference",
                                      "CDATA",
                                      "Comment",
                                      "ProcessingInstruction",
                                      "DocType",
                                      "Whitespace",
                                      "EOF"};
// Indexed by TXmlReadPhase in the same way.
const char* const ReadPhaseNames[] = {"None",
                                      "Text",
                                      "OpenElement",
                                      "OpenElementName",
                                      "Attribute",
                                      "CloseElement",
                                      "EmptyElementClose",
                                      "Entity",
                                      "ProcessingInstruction",
                                      "Comment",
                                      "CData",
                                      "DocType",
                                      "ExclamationNode"};

} // namespace

void TSuspend::await_suspend(std::coroutine_handle<> h) noexcept {
    State->Resume = h;
}

const char* TokenTypeName(TXmlTokenType type) {
    return TokenTypeNames[static_cast<int>(type)];
}
const char* ReadPhaseName(TXmlReadPhase phase) {
    return ReadPhaseNames[static_cast<int>(phase)];
}

// ---- token list, settings, exception
// -------------------------------------------------------------------------

TXmlReaderToken& TXmlReaderTokenList::NewToken() {
    // Slots past FCount are reused before new ones are made. They are held by pointer, so a token
    // keeps its address when the vector grows.
    if (FCount >= static_cast<int>(FReaderTokens.size()))
        FReaderTokens.push_back(std::make_unique<TXmlReaderToken>());
    auto& t = *FReaderTokens[FCount];
    t.TokenType = TXmlTokenType::None;
    t.TokenName.clear();
    t.TokenValue.clear();
    // The slot is not counted yet. Until AddLast is called, Count() leaves it out and another
    // NewToken returns the same slot, emptied.
    FPrepared = true;
    return t;
}

// Second half of the pair NewToken, AddLast: it makes the filled slot count. The flag stops a
// second call from counting a slot nobody filled.
void TXmlReaderTokenList::AddLast() {
    if (!FPrepared)
        throw Platform::Rtl::Exception("Cannot add last token: no token was created via NewToken");
    FPrepared = false;
    ++FCount;
}

// The range tested is that of the allocated slots, which can be more than the counted ones, so a
// walk over the current tokens has to stop at Count().
TXmlReaderToken& TXmlReaderTokenList::GetToken(int index) {
    if (index < 0 || index >= static_cast<int>(FReaderTokens.size()))
        throw Platform::Rtl::EArgumentException("Argument out of range");
    return *FReaderTokens[index];
}

const TXmlReaderToken& TXmlReaderTokenList::GetToken(int index) const {
    return const_cast<TXmlReaderTokenList*>(this)->GetToken(index);
}

// Compares addresses, not contents, and looks at the counted tokens; -1 means the token is not
// among them.
int TXmlReaderTokenList::IndexOf(const TXmlReaderToken* token) const {
    for (int i = 0; i < FCount; ++i)
        if (FReaderTokens[i].get() == token)
            return i;
    return -1;
}

// Starts with the five entities that XML predefines. ReadReference looks named references up in
// this one map, so these work without a DOCTYPE, and entities declared in one are added beside
// them.
TXmlReaderSettings::TXmlReaderSettings()
    : FEntities{{"quot", "\""}, {"amp", "&"}, {"apos", "'"}, {"lt", "<"}, {"gt", ">"}} {}

// The exception text carries the position, while the bare message is kept apart so that
// DetailedMessage can list line and column as fields of their own.
EXmlReaderException::EXmlReaderException(TXmlErrorCode code, const std::string& message,
                                         const TXmlErrorContext& context)
    : Exception(message + " (line " + std::to_string(context.Line) + ", column " +
                std::to_string(context.Column) + ")"),
      FCode(code), FBareMessage(message), FContext(context) {}

std::string EXmlReaderException::DetailedMessage() const {
    const std::string crlf = "\r\n";
    return FBareMessage + crlf + crlf + "Line: " + std::to_string(FContext.Line) + crlf +
           "Column: " + std::to_string(FContext.Column) + crlf +
           "TokenType: " + TokenTypeName(FContext.TokenType) + crlf + "TokenName: " + FContext.TokenName +
           crlf + "TokenValue: " + FContext.TokenValue + crlf + "NodePath: " + FContext.NodePath + crlf +
           "Phase: " + ReadPhaseName(FContext.Phase) + crlf + "NearText: " + FContext.NearText;
}

// ---- construction and driving
// --------------------------------------------------------------------------------

TXmlReader::TXmlReader(IXmlByteSourcePtr source, std::string_view encoding,
                       TXmlReaderTokenList* attributeTokens)
    : FSource(std::move(source)), FAttributeTokens(attributeTokens) {
    // Null when the source cannot be pushed to, which PushBytes then reports. The pointer borrows
    // the object that FSource keeps alive.
    FPusher = dynamic_cast<IXmlPushByteSource*>(FSource.get());
    // A caller may pass its own list to see the attributes of the current tag; that list must
    // outlive the reader. Otherwise the reader makes a private one, since the duplicate check and
    // the attribute defaults depend on it.
    if (!FAttributeTokens) {
        FOwnAttributeTokens = std::make_unique<TXmlReaderTokenList>();
        FAttributeTokens = FOwnAttributeTokens.get();
    }
    TEncodingPtr forced;
    if (!encoding.empty()) {
        // A forced encoding is what the caller knows the bytes to be; the declaration does not override it.
        if (!TryEncodingByName(encoding, forced))
            throw EInvalidXmlInput("Unknown encoding \"" + std::string(encoding) + "\"", 0);
        FAllowSetEncodingFromFile = false;
    }
    FStreamReader = std::make_unique<TInternalXmlStreamReader>(FSource, forced);
    // Set just when no encoding is forced, the one case in which ApplyDeclaredEncoding may still
    // change the decoder.
    if (!forced)
        FStreamReader->SetStopAfterFirstGreaterThan(true);
    // Run() returns a task that has not started, so no input is read here. The first Step begins
    // it, when FRun is in place.
    FRun = std::make_unique<TRunState>(Run());
}

TXmlReader::TXmlReader(std::istream& stream, std::string_view encoding, TXmlReaderTokenList* attributeTokens)
    : TXmlReader(std::make_shared<TXmlStreamSource>(stream), encoding, attributeTokens) {}

// The text is UTF-8. With an encoding named, it is first converted to bytes of that encoding and
// then read back with the same one, which exercises the decoder. The bytes are copied into the
// stream, so the caller's text need not live on.
std::unique_ptr<TXmlReader> TXmlReader::FromString(std::string_view text, std::string_view encoding) {
    std::string bytes;
    if (encoding.empty()) {
        bytes = std::string(text);
    } else {
        TEncodingPtr enc;
        if (!TryEncodingByName(encoding, enc))
            throw EInvalidXmlInput("Unknown encoding \"" + std::string(encoding) + "\"", 0);
        // Goes code point by code point; one that the encoding cannot express becomes a question
        // mark instead of failing the whole text.
        for (std::size_t i = 0; i < text.size();)
            if (!enc->Encode(NextUtf8(text, i), bytes))
                bytes += '?';
    }
    auto stream = std::make_unique<std::istringstream>(std::move(bytes));
    auto source = std::make_shared<TXmlStreamSource>(std::move(stream));
    // An encoding is passed in both cases, so it counts as forced and an encoding attribute inside
    // the text has no effect.
    return std::make_unique<TXmlReader>(source, encoding.empty() ? "UTF-8" : encoding);
}

TXmlReader::~TXmlReader() = default;

// Runs the tokenizer up to its next suspension. Token means FToken is ready, NeedMoreInput means
// the source had nothing yet and Step may be called again after more bytes arrive, Eof means the
// coroutine has ended. After an end or an error FRun is null, and further calls return Eof.
TXmlReadState TXmlReader::Step() {
    if (!FRun)
        return TXmlReadState::Eof;
    FRun->Result = TXmlReadState::Eof;
    FRun->Resume.resume();
    if (!FRun->Top.H.done())
        return FRun->Result;
    // The error must be taken out first: it lives in the promise, which the reset destroys
    // together with the frame.
    std::exception_ptr error = FRun->Top.H.promise().Error;
    FRun.reset();
    if (error) {
        // Decoding errors from the stream reader know just a position, so they are replaced by one
        // that also names the element path. Other exceptions, such as the syntax errors from
        // RaiseError, pass through unchanged.
        try {
            std::rethrow_exception(error);
        } catch (const EInvalidEncoding& e) {
            throw EInvalidXmlInput("Invalid encoding while reading \"" + NodePathAsString() + "\".",
                                   e.Position());
        } catch (const EEndOfInputReached& e) {
            throw EInvalidXmlInput("Unexpected end of input while reading \"" + NodePathAsString() + "\".",
                                   e.Position());
        }
    }
    return TXmlReadState::Eof;
}

// The pull interface: true for a token, false at the end. The EOF token also gives false, so a
// loop on Read ends without handling it.
bool TXmlReader::Read() {
    switch (Step()) {
    case TXmlReadState::Token:
        return FToken.TokenType != TXmlTokenType::EOF_;
    case TXmlReadState::Eof:
        return false;
    default:
        // In pull mode the input has to be there when asked for. The reader is closed before the
        // throw, so a later Read returns false.
        FRun.reset();
        throw EInvalidXmlInput("Unexpected NeedMoreInput in pull mode.", 0);
    }
}

// The push interface. Unlike Read it returns true for the EOF token as well, and false both when
// input is missing and when reading has ended.
bool TXmlReader::NextTokenAvailable() {
    return Step() == TXmlReadState::Token;
}

void TXmlReader::PushBytes(std::string_view data, bool isFinal) {
    if (!FPusher)
        throw EXmlPushNotSupported("This TXmlReader was not created with a push-capable byte source.");
    FPusher->PushBytes(data, isFinal);
}

bool TXmlReader::Eof() {
    return FStreamReader->Eof();
}

int TXmlReader::NodePathCount() const {
    return FOpenElementTokens.Count();
}

// Index 0 is the outermost open element. While the XML declaration is being read, the list holds
// its "xml" entry instead.
std::string TXmlReader::GetNodePath(int index) const {
    return FOpenElementTokens.GetToken(index).TokenName;
}

std::string TXmlReader::NodePathAsString() const {
    // In the prolog the stack can hold the "xml" entry of the declaration, which is no element, so
    // no path is given there. Inside b in a the result is "/a/b".
    if (FDocPhase == TXmlDocumentPhase::Prolog || FOpenElementTokens.Count() == 0)
        return {};
    std::string path;
    for (int i = 0; i < FOpenElementTokens.Count(); ++i)
        path += "/" + FOpenElementTokens.GetToken(i).TokenName;
    return path;
}

// Gathers what an error message can tell at the moment of failure. The position asked for selects
// one of the saved places: a mismatched end tag points at its token's start, a wrong character at
// itself, an unclosed comment at the place where its content began.
TXmlErrorContext TXmlReader::ErrorContext(TXmlErrorPosition position) const {
    TXmlErrorContext c;
    switch (position) {
    case TXmlErrorPosition::TokenStart:
        c.Line = FTokenLineNumber;
        c.Column = FTokenColumnNumber;
        break;
    case TXmlErrorPosition::CurrentChar:
        // The last character read, as opposed to the stream position, which is already past it.
        // The column is kept at 1 or more.
        c.Line = FStreamReader->PrevLineNumber();
        c.Column = std::max(1, FStreamReader->PrevColumnNumber());
        break;
    case TXmlErrorPosition::StreamPosition:
        c.Line = FStreamReader->LineNumber();
        c.Column = FStreamReader->ColumnNumber();
        break;
    case TXmlErrorPosition::DelimitedStart:
        c.Line = FDelimitedStartLine;
        c.Column = FDelimitedStartColumn;
        break;
    case TXmlErrorPosition::EntityStart:
        c.Line = FEntityStartLine;
        c.Column = FEntityStartColumn;
        break;
    }
    c.Phase = FPhase;
    // The type is None while a token is still being read, since Run clears it beforehand. Then the
    // details are put together from the phase and from the buffers filled so far.
    if (FToken.TokenType != TXmlTokenType::None) {
        c.TokenType = FToken.TokenType;
        c.TokenName = FToken.TokenName;
        c.TokenValue = FToken.TokenValue;
    } else {
        switch (FPhase) {
        case TXmlReadPhase::Text:
            c.TokenType = TXmlTokenType::Text;
            c.TokenValue = FMainBuffer;
            break;
        case TXmlReadPhase::Entity:
            c.TokenType = TXmlTokenType::EntityReference;
            c.TokenName = FEntityBuffer;
            c.TokenValue = FEntityConsumed;
            break;
        case TXmlReadPhase::ProcessingInstruction:
            c.TokenType = TXmlTokenType::ProcessingInstruction;
            break;
        case TXmlReadPhase::Comment:
            c.TokenType = TXmlTokenType::Comment;
            break;
        case TXmlReadPhase::CData:
            c.TokenType = TXmlTokenType::CDATA;
            break;
        case TXmlReadPhase::DocType:
            c.TokenType = TXmlTokenType::DocType;
            break;
        case TXmlReadPhase::ExclamationNode:
            c.TokenValue = "<!";
            break;
        case TXmlReadPhase::None:
            c.TokenType = FLastTokenType;
            break;
        default:
            c.TokenName = FName;
            break;
        }
        if (c.TokenValue.empty() && FPhase != TXmlReadPhase::ExclamationNode)
            c.TokenValue = FMainBuffer;
    }
    c.TokenName = CutText(c.TokenName, 80, false);
    c.TokenValue = CutText(c.TokenValue, 200, false);
    c.NodePath = NodePathAsString();
    // Inside a reference the text read since "&" says more than the buffer. Otherwise the opener,
    // such as "<!--", is followed by the last 160 characters of the content.
    c.NearText = FPhase == TXmlReadPhase::Entity ? FEntityConsumed
                                                 : FDelimitedBeginTag + CutText(FMainBuffer, 160, true);
    return c;
}

// Throws in every case, and callers rely on that: they go on after the call as if the condition
// had been ruled out. The row's kind decides which of the two exception classes is thrown.
void TXmlReader::RaiseError(TXmlErrorCode code, TXmlErrorPosition position, std::vector<std::string> args) {
    const RErrorInfo& info = ErrorTable[static_cast<int>(code)];
    std::string message = info.Message;
    std::size_t at = 0;
    for (const auto& arg : args) {
        at = message.find("%s", at);
        if (at == std::string::npos)
            break;
        message.replace(at, 2, arg);
        // Continues after the inserted text, so a "%s" inside a name or value taken from the
        // document is not filled in again.
        at += arg.size();
    }
    TXmlErrorContext context = ErrorContext(position);
    if (info.Kind == TXmlErrorKind::InvalidCharacter)
        throw EXmlInvalidCharacter(code, message, context);
    throw EXmlInvalidStructure(code, message, context);
}

// ---- the tokenizer
// -----------------------------------------------------------------------------------------------

using C = TXmlErrorCode;
using P = TXmlErrorPosition;

// Reads one character into c, suspending while none has arrived; onEnd runs at the end of the input.
#define XML_GET(c, onEnd)                                                                                    \
    for (;;) {                                                                                               \
        int got_ = FStreamReader->TryNextChar(c);                                                            \
        if (got_ > 0)                                                                                        \
            break;                                                                                           \
        if (got_ < 0) {                                                                                      \
            onEnd;                                                                                           \
        }                                                                                                    \
        FRun->Result = TXmlReadState::NeedMoreInput;                                                         \
        co_await TSuspend{FRun.get()};                                                                       \
    }

// For input that ends where markup must go on. RaiseError throws, so XML_GET does not reach its
// suspension after it.
#define XML_END(what) RaiseError(C::UnexpectedEndOfInput, P::StreamPosition, {what})

// Completes the token in FToken but does not suspend: it sets FDelivered, and Run hands the token
// out once the reading coroutine has returned. A caller that wants a phase to remain set must set
// it after this call, which resets it.
void TXmlReader::Deliver(TXmlTokenType type) {
    FToken.TokenType = type;
    FPhase = TXmlReadPhase::None;
    FDelimitedBeginTag.clear();
    // Dropped whitespace leaves FLastTokenType as it was, so what follows is judged by the last
    // token that was delivered. Run sees FDelivered false and reads on without suspending.
    if (type == TXmlTokenType::Whitespace && FSettings.WhitespaceHandling == TWhitespaceHandling::None) {
        FDelivered = false;
        return;
    }
    // Lets EndChecks tell a document without content from one that holds, say, a comment but no
    // root element.
    if (type != TXmlTokenType::Whitespace)
        FAnyMarkupSeen = true;
    UpdatePhase();
    FLastTokenType = type;
    FDelivered = true;
}

// Moves the document from prolog to root element to what follows it. The order of calls matters:
// CloseCheck must have removed the element already, as an empty stack is the sign that the root
// has closed.
void TXmlReader::UpdatePhase() {
    switch (FToken.TokenType) {
    case TXmlTokenType::OpenElement:
        if (FDocPhase == TXmlDocumentPhase::AfterDocumentElement)
            RaiseError(C::MultipleRootElements, P::TokenStart, {});
        FDocPhase = TXmlDocumentPhase::DocumentElement;
        break;
    case TXmlTokenType::EmptyCloseElement:
    case TXmlTokenType::CloseElement:
        if (FOpenElementTokens.Count() == 0 && FDocPhase == TXmlDocumentPhase::DocumentElement)
            FDocPhase = TXmlDocumentPhase::AfterDocumentElement;
        break;
    default:
        break;
    }
}

// Takes the innermost element off the stack. compareName is false for "/>" and "?>", which carry
// no name of their own; for an end tag the names must be equal, so "<a><b></a>" fails with "a"
// found and "b" expected.
void TXmlReader::CloseCheck(bool compareName, const std::string& name) {
    if (FOpenElementTokens.Count() == 0)
        RaiseError(C::TooManyClosingElements, P::TokenStart, {name});
    const auto& innermost = FOpenElementTokens.GetToken(FOpenElementTokens.Count() - 1).TokenName;
    if (compareName && innermost != name)
        RaiseError(C::MismatchedCloseElement, P::TokenStart, {name, innermost});
    FOpenElementTokens.DeleteLast();
}

// Adds up the bytes of replacement text over all references, not per entity: an entity of 1000
// bytes used 500 times counts 500000. This bounds the output that a small document can produce by
// repetition.
void TXmlReader::CountExpansion(const std::string& name, std::size_t length) {
    if (length <= 1)
        return; // one character cannot amplify the input
    FTotalExpansion += length;
    if (FTotalExpansion > FSettings.MaxEntityExpansion)
        RaiseError(C::EntityExpansionLimit, P::EntityStart, {name});
}

// Called with the value of the declaration's encoding attribute, and acts on the first one at
// most. An unknown name is ignored, and reading goes on with the current encoding.
void TXmlReader::ApplyDeclaredEncoding(const std::string& name) {
    if (!FAllowSetEncodingFromFile)
        return;
    FAllowSetEncodingFromFile = false;
    // A byte-order mark, or a stream found to be something other than UTF-8, is stronger evidence
    // than the declaration.
    if (FStreamReader->EncodingFromPreamble() || FStreamReader->EncodingType() != TXmlEncodingType::UTF8)
        return;
    TEncodingPtr declared;
    if (!TryEncodingByName(name, declared))
        return;
    // Only an 8-bit stream found without a byte-order mark can still turn out to be another 8-bit code page.
    if (declared->CodePage() == 1200 || declared->CodePage() == 1201)
        return;
    if (EncodingName(*declared) == EncodingName(FStreamReader->Encoding()))
        return;
    FStreamReader->ChangeEncoding(declared);
    FStreamReader->SetOwnsEncoding(true);
}

// The top loop; each round reads at most one token and suspends if it was delivered. A tag is
// spread over several rounds, as its name, its attributes and its end are separate tokens, and
// FLastTokenType tells the next round whether it is still inside one.
TXmlReader::TTask TXmlReader::Run() {
    for (;;) {
        // Both ways to the end of input lead here, so a last text token goes out before the final
        // checks can fail. The EOF token is delivered once; the step after it ends the coroutine.
        if (FRun->PendingEof) {
            FRun->PendingEof = false;
            co_await EndChecks();
            FToken = {};
            Deliver(TXmlTokenType::EOF_);
            FRun->Result = TXmlReadState::Token;
            co_await TSuspend{FRun.get()};
            co_return;
        }
        // ReadText has already consumed "<" and the character after it. The token start is set
        // back to that "<", and the type is cleared so that an error describes the markup, not the
        // text before it.
        if (FRun->PendingMarkup) {
            FRun->PendingMarkup = false;
            FTokenLineNumber = FRun->PendingLine;
            FTokenColumnNumber = FRun->PendingColumn;
            FToken.TokenType = TXmlTokenType::None;
            co_await ReadMarkup(FRun->PendingChar);
        } else if (FRun->PendingReference) {
            // The "&" is consumed, so ReadReference can begin with the character after it. No
            // target is passed, which makes it deliver a token of its own.
            FRun->PendingReference = false;
            FTokenLineNumber = FRun->PendingLine;
            FTokenColumnNumber = FRun->PendingColumn;
            FToken.TokenType = TXmlTokenType::None;
            co_await ReadReference(false, nullptr);
        } else {
            // Ends without an EOF token and without reading on, so whatever follows the root
            // element in the stream is neither checked nor turned into tokens.
            if (FSettings.BreakReading == TXmlBreakReading::AfterDocumentElement &&
                FDocPhase == TXmlDocumentPhase::AfterDocumentElement)
                co_return;
            char32_t c = 0;
            bool end = false;
            // The break leaves the loop inside the macro, not the outer one; c keeps its old value
            // then, and end tells the two cases apart.
            XML_GET(c, end = true; break);
            TXmlTokenType last = FLastTokenType;
            bool declaration =
                last == TXmlTokenType::OpenXmlDeclaration || last == TXmlTokenType::XmlDeclarationAttribute;
            // True from the tag's name until its end token. In this state the next character
            // belongs to the tag, and "<" or "&" has no meaning of its own.
            bool inTag =
                declaration || last == TXmlTokenType::OpenElement || last == TXmlTokenType::Attribute;
            if (end) {
                if (inTag)
                    XML_END(declaration ? "the XML declaration" : "a start tag");
                FRun->PendingEof = true;
                continue;
            }
            FToken.TokenType = TXmlTokenType::None;
            FTokenLineNumber = FStreamReader->PrevLineNumber();
            FTokenColumnNumber = FStreamReader->PrevColumnNumber();
            if (inTag) {
                const char* what = declaration ? "the XML declaration" : "a start tag";
                // Needed between two attributes: a="1"b="2" is refused. Directly after the tag's
                // name it is not asked for, because the whitespace there was already consumed when
                // the name ended.
                bool hadSpace = false;
                while (H::IsWhiteSpaceChar(c)) {
                    hadSpace = true;
                    XML_GET(c, XML_END(what));
                }
                // The token begins at the first character after the whitespace, so the start is
                // taken again.
                FTokenLineNumber = FStreamReader->PrevLineNumber();
                FTokenColumnNumber = FStreamReader->PrevColumnNumber();
                // The top of the stack is the element whose tag is being read, or "xml" in the
                // declaration.
                std::string element = FOpenElementTokens.GetToken(FOpenElementTokens.Count() - 1).TokenName;
                FToken.TokenValue.clear();
                // The defaults the internal subset declares for attributes the tag leaves out come as
                // attributes of their own, one per step, right before the tag ends.
                if (!declaration && (c == U'>' || c == U'/') && !FAttributeDecls.empty()) {
                    auto decls = FAttributeDecls.find(element);
                    if (decls != FAttributeDecls.end() && FDefaultsDelivered < decls->second.size()) {
                        // The tag's end is put back and met again in the next round, until each
                        // declaration has had its turn. With x="0" and y="2" declared, <a x="1">
                        // takes three rounds: x is present and passed over, y="2" is delivered,
                        // and then ">" is handled.
                        FStreamReader->Backup(c);
                        const RAttributeDecl& d = decls->second[FDefaultsDelivered++];
                        // A declaration without a default is treated as present, so nothing is
                        // delivered for it.
                        bool present = !d.HasDefault;
                        for (int i = 0; i < FAttributeTokens->Count() && !present; ++i)
                            present = FAttributeTokens->GetToken(i).TokenName == d.Name;
                        if (!present) {
                            auto& slot = FAttributeTokens->NewToken();
                            slot.TokenType = TXmlTokenType::Attribute;
                            slot.TokenName = d.Name;
                            slot.TokenValue = d.Default;
                            FAttributeTokens->AddLast();
                            FToken.TokenName = d.Name;
                            FToken.TokenValue = d.Default;
                            Deliver(TXmlTokenType::Attribute);
                        }
                        // Whitespace before the tag's end was consumed: the next step resumes at its end.
                        FLastTokenType = TXmlTokenType::Attribute;
                        if (FDelivered) {
                            FDelivered = false;
                            FRun->Result = TXmlReadState::Token;
                            co_await TSuspend{FRun.get()};
                        }
                        continue;
                    }
                }
                // Ready for the next tag. The counter had to survive the suspensions between the
                // defaults, so it is a member and not a local.
                FDefaultsDelivered = 0;
                if (c == U'>') {
                    FToken.TokenName = element;
                    if (declaration) {
                        // Removes the "xml" entry that ReadProcessingInstruction put on the stack,
                        // so the root element starts from an empty one.
                        CloseCheck(false, element);
                        Deliver(TXmlTokenType::CloseXmlDeclaration);
                    } else {
                        Deliver(TXmlTokenType::FinishOpenElement);
                    }
                } else if (c == U'/' && !declaration) {
                    FPhase = TXmlReadPhase::EmptyElementClose;
                    XML_GET(c, XML_END(what));
                    if (c != U'>')
                        RaiseError(C::UnexpectedCharAfterEmptyElementSlash, P::CurrentChar,
                                   {Utf8Of(c), element});
                    FToken.TokenName = element;
                    // The element is removed before the token is delivered, as UpdatePhase needs
                    // the shortened stack to notice that <a/> was the whole document element.
                    CloseCheck(false, element);
                    Deliver(TXmlTokenType::EmptyCloseElement);
                } else if (c == U'?' && declaration) {
                    XML_GET(c, XML_END(what));
                    if (c != U'>')
                        RaiseError(C::UnexpectedCharAfterXmlDeclarationClose, P::CurrentChar, {Utf8Of(c)});
                    FToken.TokenName = element;
                    CloseCheck(false, element);
                    Deliver(TXmlTokenType::CloseXmlDeclaration);
                } else {
                    // Attributes are separated from what precedes them by whitespace.
                    if (!hadSpace &&
                        (last == TXmlTokenType::Attribute || last == TXmlTokenType::XmlDeclarationAttribute))
                        RaiseError(C::ExpectedAttributeNameOrTagEnd, P::CurrentChar, {Utf8Of(c), element});
                    co_await ReadAttribute(c, declaration);
                }
            } else if (c == U'<') {
                char32_t next = 0;
                FPhase = TXmlReadPhase::OpenElement;
                XML_GET(next, XML_END("markup"));
                co_await ReadMarkup(next);
            } else if (c == U'&' && !FSettings.ExpandEntities && FOpenElementTokens.Count() > 0) {
                // Content that begins with a reference goes straight to it; through ReadText an
                // empty text token would come first.
                co_await ReadReference(false, nullptr);
            } else {
                co_await ReadText(c);
            }
        }
        // Still false when the round produced whitespace that the settings drop; the loop then
        // reads on within the same step.
        if (FDelivered) {
            FDelivered = false;
            FRun->Result = TXmlReadState::Token;
            co_await TSuspend{FRun.get()};
        }
    }
}

// Open elements are reported first. With none open and the document still in the prolog, no root
// was ever seen: a file with just a comment lacks its root element, while one with nothing or
// blanks alone counts as empty.
TXmlReader::TTask TXmlReader::EndChecks() {
    if (FOpenElementTokens.Count() > 0)
        RaiseError(C::UnclosedElementsAtEnd, P::StreamPosition, {});
    if (FDocPhase == TXmlDocumentPhase::Prolog) {
        if (FAnyMarkupSeen)
            RaiseError(C::MissingDocumentElement, P::StreamPosition, {});
        RaiseError(C::EmptyDocument, P::TokenStart, {});
    }
    co_return;
}

// Reads a name whose first character the caller has consumed. The name ends up in FName and the
// character that ended it in NameEnd. That character is consumed too, so a caller that does not
// use it up must put it back.
TXmlReader::TTask TXmlReader::ReadName(char32_t first, int context) {
    static const char* const what[] = {"an element name", "an end tag", "an attribute name",
                                       "a processing instruction target"};
    FName.clear();
    if (!H::IsNameStartChar(first)) {
        // The cases need no break, because RaiseError throws.
        switch (context) {
        case NameElement:
            RaiseError(C::ExpectedElementName, P::CurrentChar, {Utf8Of(first)});
        case NameCloseElement:
            RaiseError(C::ExpectedCloseElementName, P::CurrentChar, {Utf8Of(first)});
        case NameAttribute: {
            std::string element = FOpenElementTokens.GetToken(FOpenElementTokens.Count() - 1).TokenName;
            RaiseError(C::ExpectedAttributeNameOrTagEnd, P::CurrentChar, {Utf8Of(first), element});
        }
        default:
            RaiseError(C::ExpectedProcessingInstructionTarget, P::CurrentChar, {Utf8Of(first)});
        }
    }
    AppendUtf8(FName, first);
    for (;;) {
        int available = 0;
        // Characters already decoded are taken in bulk. XML_GET then fetches the next one, which
        // may suspend; the collected part stays in FName, so a name cut by a chunk border comes
        // out whole.
        const char32_t* run = FStreamReader->PeekRun(available);
        int k = 0;
        while (k < available && H::IsNameChar(run[k]))
            AppendUtf8(FName, run[k++]);
        FStreamReader->SkipRun(k);
        char32_t c = 0;
        XML_GET(c, XML_END(what[context]));
        if (!H::IsNameChar(c)) {
            FRun->NameEnd = c;
            co_return;
        }
        AppendUtf8(FName, c);
    }
}

// Reads name, "=" and quoted value, with whitespace allowed around the "=". The attribute is
// stored in the list for the tag and also delivered as a token. In the XML declaration the same
// code runs, with its own token type and without declared types.
TXmlReader::TTask TXmlReader::ReadAttribute(char32_t first, bool declaration) {
    FPhase = TXmlReadPhase::Attribute;
    std::string element = FOpenElementTokens.GetToken(FOpenElementTokens.Count() - 1).TokenName;
    co_await ReadName(first, NameAttribute);
    std::string name = FName;
    char32_t c = FRun->NameEnd;
    while (H::IsWhiteSpaceChar(c))
        XML_GET(c, XML_END("an attribute"));
    if (c != U'=')
        RaiseError(C::UnexpectedCharAfterAttributeName, P::CurrentChar, {Utf8Of(c), name, element});
    XML_GET(c, XML_END("an attribute"));
    while (H::IsWhiteSpaceChar(c))
        XML_GET(c, XML_END("an attribute"));
    if (c != U'"' && c != U'\'')
        RaiseError(C::UnexpectedCharAfterAttributeEqual, P::CurrentChar, {Utf8Of(c), name, element});
    char32_t quote = c;
    FMainBuffer.clear();
    for (;;) {
        int available = 0;
        const char32_t* run = FStreamReader->PeekRun(available);
        int k = 0;
        while (k < available) {
            char32_t d = run[k];
            // The fast path stops at each character that needs a decision; the code after XML_GET
            // makes it.
            if (d == quote || d == U'&' || d == U'<' || d == U'\r' || d == U'\n' || d == U'\t' ||
                !H::IsChar(d))
                break;
            AppendUtf8(FMainBuffer, d);
            ++k;
        }
        FStreamReader->SkipRun(k);
        XML_GET(c, XML_END("an attribute value"));
        if (c == quote)
            break;
        // Attribute-value normalisation (XML 1.0, 3.3.3): a literal tab, line feed or carriage return, and a
        // CR LF pair, each become one space; characters written as references stay as they are.
        if (c == U'\r' || c == U'\n' || c == U'\t') {
            bool crlf = false;
            // Looks one character ahead, waiting for it if the chunk ends after the CR, so that a
            // split CR LF still counts as one break. Another character is put back.
            if (c == U'\r') {
                char32_t n = 0;
                XML_GET(n, XML_END("an attribute value"));
                if (n == U'\n')
                    crlf = true;
                else
                    FStreamReader->Backup(n);
            }
            // In this mode the value keeps its tabs and line breaks just as they were written.
            if (FSettings.LineBreak == TXmlLineBreak::DoNotProcess) {
                AppendUtf8(FMainBuffer, c);
                if (crlf)
                    FMainBuffer += '\n';
            } else {
                FMainBuffer += ' ';
            }
            continue;
        }
        // The replacement is appended straight to the value and not examined by this loop. So
        // "&lt;" gives a "<" that does not trip the check below, and "&quot;" does not end the
        // value.
        if (c == U'&') {
            std::string value = std::move(FMainBuffer);
            co_await ReadReference(true, &value);
            FMainBuffer = std::move(value);
            FPhase = TXmlReadPhase::Attribute;
            continue;
        }
        if (c == U'<' || !H::IsChar(c))
            RaiseError(C::UnexpectedCharInAttributeValue, P::CurrentChar, {Utf8Of(c), name, element});
        AppendUtf8(FMainBuffer, c);
    }
    // A declared type other than CDATA drops the value's leading and trailing spaces and joins runs of
    // spaces.
    if (!declaration && !FAttributeDecls.empty()) {
        const RAttributeDecl* decl = DeclaredAttribute(element, name);
        if (decl && decl->Tokenized)
            FMainBuffer = CollapsedSpaces(FMainBuffer);
    }
    // Names in XML are case-sensitive: a and A are two attributes.
    for (int i = 0; i < FAttributeTokens->Count(); ++i)
        if (FAttributeTokens->GetToken(i).TokenName == name)
            RaiseError(C::DuplicateAttribute, P::TokenStart, {name, element});
    TXmlTokenType type = declaration ? TXmlTokenType::XmlDeclarationAttribute : TXmlTokenType::Attribute;
    // The list collects the tag's attributes and is cleared when the next tag opens, so it is
    // complete when the token that ends the tag is delivered.
    auto& slot = FAttributeTokens->NewToken();
    slot.TokenType = type;
    slot.TokenName = name;
    slot.TokenValue = FMainBuffer;
    FAttributeTokens->AddLast();
    FToken.TokenName = name;
    FToken.TokenValue.swap(FMainBuffer);
    if (declaration && name == "encoding")
        ApplyDeclaredEncoding(FToken.TokenValue);
    Deliver(type);
}

// Reads a reference whose "&" is consumed. With a target the replacement is appended to it;
// without one an EntityReference token is delivered. The caller's phase is noted first and put
// back at the end, while errors in between are reported as belonging to the entity.
TXmlReader::TTask TXmlReader::ReadReference(bool inAttribute, std::string* target) {
    TXmlReadPhase returnTo = FPhase;
    FPhase = TXmlReadPhase::Entity;
    FEntityStartLine = FStreamReader->PrevLineNumber();
    FEntityStartColumn = FStreamReader->PrevColumnNumber();
    // The reference as written so far, kept for messages; FEntityBuffer holds just the name or the
    // digits.
    FEntityConsumed = "&";
    FEntityBuffer.clear();
#define XML_REF_END RaiseError(C::UnexpectedEndOfInputInEntity, P::EntityStart, {FEntityConsumed})
    char32_t c = 0;
    XML_GET(c, XML_REF_END);
    AppendUtf8(FEntityConsumed, c);
    std::string replacement;
    std::string name;
    if (c == U'#') {
        XML_GET(c, XML_REF_END);
        std::int64_t value = 0;
        // Only a small x starts a hexadecimal reference; with a capital one the decimal branch
        // fails on it as a non-digit.
        bool hex = c == U'x';
        if (hex) {
            FEntityConsumed += 'x';
            for (;;) {
                XML_GET(c, XML_REF_END);
                // With no digit read yet, ";" falls through to the digit check and fails there, so
                // "&#x;" is an error.
                if (c == U';' && !FEntityBuffer.empty())
                    break;
                if (!H::IsHexadecimalChar(c))
                    RaiseError(C::InvalidHexadecimalCharRef, P::CurrentChar, {FEntityConsumed, Utf8Of(c)});
                FEntityBuffer += static_cast<char>(c);
                FEntityConsumed += static_cast<char>(c);
                // Setting bit 0x20 turns A-F into a-f, so one formula serves both cases: F gives
                // 15. For "&#x41;" the value goes 4, then 4 * 16 + 1 = 65, the letter A.
                value = value * 16 + (H::IsDecimalChar(c) ? c - U'0' : (c | 0x20) - U'a' + 10);
                // Tested after every digit, which keeps the sum far inside 64 bits however many
                // digits follow.
                if (value > INT32_MAX)
                    RaiseError(C::CharRefOutOfRange, P::EntityStart, {FEntityConsumed});
            }
        } else {
            for (;;) {
                // Here the first digit was read before the loop, so the next character is fetched
                // at its end; the hexadecimal loop starts on the x and fetches at its beginning.
                if (c == U';' && !FEntityBuffer.empty())
                    break;
                if (!H::IsDecimalChar(c))
                    RaiseError(C::InvalidDecimalCharRef, P::CurrentChar, {FEntityConsumed, Utf8Of(c)});
                FEntityBuffer += static_cast<char>(c);
                FEntityConsumed += static_cast<char>(c);
                value = value * 10 + (c - U'0');
                if (value > INT32_MAX)
                    RaiseError(C::CharRefOutOfRange, P::EntityStart, {FEntityConsumed});
                XML_GET(c, XML_REF_END);
            }
        }
        FEntityConsumed += ';';
        auto cp = static_cast<char32_t>(value);
        // The value can still be a number that is no character XML allows, such as 0, so it is
        // checked once more as a code point.
        if (cp > 0x10FFFF || !H::IsChar(cp))
            RaiseError(C::CharRefOutOfRange, P::EntityStart, {FEntityConsumed});
        AppendUtf8(replacement, cp);
        // The token's name keeps the written form, "#x41" or "#65", so a listener can tell the two
        // apart and from named entities.
        name = (hex ? "#x" : "#") + FEntityBuffer;
    } else {
        if (c == U';')
            RaiseError(C::EmptyEntityReference, P::CurrentChar, {});
        if (!H::IsNameStartChar(c))
            RaiseError(C::InvalidEntityNameStart, P::CurrentChar, {Utf8Of(c)});
        AppendUtf8(FEntityBuffer, c);
        for (;;) {
            XML_GET(c, XML_REF_END);
            if (c == U';')
                break;
            if (!H::IsNameChar(c))
                RaiseError(C::UnexpectedCharInEntity, P::CurrentChar, {Utf8Of(c), FEntityBuffer});
            AppendUtf8(FEntityBuffer, c);
            AppendUtf8(FEntityConsumed, c);
        }
        FEntityConsumed += ';';
        auto it = FSettings.Entities().find(FEntityBuffer);
        if (it == FSettings.Entities().end())
            RaiseError(C::UndeclaredEntity, P::EntityStart, {FEntityBuffer});
        // In content, a replacement text that holds markup is read as if it stood in the document.
        if (!inAttribute && target && !FEntityMarkup.empty() && FEntityMarkup.count(FEntityBuffer)) {
            const std::string markup = ExpandedMarkup(FEntityBuffer, 1);
            // The stream reader works on code points, so the UTF-8 text is decoded before it is
            // put in front of the remaining input. For an entity e declared as "<b>x</b>", the
            // text "&e;" thus yields the tokens of a real b element. Nothing is added to the
            // target.
            std::u32string chars;
            for (std::size_t k = 0; k < markup.size();)
                chars += NextUtf8(markup, k);
            FStreamReader->Insert(chars);
            FPhase = returnTo;
            co_return;
        }
        // The stored text had its own references resolved when the DOCTYPE was read, so it is used
        // as it is and not scanned again.
        replacement = it->second;
        CountExpansion(FEntityBuffer, replacement.size());
        name = FEntityBuffer;
    }
    // A CR written as a reference, followed by LF, already makes the configured break. Without
    // this look-ahead ReadText would turn that LF into CR LF, and the text would end up with CR CR
    // LF.
    if (replacement == "\r" && FSettings.LineBreak == TXmlLineBreak::CRLF) {
        char32_t n = 0;
        bool end = false;
        XML_GET(n, end = true; break);
        if (!end) {
            if (n == U'\n')
                replacement += '\n';
            else
                FStreamReader->Backup(n);
        }
    }
#undef XML_REF_END
    FPhase = returnTo;
    if (target) {
        target->append(replacement);
    } else {
        FToken.TokenName = name;
        FToken.TokenValue = replacement;
        Deliver(TXmlTokenType::EntityReference);
    }
}

// Reads character data from an already consumed first character up to markup, a separately
// delivered reference or the end of input. It decides on the way whether the token is Text or
// Whitespace. The character that ends the text is consumed, so it is handed to Run through the
// pending fields.
TXmlReader::TTask TXmlReader::ReadText(char32_t first) {
    FPhase = TXmlReadPhase::Text;
    FMainBuffer.clear();
    bool nonWhitespace = false;
    int brackets = 0;
    char32_t c = first;
    // Outside the root element blanks and line breaks are allowed; any other character, and any
    // reference to be expanded, is an error.
    bool rootOpen = FOpenElementTokens.Count() > 0;
    for (;;) {
        if (c == U'<') {
            int ltLine = FStreamReader->PrevLineNumber(), ltColumn = FStreamReader->PrevColumnNumber();
            char32_t next = 0;
            // The character after "<" is needed now, because it helps to decide the type of the
            // text before it.
            XML_GET(next, XML_END("markup"));
            TXmlTokenType type = TXmlTokenType::Whitespace;
            // Blanks right after a start tag and before "</" or "<!" are taken as the element's
            // content: in "<a> </a>" the space is Text, in "<a> <b/></a>" it is Whitespace.
            // Deliver overwrites FLastTokenType, so this must be settled before it.
            if (nonWhitespace ||
                (FLastTokenType == TXmlTokenType::FinishOpenElement && (next == U'/' || next == U'!')))
                type = TXmlTokenType::Text;
            FToken.TokenName.clear();
            FToken.TokenValue.swap(FMainBuffer);
            Deliver(type);
            // Set after Deliver, since the text goes out first and the markup is read in the next
            // round of Run.
            FRun->PendingMarkup = true;
            FRun->PendingChar = next;
            FRun->PendingLine = ltLine;
            FRun->PendingColumn = ltColumn;
            FPhase = TXmlReadPhase::OpenElement;
            co_return;
        }
        if (c == U'&') {
            // References are separate tokens in this mode. The text before one is delivered as
            // Text even if it is blank, since it is part of mixed content.
            if (!FSettings.ExpandEntities) {
                FToken.TokenName.clear();
                FToken.TokenValue.swap(FMainBuffer);
                Deliver(TXmlTokenType::Text);
                FRun->PendingReference = true;
                FRun->PendingLine = FStreamReader->PrevLineNumber();
                FRun->PendingColumn = FStreamReader->PrevColumnNumber();
                co_return;
            }
            if (!rootOpen)
                RaiseError(C::TextOutsideDocumentElement, P::TokenStart, {});
            // Marks where the replacement begins, so that just the added part is tested for being
            // blank.
            std::size_t before = FMainBuffer.size();
            std::string text = std::move(FMainBuffer);
            co_await ReadReference(false, &text);
            FMainBuffer = std::move(text);
            if (!IsWhitespaceText(std::string_view(FMainBuffer).substr(before)))
                nonWhitespace = true;
            // Brackets before a reference no longer count: "]]&gt;" is the proper way to write
            // that sequence and must pass.
            brackets = 0;
        } else if (c == U'\r' || c == U'\n') {
            bool crlf = false;
            if (c == U'\r') {
                char32_t n = 0;
                bool end = false;
                // The end of input is no error at this point: the text is delivered first, and
                // EndChecks reports elements left open.
                XML_GET(n, end = true; break);
                if (!end) {
                    if (n == U'\n')
                        crlf = true;
                    else
                        FStreamReader->Backup(n);
                }
            }
            switch (FSettings.LineBreak) {
            case TXmlLineBreak::LF:
                FMainBuffer += '\n';
                break;
            case TXmlLineBreak::CR:
                FMainBuffer += '\r';
                break;
            case TXmlLineBreak::CRLF:
                FMainBuffer += "\r\n";
                break;
            case TXmlLineBreak::DoNotProcess:
                AppendUtf8(FMainBuffer, c);
                if (crlf)
                    FMainBuffer += '\n';
                break;
            }
            brackets = 0;
        } else {
            if (!H::IsChar(c))
                RaiseError(C::InvalidCharacterInText, P::CurrentChar, {Hex4(c)});
            // brackets counts the "]" directly before this character, so "]]>" and "]]]>" are
            // refused while "a]>b" is plain text.
            if (c == U'>' && brackets >= 2)
                RaiseError(C::InvalidCDataCloseSequence, P::CurrentChar, {});
            brackets = c == U']' ? brackets + 1 : 0;
            if (c != U' ' && c != U'\t') {
                nonWhitespace = true;
                if (!rootOpen)
                    RaiseError(C::TextOutsideDocumentElement, P::TokenStart, {});
            }
            AppendUtf8(FMainBuffer, c);
        }
        // Takes over ordinary characters in bulk. It stops at "]" and ">" so that the bracket
        // count above sees them, and outside the root at a character other than space or tab, so
        // that the check above raises the error.
        int available = 0;
        const char32_t* run = FStreamReader->PeekRun(available);
        int k = 0;
        while (k < available) {
            char32_t d = run[k];
            if (d == U'<' || d == U'&' || d == U'\r' || d == U'\n' || d == U']' || d == U'>' || !H::IsChar(d))
                break;
            if (d != U' ' && d != U'\t') {
                if (!rootOpen)
                    break;
                nonWhitespace = true;
            }
            AppendUtf8(FMainBuffer, d);
            ++k;
        }
        // The count is cleared only if something was taken. With k = 0 the next character follows
        // the brackets directly, and "]]>" would otherwise slip through.
        if (k > 0) {
            FStreamReader->SkipRun(k);
            brackets = 0;
        }
        bool end = false;
        XML_GET(c, end = true; break);
        if (end) {
            FToken.TokenName.clear();
            FToken.TokenValue.swap(FMainBuffer);
            Deliver(nonWhitespace ? TXmlTokenType::Text : TXmlTokenType::Whitespace);
            FRun->PendingEof = true;
            co_return;
        }
    }
}

// Decides by the character after "<" what is being read. Each branch ends by delivering one token,
// except that errors leave by exception.
TXmlReader::TTask TXmlReader::ReadMarkup(char32_t c) {
    if (c == U'!') {
        FPhase = TXmlReadPhase::ExclamationNode;
        char32_t d = 0;
        XML_GET(d, XML_END("markup"));
        if (d == U'-') {
            co_await ReadDelimited(0);
        } else if (d == U'[') {
            co_await ReadDelimited(1);
        } else if (d == U'D' || d == U'd') {
            // Tested before anything of the declaration is read, so entities and attribute
            // defaults are in place before the first element starts.
            if (FDocPhase != TXmlDocumentPhase::Prolog)
                RaiseError(C::DocTypeNotAllowedHere, P::TokenStart, {});
            co_await ReadDelimited(2);
        } else {
            RaiseError(C::UnexpectedCharAfterExclamation, P::StreamPosition, {Utf8Of(d)});
        }
        co_return;
    }
    if (c == U'?') {
        co_await ReadProcessingInstruction();
        co_return;
    }
    if (c == U'/') {
        FPhase = TXmlReadPhase::CloseElement;
        char32_t d = 0;
        XML_GET(d, XML_END("an end tag"));
        co_await ReadName(d, NameCloseElement);
        char32_t t = FRun->NameEnd;
        while (H::IsWhiteSpaceChar(t))
            XML_GET(t, XML_END("an end tag"));
        if (t != U'>')
            RaiseError(C::UnexpectedCharAfterCloseElementName, P::CurrentChar, {Utf8Of(t), FName});
        FToken.TokenName = FName;
        FToken.TokenValue.clear();
        // Compares the name with the innermost open element and removes that element; it comes
        // before Deliver, which looks at the shortened stack.
        CloseCheck(true, FName);
        Deliver(TXmlTokenType::CloseElement);
        co_return;
    }
    FPhase = TXmlReadPhase::OpenElementName;
    co_await ReadName(c, NameElement);
    char32_t t = FRun->NameEnd;
    // "/" and ">" go back into the stream for the next round of Run, which ends the tag there.
    // Whitespace is simply dropped.
    if (t == U'/' || t == U'>')
        FStreamReader->Backup(t);
    else if (!H::IsWhiteSpaceChar(t))
        RaiseError(C::UnexpectedCharAfterElementName, P::CurrentChar, {Utf8Of(t), FName});
    // Tested before the element is added: with a limit of 2, "<a><b>" is accepted and a c inside b
    // fails.
    if (FOpenElementTokens.Count() >= FSettings.MaxDepth)
        RaiseError(C::TooDeeplyNested, P::TokenStart, {std::to_string(FSettings.MaxDepth)});
    auto& slot = FOpenElementTokens.NewToken();
    slot.TokenType = TXmlTokenType::OpenElement;
    slot.TokenName = FName;
    FOpenElementTokens.AddLast();
    // The list still holds the previous tag's attributes, which would otherwise be reported as
    // duplicates of the new ones.
    FAttributeTokens->Clear();
    FToken.TokenName = FName;
    FToken.TokenValue.clear();
    Deliver(TXmlTokenType::OpenElement);
}

// Reads a comment (0), a CDATA section (1) or a DOCTYPE (2); kind indexes the tables below, which
// must stay in step. The first two run to their closing string. The DOCTYPE has to follow quotes
// and its internal subset to find its own ">", and then takes the declarations out of the subset.
TXmlReader::TTask TXmlReader::ReadDelimited(int kind) {
    static const char* const openers[] = {"--", "[CDATA[", "DOCTYPE"};
    static const char* const shown[] = {"<!--", "<![CDATA[", "<!DOCTYPE"};
    static const TXmlErrorCode notClosed[] = {C::CommentNotClosed, C::CDataNotClosed, C::DocTypeNotClosed};
    static const TXmlReadPhase phases[] = {TXmlReadPhase::Comment, TXmlReadPhase::CData,
                                           TXmlReadPhase::DocType};
    static const TXmlTokenType types[] = {TXmlTokenType::Comment, TXmlTokenType::CDATA,
                                          TXmlTokenType::DocType};
    static const std::string_view closers[] = {"-->", "]]>", ">"};
    std::string_view opener = openers[kind];
    FPhase = phases[kind];
    FMainBuffer.clear();
    FDelimitedBeginTag = shown[kind];
    FDelimitedStartLine = FStreamReader->LineNumber();
    FDelimitedStartColumn = FStreamReader->ColumnNumber();
#define XML_DELIMITED_END RaiseError(notClosed[kind], P::DelimitedStart, {})
    char32_t c = 0;
    // Starts at 1 because ReadMarkup has matched the first character of the opener.
    for (std::size_t i = 1; i < opener.size(); ++i) {
        XML_GET(c, XML_DELIMITED_END);
        // Small letters are raised before the comparison, so "<!doctype" is accepted too.
        char32_t upper = (c >= U'a' && c <= U'z') ? c - 32 : c;
        if (upper != static_cast<char32_t>(opener[i]))
            RaiseError(C::UnexpectedCharInDelimitedStartTag, P::CurrentChar,
                       {Utf8Of(c), std::string(shown[kind]), std::string(1, opener[i])});
    }
    // From here an unclosed section is reported at the start of its content; for a DOCTYPE the
    // whitespace character after the keyword is stepped over.
    FDelimitedStartLine = FStreamReader->LineNumber();
    FDelimitedStartColumn = FStreamReader->ColumnNumber() + (kind == 2 ? 1 : 0);
    if (kind == 2) {
        XML_GET(c, XML_DELIMITED_END);
        if (!H::IsWhiteSpaceChar(c))
            RaiseError(C::UnexpectedCharAfterDocType, P::CurrentChar, {Utf8Of(c)});
        // Internal subset: markup declarations, with comments, instructions and literals passed over whole.
        bool inSubset = false;
        int depth = 0, mode = 0; // mode 1: inside a comment, 2: inside a processing instruction
        char32_t quote = 0;
        // Byte offsets into FMainBuffer of the text between "[" and "]". An end still at npos
        // means that no subset was found.
        std::size_t subsetStart = 0, subsetEnd = std::string::npos;
        for (;;) {
            XML_GET(c, XML_DELIMITED_END);
            AppendUtf8(FMainBuffer, c);
            if (!inSubset) {
                // Inside a quoted identifier "[" and ">" are ordinary characters, so "a>b" does
                // not end the declaration.
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == U'"' || c == U'\'') {
                    quote = c;
                } else if (c == U'[' && subsetEnd == std::string::npos) {
                    inSubset = true;
                    depth = 1;
                    subsetStart = FMainBuffer.size();
                } else if (c == U'>') {
                    // The closing ">" was appended like any other character and is not part of the
                    // token's value.
                    FMainBuffer.pop_back();
                    break;
                }
                continue;
            }
            if (mode == 1) {
                if (EndsWith(FMainBuffer, "-->"))
                    mode = 0;
            } else if (mode == 2) {
                if (EndsWith(FMainBuffer, "?>"))
                    mode = 0;
            } else if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (EndsWith(FMainBuffer, "<!--")) {
                mode = 1;
            } else if (EndsWith(FMainBuffer, "<?")) {
                mode = 2;
            } else if (c == U'"' || c == U'\'') {
                quote = c;
            } else if (EndsWith(FMainBuffer, "<![")) {
                ++depth;
            } else if (c == U']') {
                if (--depth == 0) {
                    inSubset = false;
                    subsetEnd = FMainBuffer.size() - 1;
                }
            }
        }
        if (subsetEnd != std::string::npos) {
            std::string subset = FMainBuffer.substr(subsetStart, subsetEnd - subsetStart);
            // Declared entities replace earlier ones; parameter entities and external identifiers are
            // ignored.
            std::size_t i = 0, n = subset.size();
            // Moves past the closer, or to the end of the subset if it is missing, so the scan
            // always gets on.
            auto skipTo = [&](std::string_view closer) {
                std::size_t at = subset.find(closer, i);
                i = at == std::string::npos ? n : at + closer.size();
            };
            // Leaves i one past the ">" that ends the declaration, ignoring any ">" in quotes, or
            // at the end of the subset.
            auto skipDeclaration = [&] {
                char q = 0;
                for (; i < n; ++i) {
                    if (q) {
                        if (subset[i] == q)
                            q = 0;
                    } else if (subset[i] == '"' || subset[i] == '\'') {
                        q = subset[i];
                    } else if (subset[i] == '>') {
                        ++i;
                        return;
                    }
                }
            };
            auto isWs = [&](std::size_t k) {
                return k < n && H::IsWhiteSpaceChar(static_cast<unsigned char>(subset[k]));
            };
            while (i < n) {
                // Comments and instructions are passed over first, so a declaration written inside
                // one does not take effect.
                if (subset.compare(i, 4, "<!--") == 0) {
                    skipTo("-->");
                } else if (subset.compare(i, 2, "<?") == 0) {
                    skipTo("?>");
                } else if (i + 9 <= n &&
                           Platform::Rtl::SameText(std::string_view(subset).substr(i, 9), "<!ATTLIST")) {
                    const std::size_t start = i + 9;
                    skipDeclaration();
                    FEntityStartLine = FDelimitedStartLine;
                    FEntityStartColumn = FDelimitedStartColumn;
                    // i stands one past the ">", so the text handed over runs from the keyword to
                    // just before it.
                    DeclareAttributes(subset.substr(start, i - 1 - start));
                } else if (i + 8 <= n &&
                           Platform::Rtl::SameText(std::string_view(subset).substr(i, 8), "<!ENTITY")) {
                    i += 8;
                    if (!isWs(i)) {
                        skipDeclaration();
                        continue;
                    }
                    while (isWs(i))
                        ++i;
                    std::size_t k = i;
                    // A "%" marks a parameter entity. The tests rely on their order: NextUtf8 is
                    // reached only with i inside the text, and moves k past the first character of
                    // the name.
                    if (i >= n || subset[i] == '%' || !H::IsNameStartChar(NextUtf8(subset, k))) {
                        skipDeclaration();
                        continue;
                    }
                    std::size_t nameStart = i;
                    i = k;
                    while (i < n) {
                        std::size_t m = i;
                        if (!H::IsNameChar(NextUtf8(subset, m)))
                            break;
                        i = m;
                    }
                    std::string entityName = subset.substr(nameStart, i - nameStart);
                    if (!isWs(i)) {
                        skipDeclaration();
                        continue;
                    }
                    while (isWs(i))
                        ++i;
                    // Without a quote here the entity is external. It is neither fetched nor
                    // stored, so a reference to it fails as undeclared unless the settings already
                    // hold that name.
                    if (i < n && (subset[i] == '"' || subset[i] == '\'')) {
                        char q = subset[i++];
                        std::size_t close = subset.find(q, i);
                        if (close == std::string::npos)
                            break;
                        std::string raw = subset.substr(i, close - i);
                        i = close + 1;
                        skipDeclaration();
                        FEntityStartLine = FDelimitedStartLine;
                        FEntityStartColumn = FDelimitedStartColumn;
                        // The form for attribute values: character references and entities known
                        // so far are replaced now. A reference to an entity declared further on
                        // stays as written.
                        std::string value = ResolveEntityValue(raw);
                        // ResolveEntityValue stops soon after it passes this limit, so the larger
                        // size is how its early stop shows here.
                        if (value.size() > FSettings.MaxEntityLength)
                            RaiseError(C::EntityExpansionLimit, P::DelimitedStart, {entityName});
                        FSettings.Entities()[entityName] = std::move(value);
                        // The form for content, with only character references replaced. For "1
                        // &lt; 2" the value above is "1 < 2", while this one keeps "&lt;", so
                        // reading it as markup gives text and not the start of a tag. If the new
                        // text holds no markup, an entry from an earlier declaration of the name
                        // has to go.
                        std::string markup = ResolveEntityValue(raw, true);
                        if (markup.find_first_of("<&") != std::string::npos)
                            FEntityMarkup[entityName] = std::move(markup);
                        else
                            FEntityMarkup.erase(entityName);
                    } else {
                        skipDeclaration();
                    }
                } else if (subset[i] == '"' || subset[i] == '\'') {
                    // Literals of other declarations are skipped whole, so text in quotes that
                    // looks like a declaration is not taken for one.
                    std::size_t close = subset.find(subset[i], i + 1);
                    i = close == std::string::npos ? n : close + 1;
                } else {
                    ++i;
                }
            }
        }
        FToken.TokenName.clear();
        // The value is everything after the keyword, the internal subset with its brackets
        // included.
        FToken.TokenValue = Platform::Rtl::Trim(FMainBuffer);
        Deliver(TXmlTokenType::DocType);
        co_return;
    }
    std::string_view closer = closers[kind];
    // FMainBuffer holds only what follows the opener, so the dashes of "<!--" cannot serve as part
    // of "-->".
    for (;;) {
        int available = 0;
        const char32_t* run = FStreamReader->PeekRun(available);
        int k = 0;
        const char32_t last = static_cast<char32_t>(closer.back());
        // Comments and CDATA sections hold only characters that XML allows, like any other content.
        while (k < available && run[k] != last && run[k] != U'\r' && run[k] != U'\n') {
            if (!H::IsChar(run[k])) {
                // Consumes the bad character as well, so that the error position, the last
                // character read, points at it.
                FStreamReader->SkipRun(k + 1);
                RaiseError(C::InvalidCharacterInText, P::CurrentChar, {Hex4(run[k])});
            }
            AppendUtf8(FMainBuffer, run[k++]);
        }
        FStreamReader->SkipRun(k);
        XML_GET(c, XML_DELIMITED_END);
        if (!H::IsChar(c))
            RaiseError(C::InvalidCharacterInText, P::CurrentChar, {Hex4(c)});
        AppendUtf8(FMainBuffer, c);
        // Both closers end in ">", so the longer comparison is made just for that character.
        if (c == static_cast<char32_t>(closer.back()) && EndsWith(FMainBuffer, closer))
            break;
    }
#undef XML_DELIMITED_END
    FMainBuffer.resize(FMainBuffer.size() - closer.size());
    FToken.TokenName.clear();
    // Done once on the whole text, where a CR LF pair is complete even if it arrived in two
    // chunks.
    FToken.TokenValue = WithLineBreaks(FMainBuffer, FSettings.LineBreak);
    FMainBuffer.clear();
    Deliver(types[kind]);
}

// Reads one attribute-list declaration: the element name, then name, type and default for each
// attribute. Anything malformed ends the reading without an error, and the attributes read up to
// there are kept.
void TXmlReader::DeclareAttributes(const std::string& text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    const auto skipWs = [&] {
        while (i < n && H::IsWhiteSpaceChar(static_cast<unsigned char>(text[i])))
            ++i;
    };
    // Returns the name at i and moves past it. An empty result means no name starts there, and i
    // has not moved.
    const auto name = [&] {
        const std::size_t start = i;
        while (i < n) {
            std::size_t k = i;
            const char32_t c = NextUtf8(text, k);
            if (!(i == start ? H::IsNameStartChar(c) : H::IsNameChar(c)))
                break;
            i = k;
        }
        return text.substr(start, i - start);
    };
    skipWs();
    const std::string element = name();
    if (element.empty())
        return;
    // Several declarations for one element add to the same list.
    auto& decls = FAttributeDecls[element];
    for (;;) {
        skipWs();
        RAttributeDecl d;
        d.Name = name();
        if (d.Name.empty())
            return;
        skipWs();
        if (i < n && text[i] == '(') { // an enumeration
            const std::size_t close = text.find(')', i);
            if (close == std::string::npos)
                return;
            i = close + 1;
            d.Tokenized = true;
        } else {
            const std::string type = name();
            if (type.empty())
                return;
            // All types but CDATA are tokenized, which is what ReadAttribute looks at to collapse
            // spaces. An enumeration counts as tokenized as well.
            d.Tokenized = type != "CDATA";
            // This type is followed by a list of names in brackets, which must be passed over to
            // reach the default.
            if (type == "NOTATION") {
                skipWs();
                const std::size_t close = text.find(')', i);
                if (close == std::string::npos)
                    return;
                i = close + 1;
            }
        }
        skipWs();
        if (i < n && text[i] == '#') {
            ++i;
            const std::string kind = name();
            // A fixed value is followed by a literal and is stored like an ordinary default; the
            // two other keywords come without a value.
            if (kind == "FIXED") {
                skipWs();
            } else if (kind != "REQUIRED" && kind != "IMPLIED") {
                return;
            }
        }
        if (i < n && (text[i] == '"' || text[i] == '\'')) {
            const char q = text[i++];
            const std::size_t close = text.find(q, i);
            if (close == std::string::npos)
                return;
            std::string value = text.substr(i, close - i);
            i = close + 1;
            // Literal tabs and line breaks are spaces, references are resolved, as in a tag.
            for (char& c : value)
                if (c == '\t' || c == '\r' || c == '\n')
                    c = ' ';
            // Resolved after the literal breaks have become spaces, so a line feed written as
            // "&#10;" stays in the value.
            d.Default = ResolveEntityValue(value);
            if (d.Tokenized)
                d.Default = CollapsedSpaces(d.Default);
            d.HasDefault = true;
        }
        // The first declaration of an attribute counts and later ones are ignored, whereas a
        // repeated entity declaration replaces the earlier one.
        if (std::none_of(decls.begin(), decls.end(),
                         [&](const RAttributeDecl& e) { return e.Name == d.Name; }))
            decls.push_back(std::move(d));
    }
}

// Null for an undeclared attribute. The pointer leads into the vector for the element, so it must
// not be kept across a call of DeclareAttributes.
const TXmlReader::RAttributeDecl* TXmlReader::DeclaredAttribute(const std::string& element,
                                                                const std::string& name) const {
    auto decls = FAttributeDecls.find(element);
    if (decls == FAttributeDecls.end())
        return nullptr;
    for (const auto& d : decls->second)
        if (d.Name == name)
            return &d;
    return nullptr;
}

// Builds the text that is put back into the input, replacing references to other entities with
// markup by calling itself. Depth starts at 1 and 40 is the last level allowed, so an entity that
// refers to itself ends in an error.
std::string TXmlReader::ExpandedMarkup(const std::string& name, int depth) {
    // As deep as libxml2 goes; deeper nesting is a loop or an attack.
    if (depth > 40)
        RaiseError(C::EntityExpansionLimit, P::EntityStart, {name});
    // The name must have an entry; both callers test for it with count first.
    const std::string& text = FEntityMarkup.at(name);
    CountExpansion(name, text.size());
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t amp = text.find('&', i);
        if (amp == std::string::npos) {
            out.append(text, i, std::string::npos);
            break;
        }
        out.append(text, i, amp - i);
        const std::size_t semi = text.find(';', amp);
        const std::string ref =
            semi == std::string::npos ? std::string() : text.substr(amp + 1, semi - amp - 1);
        // With a as "<i>&b;</i>" and b as "<u/>", a gives "<i><u/></i>". For another reference,
        // such as "&lt;", just the "&" is copied here and the rest follows as plain text; it is
        // resolved when the result is read as input.
        if (!ref.empty() && FEntityMarkup.count(ref)) {
            out += ExpandedMarkup(ref, depth + 1);
            i = semi + 1;
        } else {
            out += '&';
            i = amp + 1;
        }
        // Checked at each level, so a doubling chain of entities is stopped while its text is
        // still being built.
        if (out.size() > FSettings.MaxEntityExpansion)
            RaiseError(C::EntityExpansionLimit, P::EntityStart, {name});
    }
    return out;
}

// Resolves references in a declared value in one pass; text that was put in is not scanned again.
// Unlike ReadReference it raises no error: whatever it cannot resolve stays as written. With
// charRefsOnly, "&#65;&x;" becomes "A&x;".
std::string TXmlReader::ResolveEntityValue(const std::string& raw, bool charRefsOnly) {
    std::string out;
    std::size_t i = 0, n = raw.size();
    while (i < n) {
        if (raw[i] != '&') {
            out += raw[i++];
            continue;
        }
        std::size_t semi = raw.find(';', i);
        // An "&" without a ";" after it cannot be a reference, so the rest is copied as it stands.
        if (semi == std::string::npos) {
            out.append(raw, i, std::string::npos);
            break;
        }
        std::string ref = raw.substr(i + 1, semi - i - 1);
        std::string written = raw.substr(i, semi - i + 1);
        i = semi + 1;
        if (!ref.empty() && ref[0] == '#') {
            bool hex = ref.size() > 1 && (ref[1] == 'x' || ref[1] == 'X');
            std::string digits = ref.substr(hex ? 2 : 1);
            std::int64_t value = 0;
            bool ok = !digits.empty() && digits.size() <= 8;
            // More than eight digits are written as they stand; they are not summed (their value overflows).
            for (std::size_t k = 0; ok && k < digits.size(); ++k) {
                // One wrong digit spoils the whole reference, which is then kept as written.
                const char d = digits[k];
                if (hex ? !H::IsHexadecimalChar(static_cast<unsigned char>(d))
                        : !H::IsDecimalChar(static_cast<unsigned char>(d))) {
                    ok = false;
                    break;
                }
                value = value * (hex ? 16 : 10) +
                        (H::IsDecimalChar(static_cast<unsigned char>(d)) ? d - '0' : (d | 0x20) - 'a' + 10);
            }
            if (ok && value <= 0x10FFFF && H::IsChar(static_cast<char32_t>(value)))
                AppendUtf8(out, static_cast<char32_t>(value));
            else
                out += written;
        } else if (charRefsOnly) {
            out += written;
        } else if (Platform::Rtl::SameText(ref, "lt")) {
            out += '<';
        } else if (Platform::Rtl::SameText(ref, "gt")) {
            out += '>';
        } else if (Platform::Rtl::SameText(ref, "amp")) {
            out += '&';
        } else if (Platform::Rtl::SameText(ref, "apos")) {
            out += '\'';
        } else if (Platform::Rtl::SameText(ref, "quot")) {
            out += '"';
        } else {
            auto it = FSettings.Entities().find(ref);
            out += it != FSettings.Entities().end() ? it->second : written;
        }
        // Keeps growth in check when entities build on one another. It is tested after a
        // reference, since plain characters cannot make the result longer than the raw text.
        if (out.size() > FSettings.MaxEntityLength)
            break;
    }
    return out;
}

// Reads an instruction after "<?". The target "xml" is the XML declaration: it delivers just its
// opening token, and Run then reads version, encoding and the rest as attributes.
TXmlReader::TTask TXmlReader::ReadProcessingInstruction() {
    FPhase = TXmlReadPhase::ProcessingInstruction;
    char32_t c = 0;
    XML_GET(c, XML_END("a processing instruction"));
    co_await ReadName(c, NameProcessingInstruction);
    std::string target = FName;
    c = FRun->NameEnd;
    // Put back so that the loop below finds the full "?>" of an instruction without content.
    if (c == U'?')
        FStreamReader->Backup(c);
    else if (!H::IsWhiteSpaceChar(c))
        RaiseError(C::UnexpectedCharAfterProcessingInstructionTarget, P::CurrentChar, {Utf8Of(c), target});
    if (target == "xml") {
        if (FDocPhase != TXmlDocumentPhase::Prolog)
            RaiseError(C::XmlDeclarationNotAllowedHere, P::TokenStart, {});
        // The declaration takes a place on the element stack, so the attribute code finds a name
        // for its messages and CloseCheck has an entry to remove at the end.
        auto& slot = FOpenElementTokens.NewToken();
        slot.TokenType = TXmlTokenType::OpenXmlDeclaration;
        slot.TokenName = "xml";
        FOpenElementTokens.AddLast();
        FAttributeTokens->Clear();
        FToken.TokenName = "xml";
        FToken.TokenValue.clear();
        Deliver(TXmlTokenType::OpenXmlDeclaration);
        co_return;
    }
    FMainBuffer.clear();
    // All whitespace between target and content is dropped; whitespace inside and after the
    // content is kept.
    bool leading = true;
    for (;;) {
        XML_GET(c, XML_END("a processing instruction"));
        if (leading && H::IsWhiteSpaceChar(c))
            continue;
        leading = false;
        if (!H::IsChar(c))
            RaiseError(C::InvalidCharacterInText, P::CurrentChar, {Hex4(c)});
        AppendUtf8(FMainBuffer, c);
        // The "?" must be in the buffer, so the ">" of "a > b" does not end the instruction.
        if (c == U'>' && EndsWith(FMainBuffer, "?>"))
            break;
    }
    FMainBuffer.resize(FMainBuffer.size() - 2);
    FToken.TokenName = target;
    FToken.TokenValue = WithLineBreaks(FMainBuffer, FSettings.LineBreak);
    FMainBuffer.clear();
    Deliver(TXmlTokenType::ProcessingInstruction);
}

} // namespace Zof::Xml
