// The list class of the server entities' one-to-many associations: the mapper's detail list, nothing added.
#pragma once
#include "Platform.Orm.Mapping.h"

namespace Suite::Comum {

// Named descendants add helpers only, never data, so the mapper keeps the list's state as it keeps a
// TDetailList of the same items.
template <class T> class TListEntidade : public Platform::Orm::TDetailList<T> {};

} // namespace Suite::Comum
