// The NFS-e web API records and their converter: the rules every record follows, the edge cases of each
// record group, and bad input from the network.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <string_view>
#include <vector>
#include "OpenApiHttp.h"
#include "TestSupport.h"
#include "VantrelApiJson.h"

using namespace Zuv::Nfse::Api;
using namespace Platform::Rtl;

namespace {

// Reads the text as the class and writes the record back.
#define ZUV_ROUND_TRIP(T)                                                                                    \
    [](const TJsonConverter& c, std::string_view s) {                                                        \
        auto r = c.T##FromJson(s);                                                                           \
        return c.T##ToJson(r.get());                                                                         \
    }
// Writes a new, untouched record of the class.
#define ZUV_NEW(T)                                                                                           \
    [](const TJsonConverter& c) {                                                                            \
        T r;                                                                                                 \
        return c.T##ToJson(&r);                                                                              \
    }

using TWriter = std::function<std::string(const TJsonConverter&)>;
using TRoundTrip = std::function<std::string(const TJsonConverter&, std::string_view)>;

// The zero date-time, local midnight of 30/12/1899 at UTC-3.
constexpr const char* ZeroDateTime = "\"1899-12-30T03:00:00.000Z\"";

// Runs with the local zone fixed at UTC-3, since date-times are written in UTC: the zero
// date-time, a local midnight, must come out as 03:00Z. On a machine in another zone the expected
// texts holding ZeroDateTime would not match.
class NfseRecords : public NfseApiTests::TLocalZoneMinus3 {
protected:
    TJsonConverter Converter;
};

} // namespace

// Each lambda writes a record nobody has touched, so the output shows what the constructor alone
// leaves behind. Members that are always written appear with their zero value, sub-records made by
// the constructor appear as nested objects, and optional members are missing.
TEST_F(NfseRecords, NewRecordsWriteTheirAlwaysMembersAndCreatedSubRecordsInTableOrder) {
    struct Case {
        const char* name;
        TWriter write;
        // Compared as exact text, so the order of the members counts as much as their values.
        std::string json;
    };
    // Kept apart because two cases need it: TNFSe on its own and TNfsePostRequest, which wraps the
    // same object in "NFSe". ZeroDateTime brings its own quotes, so the pieces around it end at a
    // colon and go on with a comma.
    const std::string newNFSe =
        std::string(
            R"({"versao":"","infNFSe":{"xLocEmi":"","xLocPrestacao":"","xTribNac":"","verAplic":"","ambGer":0,)"
            R"("tpEmis":0,"cStat":0,"dhProc":)") +
        ZeroDateTime +
        R"(,"emit":{"xNome":"","enderNac":{"xLgr":"","nro":"","xBairro":"","cMun":"","UF":"","CEP":""}},)"
        R"("valores":{"vLiq":0},"DPS":{"versao":"","infDPS":{"tpAmb":0,"dhEmi":)" +
        ZeroDateTime +
        R"(,"verAplic":"","serie":"","tpEmit":0,"cLocEmi":"","prest":{"regTrib":{"opSimpNac":0,"regEspTrib":0}},)"
        R"("serv":{"locPrest":{},"cServ":{"cTribNac":"","xDescServ":""}},)"
        R"("valores":{"vServPrest":{"vServ":0},"trib":{"tribMun":{"tribISSQN":0,"tpRetISSQN":0},"totTrib":{}}}}}}})";
    // The cases set similar records against each other. TSettingsNfse always writes its two
    // members, while TSettingsNfsePatch starts as {} so that a patch carries only what was set.
    // TInfoItemPed starts with an empty list and writes [], while TNfseList has no list yet and
    // writes {}. Plain dates show the bare day 1899-12-30, whereas date-times show the same zero
    // moved to UTC.
    const std::vector<Case> cases{
        {"TInfDPS", ZUV_NEW(TInfDPS),
         std::string(R"({"tpAmb":0,"dhEmi":)") + ZeroDateTime +
             R"(,"verAplic":"","serie":"","tpEmit":0,"cLocEmi":"","prest":{"regTrib":{"opSimpNac":0,"regEspTrib":0}},)"
             R"("serv":{"locPrest":{},"cServ":{"cTribNac":"","xDescServ":""}},)"
             R"("valores":{"vServPrest":{"vServ":0},"trib":{"tribMun":{"tribISSQN":0,"tpRetISSQN":0},"totTrib":{}}}})"},
        {"TServ", ZUV_NEW(TServ), R"({"locPrest":{},"cServ":{"cTribNac":"","xDescServ":""}})"},
        {"TInfoValores", ZUV_NEW(TInfoValores),
         R"({"vServPrest":{"vServ":0},"trib":{"tribMun":{"tribISSQN":0,"tpRetISSQN":0},"totTrib":{}}})"},
        {"TInfoItemPed", ZUV_NEW(TInfoItemPed), R"({"xItemPed":[]})"},
        {"TInfoRefNFSe", ZUV_NEW(TInfoRefNFSe), R"({"refNFSe":[]})"},
        {"TAtvEvento", ZUV_NEW(TAtvEvento), R"({"xNome":"","dtIni":"1899-12-30","dtFim":"1899-12-30"})"},
        {"TDocDedRed", ZUV_NEW(TDocDedRed),
         R"({"tpDedRed":0,"dtEmiDoc":"1899-12-30","vDedutivelRedutivel":0,"vDeducaoReducao":0})"},
        {"TRTCListaDoc", ZUV_NEW(TRTCListaDoc),
         R"({"dtEmiDoc":"1899-12-30","dtCompDoc":"1899-12-30","tpReeRepRes":"","vlrReeRepRes":0})"},
        {"TRTCInfoIBSCBS", ZUV_NEW(TRTCInfoIBSCBS),
         R"({"finNFSe":0,"indFinal":0,"cIndOp":"","indDest":0,"valores":{"trib":{"gIBSCBS":{"CST":"","cClassTrib":""}}}})"},
        {"TValoresNFSe", ZUV_NEW(TValoresNFSe), R"({"vLiq":0})"},
        {"TNFSe", ZUV_NEW(TNFSe), newNFSe},
        {"TRTCTotalCIBS", ZUV_NEW(TRTCTotalCIBS),
         R"({"vTotNF":0,"gIBS":{"vIBSTot":0,"gIBSUFTot":{"vDifUF":0,"vIBSUF":0},"gIBSMunTot":{"vDifMun":0,"vIBSMun":0}},)"
         R"("gCBS":{"vDifCBS":0,"vCBS":0}})"},
        {"TNfsePostRequest", ZUV_NEW(TNfsePostRequest), R"({"NFSe":)" + newNFSe + "}"},
        {"TNfseEventoPostRequest", ZUV_NEW(TNfseEventoPostRequest),
         std::string(R"({"evento":{"versao":"","infEvento":{"ambGer":0,"nSeqEvento":0,"dhProc":)") +
             ZeroDateTime +
             R"(,"pedRegEvento":{"versao":"","infPedReg":{"tpAmb":0,"verAplic":"","dhEvento":)" +
             ZeroDateTime + R"(,"chNFSe":""}}}}})"},
        {"TE202205", ZUV_NEW(TE202205), R"({"xDesc":"","infRej":{"cMotivo":0}})"},
        {"TE205208", ZUV_NEW(TE205208),
         R"({"xDesc":"","infAnRej":{"CPFAgTrib":"","idEvManifRej":"","xMotivo":""}})"},
        {"TNfseResponse", ZUV_NEW(TNfseResponse), "{}"},
        {"TNfseEvento", ZUV_NEW(TNfseEvento), "{}"},
        {"TNfseList", ZUV_NEW(TNfseList), "{}"},
        {"TSettingsNfsePatch", ZUV_NEW(TSettingsNfsePatch), "{}"},
        {"TAvailablePurposesOutput", ZUV_NEW(TAvailablePurposesOutput), "{}"},
        {"TSettingsNfse", ZUV_NEW(TSettingsNfse), R"({"enabled":false,"allowed_environment":""})"},
        {"TCertificatePostRequest", ZUV_NEW(TCertificatePostRequest),
         R"({"content_base64":"","password":""})"},
        {"TTenantProfile", ZUV_NEW(TTenantProfile),
         std::string(R"({"id":"","created_at":)") + ZeroDateTime + R"(,"updated_at":)" + ZeroDateTime +
             R"(,"status":"","cnpj":"","razao_social":"","nome_fantasia":"","codigo_ibge":""})"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports the failing records
    // together, by name.
    for (const auto& c : cases)
        EXPECT_EQ(c.json, c.write(Converter)) << c.name;
}

// What is written depends on a flag for optional scalars and on a non-null pointer for optional
// sub-records and lists, not on whether the value is empty or zero. Each lambda builds its own
// record, so the cases do not affect one another.
TEST_F(NfseRecords, OptionalScalarsAreWrittenWhileTheirFlagIsSetAndAssignedSubRecordsWhileTheyExist) {
    struct Case {
        const char* name;
        TWriter write;
        std::string json;
    };
    const std::vector<Case> cases{
        {"XMotivo set, then its flag cleared",
         [](const TJsonConverter& c) {
             TSubstituicao r;
             r.SetXMotivo("erro de digitação");
             EXPECT_TRUE(r.XMotivoHasValue());
             const std::string set = c.TSubstituicaoToJson(&r);
             EXPECT_EQ(R"({"chSubstda":"","cMotivo":"","xMotivo":"erro de digitação"})", set);
             // Clearing the flag only keeps the member out of the output. The stored text is not
             // erased, so a caller that wants to know whether a value counts must ask the flag and
             // not compare the text with "".
             r.SetXMotivoHasValue(false);
             EXPECT_EQ("erro de digitação", r.XMotivo());
             return c.TSubstituicaoToJson(&r);
         },
         R"({"chSubstda":"","cMotivo":""})"},
        {"a flag set on an empty value",
         [](const TJsonConverter& c) {
             TSubstituicao r;
             // Raises the flag without giving a value, so the default empty text is written. A
             // writer that skipped empty texts would lose this member.
             r.SetXMotivoHasValue(true);
             return c.TSubstituicaoToJson(&r);
         },
         R"({"chSubstda":"","cMotivo":"","xMotivo":""})"},
        {"IndTotTrib set to 0",
         [](const TJsonConverter& c) {
             TTribTotal r;
             // Zero is a real value here: the setter raises the flag for 0 as well, so the member
             // is written. Deciding by "not zero" would drop it.
             r.SetIndTotTrib(0);
             return c.TTribTotalToJson(&r);
         },
         R"({"indTotTrib":0})"},
        {"PDR and VDR both set",
         [](const TJsonConverter& c) {
             TInfoDedRed r;
             // The converter does not choose between the percentage-like pair pDR and vDR: both
             // flags are set, so both members go out. 0.1 must appear in its short form, not with
             // the digits of its binary approximation.
             r.SetPDR(12.5);
             r.SetVDR(0.1);
             return c.TInfoDedRedToJson(&r);
         },
         R"({"pDR":12.5,"vDR":0.1})"},
        {"documentos assigned a new, empty list record",
         [](const TJsonConverter& c) {
             TInfoDedRed r;
             // The assigned record is new, yet its own list already exists, which is why the
             // result holds an empty array inside documentos and not {} or null.
             r.SetDocumentos(std::make_unique<TListaDocDedRed>());
             return c.TInfoDedRedToJson(&r);
         },
         R"({"documentos":{"docDedRed":[]}})"},
        {"TInfoObra with only CObra",
         [](const TJsonConverter& c) {
             TInfoObra r;
             // The result holds this one member alone, so TInfoObra has no member that is written
             // regardless of its flag or pointer.
             r.SetCObra("CNO 90.001.23456/78");
             return c.TInfoObraToJson(&r);
         },
         R"({"cObra":"CNO 90.001.23456/78"})"},
        {"a work address with only CEP",
         [](const TJsonConverter& c) {
             TInfoObra r;
             // The address must be assigned before End() is used, because a new TInfoObra has
             // none. Once it exists, its xLgr, nro and xBairro are written even when empty, while
             // CEP appears only because it is set.
             r.SetEnd(std::make_unique<TEnderObraEvento>());
             r.End()->SetCEP("80020310");
             return c.TInfoObraToJson(&r);
         },
         R"({"end":{"CEP":"80020310","xLgr":"","nro":"","xBairro":""}})"},
        {"TEmitente with neither CNPJ nor CPF",
         [](const TJsonConverter& c) {
             TEmitente r;
             // With neither CNPJ nor CPF set, the record is still written and nothing is raised:
             // the converter does not check that an identification is present.
             r.SetXNome("A");
             return c.TEmitenteToJson(&r);
         },
         R"({"xNome":"A","enderNac":{"xLgr":"","nro":"","xBairro":"","cMun":"","UF":"","CEP":""}})"},
        {"TEmitente with both, CPF set first",
         [](const TJsonConverter& c) {
             TEmitente r;
             // CPF is set before CNPJ on purpose. The output still has CNPJ first, because the
             // order comes from the member table and not from the order of the calls.
             r.SetCPF("12345678909");
             r.SetCNPJ("11222333000181");
             // enderNac is an always-written member, so clearing it gives "enderNac":null. An
             // optional sub-record in the same state would be left out.
             r.SetEnderNac(nullptr);
             return c.TEmitenteToJson(&r);
         },
         R"({"CNPJ":"11222333000181","CPF":"12345678909","xNome":"","enderNac":null})"},
        {"TInfPedReg with both authors",
         [](const TJsonConverter& c) {
             TInfPedReg r;
             // The same two rules in another record: both authors are kept, and they come out in
             // table order although CPFAutor was set first. Their place is between dhEvento and
             // chNFSe.
             r.SetCPFAutor("12345678909");
             r.SetCNPJAutor("11222333000181");
             return c.TInfPedRegToJson(&r);
         },
         std::string(R"({"tpAmb":0,"verAplic":"","dhEvento":)") + ZeroDateTime +
             R"(,"CNPJAutor":"11222333000181","CPFAutor":"12345678909","chNFSe":""})"},
        {"a TInfDPS with IBSCBS null and prest cleared",
         [](const TJsonConverter& c) {
             TInfDPS r;
             // Four sub-records are null here, with two outcomes. IBSCBS is optional and vanishes
             // from the output, while prest, serv and valores are always written and so appear as
             // null.
             r.SetIBSCBS(nullptr);
             r.SetPrest(nullptr);
             r.SetServ(nullptr);
             r.SetValores(nullptr);
             return c.TInfDPSToJson(&r);
         },
         std::string(R"({"tpAmb":0,"dhEmi":)") + ZeroDateTime +
             R"(,"verAplic":"","serie":"","tpEmit":0,"cLocEmi":"","prest":null,"serv":null,"valores":null})"},
        {"TSettingsNfsePatch with only the enabled flag",
         [](const TJsonConverter& c) {
             TSettingsNfsePatch r;
             // The flag goes up without a call to SetEnabled, so the default false is sent. In a
             // patch this differs from leaving the member out, which is what an untouched record
             // does.
             r.SetEnabledHasValue(true);
             return c.TSettingsNfsePatchToJson(&r);
         },
         R"({"enabled":false})"},
        {"TSettingsNfsePatch with enabled true",
         [](const TJsonConverter& c) {
             TSettingsNfsePatch r;
             r.SetEnabled(true);
             return c.TSettingsNfsePatchToJson(&r);
         },
         R"({"enabled":true})"},
        {"certificate purposes as an empty list",
         [](const TJsonConverter& c) {
             TCertificatePostRequest r;
             // An existing but empty list is written as []. Without this assignment the purposes
             // member would be missing, as in the untouched TCertificatePostRequest of the test
             // above.
             r.SetPurposes(std::make_unique<stringList>());
             return c.TCertificatePostRequestToJson(&r);
         },
         R"({"content_base64":"","password":"","purposes":[]})"},
        {"certificate purposes with two texts",
         [](const TJsonConverter& c) {
             TCertificatePostRequest r;
             r.SetPassword("s3nh@");
             // The list has to be assigned before Purposes() can be used to add texts, because a
             // new request does not create one.
             r.SetPurposes(std::make_unique<stringList>());
             r.Purposes()->Add("nfse");
             r.Purposes()->Add("eventos");
             return c.TCertificatePostRequestToJson(&r);
         },
         R"({"content_base64":"","password":"s3nh@","purposes":["nfse","eventos"]})"},
        {"a list with a null element",
         [](const TJsonConverter& c) {
             TDocDedRedList r;
             r.Add(std::make_unique<TDocDedRed>());
             // A null element is kept and written as null, so the elements after it would hold
             // their positions in the array.
             r.Add(nullptr);
             return c.TDocDedRedListToJson(&r);
         },
         R"([{"tpDedRed":0,"dtEmiDoc":"1899-12-30","vDedutivelRedutivel":0,"vDeducaoReducao":0},null])"},
        {"a null record", [](const TJsonConverter& c) { return c.TInfDPSToJson(nullptr); }, "null"},
        {"a null list", [](const TJsonConverter& c) { return c.stringListToJson(nullptr); }, "null"},
    };
    // Some lambdas also check the record while they build it. Those failures are reported from
    // inside write(), before this comparison.
    for (const auto& c : cases)
        EXPECT_EQ(c.json, c.write(Converter)) << c.name;
}

// Reading and writing back makes the reader's flags visible: an optional member appears in the
// output only if the reader set its flag or created its sub-record. The expected text therefore
// often differs from the input, with always-written members added and unknown ones gone.
TEST_F(NfseRecords, ReadingFollowsTheTablesAndWritingBackGivesTheRulesOutput) {
    struct Case {
        const char* name;
        // Built by ZUV_ROUND_TRIP, which keeps the record in a smart pointer for the time of the
        // writing. A text that gave no record would come back as "null".
        TRoundTrip trip;
        std::string input, output;
    };
    // The part of TInfDPS that no case here touches. serv and valores are missing from the inputs,
    // so the records made by the constructor must survive the reading and come out with their
    // defaults.
    const std::string dpsTail =
        R"("serv":{"locPrest":{},"cServ":{"cTribNac":"","xDescServ":""}},)"
        R"("valores":{"vServPrest":{"vServ":0},"trib":{"tribMun":{"tribISSQN":0,"tpRetISSQN":0},"totTrib":{}}}})";
    // Stops right before the value of tpAmb, so each case supplies its own digit: 0 when the input
    // has none, 2 for the duplicate-name case, 1 where IBSCBS is null.
    const std::string dpsHead = std::string(R"({"tpAmb":)");
    // A null has several meanings. An optional scalar such as nDPS becomes empty text with its
    // flag set, an always-written sub-record such as prest becomes null, and an optional one such
    // as last_error stays out. Elements of the wrong type depend on the list: 3 among objects
    // becomes null, but 12 among texts becomes "12". Date-times are moved to UTC and cut to
    // milliseconds, so 10:05:09.123987-03:00 gives 13:05:09.123Z.
    const std::vector<Case> cases{
        {"prest null stays null", ZUV_ROUND_TRIP(TInfDPS), R"({"prest":null})",
         dpsHead + "0,\"dhEmi\":" + ZeroDateTime +
             R"(,"verAplic":"","serie":"","tpEmit":0,"cLocEmi":"","prest":null,)" + dpsTail},
        {"nDPS null reads as empty text with its flag", ZUV_ROUND_TRIP(TInfDPS), R"({"nDPS":null})",
         dpsHead + "0,\"dhEmi\":" + ZeroDateTime +
             R"(,"verAplic":"","serie":"","nDPS":"","tpEmit":0,"cLocEmi":"","prest":{"regTrib":{"opSimpNac":0,"regEspTrib":0}},)" +
             dpsTail},
        {"member names are case-sensitive, the first of two counts, unknown members are ignored",
         ZUV_ROUND_TRIP(TInfDPS),
         R"({"TpAmb":2,"serie":"A","serie":"B","tpamb":1,"extra":{"x":1},"tpAmb":2})",
         dpsHead + "2,\"dhEmi\":" + ZeroDateTime +
             R"(,"verAplic":"","serie":"A","tpEmit":0,"cLocEmi":"","prest":{"regTrib":{"opSimpNac":0,"regEspTrib":0}},)" +
             dpsTail},
        {"members in any order come out in table order", ZUV_ROUND_TRIP(TSubstituicao),
         R"({"xMotivo":"x","cMotivo":"01","chSubstda":"k"})",
         R"({"chSubstda":"k","cMotivo":"01","xMotivo":"x"})"},
        {"a number where an object is expected in an object list", ZUV_ROUND_TRIP(TListaDocDedRed),
         R"({"docDedRed":[{"tpDedRed":1},{"nDoc":"7"},3]})",
         R"({"docDedRed":[{"tpDedRed":1,"dtEmiDoc":"1899-12-30","vDedutivelRedutivel":0,"vDeducaoReducao":0},)"
         R"({"nDoc":"7","tpDedRed":0,"dtEmiDoc":"1899-12-30","vDedutivelRedutivel":0,"vDeducaoReducao":0},null]})"},
        {"docDedRed that is no array gives a null list", ZUV_ROUND_TRIP(TListaDocDedRed),
         R"({"docDedRed":{}})", R"({"docDedRed":null})"},
        {"xItemPed null", ZUV_ROUND_TRIP(TInfoItemPed), R"({"xItemPed":null})", R"({"xItemPed":null})"},
        {"refNFSe keeps its texts in order, null reading as empty text", ZUV_ROUND_TRIP(TInfoRefNFSe),
         R"({"refNFSe":["b","a",null,12]})", R"({"refNFSe":["b","a","","12"]})"},
        {"cServ without cTribNac", ZUV_ROUND_TRIP(TCServ), R"({"xDescServ":"obra"})",
         R"({"cTribNac":"","xDescServ":"obra"})"},
        {"cMunDocFiscal is a number, and a string reads 0", ZUV_ROUND_TRIP(TRTCListaDocFiscalOutro),
         R"({"cMunDocFiscal":"4106902","nDocFiscal":"1"})",
         R"({"cMunDocFiscal":0,"nDocFiscal":"1","xDocFiscal":""})"},
        {"cMunDocFiscal as a number", ZUV_ROUND_TRIP(TRTCListaDocFiscalOutro), R"({"cMunDocFiscal":4106902})",
         R"({"cMunDocFiscal":4106902,"nDocFiscal":"","xDocFiscal":""})"},
        {"IBSCBS absent stays absent", ZUV_ROUND_TRIP(TInfDPS), R"({"IBSCBS":null,"tpAmb":1})",
         dpsHead + "1,\"dhEmi\":" + ZeroDateTime +
             R"(,"verAplic":"","serie":"","tpEmit":0,"cLocEmi":"","prest":{"regTrib":{"opSimpNac":0,"regEspTrib":0}},)" +
             dpsTail},
        {"gIBS absent keeps the constructed record", ZUV_ROUND_TRIP(TRTCTotalCIBS), R"({"vTotNF":10})",
         R"({"vTotNF":10,"gIBS":{"vIBSTot":0,"gIBSUFTot":{"vDifUF":0,"vIBSUF":0},"gIBSMunTot":{"vDifMun":0,"vIBSMun":0}},)"
         R"("gCBS":{"vDifCBS":0,"vCBS":0}})"},
        {"gIBS null", ZUV_ROUND_TRIP(TRTCTotalCIBS), R"({"gIBS":null,"gCBS":[]})",
         R"({"vTotNF":0,"gIBS":null,"gCBS":null})"},
        {"a response without last_error", ZUV_ROUND_TRIP(TNfseResponse), R"({"id":"a1","status":"issued"})",
         R"({"id":"a1","status":"issued"})"},
        {"last_error null", ZUV_ROUND_TRIP(TNfseResponse), R"({"last_error":null})", "{}"},
        {"chave_acesso null", ZUV_ROUND_TRIP(TNfseResponse), R"({"chave_acesso":null})",
         R"({"chave_acesso":""})"},
        {"a listing without @count", ZUV_ROUND_TRIP(TNfseList), R"({"data":[{"id":"x"},"y"]})",
         R"({"data":[{"id":"x"},null]})"},
        {"a listing whose data is no array", ZUV_ROUND_TRIP(TNfseList), R"({"@count":3,"data":{"id":"x"}})",
         R"({"@count":3})"},
        {"the exchange log is a bare array", ZUV_ROUND_TRIP(THttpRequestLogList),
         R"([{"content_length":3000000000,"response_status_code":200}])",
         R"([{"content_length":3000000000,"response_status_code":200}])"},
        {"an event without last_error", ZUV_ROUND_TRIP(TNfseEvento),
         R"({"status":"registered","adn_status":"shared"})",
         R"({"status":"registered","adn_status":"shared"})"},
        {"two event groups are both kept", ZUV_ROUND_TRIP(TInfPedReg),
         R"({"e305103":{"idBloqOfic":"b"},"e101101":{"cMotivo":1},"e202201":7})",
         std::string(R"({"tpAmb":0,"verAplic":"","dhEvento":)") + ZeroDateTime +
             R"(,"chNFSe":"","e101101":{"xDesc":"","cMotivo":1,"xMotivo":""},)"
             R"("e305103":{"xDesc":"","CPFAgTrib":"","idBloqOfic":"b"}})"},
        {"a tenant profile without cnpj", ZUV_ROUND_TRIP(TTenantProfile),
         R"({"id":"t","created_at":"2025-03-07T13:05:09.042Z","updated_at":"2025-03-07T13:05:09Z"})",
         R"({"id":"t","created_at":"2025-03-07T13:05:09.042Z","updated_at":"2025-03-07T13:05:09.000Z","status":"",)"
         R"("cnpj":"","razao_social":"","nome_fantasia":"","codigo_ibge":""})"},
        {"certificate purposes null", ZUV_ROUND_TRIP(TCertificate), R"({"purposes":null,"thumbprint":null})",
         std::string(R"({"id":"","created_at":)") + ZeroDateTime + R"(,"updated_at":)" + ZeroDateTime +
             R"(,"status":"","thumbprint":""})"},
        {"certificate purposes empty", ZUV_ROUND_TRIP(TAvailablePurposesOutput), R"({"value":[]})",
         R"({"value":[]})"},
        {"flags read only true and false", ZUV_ROUND_TRIP(TSettingsNfsePatch),
         R"({"enabled":"true","allowed_environment":2})", R"({"enabled":false,"allowed_environment":"2"})"},
        {"dates keep the calendar day", ZUV_ROUND_TRIP(TAtvEvento),
         R"({"dtIni":"20250307","dtFim":"2025-03-31"})",
         R"({"xNome":"","dtIni":"2025-03-07","dtFim":"2025-03-31"})"},
        {"date-times come back in UTC", ZUV_ROUND_TRIP(TLastError),
         R"({"at":"2025-03-07T10:05:09.123987-03:00"})", R"({"at":"2025-03-07T13:05:09.123Z"})"},
        {"numbers in their shortest form", ZUV_ROUND_TRIP(TTribTotalMonet),
         R"({"vTotTribFed":15.50,"vTotTribEst":1e2,"vTotTribMun":0.1})",
         R"({"vTotTribFed":15.5,"vTotTribEst":100,"vTotTribMun":0.1})"},
    };
    // The converter and the input go through the same two calls a caller would make, first reading
    // and then writing. A mismatch can thus come from either half; the next test looks at the
    // reading alone.
    for (const auto& c : cases)
        EXPECT_EQ(c.output, c.trip(Converter, c.input)) << c.name;
}

// Looks at the properties directly, which tells apart states that look the same once written, such
// as a count that is 0 because it was absent.
TEST_F(NfseRecords, ReadValuesLandInThePropertiesWithTheirFlags) {
    const auto dps =
        Converter.TInfDPSFromJson(R"({"nDPS":null,"TpAmb":2,"serie":"A","serie":"B","prest":null})");
    // ASSERT ends the test here if there is no record, since the lines below dereference the
    // pointer.
    ASSERT_TRUE(dps);
    EXPECT_EQ("", dps->NDPS());
    // An explicit null counts as received: the text is empty but the flag is set. DCompet, which
    // the input does not mention, keeps its flag down.
    EXPECT_TRUE(dps->NDPSHasValue());
    EXPECT_FALSE(dps->DCompetHasValue());
    // The input has "TpAmb" with a capital T. Names are matched by case, so this is an unknown
    // member and the property keeps its 0.
    EXPECT_EQ(0, dps->TpAmb());
    EXPECT_EQ("A", dps->Serie());
    EXPECT_EQ(nullptr, dps->Prest());
    // Serv is absent from the input, so the constructor's record stays, while the explicit null
    // for prest has removed that one. IBSCBS is null because neither the constructor nor the input
    // made it.
    EXPECT_NE(nullptr, dps->Serv());
    EXPECT_EQ(nullptr, dps->IBSCBS());

    const auto response =
        Converter.TNfseResponseFromJson(R"({"chave_acesso":null,"v_liq":950.5,"status":"ISSUED"})");
    ASSERT_TRUE(response);
    // An absent last_error leaves no sub-record, so callers must test this pointer before using
    // it.
    EXPECT_EQ(nullptr, response->LastError());
    EXPECT_TRUE(response->ChaveAcessoHasValue());
    EXPECT_EQ("", response->ChaveAcesso());
    EXPECT_DOUBLE_EQ(950.5, response->VLiq());
    EXPECT_TRUE(response->VLiqHasValue());
    EXPECT_FALSE(response->IdHasValue());

    const auto listing = Converter.TNfseListFromJson(R"({"data":[{"id":"x"},"y"]})");
    // Both pointers are checked because data is optional: a listing without an array there has no
    // list to count.
    ASSERT_TRUE(listing && listing->Data());
    EXPECT_EQ(0, listing->Count());
    // The flag is what separates "no @count received" from a count of 0, since Count() gives 0 in
    // both cases.
    EXPECT_FALSE(listing->CountHasValue());
    ASSERT_EQ(2, listing->Data()->Count());
    // "y" is no object, so its place is held by a null instead of being skipped. Code that walks a
    // received list has to expect null elements.
    EXPECT_EQ(nullptr, (*listing->Data())[1]);

    const auto refs = Converter.TInfoRefNFSeFromJson(R"({"refNFSe":["k1","k2"]})");
    ASSERT_TRUE(refs && refs->RefNFSe());
    EXPECT_EQ((std::vector<std::string>{"k1", "k2"}), refs->RefNFSe()->Items());

    const auto cibs = Converter.TRTCTotalCIBSFromJson(R"({"gIBS":null})");
    ASSERT_TRUE(cibs);
    EXPECT_EQ(nullptr, cibs->GIBS());
    // gCBS is missing from the input and keeps the constructor's record. Only the explicit null
    // for gIBS clears its pointer.
    EXPECT_NE(nullptr, cibs->GCBS());
}

TEST_F(NfseRecords, WhatIsNoObjectGivesANullRecordAndWhatIsNoArrayANullList) {
    // Three kinds of text share one outcome: valid JSON of another type, even [{}] with an object
    // inside; broken JSON such as a trailing comma or text after the closing brace; and bytes that
    // are not UTF-8. No exception is raised, so a caller learns of the failure only from the null
    // pointer.
    for (const std::string text : {"[]", "[{}]", "\"tpAmb\"", "12", "true", "null", "", "{", "{\"a\":1,}",
                                   "{}x", "{\"serie\":\"\xFF\"}"}) {
        EXPECT_EQ(nullptr, Converter.TInfDPSFromJson(text)) << text;
        EXPECT_EQ(nullptr, Converter.TNfseResponseFromJson(text)) << text;
        EXPECT_EQ(nullptr, Converter.TNfseEventoFromJson(text)) << text;
    }
    // The same rule for lists, with {} now on the refused side. "[1," is cut off, and the element
    // already seen does not lead to a partial list.
    for (const std::string text : {"{}", "\"a\"", "null", "[1,"})
        EXPECT_EQ(nullptr, Converter.stringListFromJson(text)) << text;
    // The functions that take a parsed value accept a null pointer and answer with a null record,
    // so a failed parse can be handed on without a check in between.
    EXPECT_EQ(nullptr, Converter.TInfDPSFromJsonValue(nullptr));
    const TJsonValue array = TJsonValue::Array();
    EXPECT_EQ(nullptr, Converter.TNfseResponseFromJsonValue(&array));
    // The counterpart to the refusals above: {} is an object, so there is a record. It has no flag
    // set, and writing it gives {} again.
    const auto empty = Converter.TNfseResponseFromJson("{}");
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ("{}", Converter.TNfseResponseToJson(empty.get()));
}

// Raw pointers from the getters are only borrowed, while the records and lists own what they hold.
// The test follows one sub-record and one list through replacing, reassigning, clearing and
// extracting.
TEST_F(NfseRecords, RecordsOwnTheirSubRecordsAndTheSameObjectAssignedAgainStays) {
    TInfDPS dps;
    TInfoPrestador* made = dps.Prest();
    ASSERT_NE(nullptr, made);
    made->SetXNome("antes");

    auto fresh = std::make_unique<TInfoPrestador>();
    // Taken before the move, because the smart pointer is empty afterwards and the identity of the
    // object could no longer be checked.
    TInfoPrestador* freshPtr = fresh.get();
    dps.SetPrest(std::move(fresh)); // frees the constructor's record
    // From here on made points to a freed record and must not be used again.
    EXPECT_EQ(freshPtr, dps.Prest());

    // For a moment two owners hold one object. The setter has to notice that the pointer is the
    // one it already has and release the argument; otherwise the object would be freed while the
    // record still points to it.
    dps.SetPrest(std::unique_ptr<TInfoPrestador>(dps.Prest())); // the same object: nothing is freed
    ASSERT_EQ(freshPtr, dps.Prest());
    // Written through the record and read through the older pointer, which shows that both still
    // mean the same living object.
    dps.Prest()->SetXNome("depois");
    EXPECT_EQ("depois", freshPtr->XNome());

    dps.SetPrest(nullptr);
    EXPECT_EQ(nullptr, dps.Prest());

    // Lists own their elements; an extracted element belongs to the caller.
    TNfseResponseList list;
    // Add returns the element it has just stored, so it can be filled in place while the list
    // already owns it.
    list.Add(std::make_unique<TNfseResponse>())->SetId("a");
    list.Add(nullptr);
    list.Add(std::make_unique<TNfseResponse>())->SetId("c");
    // Extracting removes the element and moves the others down: a, null, c becomes null, c. Index
    // 0 is then the null and index 1 is c, and taken frees the extracted record at the end of the
    // test.
    std::unique_ptr<TNfseResponse> taken = list.Extract(0);
    EXPECT_EQ("a", taken->Id());
    ASSERT_EQ(2, list.Count());
    EXPECT_EQ(nullptr, list[0]);
    EXPECT_EQ("c", list[1]->Id());
    list.SetItem(1, std::unique_ptr<TNfseResponse>(list[1])); // the same element stays
    EXPECT_EQ("c", list[1]->Id());
    // With two elements left the valid indexes are 0 and 1, so 2 is the first one past the end.
    // Both reading and extracting check their index.
    EXPECT_THROW((void)list[2], EArgumentOutOfRangeException);
    EXPECT_THROW(list.Extract(-1), EArgumentOutOfRangeException);
}

TEST_F(NfseRecords, BadInputFromTheNetworkIsRefusedOrReadAsDefaults) {
    // Nesting beyond the parser's limit gives no value and so no record, never a stack overflow.
    const std::string deep = "{\"last_error\":" + std::string(200000, '[') + std::string(200000, ']') + "}";
    // The brackets are balanced, so only the depth is at fault. An array in last_error would
    // otherwise just give a null sub-record; the null here shows that the whole text is refused.
    EXPECT_EQ(nullptr, Converter.TNfseResponseFromJson(deep));
    EXPECT_EQ(nullptr, Converter.TNfseEventoFromJson(std::string(100000, '{')));

    // Wrong types read as the readers' defaults, with the flags set.
    const auto response = Converter.TNfseResponseFromJson(
        R"({"tp_amb":"2","status":5,"created_at":null,"v_liq":"9","last_error":"oops","c_stat":1.0,"id":{}})");
    ASSERT_TRUE(response);
    // The text "2" is not turned into a number. The value is 0 while the flag says that something
    // arrived, so a set flag does not prove that the value was usable.
    EXPECT_EQ(0, response->TpAmb());
    EXPECT_TRUE(response->TpAmbHasValue());
    // Text members are more lenient: the number 5 is read as its text. An object, as sent for id,
    // has no such text and reads as "".
    EXPECT_EQ("5", response->Status());
    EXPECT_EQ(0.0, response->CreatedAt().Value());
    EXPECT_EQ(0.0, response->VLiq());
    // The input is 1.0, and an integer member does not take that form, so the result is 0 and not
    // 1.
    EXPECT_EQ(0, response->CStat());
    EXPECT_EQ("", response->Id());
    EXPECT_EQ(nullptr, response->LastError());

    // The scalar readers' own errors pass through, and the partly read record is freed.
    EXPECT_THROW(Converter.TNfseResponseFromJson(R"({"id":"x","tp_amb":1E5})"), EConvertError);
    // A try block instead of EXPECT_THROW, because the message matters too: it must quote the date
    // text that could not be read. FAIL ends the test if nothing is raised.
    try {
        Converter.TNfseEventoFromJson(R"({"dh_evento":"07/03/2025"})");
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("07/03/2025"));
    }

    // Text that is not UTF-8 never passes raw: written, it becomes U+FFFD; received, the content is decoded
    // before the converter reads it.
    TLastError error;
    error.SetMessage("falha \xFF");
    EXPECT_EQ("{\"message\":\"falha \xEF\xBF\xBD\"}", Converter.TLastErrorToJson(&error));
    const auto answer = std::make_shared<THttpRestResponse>(
        400, THttpRestResponse::THeaders{{"Content-Type", "application/json"}},
        "{\"status\":\"rejected\xE9\"}");
    // The body holds a single byte E9, which is not valid UTF-8. Given straight to the converter,
    // such a text would yield no record, as the FF case above shows; ContentAsString has already
    // replaced the byte, so the record can be read.
    const auto rejected = Converter.TNfseResponseFromJson(answer->ContentAsString());
    ASSERT_TRUE(rejected);
    EXPECT_EQ("rejected\xEF\xBF\xBD", rejected->Status());
}
