// A batch of 10,000 properties processed end to end (the processing thread on its own connection, one
// transaction per assessment, notifications drained on the main thread) beside the eight default formulas
// evaluated by the interpreter on the same properties' values in memory; then the heap and resident memory the
// run adds at 1,000, 10,000 and 30,000 assessments, which must not grow with the batch.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <string>
#include <thread>
#include <vector>
#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Platform.Script.Interpreter.h"
#include "UFuncoesImovel.h"
#include "UProcessamentoIPTU.h"
#include "Zuv.Iptu.Sql.h"
#include "Zuv.Iptu.Testing.h"
#include "Zuv.Migrations.Testing.h"

namespace {

using Platform::Rtl::TValue;
using TClock = std::chrono::steady_clock;
namespace Sql = Zuv::Iptu::Sql;

double Seconds(TClock::time_point a, TClock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

long RssKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// Properties 1 .. n in blocks of 100 lots, each a copy of the fixture house (one property row made by the
// fixture, the others copied from it in one transaction).
void CriarImoveis(Zuv::Iptu::Testing::TIptuAmbiente& amb, int n) {
    const int modelo = amb.NovoImovel();
    auto conexao = amb.Db().Connect();
    std::string colunas, valores;
    for (const auto& coluna : Zuv::Migrations::Testing::Columns(*conexao, "TB_IMOVEL")) {
        colunas += (colunas.empty() ? "" : ", ") + coluna;
        std::string valor = coluna;
        if (coluna == "ID")
            valor = "GEN_ID(TB_IMOVEL_PK, 1)";
        else if (coluna == "CODIGO")
            valor = "GEN_ID(SEQ_TB_IMOVEL_CODIGO, 1)";
        else if (coluna == "INSCRICAO_QUADRA")
            valor = "CAST(:QUADRA AS INTEGER)";
        else if (coluna == "INSCRICAO_LOTE")
            valor = "CAST(:LOTE AS INTEGER)";
        valores += (valores.empty() ? "" : ", ") + valor;
    }
    auto transacao = conexao->BeginTransaction();
    auto insert = conexao->CreateQuery();
    insert->SetSQLText("INSERT INTO TB_IMOVEL (" + colunas + ") SELECT " + valores +
                       " FROM TB_IMOVEL WHERE ID = :MODELO");
    for (int i = 1; i < n; ++i) {
        insert->Params().ParamByName("QUADRA").SetValue(TValue(i / 100 + 1));
        insert->Params().ParamByName("LOTE").SetValue(TValue(i % 100 + 1));
        insert->Params().ParamByName("MODELO").SetValue(TValue(modelo));
        insert->ExecSQL();
    }
    transacao->Commit();
}

int Lote(int quadraFinal) {
    using Zuv::Iptu::Testing::TIptuAmbiente;
    return Zuv::Iptu::TFuncoesCalculoIPTU::IncluirNovoLote(
        "BENCH", TIptuAmbiente::Exercicio2024(), Platform::Rtl::EncodeDate(2024, 3, 10), nullptr, nullptr, nullptr, 1, 1,
        1, 1, 1, 1, 1, quadraFinal, 9999, 9999);
}

// The bytes the heap has handed out and not taken back.
long HeapKb() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

struct RExecucao {
    double Segundos = 0;
    long PicoHeapKb = 0;   // above the heap in use before the run
    long PicoRssKb = 0;    // above the resident memory before the run
    int Processados = 0;
};

RExecucao Processar(Zuv::Iptu::Testing::TIptuAmbiente& amb, int lote) {
    std::atomic<bool> medindo{true};
    const long baseHeap = HeapKb(), baseRss = RssKb();
    std::atomic<long> picoHeap{baseHeap}, picoRss{baseRss};
    std::thread amostras([&] {
        while (medindo) {
            picoHeap = std::max<long>(picoHeap, HeapKb());
            picoRss = std::max<long>(picoRss, RssKb());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    Zuv::Iptu::Testing::TExecucao execucao;
    execucao.SemRegistro();
    const auto t0 = TClock::now();
    execucao.Executar(Zuv::Iptu::TProcessadorIPTU::Create(lote));
    const auto t1 = TClock::now();
    medindo = false;
    amostras.join();
    RExecucao r;
    r.Segundos = Seconds(t0, t1);
    r.PicoHeapKb = picoHeap - baseHeap;
    r.PicoRssKb = picoRss - baseRss;
    r.Processados = Sql::Inteiro(*amb.Conexao(), "SELECT COUNT(*) FROM TB_IPTU_LANCAMENTOS WHERE ID_LOTE = :L "
                                                 "AND STATUS = 'P'", {{"L", TValue(lote)}});
    return r;
}

// The eight default formulas in the interpreter with host functions answering the property's values from
// memory, in the processing order; the properties' values are read once from the database.
double Nu(int n, double& checksum) {
    struct TValores {
        double AreaTerreno, AreaUnidade, Testada;
    };
    std::vector<TValores> imoveis(static_cast<std::size_t>(n), {300, 80, 12});
    const TValores* atual = nullptr;
    double resultados[8] = {};
    struct TFormula {
        const char* Tipo;
        const char* Resultado;
        std::vector<std::pair<const char*, std::function<double()>>> Funcoes;
    };
    auto fixo = [](double v) { return [v] { return v; }; };
    auto base = [&](std::vector<std::pair<const char*, std::function<double()>>> proprias) {
        proprias.push_back({"Area_Terreno", [&] { return atual->AreaTerreno; }});
        proprias.push_back({"Area_Unidade", [&] { return atual->AreaUnidade; }});
        proprias.push_back({"Testada_Imovel", [&] { return atual->Testada; }});
        proprias.push_back({"UFM_Valor", fixo(100)});
        return proprias;
    };
    std::vector<TFormula> formulas = {
        {"VVT", "vvt", base({{"Valor_M2_Terreno", fixo(50)}, {"Fator_Localizacao", fixo(1.2)}, {"Topografia", fixo(1)},
                             {"Situacao", fixo(1)}, {"Pedologia", fixo(1)}, {"Fracao_Ideal", fixo(1)},
                             {"Fator_Gleba", fixo(1)}})},
        {"VVE", "vve", base({{"Valor_M2_Edificado", fixo(59.986)}, {"Categoria", fixo(50)}, {"Subtipo", fixo(1.25)},
                             {"Conservacao", fixo(0.8)}})},
        {"VVI", "vvi", base({{"vvt", [&] { return resultados[0]; }}, {"vve", [&] { return resultados[1]; }}})},
        {"IPTU", "iptu_valor", base({{"vvi", [&] { return resultados[2]; }}, {"iptu_aliquota", fixo(1)},
                                     {"Fator_Gleba", fixo(1)}})},
        {"TCL", "tcl_valor", base({{"Fracao_Ideal", fixo(1)}, {"Area_Total_Edificacao", fixo(0)},
                                   {"tcl_aliquota", fixo(0.0625)}})},
        {"TCC", "tcc_valor", base({{"TCC_Testada", [&] { return atual->Testada; }}, {"Fracao_Ideal", fixo(1)},
                                   {"tcc_aliquota", fixo(1)}})},
        {"TLP", "tlp_valor", base({{"TLP_Testada", [&] { return atual->Testada; }}, {"Fracao_Ideal", fixo(1)},
                                   {"tlp_aliquota", fixo(0.75)}})},
        {"TIP", "tip_valor", base({{"TIP_Testada", [&] { return atual->Testada; }}, {"Fracao_Ideal", fixo(1)},
                                   {"tip_aliquota", fixo(1.5)}})},
    };
    std::vector<std::unique_ptr<Platform::Script::TScript>> scripts;
    for (auto& f : formulas) {
        auto script = std::make_unique<Platform::Script::TScript>();
        script->SetParent(&Platform::Script::TScript::GlobalUnit());
        script->AddVariable(f.Resultado, "real", TValue(0.0));
        for (auto& [nome, funcao] : f.Funcoes)
            script->AddMethod(std::string("function ") + nome + ": real;", funcao);
        script->SetWrapping("begin ", " end.");
        script->Lines().push_back(Zuv::Iptu::TFuncoesCalculoIPTU::getFormulaPadrao(f.Tipo));
        if (!script->Compile()) {
            std::fprintf(stderr, "%s: %s\n", f.Tipo, script->ErrorMsg().c_str());
            std::exit(1);
        }
        scripts.push_back(std::move(script));
    }
    const auto t0 = TClock::now();
    for (const auto& imovel : imoveis) {
        atual = &imovel;
        for (std::size_t k = 0; k < scripts.size(); ++k) {
            scripts[k]->SetVariable(formulas[k].Resultado, TValue(0.0));
            scripts[k]->Execute();
            resultados[k] = scripts[k]->GetVariable(formulas[k].Resultado).AsDouble();
        }
        for (double r : resultados)
            checksum += r;
    }
    return Seconds(t0, TClock::now());
}

} // namespace

int main(int argc, char** argv) {
    const int lote = argc > 1 ? std::atoi(argv[1]) : 10000;
    std::vector<int> tamanhos = {1000, 10000, 30000};
    if (argc > 2)
        tamanhos = {std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4])};
    int maior = lote;
    for (int t : tamanhos)
        maior = std::max(maior, t);

    Zuv::Iptu::Testing::TIptuAmbiente amb;
    amb.CriarExercicio2024(false);
    auto t0 = TClock::now();
    CriarImoveis(amb, maior);
    std::printf("%d properties made in %.1f s\n\n", maior, Seconds(t0, TClock::now()));

    // End to end beside the bare evaluation.
    const int quadras = (lote + 99) / 100;
    const RExecucao e = Processar(amb, Lote(quadras));
    double checksum = 0;
    const double nu = Nu(e.Processados, checksum);
    std::printf("%-44s %10s %14s\n", "", "seconds", "per property");
    std::printf("%-44s %10.2f %11.3f ms\n", "batch processed end to end", e.Segundos, 1000 * e.Segundos / e.Processados);
    std::printf("%-44s %10.2f %11.3f ms\n", "eight formulas in the interpreter, in memory", nu,
                1000 * nu / e.Processados);
    std::printf("ratio end to end / bare: %.1f   (%d assessments processed, checksum %.2f)\n\n", e.Segundos / nu,
                e.Processados, checksum);

    // The heap is the program's own memory; the resident size also holds the database engine's page cache,
    // which fills as a larger batch touches more pages.
    std::printf("%12s %12s %22s %22s\n", "assessments", "seconds", "peak heap added (MiB)", "peak RSS added (MiB)");
    for (int tamanho : tamanhos) {
        const RExecucao r = Processar(amb, Lote((tamanho + 99) / 100));
        std::printf("%12d %12.1f %22.1f %22.1f\n", r.Processados, r.Segundos, r.PicoHeapKb / 1024.0,
                    r.PicoRssKb / 1024.0);
    }
    return 0;
}
