// The XML reader of outside documents: the document loader, the pull reader and the event parser fed in a few
// pushed chunks, and the conversions of the dates, date-times and times that the mapping reads from element
// and attribute values. Each answers a result or one of the module's own errors (reader, character layer,
// parser, namespaces, encodings, document model, conversions).
#include "FuzzSupport.h"
#include "Zof2.Xml.Classes.h"
#include "Zof2.Xml.Encoding.h"
#include "Zof2.Xml.Parser.h"
#include "Zof2.Xml.Reader.h"
#include "Zof2.Xml.StreamReader.h"
#include "Zof2.Xml.Utils.h"

using namespace Zof::Xml;

namespace {

template <class F> void Guarded(F&& step) {
    try {
        step();
    } catch (const EXmlReaderException&) {
    } catch (const EXmlStreamReaderException&) {
    } catch (const EXmlParserException&) {
    } catch (const EXmlParserHandlerException&) {
    } catch (const EEncodingNotSupported&) {
    } catch (const EXmlPushNotSupported&) {
    } catch (const Classes::EXmlException&) {
    } catch (const EXmlConversionError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = ZuvFuzz::Text(data, size);

    Guarded([&] {
        TXDocument document;
        document.LoadXml(text);
    });

    Guarded([&] {
        auto reader = TXmlReader::FromString(text);
        while (reader->Read()) {
            (void)reader->Token();
            (void)reader->NodePathAsString();
        }
    });

    // Push mode: the same bytes in chunks whose size the first byte chooses, so a token is cut at many
    // places.
    Guarded([&] {
        TXmlParser parser;
        const std::size_t chunk = size == 0 ? 1 : 1 + data[0] % 61;
        for (std::size_t at = 0; at < size; at += chunk) {
            parser.PushBytes(std::string_view(text).substr(at, chunk), false);
            parser.Parse();
        }
        parser.PushBytes({}, true);
        parser.Parse();
    });

    Guarded([&] { (void)TXmlDataUtils::StrToDate(text); });
    Guarded([&] { (void)TXmlDataUtils::StrToDateTime(text); });
    Guarded([&] { (void)TXmlDataUtils::StrToTime(text); });
    return 0;
}
