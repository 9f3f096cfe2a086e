// Byte sources of the XML input (pulled from a stream or pushed in chunks) and the character stream reader
// that detects the encoding, decodes in blocks and keeps line and column numbers.
#pragma once
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "Platform.Rtl.Exceptions.h"
#include "Zof2.Xml.Encoding.h"

namespace Zof::Xml {

// Errors of the character layer carry the byte offset in the source where they occurred.
class EXmlStreamReaderException : public Platform::Rtl::Exception {
public:
    explicit EXmlStreamReaderException(const std::string& message, std::int64_t position = 0);
    const char* ClassName() const noexcept override { return "EXmlStreamReaderException"; }
    std::int64_t Position() const { return FPosition; }

private:
    std::int64_t FPosition;
};

#define ZOF_XML_STREAM_ERROR(Name, Text)                                                                     \
    class Name : public EXmlStreamReaderException {                                                          \
    public:                                                                                                  \
        explicit Name(std::int64_t position = 0) : EXmlStreamReaderException(Text, position) {}              \
        Name(const std::string& message, std::int64_t position)                                              \
            : EXmlStreamReaderException(message, position) {}                                                \
        const char* ClassName() const noexcept override { return #Name; }                                    \
    };
ZOF_XML_STREAM_ERROR(EInvalidXmlInput, "Invalid XML Input")
ZOF_XML_STREAM_ERROR(EEndOfInputReached, "End of XML input reached")
ZOF_XML_STREAM_ERROR(EInvalidEncoding, "The file has invalid characters for the encoding used.")
#undef ZOF_XML_STREAM_ERROR

class EXmlStreamInternalError : public Platform::Rtl::Exception {
public:
    EXmlStreamInternalError() : Exception("XML stream reader internal error") {}
    const char* ClassName() const noexcept override { return "EXmlStreamInternalError"; }
};

class IXmlByteSource {
public:
    virtual ~IXmlByteSource() = default;
    virtual int ReadBytes(std::uint8_t* buffer, int count) = 0;
    // No more bytes will ever come.
    virtual bool IsFinal() = 0;
};

// A push-capable source also implements IXmlByteSource; consumers find out with a dynamic cast.
class IXmlPushByteSource {
public:
    virtual ~IXmlPushByteSource() = default;
    virtual void PushBytes(std::string_view data, bool isFinalChunk) = 0;
};

using IXmlByteSourcePtr = std::shared_ptr<IXmlByteSource>;

class TXmlStreamSource : public IXmlByteSource {
public:
    explicit TXmlStreamSource(std::istream& stream);
    explicit TXmlStreamSource(std::unique_ptr<std::istream> ownedStream);
    int ReadBytes(std::uint8_t* buffer, int count) override;
    bool IsFinal() override { return FFinal; }

private:
    std::unique_ptr<std::istream> FOwned;
    std::istream* FStream;
    bool FFinal = false;
};

class TXmlPushSource : public IXmlByteSource, public IXmlPushByteSource {
public:
    void PushBytes(std::string_view data, bool isFinalChunk) override;
    int ReadBytes(std::uint8_t* buffer, int count) override;
    bool IsFinal() override { return FIsFinal && FReadPos >= FBuffer.size(); }

private:
    std::vector<std::uint8_t> FBuffer;
    std::size_t FReadPos = 0;
    bool FIsFinal = false;
};

enum class TXmlEncodingType : std::uint8_t { ExternalEncoding, UTF8, UTF16, BigEndianUTF16 };

// Turns bytes into characters (code points). Index 0 of the character buffer is the spare slot that Backup
// uses when it steps back over a refill.
class TXmlStreamReader {
public:
    static constexpr int StreamBufferSize = 16384;

    TXmlStreamReader(std::istream& stream, TEncodingPtr encoding = nullptr);
    TXmlStreamReader(IXmlByteSourcePtr source, TEncodingPtr encoding);
    virtual ~TXmlStreamReader() = default;
    TXmlStreamReader(const TXmlStreamReader&) = delete;
    TXmlStreamReader& operator=(const TXmlStreamReader&) = delete;

    const TEncoding& Encoding() const { return *FEncoding; }
    TXmlEncodingType EncodingType() const { return FEncodingType; }
    // The encoding was found from a byte-order mark (so a declaration cannot change it).
    bool EncodingFromPreamble() const { return FEncodingFromPreamble; }
    std::int64_t ByteOffset() const { return FByteOffset; }
    int LineNumber() const { return FLineNumber; }
    int ColumnNumber() const { return FColumnNumber; }
    int PrevLineNumber() const { return FPrevLineNumber; }
    int PrevColumnNumber() const { return FPrevColumnNumber; }

    void ChangeEncoding(TEncodingPtr encoding);
    void SetOwnsEncoding(bool value) { FOwnsEncoding = value; }
    // While set, a UTF-8 fill stops after the first '>' byte, so that the bytes after an XML declaration are
    // decoded with the encoding it names. Cleared by the fill that reaches a '>'.
    void SetStopAfterFirstGreaterThan(bool value) { FStopAtGreaterThan = value; }

    char32_t NextChar();
    char32_t NextCharNotEOF() {
        char32_t c = FCharBuffer[FCurrentCharPosition++];
        Track(c);
        return c;
    }
    char32_t PeekChar();
    char32_t PeekCharNotEOF() const { return FCharBuffer[FCurrentCharPosition]; }
    // 1: a character was read into c; 0: none is ready yet (more bytes may come); -1: end of input.
    int TryNextChar(char32_t& c) {
        if (FCurrentCharPosition < FValidCharCount) {
            c = FCharBuffer[FCurrentCharPosition++];
            Track(c);
            return 1;
        }
        return TryNextCharSlow(c);
    }
    // The decoded characters not yet consumed, for scanning runs without a call per character; SkipRun then
    // consumes count of them, which must hold no line break.
    const char32_t* PeekRun(int& count) const {
        count = FValidCharCount - FCurrentCharPosition;
        return FCharBuffer.data() + FCurrentCharPosition;
    }
    void SkipRun(int count) {
        if (count <= 0)
            return;
        FCurrentCharPosition += count;
        FPrevLineNumber = FLineNumber;
        FPrevColumnNumber = FColumnNumber + count - 1;
        FColumnNumber += count;
        FLastCharWasCR = false;
    }
    bool CharAvailable(bool& endOfInput);
    bool Eof();
    void Backup(char32_t c);
    // Characters read next, before the rest of the input (the replacement text of an entity).
    void Insert(std::u32string_view chars);
    void MoveNext(int count);
    std::u32string NextString(int length);
    std::u32string ReadLine();
    void Rewind();
    int CharsInBuffer();

private:
    void Init(TEncodingPtr encoding);
    void DetectEncoding();
    void DetectFromBuffer();
    void Fill();
    int TryNextCharSlow(char32_t& c);
    void Track(char32_t c) {
        FPrevLineNumber = FLineNumber;
        FPrevColumnNumber = FColumnNumber;
        if (c == U'\r') {
            ++FLineNumber;
            FColumnNumber = 1;
            FLastCharWasCR = true;
        } else if (c == U'\n') {
            if (!FLastCharWasCR) {
                ++FLineNumber;
                FColumnNumber = 1;
            }
            FLastCharWasCR = false;
        } else {
            ++FColumnNumber;
            FLastCharWasCR = false;
        }
    }

    IXmlByteSourcePtr FSource;
    TEncodingPtr FEncoding;
    bool FOwnsEncoding = true;
    TXmlEncodingType FEncodingType = TXmlEncodingType::UTF8;
    bool FEncodingFromPreamble = false;
    bool FStopAtGreaterThan = false;
    bool FDetectPending = false;
    std::vector<char32_t> FCharBuffer;
    int FCharBufferCapacity = 0;
    int FCurrentCharPosition = 1;
    int FValidCharCount = 1;
    std::vector<std::uint8_t> FStreamBuffer;
    int FStreamBufferLength = 0;
    bool FEndOfStreamReached = false;
    std::int64_t FByteOffset = 0;
    int FLineNumber = 1, FColumnNumber = 1;
    int FPrevLineNumber = 1, FPrevColumnNumber = 1;
    bool FLastCharWasCR = false;
};

} // namespace Zof::Xml
