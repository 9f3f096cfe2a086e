// The run-time library's base exception and its common descendants.
#pragma once
#include <stdexcept>
#include <string>

namespace Platform::Rtl {

// Root of every exception the program raises itself (the platform's base exception class).
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    // Virtual, so a handler that catches Exception by reference still gets the name of the class
    // actually thrown.
    virtual const char* ClassName() const noexcept { return "Exception"; }
    std::string Message() const { return what(); }
};

// Inherits the base's constructors through the private alias and returns the class name as a
// literal made by #Name. The expansion already ends in a semicolon, so uses need none.
#define ZUV_DECLARE_EXCEPTION(Name, Base)                                                                    \
    class Name : public Base {                                                                               \
        using TInheritedException = Base;                                                                    \
                                                                                                             \
    public:                                                                                                  \
        using TInheritedException::TInheritedException;                                                      \
        const char* ClassName() const noexcept override { return #Name; }                                    \
    };

// These classes are siblings, so catching one does not catch another: TDecimal::TryParse turns
// EConvertError into false but would let an EArgumentException through.
ZUV_DECLARE_EXCEPTION(EConvertError, Exception)
ZUV_DECLARE_EXCEPTION(EArgumentException, Exception)
ZUV_DECLARE_EXCEPTION(EListError, Exception)
ZUV_DECLARE_EXCEPTION(EInvalidOperation, Exception)
ZUV_DECLARE_EXCEPTION(ENotImplemented, Exception)
ZUV_DECLARE_EXCEPTION(EFileNotFoundException, Exception)
ZUV_DECLARE_EXCEPTION(EInOutError, Exception)

} // namespace Platform::Rtl
