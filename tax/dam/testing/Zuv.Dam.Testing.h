// Test support: the fixture of the payment-slip tests, a database of the current schema with a taxpayer, a
// collection agreement with Pix, revenue codes, and slips made as the writers make them.
#pragma once
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "DataService.Dam.h"
#include "DataService.DocumentPrinter.h"
#include "DataService.Receita.h"
#include "Entidades.Zuv.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Decimal.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.Utils.Dialog.h"
#include "Zuv.Dam.Host.h"
#include "Zuv.Migrations.Testing.h"
#include "Zuv.Model.Testing.h"

namespace Zuv::Dam::Testing {

using Platform::Rtl::EncodeDate;
using Platform::Rtl::TDateTime;
using Platform::Rtl::TDecimal;

inline TDecimal D(const char* AValor) {
    return TDecimal::Parse(AValor);
}

// Keeps what the services ask the document printer for.
class TImpressoraGravadora : public Zuv::Model::IDocumentPrinter {
public:
    using TDocumentOutput = Zuv::Model::TDocumentOutput;
    struct RDam {
        int Id;
        bool Vias;
        TDocumentOutput::TKind Saida;
    };
    std::vector<RDam> Dams;
    void ImprimirNotaFiscal(int, bool, bool, bool, bool, const std::string&,
                            const TDocumentOutput&) override {}
    void ImprimirDAM(int AIdDam, bool AViasDAMSeparadas, const TDocumentOutput& AOutput) override {
        Dams.push_back({AIdDam, AViasDAMSeparadas, AOutput.Kind});
    }
    void ImprimirAlvara(int, bool, bool, bool, const TDocumentOutput&) override {}
    void ImprimirITBI(int, bool, bool, bool, const TDocumentOutput&) override {}
    void ImprimirHabite(int, bool, bool, bool, const TDocumentOutput&) override {}
    void ImprimirCertidaoNegativa(int, const TDocumentOutput&) override {}
    void ImprimirBCI(int, const TDocumentOutput&) override {}
    void ImprimirRequerimentoIsencao(int, const TDocumentOutput&) override {}
    void ImprimirInscricaoMunicipal(int, const TDocumentOutput&) override {}
};

// The container keeps one registration per interface for the process, so every test shares this printer,
// registered at the first call.
std::shared_ptr<TImpressoraGravadora> Impressora();

class TDamDatabase : public ::testing::Test {
protected:
    TDamDatabase();
    ~TDamDatabase() override;

    Zuv::Migrations::Testing::TMigratedDatabase Db{58};
    std::shared_ptr<Platform::Orm::TMappingExplorer> Explorer = Zuv::Model::Testing::ModelExplorer();
    std::shared_ptr<Vantrel::Core::THeadlessDialogForm> Dialogos;
    // A data-access object of the fixture's own, for seeding and for reading back what the services wrote.
    std::shared_ptr<Vantrel::Persistence::TGenericDAO<>> Dao;

    // A service as a screen holds it: a data-access object of its own over its own connection.
    std::shared_ptr<TDamService> Servico();
    std::shared_ptr<TReceitaService> Receitas();

    // Seeds (each saved and committed at once).
    std::shared_ptr<Zuv::Model::TContribuinte> Contribuinte;
    std::shared_ptr<Zuv::Model::TConvenio> ConvenioPix;    // FEBRABAN, Pix "S", agreement number "123456"
    std::shared_ptr<Zuv::Model::TConvenio> ConvenioSemPix; // FEBRABAN, Pix "N"
    std::shared_ptr<Zuv::Model::TReceita>
    NovaReceita(const std::string& ACodigo, const std::string& ADescricao,
                const std::shared_ptr<Zuv::Model::TConvenio>& AConvenio);
    // An issued slip of a document with one revenue line of the agreement's revenue code, its barcode and
    // typed line stored as the writers store them.
    struct RNovoDam {
        int Tipo = 5;
        int Documento = 0;
        TDecimal Valor = TDecimal::Parse("100.00");
        TDateTime Vencimento = EncodeDate(2024, 3, 10);
        std::string Status = "L";
        std::shared_ptr<Zuv::Model::TConvenio> Convenio; // null: ConvenioPix
        std::string Pix = "S";
    };
    std::shared_ptr<Zuv::Model::TDam> NovoDam(const RNovoDam& ADam);
    std::shared_ptr<Zuv::Model::TDam> NovoDam() { return NovoDam(RNovoDam{}); }
    // The slip as the database holds it now.
    std::shared_ptr<Zuv::Model::TDam> Ler(int AIdDam);
    void Salvar(const Platform::Orm::TObjectRef& AEntidade);
    // Writes what changed in the entities the fixture's object holds.
    void Gravar();
    template <class E> void Salvar(const std::shared_ptr<E>& AEntidade) {
        Salvar(Platform::Orm::TObjectRef::Of(AEntidade));
    }
    // Installs a host with every permission in APermissoes and the given Pix settings.
    void InstalarHost(std::vector<std::string> APermissoes, RPixConfiguracao APix = {});

    std::shared_ptr<Zuv::Model::TReceita> ReceitaPix;
};

} // namespace Zuv::Dam::Testing
