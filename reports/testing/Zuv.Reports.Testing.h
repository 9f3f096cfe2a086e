// Test support of the reports: the desktop shell over a copy of the schema-58 database on the Firebird
// server, logins with chosen permission keys through the real access control, and the reports that launches
// show.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "Platform.Db.Connection.h"
#include "Platform.Report.Prepared.h"
#include "Platform.Rtl.Variant.h"

namespace Zuv::Reports::Testing {

// Once per process: a program folder with the installation's settings and a "config.ini" naming a copy of the
// migrated schema-58 template as "zuv.fdb" on the test server; the program's classes and container wiring;
// the calling thread's connection; the GUI application object (offscreen).
void PrepareDesktop();
// A new connection to the test database, connected.
std::shared_ptr<Platform::Db::IDBConnection> ConnectDatabase();
// One statement on a connection of its own; the values bind to its :NAME parameters in order of appearance.
void Exec(const std::string& ASql, const std::vector<Platform::Rtl::TValue>& AParams = {});

// A group "G_" + user holding exactly the keys, the user in it, logged in through the login procedure.
void LoginAs(const std::string& AUsuario, const std::vector<std::string>& APermissoes);

// While it lives, the reports that launches show are kept here instead of opening the preview.
class TShownReports {
public:
    TShownReports();
    ~TShownReports();
    TShownReports(const TShownReports&) = delete;
    TShownReports& operator=(const TShownReports&) = delete;
    std::vector<Platform::Report::TPreparedReportPtr> Reports;
};

} // namespace Zuv::Reports::Testing
