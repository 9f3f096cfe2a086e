// The invoice register window's rules without a display on a version-58 database: the provider, service, LC
// 116 item and taker with their change rules, the items editor, the charges on every change, the view mode of
// an issued invoice, the required fields, the debt question of a duplicate and the save.
#include <algorithm>
#include <gtest/gtest.h>
#include "Entidades.Zuv.h"
#include "UFCadNotaFiscal.Presenter.h"
#include "UFNotasFiscais.Presenter.h"
#include "Zuv.Nfse.Testing.h"

using namespace Zuv::Ui::Nfse;
using namespace Zuv::Nfse::Testing;
using C = TCampoCadastroNota;

namespace {

class CadastroNota : public TNotaFiscalDatabase {
protected:
    CadastroNota() {
        Exec("UPDATE OR INSERT INTO TI_LCP116 (CODIGO, DESCRICAO) VALUES ('07.02', 'Execução de obras de "
             "construção civil') MATCHING (CODIGO)");
        Exec("UPDATE OR INSERT INTO TI_LCP116 (CODIGO, DESCRICAO) VALUES ('01.01', 'Análise e "
             "desenvolvimento de sistemas') MATCHING (CODIGO)");
    }
    void ItemDoServico(const char* ACodigo) {
        Exec("UPDATE TB_SERVICO SET CODIGO_SERVICO = ? WHERE ID_SERVICO = ?",
             {ACodigo ? TValue(std::string(ACodigo)) : TValue(), TValue(IdServicoNota)});
    }
    std::unique_ptr<TCadNotaFiscalPresenter> Nova(int AIdParaDuplicar = 0) {
        return std::make_unique<TCadNotaFiscalPresenter>(TModoCadastroNota::Insercao, 0, AIdParaDuplicar);
    }
    static void Item(TCadNotaFiscalPresenter& p, const char* ADescricao, const char* AQtd,
                     const char* AValor) {
        p.ItemDescricao = ADescricao, p.ItemUnidade = "un", p.ItemQuantidade = AQtd, p.ItemValor = AValor;
        ASSERT_TRUE(p.AdicionarServico());
    }
    // A provider, its default service, a public taker and two items.
    std::unique_ptr<TCadNotaFiscalPresenter> Preenchida() {
        auto p = Nova();
        p->InformarPrestador(std::to_string(PrestadorJ));
        p->InformarTomador(std::to_string(TomadorPublico));
        p->SetTipoRecibo("L");
        Item(*p, "Consultoria", "2", "300,00");
        Item(*p, "Relatório", "1", "400,00");
        return p;
    }
};

} // namespace

TEST_F(CadastroNota, TheTakerDecidesTheReceiptTypeAndTheProviderItsDefaultService) {
    auto p = Nova();
    EXPECT_FALSE(p->TipoReciboHabilitado);
    EXPECT_EQ(p->Edicao().TipoRecibo, "B");

    ASSERT_TRUE(p->InformarPrestador(std::to_string(PrestadorJ)));
    EXPECT_EQ(p->lb_prestador, "Empresa Normal Ltda");
    EXPECT_EQ(p->lb_cpf_cnpj_prestador, "11.222.333/0001-81");
    EXPECT_EQ(p->lb_prestador_obs, "NÃO OPTANTE DO SIMPLES NACIONAL");
    EXPECT_EQ(p->CodigoServico, std::to_string(IdServicoNota));
    EXPECT_EQ(p->lb_servico, "Consultoria");
    p->InformarPrestador(std::to_string(PrestadorF));
    EXPECT_EQ(p->lb_cpf_cnpj_prestador, "529.982.247-25");
    EXPECT_EQ(p->lb_prestador_obs, "");
    p->InformarPrestador(std::to_string(PrestadorSN));
    EXPECT_EQ(p->lb_prestador_obs, "OPTANTE DO SIMPLES NACIONAL");

    struct Case {
        int Tomador;
        std::string Recibo, Orgao;
        bool Habilitado, Obrigatorio;
    };
    for (const Case& c : std::vector<Case>{{TomadorPublico, "", "SIM", true, true},
                                           {TomadorPrivado, "B", "NÃO", false, false},
                                           {TomadorPublico, "", "SIM", true, true}}) {
        ASSERT_TRUE(p->InformarTomador(std::to_string(c.Tomador)));
        EXPECT_EQ(p->Edicao().TipoRecibo, c.Recibo) << c.Tomador;
        EXPECT_EQ(p->lb_orgao_publico, c.Orgao);
        EXPECT_EQ(p->TipoReciboHabilitado, c.Habilitado);
        EXPECT_EQ(p->TipoReciboObrigatorio, c.Obrigatorio);
    }
    p->SetTipoRecibo("s - Recibo no líquido");
    EXPECT_EQ(p->Edicao().TipoRecibo, "S");
    p->SetTipoRecibo("X");
    EXPECT_EQ(p->Edicao().TipoRecibo, "");

    // Codes that match nothing: the message, the labels and the charges emptied.
    EXPECT_FALSE(p->InformarTomador("9999"));
    EXPECT_FALSE(p->InformarPrestador("12a"));
    EXPECT_EQ(p->lb_prestador, "");
    EXPECT_EQ(Mensagens(), (std::vector<std::string>{"Informação: Tomador não encontrado!",
                                                     "Informação: Prestador não encontrado!"}));
}

TEST_F(CadastroNota, TheServicesLc116ItemShowsTheLookupOrTheConstructionWorkTab) {
    struct Case {
        const char* Item;
        bool Lookup, Obra;
        std::string Rotulo;
    };
    for (const Case& c :
         std::vector<Case>{{nullptr, true, false, ""},
                           {"07.02", false, true, "07.02 - Execução de obras de construção civil"},
                           {"01.01", false, false, "01.01 - Análise e desenvolvimento de sistemas"}}) {
        ItemDoServico(c.Item);
        auto p = Nova();
        ASSERT_TRUE(p->InformarServico(std::to_string(IdServicoNota)));
        EXPECT_EQ(p->Lcp116Visivel, c.Lookup) << (c.Item ? c.Item : "none");
        EXPECT_EQ(p->AbaObraVisivel(), c.Obra);
        EXPECT_EQ(p->lb_lcp116, c.Rotulo);
        EXPECT_EQ(p->ObraObrigatorios().empty(), !c.Obra);
    }
    // The lookup of an item: the mask "99.99", then the item becomes the service's.
    auto p = Nova();
    p->InformarServico(std::to_string(IdServicoNota));
    EXPECT_FALSE(p->InformarLcp116("0702"));
    EXPECT_EQ(Mensagens().back(), "Informação: Serviço da Lei Complementar 116/2003 não encontrado!");
    ASSERT_TRUE(p->InformarLcp116("07.02"));
    EXPECT_TRUE(p->AbaObraVisivel());
    p->SetObraTipo("3 - Endereço da Obra");
    EXPECT_EQ(p->ObraPagina(), 3);
    EXPECT_EQ(p->ObraObrigatorios().size(), 5u);
    p->SetObraTipo("");
    EXPECT_EQ(p->ObraPagina(), 0);
    EXPECT_TRUE(p->HistoricoAFrente);
}

TEST_F(CadastroNota, ItemsEditAndDeleteAdjustTheTotalAndTheOrder) {
    auto p = Preenchida();
    ASSERT_EQ(p->Edicao().Itens.size(), 2u);
    EXPECT_EQ(p->TotalServicos(), "R$ 1.000,00");
    const auto impostos = p->Calculo().Impostos().size();
    EXPECT_GT(impostos, 0u);
    // The invoice's total is its services' total, as the printed invoice shows it; the charges stand beside
    // it.
    EXPECT_NE(p->TotalImpostos(), "R$ 0,00");
    EXPECT_EQ(p->TotalNota(), "R$ 1.000,00");

    // Missing inputs, in order.
    struct Case {
        const char *D, *U, *Q, *V;
        std::string Mensagem;
        C Foco;
    };
    for (const Case& c :
         std::vector<Case>{{" ", "UN", "1", "1", "Informe a descrição do serviço!", C::ItemDescricao},
                           {"X", "", "1", "1", "Informe a unidade do serviço!", C::ItemUnidade},
                           {"X", "UN", "", "1", "Informe a quantidade do serviço!", C::ItemQuantidade},
                           {"X", "UN", "1", "1.2.3,x", "Informe o valor do serviço!", C::ItemValor}}) {
        p->ItemDescricao = c.D, p->ItemUnidade = c.U, p->ItemQuantidade = c.Q, p->ItemValor = c.V;
        C foco = C::Nenhum;
        EXPECT_FALSE(p->AdicionarServico(&foco));
        EXPECT_EQ(foco, c.Foco);
        EXPECT_EQ(Mensagens(), std::vector<std::string>{"Informação: " + c.Mensagem});
    }
    EXPECT_EQ(p->Edicao().Itens.size(), 2u);

    // Editing the first row and "+": the row is updated, takes the next order, the total moves by the
    // difference.
    p->EditarServico(0);
    EXPECT_EQ(p->ItemDescricao, "CONSULTORIA");
    EXPECT_EQ(p->ItemValor, "300,00");
    p->ItemValor = "350,00";
    ASSERT_TRUE(p->AdicionarServico());
    ASSERT_EQ(p->Edicao().Itens.size(), 2u);
    EXPECT_EQ(p->Edicao().Itens.back().Descricao, "CONSULTORIA");
    EXPECT_EQ(p->Edicao().Itens.back().Ordem, 3);
    EXPECT_EQ(p->Edicao().Itens.back().ValorTotal, D("700.00"));
    EXPECT_EQ(p->TotalServicos(), "R$ 1.100,00");
    EXPECT_EQ(p->ItemEmEdicao(), -1);
    EXPECT_TRUE(p->ItemDescricao.empty());

    // "Excluir Serviço" during an edit cancels it and removes that row.
    p->EditarServico(0);
    p->ExcluirServico(1);
    EXPECT_EQ(p->ItemEmEdicao(), -1);
    EXPECT_TRUE(p->ItemDescricao.empty());
    ASSERT_EQ(p->Edicao().Itens.size(), 1u);
    EXPECT_EQ(p->Edicao().Itens[0].Descricao, "CONSULTORIA");
    EXPECT_EQ(p->TotalServicos(), "R$ 700,00");
    p->ExcluirServico(0);
    EXPECT_FALSE(p->ItensMenuHabilitados());
    EXPECT_EQ(p->TotalServicos(), "R$ 0,00");
}

// An item's total goes to its two-decimal column in cents as Firebird stores it, half away from zero, and the
// invoice's total and the base of its ISS start from it: 2,50 x 10,01 (25,025) is 25,03, not 25,02.
TEST_F(CadastroNota, AnItemsTotalOnHalfACentIsRoundedAsItsColumnStoresIt) {
    ItemDoServico("01.01");
    struct Case {
        const char *Quantidade, *Valor, *Exato, *Texto;
    };
    for (const Case& c : std::vector<Case>{{"2,50", "10,01", "25.025", "R$ 25,03"},
                                           {"0,5", "0,25", "0.125", "R$ 0,13"},
                                           {"1,5", "0,03", "0.045", "R$ 0,05"},
                                           {"0,125", "1,00", "0.125", "R$ 0,13"}}) {
        SCOPED_TRACE(std::string(c.Quantidade) + " x " + c.Valor);
        const TDecimal coluna =
            Valor(std::string("SELECT CAST(") + c.Exato + " AS NUMERIC(15,2)) FROM RDB$DATABASE").AsDecimal();
        // A tie that ties to even would store a cent lower.
        ASSERT_NE(D(c.Exato).Round(2, Platform::Rtl::TRoundingMode::HalfEven), coluna);
        auto p = Nova();
        p->InformarPrestador(std::to_string(PrestadorJ));
        p->InformarTomador(std::to_string(TomadorPublico));
        p->SetTipoRecibo("L");
        Item(*p, "Consultoria", c.Quantidade, c.Valor);
        ASSERT_EQ(p->Edicao().Itens.size(), 1u);
        EXPECT_EQ(p->Edicao().Itens[0].ValorTotal, coluna);
        EXPECT_EQ(p->Calculo().TotalServicos(), coluna);
        EXPECT_EQ(p->TotalServicos(), c.Texto);
        const auto& impostos = p->Calculo().Impostos();
        const auto iss = std::find_if(impostos.begin(), impostos.end(),
                                      [](const auto& r) { return r.tipo_imposto == "ISS"; });
        ASSERT_NE(iss, impostos.end());
        EXPECT_EQ(iss->base_calculo, coluna);

        Dialogos().PushAnswer(true); // "Salvar os Dados?"
        ASSERT_TRUE(p->Salvar());
        const TValue id(p->IdSalva());
        EXPECT_EQ(Valor("SELECT VALOR_TOTAL FROM TB_NOTA_FISCAL WHERE ID_NOTA_FISCAL = ?", {id}).AsDecimal(),
                  coluna);
        EXPECT_EQ(
            Valor("SELECT VALOR_TOTAL FROM TB_NOTA_FISCAL_ITEM WHERE ID_NOTA_FISCAL = ?", {id}).AsDecimal(),
            coluna);
        Mensagens();
    }
}

TEST_F(CadastroNota, TheEmissionDateDrivesTheChargesAndTheDueDate) {
    auto p = Preenchida();
    ASSERT_FALSE(p->Calculo().Impostos().empty());
    EXPECT_TRUE(p->SairDataEmissao("01/01/2008"));
    EXPECT_TRUE(p->Calculo().Impostos().empty());
    EXPECT_FALSE(p->SairDataEmissao("31/02/2025"));
    EXPECT_EQ(Mensagens().back(), "Atenção: Data Inválida!");
    EXPECT_TRUE(p->SairDataEmissao("10/06/2025"));
    EXPECT_FALSE(p->Calculo().Impostos().empty());
    p->SairDataVencimento("01/06/2025");
    p->EntrarDataVencimento();
    EXPECT_EQ(p->TextoDataVencimento(), "10/06/2025");
}

TEST_F(CadastroNota, TheSaveStopsAtTheFirstMissingFieldAndWritesTheInvoiceWhenComplete) {
    const std::vector<std::string> pergunta{"Confirmação: Salvar os Dados?",
                                            "Informação: Preencha todos os campos obrigatórios!"};
    auto p = Nova();
    C foco = C::Nenhum;
    // The invoice's own checks come before the question.
    EXPECT_FALSE(p->Salvar(&foco));
    EXPECT_EQ(foco, C::ItemDescricao);
    EXPECT_EQ(Mensagens(),
              std::vector<std::string>{"Informação: A nota fiscal deve conter pelo menos um serviço!"});
    p->InformarTomador(std::to_string(TomadorPublico));
    Item(*p, "Consultoria", "1", "1.000,00");
    // Then the question, and the required fields in the window's order.
    Dialogos().PushAnswer(true);
    EXPECT_FALSE(p->Salvar(&foco));
    EXPECT_EQ(foco, C::Prestador);
    EXPECT_EQ(Mensagens(), pergunta);
    p->InformarPrestador(std::to_string(PrestadorJ));
    Dialogos().PushAnswer(true);
    EXPECT_FALSE(p->Salvar(&foco));
    EXPECT_EQ(foco, C::Lcp116); // the service has no LC 116 item yet
    EXPECT_EQ(Mensagens(), pergunta);
    ASSERT_TRUE(p->InformarLcp116("01.01"));
    Dialogos().PushAnswer(true);
    EXPECT_FALSE(p->Salvar(&foco));
    EXPECT_EQ(foco, C::TipoRecibo);
    EXPECT_EQ(Mensagens(), pergunta);
    // Answered no: nothing more is checked, nothing written.
    p->SetTipoRecibo("L");
    Dialogos().PushAnswer(false);
    EXPECT_FALSE(p->Salvar(&foco));
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Confirmação: Salvar os Dados?"});
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TB_NOTA_FISCAL").AsInt64(), 0);

    Dialogos().PushAnswer(true);
    ASSERT_TRUE(p->Salvar(&foco));
    const int id = p->IdSalva();
    ASSERT_GT(id, 0);
    EXPECT_EQ(Status(id), "L");
    EXPECT_EQ(
        Valor("SELECT VALOR_TOTAL FROM TB_NOTA_FISCAL WHERE ID_NOTA_FISCAL = ?", {TValue(id)}).AsDecimal(),
        D("1000.00"));
    EXPECT_EQ(
        Valor("SELECT TIPO_RECIBO FROM TB_NOTA_FISCAL WHERE ID_NOTA_FISCAL = ?", {TValue(id)}).AsString(),
        "L");
    EXPECT_FALSE(
        Valor("SELECT ISS_VALOR FROM TB_NOTA_FISCAL WHERE ID_NOTA_FISCAL = ?", {TValue(id)}).IsNull());
    // The item chosen in the LC 116 lookup went onto the service row with the save.
    EXPECT_EQ(Valor("SELECT CODIGO_SERVICO FROM TB_SERVICO WHERE ID_SERVICO = ?", {TValue(IdServicoNota)})
                  .AsString(),
              "01.01");

    // A duplicate copies provider, taker and items, and asks about the provider's debts before its save.
    Exec("INSERT INTO TB_DAM (ID_DAM, DATA_LANCAMENTO, DATA_VENCIMENTO, ID_DOCUMENTO, ID_TIPO_DAM, "
         "ID_CONTRIBUINTE, "
         "PARCELA_NUM, PARCELA_QTD, BASE_CALCULO_VALOR, BASE_CALCULO_ALIQUOTA, VALOR_TOTAL, VALOR_PARCELA, "
         "REC1_ID, "
         "REC1_TIPO_VALOR, REC1_BASE_CALCULO, REC1_REFERENCIA, REC1_VALOR, STATUS, QTD_IMPRESSAO, PIX) "
         "VALUES (9901, "
         "'2020-01-01', '2020-01-10', 1, 1, ?, 0, 1, 10, 100, 10, 10, 801, 'I', 10, 5, 10, 'L', 1, 'N')",
         {TValue(PrestadorJ)});
    auto copia = Nova(id);
    EXPECT_EQ(copia->CodigoPrestador, std::to_string(PrestadorJ));
    EXPECT_EQ(copia->Edicao().Itens.size(), 1u);
    EXPECT_EQ(copia->Edicao().TipoRecibo, "L");
    std::vector<int> debitos;
    copia->AbrirDebitos = [&debitos](int AId, const std::string&) { debitos.push_back(AId); };
    Dialogos().PushAnswer(true); // "Deseja visualizar débitos?"
    Dialogos().PushAnswer(true); // "Salvar os Dados?"
    Mensagens();
    ASSERT_TRUE(copia->Salvar());
    EXPECT_EQ(debitos, std::vector<int>{PrestadorJ});
    EXPECT_EQ(Mensagens(), (std::vector<std::string>{
                               "Atenção!: Este Contribuinte possui débitos!\r\nDeseja visualizar débitos?",
                               "Confirmação: Salvar os Dados?"}));
    EXPECT_NE(copia->IdSalva(), id);
}

TEST_F(CadastroNota, AnIssuedInvoiceOpensInViewModeWithItsStoredCharges) {
    RNovaNota n;
    n.Status = "E";
    n.QtdEmitida = 1;
    n.Iss = "77.00"; // not what a computation would give
    const int id = NovaNota(n);
    Exec("INSERT INTO TB_NOTA_FISCAL_ITEM (ID_NF_LANCAMENTO, ORDEM, DESCRICAO, QUANTIDADE, VALOR_UNITARIO, "
         "VALOR_TOTAL, "
         "ID_NOTA_FISCAL) VALUES (1, 1, 'SERVIÇO', 1, 1000, 1000, ?)",
         {TValue(id)});
    TCadNotaFiscalPresenter p(TModoCadastroNota::Visualizacao, id);
    EXPECT_TRUE(p.Visualizando());
    EXPECT_FALSE(p.TipoReciboHabilitado);
    EXPECT_FALSE(p.CodigoHabilitado());
    ASSERT_FALSE(p.Calculo().Impostos().empty());
    EXPECT_EQ(p.Calculo().Impostos()[0].tipo_imposto, "ISS");
    EXPECT_EQ(p.Calculo().Impostos()[0].valor, D("77.00"));
    // The window's inputs change nothing: no computation, no edit, no save.
    p.InformarPrestador(std::to_string(PrestadorJ));
    EXPECT_EQ(p.Calculo().Impostos()[0].valor, D("77.00"));
    p.EditarServico(0);
    EXPECT_EQ(p.ItemEmEdicao(), -1);
    EXPECT_FALSE(p.Salvar());
    EXPECT_EQ(Status(id), "E");
    EXPECT_EQ(p.Edicao().Itens.size(), 1u);
}

TEST_F(CadastroNota, TheConstructionWorkFieldsOfItsKindAreRequiredBeforeTheSave) {
    ItemDoServico("07.02");
    struct Case {
        const char *Tipo, *CnoCei, *Cib, *Cep, *Logradouro, *Numero, *Bairro;
        C Foco;
    };
    const char* const cno = "1 - Código Nacional de Obra (CNO) ou Cadastro Específico do INSS (CEI)";
    const char* const cib = "2 - Cadastro Imobiliário Brasileiro (CIB)";
    const char* const endereco = "3 - Endereço da Obra";
    for (const Case& c : std::vector<Case>{
             {"", "900012345678", "12345678", "80020-310", "Rua A", "10", "Centro", C::ObraTipo},
             {cno, " ", "12345678", "", "", "", "", C::ObraCnoCei},
             {cib, "900012345678", "", "", "", "", "", C::ObraCib},
             {endereco, "", "", "80020-31", "Rua A", "10", "Centro", C::ObraCep},
             {endereco, "", "", "", "Rua A", "10", "Centro", C::ObraCep},
             {endereco, "", "", "80020-310", " ", "10", "Centro", C::ObraLogradouro},
             {endereco, "", "", "80020-310", "Rua A", "", "Centro", C::ObraNumero},
             {endereco, "", "", "80020-310", "Rua A", "10", "", C::ObraBairro}}) {
        SCOPED_TRACE(std::string(c.Tipo) + " / " + c.Cep);
        auto p = Preenchida();
        ASSERT_TRUE(p->AbaObraVisivel());
        p->SetObraTipo(c.Tipo);
        p->SetObraCampo(C::ObraCnoCei, c.CnoCei);
        p->SetObraCampo(C::ObraCib, c.Cib);
        p->SetObraCampo(C::ObraCep, c.Cep);
        p->SetObraCampo(C::ObraLogradouro, c.Logradouro);
        p->SetObraCampo(C::ObraNumero, c.Numero);
        p->SetObraCampo(C::ObraBairro, c.Bairro);
        Mensagens();
        C foco = C::Nenhum;
        Dialogos().PushAnswer(true); // "Salvar os Dados?"
        EXPECT_FALSE(p->Salvar(&foco));
        EXPECT_EQ(foco, c.Foco);
        // Refused after the question, as every register window refuses: nothing written.
        EXPECT_EQ(Mensagens(),
                  (std::vector<std::string>{"Confirmação: Salvar os Dados?",
                                            "Informação: Preencha todos os campos obrigatórios!"}));
        EXPECT_EQ(Valor("SELECT COUNT(*) FROM TB_NOTA_FISCAL").AsInt64(), 0);
    }
    // The address complete: saved with the CEP's digits.
    auto p = Preenchida();
    p->SetObraTipo(endereco);
    p->SetObraCampo(C::ObraCep, "80020-310");
    p->SetObraCampo(C::ObraLogradouro, "Rua A");
    p->SetObraCampo(C::ObraNumero, "10");
    p->SetObraCampo(C::ObraBairro, "Centro");
    Dialogos().PushAnswer(true); // "Salvar os Dados?"
    ASSERT_TRUE(p->Salvar());
    EXPECT_EQ(Valor("SELECT OBRA_CEP FROM TB_NOTA_FISCAL WHERE ID_NOTA_FISCAL = ?", {TValue(p->IdSalva())})
                  .AsString(),
              "80020310");
}

// "Salvar" runs the invoice's own checks first and once: a refusal asks nothing, and a duplicate whose typed
// code breaks the order asks about it once, before "Salvar os Dados?".
TEST_F(CadastroNota, TheInvoicesChecksRunOnceBeforeTheQuestion) {
    // A refused date: told at once, nothing asked.
    auto p = Preenchida();
    Mensagens();
    ASSERT_TRUE(p->SairDataVencimento("01/01/2020"));
    C foco = C::Nenhum;
    EXPECT_FALSE(p->Salvar(&foco));
    EXPECT_EQ(foco, C::DataVencimento);
    EXPECT_EQ(Mensagens(),
              std::vector<std::string>{"Informação: A data de vencimento de ser maior ou igual a "
                                       "data de emissão da nota fiscal!"});

    // Numbering kind "N": a duplicate proposes the next code, out of order with an invoice dated later.
    Exec("UPDATE TB_PARAMETROS SET COD_NOTA_NUMERACAO = 'N'");
    ItemDoServico("01.01");
    RNovaNota fonte;
    fonte.Codigo = 7;
    const int idFonte = NovaNota(fonte);
    Exec("INSERT INTO TB_NOTA_FISCAL_ITEM (ID_NF_LANCAMENTO, ORDEM, DESCRICAO, QUANTIDADE, VALOR_UNITARIO, "
         "VALOR_TOTAL, ID_NOTA_FISCAL) VALUES (9001, 1, 'SERVIÇO', 1, 1000, 1000, ?)",
         {TValue(idFonte)});
    RNovaNota depois;
    depois.Codigo = 3;
    depois.Data = "2099-01-10";
    NovaNota(depois);
    const std::string foraDeOrdem = "Confirmação: Código da nota fora de ordem: \rExiste nota fiscal com "
                                    "data de emissão superior a atual "
                                    "com código menor.\rDeseja continuar utilizando essa numeração?";
    struct Caso {
        bool Continuar;
        std::vector<std::string> Perguntas;
        bool Salva;
    };
    for (const Caso& c : std::vector<Caso>{{false, {foraDeOrdem}, false},
                                           {true, {foraDeOrdem, "Confirmação: Salvar os Dados?"}, true}}) {
        SCOPED_TRACE(c.Continuar ? "continue" : "stop");
        auto copia = Nova(idFonte);
        ASSERT_TRUE(copia->CodigoHabilitado());
        ASSERT_EQ(copia->Edicao().Itens.size(), 1u);
        Mensagens();
        Dialogos().PushAnswer(c.Continuar); // the order of the code
        if (c.Continuar)
            Dialogos().PushAnswer(true); // "Salvar os Dados?"
        foco = C::Nenhum;
        EXPECT_EQ(copia->Salvar(&foco), c.Salva);
        EXPECT_EQ(Mensagens(), c.Perguntas);
        if (!c.Salva) {
            EXPECT_EQ(foco, C::Codigo);
        }
    }
}

// The detail group: after a computation it explains the current charge under a caption naming it; another
// row, the charges not added and a change that empties the charges each show theirs. A stored invoice opens
// with its charges and nothing explained until a change computes them again.
TEST_F(CadastroNota, TheDetailGroupShowsTheChargeItIsOnOrTheChargesNotAdded) {
    const std::string plano = "Detalhamento do Cálculo do Imposto";
    auto p = Preenchida();
    const auto& impostos = p->Calculo().Impostos();
    ASSERT_GE(impostos.size(), 2u);
    EXPECT_EQ(p->LinhaImposto(), 0);
    EXPECT_EQ(p->TituloDetalhamento(), plano + " (ISS)");
    EXPECT_EQ(p->TextoDetalhamento(), p->Calculo().MontarDetalhamento("ISS"));
    const auto taxa = std::find_if(impostos.begin(), impostos.end(),
                                   [](const auto& r) { return r.tipo_imposto == "TAXA"; });
    ASSERT_NE(taxa, impostos.end());
    p->SelecionarImposto(static_cast<int>(taxa - impostos.begin()));
    EXPECT_EQ(p->TituloDetalhamento(), plano + " (Tx. Exp.)");
    EXPECT_EQ(p->TextoDetalhamento(), p->Calculo().MontarDetalhamento("TAXA"));

    ASSERT_TRUE(p->InformarTomador(std::to_string(TomadorPrivado)));
    p->ExibirImpostosNaoAdicionados();
    EXPECT_EQ(p->TituloDetalhamento(), plano);
    EXPECT_NE(
        p->TextoDetalhamento().find("IR:\r\n---\r\n  - O tomador de serviço não é um órgão público\r\n"),
        std::string::npos)
        << p->TextoDetalhamento();
    EXPECT_EQ(p->TextoDetalhamento().find("ISS"), std::string::npos);
    p->ExibirDetalhamento("");
    EXPECT_EQ(p->TituloDetalhamento(), plano);
    EXPECT_EQ(p->TextoDetalhamento(), "");
    // Emptied charges: the plain caption over an empty memo.
    p->ExibirDetalhamento("ISS");
    ASSERT_TRUE(p->SairDataEmissao("01/01/2008"));
    EXPECT_TRUE(p->Calculo().Impostos().empty());
    EXPECT_EQ(p->TituloDetalhamento(), plano);
    EXPECT_EQ(p->TextoDetalhamento(), "");

    // An entered invoice opened for editing: its stored charges, nothing explained yet.
    RNovaNota n;
    const int id = NovaNota(n);
    TCadNotaFiscalPresenter edicao(TModoCadastroNota::Edicao, id);
    ASSERT_FALSE(edicao.Calculo().Impostos().empty());
    EXPECT_EQ(edicao.LinhaImposto(), -1);
    EXPECT_EQ(edicao.TituloDetalhamento(), plano);
    edicao.SelecionarImposto(0);
    EXPECT_EQ(edicao.TituloDetalhamento(), plano + " (ISS)");
    EXPECT_EQ(edicao.TextoDetalhamento(), "");
}

TEST(CalculoImpostosNota, OnlyACompanyThatOptedIsASimplesNacionalProvider) {
    struct Caso {
        const char *Tipo, *Simples;
        bool Optante;
    };
    for (const Caso& c :
         std::vector<Caso>{{"J", "S", true}, {"J", "N", false}, {"F", "S", false}, {"J", "", false}}) {
        Zuv::Model::TContribuinte prestador;
        prestador.SetTipo(c.Tipo);
        if (*c.Simples)
            prestador.SetSimplesNacional(std::string(c.Simples));
        EXPECT_EQ(Zuv::Nfse::TCalculoImpostosNota::PrestadorOptanteSimplesNacional(prestador), c.Optante)
            << c.Tipo << c.Simples;
    }
}

// INSS and IR need the emission date: a computation without it says so and sends the focus to the date.
TEST_F(CadastroNota, AComputationWithoutTheEmissionDateAsksForItAndFocusesIt) {
    auto p = Nova();
    p->InformarPrestador(std::to_string(PrestadorF));
    p->InformarTomador(std::to_string(TomadorPublico));
    p->SetTipoRecibo("L");
    ASSERT_TRUE(p->SairDataEmissao(""));
    Mensagens();
    Item(*p, "Consultoria", "1", "1.000,00");
    EXPECT_EQ(p->FocoPendente, C::DataEmissao);
    const auto mensagens = Mensagens();
    EXPECT_NE(std::find(mensagens.begin(), mensagens.end(),
                        "Informação: Informe a data de emissão da nota fiscal!"),
              mensagens.end());
    EXPECT_EQ(p->Calculo().DetalheImpostoNaoCobrado("IR"),
              std::vector<std::string>{"Data de emissão da nota fiscal não foi informada"});
    // With the date the computation needs nothing more.
    p->FocoPendente = C::Nenhum;
    ASSERT_TRUE(p->SairDataEmissao("10/06/2025"));
    EXPECT_EQ(p->FocoPendente, C::Nenhum);
}

// A viewed invoice shows the construction-work tab for the work data it holds, and otherwise as its service's
// item decides.
TEST_F(CadastroNota, AViewedInvoiceShowsTheWorkTabByItsDataOrItsServicesItem) {
    struct Caso {
        const char* Item;
        const char* Cno;
        bool Visivel;
    };
    for (const Caso& c : std::vector<Caso>{{"07.02", nullptr, true},
                                           {"01.01", nullptr, false},
                                           {"01.01", "900012345678", true},
                                           {nullptr, nullptr, false}}) {
        SCOPED_TRACE(std::string(c.Item ? c.Item : "no item") + (c.Cno ? " with CNO" : ""));
        ItemDoServico(c.Item);
        RNovaNota n;
        n.Status = "E";
        n.QtdEmitida = 1;
        const int id = NovaNota(n);
        if (c.Cno)
            Exec("UPDATE TB_NOTA_FISCAL SET OBRA_CNO_CEI = ? WHERE ID_NOTA_FISCAL = ?",
                 {TValue(std::string(c.Cno)), TValue(id)});
        TCadNotaFiscalPresenter p(TModoCadastroNota::Visualizacao, id);
        EXPECT_EQ(p.AbaObraVisivel(), c.Visivel);
        if (c.Cno) {
            EXPECT_EQ(p.Edicao().ObraCnoCei, c.Cno);
        }
    }
}
