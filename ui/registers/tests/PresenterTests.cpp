// The generic register form's presenter, headless: a view of the test's own holds the fields' texts, marks
// and messages; the rules of the descriptors run as the screens run them.
#include <gtest/gtest.h>
#include <map>
#include "DataService.Receita.h"
#include "Entidades.Zuv.h"
#include "Platform.Orm.Mapping.h"
#include "UFCadRegistro.Presenter.h"
#include "UFCadSELIC.Presenter.h"
#include "UFCancelarImovel.Presenter.h"
#include "Vantrel.Persistence.DAO.h"
#include "Zuv.Migrations.Testing.h"
#include "Zuv.Model.Testing.h"
#include "Zuv.Ui.Registers.Tributarios.h"
#include "Zuv.Registers.Tributarios.h"
#include "app/UFuncoes.h"
#include "Platform.Db.Query.h"

using namespace Zuv::Ui::Registers;
using namespace Zuv::Model;
using Platform::Orm::TObjectRef;
using Platform::Rtl::EncodeDate;
using Platform::Rtl::TDecimal;
using Zuv::Registers::TRegrasReceita;
using Zuv::Registers::TRegrasTomador;
using Zuv::Ui::TModo;
using Zuv::Ui::TState;

namespace {

// Stores what the presenter sets and returns what the test typed. Tests often read the maps with
// operator[], which yields false or page 0 for a field never touched, so an expected false also
// passes when the presenter did nothing.
class TVisaoTeste : public ICadRegistroView {
public:
    std::map<std::string, std::string> Textos, Rotulos;
    std::map<std::string, bool> Obrigatorios, Habilitados;
    std::map<std::string, int> Paginas;
    std::map<std::string, std::string> Mascaras;
    std::string Foco, Informacao, Aviso, Erro;
    bool NoCancelar = false;
    // A field never written reads as empty, the same as one left blank.
    std::string Texto(const std::string& ACampo) const override {
        const auto it = Textos.find(ACampo);
        return it == Textos.end() ? "" : it->second;
    }
    void DefinirTexto(const std::string& ACampo, const std::string& ATexto) override {
        Textos[ACampo] = ATexto;
    }
    // The labels start empty here, unlike on a real form. A test whose rule compares a caption has
    // to put it into Rotulos first.
    std::string TextoDoRotulo(const std::string& ACampo) const override {
        const auto it = Rotulos.find(ACampo);
        return it == Rotulos.end() ? "" : it->second;
    }
    void DefinirRotulo(const std::string& ACampo, const std::string& ATexto) override {
        Rotulos[ACampo] = ATexto;
    }
    void DefinirObrigatorio(const std::string& ACampo, bool A) override { Obrigatorios[ACampo] = A; }
    void Habilitar(const std::string& ACampo, bool A) override { Habilitados[ACampo] = A; }
    void Focar(const std::string& ACampo) override { Foco = ACampo; }
    void MostrarPagina(const std::string& ANotebook, int APagina) override { Paginas[ANotebook] = APagina; }
    void DefinirMascara(const std::string& ACampo, const std::string& AMascara) override {
        Mascaras[ACampo] = AMascara;
    }
    // Tells the presenter that the field is being left for the Cancel button. The test sets the
    // flag by hand.
    bool FocoNoCancelar() const override { return NoCancelar; }
    // The three kinds of message are kept apart, since a refusal's kind is part of the rule. Each
    // holds only the last text until the test clears it.
    void Informar(const std::string& AMensagem) override { Informacao = AMensagem; }
    void Avisar(const std::string& AMensagem) override { Aviso = AMensagem; }
    void Errar(const std::string& AMensagem) override { Erro = AMensagem; }
};

// Joins the descriptor of a form class, a recording view and the presenter that works on both.
// Services the test does not supply keep their default.
struct TTela {
    explicit TTela(const std::string& AClasse, RServicosCadastro AServicos = {})
        : P(Descritor(AClasse), V, std::move(AServicos)) {}
    // Must stay above P: members are built in the order of their declaration, and the presenter is
    // given this view in its constructor. It is also destroyed after the presenter.
    TVisaoTeste V;
    TCadRegistroPresenter P;
};

// The mapping is built at the first call and shared by every test of the program.
std::shared_ptr<Platform::Orm::TMappingExplorer> Explorador() {
    static auto explorer = Zuv::Model::Testing::ModelExplorer();
    return explorer;
}

} // namespace

TEST(CadRegistroPresenter, NextNatureCodeIsProposedAndRefusedAfterNinetyNine) {
    struct Case {
        int maior;
        const char* codigo;
        bool recusado;
    };
    // 21 proposes 22 and 0 proposes 01, filled to two digits. After 99 no two-digit code is left,
    // so the field stays empty and a message appears. The other defaults and the focus on the
    // description are set in all three cases.
    for (const Case& c : {Case{21, "22", false}, Case{0, "01", false}, Case{99, "", true}}) {
        RServicosCadastro s;
        s.MaiorCodigoNatureza = [&] { return c.maior; };
        TTela t("TFCadNaturezaITBI", s);
        t.P.DepoisDeNovo();
        EXPECT_EQ(t.V.Texto("ed_codigo"), c.codigo) << c.maior;
        EXPECT_EQ(t.V.Informacao.empty(), !c.recusado) << c.maior;
        EXPECT_EQ(t.V.Texto("ed_permitir_transmitente"), "S");
        EXPECT_EQ(t.V.Texto("ed_fracao_valor_venal"), "100,00 %");
        EXPECT_EQ(t.V.Foco, "ed_descricao");
        // The code can be typed on a new record and is locked once an existing one is edited.
        EXPECT_TRUE(t.V.Habilitados["ed_codigo"]);
        t.P.DepoisDeEditar();
        EXPECT_FALSE(t.V.Habilitados["ed_codigo"]);
    }
}

TEST(CadRegistroPresenter, BankCodeIsZeroFilledWhenLeftAndBeforeSaving) {
    TTela t("TFCadBancos");
    t.P.DepoisDeNovo();
    // Short codes are filled to four digits, so 1 and 001 both end as 0001. An empty field becomes
    // 0000, and a full code is left as it is.
    for (const auto& [digitado, guardado] : std::vector<std::pair<std::string, std::string>>{
             {"1", "0001"}, {"", "0000"}, {"0001", "0001"}, {"001", "0001"}}) {
        t.V.Textos["ed_codigo"] = digitado;
        t.P.AoSair("ed_codigo");
        EXPECT_EQ(t.V.Texto("ed_codigo"), guardado);
    }
    // This time the field is not left before saving, so the validation itself has to fill 41 to
    // 0041.
    t.V.Textos["ed_codigo"] = "41";
    EXPECT_TRUE(t.P.ValidarAntesDeSalvar());
    EXPECT_EQ(t.V.Texto("ed_codigo"), "0041");
}

TEST(CadRegistroPresenter, TypedValuesAreCheckedByKindAndRange) {
    struct Case {
        const char* classe;
        const char* campo;
        const char* texto;
        const char* mensagem;
    };
    // The cases keep raw pointers into this string and the next one, so both have to live until
    // the loop ends.
    const std::string lc116 = Zuv::Registers::TRegrasCadastro::MensagemLC116;
    // One character over the limit of 100.
    const std::string longo(101, 'A');
    // 5,00 is the highest rate still taken and 5,01 the first one refused. The percent sign is
    // accepted in a number. The date case has the right form but names a day that February does
    // not have.
    for (const Case& c :
         {Case{"TFCadServicos", "ed_aliquota_iss", "5,00 %", ""},
          Case{"TFCadServicos", "ed_aliquota_iss", "5,01", lc116.c_str()},
          Case{"TFCadServicos", "ed_reducao_base_calculo", "100,01 %",
               "O valor de Redução Base de Cálculo deve estar entre 0 e 100."},
          Case{"TFCadServicos", "ed_aliquota_iss", "cinco", "'cinco' não é um valor válido."},
          Case{"TFCadINSS", "ed_data", "31/02/2026", "'31/02/2026' não é uma data válida."},
          Case{"TFCadTIDAMTipo", "ed_codigo", "A", "O campo Código aceita somente números."},
          Case{"TFCadTICidade", "ed_codigo_ibge", "43A4", "O campo Código IBGE aceita somente números."},
          Case{"TFCadBancos", "ed_descricao", longo.c_str(),
               "O campo Descrição aceita no máximo 100 caracteres."}}) {
        const auto* campo = Descritor(c.classe).Campo(c.campo);
        ASSERT_NE(campo, nullptr) << c.campo;
        // Works on the descriptor and the text alone, without a form. No value means accepted,
        // which the comparison turns into an empty message.
        const auto recusa = TCadRegistroPresenter::RecusaCampo(*campo, c.texto);
        EXPECT_EQ(recusa ? recusa->Mensagem : "", c.mensagem) << c.classe << " " << c.texto;
    }
}

TEST(CadRegistroPresenter, ARefusedValueIsShownFocusedAndNothingIsCopied) {
    TTela t("TFCadServicos");
    t.P.DepoisDeNovo();
    t.V.Textos["ed_codigo_servico"] = "01.01";
    t.V.Textos["ed_aliquota_iss"] = "5,01";
    EXPECT_FALSE(t.P.ValidarAntesDeSalvar());
    // The rate's own validation error.
    EXPECT_EQ(t.V.Erro, Zuv::Registers::TRegrasCadastro::MensagemLC116);
    EXPECT_EQ(t.V.Informacao, "");
    EXPECT_EQ(t.V.Foco, "ed_aliquota_iss");
    // Without an LC 116 item the service is refused with its own message.
    t.V.Textos["ed_aliquota_iss"] = "2,00 %";
    // Two spaces count as no code. The rate is corrected first, so that its error no longer hides
    // this message.
    t.V.Textos["ed_codigo_servico"] = "  ";
    EXPECT_FALSE(t.P.ValidarAntesDeSalvar());
    EXPECT_EQ(t.V.Informacao, "É necessário informar um código de serviço da lei 116/2003!");
}

// A number field refuses, as it is left, a value outside its range or text that is no number, with its own
// error and the focus kept; leaving it for the Cancel button checks nothing.
TEST(CadRegistroPresenter, ANumberFieldRefusesAValueOutsideItsRangeAsItIsLeft) {
    const std::string lc116 = Zuv::Registers::TRegrasCadastro::MensagemLC116;
    struct Case {
        const char *classe, *campo, *texto;
        bool cancelar;
        std::string erro;
    };
    for (const Case& c : {Case{"TFCadServicos", "ed_aliquota_iss", "5,01", false, lc116},
                          Case{"TFCadServicos", "ed_aliquota_iss", "5,00 %", false, ""},
                          Case{"TFCadServicos", "ed_aliquota_iss", "5,01", true, ""},
                          Case{"TFCadINSS", "ed_aliquota", "100,0001", false,
                               "O valor de Alíquota deve estar entre 0 e 100."},
                          Case{"TFCadUFIR", "ed_valor", "dez", false, "'dez' não é um valor válido."},
                          Case{"TFCadIR", "ed_faixa1", "R$ 2.259,20", false, ""}}) {
        // The date is fixed, so that defaults taken from today do not change with the day of the
        // run.
        TTela t(c.classe, RServicosCadastro{.Hoje = [] { return EncodeDate(2026, 12, 16); }});
        t.P.DepoisDeNovo();
        // Opening the record may have set the focus. It is cleared so that an empty value
        // afterwards means that leaving the field did not move it back.
        t.V.Foco.clear();
        // The same 5,01 that is refused elsewhere passes without a message when the field is left
        // for Cancel.
        t.V.NoCancelar = c.cancelar;
        t.V.Textos[c.campo] = c.texto;
        t.P.AoSair(c.campo);
        EXPECT_EQ(t.V.Erro, c.erro) << c.classe << " " << c.texto;
        EXPECT_EQ(t.V.Informacao, "") << c.classe << " " << c.texto;
        EXPECT_EQ(t.V.Foco, c.erro.empty() ? "" : c.campo) << c.classe << " " << c.texto;
    }
}

TEST(CadRegistroPresenter, ServiceInssReductionIsRequiredOnlyWhileWithheld) {
    TTela t("TFCadServicos");
    // In the browse state a change event must not enable anything, even though the flag says "S".
    t.P.SetEstado(TState::browse);
    t.V.Textos["ed_deduzir_inss"] = "S";
    t.P.AoMudar("ed_deduzir_inss");
    EXPECT_FALSE(t.V.Habilitados["ed_inss_deducao"]);
    // A new record starts with the deduction switched on: its field is enabled and required
    // without any change event from the test.
    t.P.DepoisDeNovo();
    EXPECT_EQ(t.V.Texto("ed_reducao_base_calculo"), "0,00 %");
    EXPECT_TRUE(t.V.Habilitados["ed_inss_deducao"]);
    EXPECT_TRUE(t.V.Obrigatorios["ed_inss_deducao"]);
    t.V.Textos["ed_deduzir_inss"] = "N";
    t.P.AoMudar("ed_deduzir_inss");
    EXPECT_FALSE(t.V.Habilitados["ed_inss_deducao"]);
    EXPECT_FALSE(t.V.Obrigatorios["ed_inss_deducao"]);
    // The value shown in the disabled edit is still stored.
    t.V.Textos = {{"ed_descricao", "CONSULTORIA"},  {"ed_aliquota_iss", "2,00 %"},
                  {"ed_reducao_base_calculo", "0"}, {"ed_deduzir_inss", "N"},
                  {"ed_inss_deducao", "11,00 %"},   {"ed_irrf_deducao", "0"},
                  {"ed_cobrar_taxa", "S"}};
    // The text "11,00 %" of the disabled field is read as the number 11 and stored although the
    // flag is "N". The notes were never typed and are stored as an empty text, not as null.
    auto servico = std::make_shared<TServico>();
    t.P.PreencherObjeto(TObjectRef::Of(servico), *Explorador());
    ASSERT_TRUE(servico->InssDeducao().HasValue());
    EXPECT_EQ(servico->InssDeducao().Value(), TDecimal::Parse("11"));
    EXPECT_EQ(servico->IssAliquota(), TDecimal::Parse("2"));
    EXPECT_EQ(servico->Observacao().HasValue() ? servico->Observacao().Value() : "-", "");
}

TEST(CadRegistroPresenter, AgreementKindSwitchesPageAndRequiredFields) {
    TTela t("TFCadConvenios");
    t.P.DepoisDeNovo();
    EXPECT_EQ(t.V.Texto("ed_tipo"), "FEBRABAN");
    EXPECT_EQ(t.V.Texto("ed_pix"), "N");
    // Page 0 holds the FEBRABAN fields and page 1 the BACEN ones. The required marks move with the
    // page.
    EXPECT_EQ(t.V.Paginas["tipo"], 0);
    for (const char* c :
         {"ed_febraban_produto", "ed_febraban_segmento", "ed_febraban_valor", "ed_febraban_empresa"})
        EXPECT_TRUE(t.V.Obrigatorios[c]) << c;
    EXPECT_FALSE(t.V.Obrigatorios["ed_bacen_agencia"]);
    t.V.Textos["ed_tipo"] = "BACEN";
    t.P.AoMudar("ed_tipo");
    EXPECT_EQ(t.V.Paginas["tipo"], 1);
    for (const char* c : {"ed_bacen_agencia", "ed_bacen_conta", "ed_bacen_carteira"})
        EXPECT_TRUE(t.V.Obrigatorios[c]) << c;
    // Only branch, account and portfolio are required for BACEN; the check digits and the assignor
    // fields are not. The FEBRABAN company was required before the switch, so its mark must be
    // taken back.
    for (const char* c : {"ed_bacen_agencia_dv", "ed_bacen_conta_dv", "ed_bacen_cedente",
                          "ed_bacen_cedente_dv", "ed_febraban_empresa", "ed_tipo"})
        EXPECT_FALSE(t.V.Obrigatorios[c]) << c;
}

TEST(CadRegistroPresenter, FieldsAndEntityRoundTripInTheirFormats) {
    {
        TTela t("TFCadINSS");
        t.P.DepoisDeNovo();
        auto inss = std::make_shared<TInss>();
        inss->SetIdInss(4);
        inss->SetAliquota(TDecimal::Parse("7.5"));
        inss->SetValorTeto(TDecimal::Parse("7786.02"));
        inss->SetData(EncodeDate(2026, 1, 1));
        t.P.PreencherCampos(TObjectRef::Of(inss), *Explorador());
        // The rate is shown with four decimals and the ceiling as money with two: 7.5 becomes
        // 7,5000 % and 7786.02 becomes R$ 7.786,02.
        EXPECT_EQ(t.V.Texto("ed_aliquota"), "7,5000 %");
        EXPECT_EQ(t.V.Texto("ed_valor_teto"), "R$ 7.786,02");
        EXPECT_EQ(t.V.Texto("ed_data"), "01/01/2026");
    }
    {
        TTela t("TFCadUFIR");
        t.P.DepoisDeNovo();
        // The value is typed without a currency sign, stored as 3.1234 and shown again with the
        // sign and all four decimals.
        t.V.Textos = {{"ed_data", "01/07/2026"}, {"ed_valor", "3,1234"}};
        auto ufir = std::make_shared<TUfir>();
        t.P.PreencherObjeto(TObjectRef::Of(ufir), *Explorador());
        EXPECT_EQ(ufir->Valor(), TDecimal::Parse("3.1234"));
        t.P.PreencherCampos(TObjectRef::Of(ufir), *Explorador());
        EXPECT_EQ(t.V.Texto("ed_valor"), "R$ 3,1234");
    }
    {
        // Blank agreement fields are stored as empty texts, never null; the city's CEP too.
        TTela t("TFCadConvenios");
        t.P.DepoisDeNovo();
        t.V.Textos["ed_data"] = "16/12/2026";
        auto convenio = std::make_shared<TConvenio>();
        t.P.PreencherObjeto(TObjectRef::Of(convenio), *Explorador());
        ASSERT_TRUE(convenio->BacenConta().HasValue());
        EXPECT_EQ(convenio->BacenConta().Value(), "");
        EXPECT_EQ(convenio->Tipo().Value(), "FEBRABAN");
        EXPECT_EQ(convenio->Pix(), "N");
        TTela c("TFCadTICidade");
        c.P.DepoisDeNovo();
        c.V.Textos = {{"ed_codigo_ibge", "431490"}, {"ed_cidade", "PORTO ALEGRE"}, {"ed_uf", "RS"}};
        auto cidade = std::make_shared<TCidade>();
        c.P.PreencherObjeto(TObjectRef::Of(cidade), *Explorador());
        // The code is stored exactly as typed, here with six digits, without any filling.
        EXPECT_EQ(cidade->Codigo(), "431490");
        ASSERT_TRUE(cidade->Cep().HasValue());
        EXPECT_EQ(cidade->Cep().Value(), "");
    }
}

TEST(CadRegistroPresenter, CityCodeMustBeUniqueExceptForTheCityEdited) {
    std::vector<std::pair<std::string, int>> perguntas;
    RServicosCadastro s;
    // Answers that the code is taken unless city 12 is excluded, and records each question so that
    // the excluded key can be checked at the end.
    s.CidadeComCodigo = [&](const std::string& ACodigo, int AExcluida) {
        perguntas.emplace_back(ACodigo, AExcluida);
        return ACodigo == "4314902" && AExcluida != 12;
    };
    TTela t("TFCadTICidade", s);
    t.P.DepoisDeNovo();
    t.V.Textos["ed_codigo_ibge"] = "4314902";
    EXPECT_FALSE(t.P.ValidarAntesDeSalvar());
    EXPECT_EQ(t.V.Informacao, "Já existe uma cidade com o código IBGE informado!");
    EXPECT_EQ(t.V.Foco, "ed_codigo_ibge");
    auto cidade = std::make_shared<TCidade>();
    cidade->SetIdCidade(12);
    // Loading the entity gives the presenter the key it has to exclude. The entity has no code
    // set, so the code is typed again after this call.
    t.P.PreencherCampos(TObjectRef::Of(cidade), *Explorador());
    t.P.DepoisDeEditar();
    t.V.Textos["ed_codigo_ibge"] = "4314902";
    EXPECT_TRUE(t.P.ValidarAntesDeSalvar());
    // A new record asks with -1, which excludes nobody, and the edited one asks with its own key
    // 12. Each validation asks once.
    EXPECT_EQ(perguntas, (std::vector<std::pair<std::string, int>>{{"4314902", -1}, {"4314902", 12}}));
}

TEST(CadRegistroPresenter, OpeningModeFollowsTheUserKind) {
    using E = Zuv::Ui::TStateOfVisualComponents;
    for (bool sistema : {false, true}) {
        RServicosCadastro s;
        s.UsuarioSistema = [&] { return sistema; };
        TTela cidades("TFCadTICidade", s);
        // From the main window a system user gets the button panel and any other user only the
        // search.
        const TModo modo = cidades.P.ModoEfetivo(Zuv::Ui::ModoPadraoFormManager);
        EXPECT_EQ(modo.Contains(E::pnlBotoes), sistema);
        EXPECT_EQ(modo.Contains(E::modoSomenteBusca), !sistema);
        // A lookup's popup keeps its buttons, but only a system user may change a table without prefix.
        const TModo popup = cidades.P.ModoEfetivo(Zuv::Ui::ModoPadraoLookup);
        EXPECT_TRUE(popup.Contains(E::btnNovoVisible));
        EXPECT_EQ(popup.Contains(E::btnNovoEnabled), sistema);
        // A table with a prefix leaves the checks to the prefix.
        TTela bancos("TFCadBancos", s);
        EXPECT_TRUE(bancos.P.ModoEfetivo(Zuv::Ui::ModoPadraoFormManager).Contains(E::btnNovoEnabled));
        // Reference lists never offer their edit buttons.
        TTela lcp("TFCadTILCP116", s);
        // A reference list keeps its insert button off even for a system user, and its validation
        // refuses every save.
        EXPECT_FALSE(lcp.P.ModoEfetivo(Zuv::Ui::ModoPadraoLookup).Contains(E::btnNovoEnabled));
        EXPECT_FALSE(lcp.P.ValidarAntesDeSalvar());
    }
}

TEST(CadRegistroPresenter, StreetsOpenOnTheMunicipalityCityOrUnfilteredWithoutIt) {
    std::optional<RCidadeMunicipio> propria = RCidadeMunicipio{"4314902", "PORTO ALEGRE", "RS"};
    RServicosCadastro s;
    // The lambda reads the variable at each call, so the reset further down changes the answer for
    // forms created after it.
    s.CidadeMunicipio = [&] { return propria; };
    TTela t("TFCadLogradouros", s);
    ASSERT_TRUE(t.P.FiltroInicial());
    EXPECT_EQ(t.P.FiltroInicial()->Descricao, "PORTO ALEGRE");
    t.P.DepoisDeNovo();
    EXPECT_EQ(t.V.Texto("ed_cidade"), "4314902");
    // A caller's city wins, and a caller's filter replaces the default one.
    t.P.ibge_cidade = "4300406";
    t.P.iniciar_com_filtro = false;
    EXPECT_FALSE(t.P.FiltroInicial());
    t.P.DepoisDeNovo();
    EXPECT_EQ(t.V.Texto("ed_cidade"), "4300406");
    // Without a street in the parameters row: no filter and no city proposed.
    propria.reset();
    TTela b("TFCadBairros", s);
    EXPECT_FALSE(b.P.FiltroInicial());
    b.P.DepoisDeNovo();
    EXPECT_EQ(b.V.Texto("ed_cidade"), "");
}

namespace {

// Gives each test its own database at version 58, so dates entered by one test cannot collide with
// those of another.
class TTabelasDatadas : public ::testing::Test {
protected:
    Zuv::Migrations::Testing::TMigratedDatabase Db{58};
    // Each call opens a new connection, so the service sees only rows that were committed before.
    std::shared_ptr<Zuv::Dam::TReceitaService> Receitas() {
        return std::make_shared<Zuv::Dam::TReceitaService>(
            std::make_shared<Vantrel::Persistence::TGenericDAO<TReceita>>(true, Db.Connect(), Explorador()));
    }
    // The table name chooses the check, and any name other than IR or INSS goes to the UFIR table.
    // The lambda uses this fixture, so the services must not outlive it.
    RServicosCadastro Servicos() {
        RServicosCadastro s;
        s.ExisteData = [this](const std::string& ATabela, Platform::Rtl::TDateTime AData, int AId) {
            auto r = Receitas();
            return ATabela == "IR"     ? r->ExisteTabelaIR(AData, AId)
                   : ATabela == "INSS" ? r->ExisteTabelaINSS(AData, AId)
                                       : r->ExisteTabelaUFIR(AData, AId);
        };
        return s;
    }
    // A UFM row typed on the screen and saved.
    int NovaUfm(const char* AData, const char* AValor) {
        // Goes the way of the form: defaults, typed texts, validation, copy to the entity. The
        // field map is replaced as a whole, so only the date and the value count.
        TTela t("TFCadUFIR", Servicos());
        t.P.DepoisDeNovo();
        t.V.Textos = {{"ed_data", AData}, {"ed_valor", AValor}};
        EXPECT_TRUE(t.P.ValidarAntesDeSalvar()) << t.V.Aviso;
        auto ufir = std::make_shared<TUfir>();
        t.P.PreencherObjeto(TObjectRef::Of(ufir), *Explorador());
        Vantrel::Persistence::TGenericDAO<> dao(true, Db.Connect(), Explorador());
        // The commit is needed because later checks read through connections of their own. The key
        // returned is the one the save gave to the entity.
        dao.StartTransaction();
        dao.Save(TObjectRef::Of(ufir));
        dao.Commit();
        return ufir->IdUfir();
    }
};

} // namespace

TEST_F(TTabelasDatadas, OneRowPerDateItsOwnKeyExcludedAndTheRowInForce) {
    const int janeiro = NovaUfm("01/01/2026", "3,1234");
    NovaUfm("01/07/2026", "3,5000");
    TTela t("TFCadUFIR", Servicos());
    t.P.DepoisDeNovo();
    t.V.Textos = {{"ed_data", "01/07/2026"}, {"ed_valor", "1"}};
    // The date is checked as the field is left, which warns, and again at the save, which refuses.
    t.P.AoSair("ed_data");
    EXPECT_EQ(t.V.Aviso, "Já existe um registro com a data informada");
    EXPECT_FALSE(t.P.ValidarAntesDeSalvar());
    // Editing the January row without moving its date passes; moving it onto July's date is refused.
    auto ufir = std::make_shared<TUfir>();
    // The key of the January row is excluded from the search for its date. Without it the row
    // would collide with itself and could never be saved again.
    ufir->SetIdUfir(janeiro);
    ufir->SetData(EncodeDate(2026, 1, 1));
    ufir->SetValor(TDecimal::Parse("3.1234"));
    t.P.PreencherCampos(TObjectRef::Of(ufir), *Explorador());
    t.P.DepoisDeEditar();
    t.V.Aviso.clear();
    EXPECT_TRUE(t.P.ValidarAntesDeSalvar());
    t.V.Textos["ed_data"] = "01/07/2026";
    EXPECT_FALSE(t.P.ValidarAntesDeSalvar());
    EXPECT_EQ(t.V.Foco, "ed_data");
    auto r = Receitas();
    // A value is in force from its date until the next one: 30 June still has January's 3.1234 and
    // 1 July already has 3.5. The day before the first row gives 0.
    EXPECT_EQ(r->getValorUFIR(EncodeDate(2026, 6, 30)), TDecimal::Parse("3.1234"));
    EXPECT_EQ(r->getValorUFIR(EncodeDate(2026, 7, 1)), TDecimal::Parse("3.5"));
    EXPECT_EQ(r->getValorUFIR(EncodeDate(2025, 12, 31)), TDecimal::Parse("0"));
}

TEST(CancelarImovelPresenter, TheReasonMustBeGivenAndNameAReason) {
    // Only reason 2 exists for this presenter, so 7 and 12345678 are well-formed numbers that name
    // nothing.
    TCancelarImovelPresenter p([](int AId) { return AId == 2; });
    struct Case {
        const char* texto;
        const char* mensagem;
        int motivo;
    };
    // Blanks alone count as empty, and "2a" is reported as not found instead of being read as 2.
    // Blanks around a number are dropped, so " 2 " is accepted. All cases share one presenter; a
    // refusal leaves the reason at 0, and the accepted case comes last.
    for (const Case& c :
         {Case{"", TCancelarImovelPresenter::MensagemVazio, 0},
          Case{"   ", TCancelarImovelPresenter::MensagemVazio, 0},
          Case{"7", TCancelarImovelPresenter::MensagemNaoEncontrado, 0},
          Case{"12345678", TCancelarImovelPresenter::MensagemNaoEncontrado, 0},
          Case{"2a", TCancelarImovelPresenter::MensagemNaoEncontrado, 0}, Case{" 2 ", "", 2}}) {
        const auto recusa = p.Ok(c.texto);
        EXPECT_EQ(recusa ? *recusa : "", c.mensagem) << c.texto;
        EXPECT_EQ(p.Motivo(), c.motivo) << c.texto;
    }
}

TEST(CadRegistroPresenter, EditMasksBecomeInputMasks) {
    struct Case {
        const char* mascara;
        const char* entrada;
    };
    // Digits 9 and 0 trade places, because the two notations use them the opposite way round for
    // required and optional. An escaped separator stays escaped, the leading "!" and the middle
    // part are dropped, and the blank character moves behind the semicolon. A literal X has to be
    // escaped since Qt gives it a meaning, "<>" becomes "!", and a backslash at the very end is
    // ignored.
    for (const Case& c :
         {Case{"99\\.99;1;_", "00\\.00;_"}, Case{"9999\\-9\\/99;1;_", "0000\\-0\\/00;_"},
          Case{"!99.999.999/9999-99;1;_", "00.000.000/0000-00;_"}, Case{"00/00/0000;0;*", "99/99/9999;*"},
          Case{">LL<ll<>aA", ">AA<aa!nN;_"}, Case{"CcX#", "Xx\\X#;_"}, Case{"99\\", "00;_"}, Case{"", ""}})
        EXPECT_EQ(TCadRegistroPresenter::MascaraEntrada(c.mascara), c.entrada) << c.mascara;
}

namespace {

class TVisaoSelic : public ISelicView {
public:
    // The starting values are those of a closed entry: panel hidden, grid enabled.
    bool Painel = false, Grade = true;
    std::string Ano, Mes, Valor, Foco, Informacao;
    std::pair<int, int> Celula{-1, -1};
    void MostrarPainel(bool A) override { Painel = A; }
    void HabilitarGrade(bool A) override { Grade = A; }
    void DefinirCampos(const std::string& AAno, const std::string& AMes, const std::string& AValor) override {
        Ano = AAno;
        Mes = AMes;
        Valor = AValor;
    }
    void Focar(const std::string& ACampo) override { Foco = ACampo; }
    // Writes "grade" into Foco, so one variable tells whether the grid or an entry field had the
    // focus last. The cell is kept as row and month, with months counted from 1.
    void FocarCelula(int ALinha, int AMes) override {
        Foco = "grade";
        Celula = {ALinha, AMes};
    }
    void Informar(const std::string& AMensagem) override { Informacao = AMensagem; }
    void Recarregar() override {}
};

} // namespace

// ---- Revenue codes and service takers ----

namespace {

// A field the user changes: its text, then the form's change event.
void Mudar(TTela& ATela, const std::string& ACampo, const std::string& ATexto) {
    // The text must be in place before the event, because the rules read the field back through
    // the view.
    ATela.V.Textos[ACampo] = ATexto;
    ATela.P.AoMudar(ACampo);
}

// The takers' database answers for the test; restored when the test ends.
class TServicosDeTeste {
public:
    // The old services are copied before the body replaces them. The destructor puts them back
    // even when an assertion ends the test early, so later tests do not see these answers.
    explicit TServicosDeTeste(RServicosTomador AServicos) : FAntes(ServicosTomador()) {
        ServicosTomador() = std::move(AServicos);
    }
    ~TServicosDeTeste() { ServicosTomador() = FAntes; }

private:
    RServicosTomador FAntes;
};

} // namespace

TEST(CadSelicPresenter, AChosenCellFocusesWhatIsMissingAndIsFocusedAgainAfterEachReload) {
    Zuv::Migrations::Testing::TMigratedDatabase db{58};
    // Rates that came with the migrated database are removed, so the pivot depends on the single
    // row inserted next and on the fixed date.
    Zuv::Migrations::Testing::Exec(*db.Connection(), "delete from tc_selic");
    Zuv::Migrations::Testing::Exec(*db.Connection(),
                                   "insert into tc_selic (id, ano, mes, valor) values (-1, 2025, 3, 1.05)");
    TVisaoSelic v;
    TCadSelicPresenter p(
        v, std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, db.Connect(), Explorador()),
        [] { return EncodeDate(2026, 12, 16); });
    p.Abrir();
    // One row is the current year 2026, which has no rate stored, and the other is 2025 from the
    // inserted row. The newest year comes first.
    ASSERT_EQ(p.Pivot().size(), 2u);
    // Until a cell is chosen the first one is focused.
    EXPECT_EQ(v.Celula, std::make_pair(0, 1));
    struct Case {
        int linha, mes;
        const char *ano, *mesTexto, *valor, *foco;
    };
    // Row 1, month 3 is March 2025 with its rate. December 2026 has no rate yet, so its value is
    // empty, and the value gets the focus in both cases. Row -1 and month 13 lie outside the pivot
    // and open an entry of zeros that starts at the year.
    for (const Case& c : {Case{1, 3, "2025", "03", "1,05 %", "valor"}, Case{0, 12, "2026", "12", "", "valor"},
                          Case{-1, 0, "0000", "00", "", "ano"}, Case{1, 13, "0000", "00", "", "ano"}}) {
        p.EscolherCelula(c.linha, c.mes);
        EXPECT_TRUE(v.Painel);
        EXPECT_FALSE(v.Grade);
        EXPECT_EQ(v.Ano, c.ano) << c.linha << "/" << c.mes;
        EXPECT_EQ(v.Mes, c.mesTexto) << c.linha << "/" << c.mes;
        EXPECT_EQ(v.Valor, c.valor) << c.linha << "/" << c.mes;
        EXPECT_EQ(v.Foco, c.foco) << c.linha << "/" << c.mes;
        p.Cancelar();
    }
    // The last data cell chosen (December 2026) stays remembered; a month entered by hand for a year that is
    // not in the pivot yet adds its row below and the focus goes back to that cell.
    p.EscolherCelula(-1, 0);
    // The month is accepted with a single digit. May 2024 adds a third row below the others, so
    // the positions of 2026 and 2025 do not move and the remembered cell stays right.
    ASSERT_TRUE(p.Ok("2024", "5", "0,87"));
    ASSERT_EQ(p.Pivot().size(), 3u);
    EXPECT_EQ(p.Pivot()[2].Ano, 2024);
    EXPECT_EQ(v.Celula, std::make_pair(0, 12));
    EXPECT_FALSE(v.Painel);
    EXPECT_TRUE(v.Grade);
    // The rate as the entry shows it is taken back unchanged.
    p.EscolherCelula(1, 3);
    ASSERT_TRUE(p.Ok(v.Ano, v.Mes, v.Valor));
    // The array counts from 0, so index 2 is March, the month 3 of the cell chosen above.
    EXPECT_EQ(TCadSelicPresenter::TextoCelula(p.Pivot()[1].Meses[2]), "1,05 %");
    p.EscolherCelula(1, 3);
    ASSERT_TRUE(p.Ok(v.Ano, v.Mes, "1,10"));
    EXPECT_EQ(v.Celula, std::make_pair(1, 3));
    EXPECT_EQ(TCadSelicPresenter::TextoCelula(p.Pivot()[1].Meses[2]), "1,10 %");
    // A refused month stays in the entry with its field focused.
    p.EscolherCelula(0, 12);
    // January 2027 lies after the fixed date of December 2026. The refusal keeps the panel open
    // and returns the focus to the year.
    EXPECT_FALSE(p.Ok("2027", "1", "1"));
    EXPECT_EQ(v.Foco, "ano");
    EXPECT_TRUE(v.Painel);
}

TEST(CadReceitas, ValueTypeSetsTheDisplayFormatAndTheFlagTheCeiling) {
    TTela t("TFCadReceitas");
    t.P.DepoisDeNovo();
    t.V.Textos["ed_aliquota"] = "1.234,5";
    // Each round starts from the text the previous one left, so the currency and percent signs
    // have to be read back as well as written: R$ 1.234,50 turns into 1.234,50 % without losing
    // its value. An empty type shows the plain number, as "U" does.
    for (const auto& [tipo, texto] : std::vector<std::pair<std::string, std::string>>{
             {"V", "R$ 1.234,50"}, {"I", "1.234,50 %"}, {"U", "1.234,50"}, {"", "1.234,50"}}) {
        Mudar(t, "ed_tipo", tipo);
        EXPECT_EQ(t.V.Texto("ed_aliquota"), texto) << tipo;
        EXPECT_EQ(TRegrasReceita::FormatoValor(tipo), tipo == "V"   ? "R$ ,0.00"
                                                      : tipo == "I" ? ",0.00 %"
                                                                    : ",0.00");
    }
    Mudar(t, "ed_possui_teto", "S");
    EXPECT_TRUE(t.V.Obrigatorios["ed_teto"]);
    EXPECT_TRUE(t.V.Habilitados["ed_teto"]);
    t.V.Textos["ed_teto"] = "R$ 500,00";
    // Switching the flag off also empties the ceiling, so the 500,00 typed before does not remain
    // in a disabled field.
    Mudar(t, "ed_possui_teto", "N");
    EXPECT_FALSE(t.V.Obrigatorios["ed_teto"]);
    EXPECT_FALSE(t.V.Habilitados["ed_teto"]);
    EXPECT_EQ(t.V.Texto("ed_teto"), "");
    // A budget code of more digits than its column is refused before the save.
    t.V.Textos["ed_codigo_orcamento"] = "123456789";
    EXPECT_FALSE(t.P.ValidarAntesDeSalvar());
    EXPECT_EQ(t.V.Informacao, TRegrasReceita::MensagemCodigoOrcamento);
    EXPECT_EQ(t.V.Foco, "ed_codigo_orcamento");
}

TEST(CadReceitas, AgreementLabelNamesCompanyOrNumberAndBank) {
    struct Case {
        const char *tipo, *empresa, *numero, *banco, *rotulo;
    };
    // Only FEBRABAN names the company. BACEN and an agreement without a kind both use the number.
    for (const Case& c :
         {Case{"FEBRABAN", "0123", "9", "BANCO DO POVO", "Empresa: 0123, Banco: BANCO DO POVO"},
          Case{"BACEN", "0123", "4455", "AGENCIA 1", "Nosso Número: 4455, Banco: AGENCIA 1"},
          Case{nullptr, nullptr, nullptr, nullptr, "Nosso Número: , Banco: "}}) {
        TConvenio convenio;
        // The last case leaves the agreement untouched, so its unset texts must come out as empty
        // parts of the label.
        if (c.tipo) {
            convenio.SetTipo(std::string(c.tipo));
            convenio.SetFebrabanEmpresa(std::string(c.empresa));
            convenio.SetNumeroConvenio(std::string(c.numero));
            convenio.SetBancoAgencia(std::string(c.banco));
        }
        EXPECT_EQ(TRegrasReceita::RotuloConvenio(convenio), c.rotulo);
    }
}

TEST(CadTomadores, KindSetsCaptionDocumentAddressPageAndRequiredFields) {
    TTela t("TFCadTomadores");
    // The view has no captions of its own. The kind's rule discards the document when the caption
    // changes, so the label needs the text it has on the form.
    t.V.Rotulos["ed_cpf_cnpj"] = "CNPJ..:";
    t.P.DepoisDeNovo();
    Mudar(t, "ed_tipo", "F");
    EXPECT_EQ(t.V.TextoDoRotulo("ed_cpf_cnpj"), "CPF...:");
    t.V.Textos["ed_cpf_cnpj"] = "529.982.247-25";
    // F to J changes the caption and so discards the typed CPF.
    Mudar(t, "ed_tipo", "J");
    EXPECT_EQ(t.V.TextoDoRotulo("ed_cpf_cnpj"), "CNPJ..:");
    EXPECT_EQ(t.V.Texto("ed_cpf_cnpj"), "");
    EXPECT_TRUE(t.V.Habilitados["ed_cpf_cnpj"]);
    EXPECT_EQ(t.V.Paginas["endereco"], 0);
    t.V.Textos["ed_cpf_cnpj"] = "11.222.333/0001-81";
    // A foreign taker has no document: the field is emptied and disabled, and page 1 with the
    // foreign address replaces the local one.
    Mudar(t, "ed_tipo", "E");
    EXPECT_EQ(t.V.Texto("ed_cpf_cnpj"), "");
    EXPECT_FALSE(t.V.Habilitados["ed_cpf_cnpj"]);
    EXPECT_EQ(t.V.Paginas["endereco"], 1);
    for (const char* campo :
         {"ed_cpf_cnpj", "ed_uf", "ed_cidade", "ed_bairro", "ed_logradouro", "ed_numero", "ed_cep"})
        EXPECT_FALSE(t.V.Obrigatorios[campo]) << campo;
    EXPECT_TRUE(t.V.Obrigatorios["ed_endereco_estrangeiro"]);
    // Going back to a company must undo the foreign settings, the required marks and the page
    // included.
    Mudar(t, "ed_tipo", "J");
    EXPECT_TRUE(t.V.Obrigatorios["ed_cpf_cnpj"]);
    EXPECT_FALSE(t.V.Obrigatorios["ed_endereco_estrangeiro"]);
    EXPECT_EQ(t.V.Paginas["endereco"], 0);

    // The public-body flag: manager and position enabled and required only for "S", cleared otherwise.
    Mudar(t, "ed_orgao_publico", "S");
    EXPECT_TRUE(t.V.Obrigatorios["ed_gestor"] && t.V.Obrigatorios["ed_cargo"]);
    EXPECT_TRUE(t.V.Habilitados["ed_gestor"]);
    t.V.Textos["ed_gestor"] = "ANA";
    Mudar(t, "ed_orgao_publico", "N");
    EXPECT_FALSE(t.V.Obrigatorios["ed_gestor"] || t.V.Obrigatorios["ed_cargo"]);
    EXPECT_EQ(t.V.Texto("ed_gestor"), "");

    // Another state empties the city; the city not found disables street and district.
    t.V.Textos["ed_cidade"] = "4314902";
    Mudar(t, "ed_uf", "SC");
    EXPECT_EQ(t.V.Texto("ed_cidade"), "");
    EXPECT_TRUE(t.V.Habilitados["ed_cidade"]);
    t.V.Textos["ed_logradouro"] = "7";
    // Reports that the city was not found, as the lookup would do. The street 7 typed before must
    // be emptied along with being disabled.
    TomadorCidadeEncontrada(t.P, false);
    EXPECT_FALSE(t.V.Habilitados["ed_logradouro"] || t.V.Habilitados["ed_bairro"]);
    EXPECT_EQ(t.V.Texto("ed_logradouro"), "");
    Mudar(t, "ed_uf", "");
    EXPECT_FALSE(t.V.Habilitados["ed_cidade"]);
    EXPECT_EQ(TRegrasTomador::FiltroCidadesDoEstado("RS"), "(UF = 'RS')");
    // Text that is more than a state gives an empty filter and does not reach the condition.
    EXPECT_EQ(TRegrasTomador::FiltroCidadesDoEstado("RS') or (1=1"), "");
    EXPECT_EQ(TRegrasTomador::TituloComCidade("Selecione o Bairro", std::string("CANOAS")),
              "Selecione o Bairro   [Filtro: Cidade = CANOAS]");
    EXPECT_EQ(TRegrasTomador::FiltroDaCidade(12), "(id_cidade = 12)");
}

// The document's mask follows the kind ("E" none, no kind the one set); the field is entered only after the
// kind; leaving it for the Cancel button checks nothing, leaving it elsewhere refuses bad check digits as an
// error.
TEST(CadTomadores, KindMasksTheDocumentWhichIsEnteredAfterTheKindAndNotCheckedOnTheWayToCancel) {
    // Fixed answers replace the database: no other taker has the document, and no document is
    // given for the municipality.
    TServicosDeTeste servicos{
        RServicosTomador{[](const std::string&, int) { return false; }, [] { return std::string(); }}};
    TTela t("TFCadTomadores");
    t.P.DepoisDeNovo();
    // Asks with count, since operator[] would create the entry. Opening a new record must not set
    // a mask by itself.
    EXPECT_EQ(t.V.Mascaras.count("ed_cpf_cnpj"), 0u);
    struct Case {
        const char *tipo, *mascara;
    };
    // The order matters. The case without a kind follows "E", so it shows that the empty mask is
    // kept and not replaced by a default. The second "F" shows that a mask comes back after that.
    for (const Case& c : {Case{"F", "!999.999.999-99;1;_"}, Case{"J", "!99.999.999/9999-99;1;_"},
                          Case{"E", ""}, Case{"", ""}, Case{"F", "!999.999.999-99;1;_"}}) {
        Mudar(t, "ed_tipo", c.tipo);
        EXPECT_EQ(t.V.Mascaras["ed_cpf_cnpj"], c.mascara) << c.tipo;
    }
    EXPECT_EQ(TCadRegistroPresenter::MascaraEntrada(TRegrasTomador::MascaraCep), "00000\\-000;_");
    const auto* cep = Descritor("TFCadTomadores").Campo("ed_cep");
    ASSERT_NE(cep, nullptr);
    EXPECT_EQ(cep->Mascara, TRegrasTomador::MascaraCep);
    EXPECT_EQ(Descritor("TFCadTomadores").Campo("ed_cpf_cnpj")->Mascara, TRegrasTomador::MascaraCnpj);

    Mudar(t, "ed_tipo", "");
    t.V.Foco.clear();
    // Without a kind there is no rule for the document, so entering it sends the focus to the
    // kind. With a kind chosen the focus is left alone.
    t.P.AoEntrar("ed_cpf_cnpj");
    EXPECT_EQ(t.V.Foco, "ed_tipo");
    Mudar(t, "ed_tipo", "F");
    t.V.Foco.clear();
    t.P.AoEntrar("ed_cpf_cnpj");
    EXPECT_EQ(t.V.Foco, "");

    // The last check digit is wrong: this number ends in 25 when it is valid. Leaving for Cancel
    // stays silent, and the same text is then refused on the normal way out.
    t.V.Textos["ed_cpf_cnpj"] = "529.982.247-26";
    t.V.NoCancelar = true;
    t.P.AoSair("ed_cpf_cnpj");
    EXPECT_EQ(t.V.Erro, "");
    EXPECT_EQ(t.V.Foco, "");
    t.V.NoCancelar = false;
    t.P.AoSair("ed_cpf_cnpj");
    EXPECT_EQ(t.V.Erro, "CPF inválido!");
    EXPECT_EQ(t.V.Aviso, "");
    EXPECT_EQ(t.V.Foco, "ed_cpf_cnpj");
    // In the browse state nothing is entered or checked.
    t.P.SetEstado(TState::browse);
    t.V.Erro.clear();
    t.V.Foco.clear();
    Mudar(t, "ed_tipo", "");
    t.P.AoEntrar("ed_cpf_cnpj");
    t.P.AoSair("ed_cpf_cnpj");
    EXPECT_EQ(t.V.Foco, "");
    EXPECT_EQ(t.V.Erro, "");
}

namespace {

// The database is created once and shared by all tests of this fixture, so rows pile up from one
// test to the next. The tests therefore read their rows back by key.
class TTomadoresGravados : public ::testing::Test {
protected:
    static Zuv::Migrations::Testing::TMigratedDatabase& Db() {
        static Zuv::Migrations::Testing::TMigratedDatabase db{58};
        return db;
    }
    // The same digits as the 11.222.333/0001-81 typed by the tests, without punctuation, as the
    // check receives them.
    static constexpr const char* CnpjMunicipio = "11222333000181";

    // A taker typed on the screen, checked and saved as the form saves it.
    int Gravar(const std::vector<std::pair<std::string, std::string>>& ATextos, int AChave = 0) {
        // The texts are applied in the given order, each with its change event. The kind therefore
        // has to come before the document, because a change of kind can empty it.
        TTela t("TFCadTomadores");
        t.V.Rotulos["ed_cpf_cnpj"] = "CNPJ..:";
        t.P.DepoisDeNovo();
        for (const auto& [campo, texto] : ATextos)
            Mudar(t, campo, texto);
        EXPECT_TRUE(t.P.ValidarAntesDeSalvar()) << t.V.Informacao << t.V.Aviso;
        auto tomador = std::make_shared<TTomador>();
        tomador->SetIdTomador(AChave);
        t.P.PreencherObjeto(TObjectRef::Of(tomador), *Explorador());
        // Has to run between the copy and the save: the copy takes the fields as shown, and this
        // step sets the values the table is to hold.
        TRegrasTomador::AjustarParaGravar(*tomador);
        Vantrel::Persistence::TGenericDAO<> dao(true, Db().Connect(), Explorador());
        dao.StartTransaction();
        dao.Save(TObjectRef::Of(tomador));
        dao.Commit();
        return tomador->IdTomador();
    }
    // Null becomes an empty optional and an empty text stays a text, so the tests can tell the two
    // apart.
    std::map<std::string, std::optional<std::string>> Linha(int AId) {
        auto q = Db().Connection()->CreateQuery();
        q->SetSQLText("select cpf_cnpj, cep, email, endereco_complemento, gestor_nome, gestor_cargo, "
                      "id_logradouro, endereco_estrangeiro from tb_tomador where id_tomador = :ID");
        q->ParamByName("ID").SetValue(Platform::Rtl::TValue(AId));
        q->Open();
        std::map<std::string, std::optional<std::string>> linha;
        for (const char* c : {"CPF_CNPJ", "CEP", "EMAIL", "ENDERECO_COMPLEMENTO", "GESTOR_NOME",
                              "GESTOR_CARGO", "ID_LOGRADOURO", "ENDERECO_ESTRANGEIRO"}) {
            const auto& f = q->FieldByName(c);
            linha[c] = f.IsNull() ? std::nullopt : std::optional<std::string>(f.AsString());
        }
        return linha;
    }
    // Puts the real search for duplicates in place for as long as the fixture lives, over the
    // shared database. A key passed to it is excluded from the search.
    TServicosDeTeste Servicos{RServicosTomador{[](const std::string& ADigitos, int AId) {
                                                   return Zuv::App::TFuncoesTomador::ExisteTomador(
                                                       ADigitos, AId, Db().Connection());
                                               },
                                               [] { return std::string(CnpjMunicipio); }}};
};

} // namespace

TEST_F(TTomadoresGravados, ForeignTakerAndNonPublicBodyStoreNullsWhereNothingWasTyped) {
    const int id = Gravar({{"ed_tipo", "E"},
                           {"ed_nome", "ACME LTD"},
                           {"ed_orgao_publico", "N"},
                           {"ed_gestor", "IGNORADO"},
                           {"ed_endereco_estrangeiro", "1 MAIN STREET, SPRINGFIELD"}});
    const auto linha = Linha(id);
    // The document and the address complement are stored as empty texts, the e-mail, the street
    // and the manager as null. The "?" makes a null fail where an empty text is expected. The
    // manager typed after the flag "N" is not stored.
    EXPECT_EQ(linha.at("CPF_CNPJ").value_or("?"), "");
    EXPECT_FALSE(linha.at("ID_LOGRADOURO").has_value());
    EXPECT_FALSE(linha.at("EMAIL").has_value());
    EXPECT_FALSE(linha.at("GESTOR_NOME").has_value());
    EXPECT_FALSE(linha.at("GESTOR_CARGO").has_value());
    EXPECT_EQ(linha.at("ENDERECO_COMPLEMENTO").value_or("?"), "");
    EXPECT_EQ(linha.at("ENDERECO_ESTRANGEIRO").value_or(""), "1 MAIN STREET, SPRINGFIELD");
}

TEST_F(TTomadoresGravados, AnEmailOverItsColumnIsRefusedBeforeSavingAndOneThatFitsIsStoredWhole) {
    // One hundred characters, the column's size; the accented one takes more bytes than characters.
    const std::string cabe = std::string(90, 'a') + "@exemplo.b";
    // 88 letters, two accented ones and the ten of the ending make 100 characters but 102 bytes in
    // UTF-8. A limit counted in bytes would refuse this address.
    const std::string acentuado = std::string(88, 'a') + "çã@exemplo.b";
    const std::vector<std::pair<std::string, std::string>> estrangeiro{{"ed_tipo", "E"},
                                                                       {"ed_nome", "ACME LTD"},
                                                                       {"ed_orgao_publico", "N"},
                                                                       {"ed_endereco_estrangeiro", "LONDON"}};
    for (const std::string& email : {cabe, acentuado}) {
        auto textos = estrangeiro;
        textos.emplace_back("ed_email", email);
        EXPECT_EQ(Linha(Gravar(textos)).at("EMAIL").value_or(""), email);
    }
    // Each address gets one more character and so has 101. The refusal must come before the save
    // and name the field.
    for (const std::string& email : {cabe + "x", acentuado + "ç"}) {
        TTela t("TFCadTomadores");
        t.V.Rotulos["ed_cpf_cnpj"] = "CNPJ..:";
        t.P.DepoisDeNovo();
        for (const auto& [campo, texto] : estrangeiro)
            Mudar(t, campo, texto);
        Mudar(t, "ed_email", email);
        EXPECT_FALSE(t.P.ValidarAntesDeSalvar());
        EXPECT_EQ(t.V.Informacao, "O campo Email aceita no máximo 100 caracteres.");
        EXPECT_EQ(t.V.Foco, "ed_email");
    }
}

TEST_F(TTomadoresGravados, DuplicateDocumentIsRefusedExceptTheMunicipalitysOwnAndTheRowItself) {
    const std::string cpf = "52998224725";
    // The kind comes before the document in the list, so that its change event does not empty the
    // number.
    const int comCpf = Gravar({{"ed_tipo", "F"},
                               {"ed_nome", "JOSE"},
                               {"ed_orgao_publico", "N"},
                               {"ed_endereco_estrangeiro", ""},
                               {"ed_cpf_cnpj", "529.982.247-25"}});
    EXPECT_EQ(Linha(comCpf).at("CPF_CNPJ").value_or(""), cpf);
    // The municipality's own CNPJ on two takers gives no message.
    for (int i = 0; i < 2; ++i)
        Gravar({{"ed_tipo", "J"},
                {"ed_nome", "PREFEITURA"},
                {"ed_orgao_publico", "N"},
                {"ed_cpf_cnpj", "11.222.333/0001-81"}});
    struct Case {
        const char *tipo, *documento;
        int chave;
        const char *informacao, *erro;
    };
    // Key 0 stands for a new taker and -1 for the row saved above being edited. The other refusals
    // are a wrong check digit, a number of zeros only, one digit too few and a letter among the
    // digits; each one is reported by the check of the digits and not as a duplicate.
    for (const Case& c :
         {Case{"F", "529.982.247-25", 0, TRegrasTomador::MensagemDuplicado, ""},
          Case{"F", "52998224725", -1, "", ""}, Case{"F", "52998224726", 0, "", "CPF inválido!"},
          Case{"J", "00.000.000/0000-00", 0, "", "CNPJ inválido!"},
          Case{"J", "1122233300018", 0, "", "CNPJ inválido!"},
          Case{"F", "111A44477735", 0, "", "CPF inválido!"}}) {
        TTela t("TFCadTomadores");
        t.P.DepoisDeNovo();
        t.V.Textos = {{"ed_tipo", c.tipo}, {"ed_cpf_cnpj", c.documento}};
        // Loading the saved key makes the presenter exclude that row. The entity has no document
        // set, so the number is typed again after the load.
        if (c.chave < 0) {
            auto proprio = std::make_shared<TTomador>();
            proprio->SetIdTomador(comCpf);
            proprio->SetTipo("F");
            t.P.SetEstado(TState::edit);
            t.P.PreencherCampos(TObjectRef::Of(proprio), *Explorador());
            t.V.Textos["ed_cpf_cnpj"] = c.documento;
        }
        // Calls the document's rule directly, so no other field of the form has to be filled.
        const bool aceito = TomadorDocumentoAceito(t.P);
        EXPECT_EQ(aceito, std::string(c.informacao).empty() && std::string(c.erro).empty()) << c.documento;
        EXPECT_EQ(t.V.Informacao, c.informacao) << c.documento;
        // The check digits' refusal is an error, not a warning.
        EXPECT_EQ(t.V.Erro, c.erro) << c.documento;
        EXPECT_EQ(t.V.Aviso, "") << c.documento;
        if (!aceito) {
            EXPECT_EQ(t.V.Foco, "ed_cpf_cnpj");
        }
    }
}

TEST(CadReceitasGravadas, CeilingOffSavesNullAndTheBudgetCodeItsDigits) {
    Zuv::Migrations::Testing::TMigratedDatabase db{58};
    struct Case {
        const char* orcamento;
        const char* codigo;
    };
    // The punctuation is dropped, so 1112.02.00 is stored as eight digits. A mask with nothing
    // typed in it is stored as an empty text, not as null.
    for (const Case& c : {Case{"1112.02.00", "11120200"}, Case{"    .  .  ", ""}}) {
        TTela t("TFCadReceitas");
        t.P.DepoisDeNovo();
        t.V.Textos = {
            {"ed_codigo_orcamento", c.orcamento}, {"ed_descricao", "TAXA"}, {"ed_aliquota", "2,00"}};
        Mudar(t, "ed_tipo", "I");
        Mudar(t, "ed_possui_teto", "S");
        t.V.Textos["ed_teto"] = "R$ 900,00";
        Mudar(t, "ed_possui_teto", "N");
        ASSERT_TRUE(t.P.ValidarAntesDeSalvar()) << t.V.Informacao;
        auto receita = std::make_shared<TReceita>();
        // Even a ceiling left in the entity is not stored while the flag is "N".
        receita->SetValorTeto(TDecimal::Parse("900"));
        t.P.PreencherObjeto(TObjectRef::Of(receita), *Explorador());
        // The copy may have cleared the ceiling, so it is set again. The null read back below is
        // then the work of AjustarParaGravar alone.
        receita->SetValorTeto(TDecimal::Parse("900"));
        TRegrasReceita::AjustarParaGravar(*receita);
        Vantrel::Persistence::TGenericDAO<> dao(true, db.Connect(), Explorador());
        dao.StartTransaction();
        dao.Save(TObjectRef::Of(receita));
        dao.Commit();
        auto q = db.Connection()->CreateQuery();
        q->SetSQLText("select codigo, valor_teto, valor, valor_tipo from tb_receita where id_receita = :ID");
        q->ParamByName("ID").SetValue(Platform::Rtl::TValue(receita->IdReceita()));
        q->Open();
        EXPECT_TRUE(q->FieldByName("VALOR_TETO").IsNull());
        ASSERT_FALSE(q->FieldByName("CODIGO").IsNull()) << c.orcamento;
        EXPECT_EQ(q->FieldByName("CODIGO").AsString(), c.codigo);
        EXPECT_EQ(q->FieldByName("VALOR_TIPO").AsString(), "I");
        // Compared as a decimal, so the typed 2,00 and the number 2 are equal whatever scale the
        // column has.
        EXPECT_EQ(q->FieldByName("VALOR").Value().AsDecimal(), TDecimal::Parse("2"));
    }
}
