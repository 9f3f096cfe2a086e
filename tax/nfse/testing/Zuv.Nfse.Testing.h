// Test support of the invoice service and the invoice's tax engine: a version-58 database per test as the
// container's connection, the real payment-slip, revenue, parameters and invoice services resolved from the
// container, the headless dialog form, the shell's permission check answered by the test, a document printer
// that records what it is asked to print, and the registers of an invoice (providers, takers, a service, the
// revenue codes and the tax tables of 2025).
#pragma once
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "DataService.DocumentPrinter.h"
#include "DataService.NotaFiscal.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Decimal.h"
#include "Platform.Rtl.Variant.h"
#include "Vantrel.Utils.Dialog.h"
#include "Zuv.Dam.Testing.Processo.h"
#include "Zuv.Migrations.Testing.h"

namespace Zuv::Nfse::Testing {

using Platform::Rtl::TDateTime;
using Platform::Rtl::TDecimal;
using Platform::Rtl::TValue;

inline TDecimal D(const char* AValor) {
    return TDecimal::Parse(AValor);
}

// Keeps what the services ask the document printer for, with the invoice's status and emission count as the
// printing connection sees them at that moment.
class TImpressoraNotas : public Zuv::Model::IDocumentPrinter {
public:
    using TDocumentOutput = Zuv::Model::TDocumentOutput;
    struct RNota {
        int Id;
        bool Nota, Op, Dam, Vias;
        std::string TipoRecibo;
        std::string StatusVisto;
        int QtdEmitidaVista;
    };
    std::vector<RNota> Notas;
    // Makes the next invoice print fail, as a report whose preparation breaks.
    bool FalharProxima = false;

    void ImprimirNotaFiscal(int AId, bool ANota, bool AOp, bool ADam, bool AVias,
                            const std::string& ATipoRecibo, const TDocumentOutput& AOutput) override;
    void ImprimirDAM(int, bool, const TDocumentOutput&) override {}
    void ImprimirAlvara(int, bool, bool, bool, const TDocumentOutput&) override {}
    void ImprimirITBI(int, bool, bool, bool, const TDocumentOutput&) override {}
    void ImprimirHabite(int, bool, bool, bool, const TDocumentOutput&) override {}
    void ImprimirCertidaoNegativa(int, const TDocumentOutput&) override {}
    void ImprimirBCI(int, const TDocumentOutput&) override {}
    void ImprimirRequerimentoIsencao(int, const TDocumentOutput&) override {}
    void ImprimirInscricaoMunicipal(int, const TDocumentOutput&) override {}
};

// One test's database and services. The registers' ids are fixed; the revenue codes are those of the
// parameters row (ISS 5 %, INSS, IRPF, IRPJ and the fee "V" 15.00 on revenue TaxaV).
class TNotaFiscalDatabase : public ::testing::Test {
protected:
    TNotaFiscalDatabase();
    ~TNotaFiscalDatabase() override;

    // Registers.
    static constexpr int PrestadorF = 501, PrestadorJ = 502, PrestadorSN = 503;
    static constexpr int TomadorPublico = 601, TomadorPrivado = 602;
    static constexpr int IdServicoNota = 701;
    static constexpr int ReceitaIss = 801, ReceitaInss = 802, ReceitaIrpf = 803, ReceitaIrpj = 804,
                         TaxaV = 805, TaxaI = 806, TaxaU = 807;

    Zuv::Migrations::Testing::TMigratedDatabase& Db() { return *FDb; }
    // The container's connection, which the services use.
    std::shared_ptr<Platform::Db::IDBConnection> Conexao() { return FConexao; }
    // A connection of the test's own, outside the services' transactions.
    Platform::Db::IDBConnection& Sql() { return *FDb->Connection(); }
    void Exec(const std::string& ASql, const std::vector<TValue>& AParams = {});
    TValue Valor(const std::string& ASql, const std::vector<TValue>& AParams = {});

    // A service as a screen holds it, on the container's connection.
    std::shared_ptr<TNotaFiscalService> Servico();
    std::shared_ptr<Zuv::Model::TParametro> Parametros();
    std::shared_ptr<Vantrel::Persistence::IDAO<void>> Dao();

    Vantrel::Core::THeadlessDialogForm& Dialogos() { return *FDialogos; }
    // The boxes shown since the last call, as "<title>: <message>".
    std::vector<std::string> Mensagens();
    // The permission check refuses this key with EBusinessException "Permissão negada: <key>".
    void NegarPermissao(const std::string& AChave);
    TImpressoraNotas& Impressora();

    // An invoice row ("L" unless told) of 1000.00 with the given charges; its id.
    struct RNovaNota {
        int Id = 0;     // 0: the next one
        int Codigo = 0; // 0: the id
        std::string Status = "L";
        std::string Data = "2025-06-10";
        std::string TipoRecibo = "B";
        int Prestador = PrestadorF, Tomador = TomadorPublico;
        std::string Iss = "50.00", Taxa = "15.00", Ir, Inss; // "" leaves the charge out
        int QtdEmitida = 0;
        std::string AdnStatus;
    };
    int NovaNota(const RNovaNota& ANota);
    int NovaNota() { return NovaNota(RNovaNota{}); }
    // A slip of the invoice with one revenue line.
    int NovoDam(int ANota, const std::string& AStatus, const std::string& AValor = "50.00");
    std::string Status(int ANota);

private:
    std::unique_ptr<Zuv::Migrations::Testing::TMigratedDatabase> FDb;
    std::shared_ptr<Platform::Db::IDBConnection> FConexao;
    std::shared_ptr<Vantrel::Core::THeadlessDialogForm> FDialogos;
    std::shared_ptr<Zuv::Model::IParametroService> FParametros;
    Zuv::Dam::Testing::TMensagensVistas FVistas;
    int FProximaNota = 1000;
    int FProximoDam = 9000;
};

} // namespace Zuv::Nfse::Testing
