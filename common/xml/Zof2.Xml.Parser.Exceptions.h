// The exceptions of the event parser and of the namespace manager beneath it.
#pragma once
#include "Platform.Rtl.Exceptions.h"

namespace Zof::Xml {

ZUV_DECLARE_EXCEPTION(EXmlParserException, Platform::Rtl::Exception)
ZUV_DECLARE_EXCEPTION(EXmlParserHandlerException, Platform::Rtl::Exception)
ZUV_DECLARE_EXCEPTION(EXmlParserHandlerInputException, EXmlParserHandlerException)
ZUV_DECLARE_EXCEPTION(EXmlNamespaceError, EXmlParserException)
ZUV_DECLARE_EXCEPTION(EXmlNamespaceArgumentError, EXmlNamespaceError)

} // namespace Zof::Xml
