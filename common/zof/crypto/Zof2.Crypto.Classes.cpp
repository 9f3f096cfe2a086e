// Object identifiers, ASN.1 data and the DER decoders.
#include "Zof2.Crypto.Classes.h"
#include <cassert>
#include "Platform.Rtl.Text.h"
#include "Zof2.Collections.h"
#include "Zof2.Utils.h"

namespace Zof {

namespace Rtl = Platform::Rtl;

namespace {

// Gives object identifiers write-once semantics, pairs them with DER bytes, and decodes single DER
// elements into text, numbers and dotted identifiers. Names and values are resolved through the
// default provider's lookup, which is fetched anew for each question; an identifier then keeps the
// answer itself. Encoded data funnels construction and copying through Reset, which decides
// whether the identifier is cloned or shared. Formatting goes to the provider's formatter, with
// hexadecimal as the fallback. The decoders hold no state and work on the bytes passed in.
std::shared_ptr<IOidLookup> Lookup() {
    return GetDefaultCryptoProvider()->OidLookup();
}

const char* ValueChangeMessage = "The OID value cannot be changed from its current value.";

} // namespace

TOid::TOid(const std::string& oid) {
    // The value is set even to empty text, and then, like any value, never changes.
    const std::string resolved = Lookup()->ToOid(oid, TOidGroup::All, false);
    FValue = resolved.empty() ? oid : resolved;
}

TOid::TOid(const std::string& value, const std::string& friendlyName) {
    // An empty argument leaves its field unset rather than set to empty text, so a later setter or
    // name lookup can still fill it.
    if (!value.empty())
        FValue = value;
    if (!friendlyName.empty())
        FFriendlyName = friendlyName;
}

TOid::TOid(const std::shared_ptr<IOid>& oid) {
    if (!oid)
        throw EArgumentNilException("TOid.Create.AOid");
    CopyFromOid(*oid);
}

// Used by the two factories, which have already rejected empty text; the assert only restates that
// precondition and disappears under NDEBUG.
TOid::TOid(RAll, const std::string& value, TOidGroup group, const std::string& friendlyName)
    : FValue(value), FFriendlyName(friendlyName), FGroup(group) {
    assert(!value.empty() && !friendlyName.empty());
}

// Reading the name through the getter can make the source look it up and remember it, so the copy
// starts with the resolved name. Empty parts leave the target's fields as they are, while the
// group is always taken over.
void TOid::CopyFromOid(IOid& other) {
    const std::string value = other.GetValue();
    if (!value.empty())
        FValue = value;
    const std::string name = other.GetFriendlyName();
    if (!name.empty())
        FFriendlyName = name;
    FGroup = other.GetGroup();
}

std::shared_ptr<IOid> TOid::FromOidValue(const std::string& oidValue, TOidGroup group) {
    if (oidValue.empty())
        throw EArgumentNilException("TOid.FromOidValue.AOidValue");
    // Passing false keeps the question to the given group. The name found is stored at once, so
    // GetFriendlyName needs no further lookup.
    const std::string name = Lookup()->ToFriendlyName(oidValue, group, false);
    if (name.empty())
        throw ECryptographicException("The OID value \"" + oidValue + "\" is invalid.");
    return std::shared_ptr<TOid>(new TOid(RAll{}, oidValue, group, name));
}

std::shared_ptr<IOid> TOid::FromFriendlyName(const std::string& friendlyName, TOidGroup group) {
    if (friendlyName.empty())
        throw EArgumentNilException("TOid.FromFriendlyName.AFriendlyName");
    const std::string value = Lookup()->ToOid(friendlyName, group, false);
    if (value.empty())
        throw ECryptographicException("No OID value matches with name \"" + friendlyName + "\".");
    // Keeps the caller's spelling of the name, not one read back from the lookup.
    return std::shared_ptr<TOid>(new TOid(RAll{}, value, group, friendlyName));
}

void TOid::SetValue(const std::string& value) {
    // Repeating the current value is accepted. Empty text on an unset value is ignored, leaving
    // the value still open to be set.
    if (FValue && *FValue != value)
        throw EPlatformNotSupportedException(ValueChangeMessage);
    if (!value.empty())
        FValue = value;
}

std::string TOid::GetFriendlyName() {
    // An empty answer is remembered as well, so the lookup is asked at most once per object.
    if (!FFriendlyName && FValue)
        FFriendlyName = Lookup()->ToFriendlyName(*FValue, FGroup, true);
    return FFriendlyName.value_or("");
}

void TOid::SetFriendlyName(const std::string& value) {
    if (!FFriendlyName) {
        if (!value.empty()) {
            const std::string oid = Lookup()->ToOid(value, FGroup, true);
            if (!oid.empty()) {
                // A name that resolves also fills in a missing value. The conflict check runs
                // before the name is stored, so a refused name leaves the object unchanged; a name
                // the lookup does not know is stored without touching the value.
                if (!FValue)
                    FValue = oid;
                else if (*FValue != oid)
                    throw EPlatformNotSupportedException(ValueChangeMessage);
            }
        }
        FFriendlyName = value;
    } else if (*FFriendlyName != value) {
        throw EPlatformNotSupportedException(
            "The OID friendly name cannot be changed from its current value.");
    }
}

std::shared_ptr<IOid> TOid::Clone() {
    auto copy = std::make_shared<TOid>();
    copy->CopyFromOid(*this);
    return copy;
}

// ---------------------------------------------------------------------------------------------------------------

TAsnEncodedData::TAsnEncodedData(const TBytes& rawData) {
    // There is no identifier here, so skipCopy must be true: Reset refuses a null one when asked
    // to clone.
    Reset(nullptr, rawData, true);
}

TAsnEncodedData::TAsnEncodedData(const std::shared_ptr<IAsnEncodedData>& asnEncodedData) {
    if (!asnEncodedData)
        throw EArgumentNilException("TAsnEncodedData.Create.AAsnEncodedData");
    Reset(asnEncodedData->GetOid(), asnEncodedData->GetRawData(), false);
}

TAsnEncodedData::TAsnEncodedData(const std::string& oid, const TBytes& rawData) {
    // The identifier was just created and has no other owner, so cloning it would gain nothing.
    Reset(std::make_shared<TOid>(oid), rawData, true);
}

TAsnEncodedData::TAsnEncodedData(std::shared_ptr<IOid> oid, const TBytes& rawData, bool skipCopy) {
    Reset(std::move(oid), rawData, skipCopy);
}

// skipCopy concerns the identifier only: when true, the caller's object is shared and later
// changes to it show here. The bytes are copied either way. Checking and cloning come before the
// assignments, so a null identifier raises with the old content intact.
void TAsnEncodedData::Reset(std::shared_ptr<IOid> oid, const TBytes& rawData, bool skipCopy) {
    if (!skipCopy) {
        if (!oid)
            throw EArgumentNilException("TAsnEncodedData.Reset.AOid");
        oid = oid->Clone();
    }
    FOid = std::move(oid);
    FRawData = rawData;
}

void TAsnEncodedData::CopyFrom(const std::shared_ptr<IAsnEncodedData>& asnEncodedData) {
    if (!asnEncodedData)
        throw EArgumentNilException("TAsnEncodedData.CopyFrom.AAsnEncodedData");
    Reset(asnEncodedData->GetOid(), asnEncodedData->GetRawData(), false);
}

std::string TAsnEncodedData::Format(bool multiline) {
    if (FRawData.empty())
        return "";
    // The identifier handed on may be null, as it is after construction from bytes alone.
    return GetDefaultCryptoProvider()->AsnFormatter()->Format(FOid, FRawData, multiline);
}

std::string TAsnFormatter::Format(std::shared_ptr<IOid> oid, const TBytes& rawData, bool multiline) {
    std::string text = FormatNative(oid, rawData, multiline);
    return text.empty() ? BytesToHex(rawData) : text;
}

// ---------------------------------------------------------------------------------------------------------------

namespace {

// The content of a DER element with a short or a one- or two-octet long length; false when it does not fit.
bool ReadContent(const TBytes& data, std::size_t& start, std::size_t& length) {
    if (data.size() < 2)
        return false;
    const std::uint8_t first = data[1];
    if (first & 0x80) {
        // The low seven bits count the length octets that follow. For 04 82 01 00 the count is 2,
        // the length 256 and the content starts at 4. A count of 0, the indefinite form, is
        // refused.
        const std::size_t count = first & 0x7F;
        if (count != 1 && count != 2)
            return false;
        if (data.size() < 2 + count)
            return false;
        length = 0;
        for (std::size_t i = 0; i < count; ++i)
            length = (length << 8) | data[2 + i];
        start = 2 + count;
    } else {
        length = first;
        start = 2;
    }
    return true;
}

std::string Utf8Text(const unsigned char* data, std::size_t size) {
    return Rtl::Utf32ToUtf8(Rtl::Utf8ToUtf32(std::string_view(reinterpret_cast<const char*>(data), size)));
}

std::string AnsiText(const unsigned char* data, std::size_t size) {
    return Rtl::Win1252ToUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
}

std::string Utf16BeText(const unsigned char* data, std::size_t size) {
    std::u32string text;
    // Takes two bytes per unit, so an odd last byte is dropped.
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        char32_t unit = static_cast<char32_t>((data[i] << 8) | data[i + 1]);
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < size) {
            const char32_t low = static_cast<char32_t>((data[i + 2] << 8) | data[i + 3]);
            if (low >= 0xDC00 && low < 0xE000) {
                // Joins a surrogate pair: D8 3D DE 00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600. The extra step skips the low half just used.
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        // A surrogate still here found no partner and becomes the replacement character, since it
        // is no valid code point by itself.
        if (unit >= 0xD800 && unit < 0xE000)
            unit = 0xFFFD;
        text += unit;
    }
    return Rtl::Utf32ToUtf8(text);
}

std::string TrimDecoded(const std::string& text) {
    // Zero bytes count as blank, so padded or zero-terminated content loses its tail; a carriage
    // return is kept.
    const auto blank = [](char c) { return c == '\0' || c == ' ' || c == '\t' || c == '\n'; };
    std::size_t begin = 0, end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

} // namespace

std::string TAsnStringDecoder::DecodeString(const TBytes& data) {
    if (data.size() < 2)
        return "";
    std::size_t start = 0, length = 0;
    if (!ReadContent(data, start, length))
        return "";
    const std::uint8_t tag = data[0];
    // The universal string tags, from OCTET STRING (4) to BMPString (30). Only for these are the
    // header octets stripped before decoding.
    const bool known = tag == 4 || tag == 12 || tag == 19 || tag == 20 || tag == 22 || tag == 30;
    std::string text;
    if (known) {
        // Bytes after the element are ignored, but content that would run past the end yields
        // empty text.
        if (length == 0 || start + length > data.size())
            return "";
        const unsigned char* content = data.data() + start;
        if (tag == 4 || tag == 12)
            text = Utf8Text(content, length);
        else if (tag == 30)
            text = Utf16BeText(content, length);
        else
            text = AnsiText(content, length);
    } else {
        // With another tag the whole input, header included, is read as text. A character of 5 or
        // below in the result switches to the Windows-1252 reading of the same bytes.
        text = Utf8Text(data.data(), data.size());
        for (const char c : text)
            if (static_cast<unsigned char>(c) <= 5) {
                text = AnsiText(data.data(), data.size());
                break;
            }
    }
    return TrimDecoded(text);
}

std::string TAsnStringDecoder::ToHexString(const TBytes& data) {
    return BytesToHex(data);
}

std::int64_t TAsnStringDecoder::DecodeInteger(const TBytes& data) {
    if (data.size() < 2 || data[0] != 2)
        return 0;
    const std::size_t length = data[1];
    // Only short lengths pass; a long-form octet is above 8 and is refused here too. 02 02 01 00
    // gives 256, and 02 01 FF gives 255, not -1.
    if (length < 1 || length > 8 || 2 + length > data.size())
        return 0;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < length; ++i)
        value = (value << 8) | data[2 + i];
    return static_cast<std::int64_t>(value);
}

bool TAsnStringDecoder::DecodeBoolean(const TBytes& data) {
    return data.size() > 2 && data[0] == 1 && data[2] != 0;
}

std::string TAsnStringDecoder::DecodeOID(const TBytes& data) {
    if (data.size() < 2 || data[0] != 6)
        return "";
    const std::size_t length = data[1];
    if (length & 0x80 || length == 0 || 2 + length > data.size())
        return "";
    // The first content octet packs two arcs: 0x55 is 85, giving 2 and 5, so 06 03 55 04 03 reads
    // as 2.5.4.3.
    std::string text = std::to_string(data[2] / 40) + "." + std::to_string(data[2] % 40);
    // An arc left unfinished at the end is dropped.
    std::uint32_t arc = 0;
    for (std::size_t i = 3; i < 2 + length; ++i) {
        // Each octet adds seven bits, and a clear top bit ends the arc: 86 F7 0D builds 6, then
        // 887, then 113549.
        arc = (arc << 7) | (data[i] & 0x7F);
        if (!(data[i] & 0x80)) {
            text += "." + std::to_string(arc);
            arc = 0;
        }
    }
    return text;
}

} // namespace Zof
