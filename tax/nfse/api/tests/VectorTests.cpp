// Records checked by hand against their tables, and the exact bytes of an invoice submission and of a
// cancellation event.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <string_view>
#include <vector>
#include "TestSupport.h"
#include "VantrelApiJson.h"
#include "Zuv.Nfse.Api.Exemplos.h"

using namespace Zuv::Nfse::Api;
using namespace Platform::Rtl;

namespace {

// Checks the JSON converter of the invoice API against fixed texts, in both directions. The first
// test reads records with their members set and writes them back, the second reads sparse texts
// and looks at single properties, and the last compares an invoice and its cancellation, built in
// code by PostRequest and CancellationRequest, with shared example texts. The three complement
// each other: a round trip proves names, order and types in the text, while only the getters prove
// which property a value landed in. The builders set dates as TDateTime values, which carry no
// zone of their own, so the tests run on a fixture base concerned with the local zone.
class NfseRecordVectors : public NfseApiTests::TLocalZoneMinus3 {
protected:
    // GoogleTest makes a new fixture object for each test, so no converter state passes from one
    // test to the next. The round trips take it by const reference and can't change it.
    TJsonConverter Converter;
};

using TRoundTrip = std::function<std::string(const TJsonConverter&, std::string_view)>;
// T is pasted into the method names, so TCertificate becomes c.TCertificateFromJson and
// c.TCertificateToJson; it must therefore be a plain, unqualified record name. The record belongs
// to r and dies with the lambda, which is fine because the text is returned as a string of its
// own. With no captures, the lambda fits TRoundTrip for records of different types.
#define ZUV_ROUND_TRIP(T)                                                                                    \
    [](const TJsonConverter& c, std::string_view s) {                                                        \
        auto r = c.T##FromJson(s);                                                                           \
        return c.T##ToJson(r.get());                                                                         \
    }

} // namespace

// Every member of the record, in the order and with the JSON types of its table, typed out from the tables:
// reading it and writing it back gives the same text only when the declaration names, orders and types every
// member as the table does.
TEST_F(NfseRecordVectors, RecordsWithEveryMemberSetMatchTheirTables) {
    // The json text is both the input and the expected output, so a case needs no second text that
    // could drift from the first.
    struct Case {
        const char* name;
        TRoundTrip trip;
        std::string json;
    };
    // Adjacent raw literals are joined with nothing between them, so each comma of the JSON must
    // sit inside one of the pieces and no blanks may slip in. Neighbouring members get different
    // values, such as 4, 5 and 6 in pTotTrib, so that a swap shows. Some members are left out on
    // purpose: e203206 has a cMotivo but no xMotivo, and the writer must not add it. A null
    // infDPS, on the other hand, has to come back as null.
    const std::vector<Case> cases{
        {"TInfoPrestador", ZUV_ROUND_TRIP(TInfoPrestador),
         R"({"CNPJ":"11222333000181","CPF":"12345678909","NIF":"NIF-1","cNaoNIF":2,"CAEPF":"CAEPF-1","IM":"123",)"
         R"("xNome":"Nome","end":{"endNac":{"cMun":"4106902","CEP":"80020310"},"endExt":{"cPais":"US",)"
         R"("cEndPost":"10001","xCidade":"New York","xEstProvReg":"NY"},"xLgr":"Rua","nro":"1","xCpl":"sala 2",)"
         R"("xBairro":"Centro"},"fone":"4133334444","email":"a@b.c","regTrib":{"opSimpNac":3,"regApTribSN":1,)"
         R"("regEspTrib":4}})"},
        {"TInfoValores", ZUV_ROUND_TRIP(TInfoValores),
         R"({"vServPrest":{"vReceb":900,"vServ":1000},"vDescCondIncond":{"vDescIncond":10,"vDescCond":5},)"
         R"("vDedRed":{"pDR":1.5,"vDR":15,"documentos":{"docDedRed":[{"chNFSe":"k1","chNFe":"k2",)"
         R"("NFSeMun":{"cMunNFSeMun":"4106902","nNFSeMun":"77","cVerifNFSeMun":"AB12"},)"
         R"("NFNFS":{"nNFS":12,"modNFS":"1","serieNFS":"A"},"nDocFisc":"d1","nDoc":"d2","tpDedRed":1,)"
         R"("xDescOutDed":"outra","dtEmiDoc":"2026-01-05","vDedutivelRedutivel":100,"vDeducaoReducao":50,)"
         R"("fornec":{"CNPJ":"11444777000161","CPF":"12345678909","NIF":"N","cNaoNIF":1,"CAEPF":"C","IM":"9",)"
         R"("xNome":"Fornecedor","end":{"xLgr":"Rua B"},"fone":"1","email":"f@x"}}]}},)"
         R"("trib":{"tribMun":{"tribISSQN":1,"cPaisResult":"BR","tpImunidade":3,"exigSusp":{"tpSusp":1,)"
         R"("nProcesso":"0001"},"BM":{"nBM":"B1","vRedBCBM":10,"pRedBCBM":2},"tpRetISSQN":2,"pAliq":5},)"
         R"("tribFed":{"piscofins":{"CST":"01","vBCPisCofins":1000,"pAliqPis":0.65,"pAliqCofins":3,"vPis":6.5,)"
         R"("vCofins":30,"tpRetPisCofins":1},"vRetCP":110,"vRetIRRF":15,"vRetCSLL":10},)"
         R"("totTrib":{"vTotTrib":{"vTotTribFed":1,"vTotTribEst":2,"vTotTribMun":3},)"
         R"("pTotTrib":{"pTotTribFed":4,"pTotTribEst":5,"pTotTribMun":6},"indTotTrib":0,"pTotTribSN":7.5}}})"},
        {"TInfNFSe", ZUV_ROUND_TRIP(TInfNFSe),
         R"({"xLocEmi":"Curitiba","xLocPrestacao":"Londrina","nNFSe":"15","cLocIncid":"4113700",)"
         R"("xLocIncid":"Londrina","xTribNac":"Obras","xTribMun":"Obras mun","xNBS":"NBS","verAplic":"v1",)"
         R"("ambGer":2,"tpEmis":1,"procEmi":1,"cStat":100,"dhProc":"2026-03-10T17:35:20.000Z","nDFSe":"9",)"
         R"("emit":{"CNPJ":"1","CPF":"2","IM":"3","xNome":"E","xFant":"F","enderNac":{"xLgr":"L","nro":"N",)"
         R"("xCpl":"C","xBairro":"B","cMun":"M","UF":"PR","CEP":"8"},"fone":"4","email":"e@x"},)"
         R"("valores":{"vCalcDR":1,"tpBM":2,"vCalcBM":3,"vBC":4,"pAliqAplic":5,"vISSQN":6,"vTotalRet":7,"vLiq":8,)"
         R"("xOutInf":"i"},"IBSCBS":{"cLocalidadeIncid":"4113700","xLocalidadeIncid":"Londrina","pRedutor":0.5,)"
         R"("valores":{"vBC":1000,"vCalcReeRepRes":1,"uf":{"pIBSUF":0.1,"pRedAliqUF":0.2,"pAliqEfetUF":0.3},)"
         R"("mun":{"pIBSMun":0.4,"pRedAliqMun":0.5,"pAliqEfetMun":0.6},"fed":{"pCBS":0.7,"pRedAliqCBS":0.8,)"
         R"("pAliqEfetCBS":0.9}},"totCIBS":{"vTotNF":1000,"gIBS":{"vIBSTot":1,"gIBSCredPres":{"pCredPresIBS":2,)"
         R"("vCredPresIBS":3},"gIBSUFTot":{"vDifUF":4,"vIBSUF":5},"gIBSMunTot":{"vDifMun":6,"vIBSMun":7}},)"
         R"("gCBS":{"gCBSCredPres":{"pCredPresCBS":8,"vCredPresCBS":9},"vDifCBS":10,"vCBS":11},)"
         R"("gTribRegular":{"pAliqEfeRegIBSUF":12,"vTribRegIBSUF":13,"pAliqEfeRegIBSMun":14,"vTribRegIBSMun":15,)"
         R"("pAliqEfeRegCBS":16,"vTribRegCBS":17},"gTribCompraGov":{"pIBSUF":18,"vIBSUF":19,"pIBSMun":20,)"
         R"("vIBSMun":21,"pCBS":22,"vCBS":23}}},"DPS":{"versao":"1.01","infDPS":null}})"},
        {"TNfseResponse", ZUV_ROUND_TRIP(TNfseResponse),
         R"({"id":"i","created_at":"2026-03-10T17:35:21.000Z","status":"issued","adn_status":"shared",)"
         R"("last_error":{"source":"adn","code":"E1262","message":"m","at":"2026-03-10T17:35:22.500Z"},)"
         R"("external_id":"x","chave_acesso":"k","tp_amb":2,"c_loc_emi":"4106902","x_loc_emi":"Curitiba",)"
         R"("c_loc_prestacao":"4113700","x_loc_prestacao":"Londrina","n_nfse":"15","c_loc_incid":"4113700",)"
         R"("x_loc_incid":"Londrina","amb_ger":2,"tp_emis":1,"proc_emi":1,"c_stat":100,)"
         R"("dh_proc":"2026-03-10T17:35:23.000Z","n_dfse":"9","tp_emit":1,"emit_cpf_cnpj":"11222333000181",)"
         R"("emit_x_nome":"E","v_liq":950,"id_dps":"DPS1","dh_emi":"2026-03-10T17:35:20.000Z","serie":"1",)"
         R"("n_dps":"7","prest_cpf_cnpj":"11222333000181","prest_x_nome":"P","toma_cpf_cnpj":"11444777000161",)"
         R"("toma_x_nome":"T","interm_cpf_cnpj":"12345678909","interm_x_nome":"I","c_trib_nac":"070201",)"
         R"("c_trib_mun":"001","c_nbs":"101","v_serv":1000})"},
        {"TInfPedReg", ZUV_ROUND_TRIP(TInfPedReg),
         R"({"tpAmb":2,"verAplic":"v","dhEvento":"2026-03-12T12:00:05.250Z","CNPJAutor":"1","CPFAutor":"2",)"
         R"("chNFSe":"k","nPedRegEvento":3,"e101101":{"xDesc":"a","cMotivo":1,"xMotivo":"m"},)"
         R"("e105102":{"xDesc":"a","cMotivo":"01","xMotivo":"m","chSubstituta":"s"},)"
         R"("e101103":{"xDesc":"a","cMotivo":2,"xMotivo":"m"},)"
         R"("e105104":{"xDesc":"a","CPFAgTrib":"c","nProcAdm":"p","cMotivo":3,"xMotivo":"m"},)"
         R"("e105105":{"xDesc":"a","CPFAgTrib":"c","nProcAdm":"p","cMotivo":4,"xMotivo":"m"},)"
         R"("e202201":{"xDesc":"a"},"e203202":{"xDesc":"b"},"e204203":{"xDesc":"c"},"e205204":{"xDesc":"d"},)"
         R"("e202205":{"xDesc":"a","infRej":{"cMotivo":1,"xMotivo":"r"}},"e203206":{"xDesc":"b","infRej":{"cMotivo":2}},)"
         R"("e204207":{"xDesc":"c","infRej":{"cMotivo":3,"xMotivo":"r"}},)"
         R"("e205208":{"xDesc":"d","infAnRej":{"CPFAgTrib":"c","idEvManifRej":"i","xMotivo":"m"}},)"
         R"("e305101":{"xDesc":"a","CPFAgTrib":"c","nProcAdm":"p","xProcAdm":"x"},)"
         R"("e305102":{"xDesc":"a","CPFAgTrib":"c","xMotivo":"m","codEvento":"101101"},)"
         R"("e305103":{"xDesc":"a","CPFAgTrib":"c","idBloqOfic":"b"}})"},
        {"TNfseEvento", ZUV_ROUND_TRIP(TNfseEvento),
         R"({"id":"e","created_at":"2026-03-12T12:00:06.000Z","status":"registered","adn_status":"shared",)"
         R"("last_error":{"code":"E0840"},"external_id":"x","tp_amb":2,"id_evento":"ID","amb_ger":1,"ch_nfse":"k",)"
         R"("tipo_evento":"101101","n_seq_evento":1,"dh_proc":"2026-03-12T12:00:07.000Z","n_dfse":"9",)"
         R"("dh_evento":"2026-03-12T12:00:05.250Z","autor_cpf_cnpj":"11222333000181"})"},
        {"THttpRequestLog", ZUV_ROUND_TRIP(THttpRequestLog),
         R"({"id":"l","method":"POST","uri":"https://adn/x","headers":"A: b","content_type":"application/json",)"
         R"("content_encoding":"gzip","content_length":4294967296,"content_base64":"e30=",)"
         R"("response_status_code":201,"response_status_reason":"Created","response_headers":"C: d",)"
         R"("response_content_type":"application/xml","response_content_encoding":"identity",)"
         R"("response_content_length":12,"response_content_base64":"PGEvPg==","response_time_ms":340,)"
         R"("occurred_at":"2026-03-10T17:35:21.000Z"})"},
        {"TCertificate", ZUV_ROUND_TRIP(TCertificate),
         R"({"id":"c","created_at":"2026-01-01T03:00:00.000Z","updated_at":"2026-01-02T03:00:00.000Z",)"
         R"("status":"active","serial_number":"01","thumbprint":"AB","issuer_name":"AC","subject_name":"MUN",)"
         R"("not_valid_before":"2026-01-01T03:00:00.000Z","not_valid_after":"2027-01-01T02:59:59.000Z",)"
         R"("purposes":["nfse"]})"},
    };
    // EXPECT lets the loop go on after a mismatch, so one run reports each record that fails, and
    // the streamed name tells which. The comparison is of plain text: a changed order, a blank or
    // 1000.0 in place of 1000 fails as well.
    for (const auto& c : cases)
        EXPECT_EQ(c.json, c.trip(Converter, c.json)) << c.name;
}

// Covers what a round trip can't: a member read into the wrong property and written from that same
// property would still give back the same text.
TEST_F(NfseRecordVectors, ReadMembersReachTheirOwnProperties) {
    // The events stand in another order than in the table, e105102 before e101101, so reading must
    // go by name and not by position.
    const auto pedido = Converter.TInfPedRegFromJson(
        R"({"tpAmb":2,"e105102":{"cMotivo":"01"},"e101101":{"cMotivo":1,"xMotivo":"m"},"e203206":{"infRej":{"cMotivo":2}}})");
    // ASSERT stops the test here, since the lines below dereference these records. The && chain
    // checks pedido itself before its members are asked for.
    ASSERT_TRUE(pedido && pedido->E105102() && pedido->E101101() && pedido->E203206());
    EXPECT_EQ(2, pedido->TpAmb());
    // The same member name has two types: cMotivo is text in e105102, where the leading zero of
    // "01" must survive, and an integer in e101101.
    EXPECT_EQ("01", pedido->E105102()->CMotivo());
    // A text member that was absent is told from one that is present by its HasValue flag, not by
    // comparing it with an empty string.
    EXPECT_FALSE(pedido->E105102()->XMotivoHasValue());
    EXPECT_EQ(1, pedido->E101101()->CMotivo());
    EXPECT_EQ("m", pedido->E101101()->XMotivo());
    ASSERT_TRUE(pedido->E203206()->InfRej());
    EXPECT_EQ(2, pedido->E203206()->InfRej()->CMotivo());
    // An event that the text doesn't name stays null, and that is how a caller finds out which
    // event a request carries.
    EXPECT_EQ(nullptr, pedido->E101103());

    // The text has no totTrib and no piece of tribFed, so it also shows what reading leaves behind
    // for absent members. 1000.25 has an exact binary form, so the amount check doesn't hang on
    // rounding.
    const auto valores = Converter.TInfoValoresFromJson(
        R"({"vServPrest":{"vServ":1000.25},"trib":{"tribMun":{"tribISSQN":1,"tpRetISSQN":2,"pAliq":5}}})");
    ASSERT_TRUE(valores && valores->Trib() && valores->Trib()->TribMun());
    EXPECT_DOUBLE_EQ(1000.25, valores->VServPrest()->VServ());
    EXPECT_EQ(2, valores->Trib()->TribMun()->TpRetISSQN());
    // The text holds a whole 5 without a decimal point; it must still be read into the
    // floating-point rate and mark it as present.
    EXPECT_TRUE(valores->Trib()->TribMun()->PAliqHasValue());
    EXPECT_DOUBLE_EQ(5, valores->Trib()->TribMun()->PAliq());
    ASSERT_TRUE(valores->Trib()->TotTrib()); // absent: the constructor's record stays
    // The record exists but its member is unset. Zero is a real value for indTotTrib, as the
    // invoice below uses it, so HasValue is the only way to tell the two apart.
    EXPECT_FALSE(valores->Trib()->TotTrib()->IndTotTribHasValue());

    // The list reader takes a bare JSON array as its top level, with no object around it.
    const auto log =
        Converter.THttpRequestLogListFromJson(R"([{"content_length":4294967296,"response_time_ms":340}])");
    ASSERT_TRUE(log && log->Count() == 1);
    // 4294967296 is 2 to the power of 32, one more than an unsigned 32-bit integer holds; cut down
    // to 32 bits it would read as 0.
    EXPECT_EQ(4294967296LL, (*log)[0]->ContentLength());
    EXPECT_EQ(340, (*log)[0]->ResponseTimeMs());
}

namespace {

// Goes into both bodies, at the invoice or event level and again in the DPS or request inside it,
// so changing it here means changing both example texts too.
const char* const Aplicativo = "ZUV12D (1.46.5)";
// The accented letters make the byte comparison cover non-ASCII text, so this source must keep the
// encoding that the example text uses.
const char* const DescricaoItem =
    "Execução, por administração, empreitada ou subempreitada, de obras de construção civil";

// An invoice of service item 07.02 for 1000 with ISS at 5 %, net receipt, by a provider of Curitiba for a
// taker of Londrina, issued on 10/03/2026 at 14:35:20, as the DPS mapping fills the records.
std::unique_ptr<TNfsePostRequest> PostRequest() {
    // One fixed instant serves both dhProc and dhEmi. The current time would make the bytes differ
    // on each run.
    const TDateTime agora = EncodeDateTime(2026, 3, 10, 14, 35, 20, 0);
    auto request = std::make_unique<TNfsePostRequest>();
    request->SetExternalId("0195a3c4e2b07d81b5f04c2a9e6d1f37");
    // NFSe() is dereferenced without a Set before it, so the request must come with that record
    // already made. The records below it are created explicitly.
    TNFSe& nfse = *request->NFSe();
    nfse.SetVersao("1.01");
    // The setter takes ownership of the new record, so the reference is fetched through the getter
    // afterwards. It stays good while the record isn't replaced, even when the request itself is
    // handed to the caller.
    nfse.SetInfNFSe(std::make_unique<TInfNFSe>());
    TInfNFSe& inf = *nfse.InfNFSe();
    inf.SetXTribNac(DescricaoItem);
    inf.SetVerAplic(Aplicativo);
    inf.SetAmbGer(1);
    inf.SetTpEmis(1);
    inf.SetCStat(100);
    inf.SetDhProc(agora);

    // The issuer repeats the CNPJ, IM and name given to the provider in the DPS further down; both
    // places describe one company and should change together.
    inf.SetEmit(std::make_unique<TEmitente>());
    TEmitente& emit = *inf.Emit();
    emit.SetCNPJ("11222333000181");
    emit.SetIM("123456");
    emit.SetXNome("Construtora Exemplo Ltda");
    emit.SetXFant("Exemplo Obras");
    emit.SetEnderNac(std::make_unique<TEnderecoEmitente>());
    emit.EnderNac()->SetXLgr("Rua XV de Novembro");
    emit.EnderNac()->SetNro("1000");
    emit.EnderNac()->SetXBairro("Centro");
    emit.EnderNac()->SetCMun("4106902");
    emit.EnderNac()->SetUF("PR");
    emit.EnderNac()->SetCEP("80020310");

    // The converter is given finished amounts, which must agree by hand: 1000 at 5 % is 50, all of
    // it withheld, and 1000 - 50 leaves 950 net.
    inf.SetValores(std::make_unique<TValoresNFSe>());
    inf.Valores()->SetVBC(1000);
    inf.Valores()->SetPAliqAplic(5);
    inf.Valores()->SetVISSQN(50);
    inf.Valores()->SetVTotalRet(50);
    inf.Valores()->SetVLiq(950);

    inf.SetDPS(std::make_unique<TDPS>());
    inf.DPS()->SetVersao("1.01");
    inf.DPS()->SetInfDPS(std::make_unique<TInfDPS>());
    TInfDPS& dps = *inf.DPS()->InfDPS();
    dps.SetTpAmb(2);
    dps.SetDhEmi(agora);
    dps.SetVerAplic(Aplicativo);
    dps.SetSerie("1");
    // Built with EncodeDate, so it has no time of day, unlike dhEmi, which is the full instant on
    // the same day.
    dps.SetDCompet(EncodeDate(2026, 3, 10));
    dps.SetTpEmit(1);
    dps.SetCLocEmi("4106902");

    dps.SetPrest(std::make_unique<TInfoPrestador>());
    dps.Prest()->SetCNPJ("11222333000181");
    dps.Prest()->SetIM("123456");
    dps.Prest()->SetXNome("Construtora Exemplo Ltda");
    dps.Prest()->SetRegTrib(std::make_unique<TRegTrib>());
    dps.Prest()->RegTrib()->SetOpSimpNac(1);
    dps.Prest()->RegTrib()->SetRegEspTrib(0);

    // Only the national branch of the address is filled; endExt is left unset. The taker's
    // municipality 4113700 differs from the issuer's 4106902.
    dps.SetToma(std::make_unique<TInfoTomador>());
    TInfoTomador& toma = *dps.Toma();
    toma.SetCNPJ("11444777000161");
    toma.SetXNome("Comércio de Materiais Tomador S.A.");
    toma.SetEnd(std::make_unique<TEndereco>());
    toma.End()->SetEndNac(std::make_unique<TEnderNac>());
    toma.End()->EndNac()->SetCMun("4113700");
    toma.End()->EndNac()->SetCEP("86010000");
    toma.End()->SetXLgr("Avenida Higienópolis");
    toma.End()->SetNro("500");
    toma.End()->SetXBairro("Centro");

    dps.SetServ(std::make_unique<TServ>());
    dps.Serv()->SetLocPrest(std::make_unique<TLocPrest>());
    // The service is provided in the taker's city and not where the invoice is issued, so a mix-up
    // of the two places would show in the text.
    dps.Serv()->LocPrest()->SetCLocPrestacao("4113700");
    dps.Serv()->SetCServ(std::make_unique<TCServ>());
    dps.Serv()->CServ()->SetCTribNac("070201");
    dps.Serv()->CServ()->SetXDescServ("Construção de galpão industrial conforme contrato 12/2026");

    // Set after the whole DPS although these members precede it in the table of TInfNFSe. The
    // order of the setter calls doesn't decide the order in the JSON.
    inf.SetCLocIncid("4113700");
    inf.SetXLocEmi("Curitiba");
    inf.SetXLocPrestacao("Londrina");

    dps.SetValores(std::make_unique<TInfoValores>());
    dps.Valores()->SetVServPrest(std::make_unique<TVServPrest>());
    dps.Valores()->VServPrest()->SetVServ(1000);
    dps.Valores()->SetTrib(std::make_unique<TInfoTributacao>());
    dps.Valores()->Trib()->SetTribMun(std::make_unique<TTribMunicipal>());
    dps.Valores()->Trib()->TribMun()->SetTribISSQN(1);
    dps.Valores()->Trib()->TribMun()->SetTpRetISSQN(2);
    // TInfoTributacao already makes a record of its own here, as the check on absent members above
    // shows. This call replaces it, so a pointer fetched earlier would no longer be valid.
    dps.Valores()->Trib()->SetTotTrib(std::make_unique<TTribTotal>());
    // An explicit zero is a present value, not a missing one.
    dps.Valores()->Trib()->TotTrib()->SetIndTotTrib(0);
    return request;
}

// The expected bytes live with the shared examples, so the builder above has to follow them value
// by value: changing one side alone fails the test.
const std::string& PostRequestJson = Zuv::Nfse::Api::Testing::Exemplo::SubmissaoJson;

// The cancellation of that invoice on 12/03/2026 at 09:00:05.250, as the facade fills the event.
std::unique_ptr<TNfseEventoPostRequest> CancellationRequest() {
    // The 250 milliseconds are there so that a writer that drops or rounds the fraction is caught.
    // Three hours behind UTC, 09:00:05.250 is the 12:00:05.250Z that the TInfPedReg case above
    // uses.
    const TDateTime agora = EncodeDateTime(2026, 3, 12, 9, 0, 5, 250);
    auto request = std::make_unique<TNfseEventoPostRequest>();
    request->SetEvento(std::make_unique<TEvento>());
    TEvento& evento = *request->Evento();
    evento.SetVersao("1.01");
    evento.SetInfEvento(std::make_unique<TInfEvento>());
    evento.InfEvento()->SetVerAplic(Aplicativo);
    evento.InfEvento()->SetAmbGer(1);
    evento.InfEvento()->SetNSeqEvento(1);
    evento.InfEvento()->SetDhProc(agora);
    // The event wraps the request that caused it, and each of the two levels carries its own
    // versao, verAplic and instant.
    evento.InfEvento()->SetPedRegEvento(std::make_unique<TPedRegEvt>());
    TPedRegEvt& pedido = *evento.InfEvento()->PedRegEvento();
    pedido.SetVersao("1.01");
    pedido.SetInfPedReg(std::make_unique<TInfPedReg>());
    TInfPedReg& inf = *pedido.InfPedReg();
    inf.SetTpAmb(2);
    inf.SetVerAplic(Aplicativo);
    inf.SetDhEvento(agora);
    inf.SetCNPJAutor("11222333000181");
    // The key contains the municipality 4106902 and the CNPJ 11222333000181 of the invoice above;
    // keep them in step if the example's provider changes.
    inf.SetChNFSe("41069022211222333000181000000000001526030123456789");
    // A request names its event by the one member that is set; the other event members stay null.
    inf.SetE101101(std::make_unique<TE101101>());
    inf.E101101()->SetXDesc("Cancelamento de NFS-e");
    inf.E101101()->SetCMotivo(1);
    inf.E101101()->SetXMotivo("Serviço não prestado: contrato rescindido pelo tomador");
    return request;
}

// As with the submission, the text is the reference and CancellationRequest has to reproduce it.
const std::string& CancellationJson = Zuv::Nfse::Api::Testing::Exemplo::CancelamentoJson;

} // namespace

// Writing starts from records built in code and reading starts from the text, so an error that
// both directions share can't hide behind a clean round trip.
TEST_F(NfseRecordVectors, SubmissionAndCancellationBodiesAreWrittenByteForByteAndReadBackToTheSameBytes) {
    struct Case {
        const char* name;
        std::function<std::string(const TJsonConverter&)> write;
        TRoundTrip trip;
        std::string json;
    };
    // Each write lambda builds its request afresh. The temporary owner lives until the end of the
    // full expression, so the pointer from get() is valid for the whole ToJson call.
    const std::vector<Case> cases{
        {"invoice submission",
         [](const TJsonConverter& c) { return c.TNfsePostRequestToJson(PostRequest().get()); },
         ZUV_ROUND_TRIP(TNfsePostRequest), PostRequestJson},
        {"cancellation event",
         [](const TJsonConverter& c) { return c.TNfseEventoPostRequestToJson(CancellationRequest().get()); },
         ZUV_ROUND_TRIP(TNfseEventoPostRequest), CancellationJson},
    };
    for (const auto& c : cases) {
        // The first check covers the builder and the writer, the second the reader as well. If
        // only the second fails, reading has lost or changed something.
        EXPECT_EQ(c.json, c.write(Converter)) << c.name;
        EXPECT_EQ(c.json, c.trip(Converter, c.json)) << c.name;
    }

    const auto submission = Converter.TNfsePostRequestFromJson(PostRequestJson);
    ASSERT_TRUE(submission);
    // A value decoded wrongly and encoded back with the same mistake would pass the loop, so one
    // accented text is compared in its decoded form.
    EXPECT_EQ("Avenida Higienópolis", submission->NFSe()->InfNFSe()->DPS()->InfDPS()->Toma()->End()->XLgr());
    const auto cancellation = Converter.TNfseEventoPostRequestFromJson(CancellationJson);
    ASSERT_TRUE(cancellation);
    const TDateTime dhEvento = cancellation->Evento()->InfEvento()->PedRegEvento()->InfPedReg()->DhEvento();
    // In the format nn stands for minutes, because mm is the month. The expected text proves that
    // the instant comes back as local time with its milliseconds.
    EXPECT_EQ("2026-03-12 09:00:05.250", FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", dhEvento));
}
