// The single payment slip (frxDAM), the registration of every document template and the documents' settings.
#include "Zuv.Reports.Documentos.h"

#include <mutex>
#include "Zuv.Reports.Documentos.Comum.h"

namespace Zuv::Reports {

namespace {

// A function-local static is built on first use, so the lock exists even for a caller that runs
// during static initialisation.
std::mutex& PortalLock() {
    static std::mutex lock;
    return lock;
}

// Hands out the setting by reference, so a caller must hold PortalLock for as long as it uses it;
// both accessors below do.
std::string& Portal() {
    static std::string portal = "https://www.nfse.gov.br";
    return portal;
}

} // namespace

// Returns a copy, made while the lock is still held, so a later SetPortalNfse cannot change the
// text under the caller.
std::string TConfiguracaoDocumentos::PortalNfse() {
    std::lock_guard lock(PortalLock());
    return Portal();
}

void TConfiguracaoDocumentos::SetPortalNfse(std::string AEndereco) {
    std::lock_guard lock(PortalLock());
    Portal() = std::move(AEndereco);
}

void RegisterDocumentTemplates() {
    using namespace Documentos;
    RegistrarNotaFiscal();
    RegistrarDAM();
    RegistrarITBI();
    RegistrarHabite();
    RegistrarAlvara();
    RegistrarCertidaoNegativa();
    RegistrarImovel();
    RegistrarInscricaoMunicipal();
}

namespace Documentos {

// The page and the data step meet through the dataset name "frDAM": both calls must carry the same
// one, or the page would look for a dataset that was not opened.
void RegistrarDAM() {
    TReportCatalog::Register("frxDAM",
                             {[] {
                                  auto report = std::make_unique<TReport>("frxDAM");
                                  AdicionarPaginaDAM(*report, "frDAM", TOrigemDAM::DAM);
                                  return report;
                              },
                              [](TReportData& AData) {
                                  AbrirDAM(AData, "frDAM", SqlDAM("first 1", "where d.id_dam = :id"),
                                           AData.Argumento("id_dam").AsInteger());
                                  AData.Relatorio().SetVariable("vias_dam_separadas",
                                                                AData.Argumento("vias_dam_separadas"));
                              }});
}

// Shared registration of a document whose slip follows it in one report: APagina adds the
// document's page and ADados opens its rows, while the slip part is common. Both closures run
// after this call returns, so they hold copies of the descriptor.
void RegistrarDocumentoComDAM(const RDocumentoComDAM& ADocumento, void (*APagina)(TReport&),
                              void (*ADados)(TReportData&, const Platform::Rtl::TValue&)) {
    TReportCatalog::Register(ADocumento.Relatorio,
                             {[ADocumento, APagina] {
                                  auto report = std::make_unique<TReport>(ADocumento.Relatorio);
                                  APagina(*report);
                                  AdicionarPaginaDAM(*report, ADocumento.DataSetDAM, ADocumento.Origem);
                                  return report;
                              },
                              [ADocumento, ADados](TReportData& AData) {
                                  const Platform::Rtl::TValue id = AData.Argumento(ADocumento.Chave);
                                  ADados(AData, id);
                                  // The lowest id_dam of the given type is taken. The coalesce
                                  // lets a slip with a null status count as not cancelled; a bare
                                  // comparison with null would drop it.
                                  AbrirDAM(
                                      AData, ADocumento.DataSetDAM,
                                      SqlDAM("first 1", "where d.id_documento = :id and d.id_tipo_dam = " +
                                                            std::to_string(ADocumento.TipoDam) +
                                                            " and coalesce(d.status, '') <> 'C' "
                                                            "order by d.id_dam"),
                                      id.AsInteger());
                                  // Visibility is decided after the slip query has run, so
                                  // imprimir_dam = false hides the slip page but does not spare
                                  // its query.
                                  DadosDocumentoComDAM(AData, ADocumento.Pagina, ADocumento.Imprimir);
                              }});
}

// Shows or hides the two pages by the launch's arguments; APagina must be the name under which the
// document's page was added.
void DadosDocumentoComDAM(TReportData& AData, const char* APagina, const char* AImprimir) {
    TReport& report = AData.Relatorio();
    report.Page(APagina).Visible = AData.Argumento(AImprimir).AsBoolean();
    report.Page("DAM").Visible = AData.Argumento("imprimir_dam").AsBoolean();
    report.SetVariable("vias_dam_separadas", AData.Argumento("vias_dam_separadas"));
}

} // namespace Documentos

} // namespace Zuv::Reports
