// The DPS mapping of an invoice: the worked example byte for byte, and each rule of the mapping on variations
// of it.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "Common.IbgeUtils.h"
#include "FacadeSupport.h"
#include "VantrelApiJson.h"

using namespace Zuv::Nfse::Api;
using namespace NfseApiTests;
using Platform::Rtl::TDecimal;

namespace {

// Maps an example invoice to the submission request and checks the result, either as objects or as
// JSON text. Each test begins with a fresh example, changes the fields its rule depends on and
// maps again, so a difference in the result comes from those fields. Within a test the invoice is
// shared by the rows of a table: whatever one row sets stays in force until it is set again, so a
// row has to set each field that varies. Inputs the mapping refuses are checked by the type of the
// exception and, where the user reads it, by its exact text.
class DpsMapping : public TFacadeFixture {
protected:
    std::shared_ptr<TNotaFiscal> Nota = NotaExemplo();
    TJsonConverter Converter;

    // Builds a new request from the invoice as it stands at the call. The caller owns it and must
    // keep it in a variable while using references to its parts.
    std::unique_ptr<TNfsePostRequest> Mapear() { return Api()->MontarDPS(*Nota); }
    // The request is a temporary that lives until the end of the full expression, so the raw
    // pointer stays valid during the conversion.
    std::string Json() { return Converter.TNfsePostRequestToJson(Mapear().get()); }
};

} // namespace

TEST_F(DpsMapping, TheExampleInvoiceGivesTheExampleSubmissionByteForByte) {
    // Compares whole texts, so the order of members, the number formats and omitted members all
    // count.
    EXPECT_EQ(Exemplo::SubmissaoJson, Json());
    EXPECT_TRUE(Double.Requests().empty()); // mapping sends nothing
}

TEST_F(DpsMapping, RetentionsFollowTheReceiptTypeAndCountOnlyTheChargesWithARevenue) {
    struct Case {
        const char* recibo;
        bool issId, irId, inssId;
        double totalRet, liquido;
        int tpRet;
    };
    // With ISS 50, IR 15 and INSS 11 the total is 76 and the net value 1000 - 76 = 924; without
    // the IR revenue it is 61 and 939. Type B withholds nothing although all three ids are set.
    // The last row shows that the retention type follows the receipt type alone: it stays 2 with
    // nothing counted.
    for (const auto& c : std::vector<Case>{{"B", true, true, true, 0, 1000, 1},
                                           {"L", true, true, true, 76, 924, 2},
                                           {"S", true, true, true, 76, 924, 2},
                                           {"L", true, false, true, 61, 939, 2},
                                           {"L", false, true, false, 15, 985, 2},
                                           {"L", false, false, false, 0, 1000, 2}}) {
        Nota->SetTipoRecibo(c.recibo);
        // Both amounts are the same in every row. Only the ids below vary, so a charge missing
        // from the total is missing because of its id.
        Nota->SetIrValor(TDecimal(15));
        Nota->SetInssValor(TDecimal(11));
        // In this conditional nullptr converts to an empty Nullable, which stands for a charge
        // without a revenue.
        Nota->SetIssId(c.issId ? Platform::Orm::Nullable<int>(1) : nullptr);
        Nota->SetIrId(c.irId ? Platform::Orm::Nullable<int>(2) : nullptr);
        Nota->SetInssId(c.inssId ? Platform::Orm::Nullable<int>(3) : nullptr);
        const auto request = Mapear();
        const TInfNFSe& inf = *request->NFSe()->InfNFSe();
        const std::string which = std::string(c.recibo) + (c.issId ? " iss" : "") + (c.irId ? " ir" : "") +
                                  (c.inssId ? " inss" : "");
        EXPECT_DOUBLE_EQ(1000, inf.Valores()->VBC()) << which;
        // The tax itself is reported in full whether or not it is withheld.
        EXPECT_DOUBLE_EQ(50, inf.Valores()->VISSQN()) << which;
        EXPECT_DOUBLE_EQ(c.totalRet, inf.Valores()->VTotalRet()) << which;
        EXPECT_DOUBLE_EQ(c.liquido, inf.Valores()->VLiq()) << which;
        EXPECT_EQ(c.tpRet, inf.DPS()->InfDPS()->Valores()->Trib()->TribMun()->TpRetISSQN()) << which;
    }
}

TEST_F(DpsMapping, OnlyARateIssGivesTheAppliedRate) {
    for (const char* tipo : {"V", ""}) {
        Nota->SetIssTipoValor(std::string(tipo));
        const std::string json = Json();
        EXPECT_EQ(std::string::npos, json.find("pAliqAplic")) << tipo;
        // The two members must be neighbours, and the comma after 50 rules out a longer number
        // such as 50.5.
        EXPECT_NE(std::string::npos, json.find(R"("vBC":1000,"vISSQN":50,)")) << tipo;
    }
    // No kind at all behaves like the fixed-value and the empty kind: the rate is left out.
    Nota->SetIssTipoValor(nullptr);
    EXPECT_EQ(std::string::npos, Json().find("pAliqAplic"));
}

TEST_F(DpsMapping, SimplesNacionalOptionFollowsTheCompanySize) {
    struct Case {
        Platform::Orm::Nullable<std::string> simples;
        Platform::Orm::Nullable<int> porte, regime;
        int opcao;
        bool comRegime;
    };
    // For an optant, size 5 gives option 2 and sizes 1 and 2 give option 3; everyone else gets 1.
    // The regime goes out only with option 3 and only when it is filled: the first row has one and
    // still sends none. The flag is compared with case, so "s" counts as no optant, and its size 3
    // is accepted where "S" would be refused.
    for (const auto& c : std::vector<Case>{{std::string("S"), 5, 1, 2, false},
                                           {std::string("S"), 2, 1, 3, true},
                                           {std::string("S"), 1, nullptr, 3, false},
                                           {std::string("N"), 3, 1, 1, false},
                                           {nullptr, nullptr, 1, 1, false},
                                           {std::string("s"), 3, nullptr, 1, false}}) {
        Nota->Prestador()->SetSimplesNacional(c.simples);
        Nota->Prestador()->SetPorteEmpresa(c.porte);
        Nota->Prestador()->SetRegimeApuracaoSN(c.regime);
        const auto request = Mapear();
        // This reference points into the request, which is why the request is held in a variable
        // of its own.
        const TRegTrib& regime = *request->NFSe()->InfNFSe()->DPS()->InfDPS()->Prest()->RegTrib();
        const std::string which =
            c.simples.ValueOrDefault("null") + "/" + std::to_string(c.porte.ValueOrDefault(-1));
        EXPECT_EQ(c.opcao, regime.OpSimpNac()) << which;
        EXPECT_EQ(c.comRegime, regime.RegApTribSNHasValue()) << which;
        // Rows that expect no regime may have an empty one, so its value is read only here.
        if (c.comRegime) {
            EXPECT_EQ(c.regime.Value(), regime.RegApTribSN()) << which;
        }
    }
}

TEST_F(DpsMapping, AnOptantOfAnotherSizeIsRefusedWithTheRegisterMessage) {
    // These are sizes outside the 1, 2 and 5 accepted for an optant, and a size that was never
    // filled in, which shows as -1 in the failure text.
    for (const Platform::Orm::Nullable<int> porte :
         {Platform::Orm::Nullable<int>(3), Platform::Orm::Nullable<int>(4), Platform::Orm::Nullable<int>(0),
          Platform::Orm::Nullable<int>()}) {
        Nota->Prestador()->SetSimplesNacional(std::string("S"));
        Nota->Prestador()->SetPorteEmpresa(porte);
        try {
            Mapear();
            ADD_FAILURE() << "size " << porte.ValueOrDefault(-1) << " was mapped";
        } catch (const ENfseValidationException& e) {
            // The expected text is a std::string so that the contents are compared; two C strings
            // would be compared by address.
            EXPECT_EQ(
                std::string(
                    "Inconsistência nos dados do prestador: foi marcado como optante pelo Simples "
                    "Nacional, porém o porte informado não é MEI, ME ou EPP.\r\n\r\nEmpresas optantes pelo "
                    "Simples Nacional devem ser classificadas obrigatoriamente como MEI, ME ou EPP. "
                    "Verifique o cadastro do prestador."),
                e.what());
        }
    }
}

TEST_F(DpsMapping, ThePlaceOfServiceAndOfIncidenceFollowTheItemAndItsNationalCode) {
    struct Case {
        const char* item;
        const char* cTribNac;
        const char* prestacao;
        const char* incidencia;
        const char* nomePrestacao;
    };
    const char* const Curitiba = "4106902";
    const char* const Londrina = "4113700";
    // The national code is the item without its dot, followed by "01": "07.02" becomes "070201".
    // Place and incidence are decided separately, as 04.22 shows with Londrina for the service and
    // Curitiba for the tax. "7.02" is not padded, becomes "70201" and no longer gets the places of
    // "07.02".
    for (const auto& c : std::vector<Case>{{"07.02", "070201", Londrina, Londrina, "Londrina"},
                                           {"17.05", "170501", Londrina, Londrina, "Londrina"},
                                           {"03.04", "030401", Curitiba, Curitiba, "Curitiba"},
                                           {"01.01", "010101", Curitiba, Curitiba, "Curitiba"},
                                           {"04.22", "042201", Londrina, Curitiba, "Londrina"},
                                           {"11.01", "110101", Londrina, Londrina, "Londrina"},
                                           {"7.02", "70201", Curitiba, Curitiba, "Curitiba"}}) {
        Nota->Servico()->Lcp116()->SetCodigo(c.item);
        const auto request = Mapear();
        const TInfNFSe& inf = *request->NFSe()->InfNFSe();
        const TServ& serv = *inf.DPS()->InfDPS()->Serv();
        EXPECT_EQ(c.cTribNac, serv.CServ()->CTribNac()) << c.item;
        EXPECT_EQ(c.prestacao, serv.LocPrest()->CLocPrestacao()) << c.item;
        EXPECT_EQ(c.incidencia, inf.CLocIncid()) << c.item;
        // The issuing municipality is the same in all rows, whatever the item.
        EXPECT_EQ("Curitiba", inf.XLocEmi()) << c.item;
        EXPECT_EQ(c.nomePrestacao, inf.XLocPrestacao()) << c.item;
    }
    // The rule expects the national code of six digits without a dot: "170501" gives ET, but the
    // same item written "17.05" gives EP.
    EXPECT_EQ(TLocalIncidenciaISSQN::ET, LocalIncidenciaISSQN("170501"));
    EXPECT_EQ(TLocalIncidenciaISSQN::LP, LocalIncidenciaISSQN("220101"));
    EXPECT_EQ(TLocalIncidenciaISSQN::EP, LocalIncidenciaISSQN("17.05"));
}

// Both numbers have 11 digits and so must go out as CPF, in all three places that carry a
// document. The last check makes sure that no CNPJ member appears beside them, not even an empty
// one.
TEST_F(DpsMapping, DocumentsGoToCpfOrCnpjByTheirLength) {
    Nota->Prestador()->SetCpfCnpj("12345678909");
    Nota->Tomador()->SetCpfCnpj("98765432100");
    const std::string json = Json();
    EXPECT_NE(std::string::npos, json.find(R"("emit":{"CPF":"12345678909","IM")")) << json;
    EXPECT_NE(std::string::npos, json.find(R"("prest":{"CPF":"12345678909","IM")")) << json;
    EXPECT_NE(std::string::npos, json.find(R"("toma":{"CPF":"98765432100","xNome")")) << json;
    EXPECT_EQ(std::string::npos, json.find("CNPJ")) << json;
}

TEST_F(DpsMapping, TextsAreTrimmedAndTabsOfTheDescriptionBecomeBlanks) {
    // Each tab inside the text becomes one blank; the words around it are not joined.
    Nota->SetHistorico(std::string("Obra\tde galpão\t12"));
    Nota->Prestador()->SetNome("  Construtora Exemplo Ltda \t");
    // A text of blanks is empty once trimmed, and its member is then left out instead of being
    // sent empty, both for the provider and for the issuer.
    Nota->Prestador()->SetInscricaoMunicipal(std::string("   "));
    Nota->Prestador()->SetEnderecoComplemento(std::string(" sala 2 "));
    Nota->Tomador()->SetEnderecoComplemento(std::string(" "));
    Nota->SetNotaSerie(" 1 ");
    auto request = Mapear();
    const TInfDPS& dps = *request->NFSe()->InfNFSe()->DPS()->InfDPS();
    EXPECT_EQ("Obra de galpão 12", dps.Serv()->CServ()->XDescServ());
    EXPECT_EQ("Construtora Exemplo Ltda", dps.Prest()->XNome());
    EXPECT_FALSE(dps.Prest()->IMHasValue());
    EXPECT_FALSE(request->NFSe()->InfNFSe()->Emit()->IMHasValue());
    EXPECT_EQ("sala 2", request->NFSe()->InfNFSe()->Emit()->EnderNac()->XCpl());
    EXPECT_FALSE(dps.Toma()->End()->XCplHasValue());
    EXPECT_EQ("1", dps.Serie());

    // An empty description on the invoice falls back to that of the service, which gets the same
    // treatment of tabs.
    Nota->SetHistorico(std::string());
    Nota->Servico()->SetDescricao("Serviço\tde obra");
    // Assigning the new request destroys the first one and with it the object dps refers to, so
    // the next check walks down from the new request.
    request = Mapear();
    EXPECT_EQ("Serviço de obra", request->NFSe()->InfNFSe()->DPS()->InfDPS()->Serv()->CServ()->XDescServ());
}

TEST_F(DpsMapping, TheEmissionTakesTheInvoiceDateAtTheTimeOfTheMapping) {
    // The clock is set two days after the invoice's date, so that the date of the invoice and that
    // of the mapping can be told apart in the result. The emission joins 10 March with 23:10:05,
    // while the processing time takes the clock as it is, 12 March 23:10:05; both then move to the
    // next day in UTC.
    Agora = Platform::Rtl::EncodeDateTime(2026, 3, 12, 23, 10, 5, 0);
    const std::string json = Json();
    // Local time is UTC-3: 23:10:05 on the invoice's date is 02:10:05 of the next day in UTC.
    EXPECT_NE(std::string::npos, json.find(R"("dhEmi":"2026-03-11T02:10:05.000Z")")) << json;
    // The competence is a plain date: it stays on the 10th although the emission next to it reads
    // the 11th in UTC.
    EXPECT_NE(std::string::npos, json.find(R"("dCompet":"2026-03-10")")) << json;
    EXPECT_NE(std::string::npos, json.find(R"("dhProc":"2026-03-13T02:10:05.000Z")")) << json;
}

TEST_F(DpsMapping, TheConstructionWorkIsNamedByItsFirstIdentification) {
    // The address stays filled for every row, so the first two rows show that a CNO or CIB
    // suppresses it and is not merely sent in its absence.
    Nota->SetObraCep(std::string("86010100"));
    Nota->SetObraLogradouro(std::string("Rua da Obra"));
    Nota->SetObraNumero(std::string("10"));
    Nota->SetObraBairro(std::string("Gleba"));
    Nota->SetObraComplemento(std::string("Bloco B"));
    Nota->SetObraInscricaoImobiliaria(std::string("01.02.003"));
    struct Case {
        Platform::Orm::Nullable<std::string> cno, cib;
        std::string obra;
    };
    // The order is CNO, then CIB, then the address. Each expected text includes its closing
    // braces, so nothing else may follow inside the work; the complement and the property
    // registration set above do not go out with it.
    for (const auto& c : std::vector<Case>{
             {std::string("CNO-1"), std::string("CIB1"), R"("obra":{"cObra":"CNO-1"})"},
             {nullptr, std::string("CIB1"), R"("obra":{"cCIB":"CIB1"})"},
             {nullptr, nullptr,
              R"("obra":{"end":{"CEP":"86010100","xLgr":"Rua da Obra","nro":"10","xBairro":"Gleba"}})"}}) {
        Nota->SetObraCnoCei(c.cno);
        Nota->SetObraCib(c.cib);
        const std::string json = Json();
        EXPECT_NE(std::string::npos, json.find(c.obra)) << json;
        EXPECT_EQ(std::string::npos, json.find("Bloco B"));
    }
    // The last row left both CNO and CIB empty, so the address is the only identification left,
    // and without its number the mapping raises.
    Nota->SetObraNumero(nullptr);
    EXPECT_THROW(Mapear(), Platform::Rtl::EInvalidOperation);
}

TEST_F(DpsMapping, AMunicipalityTheTableDoesNotHoldStopsTheMapping) {
    // The changed code has the usual seven digits, so it is the lookup in the table that fails;
    // the message repeats the code for the user.
    Nota->Prestador()->Logradouro()->Cidade()->SetCodigo("4106999");
    try {
        Mapear();
        ADD_FAILURE() << "mapped";
    } catch (const Zuv::Registers::EIbgeUtils& e) {
        EXPECT_STREQ("Município não encontrado para o código IBGE \"4106999\".", e.what());
    }
    // An invoice without a taker's street cannot be mapped either; the user is told what is missing.
    Nota = NotaExemplo();
    // The example was loaded afresh because the unknown municipality would otherwise still be in
    // place. The expected exception is also a different one: a validation error, not that of the
    // table lookup.
    Nota->Tomador()->SetLogradouro(nullptr);
    EXPECT_THROW(Mapear(), ENfseValidationException);
}
