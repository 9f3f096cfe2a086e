// The document printer.
#include "Zuv.Reports.DocumentPrinter.h"

#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "UDialogUtils.h"
#include "uGlobalConfig.h"
#include "Zuv.Reports.Launch.h"

namespace Zuv::Reports {

using Platform::Rtl::TValue;
using Zuv::Model::TDocumentOutput;

namespace {

// A document of the catalogue with the four logos of the documents with a slip page.
TReportLaunch Documento(const char* ARelatorio, const char* AChave, int AId, const TDocumentOutput& AOutput) {
    // Gathers what the document launches share: the key, under the argument name its template
    // reads, two logos and the output. The launch comes back unexecuted and untitled, so each
    // caller still adds Titulo and ends the chain with Executar.
    TReportLaunch launch(ARelatorio);
    launch.Argumento(AChave, TValue(AId)).Logomarcas(2).Saida(AOutput);
    return launch;
}

// Adds the slip page's settings to a launch made by Documento. AImprimir is the argument name of
// the document's own page flag and differs per document (imprimir_nota, imprimir_alvara), while
// the slip's flags and logos keep one set of names. The reference parameter needs a named launch,
// not a temporary, which is why the callers hold it in a local before chaining further.
TReportLaunch& ComDAM(TReportLaunch& ALaunch, const char* AImprimir, bool ADocumento, bool ADAM, bool AVias) {
    ALaunch.Argumento(AImprimir, TValue(ADocumento))
        .Argumento("imprimir_dam", TValue(ADAM))
        .Argumento("vias_dam_separadas", TValue(AVias))
        .Logomarca("logomarca_dam1", 1)
        .Logomarca("logomarca_dam2", 2);
    return ALaunch;
}

} // namespace

void TDocumentPrinter::ImprimirNotaFiscal(int AIdNotaFiscal, bool AImprimirNota, bool AImprimirOP,
                                          bool AImprimirDAM, bool AViasDAMSeparadas,
                                          const std::string& ATipoRecibo, const TDocumentOutput& AOutput) {
    TReportLaunch launch = Documento("frxNotaFiscal", "id_nota_fiscal", AIdNotaFiscal, AOutput);
    // The title query selects two columns, the document's number and a name, for the row bound to
    // :id. The left join keeps the number when the invoice has no matching provider.
    launch.Titulo(TituloDocumento(
        "Nota Fiscal",
        "select n.codigo_automatico, c.nome from tb_nota_fiscal n left join tb_contribuinte c "
        "on c.id_contribuinte = n.id_prestador where n.id_nota_fiscal = :id",
        AIdNotaFiscal));
    // The invoice has a third printable part besides its own page and the slip, so its flag, the
    // receipt type and a further pair of logos are added after the shared slip arguments.
    ComDAM(launch, "imprimir_nota", AImprimirNota, AImprimirDAM, AViasDAMSeparadas)
        .Argumento("imprimir_op", TValue(AImprimirOP))
        .Argumento("tipo_recibo", TValue(ATipoRecibo))
        .Logomarca("logomarca_op1", 1)
        .Logomarca("logomarca_op2", 2)
        .Executar();
}

// Builds its launch directly instead of through Documento, because the slip is the document here:
// it needs the slip's two logos but not the document's own pair, and there is no page flag to
// pass.
void TDocumentPrinter::ImprimirDAM(int AIdDam, bool AViasDAMSeparadas, const TDocumentOutput& AOutput) {
    TReportLaunch("frxDAM")
        .Titulo(TituloDocumento("DAM",
                                "select d.id_dam, c.nome from tb_dam d left join tb_contribuinte c on "
                                "c.id_contribuinte = d.id_contribuinte where d.id_dam = :id",
                                AIdDam))
        .Argumento("id_dam", TValue(AIdDam))
        .Argumento("vias_dam_separadas", TValue(AViasDAMSeparadas))
        .Logomarca("logomarca_dam1", 1)
        .Logomarca("logomarca_dam2", 2)
        .Saida(AOutput)
        .Executar();
}

void TDocumentPrinter::ImprimirAlvara(int AIdAlvara, bool AImprimirAlvara, bool AImprimirDAM,
                                      bool AViasDAMSeparadas, const TDocumentOutput& AOutput) {
    TReportLaunch launch = Documento("frxAlvara", "id_alvara", AIdAlvara, AOutput);
    launch.Titulo(
        TituloDocumento("Alvará",
                        "select a.id_alvara, c.nome from tb_alvara a left join tb_contribuinte c on "
                        "c.id_contribuinte = a.id_contribuinte where a.id_alvara = :id",
                        AIdAlvara));
    ComDAM(launch, "imprimir_alvara", AImprimirAlvara, AImprimirDAM, AViasDAMSeparadas).Executar();
}

void TDocumentPrinter::ImprimirITBI(int AIdItbi, bool AImprimirITBI, bool AImprimirDAM,
                                    bool AViasDAMSeparadas, const TDocumentOutput& AOutput) {
    TReportLaunch launch = Documento("frxITBI", "id_itbi", AIdItbi, AOutput);
    // This title has no name to show, so a typed null fills the second column and the query keeps
    // the two-column shape of the other title queries.
    launch.Titulo(TituloDocumento(
        "ITBI", "select i.id_itbi, cast(null as varchar(1)) from tb_itbi i where i.id_itbi = :id", AIdItbi));
    ComDAM(launch, "imprimir_itbi", AImprimirITBI, AImprimirDAM, AViasDAMSeparadas).Executar();
}

void TDocumentPrinter::ImprimirHabite(int AIdHabite, bool AImprimirHabite, bool AImprimirDAM,
                                      bool AViasDAMSeparadas, const TDocumentOutput& AOutput) {
    TReportLaunch launch = Documento("frxHabite", "id_habite", AIdHabite, AOutput);
    launch.Titulo(
        TituloDocumento("Habite-se",
                        "select h.id_habite, c.nome from tb_habite h left join tb_contribuinte c on "
                        "c.id_contribuinte = h.id_contribuinte where h.id_habite = :id",
                        AIdHabite));
    ComDAM(launch, "imprimir_habite", AImprimirHabite, AImprimirDAM, AViasDAMSeparadas).Executar();
}

// Runs in a fixed order: permission, result, refusal or launch. A refusal ends in a normal return
// after the warning, so the caller can't tell it from a completed print.
void TDocumentPrinter::ImprimirCertidaoNegativa(int AIdCertidao, const TDocumentOutput& AOutput) {
    // The print's own key comes first; then a positive certificate is never printed: the result is read on
    // the caller's connection.
    Zuv::App::GlobalAccessControl()->VerificarPermissao("LAN_CERT_EMI");
    auto query = Zuv::App::GlobalDBConnection()->CreateQuery();
    query->SetSQLText("select resultado from tb_certidao_negativa where id_certidao = :id");
    query->Params().ParamByName("id").SetValue(TValue(AIdCertidao));
    query->Open();
    // Eof is tested first, so the field is read only when a row exists. An unknown id, or a result
    // other than exactly "P", counts as not positive and goes on to the launch.
    const bool positiva = !query->Eof() && query->FieldByName("RESULTADO").AsString() == "P";
    // The query is closed before the dialog can wait for the user and before the launch reads
    // through its own queries.
    query->Close();
    if (positiva) {
        Zuv::App::TDialogUtils::ShowMessage("Não é possível imprimir certidão positiva de débitos.",
                                            Vantrel::Core::TMsgDlgType::mtWarning);
        return;
    }
    Documento("frxCertidaoNegativa", "id_certidao", AIdCertidao, AOutput)
        .Titulo(TituloDocumento(
            "Certidão Negativa",
            "select n.numero_certidao, c.nome from tb_certidao_negativa n left join tb_contribuinte c "
            "on c.id_contribuinte = n.id_contribuinte where n.id_certidao = :id",
            AIdCertidao))
        .Executar();
}

void TDocumentPrinter::ImprimirBCI(int AIdImovel, const TDocumentOutput& AOutput) {
    // The title comes from a helper that takes the property's id, so no query text is needed here;
    // the next two prints work the same way.
    Documento("frxBCI", "id_imovel", AIdImovel, AOutput).Titulo(TituloBCI(AIdImovel)).Executar();
}

void TDocumentPrinter::ImprimirRequerimentoIsencao(int AIdImovel, const TDocumentOutput& AOutput) {
    Documento("frxIsencao", "id_imovel", AIdImovel, AOutput).Titulo(TituloIsencao(AIdImovel)).Executar();
}

void TDocumentPrinter::ImprimirInscricaoMunicipal(int AIdContribuinte, const TDocumentOutput& AOutput) {
    Documento("frxInscricaoMunicipal", "id_contribuinte", AIdContribuinte, AOutput)
        .Titulo(TituloInscricaoMunicipal(AIdContribuinte))
        .Executar();
}

} // namespace Zuv::Reports
