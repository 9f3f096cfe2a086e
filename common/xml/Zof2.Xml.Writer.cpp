// The writer's state machine, name and content checks, escaping, indentation and buffered encoding.
#include "Zof2.Xml.Writer.h"
#include <cstdio>

namespace Zof::Xml {

namespace {

using TState = TXmlWriter::TXmlState;
using TToken = TXmlWriter::TXmlToken;

// Indexed by the number of the enumerator, as TokenNames is: the entries must stay in the order of
// the enumeration.
const char* const StateNames[] = {"EmptyDocument", "NonEmptyDocument", "XmlDeclaration", "EndDocument",
                                  "StartElement",  "EndElement",       "EmptyElement",   "NonEmptyElement"};
const char* const TokenNames[] = {"Element", "Attribute",  "Comment",         "CDATA",
                                  "Text",    "Whitespace", "EntityReference", "ProcessingInstruction",
                                  "DTD"};

// With 256 elements open, WriteStartElement refuses the next one.
constexpr std::size_t MaxOpenElements = 256;

// The transition table of strict mode. StartElement means that the tag still lacks its ">", so
// content cannot follow it directly: the way to NonEmptyElement leads through EmptyElement, the
// step that writes the ">". EndDocument is final.
bool Allowed(TState from, TState to) {
    switch (from) {
    case TState::EmptyDocument:
        return to == TState::NonEmptyDocument || to == TState::XmlDeclaration || to == TState::StartElement;
    case TState::NonEmptyDocument:
        return to == TState::StartElement;
    case TState::XmlDeclaration:
        return to == TState::NonEmptyDocument || to == TState::StartElement;
    case TState::EndDocument:
        return false;
    case TState::StartElement:
        return to == TState::EndElement || to == TState::EmptyElement;
    case TState::EndElement:
        return to == TState::EndDocument || to == TState::StartElement || to == TState::EndElement;
    case TState::EmptyElement:
        return to == TState::StartElement || to == TState::EndElement || to == TState::NonEmptyElement;
    case TState::NonEmptyElement:
        return to == TState::EndElement || to == TState::NonEmptyElement;
    }
    return false;
}

} // namespace

// ---- stream writer
// --------------------------------------------------------------------------------------------

TXmlStreamWriter::TXmlStreamWriter(std::ostream& stream, std::size_t bufferSize)
    : FStream(stream), FBufferSize(bufferSize) {
    FText.reserve(4096);
    FBuffer.reserve(bufferSize);
}

// Text may still be waiting in both buffers, so the stream must outlive this object whenever
// FlushOnDestroy is set.
TXmlStreamWriter::~TXmlStreamWriter() {
    if (!FlushOnDestroy)
        return;
    try {
        Flush();
    } catch (...) {
        // A destructor must not throw; a caller that needs to know flushes first.
    }
}

void TXmlStreamWriter::SetEncoding(TEncodingPtr encoding, bool writeBom) {
    // Text accepted so far belongs to the old encoding and has to be converted before the switch.
    EncodePending();
    // A null encoding stands for UTF-8, which the pending text already is, so EncodePending can
    // copy it without conversion.
    FEncoding = encoding && encoding->CodePage() == 65001 ? nullptr : std::move(encoding);
    // The remembered answers hold for the previous encoding alone.
    FEncodable.clear();
    // The mark is just noted here and goes out with the first text, so an empty output gets none.
    // For UTF-8 the request has no effect, since FEncoding is null then.
    FBomPending = writeBom && FEncoding && (FEncoding->CodePage() == 1200 || FEncoding->CodePage() == 1201);
}

// Tells the escaping code whether a character can be written as itself or needs a character
// reference. ASCII and the Unicode encodings are answered at once; for the others a trial encoding
// is made and its answer kept, so a repeated letter costs one lookup.
bool TXmlStreamWriter::CanEncode(char32_t c) {
    if (!FEncoding || c < 0x80 || FEncoding->CodePage() == 1200 || FEncoding->CodePage() == 1201)
        return true;
    auto it = FEncodable.find(c);
    if (it != FEncodable.end())
        return it->second;
    std::string scratch;
    bool ok = FEncoding->Encode(c, scratch);
    FEncodable.emplace(c, ok);
    return ok;
}

// Gathers UTF-8 text and converts it in blocks. The size is tested after the whole value is
// appended, so a multi-byte character inside a value is not split between two conversions.
void TXmlStreamWriter::Write(std::string_view value) {
    if (value.empty())
        return;
    FText.append(value);
    if (FText.size() >= FBufferSize)
        EncodePending();
}

// Moves the text from FText (UTF-8) to FBuffer (output bytes) and hands FBuffer to the stream once
// it has reached the buffer size. Smaller remains wait for Flush.
void TXmlStreamWriter::EncodePending() {
    if (FText.empty())
        return;
    // The preamble must precede the first encoded character, and clearing the flag keeps it from
    // being repeated with the next block.
    if (FBomPending) {
        FBuffer += FEncoding->Preamble();
        FBomPending = false;
    }
    if (!FEncoding) {
        FBuffer += FText;
    } else {
        // WriteEscaped has already replaced what the encoding lacks, and names were checked. Text
        // written raw, such as a comment or CDATA, meets its first encoding test here, so its
        // failure can surface in a later write or flush.
        for (std::size_t i = 0; i < FText.size();) {
            char32_t c = NextUtf8(FText, i);
            if (!FEncoding->Encode(c, FBuffer))
                throw Platform::Rtl::Exception("The file contains a string that can't be encoded in " +
                                               EncodingName(*FEncoding));
        }
    }
    FText.clear();
    if (FBuffer.size() >= FBufferSize) {
        FStream.write(FBuffer.data(), static_cast<std::streamsize>(FBuffer.size()));
        FBuffer.clear();
    }
}

void TXmlStreamWriter::Flush() {
    // Has to come first: it may add bytes to FBuffer, which the next step writes out whatever its
    // size.
    EncodePending();
    if (!FBuffer.empty())
        FStream.write(FBuffer.data(), static_cast<std::streamsize>(FBuffer.size()));
    FBuffer.clear();
    FStream.flush();
}

// ---- settings and exceptions
// ----------------------------------------------------------------------------------

TXmlWriterSettings::TXmlWriterSettings(TXmlWriter* writer)
    : FWriter(writer), FEncoding(EncodingByCodePage(65001)) {}

// Settings are frozen once the writer has left EmptyDocument, because output in the old encoding
// may exist by then.
void TXmlWriterSettings::CheckCanChange() const {
    if (FWriter->FState != TState::EmptyDocument)
        throw TXmlWriter::ECannotChangeSettings();
}

void TXmlWriterSettings::SetEncoding(TEncodingPtr encoding) {
    CheckCanChange();
    if (!encoding)
        encoding = EncodingByCodePage(65001);
    // Refuse at once an encoding that cannot be written, rather than fail in the middle of the output.
    std::string probe;
    // The probe encodes "<", which any document needs. A false result and an EEncodingNotSupported
    // both reach the caller as EUnsupportedEncoding.
    try {
        if (!encoding->Encode(U'<', probe))
            throw TXmlWriter::EUnsupportedEncoding(EncodingName(*encoding));
    } catch (const EEncodingNotSupported&) {
        throw TXmlWriter::EUnsupportedEncoding(EncodingName(*encoding));
    }
    // The settings hold a clone instead of the caller's object. The stream writer keeps its own
    // encoding, so it must be told of the change afterwards.
    FEncoding = encoding->Clone();
    FWriter->OutputEncodingChanged();
}

void TXmlWriterSettings::SetWriteBOM(bool value) {
    CheckCanChange();
    FWriteBOM = value;
    FWriter->OutputEncodingChanged();
}

const char* TXmlWriter::StateName(TXmlState state) {
    return StateNames[static_cast<int>(state)];
}
const char* TXmlWriter::TokenName(TXmlToken token) {
    return TokenNames[static_cast<int>(token)];
}

// The message is put together in a lambda because the base class needs it before the body runs. An
// attribute after a closed start tag gives "Cannot write Attribute in EmptyElement scope.
// Expected: XmlDeclaration,StartElement".
TXmlWriter::ECannotWriteToken::ECannotWriteToken(TXmlToken token, TXmlState state,
                                                 const std::vector<TXmlState>& expected)
    : TRtlException([&] {
          std::string list;
          for (std::size_t i = 0; i < expected.size(); ++i)
              list += (i ? "," : "") + std::string(StateName(expected[i]));
          return std::string("Cannot write ") + TokenName(token) + " in " + StateName(state) +
                 " scope. Expected: " + list;
      }()),
      Token(token) {}

TXmlWriter::EInvalidStateTranstion::EInvalidStateTranstion(TXmlState from, TXmlState to)
    : TRtlException(std::string("Invalid state transition: \"") + StateName(from) + "\" to \"" +
                    StateName(to) + "\"."),
      FromState(from), ToState(to) {}

TXmlWriter::EInvalidTokenName::EInvalidTokenName(TXmlToken token, const std::string& name)
    : TRtlException(std::string("Invalid name for token \"") + TokenName(token) + "\" [Name=" + name + "]"),
      Token(token), Name(name) {}

TXmlWriter::EInvalidTokenValue::EInvalidTokenValue(TXmlToken token, const std::string& value)
    : TRtlException(std::string("Invalid value for token \"") + TokenName(token) + "\" [Value=" + value +
                    "]"),
      Token(token), Value(value) {}

// ---- writer
// -------------------------------------------------------------------------------------------------------

TXmlWriter::TXmlWriter(std::ostream& stream) : FWriter(stream, 4096), FSettings(this) {}

TXmlWriter::~TXmlWriter() = default;

void TXmlWriter::OutputEncodingChanged() {
    FWriter.SetEncoding(FSettings.Encoding(), FSettings.WriteBOM());
}

// The table is consulted in strict mode alone; otherwise any state may follow any other. A refused
// change throws before FState is touched.
void TXmlWriter::ChangeState(TXmlState to) {
    if (FSettings.StrictXml && !Allowed(FState, to))
        throw EInvalidStateTranstion(FState, to);
    FState = to;
}

std::string TXmlWriter::LineBreakText() const {
    switch (FSettings.LineBreak) {
    case TXmlLineBreak::LF:
        return "\n";
    case TXmlLineBreak::CR:
        return "\r";
    // DoNotProcess also ends up here: it governs the breaks inside values, while indentation still
    // needs a break of its own and gets CR LF.
    default:
        return "\r\n";
    }
}

// Starts a new line at the current depth: at level 2 with two spaces as IndentChars, a line break
// and four spaces. Without the Indent setting it writes nothing.
TXmlWriter& TXmlWriter::Indent() {
    if (!FSettings.Indent)
        return *this;
    // The first element calls this while the document is still empty. A break there would put a
    // blank line at the top, and WriteRaw would refuse it.
    if (FState != TState::EmptyDocument)
        WriteRaw(LineBreakText());
    for (int i = 0; i < FIndentLevel; ++i)
        WriteRaw(FSettings.IndentChars);
    return *this;
}

// Finishes whatever is pending before a comment, CDATA section or processing instruction: it marks
// the document as begun, closes the declaration with "?>" or closes the start tag with ">". In
// other states there is nothing to finish.
void TXmlWriter::LeavePrologue() {
    if (FState == TState::EmptyDocument)
        ChangeState(TState::NonEmptyDocument);
    else if (FState == TState::XmlDeclaration)
        WriteCloseXmlDeclaration();
    else if (FState == TState::StartElement)
        WriteStartElementContent();
}

TXmlWriter& TXmlWriter::WriteRaw(std::string_view value) {
    // Callers must change the state before their first output. Apart from this test the text goes
    // out unchecked and unescaped.
    if (FState == TState::EmptyDocument)
        throw ECannotWrite();
    FWriter.Write(value);
    return *this;
}

void TXmlWriter::CheckTokenName(TXmlToken token, const std::string& name) {
    if (!IsValidXmlName(name))
        throw EInvalidTokenName(token, name);
    // A name cannot be escaped: it must exist in the output encoding.
    for (std::size_t i = 0; i < name.size();)
        if (!FWriter.CanEncode(NextUtf8(name, i)))
            throw EInvalidTokenName(token, name);
}

// Names the encoding of the settings in the declaration, or passes an empty name, which leaves the
// attribute out.
TXmlWriter& TXmlWriter::WriteXmlDeclaration(bool encoding, const std::string& version,
                                            const std::string& standalone) {
    return WriteXmlDeclaration(encoding ? EncodingName(*FSettings.Encoding()) : std::string(), version,
                               standalone);
}

TXmlWriter& TXmlWriter::WriteXmlDeclaration(const std::string& encoding, const std::string& version,
                                            const std::string& standalone) {
    if (!encoding.empty()) {
        // The bytes must be in the encoding the declaration names.
        TEncodingPtr named;
        if (!TryEncodingByName(encoding, named))
            throw EUnsupportedEncoding(encoding);
        // Compares the names of the resolved encodings, not the text as given. On a difference the
        // settings follow the declaration, which is possible just while nothing has been written;
        // hence this comes before the change of state.
        if (EncodingName(*named) != EncodingName(*FSettings.Encoding())) {
            if (FState != TState::EmptyDocument)
                throw EUnsupportedEncoding(encoding);
            FSettings.SetEncoding(named);
        }
    }
    // This state is what lets WriteAttribute work below. It also stays in force on return: the
    // closing "?>" is left to whatever is written next, so the caller can still add attributes.
    ChangeState(TState::XmlDeclaration);
    WriteRaw("<?xml");
    if (!version.empty())
        WriteAttribute("version", version);
    if (!encoding.empty())
        WriteAttribute("encoding", encoding);
    if (!standalone.empty())
        WriteAttribute("standalone", standalone);
    return *this;
}

TXmlWriter& TXmlWriter::WriteCloseXmlDeclaration() {
    ChangeState(TState::NonEmptyDocument);
    return WriteRaw("?>");
}

TXmlWriter& TXmlWriter::WriteStartElement(const std::string& name) {
    // Refusals come before any change, so a refused call leaves state and output as they were.
    CheckTokenName(TToken::Element, name);
    if (FOpenElements.size() >= MaxOpenElements)
        throw ETooManyDepthLevels();
    // Tests the state that closing the pending tag would lead to, not the present one. For a child
    // right after its parent's start tag the question is EmptyElement to StartElement, which is
    // allowed, whereas StartElement to StartElement is not.
    if (FSettings.StrictXml && !Allowed(FState == TState::XmlDeclaration ? TState::NonEmptyDocument
                                        : FState == TState::StartElement ? TState::EmptyElement
                                                                         : FState,
                                        TState::StartElement))
        throw EInvalidStateTranstion(FState, TState::StartElement);
    if (FState == TState::XmlDeclaration)
        WriteCloseXmlDeclaration();
    else if (FState == TState::StartElement)
        WriteStartElementContent();
    // Indents before the level is raised, so the tag stands at the depth of its parent's content
    // and its own children one step deeper.
    Indent();
    IncIndentLevel();
    ChangeState(TState::StartElement);
    // EndElement takes the name of the end tag from this stack and compares a name given by the
    // caller with it.
    FOpenElements.push_back(name);
    WriteRaw("<");
    return WriteRaw(name);
}

TXmlWriter& TXmlWriter::WriteAttribute(const std::string& name, const std::string& value) {
    if (FState != TState::XmlDeclaration && FState != TState::StartElement)
        throw ECannotWriteToken(TToken::Attribute, FState, {TState::XmlDeclaration, TState::StartElement});
    CheckTokenName(TToken::Attribute, name);
    // Name and value are checked before the first character goes out, so a refusal leaves no
    // half-written attribute in the tag.
    if (!IsValidXmlText(value))
        throw EInvalidTokenValue(TToken::Text, value);
    const char* quote =
        FSettings.AttributeQuotationMark == TAttributeQuotationMark::DoubleQuotes ? "\"" : "'";
    WriteRaw(" ");
    WriteRaw(name);
    WriteRaw("=");
    WriteRaw(quote);
    WriteEscaped(value, true);
    return WriteRaw(quote);
}

// Writes the ">" that WriteStartElement left out so that attributes could still be added. From
// here on WriteAttribute refuses.
TXmlWriter& TXmlWriter::WriteStartElementContent() {
    ChangeState(TState::EmptyElement);
    return WriteRaw(">");
}

// An empty value gives "<a></a>" and not "<a/>", because WriteText closes the start tag even when
// it has no text to add. Both calls pass false so that no indentation becomes part of the value.
TXmlWriter& TXmlWriter::WriteElementString(const std::string& name, const std::string& value) {
    WriteStartElement(name);
    WriteText(value, false);
    return WriteEndElement(false);
}

// The common end of the four public methods: name is null when the caller does not want it
// compared, and full asks for "</a>" where "<a/>" would do. The checks for nesting and state
// precede all output.
void TXmlWriter::EndElement(const std::string* name, bool full, bool indent) {
    if (FOpenElements.empty())
        throw EInvalidNesting();
    if (name && *name != FOpenElements.back())
        throw EInvalidNesting();
    if (FSettings.StrictXml && !Allowed(FState, TState::EndElement) && FState != TState::StartElement)
        throw EInvalidStateTranstion(FState, TState::EndElement);
    // The short form is possible just while the start tag is open. Once its ">" is written, the
    // element needs an end tag, whatever the caller asked for.
    if (FState != TState::StartElement)
        full = true;
    if (full && FState == TState::StartElement)
        WriteStartElementContent();
    ChangeState(TState::EndElement);
    // Lowered before the indentation is written, so that the end tag lines up with its start tag.
    DecIndentLevel();
    if (indent && FSettings.Indent) {
        WriteRaw(LineBreakText());
        for (int i = 0; i < FIndentLevel; ++i)
            WriteRaw(FSettings.IndentChars);
    }
    // Taken off the stack by move, since the name is still needed for the end tag after pop_back.
    std::string popped = std::move(FOpenElements.back());
    FOpenElements.pop_back();
    if (full) {
        WriteRaw("</");
        WriteRaw(popped);
        WriteRaw(">");
    } else {
        WriteRaw("/>");
    }
}

TXmlWriter& TXmlWriter::WriteEndElement(bool indent) {
    EndElement(nullptr, false, indent);
    return *this;
}
TXmlWriter& TXmlWriter::WriteEndElement(const std::string& name, bool indent) {
    EndElement(&name, false, indent);
    return *this;
}
TXmlWriter& TXmlWriter::WriteFullEndElement(bool indent) {
    EndElement(nullptr, true, indent);
    return *this;
}
TXmlWriter& TXmlWriter::WriteFullEndElement(const std::string& name, bool indent) {
    EndElement(&name, true, indent);
    return *this;
}

// Builds the escaped form in a local string and writes it in one go at the end, so a value refused
// halfway contributes nothing to the output.
void TXmlWriter::WriteEscaped(const std::string& value, bool inAttribute) {
    const auto& s = FSettings;
    bool doubleDelimiter = s.AttributeQuotationMark == TAttributeQuotationMark::DoubleQuotes;
    std::string out;
    out.reserve(value.size() + 8);
    // Remembers that the previous character was CR, so that CR LF counts as one break. With
    // LineBreak LF the text "a\r\nb" becomes "a\nb", while "\r\n\n" gives two breaks, because the
    // flag is dropped after one character.
    bool afterCR = false;
    for (std::size_t i = 0; i < value.size();) {
        std::size_t start = i;
        char32_t c = NextUtf8(value, i);
        bool wasCR = afterCR;
        afterCR = false;
        switch (TXmlCharHelper::CharKind(c)) {
        // Written as a reference because a parser turns a literal tab in an attribute value into a
        // space.
        case TXmlCharKind::Tab:
            out += "&#x9;";
            break;
        case TXmlCharKind::NewLine10:
            // A literal line feed survives parsing in element text, but in an attribute it would
            // be read back as a space, so there it becomes a reference.
            if (s.LineBreak == TXmlLineBreak::DoNotProcess)
                out += inAttribute ? "&#xA;" : "\n";
            else if (!wasCR)
                out += inAttribute ? LineBreakToCharRef(s.LineBreak) : LineBreakText();
            break;
        case TXmlCharKind::NewLine13:
            afterCR = true;
            // A parser turns a literal CR into LF, in text too; the reference preserves it in both
            // places.
            if (s.LineBreak == TXmlLineBreak::DoNotProcess)
                out += "&#xD;";
            else
                out += inAttribute ? LineBreakToCharRef(s.LineBreak) : LineBreakText();
            break;
        case TXmlCharKind::Ampersand:
            out += "&amp;";
            break;
        case TXmlCharKind::LessThan:
            out += "&lt;";
            break;
        case TXmlCharKind::GreaterThan: {
            auto m = s.GreaterThanEscapeMode;
            bool escape =
                m == TGreaterThanEscapeMode::Always ||
                m == (inAttribute ? TGreaterThanEscapeMode::InAttributes : TGreaterThanEscapeMode::InText);
            out += escape ? "&gt;" : ">";
            break;
        }
        case TXmlCharKind::DoubleQuote:
        case TXmlCharKind::SingleQuote: {
            bool isDouble = c == U'"';
            auto m = s.QuotesEscapeMode;
            // Besides what the mode asks for, the quote that delimits the attribute is escaped
            // regardless, as it would end the value early. With double quotes as delimiter, an
            // apostrophe in the value depends on the mode alone.
            bool escape = m == TQuotesEscapeMode::Always ||
                          m == (inAttribute ? TQuotesEscapeMode::InAttributes : TQuotesEscapeMode::InText) ||
                          (inAttribute && isDouble == doubleDelimiter);
            out += escape ? (isDouble ? "&quot;" : "&apos;") : (isDouble ? "\"" : "'");
            break;
        }
        case TXmlCharKind::Invalid:
            throw EInvalidTokenValue(TToken::Text, value);
        default:
            // What the output encoding lacks becomes a hexadecimal reference: U+20AC gives
            // "&#x20AC;". The longest, "&#x10FFFF;", has ten characters and fits the buffer.
            if (c >= 0x80 && !FWriter.CanEncode(c)) {
                char ref[16];
                std::snprintf(ref, sizeof ref, "&#x%X;", static_cast<unsigned>(c));
                out += ref;
            } else {
                // Copies the bytes of the character from the source, from start up to where
                // NextUtf8 left i, instead of encoding it anew.
                out.append(value, start, i - start);
            }
            break;
        }
    }
    WriteRaw(out);
}

TXmlWriter& TXmlWriter::WriteText(const std::string& value, bool indent) {
    // Checked before the pending start tag is closed, so after a refusal attributes can still be
    // written.
    if (!IsValidXmlText(value))
        throw EInvalidTokenValue(TToken::Text, value);
    if (FState == TState::StartElement)
        WriteStartElementContent();
    ChangeState(TState::NonEmptyElement);
    // Indentation adds white space to the element's content, which a reader may see as part of the
    // text.
    if (indent)
        Indent();
    WriteEscaped(value, false);
    return *this;
}

// The value goes out unescaped, so the check has to refuse whatever cannot stand in a section.
// LeavePrologue first closes a pending start tag; otherwise the section would land inside it.
TXmlWriter& TXmlWriter::WriteCDATA(const std::string& value, bool indent) {
    if (!IsValidCDataText(value))
        throw EInvalidTokenValue(TToken::CDATA, value);
    LeavePrologue();
    if (indent)
        Indent();
    WriteRaw("<![CDATA[");
    WriteRaw(value);
    return WriteRaw("]]>");
}

// Changes no state and closes no pending tag. In an empty document WriteRaw refuses it.
TXmlWriter& TXmlWriter::WriteWhitespace(const std::string& value) {
    if (!IsWhitespaceText(value))
        throw EInvalidTokenValue(TToken::Whitespace, value);
    return WriteRaw(value);
}

TXmlWriter& TXmlWriter::WriteComment(const std::string& value) {
    if (!IsValidCommentText(value))
        throw EInvalidTokenValue(TToken::Comment, value);
    LeavePrologue();
    Indent();
    WriteRaw("<!--");
    WriteRaw(value);
    return WriteRaw("-->");
}

// Name and value are both checked before LeavePrologue, so a refusal leaves a pending tag open.
// With an empty value the space is left out, as in "<?name?>".
TXmlWriter& TXmlWriter::WriteProcessingInstruction(const std::string& name, const std::string& value) {
    CheckTokenName(TToken::ProcessingInstruction, name);
    if (!IsValidPIText(value))
        throw EInvalidTokenValue(TToken::ProcessingInstruction, value);
    LeavePrologue();
    Indent();
    WriteRaw("<?");
    WriteRaw(name);
    if (!name.empty() && !value.empty())
        WriteRaw(" ");
    WriteRaw(value);
    return WriteRaw("?>");
}

// Checks the form of the name and not whether the entity is declared. The reference counts as
// content, so a pending start tag is closed first.
TXmlWriter& TXmlWriter::WriteEntityReference(const std::string& name) {
    CheckTokenName(TToken::EntityReference, name);
    if (FState == TState::StartElement)
        WriteStartElementContent();
    ChangeState(TState::NonEmptyElement);
    WriteRaw("&");
    WriteRaw(name);
    return WriteRaw(";");
}

// Accepted at the very start or right after the XML declaration; a second call finds
// NonEmptyDocument and is refused. The text is not checked, so its form is up to the caller.
TXmlWriter& TXmlWriter::WriteDocType(const std::string& rawText) {
    if (FState != TState::EmptyDocument && FState != TState::XmlDeclaration)
        throw ECannotWriteToken(TToken::DTD, FState, {TState::EmptyDocument, TState::XmlDeclaration});
    if (FState == TState::EmptyDocument)
        ChangeState(TState::NonEmptyDocument);
    else
        WriteCloseXmlDeclaration();
    Indent();
    WriteRaw("<!DOCTYPE ");
    WriteRaw(rawText);
    return WriteRaw(">");
}

// Writes nothing and just marks the end, which Close looks for. In strict mode it must follow an
// end tag.
TXmlWriter& TXmlWriter::WriteEndDocument() {
    ChangeState(TState::EndDocument);
    return *this;
}

TXmlWriter& TXmlWriter::Flush() {
    FWriter.Flush();
    return *this;
}

TXmlWriter& TXmlWriter::Close() {
    // Flushing comes before the test, so what was written reaches the stream even when the
    // document is not finished and the call throws. The stream itself is not closed.
    Flush();
    if (FState != TState::EndDocument)
        throw EInvalidNesting();
    return *this;
}

} // namespace Zof::Xml
