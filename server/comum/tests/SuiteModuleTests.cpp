// The module base of the suite: URL templates and the initial-load scripts kept inside the data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include "Platform.Db.Testing.h"
#include "Suite.XDataServerModule.h"

namespace {

using namespace Suite::Comum;

// The listen settings are static and shared by the whole process, so the test keeps the current
// ones and puts them back at the end. The default settings must give the templates as written;
// then a changed host and TLS port must show up in a tenant URL.
TEST(SuiteUrls, TemplatesTakeTheHostsAddressAndPorts) {
    const auto saved = TSuiteUrls::Current();
    TSuiteUrls::Configure({});
    EXPECT_EQ(TSuiteUrls::Global("acesso"), "https://+:443/acesso");
    EXPECT_EQ(TSuiteUrls::Tenant("demo", "ligislacao"), "https://+:443/demo/ligislacao");
    EXPECT_EQ(TSuiteUrls::Plain("util"), "http://+:2001/util");
    TSuiteUrls::Configure({"127.0.0.1", 8443, 2001});
    EXPECT_EQ(TSuiteUrls::Tenant("demo", "log"), "https://127.0.0.1:8443/demo/log");
    TSuiteUrls::Configure(saved);
}

// Builds a data folder with a real subfolder and a link that leads out of it, then tries names
// that stay inside and names that leave.
TEST(SuiteScripts, ANameThatLeavesTheDataFolderIsRefused) {
    Platform::Db::Testing::TTempFolder data("zuv-suite-data");
    Platform::Db::Testing::TTempFolder outside("zuv-suite-outside");
    std::filesystem::create_directories(data.Path() / "carga_inicial" / "empresa");
    // The file exists, so "carga_inicial/fora/x.sql" can be refused only for where it leads and
    // not for being absent.
    std::ofstream(outside.Path() / "x.sql") << "SELECT 1;";
    std::filesystem::create_directory_symlink(outside.Path(), data.Path() / "carga_inicial" / "fora");
    Vantrel::XData::TVantrelXDataServerModule::SetDataFolder(data.Path());
    struct Case {
        std::string Name;
        bool Refused;
    };
    // The third name climbs three levels from a folder two levels deep, which ends beside the data
    // folder. The second shows that backslashes count as separators. The accepted files are not
    // created, so resolving a name must not require the file.
    for (const auto& c : std::vector<Case>{{"carga_inicial/empresa/comum.ti_cidade.sql", false},
                                           {"carga_inicial\\empresa\\comum.ti_banco.sql", false},
                                           {"carga_inicial/empresa/../../../etc/passwd", true},
                                           {"/etc/passwd", true},
                                           {"carga_inicial/fora/x.sql", true},
                                           {"", true}}) {
        if (c.Refused) {
            try {
                TSuiteXDataServerModule::CheckedScriptPath(c.Name);
                // Reached only when the call did not throw.
                ADD_FAILURE() << c.Name;
            } catch (const EInitialLoadScript& e) {
                EXPECT_NE(std::string(e.what()).find("fora da pasta de dados"), std::string::npos)
                    << e.what();
            }
        } else {
            // Compared in canonical form, because the temporary folder's own path may pass through
            // links.
            EXPECT_EQ(TSuiteXDataServerModule::CheckedScriptPath(c.Name).parent_path(),
                      std::filesystem::weakly_canonical(data.Path() / "carga_inicial" / "empresa"))
                << c.Name;
        }
    }
    // The data folder is static too; clearing it keeps later tests from using a folder that is
    // about to be deleted.
    Vantrel::XData::TVantrelXDataServerModule::SetDataFolder({});
}

} // namespace
