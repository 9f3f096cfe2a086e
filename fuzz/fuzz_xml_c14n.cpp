// The canonicaliser on parsed documents: the whole document, and the element an ID designates through the ID
// filter. Each input ends with canonical bytes or one of the XML module's own errors; canonical bytes read
// again must canonicalise to themselves.
#include <cstdlib>
#include <sstream>
#include "FuzzSupport.h"
#include "Zof2.Xml.Handlers.h"
#include "Zof2.Xml.StreamReader.h"

using namespace Zof::Xml;

namespace {

enum class TMode { Whole, ById };

// True with the canonical bytes, false when the input is refused with one of the module's errors.
bool Canonical(const std::string& text, TMode mode, std::string& result) {
    std::ostringstream out;
    try {
        std::istringstream in(text);
        TXmlParser parser(in);
        TXmlC14NHandler::PrepareParser(parser);
        auto handler = std::make_unique<TXmlC14NHandler>(out);
        if (mode == TMode::ById)
            parser.AddHandler(std::make_unique<TXmlIDHandler>("a", std::move(handler)));
        else
            parser.AddHandler(std::move(handler));
        parser.Parse();
    } catch (const EXmlReaderException&) {
        return false;
    } catch (const EXmlStreamReaderException&) {
        return false;
    } catch (const EXmlParserException&) {
        return false;
    } catch (const EXmlParserHandlerException&) {
        return false;
    } catch (const EEncodingNotSupported&) {
        return false;
    }
    result = out.str();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = ZuvFuzz::Text(data, size);
    for (TMode mode : {TMode::Whole, TMode::ById}) {
        std::string once, twice;
        if (!Canonical(text, mode, once) || once.empty())
            continue;
        if (!Canonical(once, TMode::Whole, twice) || twice != once)
            std::abort();
    }
    return 0;
}
