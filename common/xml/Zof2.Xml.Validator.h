// Checks an object graph of mapped classes against the validation annotations on its fields and fails with
// one exception that carries every failed rule, each naming its member by its path in the graph
// ("Itens[2].Nome").
#pragma once
#include <memory>
#include <string>
#include "Platform.Rtl.Validation.h"
#include "Zof2.Xml.Rtti.h"

namespace Zof::Xml {

class IXmlFieldValidationContext {
public:
    virtual ~IXmlFieldValidationContext() = default;
    virtual const TObject* Target() const = 0;
    virtual const TXmlRttiType& InstanceType() const = 0;
    virtual const TXmlRttiField* Field() const = 0;
    virtual void SetField(const TXmlRttiField* field) = 0;
    virtual const std::string& Path() const = 0;
};

class IXmlFieldValidationResult {
public:
    virtual ~IXmlFieldValidationResult() = default;
    virtual const TXmlRttiField* Field() const = 0;
};

class TXmlFieldValidationContext : public Platform::Rtl::IValidationContext,
                                   public IXmlFieldValidationContext {
public:
    TXmlFieldValidationContext(const TObject* target, const TXmlRttiType& instanceType, std::string path)
        : FTarget(target), FInstanceType(&instanceType), FPath(std::move(path)) {}
    // The member name (preceded by the path and "." when there is one); the path alone without a field.
    std::string DisplayName() const override;
    const TObject* Target() const override { return FTarget; }
    const TXmlRttiType& InstanceType() const override { return *FInstanceType; }
    const TXmlRttiField* Field() const override { return FField; }
    void SetField(const TXmlRttiField* field) override { FField = field; }
    const std::string& Path() const override { return FPath; }

private:
    const TObject* FTarget;
    const TXmlRttiType* FInstanceType;
    const TXmlRttiField* FField = nullptr;
    std::string FPath;
};

class TXmlFieldValidationResult : public Platform::Rtl::IValidationResult, public IXmlFieldValidationResult {
public:
    TXmlFieldValidationResult(Platform::Rtl::IValidationResultPtr result, const TXmlRttiField* field)
        : FInnerResult(std::move(result)), FField(field) {}
    bool Succeeded() const override { return FInnerResult->Succeeded(); }
    const std::vector<Platform::Rtl::TValidationError>& Errors() const override {
        return FInnerResult->Errors();
    }
    const TXmlRttiField* Field() const override { return FField; }

private:
    Platform::Rtl::IValidationResultPtr FInnerResult;
    const TXmlRttiField* FField;
};

class TXmlValidator {
public:
    // Walks the graph depth first (an object's own fields before the objects it refers to), each object once;
    // EValidationException "Validation failed" with the failed results in walk order. A validator's own
    // exception ends the walk and passes unchanged.
    static void Validate(const TObject& instance);
    // A field's name without its leading "F" when the next letter is upper-case (FNome -> Nome; Fator stays).
    static std::string MemberName(const std::string& fieldName);
    // A member's value as validators see it: an optional member without a value is the empty value.
    static Platform::Rtl::TRttiValue FieldValue(const TObject& instance, const TXmlRttiField& field);
};

} // namespace Zof::Xml
