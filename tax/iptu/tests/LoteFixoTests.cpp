// A fixed batch of 200 varied properties processed and issued by the threads, its stored rows compared with
// the committed dump of what the threads wrote for it (tests/data/lote-fixo.txt): the assessments with their
// calculation records, the slips with their revenue lines and codes, the batches' counters and the
// properties' web access codes. A change to how the threads store things shows here line by line.
//
// To write the dump again after a deliberate change of the results, run the test with
// ZUV_IPTU_GRAVAR_LOTE_FIXO=1 and review the difference before committing it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include "IptuTestes.h"
#include "Platform.Db.Query.h"
#include "tax/iptu/UFuncoesImovel.h"
#include "UProcessamentoIPTU.h"
#include "Zuv.Migrations.Testing.h"

namespace {

using namespace Zuv::Iptu;
using Platform::Rtl::EncodeDate;
using Platform::Rtl::TDecimal;
using Platform::Rtl::TValue;
using Zuv::Iptu::Testing::RImovelTeste;
using Zuv::Iptu::Testing::TExecucao;

constexpr int QtdImoveis = 200;
constexpr int QuadrasPorLote = 5; // 10 properties a block, 50 a batch

std::string Escapar(const std::string& AValor) {
    std::string s;
    for (char c : AValor) {
        if (c == '\r')
            s += "\\r";
        else if (c == '\n')
            s += "\\n";
        else if (c == '\\')
            s += "\\\\";
        else
            s += c;
    }
    return s;
}

class LoteFixo : public TIptuTeste {
protected:
    int Item(const char* AFator, int ACodItem) {
        const std::string chave = std::string(AFator) + "/" + std::to_string(ACodItem);
        auto it = FItens.find(chave);
        if (it == FItens.end())
            it = FItens
                     .emplace(chave,
                              Inteiro("SELECT ID_ITEM FROM TI_FATOR_ITENS WHERE FATOR = :F AND COD_ITEM = :C",
                                      {{"F", TValue(AFator)}, {"C", TValue(ACodItem)}}))
                     .first;
        return it->second;
    }

    // Rate bands for every rate type: by value (item -1) and by the utilisation item; land-area bands; the
    // collection fee's values of the utilisation items.
    void Regras() {
        const Zuv::Iptu::Sql::TParametros data = {{"DATA", TValue(Testing::TIptuAmbiente::Exercicio2024())}};
        Executar("DELETE FROM TB_IPTU_REGRA_ALIQUOTA WHERE DATA = :DATA", data);
        struct Faixa {
            int Item;
            const char *Aliquota, *Minimo, *Maximo;
        };
        std::vector<Faixa> faixas = {
            {-1, "0.8", "0", "15000"}, {-1, "1", "15000.01", "40000"}, {-1, "1.5", "40000.01", "999999999"}};
        for (int cod = 1; cod <= 5; ++cod) {
            faixas.push_back({Item("FT_UTI", cod), cod == 3 ? "2" : "0.6", "0", "25000"});
            faixas.push_back({Item("FT_UTI", cod), cod == 3 ? "2.5" : "1.2", "25000.01", "999999999"});
        }
        for (const auto& f : faixas)
            Executar(
                "INSERT INTO TB_IPTU_REGRA_ALIQUOTA (ID, ID_ITEM, ALIQUOTA, VALOR_VENAL_MINIMO, "
                "VALOR_VENAL_MAXIMO, DATA) VALUES (GEN_ID(TB_IPTU_REGRA_ALIQUOTA_PK, 1), :ITEM, :ALIQUOTA, "
                ":MINIMO, :MAXIMO, :DATA)",
                {{"ITEM", TValue(f.Item)},
                 {"ALIQUOTA", TValue(TDecimal::Parse(f.Aliquota))},
                 {"MINIMO", TValue(TDecimal::Parse(f.Minimo))},
                 {"MAXIMO", TValue(TDecimal::Parse(f.Maximo))},
                 {"DATA", TValue(Testing::TIptuAmbiente::Exercicio2024())}});
        for (const auto& [minimo, maximo, fator] :
             {std::tuple{"0", "1000", "1"}, std::tuple{"1000.01", "5000", "0.7"},
              std::tuple{"5000.01", "999999", "0.45"}})
            Executar("INSERT INTO TB_FATOR_GLEBA (ID, DATA, AREA_TERRENO_MINIMO, AREA_TERRENO_MAXIMO, "
                     "VALOR_FATOR) "
                     "VALUES (GEN_ID(TB_FATOR_GLEBA_PK, 1), :DATA, :MINIMO, :MAXIMO, :FATOR)",
                     {{"DATA", TValue(Testing::TIptuAmbiente::Exercicio2024())},
                      {"MINIMO", TValue(TDecimal::Parse(minimo))},
                      {"MAXIMO", TValue(TDecimal::Parse(maximo))},
                      {"FATOR", TValue(TDecimal::Parse(fator))}});
        // Values of the position and facade combinations but the last, which stays without one.
        Executar(
            "UPDATE TB_SUBTIPOS_VALORES SET VALOR = 1 + COD_COMBINACAO * 0.05 WHERE FATOR = 'POS_FAC' AND "
            "COD_COMBINACAO BETWEEN 2 AND 7 AND DATA = :DATA",
            data);
        // Values of the other utilisation items for the collection fee.
        for (const auto& [cod, valor] :
             {std::pair{2, "0.05"}, std::pair{3, "0.1"}, std::pair{4, "0.075"}, std::pair{5, "0.125"}})
            Executar(
                "UPDATE TB_FATOR_VALORES SET VALOR_FATOR = :VALOR WHERE ID_ITEM = :ITEM AND DATA = :DATA",
                {{"VALOR", TValue(TDecimal::Parse(valor))},
                 {"ITEM", TValue(Item("FT_UTI", cod))},
                 {"DATA", TValue(Testing::TIptuAmbiente::Exercicio2024())}});
    }

    // Property k of the fixed set: every value a plain function of k, so the set is the same on every run.
    void Imoveis() {
        Executar("INSERT INTO TB_SERVICO (ID_SERVICO, DESCRICAO, ISS_ALIQUOTA, INSS_COBRANCA, TAXA_COBRANCA, "
                 "REDUCAO_BASE_CALCULO) VALUES (GEN_ID(TB_SERVICO_PK, 1), 'SERVIÇO', 2, 'N', 'N', 0)");
        const int contribuinte = Inteiro("SELECT GEN_ID(TB_CONTRIBUINTE_PK, 1) FROM RDB$DATABASE");
        Executar("INSERT INTO TB_CONTRIBUINTE (ID_CONTRIBUINTE, STATUS, TIPO, CPF_CNPJ, REGIME_TRIBUTACAO, "
                 "NOME, CEP, "
                 "ENDERECO_NUMERO, ID_LOGRADOURO, ID_BAIRRO, ID_SERVICO) VALUES (:ID, '02', 'F', "
                 "'11144477735', 1, "
                 "'CONTRIBUINTE DE TESTE', '49000000', '10', 1, 1, (SELECT MIN(ID_SERVICO) FROM TB_SERVICO))",
                 {{"ID", TValue(contribuinte)}});
        for (int k = 0; k < QtdImoveis; ++k) {
            RImovelTeste v;
            v.Quadra = k / 10 + 1;
            v.Lote = k % 10 + 1;
            v.Codigo = 1000 + k;
            v.IsentoIptu = k % 11 == 3 || k % 17 == 7;
            v.IsentoTsu = k % 13 == 5 || k % 17 == 7;
            // A few get their web access code made by the run (random, so only its form is compared).
            if (k % 25 != 12) {
                char senha[11];
                std::snprintf(senha, sizeof senha, "%010X", 0x5A000000 + k * 7919);
                v.SenhaWeb = senha;
            }
            const int id = Amb.NovoImovel(v);
            const bool semEdificacao = k % 7 == 0;
            // One in ten is a small plot with a narrow front: its tax is raised to the minimum and its fees
            // are cents, so its total falls around the minimum (single quota only, or one installment below
            // it).
            const bool pequeno = k % 10 == 6;
            const auto area = [pequeno](int base, int passo, int modulo, int k) {
                if (pequeno)
                    return TValue(
                        TDecimal::Parse(std::to_string(k % 3) + "." + std::to_string(25 + (k * 7) % 70)));
                return TValue(TDecimal::Parse(std::to_string(base + (k * passo) % modulo) + "." +
                                              std::to_string(10 + (k * 7) % 90)));
            };
            Zuv::Iptu::Sql::TParametros valores;
            valores.emplace_back("TERRENO", k % 19 == 4 ? area(1500, 977, 9000, k) : area(40, 37, 900, k));
            valores.emplace_back("UNIDADE", semEdificacao ? TValue(TDecimal(0)) : area(15, 13, 400, k));
            valores.emplace_back("TOTAL", k % 6 == 1 ? area(400, 11, 300, k) : TValue());
            valores.emplace_back("TESTADA", area(4, 3, 25, k));
            valores.emplace_back("CALCAMENTO", k % 5 == 2 ? TValue() : area(4, 3, 25, k));
            valores.emplace_back("ILUMINACAO", area(3, 5, 30, k));
            valores.emplace_back("LIMPEZA", k % 8 == 3 ? TValue(TDecimal(0)) : area(4, 7, 20, k));
            valores.emplace_back("UTI", TValue(Item("FT_UTI", k % 5 + 1)));
            valores.emplace_back("OCU", TValue(Item("FT_OCU", semEdificacao && k % 2 == 0 ? 1 : 3)));
            valores.emplace_back("TOP", TValue(Item("FT_TOP", k % 3 + 1)));
            valores.emplace_back("CON", TValue(Item("FE_CON", k % 3 + 1)));
            // Position and facade in and out of the subtype combinations, one property without a position.
            valores.emplace_back("POS", k % 37 == 20 ? TValue() : TValue(Item("FE_POS", k % 4 + 1)));
            valores.emplace_back("FAC", k % 41 == 9 ? TValue() : TValue(Item("FE_FAC", k / 4 % 2 + 1)));
            valores.emplace_back("GLEBA", TValue(k % 19 == 4 ? "S" : "N"));
            valores.emplace_back("PROPRIETARIO", k % 3 == 0 ? TValue(contribuinte) : TValue());
            valores.emplace_back("ID", TValue(id));
            Executar("UPDATE TB_IMOVEL SET AREA_TERRENO = :TERRENO, AREA_UNIDADE = :UNIDADE, "
                     "AREA_TOTAL_EDIFICACAO = :TOTAL, TESTADA_IMOVEL = :TESTADA, SU_CALCAMENTO_TESTADA = "
                     ":CALCAMENTO, "
                     "SU_ILUMINACAO_TESTADA = :ILUMINACAO, SU_LIMPEZA_TESTADA = :LIMPEZA, FATOR_UTILIZACAO = "
                     ":UTI, "
                     "FATOR_OCUPACAO = :OCU, FATOR_TOPOGRAFIA = :TOP, FATOR_ESTADO_CONSERVACAO = :CON, "
                     "FATOR_POSICAO = :POS, "
                     "FATOR_FACHADA = :FAC, "
                     "GLEBA = :GLEBA, ID_PROPRIETARIO = :PROPRIETARIO WHERE ID = :ID",
                     valores);
        }
    }

    int Lote(int n) {
        const int quadra = n * QuadrasPorLote + 1;
        const int lote = TFuncoesCalculoIPTU::IncluirNovoLote(
            "LOTE FIXO " + std::to_string(n + 1), Testing::TIptuAmbiente::Exercicio2024(),
            EncodeDate(2024, 3, 10), EncodeDate(2024, 4, 10),
            n == 1 ? Nullable<Platform::Rtl::TDateTime>() : EncodeDate(2024, 5, 10), EncodeDate(2024, 6, 10),
            1, 1, quadra, 0, 0, 1, 1, quadra + QuadrasPorLote - 1, 9999, 9999);
        // The launch date is the server's day: fixed here so that the slips' dates do not follow the
        // calendar.
        Executar("UPDATE TB_IPTU_LOTES SET DATA_LANCAMENTO = '2024-03-01' WHERE ID_LOTE = :L",
                 {{"L", TValue(lote)}});
        return lote;
    }

    // Every column of the table's rows in key order, one row a line; the columns named in AMascaras are
    // written as what they hold (null or not, or the form of a code made at random).
    std::string Dump(const std::string& ATabela, const std::string& AChave, const std::string& AFiltro,
                     const std::map<std::string, std::string>& AMascaras = {}) {
        const auto colunas = Zuv::Migrations::Testing::Columns(*Amb.Conexao(), ATabela);
        std::string sql;
        for (const auto& c : colunas)
            sql += (sql.empty() ? "SELECT " : ", ") + c;
        sql += " FROM " + ATabela + (AFiltro.empty() ? "" : " WHERE " + AFiltro) + " ORDER BY " + AChave;
        auto q = Amb.Conexao()->CreateQuery();
        q->SetSQLText(sql);
        q->Open();
        std::string out = "-- " + ATabela + "\n";
        for (; !q->Eof(); q->Next()) {
            std::string linha;
            for (std::size_t i = 0; i < colunas.size(); ++i) {
                const TValue v = q->Fields()[static_cast<int>(i)].Value();
                std::string texto = v.IsNull() ? "<null>" : v.AsString();
                if (auto m = AMascaras.find(colunas[i]); m != AMascaras.end() && !v.IsNull()) {
                    if (m->second == "hex10")
                        texto = texto.size() == 10 &&
                                        texto.find_first_not_of("0123456789ABCDEF") == std::string::npos
                                    ? "<10 hex>"
                                    : "<invalid " + texto + ">";
                    else
                        texto = m->second;
                }
                linha += (i ? "|" : "") + colunas[i] + "=" + Escapar(texto);
            }
            out += linha + "\n";
        }
        return out;
    }

    std::map<std::string, int> FItens;
    TExecucao FExecucao;
};

} // namespace

// Four batches of 50: unique rate, rate by value band, rate by the utilisation item, and an unknown rate
// type; exemptions of IPTU, of the fees and of both; positions and facades of every subtype combination and
// of none; properties without buildings (some not built, which the notices spare), land plots with area
// bands, totals on both sides of the minimum and in each installment rule; cancelled assessments passed over,
// one processed twice, one batch without its 2nd due date.
TEST_F(LoteFixo, TheStoredRowsOfAFixedBatchAreThoseOfTheCommittedDump) {
    Amb.CriarExercicio2024();
    Regras();
    Imoveis();
    struct Rodada {
        const char *Tipo, *Fator, *Minimo;
    };
    const Rodada rodadas[] = {{"U", "", "25"}, {"V", "", "30"}, {"F", "FT_UTI", "25"}, {"X", "", "40"}};
    std::vector<int> lotes;
    for (int n = 0; n < 4; ++n)
        lotes.push_back(Lote(n));
    // Cancelled assessments are passed over by both threads.
    Executar("UPDATE TB_IPTU_LANCAMENTOS SET STATUS = 'C' WHERE MOD(ID_LANCAMENTO, 29) = 3");
    for (int n = 0; n < 4; ++n) {
        Executar(
            "UPDATE TB_PARAMETROS_IMOVEL_IPTU SET TIPO_ALIQUOTA_IPTU = :TIPO, FATOR_ALIQUOTA_IPTU = :FATOR, "
            "VALOR_MINIMO_IPTU = :MINIMO WHERE DATA_EXERCICIO = :DATA",
            {{"TIPO", TValue(rodadas[n].Tipo)},
             {"FATOR", *rodadas[n].Fator ? TValue(rodadas[n].Fator) : TValue()},
             {"MINIMO", TValue(TDecimal::Parse(rodadas[n].Minimo))},
             {"DATA", TValue(Testing::TIptuAmbiente::Exercicio2024())}});
        FExecucao.Executar(TProcessadorIPTU::Create(lotes[static_cast<std::size_t>(n)]));
        ASSERT_EQ(FExecucao.Erro(), nullptr);
    }
    // One assessment processed again on its own, with another minimum, before the issue.
    const int novamente = Inteiro("SELECT MIN(ID_LANCAMENTO) FROM TB_IPTU_LANCAMENTOS WHERE ID_LOTE = :L AND "
                                  "STATUS = 'P'",
                                  {{"L", TValue(lotes[1])}});
    Executar("UPDATE TB_PARAMETROS_IMOVEL_IPTU SET TIPO_ALIQUOTA_IPTU = 'V', VALOR_MINIMO_IPTU = 500");
    FExecucao.Executar(TProcessadorIPTU::Create(lotes[1], novamente));
    Executar("UPDATE TB_PARAMETROS_IMOVEL_IPTU SET VALOR_MINIMO_IPTU = 25");
    // Installment counts left out are derived again by the issue.
    Executar("UPDATE TB_IPTU_LANCAMENTOS SET QTD_PARCELAS = NULL WHERE MOD(ID_LANCAMENTO, 7) = 2 AND STATUS "
             "= 'P'");
    for (int lote : lotes) {
        FExecucao.Executar(TEmissorIPTU::Create(lote));
        ASSERT_EQ(FExecucao.Erro(), nullptr);
    }
    ASSERT_GT(Inteiro("SELECT COUNT(*) FROM TB_DAM"), 300);

    const std::string atual =
        Dump("TB_IPTU_LOTES", "ID_LOTE", "", {{"STATUS_DATAHORA", "<data e hora>"}}) +
        Dump("TB_IPTU_LANCAMENTOS", "ID_LANCAMENTO", "", {{"STATUS_DATAHORA", "<data e hora>"}}) +
        Dump("TB_DAM", "ID_DAM", "") + Dump("TB_IMOVEL", "ID", "", {{"SENHA_WEB", "hex10"}});

    const std::filesystem::path esperado = std::filesystem::path(ZUV_IPTU_TEST_DATA) / "lote-fixo.txt";
    if (const char* gravar = std::getenv("ZUV_IPTU_GRAVAR_LOTE_FIXO"); gravar && *gravar == '1') {
        std::ofstream(esperado, std::ios::binary) << atual;
        GTEST_SKIP() << "dump written to " << esperado;
    }
    std::ifstream arquivo(esperado, std::ios::binary);
    ASSERT_TRUE(arquivo) << "missing " << esperado;
    std::stringstream conteudo;
    conteudo << arquivo.rdbuf();
    const std::string gravado = conteudo.str();
    if (gravado != atual) {
        std::istringstream a(gravado), b(atual);
        std::string la, lb;
        int linha = 1;
        while (std::getline(a, la) && std::getline(b, lb) && la == lb)
            ++linha;
        const auto saida = std::filesystem::temp_directory_path() / "lote-fixo.atual.txt";
        std::ofstream(saida, std::ios::binary) << atual;
        FAIL() << "the stored rows differ from the dump at line " << linha << "\nexpected: " << la
               << "\nactual:   " << lb << "\n(whole dump of this run in " << saida << ")";
    }
}
