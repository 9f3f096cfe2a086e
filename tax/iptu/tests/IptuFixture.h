// The IPTU tests' database: one embedded database per run with the rule tables of the fiscal years 2024 and
// 2025, the property that the default formulas evaluate, and a revenue service that answers the UFM from
// TB_UFIR.
#pragma once
#include <memory>
#include "Entidades.Zuv.h"
#include "Platform.Db.Connection.h"
#include "Vantrel.Persistence.Interfaces.h"

namespace IptuTest {

using Platform::Rtl::TDateTime;

struct TIptuData {
    std::shared_ptr<Platform::Db::IDBConnection> Connection;
    std::shared_ptr<Vantrel::Persistence::IDAO<>> DAO;
    // The house of the default formulas: VVT 18000, VVE 2399.44, VVI 20399.44, IPTU 203.9944, fees 5, 12,
    // 18, 9.
    std::shared_ptr<Zuv::Model::TImovel> Casa;
    // A land plot ("gleba") of 5000 m² without buildings, its position and facade in no subtype combination.
    std::shared_ptr<Zuv::Model::TImovel> Gleba;
    int IdBandaAliquota2 = 0; // 20000.01 - 100000 of 2024, item -1
    int IdItemTopografia = 11;
    int IdItemSituacao = 12;
};

// Made once per run; the rows are only read by the tests.
TIptuData& Data();
TDateTime Exercicio2024();
TDateTime Exercicio2025();
// The parameters of 2024 with the default formulas and rate type "V".
std::shared_ptr<Zuv::Model::TParametroIptu> Parametros2024();
// When set, the revenue service fails as the database would.
void FalharServicoReceita(bool fail);

} // namespace IptuTest
