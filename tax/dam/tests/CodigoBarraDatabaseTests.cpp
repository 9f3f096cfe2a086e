// The agreement of a slip resolved through data access on an embedded database, and the codes the writers of
// slips store: collection barcode and typed line for "FEBRABAN", the bank slip for "BACEN", none otherwise.
#include <gtest/gtest.h>
#include "Entidades.Zuv.h"
#include "Platform.Db.Connection.h"
#include "RLBoleto.h"
#include "tax/dam/UFuncoes.h"
#include "Vantrel.Persistence.DAO.h"
#include "Zuv.Model.Testing.h"

using namespace Zuv::Dam;
using namespace Zuv::Model;
using Platform::Rtl::EncodeDate;
using Platform::Rtl::TDecimal;
using Platform::Rtl::TValue;

namespace {

// Each step method checks one behaviour of the code functions against real rows. The fixture gives
// it a transaction holding two banks and three agreements, one of each kind, and the step adds its
// own revenues and slips. Because everything is rolled back afterwards, steps may alter the shared
// agreements freely.
class DamCodes : public testing::Test {
protected:
    static void SetUpTestSuite() { FDb = new Zuv::Model::Testing::TModelDatabase(); }
    static void TearDownTestSuite() {
        delete FDb;
        FDb = nullptr;
    }

    // One database for the whole group: building its schema is the slow part.
    void Begin() {
        // A new data access object per step, all on the one database, so no entity loaded by an
        // earlier step is carried over.
        FDao = std::make_unique<Vantrel::Persistence::TGenericDAO<>>(true, FDb->Connect(), FDb->Explorer());
        FDao->StartTransaction();
        FBanco001 = Banco("001", "BANCO DO BRASIL");
        FBanco237 = Banco("237", "BRADESCO");
        FFebraban = Convenio("FEBRABAN", FBanco001);
        FFebraban->SetFebrabanProduto(std::string("8"));
        FFebraban->SetFebrabanSegmento(std::string("1"));
        FFebraban->SetFebrabanValor(std::string("6"));
        FFebraban->SetFebrabanEmpresa(std::string("0123"));
        FBacen = Convenio("BACEN", FBanco237);
        FBacen->SetBacenAgencia(std::string("1234"));
        FBacen->SetBacenAgenciaDv(std::string("0"));
        FBacen->SetBacenConta(std::string("12345"));
        FBacen->SetBacenContaDv(std::string("6"));
        FBacen->SetBacenCedente(std::string("123456"));
        FBacen->SetBacenCedenteDv(std::string("7"));
        FBacen->SetBacenCarteira(std::string("09"));
        FOutro = Convenio("PIX", FBanco001);
        // The agreement fields above are set after Convenio has already called Save, so this flush
        // sends those later changes to the database before the step starts.
        FDao->Flush();
    }
    // Nothing a test writes stays for the next one.
    void End() {
        // The rollback has to come before the reset, while the object that owns the transaction
        // still exists.
        FDao->Rollback();
        FDao.reset();
    }

    std::shared_ptr<TBanco> Banco(const char* codigo, const char* nome) {
        auto b = std::make_shared<TBanco>();
        b->SetCodigo(codigo);
        b->SetDescricao(nome);
        FDao->Save(b);
        return b;
    }
    std::shared_ptr<TConvenio> Convenio(const char* tipo, const std::shared_ptr<TBanco>& banco) {
        auto c = std::make_shared<TConvenio>();
        c->SetData(EncodeDate(2024, 1, 1));
        c->SetTipo(std::string(tipo));
        c->SetBanco(banco);
        c->SetPix("N");
        FDao->Save(c);
        return c;
    }
    // A null agreement leaves the field unset, which gives the steps a revenue line that leads to
    // no agreement.
    std::shared_ptr<TReceita> Receita(const std::shared_ptr<TConvenio>& convenio) {
        auto r = std::make_shared<TReceita>();
        r->SetDescricao("ISS");
        r->SetValor(TDecimal(0));
        r->SetPossuiTeto("N");
        if (convenio)
            r->SetConvenio(convenio);
        FDao->Save(r);
        return r;
    }
    // The slip comes back unsaved and with neither revenue nor agreement. Each step links what it
    // needs and saves it if the code under test depends on its id.
    std::shared_ptr<TDam> Dam() {
        auto d = std::make_shared<TDam>();
        d->SetParcelaNum(1);
        d->SetParcelaQtd(1);
        d->SetBaseCalculoValor(TDecimal(0));
        d->SetBaseCalculoAliquota(TDecimal(0));
        d->SetValorTotal(TDecimal::Parse("123.45"));
        d->SetDataVencimento(EncodeDate(2024, 3, 10));
        return d;
    }

public:
    // The steps are public because the test body takes their addresses as DamCodes members from a
    // derived class, which protected access would not allow.
    void AgreementOfTheFirstRevenueLineThatHasOne();
    void WriterStoresTheCollectionBarcodeAndTypedLine();
    void TheSlipsOwnAgreementComesFirstAndBacenGivesTheBankSlip();
    void OtherKindsAndSlipsWithoutAgreementGetNoCode();
    void Segment9NeedsTheMunicipalityParameters();
    void BankLookups();

protected:
    static Zuv::Model::Testing::TModelDatabase* FDb;
    std::unique_ptr<Vantrel::Persistence::TGenericDAO<>> FDao;
    std::shared_ptr<TBanco> FBanco001, FBanco237;
    std::shared_ptr<TConvenio> FFebraban, FBacen, FOutro;
};

Zuv::Model::Testing::TModelDatabase* DamCodes::FDb = nullptr;

} // namespace

void DamCodes::AgreementOfTheFirstRevenueLineThatHasOne() {
    auto semConvenio = Receita(nullptr);
    auto comConvenio = Receita(FFebraban);
    auto dam = Dam();
    dam->SetRec1Id(semConvenio->IdReceita());
    dam->SetRec2Id(comConvenio->IdReceita());
    // An id with no revenue behind it must count as "no agreement" rather than raise an error.
    dam->SetRec3Id(999999);
    EXPECT_EQ(TFuncoesConvenio::id_convenio(semConvenio->IdReceita(), *FDao), 0);
    EXPECT_EQ(TFuncoesConvenio::id_convenio(999999, *FDao), 0);
    EXPECT_EQ(TFuncoesConvenio::id_convenio(*dam, *FDao), FFebraban->IdConvenio());
    // With the second line cleared, only a revenue without agreement and an unknown id remain, so
    // the result falls to 0.
    dam->SetRec2Id(nullptr);
    EXPECT_EQ(TFuncoesConvenio::id_convenio(*dam, *FDao), 0);
}

void DamCodes::WriterStoresTheCollectionBarcodeAndTypedLine() {
    auto dam = Dam();
    dam->SetRec1Id(Receita(FFebraban)->IdReceita());
    // Saving comes first because the barcode carries the slip's id, checked below at offset 27.
    FDao->Save(dam);
    dam->SetCodigoBarras(TFuncoesCodigoBarra::CodigoBarra(*dam, *FDao));
    dam->SetLinhaDigitavel(TFuncoesCodigoBarra::LinhaDigitavel(*dam, "  ", *FDao));
    FDao->Flush();

    const std::string codigo = dam->CodigoBarras().Value();
    EXPECT_EQ(codigo, TFuncoesCodigoBarra::CodigoBarraFEBRABAN(*dam, FFebraban.get(), std::string()));
    // Six digits plus the terminator, so the comparison holds for ids up to 999999. Id 42, for
    // example, becomes "000042".
    char id[7];
    std::snprintf(id, sizeof id, "%06d", dam->IdDam());
    // Product 8, segment 1 and value kind 6 from the agreement. The digit at offset 3 is the check
    // digit and is left out of these literal comparisons.
    EXPECT_EQ(codigo.substr(0, 3), "816");
    // 23 digits: 123.45 in cents padded to 11, the 4-digit company code, then the due date as
    // year, month and day.
    EXPECT_EQ(codigo.substr(4, 23), "00000012345"
                                    "0123"
                                    "20240310");
    EXPECT_EQ(codigo.substr(27, 6), id);
    const std::string linha = dam->LinhaDigitavel().Value();
    EXPECT_EQ(linha.size(), 58u);
    EXPECT_EQ(linha, Platform::Rtl::StringReplaceAll(TFuncoesCodigoBarra::LinhaDigitavelFEBRABAN(codigo), " ",
                                                     "  "));
    // The separator occurs three times, between four blocks, so one space instead of two shortens
    // the line from 58 to 55 characters.
    EXPECT_EQ(TFuncoesCodigoBarra::LinhaDigitavel(*dam, " ", *FDao).size(), 55u);

    auto lido = FDao->Find(typeid(TDam), TValue(dam->IdDam())).As<TDam>();
    // Refresh reloads the row, so the comparisons cover what was stored. The expected strings are
    // copies and do not change with the entity.
    FDao->Refresh(lido);
    EXPECT_EQ(lido->CodigoBarras().Value(), codigo);
    EXPECT_EQ(lido->LinhaDigitavel().Value(), linha);
}

void DamCodes::TheSlipsOwnAgreementComesFirstAndBacenGivesTheBankSlip() {
    auto dam = Dam();
    // The revenue points to the "FEBRABAN" agreement and the slip itself to the "BACEN" one. A
    // bank slip code below therefore proves that the slip's own agreement wins.
    dam->SetRec1Id(Receita(FFebraban)->IdReceita());
    dam->SetConvenio(FBacen);
    FDao->Save(dam);

    TRLBTitulo titulo;
    titulo.Cedente.ContaBancaria.Banco.SetCodigo("237");
    titulo.ValorDocumento = TDecimal::Parse("123.45");
    titulo.DataVencimento = EncodeDate(2024, 3, 10);
    titulo.NossoNumero = "00000000000";
    titulo.Carteira = "09";
    titulo.Cedente.ContaBancaria.CodigoAgencia = "1234";
    titulo.Cedente.ContaBancaria.NumeroConta = "12345";
    // Reads as bank 237, currency 9, check digit 9, due factor 9651 (days from 7 October 1997 to
    // 10 March 2024) and 0000012345 cents. The bank's own 25 digits follow: branch 1234, portfolio
    // 09, eleven zeros of slip number, account 0012345 and a final 0.
    EXPECT_EQ(TFuncoesCodigoBarra::CodigoBarra(*dam, *FDao), "23799965100000123451234090000000000000123450");
    EXPECT_EQ(TFuncoesCodigoBarra::CodigoBarra(*dam, *FDao), titulo.CodigoBarra().Codigo);
    EXPECT_EQ(TFuncoesCodigoBarra::LinhaDigitavel(*dam, "  ", *FDao),
              "23791.23405  90000.000001  00001.234509  9  96510000012345");

    // A missing portfolio must stop the code with an exception, not yield a barcode with a gap in
    // it.
    FBacen->SetBacenCarteira(nullptr);
    EXPECT_THROW(TFuncoesCodigoBarra::CodigoBarra(*dam, *FDao), ENullConvertException);
}

void DamCodes::OtherKindsAndSlipsWithoutAgreementGetNoCode() {
    auto outro = Dam();
    outro->SetConvenio(FOutro);
    auto nenhum = Dam();
    nenhum->SetRec1Id(Receita(nullptr)->IdReceita());
    // Two routes to an empty result: an agreement whose kind has no barcode, and no agreement at
    // all.
    for (const auto& dam : {outro, nenhum}) {
        FDao->Save(dam);
        EXPECT_EQ(TFuncoesCodigoBarra::CodigoBarra(*dam, *FDao), "");
        EXPECT_EQ(TFuncoesCodigoBarra::LinhaDigitavel(*dam, "  ", *FDao), "");
    }
}

void DamCodes::Segment9NeedsTheMunicipalityParameters() {
    // Changes the shared agreement in place; the next Begin builds a new one with segment 1.
    FFebraban->SetFebrabanSegmento(std::string("9"));
    auto dam = Dam();
    dam->SetConvenio(FFebraban);
    FDao->Save(dam);
    try {
        TFuncoesCodigoBarra::CodigoBarra(*dam, *FDao);
        // FAIL returns from this step only, so the loop still reaches End and rolls back.
        FAIL();
    } catch (const Platform::Rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "É necessário configurar os parâmetros da empresa!");
    }
}

void DamCodes::BankLookups() {
    EXPECT_EQ(TFuncoesBanco::CodigoFebraban(FBanco237->IdBanco(), *FDao), "237");
    // Unknown keys give neutral values: an empty code for an id, and 0 for a code such as "104"
    // that Begin does not save.
    EXPECT_EQ(TFuncoesBanco::CodigoFebraban(-5, *FDao), "");
    EXPECT_EQ(TFuncoesBanco::IdBanco("001", *FDao), FBanco001->IdBanco());
    EXPECT_EQ(TFuncoesBanco::IdBanco("104", *FDao), 0);
}

// A single registered test runs the steps in order on one fixture object, so Begin must replace
// all per-step members.
TEST_F(DamCodes, CodesThroughDataAccess) {
    using TStep = void (DamCodes::*)();
    const std::vector<std::pair<const char*, TStep>> steps{
        {"AgreementOfTheFirstRevenueLineThatHasOne", &DamCodes::AgreementOfTheFirstRevenueLineThatHasOne},
        {"WriterStoresTheCollectionBarcodeAndTypedLine",
         &DamCodes::WriterStoresTheCollectionBarcodeAndTypedLine},
        {"TheSlipsOwnAgreementComesFirstAndBacenGivesTheBankSlip",
         &DamCodes::TheSlipsOwnAgreementComesFirstAndBacenGivesTheBankSlip},
        {"OtherKindsAndSlipsWithoutAgreementGetNoCode",
         &DamCodes::OtherKindsAndSlipsWithoutAgreementGetNoCode},
        {"Segment9NeedsTheMunicipalityParameters", &DamCodes::Segment9NeedsTheMunicipalityParameters},
        {"BankLookups", &DamCodes::BankLookups},
    };
    for (const auto& [name, step] : steps) {
        // Adds the step's name to any failure reported inside it, since the test framework sees
        // just one test.
        SCOPED_TRACE(name);
        Begin();
        (this->*step)();
        End();
    }
}
