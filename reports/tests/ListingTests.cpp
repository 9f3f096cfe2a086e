// The general listings through their launchers on a small municipality seeded over the schema-58 copy:
// invoices, withholding, DIRF and revenue; payment slips; permits, certificates, transfer tax and registers.
#include <gtest/gtest.h>
#include <algorithm>
#include <mutex>
#include <tuple>
#include "DocumentSeed.h"
#include "MainWindowTestSupport.h"
#include "Platform.Db.Testing.h"
#include "Platform.Report.Export.h"
#include "UFuncoesRelatorios.h"
#include "Vantrel.Utils.Dialog.h"
#include "Zuv.Reports.Catalog.h"
#include "Zuv.Reports.Listagens.h"
#include "Zuv.Reports.Registration.h"
#include "Zuv.Reports.Testing.h"

namespace ListingTests {

using namespace Zuv::Reports;
using DocumentSeed::Count;
using DocumentSeed::Text;
using DocumentSeed::Texts;
using Platform::Report::TPreparedReportPtr;
using Platform::Rtl::EncodeDate;
using Platform::Rtl::TDecimal;
using Platform::Rtl::TValue;
namespace T = Zuv::Reports::Testing;

// Revenues, taxpayers and takers of the seeded municipality.
constexpr int ISS = 94001, INSS = 94002, IR = 94003, TAXA = 94004, FORA = 94005;
// Ids repeat across tables: 94001 is at once a revenue, a taxpayer, a taker, an invoice, a slip
// and a property, so a number means something only together with its column. All seeds start at
// 94001, which keeps them easy to tell apart in the SQL below.
constexpr int Alfa = 94001, Bruno = 94002, Gama = 94003;
// Saude is seeded with orgao_publico 'S' and Privado with 'N'. The DIRF tests rest on that
// difference, since income paid by Privado must stay out of them.
constexpr int Saude = 94001, Privado = 94002;

// Inserts one invoice. The amounts are decimal text, and a null AIss, AInss or AIr leaves that
// revenue off the invoice. Status "C" also fills the cancellation date and reason. The printed
// code is the id less 94000, so invoice 94003 appears as "3" in the listings.
void Nota(int AId, const char* AData, const char* AStatus, int APrestador, int ATomador, const char* ATotal,
          const char* AIss, const char* AInss, const char* AIr) {
    // A null pointer must become an empty TValue before it reaches std::string, which cannot be
    // built from null.
    const auto nullable = [](const char* v) { return v ? TValue(std::string(v)) : TValue(); };
    // Gives the revenue id only when there is an amount, so a slot's id and value are filled or
    // left empty together.
    const auto slot = [](const char* v, int id) { return v ? TValue(id) : TValue(); };
    // :data and :total are named several times but bound once: the date is both launch and due
    // date, and the total is also the INSS and IR base. The rates 5, 11 and 1.5 are fixed here and
    // nothing computes the amounts, so the caller must pass matching ones: on 1500 they are 75,
    // 165 and 22.50.
    T::Exec(
        "insert into tb_nota_fiscal (id_nota_fiscal, codigo_automatico, data_lancamento, data_vencimento, "
        "qtd_emitida, tipo_recibo, nota_serie, valor_total, status, id_prestador, id_tomador, id_servico, "
        "iss_id, iss_tipo_valor, iss_referencia, iss_valor, inss_id, inss_tipo_valor, inss_referencia, "
        "inss_base_calculo, inss_valor, ir_id, ir_tipo_valor, ir_referencia, ir_base_calculo, ir_valor, "
        "cancelamento_data, cancelamento_motivo) values (:id, :codigo, cast(:data as date), cast(:data as "
        "date), "
        "1, 'L', 'A', :total, :status, :prestador, :tomador, 94001, :issid, 'I', 5, :iss, :inssid, 'I', 11, "
        ":total, :inss, :irid, 'I', 1.5, :total, :ir, :cancelamento, :motivo)",
        {TValue(AId), TValue(AId - 94000), TValue(std::string(AData)), TValue(std::string(ATotal)),
         TValue(std::string(AStatus)), TValue(APrestador), TValue(ATomador), slot(AIss, ISS), nullable(AIss),
         slot(AInss, INSS), nullable(AInss), slot(AIr, IR), nullable(AIr),
         std::string(AStatus) == "C" ? TValue(std::string("2031-03-28 10:00:00")) : TValue(),
         std::string(AStatus) == "C" ? TValue(std::string("Serviço não prestado")) : TValue()});
}

// One revenue line of a slip: the revenue's id and its amount as decimal text, which avoids binary
// rounding. The text is not copied here, so it must live until Dam returns; string literals do.
struct RSlot {
    int Receita;
    const char* Valor;
};

// Inserts one slip as a single quota (installment 0 of 1), due ten days after its launch. ATotal
// is stored as given and is not checked against the sum of ASlots, so the caller keeps the two in
// step where a test compares them.
void Dam(int AId, int ATipo, int ADocumento, const char* AStatus, const char* ALancamento, int AContribuinte,
         const char* ATotal, std::vector<RSlot> ASlots) {
    // Status "P" or "C" sets no payment or cancellation date; callers add those with an update
    // afterwards. The slot columns are not named here either, so an empty ASlots leaves them
    // unset.
    T::Exec("insert into tb_dam (id_dam, id_tipo_dam, id_documento, status, parcela_num, parcela_qtd, "
            "base_calculo_valor, base_calculo_aliquota, valor_total, valor_parcela, id_contribuinte, "
            "data_lancamento, "
            "data_vencimento, pix) values (:id, :tipo, :documento, :status, 0, 1, 0, 0, :total, :total, "
            ":contribuinte, cast(:data as date), cast(:data as date) + 10, 'N')",
            {TValue(AId), TValue(ATipo), TValue(ADocumento), TValue(std::string(AStatus)),
             TValue(std::string(ATotal)), TValue(AContribuinte), TValue(std::string(ALancamento))});
    // Slots fill the numbered columns from 1: ASlots[0] goes to rec1_id, rec1_tipo_valor,
    // rec1_valor and rec1_base_calculo. Column names cannot be bound, so the prefix is joined into
    // the text while the values stay parameters. Every slot needs its own rec columns in tb_dam.
    for (std::size_t i = 0; i < ASlots.size(); ++i) {
        const std::string p = "rec" + std::to_string(i + 1);
        T::Exec("update tb_dam set " + p + "_id = :r, " + p + "_tipo_valor = 'V', " + p + "_valor = :v, " +
                    p + "_base_calculo = :v where id_dam = :id",
                {TValue(ASlots[i].Receita), TValue(std::string(ASlots[i].Valor)), TValue(AId)});
    }
}

// Inserts a property owned by Alfa. The three factors are TValue so that a caller can leave one
// empty, and they hold the id_item of a factor item, not its cod_item. The lot is the id less
// 94000, so property 94001 is district 1, sector 2, block 3, lot 1, unit 1.
void Imovel(int AId, TValue ATopografia, TValue APiso, TValue ACobertura) {
    T::Exec(
        "insert into tb_imovel (id, codigo, sequencial, comando, gleba, inscricao_distrito, inscricao_setor, "
        "inscricao_quadra, inscricao_lote, inscricao_unidade, id_proprietario, proprietario_tipo, "
        "proprietario_nome, id_fator_localizacao, logradouro_id, logradouro_numero, logradouro_id_bairro, "
        "correspondencia_id, correspondencia_id_bairro, su_calcamento, su_iluminacao, su_limpeza, su_agua, "
        "su_coleta_lixo, su_esgoto, su_sarjeta, su_galeria_pluvial, su_telefone, su_fossa, su_poco, "
        "fator_topografia, fator_piso, fator_cobertura, data, usuario) values (:id, :id, 1, 'I', 'N', 1, 2, "
        "3, "
        ":lote, 1, 94001, 'J', 'ALFA SERVIÇOS LTDA', 94001, 1, '10', 1, 1, 1, 'S', 'S', 'S', 'S', 'S', 'S', "
        "'S', 'S', 'S', 'N', 'N', :topo, :piso, :cob, timestamp '2031-01-01 08:00:00', 'CADASTRO')",
        {TValue(AId), TValue(AId - 94000), ATopografia, APiso, ACobertura});
}

// Once per process: the municipality, its people, invoices, slips, permits, certificates, declarations,
// streets and properties.
void Seed() {
    // The fixture calls Seed before each test, and a second run would insert the same ids again.
    // If a statement throws, call_once leaves the flag unset and the next test starts the seed
    // again from its first statement.
    static std::once_flag once;
    std::call_once(once, [] {
        // The first signature name is checked on the habite-se listing. The update has no where
        // clause, so it covers every row of the parameter table.
        T::Exec(
            "update tb_parametros set nome = 'PREFEITURA MUNICIPAL DE SÃO JOÃO', cnpj = '12345678000195', "
            "id_logradouro = 1, id_bairro = 1, logomarca1 = null, logomarca2 = null, "
            "assinatura_nota1 = 'Fiscal de Tributos', assinatura_nota2 = 'Secretário de Finanças'");
        T::Exec("update tc_cidade set uf = 'PR' where id_cidade = 1");
        // Codes are stored as plain digits and printed with dots: "11180101" appears as
        // "1118.01.01". FORA is used by one slip of 2030 alone, which makes it the revenue that
        // must show zeros in a 2031 period.
        const struct {
            int Id;
            const char *Codigo, *Descricao;
        } receitas[] = {{ISS, "11180101", "ISS LISTAGEM"},
                        {INSS, "11210101", "INSS LISTAGEM"},
                        {IR, "11130311", "IRRF LISTAGEM"},
                        {TAXA, "11220101", "TAXA LISTAGEM"},
                        {FORA, "11990101", "RECEITA FORA DO PERÍODO"}};
        for (const auto& r : receitas)
            T::Exec("insert into tb_receita (id_receita, codigo, descricao, valor, possui_teto) values (:id, "
                    ":c, :d, "
                    "0, 'N')",
                    {TValue(r.Id), TValue(std::string(r.Codigo)), TValue(std::string(r.Descricao))});
        T::Exec("insert into tb_servico (id_servico, descricao, iss_aliquota, inss_cobranca, taxa_cobranca, "
                "reducao_base_calculo) values (94001, 'CONSULTORIA EM GESTÃO', 5, 'S', 'N', 0)");
        // The three people cover the cases the listings tell apart: company or person (CNPJ or CPF
        // mask, opening or birth date), and simples_nacional as "S", null and "N".
        const struct {
            int Id;
            const char *Tipo, *Documento, *Nome, *Simples;
        } pessoas[] = {{Alfa, "J", "11444777000161", "ALFA SERVIÇOS LTDA", "S"},
                       {Bruno, "F", "52998224725", "BRUNO D'ÁVILA", nullptr},
                       {Gama, "J", "22333444000105", "GAMA OBRAS LTDA", "N"}};
        // All three share status '02', printed as "ATIVA", and the date 2010-05-04, so a
        // difference between their printed lines comes from the type and not from the date.
        for (const auto& p : pessoas)
            T::Exec(
                "insert into tb_contribuinte (id_contribuinte, status, tipo, cpf_cnpj, nome, cep, "
                "endereco_numero, "
                "id_logradouro, id_bairro, id_servico, regime_tributacao, simples_nacional, data_abertura, "
                "inscricao_municipal) values (:id, '02', :tipo, :doc, :nome, '85000000', '10', 1, 1, 94001, "
                "1, "
                ":simples, date '2010-05-04', :im)",
                {TValue(p.Id), TValue(std::string(p.Tipo)), TValue(std::string(p.Documento)),
                 TValue(std::string(p.Nome)), p.Simples ? TValue(std::string(p.Simples)) : TValue(),
                 TValue(std::to_string(p.Id))});
        T::Exec(
            "insert into tb_tomador (id_tomador, tipo, nome, cpf_cnpj, orgao_publico) values (94001, 'J', "
            "'SECRETARIA MUNICIPAL DE SAÚDE', '33444555000181', 'S')");
        // The private taker receives invoice 94002 of 800, which the general listings show and the
        // DIRF must not.
        T::Exec(
            "insert into tb_tomador (id_tomador, tipo, nome, cpf_cnpj, orgao_publico) values (94002, 'F', "
            "'CARLOS PARTICULAR', '11144477735', 'N')");
        // Issued invoices come to 2500 for Alfa (1500 + 1000) and 1400 for Bruno (800 + 600).
        // Their revenues are 262.50, 40, 160 and 30, or 492.50 together. Many expected totals
        // below are sums of these rows, so changing an amount here means recomputing them.
        Nota(94001, "2031-03-05", "E", Alfa, Saude, "1500", "75", "165", "22.50");
        Nota(94002, "2031-03-20", "E", Bruno, Privado, "800", "40", nullptr, nullptr);
        Nota(94003, "2031-04-10", "E", Alfa, Saude, "1000", "50", "110", nullptr);
        // Cancelled, with INSS and IR but no ISS. It sits in March beside issued invoices, so each
        // March listing shows whether it counts cancelled ones: the IRRF listing does, the INSS
        // listing does not.
        Nota(94004, "2031-03-25", "C", Alfa, Saude, "2000", nullptr, "220", "30");
        Nota(94005, "2031-05-15", "E", Bruno, Saude, "600", "30", nullptr, nullptr);

        // The apostrophe in this type's description is deliberate: the listing by slip type must
        // find it through a bound parameter. Doubling the quote is the SQL way of writing one.
        T::Exec("insert into ti_dam_tipo (cod_dam_tipo, descricao) values (94, 'TAXA D''ÁGUA')");
        // A slip with three revenues that add up to its total: 10.00 + 20.00 + 30.50 = 60.50. It
        // shows that a slip is counted once although it prints three revenue lines.
        Dam(94001, 1, 94001, "L", "2031-06-02", Alfa, "60.50",
            {{ISS, "10.00"}, {TAXA, "20.00"}, {INSS, "30.50"}});
        // Document 0 means the slip belongs to no document, and the listing then prints the slip's
        // own id, as "ITBI: 94002".
        Dam(94002, 4, 0, "L", "2031-06-10", Bruno, "15.00", {{TAXA, "15.00"}});
        Dam(94003, 1, 94003, "P", "2031-06-05", Alfa, "100.00", {{ISS, "100.00"}});
        // Launched in June and paid in July, so a filter by launch date and one by payment date
        // give different answers. The amount paid is 100 + 1 interest + 2 fine - 0 discount = 103.
        T::Exec(
            "update tb_dam set data_pagamento = date '2031-07-03', valor_pago = 103, juros = 1, multa = 2, "
            "desconto = 0 where id_dam = 94003");
        // Its 45.00 is of TAXA, the same revenue as the issued June slips, so counting it by
        // mistake would raise the TAXA total from 47.00 to 92.00.
        Dam(94004, 6, 94002, "C", "2031-06-07", Alfa, "45.00", {{TAXA, "45.00"}});
        T::Exec("update tb_dam set cancelamento_data = timestamp '2031-06-20 10:00:00', "
                "cancelamento_motivo = 'Emitido em duplicidade' where id_dam = 94004");
        // Gives FORA a launched amount outside every period the tests ask for, so its zeros come
        // from the date filter and not from a lack of slips.
        Dam(94005, 1, 94005, "L", "2030-01-10", Alfa, "99.00", {{FORA, "99.00"}});
        Dam(94009, 94, 0, "L", "2031-06-12", Gama, "12.00", {{TAXA, "12.00"}});

        // Property tax: two batches, the slips of one assessment each.
        T::Exec("insert into tb_fator_localizacao (id_fator_localizacao, descricao) values (94001, 'ZONA "
                "LISTAGEM')");
        // One item for each of the three factors, topography, floor and roof. The properties below
        // refer to them by id_item, so the items go in first.
        T::Exec(
            "insert into ti_fator_itens (id_item, fator, cod_item, descricao) values (94001, 'FT_TOP', 941, "
            "'PLANO LISTAGEM')");
        T::Exec(
            "insert into ti_fator_itens (id_item, fator, cod_item, descricao) values (94002, 'FE_PIS', 942, "
            "'CERÂMICA LISTAGEM')");
        T::Exec(
            "insert into ti_fator_itens (id_item, fator, cod_item, descricao) values (94003, 'FE_COB', 943, "
            "'TELHA LISTAGEM')");
        // Between them the two properties use the topography item once, the floor item twice and
        // the roof item once, which gives the counts 1, 2 and 1 in the factor listing.
        Imovel(94001, TValue(), TValue(94002), TValue(94003));
        Imovel(94002, TValue(94001), TValue(94002), TValue());
        // Each pass builds one fiscal year: its property tax parameters, then a batch, then one
        // assessment. Batch and assessment share the id, 94001 for 2031 and 94002 for 2030.
        for (const auto& [lote, exercicio] :
             {std::pair{94001, "2031-01-01"}, std::pair{94002, "2030-01-01"}}) {
            T::Exec("insert into tb_parametros_imovel_iptu (data_exercicio, data_vencimento_cota_unica, "
                    "exercicio_encerrado, tipo_aliquota_iptu, formula_vvt, formula_vve, formula_vvi, "
                    "formula_iptu, "
                    "formula_tcl, formula_tcc, formula_tip, formula_tlp) values (cast(:ex as date), "
                    "cast(:ex as date) + 60, 'N', 'F', '0', '0', '0', '0', '0', '0', '0', '0')",
                    {TValue(std::string(exercicio))});
            T::Exec(
                "insert into tb_iptu_lotes (id_lote, descricao, data_exercicio, data_lancamento, "
                "data_vencimento_cota_unica, faixa_inicial_distrito, faixa_final_distrito, status, "
                "status_datahora, status_usuario) values (:id, 'LOTE', cast(:ex as date), cast(:ex as date), "
                "cast(:ex as date) + 60, 1, 9, 'E', current_timestamp, 'TESTE')",
                {TValue(lote), TValue(std::string(exercicio))});
            // Assessment 94001 is for property 94001 and assessment 94002 for property 94002, both
            // charged to Alfa. The filter by property therefore has one property with 2031 slips
            // and one without.
            T::Exec("insert into tb_iptu_lancamentos (id_lancamento, id_lote, id_contribuinte, status, "
                    "status_datahora, status_usuario, id_imovel, tcl_valor, tip_valor) values (:id, :id, "
                    "94001, 'E', "
                    "current_timestamp, 'TESTE', :imovel, 10, 5)",
                    {TValue(lote), TValue(lote == 94001 ? 94001 : 94002)});
        }
        // Type 3 slips carry the assessment's id as their document, which is how a slip leads to
        // its batch and fiscal year. Slips 94006 and 94008 belong to 2031 and slip 94007 to 2030.
        Dam(94006, 3, 94001, "P", "2031-02-01", Alfa, "300.00", {});
        Dam(94007, 3, 94002, "P", "2030-02-01", Alfa, "280.00", {});
        Dam(94008, 3, 94001, "L", "2031-02-01", Alfa, "100.00", {});
        // Both are paid in 2032, outside either fiscal year. A listing that filtered by payment
        // date would find neither, and one without a year filter would show both.
        T::Exec("update tb_dam set data_pagamento = date '2032-02-01', valor_pago = 300 where id_dam in "
                "(94006, 94007)");
        // Dam writes installment 0, printed as "ÚNICA"; number 2 makes this slip print "2a COTA".
        T::Exec("update tb_dam set parcela_num = 2 where id_dam = 94008");

        T::Exec(
            "insert into tb_alvara_tipo (id_tipo_alvara, descricao) values (94001, 'LOCALIZAÇÃO LISTAGEM')");
        // The permit has one revenue of each value type: 50 of TAXA as a plain value ('V') and 25
        // of ISS with a rate of 2 ('I'). The listing adds them to 75 and prints the rate as "2,00
        // %".
        T::Exec("insert into tb_alvara (id_alvara, data_lancamento, data_vencimento, data_inicio, data_fim, "
                "status, "
                "id_tipo_alvara, id_contribuinte, rec1_id, rec1_tipo_valor, rec1_valor, rec2_id, "
                "rec2_tipo_valor, "
                "rec2_referencia, rec2_valor) values (94001, date '2031-06-03', date '2031-06-30', date "
                "'2031-06-03', "
                "date '2031-12-31', 'E', 94001, 94001, 94004, 'V', 50, 94001, 'I', 2, 25)");
        // Launched in January and cancelled on 15 June, so the June listing of cancelled permits
        // can find it only by its cancellation date.
        T::Exec(
            "insert into tb_alvara (id_alvara, data_lancamento, data_vencimento, data_inicio, data_fim, "
            "status, "
            "id_tipo_alvara, id_contribuinte, cancelamento_data, cancelamento_motivo) values (94002, "
            "date '2031-01-05', date '2031-01-30', date '2031-01-05', date '2031-12-31', 'C', 94001, 94002, "
            "date '2031-06-15', 'Encerrou as atividades')");
        // Two certificates emitted in June, one cancelled and one issued, otherwise alike. Each of
        // the two June listings must pick exactly one of them.
        for (const auto& [id, status, emissao] :
             {std::tuple{94001, "C", "2031-06-04"}, std::tuple{94002, "E", "2031-06-06"}})
            T::Exec(
                "insert into tb_habite (id_habite, tipo, data_emissao, data_vencimento, obra_nome, "
                "obra_area_total, obra_qtd_unidades, obra_data_inicial, numero_alvara, id_logradouro, "
                "endereco_numero, id_bairro, cep, id_contribuinte, responsavel_tecnico, crea_num, crea_uf, "
                "especificacao, status, valor_total_receitas, rec1_id, rec1_tipo_valor, rec1_valor) values "
                "(:id, "
                "'T', cast(:e as date), cast(:e as date) + 30, 'OBRA LISTAGEM', 100, 1, date '2030-01-01', "
                "'12/2030', 1, '5', 1, '85000000', 94001, 'ENG. LISTAGEM', '555', 'PR', 'Residencial', "
                ":status, "
                "40, 94004, 'V', 40)",
                {TValue(id), TValue(std::string(emissao)), TValue(std::string(status))});
        // The cancellation falls in August, outside the June period asked for. This is the reverse
        // of the permit above: cancelled certificates are listed by their emission date.
        T::Exec("update tb_habite set cancelamento_data = date '2031-08-01', cancelamento_motivo = 'Obra "
                "embargada' "
                "where id_habite = 94001");
        T::Exec("insert into tb_cartorio (id_cartorio, nome) values (94001, 'CARTÓRIO LISTAGEM')");
        // Alfa acquires and Bruno transfers, so the listing shows a different person on each line.
        // This is the one transfer seeded, which makes the cancelled listing come out empty.
        T::Exec(
            "insert into tb_itbi (id_itbi, data_transacao, data_vencimento, id_adquirente, id_transmitente, "
            "natureza_transacao, financiado, tipo_instrumento, transmitida_totalidade, houve_corretagem, "
            "id_cartorio, id_imovel, status, valor_total_receitas, rec1_id, rec1_tipo_valor, rec1_valor) "
            "values "
            "(94001, date '2031-06-08', date '2031-07-08', 94001, 94002, '01', 'N', 0, 'S', 'N', 94001, "
            "94001, "
            "'E', 200, 94004, 'V', 200)");

        T::Exec("insert into tb_bairro (id_bairro, descricao, id_cidade) values (94001, 'VILA LISTAGEM', 1)");
        // A street type of its own for the street below; the numbered streets use type 1 and print
        // as "RUA LISTAGEM 02".
        T::Exec("insert into tb_logradouro_tipo (id_tipo_logradouro, descricao) values (94001, '')");
        // Stored in lower case on purpose: the listing prints it as "BECO DO SOL".
        T::Exec("insert into tb_logradouro (id_logradouro, descricao, id_logradouro_tipo, id_cidade) values "
                "(94001, "
                "'beco do sol', 94001, 1)");
        // Enough streets for a second page.
        for (int i = 2; i <= 70; ++i)
            T::Exec("insert into tb_logradouro (id_logradouro, descricao, id_logradouro_tipo, id_cidade) "
                    "values (:id, "
                    ":d, 1, 1)",
                    {TValue(94000 + i),
                     TValue("Listagem " + std::string(i < 10 ? "0" : "") + std::to_string(i))});
        // The activity and the representative below are printed by the economic register of Alfa,
        // the one taxpayer that has them.
        T::Exec("insert into tb_contribuinte_cnae (id, contribuinte_id, cnae, denominacao, principal) values "
                "(94001, "
                "94001, '6920601', 'Atividades de contabilidade', 'S')");
        T::Exec("insert into tb_contribuinte_representante (id, contribuinte_id, cpf_cnpj, "
                "nome_razao_social, tipo) "
                "values (94001, 94001, '52998224725', 'BRUNO D''ÁVILA', 'S')");
    });
}

// Gives each test the same seeded data, freshly registered templates, a logged-in user and an
// empty list of shown reports. Tests call a launcher, take the report with Last and read its
// printed texts by memo name. The seeded rows are shared by all tests of the process, so a test
// that adds rows must keep them out of the other tests' periods.
class Listings : public ::testing::Test {
protected:
    void SetUp() override {
        T::PrepareDesktop();
        // Registered again: another test of this process may have replaced a name with a template of its own.
        RegisterListingTemplates();
        Seed();
        // The codes are the rights this user gets. A test that needs another one logs in again
        // with its own list, as the main window test does for REL_ITBI_EMI.
        T::LoginAs("LISTAGENS", {"REL_DIRF", "REL_IMO_BAIR", "REL_IMO_LOGR", "REL_IMO_FAT"});
    }
    // The one report shown since the last call, taken off the list.
    TPreparedReportPtr Last() {
        // Fails the test when a launcher shows no report or more than one, but does not stop it,
        // so the next line still has to cope with an empty list.
        EXPECT_EQ(FShown.Reports.size(), 1u);
        // back() on an empty vector is undefined, hence the null result. With several reports the
        // newest is returned.
        auto report = FShown.Reports.empty() ? nullptr : FShown.Reports.back();
        // Without this the next call would find two reports and fail its count.
        FShown.Reports.clear();
        return report;
    }
    // Launchers add to it as they show reports. Tests of refused input check that it is empty
    // instead of calling Last, which expects one report.
    T::TShownReports FShown;
};

// The periods follow the seed: March holds two issued invoices and a cancelled one, April a single
// invoice, and June most of the slips, permits and certificates.
const auto Marco1 = EncodeDate(2031, 3, 1), Marco31 = EncodeDate(2031, 3, 31);
const auto Abril1 = EncodeDate(2031, 4, 1), Abril30 = EncodeDate(2031, 4, 30);
const auto Junho1 = EncodeDate(2031, 6, 1), Junho30 = EncodeDate(2031, 6, 30);

// Looks for a whole text equal to AText, not a part of one. It suits the registers, where other
// rows may stand beside the seeded ones and the full list cannot be compared.
bool Contains(const std::vector<std::string>& AItems, const std::string& AText) {
    return std::find(AItems.begin(), AItems.end(), AText) != AItems.end();
}

// A plain TEST without the fixture, because it builds statements and reads them as text without
// running them.
TEST(ListingSql, ValuesAreBoundAndOnlyTheSixOperatorsPass) {
    // An operator cannot be a bound parameter, so it is written into the statement; the value
    // beside it stays bound as :valor.
    for (const char* op : {"=", "<>", "<", "<=", ">", ">="}) {
        const std::string sql = SqlNotasEmitidas(0, 0, op, TOrdemNotas::Data);
        EXPECT_NE(sql.find("(n.valor_total " + std::string(op) + " :valor)"), std::string::npos) << op;
    }
    // The last entry is a valid operator with a space before it. It is refused too, so the match
    // is exact and nothing is trimmed.
    for (const char* op : {"==", "; drop table tb_dam", "like", ">= 0 or 1=1 --", " >="})
        EXPECT_THROW(SqlNotasEmitidas(0, 0, op, TOrdemNotas::Data), Platform::Report::EReportError) << op;

    // Fragments that must and must not appear for one choice of filters. An id of 0 means no
    // filter, and then its parameter must not be named at all.
    struct Case {
        int prestador, tomador;
        TOrdemNotas ordem;
        std::vector<std::string> present, absent;
    };
    const std::vector<Case> cases = {
        {0,
         0,
         TOrdemNotas::Data,
         {"order by n.data_lancamento asc", ":data1", ":data2"},
         {":id_contribuinte", ":id_tomador", ":valor"}},
        {7,
         0,
         TOrdemNotas::Prestador,
         {" c.id_contribuinte = :id_contribuinte and ", "order by c.nome asc"},
         {":id_tomador"}},
        {0,
         9,
         TOrdemNotas::Tomador,
         {" t.id_tomador=:id_tomador and ", "order by t.nome asc"},
         {":id_contribuinte"}},
    };
    for (const Case& c : cases) {
        // The empty operator means no condition on the value, which is why the first case expects
        // ":valor" to be absent.
        const std::string sql = SqlNotasEmitidas(c.prestador, c.tomador, "", c.ordem);
        for (const auto& text : c.present)
            EXPECT_NE(sql.find(text), std::string::npos) << text;
        for (const auto& text : c.absent)
            EXPECT_EQ(sql.find(text), std::string::npos) << text;
        // No id ever reaches the statement as text.
        if (c.prestador + c.tomador > 0) {
            // A case sets at most one id, so the sum is that id: 7 + 0 = 7. The search then
            // demands that the digit appears nowhere in the statement, so a new case needs an id
            // whose digits do not occur there for another reason.
            EXPECT_EQ(sql.find(std::to_string(c.prestador + c.tomador)), std::string::npos);
        }
    }
    // The totals read the invoices the listing shows, by the same condition and parameters.
    EXPECT_NE(SqlTotalReceitas(5, 0).find(" c.id_contribuinte = :id_contribuinte and "), std::string::npos);
    EXPECT_NE(SqlTotalReceitas(0, 6).find(" t.id_tomador=:id_tomador and "), std::string::npos);
    EXPECT_NE(SqlTotalReceitas(0, 0, ">=").find("(n.valor_total >= :valor)"), std::string::npos);
    EXPECT_EQ(SqlTotalReceitas(0, 0).find(":id_"), std::string::npos);
    EXPECT_THROW(SqlTotalReceitas(0, 0, "; drop table tb_dam"), Platform::Report::EReportError);
    // One placeholder is made per chosen type, numbered from 1, so three types give :tipo1 to
    // :tipo3.
    EXPECT_NE(SqlDAMsEmitidosReceita(3).find("dt.descricao in (:tipo1, :tipo2, :tipo3)"), std::string::npos);
    // With no type chosen the list would be empty, which is not valid SQL; a condition that is
    // never true gives an empty listing instead.
    EXPECT_NE(SqlDAMsEmitidosReceita(0).find("1 = 0"), std::string::npos);
    // Null never equals a parameter, so the choice of taxpayers without the flag needs its own IS
    // NULL test.
    EXPECT_NE(SqlContribuinteTipoRegime("").find("C.SIMPLES_NACIONAL IS NULL"), std::string::npos);
    EXPECT_NE(SqlContribuinteTipoRegime("N").find("= :simples_nacional"), std::string::npos);
    // Other text changes which condition is chosen at most; it never becomes part of the
    // statement.
    EXPECT_EQ(SqlContribuinteTipoRegime("X' or '1'='1").find("X'"), std::string::npos);
}

// April holds the single invoice 94003, of 1000 with ISS 50 and INSS 110, so each expected text
// can be traced to that row.
TEST_F(Listings, IssuedInvoicesShowTheirRevenueLinesAndTheTotalsLargestFirst) {
    TFuncoesRelatorios::ImprimirNotasEmitidas(Abril1, Abril30);
    const auto report = Last();
    EXPECT_EQ(Text(report, "mTitulo"), "Relatório de Notas Emitidas: 01/04/2031 - 30/04/2031");
    EXPECT_EQ(Texts(report, "mCodigo"), std::vector<std::string>{"3"});
    EXPECT_EQ(Texts(report, "mDocumento"), std::vector<std::string>{"11.444.777/0001-61"});
    EXPECT_EQ(Text(report, "mTomador"), "Tomador: 33.444.555/0001-81 - SECRETARIA MUNICIPAL DE SAÚDE");
    // Lines under an invoice keep the order of its slots, ISS before INSS.
    EXPECT_EQ(Texts(report, "mNotaRecDescricao"),
              (std::vector<std::string>{"ISS LISTAGEM", "INSS LISTAGEM"}));
    EXPECT_EQ(Texts(report, "mNotaRecReferencia"), (std::vector<std::string>{"5,00 %", "11,00 %"}));
    // Totals are ordered by amount instead: INSS 110 comes before ISS 50, the reverse of the lines
    // above. Together they make the 160,00 checked below.
    EXPECT_EQ(Texts(report, "mTotDescricao"), (std::vector<std::string>{"INSS LISTAGEM", "ISS LISTAGEM"}));
    EXPECT_EQ(Texts(report, "mTotCodigo"), (std::vector<std::string>{"1121.01.01", "1118.01.01"}));
    EXPECT_EQ(Text(report, "mTotalReceitas"), "VALOR TOTAL DAS RECEITAS: 160,00");
    EXPECT_EQ(Text(report, "mValorTotalNotas"), "VALOR TOTAL DAS NOTAS EMITIDAS: 1.000,00");
    EXPECT_EQ(Text(report, "mQuantidadeNotas"), "QUANTIDADE DE NOTAS EMITIDAS: 1");
    // The note under the listing is filled when a value filter is used, and this launcher has
    // none.
    EXPECT_EQ(Text(report, "mObservacao"), "");
}

// The totals follow the rows listed: the invoice the value leaves out adds nothing to "Total Por Receitas",
// and a value that leaves out every invoice prints no "Total Por Receitas" block at all.
TEST_F(Listings, TheValueListingFiltersTheInvoicesAndItsTotalsSumOnlyTheListedOnes) {
    // One filter and all it must print: the invoice values, the revenue names with their totals in
    // the same order, and the total line.
    struct Case {
        const char* Operador;
        int Valor;
        std::vector<std::string> Notas, Receitas, Totais;
        const char* Total;
    };
    const std::vector<Case> cases = {
        {">=",
         1000,
         {"1.500,00"},
         {"INSS LISTAGEM", "ISS LISTAGEM", "IRRF LISTAGEM"},
         {"165,00", "75,00", "22,50"},
         "VALOR TOTAL DAS RECEITAS: 262,50"},
        {"<", 1000, {"800,00"}, {"ISS LISTAGEM"}, {"40,00"}, "VALOR TOTAL DAS RECEITAS: 40,00"},
        {">", 5000, {}, {}, {}, "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Operador) + " " + std::to_string(c.Valor));
        TFuncoesRelatorios::ImprimirNotasEmitidasValor(Marco1, Marco31, c.Operador, TDecimal(c.Valor));
        const auto report = Last();
        // Stops here if no report came back, since the checks below read it.
        ASSERT_TRUE(report);
        EXPECT_EQ(Texts(report, "mValor"), c.Notas);
        EXPECT_EQ(Texts(report, "mTotDescricao"), c.Receitas);
        EXPECT_EQ(Texts(report, "mTotValor"), c.Totais);
        EXPECT_EQ(Text(report, "mTotalReceitas"), c.Total);
    }
    TFuncoesRelatorios::ImprimirNotasEmitidasValor(Marco1, Marco31, ">=", TDecimal(1000));
    EXPECT_EQ(Text(Last(), "mObservacao"), "*Valor da Nota >= 1.000,00 ");
    EXPECT_THROW(TFuncoesRelatorios::ImprimirNotasEmitidasValor(Marco1, Marco31, "=>", TDecimal(1)),
                 Platform::Report::EReportError);
    // The bad operator must be refused before a report is shown, not after.
    EXPECT_TRUE(FShown.Reports.empty());
}

TEST_F(Listings, ProviderAndTakerListingsGroupAndFilter) {
    // Provider 0 means all providers. The period runs to the end of May to take in every seeded
    // invoice.
    TFuncoesRelatorios::ImprimirNotasPrestador(Marco1, EncodeDate(2031, 5, 31), 0);
    auto report = Last();
    EXPECT_EQ(Texts(report, "mPrestadorGrupo"),
              (std::vector<std::string>{"ALFA SERVIÇOS LTDA (CNPJ: 11.444.777/0001-61)",
                                        "BRUNO D'ÁVILA (CPF: 529.982.247-25)"}));
    // Months restart under each provider: March and April for Alfa, then March and May for Bruno.
    // That is why 03/2031 appears twice.
    EXPECT_EQ(Texts(report, "mMesGrupo"),
              (std::vector<std::string>{"03/2031", "04/2031", "03/2031", "05/2031"}));
    EXPECT_EQ(Texts(report, "mTotalGrupo"),
              (std::vector<std::string>{"Total  ==>  2.500,00", "Total  ==>  1.400,00"}));
    // 262,50 + 160,00 for Alfa and 40,00 + 30,00 for Bruno. The cancelled invoice's 220 and 30 are
    // not in it.
    EXPECT_EQ(Text(report, "mValorReceitasLancadas"), "VALOR TOTAL DAS RECEITAS LANÇADAS: 492,50");

    TFuncoesRelatorios::ImprimirNotasPrestador(Marco1, EncodeDate(2031, 5, 31), Bruno);
    report = Last();
    EXPECT_EQ(Count(report, "mPrestadorGrupo"), 1u);
    // With one provider the totals shrink as well: Bruno's ISS is 40 + 30.
    EXPECT_EQ(Texts(report, "mTotValor"), (std::vector<std::string>{"70,00"}));

    TFuncoesRelatorios::ImprimirNotasTomador(Marco1, EncodeDate(2031, 5, 31), Saude);
    report = Last();
    EXPECT_EQ(Texts(report, "mTomadorGrupo"),
              std::vector<std::string>{"SECRETARIA MUNICIPAL DE SAÚDE (CNPJ: 33.444.555/0001-81)"});
    // The cancelled 2000 for the same taker is left out, as is Bruno's 800 for the private one.
    EXPECT_EQ(Texts(report, "mValor"), (std::vector<std::string>{"1.500,00", "1.000,00", "600,00"}));
    // Both lines print the same date column; the taxpayer's type decides between opening and
    // birth. Row 0 is Alfa's invoice and row 2 is Bruno's.
    EXPECT_EQ(Texts(report, "mLinhaPrestador")[0], "DATA ABERTURA: 04/05/2010, OUTRO DOCUMENTO: , NIT/PIS: ");
    EXPECT_EQ(Texts(report, "mLinhaPrestador")[2],
              "DATA NASCIMENTO: 04/05/2010, OUTRO DOCUMENTO: , NIT/PIS: ");
}

TEST_F(Listings, WithholdingListingsTreatCancelledInvoicesAsSpecified) {
    TFuncoesRelatorios::ImprimirIRRF(Marco1, Marco31);
    auto report = Last();
    // The 30,00 belongs to the cancelled invoice 94004, which this listing keeps: 22.50 + 30.00 =
    // 52.50.
    EXPECT_EQ(Texts(report, "mIrValor"), (std::vector<std::string>{"22,50", "30,00"}));
    EXPECT_EQ(Text(report, "mValorTotalIr"), "VALOR TOTAL DE IRRF LANÇADO: 52,50");
    TFuncoesRelatorios::ImprimirINSS(Marco1, Marco31);
    report = Last();
    // The cancelled invoice's INSS of 220 must not appear here, although its IR does in the
    // listing above.
    EXPECT_EQ(Texts(report, "mInssValor"), std::vector<std::string>{"165,00"});
    EXPECT_EQ(Text(report, "mValorTotalInss"), "VALOR TOTAL DE INSS LANÇADO: 165,00");

    TFuncoesRelatorios::ImprimirNotasCanceladas(Marco1, Marco31);
    report = Last();
    EXPECT_EQ(Text(report, "mCancelamentoMotivo"), "Motivo: Serviço não prestado");
    EXPECT_EQ(Text(report, "mValorTotalNotas"), "VALOR TOTAL DAS NOTAS CANCELADAS: 2.000,00");

    TFuncoesRelatorios::ImprimirNotasServicos(Marco1, Marco31);
    report = Last();
    EXPECT_EQ(Texts(report, "mDescricao")[0], "CONSULTORIA EM GESTÃO");
    // Two issued March invoices for the one service, with revenues of 262.50 + 40 = 302.50; the
    // cancelled one is not counted.
    EXPECT_EQ(Texts(report, "mQuantidade")[0], "2");
    EXPECT_EQ(Texts(report, "mReceitas")[0], "302,50");
}

// The income tax filter drops months, not people. Alfa has income in March and April but income
// tax only in March, so April disappears while Alfa stays.
TEST_F(Listings, DirfListsPublicBodyIncomeByMonthAndTheIncomeTaxFilterWorksPerMonth) {
    TFuncoesRelatorios::ImprimirDIRF(2031, true);
    auto report = Last();
    EXPECT_EQ(Text(report, "mTitulo"), "Relatório Auxiliar da DIRF - Ano Calendário: 2031");
    EXPECT_EQ(Text(report, "mFiltro"), "FILTRO: Somente contribuintes com IRRF");
    EXPECT_EQ(Texts(report, "mPrestadorNome"), std::vector<std::string>{"ALFA SERVIÇOS LTDA"});
    EXPECT_EQ(Texts(report, "mMes"), std::vector<std::string>{"03-Março"});
    EXPECT_EQ(Text(report, "mTotalIr"), "22,50");

    TFuncoesRelatorios::ImprimirDIRF(2031, false);
    report = Last();
    EXPECT_EQ(Text(report, "mFiltro"), "");
    EXPECT_EQ(Texts(report, "mMes"), (std::vector<std::string>{"03-Março", "04-Abril", "05-Maio"}));
    // Public body invoices only: 1500 + 1000 + 600. INSS is 165 + 110.
    EXPECT_EQ(Text(report, "mTotalRendimentos"), "3.100,00");
    EXPECT_EQ(Text(report, "mTotalInss"), "275,00");

    TFuncoesRelatorios::ImprimirDIRFPorTomador(2031, Saude, false);
    report = Last();
    EXPECT_EQ(Text(report, "mTomador"), "Tomador: 33.444.555/0001-81 - SECRETARIA MUNICIPAL DE SAÚDE");
    EXPECT_EQ(Texts(report, "mPrestadorNome"),
              (std::vector<std::string>{"ALFA SERVIÇOS LTDA", "BRUNO D'ÁVILA"}));
    EXPECT_EQ(Texts(report, "mPrestadorDocumento")[1], "529.982.247-25");
    // Privado has an issued invoice in 2031 but is no public body, so the report is still shown
    // and holds no month.
    TFuncoesRelatorios::ImprimirDIRFPorTomador(2031, Privado, false);
    EXPECT_EQ(Count(Last(), "mMes"), 0u);
}

TEST_F(Listings, RevenueCollectedCountsSlotsOfThePeriodAndShowsZerosOutsideIt) {
    // July is included because slip 94003, launched in June, was paid on 3 July.
    TFuncoesRelatorios::ImprimirReceitasApuradas(Junho1, EncodeDate(2031, 7, 31));
    const auto report = Last();
    // The preview is titled by the listing and its period, not by the template's name.
    EXPECT_EQ(report->Options.Title, "Relatório de Receitas Apuradas: 01/06/2031 - 31/07/2031");
    const auto descricoes = Texts(report, "mDescricao");
    // Finds a cell by the text of its row. It relies on every row printing every column, so that
    // the position in the description list is also the position in the column's list.
    const auto linha = [&](const std::string& ADescricao, const char* AColuna) {
        const auto at = std::find(descricoes.begin(), descricoes.end(), ADescricao);
        EXPECT_NE(at, descricoes.end()) << ADescricao;
        // The check above does not stop the test, so a missing row must not be used as an index.
        return at == descricoes.end() ? std::string()
                                      : Texts(report, AColuna)[std::size_t(at - descricoes.begin())];
    };
    // Issued and paid slips count as launched; the cancelled one does not.
    EXPECT_EQ(linha("TAXA LISTAGEM", "mQtdLancado"), "3");
    // 20 + 15 + 12 from slips 94001, 94002 and 94009.
    EXPECT_EQ(linha("TAXA LISTAGEM", "mTotalLancado"), "47,00");
    EXPECT_EQ(linha("ISS LISTAGEM", "mQtdArrecadado"), "1");
    // The collected figure is the slot's amount, 100, and not the 103 paid with interest and fine.
    EXPECT_EQ(linha("ISS LISTAGEM", "mTotalArrecadado"), "100,00");
    for (const char* coluna : {"mQtdLancado", "mQtdArrecadado"})
        EXPECT_EQ(linha("RECEITA FORA DO PERÍODO", coluna), "0");
    EXPECT_EQ(linha("RECEITA FORA DO PERÍODO", "mTotalLancado"), "0,00");
}

// One property tax assessment issued as IPTU issues it: a single quota (slip 0) and three installments, one
// installment paid. What was launched is the assessment's value once (its installments); a single quota
// counts only where the assessment has no installments left (none issued, or all cancelled); what was
// collected is what the paid slips say.
TEST_F(Listings, RevenueLaunchedCountsAnAssessmentOnceAndCollectedWhatWasPaid) {
    // Revenues of its own and dates in 2033 keep these slips out of every other test's figures.
    constexpr int Iptu = 94021, Tlp = 94022;
    // The slips are added once per process, so running the test again does not insert the same ids
    // twice.
    static std::once_flag once;
    std::call_once(once, [&] {
        for (const auto& [id, codigo, descricao] :
             {std::tuple{Iptu, "11125001", "IPTU APURADO"}, std::tuple{Tlp, "11225001", "TLP APURADA"}})
            T::Exec("insert into tb_receita (id_receita, codigo, descricao, valor, possui_teto) "
                    "values (:id, :c, :d, 0, 'N')",
                    {TValue(id), TValue(std::string(codigo)), TValue(std::string(descricao))});
        // Dam is given a total of 0 because only the slots matter here; the update then gives the
        // slip its installment number, which Dam sets to 0.
        const auto slip = [&](int AId, int AAssessment, int AParcela, const char* AStatus, const char* AIptu,
                              const char* ATlp) {
            Dam(AId, 3, AAssessment, AStatus, "2033-03-01", Alfa, "0", {{Iptu, AIptu}, {Tlp, ATlp}});
            T::Exec("update tb_dam set parcela_num = :p, parcela_qtd = 3 where id_dam = :id",
                    {TValue(AParcela), TValue(AId)});
        };
        // Issued with its installments, the first one paid.
        slip(94101, 94101, 0, "L", "868.46", "30.78");
        // The installments sum to 964.96 of IPTU, while the single quota asks 868.46 for the same
        // assessment. Counting the wrong one, or both, therefore changes the total.
        slip(94102, 94101, 1, "P", "321.66", "11.40");
        slip(94103, 94101, 2, "L", "321.65", "11.40");
        slip(94104, 94101, 3, "L", "321.65", "11.40");
        // Paid by its single quota, its installments cancelled.
        slip(94111, 94111, 0, "P", "90.00", "9.00");
        slip(94112, 94111, 1, "C", "50.00", "5.00");
        slip(94113, 94111, 2, "C", "50.00", "5.00");
        // valor_total is 0 on these slips, so the amount paid is 0 as well. The collected figures
        // expected below come from the slots.
        T::Exec(
            "update tb_dam set data_pagamento = date '2033-03-20', valor_pago = valor_total where id_dam in "
            "(94102, 94111)");
    });

    TFuncoesRelatorios::ImprimirReceitasApuradas(EncodeDate(2033, 3, 1), EncodeDate(2033, 3, 31));
    const auto report = Last();
    const auto descricoes = Texts(report, "mDescricao");
    const auto linha = [&](const std::string& ADescricao, const char* AColuna) {
        const auto at = std::find(descricoes.begin(), descricoes.end(), ADescricao);
        EXPECT_NE(at, descricoes.end()) << ADescricao;
        return at == descricoes.end() ? std::string()
                                      : Texts(report, AColuna)[std::size_t(at - descricoes.begin())];
    };
    // Three installments of the first assessment plus the single quota of the second. IPTU is
    // 321.66 + 321.65 + 321.65 + 90.00 = 1054.96, and TLP is 3 x 11.40 + 9.00 = 43.20.
    EXPECT_EQ(linha("IPTU APURADO", "mQtdLancado"), "4");
    EXPECT_EQ(linha("IPTU APURADO", "mTotalLancado"), "1.054,96");
    EXPECT_EQ(linha("TLP APURADA", "mQtdLancado"), "4");
    EXPECT_EQ(linha("TLP APURADA", "mTotalLancado"), "43,20");
    // The paid slips are the first installment and the second assessment's single quota: 321.66 +
    // 90.00 = 411.66 for IPTU, and 11.40 + 9.00 = 20.40 for TLP.
    EXPECT_EQ(linha("IPTU APURADO", "mQtdArrecadado"), "2");
    EXPECT_EQ(linha("IPTU APURADO", "mTotalArrecadado"), "411,66");
    EXPECT_EQ(linha("TLP APURADA", "mTotalArrecadado"), "20,40");
}

TEST_F(Listings, IssuedSlipsCountOncePerSlipAndShowTheDocumentOrTheSlipId) {
    TFuncoesRelatorios::ImprimirDAMsEmitidos(Junho1, Junho30);
    auto report = Last();
    // The paid slip 94003 and the cancelled 94004 were also launched in June and are left out.
    // Slip ids print with six digits.
    EXPECT_EQ(Texts(report, "mIdDam"), (std::vector<std::string>{"094001", "094002", "094009"}));
    // Five revenue lines (3 + 1 + 1) against a count of three slips; a count taken over the joined
    // rows would give 5. The amounts are 60.50 + 15.00 + 12.00 = 87.50.
    EXPECT_EQ(Count(report, "mDescricao"), 5u);
    EXPECT_EQ(Texts(report, "mTotalGrupo")[0], "Total  ==>  60,50");
    EXPECT_EQ(Text(report, "lb_qtd_total"), "3");
    EXPECT_EQ(Text(report, "mValorTotalReceitas"), "VALOR TOTAL EM RECEITAS: 87,50");
    EXPECT_EQ(Texts(report, "mTipoDocumento"),
              (std::vector<std::string>{"NOTA FISCAL: 94001", "ITBI: 94002", "TAXA D'ÁGUA: 94009"}));

    // The chosen slip types are bound, a quote included.
    TFuncoesRelatorios::ImprimirDAMsEmitidosReceita(Junho1, Junho30, {"TAXA D'ÁGUA", "ITBI"});
    report = Last();
    EXPECT_EQ(Texts(report, "mIdDam"), (std::vector<std::string>{"094002", "094009"}));
    // No type chosen means an empty report, not one with every type.
    TFuncoesRelatorios::ImprimirDAMsEmitidosReceita(Junho1, Junho30, {});
    EXPECT_EQ(Count(Last(), "mIdDam"), 0u);
}

TEST_F(Listings, PaidAndCancelledSlipsAndTheTaxpayerListings) {
    // Selected by payment date: the slip was launched in June.
    TFuncoesRelatorios::ImprimirDAMsPagos(EncodeDate(2031, 7, 1), EncodeDate(2031, 7, 31));
    auto report = Last();
    EXPECT_EQ(Texts(report, "mIdDam"), std::vector<std::string>{"094003"});
    EXPECT_EQ(Text(report, "mValorArrecadado"), "VALOR TOTAL ARRECADADO: 103,00");
    // A period of one day still finds the cancellation made at 10:00, so the last day must count
    // in full and not end at midnight.
    TFuncoesRelatorios::ImprimirDAMsCancelados(EncodeDate(2031, 6, 20), EncodeDate(2031, 6, 20));
    report = Last();
    EXPECT_EQ(Texts(report, "mIdDam"), std::vector<std::string>{"094004"});
    EXPECT_EQ(Text(report, "mCancelamentoMotivo"), "Motivo: Emitido em duplicidade");
    EXPECT_EQ(Text(report, "mValorCancelados"), "VALOR TOTAL DE DAMs CANCELADOS: 45,00");

    TFuncoesRelatorios::ImprimirDAMsStatusContribuinte(Junho1, Junho30, std::to_string(Bruno), "L");
    EXPECT_EQ(Texts(Last(), "mIdDam"), std::vector<std::string>{"094002"});
    // Status "P" is asked with July, when the slip was paid; its June launch would not match.
    TFuncoesRelatorios::ImprimirDAMsStatusContribuinte(EncodeDate(2031, 7, 1), EncodeDate(2031, 7, 31),
                                                       std::to_string(Alfa), "P");
    report = Last();
    EXPECT_EQ(Texts(report, "mNomeGrupo"), std::vector<std::string>{"ALFA SERVIÇOS LTDA"});
    TFuncoesRelatorios::ImprimirDAMsStatusContribuinte(Junho1, Junho30, std::to_string(Alfa), "C");
    EXPECT_EQ(Texts(Last(), "mIdDam"), std::vector<std::string>{"094004"});
}

TEST_F(Listings, BadChoicesAreRefusedOrShowNothing) {
    // This form keeps the messages instead of showing them, so the test can read what the user
    // would have seen. It is taken out again below so that later tests do not use it.
    auto form = std::make_shared<Vantrel::Core::THeadlessDialogForm>();
    Vantrel::Core::TDialogUtils::SetDialogForm(form);
    TFuncoesRelatorios::ImprimirDAMsStatusContribuinte(Junho1, Junho30, "", "L");
    // Blanks count as no taxpayer, the same as an empty text, and give the warning rather than a
    // number error.
    TFuncoesRelatorios::ImprimirDAMsStatusContribuinte(Junho1, Junho30, "  ", "P");
    ASSERT_EQ(form->Shown().size(), 2u);
    EXPECT_EQ(form->Shown()[0].Message, "Informe o contribuinte!");
    EXPECT_EQ(form->Shown()[0].Icon, Vantrel::Core::TDialogIcon::Warning);
    // An unknown status is ignored quietly: no report, and the message count stays at 2.
    TFuncoesRelatorios::ImprimirDAMsStatusContribuinte(Junho1, Junho30, std::to_string(Alfa), "X");
    EXPECT_TRUE(FShown.Reports.empty());
    EXPECT_EQ(form->Shown().size(), 2u);
    Vantrel::Core::TDialogUtils::SetDialogForm(nullptr);

    // Runs a launcher that must fail and compares the message too, which EXPECT_THROW cannot do.
    // Another type of exception is not caught here and fails the test.
    const auto invertido = [](auto ALauncher) {
        try {
            ALauncher();
            ADD_FAILURE() << "no error";
        } catch (const Platform::Report::EReportError& e) {
            EXPECT_STREQ(e.what(), "Período inválido");
        }
    };
    // One launcher from each of several groups, as the period check must hold in all of them
    // before a report is shown.
    invertido([] { TFuncoesRelatorios::ImprimirNotasEmitidas(Junho30, Junho1); });
    invertido([] { TFuncoesRelatorios::ImprimirHabiteSeEmitidos(Junho30, Junho1); });
    invertido([] { TFuncoesRelatorios::ImprimirDAMsIPTU(Junho30, Junho1, "P"); });
    invertido([] { TFuncoesRelatorios::ImprimirDAMsStatusContribuinte(Junho30, Junho1, "94001", "L"); });
    EXPECT_TRUE(FShown.Reports.empty());
    // A taxpayer code that is not a number is refused, not spliced.
    EXPECT_THROW(TFuncoesRelatorios::ImprimirDAMsStatusContribuinte(Junho1, Junho30, "1 or 1=1", "L"),
                 Platform::Report::EReportError);
}

TEST_F(Listings, PropertyTaxSlipsBySomethingOfTheFiscalYear) {
    const auto ano1 = EncodeDate(2031, 1, 1), ano2 = EncodeDate(2031, 12, 31);
    TFuncoesRelatorios::ImprimirDAMsIPTU(ano1, ano2, "P");
    auto report = Last();
    EXPECT_EQ(Text(report, "mTitulo"), "RELATÓRIO DE DAM'S DE IPTU POR IMÓVEL");
    // Paid in 2032, of the 2031 batch; the slip of the 2030 batch stays out.
    EXPECT_EQ(Texts(report, "mTotal"), std::vector<std::string>{"300,00"});
    // Slip 94006 is the one paid slip of the 2031 batch. Its installment number 0 prints as
    // "ÚNICA".
    EXPECT_EQ(Text(report, "mStatus"), "PAGO");
    EXPECT_EQ(Text(report, "mParcela"), "ÚNICA");
    EXPECT_EQ(Text(report, "mExternoImovel"), "Imóvel: 94001");
    // District 1, sector 2, block 3, lot 1 and unit 1 as Imovel stores them, each padded to four
    // digits.
    EXPECT_EQ(Text(report, "mExternoLocalizacao"), "0001.0002.0003.0001.0001");
    EXPECT_EQ(Text(report, "mInternoNome"), "ALFA SERVIÇOS LTDA");
    TFuncoesRelatorios::ImprimirDAMsIPTUContribuinte(ano1, ano2, std::to_string(Alfa), "L");
    report = Last();
    // The open slip of the same assessment is 94008, which the seed moved to installment 2.
    EXPECT_EQ(Text(report, "mParcela"), "2a COTA");
    EXPECT_EQ(Text(report, "mExternoDocumento"), "11.444.777/0001-61");
    // Property 94002 has an assessment only in the 2030 batch, so the 2031 fiscal year has nothing
    // for it.
    TFuncoesRelatorios::ImprimirDAMsIPTUImovel(ano1, ano2, "94002", "L");
    EXPECT_EQ(Count(Last(), "mTotal"), 0u);
    // Unlike the listing by taxpayer, an unknown status still shows a report here, without rows.
    TFuncoesRelatorios::ImprimirDAMsIPTU(ano1, ano2, "Z");
    EXPECT_EQ(Count(Last(), "mTotal"), 0u);
}

TEST_F(Listings, PermitsCertificatesAndDeclarations) {
    TFuncoesRelatorios::ImprimirAlvarasEmitidos(Junho1, Junho30);
    auto report = Last();
    EXPECT_EQ(Texts(report, "mIdAlvara"), std::vector<std::string>{"094001"});
    EXPECT_EQ(Texts(report, "mCodigo"), (std::vector<std::string>{"1122.01.01", "1118.01.01"}));
    EXPECT_EQ(Texts(report, "mReferencia")[1], "2,00 %");
    EXPECT_EQ(Text(report, "mValidade"), "03/06/2031 - 31/12/2031");
    EXPECT_EQ(Text(report, "mQuantidade"), "QUANTIDADE TOTAL DE ALVARÁS EMITIDOS: 1");
    EXPECT_EQ(Text(report, "mTotalGrupo"), "Total  ==>  75,00");
    // Permit 94002 was launched in January; it is June's because of its cancellation on the 15th.
    TFuncoesRelatorios::ImprimirAlvarasCancelados(Junho1, Junho30);
    report = Last();
    EXPECT_EQ(Text(report, "mIdAlvara"), "094002");
    EXPECT_EQ(Text(report, "mQuantidade"), "QUANTIDADE DE ALVARÁS CANCELADOS: 1");

    // Cancelled later, listed by the cancelled listing of its emission period.
    TFuncoesRelatorios::ImprimirHabiteSeCancelados(Junho1, Junho30);
    report = Last();
    EXPECT_EQ(Texts(report, "mId"), std::vector<std::string>{"094001"});
    EXPECT_EQ(Text(report, "mCancelamentoMotivo"), "Motivo: Obra embargada");
    EXPECT_EQ(Text(report, "mValorTotalDocumentos"), "VALOR TOTAL DAS HABITE-SE CANCELADOS: 40,00");
    EXPECT_EQ(Text(report, "mQuantidade"), "QUANTIDADE DE HABITE-SE CANCELADOS: 1");
    // Both certificates were emitted in June; the cancelled 94001 must not come back here.
    TFuncoesRelatorios::ImprimirHabiteSeEmitidos(Junho1, Junho30);
    report = Last();
    EXPECT_EQ(Texts(report, "mId"), std::vector<std::string>{"094002"});
    EXPECT_EQ(Texts(report, "mRecDescricao"), std::vector<std::string>{"TAXA LISTAGEM"});
    EXPECT_EQ(Texts(report, "mAssinatura1"), std::vector<std::string>{"Fiscal de Tributos"});

    TFuncoesRelatorios::ImprimirITBIsEmitidos(Junho1, Junho30);
    report = Last();
    EXPECT_EQ(Text(report, "mNome"), "ALFA SERVIÇOS LTDA");
    EXPECT_EQ(Text(report, "mTransmitente"), "Transmitente: 529.982.247-25 - BRUNO D'ÁVILA");
    EXPECT_EQ(Text(report, "mValorTotalDocumentos"), "VALOR TOTAL DAS ITBIs EMITIDOS: 200,00");
    TFuncoesRelatorios::ImprimirITBIsCancelados(Junho1, Junho30);
    // The summary line is printed even when nothing was found.
    EXPECT_EQ(Text(Last(), "mQuantidade"), "QUANTIDADE DE ITBIs CANCELADOS: 0");
}

// The taxpayers' situation is a code of the federal register: the listing by type prints its description for
// each of them (all three are active, "02").
TEST_F(Listings, TheTaxpayerListingPrintsEachTaxpayersSituation) {
    // "X" means no filter by regime, so all three taxpayers are listed.
    TFuncoesRelatorios::ImprimirContribuinteTipoRegime("X");
    const auto report = Last();
    const auto nomes = Texts(report, "mNome");
    const auto situacoes = Texts(report, "mStatus");
    // Names and situations are matched by position below, which holds only if each row printed
    // both.
    ASSERT_EQ(situacoes.size(), nomes.size());
    for (const char* nome : {"ALFA SERVIÇOS LTDA", "BRUNO D'ÁVILA", "GAMA OBRAS LTDA"}) {
        const auto at = std::find(nomes.begin(), nomes.end(), nome);
        ASSERT_NE(at, nomes.end()) << nome;
        EXPECT_EQ(situacoes[std::size_t(at - nomes.begin())], "ATIVA") << nome;
    }
}

TEST_F(Listings, RegistersFactorsAndTaxpayers) {
    TFuncoesRelatorios::ImprimirBairros();
    // Checked by presence because the register may hold other districts than the seeded one.
    EXPECT_TRUE(Contains(Texts(Last(), "mDescricao"), "VILA LISTAGEM"));
    TFuncoesRelatorios::ImprimirLogradouros();
    auto report = Last();
    const auto ruas = Texts(report, "mDescricao");
    EXPECT_TRUE(Contains(ruas, "BECO DO SOL"));
    EXPECT_TRUE(Contains(ruas, "RUA LISTAGEM 02"));
    // The column heading must be repeated on each page: as many headings as pages.
    EXPECT_EQ(Count(report, "mDescricaoRot"), report->Pages.size());

    TFuncoesRelatorios::ImprimirImovelFator();
    report = Last();
    const auto itens = Texts(report, "mItem");
    const auto quantidade = [&](const std::string& AItem) {
        const auto at = std::find(itens.begin(), itens.end(), AItem);
        return at == itens.end() ? std::string("<none>")
                                 : Texts(report, "mQuantidade")[std::size_t(at - itens.begin())];
    };
    EXPECT_EQ(quantidade("PLANO LISTAGEM"), "1");
    EXPECT_EQ(quantidade("CERÂMICA LISTAGEM"), "2");
    EXPECT_EQ(quantidade("TELHA LISTAGEM"), "1");
    EXPECT_TRUE(Contains(Texts(report, "mFator"), "TOPOGRAFIA"));

    // A regime choice and whether each of the three taxpayers must be listed for it.
    struct Case {
        std::string simples;
        bool alfa, bruno, gama;
    };
    // The empty choice means the flag is null, which is Bruno alone, and not that there is no
    // filter; "X" is the choice that lists everyone.
    for (const Case& c :
         std::vector<Case>{{"", false, true, false}, {"S", true, false, false}, {"X", true, true, true}}) {
        TFuncoesRelatorios::ImprimirContribuinteTipoRegime(c.simples);
        const auto nomes = Texts(Last(), "mNome");
        EXPECT_EQ(Contains(nomes, "ALFA SERVIÇOS LTDA"), c.alfa) << c.simples;
        EXPECT_EQ(Contains(nomes, "BRUNO D'ÁVILA"), c.bruno) << c.simples;
        EXPECT_EQ(Contains(nomes, "GAMA OBRAS LTDA"), c.gama) << c.simples;
    }
    TFuncoesRelatorios::ImprimirCadastroEconomico(Alfa);
    report = Last();
    EXPECT_EQ(Text(report, "mCpfCnpj"), "CPF/CNPJ: 11.444.777/0001-61");
    // Codes are printed as words: "S" becomes "SIM" for the regime and the main activity, and
    // "SÓCIO" for the representative's type.
    EXPECT_EQ(Text(report, "mSimples"), "Simples Nacional: SIM");
    EXPECT_EQ(Text(report, "mDenominacao"), "Atividades de contabilidade");
    EXPECT_EQ(Text(report, "mPrincipal"), "SIM");
    EXPECT_EQ(Text(report, "mRepTipo"), "SÓCIO");
    EXPECT_EQ(Text(report, "mRepDocumento"), "529.982.247-25");
}

// The report menu of the main window reaches the listings through the launchers this module registers, with
// the values its choice dialogs hand back; a command without a dialog launches at once.
TEST_F(Listings, TheMainWindowsReportCommandsLaunchTheirListings) {
    // The menu finds the launchers through this registration, so it must come before the first
    // click.
    RegisterReportsClasses();
    T::LoginAs("LISTAGENS", {"REL_IMO_LOGR", "REL_ITBI_EMI"});
    // Stands in for the window: Escolha is the answer the presenter gets when it opens a choice
    // dialog.
    AppTest::TRecordingView view;
    Zuv::App::TPrincipalPresenter principal(view);

    // Escolha is still unset here, so this command must work without a dialog.
    principal.Clicar("MenuRelImoveisLogradouros");
    EXPECT_TRUE(Contains(Texts(Last(), "mDescricao"), "BECO DO SOL"));

    Zuv::App::RValoresDialogo periodo;
    periodo.data1 = Junho1;
    periodo.data2 = Junho30;
    // Set before the click, because the dialog is answered during it.
    view.Escolha = periodo;
    principal.Clicar("MenuRelITBIsEmitidos");
    EXPECT_EQ(Text(Last(), "mNome"), "ALFA SERVIÇOS LTDA");

    Zuv::App::RValoresDialogo regime;
    regime.simples_nacional = "S";
    view.Escolha = regime;
    // Only the regime is filled in; "S" must reach the launcher, which then lists Alfa and not
    // Bruno.
    principal.Clicar("MenuRelContribuinteTipoRegime");
    const auto nomes = Texts(Last(), "mNome");
    EXPECT_TRUE(Contains(nomes, "ALFA SERVIÇOS LTDA"));
    EXPECT_FALSE(Contains(nomes, "BRUNO D'ÁVILA"));

    // A dialog cancelled launches nothing.
    view.Escolha.reset();
    principal.Clicar("MenuRelITBIsEmitidos");
    EXPECT_TRUE(FShown.Reports.empty());
}

TEST_F(Listings, ThreeListingsReadBackFromTheirPdf) {
    DocumentSeed::RequireTools();
    Platform::Db::Testing::TTempFolder folder("zuv-listings-pdf");
    // Exports a report to a file in the temporary folder and returns the text read back from it,
    // so the checks cover what the export wrote and not the prepared report in memory.
    const auto pdf = [&](const TPreparedReportPtr& AReport, const std::string& AName) {
        const std::string path = (folder.Path() / AName).string();
        Platform::Report::ExportPdf(*AReport, path);
        return DocumentSeed::PdfText(path);
    };
    TFuncoesRelatorios::ImprimirNotasEmitidas(Abril1, Abril30);
    std::string text = pdf(Last(), "notas.pdf");
    EXPECT_NE(text.find("Relatório de Notas Emitidas: 01/04/2031 - 30/04/2031"), std::string::npos) << text;
    EXPECT_NE(text.find("VALOR TOTAL DAS NOTAS EMITIDAS: 1.000,00"), std::string::npos) << text;
    // The page total can be known only after the last page is laid out, so this also shows that it
    // was filled in.
    EXPECT_NE(text.find("Página: 1 de 1"), std::string::npos) << text;

    TFuncoesRelatorios::ImprimirLogradouros();
    text = pdf(Last(), "ruas.pdf");
    EXPECT_NE(text.find("RELATÓRIO DE LOGRADOUROS"), std::string::npos) << text;
    // The count rests on the number of streets in the register; seeding many more would add a page
    // and change both lines.
    EXPECT_NE(text.find("Página: 1 de 2"), std::string::npos) << text;
    EXPECT_NE(text.find("Página: 2 de 2"), std::string::npos) << text;

    TFuncoesRelatorios::ImprimirDAMsEmitidos(Junho1, Junho30);
    text = pdf(Last(), "dams.pdf");
    EXPECT_NE(text.find("Relatório de DAMs Emitidos: 01/06/2031 - 30/06/2031"), std::string::npos) << text;
    EXPECT_NE(text.find("QUANTIDADE TOTAL DE DAMs EMITIDOS:"), std::string::npos) << text;
    // The same 87,50 as in the test of the prepared report, now read from the exported text.
    EXPECT_NE(text.find("VALOR TOTAL EM RECEITAS: 87,50"), std::string::npos) << text;
}

} // namespace ListingTests
