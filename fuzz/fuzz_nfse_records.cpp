// The readers of the NFS-e web API's replies to a submission and to an event: any text read as a
// TNfseResponse and as a TNfseEvento (and the listings around them). What was read is written back, and that
// text must read again and write the same bytes. A reader ends with a record, no record, or the scalar
// readers' EConvertError; the writer may refuse a local time that does not exist (EInvalidLocalTime).
#include <cstdlib>
#include "FuzzSupport.h"
#include "VantrelApiJson.h"

using namespace Zuv::Nfse::Api;

namespace {

template <class TRead, class TWrite>
void ReadWriteRead(const std::string& AText, TRead ARead, TWrite AWrite) {
    decltype(ARead(AText)) record;
    try {
        record = ARead(AText);
    } catch (const Platform::Rtl::EConvertError&) {
        return;
    }
    if (!record)
        return;
    std::string written;
    try {
        written = AWrite(record.get());
    } catch (const EInvalidLocalTime&) {
        return; // a date read without a zone that names a local time the clock skips
    }
    const auto again = ARead(written);
    if (!again || AWrite(again.get()) != written)
        std::abort(); // what we wrote does not read back to the same record
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = ZuvFuzz::Text(data, size);
    const TJsonConverter converter;
    ReadWriteRead(
        text, [&](const std::string& s) { return converter.TNfseResponseFromJson(s); },
        [&](const TNfseResponse* r) { return converter.TNfseResponseToJson(r); });
    ReadWriteRead(
        text, [&](const std::string& s) { return converter.TNfseEventoFromJson(s); },
        [&](const TNfseEvento* r) { return converter.TNfseEventoToJson(r); });
    ReadWriteRead(
        text, [&](const std::string& s) { return converter.TNfseListFromJson(s); },
        [&](const TNfseList* r) { return converter.TNfseListToJson(r); });
    ReadWriteRead(
        text, [&](const std::string& s) { return converter.TNfseEventoListFromJson(s); },
        [&](const TNfseEventoList* r) { return converter.TNfseEventoListToJson(r); });
    return 0;
}
