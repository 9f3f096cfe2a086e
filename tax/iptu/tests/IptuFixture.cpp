// tests/IptuFixture.cpp
#include "IptuFixture.h"
#include "DataService.Interfaces.h"
#include "Platform.Di.Container.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Rtl.Exceptions.h"
#include "tax/iptu/UFuncoesImovel.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.Persistence.DataService.h"
#include "Vantrel.Persistence.Drivers.FireDAC.h"
#include "Zuv.Model.Registration.h"
#include "Zuv.Iptu.Testing.Doubles.h"
#include "Zuv.Model.Testing.h"

namespace IptuTest {

using namespace Zuv::Model;
using Platform::Rtl::TDecimal;
using Platform::Rtl::TValue;

namespace {

// Amounts are given as text so that a value such as 59.986, which has no exact binary form, never
// passes through a double on its way to TDecimal.
TDecimal D(const char* text) {
    return TDecimal::Parse(text);
}

// Returns an unsaved property holding just what the house and the land plot share. The caller adds
// areas, fronts and factors, may overwrite a default (the plot changes Gleba to "S"), and then
// saves it.
std::shared_ptr<TImovel> NovoImovel(int codigo) {
    auto i = std::make_shared<TImovel>();
    i->SetCodigo(codigo);
    i->SetSequencial(1);
    i->SetComando("I");
    i->SetProprietarioTipo("F");
    i->SetProprietarioNome("Proprietário " + std::to_string(codigo));
    // The list holds pointers to member functions, so a setter can join it only if its signature
    // is the same as the others'.
    for (auto set :
         {&TImovel::SetSuCalcamento, &TImovel::SetSuIluminacao, &TImovel::SetSuLimpeza, &TImovel::SetSuAgua,
          &TImovel::SetSuColetaLixo, &TImovel::SetSuEsgoto, &TImovel::SetSuSarjeta,
          &TImovel::SetSuGaleriaPluvial, &TImovel::SetSuTelefone, &TImovel::SetSuFossa, &TImovel::SetSuPoco})
        (i.get()->*set)("S");
    i->SetData(Platform::Rtl::EncodeDate(2023, 6, 1));
    i->SetUsuario("teste");
    i->SetGleba("N");
    return i;
}

// Db is declared before Data, so on destruction the DAO and connection held in Data are released
// first and the database goes last.
struct TDatabase {
    Zuv::Model::Testing::TModelDatabase Db;
    TIptuData Data;

    TDatabase() {
        Data.Connection = Db.Connect();
        Data.DAO =
            std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, Data.Connection, Db.Explorer());
        auto& dao = *Data.DAO;
        auto fator = [&](int item, TDateTime data, const char* valor) {
            auto f = std::make_shared<TFatorValor>();
            f->SetIdItem(item);
            f->SetData(data);
            // With a null valor the setter is not called and the row is saved with its value
            // unset, as happens for item 60.
            if (valor)
                f->SetValorFator(D(valor));
            dao.Save(f);
        };
        const TDateTime e24 = Exercicio2024(), e25 = Exercicio2025();
        // Land: topography, situation, pedology; building: characterisation, the seven category points,
        // conservation; use (the refuse fee's rate); position and facade.
        fator(11, e24, "1");
        fator(12, e24, "1");
        fator(13, e24, "1");
        fator(21, e24, "59.986");
        // Entry k belongs to item 22 + k, the items the house takes from its exterior finish (22)
        // to its electrical installation (28). The points add up to 50, and 80 m² × 59.986 ×
        // 50/100 × 0.8 × 1.25 gives the house's VVE of 2399.44.
        const char* pontos[] = {"10", "8", "7", "9", "6", "5", "5"};
        for (int k = 0; k < 7; ++k)
            fator(22 + k, e24, pontos[k]);
        fator(41, e24, "0.8");
        fator(51, e24, "0.0625");
        fator(60, e24, nullptr); // an item without value
        // Item 11 is worth 1 in 2024 and 7 in 2025, so a lookup that takes the wrong year gives a
        // visibly different result.
        fator(11, e25, "7");

        auto local = std::make_shared<TFatorLocalizacaoValor>();
        local->SetIdFatorLocalizacao(3);
        local->SetData(e24);
        local->SetValorFator(D("1.2"));
        dao.Save(local);

        // Items 31 and 32 form combination 1, which is the house's position and facade. The land
        // plot pairs 31 with 33, and 33 has no row here.
        for (int item : {31, 32}) {
            auto s = std::make_shared<TTbSubtipo>();
            s->SetFator("POS_FAC");
            s->SetCodCombinacao(1);
            s->SetIdItem(item);
            dao.Save(s);
        }
        auto sv = std::make_shared<TSubtipoValor>();
        sv->SetFator("POS_FAC");
        sv->SetCodCombinacao(1);
        sv->SetData(e24);
        sv->SetValor(D("1.25"));
        dao.Save(sv);

        auto aliquota = [&](int item, TDateTime data, const char* minimo, const char* maximo,
                            const char* valor) {
            auto a = std::make_shared<TIptuRegraAliquota>();
            a->SetIdItem(item);
            a->SetData(data);
            a->SetValorVenalMinimo(D(minimo));
            a->SetValorVenalMaximo(D(maximo));
            a->SetAliquota(D(valor));
            dao.Save(a);
            return a->Id();
        };
        aliquota(-1, e24, "0", "20000", "0.5");
        // The house's VVI of 20399.44 falls in this band, and 1% of it is the expected 203.9944.
        // The bands meet at a step of one cent, so a value between 20000 and 20000.01 would match
        // neither.
        Data.IdBandaAliquota2 = aliquota(-1, e24, "20000.01", "100000", "1");
        aliquota(11, e25, "0", "100000", "2");
        aliquota(12, e25, "0", "100000", "3");

        auto gleba = [&](const char* minimo, const char* maximo, const char* valor) {
            auto g = std::make_shared<TFatorGleba>();
            g->SetData(e24);
            g->SetAreaTerrenoMinimo(D(minimo));
            g->SetAreaTerrenoMaximo(D(maximo));
            g->SetValorFator(D(valor));
            dao.Save(g);
        };
        // The higher band is saved first, so insertion order is not area order. The 5000 m² plot
        // belongs to this one, with factor 0.7.
        gleba("1000.01", "10000", "0.7");
        gleba("0", "1000", "0.9");

        // The house's tax of 203.9944 lies in the second range, which gives 3 installments; up to
        // 100 there is one.
        for (auto [qtd, minimo, maximo] : {std::tuple{1, "0", "100"}, std::tuple{3, "100.01", "1000000"}}) {
            auto p = std::make_shared<TIptuRegraParcela>();
            p->SetData(e24);
            p->SetQtdParcelas(qtd);
            p->SetValorIptuMinimo(D(minimo));
            p->SetValorIptuMaximo(D(maximo));
            dao.Save(p);
        }
        auto previo = std::make_shared<TIptuRegraPrevio>();
        previo->SetData(e24);
        previo->SetValorIptu1(D("0"));
        previo->SetValorIptu2(D("500"));
        dao.Save(previo);

        auto ufir = std::make_shared<TUfir>();
        // Dated a month before the 2024 rules, so a search for exactly 1 January 2024 does not
        // match this row.
        ufir->SetData(Platform::Rtl::EncodeDate(2023, 12, 1));
        ufir->SetValor(D("100"));
        dao.Save(ufir);

        auto casa = NovoImovel(1);
        casa->SetAreaTerreno(D("300"));
        casa->SetAreaUnidade(D("80"));
        casa->SetTestadaImovel(D("12"));
        casa->SetSuCalcamentoTestada(D("12"));
        casa->SetSuIluminacaoTestada(D("12"));
        casa->SetSuLimpezaTestada(D("12"));
        casa->SetIdFatorLocalizacao(3);
        casa->SetFatorTopografia(11);
        casa->SetFatorSituacaoTerreno(12);
        casa->SetFatorPedologia(13);
        casa->SetFatorCaracterizacao(21);
        casa->SetFatorRevestimentoExterno(22);
        casa->SetFatorPiso(23);
        casa->SetFatorForro(24);
        casa->SetFatorCobertura(25);
        casa->SetFatorInstalacaoSanitaria(26);
        casa->SetFatorEstrutura(27);
        casa->SetFatorInstalacaoEletrica(28);
        casa->SetFatorEstadoConservacao(41);
        casa->SetFatorUtilizacao(51);
        casa->SetFatorPosicao(31);
        casa->SetFatorFachada(32);
        dao.Save(casa);
        Data.Casa = casa;

        auto terreno = NovoImovel(2);
        terreno->SetGleba("S");
        terreno->SetAreaTerreno(D("5000"));
        // Only location 3 has a value row, so 99 finds none. Topography item 60 below differs: its
        // row exists but carries no value.
        terreno->SetIdFatorLocalizacao(99);
        terreno->SetFatorTopografia(60);
        terreno->SetFatorPosicao(31);
        terreno->SetFatorFachada(33);
        dao.Save(terreno);
        Data.Gleba = terreno;
        // Keep this after the last Save, so that it covers every row above.
        dao.Flush();

        Zuv::Iptu::Testing::RegistrarDuplos();
    }
};

} // namespace

// The first call builds the database, after the model classes are registered; later calls return
// the same object. The connection is handed to the revenue double on every call, not just the
// first.
TIptuData& Data() {
    Zuv::Model::RegisterModelClasses();
    static TDatabase db;
    // The revenue double reads the UFM of this database while the formula tests run.
    Zuv::Iptu::Testing::TReceitaServiceTeste::SetConexao(db.Data.Connection);
    return db.Data;
}

// The rule rows and Parametros2024 both take their date from here, which keeps them on the same
// day.
TDateTime Exercicio2024() {
    return Platform::Rtl::EncodeDate(2024, 1, 1);
}
TDateTime Exercicio2025() {
    return Platform::Rtl::EncodeDate(2025, 1, 1);
}

// Each call builds a new object and does not save it, so a test can change its copy without
// affecting another.
std::shared_ptr<TParametroIptu> Parametros2024() {
    auto p = std::make_shared<TParametroIptu>();
    p->SetDataExercicio(Exercicio2024());
    p->SetDataVencimentoCotaUnica(Platform::Rtl::EncodeDate(2024, 3, 10));
    p->SetExercicioEncerrado("N");
    // 300 m² × 50 × location factor 1.2 gives the house's VVT of 18000. The rates below, times its
    // 12 m fronts, give the fees 12, 18 and 9.
    p->SetValorM2Terreno(D("50"));
    p->SetValorTcc(D("1"));
    p->SetValorTip(D("1.5"));
    p->SetValorTlp(D("0.75"));
    p->SetTipoAliquotaIptu("V");
    using F = Zuv::Iptu::TFuncoesCalculoIPTU;
    p->SetFormulaVvt(F::getFormulaPadrao("VVT"));
    p->SetFormulaVve(F::getFormulaPadrao("VVE"));
    p->SetFormulaVvi(F::getFormulaPadrao("VVI"));
    p->SetFormulaIptu(F::getFormulaPadrao("IPTU"));
    p->SetFormulaTcl(F::getFormulaPadrao("TCL"));
    p->SetFormulaTcc(F::getFormulaPadrao("TCC"));
    p->SetFormulaTip(F::getFormulaPadrao("TIP"));
    p->SetFormulaTlp(F::getFormulaPadrao("TLP"));
    return p;
}

// Data() does not reset this switch, so a test that passes true should pass false again before it
// ends.
void FalharServicoReceita(bool fail) {
    Zuv::Iptu::Testing::TReceitaServiceTeste::SetFalhar(fail);
}

} // namespace IptuTest
