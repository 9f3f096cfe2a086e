// The corrections of steps already run, each with its test of whether a database still needs it.
#include "Zuv.Migrations.Corrections.h"

#include <algorithm>
#include <cctype>
#include <string>
#include "Migration.Configure.h"
#include "Migration.Execute.h"
#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Zuv.Migrations.Steps17To36.h"

namespace Zuv::Migrations {

namespace Corrections {

// The text without blanks and in lower case, so that a stored source compares whatever its line breaks.
std::string Squeezed(const std::string& AText) {
    std::string out;
    for (const char c : AText)
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string ProcedureSource(Vantrel::Migration::TExecute& AExecute, const std::string& AName) {
    const auto query = AExecute.Connection()->CreateQuery();
    query->SetSQLText("SELECT RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = :NAME");
    query->ParamByName("NAME").SetValue(AName);
    query->Open();
    const std::string source = query->Eof() ? std::string() : query->Fields()[0].AsString();
    query->Close();
    return source;
}

// Version 26's batch refresh added an exempt assessment whose tax or a fee was NULL with its other values;
// the exempt total skips such an assessment. The procedure is made again and every batch refreshed with it.
bool BatchRefreshCorrected(Vantrel::Migration::TExecute& AExecute) {
    if (!AExecute.ProcedureExists("IPTU_LOTE_PROCESSA"))
        return false;
    const std::string corrected = "sum(l.iptu_valor+l.tcl_valor+l.tcc_valor+l.tip_valor+l.tlp_valor)";
    if (Squeezed(ProcedureSource(AExecute, "IPTU_LOTE_PROCESSA")).find(corrected) != std::string::npos)
        return false;
    AExecute.ExecuteScript(Steps17To36::IptuLoteProcessaProcedure());
    Steps17To36::RefreshIptuBatches(AExecute, nullptr);
    return true;
}

struct RCorrection {
    int Version;
    // Runs the correction where the database needs it; true when it ran.
    bool (*Apply)(Vantrel::Migration::TExecute&);
};

constexpr RCorrection Every[] = {{26, &BatchRefreshCorrected}};

} // namespace Corrections

int ApplyCorrections(Vantrel::Migration::TExecute& AExecute) {
    const Vantrel::Migration::TConfigure configure(Vantrel::Migration::TDefine::Databases::dbFirebird_2_5);
    if (!AExecute.TableExists(configure.VersionTable()))
        return 0;
    const int version = AExecute.getCurrentVersion();
    int applied = 0;
    for (const auto& correction : Corrections::Every)
        if (version >= correction.Version && correction.Apply(AExecute))
            ++applied;
    return applied;
}

} // namespace Zuv::Migrations
