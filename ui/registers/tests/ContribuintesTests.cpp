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
using CC = TCampoContribuinte;

// One set of fields and one state run through the whole test, J to F to J and then the regime
// table, so each stage starts from what the one before left. The order of the steps is therefore
// part of the test: TipoPessoa empties values in c itself, and the caption it returned is passed
// back in on the next call.
TEST(ContribuinteModelo, PersonKindSetsMasksCaptionsRequiredSetAndEmptiesWhatTheOtherKindHad) {
    // The option "S" and the size "1" are what open the regime for a company; with other values
    // the state after the first call would not list RegApTribSn as required.
    TCamposContribuinte c{{CC::Tipo, "J"},
                          {CC::CpfCnpj, "11.222.333/0001-81"},
                          {CC::Simples, "S"},
                          {CC::PorteEmpresa, "1"},
                          {CC::RegApTribSn, "1"}};
    auto e = TContribuinteModelo::TipoPessoa(c, true, "CNPJ:");
    EXPECT_TRUE(e.OutrasInformacoesVisivel);
    EXPECT_EQ(e.RotuloData, "Dt. de Abertura:");
    EXPECT_TRUE(e.RegimeSNHabilitado);
    // The regime joins the three fields a company must fill because the option and size allow it.
    // The next test gives a J with no option, and there the set has just the three.
    EXPECT_EQ(e.Obrigatorios, (std::set<TCampoContribuinte>{CC::Simples, CC::PorteEmpresa,
                                                            CC::TllAreaComercial, CC::RegApTribSn}));
    // The kind is J and the caption passed in is already the CNPJ one, so the number typed must
    // survive the call.
    EXPECT_EQ(c[CC::CpfCnpj], "11.222.333/0001-81");
    // J to F: the CNPJ, the Simples option, the size and the regime go; the date is a birth date.
    c[CC::Tipo] = "F";
    e = TContribuinteModelo::TipoPessoa(c, true, e.RotuloDocumento);
    EXPECT_EQ(e.RotuloDocumento, "CPF.:");
    EXPECT_EQ(e.MascaraDocumento, Zuv::Ui::TTipoPessoa::Fisica);
    EXPECT_EQ(e.RotuloData, "Data Nascimento:");
    // The four flags are joined so that a single one left on fails the check; the failure text
    // does not say which.
    EXPECT_FALSE(e.OutrasInformacoesVisivel || e.SimplesHabilitado || e.PorteHabilitado ||
                 e.RegimeSNHabilitado);
    EXPECT_TRUE(e.AutonomoHabilitado);
    for (const auto campo : {CC::CpfCnpj, CC::Simples, CC::PorteEmpresa, CC::RegApTribSn})
        EXPECT_EQ(c[campo], "") << NomeDoCampo(campo);
    // The comparison is of the whole set, so the company's required fields must be gone and not
    // merely joined by Autonomo.
    EXPECT_EQ(e.Obrigatorios, (std::set<TCampoContribuinte>{CC::Autonomo}));
    // Back to J: required again.
    c[CC::Tipo] = "J";
    // Going back does not restore what was emptied: the option and the size are blank now, which
    // is why they have to be asked for again.
    e = TContribuinteModelo::TipoPessoa(c, true, e.RotuloDocumento);
    EXPECT_EQ(e.RotuloDocumento, "CNPJ:");
    EXPECT_TRUE(e.Obrigatorios.count(CC::Simples) && e.Obrigatorios.count(CC::PorteEmpresa));

    // The regime follows the option and the size.
    struct Case {
        const char *simples, *porte;
        bool habilitado;
    };
    // The regime needs both conditions. "S" with size 1 or 2 opens it, size 3 closes it in spite
    // of the "S", "N" closes it in spite of size 1, and a form with neither leaves it closed.
    for (const Case& r : {Case{"S", "1", true}, Case{"S", "2", true}, Case{"S", "3", false},
                          Case{"N", "1", false}, Case{"", "", false}}) {
        c[CC::Simples] = r.simples;
        c[CC::PorteEmpresa] = r.porte;
        // Set again for each row, because a row that closes the regime empties it. Without this,
        // the "N" row would start with the blank left by the size 3 row and would prove nothing
        // about emptying.
        c[CC::RegApTribSn] = "2";
        // The state e is carried from row to row and changed in place, so the size 3 row also
        // shows that RegApTribSn is taken out of the required set after the size 2 row had put it
        // in.
        TContribuinteModelo::RegimeSN(c, e);
        EXPECT_EQ(e.RegimeSNHabilitado, r.habilitado) << r.simples << r.porte;
        EXPECT_EQ(e.Obrigatorios.count(CC::RegApTribSn) == 1, r.habilitado);
        EXPECT_EQ(c[CC::RegApTribSn], r.habilitado ? "2" : "") << r.simples << r.porte;
    }
}

// What each person kind leaves on the form, by field id: the document's caption and the kind its box is
// masked for (no kind keeps the caption it had and the company's mask), the date's caption and the fields
// required beside the design marks.
TEST(ContribuinteModelo, EachPersonKindGivesItsDocumentMaskCaptionsAndRequiredFieldsById) {
    using Zuv::Ui::TTipoPessoa;
    struct Case {
        const char *tipo, *rotuloAnterior, *rotulo;
        TTipoPessoa mascara;
        const char* rotuloData;
        std::set<TCampoContribuinte> obrigatorios;
    };
    // The two rows without a kind differ in the earlier caption alone: "CPF.:" is kept although
    // the mask is the company's, while a blank caption falls back to "CNPJ:". Neither row requires
    // a field.
    for (const Case& k :
         {Case{"J",
               "",
               "CNPJ:",
               TTipoPessoa::Juridica,
               "Dt. de Abertura:",
               {CC::Simples, CC::PorteEmpresa, CC::TllAreaComercial}},
          Case{"F", "CNPJ:", "CPF.:", TTipoPessoa::Fisica, "Data Nascimento:", {CC::Autonomo}},
          Case{"", "CPF.:", "CPF.:", TTipoPessoa::Juridica, "Dt. de Abertura:", {}},
          Case{"", "", "CNPJ:", TTipoPessoa::Juridica, "Dt. de Abertura:", {}}}) {
        SCOPED_TRACE(std::string(k.tipo) + "/" + k.rotuloAnterior);
        TCamposContribuinte c{{CC::Tipo, k.tipo}};
        const auto e = TContribuinteModelo::TipoPessoa(c, false, k.rotuloAnterior);
        EXPECT_EQ(e.RotuloDocumento, k.rotulo);
        EXPECT_EQ(e.MascaraDocumento, k.mascara);
        EXPECT_EQ(e.RotuloData, k.rotuloData);
        EXPECT_EQ(e.Obrigatorios, k.obrigatorios);
        // Obrigatorio must agree with the set for fields outside it too. RegApTribSn is in no
        // row's set, since these forms carry no Simples option, so it is expected to be false
        // throughout.
        for (const auto campo :
             {CC::Simples, CC::PorteEmpresa, CC::TllAreaComercial, CC::Autonomo, CC::RegApTribSn})
            EXPECT_EQ(e.Obrigatorio(campo), k.obrigatorios.count(campo) == 1) << NomeDoCampo(campo);
    }
}

// The order of the checks shows in the row for 111.111.111-11: the number has bad check digits and
// another holder, and the message must be the duplicate one. An old row can therefore keep
// blocking its number for others.
TEST(ContribuinteModelo, AnotherHoldersNumberIsRefusedBeforeItsCheckDigitsAreLookedAt) {
    // Taxpayer 10 holds the CPF 52998224725; taxpayer 20 holds the invalid 11111111111 (an old row).
    std::vector<std::pair<std::string, int>> perguntas;
    // This stands in for the database and answers whether a taxpayer other than AChave holds the
    // number. The key 0 of a new taxpayer matches no holder, so a number already held counts as
    // taken. The questions are recorded to check what the model really asks.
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
    // Row one passes because taxpayer 10 is the holder itself and the digits are valid. Zeros are
    // digits, so 00.000.000/0000-00 is checked and refused, as is the CNPJ cut short at 0001,
    // while "___.___" holds no digit at all and is accepted as a blank.
    for (const Case& r :
         {Case{"F", "529.982.247-25", 10, "", false},
          Case{"F", "529.982.247-25", 0, TContribuinteModelo::MensagemDuplicado, false},
          Case{"F", "111.111.111-11", 10, TContribuinteModelo::MensagemDuplicado, false},
          Case{"F", "123.456.789-00", 0, "CPF inválido!", true},
          Case{"J", "00.000.000/0000-00", 0, "CNPJ inválido!", true},
          Case{"J", "11.222.333/0001", 0, "CNPJ inválido!", true},
          Case{"J", "11.222.333/0001-81", 0, "", false}, Case{"J", "___.___", 0, "", false}}) {
        // An empty result means the number was accepted, which the table writes as an empty
        // message.
        const auto recusa = modelo.ValidarCpfCnpj({{CC::Tipo, r.tipo}, {CC::CpfCnpj, r.numero}}, r.chave);
        EXPECT_EQ(recusa ? recusa->Mensagem : "", r.mensagem) << r.numero << " " << r.chave;
        // Erro exists only on a refusal. It tells the two kinds apart: a duplicate is not flagged
        // as an error, bad check digits are.
        if (recusa) {
            EXPECT_EQ(recusa->Erro, r.erro) << r.numero;
        }
    }
    // The lookup receives the bare digits and the taxpayer's own key, so the punctuation has to be
    // stripped before the question is asked.
    EXPECT_EQ(perguntas.front(), (std::pair<std::string, int>{"52998224725", 10}));
}

TEST(ContribuinteModelo, SimplesQueryOpensTheConfiguredAddress) {
    std::vector<std::string> abertos;
    // The query needs no duplicate lookup, so that function is null here. The opener records the
    // address instead of starting a browser.
    TContribuinteModelo modelo({nullptr,
                                [&](const std::string& AUrl) {
                                    abertos.push_back(AUrl);
                                    return true;
                                },
                                "https://consulta.example/simples"});
    // The question is put when the option is "S" and the second argument is true; either one
    // missing is enough to skip it.
    EXPECT_TRUE(TContribuinteModelo::PerguntarSimples({{CC::Simples, "S"}}, true));
    EXPECT_FALSE(TContribuinteModelo::PerguntarSimples({{CC::Simples, "S"}}, false));
    EXPECT_FALSE(TContribuinteModelo::PerguntarSimples({{CC::Simples, "N"}}, true));
    EXPECT_TRUE(modelo.ConsultarSimples());
    EXPECT_EQ(abertos, (std::vector<std::string>{"https://consulta.example/simples"}));
    // With no opener the query answers false instead of calling through a null function.
    EXPECT_FALSE(TContribuinteModelo({nullptr, nullptr, ""}).ConsultarSimples());
}

// The texts go through PreencherObjeto into the entity and back through PreencherCampos. The way
// back gives the stored form, so punctuation and labels typed at the start do not return.
TEST(ContribuinteModelo, TextsAreStoredAsTheColumnsKeepThem) {
    const std::string complemento(50, 'C');
    TCamposContribuinte c{{CC::Tipo, "J"},
                          {CC::CpfCnpj, "11.222.333/0001-81"},
                          {CC::Nome, "EMPRESA"},
                          {CC::Cep, "90010-000"},
                          {CC::Numero, "10"},
                          {CC::Complemento, complemento},
                          {CC::InscricaoImobiliaria, "01.02.003.0004.05"},
                          {CC::InscricaoMunicipal, ""},
                          {CC::Simples, "S"},
                          {CC::PorteEmpresa, "2"},
                          {CC::RegApTribSn, "2 - Regime de apuração"},
                          {CC::RegEspTrib, ""},
                          {CC::DataAbertura, "05/03/2020"},
                          {CC::TllAreaComercial, "1.234,567"},
                          {CC::TllNumeroEmpregados, "12,9"}};
    TContribuinte contribuinte;
    std::vector<std::string> situacoes;
    // The factory notes each code asked of it, so the test can later tell whether a second fill
    // asked for a status again.
    auto situacao = [&](const std::string& ACodigo) {
        situacoes.push_back(ACodigo);
        auto s = std::make_shared<TSituacaoCadastral>();
        s->SetCodigo(ACodigo);
        return s;
    };
    TContribuinteModelo::PreencherObjeto(c, contribuinte, situacao);
    ASSERT_TRUE(contribuinte.Status());
    // The taxpayer had no status, so the fill asked the factory for one, with the code "02".
    EXPECT_EQ(contribuinte.Status()->Codigo(), "02");
    EXPECT_EQ(contribuinte.CpfCnpj(), "11222333000181");
    EXPECT_EQ(contribuinte.Cep(), "90010000");
    EXPECT_EQ(contribuinte.EnderecoComplemento().Value(), complemento);
    EXPECT_EQ(contribuinte.InscricaoCadastroImob().Value(), "0102003000405");
    // An empty municipal registration is stored as an empty text and not as null, whereas
    // NomeFantasia, which the fields do not carry, stays null.
    ASSERT_TRUE(contribuinte.InscricaoMunicipal().HasValue());
    EXPECT_EQ(contribuinte.InscricaoMunicipal().Value(), "");
    EXPECT_FALSE(contribuinte.NomeFantasia().HasValue());
    // The number in front is what gets stored: "2 - Regime de apuração" gives 2. The blank
    // RegEspTrib below becomes 0.
    EXPECT_EQ(contribuinte.RegimeApuracaoSN().Value(), 2);
    EXPECT_EQ(contribuinte.RegimeEspecialTributacao(), 0);
    EXPECT_EQ(contribuinte.PorteEmpresa().Value(), 2);
    // The dot is dropped as a thousands mark, the comma is the decimal point, and the surplus
    // decimals are cut: 1.234,567 gives 1234.56 where rounding would give 1234.57. The employees
    // go the same way, 12,9 to 12 and not 13.
    EXPECT_EQ(contribuinte.TllAreaComercial().Value(), Platform::Rtl::TDecimal::Parse("1234.56"));
    EXPECT_EQ(contribuinte.TllNumeroEmpregados().Value(), Platform::Rtl::TDecimal::Parse("12"));
    EXPECT_FALSE(contribuinte.TllHoteisNumeroQuartos().HasValue());
    // The text is read day first, so 05/03/2020 is the fifth of March.
    EXPECT_EQ(contribuinte.DataAbertura().Value(), Platform::Rtl::EncodeDate(2020, 3, 5));
    // A taxpayer with a status keeps it.
    TContribuinteModelo::PreencherObjeto(c, contribuinte, situacao);
    // The second fill found a status and did not call the factory, so the list still has its one
    // entry.
    EXPECT_EQ(situacoes.size(), 1u);
    const auto mostrados = TContribuinteModelo::PreencherCampos(contribuinte);
    EXPECT_EQ(mostrados.at(CC::Complemento), complemento);
    EXPECT_EQ(mostrados.at(CC::CpfCnpj), "11222333000181");
    EXPECT_EQ(mostrados.at(CC::RegApTribSn), "2");
    EXPECT_EQ(mostrados.at(CC::Uf), "");
}

// The table of fields must follow the ids exactly, since the test reads a row's place as its id.
TEST(ContribuinteModelo, EveryFieldIsNamedOnceAndFoundByItsName) {
    std::set<std::string> nomes;
    for (std::size_t i = 0; i < CamposContribuinte().size(); ++i) {
        const auto& c = CamposContribuinte()[i];
        // A row inserted or moved without the same change in the enumeration fails here, with the
        // name of the first field out of place.
        EXPECT_EQ(static_cast<std::size_t>(c.Campo), i) << c.Nome;
        EXPECT_EQ(std::string(NomeDoCampo(c.Campo)), c.Nome);
        EXPECT_EQ(CampoDoNome(c.Nome), c.Campo) << c.Nome;
        EXPECT_TRUE(nomes.insert(c.Nome).second) << c.Nome;
    }
    // The loop would pass on a table that stopped early; the last row shows that it reaches
    // Observacao.
    EXPECT_EQ(CamposContribuinte().back().Campo, TCampoContribuinte::Observacao);
    EXPECT_FALSE(CampoDoNome("ed_cnae"));
    TCamposContribuinte c{{TCampoContribuinte::Tipo, "J"}};
    EXPECT_EQ(c[CC::Tipo], "J");
    // Reading a field that was not given yields an empty text and does not add it, which the
    // Contem check right after confirms.
    EXPECT_EQ(c.Texto(TCampoContribuinte::Nome), "");
    EXPECT_FALSE(c.Contem(TCampoContribuinte::Nome));
}

// Controlar is asked for a mode and may answer with another: what it returns, what Modo keeps and
// what the panels show must agree.
TEST(DetalhePresenter, ModesFollowTheRowsAndTheListAndSetThePanels) {
    using M = TModoDetalhe;
    // As the cases show, the grid's values are whether the list is there, how many rows it has and
    // whether one is current.
    struct Case {
        const char* caso;
        bool exigeLista, visivel;
        M pedido;
        RGradeDetalhe grade;
        M modo;
        RPaineisDetalhe paineis; // Botoes, Edicao, Novo, Finais, Excluir
    };
    // A hidden page goes back to browsing with the five panels off, whatever was asked. Editing
    // needs a current row; inserting needs the list unless the page does without it. While
    // browsing, Excluir follows the row count and not the current row: two rows with none current
    // still show it.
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
        // A new presenter for each case keeps the mode of one from reaching the next.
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
    // The same presenter takes both calls, so the second has to undo the mode and not just start
    // from a fresh one.
    p.Controlar(true, M::Editar, {true, 1, true});
    EXPECT_TRUE(p.EmEdicao());
    p.Controlar(true, M::Navegar, {true, 1, true});
    EXPECT_FALSE(p.EmEdicao());
}

// The establishment quantities show their thousands grouped (the area with two decimals, the counts whole); a
// count typed with a fraction or text that is no number stays as typed; the dots typed anywhere are
// thousands.
TEST(ContribuinteModelo, QuantitiesShowTheirThousandsGroupedAndTheDotsTypedAreThousands) {
    struct Case {
        CC campo;
        const char *texto, *mostrado;
    };
    // A value is regrouped when the shown form can hold it: 1234,5 becomes 1.234,50, but 1234,567
    // has a third decimal that two places would lose, so it stays. "1.2" reads as 12 once the dot
    // is dropped. Nome is no quantity, so its 1234 gets no dot.
    for (const Case& k :
         {Case{CC::TllAreaComercial, "1234,5", "1.234,50"}, Case{CC::TllAreaComercial, "0", "0,00"},
          Case{CC::TllAreaComercial, "1234,567", "1234,567"},
          Case{CC::TllNumeroEmpregados, "12345", "12.345"}, Case{CC::TllJogosNumeroMesas, "1.2", "12"},
          Case{CC::TllJogosNumeroMesas, "12,9", "12,9"}, Case{CC::TllEnsinoNumeroSalas, "", ""},
          Case{CC::TllEnsinoNumeroSalas, ",", ","}, Case{CC::Nome, "1234", "1234"}})
        EXPECT_EQ(TContribuinteModelo::QuantidadeMostrada(k.campo, k.texto), k.mostrado) << k.texto;
    EXPECT_TRUE(TContribuinteModelo::EhQuantidade(CC::TllJogosNumeroAparelhos));
    EXPECT_FALSE(TContribuinteModelo::EhQuantidade(CC::Cep));

    // The dot in "1.2345,5" is not at a thousands place and is dropped all the same: 12345,5 is
    // stored and later shown as 12.345,50.
    TCamposContribuinte c{{CC::Tipo, "J"},
                          {CC::CpfCnpj, "11222333000181"},
                          {CC::Nome, "EMPRESA"},
                          {CC::TllAreaComercial, "1.2345,5"},
                          {CC::TllJogosNumeroPistas, "1.2"}};
    TContribuinte contribuinte;
    // No status factory is given; the quantities must be stored without one.
    TContribuinteModelo::PreencherObjeto(c, contribuinte, nullptr);
    EXPECT_EQ(contribuinte.TllAreaComercial().Value(), Platform::Rtl::TDecimal::Parse("12345.5"));
    EXPECT_EQ(contribuinte.TllJogosNumeroPistas().Value(), Platform::Rtl::TDecimal::Parse("12"));
    const auto mostrados = TContribuinteModelo::PreencherCampos(contribuinte);
    EXPECT_EQ(mostrados.at(CC::TllAreaComercial), "12.345,50");
    EXPECT_EQ(mostrados.at(CC::TllJogosNumeroPistas), "12");
    // A quantity that was not filled in is shown blank and not as a zero.
    EXPECT_EQ(mostrados.at(CC::TllNumeroEmpregados), "");
}
