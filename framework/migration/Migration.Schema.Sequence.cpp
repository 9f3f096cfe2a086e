// A sequence of the schema model (a generator on Firebird) and its factory function.
#include "Migration.Schema.Sequence.h"

namespace Vantrel::Migration {

TSequence NewSequence(const std::string& name) {
    return TSequence(name);
}

} // namespace Vantrel::Migration
