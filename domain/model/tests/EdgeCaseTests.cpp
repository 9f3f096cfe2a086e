// The taxation entities' behaviours that the mapping pins down: construction, limits, unique keys, lazy
// values, detail lists, cascades and the audit exclusion of the images.
#include <gtest/gtest.h>
#include <algorithm>
#include <mutex>
#include "Entidades.Log.h"
#include "Entidades.Security.h"
#include "Entidades.Zuv.h"
#include "Log.Entidades.h"
#include "ModelTestGraph.h"
#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "Platform.Di.Container.h"
#include "Platform.Orm.CommandListener.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Rtl.Threads.h"
#include "Vantrel.Audit.Manager.h"
#include "Zuv.Model.Testing.h"
#include "uAuditDataLogger.h"

using namespace Platform::Orm;
using namespace Zuv::Model;
using Platform::Rtl::TValue;

namespace {

// Runs mapped entities against a database that each test gets for itself, and checks which
// statements run, what is stored, what is refused and what the audit receives. New builds an
// entity whose references are already saved, SaveNow writes it, and clearing the manager makes the
// next Find read the row instead of returning the object in memory. A subscription to the
// explorer's events collects the executed SQL; TakeSql empties that list, so a test calls it just
// before the step it measures. The audit tests hang a capturing appender on an audit manager and
// compare the tables and diffs it received.
class ModelData : public testing::Test {
protected:
    // The subscription comes last, in the body, when the list and the lock that its handler uses
    // already exist.
    ModelData() : FConnection(FDb.Connect()), FManager(FConnection, FDb.Explorer()), FGraph(FManager) {
        FToken = FDb.Explorer()->Events().SubscribeSqlExecuting([this](const RSqlExecutingArgs& args) {
            std::lock_guard lock(FSqlLock);
            FSql.push_back(args.Sql);
        });
    }
    // The handler holds this, so it is removed before the members it writes to are destroyed.
    ~ModelData() override { FDb.Explorer()->Events().UnsubscribeSqlExecuting(FToken); }

    // The name must be that of a mapped class, since the pointer found is dereferenced directly.
    const TClassMap& Map(const std::string& cls) const { return *FDb.Explorer()->FindClassMap(cls); }
    // A new entity with every column and reference filled, its references' rows saved.
    template <class T> std::shared_ptr<T> New() {
        return FGraph.Build(FDb.Explorer()->GetClassMap(typeid(T))).template As<T>();
    }
    // Either call may throw, so tests of a refusal wrap the whole helper rather than one of its
    // steps.
    template <class T> void SaveNow(const std::shared_ptr<T>& entity) {
        FManager.Save(entity);
        FManager.Flush();
    }
    // Counts the whole table over the connection FManager writes through; the name goes into the
    // SQL as it is, because a table name cannot be a parameter.
    int Rows(const std::string& table) const {
        auto q = FConnection->CreateQuery();
        q->SetSQLText("SELECT COUNT(*) FROM " + table);
        q->Open();
        return q->Fields()[0].AsInteger();
    }
    std::vector<std::string> TakeSql() {
        std::lock_guard lock(FSqlLock);
        // The exchange leaves the list empty, so the next call returns only what ran in between.
        return std::exchange(FSql, {});
    }

    // The order of these members matters: the connection comes from the database, the manager from
    // both and the graph from the manager, and they are destroyed in reverse.
    Zuv::Model::Testing::TModelDatabase FDb;
    std::shared_ptr<Platform::Db::IDBConnection> FConnection;
    TObjectManager FManager;
    // Keeps its saved targets for the whole test, even past FManager.Clear(), so entities built
    // later share them.
    ModelTest::TGraph FGraph;
    std::mutex FSqlLock;
    std::vector<std::string> FSql;
    int FToken = 0;
};

} // namespace

TEST(NewEntity, DetailListsExistEmptyAndPixIsN) {
    TContribuinte contribuinte;
    EXPECT_EQ(contribuinte.Cnaes().Count(), 0);
    EXPECT_EQ(contribuinte.Representantes().Count(), 0);
    EXPECT_EQ(contribuinte.HistoricoSituacaoCadastral().Count(), 0);
    EXPECT_EQ(TAlvara().Cnaes().Count(), 0);
    EXPECT_EQ(TDam().Pix(), "N");
    // Null here is a state of its own, distinct from the empty text that a caller may set.
    EXPECT_TRUE(TNotaFiscal().ObraComplemento().IsNull());
}

TEST_F(ModelData, ListsOfANewTaxpayerReadNothing) {
    auto contribuinte = New<TContribuinte>();
    // Drops the statements that saved the taxpayer's references, so that only the list accesses
    // below are counted.
    TakeSql();
    EXPECT_EQ(contribuinte->Cnaes().Count() + contribuinte->Representantes().Count() +
                  contribuinte->HistoricoSituacaoCadastral().Count(),
              0);
    EXPECT_TRUE(TakeSql().empty());
}

TEST_F(ModelData, SlipSavedWithoutTouchingPixStoresN) {
    auto dam = std::make_shared<TDam>();
    // Fill sets plain columns only, unlike New, so the slip's references stay empty and their join
    // columns are stored as NULL.
    FGraph.Fill(Map("TDam"), dam.get());
    Map("TDam").SetMemberValue(dam.get(), "Pix", TValue("N"));
    auto fresh = std::make_shared<TDam>();
    // Pix is left out so that fresh keeps the value its constructor gave it, and IdDam because it
    // is the key. The other columns are copied, so the row is complete except for what the test is
    // about.
    for (const auto& c : Map("TDam").Columns)
        if (c.MemberName != "Pix" && c.MemberName != "IdDam")
            c.Set(fresh.get(), c.Get(dam.get()));
    SaveNow(fresh);
    FManager.Clear();
    auto q = FConnection->CreateQuery();
    q->SetSQLText("SELECT PIX, ID_TIPO_DAM, ID_CONTRIBUINTE, ID_CONVENIO FROM TB_DAM WHERE ID_DAM = :ID");
    q->ParamByName("ID").SetValue(TValue(fresh->IdDam()));
    q->Open();
    EXPECT_EQ(q->Fields()[0].AsString(), "N");
    // A slip without kind, taxpayer or agreement keeps NULL in their join columns and reads no object.
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(q->Fields()[i].IsNull()) << i;
    auto read = FManager.Find<TDam>(TValue(fresh->IdDam()));
    EXPECT_EQ(read->Convenio(), nullptr);
}

TEST_F(ModelData, WorkComplementLongerThan156CharactersIsRefusedBeforeTheInsert) {
    struct Case {
        int length;
        bool stored;
    };
    // 156 is the last length accepted and 157 the first refused. Length 0 shows that an empty text
    // is stored and read back as an empty text, not as null.
    for (const auto& c : std::vector<Case>{{0, true}, {156, true}, {157, false}, {255, false}}) {
        // A refused entity stays pending in its manager, so each case has a manager of its own.
        TObjectManager manager(FConnection, FDb.Explorer());
        ModelTest::TGraph graph(manager);
        auto nota = graph.Build(Map("TNotaFiscal")).As<TNotaFiscal>();
        const std::string text(static_cast<std::size_t>(c.length), 'o');
        nota->SetObraComplemento(text);
        const int before = Rows("TB_NOTA_FISCAL");
        // Building the note has already saved its references; those statements are dropped before
        // the save is watched.
        TakeSql();
        auto save = [&] {
            manager.Save(nota);
            manager.Flush();
        };
        if (c.stored) {
            save();
            // A second manager has not seen the note, so Find has to read the row.
            TObjectManager reader(FConnection, FDb.Explorer());
            auto read = reader.Find<TNotaFiscal>(TValue(nota->IdNotaFiscal()));
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read->ObraComplemento().Value(), text);
        } else {
            // The exception alone would not show when the refusal came. The recorded SQL has to be
            // free of the INSERT as well, while other statements are allowed.
            EXPECT_THROW(save(), EEntityValidation) << c.length;
            for (const auto& sql : TakeSql())
                EXPECT_EQ(sql.find("INSERT INTO TB_NOTA_FISCAL"), std::string::npos) << sql;
            EXPECT_EQ(Rows("TB_NOTA_FISCAL"), before);
        }
    }
}

TEST_F(ModelData, ParametersWithoutCertificateTemplateAreRefused) {
    auto parametro = New<TParametro>();
    // New has filled this reference, so it is taken away again to leave it as the only thing
    // missing.
    parametro->SetCertidaoModelo(nullptr);
    EXPECT_ANY_THROW(SaveNow(parametro));
    // Without this the refused entity would stay pending and fail again at the next Flush.
    FManager.Clear();
    EXPECT_EQ(Rows("TB_PARAMETROS"), 0);

    // With a changed template, saving the parameters saves the template too.
    auto stored = New<TParametro>();
    SaveNow(stored);
    // The length of a GUID written with its four hyphens: 32 digits + 4 = 36.
    EXPECT_EQ(stored->Id().size(), 36u);
    stored->CertidaoModelo()->SetTitulo(std::string("NOVO MODELO"));
    // Flush is given the parameters alone, so the template's new title can reach its table only by
    // cascading from them.
    FManager.Flush(EntityRef(stored));
    FManager.Clear();
    auto read = FManager.Find<TParametro>(TValue(stored->Id()));
    EXPECT_EQ(read->CertidaoModelo()->Titulo(), "NOVO MODELO");
}

TEST_F(ModelData, UniqueColumnsRefuseASecondRow) {
    struct Case {
        std::string cls;
        std::vector<std::string> same;
        // Names the member of the key that stays different, which makes the second row acceptable;
        // empty means that the row must be refused.
        std::string differs;
    };
    // The two TGenerica cases belong together: the same Tabela and Codigo are refused, while the
    // same Codigo under another Tabela is stored, so the key is the pair and not Codigo alone.
    for (const auto& c : std::vector<Case>{{"TNotaFiscal", {"CodigoAutomatico"}, ""},
                                           {"TIr", {"Data"}, ""},
                                           {"TInss", {"Data"}, ""},
                                           {"TUfir", {"Data"}, ""},
                                           {"TBanco", {"Codigo"}, ""},
                                           {"TGenerica", {"Tabela", "Codigo"}, ""},
                                           {"TGenerica", {"Codigo"}, "Tabela"},
                                           {"TPermissao", {"Grupo", "Item"}, ""},
                                           {"TFatorItem", {"Fator", "CodItem"}, ""}}) {
        const TClassMap& cls = Map(c.cls);
        // A misspelt member stops the test here, before it could pass or fail for the wrong
        // reason.
        for (const auto& member : c.same)
            ASSERT_NE(cls.FindColumnByMember(member), nullptr) << c.cls << "." << member;
        TObjectRef first = FGraph.Build(cls);
        TObjectRef second = FGraph.Build(cls);
        // The two builds got different salts, so copying the listed members makes second clash
        // with first on these.
        for (const auto& member : c.same)
            cls.SetMemberValue(second.Instance.get(), member,
                               cls.GetMemberValue(first.Instance.get(), member));
        // The first row is saved outside the expectation, so that a failure here is not taken for
        // the refusal of the second.
        FManager.Save(first);
        FManager.Flush();
        auto saveSecond = [&] {
            FManager.Save(second);
            FManager.Flush();
        };
        if (c.differs.empty())
            EXPECT_ANY_THROW(saveSecond()) << c.cls;
        else
            EXPECT_NO_THROW(saveSecond()) << c.cls << " with another " << c.differs;
        // Drops the refused entity, which would otherwise still be pending in the next case.
        FManager.Clear();
    }
}

TEST_F(ModelData, SecondTaxYearWithTheSameDateIsRefused) {
    auto first = New<TParametroIptu>();
    SaveNow(first);
    FManager.Clear();
    // This manager has never held first, so the refusal does not depend on both objects meeting in
    // one manager.
    TObjectManager other(FConnection, FDb.Explorer());
    auto second = New<TParametroIptu>();
    second->SetDataExercicio(first->DataExercicio());
    EXPECT_ANY_THROW({
        other.Save(second);
        other.Flush();
    });
}

TEST_F(ModelData, OnlyTheTaxpayersActivityLineMayLeavePrincipalNull) {
    struct Case {
        std::string table;
        bool nullable;
    };
    for (const auto& c : std::vector<Case>{{"TB_CONTRIBUINTE_CNAE", true}, {"TB_ALVARA_CNAE", false}}) {
        auto q = FConnection->CreateQuery();
        // Firebird's system table describes the column itself: a flag of 1 means NOT NULL, while
        // NULL or 0 means that the column accepts NULL.
        q->SetSQLText("SELECT RDB$NULL_FLAG FROM RDB$RELATION_FIELDS "
                      "WHERE RDB$RELATION_NAME = :T AND RDB$FIELD_NAME = 'PRINCIPAL'");
        q->ParamByName("T").SetValue(TValue(c.table));
        q->Open();
        EXPECT_EQ(q->Fields()[0].IsNull() || q->Fields()[0].AsInteger() == 0, c.nullable) << c.table;
    }
    // The schema allows it; now the mapping has to write the null and read it back as null.
    auto line = New<TContribuinteCnae>();
    line->SetPrincipal(nullptr);
    SaveNow(line);
    FManager.Clear();
    EXPECT_TRUE(FManager.Find<TContribuinteCnae>(TValue(line->Id()))->Principal().IsNull());
}

TEST_F(ModelData, StatusHistoryComesNewestFirst) {
    auto contribuinte = New<TContribuinte>();
    // The entries are added in ascending order and saved through the taxpayer's list alone.
    for (int i = 0; i < 3; ++i)
        contribuinte->HistoricoSituacaoCadastral().Add(New<TContribuinteSituacaoCadastral>());
    SaveNow(contribuinte);
    FManager.Clear();
    auto read = FManager.Find<TContribuinte>(TValue(contribuinte->IdContribuinte()));
    auto items = read->HistoricoSituacaoCadastral().Items();
    ASSERT_EQ(items.size(), 3u);
    // Newest means the highest Id here: the keys are compared, not a date.
    EXPECT_GT(items[0]->Id(), items[1]->Id());
    EXPECT_GT(items[1]->Id(), items[2]->Id());
}

TEST_F(ModelData, PermitLinesFollowTheirPermit) {
    auto alvara = New<TAlvara>();
    for (int i = 0; i < 3; ++i) {
        auto line = New<TAlvaraCnae>();
        // New has already pointed the line at a permit of the graph's own. Both sides have to name
        // this permit, the line through its reference and the permit through its list.
        line->SetAlvara(alvara);
        alvara->Cnaes().Add(line);
    }
    SaveNow(alvara);
    FManager.Clear();
    auto read = FManager.Find<TAlvara>(TValue(alvara->IdAlvara()));
    ASSERT_EQ(read->Cnaes().Count(), 3);
    // Taking a line out of the list deletes its row and does not merely detach it: 3 lines become
    // 2 rows.
    read->Cnaes().Remove(read->Cnaes()[0]);
    FManager.Flush(EntityRef(read));
    EXPECT_EQ(Rows("TB_ALVARA_CNAE"), 2);
    // Only the permit is removed by hand; the two remaining rows have to go with it.
    FManager.Remove(read);
    FManager.Flush();
    EXPECT_EQ(Rows("TB_ALVARA_CNAE"), 0);
}

TEST_F(ModelData, SlipSavesItsNewAgreementAndTheAgreementItsNewBank) {
    auto dam = New<TDam>();
    // Made by hand and not with New, so neither the agreement nor its bank has been saved by
    // anyone before the slip is.
    auto convenio = std::make_shared<TConvenio>();
    FGraph.Fill(Map("TConvenio"), convenio.get());
    auto banco = std::make_shared<TBanco>();
    FGraph.Fill(Map("TBanco"), banco.get());
    convenio->SetBanco(banco);
    dam->SetConvenio(convenio);
    // Counted after New, which has saved an agreement for the slip already; only the replacements
    // may add to these numbers.
    const int agreements = Rows("TB_CONVENIO"), banks = Rows("TC_BANCO");
    SaveNow(dam);
    EXPECT_EQ(Rows("TB_CONVENIO"), agreements + 1);
    EXPECT_EQ(Rows("TC_BANCO"), banks + 1);
}

TEST_F(ModelData, ReferenceIsReadOnceAndNotAtAllWhenWrittenFirst) {
    auto bairro = New<TBairro>();
    SaveNow(bairro);
    FManager.Clear();
    auto read = FManager.Find<TBairro>(TValue(bairro->IdBairro()));
    TakeSql();
    ASSERT_NE(read->Cidade(), nullptr);
    // The second access must find the object already read, so both accesses together cost one
    // statement.
    read->Cidade();
    EXPECT_EQ(TakeSql().size(), 1u);

    FManager.Clear();
    auto again = FManager.Find<TBairro>(TValue(bairro->IdBairro()));
    TakeSql();
    // Built after the list was emptied, so the check below also requires that a new TCidade needs
    // no other row saved first.
    auto cidade = New<TCidade>();
    again->SetCidade(cidade);
    EXPECT_EQ(again->Cidade(), cidade);
    EXPECT_TRUE(TakeSql().empty());
}

TEST_F(ModelData, LargeValuesAreReadOnFirstAccessOnly) {
    auto parametro = New<TParametro>();
    SaveNow(parametro);
    // The same key finds the same row, since this class maps part of the parameters' table.
    auto logo = FManager.Find<TParametroLogomarca>(TValue(parametro->Id()));
    logo->SetLogomarca1(Platform::Rtl::TBytes{1, 2, 3});
    logo->SetLogomarca2(Platform::Rtl::TBytes{4});
    FManager.Flush();
    FManager.Clear();
    TakeSql();
    FManager.Find<TParametro>(TValue(parametro->Id()));
    auto logoRead = FManager.Find<TParametroLogomarca>(TValue(parametro->Id()));
    for (const auto& sql : TakeSql())
        EXPECT_EQ(sql.find("LOGOMARCA1,"), std::string::npos) << sql;
    EXPECT_EQ(logoRead->Logomarca1(), (Platform::Rtl::TBytes{1, 2, 3}));
    // Each large value is read by a statement of its own: asking for the first image must not
    // bring the second along.
    auto sql = TakeSql();
    ASSERT_EQ(sql.size(), 1u);
    EXPECT_NE(sql[0].find("LOGOMARCA1"), std::string::npos);
    EXPECT_EQ(sql[0].find("LOGOMARCA2"), std::string::npos);

    auto usuario = New<TUsuario>();
    SaveNow(usuario);
    FManager.Clear();
    TakeSql();
    // The login projection reads the user's row without naming the columns that only the full
    // class needs.
    FManager.Find<TUsuarioProxyLogin>(TValue(usuario->Usuario()));
    for (const auto& s : TakeSql()) {
        EXPECT_EQ(s.find("GRUPOS"), std::string::npos) << s;
        EXPECT_EQ(s.find("PERFIL"), std::string::npos) << s;
    }
}

namespace {

// An appender that keeps the table and the diff of each audit record it is sent. Both lists grow
// under one lock, so entries at the same index belong to the same record.
class TAuditCapture : public Vantrel::Core::TLogAppenderBase {
public:
    std::vector<std::string> Tables() {
        // Records may still be on their way in background tasks. The wait comes before the lock,
        // because a task delivering a record needs FLock in DoSend and could never finish while it
        // was held here.
        Platform::Rtl::TTask::WaitForIdle();
        std::lock_guard lock(FLock);
        return FTables;
    }
    std::vector<std::string> Data() {
        Platform::Rtl::TTask::WaitForIdle();
        std::lock_guard lock(FLock);
        return FData;
    }

protected:
    void DoSend(const Vantrel::Core::TLogEvent& event) override {
        // Events that carry anything but an audit record give a null pointer and are ignored.
        if (auto* r = dynamic_cast<Vantrel::Persistence::TAuditDataLog*>(event.DataObject.get())) {
            std::lock_guard lock(FLock);
            FTables.push_back(r->Tabela());
            FData.push_back(r->Dados());
        }
    }

private:
    std::mutex FLock;
    std::vector<std::string> FTables;
    std::vector<std::string> FData;
};

// The container is global to the process and more than one test calls this, so the registration
// runs once. It has to come before the audit manager is created.
void RegisterAuditSink() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto& container = Platform::Di::GlobalContainer();
        container.RegisterType<Vantrel::Core::IAuditDataLogger, Vantrel::Persistence::TAuditDataLogger>()
            .WithConstructor<std::string, Vantrel::Core::TLogAppenderList, bool>();
        container.Build();
    });
}

} // namespace

TEST_F(ModelData, ImagesChangedThroughTheirOwnMappingAreNotAudited) {
    RegisterAuditSink();
    auto capture = std::make_shared<TAuditCapture>();
    // The names are unique so that audit managers of several tests in one process do not collide.
    Vantrel::Persistence::TAuditManager audit(Platform::Db::Testing::UniqueName("model"),
                                              Platform::Db::Testing::UniqueName("ModelAudit"), FDb.Explorer(),
                                              {capture}, false);
    auto parametro = New<TParametro>();
    SaveNow(parametro);
    const auto afterSettings = capture->Tables();
    // Shows that the audit is really listening; otherwise the unchanged lists below would prove
    // nothing.
    EXPECT_NE(std::find(afterSettings.begin(), afterSettings.end(), "TB_PARAMETROS"), afterSettings.end());

    auto logo = FManager.Find<TParametroLogomarca>(TValue(parametro->Id()));
    logo->SetLogomarca1(Platform::Rtl::TBytes{9, 9});
    logo->SetLogomarca1Hash(std::string("0123456789abcdef0123456789abcdef"));
    FManager.Flush();
    // The whole list is compared, so even a second record for a table already in it would be
    // noticed.
    EXPECT_EQ(capture->Tables(), afterSettings);

    // The general log and the audit rows themselves are kept out of the audit too.
    SaveNow(New<TLogGeralSync>());
    SaveNow(New<TLogTabela>());
    EXPECT_EQ(capture->Tables(), afterSettings);
}

// The property's web access code never reaches the audit diff or the SQL log in clear.
TEST_F(ModelData, PropertyWebCodeIsMaskedInTheAuditAndTheSqlLog) {
    const TColumnMap* column = Map("TImovel").FindColumnByName("SENHA_WEB");
    ASSERT_NE(column, nullptr);
    EXPECT_TRUE(column->Secret);

    RegisterAuditSink();
    auto capture = std::make_shared<TAuditCapture>();
    Vantrel::Persistence::TAuditManager audit(Platform::Db::Testing::UniqueName("model"),
                                              Platform::Db::Testing::UniqueName("ModelAudit"), FDb.Explorer(),
                                              {capture}, false);
    struct TCollect : TTextCommandListener {
        std::vector<std::string> Lines;
        // Detaches while Lines and WriteText still exist; by the time the base destructor runs
        // they are gone.
        ~TCollect() override { Detach(); }
        void WriteText(const std::string& text) override { Lines.push_back(text); }
    } listener;
    listener.Attach(FDb.Explorer()->Events());
    // Built after the listener is attached, so the INSERT and the later UPDATE are both logged.
    auto imovel = New<TImovel>();
    imovel->SetSenhaWeb(std::string("x7k2q9"));
    SaveNow(imovel);
    // A second value forces an UPDATE whose diff has an old and a new side, and both have to be
    // masked.
    imovel->SetSenhaWeb(std::string("w3b9z1"));
    FManager.Flush();
    listener.Detach();

    // Not finding the codes means something only if the column was logged at all, hence this flag.
    bool named = false;
    for (const auto& line : listener.Lines) {
        EXPECT_EQ(line.find("x7k2q9"), std::string::npos) << line;
        EXPECT_EQ(line.find("w3b9z1"), std::string::npos) << line;
        named = named || line.find("SENHA_WEB") != std::string::npos;
    }
    EXPECT_TRUE(named);
    bool masked = false;
    for (const auto& data : capture->Data()) {
        EXPECT_EQ(data.find("x7k2q9"), std::string::npos) << data;
        EXPECT_EQ(data.find("w3b9z1"), std::string::npos) << data;
        // The diff still tells that the column changed, with both values replaced.
        masked =
            masked || data.find(R"({"Column":"SENHA_WEB","Old":"***","New":"***"})") != std::string::npos;
    }
    EXPECT_TRUE(masked);
}

TEST_F(ModelData, ForeignTakerIsStoredWithoutAddress) {
    auto tomador = New<TTomador>();
    tomador->SetTipo("E");
    // New has filled both references, so they are emptied to get NULL in the join columns.
    tomador->SetLogradouro(nullptr);
    tomador->SetBairro(nullptr);
    tomador->SetEnderecoEstrangeiro(std::string("1600 Main Street, Springfield"));
    SaveNow(tomador);
    auto q = FConnection->CreateQuery();
    q->SetSQLText("SELECT ID_LOGRADOURO, ID_BAIRRO FROM TB_TOMADOR WHERE ID_TOMADOR = :ID");
    q->ParamByName("ID").SetValue(TValue(tomador->IdTomador()));
    q->Open();
    EXPECT_TRUE(q->Fields()[0].IsNull());
    EXPECT_TRUE(q->Fields()[1].IsNull());
    // The same query object is given another statement next, so the open result is closed first.
    q->Close();
    // The columns the mapping types as plain text accept NULL in the database too.
    q->SetSQLText("UPDATE TB_TOMADOR SET ENDERECO_NUMERO = NULL, CEP = NULL WHERE ID_TOMADOR = :ID");
    q->ParamByName("ID").SetValue(TValue(tomador->IdTomador()));
    EXPECT_NO_THROW(q->ExecSQL());
    // The UPDATE went past the manager, which still holds the old values; after Clear the row is
    // read again.
    FManager.Clear();
    auto read = FManager.Find<TTomador>(TValue(tomador->IdTomador()));
    EXPECT_EQ(read->Logradouro(), nullptr);
    // A plain text member cannot be null, so the NULL in the row arrives as an empty text.
    EXPECT_EQ(read->Cep(), "");
}

TEST_F(ModelData, WidenedServiceListDescriptionHolds1000Characters) {
    auto item = New<TLcp116>();
    item->SetDescricao(std::string(1000, 'd'));
    SaveNow(item);
    // The text must come from the row, not from the object in memory, for its length to say
    // anything about the column.
    FManager.Clear();
    EXPECT_EQ(FManager.Find<TLcp116>(TValue(item->Codigo()))->Descricao().size(), 1000u);
}
