// The mapper's exception classes.
#pragma once
#include "Platform.Rtl.Exceptions.h"

namespace Platform::Orm {

// Root of every error the mapper raises itself; database errors pass through as Platform::Db::EDatabaseError.
ZUV_DECLARE_EXCEPTION(EOrmException, Platform::Rtl::Exception)
// A declaration that cannot be mapped, or a class or member that the mapping does not know.
ZUV_DECLARE_EXCEPTION(EMappingError, EOrmException)
// An entity refused by the validation that runs before an insert or update.
ZUV_DECLARE_EXCEPTION(EEntityValidation, EOrmException)
// A unique result asked of a criteria whose rows map to more than one entity.
ZUV_DECLARE_EXCEPTION(EResultsNotUnique, EOrmException)
// Saving an entity that is already managed, or a second instance of a managed key.
ZUV_DECLARE_EXCEPTION(EObjectAlreadyPersistent, EOrmException)
// An operation on an entity that the manager does not hold, or whose row is gone.
ZUV_DECLARE_EXCEPTION(EObjectNotFound, EOrmException)
// A write of an entity whose row another session changed (in a column this write changes) or deleted since
// the manager read it: nothing of the operation is written, and the entity keeps its changes and its values
// as read.
ZUV_DECLARE_EXCEPTION(EConcurrentUpdate, EOrmException)

} // namespace Platform::Orm
