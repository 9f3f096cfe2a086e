// Identifiers as text, padding and digit filters of strings, and the heap trim.
#pragma once
#include <string>
#include <string_view>
#include "Platform.Rtl.Guid.h"

namespace Vantrel::Core {

class TUtilsHelper {
public:
    TUtilsHelper() = delete;
    // A new random GUID as 36 lower-case characters without braces.
    static std::string NewStringGuid36();
    static std::string GuidToString(const Platform::Rtl::TGUID& AGUID);
};

class TStringUtils {
public:
    TStringUtils() = delete;
    static std::string getOnlyNumbers(std::string_view Str);
    static bool HaveNumber(std::string_view Str);
    // Str trimmed, then filled with Chr up to Count characters; a longer text comes back trimmed and uncut.
    static std::string lpad(std::string_view Str, int Count, char32_t Chr);
    static std::string rpad(std::string_view Str, int Count, char32_t Chr);
};

class TMemoryUtils {
public:
    TMemoryUtils() = delete;
    // Gives freed heap memory back to the system; a failure is of no consequence and is ignored.
    static void Clean();
};

} // namespace Vantrel::Core
