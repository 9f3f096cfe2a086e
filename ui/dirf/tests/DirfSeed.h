// The database of the DIRF screen's tests: a public-body taker, a taker that is not one, a person and a
// company provider, and their invoices of 2024 in several states.
#pragma once
#include <memory>
#include <string>
#include "Vantrel.Utils.Dialog.h"
#include "Zuv.Migrations.Testing.h"

namespace DirfTest {

constexpr int TomadorPublico = 501;
constexpr int TomadorPrivado = 502;
constexpr int Pessoa = 601;
constexpr int Empresa = 602;

// A copy of the current schema with the rows above, the desktop's default mapping installed and the message
// boxes answered headless (restored at destruction).
class TDirfDatabase {
public:
    TDirfDatabase();
    ~TDirfDatabase();
    Zuv::Migrations::Testing::TMigratedDatabase Db{58};
    std::shared_ptr<Vantrel::Core::THeadlessDialogForm> Dialogos;

    // One invoice of the provider to the taker.
    void Nota(int AIdPrestador, int AIdTomador, const std::string& AData, const std::string& AStatus,
              const std::string& AValor, const std::string& AInss, const std::string& AIr);

private:
    int FProximaNota = 7000;
};

} // namespace DirfTest
