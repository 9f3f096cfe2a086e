// Version 5: the clearance certificate: its settings in the parameters, its table and its permissions.
#include <string>
#include <vector>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Migration.h"
#include "Zuv.Migrations.Support.h"

namespace Zuv::Migrations {

using namespace Vantrel::Migration;

namespace {

// Prepares the database for the certificate in three stages: five parameter columns with their
// starting values, the certificate table with its sequence and keys, and the permission keys. The
// first two stages look at the schema and are skipped when their object exists, while the
// permissions are adjusted at each run. Down is empty, so nothing is taken back.
constexpr int Versao05 = 5;

class TMigration_05 : public TMigration {
public:
    void Up() override;
    void Down() override {}
};

void TMigration_05::Up() {
    auto& x = *Execute;
    // ASSINATURA_CERTIDAO1 stands for all five columns; if it exists, neither the others nor their
    // starting values are written.
    if (!x.ColumnExists("ASSINATURA_CERTIDAO1", "TB_PARAMETROS")) {
        Log(*this, Versao05, MsgCampo("ASSINATURA_CERTIDAO1", "TB_PARAMETROS"));
        x.AddColumn(Varchar("ASSINATURA_CERTIDAO1", 100), "TB_PARAMETROS", "ASSINATURA_ITBI2");
        Log(*this, Versao05, MsgCampo("ASSINATURA_CERTIDAO2", "TB_PARAMETROS"));
        // Names the column added just before as its neighbour, so these two additions can't change
        // places.
        x.AddColumn(Varchar("ASSINATURA_CERTIDAO2", 100), "TB_PARAMETROS", "ASSINATURA_CERTIDAO1");
        Log(*this, Versao05, MsgCampo("CERTIDAO_VALIDADE", "TB_PARAMETROS"));
        x.AddColumn(Int("CERTIDAO_VALIDADE"), "TB_PARAMETROS");
        Log(*this, Versao05, MsgCampo("CERTIDAO_PROX_NUMERO", "TB_PARAMETROS"));
        x.AddColumn(Int("CERTIDAO_PROX_NUMERO"), "TB_PARAMETROS");
        Log(*this, Versao05, MsgCampo("CERTIDAO_LEGISLACAO", "TB_PARAMETROS"));
        x.AddColumn(Text("CERTIDAO_LEGISLACAO"), "TB_PARAMETROS");
        // Existing rows have no value in the new columns. This update has to come before the two
        // SetNullableColumn calls, which would otherwise forbid nulls that are still there.
        x.ExecuteScript("UPDATE TB_PARAMETROS SET CERTIDAO_VALIDADE=90,CERTIDAO_PROX_NUMERO=1;");
        x.ExecuteScript(
            "UPDATE TB_PARAMETROS SET CERTIDAO_LEGISLACAO='O município, através de sua Secretaria "
            "Municipal competente, reserva-se no direito de cobrar quaisquer dívidas que vierem a ser "
            "apuradas contra o referido contribuinte, não eximindo a presente certidão de qualquer "
            "responsabilidade quanto a essas cobranças.';");
        x.SetNullableColumn("CERTIDAO_VALIDADE", "TB_PARAMETROS", false);
        x.SetNullableColumn("CERTIDAO_PROX_NUMERO", "TB_PARAMETROS", false);
    }
    if (!x.TableExists("TB_CERTIDAO_NEGATIVA")) {
        Log(*this, Versao05, MsgTabela("TB_CERTIDAO_NEGATIVA"));
        x.CreateTable(
            NewTable("TB_CERTIDAO_NEGATIVA",
                     {Int("ID_CERTIDAO", false), Int("NUMERO_CERTIDAO", false), Date("VALIDADE"),
                      Varchar("RESULTADO", 1, false), Text("LEGISLACAO"),
                      Varchar("CODIGO_AUTENTICIDADE", 32, false), Timestamp("DATA_HORA_EMISSAO", false),
                      Varchar("USUARIO", 20, false), Int("ID_CONTRIBUINTE", false)}));
        x.CreateSequence(NewSequence("TB_CERTIDAO_NEGATIVA_PK"));
        x.AddPrimaryKey(NewPrimaryKey("TB_CERTIDAO_NEGATIVA", "ID_CERTIDAO"));
        // The referenced table and column come first, then the table that holds the link: a
        // certificate needs an existing taxpayer.
        x.AddForeignKey(NewForeignKey("TB_CERTIDAO_NEGATIVA_FK1", "TB_CONTRIBUINTE", "ID_CONTRIBUINTE",
                                      "TB_CERTIDAO_NEGATIVA", "ID_CONTRIBUINTE"));
    }
    Log(*this, Versao05, "Ajustando permissões...");
    // Stands outside both checks, so it also runs when the columns and the table were already
    // there.
    AjustarPermissoes(*this, Versao05,
                      std::vector<std::string>{"LAN_CERT", "LAN_CERT_MENU", "LAN_CERT_INS", "LAN_CERT_EMI"});
}

} // namespace

void RegisterMigration05() {
    TReflection::RegisterMigration<TMigration_05>(5);
}

} // namespace Zuv::Migrations
