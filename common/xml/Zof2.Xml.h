// The one-call entry to the XML mapping: objects to XML text through the serializer, XML text, bytes or a
// stream back to an object of a mapped class (or to a document-model node) through the parser and the
// builders, and validation of an object graph.
#pragma once
#include <istream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include "Zof2.Xml.Classes.h"
#include "Zof2.Xml.Exceptions.h"
#include "Zof2.Xml.Handlers.h"
#include "Zof2.Xml.Rtti.h"
#include "Zof2.Xml.Serializer.h"

namespace Zof::Xml {

class TXml {
public:
    TXml() = delete;

    template <class T>
    static std::string Serialize(const T& value, bool xmlDeclaration = false,
                                 const std::string& rootElementName = {}) {
        TXmlSerializer serializer;
        if constexpr (std::is_base_of_v<TXNode, T>)
            return serializer.Write(static_cast<const TXNode*>(&value));
        else
            return serializer.Write(value, xmlDeclaration, rootElementName);
    }
    template <class T>
    static std::string Serialize(const T& value, const std::string& rootElementName, bool xmlDeclaration) {
        return Serialize(value, xmlDeclaration, rootElementName);
    }

    // A new object of the mapped class from the document element named by its XmlRootAttribute, in the
    // class's namespace. EXmlDeserializerError "XmlRootAttribute not found in class %s" (before anything is
    // read) and "Cannot deserialize into type %s" (no such document element); reader and conversion errors
    // pass unchanged. Text is encoded in forceEncoding (UTF-8 when empty) and read back in it.
    static std::unique_ptr<TObject> Deserialize(const TXmlRttiType& type, const std::string& xml,
                                                std::string_view forceEncoding = {});
    // Bytes are always read as UTF-8.
    static std::unique_ptr<TObject> Deserialize(const TXmlRttiType& type, const TBytes& bytes);
    static std::unique_ptr<TObject> Deserialize(const TXmlRttiType& type, std::istream& stream,
                                                std::string_view forceEncoding);
    // A document-model node: TXmlNodeClass::Element() gives a standalone element, a document class a
    // document.
    static std::unique_ptr<TXNode> DeserializeNode(const TXmlNodeClass& nodeClass, std::istream& stream,
                                                   std::string_view forceEncoding);

    // Typed forms: T is a mapped class, TXNode or TXElement (a standalone element) or TXDocument.
    template <class T>
    static std::unique_ptr<T> Deserialize(const std::string& xml, std::string_view forceEncoding = {}) {
        if constexpr (std::is_base_of_v<TXNode, T>) {
            std::istringstream stream(Encode(xml, forceEncoding));
            return Cast<T>(
                DeserializeNode(NodeClass<T>(), stream, forceEncoding.empty() ? "UTF-8" : forceEncoding));
        } else {
            return Cast<T>(Deserialize(TXmlRtti::GetType<T>(), xml, forceEncoding));
        }
    }
    template <class T> static std::unique_ptr<T> Deserialize(const TBytes& bytes) {
        if constexpr (std::is_base_of_v<TXNode, T>) {
            std::istringstream stream(std::string(bytes.begin(), bytes.end()));
            return Cast<T>(DeserializeNode(NodeClass<T>(), stream, "UTF-8"));
        } else {
            return Cast<T>(Deserialize(TXmlRtti::GetType<T>(), bytes));
        }
    }

    // Checks the graph against its validation annotations; EValidationException "Validation failed" with
    // every failed rule.
    static void Validate(const TObject& instance);

    // The text's bytes in the encoding (UTF-8 when empty); EEncodingNotSupported for an unknown encoding.
    static std::string Encode(const std::string& text, std::string_view encoding);

private:
    // The class's own name ("TXText"), as the node classes are named in messages.
    static std::string TypeName(const std::type_info& type);
    template <class T> static TXmlNodeClass NodeClass() {
        if constexpr (std::is_same_v<T, TXNode> || std::is_same_v<T, TXElement>)
            return TXmlNodeClass::Element();
        else if constexpr (std::is_same_v<T, TXDocument>)
            return TXmlNodeClass::template Document<T>();
        else if constexpr (std::is_base_of_v<TXDocument, T>)
            return TXmlNodeClass::template Document<T>(TypeName(typeid(T)));
        else
            return TXmlNodeClass(TypeName(typeid(T)));
    }
    template <class T, class U> static std::unique_ptr<T> Cast(std::unique_ptr<U> value) {
        if (!value)
            return nullptr;
        T* cast = dynamic_cast<T*>(value.get());
        if (!cast)
            throw EXmlDeserializerError("Cannot deserialize into type " + TypeName(typeid(T)));
        value.release();
        return std::unique_ptr<T>(cast);
    }
};

} // namespace Zof::Xml
