// An owner and the items of its detail lists are freed once neither the program nor a manager holds them, for
// every detail list the catalogue declares and however the item got into the list: added by the program,
// saved with or after its owner, read back from either side, taken out of a list read, read again, merged.
#include <gtest/gtest.h>
#include <optional>
#include "ModelTestGraph.h"
#include "Platform.Orm.Manager.h"
#include "Zuv.Model.Testing.h"

using namespace Platform::Orm;
using Platform::Rtl::TValue;

namespace {

struct RDetailListCase {
    std::string Owner;
    std::string List;
};

void PrintTo(const RDetailListCase& c, std::ostream* os) {
    *os << c.Owner << "." << c.List;
}

std::vector<RDetailListCase> DetailListCases() {
    std::vector<RDetailListCase> cases;
    const auto explorer = Zuv::Model::Testing::ModelExplorer();
    for (const auto& cls : explorer->Classes())
        for (const auto& l : cls->DetailLists)
            cases.push_back({cls->ClassName, l.MemberName});
    return cases;
}

using TPair = std::pair<TObjectRef, TObjectRef>;

// What the test keeps of a pair once it let go of it.
struct RWeakPair {
    explicit RWeakPair(const TPair& APair) : Owner(APair.first.Instance), Item(APair.second.Instance) {}
    std::weak_ptr<void> Owner, Item;
};

class DetailListLifetime : public testing::TestWithParam<RDetailListCase> {
protected:
    void SetUp() override {
        FOwner = Db.Explorer()->FindClassMap(GetParam().Owner);
        ASSERT_NE(FOwner, nullptr);
        FList = FOwner->FindDetailList(GetParam().List);
        ASSERT_NE(FList, nullptr);
        FItem = Db.Explorer()->FindClassMap(FList->Target);
        ASSERT_NE(FItem, nullptr);
    }

    TDetailListState& List(const TObjectRef& AOwner) const { return *FList->State(AOwner.Instance.get()); }

    // The item's reference back to its owner; null for a list joined by a column of the detail table alone.
    TProxyState* Back(const TObjectRef& AItem) const {
        if (FList->MappedBy.empty())
            return nullptr;
        for (const TClassMap* level : FItem->Chain())
            if (const TAssociationMap* a = level->FindAssociation(FList->MappedBy); a && a->State)
                return a->State(FItem->PartOf(*level, AItem.Instance.get()));
        return nullptr;
    }

    // The program's way: the item is given its owner (Proxy::SetValue) and added to the owner's list
    // (TDetailList::Add); lists of the catalogue are held in their owner's own class.
    void Join(const TObjectRef& AOwner, const TObjectRef& AItem) const {
        if (TProxyState* back = Back(AItem))
            back->Set(AOwner);
        List(AOwner).Add(AItem);
    }

    TPair MadeInCode(ModelTest::TGraph& AGraph) const {
        TPair pair{AGraph.Build(*FOwner), AGraph.Build(*FItem)};
        Join(pair.first, pair.second);
        return pair;
    }

    // The item first in its owner's list, read through the owner; the back-reference reads the owner itself.
    TObjectRef ItemOf(const TObjectRef& AOwner) const {
        TDetailListState& list = List(AOwner);
        list.Load();
        EXPECT_EQ(list.Items.size(), 1u);
        if (list.Items.empty())
            return {};
        TObjectRef item = list.Items.front();
        if (TProxyState* back = Back(item)) {
            EXPECT_EQ(back->Get().Instance, AOwner.Instance);
        }
        return item;
    }

    static void ExpectFreed(const RWeakPair& AWeak, const char* AStage) {
        EXPECT_TRUE(AWeak.Owner.expired()) << AStage << ": the owner is still held";
        EXPECT_TRUE(AWeak.Item.expired()) << AStage << ": the item is still held";
    }

    Zuv::Model::Testing::TModelDatabase Db;
    const TClassMap* FOwner = nullptr;
    const TDetailListMap* FList = nullptr;
    const TClassMap* FItem = nullptr;
};

} // namespace

TEST_P(DetailListLifetime, OwnerAndItemAreFreedOnceNobodyHoldsThem) {
    auto connection = Db.Connect();
    std::optional<RWeakPair> weak;
    // Each stage on a manager of its own, gone at its end.
    {
        SCOPED_TRACE("made in code");
        TObjectManager om(connection, Db.Explorer());
        ModelTest::TGraph graph(om);
        weak.emplace(MadeInCode(graph));
    }
    ExpectFreed(*weak, "made in code");

    std::vector<TValue> ownerId;
    {
        SCOPED_TRACE("saved with its owner");
        TObjectManager om(connection, Db.Explorer());
        ModelTest::TGraph graph(om);
        TPair pair = MadeInCode(graph);
        om.Save(pair.first);
        om.Flush();
        ownerId = FOwner->GetIdValues(pair.first.Instance.get());
        weak.emplace(pair);
    }
    ExpectFreed(*weak, "saved with its owner");
    ASSERT_FALSE(ownerId.empty());

    if (!FList->MappedBy.empty()) {
        {
            // The owner saved first, the item added and saved on its own (an exercise and its competences).
            SCOPED_TRACE("saved after its owner");
            TObjectManager om(connection, Db.Explorer());
            ModelTest::TGraph graph(om);
            TObjectRef owner = graph.Build(*FOwner);
            om.Save(owner);
            om.Flush();
            TObjectRef item = graph.Build(*FItem);
            Join(owner, item);
            om.Save(item);
            om.Flush();
            weak.emplace(TPair{owner, item});
        }
        ExpectFreed(*weak, "saved after its owner");
    }

    std::vector<TValue> itemId;
    {
        SCOPED_TRACE("read through the owner");
        TObjectManager om(connection, Db.Explorer());
        TObjectRef owner = om.Find(FOwner->Class, ownerId);
        ASSERT_TRUE(owner.Assigned());
        TObjectRef item = ItemOf(owner);
        ASSERT_TRUE(item.Assigned());
        itemId = FItem->GetIdValues(item.Instance.get());
        weak.emplace(TPair{owner, item});
    }
    ExpectFreed(*weak, "read through the owner");

    // An item taken out of a list that was read, and the list emptied, with nothing saved: the list still
    // holds what the database has until the owner is saved, so the item must not hold its owner strongly.
    for (const bool clear : {false, true}) {
        {
            SCOPED_TRACE(clear ? "read list emptied" : "item taken out of a read list");
            TObjectManager om(connection, Db.Explorer());
            TObjectRef owner = om.Find(FOwner->Class, ownerId);
            TObjectRef item = ItemOf(owner);
            ASSERT_TRUE(item.Assigned());
            if (clear)
                List(owner).Clear();
            else
                EXPECT_TRUE(List(owner).Remove(item.Instance.get()));
            EXPECT_TRUE(List(owner).Items.empty());
            weak.emplace(TPair{owner, item});
        }
        ExpectFreed(*weak, clear ? "read list emptied" : "item taken out of a read list");
    }

    if (!FList->MappedBy.empty()) {
        {
            SCOPED_TRACE("read through the item");
            TObjectManager om(connection, Db.Explorer());
            TObjectRef item = om.Find(FItem->Class, itemId);
            ASSERT_TRUE(item.Assigned());
            TObjectRef owner = Back(item)->Get();
            ASSERT_TRUE(owner.Assigned());
            EXPECT_EQ(ItemOf(owner).Instance, item.Instance);
            weak.emplace(TPair{owner, item});
        }
        ExpectFreed(*weak, "read through the item");
    }

    {
        SCOPED_TRACE("refreshed");
        TObjectManager om(connection, Db.Explorer());
        TObjectRef owner = om.Find(FOwner->Class, ownerId);
        TObjectRef item = ItemOf(owner);
        om.Refresh(owner);
        om.Refresh(item);
        EXPECT_EQ(ItemOf(owner).Instance, item.Instance);
        weak.emplace(TPair{owner, item});
    }
    ExpectFreed(*weak, "refreshed");

    {
        // An owner read by a manager that is gone, merged into another one.
        SCOPED_TRACE("merged");
        TPair detached;
        {
            TObjectManager reader(connection, Db.Explorer());
            detached.first = reader.Find(FOwner->Class, ownerId);
            detached.second = ItemOf(detached.first);
        }
        RWeakPair weakDetached(detached);
        {
            TObjectManager om(connection, Db.Explorer());
            TObjectRef owner = om.Merge(detached.first);
            ASSERT_TRUE(owner.Assigned());
            TObjectRef item = ItemOf(owner);
            om.Flush();
            weak.emplace(TPair{owner, item});
            detached = {};
        }
        ExpectFreed(weakDetached, "merged (the detached pair)");
        ExpectFreed(*weak, "merged (the managed pair)");
    }
}

INSTANTIATE_TEST_SUITE_P(EveryDeclaredList, DetailListLifetime, testing::ValuesIn(DetailListCases()),
                         [](const testing::TestParamInfo<RDetailListCase>& info) {
                             return info.param.Owner + "_" + info.param.List;
                         });
