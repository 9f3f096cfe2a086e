// A class in several models, and a detail list held in a list class of its own.
#include <gtest/gtest.h>
#include <algorithm>
#include "Platform.Orm.h"

using namespace Platform::Orm;

namespace ModelTest {

struct TItem {
    int FId = 0;
    static void DeclareMapping(TEntityMap<TItem>& m) {
        // OrmModelA is named twice on purpose: Models must come out as A, B without the repeat,
        // while Model keeps the first name given.
        m.Table("TM_ITEM")
            .Model("OrmModelA")
            .Model("OrmModelB")
            .Model("OrmModelA")
            .Id({"Id"})
            .IdSetByProgram();
        m.Column("Id", &TItem::FId, "ID", "integer").Required();
    }
};

// A named list: adds helpers, never data.
class TItemList : public TDetailList<TItem> {
public:
    int Twice() const { return 2 * Count(); }
};

struct TOwner {
    int FId = 0;
    TItemList FItems;
    static void DeclareMapping(TEntityMap<TOwner>& m) {
        m.Table("TM_OWNER").Model("OrmModelB").Id({"Id"}).IdSetByProgram();
        m.Column("Id", &TOwner::FId, "ID", "integer").Required();
        // The member is a TItemList, not a TDetailList<TItem>; the mapping still has to find TItem
        // as the list's target.
        m.DetailList("Items", &TOwner::FItems).ForeignJoinColumn("OWNER_ID");
    }
};

// Names neither a model nor a key of its own. Inherits ties it to TOwner through OWNER_ID and
// brings it into OrmModelB.
struct TChild : TOwner {
    static void DeclareMapping(TEntityMap<TChild>& m) {
        m.Table("TM_CHILD");
        m.Inherits<TOwner>("OWNER_ID");
    }
};

} // namespace ModelTest

TEST(ModelMembership, AClassIsInEveryModelItNamesOnce) {
    using namespace ModelTest;
    // Registering happens inside the test, parent before subclass, and the expected lists below
    // follow this same order.
    TMappingRegistry::Register<TItem>("TItem");
    TMappingRegistry::Register<TOwner>("TOwner");
    TMappingRegistry::Register<TChild>("TChild");
    auto names = [](const std::string& model) {
        std::vector<std::string> out;
        for (const auto& c : TMappingSetup().AddModel(model).Resolve())
            out.push_back(c->ClassName);
        return out;
    };
    EXPECT_EQ(names("OrmModelA"), (std::vector<std::string>{"TItem"}));
    EXPECT_EQ(names("OrmModelB"), (std::vector<std::string>{"TItem", "TOwner", "TChild"}))
        << "a subclass takes its parent's models";
    const auto item = TMappingRegistry::FindClass(typeid(TItem));
    EXPECT_EQ(item->Model, "OrmModelA");
    EXPECT_EQ(item->Models, (std::vector<std::string>{"OrmModelA", "OrmModelB"}));
    const auto owner = TMappingRegistry::FindClass(typeid(TOwner));
    // An ASSERT, since the next line indexes the first element.
    ASSERT_EQ(owner->DetailLists.size(), 1u);
    EXPECT_EQ(owner->DetailLists[0].Target, std::type_index(typeid(TItem)));
    TOwner o;
    o.FItems.Add(std::make_shared<TItem>());
    // One item was added, so the derived list's helper gives 2 * 1 = 2.
    EXPECT_EQ(o.FItems.Twice(), 2);
}
