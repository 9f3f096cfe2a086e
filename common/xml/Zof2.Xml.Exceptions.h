// The exceptions of the XML mapping: serializer, typed reading and the facade.
#pragma once
#include "Platform.Rtl.Exceptions.h"

namespace Zof::Xml {

// "Cannot handle object of type '%s' because it has multiple XmlText attributes."
ZUV_DECLARE_EXCEPTION(EMultipleXmlTextException, Platform::Rtl::Exception)

} // namespace Zof::Xml

namespace Zof::Xml {

// "XmlRootAttribute not found in class %s", "Cannot deserialize into type %s".
ZUV_DECLARE_EXCEPTION(EXmlDeserializerError, Platform::Rtl::Exception)

} // namespace Zof::Xml
