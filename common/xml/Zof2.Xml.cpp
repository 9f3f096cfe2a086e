// The facade: one serializer, parser and handler per call.
#include "Zof2.Xml.h"
#include <cxxabi.h>
#include <cstdlib>
#include <sstream>
#include "Zof2.Xml.Attributes.h"
#include "Zof2.Xml.Encoding.h"
#include "Zof2.Xml.Utils.h"
#include "Zof2.Xml.Validator.h"

namespace Zof::Xml {

// Runs one parse per call and hands back what it built. Text is converted to bytes in the chosen
// encoding, a stream over them goes to a new TXmlParser, and a handler passes the finished object
// or node to a callback that moves it into a local result. For mapped classes the text and byte
// forms end in the stream form, which finds the root name and reports an empty result; nodes take
// a parallel path that needs no root name.
std::string TXml::TypeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns a malloc buffer, so the deleter has to be std::free and not delete.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    std::string text = status == 0 && name ? std::string(name.get()) : std::string(type.name());
    // Keeps what follows the last scope mark: "Zof::Xml::TXText" gives "TXText".
    const std::size_t scope = text.rfind("::");
    return scope == std::string::npos ? text : text.substr(scope + 2);
}

std::string TXml::Encode(const std::string& text, std::string_view encoding) {
    // UTF-8 text is returned byte for byte, without being decoded or checked.
    if (encoding.empty() || EncodingCodePageByName(encoding) == 65001)
        return text;
    TEncodingPtr target;
    if (!TryEncodingByName(encoding, target))
        throw EEncodingNotSupported("Encoding \"" + std::string(encoding) + "\" is not supported");
    std::string bytes;
    // The loop has no step of its own: NextUtf8 moves i past the character it reads. One character
    // without a mapping ends the call by exception, so no partial or substituted text is returned.
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = NextUtf8(text, i);
        if (!target->Encode(c, bytes))
            throw Platform::Rtl::EConvertError(
                "No mapping for the Unicode character exists in the target code page");
    }
    return bytes;
}

std::unique_ptr<TObject> TXml::Deserialize(const TXmlRttiType& type, const std::string& xml,
                                           std::string_view forceEncoding) {
    // Fixed once here so that the conversion and the parser use the same encoding.
    const std::string_view encoding = forceEncoding.empty() ? std::string_view("UTF-8") : forceEncoding;
    // Tested before Encode, so a class without the attribute is reported ahead of any encoding
    // error.
    if (!type.GetAttribute<XmlRootAttribute>())
        throw EXmlDeserializerError("XmlRootAttribute not found in class " + type.QualifiedName());
    std::istringstream stream(Encode(xml, encoding));
    return Deserialize(type, stream, encoding);
}

std::unique_ptr<TObject> TXml::Deserialize(const TXmlRttiType& type, const TBytes& bytes) {
    std::istringstream stream(std::string(bytes.begin(), bytes.end()));
    return Deserialize(type, stream, "UTF-8");
}

std::unique_ptr<TObject> TXml::Deserialize(const TXmlRttiType& type, std::istream& stream,
                                           std::string_view forceEncoding) {
    const auto* root = type.GetAttribute<XmlRootAttribute>();
    if (!root)
        throw EXmlDeserializerError("XmlRootAttribute not found in class " + type.QualifiedName());
    // Declared outside the block because the callback writes to it by reference while the parser
    // runs.
    std::unique_ptr<TObject> result;
    {
        TXmlParser parser(stream, forceEncoding);
        auto handler = std::make_unique<TGenericHandler>(
            type,
            [&](TXmlBuilderResult& r) {
                // A callback without an object leaves the earlier result in place.
                if (auto object = r.TakeObject())
                    result = std::move(object);
            },
            true);
        // The handler is tied to the class's namespace and root name, so a document with another
        // root leaves result null and ends in the exception below.
        parser.Handler().AddChildHandler(THandlerNames::NamespaceOf(type), root->Name(), std::move(handler));
        parser.Parse();
    }
    if (!result)
        throw EXmlDeserializerError("Cannot deserialize into type " + type.QualifiedName());
    return result;
}

std::unique_ptr<TXNode> TXml::DeserializeNode(const TXmlNodeClass& nodeClass, std::istream& stream,
                                              std::string_view forceEncoding) {
    std::unique_ptr<TXNode> result;
    {
        TXmlParser parser(stream, forceEncoding);
        parser.AddHandler(std::make_unique<TXNodeHandler>(
            nodeClass,
            [&](TXNodeBuilderResult& r) {
                if (auto node = r.TakeNode())
                    result = std::move(node);
            },
            true));
        parser.Parse();
    }
    if (!result)
        throw EXmlDeserializerError("Cannot deserialize into type " + nodeClass.Name());
    return result;
}

void TXml::Validate(const TObject& instance) {
    TXmlValidator::Validate(instance);
}

} // namespace Zof::Xml
