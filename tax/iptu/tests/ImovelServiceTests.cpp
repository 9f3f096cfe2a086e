// The property data service on a database of the current schema: versions, owner change, cancellation,
// guards, codes, the web access code, locations, counts and the register window opened by name.
#include <regex>
#include "DataService.Imovel.h"
#include "IptuTestes.h"
#include "Platform.Orm.Exceptions.h"
#include "Platform.Orm.Manager.h"
#include "Vantrel.Exceptions.h"
#include "Zuv.Iptu.Shell.h"

using namespace Zuv::Iptu;
using namespace Zuv::Model;
using Platform::Rtl::TValue;
using Zuv::Iptu::Testing::RImovelTeste;

namespace {

class ImovelService : public TIptuTeste {
protected:
    std::shared_ptr<IImovelService> Imoveis() { return Servico<IImovelService>(); }

    int NovoContribuinte(const char* tipo, const char* documento, const char* nome) {
        if (Inteiro("SELECT COUNT(*) FROM TB_SERVICO") == 0)
            Executar(
                "INSERT INTO TB_SERVICO (ID_SERVICO, DESCRICAO, ISS_ALIQUOTA, INSS_COBRANCA, TAXA_COBRANCA, "
                "REDUCAO_BASE_CALCULO) VALUES (GEN_ID(TB_SERVICO_PK, 1), 'SERVIÇO', 2, 'N', 'N', 0)");
        const int id = Inteiro("SELECT GEN_ID(TB_CONTRIBUINTE_PK, 1) FROM RDB$DATABASE");
        Executar(
            "INSERT INTO TB_CONTRIBUINTE (ID_CONTRIBUINTE, TIPO, CPF_CNPJ, NOME, CEP, ENDERECO_NUMERO, "
            "ENDERECO_COMPLEMENTO, ID_LOGRADOURO, ID_BAIRRO, ID_SERVICO, STATUS, REGIME_TRIBUTACAO) "
            "VALUES (:ID, :TIPO, :DOC, :NOME, '89000100', '77', 'SALA 2', 1, 1, "
            "(SELECT MIN(ID_SERVICO) FROM TB_SERVICO), '02', 1)",
            {{"ID", TValue(id)}, {"TIPO", TValue(tipo)}, {"DOC", TValue(documento)}, {"NOME", TValue(nome)}});
        return id;
    }
};

} // namespace

TEST_F(ImovelService, VersionsGiveTheNextSequentialAndAnOwnerChangeWritesANewRowWithItsHistory) {
    RImovelTeste v;
    v.Codigo = 500;
    std::vector<int> ids;
    for (int s = 1; s <= 3; ++s) {
        v.Sequencial = s;
        v.Comando = s == 1 ? "I" : "A";
        ids.push_back(Amb.NovoImovel(v));
    }
    auto imoveis = Imoveis();
    EXPECT_EQ(imoveis->getSequencialAtual(500), 3);
    EXPECT_EQ(imoveis->getProxSequencial(500), 4);
    EXPECT_EQ(imoveis->getSequencialAtual(501), 0);

    const int pessoa = NovoContribuinte("F", "12345678909", "FULANO DE TAL");
    const int empresa = NovoContribuinte("J", "11222333000181", "EMPRESA LTDA");
    imoveis->AlterarProprietario(77, ids[2], pessoa);
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TB_IMOVEL WHERE CODIGO = 500"), 4);
    EXPECT_EQ(Texto("SELECT COMANDO FROM TB_IMOVEL WHERE CODIGO = 500 AND SEQUENCIAL = 4"), "A");
    EXPECT_EQ(Inteiro("SELECT ID_PROPRIETARIO FROM TB_IMOVEL WHERE CODIGO = 500 AND SEQUENCIAL = 4"), pessoa);
    EXPECT_EQ(Texto("SELECT PROPRIETARIO_NOME FROM TB_IMOVEL WHERE CODIGO = 500 AND SEQUENCIAL = 4"),
              "FULANO DE TAL");
    EXPECT_EQ(
        Texto("SELECT CORRESPONDENCIA_NUMERO || '/' || CORRESPONDENCIA_CEP || '/' || USUARIO FROM TB_IMOVEL "
              "WHERE CODIGO = 500 AND SEQUENCIAL = 4"),
        "77/89000100/teste");
    // The row it came from is left as it was.
    EXPECT_EQ(Texto("SELECT PROPRIETARIO_NOME FROM TB_IMOVEL WHERE ID = :ID", {{"ID", TValue(ids[2])}}),
              "PROPRIETÁRIO DE TESTE");
    EXPECT_EQ(Texto("SELECT HISTORICO FROM TB_IMOVEL_HISTORICO WHERE CODIGO_IMOVEL = 500"),
              "ITBI emitido. Proprietário alterado para: FULANO DE TAL(CPF: 123.456.789-09)");
    EXPECT_EQ(Inteiro("SELECT ID_DOCUMENTO FROM TB_IMOVEL_HISTORICO WHERE CODIGO_IMOVEL = 500"), 77);

    const int atual = Inteiro("SELECT ID FROM TB_IMOVEL WHERE CODIGO = 500 AND SEQUENCIAL = 4");
    imoveis->AlterarProprietario(78, atual, empresa);
    EXPECT_EQ(Texto("SELECT HISTORICO FROM TB_IMOVEL_HISTORICO WHERE ID_DOCUMENTO = 78"),
              "ITBI emitido. Proprietário alterado para: EMPRESA LTDA(CNPJ: 11.222.333/0001-81)");
    EXPECT_EQ(imoveis->getSequencialAtual(500), 5);
}

TEST_F(ImovelService, AnItbiIssueAndItsCancelWriteTheSameNewVersionAndTheHistorySaysWhich) {
    RImovelTeste v;
    v.Codigo = 510;
    const int primeira = Amb.NovoImovel(v);
    const int comprador = NovoContribuinte("J", "11222333000181", "EMPRESA LTDA");
    const int vendedor = NovoContribuinte("F", "12345678909", "FULANO DE TAL");
    // The issue gives the property to the buyer, its cancel back to the seller, each on the newest version.
    struct Case {
        bool cancelamento;
        int dono, sequencial;
        std::string historico;
    };
    for (const auto& c : std::vector<Case>{
             {false, comprador, 2,
              "ITBI emitido. Proprietário alterado para: EMPRESA LTDA(CNPJ: 11.222.333/0001-81)"},
             {true, vendedor, 3,
              "ITBI cancelado. Proprietário alterado para: FULANO DE TAL(CPF: 123.456.789-09)"}}) {
        const int atual = Inteiro("SELECT ID FROM TB_IMOVEL WHERE CODIGO = 510 AND SEQUENCIAL = :S",
                                  {{"S", TValue(c.sequencial - 1)}});
        if (c.cancelamento)
            Imoveis()->RestaurarProprietario(91, atual, c.dono);
        else
            Imoveis()->AlterarProprietario(91, atual, c.dono);
        const Zuv::Iptu::Sql::TParametros s{{"S", TValue(c.sequencial)}};
        EXPECT_EQ(Inteiro("SELECT ID_PROPRIETARIO FROM TB_IMOVEL WHERE CODIGO = 510 AND SEQUENCIAL = :S", s),
                  c.dono)
            << c.historico;
        EXPECT_EQ(Texto("SELECT COMANDO || '/' || CORRESPONDENCIA_NUMERO || '/' || CORRESPONDENCIA_CEP FROM "
                        "TB_IMOVEL "
                        "WHERE CODIGO = 510 AND SEQUENCIAL = :S",
                        s),
                  "A/77/89000100")
            << c.historico;
        EXPECT_EQ(
            Inteiro(
                "SELECT COUNT(*) FROM TB_IMOVEL_HISTORICO WHERE CODIGO_IMOVEL = 510 AND ID_DOCUMENTO = 91 "
                "AND TIPO_HISTORICO = 'ITBI' AND HISTORICO = :H",
                {{"H", TValue(c.historico)}}),
            1);
    }
    EXPECT_EQ(Texto("SELECT PROPRIETARIO_NOME FROM TB_IMOVEL WHERE ID = :ID", {{"ID", TValue(primeira)}}),
              "PROPRIETÁRIO DE TESTE");
}

TEST_F(ImovelService, UnknownPropertyOwnerOrReasonIsABusinessErrorAndWritesNothing) {
    const int id = Amb.NovoImovel();
    auto imoveis = Imoveis();
    EXPECT_THROW(imoveis->AlterarProprietario(1, 999999, 1), Vantrel::Core::EBusinessException);
    EXPECT_THROW(imoveis->AlterarProprietario(1, id, 999999), Vantrel::Core::EBusinessException);
    EXPECT_THROW(imoveis->CancelarImovel(999999, 1), Vantrel::Core::EBusinessException);
    EXPECT_THROW(imoveis->CancelarImovel(id, 999999), Vantrel::Core::EBusinessException);
    EXPECT_THROW(imoveis->LocalizacaoCartografica(999999), Vantrel::Core::EBusinessException);
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TB_IMOVEL"), 1);
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TB_IMOVEL_HISTORICO"), 0);
}

TEST_F(ImovelService, CancellingAddsAVersionAfterTheHighestOneAndTheLocationIsFreeAgain) {
    Executar("INSERT INTO TB_MOTIVO_CANCELAMENTO (ID_MOTIVO_CANCELAMENTO, DESCRICAO) "
             "VALUES (GEN_ID(TB_MOTIVO_CANCELAMENTO_PK, 1), 'DEMOLIDO')");
    const int motivo = Inteiro("SELECT MAX(ID_MOTIVO_CANCELAMENTO) FROM TB_MOTIVO_CANCELAMENTO");
    RImovelTeste v;
    v.Codigo = 700;
    v.Quadra = 7;
    const int primeira = Amb.NovoImovel(v);
    v.Sequencial = 2;
    v.Comando = "A";
    Amb.NovoImovel(v);
    auto imoveis = Imoveis();
    EXPECT_TRUE(imoveis->ExisteImovel(1, 1, 7, 1, 1, 0));
    // Cancelling through an older version still numbers after the highest one.
    imoveis->CancelarImovel(primeira, motivo);
    EXPECT_EQ(Texto("SELECT COMANDO FROM TB_IMOVEL WHERE CODIGO = 700 AND SEQUENCIAL = 3"), "C");
    EXPECT_EQ(Inteiro("SELECT ID_MOTIVO_CANCELAMENTO FROM TB_IMOVEL WHERE CODIGO = 700 AND SEQUENCIAL = 3"),
              motivo);
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TB_IMOVEL WHERE CODIGO = 700"), 3);

    // The property in force at the location, asked with its own code, with none, and a cancelled one.
    RImovelTeste outro;
    outro.Codigo = 701;
    outro.Quadra = 8;
    Amb.NovoImovel(outro);
    struct Caso {
        int Quadra, Codigo;
        bool Existe;
    };
    for (const auto& c : std::vector<Caso>{{8, 701, false}, {8, 0, true}, {8, 700, true}, {7, 0, false}})
        EXPECT_EQ(imoveis->ExisteImovel(1, 1, c.Quadra, 1, 1, c.Codigo), c.Existe)
            << c.Quadra << "/" << c.Codigo;
}

TEST_F(ImovelService, DebtAndAssessedIptuFollowTheSlipStatuses) {
    struct Caso {
        std::vector<std::string> Status;
        bool Debito, IptuLancado;
    };
    int codigo = 900;
    for (const auto& c : std::vector<Caso>{{{}, false, false},
                                           {{"P", "C"}, false, true},
                                           {{"C"}, false, false},
                                           {{"L"}, true, true},
                                           {{"C", "L"}, true, true}}) {
        ++codigo;
        for (const auto& status : c.Status)
            Amb.NovoDam(0, status, codigo);
        auto imoveis = Imoveis();
        EXPECT_EQ(imoveis->ExisteDebito(codigo), c.Debito) << codigo;
        EXPECT_EQ(imoveis->ExisteIPTULancado(codigo), c.IptuLancado) << codigo;
        EXPECT_EQ(imoveis->podeAlterarProprietario(codigo), !c.IptuLancado) << codigo;
    }
    RImovelTeste v;
    v.Codigo = 904;
    EXPECT_FALSE(Imoveis()->podeCancelar(Amb.NovoImovel(v)));
}

TEST_F(ImovelService, WebCodeIsTheStoredOneOrTenRandomHexDigitsAndIsSavedOnEveryVersion) {
    RImovelTeste v;
    v.Codigo = 321;
    v.SenhaWeb = "ABCDEF0123";
    const int comSenha = Amb.NovoImovel(v);
    v.Sequencial = 2;
    v.SenhaWeb.clear();
    const int semSenha = Amb.NovoImovel(v);
    auto imoveis = Imoveis();
    EXPECT_EQ(imoveis->GetSenhaWeb(imoveis->Find(TValue(comSenha))), "ABCDEF0123");
    const auto sem = imoveis->Find(TValue(semSenha));
    const std::string a = imoveis->GetSenhaWeb(sem), b = imoveis->GetSenhaWeb(sem);
    EXPECT_TRUE(std::regex_match(a, std::regex("[0-9A-F]{10}"))) << a;
    EXPECT_NE(a, b);
    imoveis->SalvarSenhaImovel(321, a, nullptr);
    EXPECT_EQ(
        Inteiro("SELECT COUNT(*) FROM TB_IMOVEL WHERE CODIGO = 321 AND SENHA_WEB = :S", {{"S", TValue(a)}}),
        2);
}

TEST_F(ImovelService, FactorItemsAndLocationFactorsAreFoundByTheirExactCodes) {
    auto imoveis = Imoveis();
    EXPECT_EQ(imoveis->GetIdItem("FT_ISE_IPTU", 1),
              std::to_string(Inteiro(
                  "SELECT ID_ITEM FROM TI_FATOR_ITENS WHERE FATOR = 'FT_ISE_IPTU' AND COD_ITEM = 1")));
    EXPECT_EQ(imoveis->GetIdItem("ft_ise_iptu", 1), "0");
    EXPECT_EQ(imoveis->GetIdItem("FT_OCU", 99), "0");
    Amb.NovoImovel(); // makes the location factor "CENTRO"
    EXPECT_EQ(imoveis->getIdFatorLocalizacao("CENTRO"),
              std::to_string(Inteiro("SELECT ID_FATOR_LOCALIZACAO FROM TB_FATOR_LOCALIZACAO")));
    EXPECT_EQ(imoveis->getIdFatorLocalizacao("centro"), "0");
}

TEST_F(ImovelService, CodesComeFromTheSequenceAndThePreviewTakesNone) {
    auto imoveis = Imoveis();
    const int previa = imoveis->getProxCodigoImovel();
    EXPECT_EQ(imoveis->getProxCodigoImovel(false), previa);
    EXPECT_EQ(imoveis->getProxCodigoImovel(true), previa);
    EXPECT_EQ(imoveis->getProxCodigoImovel(), previa + 1);
}

TEST_F(ImovelService, LocationsRangesAndListCountsReadOnlyTheVersionsInForce) {
    auto imovel = [&](int codigo, int sequencial, const char* comando, int quadra) {
        RImovelTeste v;
        v.Codigo = codigo;
        v.Sequencial = sequencial;
        v.Comando = comando;
        v.Quadra = quadra;
        return Amb.NovoImovel(v);
    };
    imovel(1, 1, "I", 5);
    imovel(1, 2, "A", 6); // the property moved from block 5 to 6
    imovel(2, 1, "I", 3);
    imovel(3, 1, "I", 9);
    imovel(3, 2, "C", 9); // cancelled
    imovel(4, 1, "I", 12);
    auto imoveis = Imoveis();
    EXPECT_EQ(imoveis->LocalizacaoCartografica(1, 2, 3, 4, 5), "0001.0002.0003.0004.0005");
    EXPECT_EQ(imoveis->getMenorLocalizacaoCartografica(), "0001.0001.0003.0001.0001");
    EXPECT_EQ(imoveis->getMaiorLocalizacaoCartografica(), "0001.0001.0012.0001.0001");
    struct Caso {
        int QuadraDe, QuadraAte, Quantidade;
    };
    for (const auto& c :
         std::vector<Caso>{{5, 5, 0}, {6, 6, 1}, {1, 9, 2}, {9, 9, 0}, {12, 1, 0}, {1, 99, 3}})
        EXPECT_EQ(imoveis->qtdImoveisNaFaixa(1, 1, c.QuadraDe, 1, 1, 1, 1, c.QuadraAte, 1, 1), c.Quantidade)
            << c.QuadraDe << "-" << c.QuadraAte;

    // The list's statement with its filter values bound, as the grid manager hands it out.
    const std::string lista = "SELECT I.COMANDO FROM TB_IMOVEL I WHERE I.INSCRICAO_QUADRA >= :QUADRA";
    EXPECT_EQ(imoveis->getQtdImoveisAtivos(lista, {{"QUADRA", TValue(6)}}), 3);
    EXPECT_EQ(imoveis->getQtdImoveisCancelados(lista, {{"QUADRA", TValue(6)}}), 1);
    EXPECT_EQ(imoveis->getQtdImoveisAtivos("SELECT COMANDO FROM TB_IMOVEL"), 5);
    // A value meant to end the statement stays a value.
    EXPECT_EQ(
        imoveis->getQtdImoveisAtivos("SELECT I.COMANDO FROM TB_IMOVEL I WHERE I.PROPRIETARIO_NOME = :NOME",
                                     {{"NOME", TValue("X') OR (1=1")}}),
        0);
}

TEST_F(ImovelService, EditingOpensTheRegisteredWindowByNameInEditOrViewModeAndCallsBackAfterClosing) {
    struct TAberto {
        RFormCadastroPedido Pedido;
        bool Anexado = false;
    };
    std::vector<TAberto> abertos;
    TIptuShell::RegistrarFormCadastro(SFormCadastroImovel, [&](const RFormCadastroPedido& pedido) {
        abertos.push_back({pedido, pedido.DAO->Manager().IsAttached(pedido.Entity)});
        pedido.AoFechar();
    });
    RImovelTeste v;
    v.Codigo = 40;
    const int ativo = Amb.NovoImovel(v);
    v.Codigo = 41;
    v.Comando = "C";
    const int cancelado = Amb.NovoImovel(v);
    int retornos = 0;
    auto imoveis = Imoveis();
    imoveis->EditarImovel(ativo, [&] { ++retornos; });
    imoveis->EditarImovel(
        imoveis->Find(TValue(cancelado)), [&] { ++retornos; }, true, true);
    ASSERT_EQ(abertos.size(), 2u);
    EXPECT_EQ(retornos, 2);
    EXPECT_EQ(abertos[0].Pedido.Titulo, "Cadastro de Imóvel");
    EXPECT_EQ(abertos[0].Pedido.Modo.front(), "modoEdicao");
    EXPECT_EQ(abertos[0].Pedido.Modo.size(), 15u);
    EXPECT_EQ(abertos[0].Pedido.Campos.at("Comando").AsString(), "A");
    EXPECT_FALSE(abertos[0].Pedido.Campos.at("ManterSequencial").AsBoolean());
    EXPECT_FALSE(abertos[0].Pedido.Modal);
    EXPECT_EQ(abertos[1].Pedido.Titulo, "Visualização de Imóvel   [IMÓVEL CANCELADO]");
    EXPECT_EQ(abertos[1].Pedido.Modo, (std::vector<std::string>{"modoVisualizacao", "pnlCadastro"}));
    EXPECT_EQ(abertos[1].Pedido.Campos.at("Comando").AsString(), "C");
    EXPECT_TRUE(abertos[1].Pedido.Campos.at("ManterSequencial").AsBoolean());
    EXPECT_TRUE(abertos[1].Pedido.Modal);
    for (const auto& a : abertos) {
        EXPECT_TRUE(a.Anexado);
        EXPECT_FALSE(a.Pedido.DAO->Manager().IsAttached(a.Pedido.Entity));
    }

    // Refused permission: nothing opens.
    Amb.NegarPermissao("LAN_IMO_EDI");
    EXPECT_THROW(imoveis->EditarImovel(ativo, [&] { ++retornos; }), Vantrel::Core::EBusinessException);
    EXPECT_EQ(abertos.size(), 2u);
    TIptuShell::RegistrarFormCadastro(SFormCadastroImovel, nullptr);
}

// Two stations on one property row: the register window the service opens holds the property as read, so a
// save over a change another station made since is refused and writes nothing; opened again, the window reads
// that change and its save goes through.
TEST_F(ImovelService, TheRegisterWindowsSaveOverAnotherStationsChangeIsRefusedAndWritesNothing) {
    std::vector<RFormCadastroPedido> abertos;
    TIptuShell::RegistrarFormCadastro(SFormCadastroImovel,
                                      [&](const RFormCadastroPedido& pedido) { abertos.push_back(pedido); });
    RImovelTeste v;
    v.Codigo = 60;
    const int id = Amb.NovoImovel(v);
    const auto numero = [&] {
        return Texto("SELECT LOGRADOURO_NUMERO FROM TB_IMOVEL WHERE ID = :ID", {{"ID", TValue(id)}});
    };
    auto imoveis = Imoveis();
    imoveis->EditarImovel(
        id, [] {}, true);
    ASSERT_EQ(abertos.size(), 1u);
    auto outra = Amb.Conexao()->Clone();
    Zuv::Iptu::Sql::Executar(*outra, "UPDATE TB_IMOVEL SET LOGRADOURO_NUMERO = '900' WHERE ID = :ID",
                             {{"ID", TValue(id)}});
    auto imovel = abertos[0].Entity.As<TImovel>();
    imovel->SetLogradouroNumero(std::string("1234"));
    EXPECT_THROW(abertos[0].DAO->Flush(), Platform::Orm::EConcurrentUpdate);
    EXPECT_EQ(numero(), "900");
    abertos[0].AoFechar();

    imoveis->EditarImovel(
        id, [] {}, true);
    ASSERT_EQ(abertos.size(), 2u);
    imovel = abertos[1].Entity.As<TImovel>();
    EXPECT_EQ(imovel->LogradouroNumero().Value(), "900");
    imovel->SetLogradouroNumero(std::string("1234"));
    abertos[1].DAO->Flush();
    EXPECT_EQ(numero(), "1234");
    abertos[1].AoFechar();
    // A row another station deleted is told before any window opens.
    Zuv::Iptu::Sql::Executar(*outra, "DELETE FROM TB_IMOVEL WHERE ID = :ID", {{"ID", TValue(id)}});
    outra->Disconnect();
    EXPECT_THROW(imoveis->EditarImovel(
                     id, [] {}, true),
                 Vantrel::Core::EBusinessException);
    EXPECT_EQ(abertos.size(), 2u);
    TIptuShell::RegistrarFormCadastro(SFormCadastroImovel, nullptr);
}
