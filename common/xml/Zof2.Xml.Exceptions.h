// The exceptions of the XML mapping: serializer, typed reading and the facade.
#pragma once
#include "Platform.Rtl.Exceptions.h"

namespace Zof::Xml {

// "Cannot handle object of type '%s' because it has multiple XmlText attributes."
ZUV_DECLARE_EXCEPTION(EMultipleXmlTextException, Platform::Rtl::Exception)

}
