// Bank 001 (Banco do Brasil): barcode rules, remittance writers and return readers.
#include "RLCob001.h"
#include <map>
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Text.h"
#include "RLRegistro.h"

namespace Zuv::Dam {

using Platform::Rtl::Exception;
using TTO = TTipoOcorrencia;
using TED = TEspecieDocumento;

namespace {

// Written as the opening field of the CNAB 240 records and at fixed positions of the CNAB 400
// ones, and compared with raw text from return headers, so it has to stay exactly three
// characters.
const char* const Banco = "001";
const char* const Nome = "BANCO DO BRASIL";

// Fits a number to a fixed width with '0' as the fill. The check digit and the barcode field
// depend on these widths, since a number of another length would shift whatever follows it.
std::string Ajustar(std::string_view texto, int tamanho) {
    return AjustarTexto(texto, tamanho, false, '0');
}

// The code is fitted to three characters before the comparison, so both sides have the width of
// Banco. Both remittance writers call this for each title, because titles of different banks could
// be put in one remittance.
bool DoBanco(const TRLBTitulo& t) {
    return Ajustar(t.Cedente.ContaBancaria.Banco.Codigo(), 3) == Banco;
}

// Marked noreturn because the movement functions end their switch with this call in place of a
// return value. It names both numbers of the title so that the user can find it in a large
// remittance.
[[noreturn]] void OcorrenciaInvalida(const TRLBTitulo& t) {
    throw Exception("Ocorrência inválida em remessa - Nosso número: " + t.NossoNumero +
                    " / Seu número: " + t.SeuNumero);
}

// Gives the two-digit movement code shared by segments P and Q. Commands not listed end in an
// exception, among them toRemessaDebitarEmConta and toRemessaAlterarNumeroControle, which only the
// CNAB 400 function accepts.
std::string Movimento240(const TRLBTitulo& t) {
    switch (t.TipoOcorrencia) {
    case TTO::toRemessaRegistrar:
        return "01";
    case TTO::toRemessaBaixar:
        return "02";
    case TTO::toRemessaConcederAbatimento:
        return "04";
    case TTO::toRemessaCancelarAbatimento:
        return "05";
    case TTO::toRemessaConcederDesconto:
        return "07";
    case TTO::toRemessaCancelarDesconto:
        return "08";
    case TTO::toRemessaAlterarVencimento:
        return "06";
    case TTO::toRemessaProtestar:
        return "09";
    case TTO::toRemessaCancelarInstrucaoProtesto:
        return "10";
    // This command and the change of name or address both go out as 31, so the code alone does not
    // tell them apart in the file. CNAB 400 has separate codes for them, 11 and 12.
    case TTO::toRemessaDispensarJuros:
        return "31";
    case TTO::toRemessaAlterarNomeEnderecoSacado:
        return "31";
    default:
        OcorrenciaInvalida(t);
    }
}

// A command without a CNAB 400 code is refused rather than sent under another title's code.
std::string Movimento400(const TRLBTitulo& t) {
    switch (t.TipoOcorrencia) {
    case TTO::toRemessaRegistrar:
        return "01";
    case TTO::toRemessaBaixar:
        return "02";
    case TTO::toRemessaDebitarEmConta:
        return "03";
    case TTO::toRemessaConcederAbatimento:
        return "04";
    case TTO::toRemessaCancelarAbatimento:
        return "05";
    case TTO::toRemessaAlterarVencimento:
        return "06";
    case TTO::toRemessaProtestar:
        return "09";
    case TTO::toRemessaCancelarInstrucaoProtesto:
        return "10";
    case TTO::toRemessaDispensarJuros:
        return "11";
    case TTO::toRemessaAlterarNomeEnderecoSacado:
        return "12";
    // In this layout 07 changes the control number, whereas Movimento240 uses 07 to grant a
    // discount. The two switches therefore can't be merged, and the discount commands are refused
    // here.
    case TTO::toRemessaAlterarNumeroControle:
        return "07";
    default:
        OcorrenciaInvalida(t);
    }
}

// A kind without its own code becomes 99 and the title is still sent. This is softer than
// Especie400, which throws: edWarrant, for instance, gives 99 here and 09 there.
std::string Especie240(TED e) {
    switch (e) {
    case TED::edCheque:
        return "01";
    case TED::edDuplicataMercantil:
        return "02";
    case TED::edDuplicataMercantialIndicacao:
        return "03";
    case TED::edDuplicataServico:
        return "04";
    case TED::edDuplicataServicoIndicacao:
        return "05";
    case TED::edDuplicataRural:
        return "06";
    case TED::edLetraCambio:
        return "07";
    case TED::edNotaCreditoComercial:
        return "08";
    case TED::edNotaCreditoExportacao:
        return "09";
    case TED::edNotaCreditoIndustrial:
        return "10";
    case TED::edNotaCreditoRural:
        return "11";
    case TED::edNotaPromissoria:
        return "12";
    case TED::edNotaPromissoriaRural:
        return "13";
    case TED::edTriplicataMercantil:
        return "14";
    case TED::edTriplicataServico:
        return "15";
    case TED::edNotaSeguro:
        return "16";
    case TED::edRecibo:
        return "17";
    case TED::edFatura:
        return "18";
    case TED::edNotaDebito:
        return "19";
    case TED::edMensalidadeEscolar:
        return "21";
    case TED::edParcelaConsorcio:
        return "22";
    default:
        return "99";
    }
}

// Takes the whole title, not just the kind, because the exception has to name it. The numbers are
// unrelated to those of Especie240: a cheque is 10 here and 01 there, and a kind such as edFatura
// is refused.
std::string Especie400(const TRLBTitulo& t) {
    switch (t.EspecieDocumento) {
    case TED::edApoliceSeguro:
        return "15";
    case TED::edCheque:
        return "10";
    case TED::edDividaAtivaEstado:
        return "26";
    case TED::edDividaAtivaMunicipio:
        return "27";
    case TED::edDividaAtivaUniao:
        return "25";
    case TED::edDuplicataMercantil:
        return "01";
    case TED::edDuplicataServico:
        return "12";
    case TED::edLetraCambio:
        return "08";
    case TED::edNotaDebito:
        return "13";
    case TED::edNotaPromissoria:
        return "02";
    case TED::edNotaSeguro:
        return "03";
    case TED::edOutros:
        return "99";
    case TED::edRecibo:
        return "05";
    case TED::edWarrant:
        return "09";
    default:
        throw Exception("Espécie de documento inválida em remessa - Nosso número: " + t.NossoNumero +
                        " / Seu número: " + t.SeuNumero);
    }
}

// Any value other than adSim is written as not accepted.
std::string Aceite(TAceiteDocumento a) {
    return a == TAceiteDocumento::adSim ? "A" : "N";
}

// Used for the company in the file and batch headers. The three inscription functions differ in
// width or in the code for other kinds (3 here, 9 in segment Q, 03 in CNAB 400), so they are not
// interchangeable.
std::string Inscricao240(TTipoInscricao t) {
    return t == TTipoInscricao::tiPessoaFisica ? "1" : t == TTipoInscricao::tiPessoaJuridica ? "2" : "3";
}
// Segment Q only: a payer who is neither a person nor a company gets 9, not the 3 of the headers.
std::string InscricaoQ(TTipoInscricao t) {
    return t == TTipoInscricao::tiPessoaFisica ? "1" : t == TTipoInscricao::tiPessoaJuridica ? "2" : "9";
}
// Two-digit form for CNAB 400, used for both the company and the payer of a detail record.
std::string Inscricao400(TTipoInscricao t) {
    return t == TTipoInscricao::tiPessoaFisica ? "01" : t == TTipoInscricao::tiPessoaJuridica ? "02" : "03";
}
// The reverse of the functions above. The caller passes the codes for person and company because
// their width depends on the layout: "1" and "2" in CNAB 240, "01" and "02" in CNAB 400. Anything
// else, blanks included, is read as tiOutro and raises no error.
TTipoInscricao InscricaoLida(std::string_view codigo, std::string_view cpf, std::string_view cnpj) {
    if (codigo == cpf)
        return TTipoInscricao::tiPessoaFisica;
    if (codigo == cnpj)
        return TTipoInscricao::tiPessoaJuridica;
    return TTipoInscricao::tiOutro;
}

// The separators are added even when a part is empty, so a street "Rua A" with number "10" and no
// complement gives "Rua A 10 " with a space at the end. The receiving field has 40 positions in
// segment Q and 37 in CNAB 400.
std::string EnderecoSacado(const TrlEndereco& e) {
    return e.Rua + " " + e.Numero + " " + e.Complemento;
}

// The control field that opens every CNAB 240 record: the bank, the batch and the record type.
TRegistroRemessa Registro240(std::string_view lote, std::string_view tipo) {
    // Positions are counted from 1 and both ends are included. Callers go on from position 9. The
    // batch is 0000 for the file header, 0001 for the records of the single batch and 9999 for the
    // file trailer.
    TRegistroRemessa r(240);
    r.Fixo(1, 3, Banco).Fixo(4, 7, lote).Fixo(8, 8, tipo);
    return r;
}

// A detail segment of the batch up to its movement code.
TRegistroRemessa Segmento240(int sequencia, std::string_view segmento, std::string_view movimento) {
    // Type 3 marks a detail record. The sequence runs through the whole batch and does not restart
    // with each title; the caller goes on from position 18.
    TRegistroRemessa r = Registro240("0001", "3");
    r.Numero(9, 13, sequencia).Fixo(14, 14, segmento).Brancos(15, 15).Fixo(16, 17, movimento);
    return r;
}

// The company of the file and batch headers, from its inscription type to its name; the batch header gives
// the inscription number one digit more (deslocamento 1), which moves the rest along.
TRegistroRemessa& Empresa240(TRegistroRemessa& r, const TrlCedente& ced, int deslocamento) {
    // With deslocamento 0 the agency lies at 53 to 57 and the name ends at 102; with 1 they are at
    // 54 to 58 and 103. That is why the file header goes on at 103 and the batch header at 104.
    // The record is changed in place and returned only to continue the chain.
    const TRLContaBancaria& conta = ced.ContaBancaria;
    const int d = deslocamento;
    return r.Fixo(18, 18, Inscricao240(ced.TipoInscricao))
        .Numero(19, 32 + d, ced.NumeroCPFCGC)
        .Numero(33 + d, 52 + d, ced.CodigoCedente)
        .Numero(53 + d, 57 + d, conta.CodigoAgencia)
        .Texto(58 + d, 58 + d, conta.DigitoAgencia)
        .Numero(59 + d, 70 + d, conta.NumeroConta)
        .Texto(71 + d, 71 + d, conta.DigitoConta)
        .Brancos(72 + d, 72 + d)
        .Texto(73 + d, 102 + d, ced.Nome);
}

// The cast cuts off a fraction left by the time of day, after the subtraction. Values 45000.0 and
// 45005.0 give 5, while 45000.75 and 45005.25 differ by 4.5 and give 4.
int Dias(TDateTime de, TDateTime ate) {
    return static_cast<int>(ate.Value() - de.Value());
}

// Both writers take the company data from Titulos[0], so this has to run before they touch the
// list.
void ExigirTitulos(const TRLBRemessa& remessa) {
    if (remessa.Titulos.Count() == 0)
        throw Exception("Não há títulos para gerar remessa");
}

// Has to come before a call to front(), which is undefined on an empty vector.
void ExigirNaoVazio(const std::vector<std::string>& linhas) {
    if (linhas.empty())
        throw Exception("O retorno está vazio. Não há dados para processar");
}

// The header of a return file: the first line, which must have the layout's length.
TRegistroRetorno Cabecalho(TRLBRemessa& remessa, const std::vector<std::string>& linhas,
                           std::size_t tamanho) {
    // LerRetorno has already chosen the reader by this length; the test here lets a reader rely on
    // its fixed positions however it was reached.
    ExigirNaoVazio(linhas);
    if (linhas.front().size() != tamanho) {
        // The layout is set to laOutro before the throw, so the remittance does not go on claiming
        // a layout that its file lacks.
        remessa.LayoutArquivo = TLayoutArquivo::laOutro;
        throw Exception("Tamanho de registro diferente de " + std::to_string(tamanho) +
                        " bytes. Tamanho = " + std::to_string(linhas.front().size()) + " bytes");
    }
    return TRegistroRetorno(linhas.front(), 1);
}

// The record of line i of a return file (numbered from 1 in the messages), of the layout's length.
TRegistroRetorno Registro(const std::vector<std::string>& linhas, std::size_t i, std::size_t tamanho) {
    TRegistroRetorno r(linhas[i], static_cast<int>(i + 1));
    r.ExigirTamanho(tamanho);
    return r;
}

[[noreturn]] void NaoEDoBanco() {
    throw Exception(std::string("Este não é um retorno de cobrança do banco ") + Banco + " - " + Nome);
}

// The readers call this just before adding a title. The exception ends the reading, but titles
// from earlier lines are already in the list and stay there.
void ExigirNossoNumero(const TRLBTitulo& titulo, int linha) {
    if (Platform::Rtl::Trim(titulo.NossoNumero).empty())
        throw Exception("Título sem nosso número na linha " + std::to_string(linha) + " do retorno");
}

// The map is built once, on the first call, and std::less<> lets it be searched with a string_view
// without creating a string. Several codes share one meaning (06 and 17 are both a settlement, 28
// and 29 both a charge), so the code can't be recovered from the type; the reader keeps it in
// OcorrenciaOriginal.
const std::map<std::string, TTO, std::less<>>& Ocorrencias240() {
    static const std::map<std::string, TTO, std::less<>> tabela{
        {"02", TTO::toRetornoRegistroConfirmado},
        {"03", TTO::toRetornoRegistroRecusado},
        {"30", TTO::toRetornoRegistroRecusado},
        {"04", TTO::toRetornoAlteracaoTipoDeCobranca},
        {"05", TTO::toRetornoAlteracaoTipoDeCobrancaBaixa},
        {"06", TTO::toRetornoLiquidado},
        {"17", TTO::toRetornoLiquidado},
        {"07", TTO::toRetornoRecebimentoInstrucaoConcederDesconto},
        {"36", TTO::toRetornoRecebimentoInstrucaoConcederDesconto},
        {"09", TTO::toRetornoBaixado},
        {"11", TTO::toRetornoTituloEmSer},
        {"12", TTO::toRetornoRecebimentoInstrucaoConcederAbatimento},
        {"13", TTO::toRetornoRecebimentoInstrucaoCancelarAbatimento},
        {"14", TTO::toRetornoVencimentoAlterado},
        {"15", TTO::toRetornoBaixadoFrancoPagamento},
        {"19", TTO::toRetornoRecebimentoInstrucaoProtestar},
        {"20", TTO::toRetornoRecebimentoInstrucaoSustarProtesto},
        {"23", TTO::toRetornoEncaminhadoACartorio},
        {"24", TTO::toRetornoRetiradoDeCartorio},
        {"25", TTO::toRetornoProtestado},
        {"26", TTO::toRetornoComandoRecusado},
        {"27", TTO::toRetornoRecebimentoInstrucaoAlterarDados},
        {"28", TTO::toRetornoDebitoTarifas},
        {"29", TTO::toRetornoDebitoTarifas},
        {"37", TTO::toRetornoRecebimentoInstrucaoCancelarDesconto},
        {"43", TTO::toRetornoProtestoOuSustacaoEstornado},
        {"44", TTO::toRetornoBaixaOuLiquidacaoEstornada},
        {"45", TTO::toRetornoDadosAlterados}};
    return tabela;
}

// Kept apart from the CNAB 240 table because equal codes differ in meaning: 05 is a settlement
// without registration here and a change of collection type there. Codes 06, 07 and 08 all become
// toRetornoLiquidado, and only the original code still tells them apart.
const std::map<std::string, TTO, std::less<>>& Ocorrencias400() {
    static const std::map<std::string, TTO, std::less<>> tabela{
        {"02", TTO::toRetornoRegistroConfirmado},
        {"03", TTO::toRetornoComandoRecusado},
        {"05", TTO::toRetornoLiquidadoSemRegistro},
        {"06", TTO::toRetornoLiquidado},
        {"07", TTO::toRetornoLiquidado},
        {"08", TTO::toRetornoLiquidado},
        {"09", TTO::toRetornoBaixado},
        {"10", TTO::toRetornoBaixaSolicitada},
        {"11", TTO::toRetornoTituloEmSer},
        {"12", TTO::toRetornoAbatimentoConcedido},
        {"13", TTO::toRetornoAbatimentoCancelado},
        {"14", TTO::toRetornoVencimentoAlterado},
        {"15", TTO::toRetornoLiquidadoEmCartorio},
        {"19", TTO::toRetornoConfirmaRecebimentoDeInstrucaoDeProtesto},
        {"20", TTO::toRetornoDebitoEmConta},
        {"21", TTO::toRetornoNomeSacadoAlterado},
        {"22", TTO::toRetornoEnderecoSacadoAlterado},
        {"23", TTO::toRetornoEncaminhadoACartorio},
        {"24", TTO::toRetornoConfirmaRecebimentoDeInstrucaoDeSustacaoDeProtesto},
        {"25", TTO::toRetornoRecebimentoInstrucaoDispensarJuros},
        {"28", TTO::toRetornoManutencaoTituloVencido},
        {"31", TTO::toRetornoRecebimentoInstrucaoConcederDesconto},
        {"32", TTO::toRetornoRecebimentoInstrucaoCancelarDesconto},
        {"33", TTO::toRetornoRetificarDesconto},
        {"34", TTO::toRetornoAlterarDataParaDesconto},
        {"35", TTO::toRetornoCobrarMulta},
        {"36", TTO::toRetornoDispensarMulta},
        {"37", TTO::toRetornoDispensarIndexador},
        {"38", TTO::toRetornoDispensarPrazoLimiteParaDesconto},
        {"39", TTO::toRetornoAlterarPrazoLimiteParaDesconto},
        {"72", TTO::toRetornoAlteracaoTipoDeCobranca},
        {"96", TTO::toRetornoDespesasProtesto},
        {"97", TTO::toRetornoDespesasSustacaoProtesto},
        {"98", TTO::toRetornoDebitoCustasAntecipadas}};
    return tabela;
}

// A code missing from the table does not stop the reading: the title is still added, as
// toRetornoOutrasOcorrencias, with its raw code beside it.
TTO Ocorrencia(const std::map<std::string, TTO, std::less<>>& tabela, std::string_view codigo) {
    auto it = tabela.find(codigo);
    return it == tabela.end() ? TTO::toRetornoOutrasOcorrencias : it->second;
}

} // namespace

// Gathers the functions of this bank into one value, so that a caller can use them without naming
// TRLBanco001.
RRLBancoClasse TRLBanco001::Classe() {
    RRLBancoClasse c;
    c.FormatarBoleto = [](const TRLBTitulo& t) {
        RBoletoFormatado f;
        const auto& conta = t.Cedente.ContaBancaria;
        // Agency 1234 with digit 5 and cedente 678901 with digit 2 are shown as 1234-5/678901-2.
        // Only the agency is fitted to a width; the other parts appear as stored.
        f.AgenciaCodigoCedente = AjustarTexto(conta.CodigoAgencia, 4, false, '0') + "-" +
                                 conta.DigitoAgencia + "/" + t.Cedente.CodigoCedente + "-" +
                                 t.Cedente.DigitoCodigoCedente;
        f.Carteira = AjustarTexto(t.Carteira, 2, true, ' ');
        // More than 15 characters selects the 17-position form, printed without a check digit;
        // shorter numbers take 11 positions plus a hyphen and the digit. CalcularDigitoNossoNumero
        // and GetCampoLivreCodigoBarra test the same limit, and the three must change together or
        // the printed number and the barcode will disagree.
        if (Platform::Rtl::Utf8Length(t.NossoNumero) > 15)
            f.NossoNumero = AjustarTexto(t.NossoNumero, 17, false, '0');
        else
            f.NossoNumero = AjustarTexto(t.NossoNumero, 11, false, '0') + "-" + t.DigitoNossoNumero();
        return f;
    };
    c.GetNomeBanco = &TRLBanco001::GetNomeBanco;
    c.GetImagem = &TRLBanco001::GetImagem;
    c.CalcularDigitoNossoNumero = &TRLBanco001::CalcularDigitoNossoNumero;
    c.GetCampoLivreCodigoBarra = &TRLBanco001::GetCampoLivreCodigoBarra;
    c.GerarRemessa = &TRLBanco001::GerarRemessa;
    c.LerRetorno = &TRLBanco001::LerRetorno;
    return c;
}

std::string TRLBanco001::CalcularDigitoNossoNumero(const TRLBTitulo& titulo) {
    // The long form carries no check digit, so the result is empty and not an error.
    if (Platform::Rtl::Utf8Length(titulo.NossoNumero) > 15)
        return {};
    // The number is fitted to 11 positions first, so the digit is computed over the same text that
    // the slip and the barcode show.
    const std::string digito = CalcularModulo11(Ajustar(titulo.NossoNumero, 11), 2, true);
    // A result of 10 would take two positions, so it is replaced by X and the digit stays a single
    // character.
    return digito == "10" ? "X" : digito;
}

// Both forms add up to the 25 positions of the free field of the barcode: 6 zeros + 17 + 2 for a
// long number, and 11 + 4 + 8 + 2 for a short one. The long form leaves out the agency and the
// cedente code. A change to one width has to be balanced by another.
std::string TRLBanco001::GetCampoLivreCodigoBarra(const TRLBTitulo& titulo) {
    const std::string carteira = AjustarTexto(titulo.Carteira, 2, true, ' ');
    if (Platform::Rtl::Utf8Length(titulo.NossoNumero) > 15)
        return "000000" + Ajustar(titulo.NossoNumero, 17) + carteira;
    return Ajustar(titulo.NossoNumero, 11) + Ajustar(titulo.Cedente.ContaBancaria.CodigoAgencia, 4) +
           Ajustar(titulo.Cedente.CodigoCedente, 8) + carteira;
}

bool TRLBanco001::GerarRemessa(TRLBRemessa& remessa, std::vector<std::string>& linhas) {
    // Cleared before the layout is looked at, so an unsupported layout returns false with an empty
    // list and not with lines of an earlier run.
    linhas.clear();
    // The writers report bad data by exception, not by the return value; false means only that the
    // layout has no writer. Lines added before an exception stay in the list, so a caller must not
    // save the list after a failure.
    if (remessa.LayoutArquivo == TLayoutArquivo::laCNAB240) {
        GerarRemessaCNAB240(remessa, linhas);
        return true;
    }
    if (remessa.LayoutArquivo == TLayoutArquivo::laCNAB400) {
        GerarRemessaCNAB400(remessa, linhas);
        return true;
    }
    return false;
}

void TRLBanco001::GerarRemessaCNAB240(TRLBRemessa& remessa, std::vector<std::string>& linhas) {
    ExigirTitulos(remessa);
    // The company in both headers comes from the first title alone. The loop below checks the bank
    // of each title but does not compare its cedente with this one, so the remittance should hold
    // titles of one company.
    const TRLBTitulo& primeiro = remessa.Titulos[0];
    const TrlCedente& ced = primeiro.Cedente;

    // The file header belongs to no batch, hence 0000 with record type 0.
    TRegistroRemessa arquivo = Registro240("0000", "0");
    Empresa240(arquivo.Brancos(9, 17), ced, 0);
    linhas.push_back(arquivo.Texto(103, 132, Nome)
                         .Brancos(133, 142)
                         .Fixo(143, 143, "1")
                         .Data(144, 151, remessa.DataArquivo, "ddmmyyyy")
                         .Data(152, 157, remessa.DataArquivo, "hhnnss")
                         .Numero(158, 163, remessa.NumeroArquivo)
                         .Fixo(164, 166, "030")
                         .Fixo(167, 171, "00000")
                         .Brancos(172, 222)
                         .Fixo(223, 225, "CSP")
                         .Fixo(226, 228, "0  ")
                         .Brancos(229, 240)
                         .Linha());
    // The batch header has R at position 9, where the return reader expects T. The shift of 1
    // given to Empresa240 makes the company end at 103, so the blanks start at 104.
    TRegistroRemessa lote = Registro240("0001", "1");
    lote.Fixo(9, 9, "R").Fixo(10, 11, "01").Fixo(12, 13, "00").Fixo(14, 16, "020").Brancos(17, 17);
    linhas.push_back(Empresa240(lote, ced, 1)
                         .Brancos(104, 183)
                         .Numero(184, 191, remessa.NumeroArquivo)
                         .Data(192, 199, remessa.DataArquivo, "ddmmyyyy")
                         .Fixo(200, 207, "0       ")
                         .Brancos(208, 240)
                         .Linha());

    // Each title becomes two lines, P and then Q, numbered 2i+1 and 2i+2: the first title has 1
    // and 2, the second 3 and 4. Adding another segment would mean changing this step in both
    // places.
    for (int i = 0; i < remessa.Titulos.Count(); ++i) {
        const TRLBTitulo& t = remessa.Titulos[i];
        if (!DoBanco(t))
            throw Exception("O título (Nosso Número: " + t.NossoNumero + ") não pertence ao banco " + Banco +
                            " (" + Nome + ")");
        // Worked out before either segment is built, so a refused command adds no line for this
        // title, and P and Q are sure to carry the same code.
        const std::string movimento = Movimento240(t);
        const TRLContaBancaria& c = t.Cedente.ContaBancaria;
        // Indexed by the numeric value of EmissaoBoleto, so the order of these four entries has to
        // follow the order of that enumeration, with values from 0 to 3.
        static const char* const emissao[] = {"11", "22", "41", "52"};
        // These four flags choose both the code and the content of the fields below, which keeps
        // the two consistent. The amounts have to be above zero, so a negative one counts as
        // absent. The protest and write-off dates have to be later than the due date, so a date
        // left at zero switches the instruction off.
        const bool juros = t.ValorMoraJuros > TDecimal(0);
        const bool desconto = t.ValorDesconto > TDecimal(0);
        const bool protesto = t.DataProtesto > t.DataVencimento;
        const bool baixa = t.DataBaixa > t.DataVencimento;
        TRegistroRemessa p = Segmento240(2 * i + 1, "P", movimento);
        p.Numero(18, 22, c.CodigoAgencia)
            .Texto(23, 23, c.DigitoAgencia)
            .Numero(24, 35, c.NumeroConta)
            .Texto(36, 36, c.DigitoConta)
            .Brancos(37, 37)
            .Fixo(38, 57, AjustarTexto(t.NossoNumero, 20, true, '0'))
            .Fixo(58, 60, "111")
            .Fixo(61, 62, emissao[static_cast<int>(t.EmissaoBoleto)])
            .Numero(63, 77, t.SeuNumero)
            .Data(78, 85, t.DataVencimento, "ddmmyyyy")
            .Valor(86, 100, t.ValorDocumento)
            .Fixo(101, 105, "00000")
            .Brancos(106, 106)
            .Fixo(107, 108, Especie240(t.EspecieDocumento))
            .Fixo(109, 109, Aceite(t.AceiteDocumento))
            .Data(110, 117, t.DataDocumento, "ddmmyyyy")
            .Fixo(118, 118, juros ? "1" : "0");
        // Interest without a start date is still sent with code 1, but the date is filled with
        // zeros, since a date value of 0 stands for no date and would otherwise be formatted as a
        // real one.
        if (juros && t.DataMoraJuros.Value() != 0)
            p.Data(119, 126, t.DataMoraJuros, "ddmmyyyy");
        else
            p.Zeros(119, 126);
        // The amount follows the flag, so code 0 goes with an amount of 0 even if the title holds
        // a negative value.
        p.Valor(127, 141, juros ? t.ValorMoraJuros : TDecimal(0)).Fixo(142, 142, desconto ? "1" : "0");
        // The same rule as for interest: a date is written only when there is a discount and its
        // date is set.
        if (desconto && t.DataDesconto.Value() != 0)
            p.Data(143, 150, t.DataDesconto, "ddmmyyyy");
        else
            p.Zeros(143, 150);
        // The instructions are sent as days after the due date, not as dates. Due on 10 March with
        // protest on 15 March gives code 1 and 05 at 222 to 223; without protest the code is 3 and
        // the days are 0. The protest field holds two digits and the write-off field three, which
        // limits the periods to 99 and 999 days.
        p.Valor(151, 165, desconto ? t.ValorDesconto : TDecimal(0))
            .Valor(166, 180, t.ValorIOF)
            .Valor(181, 195, t.ValorAbatimento)
            .Texto(196, 220, t.SeuNumero)
            .Fixo(221, 221, protesto ? "1" : "3")
            .Numero(222, 223, protesto ? Dias(t.DataVencimento, t.DataProtesto) : 0)
            .Fixo(224, 224, baixa ? "1" : "2")
            .Numero(225, 227, baixa ? Dias(t.DataVencimento, t.DataBaixa) : 0)
            .Fixo(228, 229, "09")
            .Brancos(230, 240);
        linhas.push_back(p.Linha());

        const TrlPessoa& s = t.Sacado;
        // The payer record follows its P at once and takes the next sequence number. It uses
        // InscricaoQ, whose code for other kinds differs from the one in the headers.
        linhas.push_back(Segmento240(2 * i + 2, "Q", movimento)
                             .Fixo(18, 18, InscricaoQ(s.TipoInscricao))
                             .Numero(19, 33, s.NumeroCPFCGC)
                             .Texto(34, 73, s.Nome)
                             .Texto(74, 113, EnderecoSacado(s.Endereco))
                             .Texto(114, 128, s.Endereco.Bairro)
                             .Fixo(129, 136, AjustarTexto(s.Endereco.CEP, 8, true, '0'))
                             .Texto(137, 151, s.Endereco.Cidade)
                             .Fixo(152, 153, AjustarTexto(s.Endereco.Estado, 2, false, ' '))
                             .Fixo(154, 154, "0")
                             .Zeros(155, 169)
                             .Texto(170, 209, t.SacadorAvalista.Nome)
                             .Brancos(210, 240)
                             .Linha());
    }

    // The count covers the batch with its header and this trailer, but not the file header. Before
    // the push the list holds the file header and not yet the trailer, and the two balance out, so
    // size() is the right number: with one title it is 4, for the batch header, P, Q and the
    // trailer.
    linhas.push_back(Registro240("0001", "5")
                         .Brancos(9, 17)
                         .Numero(18, 23, static_cast<long long>(linhas.size()))
                         .Zeros(24, 29)
                         .Zeros(30, 46)
                         .Brancos(47, 69)
                         .Zeros(70, 75)
                         .Zeros(76, 92)
                         .Brancos(93, 240)
                         .Linha());
    // Here the total covers the whole file, so this line itself is added: with one title there are
    // 5 lines before it and the count is 6. The batch trailer has to be in the list already.
    linhas.push_back(Registro240("9999", "9")
                         .Brancos(9, 17)
                         .Fixo(18, 23, "000001")
                         .Numero(24, 29, static_cast<long long>(linhas.size() + 1))
                         .Brancos(30, 240)
                         .Linha());
}

void TRLBanco001::GerarRemessaCNAB400(TRLBRemessa& remessa, std::vector<std::string>& linhas) {
    ExigirTitulos(remessa);
    // The header takes its agency, cedente and name from the first title, and its date at 95 to
    // 100 is that title's DataProcessamento.
    const TRLBTitulo& primeiro = remessa.Titulos[0];
    const TrlCedente& ced = primeiro.Cedente;
    // The header is record 1 of the sequence kept in the last six positions, which the details and
    // the trailer continue.
    linhas.push_back(TRegistroRemessa(400)
                         .Fixo(1, 11, "01REMESSA01")
                         .Fixo(12, 19, "COBRANCA")
                         .Brancos(20, 26)
                         .Fixo(27, 30, AjustarTexto(ced.ContaBancaria.CodigoAgencia, 4, false, ' '))
                         .Texto(31, 31, ced.ContaBancaria.DigitoAgencia)
                         .Texto(32, 46, ced.CodigoCedente)
                         .Texto(47, 76, ced.Nome)
                         .Fixo(77, 79, Banco)
                         .Texto(80, 94, Nome)
                         .Data(95, 100, primeiro.DataProcessamento, "ddmmyy")
                         .Numero(101, 107, remessa.NumeroArquivo)
                         .Brancos(108, 394)
                         .Fixo(395, 400, "000001")
                         .Linha());

    for (int i = 0; i < remessa.Titulos.Count(); ++i) {
        const TRLBTitulo& t = remessa.Titulos[i];
        if (!DoBanco(t))
            throw Exception(std::string("Titulo não pertence ao banco ") + Banco + " - " + Nome);
        const TrlCedente& c = t.Cedente;
        const TrlPessoa& s = t.Sacado;
        // One line per title. Movimento400 and Especie400 can throw while the record is being
        // filled, and as it is added only at the end, a refused title leaves no partial line.
        TRegistroRemessa d(400);
        d.Fixo(1, 1, "1")
            .Fixo(2, 3, Inscricao400(c.TipoInscricao))
            .Numero(4, 17, c.NumeroCPFCGC)
            .Numero(18, 21, c.ContaBancaria.CodigoAgencia)
            .Texto(22, 22, c.ContaBancaria.DigitoAgencia)
            .Texto(23, 37, c.CodigoCedente)
            .Texto(38, 62, c.DigitoCodigoCedente)
            .Fixo(63, 78, AjustarTexto(t.NossoNumero, 16, true, '0'))
            .Brancos(79, 82)
            .Fixo(83, 85, "AI ")
            .Fixo(86, 88, "019")
            .Fixo(89, 89, "0")
            .Fixo(90, 94, "00000")
            .Fixo(95, 95, "0")
            .Fixo(96, 101, "000000")
            .Brancos(102, 106)
            .Texto(107, 108, t.Carteira)
            .Fixo(109, 110, Movimento400(t))
            .Texto(111, 120, t.NumeroDocumento)
            .Data(121, 126, t.DataVencimento, "ddmmyy")
            .Valor(127, 139, t.ValorDocumento)
            .Fixo(140, 142, Banco)
            .Fixo(143, 146, "0000")
            .Fixo(147, 147, "0")
            .Fixo(148, 149, Especie400(t))
            .Fixo(150, 150, Aceite(t.AceiteDocumento))
            .Data(151, 156, t.DataDocumento, "ddmmyy")
            .Fixo(157, 158, "00")
            .Fixo(159, 160, "00")
            .Valor(161, 173, t.ValorMoraJuros);
        // There is no discount flag in this layout: the date alone decides between a date and
        // zeros, and the amount after it is written as the title holds it.
        if (t.DataDesconto.Value() != 0)
            d.Data(174, 179, t.DataDesconto, "ddmmyy");
        else
            d.Zeros(174, 179);
        // The closing number is i + 2 because the header took 1 and i starts at 0, so the first
        // title is record 2.
        d.Valor(180, 192, t.ValorDesconto)
            .Valor(193, 205, t.ValorIOF)
            .Valor(206, 218, t.ValorAbatimento)
            .Fixo(219, 220, Inscricao400(s.TipoInscricao))
            .Numero(221, 234, s.NumeroCPFCGC)
            .Texto(235, 271, s.Nome)
            .Brancos(272, 274)
            .Texto(275, 311, EnderecoSacado(s.Endereco))
            .Brancos(312, 326)
            .Fixo(327, 334, AjustarTexto(s.Endereco.CEP, 8, true, '0'))
            .Texto(335, 349, s.Endereco.Cidade)
            .Fixo(350, 351, AjustarTexto(s.Endereco.Estado, 2, false, ' '))
            .Brancos(352, 394)
            .Numero(395, 400, i + 2);
        linhas.push_back(d.Linha());
    }
    // The trailer takes the number after the last title: with 3 titles the details are 2 to 4 and
    // the trailer is 5.
    linhas.push_back(TRegistroRemessa(400)
                         .Fixo(1, 1, "9")
                         .Brancos(2, 394)
                         .Numero(395, 400, remessa.Titulos.Count() + 2)
                         .Linha());
}

bool TRLBanco001::LerRetorno(TRLBRemessa& remessa, const std::vector<std::string>& linhas) {
    // Done before the file is checked, so a file that is refused does not leave titles of an
    // earlier reading in the list.
    remessa.Titulos.Clear();
    ExigirNaoVazio(linhas);
    // The layout is recognised only by the length of the first line; the chosen reader then checks
    // the header text and the length of the records it reads. CNAB 150 is accepted here although
    // GerarRemessa does not write it.
    switch (linhas.front().size()) {
    case 150:
        remessa.LayoutArquivo = TLayoutArquivo::laCNAB150;
        LerRetornoCNAB150(remessa, linhas);
        return true;
    case 240:
        remessa.LayoutArquivo = TLayoutArquivo::laCNAB240;
        LerRetornoCNAB240(remessa, linhas);
        return true;
    case 400:
        remessa.LayoutArquivo = TLayoutArquivo::laCNAB400;
        LerRetornoCNAB400(remessa, linhas);
        return true;
    default:
        remessa.LayoutArquivo = TLayoutArquivo::laOutro;
        throw Exception("Tamanho de registro inválido: " + std::to_string(linhas.front().size()));
    }
}

void TRLBanco001::LerRetornoCNAB240(TRLBRemessa& remessa, const std::vector<std::string>& linhas) {
    const TRegistroRetorno h = Cabecalho(remessa, linhas, 240);
    // Position 143 tells the direction of the file: 2 for a return, where the remittance writer
    // puts 1. This stops a remittance from being read back as if it were a return.
    if (h.Caractere(143) != '2')
        throw Exception(remessa.NomeArquivo + " não é um arquivo de retorno de cobrança com layout CNAB240");
    if (h.Bruto(1, 3) != Banco)
        NaoEDoBanco();
    if (h.Caractere(8) != '0')
        throw Exception(
            "Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout CNAB240");

    // The company appears once, in the file header, and is copied into each title below. Agency,
    // account and name are at the positions that Empresa240 fills with deslocamento 0.
    TrlCedente cedente;
    cedente.TipoInscricao = InscricaoLida(h.Bruto(18, 18), "1", "2");
    cedente.NumeroCPFCGC = h.Texto(19, 32);
    cedente.CodigoCedente = h.Texto(33, 48);
    cedente.ContaBancaria.CodigoAgencia = h.Texto(53, 57);
    cedente.ContaBancaria.DigitoAgencia = h.Texto(58, 58);
    cedente.ContaBancaria.NumeroConta = h.Texto(59, 70);
    cedente.ContaBancaria.DigitoConta = h.Texto(71, 71);
    cedente.ContaBancaria.Banco.SetCodigo(Banco);
    cedente.Nome = h.Texto(73, 102);
    remessa.NumeroArquivo = static_cast<int>(h.Inteiro(158, 163, true));

    // The batch header is read by index, so the second line has to exist before Registro is
    // called.
    if (linhas.size() < 2)
        throw Exception("Este não é um lote de retorno de cobrança");
    const TRegistroRetorno lote = Registro(linhas, 1, 240);
    // T marks a return batch where the remittance has R; 01 is the same in both.
    if (lote.Bruto(9, 11) != "T01")
        throw Exception("Este não é um lote de retorno de cobrança");
    // The file date is taken from the batch header, at the position where the remittance writer
    // puts its own.
    remessa.DataArquivo = lote.DataDDMMAAAA(192);

    // Starts after the file and batch headers and stops before the last two lines, which are taken
    // as the batch and file trailers without being looked at. With 6 lines only the indexes 2 and
    // 3 are read.
    for (std::size_t i = 2; i + 2 < linhas.size(); ++i) {
        const TRegistroRetorno t = Registro(linhas, i, 240);
        // A title starts only at a T segment. Other segments are passed over, including a U that
        // does not directly follow a T.
        if (t.Caractere(14) != 'T')
            continue;
        TRLBTitulo titulo;
        titulo.Carteira = t.Texto(58, 58);
        // The raw code is stored first, as the description and the type are both looked up from
        // it.
        titulo.OcorrenciaOriginal = t.Bruto(16, 17);
        titulo.DescricaoOcorrenciaOriginal = DescricaoOcorrencia("laCNAB240", titulo.OcorrenciaOriginal);
        titulo.TipoOcorrencia = Ocorrencia(Ocorrencias240(), titulo.OcorrenciaOriginal);
        // The field starts at 38, so position 54 is its 17th character. If that is filled, the
        // number is the 17-position form; if blank, only the 11 positions up to 48 are taken, the
        // same two widths that the slip uses.
        titulo.NossoNumero = t.Caractere(54) != ' ' ? t.Texto(38, 54) : t.Texto(38, 48);
        titulo.SeuNumero = t.Texto(106, 130);
        titulo.DataVencimento = t.DataDDMMAAAA(74);
        titulo.ValorDocumento = t.Valor(82, 96);
        titulo.Cedente = cedente;
        titulo.ValorDespesaCobranca = t.Valor(199, 213);
        // Kept as read, without a description: the field is ten positions wide, while
        // DescricaoMotivoRejeicao looks up codes of two.
        titulo.MotivoRejeicaoComando = t.Texto(214, 223);
        titulo.Sacado.TipoInscricao = InscricaoLida(t.Bruto(133, 133), "1", "2");
        titulo.Sacado.NumeroCPFCGC = t.Texto(134, 148);
        titulo.Sacado.Nome = t.Texto(149, 188);
        ExigirNossoNumero(titulo, t.NumeroLinha());
        if (i + 3 < linhas.size()) {
            const TRegistroRetorno u = Registro(linhas, i + 1, 240);
            // The amounts paid and the dates are in the U segment. A T without one is still added
            // as a title, with those fields as the title was constructed.
            if (u.Caractere(14) == 'U') {
                titulo.ValorMoraJuros = u.Valor(18, 32);
                titulo.ValorDesconto = u.Valor(33, 47);
                titulo.ValorAbatimento = u.Valor(48, 62);
                titulo.ValorIOF = u.Valor(63, 77);
                titulo.ValorPago = u.Valor(78, 92);
                titulo.ValorOutrasDespesas = u.Valor(108, 122);
                titulo.ValorOutrosCreditos = u.Valor(123, 137);
                titulo.DataOcorrencia = u.DataDDMMAAAA(138);
                titulo.DataCredito = u.DataDDMMAAAA(146);
                // Steps over the U just used. If the next line was not a U, the index stays, so
                // that a T there is read as the next title.
                ++i;
            }
        }
        remessa.Titulos.Add(titulo);
    }
}

void TRLBanco001::LerRetornoCNAB400(TRLBRemessa& remessa, const std::vector<std::string>& linhas) {
    const TRegistroRetorno h = Cabecalho(remessa, linhas, 400);
    // The remittance header opens with 01REMESSA01 instead, so this text separates the two
    // directions as well as the service.
    if (h.Bruto(1, 19) != "02RETORNO01COBRANCA")
        throw Exception(remessa.NomeArquivo + " não é um arquivo de retorno de cobrança com layout CNAB400");
    if (h.Bruto(77, 79) != Banco)
        NaoEDoBanco();
    // The company name is read from the header and repeated in each title, while the inscription
    // and the agency come from the detail record.
    const std::string nomeCedente = h.Texto(47, 76);
    remessa.DataArquivo = h.DataDDMMAA(95);
    remessa.NumeroArquivo = static_cast<int>(h.Inteiro(101, 107, true));

    // The first line is the header and the last is taken as the trailer, so a file of 3 lines has
    // one record to read.
    for (std::size_t i = 1; i + 1 < linhas.size(); ++i) {
        const TRegistroRetorno d = Registro(linhas, i, 400);
        const char tipo = d.Caractere(1);
        // Only these two detail types describe titles here; other records are skipped without an
        // error, though their length has been checked.
        if (tipo != '1' && tipo != '7')
            continue;
        // The two types differ in where some fields lie: own number, bank number, rejection reason
        // and payer name. The amounts, dates and occurrence code are at the same positions in
        // both, so only the differing fields test this flag.
        const bool tipo1 = tipo == '1';
        TRLBTitulo t;
        t.Cedente.TipoInscricao = InscricaoLida(d.Bruto(2, 3), "01", "02");
        t.Cedente.NumeroCPFCGC = d.Texto(4, 17);
        t.Cedente.ContaBancaria.Banco.SetCodigo(Banco);
        t.Cedente.Nome = nomeCedente;
        t.SeuNumero = tipo1 ? d.Texto(38, 62) : d.Texto(39, 62);
        t.DataOcorrencia = d.DataDDMMAA(111);
        t.NumeroDocumento = d.Texto(117, 126);
        t.Carteira = d.Texto(107, 108);
        t.ValorDocumento = d.Valor(153, 165);
        t.ValorPago = d.Valor(254, 266);
        t.ValorIOF = d.Valor(215, 227);
        t.ValorAbatimento = d.Valor(228, 240);
        t.ValorDesconto = d.Valor(241, 253);
        t.ValorMoraJuros = d.Valor(267, 279);
        t.ValorOutrosCreditos = TDecimal(0);
        // For these two portfolios the value read above is discarded. The test needs Carteira to
        // be filled already and has to come after ValorMoraJuros is read, or the amount would be
        // put back.
        if (t.Carteira == "31" || t.Carteira == "51")
            t.ValorMoraJuros = TDecimal(0);
        // Type 1 holds the number in 11 positions and type 7 in 17, so the length kept here later
        // decides which form the slip, check digit and barcode use.
        t.NossoNumero = tipo1 ? d.Texto(63, 73) : d.Texto(64, 80);
        t.Cedente.ContaBancaria.CodigoAgencia = d.Texto(18, 21);
        t.Cedente.ContaBancaria.DigitoConta = d.Texto(22, 22);
        t.OcorrenciaOriginal = d.Bruto(109, 110);
        t.DescricaoOcorrenciaOriginal = DescricaoOcorrencia("laCNAB400", t.OcorrenciaOriginal);
        t.TipoOcorrencia = Ocorrencia(Ocorrencias400(), t.OcorrenciaOriginal);
        // Read raw so that the code keeps its two characters, as the lookup on the next line
        // compares the whole text. A blank or unlisted code gives an empty description.
        t.MotivoRejeicaoComando = tipo1 ? d.Bruto(81, 82) : d.Bruto(87, 88);
        t.DescricaoMotivoRejeicaoComando = DescricaoMotivoRejeicao(t.MotivoRejeicaoComando);
        t.ValorOutrasDespesas = d.Valor(189, 201);
        t.DataCredito = d.DataDDMMAAFormato(176);
        // The payer name is taken only from type 1 records; for type 7 it is left empty.
        t.Sacado.Nome = tipo1 ? d.Texto(347, 376) : std::string();
        ExigirNossoNumero(t, d.NumeroLinha());
        remessa.Titulos.Add(t);
    }
}

void TRLBanco001::LerRetornoCNAB150(TRLBRemessa& remessa, const std::vector<std::string>& linhas) {
    const TRegistroRetorno h = Cabecalho(remessa, linhas, 150);
    // This layout returns direct debits, not collection titles, and is recognised by the record
    // letter A followed by 2.
    if (h.Bruto(1, 2) != "A2")
        throw Exception(remessa.NomeArquivo +
                        " não é um arquivo de retorno de débito automático com layout CNAB150");
    if (h.Bruto(43, 45) != Banco)
        NaoEDoBanco();
    remessa.DataArquivo = h.DataAAAAMMDD(66);
    remessa.NumeroArquivo = static_cast<int>(h.Inteiro(74, 79, true));

    for (std::size_t i = 1; i + 1 < linhas.size(); ++i) {
        const TRegistroRetorno d = Registro(linhas, i, 150);
        // Only the F records carry the result of a debit; the rest are skipped.
        if (d.Caractere(1) != 'F')
            continue;
        TRLBTitulo t;
        t.SeuNumero = d.Texto(2, 26);
        // These positions lie inside the 25 read for SeuNumero, so the document number is a part
        // of that text, and below it serves as the bank number too.
        t.NumeroDocumento = d.Texto(5, 16);
        t.DataOcorrencia = d.DataAAAAMMDD(45);
        // The record is read for one date and one amount, so the date serves for both the
        // occurrence and the credit, and the amount for both the document and the payment.
        // ValorPago is therefore filled whatever the result code; TipoOcorrencia has to be checked
        // before treating it as money received.
        t.DataCredito = t.DataOcorrencia;
        t.Carteira = "0";
        t.ValorDocumento = d.Valor(53, 67);
        t.ValorPago = t.ValorDocumento;
        // A blank field must not reach Ajustar: it would come back as 17 zeros and pass
        // ExigirNossoNumero as if it were a number. Left empty, it makes that check report the
        // line.
        if (!Platform::Rtl::Trim(d.Bruto(5, 16)).empty())
            t.NossoNumero = Ajustar(d.Texto(5, 16), 17);
        t.Cedente.ContaBancaria.Banco.SetCodigo(Banco);
        t.OcorrenciaOriginal = d.Bruto(68, 69);
        t.DescricaoOcorrenciaOriginal = DescricaoOcorrencia("laCNAB150", t.OcorrenciaOriginal);
        // Only 00 means that the debit was made. The reasons for refusal and the registration
        // messages all become toRetornoOutrasOcorrencias and are told apart by the description.
        t.TipoOcorrencia =
            t.OcorrenciaOriginal == "00" ? TTO::toRetornoLiquidado : TTO::toRetornoOutrasOcorrencias;
        // Two blanks stand for no reason. They are not a key of the table, so the description on
        // the next line is empty.
        t.MotivoRejeicaoComando = "  ";
        t.DescricaoMotivoRejeicaoComando = DescricaoMotivoRejeicao(t.MotivoRejeicaoComando);
        ExigirNossoNumero(t, d.NumeroLinha());
        remessa.Titulos.Add(t);
    }
}

std::string TRLBanco001::DescricaoOcorrencia(std::string_view layout, std::string_view codigo) {
    // Shared by CNAB 240 and CNAB 400, though the types come from separate tables. The texts
    // include their code, unlike those for debits. A code that has a type but no text here, such
    // as 36, yields an empty description.
    static const std::map<std::string, std::string, std::less<>> cobranca{
        {"02", "02-Confirmação de Entrada de Título"},
        {"03", "03-Comando recusado"},
        {"04", "04-Transferência de Carteira - Entrada"},
        {"05", "05-Liquidação sem registro"},
        {"06", "06-Liquidação Normal"},
        {"07", "07-Liquidação por Conta"},
        {"08", "08-Liquidação por Saldo"},
        {"09", "09-Baixa de Título"},
        {"10", "10-Baixa Solicitada"},
        {"11", "11-Títulos em Ser"},
        {"12", "12-Abatimento Concedido"},
        {"13", "13-Abatimento Cancelado"},
        {"14", "14-Alteração de Vencimento do título"},
        {"15", "15-Liquidação em Cartório"},
        {"17", "17-Liquidação apos baixa ou liquidação titulo nao registrado."},
        {"19", "19-Confirmação de recebimento de instruções para protesto"},
        {"20", "20-Débito em Conta"},
        {"21", "21-Alteração do Nome do Sacado"},
        {"22", "22-Alteração do Endereço do Sacado"},
        {"23", "23-Indicação de encaminhamento a cartório"},
        {"24", "24-Sustar Protesto"},
        {"25", "25-Dispensar Juros"},
        {"26", "26-Alteração do número do título dado pelo Cedente"},
        {"27", "27-Manutenção de título vencido"},
        {"28", "28-Débito de tarifas/custas"},
        {"29", "29-Ocorrências do Sacado"},
        {"30", "30-Alteração de Outros Dados Rejeitados"},
        {"72", "72-Alteração de tipo de cobrança"},
        {"96", "96-Despesas de Protesto"},
        {"97", "97-Despesas de Sustação de Protesto"},
        {"98", "98-Débito de Custas Antecipadas"}};
    // The same codes mean something else in a debit return: 02 confirms an entry in the table
    // above but is an unregistered account here. The layout therefore has to select the table
    // before the code is looked up.
    static const std::map<std::string, std::string, std::less<>> debito{
        {"00", "Débito efetuado."},
        {"01", "Débito não efetuado - Insuficiência de fundos."},
        {"02", "Débito não efetuado - Conta corrente não cadastrada."},
        {"04", "Débito não efetuado - Outras restrições."},
        {"10", "Débito não efetuado - Agência em regime de encerramento."},
        {"12", "Débito não efetuado - Valor inválido."},
        {"13", "Débito não efetuado - Data de lançamento inválida."},
        {"14", "Débito não efetuado - Agência inválida."},
        {"15", "Débito não efetuado - Conta corrente inválida."},
        {"18", "Débito não efetuado - Data do débito anterior à do processamento."},
        {"30", "Débito não efetuado - Sem contrato de débito automático."},
        {"96", "Manutenção do cadastro."},
        {"97", "Cancelamento - Não encontrado."},
        {"98", "Cancelamento - Não efetuado, fora do tempo hábil."},
        {"99", "Cancelamento - cancelado conforme solicitação."}};
    const auto* tabela = layout == "laCNAB150"                              ? &debito
                         : (layout == "laCNAB240" || layout == "laCNAB400") ? &cobranca
                                                                            : nullptr;
    // The layout arrives as text that must match one of the three names exactly; anything else
    // gives an empty description, the same result as an unknown code.
    if (!tabela)
        return {};
    auto it = tabela->find(codigo);
    return it == tabela->end() ? std::string() : it->second;
}

std::string TRLBanco001::DescricaoMotivoRejeicao(std::string_view codigo) {
    // Used for CNAB 400 and CNAB 150. The codes have gaps, from 66 to 80 and from 84 to 99, and
    // one that falls in a gap gives an empty text, not the one for other reasons, so the caller
    // should keep the code as well.
    static const std::map<std::string, std::string, std::less<>> tabela{
        {"01", "01-Identificação inválida"},
        {"02", "02-Variação da carteira inválida"},
        {"03", "03-Valor dos juros por um dia inválido"},
        {"04", "04-Valor do desconto inválido"},
        {"05", "05-Espécie de título inválida para carteira"},
        {"06", "06-Espécie de valor variável inválido"},
        {"07", "07-Prefixo da agência usuária inválido"},
        {"08", "08-Valor do título/apólice inválido"},
        {"09", "09-Data de vencimento inválida"},
        {"10", "10-Fora do prazo"},
        {"11", "11-Inexistência de margem para desconto"},
        {"12", "12-O banco não tem agência na praça do sacado"},
        {"13", "13-Razões cadastrais"},
        {"14", "14-Sacado interligado com o sacador"},
        {"15", "15-Título sacado contra órgão do poder público"},
        {"16", "16-Título preenchido de forma irregular"},
        {"17", "17-Título rasurado"},
        {"18", "18-Endereço do sacado não localizado ou incompleto"},
        {"19", "19-Código do cedente inválido"},
        {"20", "20-Nome/endereço do cliente não informado"},
        {"21", "21-Carteira inválida"},
        {"22", "22-Quantidade de valor variável inválida"},
        {"23", "23-Faixa nosso número excedida"},
        {"24", "24-Valor do abatimento inválido"},
        {"25", "25-Novo número do título dado pelo cedente inválido"},
        {"26", "26-Valor do IOF de seguro inválido"},
        {"27", "27-Nome do sacado/cedente inválido"},
        {"28", "28-Data do novo vencimento inválida"},
        {"29", "29-Endereço não informado"},
        {"30", "30-Registro de título já liquidado"},
        {"31", "31-Número do borderô inválido"},
        {"32", "32-Nome da pessoa autorizada inválido"},
        {"33", "33-Nosso número já existente"},
        {"34", "34-Número da prestação do contrato inválido"},
        {"35", "35-Percentual de desconto inválido"},
        {"36", "36-Dias para fichamento de protesto inválido"},
        {"37", "37-Data de emissão do título inválida"},
        {"38", "38-Data do vencimento anterior à data da emissão do título"},
        {"39", "39-Comando de alteração indevido para a carteira"},
        {"40", "40-Tipo de moeda inválido"},
        {"41", "41-Abatimento não permitido"},
        {"42", "42-CEP/UF inválido/não compatíveis"},
        {"43", "43-Código de unidade variável incompatível com a data de emissão do título"},
        {"44", "44-Dados para débito ao sacado inválidos"},
        {"45", "45-Carteira/variação encerrada"},
        {"46", "46-Convênio encerrado"},
        {"47", "47-Título tem valor diverso do informado"},
        {"48", "48-Motivo de baixa inválido para a carteira"},
        {"49", "49-Abatimento a cancelar não consta do título"},
        {"50", "50-Comando incompatível com a carteira"},
        {"51", "51-Código do convenente inválido"},
        {"52", "52-Abatimento igual ou maior que o valor do título"},
        {"53", "53-Título já se encontra na situação pretendida"},
        {"54", "54-Título fora do prazo admitido para a conta 1"},
        {"55", "55-Novo vencimento fora dos limites da carteira"},
        {"56", "56-Título não pertence ao convenente"},
        {"57", "57-Variação incompatível com a carteira"},
        {"58", "58-Impossível a transferência para a carteira indicada"},
        {"59", "59-Título vencido em transferência para a carteira 51"},
        {"60", "60-Título com prazo superior a 179 dias em variação única para carteira 51"},
        {"61", "61-Título já foi fichado para protesto"},
        {"62", "62-Alteração da situação de débito inválida para o código de responsabilidade"},
        {"63", "63-DV do nosso número inválido"},
        {"64", "64-Título não passível de débito/baixa - situação anormal"},
        {"65", "65-Título com ordem de não protestar - não pode ser encaminhado a cartório"},
        {"66", "66-Título/carne rejeitado"},
        {"80", "80-Nosso número inválido"},
        {"81", "81-Data para concessão do desconto inválida"},
        {"82", "82-CEP do sacado inválido"},
        {"83", "83-Carteira/variação não localizada no cedente"},
        {"84", "84-Título não localizado na existencia"},
        {"99", "99-Outros motivos"}};
    auto it = tabela.find(codigo);
    return it == tabela.end() ? std::string() : it->second;
}

} // namespace Zuv::Dam
