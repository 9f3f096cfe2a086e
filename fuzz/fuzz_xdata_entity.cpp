// The JSON entity reader of the REST layer: a JSON text read as an entity of a small model with every column
// kind, an enumeration, a nullable reference, a detail list with its back-reference and an inherited class.
// Each input ends with an entity or EXDataBadRequest (or EJsonParseError for text that is not JSON). An
// entity written back must read again and write the same bytes a second time.
#include <cstdlib>
#include "FuzzSupport.h"
#include "Platform.Orm.Mapping.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Decimal.h"
#include "Vantrel.XData.Json.h"
#include "Vantrel.XData.Serializer.h"

namespace FuzzEntity {

using Platform::Orm::Nullable;
using Platform::Orm::Proxy;
using Platform::Orm::TDetailList;
using Platform::Orm::TEntityMap;
using Platform::Rtl::TBytes;
using Platform::Rtl::TDateTime;
using Platform::Rtl::TDecimal;

// Situacao and Anterior in TFDocumento each list the texts of these values on their own, so a
// value added here needs its text in both lists.
enum class TSituacao { Aberto, Pago, Cancelado };

struct TFCidade {
    std::int32_t FId = 0;
    std::string FNome;
    static void DeclareMapping(TEntityMap<TFCidade>& m) {
        m.Table("TF_CIDADE").Model("Fuzz").Id({"Id"}).Sequence("TF_CIDADE_PK");
        m.Column("Id", &TFCidade::FId, "ID", "integer").Required();
        m.Column("Nome", &TFCidade::FNome, "NOME", "varchar(10)").Required();
    }
};
ZUV_ORM_ENTITY(TFCidade)

struct TFItem;

// The virtual destructor makes the class polymorphic, so a TFGuia can be deleted through a
// TFDocumento pointer and typeid on a reference tells the two apart.
struct TFDocumento {
    virtual ~TFDocumento() = default;
    std::int32_t FId = 0;
    std::string FNumero;
    std::int64_t FGrande = 0;
    std::string FTexto;
    Nullable<std::string> FMemo;
    TDecimal FValor;
    Nullable<TDecimal> FDesconto;
    double FTaxa = 0;
    TDateTime FData;
    Nullable<TDateTime> FEntrega;
    Nullable<TBytes> FAnexo;
    bool FAtivo = false;
    TSituacao FSituacao = TSituacao::Aberto;
    Nullable<TSituacao> FAnterior;
    Proxy<TFCidade> FCidade;
    TDetailList<TFItem> FItens;
    // Only declared here because the mapping names the detail list: the body follows TFItem, whose
    // type is incomplete at this point.
    static void DeclareMapping(TEntityMap<TFDocumento>& m);
};

struct TFItem {
    std::int32_t FId = 0;
    std::string FDescricao;
    TDecimal FQuantidade;
    Proxy<TFDocumento> FDocumento;
    static void DeclareMapping(TEntityMap<TFItem>& m) {
        m.Table("TF_ITEM").Model("Fuzz").Id({"Id"}).Sequence("TF_ITEM_PK");
        m.Column("Id", &TFItem::FId, "ID", "integer").Required();
        m.Column("Descricao", &TFItem::FDescricao, "DESCRICAO", "varchar(8)").Required();
        m.Column("Quantidade", &TFItem::FQuantidade, "QUANTIDADE", "numeric(15,3)");
        // The detail list Itens of TFDocumento names this reference in MappedBy, so the name
        // "Documento" must stay the same in both mappings.
        m.Reference("Documento", &TFItem::FDocumento, "DOCUMENTO_ID", "integer").Lazy();
    }
};

inline void TFDocumento::DeclareMapping(TEntityMap<TFDocumento>& m) {
    m.Table("TF_DOCUMENTO").Model("Fuzz").Id({"Id"}).Sequence("TF_DOCUMENTO_PK");
    m.Column("Id", &TFDocumento::FId, "ID", "integer").Required();
    m.Column("Numero", &TFDocumento::FNumero, "NUMERO", "varchar(12)").Required();
    m.Column("Grande", &TFDocumento::FGrande, "GRANDE", "bigint");
    m.Column("Texto", &TFDocumento::FTexto, "TEXTO", "text");
    m.Column("Memo", &TFDocumento::FMemo, "MEMO", "memo");
    m.Column("Valor", &TFDocumento::FValor, "VALOR", "numeric(15,2)").Required();
    m.Column("Desconto", &TFDocumento::FDesconto, "DESCONTO", "numeric(18,4)");
    m.Column("Taxa", &TFDocumento::FTaxa, "TAXA", "double");
    m.Column("Data", &TFDocumento::FData, "DATA", "date");
    m.Column("Entrega", &TFDocumento::FEntrega, "ENTREGA", "timestamp");
    m.Column("Anexo", &TFDocumento::FAnexo, "ANEXO", "blob");
    m.Column("Ativo", &TFDocumento::FAtivo, "ATIVO", "boolean");
    m.Enumeration(
         "Situacao", &TFDocumento::FSituacao, "SITUACAO", 10,
         {{TSituacao::Aberto, "ABERTO"}, {TSituacao::Pago, "PAGO"}, {TSituacao::Cancelado, "CANCELADO"}})
        .Required();
    m.Enumeration(
        "Anterior", &TFDocumento::FAnterior, "ANTERIOR", 10,
        {{TSituacao::Aberto, "ABERTO"}, {TSituacao::Pago, "PAGO"}, {TSituacao::Cancelado, "CANCELADO"}});
    m.Reference("Cidade", &TFDocumento::FCidade, "CIDADE_ID", "integer").Lazy();
    // MappedBy takes the mapped name of the reference in TFItem, neither its field FDocumento nor
    // its column DOCUMENTO_ID, while OrderBy is given the column name.
    m.DetailList("Itens", &TFDocumento::FItens).MappedBy("Documento").OrderBy("ID");
}
ZUV_ORM_ENTITY(TFDocumento)
ZUV_ORM_ENTITY(TFItem)

struct TFGuia : TFDocumento {
    std::string FBanco;
    static void DeclareMapping(TEntityMap<TFGuia>& m) {
        m.Table("TF_GUIA");
        // The key and the sequence are not declared again for this class: the mapping names
        // TFDocumento as its base and DOCUMENTO_ID as the column that goes with it.
        m.Inherits<TFDocumento>("DOCUMENTO_ID");
        m.Column("Banco", &TFGuia::FBanco, "BANCO", "varchar(3)");
    }
};
ZUV_ORM_ENTITY(TFGuia)

std::shared_ptr<const Platform::Orm::TMappingExplorer> Explorer() {
    // The model name must match the one the mappings above pass to Model.
    return std::make_shared<Platform::Orm::TMappingExplorer>(Platform::Orm::TMappingSetup().AddModel("Fuzz"));
}

} // namespace FuzzEntity

using Vantrel::XData::EJsonParseError;
using Vantrel::XData::EXDataBadRequest;
using Vantrel::XData::TJsonValue;
using Vantrel::XData::TXDataSerializer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Function-local statics are built on the first call and kept for the whole run, so later
    // inputs don't pay for the mapping again. The explorer comes first because both serializers
    // take it.
    static const auto explorer = FuzzEntity::Explorer();
    static const TXDataSerializer flat(explorer);
    // Used for writing only. The round trip below reads and writes with flat, so both texts come
    // from the same settings.
    static const TXDataSerializer expanded(explorer, 2);
    // Without a first byte there is no class to pick: data[0] would lie outside the input and size
    // - 1 would wrap round to the largest std::size_t.
    if (size == 0)
        return 0;
    // The first byte picks the class, the rest is the body.
    const std::type_index classes[] = {typeid(FuzzEntity::TFDocumento), typeid(FuzzEntity::TFGuia),
                                       typeid(FuzzEntity::TFItem)};
    // The remainder is 0, 1 or 2, so each byte value picks an entry of the array: 7 % 3 = 1 gives
    // TFGuia. Adding a class means changing the divisor as well, and it shifts which class the
    // existing inputs reach.
    const std::type_index cls = classes[data[0] % 3];
    TJsonValue json;
    try {
        // An input of one byte passes an empty body, which still goes through the parser.
        json = TJsonValue::Parse(ZuvFuzz::Text(data + 1, size - 1));
    } catch (const EJsonParseError&) {
        return 0;
    }
    Platform::Orm::TObjectRef entity;
    try {
        // A refusal by the reader is a normal end. An exception of an unrelated type is not caught
        // here and stops the fuzzer as a crash.
        entity = flat.FromJson(json, cls);
    } catch (const EXDataBadRequest&) {
        return 0;
    }
    (void)expanded.ToText(entity);
    // This first writing is the reference for the comparison below. The input itself can't serve,
    // since the same JSON may be spelled with other blanks.
    const std::string written = flat.ToText(entity);
    std::string again;
    try {
        // The text is read as the same class that produced it. An EJsonParseError has no handler
        // of its own here, so output that is not even JSON ends the run too.
        again = flat.ToText(flat.FromJson(TJsonValue::Parse(written), cls));
    } catch (const EXDataBadRequest&) {
        std::abort(); // what we wrote does not read
    }
    if (again != written)
        std::abort(); // the rewrite is not stable
    return 0;
}
