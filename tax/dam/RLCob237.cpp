// Bank 237 (Bradesco): barcode rules, the CNAB 400 remittance writer and return reader.
#include "RLCob237.h"
#include <map>
#include "Platform.Rtl.Text.h"
#include "RLRegistro.h"
#include "Zuv.Dam.Receitas.h"

namespace Zuv::Dam {

using Platform::Rtl::Exception;
using TTO = TTipoOcorrencia;

namespace {

// This code is compared with the header of a return file and with each title's bank code, so it
// must keep its three digits; "237" and "0237" would not match.
const char* const Banco237 = "237";
const char* const NomeBanco237 = "BRADESCO";

// Puts zeros in as filler so that codes reach a fixed width. The check digit and the barcode field
// are built by joining such pieces, so each width must stay as it is or the digits after it shift.
std::string Ajustar237(std::string_view texto, int tamanho) {
    return AjustarTexto(texto, tamanho, false, '0');
}

// Keeps the type and the text of one occurrence together, so both lookups below read the same row.
struct ROcorrencia {
    TTO Tipo;
    const char* Descricao;
};

// The table is built once, on the first call, and the reference stays valid afterwards.
// std::less<> lets find take a string_view without building a std::string. Code 99 has a refused
// type but an empty text, so its description looks the same as that of an unknown code while its
// type does not.
const std::map<std::string, ROcorrencia, std::less<>>& Ocorrencias() {
    static const std::map<std::string, ROcorrencia, std::less<>> tabela{
        {"02", {TTO::toRetornoRegistroConfirmado, "02-Entrada Confirmada"}},
        {"03", {TTO::toRetornoRegistroRecusado, "03-Entrada Rejeitada"}},
        {"06", {TTO::toRetornoLiquidado, "06-Liquidação  normal"}},
        {"09", {TTO::toRetornoBaixado, "09-Baixado Automaticamente via Arquivo"}},
        {"10", {TTO::toRetornoBaixado, "10-Baixado conforme instruções da Agência"}},
        {"11", {TTO::toRetornoTituloEmSer, "11-Em Ser - Arquivo de Títulos pendentes"}},
        {"12", {TTO::toRetornoAbatimentoConcedido, "12-Abatimento Concedido"}},
        {"13", {TTO::toRetornoAbatimentoCancelado, "13-Abatimento Cancelado"}},
        {"14", {TTO::toRetornoVencimentoAlterado, "14-Vencimento Alterado"}},
        {"15", {TTO::toRetornoLiquidadoEmCartorio, "15-Liquidação em Cartório"}},
        {"16", {TTO::toRetornoTituloPagoEmCheque, "16-Título Pago em Cheque-Vinculado"}},
        {"17", {TTO::toRetornoLiquidadoSemRegistro, "17-Liquidação após baixa ou Título não registrado"}},
        {"18", {TTO::toRetornoAcertoDepositaria, "18-Acerto de Depositária"}},
        {"19",
         {TTO::toRetornoRecebimentoInstrucaoProtestar, "19-Confirmação Recebimento Instrução de Protesto"}},
        {"20",
         {TTO::toRetornoRecebimentoInstrucaoSustarProtesto,
          "20-Confirmação Recebimento Instrução Sustação de Protesto"}},
        {"21", {TTO::toRetornoAcertoDoControleDoParticipante, "21-Acerto do Controle do Participante"}},
        {"22", {TTO::toRetornoTituloComPagamentoCancelado, "22-Título Com Pagamento Cancelado"}},
        {"23", {TTO::toRetornoEncaminhadoACartorio, "23-Entrada do Título em Cartório"}},
        {"24", {TTO::toRetornoEntradaRejeitadaPorCEPIrregular, "24-Entrada rejeitada por CEP Irregular"}},
        {"27", {TTO::toRetornoBaixaRecusada, "27-Baixa Rejeitada"}},
        {"28", {TTO::toRetornoDebitoTarifas, "28-Débito de tarifas/custas"}},
        {"30", {TTO::toRetornoAlteracaoDeOutrosDadosRejeitados, "30-Alteração de Outros Dados Rejeitados"}},
        {"32", {TTO::toRetornoInstrucoesRejeitadas, "32-Instrução Rejeitada"}},
        {"33",
         {TTO::toRetornoConfirmacaoPedidoAlteracaoOutrosDados,
          "33-Confirmação Pedido Alteração Outros Dados"}},
        {"34", {TTO::toRetornoRetiradoDeCartorio, "34-Retirado de Cartório e Manutenção Carteira"}},
        {"35", {TTO::toRetornoDesagendamentoDoDebitoAutomatico, "35-Desagendamento do débito automático"}},
        {"68", {TTO::toRetornoDosDadosDoRateioDeCredito, "68-Acerto dos dados do rateio de Crédito"}},
        {"69", {TTO::toRetornoCancelamentoDosDadosDoRateio, "69-Cancelamento dos dados do rateio"}},
        {"99", {TTO::toRetornoRegistroRecusado, ""}}};
    return tabela;
}

// A code that is not in the table is not an error: "05", for instance, gives
// toRetornoOutrasOcorrencias, and the title is still loaded.
TTO TipoOcorrencia(std::string_view codigo) {
    auto it = Ocorrencias().find(codigo);
    return it == Ocorrencias().end() ? TTO::toRetornoOutrasOcorrencias : it->second.Tipo;
}

// Every type other than the two kinds of person becomes "03", so the two-position field is never
// left empty. The return reader maps 01 and 02 back in the same way and turns anything else into
// tiOutro.
std::string Inscricao237(TTipoInscricao t) {
    return t == TTipoInscricao::tiPessoaFisica ? "01" : t == TTipoInscricao::tiPessoaJuridica ? "02" : "03";
}

} // namespace

// Builds the set of functions through which the registry reaches this bank. The lambda captures
// nothing and the other entries are static methods, so the result depends on no object and can be
// called at any time.
RRLBancoClasse TRLBanco237::Classe() {
    RRLBancoClasse c;
    c.FormatarBoleto = [](const TRLBTitulo& t) {
        RBoletoFormatado f;
        const auto& conta = t.Cedente.ContaBancaria;
        // Agency 1234 with digit 5 and assignor code 1234567 with digit 8 come out as
        // "1234-5/1234567-8".
        f.AgenciaCodigoCedente =
            AjustarTexto(conta.CodigoAgencia, 4, false, '0') + "-" + conta.DigitoAgencia + "/" +
            AjustarTexto(t.Cedente.CodigoCedente, 7, false, '0') + "-" + t.Cedente.DigitoCodigoCedente;
        f.Carteira = AjustarTexto(t.Carteira, 2, false, '0');
        // Uses the same widths, 2 and 11, as the check digit calculation, so the printed number
        // shows the digits from which its own digit is computed.
        f.NossoNumero = AjustarTexto(t.Carteira, 2, false, '0') + "/" +
                        AjustarTexto(t.NossoNumero, 11, false, '0') + "-" + t.DigitoNossoNumero();
        return f;
    };
    c.GetNomeBanco = &TRLBanco237::GetNomeBanco;
    c.GetImagem = &TRLBanco237::GetImagem;
    c.CalcularDigitoNossoNumero = &TRLBanco237::CalcularDigitoNossoNumero;
    c.GetCampoLivreCodigoBarra = &TRLBanco237::GetCampoLivreCodigoBarra;
    c.GerarRemessa = &TRLBanco237::GerarRemessa;
    c.LerRetorno = &TRLBanco237::LerRetorno;
    return c;
}

// The digit covers the carteira and the number together, 13 positions in all, so the same number
// under another carteira can get another digit. Both parts are padded first; computing over the
// unpadded text could move the weights.
std::string TRLBanco237::CalcularDigitoNossoNumero(const TRLBTitulo& titulo) {
    const std::string digito =
        CalcularModulo11(Ajustar237(titulo.Carteira, 2) + Ajustar237(titulo.NossoNumero, 11), 7, false);
    // The modulus result arrives as text and can have two characters, but the slip and position 82
    // of the remittance hold just one. So 10 is written as the letter P and 11 as 0, which means
    // callers must treat the digit as text, not as a number.
    if (digito == "10")
        return "P";
    if (digito == "11")
        return "0";
    return digito;
}

// Joins 4 + 2 + 11 + 7 + 1 = 25 positions, the length a bank-slip barcode reserves for the free
// field. Agency and account go in without their check digits, and the closing zero is fixed.
std::string TRLBanco237::GetCampoLivreCodigoBarra(const TRLBTitulo& titulo) {
    const TRLContaBancaria& conta = titulo.Cedente.ContaBancaria;
    return Ajustar237(conta.CodigoAgencia, 4) + Ajustar237(titulo.Carteira, 2) +
           Ajustar237(titulo.NossoNumero, 11) + Ajustar237(conta.NumeroConta, 7) + "0";
}

// Both layout checks come before the clear, so a refused layout leaves the caller's lines as they
// were. Once writing has begun, an exception leaves in linhas whatever was added up to then, and
// the caller should discard it.
bool TRLBanco237::GerarRemessa(TRLBRemessa& remessa, std::vector<std::string>& linhas) {
    if (remessa.LayoutArquivo == TLayoutArquivo::laCNAB240)
        throw Exception(std::string("A geração de arquivo de remessa para o ") + NomeBanco237 +
                        " não está está disponível para o layout laCNAB240");
    if (remessa.LayoutArquivo != TLayoutArquivo::laCNAB400)
        throw Exception("Layout de arquivo inválido. Diferente de laCNAB400");
    linhas.clear();
    GerarRemessaCNAB400(remessa, linhas);
    return true;
}

// Appends to linhas without clearing it: one header, one detail per title and one trailer.
// Positions are 1-based and include both ends, so Fixo(1, 11) holds the 11 characters of
// "01REMESSA01".
void TRLBanco237::GerarRemessaCNAB400(TRLBRemessa& remessa, std::vector<std::string>& linhas) {
    if (remessa.Titulos.Count() == 0)
        throw Exception("Não há títulos para gerar remessa");
    // The header takes the assignor, the carteira and the account from the first title, while each
    // detail takes them from its own title. The titles of one file are therefore expected to share
    // one assignor account. The empty check above must come first, because this line reads element
    // 0.
    const TRLBTitulo& primeiro = remessa.Titulos[0];
    const TrlCedente& ced = primeiro.Cedente;
    TRLBanco banco;
    banco.SetCodigo(Banco237);
    // Positions 27 to 46 form one run of 20: three zeros, carteira in 4, agency in 5, account in 7
    // and the account digit in 1. The sequence number in 395 to 400 starts at 1 here, and the
    // details go on from 2.
    linhas.push_back(TRegistroRemessa(400)
                         .Fixo(1, 11, "01REMESSA01")
                         .Texto(12, 26, "COBRANCA")
                         .Fixo(27, 29, "000")
                         .Numero(30, 33, primeiro.Carteira)
                         .Numero(34, 38, ced.ContaBancaria.CodigoAgencia)
                         .Numero(39, 45, ced.ContaBancaria.NumeroConta)
                         .Texto(46, 46, ced.ContaBancaria.DigitoConta)
                         .Texto(47, 76, ced.Nome)
                         .Fixo(77, 79, Banco237)
                         .Texto(80, 94, banco.Nome())
                         .Data(95, 100, remessa.DataArquivo, "ddmmyy")
                         .Brancos(101, 108)
                         .Fixo(109, 110, "MX")
                         .Numero(111, 117, remessa.NumeroArquivo)
                         .Brancos(118, 394)
                         .Fixo(395, 400, "000001")
                         .Linha());

    for (int i = 0; i < remessa.Titulos.Count(); ++i) {
        const TRLBTitulo& t = remessa.Titulos[i];
        // The code is padded before it is compared and is used again in positions 63 to 65 and 140
        // to 142. A title from another bank stops the whole file instead of being skipped, because
        // the sequence numbers and the trailer count on every title being written.
        const std::string codigo = Ajustar237(t.Cedente.ContaBancaria.Banco.Codigo(), 3);
        if (codigo != Banco237)
            throw Exception(std::string("Titulo não pertence ao banco ") + Banco237 + " - " + NomeBanco237);
        const TRLContaBancaria& c = t.Cedente.ContaBancaria;
        const TrlPessoa& s = t.Sacado;
        const TrlEndereco& e = s.Endereco;
        std::string instrucoes;
        // The separator goes in only when something is already there, so the text never starts
        // with a space added here. "A" and "B" become "A B".
        for (const auto& linha : t.Instrucoes)
            instrucoes += (instrucoes.empty() ? "" : " ") + linha;
        // A line break inside the text would split one 400-position record into two lines, so each
        // CR or LF is replaced by a space. The length does not change.
        for (char& ch : instrucoes)
            if (ch == '\r' || ch == '\n')
                ch = ' ';
        TRegistroRemessa d(400);
        d.Fixo(1, 1, "1")
            .Zeros(2, 20)
            .Fixo(21, 21, "0")
            .Numero(22, 24, t.Carteira)
            .Numero(25, 29, c.CodigoAgencia)
            .Numero(30, 36, c.NumeroConta)
            .Texto(37, 37, c.DigitoConta)
            .Texto(38, 62, t.SeuNumero)
            .Numero(63, 65, codigo);
        // The fine takes five positions in both cases: the flag 2 plus four digits of the
        // percentage, or five zeros when there is none. A zero or negative rate counts as no fine.
        if (t.PercentualMulta > TDecimal(0))
            d.Fixo(66, 70, "2" + ValorEmCentavos(t.PercentualMulta, 4));
        else
            d.Zeros(66, 70);
        // SeuNumero is sent twice, in 25 positions at 38 and in 10 at 111; the return reader takes
        // it from the longer field. The whole address shares 40 positions, so a long street leaves
        // little or no room for city and state. The sequence is i + 2 because the header is record
        // 1 and i starts at 0.
        d.Numero(71, 81, t.NossoNumero)
            .Texto(82, 82, t.DigitoNossoNumero())
            .Zeros(83, 92)
            .Fixo(93, 94, "1N")
            .Brancos(95, 105)
            .Fixo(106, 106, "2")
            .Brancos(107, 108)
            .Fixo(109, 110, "01")
            .Texto(111, 120, t.SeuNumero)
            .Data(121, 126, t.DataVencimento, "ddmmyy")
            .Valor(127, 139, t.ValorDocumento)
            .Numero(140, 142, codigo)
            .Zeros(143, 147)
            .Fixo(148, 149, "05")
            .Fixo(150, 150, "N")
            .Data(151, 156, t.DataDocumento, "ddmmyy")
            .Brancos(157, 160)
            .Zeros(161, 173)
            .Brancos(174, 179)
            .Zeros(180, 218)
            .Fixo(219, 220, Inscricao237(s.TipoInscricao))
            .Numero(221, 234, s.NumeroCPFCGC)
            .Texto(235, 274, s.Nome)
            .Texto(275, 314,
                   e.Rua + " " + e.Numero + " " + e.Complemento + " " + e.Bairro + " " + e.Cidade + " " +
                       e.Estado)
            .Brancos(315, 326)
            .Fixo(327, 334, AjustarTexto(e.CEP, 8, true, '0'))
            .Texto(335, 394, instrucoes)
            .Numero(395, 400, i + 2);
        linhas.push_back(d.Linha());
    }
    // The trailer continues the same sequence: with three titles the header is 1, the details are
    // 2 to 4 and the trailer is 3 + 2 = 5, which is also the number of records.
    linhas.push_back(TRegistroRemessa(400)
                         .Fixo(1, 1, "9")
                         .Brancos(2, 394)
                         .Numero(395, 400, remessa.Titulos.Count() + 2)
                         .Linha());
}

// The old titles are dropped before any check, so a failed read never leaves titles from an
// earlier file. Only the first line decides the layout, and its size is counted in bytes: a line
// that still carries a trailing CR has 401 and is refused.
bool TRLBanco237::LerRetorno(TRLBRemessa& remessa, const std::vector<std::string>& linhas) {
    remessa.Titulos.Clear();
    if (linhas.empty())
        throw Exception("O retorno está vazio. Não há dados para processar");
    const std::size_t tamanho = linhas.front().size();
    if (tamanho == 240)
        throw Exception(std::string("A leitura de arquivo de retorno para o ") + NomeBanco237 +
                        " não está está disponível para o layout laCNAB240");
    if (tamanho != 400) {
        // The layout is set to laOutro before throwing, so the caller can see that the size
        // matched no known layout. The 240 case above throws without touching this field.
        remessa.LayoutArquivo = TLayoutArquivo::laOutro;
        throw Exception("Tamanho de registro inválido: " + std::to_string(tamanho));
    }
    remessa.LayoutArquivo = TLayoutArquivo::laCNAB400;
    LerRetornoCNAB400(remessa, linhas);
    return true;
}

void TRLBanco237::LerRetornoCNAB400(TRLBRemessa& remessa, const std::vector<std::string>& linhas) {
    if (linhas.empty())
        throw Exception("O retorno está vazio. Não há dados para processar");
    const TRegistroRetorno h(linhas[0], 1);
    h.ExigirTamanho(400);
    // The comparison is exact over 19 characters, with no trimming. Together with the bank check
    // below, it refuses a wrong file before any header field or title is stored.
    if (h.Bruto(1, 19) != "02RETORNO01COBRANCA")
        throw Exception(remessa.NomeArquivo + " não é um arquivo de retorno de cobrança");
    if (h.Bruto(77, 79) != Banco237)
        throw Exception(std::string("Este não é um retorno de cobrança do banco ") + Banco237 + " - " +
                        NomeBanco237);
    // Kept outside the loop because the assignor's name is read from the header alone and copied
    // into each title.
    const std::string nomeCedente = h.Texto(47, 76);
    remessa.DataArquivo = h.DataDDMMAA(95);
    long long numero = 0;
    // A blank or non-numeric file number gives 0 instead of failing the read. The field has five
    // positions, so the cast to int cannot overflow.
    remessa.NumeroArquivo = Platform::Rtl::TryStrToInt(Platform::Rtl::Trim(h.Bruto(109, 113)), numero)
                                ? static_cast<int>(numero)
                                : 0;

    // Goes through the lines between the first and the last, which are taken as header and trailer
    // by their place. Five lines give indexes 1 to 3, and a lone header gives none. Writing i + 1
    // < size() avoids subtracting from an unsigned size.
    for (std::size_t i = 1; i + 1 < linhas.size(); ++i) {
        const TRegistroRetorno d(linhas[i], static_cast<int>(i + 1));
        // The length is required before the type is looked at, so records that are then skipped
        // must also have 400 positions.
        d.ExigirTamanho(400);
        if (d.Caractere(1) != '1')
            continue;
        TRLBTitulo t;
        t.Cedente.TipoInscricao = d.Bruto(2, 3) == "01"   ? TTipoInscricao::tiPessoaFisica
                                  : d.Bruto(2, 3) == "02" ? TTipoInscricao::tiPessoaJuridica
                                                          : TTipoInscricao::tiOutro;
        t.Cedente.NumeroCPFCGC = d.Texto(4, 17);
        t.Cedente.ContaBancaria.Banco.SetCodigo(Banco237);
        t.Cedente.Nome = nomeCedente;
        t.SeuNumero = d.Texto(38, 62);
        t.NumeroDocumento = t.SeuNumero;
        t.OcorrenciaOriginal = d.Bruto(109, 110);
        t.DescricaoOcorrenciaOriginal = DescricaoOcorrencia(t.OcorrenciaOriginal);
        t.TipoOcorrencia = TipoOcorrencia(t.OcorrenciaOriginal);
        // Only some records carry a reason that is read here: codes 03 and 99 get in through their
        // refused type, and code 10 by its own value. For all other codes the reason fields stay
        // as the title was created.
        if (t.TipoOcorrencia == TTO::toRetornoRegistroRecusado ||
            t.TipoOcorrencia == TTO::toRetornoComandoRecusado || t.OcorrenciaOriginal == "10") {
            t.MotivoRejeicaoComando = d.Bruto(319, 320);
            t.DescricaoMotivoRejeicaoComando = DescricaoMotivo(t.MotivoRejeicaoComando);
            // These cases replace the type and text set above, so they must run after them. Code
            // 10 with reason 16 becomes an invalid due date, while code 03 with reason 16 stays
            // refused and only gets the reason's text. Reason 20 counts for each code that gets
            // this far, not just for 10.
            if (t.MotivoRejeicaoComando == "16" && t.OcorrenciaOriginal == "10") {
                t.TipoOcorrencia = TTO::toRetornoDataVencimentoInvalida;
                t.DescricaoOcorrenciaOriginal =
                    "10-Baixado conforme instruções da Agência (16-Data Vencimento Inválida)";
            } else if (t.MotivoRejeicaoComando == "20") {
                t.TipoOcorrencia = TTO::toRetornoBaixaComTransferenciaParaDesconto;
                t.DescricaoOcorrenciaOriginal = "20-Título Baixado e transferido para desconto";
                t.DescricaoMotivoRejeicaoComando = "20-Título Baixado e transferido para desconto";
            }
        }
        t.DataOcorrencia = d.DataDDMMAA(111);
        t.DataVencimento = d.DataDDMMAAFormato(147);
        t.ValorDocumento = d.Valor(153, 165);
        t.ValorPago = d.Valor(254, 266);
        t.ValorIOF = d.Valor(215, 227);
        t.ValorAbatimento = d.Valor(228, 240);
        t.ValorDesconto = d.Valor(241, 253);
        t.ValorMoraJuros = d.Valor(267, 279);
        // This amount may come padded with blanks. It is trimmed and read as a small record of its
        // own: a field holding 12345 after eight blanks becomes five characters, read with
        // Valor(1, 5). An all-blank field goes through the normal full-width read, since a range
        // from 1 to 0 would hold nothing. The original line number is passed on for messages.
        const std::string outros = Platform::Rtl::Trim(d.Bruto(280, 292));
        t.ValorOutrosCreditos =
            outros.empty()
                ? d.Valor(280, 292)
                : TRegistroRetorno(outros, d.NumeroLinha()).Valor(1, static_cast<int>(outros.size()));
        t.ValorDespesaCobranca = d.Valor(176, 188);
        t.ValorOutrasDespesas = d.Valor(189, 201);
        // Number, carteira, agency and account are read from the same positions in which the
        // remittance writes them, so a change in one place needs the same change in the other.
        t.NossoNumero = d.Texto(71, 81);
        t.Carteira = d.Texto(22, 24);
        t.Cedente.ContaBancaria.CodigoAgencia = d.Texto(25, 29);
        t.Cedente.ContaBancaria.NumeroConta = d.Texto(30, 36);
        t.Cedente.ContaBancaria.DigitoConta = d.Texto(37, 37);
        // Six zeros mean that there is no credit date yet. They are not a valid date, so the field
        // is not parsed and DataCredito keeps its initial value.
        if (Ajustar237(d.Bruto(296, 301), 6) != "000000")
            t.DataCredito = d.DataDDMMAA(296);
        // Without this number the title cannot be matched, so the whole read stops. The check
        // comes before Add, so the faulty title is not stored, but those from earlier lines stay
        // in remessa.Titulos.
        if (Platform::Rtl::Trim(t.NossoNumero).empty())
            throw Exception("Título sem nosso número na linha " + std::to_string(d.NumeroLinha()) +
                            " do retorno");
        remessa.Titulos.Add(t);
    }
}

// An empty answer can mean an unknown code or code 99, whose text is empty; the type tells them
// apart.
std::string TRLBanco237::DescricaoOcorrencia(std::string_view codigo) {
    auto it = Ocorrencias().find(codigo);
    return it == Ocorrencias().end() ? std::string() : it->second.Descricao;
}

// Unlike the occurrence lookup, this one never answers with an empty text: an unknown "99" gives
// "99 - Outros motivos", so the code can still be read by the user.
std::string TRLBanco237::DescricaoMotivo(std::string_view codigo) {
    static const std::map<std::string, std::string, std::less<>> tabela{
        {"00", "00 - Ocorrencia aceita"},
        {"16", "16 - Data de Vencimento Inválida"},
        {"17", "17 - Data de vencimento anterior a data de emissão"},
        {"20", "20-Título Baixado e transferido para desconto"},
        {"21", "21 - Espécie do Título inválido"},
        {"24", "24 - Data da emissão inválida"},
        {"38", "38 - Prazo para protesto inválido"},
        {"39", "39 - Pedido para protesto não permitido para título"},
        {"43", "43 - Prazo para baixa e devolução inválido"},
        {"45", "45 - Nome do Sacado inválido"},
        {"46", "46 - Tipo/num. de inscrição do Sacado inválidos"},
        {"47", "47 - Endereço do Sacado não informado"},
        {"48", "48 - CEP irregular"},
        {"50", "50 - CEP referente a Banco correspondente"},
        {"53", "53 - Nº de inscrição do Sacador/avalista inválidos  (CPF/CGC)"},
        {"54", "54 - Sacador/avalista não informado"},
        {"67", "67 - Débito automático agendado"},
        {"68", "68 - Débito não agendado - erro nos dados de remessa"},
        {"69", "69 - Débito não agendado - Sacado não consta no cadastro de autorizante"},
        {"70", "70 - Débito não agendado - Cedente não autorizado pelo Sacado"},
        {"71", "71 - Débito não agendado - Cedente não participa da modalidade de débito automático"},
        {"72", "72 - Débito não agendado - Código de moeda diferente de R$"},
        {"73", "73 - Débito não agendado -  Data de vencimento inválida"},
        {"75", "75 - Débito não agendado - Tipo do número de inscrição do sacado debitado inválido"},
        {"86", "86 - Seu número do documento inválido"}};
    auto it = tabela.find(codigo);
    // The code comes as raw bytes from the file, while the texts here are UTF-8, so it is
    // converted before the two are joined.
    return it == tabela.end() ? Platform::Rtl::Win1252ToUtf8(std::string(codigo)) + " - Outros motivos"
                              : it->second;
}

} // namespace Zuv::Dam
