// Encoding detection, block decoding and position tracking of the XML character layer.
#include "Zof2.Xml.StreamReader.h"
#include <algorithm>
#include <cstring>

namespace Zof::Xml {

// Decodes bytes from a source into char32_t characters, one block at a time. Fill reads into
// FStreamBuffer and decodes into FCharBuffer from index 1; the reading methods consume from
// FCurrentCharPosition up to FValidCharCount and call Fill through CharAvailable when they run
// out. Bytes not yet decoded wait at the front of FStreamBuffer. A source that has nothing to give
// is at its end only if IsFinal says so, which lets pushed input arrive in pieces. The encoding is
// given or detected at construction, or detected in a later Fill when too few bytes are there.
EXmlStreamReaderException::EXmlStreamReaderException(const std::string& message, std::int64_t position)
    : Exception(position != 0 ? message + " at position " + std::to_string(position) : message),
      FPosition(position) {}

// The stream is borrowed and must outlive this source.
TXmlStreamSource::TXmlStreamSource(std::istream& stream) : FStream(&stream) {}

// FStream is taken from FOwned, so FOwned must be declared first in the class for the pointer to
// be set.
TXmlStreamSource::TXmlStreamSource(std::unique_ptr<std::istream> ownedStream)
    : FOwned(std::move(ownedStream)), FStream(FOwned.get()) {}

// A short read marks the end. A stream of exactly 4 bytes read with count 4 is not final yet; the
// next read gets 0 and sets the flag.
int TXmlStreamSource::ReadBytes(std::uint8_t* buffer, int count) {
    if (count <= 0)
        return 0;
    FStream->read(reinterpret_cast<char*>(buffer), count);
    int got = static_cast<int>(FStream->gcount());
    if (got < count)
        FFinal = true;
    return got;
}

// Copies the data behind what is still unread. Once set, the final flag is not cleared by later
// calls.
void TXmlPushSource::PushBytes(std::string_view data, bool isFinalChunk) {
    FBuffer.insert(FBuffer.end(), data.begin(), data.end());
    if (isFinalChunk)
        FIsFinal = true;
}

// Returning 0 means nothing is buffered at the moment; IsFinal tells whether more may follow.
int TXmlPushSource::ReadBytes(std::uint8_t* buffer, int count) {
    // Consumed bytes are erased once they make up half the buffer, so not every read has to move
    // the rest. With 100 bytes, position 49 leaves them and position 50 drops the first 50.
    if (FReadPos >= 1 && FReadPos >= FBuffer.size() / 2) {
        FBuffer.erase(FBuffer.begin(), FBuffer.begin() + static_cast<std::ptrdiff_t>(FReadPos));
        FReadPos = 0;
    }
    std::size_t n = std::min<std::size_t>(count > 0 ? count : 0, FBuffer.size() - FReadPos);
    if (n == 0)
        return 0;
    std::memcpy(buffer, FBuffer.data() + FReadPos, n);
    FReadPos += n;
    return static_cast<int>(n);
}

TXmlStreamReader::TXmlStreamReader(std::istream& stream, TEncodingPtr encoding)
    : FSource(std::make_shared<TXmlStreamSource>(stream)) {
    Init(std::move(encoding));
}

// The source is shared, so the caller can keep its own pointer and go on pushing bytes.
TXmlStreamReader::TXmlStreamReader(IXmlByteSourcePtr source, TEncodingPtr encoding)
    : FSource(std::move(source)) {
    Init(std::move(encoding));
}

void TXmlStreamReader::Init(TEncodingPtr encoding) {
    // Sized first, because both branches below store bytes in it.
    FStreamBuffer.resize(StreamBufferSize);
    if (encoding)
        ChangeEncoding(std::move(encoding));
    else
        DetectEncoding();
    // No encoding yields more characters than bytes.
    FCharBufferCapacity = StreamBufferSize + 1;
    // The extra slot is index 0, kept free for Backup.
    FCharBuffer.assign(FCharBufferCapacity, 0);
}

void TXmlStreamReader::DetectEncoding() {
    FEncodingType = TXmlEncodingType::UTF8;
    // UTF-8 stands until detection finds otherwise, and remains for an empty source.
    FEncoding = EncodingByCodePage(65001);
    // A source may return fewer bytes than asked for, so reading goes on until 4 are there or none
    // come.
    while (FStreamBufferLength < 4) {
        int got = FSource->ReadBytes(FStreamBuffer.data() + FStreamBufferLength, 4 - FStreamBufferLength);
        if (got <= 0)
            break;
        FStreamBufferLength += got;
    }
    // A push source may not have its first bytes yet: detection waits for them (or for the end).
    if (FStreamBufferLength < 4 && !FSource->IsFinal()) {
        FDetectPending = true;
        return;
    }
    DetectFromBuffer();
}

// Looks for a byte-order mark, then judges by the zero byte in the first character: 3C 00 is
// little-endian UTF-16, 00 3C big-endian, and 3C 3F UTF-8.
void TXmlStreamReader::DetectFromBuffer() {
    FDetectPending = false;
    const std::uint8_t* b = FStreamBuffer.data();
    int n = FStreamBufferLength;
    int skip = 0;
    if (n == 0)
        return;
    if (n == 1)
        throw EInvalidXmlInput(0);
    if (b[0] == 0xFE && b[1] == 0xFF) {
        FEncodingType = TXmlEncodingType::BigEndianUTF16;
        skip = 2;
    } else if (b[0] == 0xFF && b[1] == 0xFE) {
        FEncodingType = TXmlEncodingType::UTF16;
        skip = 2;
    } else if (b[0] == 0xEF && b[1] == 0xBB && n < 3) {
        // Two bytes of a three-byte mark are a truncated mark; this test must precede the one that
        // reads b[2].
        throw EInvalidXmlInput(0);
    } else if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        skip = 3;
    } else if (b[0] == 0) {
        FEncodingType = TXmlEncodingType::BigEndianUTF16;
    } else if (b[1] != 0) {
        FEncodingType = TXmlEncodingType::UTF8;
    } else {
        FEncodingType = TXmlEncodingType::UTF16;
    }
    FEncodingFromPreamble = skip > 0;
    // 1200 and 1201 are the code pages of little-endian and big-endian UTF-16.
    FEncoding = EncodingByCodePage(FEncodingType == TXmlEncodingType::UTF8    ? 65001
                                   : FEncodingType == TXmlEncodingType::UTF16 ? 1200
                                                                              : 1201);
    // The skipped mark counts, so reported positions are offsets in the source.
    FByteOffset = skip;
    std::memmove(FStreamBuffer.data(), b + skip, n - skip);
    FStreamBufferLength = n - skip;
}

// Affects bytes not yet decoded. Characters already in FCharBuffer stay as the previous encoding
// produced them.
void TXmlStreamReader::ChangeEncoding(TEncodingPtr encoding) {
    // A byte-order mark is only looked for at the very start of the source.
    std::string preamble = encoding->Preamble();
    if (!preamble.empty() && FByteOffset == 0 && FStreamBufferLength == 0) {
        std::uint8_t b[4];
        int n = 0;
        while (n < static_cast<int>(preamble.size())) {
            int got = FSource->ReadBytes(b + n, static_cast<int>(preamble.size()) - n);
            if (got <= 0)
                break;
            n += got;
        }
        if (n == static_cast<int>(preamble.size()) && std::memcmp(b, preamble.data(), n) == 0) {
            FByteOffset += n;
            FEncodingFromPreamble = true;
        } else {
            // Bytes that are not the mark are content and go into the buffer for the next Fill.
            std::memcpy(FStreamBuffer.data() + FStreamBufferLength, b, n);
            FStreamBufferLength += n;
        }
    }
    switch (encoding->CodePage()) {
    case 1200:
        FEncodingType = TXmlEncodingType::UTF16;
        break;
    case 1201:
        FEncodingType = TXmlEncodingType::BigEndianUTF16;
        break;
    case 65001:
        FEncodingType = TXmlEncodingType::UTF8;
        break;
    default:
        FEncodingType = TXmlEncodingType::ExternalEncoding;
        break;
    }
    FEncoding = std::move(encoding);
}

// Call it only when the decoded characters are used up, as it overwrites them from index 1. It may
// return without new characters, at the end or while a push source is waiting.
void TXmlStreamReader::Fill() {
    if (FDetectPending) {
        while (FStreamBufferLength < 4) {
            int got = FSource->ReadBytes(FStreamBuffer.data() + FStreamBufferLength, 4 - FStreamBufferLength);
            if (got <= 0)
                break;
            FStreamBufferLength += got;
        }
        if (FStreamBufferLength < 4 && !FSource->IsFinal())
            return;
        DetectFromBuffer();
    }
    if (FEndOfStreamReached && FStreamBufferLength == 0)
        return;
    if (!FEndOfStreamReached) {
        int got = FSource->ReadBytes(FStreamBuffer.data() + FStreamBufferLength,
                                     StreamBufferSize - FStreamBufferLength);
        if (got > 0) {
            FStreamBufferLength += got;
            // A full buffer may have left bytes in the source, so the end is not assumed until a
            // read leaves room.
            if (FSource->IsFinal() && FStreamBufferLength < StreamBufferSize)
                FEndOfStreamReached = true;
        } else if (!FSource->IsFinal()) {
            if (FStreamBufferLength == 0)
                return;
        } else {
            FEndOfStreamReached = true;
        }
    }
    int n = FStreamBufferLength;
    if (n == 0)
        return;
    // Stops decoding after the first '>', so that ChangeEncoding can still apply to what follows.
    // For "<?xml?><a/>" n becomes 7 and 4 bytes stay undecoded. In UTF-8 the byte of '>' cannot
    // occur inside a longer sequence.
    if (FStopAtGreaterThan && FEncodingType == TXmlEncodingType::UTF8) {
        auto* gt = static_cast<std::uint8_t*>(std::memchr(FStreamBuffer.data(), '>', n));
        if (gt) {
            n = static_cast<int>(gt - FStreamBuffer.data()) + 1;
            FStopAtGreaterThan = false;
        }
    }
    auto r = FEncoding->Decode(FStreamBuffer.data(), n, FCharBuffer.data() + 1, FCharBufferCapacity - 1);
    // Problems count only when no character came out. Good characters before a bad byte are
    // delivered first, and the next Fill meets that byte at the front.
    if (r.CharsWritten == 0) {
        if (r.Status == TEncoding::TDecodeStatus::Invalid)
            throw EInvalidEncoding(FByteOffset + r.BytesConsumed);
        // A character cut off at the end of the bytes waits for its remainder; at the end of input
        // there is none, so it is an error.
        if (r.Status == TEncoding::TDecodeStatus::Incomplete) {
            if (FEndOfStreamReached)
                throw EEndOfInputReached(FByteOffset + n);
            return;
        }
        if (r.BytesConsumed == 0)
            throw EInvalidEncoding(FByteOffset);
    }
    if (FEncodingType == TXmlEncodingType::ExternalEncoding &&
        r.CharsWritten >= static_cast<std::size_t>(FCharBufferCapacity - 1) &&
        r.BytesConsumed < std::size_t(n))
        throw EXmlStreamInternalError();
    // Keeps the tail for the next call: if 8 of 10 bytes were decoded, the last 2 move to the
    // front and new bytes are added behind them.
    std::memmove(FStreamBuffer.data(), FStreamBuffer.data() + r.BytesConsumed,
                 FStreamBufferLength - r.BytesConsumed);
    FStreamBufferLength -= static_cast<int>(r.BytesConsumed);
    FByteOffset += static_cast<std::int64_t>(r.BytesConsumed);
    FCurrentCharPosition = 1;
    FValidCharCount = static_cast<int>(r.CharsWritten) + 1;
}

// Returns 1 with a character, 0 when none is available yet, and -1 at the end of input.
int TXmlStreamReader::TryNextCharSlow(char32_t& c) {
    bool end = false;
    if (!CharAvailable(end))
        return end ? -1 : 0;
    c = FCharBuffer[FCurrentCharPosition++];
    Track(c);
    return 1;
}

// False with endOfInput unset means that more bytes may still come. Undecoded bytes left over also
// keep the end from being reported.
bool TXmlStreamReader::CharAvailable(bool& endOfInput) {
    endOfInput = false;
    if (FCurrentCharPosition >= FValidCharCount)
        Fill();
    if (FCurrentCharPosition < FValidCharCount)
        return true;
    endOfInput = FEndOfStreamReached && FStreamBufferLength == 0;
    return false;
}

// Also false while a push source is waiting, so false does not promise a character.
bool TXmlStreamReader::Eof() {
    bool end = false;
    return !CharAvailable(end) && end;
}

char32_t TXmlStreamReader::NextChar() {
    bool end = false;
    if (!CharAvailable(end))
        throw EEndOfInputReached(FByteOffset);
    return NextCharNotEOF();
}

char32_t TXmlStreamReader::PeekChar() {
    bool end = false;
    if (!CharAvailable(end))
        throw EEndOfInputReached(FByteOffset);
    return FCharBuffer[FCurrentCharPosition];
}

// Goes back a single step, since just one earlier line and column are kept. At position 1 the
// character is stored in slot 0; elsewhere c must be the one just read, as the buffer is not
// changed.
void TXmlStreamReader::Backup(char32_t c) {
    if (FCurrentCharPosition == 1)
        FCharBuffer[0] = c;
    --FCurrentCharPosition;
    FLineNumber = FPrevLineNumber;
    FColumnNumber = FPrevColumnNumber;
    FLastCharWasCR = false;
}

// The given characters are read next, before the rest of the buffer. Line and column stay as they
// are.
void TXmlStreamReader::Insert(std::u32string_view chars) {
    const int n = static_cast<int>(chars.size());
    if (n == 0)
        return;
    // The consumed part of the buffer takes them when it can (index 0 stays for Backup).
    if (FCurrentCharPosition - 1 >= n) {
        // At position 5 with 3 characters the position becomes 2 and slots 2 to 4 are overwritten.
        FCurrentCharPosition -= n;
        std::copy(chars.begin(), chars.end(), FCharBuffer.begin() + FCurrentCharPosition);
        return;
    }
    // With too little consumed space the buffer itself grows, and the capacity used by Fill has to
    // follow.
    FCharBuffer.insert(FCharBuffer.begin() + FCurrentCharPosition, chars.begin(), chars.end());
    FValidCharCount += n;
    FCharBufferCapacity = std::max(FCharBufferCapacity, static_cast<int>(FCharBuffer.size()));
}

void TXmlStreamReader::MoveNext(int count) {
    for (int i = 0; i < count; ++i)
        NextChar();
}

std::u32string TXmlStreamReader::NextString(int length) {
    std::u32string s;
    s.reserve(length);
    for (int i = 0; i < length; ++i) {
        bool end = false;
        // Checked for every character, so a string may span several fills.
        if (!CharAvailable(end))
            throw EEndOfInputReached(FByteOffset);
        s += FCharBuffer[FCurrentCharPosition++];
    }
    return s;
}

// The line end is consumed but not returned. At the end of input it returns what it has, so an
// empty result can also be an empty line.
std::u32string TXmlStreamReader::ReadLine() {
    std::u32string s;
    bool end = false;
    while (CharAvailable(end)) {
        char32_t c = FCharBuffer[FCurrentCharPosition++];
        if (c == U'\n')
            break;
        if (c == U'\r') {
            // CharAvailable may refill here, so a CR and LF split between two blocks still count
            // as one line end.
            if (CharAvailable(end) && FCharBuffer[FCurrentCharPosition] == U'\n')
                NextCharNotEOF();
            break;
        }
        if (s.size() == s.capacity())
            s.reserve(s.size() + 512);
        s += c;
    }
    return s;
}

// Returns to the start of the characters now in the buffer, which is the start of the input only
// before a second block has been decoded.
void TXmlStreamReader::Rewind() {
    FCurrentCharPosition = 1;
    FLineNumber = FColumnNumber = 1;
}

// Tries to fill an empty buffer first; 0 then means the end of input or a source that is waiting.
int TXmlStreamReader::CharsInBuffer() {
    if (FCurrentCharPosition >= FValidCharCount)
        Fill();
    return FValidCharCount - FCurrentCharPosition;
}

} // namespace Zof::Xml
