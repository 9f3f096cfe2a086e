// One save and reload per entity class on a fresh embedded database: every mapped column comes back as
// written.
#include <gtest/gtest.h>
#include <algorithm>
#include "ModelTestGraph.h"
#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Platform.Orm.Manager.h"
#include "Zuv.Model.Testing.h"

using namespace Platform::Orm;
using Platform::Rtl::TValue;

namespace {

// Saves one sample entity per mapped class, reads it back through a cleared manager and compares
// every column. ClassCases lists the classes, and this enum says how each one's row comes into
// being: by itself, through its owner's list, or through the full mapping of the same table. The
// parameterised test takes one case at a time, with a database and graph of its own, and follows
// the matching path before the common reload. A separate test holds the list against the
// explorer's classes, so a newly mapped class has to be added to it.
enum class TSave {
    Alone,
    // The class has no member for the detail table's join column: only its owner's list writes that column.
    ThroughOwnerList,
    // The class maps part of a table whose other NOT NULL columns only the full mapping writes: the row is
    // saved through FullClass and read, changed and read again through the partial class.
    AsPartOf,
};

struct RClassCase {
    // The defaults let a class that is saved alone be listed by its name only.
    RClassCase(std::string cls, TSave save = TSave::Alone, std::string other = {})
        : Class(std::move(cls)), Save(save), Other(std::move(other)) {}
    std::string Class;
    TSave Save;
    std::string Other; // the owner (ThroughOwnerList) or the full mapping (AsPartOf)
};

// GoogleTest calls this to show the parameter, which then reads as the class name instead of raw
// bytes.
void PrintTo(const RClassCase& c, std::ostream* os) {
    *os << c.Class;
}

const std::vector<RClassCase>& ClassCases() {
    // Built on the first call, so it is ready no matter which test or suite asks for it first.
    static const std::vector<RClassCase> cases{
        {"TContribuinte"},
        {"TContribuinteCnae"},
        {"TContribuinteRepresentante"},
        {"TContribuinteSituacaoCadastral", TSave::ThroughOwnerList, "TContribuinte"},
        {"TTomador"},
        {"TLogradouro"},
        {"TLogradouroTipo"},
        {"TBairro"},
        {"TCartorio"},
        {"TImovel"},
        {"TImovelHistorico"},
        {"TMotivoCancelamento"},
        {"TIsencao"},
        {"TFator"},
        {"TFatorItem"},
        {"TFatorValor"},
        {"TFatorLocalizacao"},
        {"TFatorLocalizacaoValor"},
        {"TFatorGleba"},
        {"TTbSubtipo"},
        {"TSubtipoValor"},
        {"TParametroIptu"},
        {"TIptuLote"},
        {"TIptuLancamento"},
        {"TIptuRegraAliquota"},
        {"TIptuRegraParcela"},
        {"TIptuRegraPrevio"},
        {"TNotaFiscal"},
        {"TNotaFiscalServico"},
        {"TServico"},
        {"TLcp116"},
        {"TNotaNumeracao"},
        {"TAlvara"},
        {"TAlvaraCnae"},
        {"TAlvaraTipo"},
        {"TCertidaoNegativa"},
        {"TModeloCertidaoNegativa"},
        {"TItbi"},
        {"TItbiContribuinte"},
        {"TNaturezaItbi"},
        {"THabite"},
        {"TDam"},
        {"TDamTipo"},
        {"TReceita"},
        {"TConvenio"},
        {"TBanco"},
        {"TRetornoBancario"},
        {"TRetornoBancarioRegistro"},
        {"TParametro"},
        {"TParametroLogomarca", TSave::AsPartOf, "TParametro"},
        {"TInss"},
        {"TIr"},
        {"TUfir"},
        {"TSelic"},
        {"TCidade"},
        {"TCnae"},
        {"TGenerica"},
        {"TSegmento"},
        {"TValor"},
        {"TUsuarioConf"},
        {"TSituacaoCadastral"},
        {"TMotivoSituacaoCadastral"},
        {"TUsuario"},
        {"TUsuarioProxyLogin", TSave::AsPartOf, "TUsuario"},
        {"TGrupo"},
        {"TPermissao"},
        {"TLogGeralSync"},
        {"TLogTabela"}};
    return cases;
}

// Compares member names, since the mapping lists its keys by member and not by column.
bool IsKey(const TClassMap& cls, const TColumnMap& column) {
    return std::find(cls.IdMembers.begin(), cls.IdMembers.end(), column.MemberName) != cls.IdMembers.end();
}

void ExpectSameColumns(const TClassMap& cls, void* written, void* read) {
    // Goes on after a mismatch, so one run reports every column that differs. StoredValue is used
    // on both sides so that large values not yet read are fetched and compared too.
    for (const auto& c : cls.Columns)
        EXPECT_EQ(ModelTest::StoredValue(c, written), ModelTest::StoredValue(c, read))
            << cls.ClassName << "." << c.MemberName << " (" << c.ColumnName << ")";
}

class RoundTrip : public testing::TestWithParam<RClassCase> {};

} // namespace

TEST(RoundTripTable, CoversEveryMappedClassOnce) {
    auto explorer = Zuv::Model::Testing::ModelExplorer();
    std::vector<std::string> mapped, listed;
    for (const auto& cls : explorer->Classes())
        mapped.push_back(cls->ClassName);
    for (const auto& c : ClassCases())
        listed.push_back(c.Class);
    // Both lists are sorted because only their content counts. Comparing them whole finds a class
    // that is absent, unknown or listed twice.
    std::sort(mapped.begin(), mapped.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(mapped.size(), 68u);
    EXPECT_EQ(listed, mapped);
}

TEST(ModelDatabase, EachDatabaseIsAnIndependentCopyOfTheSchema) {
    Zuv::Model::Testing::TModelDatabase first, second;
    EXPECT_FALSE(first.SchemaCommands().empty());
    EXPECT_EQ(first.SchemaCommands(), second.SchemaCommands());
    auto a = first.Connect(), b = second.Connect();
    // Written through the first database only; the second has to stay empty although both ran the
    // same schema commands.
    a->CreateQuery()->ExecSQL("INSERT INTO TC_BANCO (ID_BANCO, CODIGO, DESCRICAO) VALUES (1, '001', 'A')");
    const auto count = [](Platform::Db::IDBConnection& connection) {
        auto q = connection.CreateQuery();
        q->SetSQLText("SELECT COUNT(*) FROM TC_BANCO");
        q->Open();
        return q->Fields()[0].AsInteger();
    };
    EXPECT_EQ(count(*a), 1);
    EXPECT_EQ(count(*b), 0);
}

TEST_P(RoundTrip, SavedAndReloadedColumnsMatch) {
    const RClassCase& c = GetParam();
    // A database per case, so rows and keys of other classes cannot influence the result.
    Zuv::Model::Testing::TModelDatabase db;
    TObjectManager om(db.Connect(), db.Explorer());
    ModelTest::TGraph graph(om);
    const TClassMap* cls = db.Explorer()->FindClassMap(c.Class);
    ASSERT_NE(cls, nullptr);

    TObjectRef written;
    if (c.Save == TSave::AsPartOf) {
        const TClassMap* full = db.Explorer()->FindClassMap(c.Other);
        ASSERT_NE(full, nullptr);
        TObjectRef row = graph.Build(*full);
        om.Save(row);
        om.Flush();
        // The key is taken before Clear, as it is what links the full row to its partial view.
        auto id = full->GetIdValues(row.Instance.get());
        om.Clear();
        written = om.Find(cls->Class, id);
        ASSERT_TRUE(written.Assigned());
        // The columns both mappings share come back as the full mapping wrote them.
        for (const auto& col : cls->Columns) {
            // Matched by column name, since the two classes may name their members differently.
            // Columns that only the partial class maps have no counterpart and are passed over.
            const TColumnMap* shared = full->FindColumnByName(col.ColumnName);
            if (shared && !IsKey(*cls, col)) {
                EXPECT_EQ(ModelTest::StoredValue(col, written.Instance.get()),
                          ModelTest::StoredValue(*shared, row.Instance.get()))
                    << col.ColumnName;
            }
        }
        // Overwrites the values just compared with new samples, so the final check covers what the
        // partial class itself wrote. No Save is needed, because an entity returned by Find is
        // already tracked.
        graph.Fill(*cls, written.Instance.get());
        om.Flush();
    } else {
        written = graph.Build(*cls);
        if (c.Save == TSave::ThroughOwnerList) {
            const TClassMap* owner = db.Explorer()->FindClassMap(c.Other);
            ASSERT_NE(owner, nullptr);
            TObjectRef holder = graph.Build(*owner);
            // Puts the entity into the owner's list that holds its class. Only the owner is saved
            // afterwards, so the row and its join column depend on the cascade.
            for (const auto& list : owner->DetailLists)
                if (list.Target == cls->Class)
                    list.State(holder.Instance.get())->Items.push_back(written);
            om.Save(holder);
        } else {
            om.Save(written);
        }
        om.Flush();
    }
    // After the flush the key has to be set, whether Build or a generator supplied it; the reload
    // depends on it.
    ASSERT_TRUE(cls->HasIdValue(written.Instance.get()));
    auto id = cls->GetIdValues(written.Instance.get());
    // Without this, Find could return the written object itself, and the comparison would always
    // succeed.
    om.Clear();
    TObjectRef read = om.Find(cls->Class, id);
    ASSERT_TRUE(read.Assigned());
    ExpectSameColumns(*cls, written.Instance.get(), read.Instance.get());
}

// Names each test after its class. GoogleTest needs these names to be unique, which holds as long
// as no class is listed twice.
INSTANTIATE_TEST_SUITE_P(EveryClass, RoundTrip, testing::ValuesIn(ClassCases()),
                         [](const testing::TestParamInfo<RClassCase>& info) { return info.param.Class; });
