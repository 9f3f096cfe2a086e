// The launch sequence that every listing and document follows: permission, parameters, data, logos,
// variables, prepare and show (or write the PDF file).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "DataService.DocumentPrinter.h"
#include "Platform.Report.Prepared.h"
#include "Platform.Rtl.Variant.h"

namespace Platform::Db {
class IDBConnection;
}

namespace Platform::Report {
class TReport;
}

namespace Zuv::Reports {

using Platform::Rtl::TValue;

// One launch of a report of the catalogue, built by the launcher and run once by Executar:
//   1. the permission key, when there is one, through the access control (EPermissionDenied stops everything:
//      nothing is read);
//   2. a new template from the catalogue and a new parameters row set "frParametros";
//   3. the report's data step with the launcher's arguments (a new query per row set, parameters bound);
//   4. the logos: each picture emptied, then given the stored logo (none stored: it stays empty);
//   5. the variables: the launcher's, then "usuario" (the logged user's name, as typed) and "data_hora_atual"
//      (the database server's time);
//   6. the template's last filling (documents), prepare, and the preview (not modal) or the PDF file.
// Nothing survives a launch: the next one builds its template, statements and row sets again.
class TReportLaunch {
public:
    explicit TReportLaunch(std::string ARelatorio);

    TReportLaunch& Permissao(std::string AChave);
    TReportLaunch& Argumento(std::string ANome, TValue AValor);
    TReportLaunch& Lista(std::string ANome, std::vector<std::string> AValores);
    // "logomarca1", or "logomarca1" and "logomarca2", get the first and second logo.
    TReportLaunch& Logomarcas(int AQuantas);
    // Another picture gets the first (1) or second (2) logo ("logomarca_dam1", "logomarca_canhoto", ...).
    TReportLaunch& Logomarca(std::string AImagem, int AQual);
    TReportLaunch& Variavel(std::string ANome, TValue AValor);
    // Runs after the variables, on the filled template: visibility, texts and pictures that documents set.
    TReportLaunch& Preencher(std::function<void(Platform::Report::TReport&)> APreencher);
    TReportLaunch& Saida(Zuv::Model::TDocumentOutput ASaida);
    // The title of the preview and of the exported file ("" the report's name).
    TReportLaunch& Titulo(std::string ATitulo);
    // The connection the steps read on; the calling thread's connection when not given.
    TReportLaunch& Conexao(std::shared_ptr<Platform::Db::IDBConnection> AConexao);

    // The six steps; the prepared report that was shown or written. EReportError when the catalogue has no
    // template of the report's name (after the permission check).
    Platform::Report::TPreparedReportPtr Executar();

private:
    std::string FRelatorio;
    std::string FPermissao;
    std::vector<std::pair<std::string, TValue>> FArgumentos;
    std::vector<std::pair<std::string, std::vector<std::string>>> FListas;
    std::vector<std::pair<std::string, int>> FLogos;
    std::vector<std::pair<std::string, TValue>> FVariaveis;
    std::function<void(Platform::Report::TReport&)> FPreencher;
    Zuv::Model::TDocumentOutput FSaida;
    std::string FTitulo;
    std::shared_ptr<Platform::Db::IDBConnection> FConexao;
};

// The title of a printed document, its preview's (the tab's) and its file's: the kind, the number and the
// name the statement answers for the key ":id" ("DAM nº 12 - EMPRESA X"); the kind and the key when no row is
// found or the statement fails.
std::string TituloDocumento(const char* ATipo, const char* ASql, int AId);
// The titles of the documents printed from more than one launcher.
std::string TituloBCI(int AIdImovel);
std::string TituloIsencao(int AIdImovel);
std::string TituloInscricaoMunicipal(int AIdContribuinte);

} // namespace Zuv::Reports
