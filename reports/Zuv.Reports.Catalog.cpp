// The catalogue of report templates and the data step's helpers.
#include "Zuv.Reports.Catalog.h"

#include <map>
#include <mutex>
#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Platform.Rtl.Text.h"

namespace Zuv::Reports {

namespace {

// Keeps report definitions in one process-wide map and gives a report's data step its arguments
// and row sets. Modules register a template builder with an optional data step. TReportLaunch
// finds the definition by name, builds the template and passes a TReportData to the data step,
// which reads the arguments and adds row sets to that report. The map is shared between threads,
// so Register, Unregister and Find each hold this one mutex while they touch it.
std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}

// Callers hold Lock() for as long as they use the returned reference. Keys are upper-cased names,
// which makes lookup ignore case.
std::map<std::string, std::shared_ptr<const TReportDefinition>>& Definitions() {
    static std::map<std::string, std::shared_ptr<const TReportDefinition>> definitions;
    return definitions;
}

} // namespace

// The scan returns the first match, so if a launcher gives "id" twice, the earlier value wins. The
// reference points into the launcher's own vector and lives no longer than it.
const TValue& TReportData::Argumento(std::string_view AName) const {
    for (const auto& [name, value] : FArguments)
        if (Platform::Rtl::SameText(name, AName))
            return value;
    throw Platform::Report::EReportError("O relatório " + FReport.Name() + " não recebeu o argumento " +
                                         std::string(AName));
}

bool TReportData::TemArgumento(std::string_view AName) const {
    for (const auto& argument : FArguments)
        if (Platform::Rtl::SameText(argument.first, AName))
            return true;
    return false;
}

const std::vector<std::string>& TReportData::Lista(std::string_view AName) const {
    for (const auto& [name, values] : FLists)
        if (Platform::Rtl::SameText(name, AName))
            return values;
    throw Platform::Report::EReportError("O relatório " + FReport.Name() + " não recebeu a lista " +
                                         std::string(AName));
}

std::shared_ptr<Platform::Report::TRowSet>
TReportData::AbrirConsulta(std::string ANome, std::string_view ASql,
                           const std::vector<std::pair<std::string, TValue>>& AParametros,
                           const std::function<void(Platform::Report::TRowSet&)>& ACampos) {
    auto query = FConnection.CreateQuery();
    query->SetSQLText(ASql);
    for (const auto& [name, value] : AParametros)
        query->Params().ParamByName(name).SetValue(value);
    query->Open();
    auto rows = std::make_shared<Platform::Report::TRowSet>(std::move(ANome));
    // Calculated fields have to be declared before Load reads the rows.
    if (ACampos)
        ACampos(*rows);
    rows->Load(*query);
    // Added only after a complete load: if binding, opening or loading throws, the report gets no
    // row set from this call.
    FReport.AddDataSet(rows);
    return rows;
}

void TReportData::Adicionar(std::shared_ptr<Platform::Report::TRowSet> ARowSet) {
    FReport.AddDataSet(std::move(ARowSet));
}

void TReportCatalog::Register(std::string AName, TReportDefinition ADefinition) {
    // Refusing an empty builder here lets TReportLaunch::Executar call Template without testing
    // it; Data may stay empty.
    if (!ADefinition.Template)
        throw Platform::Report::EReportError("Relatório sem modelo: " + AName);
    std::lock_guard lock(Lock());
    Definitions()[Platform::Rtl::UpperCase(AName)] =
        std::make_shared<const TReportDefinition>(std::move(ADefinition));
}

void TReportCatalog::Unregister(std::string_view AName) {
    std::lock_guard lock(Lock());
    Definitions().erase(Platform::Rtl::UpperCase(AName));
}

// The shared pointer keeps a definition alive after the lock is released, so a launch already
// using it is unaffected when the name is replaced or unregistered.
std::shared_ptr<const TReportDefinition> TReportCatalog::Find(std::string_view AName) {
    std::lock_guard lock(Lock());
    const auto found = Definitions().find(Platform::Rtl::UpperCase(AName));
    return found == Definitions().end() ? nullptr : found->second;
}

} // namespace Zuv::Reports
