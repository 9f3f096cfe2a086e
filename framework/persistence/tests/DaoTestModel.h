// Entities, tables and container registrations shared by the persistence tests.
#pragma once
#include <memory>
#include <string>
#include "Platform.Db.Connection.h"
#include "Platform.Db.Testing.h"
#include "Platform.Orm.Mapping.h"
#include "Vantrel.Audit.Attributes.h"

namespace DaoTest {

struct TItem {
    std::int32_t FId = 0;
    std::string FNome;
    Platform::Orm::Nullable<std::int32_t> FValor;
    static void DeclareMapping(Platform::Orm::TEntityMap<TItem>& m) {
        m.Table("TB_ITEM").Id({"Id"}).Sequence("TB_ITEM_PK");
        m.Column("Id", &TItem::FId, "ID", "integer").Required();
        m.Column("Nome", &TItem::FNome, "NOME", "varchar(60)");
        m.Column("Valor", &TItem::FValor, "VALOR", "integer");
    }
};
ZUV_ORM_ENTITY(TItem)

// Keyed by the braced text of a GUID.
struct TGuidItem {
    std::string FId;
    std::string FNome;
    static void DeclareMapping(Platform::Orm::TEntityMap<TGuidItem>& m) {
        m.Table("TB_GUID_ITEM").Id({"Id"}).IdSetByProgram();
        m.Column("Id", &TGuidItem::FId, "ID", "varchar(38)").Required();
        m.Column("Nome", &TGuidItem::FNome, "NOME", "varchar(60)");
    }
};
ZUV_ORM_ENTITY(TGuidItem)

// Rows of two tenants in one table, told apart by C1 and C2.
struct TTenantItem {
    std::int32_t FId = 0;
    std::string FC1;
    std::int32_t FC2 = 0;
    std::string FNome;
    static void DeclareMapping(Platform::Orm::TEntityMap<TTenantItem>& m) {
        m.Table("TB_TENANT_ITEM").Id({"Id"}).IdSetByProgram();
        m.Column("Id", &TTenantItem::FId, "ID", "integer").Required();
        m.Column("C1", &TTenantItem::FC1, "C1", "varchar(10)");
        m.Column("C2", &TTenantItem::FC2, "C2", "integer");
        m.Column("Nome", &TTenantItem::FNome, "NOME", "varchar(60)");
    }
};
ZUV_ORM_ENTITY(TTenantItem)

struct TPair {
    std::string FA;
    std::string FB;
    std::string FNome;
    static void DeclareMapping(Platform::Orm::TEntityMap<TPair>& m) {
        m.Table("TB_PAIR").Id({"A", "B"}).IdSetByProgram();
        m.Column("A", &TPair::FA, "A", "varchar(10)").Required();
        m.Column("B", &TPair::FB, "B", "varchar(10)").Required();
        m.Column("Nome", &TPair::FNome, "NOME", "varchar(60)");
    }
};
ZUV_ORM_ENTITY(TPair)

// Refers to an item, read on first access.
struct TChild {
    std::int32_t FId = 0;
    Platform::Orm::Proxy<TItem> FItem;
    static void DeclareMapping(Platform::Orm::TEntityMap<TChild>& m) {
        m.Table("TB_CHILD").Id({"Id"}).IdSetByProgram();
        m.Column("Id", &TChild::FId, "ID", "integer").Required();
        m.Reference("Item", &TChild::FItem, "ID_ITEM", "integer").Lazy();
    }
};
ZUV_ORM_ENTITY(TChild)

// An owner whose lines hang below it in a detail list, joined by a column of the line table.
struct TLinha {
    std::int32_t FId = 0;
    std::string FTexto;
    static void DeclareMapping(Platform::Orm::TEntityMap<TLinha>& m) {
        m.Table("TB_LINHA").Id({"Id"}).IdSetByProgram();
        m.Column("Id", &TLinha::FId, "ID", "integer").Required();
        m.Column("Texto", &TLinha::FTexto, "TEXTO", "varchar(60)");
    }
};
ZUV_ORM_ENTITY(TLinha)

struct TPedido {
    std::int32_t FId = 0;
    Platform::Orm::TDetailList<TLinha> FLinhas;
    static void DeclareMapping(Platform::Orm::TEntityMap<TPedido>& m) {
        m.Table("TB_PEDIDO").Id({"Id"}).IdSetByProgram();
        m.Column("Id", &TPedido::FId, "ID", "integer").Required();
        m.DetailList("Linhas", &TPedido::FLinhas).ForeignJoinColumn("PEDIDO_ID").OrderBy("ID");
    }
};
ZUV_ORM_ENTITY(TPedido)

// Kept out of the audit.
struct TSilentItem {
    VANTREL_NOT_AUDIT(TSilentItem)
    std::int32_t FId = 0;
    std::string FNome;
    static void DeclareMapping(Platform::Orm::TEntityMap<TSilentItem>& m) {
        m.Table("TB_SILENT").Id({"Id"}).IdSetByProgram().NotAudit();
        m.Column("Id", &TSilentItem::FId, "ID", "integer").Required();
        m.Column("Nome", &TSilentItem::FNome, "NOME", "varchar(60)");
    }
};
ZUV_ORM_ENTITY(TSilentItem)

// Creates the tables of the entities above.
void CreateTables(Platform::Db::IDBConnection& connection);
// Rows of a table counted on a connection of its own, so that only committed rows count.
int CommittedRows(const Platform::Db::Testing::TTempFirebirdDatabase& db, const std::string& table);

// The desktop's registrations: an application controller of the given kind and one IDBConnection per thread,
// which is the connection set with UseThreadConnection. Registered once per process.
void RegisterDesktopServices();
void SetServerApplication(bool server);
void UseThreadConnection(std::shared_ptr<Platform::Db::IDBConnection> connection);

} // namespace DaoTest
