// Test support of the document services: a version-58 database per test as the container's connection, the
// real payment-slip, revenue, property and document services resolved from the container, the headless dialog
// form, the shell's permission check answered by the test, a document printer that records what it is asked
// to print (or passes it on to another printer, writing a PDF file), and the registers of a document: two
// taxpayers, revenue codes with and without a collection agreement, a permit type, an ITBI nature and notary
// office, and properties.
#pragma once
#include <gtest/gtest.h>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "DataService.Alvara.h"
#include "DataService.DocumentPrinter.h"
#include "DataService.Habite.h"
#include "DataService.Itbi.h"
#include "Platform.Db.Connection.h"
#include "Platform.Rtl.Variant.h"
#include "Vantrel.Utils.Dialog.h"
#include "Zuv.Dam.Testing.Processo.h"
#include "Zuv.Migrations.Testing.h"

namespace Zuv::Documents::Testing {

using Platform::Rtl::TValue;

// Keeps what the services ask the document printer for, with the document's status and print counter as the
// printing connection sees them; with a printer to pass on to, that printer writes the document to PdfPath.
class TImpressoraDocumentos : public Zuv::Model::IDocumentPrinter {
public:
    using TDocumentOutput = Zuv::Model::TDocumentOutput;
    struct RImpressao {
        std::string Documento; // "ALVARA", "ITBI", "HABITE", "CERTIDAO"
        int Id;
        bool Pagina, Dam, Vias;
        std::string StatusVisto;
        int QtdVista;
    };
    std::vector<RImpressao> Impressoes;
    std::shared_ptr<Zuv::Model::IDocumentPrinter> Encaminhar;
    std::string PdfPath;

    void ImprimirNotaFiscal(int, bool, bool, bool, bool, const std::string&,
                            const TDocumentOutput&) override {}
    void ImprimirDAM(int, bool, const TDocumentOutput&) override {}
    void ImprimirAlvara(int AId, bool APagina, bool ADam, bool AVias,
                        const TDocumentOutput& AOutput) override;
    void ImprimirITBI(int AId, bool APagina, bool ADam, bool AVias, const TDocumentOutput& AOutput) override;
    void ImprimirHabite(int AId, bool APagina, bool ADam, bool AVias,
                        const TDocumentOutput& AOutput) override;
    void ImprimirCertidaoNegativa(int AId, const TDocumentOutput& AOutput) override;
    void ImprimirBCI(int, const TDocumentOutput&) override {}
    void ImprimirRequerimentoIsencao(int, const TDocumentOutput&) override {}
    void ImprimirInscricaoMunicipal(int, const TDocumentOutput&) override {}

private:
    void Registrar(const char* ADocumento, const char* ATabela, const char* AChave, int AId, bool APagina,
                   bool ADam, bool AVias);
    TDocumentOutput Saida(const TDocumentOutput& AOutput) const;
};

// One revenue line of a document: revenue id, value type, reference and value.
struct RLinhaDocumento {
    int Receita;
    std::string TipoValor;
    std::string Referencia;
    std::string Valor;
};

struct RNovoDocumento {
    std::array<std::optional<RLinhaDocumento>, 5> Linhas;
    std::optional<std::string> Base = "1000.00"; // none: the calculation base left empty
    std::string Total = "150.00";
    std::string Status = "L";
    int Contribuinte = 0; // 0: the buyer
};

class TDocumentosDatabase : public ::testing::Test {
protected:
    TDocumentosDatabase();
    ~TDocumentosDatabase() override;

    static constexpr int Comprador = 501, Vendedor = 502;
    // 801 and 804 carry FEBRABAN agreements (with Pix and without); 802 and 803 carry none.
    static constexpr int ReceitaConvenioPix = 801, ReceitaSemConvenio = 802, ReceitaTaxa = 803,
                         ReceitaConvenio = 804;

    Zuv::Migrations::Testing::TMigratedDatabase& Db() { return *FDb; }
    // The container's connection, which the services use.
    std::shared_ptr<Platform::Db::IDBConnection> Conexao() { return FConexao; }
    // Statements on a connection of the test's own, outside the services' transactions.
    void Exec(const std::string& ASql, const std::vector<TValue>& AParams = {});
    TValue Valor(const std::string& ASql, const std::vector<TValue>& AParams = {});
    std::vector<std::vector<TValue>> Linhas(const std::string& ASql, const std::vector<TValue>& AParams = {});

    // Services as a screen holds them, on the container's connection.
    std::shared_ptr<TAlvaraService> Alvaras();
    std::shared_ptr<TItbiService> Itbis();
    std::shared_ptr<THabiteService> Habites();

    int NovoAlvara(const RNovoDocumento& ADocumento);
    // On the property version AIdImovel, bought by the buyer from the seller.
    int NovoItbi(const RNovoDocumento& ADocumento, int AIdImovel);
    int NovoHabite(const RNovoDocumento& ADocumento);
    // A property version owned by the seller; its key.
    int NovoImovel(int ACodigo, int ASequencial);

    // The boxes shown since the last call, as "title: message".
    std::vector<std::string> Mensagens();
    Vantrel::Core::THeadlessDialogForm& Dialogos() { return *FDialogos; }
    // The permission check refuses these keys with EBusinessException "Permissão negada: <key>".
    void NegarPermissao(const std::string& AChave);
    TImpressoraDocumentos& Impressora();

private:
    void Linhas(const char* ATabela, const char* AChave, int AId, const RNovoDocumento& ADocumento);

    std::unique_ptr<Zuv::Migrations::Testing::TMigratedDatabase> FDb;
    std::shared_ptr<Platform::Db::IDBConnection> FConexao;
    std::shared_ptr<Vantrel::Core::THeadlessDialogForm> FDialogos;
    Zuv::Dam::Testing::TMensagensVistas FVistas;
    int FProximo = 1000;
};

} // namespace Zuv::Documents::Testing
