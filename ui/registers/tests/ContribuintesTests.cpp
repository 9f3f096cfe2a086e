// The taxpayer register's rules, headless: the person kind, the Simples Nacional regime, the number's checks
// and what the controls' texts store.
#include <gtest/gtest.h>
#include <stdexcept>
#include <tuple>
#include "Entidades.Zuv.h"
#include "Platform.Rtl.Decimal.h"
#include "UFCadContribuintes.Detalhes.Presenter.h"
#include "UFCadContribuintes.Modelo.h"

using namespace Zuv::Ui::Registers;
using Zuv::Model::TContribuinte;
using Zuv::Model::TSituacaoCadastral;

TEST(ContribuinteModelo, PersonKindSetsMasksCaptionsRequiredSetAndEmptiesWhatTheOtherKindHad) {
    TCamposContribuinte c{{"ed_tipo", "J"},
                          {"ed_cpf_cnpj", "11.222.333/0001-81"},
                          {"ed_simples", "S"},
                          {"ed_porte_empresa", "1"},
                          {"ed_reg_ap_trib_sn", "1"}};
    auto e = TContribuinteModelo::TipoPessoa(c, true, "CNPJ:");
    EXPECT_TRUE(e.OutrasInformacoesVisivel);
    EXPECT_EQ(e.RotuloData, "Dt. de Abertura:");
    EXPECT_TRUE(e.RegimeSNHabilitado);
    EXPECT_EQ(e.Obrigatorios, (std::set<std::string>{"ed_simples", "ed_porte_empresa",
                                                     "ed_tll_area_comercial", "ed_reg_ap_trib_sn"}));
    EXPECT_EQ(c["ed_cpf_cnpj"], "11.222.333/0001-81");
    // J to F: the CNPJ, the Simples option, the size and the regime go; the date is a birth date.
    c["ed_tipo"] = "F";
    e = TContribuinteModelo::TipoPessoa(c, true, e.RotuloDocumento);
    EXPECT_EQ(e.RotuloDocumento, "CPF.:");
    EXPECT_EQ(e.MascaraDocumento, "!999.999.999-99;1;_");
    EXPECT_EQ(e.RotuloData, "Data Nascimento:");
    EXPECT_FALSE(e.OutrasInformacoesVisivel || e.SimplesHabilitado || e.PorteHabilitado ||
                 e.RegimeSNHabilitado);
    EXPECT_TRUE(e.AutonomoHabilitado);
    for (const char* campo : {"ed_cpf_cnpj", "ed_simples", "ed_porte_empresa", "ed_reg_ap_trib_sn"})
        EXPECT_EQ(c[campo], "") << campo;
    EXPECT_EQ(e.Obrigatorios, (std::set<std::string>{"ed_autonomo"}));
    // Back to J: required again.
    c["ed_tipo"] = "J";
    e = TContribuinteModelo::TipoPessoa(c, true, e.RotuloDocumento);
    EXPECT_EQ(e.RotuloDocumento, "CNPJ:");
    EXPECT_TRUE(e.Obrigatorios.count("ed_simples") && e.Obrigatorios.count("ed_porte_empresa"));

    // The regime follows the option and the size.
    struct Case {
        const char *simples, *porte;
        bool habilitado;
    };
    for (const Case& r : {Case{"S", "1", true}, Case{"S", "2", true}, Case{"S", "3", false},
                          Case{"N", "1", false}, Case{"", "", false}}) {
        c["ed_simples"] = r.simples;
        c["ed_porte_empresa"] = r.porte;
        c["ed_reg_ap_trib_sn"] = "2";
        TContribuinteModelo::RegimeSN(c, e);
        EXPECT_EQ(e.RegimeSNHabilitado, r.habilitado) << r.simples << r.porte;
        EXPECT_EQ(e.Obrigatorios.count("ed_reg_ap_trib_sn") == 1, r.habilitado);
        EXPECT_EQ(c["ed_reg_ap_trib_sn"], r.habilitado ? "2" : "") << r.simples << r.porte;
    }
}

TEST(ContribuinteModelo, AnotherHoldersNumberIsRefusedBeforeItsCheckDigitsAreLookedAt) {
    // Taxpayer 10 holds the CPF 52998224725; taxpayer 20 holds the invalid 11111111111 (an old row).
    std::vector<std::pair<std::string, int>> perguntas;
    TContribuinteModelo modelo({[&](const std::string& ANumero, int AChave) {
                                    perguntas.emplace_back(ANumero, AChave);
                                    return (ANumero == "52998224725" && AChave != 10) ||
                                           (ANumero == "11111111111" && AChave != 20);
                                },
                                nullptr, ""});
    struct Case {
        const char *tipo, *numero;
        int chave;
        const char* mensagem;
        bool erro;
    };
    for (const Case& r :
         {Case{"F", "529.982.247-25", 10, "", false},
          Case{"F", "529.982.247-25", 0, TContribuinteModelo::MensagemDuplicado, false},
          Case{"F", "111.111.111-11", 10, TContribuinteModelo::MensagemDuplicado, false},
          Case{"F", "123.456.789-00", 0, "CPF inválido!", true},
          Case{"J", "00.000.000/0000-00", 0, "CNPJ inválido!", true},
          Case{"J", "11.222.333/0001", 0, "CNPJ inválido!", true},
          Case{"J", "11.222.333/0001-81", 0, "", false}, Case{"J", "___.___", 0, "", false}}) {
        const auto recusa = modelo.ValidarCpfCnpj({{"ed_tipo", r.tipo}, {"ed_cpf_cnpj", r.numero}}, r.chave);
        EXPECT_EQ(recusa ? recusa->Mensagem : "", r.mensagem) << r.numero << " " << r.chave;
        if (recusa) {
            EXPECT_EQ(recusa->Erro, r.erro) << r.numero;
        }
    }
    EXPECT_EQ(perguntas.front(), (std::pair<std::string, int>{"52998224725", 10}));
}

TEST(ContribuinteModelo, SimplesQueryOpensTheConfiguredAddress) {
    std::vector<std::string> abertos;
    TContribuinteModelo modelo({nullptr,
                                [&](const std::string& AUrl) {
                                    abertos.push_back(AUrl);
                                    return true;
                                },
                                "https://consulta.example/simples"});
    EXPECT_TRUE(TContribuinteModelo::PerguntarSimples({{"ed_simples", "S"}}, true));
    EXPECT_FALSE(TContribuinteModelo::PerguntarSimples({{"ed_simples", "S"}}, false));
    EXPECT_FALSE(TContribuinteModelo::PerguntarSimples({{"ed_simples", "N"}}, true));
    EXPECT_TRUE(modelo.ConsultarSimples());
    EXPECT_EQ(abertos, (std::vector<std::string>{"https://consulta.example/simples"}));
    EXPECT_FALSE(TContribuinteModelo({nullptr, nullptr, ""}).ConsultarSimples());
}

TEST(ContribuinteModelo, TextsAreStoredAsTheColumnsKeepThem) {
    const std::string complemento(50, 'C');
    TCamposContribuinte c{{"ed_tipo", "J"},
                          {"ed_cpf_cnpj", "11.222.333/0001-81"},
                          {"ed_nome", "EMPRESA"},
                          {"ed_cep", "90010-000"},
                          {"ed_numero", "10"},
                          {"ed_complemento", complemento},
                          {"ed_inscricao_imobiliaria", "01.02.003.0004.05"},
                          {"ed_inscricao_municipal", ""},
                          {"ed_simples", "S"},
                          {"ed_porte_empresa", "2"},
                          {"ed_reg_ap_trib_sn", "2 - Regime de apuração"},
                          {"ed_reg_esp_trib", ""},
                          {"ed_data_abertura", "05/03/2020"},
                          {"ed_tll_area_comercial", "1.234,567"},
                          {"ed_tll_numero_empregados", "12,9"}};
    TContribuinte contribuinte;
    std::vector<std::string> situacoes;
    auto situacao = [&](const std::string& ACodigo) {
        situacoes.push_back(ACodigo);
        auto s = std::make_shared<TSituacaoCadastral>();
        s->SetCodigo(ACodigo);
        return s;
    };
    TContribuinteModelo::PreencherObjeto(c, contribuinte, situacao);
    ASSERT_TRUE(contribuinte.Status());
    EXPECT_EQ(contribuinte.Status()->Codigo(), "02");
    EXPECT_EQ(contribuinte.CpfCnpj(), "11222333000181");
    EXPECT_EQ(contribuinte.Cep(), "90010000");
    EXPECT_EQ(contribuinte.EnderecoComplemento().Value(), complemento);
    EXPECT_EQ(contribuinte.InscricaoCadastroImob().Value(), "0102003000405");
    ASSERT_TRUE(contribuinte.InscricaoMunicipal().HasValue());
    EXPECT_EQ(contribuinte.InscricaoMunicipal().Value(), "");
    EXPECT_FALSE(contribuinte.NomeFantasia().HasValue());
    EXPECT_EQ(contribuinte.RegimeApuracaoSN().Value(), 2);
    EXPECT_EQ(contribuinte.RegimeEspecialTributacao(), 0);
    EXPECT_EQ(contribuinte.PorteEmpresa().Value(), 2);
    EXPECT_EQ(contribuinte.TllAreaComercial().Value(), Platform::Rtl::TDecimal::Parse("1234.56"));
    EXPECT_EQ(contribuinte.TllNumeroEmpregados().Value(), Platform::Rtl::TDecimal::Parse("12"));
    EXPECT_FALSE(contribuinte.TllHoteisNumeroQuartos().HasValue());
    EXPECT_EQ(contribuinte.DataAbertura().Value(), Platform::Rtl::EncodeDate(2020, 3, 5));
    // A taxpayer with a status keeps it.
    TContribuinteModelo::PreencherObjeto(c, contribuinte, situacao);
    EXPECT_EQ(situacoes.size(), 1u);
    const auto mostrados = TContribuinteModelo::PreencherCampos(contribuinte);
    EXPECT_EQ(mostrados.at("ed_complemento"), complemento);
    EXPECT_EQ(mostrados.at("ed_cpf_cnpj"), "11222333000181");
    EXPECT_EQ(mostrados.at("ed_reg_ap_trib_sn"), "2");
    EXPECT_EQ(mostrados.at("ed_uf"), "");
}

TEST(ContribuinteModelo, EveryFieldIsNamedOnceAndFoundByItsName) {
    std::set<std::string> nomes;
    for (std::size_t i = 0; i < CamposContribuinte().size(); ++i) {
        const auto& c = CamposContribuinte()[i];
        EXPECT_EQ(static_cast<std::size_t>(c.Campo), i) << c.Nome;
        EXPECT_EQ(std::string(NomeDoCampo(c.Campo)), c.Nome);
        EXPECT_EQ(CampoDoNome(c.Nome), c.Campo) << c.Nome;
        EXPECT_TRUE(nomes.insert(c.Nome).second) << c.Nome;
    }
    EXPECT_EQ(CamposContribuinte().back().Campo, TCampoContribuinte::Observacao);
    EXPECT_FALSE(CampoDoNome("ed_cnae"));
    // A field named by a control the form has not is refused, not added.
    TCamposContribuinte c{{TCampoContribuinte::Tipo, "J"}};
    EXPECT_EQ(c["ed_tipo"], "J");
    EXPECT_THROW(c["ed_tipo_pessoa"], std::out_of_range);
    EXPECT_THROW((TCamposContribuinte{{"ed_cnpj", "1"}}), std::out_of_range);
    EXPECT_EQ(c.Texto(TCampoContribuinte::Nome), "");
    EXPECT_FALSE(c.Contem(TCampoContribuinte::Nome));
}

TEST(DetalhePresenter, ModesFollowTheRowsAndTheListAndSetThePanels) {
    using M = TModoDetalhe;
    struct Case {
        const char* caso;
        bool exigeLista, visivel;
        M pedido;
        RGradeDetalhe grade;
        M modo;
        RPaineisDetalhe paineis; // Botoes, Edicao, Novo, Finais, Excluir
    };
    const std::vector<Case> casos{
        {"browse with rows",
         true,
         true,
         M::Navegar,
         {true, 2, true},
         M::Navegar,
         {true, false, true, false, true}},
        {"browse without rows",
         true,
         true,
         M::Navegar,
         {true, 0, false},
         M::Navegar,
         {true, false, true, false, false}},
        {"insert", true, true, M::Incluir, {true, 2, true}, M::Incluir, {true, true, false, true, false}},
        {"insert without rows",
         true,
         true,
         M::Incluir,
         {true, 0, false},
         M::Incluir,
         {true, true, false, true, false}},
        {"edit the current row",
         true,
         true,
         M::Editar,
         {true, 2, true},
         M::Editar,
         {true, true, false, true, false}},
        {"edit without a current row",
         true,
         true,
         M::Editar,
         {true, 2, false},
         M::Navegar,
         {true, false, true, false, true}},
        {"insert without the list",
         true,
         true,
         M::Incluir,
         {false, 0, false},
         M::Navegar,
         {true, false, true, false, false}},
        {"insert without the list, on a page that needs none",
         false,
         true,
         M::Incluir,
         {false, 0, false},
         M::Incluir,
         {true, true, false, true, false}},
        {"hidden while inserting",
         true,
         false,
         M::Incluir,
         {true, 2, true},
         M::Navegar,
         {false, false, false, false, false}},
        {"hidden while editing",
         false,
         false,
         M::Editar,
         {true, 2, true},
         M::Navegar,
         {false, false, false, false, false}}};
    for (const auto& c : casos) {
        TDetalhePresenter p(c.exigeLista);
        EXPECT_EQ(p.Controlar(c.visivel, c.pedido, c.grade), c.modo) << c.caso;
        EXPECT_EQ(p.Modo(), c.modo) << c.caso;
        EXPECT_EQ(p.EmEdicao(), c.modo != M::Navegar) << c.caso;
        const auto& r = p.Paineis();
        EXPECT_EQ(std::make_tuple(r.Botoes, r.Edicao, r.Novo, r.Finais, r.Excluir),
                  std::make_tuple(c.paineis.Botoes, c.paineis.Edicao, c.paineis.Novo, c.paineis.Finais,
                                  c.paineis.Excluir))
            << c.caso;
    }
    // The letters the register has always used.
    EXPECT_EQ(static_cast<char>(M::Navegar), 'B');
    EXPECT_EQ(static_cast<char>(M::Incluir), 'I');
    EXPECT_EQ(static_cast<char>(M::Editar), 'E');
    // Back to browsing ends the entry.
    TDetalhePresenter p(true);
    p.Controlar(true, M::Editar, {true, 1, true});
    EXPECT_TRUE(p.EmEdicao());
    p.Controlar(true, M::Navegar, {true, 1, true});
    EXPECT_FALSE(p.EmEdicao());
}

// The establishment quantities show their thousands grouped (the area with two decimals, the counts whole); a
// count typed with a fraction or text that is no number stays as typed; the dots typed anywhere are
// thousands.
TEST(ContribuinteModelo, QuantitiesShowTheirThousandsGroupedAndTheDotsTypedAreThousands) {
    using C = TCampoContribuinte;
    struct Case {
        C campo;
        const char *texto, *mostrado;
    };
    for (const Case& k :
         {Case{C::TllAreaComercial, "1234,5", "1.234,50"}, Case{C::TllAreaComercial, "0", "0,00"},
          Case{C::TllAreaComercial, "1234,567", "1234,567"}, Case{C::TllNumeroEmpregados, "12345", "12.345"},
          Case{C::TllJogosNumeroMesas, "1.2", "12"}, Case{C::TllJogosNumeroMesas, "12,9", "12,9"},
          Case{C::TllEnsinoNumeroSalas, "", ""}, Case{C::TllEnsinoNumeroSalas, ",", ","},
          Case{C::Nome, "1234", "1234"}})
        EXPECT_EQ(TContribuinteModelo::QuantidadeMostrada(k.campo, k.texto), k.mostrado) << k.texto;
    EXPECT_TRUE(TContribuinteModelo::EhQuantidade(C::TllJogosNumeroAparelhos));
    EXPECT_FALSE(TContribuinteModelo::EhQuantidade(C::Cep));

    TCamposContribuinte c{{"ed_tipo", "J"},
                          {"ed_cpf_cnpj", "11222333000181"},
                          {"ed_nome", "EMPRESA"},
                          {"ed_tll_area_comercial", "1.2345,5"},
                          {"ed_tll_jogos_numero_pistas", "1.2"}};
    TContribuinte contribuinte;
    TContribuinteModelo::PreencherObjeto(c, contribuinte, nullptr);
    EXPECT_EQ(contribuinte.TllAreaComercial().Value(), Platform::Rtl::TDecimal::Parse("12345.5"));
    EXPECT_EQ(contribuinte.TllJogosNumeroPistas().Value(), Platform::Rtl::TDecimal::Parse("12"));
    const auto mostrados = TContribuinteModelo::PreencherCampos(contribuinte);
    EXPECT_EQ(mostrados.at("ed_tll_area_comercial"), "12.345,50");
    EXPECT_EQ(mostrados.at("ed_tll_jogos_numero_pistas"), "12");
    EXPECT_EQ(mostrados.at("ed_tll_numero_empregados"), "");
}
