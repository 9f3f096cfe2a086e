// The Pix client: its records and JSON, the payload check, the HTTP client against the local double of the
// service, and the five Pix operations of the DAM data service.
#include <gtest/gtest.h>
#include "Zuv.Dam.Testing.h"
#include "Pix.DTO.h"
#include "Pix.Service.h"
#include "Zuv.Dam.Pix.Testing.h"
#include "tax/dam/UFuncoes.h"

using namespace Zuv::Dam;
using namespace Zuv::Dam::Testing;
using namespace Zuv::Model;
using Platform::Rtl::TValue;
using Zuv::Migrations::Testing::Scalar;

namespace {

// The table pins where an underscore goes: before a capital that follows a small letter, so QrCode
// gives qr_code, while a run of capitals is only lowered and CPFPagador gives cpfpagador. A
// leading F is dropped when a capital follows it, as in FCodigoGuiaRecebimento, and kept in Fim.
TEST(PixRecords, SnakeCaseOfTheMemberNames) {
    struct Case {
        const char* membro;
        const char* json;
    };
    for (const Case& c :
         std::vector<Case>{{"IndicadorCodigoBarras", "indicador_codigo_barras"},
                           {"FCodigoGuiaRecebimento", "codigo_guia_recebimento"},
                           {"CodigoSolicitacaoBancoCentralBrasil", "codigo_solicitacao_banco_central_brasil"},
                           {"DddTelefoneDevedor", "ddd_telefone_devedor"},
                           {"QrCode", "qr_code"},
                           {"CPFPagador", "cpfpagador"},
                           {"Fim", "fim"}})
        EXPECT_EQ(PixSnakeCase(c.membro), c.json) << c.membro;
}

// The request is compared as one whole string, so the order of the members counts as much as their
// values. Members never assigned here, such as email_devedor and ddd_telefone_devedor, still
// appear, as empty text or 0.
TEST(PixRecords, RequestJsonAndAnswerReading) {
    TEnvioGuiaArrecadacao guia;
    guia.IndicadorCodigoBarras = "S";
    guia.CodigoGuiaRecebimento = "81610000001";
    // The quotes must come out escaped in the JSON, while the accented letter passes through
    // unchanged.
    guia.DescricaoSolicitacaoPagamento = "ISS \"Serviços\"";
    // The amount is written as a bare JSON number that keeps its scale: 123.40 stays 123.40, not
    // 123.4.
    guia.ValorOriginalSolicitacao = TDecimal::Parse("123.40");
    guia.CpfCnpjDevedor = "11222333000181";
    guia.NomeDevedor = "EMPRESA";
    guia.QuantidadeSegundoExpiracao = 3600;
    guia.ListaInformacaoAdicional.emplace_back("11120200", "ISS");
    EXPECT_EQ(
        guia.ToJson(),
        "{\"indicador_codigo_barras\":\"S\",\"codigo_guia_recebimento\":\"81610000001\",\"email_devedor\":"
        "\"\","
        "\"codigo_pais_telefone_devedor\":0,\"ddd_telefone_devedor\":0,\"numero_telefone_devedor\":\"\","
        "\"codigo_solicitacao_banco_central_brasil\":\"\",\"descricao_solicitacao_pagamento\":"
        "\"ISS \\\"Serviços\\\"\",\"valor_original_solicitacao\":123.40,\"cpf_cnpj_devedor\":"
        "\"11222333000181\",\"nome_devedor\":\"EMPRESA\",\"quantidade_segundo_expiracao\":3600,"
        "\"lista_informacao_adicional\":[{\"codigo_informacao_adicional\":\"11120200\","
        "\"texto_informacao_adicional\":\"ISS\"}],\"json_info_adicional\":\"\"}");

    // The answer carries a member the record does not know, extra, which must be ignored, and
    // lacks cnpj_pagador, which must read as 0. The CPF 12345678909 is larger than 32 bits can
    // hold, so the field needs a wider integer.
    const TQRCode qr =
        TQRCode::FromJson("{\"estado_solicitacao\":\"CONCLUIDA\",\"codigo_conciliacao_solicitante\":\"C1\","
                          "\"qr_code\":\"000201\","
                          "\"valor_pagamento\":99.9,\"cpf_pagador\":12345678909,\"extra\":[1]}");
    EXPECT_EQ(qr.EstadoSolicitacao, "CONCLUIDA");
    EXPECT_EQ(qr.CodigoConciliacaoSolicitante, "C1");
    EXPECT_EQ(qr.ValorPagamento, TDecimal::Parse("99.9"));
    EXPECT_EQ(qr.CpfPagador, 12345678909);
    EXPECT_EQ(qr.CnpjPagador, 0);

    // The payment time is kept as the service writes it; absent, null or of another kind it stays empty.
    struct Case {
        const char* json;
        const char* timestamp;
    };
    for (const Case& c :
         std::vector<Case>{{"{\"estado_solicitacao\":\"CONCLUIDA\",\"timestamp_pagamento\":\"2026-12-19T14:"
                            "03:27.512-03:00\"}",
                            "2026-12-19T14:03:27.512-03:00"},
                           {"{\"estado_solicitacao\":\"ATIVA\"}", ""},
                           {"{\"estado_solicitacao\":\"ATIVA\",\"timestamp_pagamento\":null}", ""},
                           {"{\"timestamp_pagamento\":20261219}", ""}})
        EXPECT_EQ(TQRCode::FromJson(c.json).TimestampPagamento, c.timestamp) << c.json;
    // The root must be a complete JSON object. Empty text, plain words, an array, a lone string
    // and an object cut off after its first name all raise the same exception type, so a caller
    // has one kind to catch.
    for (const char* ruim : {"", "nada", "[1,2]", "\"texto\"", "{\"qr_code\":"})
        EXPECT_THROW(TQRCode::FromJson(ruim), EPixPayloadInvalido) << ruim;
}

// PixPayloadErro answers with an empty string for an acceptable payload and with a message
// otherwise, so the good cases compare with "" and the bad ones look for a fragment of the
// message.
TEST(PixPayload, StructureFirstFieldAndCrc) {
    const std::string bom = TPixServiceDouble::Payload("10.00", "TX1");
    EXPECT_EQ(PixPayloadErro(bom), "");
    // The published example of the central bank's manual.
    EXPECT_EQ(PixPayloadErro(
                  "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR"
                  "5913Fulano de Tal6008BRASILIA62070503***63041D3D"),
              "");
    // The last four characters are the hexadecimal CRC. Lowering only those must not change the
    // verdict, because the comparison of the digits ignores case.
    std::string crcMinusculo = bom;
    for (std::size_t i = crcMinusculo.size() - 4; i < crcMinusculo.size(); ++i)
        crcMinusculo[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(crcMinusculo[i])));
    EXPECT_EQ(PixPayloadErro(crcMinusculo), "");

    std::string crcErrado = bom;
    // The replacement always differs from the old digit: 0 becomes 1, and anything else becomes 0.
    crcErrado.back() = crcErrado.back() == '0' ? '1' : '0';
    std::string valorAlterado = bom;
    // 5405 is field 54 with a length of 05, so its value starts four characters on. The new amount
    // also has five characters; the structure therefore stays valid and only the CRC stops
    // matching.
    valorAlterado.replace(valorAlterado.find("5405") + 4, 5, "99.00");
    struct Case {
        std::string payload;
        const char* erro;
    };
    // Each field is two digits of identifier, two of length, then the value. In 0002015499 field
    // 54 announces 99 characters and none follow; in 00020163041D3 field 63 announces 4 and only 3
    // follow. 000201x leaves too little for a field header, and 0G is not a length. 0002015303986
    // is well formed but does not end in field 63. In the two ComCrc rows field 00 holds 02
    // instead of 01, or comes second.
    for (const Case& c : std::vector<Case>{{crcErrado, "não confere"},
                                           {valorAlterado, "não confere"},
                                           {TPixServiceDouble::ComCrc("000202010212"), "primeiro campo"},
                                           {TPixServiceDouble::ComCrc("010212000201"), "primeiro campo"},
                                           {"000201" + std::string("5303986"), "último campo"},
                                           {"0002015499", "ultrapassa"},
                                           {"00020163041D3", "ultrapassa"},
                                           {"000201x", "estrutura"},
                                           {"000201630G1D3D", "estrutura"},
                                           {"00020163041G3D", "hexadecimais"},
                                           {"", "vazio"}})
        EXPECT_NE(PixPayloadErro(c.payload).find(c.erro), std::string::npos)
            << c.payload << ": " << PixPayloadErro(c.payload);
}

TEST(PixClient, PathsTokenAndStatusesAgainstTheDouble) {
    // Declared before the client, so it is destroyed after it and outlives every call.
    TPixServiceDouble dupla;
    TPixServiceClient cliente(dupla.Configuracao());
    TEnvioGuiaArrecadacao guia;
    guia.ValorOriginalSolicitacao = TDecimal::Parse("10.00");
    // The space and the slash in the second argument show the escaping of path segments: 12 34/5
    // must travel as 12%2034%2F5. An unescaped slash would split it into two segments and address
    // another resource.
    const TQRCode criado = cliente.CreateQRCode("12345678000199", "12 34/5", guia);
    EXPECT_EQ(criado.EstadoSolicitacao, "ATIVA");
    EXPECT_EQ(PixPayloadErro(criado.QrCode), "");
    // This is a copy of the requests recorded so far. It does not grow with later calls, so it is
    // read again before the write-off request is checked.
    auto requisicoes = dupla.Requisicoes();
    ASSERT_EQ(requisicoes.size(), 1u);
    EXPECT_EQ(requisicoes[0].Metodo, "POST");
    EXPECT_EQ(requisicoes[0].Caminho, "/pix/qrcode/12345678000199/12%2034%2F5");
    EXPECT_EQ(requisicoes[0].Autorizacao, "Bearer " + dupla.Token());
    EXPECT_EQ(requisicoes[0].ContentType, "application/json");
    EXPECT_EQ(requisicoes[0].Corpo, guia.ToJson());

    EXPECT_EQ(cliente.GetQRCode("12345678000199", "123456", criado.CodigoConciliacaoSolicitante).QrCode,
              criado.QrCode);
    // An open code has no payment time; a paid one answers it with the paid value.
    EXPECT_EQ(criado.TimestampPagamento, "");
    // A second code is created for the payment, so the first one stays open and can still be
    // written off below.
    const TQRCode pago = cliente.CreateQRCode("12345678000199", "123456", guia);
    dupla.SetEstado(pago.CodigoConciliacaoSolicitante, PixEstadoConcluida, TDecimal::Parse("10.00"));
    const TQRCode lido = cliente.GetQRCode("12345678000199", "123456", pago.CodigoConciliacaoSolicitante);
    EXPECT_EQ(lido.ValorPagamento, TDecimal::Parse("10.00"));
    EXPECT_EQ(lido.TimestampPagamento, "2025-03-07T13:05:09.042Z");
    cliente.BaixarQRCode("12345678000199", "123456", criado.CodigoConciliacaoSolicitante, "11222333000181");
    EXPECT_EQ(dupla.Estado(criado.CodigoConciliacaoSolicitante), PixEstadoRemovida);
    requisicoes = dupla.Requisicoes();
    EXPECT_EQ(requisicoes.back().Caminho,
              "/pix/qrcode/12345678000199/123456/" + criado.CodigoConciliacaoSolicitante + "/baixar");
    // The write-off body spells its member CpfCnpjDevedor, not in the snake case of the creation
    // request.
    EXPECT_EQ(requisicoes.back().Corpo, "{\"CpfCnpjDevedor\":\"11222333000181\"}");

    // Answers outside the contract raise with their status; a write-off takes 200, 201 and 204.
    struct Case {
        int status;
        const char* corpo;
        int esperado; // -1: the call succeeds
    };
    // Success needs both an accepted status and a body that reads as an object: 200 with an empty
    // object passes. 204 has no body to read and raises with 204, and 200 with HTML raises with
    // 200, so a status in the exception does not by itself mean an HTTP error.
    for (const Case& c : std::vector<Case>{{201, "{\"qr_code\":\"x\"}", -1},
                                           {200, "{}", -1},
                                           {204, "", 204},
                                           {404, "{\"error\":\"x\"}", 404},
                                           {500, "falha", 500},
                                           {200, "<html>", 200}}) {
        // The queued answer replaces the double's own for the next request, so the identifiers 1,
        // 2 and 3 need not exist there.
        dupla.Enfileirar({c.status, c.corpo});
        try {
            cliente.GetQRCode("1", "2", "3");
            // Reached only when the call did not raise, so a case that expects an exception fails
            // here instead of passing silently.
            EXPECT_EQ(c.esperado, -1) << c.status;
        } catch (const EPixServiceException& e) {
            EXPECT_EQ(e.Status(), c.esperado) << c.status;
            // The message may end up in logs or on a screen, so it must not contain the token.
            EXPECT_EQ(std::string(e.what()).find(dupla.Token()), std::string::npos);
        }
    }
    // The body is empty in all three cases: unlike a read, a write-off judges the status alone.
    for (int status : {200, 201, 204}) {
        dupla.Enfileirar({status, ""});
        EXPECT_NO_THROW(cliente.BaixarQRCode("1", "2", "3", "4")) << status;
    }
    dupla.Enfileirar({404, ""});
    EXPECT_THROW(cliente.BaixarQRCode("1", "2", "3", "4"), EPixServiceException);

    // A wrong token is refused by the service.
    auto configuracao = dupla.Configuracao();
    configuracao.Token = "outro";
    try {
        TPixServiceClient(configuracao).GetQRCode("1", "2", "3");
        FAIL();
    } catch (const EPixServiceException& e) {
        EXPECT_EQ(e.Status(), 401);
    }
}

TEST(PixClient, TimeOutsAndAddressesThatWouldExposeTheToken) {
    TPixServiceDouble dupla;
    dupla.Enfileirar({200, "{}", "application/json", true});
    TPixServiceClient lento(dupla.Configuracao(1));
    // No HTTP answer arrives within the client's wait, so the exception carries status 0, which no
    // real answer has. Callers can tell a timeout from a refusal by it.
    try {
        lento.GetQRCode("1", "2", "3");
        FAIL();
    } catch (const EPixServiceException& e) {
        EXPECT_EQ(e.Status(), 0);
    }
    // Comes after the client has given up; released earlier, the answer could arrive in time and
    // there would be no timeout to see.
    dupla.LiberarRespostas();
    RPixConfiguracao aberta;
    aberta.Token = "t";
    for (const char* url : {"http://pix.example.com/pix/", "ftp://127.0.0.1/pix/", "pix.example.com/pix/",
                            "http://127.0.0.1.example.com/pix/"}) {
        aberta.BaseUrl = url;
        EXPECT_THROW(TPixServiceClient{aberta}, Platform::Rtl::EArgumentException) << url;
    }
    for (const char* url :
         {"https://pix.example.com/pix/", "http://localhost:1/pix/", "http://[::1]:1/pix/"}) {
        aberta.BaseUrl = url;
        EXPECT_NO_THROW(TPixServiceClient{aberta}) << url;
    }
    // A line break inside the token would end the Authorization header and start a second one.
    // BaseUrl still holds the last address accepted above, so the exception can only come from the
    // token.
    aberta.Token = "a\r\nX-Injetado: 1";
    EXPECT_THROW(TPixServiceClient{aberta}, Platform::Rtl::EArgumentException);
}

// Each test gets its own fixture object and with it a fresh double, so request counts start at
// zero. SetUp gives the host the double's configuration, which is how the data service comes to
// call the double.
class TPixServico : public TDamDatabase {
protected:
    TPixServiceDouble Dupla;
    void SetUp() override { InstalarHost({"LAN_DAM_EMI"}, Dupla.Configuracao(5)); }
};

TEST_F(TPixServico, RequestOfASlip) {
    auto servico = Servico();
    auto dam = NovoDam({.Valor = D("150.75"), .Vencimento = EncodeDate(2020, 1, 10)});
    auto segunda = NovaReceita("11130500", "TAXA DE LICENÇA", ConvenioPix);
    auto quarta = NovaReceita(std::string(), "TAXA SEM CÓDIGO", nullptr);
    auto lido = servico->Find(TValue(dam->IdDam()));
    // Slots 2 and 4 are filled and slot 1 is empty. The list must skip empty slots and keep their
    // order, which makes item 1 the revenue of slot 4, and the description must come from the
    // first filled slot, here slot 2.
    lido->SetRec1Id(nullptr);
    lido->SetRec2Id(segunda->IdReceita());
    lido->SetRec4Id(quarta->IdReceita());

    // The reference moment is read from the database just before the request is built; the time
    // that passes between the two readings is covered by the tolerance of 120 seconds below.
    const TDateTime agora =
        Scalar(*Db.Connection(), "SELECT CURRENT_TIMESTAMP FROM RDB$DATABASE").AsDateTime();
    TEnvioGuiaArrecadacao guia = servico->MontarEnvioGuia(*lido);
    EXPECT_EQ(guia.IndicadorCodigoBarras, "S");
    EXPECT_EQ(guia.CodigoGuiaRecebimento, lido->CodigoBarras().Value());
    EXPECT_EQ(guia.ValorOriginalSolicitacao, D("150.75"));
    EXPECT_EQ(guia.CpfCnpjDevedor, "11222333000181");
    EXPECT_EQ(guia.DescricaoSolicitacaoPagamento, "TAXA DE LICENÇA");
    ASSERT_EQ(guia.ListaInformacaoAdicional.size(), 2u);
    EXPECT_EQ(guia.ListaInformacaoAdicional[1].CodigoInformacaoAdicional, "");
    // A past due date still gives the distance to 22:00 of that day.
    const double segundos = (agora.Value() - (EncodeDate(2020, 1, 10).Value() + 22.0 / 24.0)) * 86400.0;
    EXPECT_NEAR(guia.QuantidadeSegundoExpiracao, segundos, 120.0);

    // With no barcode the indicator turns to N and the slip's own id takes the place of the code.
    // With no revenue left, the description falls back to a fixed text and the list is empty.
    lido->SetCodigoBarras(nullptr);
    lido->SetRec2Id(nullptr);
    lido->SetRec4Id(nullptr);
    guia = servico->MontarEnvioGuia(*lido);
    EXPECT_EQ(guia.IndicadorCodigoBarras, "N");
    EXPECT_EQ(guia.CodigoGuiaRecebimento, std::to_string(dam->IdDam()));
    EXPECT_EQ(guia.DescricaoSolicitacaoPagamento, "Arrecadação Pix");
    EXPECT_TRUE(guia.ListaInformacaoAdicional.empty());

    // Without a due date there is no moment to expire at: the null-conversion error, not the distance to
    // the calendar's day zero.
    lido->SetDataVencimento(nullptr);
    EXPECT_THROW(servico->MontarEnvioGuia(*lido), ENullConvertException);
}

TEST_F(TPixServico, GeneratingAndSettlingWriteTheSlipAlone) {
    auto dam = NovoDam({});
    auto outro = NovoDam({});
    // The same service object is used for the whole test on purpose: the unwritten change lives in
    // its object manager, and another service would not hold it.
    auto servico = Servico();
    // A change the service's object manager holds unwritten (as a failed operation leaves it) stays
    // unwritten: the Pix answer writes its own slip and nothing else.
    servico->Find(TValue(outro->IdDam()))->SetObservacao(std::string("NÃO GRAVAR"));

    servico->PixGerarQRCode(dam->IdDam());
    EXPECT_TRUE(Ler(dam->IdDam())->PixReferencia().HasValue());
    EXPECT_TRUE(Ler(outro->IdDam())->Observacao().IsNull());

    // The reference stored by the generation is the key under which the double knows the code, so
    // the slip is read back to find it.
    Dupla.SetEstado(Ler(dam->IdDam())->PixReferencia().Value(), PixEstadoConcluida, D("100.00"));
    EXPECT_TRUE(servico->PixDarBaixaQRCode(dam->IdDam()));
    EXPECT_EQ(Ler(dam->IdDam())->Status().Value(), "P");
    EXPECT_TRUE(Ler(outro->IdDam())->Observacao().IsNull());
}

TEST_F(TPixServico, GeneratingStoresACheckedCodeOnce) {
    auto semPix = NovoDam({.Pix = "N"});
    // A slip not marked for Pix is passed over without an error and without a request.
    Servico()->PixGerarQRCode(semPix->IdDam());
    EXPECT_EQ(Dupla.Requisicoes().size(), 0u);

    auto dam = NovoDam({});
    Servico()->PixGerarQRCode(dam->IdDam());
    auto lido = Ler(dam->IdDam());
    ASSERT_TRUE(lido->PixReferencia().HasValue());
    EXPECT_EQ(PixPayloadErro(lido->PixQrCode().Value()), "");
    EXPECT_EQ(Dupla.Estado(lido->PixReferencia().Value()), PixEstadoAtiva);
    const auto requisicao = Dupla.Requisicoes().front();
    EXPECT_EQ(requisicao.Caminho, "/pix/qrcode/12345678000199/123456");
    EXPECT_NE(requisicao.Corpo.find("\"codigo_guia_recebimento\":\"" + lido->CodigoBarras().Value() + "\""),
              std::string::npos);

    // A slip that has its code asks nothing again, printed or not.
    Servico()->PixGerarQRCode(dam->IdDam());
    EXPECT_EQ(Dupla.Contar("POST"), 1);

    // The document form: every slip of the document.
    NovoDam({.Tipo = 1, .Documento = 70});
    NovoDam({.Tipo = 1, .Documento = 70});
    Servico()->PixGerarQRCode(70, 1);
    EXPECT_EQ(Dupla.Contar("POST"), 3);
}

// The first print creates the missing code and the second finds it stored, so there is one
// creation request while the print counter still reaches 2.
TEST_F(TPixServico, PrintingTwiceAsksOnce) {
    auto dam = NovoDam({});
    Servico()->ImprimirDAM(dam->IdDam(), false);
    Servico()->ImprimirDAM(dam->IdDam(), false);
    EXPECT_EQ(Dupla.Contar("POST"), 1);
    EXPECT_EQ(Ler(dam->IdDam())->QtdImpressao().Value(), 2);
}

TEST_F(TPixServico, AnswersThatAreNoCodeStoreNothing) {
    struct Case {
        RPixRespostaPreparada resposta;
        const char* nome;
    };
    const std::string crcErrado = [] {
        std::string p = TPixServiceDouble::Payload("100.00", "X");
        // Any last digit other than A becomes A, and A becomes B, so the CRC is wrong whatever it
        // was.
        p.back() = p.back() == 'A' ? 'B' : 'A';
        return p;
    }();
    // In the row without a reference the payload itself is valid, so the refusal comes from the
    // missing codigo_conciliacao_solicitante: a code that could not be looked up later must not be
    // stored.
    for (const Case& c : std::vector<Case>{
             {{201, "{\"codigo_conciliacao_solicitante\":\"R1\",\"qr_code\":\"" + crcErrado + "\"}"},
              "bad CRC"},
             {{201, "{\"codigo_conciliacao_solicitante\":\"R1\"}"}, "no qr_code"},
             {{201, "{\"qr_code\":\"" + TPixServiceDouble::Payload("1.00", "Y") + "\"}"}, "no reference"},
             {{201, "não é JSON"}, "not JSON"},
             {{204, ""}, "204"},
             {{404, "{}"}, "404"},
             {{500, "erro interno"}, "500"}}) {
        // Every case starts from a new slip. The answer is queued twice because generating and
        // printing each send a request of their own: the failed generation stored nothing, so the
        // print tries again.
        auto dam = NovoDam({});
        Dupla.Enfileirar(c.resposta);
        // The base exception type is expected because the causes differ: some answers fail on
        // their status, others on their content.
        EXPECT_THROW(Servico()->PixGerarQRCode(dam->IdDam()), Platform::Rtl::Exception) << c.nome;
        auto lido = Ler(dam->IdDam());
        EXPECT_TRUE(lido->PixReferencia().IsNull()) << c.nome;
        EXPECT_TRUE(lido->PixQrCode().IsNull()) << c.nome;
        // Printing stops before anything is counted.
        Dupla.Enfileirar(c.resposta);
        EXPECT_THROW(Servico()->ImprimirDAM(dam->IdDam(), false), Platform::Rtl::Exception) << c.nome;
        EXPECT_EQ(Ler(dam->IdDam())->QtdImpressao().Value(), 0) << c.nome;
    }
}

TEST_F(TPixServico, StatusAndWriteOff) {
    auto dam = NovoDam({});
    auto servico = Servico();
    servico->PixGerarQRCode(dam->IdDam());
    const std::string referencia = Ler(dam->IdDam())->PixReferencia().Value();
    EXPECT_EQ(servico->PixQRCodeStatus(dam->IdDam()), "ATIVA");

    // Already written off by the receiver: no error and no write-off call.
    Dupla.SetEstado(referencia, PixEstadoRemovida);
    // Cleared so that the counts below cover the cancellation alone: one GET that reads the state,
    // and no POST because nothing is left to write off.
    Dupla.LimparRequisicoes();
    servico->PixCancelarQRCode(dam->IdDam());
    EXPECT_EQ(Dupla.Contar("POST"), 0);
    EXPECT_EQ(Dupla.Contar("GET"), 1);

    // A paid code cannot be withdrawn. The message ends with the state the service gave, so the
    // user sees why.
    Dupla.SetEstado(referencia, PixEstadoConcluida, D("100.00"));
    try {
        servico->PixCancelarQRCode(dam->IdDam());
        FAIL();
    } catch (const Platform::Rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "Situação atual do QR Code Pix não permite cancelamento: CONCLUIDA");
    }

    // Cancelling the slip writes its open code off first; a failure there keeps the slip as it was.
    Dupla.SetEstado(referencia, PixEstadoAtiva);
    // The queued failure meets the cancellation's request to the service. The slip must still be L
    // afterwards, so the same cancellation can be repeated, as the next call does with the double
    // answering normally.
    Dupla.Enfileirar({500, "indisponível"});
    EXPECT_THROW(servico->CancelarDAM(dam->IdDam(), "CANCELAR"), EPixServiceException);
    EXPECT_EQ(Ler(dam->IdDam())->Status().Value(), "L");
    Servico()->CancelarDAM(dam->IdDam(), "CANCELAR");
    EXPECT_EQ(Dupla.Estado(referencia), PixEstadoRemovida);
    auto cancelado = Ler(dam->IdDam());
    EXPECT_EQ(cancelado->Status().Value(), "C");
    EXPECT_EQ(cancelado->PixReferencia().Value(), referencia); // the slip keeps its code

    // The checks of a slip without agreement or barcode.
    auto semCodigo = NovoDam({});
    auto lido = Servico()->Find(TValue(semCodigo->IdDam()));
    struct Case {
        bool convenio;
        const char* mensagem;
    };
    // In the first row both the agreement and the barcode are missing, and the message names the
    // agreement: that check comes first. Only with an agreement present does the barcode message
    // appear.
    for (const Case& c : std::vector<Case>{{false, "O DAM não possui convênio associado!"},
                                           {true, "O DAM não possui código de barra!"}}) {
        // The changes are not saved. They reach the operation because the same service finds the
        // already loaded slip by its id, so the lookup and the call must share s.
        auto s = Servico();
        auto d = s->Find(TValue(semCodigo->IdDam()));
        if (!c.convenio)
            d->SetConvenio(nullptr);
        d->SetCodigoBarras(nullptr);
        try {
            s->PixQRCodeStatus(semCodigo->IdDam());
            FAIL() << c.mensagem;
        } catch (const Platform::Rtl::Exception& e) {
            EXPECT_STREQ(e.what(), c.mensagem);
        }
        EXPECT_THROW(s->PixCancelarQRCode(semCodigo->IdDam()), Platform::Rtl::Exception);
    }
}

TEST_F(TPixServico, SettlingFromAConcludedPayment) {
    auto dam = NovoDam({});
    Servico()->PixGerarQRCode(dam->IdDam());
    const std::string referencia = Ler(dam->IdDam())->PixReferencia().Value();
    EXPECT_FALSE(Servico()->PixDarBaixaQRCode(dam->IdDam())); // still open
    EXPECT_EQ(Ler(dam->IdDam())->Status().Value(), "L");

    // The paid value is taken from the service's answer, so 99.90 is what the slip must show as
    // ValorPago.
    Dupla.SetEstado(referencia, PixEstadoConcluida, D("99.90"));
    EXPECT_TRUE(Servico()->PixDarBaixaQRCode(dam->IdDam()));
    auto pago = Ler(dam->IdDam());
    EXPECT_EQ(pago->Status().Value(), "P");
    EXPECT_EQ(pago->TipoBaixa().Value(), "P");
    EXPECT_EQ(pago->ValorPago().Value(), D("99.90"));
    // The payment date is the database's current day, not the payment time in the answer, which
    // the double gives as a fixed moment in 2025. DatePart drops the time of day before comparing.
    const TDateTime hoje = Scalar(*Db.Connection(), "SELECT CURRENT_DATE FROM RDB$DATABASE").AsDateTime();
    EXPECT_EQ(pago->DataPagamento().Value().DatePart(), hoje);
    EXPECT_TRUE(pago->RetornoId().IsNull());

    // A paid slip answers false without asking the service.
    Dupla.LimparRequisicoes();
    EXPECT_FALSE(Servico()->PixDarBaixaQRCode(dam->IdDam()));
    EXPECT_TRUE(Dupla.Requisicoes().empty());
    auto semPix = NovoDam({.Pix = "N"});
    EXPECT_FALSE(Servico()->PixDarBaixaQRCode(semPix->IdDam()));
    EXPECT_TRUE(Dupla.Requisicoes().empty());
}

TEST_F(TPixServico, DueDateChangeWritesTheOldCodeOffAndTheNewSlipStartsWithout) {
    auto dam = NovoDam({});
    Servico()->PixGerarQRCode(dam->IdDam());
    const std::string referencia = Ler(dam->IdDam())->PixReferencia().Value();
    // The id is passed by reference: after a successful call it holds the new slip's id. It needs
    // a variable of its own for that.
    int id = dam->IdDam();
    Servico()->AlterarVencimentoGerandoNovoDAM(id, EncodeDate(2024, 6, 28), D("1.00"), D("0"), D("0"), false);
    EXPECT_EQ(Dupla.Estado(referencia), PixEstadoRemovida);
    auto novo = Ler(id);
    EXPECT_TRUE(novo->PixReferencia().IsNull());
    EXPECT_TRUE(novo->PixQrCode().IsNull());
    EXPECT_EQ(novo->Pix(), "S");
    // Its own code comes at its first print.
    Servico()->PixGerarQRCode(id);
    EXPECT_NE(Ler(id)->PixReferencia().Value(), referencia);

    // A write-off that fails leaves both slips as they were.
    int outro = id;
    // The row count shows that the failed change left no new slip behind, which reading the old
    // one could not tell.
    const auto antes = Zuv::Migrations::Testing::Count(*Db.Connection(), "TB_DAM");
    Dupla.Enfileirar({500, ""});
    EXPECT_THROW(Servico()->AlterarVencimentoGerandoNovoDAM(outro, EncodeDate(2024, 7, 31), D("1.00"), D("0"),
                                                            D("0"), false),
                 EPixServiceException);
    EXPECT_EQ(outro, id);
    EXPECT_EQ(Ler(id)->Status().Value(), "L");
    EXPECT_EQ(Zuv::Migrations::Testing::Count(*Db.Connection(), "TB_DAM"), antes);
}

} // namespace
