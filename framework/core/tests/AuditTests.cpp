// The audit marker: a class is audited unless it carries the marker itself.
#include <gtest/gtest.h>

#include "Vantrel.Audit.Interfaces.h"
#include "Vantrel.Audit.Reflection.h"

using namespace Vantrel::Core;

namespace {

// Checks at compile time that the audit opt-out counts only on the class that declares it, and at
// run time what an audit object keeps of an entity.
class TContribuinte {};
class TLogRecord {
public:
    VANTREL_NOT_AUDIT(TLogRecord)
};
// Inherits from a marked class without repeating the marker, so it must count as audited again.
class TSpecialLogRecord : public TLogRecord {};
class TMarkedAgain : public TLogRecord {
public:
    VANTREL_NOT_AUDIT(TMarkedAgain)
};

} // namespace

TEST(Audit, OnlyTheClassesOwnMarkerCounts) {
    static_assert(TAuditReflection::isAuditClass<TContribuinte>());
    static_assert(!TAuditReflection::isAuditClass<TLogRecord>());
    static_assert(TAuditReflection::isAuditClass<TSpecialLogRecord>());
    static_assert(!TAuditReflection::isAuditClass<TMarkedAgain>());
    EXPECT_TRUE(TAuditReflection::isAuditClass<TSpecialLogRecord>());
}

TEST(Audit, AuditObjectKeepsInstanceAndClass) {
    auto entity = std::make_shared<TContribuinte>();
    const auto object = TAuditObject::Of(entity);
    EXPECT_TRUE(object.Assigned());
    EXPECT_EQ(object.Class, std::type_index(typeid(TContribuinte)));
    // Compares addresses: the object must refer to the very instance passed in, not to a copy.
    EXPECT_EQ(object.Instance.get(), entity.get());
    EXPECT_FALSE(TAuditObject{}.Assigned());
}
