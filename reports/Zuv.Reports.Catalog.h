// The catalogue of report templates: by the report's name, the builder of its template and the step that
// opens its data for one launch.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "Platform.Report.Template.h"

namespace Platform::Db {
class IDBConnection;
}

namespace Zuv::Reports {

using Platform::Rtl::TValue;

// What the data step of one launch reads and fills: the launcher's arguments, the connection, the template.
using TReportArguments = std::vector<std::pair<std::string, TValue>>;
using TReportLists = std::vector<std::pair<std::string, std::vector<std::string>>>;

class TReportData {
public:
    TReportData(Platform::Db::IDBConnection& AConnection, Platform::Report::TReport& AReport,
                const TReportArguments& AArguments, const TReportLists& ALists)
        : FConnection(AConnection), FReport(AReport), FArguments(AArguments), FLists(ALists) {}

    Platform::Db::IDBConnection& Conexao() { return FConnection; }
    Platform::Report::TReport& Relatorio() { return FReport; }
    // The launcher's argument of that name (without regard to case). EReportError when it gave none.
    const TValue& Argumento(std::string_view AName) const;
    bool TemArgumento(std::string_view AName) const;
    // A list argument (revenue codes, ...); EReportError when the launcher gave none.
    const std::vector<std::string>& Lista(std::string_view AName) const;

    // Runs a new query with the statement and its parameters bound by name, reads it whole into a row set of
    // the given name and adds it to the report. ACampos declares calculated fields before the rows are read.
    std::shared_ptr<Platform::Report::TRowSet>
    AbrirConsulta(std::string ANome, std::string_view ASql,
                  const std::vector<std::pair<std::string, TValue>>& AParametros = {},
                  const std::function<void(Platform::Report::TRowSet&)>& ACampos = {});
    void Adicionar(std::shared_ptr<Platform::Report::TRowSet> ARowSet);

private:
    Platform::Db::IDBConnection& FConnection;
    Platform::Report::TReport& FReport;
    const TReportArguments& FArguments;
    const TReportLists& FLists;
};

struct TReportDefinition {
    // A new template for one launch: pages, bands, items, the variables it declares.
    std::function<std::unique_ptr<Platform::Report::TReport>()> Template;
    // Opens the report's own row sets from the launch's arguments (none: the report reads only the header
    // rows).
    std::function<void(TReportData&)> Data;
};

// One per process, filled by the registration functions of the modules that hold templates. Names compare
// without regard to case; registering a name again replaces its definition.
class TReportCatalog {
public:
    TReportCatalog() = delete;
    static void Register(std::string AName, TReportDefinition ADefinition);
    static void Unregister(std::string_view AName);
    // Null when no template of that name is registered.
    static std::shared_ptr<const TReportDefinition> Find(std::string_view AName);
};

} // namespace Zuv::Reports
