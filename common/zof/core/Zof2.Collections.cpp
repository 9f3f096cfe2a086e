// The errors that the collections raise for keys and positions.
#include "Zof2.Collections.h"

namespace Zof::Detail {

void RaiseDuplicateKey() { throw EListError("Duplicates not allowed"); }

void RaiseKeyNotFound() { throw EListError("Item not found"); }

void RaiseOutOfRange() { throw EArgumentOutOfRangeException("Argument out of range"); }

void RaiseNilArgument(const char* name) { throw EArgumentNilException(name); }

void RaiseNotComparable() { throw EInvalidOperation("The items of this list have no order"); }

}
