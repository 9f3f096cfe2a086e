// Test support of the IPTU services and threads.
#include "Zuv.Iptu.Testing.h"
#include <atomic>
#include <chrono>
#include "DataService.Imovel.h"
#include "DataService.Interfaces.h"
#include "DataService.Iptu.h"
#include "DataService.ParametroIptu.h"
#include "Entidades.Zuv.h"
#include "Platform.Di.ClassRegistry.h"
#include "Platform.Di.Container.h"
#include "Platform.Orm.Mapping.h"
#include "Platform.Rtl.Threads.h"
#include "tax/iptu/UFuncoesImovel.h"
#include "UProcessamentoIPTU.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.Persistence.DataService.h"
#include "Zuv.Iptu.Registration.h"
#include "Zuv.Iptu.Shell.h"
#include "Zuv.Iptu.Sql.h"
#include "Zuv.Iptu.Testing.Doubles.h"
#include "Zuv.Migrations.Testing.h"
#include "Zuv.Model.Registration.h"
#include "Zuv.Model.Testing.h"

namespace Zuv::Iptu::Testing {

using namespace Zuv::Model;
using Platform::Db::IDBConnection;
using Platform::Rtl::EncodeDate;
using Platform::Rtl::TValue;

namespace {

// The database of the running test; every thread's container connection is made to it.
std::mutex GAtualLock;
// Borrowed from the FDb of the living TIptuAmbiente and null between tests. It is read and written
// under GAtualLock, because worker threads ask for connections while the main thread opens or
// closes a test.
Zuv::Migrations::Testing::TMigratedDatabase* GAtual = nullptr;
// Rises by one when a test's world opens and by one again when it closes. A connection cached
// under an older number is thereby known to be stale, without reaching into the thread that holds
// it.
std::atomic<int> GGeracao{0};

std::mutex GNegadasLock;
// Permission keys that the running test refuses. The permission hook may be called from an IPTU
// thread while the test adds a key, hence the lock.
std::set<std::string> GNegadas;

// The connection a thread has cached and the generation it was made in. GGeracao starts at 0 and
// rises, so -1 matches no generation and the first request connects.
struct TConexaoDaThread {
    int Geracao = -1;
    std::shared_ptr<IDBConnection> Conexao;
};
thread_local TConexaoDaThread GConexaoDaThread;

// Gives the calling thread one connection, reused until the generation changes. For example, the
// first test runs at generation 1, its end makes it 2 and the next test 3; a thread still holding
// a connection of generation 1 then connects again, to the new database.
std::shared_ptr<IDBConnection> ConexaoDaThread() {
    auto& atual = GConexaoDaThread;
    if (atual.Geracao != GGeracao || !atual.Conexao) {
        std::lock_guard lock(GAtualLock);
        // Between tests a late thread gets this exception instead of a connection to a database
        // that is being destroyed.
        if (!GAtual)
            throw Platform::Rtl::EInvalidOperation("No IPTU test database is open");
        atual.Conexao = GAtual->Connect();
        // Taken under the same lock that guards the change of GAtual, so the stored number belongs
        // to the database just connected to.
        atual.Geracao = GGeracao;
    }
    return atual.Conexao;
}

template <class I, class T> void Vincular(Platform::Di::TContainer& AContainer) {
    if (!AContainer.IsRegistered<I>())
        AContainer.RegisterClass<I>(*Platform::Di::ClassRegistry().Find<T>());
}

// The container, the class registry and the mapping explorer are shared by the whole process, so
// they are set up once. What differs from test to test is reached through GAtual and the hooks,
// which is why the bindings can stay.
void PrepararProcesso() {
    static std::once_flag once;
    std::call_once(once, [] {
        Zuv::Model::RegisterModelClasses();
        Zuv::Iptu::RegisterIptuClasses();
        Platform::Orm::TMappingExplorer::ReplaceDefault(Zuv::Model::Testing::ModelExplorer());
        auto& container = Platform::Di::GlobalContainer();
        // The factory looks up the current database when it runs, not when it is bound, so this
        // binding serves the later tests too.
        if (!container.IsRegistered<IDBConnection>())
            container.RegisterFactory<IDBConnection>(&ConexaoDaThread);
        RegistrarDuplos();
        Vincular<IImovelService, TImovelService>(container);
        Vincular<IParametroIptuService, TParametroIptuService>(container);
        Vincular<IIptuLoteService, TIptuLoteService>(container);
        Vincular<IIptuLancamentoService, TIptuLancamentoService>(container);
        container.Build();
    });
}

// Finds an item's key by its factor and code, which keeps the fixture independent of the ids in
// the table.
int IdItem(IDBConnection& AConexao, const char* AFator, int ACodItem) {
    return Sql::Inteiro(AConexao,
                        "SELECT ID_ITEM FROM TI_FATOR_ITENS WHERE FATOR = :FATOR AND COD_ITEM = :COD",
                        {{"FATOR", TValue(AFator)}, {"COD", TValue(ACodItem)}});
}

} // namespace

TIptuAmbiente::TIptuAmbiente() {
    PrepararProcesso();
    FDb = std::make_unique<Zuv::Migrations::Testing::TMigratedDatabase>(58);
    {
        // The database is complete before it is published here. Pointer and generation change
        // under one lock, so no thread can pair the new database with the old number.
        std::lock_guard lock(GAtualLock);
        GAtual = FDb.get();
        ++GGeracao;
    }
    // The double's connection is static and could still be the one a previous test set; null sends
    // it back to the calling thread's connection.
    TReceitaServiceTeste::SetConexao(nullptr);
    FDialogos = std::make_shared<Vantrel::Core::THeadlessDialogForm>();
    Vantrel::Core::TDialogUtils::SetDialogForm(FDialogos);
    {
        // The set outlives the test that filled it, so a refusal left by an earlier test would
        // otherwise apply here.
        std::lock_guard lock(GNegadasLock);
        GNegadas.clear();
    }
    // Keys not in the set pass without a word; a test has to refuse a key by NegarPermissao before
    // the call it wants to see fail.
    TIptuShell::SetVerificarPermissao([](const std::string& AChave) {
        std::lock_guard lock(GNegadasLock);
        if (GNegadas.count(AChave))
            throw Vantrel::Core::EBusinessException("Permissão negada: " + AChave);
    });
    TIptuShell::SetUsuarioLogado([] { return std::string(Usuario()); });
    // Opened directly on the database, not through the container, so it is separate from the
    // connection the services get on this same thread.
    FConexao = FDb->Connect();
}

// Takes things down in the reverse direction: hooks first, then the connections, then the
// published pointer, and the database last, as the others depend on it.
TIptuAmbiente::~TIptuAmbiente() {
    TIptuShell::SetVerificarPermissao(nullptr);
    TIptuShell::SetUsuarioLogado(nullptr);
    Vantrel::Core::TDialogUtils::SetDialogForm(nullptr);
    FConexao.reset();
    // Clears the slot of the destroying thread alone. Slots of other threads are left to the
    // generation check, so the object should be destroyed on the thread that used the services.
    GConexaoDaThread = {};
    {
        // Must come before FDb is released: from here on ConexaoDaThread refuses, so no thread
        // starts a connection to a dying database.
        std::lock_guard lock(GAtualLock);
        GAtual = nullptr;
        ++GGeracao;
    }
    FDb.reset();
}

std::shared_ptr<IDBConnection> TIptuAmbiente::Conexao() {
    return FConexao;
}

void TIptuAmbiente::NegarPermissao(const std::string& AChave) {
    std::lock_guard lock(GNegadasLock);
    GNegadas.insert(AChave);
}

TDateTime TIptuAmbiente::Exercicio2024() {
    return EncodeDate(2024, 1, 1);
}

// The service creates the exercise first and the statements below then overwrite its values;
// without the seeded rows the UPDATEs would match nothing. The figures fit the house of
// NovoImovel: 300 x 50 x 1.2 for the location gives the land value 18000, and its frontage of 12
// times 1, 1.5 and 0.75 gives the fees 12, 18 and 9.
void TIptuAmbiente::CriarExercicio2024(bool AComConvenio) {
    auto exercicios = Platform::Di::GlobalContainer().Resolve<IParametroIptuService>();
    exercicios->ProcessarNovoExercicio(Exercicio2024(), EncodeDate(2024, 3, 10), TValue());
    auto& c = *FConexao;
    const Sql::TParametros data = {{"DATA", TValue(Exercicio2024())}};
    Sql::Executar(
        c,
        "UPDATE TB_PARAMETROS_IMOVEL_IPTU SET VALOR_M2_TERRENO = 50, VALOR_MINIMO_IPTU = 25, VALOR_TCC = 1, "
        "VALOR_TIP = 1.5, VALOR_TLP = 0.75, TIPO_ALIQUOTA_IPTU = 'V', DESCONTO_COTA_UNICA = 10, "
        "DATA_VENCIMENTO_1A_PARCELA = '2024-04-10', DATA_VENCIMENTO_2A_PARCELA = '2024-05-10', "
        "DATA_VENCIMENTO_3A_PARCELA = '2024-06-10' WHERE DATA_EXERCICIO = :DATA",
        data);
    // The house's items: characterisation 59.986, category points 23 + 5 + 8 + 6 + 3 + 5 + 0 = 50, use
    // 0.0625; the seeded values already give topography, situation, pedology 1 and conservation 0.8.
    const std::tuple<const char*, int, const char*> valores[] = {
        {"FE_CAR", 1, "59.986"}, {"FE_EST", 1, "5"}, {"FT_UTI", 1, "0.0625"}};
    // Building value: 80 x 59.986 = 4798.88, and 50 category points as 0.50 make 2399.44. The use
    // value gives the remaining fee, 80 x 0.0625 = 5.
    for (const auto& [fator, item, valor] : valores)
        Sql::Executar(
            c, "UPDATE TB_FATOR_VALORES SET VALOR_FATOR = :VALOR WHERE ID_ITEM = :ITEM AND DATA = :DATA",
            {{"VALOR", TValue(TDecimal::Parse(valor))},
             {"ITEM", TValue(IdItem(c, fator, item))},
             {"DATA", TValue(Exercicio2024())}});
    // The position and facade value 1.25 cancels the conservation value, 0.8 x 1.25 = 1, so
    // 2399.44 stays as it is.
    Sql::Executar(
        c,
        "UPDATE TB_SUBTIPOS_VALORES SET VALOR = 1.25 WHERE FATOR = 'POS_FAC' AND COD_COMBINACAO = 1 "
        "AND DATA = :DATA",
        data);
    // The house's 18000 + 2399.44 = 20399.44 falls in this band, and 1 % of it is 203.9944,
    // rounded to 203.99.
    Sql::Executar(
        c,
        "INSERT INTO TB_IPTU_REGRA_ALIQUOTA (ID, ID_ITEM, ALIQUOTA, VALOR_VENAL_MINIMO, VALOR_VENAL_MAXIMO, "
        "DATA) VALUES (GEN_ID(TB_IPTU_REGRA_ALIQUOTA_PK, 1), -1, 1, 0, 100000, :DATA)",
        data);
    // Neighbouring bands are one cent apart, so an amount with two decimals meets one band at
    // most. The house's 203.99 lies between 100.01 and 300 and gets 2 installments.
    for (const auto& [qtd, minimo, maximo] :
         {std::tuple{1, "0", "100"}, std::tuple{2, "100.01", "300"}, std::tuple{3, "300.01", "9999999"}})
        Sql::Executar(
            c,
            "INSERT INTO TB_IPTU_REGRA_PARCELAS (ID, QTD_PARCELAS, VALOR_IPTU_MINIMO, VALOR_IPTU_MAXIMO, "
            "DATA) VALUES (GEN_ID(TB_IPTU_REGRA_PARCELAS_PK, 1), :QTD, :MINIMO, :MAXIMO, :DATA)",
            {{"QTD", TValue(qtd)},
             {"MINIMO", TValue(TDecimal::Parse(minimo))},
             {"MAXIMO", TValue(TDecimal::Parse(maximo))},
             {"DATA", TValue(Exercicio2024())}});
    // Dated a month before the exercise, so the value is already in force on 1 January 2024.
    Sql::Executar(
        c, "INSERT INTO TB_UFIR (ID_UFIR, DATA, VALOR) VALUES (GEN_ID(TB_UFIR_PK, 1), '2023-12-01', 100)");
    // Bank, agreement and revenue are written in this order because each statement refers to the
    // row before it; MAX finds that row, as the ids come from a rising generator.
    if (AComConvenio) {
        Sql::Executar(
            c, "INSERT INTO TC_BANCO (ID_BANCO, CODIGO, DESCRICAO) VALUES (GEN_ID(TC_BANCO_PK, 1), '001', "
               "'BANCO DO BRASIL')");
        Sql::Executar(
            c, "INSERT INTO TB_CONVENIO (ID_CONVENIO, DATA, TIPO, FEBRABAN_PRODUTO, FEBRABAN_SEGMENTO, "
               "FEBRABAN_VALOR, FEBRABAN_EMPRESA, ID_BANCO, PIX) VALUES (GEN_ID(TB_CONVENIO_PK, 1), "
               "'2024-01-01', 'FEBRABAN', '8', '1', '6', '0123', (SELECT MAX(ID_BANCO) FROM TC_BANCO), 'N')");
        Sql::Executar(c, "UPDATE TB_RECEITA SET ID_CONVENIO = (SELECT MAX(ID_CONVENIO) FROM TB_CONVENIO) "
                         "WHERE ID_RECEITA = (SELECT ID_RECEITA_IPTU FROM TB_PARAMETROS)");
    }
}

// Saves a house with the fixture's measures and factor items. The calling test may vary its
// inscription, code, exemptions and web password; the rest is fixed because the expected amounts
// depend on it.
int TIptuAmbiente::NovoImovel(const RImovelTeste& AImovel) {
    auto& c = *FConexao;
    int localizacao = Sql::Inteiro(c, "SELECT MIN(ID_FATOR_LOCALIZACAO) FROM TB_FATOR_LOCALIZACAO");
    // An empty table is read as 0 here. That is the case when no exercise has been seeded yet, and
    // the house still needs a location to refer to.
    if (localizacao == 0) {
        Sql::Executar(c, "INSERT INTO TB_FATOR_LOCALIZACAO (ID_FATOR_LOCALIZACAO, DESCRICAO) "
                         "VALUES (GEN_ID(TB_FATOR_LOCALIZACAO_PK, 1), 'CENTRO')");
        localizacao = Sql::Inteiro(c, "SELECT MIN(ID_FATOR_LOCALIZACAO) FROM TB_FATOR_LOCALIZACAO");
    }
    auto i = std::make_shared<TImovel>();
    // A code given by the test does not advance the sequence, so later automatic codes may meet it
    // if it lies ahead.
    i->SetCodigo(AImovel.Codigo != 0
                     ? AImovel.Codigo
                     : Sql::Inteiro(c, "SELECT GEN_ID(SEQ_TB_IMOVEL_CODIGO, 1) FROM RDB$DATABASE"));
    i->SetSequencial(AImovel.Sequencial);
    i->SetComando(AImovel.Comando);
    i->SetInscricaoDistrito(AImovel.Distrito);
    i->SetInscricaoSetor(AImovel.Setor);
    i->SetInscricaoQuadra(AImovel.Quadra);
    i->SetInscricaoLote(AImovel.Lote);
    i->SetInscricaoUnidade(AImovel.Unidade);
    i->SetProprietarioTipo("F");
    i->SetProprietarioNome("PROPRIETÁRIO DE TESTE");
    for (auto set :
         {&TImovel::SetSuCalcamento, &TImovel::SetSuIluminacao, &TImovel::SetSuLimpeza, &TImovel::SetSuAgua,
          &TImovel::SetSuColetaLixo, &TImovel::SetSuEsgoto, &TImovel::SetSuSarjeta,
          &TImovel::SetSuGaleriaPluvial, &TImovel::SetSuTelefone, &TImovel::SetSuFossa, &TImovel::SetSuPoco})
        (i.get()->*set)("S");
    i->SetData(EncodeDate(2023, 6, 1));
    i->SetUsuario("teste");
    i->SetGleba("N");
    i->SetLogradouroId(1);
    i->SetLogradouroIdBairro(1);
    i->SetCorrespondenciaId(1);
    i->SetCorrespondenciaIdBairro(1);
    i->SetIdFatorLocalizacao(localizacao);
    if (!AImovel.SenhaWeb.empty())
        i->SetSenhaWeb(AImovel.SenhaWeb);
    // The areas and frontages enter the amounts worked out in CriarExercicio2024; changing one
    // changes the figures the tests expect.
    i->SetAreaTerreno(TDecimal(300));
    i->SetAreaUnidade(TDecimal(80));
    i->SetTestadaImovel(TDecimal(12));
    i->SetSuCalcamentoTestada(TDecimal(12));
    i->SetSuIluminacaoTestada(TDecimal(12));
    i->SetSuLimpezaTestada(TDecimal(12));
    // The item codes select the rows whose values CriarExercicio2024 sets or takes from the seed,
    // so the two methods have to be changed together.
    i->SetFatorTopografia(IdItem(c, "FT_TOP", 1));
    i->SetFatorSituacaoTerreno(IdItem(c, "FT_SIT", 2));
    i->SetFatorPedologia(IdItem(c, "FT_PED", 4));
    i->SetFatorOcupacao(IdItem(c, "FT_OCU", 2));
    i->SetFatorUtilizacao(IdItem(c, "FT_UTI", 1));
    i->SetFatorCaracterizacao(IdItem(c, "FE_CAR", 1));
    i->SetFatorRevestimentoExterno(IdItem(c, "FE_REV", 2));
    i->SetFatorPiso(IdItem(c, "FE_PIS", 1));
    i->SetFatorForro(IdItem(c, "FE_FOR", 4));
    i->SetFatorCobertura(IdItem(c, "FE_COB", 2));
    i->SetFatorInstalacaoSanitaria(IdItem(c, "FE_SAN", 3));
    i->SetFatorEstrutura(IdItem(c, "FE_EST", 1));
    i->SetFatorInstalacaoEletrica(IdItem(c, "FE_ELE", 1));
    i->SetFatorEstadoConservacao(IdItem(c, "FE_CON", 2));
    i->SetFatorPosicao(IdItem(c, "FE_POS", 1));
    i->SetFatorFachada(IdItem(c, "FE_FAC", 1));
    // When the flag is set, both exemption fields stay unset, the one of the fees as well as the
    // one of the tax. Otherwise item 1 means exempt and item 2 not exempt.
    if (!AImovel.SemFatorIsencao) {
        i->SetFatorIsentoIptu(IdItem(c, "FT_ISE_IPTU", AImovel.IsentoIptu ? 1 : 2));
        i->SetFatorIsentoTsu(IdItem(c, "FT_ISE_TSU", AImovel.IsentoTsu ? 1 : 2));
    }
    // Saved in a transaction of the test's own connection and committed at once, as the services
    // read the house through other connections.
    Vantrel::Persistence::TGenericDAO<> dao(true, FConexao);
    dao.StartTransaction();
    dao.Save(i);
    dao.Flush();
    dao.Commit();
    return i->Id();
}

// Goes through the production function, so the batch is made as the application makes it. The five
// lower bounds are 0 and the five upper ones 9999, which takes in the default inscription of 1 in
// every part.
int TIptuAmbiente::NovoLote() {
    return TFuncoesCalculoIPTU::IncluirNovoLote(
        "LOTE DE TESTE", Exercicio2024(), EncodeDate(2024, 3, 10), EncodeDate(2024, 4, 10),
        EncodeDate(2024, 5, 10), EncodeDate(2024, 6, 10), 0, 0, 0, 0, 0, 9999, 9999, 9999, 9999, 9999);
}

// Writes the slip row directly, without the slip service. Status P also stores the paid value 10
// and other statuses leave it null; a property code of 0 is stored as null. The id is drawn first
// so that it can be returned.
int TIptuAmbiente::NovoDam(int AIdLancamento, const std::string& AStatus, int ACodigoImovel) {
    auto& c = *FConexao;
    const int id = Sql::Inteiro(c, "SELECT GEN_ID(TB_DAM_PK, 1) FROM RDB$DATABASE");
    Sql::Executar(
        c,
        "INSERT INTO TB_DAM (ID_DAM, ID_DOCUMENTO, ID_TIPO_DAM, CODIGO_IMOVEL, PARCELA_NUM, PARCELA_QTD, "
        "BASE_CALCULO_VALOR, BASE_CALCULO_ALIQUOTA, VALOR_TOTAL, VALOR_PAGO, STATUS, PIX) "
        "VALUES (:ID, :DOC, 3, :CODIGO, 0, 0, 10, 0, 10, :PAGO, :STATUS, 'N')",
        {{"ID", TValue(id)},
         {"DOC", TValue(AIdLancamento)},
         {"CODIGO", ACodigoImovel ? TValue(ACodigoImovel) : TValue()},
         {"PAGO", AStatus == "P" ? TValue(TDecimal(10)) : TValue()},
         {"STATUS", TValue(AStatus)}});
    return id;
}

// ---- running a thread ----

std::vector<RNotificacao> TExecucao::Executar(std::shared_ptr<Zuv::Iptu::TThreadIPTU> AThread, TAcao AAcao) {
    struct TFila {
        std::mutex Lock;
        std::condition_variable Chegou;
        std::deque<std::function<void()>> Itens;
    };
    // Shared with the dispatcher's function, so the queue lives as long as either of them holds
    // it.
    auto fila = std::make_shared<TFila>();
    Platform::Rtl::TMainThreadDispatcher::Install([fila](std::function<void()> AWork) {
        {
            std::lock_guard lock(fila->Lock);
            fila->Itens.push_back(std::move(AWork));
        }
        fila->Chegou.notify_one();
    });
    std::vector<RNotificacao> notificacoes;
    bool terminou = false;
    // The callback captures a plain pointer because it is stored in the thread itself; a shared
    // one would make the thread own itself and keep it from going away.
    Zuv::Iptu::TThreadIPTU* thread = AThread.get();
    const bool registrar = FRegistrar;
    // A delivery chosen by Entrega comes first. Otherwise a test that acts gets the waiting
    // delivery, so that a cancellation takes hold before the thread moves on, and a test that
    // merely records gets the ordered one.
    thread->setNotifyProc(
        [&notificacoes, thread, AAcao,
         registrar](TProcessadorTipoMensagem tipo, int posicao, const std::string& mensagem,
                    const std::shared_ptr<TIptuLancamento>& lancamento, int total) {
            RNotificacao n{static_cast<int>(tipo), posicao, mensagem,
                           lancamento ? lancamento->IdLancamento() : 0, total};
            // The action comes before the record is moved into the list, since the move empties
            // its message.
            if (AAcao)
                AAcao(n, *thread);
            if (registrar)
                notificacoes.push_back(std::move(n));
        },
        FEntregaDada ? FEntrega
        : AAcao      ? TEntregaNotificacao::Aguardada
                     : TEntregaNotificacao::EmOrdem);
    // Clears the error of a previous run, so one object can run several threads.
    FErro = nullptr;
    // The error is kept and not thrown again; a test that expects success has to look at Erro().
    thread->setTerminoProc([this, &terminou](std::exception_ptr AErro) {
        FErro = AErro;
        terminou = true;
    });
    thread->Iniciar();
    // From here the thread keeps itself; it is gone once its run-ended signal has run.
    AThread.reset();
    // One deadline for the whole run, not for each item. It is checked while waiting, so an item
    // already running is not interrupted.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (!terminou) {
        std::function<void()> item;
        {
            std::unique_lock lock(fila->Lock);
            // The condition covers an item that arrived before the wait as well as a wake-up
            // without cause. False means that the deadline passed with the queue still empty.
            if (!fila->Chegou.wait_until(lock, limite, [&] { return !fila->Itens.empty(); }))
                break;
            item = std::move(fila->Itens.front());
            fila->Itens.pop_front();
        }
        // Runs after the lock is released; an item that queues further work would otherwise block
        // on the lock held by its own thread.
        item();
    }
    // Comes before the check below, so the dispatcher is removed both when the thread ended and
    // when the time ran out.
    Platform::Rtl::TMainThreadDispatcher::Uninstall();
    if (!terminou)
        throw Platform::Rtl::EInvalidOperation("The IPTU thread did not end");
    return notificacoes;
}

} // namespace Zuv::Iptu::Testing
