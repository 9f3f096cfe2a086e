// The revenue codes and service takers registers, headless: their rules on a view of the test's own, and what
// a row typed on each screen stores in a database of the current schema.
#include <gtest/gtest.h>
#include <map>
#include "Entidades.Zuv.h"
#include "Platform.Db.Query.h"
#include "Platform.Orm.Mapping.h"
#include "UFCadRegistro.Presenter.h"
#include "UFuncoes.h"
#include "Vantrel.Persistence.DAO.h"
#include "Zuv.Migrations.Testing.h"
#include "Zuv.Model.Testing.h"
#include "Zuv.Registers.Tributarios.h"
#include "Zuv.Ui.Registers.Tributarios.h"

using namespace Zuv::Ui::Registers;
using namespace Zuv::Model;
using Platform::Orm::TObjectRef;
using Platform::Rtl::TDecimal;
using Zuv::Registers::TRegrasReceita;
using Zuv::Registers::TRegrasTomador;
using Zuv::Ui::TState;

namespace {

class TVisaoTributaria : public ICadRegistroView {
public:
    std::map<std::string, std::string> Textos;
    // Read with operator[] in the tests, which adds false for a missing field. An EXPECT_FALSE
    // therefore also holds for a field the presenter never touched, while an EXPECT_TRUE proves
    // that it was set.
    std::map<std::string, bool> Obrigatorios, Habilitados;
    std::map<std::string, int> Paginas;
    // Each keeps the last value given, and an empty message means that nothing was shown since the
    // view was built.
    std::string Foco, Informacao, Aviso;
    std::string Texto(const std::string& ACampo) const override {
        // A field that was never filled reads as empty text. The lookup uses find because
        // operator[] would insert and cannot be called in a const method.
        const auto it = Textos.find(ACampo);
        return it == Textos.end() ? "" : it->second;
    }
    void DefinirTexto(const std::string& ACampo, const std::string& ATexto) override { Textos[ACampo] = ATexto; }
    void DefinirObrigatorio(const std::string& ACampo, bool A) override { Obrigatorios[ACampo] = A; }
    void Habilitar(const std::string& ACampo, bool A) override { Habilitados[ACampo] = A; }
    void Focar(const std::string& ACampo) override { Foco = ACampo; }
    void MostrarPagina(const std::string& ANotebook, int APagina) override { Paginas[ANotebook] = APagina; }
    void Informar(const std::string& AMensagem) override { Informacao = AMensagem; }
    void Avisar(const std::string& AMensagem) override { Aviso = AMensagem; }
    // A field the user changes: its text, then the form's change event.
    void Mudar(TCadRegistroPresenter& P, const std::string& ACampo, const std::string& ATexto) {
        // The text is stored before the event, so rules that read the field during AoMudar see the
        // new value.
        Textos[ACampo] = ATexto;
        P.AoMudar(ACampo);
    }
};

struct TTelaTributaria {
    explicit TTelaTributaria(const std::string& AClasse) : P(Descritor(AClasse), V, {}) {}
    // Declared before P because members are built in declaration order: the view must exist when
    // the presenter is constructed from it, and it is destroyed after the presenter.
    TVisaoTributaria V;
    TCadRegistroPresenter P;
};

std::shared_ptr<Platform::Orm::TMappingExplorer> ExploradorTributario() {
    // Built on the first call and then shared by all the tests of the process that ask for it.
    static auto explorer = Zuv::Model::Testing::ModelExplorer();
    return explorer;
}

// The takers' database answers for the test; restored when the test ends.
class TServicosDeTeste {
public:
    // The initializer copies the services in force before the body overwrites them, so the
    // destructor has the former ones to put back, even when a failed ASSERT leaves the test early.
    explicit TServicosDeTeste(RServicosTomador AServicos) : FAntes(ServicosTomador()) {
        ServicosTomador() = std::move(AServicos);
    }
    ~TServicosDeTeste() { ServicosTomador() = FAntes; }

private:
    RServicosTomador FAntes;
};

} // namespace

TEST(CadReceitas, ValueTypeSetsTheDisplayFormatAndTheFlagTheCeiling) {
    TTelaTributaria t("TFCadReceitas");
    t.P.DepoisDeNovo();
    t.V.Textos["ed_aliquota"] = "1.234,5";
    // The rate is typed once and each pass reformats the text left by the one before. "R$
    // 1.234,50" has to become "1.234,50 %" and then "1.234,50", so the rule must read its own
    // prefix and suffix back without losing the value.
    for (const auto& [tipo, texto] : std::vector<std::pair<std::string, std::string>>{
             {"V", "R$ 1.234,50"}, {"I", "1.234,50 %"}, {"U", "1.234,50"}, {"", "1.234,50"}}) {
        t.V.Mudar(t.P, "ed_tipo", tipo);
        EXPECT_EQ(t.V.Texto("ed_aliquota"), texto) << tipo;
        EXPECT_EQ(TRegrasReceita::FormatoValor(tipo), tipo == "V" ? "R$ ,0.00" : tipo == "I" ? ",0.00 %" : ",0.00");
    }
    t.V.Mudar(t.P, "ed_possui_teto", "S");
    EXPECT_TRUE(t.V.Obrigatorios["ed_teto"]);
    EXPECT_TRUE(t.V.Habilitados["ed_teto"]);
    // Written straight into the view, without an event, so that turning the flag off has a text to
    // clear.
    t.V.Textos["ed_teto"] = "R$ 500,00";
    t.V.Mudar(t.P, "ed_possui_teto", "N");
    EXPECT_FALSE(t.V.Obrigatorios["ed_teto"]);
    EXPECT_FALSE(t.V.Habilitados["ed_teto"]);
    EXPECT_EQ(t.V.Texto("ed_teto"), "");
    // A budget code of more digits than its column is refused before the save.
    t.V.Textos["ed_codigo_orcamento"] = "123456789";
    // Nine digits are refused here, while the eight of "1112.02.00" pass the same check in the
    // test that saves a revenue code.
    EXPECT_FALSE(t.P.ValidarAntesDeSalvar());
    EXPECT_EQ(t.V.Informacao, TRegrasReceita::MensagemCodigoOrcamento);
    EXPECT_EQ(t.V.Foco, "ed_codigo_orcamento");
}

TEST(CadReceitas, AgreementLabelNamesCompanyOrNumberAndBank) {
    struct Case {
        const char *tipo, *empresa, *numero, *banco, *rotulo;
    };
    for (const Case& c : {Case{"FEBRABAN", "0123", "9", "BANCO DO POVO", "Empresa: 0123, Banco: BANCO DO POVO"},
                          Case{"BACEN", "0123", "4455", "AGENCIA 1", "Nosso Número: 4455, Banco: AGENCIA 1"},
                          Case{nullptr, nullptr, nullptr, nullptr, "Nosso Número: , Banco: "}}) {
        TConvenio convenio;
        // The last case has null pointers, from which a std::string must not be built. Its
        // agreement keeps its fields unset, and the label must then show the number form with both
        // parts blank.
        if (c.tipo) {
            convenio.SetTipo(std::string(c.tipo));
            convenio.SetFebrabanEmpresa(std::string(c.empresa));
            convenio.SetNumeroConvenio(std::string(c.numero));
            convenio.SetBancoAgencia(std::string(c.banco));
        }
        EXPECT_EQ(TRegrasReceita::RotuloConvenio(convenio), c.rotulo);
    }
}

// One screen goes through all the steps, so each starts from what the previous one left, and
// moving a step changes what the later ones check.
TEST(CadTomadores, KindSetsCaptionDocumentAddressPageAndRequiredFields) {
    TTelaTributaria t("TFCadTomadores");
    // The view starts with no captions, so the test supplies the one that the first change of kind
    // replaces.
    t.V.Textos["lb_cpf_cnpj"] = "CNPJ..:";
    t.P.DepoisDeNovo();
    t.V.Mudar(t.P, "ed_tipo", "F");
    EXPECT_EQ(t.V.Texto("lb_cpf_cnpj"), "CPF...:");
    t.V.Textos["ed_cpf_cnpj"] = "529.982.247-25";
    // F to J changes the caption and so discards the typed CPF.
    t.V.Mudar(t.P, "ed_tipo", "J");
    EXPECT_EQ(t.V.Texto("lb_cpf_cnpj"), "CNPJ..:");
    EXPECT_EQ(t.V.Texto("ed_cpf_cnpj"), "");
    EXPECT_TRUE(t.V.Habilitados["ed_cpf_cnpj"]);
    EXPECT_EQ(t.V.Paginas["endereco"], 0);
    t.V.Textos["ed_cpf_cnpj"] = "11.222.333/0001-81";
    // Unlike F to J, this change also disables the document field and turns to the other address
    // page; going back to J must undo the page and the required flags.
    t.V.Mudar(t.P, "ed_tipo", "E");
    EXPECT_EQ(t.V.Texto("ed_cpf_cnpj"), "");
    EXPECT_FALSE(t.V.Habilitados["ed_cpf_cnpj"]);
    EXPECT_EQ(t.V.Paginas["endereco"], 1);
    for (const char* campo : {"ed_cpf_cnpj", "ed_uf", "ed_cidade", "ed_bairro", "ed_logradouro", "ed_numero", "ed_cep"})
        EXPECT_FALSE(t.V.Obrigatorios[campo]) << campo;
    EXPECT_TRUE(t.V.Obrigatorios["ed_endereco_estrangeiro"]);
    t.V.Mudar(t.P, "ed_tipo", "J");
    EXPECT_TRUE(t.V.Obrigatorios["ed_cpf_cnpj"]);
    EXPECT_FALSE(t.V.Obrigatorios["ed_endereco_estrangeiro"]);
    EXPECT_EQ(t.V.Paginas["endereco"], 0);

    // The public-body flag: manager and position enabled and required only for "S", cleared otherwise.
    t.V.Mudar(t.P, "ed_orgao_publico", "S");
    EXPECT_TRUE(t.V.Obrigatorios["ed_gestor"] && t.V.Obrigatorios["ed_cargo"]);
    EXPECT_TRUE(t.V.Habilitados["ed_gestor"]);
    t.V.Textos["ed_gestor"] = "ANA";
    t.V.Mudar(t.P, "ed_orgao_publico", "N");
    EXPECT_FALSE(t.V.Obrigatorios["ed_gestor"] || t.V.Obrigatorios["ed_cargo"]);
    EXPECT_EQ(t.V.Texto("ed_gestor"), "");

    // Another state empties the city; the city not found disables street and district.
    t.V.Textos["ed_cidade"] = "4314902";
    t.V.Mudar(t.P, "ed_uf", "SC");
    EXPECT_EQ(t.V.Texto("ed_cidade"), "");
    EXPECT_TRUE(t.V.Habilitados["ed_cidade"]);
    t.V.Textos["ed_logradouro"] = "7";
    // Called directly with the outcome of a city lookup, since no lookup runs in this test.
    TomadorCidadeEncontrada(t.P, false);
    EXPECT_FALSE(t.V.Habilitados["ed_logradouro"] || t.V.Habilitados["ed_bairro"]);
    EXPECT_EQ(t.V.Texto("ed_logradouro"), "");
    t.V.Mudar(t.P, "ed_uf", "");
    EXPECT_FALSE(t.V.Habilitados["ed_cidade"]);
    EXPECT_EQ(TRegrasTomador::FiltroCidadesDoEstado("RS"), "(UF = 'RS')");
    // The state is placed between quotes in the filter, so a text that would close them yields an
    // empty filter instead of becoming part of the expression.
    EXPECT_EQ(TRegrasTomador::FiltroCidadesDoEstado("RS') or (1=1"), "");
    EXPECT_EQ(TRegrasTomador::TituloComCidade("Selecione o Bairro", std::string("CANOAS")),
              "Selecione o Bairro   [Filtro: Cidade = CANOAS]");
    EXPECT_EQ(TRegrasTomador::FiltroDaCidade(12), "(id_cidade = 12)");
}

namespace {

// Gravar takes typed texts through the presenter, the entity and the DAO into the database, and
// Linha reads the stored row back with plain SQL, so the tests judge the columns and not the
// entity.
class TTomadoresGravados : public ::testing::Test {
protected:
    static Zuv::Migrations::Testing::TMigratedDatabase& Db() {
        // Created once and shared by the tests of this fixture. Nothing removes the rows they
        // commit, so a document saved by one test counts as a duplicate in another.
        static Zuv::Migrations::Testing::TMigratedDatabase db{58};
        return db;
    }
    // The digits of "11.222.333/0001-81", the document the duplicate test gives to two takers.
    static constexpr const char* CnpjMunicipio = "11222333000181";

    // A taker typed on the screen, checked and saved as the form saves it.
    int Gravar(const std::vector<std::pair<std::string, std::string>>& ATextos, int AChave = 0) {
        TTelaTributaria t("TFCadTomadores");
        t.V.Textos["lb_cpf_cnpj"] = "CNPJ..:";
        t.P.DepoisDeNovo();
        // The order of the pairs matters because each one raises its change event. The kind must
        // come before the document, as a change of kind can discard a document already typed.
        for (const auto& [campo, texto] : ATextos)
            t.V.Mudar(t.P, campo, texto);
        // An ASSERT needs a function returning void, so a refusal is recorded as a failure here
        // and the save still goes on.
        EXPECT_TRUE(t.P.ValidarAntesDeSalvar()) << t.V.Informacao << t.V.Aviso;
        auto tomador = std::make_shared<TTomador>();
        tomador->SetIdTomador(AChave);
        t.P.PreencherObjeto(TObjectRef::Of(tomador), *ExploradorTributario());
        // Runs after the screen's values are copied and before the save, so its adjustments are
        // the last word on what is stored.
        TRegrasTomador::AjustarParaGravar(*tomador);
        Vantrel::Persistence::TGenericDAO<> dao(true, Db().Connect(), ExploradorTributario());
        dao.StartTransaction();
        dao.Save(TObjectRef::Of(tomador));
        dao.Commit();
        // Read after the save, which gives a new taker its key; callers pass it to Linha.
        return tomador->IdTomador();
    }
    std::map<std::string, std::optional<std::string>> Linha(int AId) {
        auto q = Db().Connection()->CreateQuery();
        q->SetSQLText("select cpf_cnpj, cep, email, endereco_complemento, gestor_nome, gestor_cargo, "
                      "id_logradouro, endereco_estrangeiro from tb_tomador where id_tomador = :ID");
        q->ParamByName("ID").SetValue(Platform::Rtl::TValue(AId));
        q->Open();
        std::map<std::string, std::optional<std::string>> linha;
        for (const char* c : {"CPF_CNPJ", "CEP", "EMAIL", "ENDERECO_COMPLEMENTO", "GESTOR_NOME", "GESTOR_CARGO",
                              "ID_LOGRADOURO", "ENDERECO_ESTRANGEIRO"}) {
            const auto& f = q->FieldByName(c);
            // Null becomes nullopt while an empty string stays a value. With value_or("?"), a null
            // shows as "?" and a stored empty string as "", so the tests can tell them apart.
            linha[c] = f.IsNull() ? std::nullopt : std::optional<std::string>(f.AsString());
        }
        return linha;
    }
    // GoogleTest builds a new fixture object for each test, so these services are installed before
    // the body and the former ones return after it. The duplicate lookup runs against the
    // fixture's real database; the municipality's document is a fixed answer.
    TServicosDeTeste Servicos{RServicosTomador{
        [](const std::string& ADigitos, int AId) {
            return Zuv::App::TFuncoesTomador::ExisteTomador(ADigitos, AId, Db().Connection());
        },
        [] { return std::string(CnpjMunicipio); }}};
};

} // namespace

TEST_F(TTomadoresGravados, ForeignTakerAndNonPublicBodyStoreNullsWhereNothingWasTyped) {
    // The manager is typed after the flag became "N", so the clearing done by the flag's change
    // comes too early to remove it. The row must hold null all the same.
    const int id = Gravar({{"ed_tipo", "E"},
                           {"ed_nome", "ACME LTD"},
                           {"ed_orgao_publico", "N"},
                           {"ed_gestor", "IGNORADO"},
                           {"ed_endereco_estrangeiro", "1 MAIN STREET, SPRINGFIELD"}});
    const auto linha = Linha(id);
    // The document and the complement are stored as empty strings, whereas the street, email,
    // manager and position are stored as null.
    EXPECT_EQ(linha.at("CPF_CNPJ").value_or("?"), "");
    EXPECT_FALSE(linha.at("ID_LOGRADOURO").has_value());
    EXPECT_FALSE(linha.at("EMAIL").has_value());
    EXPECT_FALSE(linha.at("GESTOR_NOME").has_value());
    EXPECT_FALSE(linha.at("GESTOR_CARGO").has_value());
    EXPECT_EQ(linha.at("ENDERECO_COMPLEMENTO").value_or("?"), "");
    EXPECT_EQ(linha.at("ENDERECO_ESTRANGEIRO").value_or(""), "1 MAIN STREET, SPRINGFIELD");
}

TEST_F(TTomadoresGravados, DuplicateDocumentIsRefusedExceptTheMunicipalitysOwnAndTheRowItself) {
    const std::string cpf = "52998224725";
    const int comCpf = Gravar({{"ed_tipo", "F"}, {"ed_nome", "JOSE"}, {"ed_orgao_publico", "N"},
                               {"ed_endereco_estrangeiro", ""}, {"ed_cpf_cnpj", "529.982.247-25"}});
    EXPECT_EQ(Linha(comCpf).at("CPF_CNPJ").value_or(""), cpf);
    // The municipality's own CNPJ on two takers gives no message.
    for (int i = 0; i < 2; ++i)
        Gravar({{"ed_tipo", "J"}, {"ed_nome", "PREFEITURA"}, {"ed_orgao_publico", "N"},
                {"ed_cpf_cnpj", "11.222.333/0001-81"}});
    struct Case {
        const char *tipo, *documento;
        // Zero stands for a new taker. A negative value marks the case that edits the row saved
        // above, whose key is known only at run time.
        int chave;
        const char *informacao, *aviso;
    };
    // A duplicate is reported through Informar, an invalid document through Avisar. 52998224726
    // has a wrong last check digit, and 1122233300018 has 13 digits instead of 14. The all-zero
    // CNPJ satisfies the check digit arithmetic, so it needs a refusal of its own. Without its
    // letter, 111A44477735 would be the valid 11144477735, so dropping stray characters is not
    // enough.
    for (const Case& c : {Case{"F", "529.982.247-25", 0, TRegrasTomador::MensagemDuplicado, ""},
                          Case{"F", "52998224725", -1, "", ""},
                          Case{"F", "52998224726", 0, "", "CPF inválido!"},
                          Case{"J", "00.000.000/0000-00", 0, "", "CNPJ inválido!"},
                          Case{"J", "1122233300018", 0, "", "CNPJ inválido!"},
                          Case{"F", "111A44477735", 0, "", "CPF inválido!"}}) {
        TTelaTributaria t("TFCadTomadores");
        t.P.DepoisDeNovo();
        // Replaces all the texts at once and raises no event, so setting the kind cannot discard
        // the document.
        t.V.Textos = {{"ed_tipo", c.tipo}, {"ed_cpf_cnpj", c.documento}};
        if (c.chave < 0) {
            auto proprio = std::make_shared<TTomador>();
            proprio->SetIdTomador(comCpf);
            proprio->SetTipo("F");
            t.P.SetEstado(TState::edit);
            t.P.PreencherCampos(TObjectRef::Of(proprio), *ExploradorTributario());
            // The entity carries just the key and the kind, so the document is put back after the
            // fields are filled from it.
            t.V.Textos["ed_cpf_cnpj"] = c.documento;
        }
        const bool aceito = TomadorDocumentoAceito(t.P);
        // Acceptance and silence go together: a case expects to be accepted exactly when both of
        // its messages are empty.
        EXPECT_EQ(aceito, std::string(c.informacao).empty() && std::string(c.aviso).empty()) << c.documento;
        EXPECT_EQ(t.V.Informacao, c.informacao) << c.documento;
        EXPECT_EQ(t.V.Aviso, c.aviso) << c.documento;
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
    // The second code is a mask with nothing typed in it. It must be stored as an empty string,
    // not as null, which the check on CODIGO below tells apart.
    for (const Case& c : {Case{"1112.02.00", "11120200"}, Case{"    .  .  ", ""}}) {
        TTelaTributaria t("TFCadReceitas");
        t.P.DepoisDeNovo();
        t.V.Textos = {{"ed_codigo_orcamento", c.orcamento}, {"ed_descricao", "TAXA"}, {"ed_aliquota", "2,00"}};
        // Raised after the rate is in place, so the rate is formatted as a percentage before the
        // save. The column must still receive 2, the number typed, and not 0.02.
        t.V.Mudar(t.P, "ed_tipo", "I");
        t.V.Mudar(t.P, "ed_possui_teto", "S");
        t.V.Textos["ed_teto"] = "R$ 900,00";
        t.V.Mudar(t.P, "ed_possui_teto", "N");
        ASSERT_TRUE(t.P.ValidarAntesDeSalvar()) << t.V.Informacao;
        auto receita = std::make_shared<TReceita>();
        // Even a ceiling left in the entity is not stored while the flag is "N".
        receita->SetValorTeto(TDecimal::Parse("900"));
        t.P.PreencherObjeto(TObjectRef::Of(receita), *ExploradorTributario());
        // Set again because copying the screen may have overwritten it. The null in the row then
        // depends on AjustarParaGravar and not on the emptied field.
        receita->SetValorTeto(TDecimal::Parse("900"));
        TRegrasReceita::AjustarParaGravar(*receita);
        Vantrel::Persistence::TGenericDAO<> dao(true, db.Connect(), ExploradorTributario());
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
        EXPECT_EQ(q->FieldByName("VALOR").Value().AsDecimal(), TDecimal::Parse("2"));
    }
}
