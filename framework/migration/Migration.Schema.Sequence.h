// A sequence of the schema model (a generator on Firebird) and its factory function.
#pragma once
#include <string>
#include <utility>

namespace Vantrel::Migration {

class TSequence {
public:
    explicit TSequence(std::string ASequenceName) : FName(std::move(ASequenceName)) {}
    const std::string& Name() const { return FName; }

private:
    std::string FName;
};

TSequence NewSequence(const std::string& name);

} // namespace Vantrel::Migration
