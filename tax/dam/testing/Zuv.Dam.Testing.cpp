// Test support: the payment-slip tests' fixture, a current database with a taxpayer, agreement and slips.
#include "Zuv.Dam.Testing.h"
#include <algorithm>
#include <mutex>
#include "Platform.Di.Container.h"
#include "Platform.Db.Connection.h"
#include "tax/dam/UFuncoes.h"

namespace Zuv::Dam::Testing {

using namespace Zuv::Model;
using Platform::Rtl::TValue;
using Vantrel::Persistence::TGenericDAO;
using Vantrel::Persistence::TTransactionGuard;

// The recorder is one object for the whole process and nothing in this fixture empties its Dams
// list, so a test that counts prints must clear the list or note its size first.
std::shared_ptr<TImpressoraGravadora> Impressora() {
    static std::shared_ptr<TImpressoraGravadora> impressora = std::make_shared<TImpressoraGravadora>();
    static std::once_flag once;
    // Each fixture construction calls this function, so the flag keeps the registration and the
    // Build from running again for the second test.
    std::call_once(once, [] {
        Platform::Di::GlobalContainer().RegisterFactory<IDocumentPrinter>([] { return impressora; },
                                                                          Platform::Di::TLifetime::Singleton);
        Platform::Di::GlobalContainer().Build();
    });
    return impressora;
}

// Db and Explorer are member initializers and already exist here. The seeds are then saved in
// dependency order: an entity goes in only after the ones it refers to.
TDamDatabase::TDamDatabase() {
    Impressora();
    Dialogos = std::make_shared<Vantrel::Core::THeadlessDialogForm>();
    Vantrel::Core::TDialogUtils::SetDialogForm(Dialogos);
    Dao = std::make_shared<TGenericDAO<>>(true, Db.Connect(), Explorer);
    // Without a WHERE the update reaches every row of the table, and it runs before Dao has read
    // anything, so no loaded entity can hold older values.
    Zuv::Migrations::Testing::Exec(*Db.Connection(),
                                   "UPDATE TB_PARAMETROS SET CNPJ = '12345678000199', MULTA_DIARIA = 0.33, "
                                   "MULTA_TETO = 20");

    auto banco = std::make_shared<TBanco>();
    banco->SetCodigo("001");
    banco->SetDescricao("BANCO DO BRASIL");
    Salvar(banco);
    // The two agreements share the bank and the FEBRABAN fields and differ only in the Pix flag,
    // so a different result between them comes from that flag.
    auto convenio = [&](const char* pix) {
        auto c = std::make_shared<TConvenio>();
        c->SetData(EncodeDate(2024, 1, 1));
        c->SetTipo(std::string("FEBRABAN"));
        c->SetFebrabanProduto(std::string("8"));
        c->SetFebrabanSegmento(std::string("1"));
        c->SetFebrabanValor(std::string("6"));
        c->SetFebrabanEmpresa(std::string("0123"));
        c->SetNumeroConvenio(std::string("123456"));
        c->SetBanco(banco);
        c->SetPix(pix);
        Salvar(c);
        return c;
    };
    ConvenioPix = convenio("S");
    ConvenioSemPix = convenio("N");
    // NovoDam takes the id of this revenue for its line, so it must be saved before a slip is
    // made.
    ReceitaPix = NovaReceita("11120200", "ISSQN - Imposto Sobre Serviços", ConvenioPix);

    // The status "01" and the city are read, not created: the migrated database must already hold
    // them, and front() needs at least one city.
    auto situacao = Dao->Find(typeid(TSituacaoCadastral), TValue("01")).As<TSituacaoCadastral>();
    auto cidade = Dao->FindAll(typeid(TCidade)).front().As<TCidade>();
    auto tipo = std::make_shared<TLogradouroTipo>();
    tipo->SetDescricao("RUA");
    Salvar(tipo);
    auto logradouro = std::make_shared<TLogradouro>();
    logradouro->SetDescricao("DAS FLORES");
    logradouro->SetLogradouroTipo(tipo);
    logradouro->SetCidade(cidade);
    Salvar(logradouro);
    auto bairro = std::make_shared<TBairro>();
    bairro->SetDescricao("CENTRO");
    bairro->SetCidade(cidade);
    Salvar(bairro);
    auto servico = std::make_shared<TServico>();
    servico->SetDescricao("CONSULTORIA");
    servico->SetIssAliquota(TDecimal(5));
    servico->SetInssCobranca("N");
    servico->SetTaxaCobranca("N");
    servico->SetReducaoBaseCalculo(TDecimal(0));
    Salvar(servico);
    Contribuinte = std::make_shared<TContribuinte>();
    Contribuinte->SetStatus(situacao);
    Contribuinte->SetTipo("J");
    Contribuinte->SetCpfCnpj("11222333000181");
    Contribuinte->SetRegimeTributacao(1);
    Contribuinte->SetRegimeEspecialTributacao(0);
    // The semicolon and the line break in the name reach any text built from this taxpayer, where
    // they could pass for a separator or the end of a line.
    Contribuinte->SetNome("EMPRESA; DE\r\nTESTE LTDA");
    Contribuinte->SetCep("01001000");
    Contribuinte->SetEnderecoNumero("100");
    Contribuinte->SetInscricaoMunicipal(std::string("4455"));
    Contribuinte->SetLogradouro(logradouro);
    Contribuinte->SetBairro(bairro);
    Contribuinte->SetServico(servico);
    Salvar(Contribuinte);
}

// The host, the Pix client factory and the dialog form are process-wide, so they are reset here or
// the next test would inherit them.
TDamDatabase::~TDamDatabase() {
    SetDamHost({});
    TDamService::SetPixClientFactory(nullptr);
    Vantrel::Core::TDialogUtils::SetDialogForm(nullptr);
}

std::shared_ptr<TDamService> TDamDatabase::Servico() {
    return std::make_shared<TDamService>(std::make_shared<TGenericDAO<TDam>>(true, Db.Connect(), Explorer));
}

std::shared_ptr<TReceitaService> TDamDatabase::Receitas() {
    return std::make_shared<TReceitaService>(
        std::make_shared<TGenericDAO<TReceita>>(true, Db.Connect(), Explorer));
}

void TDamDatabase::Salvar(const Platform::Orm::TObjectRef& AEntidade) {
    TTransactionGuard transacao(*Dao);
    Dao->Save(AEntidade);
    Dao->Flush();
    transacao.Commit();
}

// There is no Save here: only entities that Dao already holds are written. A slip returned by Ler
// came from another data-access object, so changes to it are not.
void TDamDatabase::Gravar() {
    TTransactionGuard transacao(*Dao);
    Dao->Flush();
    transacao.Commit();
}

std::shared_ptr<TReceita> TDamDatabase::NovaReceita(const std::string& ACodigo, const std::string& ADescricao,
                                                    const std::shared_ptr<TConvenio>& AConvenio) {
    auto r = std::make_shared<TReceita>();
    r->SetCodigo(ACodigo);
    r->SetDescricao(ADescricao);
    r->SetValorTipo(std::string("I"));
    r->SetValor(TDecimal(5));
    r->SetPossuiTeto("N");
    if (AConvenio)
        r->SetConvenio(AConvenio);
    Salvar(r);
    return r;
}

// One revenue line carries the whole amount: a base of 100.00 at 100 percent gives 100.00, which
// is also the instalment, the total and the line's value.
std::shared_ptr<TDam> TDamDatabase::NovoDam(const RNovoDam& ADam) {
    auto convenio = ADam.Convenio ? ADam.Convenio : ConvenioPix;
    auto d = std::make_shared<TDam>();
    d->SetTipoDam(Dao->Find(typeid(TDamTipo), TValue(ADam.Tipo)).As<TDamTipo>());
    d->SetIdDocumento(ADam.Documento);
    d->SetContribuinte(Contribuinte);
    d->SetConvenio(convenio);
    d->SetDataLancamento(EncodeDate(2024, 2, 20));
    d->SetDataVencimento(ADam.Vencimento);
    d->SetDataVencimentoOriginal(ADam.Vencimento);
    d->SetParcelaNum(1);
    d->SetParcelaQtd(1);
    d->SetBaseCalculoValor(ADam.Valor);
    d->SetBaseCalculoAliquota(TDecimal(100));
    d->SetValorParcela(ADam.Valor);
    d->SetValorTotal(ADam.Valor);
    d->SetQtdImpressao(0);
    d->SetStatus(ADam.Status);
    d->SetRec1Id(ReceitaPix->IdReceita());
    d->SetRec1TipoValor(std::string("V"));
    d->SetRec1BaseCalculo(TDecimal(0));
    d->SetRec1Referencia(ADam.Valor);
    d->SetRec1Valor(ADam.Valor);
    d->SetPix(ADam.Pix);
    Dao->StartTransaction();
    // The save comes before the barcode because the FEBRABAN code carries the slip's id, which a
    // new slip lacks until then.
    Dao->Save(d);
    d->SetCodigoBarras(TFuncoesCodigoBarra::CodigoBarra(*d, *Dao));
    d->SetLinhaDigitavel(TFuncoesCodigoBarra::LinhaDigitavel(*d, "  ", *Dao));
    // This flush writes the barcode and typed line set after the Save, and the one commit covers
    // both steps.
    Dao->Flush();
    Dao->Commit();
    return d;
}

// A new data-access object holds no entities yet, so Find goes to the database instead of
// returning the instance Dao keeps.
std::shared_ptr<TDam> TDamDatabase::Ler(int AIdDam) {
    TGenericDAO<> leitor(true, Db.Connect(), Explorer);
    return leitor.Find(typeid(TDam), TValue(AIdDam)).As<TDam>();
}

// The lambdas capture the permissions and the Pix settings by value, because the host outlives
// this call. An empty permission list refuses every key.
void TDamDatabase::InstalarHost(std::vector<std::string> APermissoes, RPixConfiguracao APix) {
    TDamHost host;
    host.VerificarPermissao = [APermissoes](const std::string& AChave) {
        if (std::find(APermissoes.begin(), APermissoes.end(), AChave) == APermissoes.end())
            throw Platform::Rtl::Exception("Permissão negada: " + AChave);
    };
    host.UsuarioLogado = [] { return std::string("TESTE"); };
    host.PixConfiguracao = [APix] { return APix; };
    SetDamHost(std::move(host));
}

} // namespace Zuv::Dam::Testing
