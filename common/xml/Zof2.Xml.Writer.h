// Writes XML text to a stream from a sequence of calls, guarding their order with a small state machine,
// checking names and contents, escaping text and attribute values, and encoding the output in the encoding
// that the declaration names.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#include "Platform.Rtl.Exceptions.h"
#include "Zof2.Xml.Encoding.h"
#include "Zof2.Xml.Utils.h"

namespace Zof::Xml {

// Turns a chain of Write calls into encoded bytes on a stream. TXmlWriter holds the document
// state, the open element names and the indent level, and hands its text to a TXmlStreamWriter,
// which holds it as UTF-8 until it is encoded and then as bytes until they go out.
// TXmlWriterSettings points back at the writer that holds it, because the encoding and the byte
// order mark can be changed only before the first output, so they have to be set first. Calls that
// do not fit the state, and bad names or values, have their own nested exception classes.
class TXmlWriter;

// Buffers UTF-8 text and writes it to the stream in the output encoding.
class TXmlStreamWriter {
public:
    TXmlStreamWriter(std::ostream& stream, std::size_t bufferSize);
    ~TXmlStreamWriter();
    void Write(std::string_view value);
    void Flush();
    bool FlushOnDestroy = true;
    void SetEncoding(TEncodingPtr encoding, bool writeBom);
    bool CanEncode(char32_t c);

private:
    void EncodePending();
    // Held by reference and not owned, so the stream must outlive this object.
    std::ostream& FStream;
    std::string FBuffer; // encoded bytes not yet written
    // First of two stages: text waits here as UTF-8 and moves to FBuffer as bytes, whose encoding
    // can no longer change.
    std::string FText;   // UTF-8 text not yet encoded
    std::size_t FBufferSize;
    TEncodingPtr FEncoding; // null: UTF-8
    bool FBomPending = false;
    std::unordered_map<char32_t, bool> FEncodable;
};

// XML requires a greater-than sign to be escaped in text only where it would complete "]]>", so
// escaping it elsewhere is a matter of choice and can differ between text and attributes.
enum class TGreaterThanEscapeMode : std::uint8_t { Always, InText, InAttributes, None };
enum class TQuotesEscapeMode : std::uint8_t { Always, InText, InAttributes, None };
enum class TAttributeQuotationMark : std::uint8_t { DoubleQuotes, SingleQuotes };

// The encoding and the byte order mark sit behind setters because they affect bytes already sent;
// the public fields below are plain values that can be assigned at any time without a check.
class TXmlWriterSettings {
public:
    explicit TXmlWriterSettings(TXmlWriter* writer);
    // Guarded: only while nothing has been written.
    const TEncodingPtr& Encoding() const { return FEncoding; }
    void SetEncoding(TEncodingPtr encoding);
    bool WriteBOM() const { return FWriteBOM; }
    void SetWriteBOM(bool value);

    bool Indent = false;
    std::string IndentChars = "  ";
    // XML readers turn CRLF into a single line feed, so this choice changes the bytes written but
    // not the text a parser reports.
    TXmlLineBreak LineBreak = TXmlLineBreak::CRLF;
    TGreaterThanEscapeMode GreaterThanEscapeMode = TGreaterThanEscapeMode::Always;
    TQuotesEscapeMode QuotesEscapeMode = TQuotesEscapeMode::None;
    TAttributeQuotationMark AttributeQuotationMark = TAttributeQuotationMark::DoubleQuotes;
    bool StrictXml = true;

private:
    void CheckCanChange() const;
    // Not owned. TXmlWriter holds its settings by value, so there the pointer leads back to the
    // enclosing object.
    TXmlWriter* FWriter;
    TEncodingPtr FEncoding;
    bool FWriteBOM = true;
};

class TXmlWriter {
public:
    enum class TXmlState : std::uint8_t {
        EmptyDocument,
        NonEmptyDocument,
        XmlDeclaration,
        EndDocument,
        StartElement,
        EndElement,
        EmptyElement,
        NonEmptyElement
    };
    enum class TXmlToken : std::uint8_t {
        Element,
        Attribute,
        Comment,
        CDATA,
        Text,
        Whitespace,
        EntityReference,
        ProcessingInstruction,
        DTD
    };
    static const char* StateName(TXmlState state);
    static const char* TokenName(TXmlToken token);

    using TRtlException = Platform::Rtl::Exception;
    ZUV_DECLARE_EXCEPTION(EInvalidOperation, TRtlException)
    class ECannotWrite : public TRtlException {
    public:
        ECannotWrite() : TRtlException("Cannot write in current XML scope.") {}
    };
    // Only the token can be read back from a field; the state and the expected states are
    // constructor arguments that get no field of their own.
    class ECannotWriteToken : public TRtlException {
    public:
        ECannotWriteToken(TXmlToken token, TXmlState state, const std::vector<TXmlState>& expected);
        TXmlToken Token;
    };
    class EEmptyXml : public TRtlException {
    public:
        EEmptyXml() : TRtlException("Xml is still empty. Cannot perform operation.") {}
    };
    class ECannotChangeSettings : public TRtlException {
    public:
        ECannotChangeSettings()
            : TRtlException(
                  "Cannot change the settings after something has been already written to the document.") {}
    };
    class EInvalidStateTranstion : public TRtlException {
    public:
        EInvalidStateTranstion(TXmlState from, TXmlState to);
        TXmlState FromState, ToState;
    };
    // Name is a copy, so a handler can read it after the caller's string has gone during
    // unwinding.
    class EInvalidTokenName : public TRtlException {
    public:
        EInvalidTokenName(TXmlToken token, const std::string& name);
        TXmlToken Token;
        std::string Name;
    };
    class EInvalidTokenValue : public TRtlException {
    public:
        EInvalidTokenValue(TXmlToken token, const std::string& value);
        TXmlToken Token;
        std::string Value;
    };
    class ETooManyDepthLevels : public TRtlException {
    public:
        ETooManyDepthLevels() : TRtlException("Maximum level of nested structured reached.") {}
    };
    class EInvalidNesting : public TRtlException {
    public:
        EInvalidNesting() : TRtlException("Invalid nesting. Not all elements were properly closed.") {}
    };
    // The declaration names an encoding the writer cannot produce, or not the one it is already writing.
    class EUnsupportedEncoding : public TRtlException {
    public:
        explicit EUnsupportedEncoding(const std::string& name)
            : TRtlException("Cannot write XML in the encoding \"" + name + "\".") {}
    };

    explicit TXmlWriter(std::ostream& stream);
    ~TXmlWriter();
    // A copied FSettings would still point at the source writer, and two writers would share one
    // stream, so copying is ruled out.
    TXmlWriter(const TXmlWriter&) = delete;
    TXmlWriter& operator=(const TXmlWriter&) = delete;

    TXmlWriterSettings& Settings() { return FSettings; }
    TXmlState State() const { return FState; }

    TXmlWriter& WriteXmlDeclaration(bool encoding, const std::string& version, const std::string& standalone);
    TXmlWriter& WriteXmlDeclaration(const std::string& encoding, const std::string& version,
                                    const std::string& standalone);
    // Without this overload a string literal would choose the bool form, since pointer to bool is
    // a standard conversion and ranks above the conversion to std::string: "UTF-8" would arrive as
    // true and the name would be lost. The pointer must not be null, because std::string is built
    // from it.
    TXmlWriter& WriteXmlDeclaration(const char* encoding, const std::string& version,
                                    const std::string& standalone) {
        return WriteXmlDeclaration(std::string(encoding), version, standalone);
    }
    TXmlWriter& WriteCloseXmlDeclaration();
    TXmlWriter& WriteStartElement(const std::string& name);
    TXmlWriter& WriteAttribute(const std::string& name, const std::string& value);
    TXmlWriter& WriteStartElementContent();
    TXmlWriter& WriteElementString(const std::string& name, const std::string& value);
    TXmlWriter& WriteEndElement(bool indent = false);
    // Give the name together with indent. A string literal alone converts to bool and so selects
    // the unnamed overload, with indent set to true.
    TXmlWriter& WriteEndElement(const std::string& name, bool indent);
    TXmlWriter& WriteFullEndElement(bool indent = false);
    TXmlWriter& WriteFullEndElement(const std::string& name, bool indent);
    TXmlWriter& WriteText(const std::string& value, bool indent = false);
    TXmlWriter& WriteCDATA(const std::string& value, bool indent = false);
    TXmlWriter& WriteWhitespace(const std::string& value);
    TXmlWriter& WriteComment(const std::string& value);
    TXmlWriter& WriteProcessingInstruction(const std::string& name, const std::string& value);
    TXmlWriter& WriteEntityReference(const std::string& name);
    TXmlWriter& WriteDocType(const std::string& rawText);
    TXmlWriter& WriteRaw(std::string_view value);
    // The view covers the parameter itself, so it is valid just for the duration of this call.
    TXmlWriter& WriteRaw(char value) { return WriteRaw(std::string_view(&value, 1)); }
    TXmlWriter& WriteEndDocument();
    TXmlWriter& Flush();
    TXmlWriter& Close();
    TXmlWriter& Indent();
    // Changes the level alone and writes nothing; pair it with DecIndentLevel, which has no lower
    // bound and would go below zero if called more often.
    TXmlWriter& IncIndentLevel() {
        ++FIndentLevel;
        return *this;
    }
    TXmlWriter& DecIndentLevel() {
        --FIndentLevel;
        return *this;
    }

private:
    // Lets the settings consult private members such as FState and call OutputEncodingChanged
    // without making them public.
    friend class TXmlWriterSettings;
    void ChangeState(TXmlState to);
    void LeavePrologue();
    // The name is a pointer so that null can stand for no name given, which a reference could not
    // express.
    void EndElement(const std::string* name, bool full, bool indent);
    void CheckTokenName(TXmlToken token, const std::string& name);
    void WriteEscaped(const std::string& value, bool inAttribute);
    std::string LineBreakText() const;
    void OutputEncodingChanged();

    TXmlStreamWriter FWriter;
    // Members are built in the order declared, so this one is constructed before FState and
    // FOpenElements exist. Its constructor may keep the pointer to the writer but must not read
    // those two through it.
    TXmlWriterSettings FSettings;
    int FIndentLevel = 0;
    TXmlState FState = TXmlState::EmptyDocument;
    std::vector<std::string> FOpenElements;
};

} // namespace Zof::Xml
