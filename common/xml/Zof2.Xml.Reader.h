// The pull XML reader: a resumable tokenizer that checks well-formedness as it goes. The same reader serves
// pull reading (Read) and push reading (PushBytes + NextTokenAvailable): a token interrupted by the end of
// the pushed bytes resumes where it stopped, so both modes deliver the same tokens.
#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>
#include <istream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "Platform.Rtl.Exceptions.h"
#include "Zof2.Xml.StreamReader.h"
#include "Zof2.Xml.Utils.h"

namespace Zof::Xml {

enum class TXmlTokenType : std::uint8_t {
    None,
    DocumentStart,
    OpenXmlDeclaration,
    XmlDeclarationAttribute,
    CloseXmlDeclaration,
    OpenElement,
    Attribute,
    FinishOpenElement,
    EmptyCloseElement,
    CloseElement,
    Text,
    EntityReference,
    CDATA,
    Comment,
    ProcessingInstruction,
    DocType,
    Whitespace,
    EOF_
};
const char* TokenTypeName(TXmlTokenType type);

struct TXmlReaderToken {
    TXmlTokenType TokenType = TXmlTokenType::None;
    std::string TokenName;
    std::string TokenValue;
};

// A pool of token records: slots are reused, so reading allocates no token per step.
class TXmlReaderTokenList {
public:
    TXmlReaderToken& NewToken();
    void AddLast();
    void DeleteLast() {
        if (FCount > 0)
            --FCount;
    }
    void Clear() { FCount = 0; }
    TXmlReaderToken& GetToken(int index);
    const TXmlReaderToken& GetToken(int index) const;
    int IndexOf(const TXmlReaderToken* token) const;
    int Count() const { return FCount; }

private:
    std::vector<std::unique_ptr<TXmlReaderToken>> FReaderTokens;
    int FCount = 0;
    bool FPrepared = false;
};

enum class TXmlBreakReading : std::uint8_t { None, AfterDocumentElement };
enum class TWhitespaceHandling : std::uint8_t { All, None };
enum class TXmlReadState : std::uint8_t { Token, NeedMoreInput, Eof };
enum class TXmlDocumentPhase : std::uint8_t { Prolog, DocumentElement, AfterDocumentElement };
enum class TXmlReadPhase : std::uint8_t {
    None,
    Text,
    OpenElement,
    OpenElementName,
    Attribute,
    CloseElement,
    EmptyElementClose,
    Entity,
    ProcessingInstruction,
    Comment,
    CData,
    DocType,
    ExclamationNode
};
const char* ReadPhaseName(TXmlReadPhase phase);
enum class TXmlErrorKind : std::uint8_t { InvalidCharacter, InvalidStructure };
enum class TXmlErrorPosition : std::uint8_t {
    TokenStart,
    CurrentChar,
    StreamPosition,
    DelimitedStart,
    EntityStart
};

enum class TXmlErrorCode : std::uint8_t {
    InvalidNameStartChar,
    InvalidCharacterInText,
    UnexpectedCharacter,
    UnexpectedCharAfterAttributeName,
    UnexpectedCharAfterAttributeEqual,
    UnexpectedCharAfterCloseElementName,
    UnexpectedCharAfterDocType,
    UnexpectedCharAfterEmptyElementSlash,
    UnexpectedCharAfterXmlDeclarationClose,
    UnexpectedCharInAttributeValue,
    UnexpectedCharInDelimitedStartTag,
    UnexpectedCharAfterExclamation,
    UnexpectedCharAfterElementName,
    UnexpectedCharAfterProcessingInstructionTarget,
    ExpectedAttributeNameOrTagEnd,
    DuplicateAttribute,
    ExpectedElementName,
    ExpectedCloseElementName,
    ExpectedProcessingInstructionTarget,
    MismatchedCloseElement,
    TooManyClosingElements,
    TextOutsideDocumentElement,
    InvalidCDataCloseSequence,
    InvalidProcessingInstructionTarget,
    InvalidDocTypeDeclaration,
    UnexpectedEndOfInput,
    UnclosedElementsAtEnd,
    EmptyDocument,
    MissingDocumentElement,
    InvalidEntityReference,
    UndeclaredEntity,
    UnexpectedCharInEntity,
    InvalidEntityNameStart,
    EmptyEntityReference,
    InvalidDecimalCharRef,
    InvalidHexadecimalCharRef,
    CharRefOutOfRange,
    UnexpectedEndOfInputInEntity,
    DocTypeNotAllowedHere,
    XmlDeclarationNotAllowedHere,
    MultipleRootElements,
    InvalidMarkupAfterDocumentElement,
    CommentNotClosed,
    CDataNotClosed,
    DocTypeNotClosed,
    // Limits that keep outside input from exhausting memory or the stack.
    EntityExpansionLimit,
    TooDeeplyNested
};

struct TXmlErrorContext {
    int Line = 0, Column = 0;
    TXmlTokenType TokenType = TXmlTokenType::None;
    std::string TokenName, TokenValue, NodePath;
    TXmlReadPhase Phase = TXmlReadPhase::None;
    std::string NearText;
};

class EXmlReaderException : public Platform::Rtl::Exception {
public:
    EXmlReaderException(TXmlErrorCode code, const std::string& message, const TXmlErrorContext& context);
    const char* ClassName() const noexcept override { return "EXmlReaderException"; }
    TXmlErrorCode ErrorCode() const { return FCode; }
    int LineNumber() const { return FContext.Line; }
    int ColumnNumber() const { return FContext.Column; }
    TXmlTokenType TokenType() const { return FContext.TokenType; }
    const std::string& TokenName() const { return FContext.TokenName; }
    const std::string& TokenValue() const { return FContext.TokenValue; }
    const std::string& NodePath() const { return FContext.NodePath; }
    TXmlReadPhase Phase() const { return FContext.Phase; }
    const std::string& NearText() const { return FContext.NearText; }
    // The plain message without the position.
    const std::string& BareMessage() const { return FBareMessage; }
    std::string DetailedMessage() const;

private:
    TXmlErrorCode FCode;
    std::string FBareMessage;
    TXmlErrorContext FContext;
};

class EXmlInvalidCharacter : public EXmlReaderException {
public:
    using EXmlReaderException::EXmlReaderException;
    const char* ClassName() const noexcept override { return "EXmlInvalidCharacter"; }
};
class EXmlInvalidStructure : public EXmlReaderException {
public:
    using EXmlReaderException::EXmlReaderException;
    const char* ClassName() const noexcept override { return "EXmlInvalidStructure"; }
};
ZUV_DECLARE_EXCEPTION(EXmlPushNotSupported, Platform::Rtl::Exception)

class TXmlReaderSettings {
public:
    TXmlReaderSettings();
    TXmlBreakReading BreakReading = TXmlBreakReading::None;
    TXmlLineBreak LineBreak = TXmlLineBreak::CRLF;
    TWhitespaceHandling WhitespaceHandling = TWhitespaceHandling::All;
    bool ExpandEntities = true;
    // Outside input cannot make the reader build unbounded text or nest without end.
    std::size_t MaxEntityLength = 1 << 20;      // replacement text of one declared entity, in bytes
    std::size_t MaxEntityExpansion = 16u << 20; // all replacement text of a document, in bytes
    int MaxDepth = 256;                         // open elements
    std::map<std::string, std::string>& Entities() { return FEntities; }

private:
    std::map<std::string, std::string> FEntities;
};

class TXmlReader {
public:
    // encoding empty: detect from the bytes. attributeTokens null: the reader keeps its own list.
    TXmlReader(IXmlByteSourcePtr source, std::string_view encoding = {},
               TXmlReaderTokenList* attributeTokens = nullptr);
    // Over a stream (not owned), UTF-8 unless an encoding is given.
    explicit TXmlReader(std::istream& stream, std::string_view encoding = "UTF-8",
                        TXmlReaderTokenList* attributeTokens = nullptr);
    // Over a text (UTF-8), or over the text converted to bytes of the given encoding.
    static std::unique_ptr<TXmlReader> FromString(std::string_view text, std::string_view encoding = {});
    ~TXmlReader();
    TXmlReader(const TXmlReader&) = delete;
    TXmlReader& operator=(const TXmlReader&) = delete;

    // Pull: the next token; false at the end of the document.
    bool Read();
    // Push: one step; true when a token (EOF included) was delivered, false when more input is needed.
    bool NextTokenAvailable();
    void PushBytes(std::string_view data, bool isFinal);

    const TXmlReaderToken& Token() const { return FToken; }
    int TokenLineNumber() const { return FTokenLineNumber; }
    int TokenColumnNumber() const { return FTokenColumnNumber; }
    TXmlReaderSettings& Settings() { return FSettings; }
    const TXmlReaderTokenList& Attributes() const { return *FAttributeTokens; }
    bool Eof();
    bool PushMode() const { return FPusher != nullptr; }
    int NodePathCount() const;
    std::string GetNodePath(int index) const;
    std::string NodePathAsString() const;
    // Raises a reader error with the current context (used by the parser for namespace-level checks).
    [[noreturn]] void RaiseError(TXmlErrorCode code, TXmlErrorPosition position,
                                 std::vector<std::string> args);

    class TInternalXmlStreamReader : public TXmlStreamReader {
    public:
        using TXmlStreamReader::TXmlStreamReader;
    };

    // The coroutine machinery of the resumable tokenizer (public only for the awaiters in the source).
    struct TTask;
    struct TRunState;

private:
    TXmlReadState Step();
    TTask Run();
    TTask ReadName(char32_t first, int context);
    TTask ReadAttribute(char32_t first, bool declaration);
    TTask ReadReference(bool inAttribute, std::string* target);
    TTask ReadMarkup(char32_t afterLt);
    TTask ReadText(char32_t first);
    TTask ReadDelimited(int kind);
    TTask ReadProcessingInstruction();
    TTask EndChecks();
    void Deliver(TXmlTokenType type);
    void UpdatePhase();
    void ApplyDeclaredEncoding(const std::string& name);
    void CloseCheck(bool compareName, const std::string& name);
    // Character references become their character; the other references too unless charRefsOnly, which keeps
    // them as written (the replacement text that content parses again as markup).
    std::string ResolveEntityValue(const std::string& raw, bool charRefsOnly = false);
    // The replacement text of a declared entity that holds markup, its own such references replaced in turn.
    std::string ExpandedMarkup(const std::string& name, int depth);
    // One <!ATTLIST ...> of the internal subset: its attribute definitions join the element's (the first
    // definition of an attribute holds).
    void DeclareAttributes(const std::string& declaration);
    // The declared attribute of the element: null when none; Tokenized for every type but CDATA.
    struct RAttributeDecl {
        std::string Name;
        bool Tokenized = false;
        bool HasDefault = false;
        std::string Default;
    };
    const RAttributeDecl* DeclaredAttribute(const std::string& element, const std::string& name) const;
    void CountExpansion(const std::string& name, std::size_t length);
    TXmlErrorContext ErrorContext(TXmlErrorPosition position) const;

    IXmlByteSourcePtr FSource;
    IXmlPushByteSource* FPusher = nullptr;
    std::unique_ptr<TInternalXmlStreamReader> FStreamReader;
    TXmlReaderSettings FSettings;
    bool FAllowSetEncodingFromFile = true;
    TXmlTokenType FLastTokenType = TXmlTokenType::DocumentStart;
    TXmlReaderTokenList FOpenElementTokens;
    TXmlReaderTokenList* FAttributeTokens;
    std::unique_ptr<TXmlReaderTokenList> FOwnAttributeTokens;
    TXmlReaderToken FToken;
    int FTokenLineNumber = 1, FTokenColumnNumber = 1;
    std::string FMainBuffer;
    std::string FEntityBuffer;
    std::string FName;
    bool FAnyMarkupSeen = false;
    TXmlDocumentPhase FDocPhase = TXmlDocumentPhase::Prolog;
    TXmlReadPhase FPhase = TXmlReadPhase::None;
    int FEntityStartLine = 0, FEntityStartColumn = 0;
    std::string FEntityConsumed;
    int FDelimitedStartLine = 0, FDelimitedStartColumn = 0;
    std::string FDelimitedBeginTag;
    std::size_t FTotalExpansion = 0;
    bool FDelivered = false;

    std::unique_ptr<TRunState> FRun;
    std::map<std::string, std::vector<RAttributeDecl>> FAttributeDecls;
    std::size_t FDefaultsDelivered = 0;
    // Declared entities whose replacement text holds markup ("<" or "&"), as content parses it.
    std::map<std::string, std::string> FEntityMarkup;
};

} // namespace Zof::Xml
