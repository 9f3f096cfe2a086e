// Object identifiers, DER-encoded data with its identifier, the ASN.1 formatter base that engines extend and
// the small DER decoders.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include "Zof2.Crypto.Base.h"
#include "Zof2.Crypto.h"

namespace Zof {

ZUV_DECLARE_EXCEPTION(ENotSupportedException, TRtlException)
ZUV_DECLARE_EXCEPTION(EPlatformNotSupportedException, ENotSupportedException)

// A dotted identifier with an optional friendly name, resolved through the default engine's OID lookup. Value
// and friendly name can each be set once (after that only the same text is accepted); the group can change
// any time.
class TOid : public virtual IOid {
public:
    // Nothing set, group All.
    TOid() = default;
    // The lookup's ToOid(oid, All, false), or oid itself when the lookup does not know it; no friendly name
    // yet.
    explicit TOid(const std::string& oid);
    // Sets each of the two that is not empty.
    TOid(const std::string& value, const std::string& friendlyName);
    // Copies the other identifier's value, friendly name and group. EArgumentNilException "TOid.Create.AOid".
    explicit TOid(const std::shared_ptr<IOid>& oid);

    // EArgumentNilException for an empty text; ECryptographicException "The OID value \"%s\" is invalid." /
    // "No OID value matches with name \"%s\"." when the lookup does not know it.
    static std::shared_ptr<IOid> FromOidValue(const std::string& oidValue, TOidGroup group);
    static std::shared_ptr<IOid> FromFriendlyName(const std::string& friendlyName, TOidGroup group);

    // EPlatformNotSupportedException "The OID value cannot be changed from its current value."
    void SetValue(const std::string& value) override;
    // Looks the name up on first call when only the value is set.
    std::string GetFriendlyName() override;
    // EPlatformNotSupportedException "The OID friendly name cannot be changed from its current value." or,
    // when the name resolves to another value than the one set, the value message.
    void SetFriendlyName(const std::string& value) override;
    std::string GetValue() override { return FValue.value_or(""); }
    void SetGroup(TOidGroup value) override { FGroup = value; }
    TOidGroup GetGroup() override { return FGroup; }
    std::shared_ptr<IOid> Clone() override;

private:
    struct RAll {};
    TOid(RAll, const std::string& value, TOidGroup group, const std::string& friendlyName);
    void CopyFromOid(IOid& other);

    std::optional<std::string> FValue;
    std::optional<std::string> FFriendlyName;
    TOidGroup FGroup = TOidGroup::All;
};

// DER data with its identifier; it owns its own copy of the bytes.
class TAsnEncodedData : public virtual IAsnEncodedData {
public:
    explicit TAsnEncodedData(const TBytes& rawData);
    // A copy: the identifier cloned, the bytes copied. EArgumentNilException
    // "TAsnEncodedData.Create.AAsnEncodedData".
    explicit TAsnEncodedData(const std::shared_ptr<IAsnEncodedData>& asnEncodedData);
    TAsnEncodedData(const std::string& oid, const TBytes& rawData);
    // Unless skipCopy, oid must be given (EArgumentNilException "TAsnEncodedData.Reset.AOid") and is cloned.
    TAsnEncodedData(std::shared_ptr<IOid> oid, const TBytes& rawData, bool skipCopy);

    // EArgumentNilException "TAsnEncodedData.CopyFrom.AAsnEncodedData".
    virtual void CopyFrom(const std::shared_ptr<IAsnEncodedData>& asnEncodedData);
    // Empty bytes give empty text; otherwise the default engine's formatter.
    std::string Format(bool multiline) override;
    std::shared_ptr<IOid> GetOid() override { return FOid; }
    TBytes GetRawData() override { return FRawData; }
    void SetOid(std::shared_ptr<IOid> value) override { FOid = std::move(value); }
    void SetRawData(const TBytes& value) override { FRawData = value; }

private:
    void Reset(std::shared_ptr<IOid> oid, const TBytes& rawData, bool skipCopy);

    std::shared_ptr<IOid> FOid;
    TBytes FRawData;
};

// Engines supply FormatNative; Format answers the upper-case hexadecimal of the bytes when it gives empty
// text.
class TAsnFormatter : public virtual IAsnFormatter {
public:
    std::string Format(std::shared_ptr<IOid> oid, const TBytes& rawData, bool multiline) override;

protected:
    virtual std::string FormatNative(const std::shared_ptr<IOid>& oid, const TBytes& rawData,
                                     bool multiline) = 0;
};

// Decoders of one complete DER element (tag and length included). They never raise: malformed input gives
// empty text, 0 or false.
class TAsnStringDecoder {
public:
    TAsnStringDecoder() = delete;
    static std::string DecodeString(const TBytes& data);
    static std::string ToHexString(const TBytes& data);
    // INTEGER of 1 to 8 content octets read unsigned big-endian.
    static std::int64_t DecodeInteger(const TBytes& data);
    static bool DecodeBoolean(const TBytes& data);
    static std::string DecodeOID(const TBytes& data);
};

} // namespace Zof
