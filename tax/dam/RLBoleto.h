// The bank-slip kit: the title with its persons and bank account, the bank and the registry of bank classes,
// the barcode object, the check-digit and text-fitting routines, the title list and the file driver.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Decimal.h"
#include "Platform.Rtl.Exceptions.h"

namespace Platform::Report {
class TReport;
class TRowSet;
} // namespace Platform::Report

namespace Zuv::Dam {

using Platform::Rtl::TDateTime;
using Platform::Rtl::TDecimal;

enum class TTipoInscricao { tiPessoaFisica, tiPessoaJuridica, tiOutro };
enum class TAceiteDocumento { adSim, adNao };
enum class TEmissaoBoleto { ebBancoEmite, ebClienteEmite, ebBancoReemite, ebBancoNaoReemite };
enum class TModeloBoleto { tpNormal, tpCarne, tpServico };
enum class TLayoutArquivo { laCNAB150, laCNAB240, laCNAB250, laCNAB400, laOutro };
enum class TTipoMovimento { tmRemessa, tmRetorno, tmRemessaTeste, tmRetornoTeste, tmOutro };

enum class TEspecieDocumento {
    edAluguel,
    edApoliceSeguro,
    edCheque,
    edContrato,
    edContribuicaoConfederativa,
    edCosseguros,
    edDividaAtivaEstado,
    edDividaAtivaMunicipio,
    edDividaAtivaUniao,
    edDuplicataMercantil,
    edDuplicataMercantialIndicacao,
    edDuplicataRural,
    edDuplicataServico,
    edDuplicataServicoIndicacao,
    edFatura,
    edLetraCambio,
    edMensalidadeEscolar,
    edNotaCreditoComercial,
    edNotaCreditoExportacao,
    edNotaCreditoIndustrial,
    edNotaCreditoRural,
    edNotaDebito,
    edNotaPromissoria,
    edNotaPromissoriaRural,
    edNotaPromissoriaDireta,
    edNotaSeguro,
    edOutros,
    edParcelaConsorcio,
    edRecibo,
    edTriplicataMercantil,
    edTriplicataServico,
    edWarrant,
    edCobrancaSeriada,
    edBancoEmitiraBloquetos,
    edBancoNaoEmitira,
};

// The first 14 values are remittance commands, the others events that return files report.
enum class TTipoOcorrencia {
    toRemessaRegistrar,
    toRemessaBaixar,
    toRemessaDebitarEmConta,
    toRemessaConcederAbatimento,
    toRemessaCancelarAbatimento,
    toRemessaConcederDesconto,
    toRemessaCancelarDesconto,
    toRemessaAlterarVencimento,
    toRemessaProtestar,
    toRemessaCancelarInstrucaoProtesto,
    toRemessaDispensarJuros,
    toRemessaAlterarNomeEnderecoSacado,
    toRemessaAlterarNumeroControle,
    toRemessaOutrasOcorrencias,
    toRetornoRegistroConfirmado,
    toRetornoRegistroRecusado,
    toRetornoComandoRecusado,
    toRetornoLiquidado,
    toRetornoLiquidadoEmCartorio,
    toRetornoLiquidadoParcialmente,
    toRetornoLiquidadoSaldoRestante,
    toRetornoLiquidadoSemRegistro,
    toRetornoLiquidadoPorConta,
    toRetornoBaixaSolicitada,
    toRetornoBaixado,
    toRetornoBaixadoPorDevolucao,
    toRetornoBaixadoFrancoPagamento,
    toRetornoBaixaPorProtesto,
    toRetornoRecebimentoInstrucaoBaixar,
    toRetornoBaixaOuLiquidacaoEstornada,
    toRetornoTituloEmSer,
    toRetornoRecebimentoInstrucaoConcederAbatimento,
    toRetornoAbatimentoConcedido,
    toRetornoRecebimentoInstrucaoCancelarAbatimento,
    toRetornoAbatimentoCancelado,
    toRetornoRecebimentoInstrucaoConcederDesconto,
    toRetornoDescontoConcedido,
    toRetornoRecebimentoInstrucaoCancelarDesconto,
    toRetornoDescontoCancelado,
    toRetornoDescontoDiarioCancelado,
    toRetornoRecebimentoInstrucaoAlterarDados,
    toRetornoDadosAlterados,
    toRetornoRecebimentoInstrucaoAlterarVencimento,
    toRetornoVencimentoAlterado,
    toRetornoAlteracaoDadosNovaEntrada,
    toRetornoAlteracaoDadosBaixa,
    toRetornoRecebimentoInstrucaoProtestar,
    toRetornoProtestado,
    toRetornoRecebimentoInstrucaoSustarProtesto,
    toRetornoProtestoSustado,
    toRetornoInstrucaoProtestoRejeitadaSustadaOuPendente,
    toRetornoDebitoEmConta,
    toRetornoRecebimentoInstrucaoAlterarNomeSacado,
    toRetornoNomeSacadoAlterado,
    toRetornoRecebimentoInstrucaoAlterarEnderecoSacado,
    toRetornoEnderecoSacadoAlterado,
    toRetornoEncaminhadoACartorio,
    toRetornoRetiradoDeCartorio,
    toRetornoRecebimentoInstrucaoDispensarJuros,
    toRetornoJurosDispensados,
    toRetornoManutencaoTituloVencido,
    toRetornoRecebimentoInstrucaoAlterarTipoCobranca,
    toRetornoTipoCobrancaAlterado,
    toRetornoDespesasProtesto,
    toRetornoDespesasSustacaoProtesto,
    toRetornoDebitoCustasAntecipadas,
    toRetornoCustasCartorioDistribuidor,
    toRetornoCustasEdital,
    toRetornoProtestoOuSustacaoEstornado,
    toRetornoDebitoTarifas,
    toRetornoAcertoDepositaria,
    toRetornoOutrasOcorrencias,
    toRetornoBaixaAutomatica,
    toRetornoInstrucaoAutomaticaDeProtesto,
    toRetornoInstrucaoAlteracaoDeMora,
    toRetornoInstrucaoDeProtestoProcessadaReEmitida,
    toRetornoNumeroDoCedenteOuControleDoParticipanteAlterado,
    toRetornoRessarcimentoSobreTitulos,
    toRetornoOcorrenciaInstrucaoNaoPermitidaParaTituloEmGarantiaDeOperacao,
    toRetornoBaixadoECreditadoContaCorrenteAdiantamentoFornecedores,
    toRetornoBaixadoConformeInstrucoes,
    toRetornoNumeroCedenteAlterado,
    toRetornoCampoEspecialAlterado,
    toRetornoConfirmacaoRecebimentoInstrucaoNaoProtestar,
    toRetornoProtestoNaoSustado,
    toRetornoMultaAlterada,
    toRetornoMultaCancelada,
    toRetornoProtestoAutomaticoCancelado,
    toRetornoAmortizacao,
    toRetornoBaixaRecusada,
    toRetornoInstrucoesRejeitadas,
    toRetornoAlteracaoDosDadosRejeitados,
    toRetornoConfirmaRecebimentoDeInstrucaoDeProtesto,
    toRetornoConfirmaRecebimentoDeInstrucaoDeSustacaoDeProtesto,
    toRetornoConfirmaRecebimentoDeInstrucaoDeSustacaoDeProtestoTarifa,
    toRetornoAlegacoesDoSacado,
    toRetornoTarifaDeAvisoDeCobranca,
    toRetornoTarifaDeExtratoPosicao,
    toRetornoCustasDeProtesto,
    toRetornocoCobrancaContratualAbatimentoEBaixaBloqueados,
    toRetornoTarifaDeRelacaoDasLiquidacoes,
    toRetornoTarifaDeManutencaoDeTitulosVencidos,
    toRetornoDebitoMensalDeTarifas,
    toRetornoCustasDeSustacao,
    toRetornoTarifaDeEmissaoDeBloqueto_EnvioDeDuplicata,
    toRetornoTarifaDeInstrucao,
    toRetornoTarifaDeOcorrencias,
    toRetornoTarifaMensalDeEmissaoDeBloqueto_EnvioDeDuplicata,
    toRetornoDebitoMensalDeTarifas_ExtratoDePosicao,
    toRetornoDebitoMensalDeTarifas_OutrasInstrucoes,
    toRetornoDebitoMensalDeTarifas_ManutencaoDeTitulosVencidos,
    toRetornoDebitoMensalDeTarifas_OutrasOcorrencias,
    toRetornoDebitoMensalDeTarifas_Protesto,
    toRetornoDebitoMensalDeTarifas_SustacaoDeProtesto,
    toRetornoBaixaComTransferenciaParaDesconto,
    toRetornoCustasDeSustacaoJudicial,
    toRetornoTarifaMensalRefAEntradasBancosCorrespondentesNaCarteira,
    toRetornoTarifaMensalBaixasNaCarteira,
    toRetornoTarifaMensalBaixasEmBancosCorrespondentesNaCarteira,
    toRetornoTarifaMensalDeLiquidacoesNaCarteira,
    toRetornoTarifaMensalDeLiquidacoesEmBancosCorrespondentesNaCarteira,
    toRetornoCustasDeIrregularidade,
    toRetornoInstrucaoCancelada,
    toRetornoEntradaRejeitadaCarne,
    toRetornoTarifaEmissaoAvisoDeMovimentacaoDeTitulos,
    toRetornoDebitoMensalDeTarifa_AvisoDeMovimentacaoDeTitulos,
    toRetornoTituloSustadoJudicialmente,
    toRetornoOcorrenciaCampoLivreAlterado,
    toRetornoBaixadoPorTerSidoLiquidado,
    toRetornoBaixaRejeitada,
    toRetornoOcorrenciaSeuNumeroAlterado,
    toRetornoOcorrenciaConfirmaRecebimentoDeOrdemDeNaoProtestar,
    toRetornoArquivoLevantamento,
    toRetornoAlteracaoDeInstrucoes,
    toRetornoProtestoSustadoPorAlteracaoDeVencimentoEPrazoDeCartorio,
    toRetornoDevolvidoPeloCartorioErroDeInformacao,
    toRetornoTituloPagoEmCartorio,
    toRetornoReembolsoETransferencia,
    toRetornoReembolsoEDevolucao,
    toRetornoBaixaDeTitulosProtestados,
    toRetornoDespesaDeAponte,
    toRetornoAlteracaoDeTitulo,
    toRetornoRelacaoDeTitulos,
    toRetornoManutencaoMensal,
    toRetornoSustacaoDeCartorioEEnvioDeTituloACartorio,
    toRetornoFornecimentoDeFormularioPreImpresso,
    toRetornoCobrancaACreditarEmTransito,
    toRetornoDevolucaoAutomatica,
    toRetornoAguardandoAutorizacaoParaProtestoPorEdital,
    toRetornoProtestoSustadoPorAltDeVctoEPrazoDeCartorio,
    toRetornoConfirmacaoDaEntradaEmCartorio,
    toRetornoDevolucaoLiquidadoAnteriormente,
    toRetornoTituloEmTransitoPagoEmCartorio,
    toRetornoRetificarDesconto,
    toRetornoAlterarDataParaDesconto,
    toRetornoCobrarMulta,
    toRetornoDispensarMulta,
    toRetornoDispensarIndexador,
    toRetornoDispensarPrazoLimiteParaDesconto,
    toRetornoAlterarPrazoLimiteParaDesconto,
    toRetornoAlteracaoTipoDeCobranca,
    toRetornoAlteracaoTipoDeCobrancaBaixa,
    toRetornoDataVencimentoInvalida,
    toRetornoTituloNaoExiste,
    toRetornoLiquidadoPorSaldo,
    toRetornoProrrogacaoVencimento,
    toRetornoTituloJaBaixadoLiquidado,
    toRetornoCustasDeCartorio,
    toRetornoDuplicataReembolsadaETransferidaParaACarteiraSimples,
    toRetornoAPedidoDoCedente,
    toRetornoLiquidadoAposBaixa,
    toRetornoEntradaRejeitadaPorCEPIrregular,
    toRetornoTarifa,
    toRetornoConfirmacaoDePedidoDeAlteracaoDeOutrosDados,
    toRetornoPedidoDeEntrada,
    toRetornoRecebimentoInstrucaoNaoProtestar,
    toRetornoLiquidadoPeloCedenteComTransferenciaParaCobranca,
    toRetornoTituloPagoEmCheque,
    toRetornoTituloComPagamentoCancelado,
    toRetornoAcertoDoControleDoParticipante,
    toRetornoAlteracaoDeOutrosDadosRejeitados,
    toRetornoConfirmacaoPedidoAlteracaoOutrosDados,
    toRetornoDesagendamentoDoDebitoAutomatico,
    toRetornoDosDadosDoRateioDeCredito,
    toRetornoCancelamentoDosDadosDoRateio,
    toRetornoOcorrenicasDoSacado,
    toRetornoDevolucaoDoCartorio,
    toRetornoTituloNaoProcessado,
    toRetornoBaixaPorCreditoManual,
    toRetornoEntradaRejeitada,
};

struct TrlEndereco {
    std::string Rua, Numero, Complemento, Bairro, Cidade, EMail;
    std::string Estado; // at most 2 characters
    std::string CEP;    // at most 8 characters
};

// A bank by its 3-digit clearing code; the code selects the bank class whose rules the kit applies.
class TRLBanco {
public:
    const std::string& Codigo() const { return FCodigo; }
    // Fitted right-aligned to 3 with "0"; "000" (and an empty value) clears the code.
    void SetCodigo(std::string_view value);
    // Modulo 11 of the code with weight base 9: "9" for 001, "2" for 237; empty without a code.
    std::string Digito() const;
    // The bank class's name; also sets ImagemBanco from the class. Raises when the bank has no class.
    std::string Nome() const;
    int ImagemBanco() const { return FImagemBanco; }
    void Assign(const TRLBanco& source) { SetCodigo(source.Codigo()); }

private:
    std::string FCodigo;
    mutable int FImagemBanco = 0;
};

struct TRLContaBancaria {
    TRLBanco Banco;
    std::string CodigoAgencia, DigitoAgencia, NumeroConta, DigitoConta;
    std::string Convenio, NomeCliente, ContasRateioCred;
    int TipoRateioCred = 0;
};

struct TrlPessoa {
    TTipoInscricao TipoInscricao = TTipoInscricao::tiPessoaFisica;
    std::string NumeroCPFCGC, Nome, SacadorAvalista, DDD, Telefone;
    TrlEndereco Endereco;
    TRLContaBancaria ContaBancaria;
};

struct TrlCedente : TrlPessoa {
    std::string CodigoCedente, DigitoCodigoCedente, NrContratoCaucao;
};

// The picture of a bar pattern: one column per pixel, black for bars; "Erro" in Texto when the code had a
// character that is not a digit.
struct TBarImage {
    int Width = 0;
    int Height = 50;
    std::vector<bool> Black;
    std::string Texto;
};

// A picture of the kit: its pixels row by row (0xRRGGBB).
struct TImagem {
    int Width = 0, Height = 0;
    std::vector<std::uint32_t> Pixels;
    bool Vazia() const { return Width == 0 || Height == 0; }
    // The part from (AX1, AY1) up to (AX2, AY2), both excluded at the end, within the picture: a new picture.
    TImagem Regiao(int AX1, int AY1, int AX2, int AY2) const;
};

// The barcode of a title: the 44-digit code and what is derived from it.
class TRLCobCodBar {
public:
    std::string Codigo;
    // 17 writes the third block of the typed line without its dot.
    int TamanhoNossoNumero = 0;

    // Five blocks joined by single blanks (54 characters, 53 without the dot of block 3).
    std::string LinhaDigitavel() const;
    // Interleaved 2 of 5, a narrow element 1 pixel and a wide one 3 pixels wide, 50 pixels high.
    TBarImage Imagem() const;
};

// A bank-slip title.
class TRLBTitulo {
public:
    TRLBTitulo() = default;
    // Polymorphic, so that a list finds the instances of a class (TRLTituloList::FindInstanceOf).
    virtual ~TRLBTitulo() = default;
    TRLBTitulo(const TRLBTitulo&) = default;
    TRLBTitulo(TRLBTitulo&&) = default;
    TRLBTitulo& operator=(const TRLBTitulo&) = default;
    TRLBTitulo& operator=(TRLBTitulo&&) = default;
    // Copies every property except Versao, OnReport and each person's SacadorAvalista text.
    void Assign(const TRLBTitulo& source);

    bool PrintDialog = true;
    TTipoOcorrencia TipoOcorrencia = TTipoOcorrencia::toRemessaRegistrar;
    std::string OcorrenciaOriginal, DescricaoOcorrenciaOriginal;
    std::string MotivoRejeicaoComando, DescricaoMotivoRejeicaoComando;
    std::string LocalPagamento = "PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO";
    TrlCedente Cedente;
    TrlPessoa SacadorAvalista;
    TrlPessoa Sacado;
    std::string SeuNumero, EmpresaDuplicata, Duplicata, SerieDuplicata;
    // Without check digit.
    std::string NossoNumero;
    std::string NumeroDocumento, Carteira, Senha;
    TAceiteDocumento AceiteDocumento = TAceiteDocumento::adNao;
    TEspecieDocumento EspecieDocumento = TEspecieDocumento::edRecibo;
    // 0 means no date.
    TDateTime DataProcessamento, DataDocumento, DataVencimento, DataOcorrencia, DataCredito, DataAbatimento,
        DataDesconto, DataMoraJuros, DataProtesto, DataBaixa;
    std::string Referencia;
    TDecimal ValorDocumento, ValorPago, ValorDespesaCobranca, ValorAbatimento, ValorDesconto, ValorMoraJuros,
        ValorIOF, ValorOutrasDespesas, ValorOutrosCreditos;
    std::vector<std::string> Instrucoes;
    TEmissaoBoleto EmissaoBoleto = TEmissaoBoleto::ebClienteEmite;
    std::string Versao = "1.1.1";
    std::string Comando;
    TDecimal PercentualMulta;
    bool SemDigitoNossoNumero = false;
    bool ImpCompEntrega = false;
    std::string PathModeloBoleto, TextoServico;
    TModeloBoleto ModeloLayoutBoleto = TModeloBoleto::tpNormal;

    // A new barcode computed from the title: bank, currency "9", general digit, due-date factor, value in
    // cents and the bank's free field.
    TRLCobCodBar CodigoBarra() const;
    // The bank class's nosso-número check digit.
    std::string DigitoNossoNumero() const;
    // Places for a picture of the slip and of its compensation part: nothing renders a slip into them, so
    // the slip's picture is a new empty one and the compensation part is its region from x 35 to 762 and
    // from y 720 down (empty as well). The printed slip is Preparar and Visualizar, Imprimir or SalvarPDF.
    TImagem ImagemBoleto() const;
    TImagem ImagemFichaCompensacao() const;

    // Printing (BoletoLayout): Preparar queues the title as one slip of the process's slip layout;
    // Visualizar, Imprimir and SalvarPDF render every queued slip in the model of this title and empty the
    // queue, whatever happens. SalvarPDF answers false instead of raising.
    void Preparar() const;
    void Visualizar() const;
    void Imprimir() const;
    bool SalvarPDF(const std::string& AArquivo) const;
    // Called with the title and the report right before its slips are shown, printed or exported (the
    // report engine's report, which the callback may change: its variables, pages, picture). Not copied by
    // Assign: a copy in a list is no longer the caller's title.
    std::function<void(const TRLBTitulo& ASender, Platform::Report::TReport& AReport)> OnReport;
};

// An owning list of titles; Add keeps a copy of the title given, Insert and SetItem take the title itself.
class TRLTituloList {
public:
    int Add(const TRLBTitulo& titulo);
    void Insert(int Index, std::unique_ptr<TRLBTitulo> ATitulo);
    // Releases the title it replaces.
    void SetItem(int Index, std::unique_ptr<TRLBTitulo> ATitulo);
    // The index the title had, -1 when it is not in the list; the title is released.
    int Remove(const TRLBTitulo* ATitulo);
    int IndexOf(const TRLBTitulo* ATitulo) const;
    TRLBTitulo& GetItem(int Index) { return (*this)[Index]; }
    void Clear() { FItems.clear(); }
    int Count() const { return static_cast<int>(FItems.size()); }
    // The first index from AStartAt on whose title is exactly of class T (AExact) or of T or a class derived
    // from it; -1 when there is none or AStartAt is past the end (a negative start counts from the first).
    template <class T> int FindInstanceOf(bool AExact = true, int AStartAt = 0) const {
        for (int i = AStartAt < 0 ? 0 : AStartAt; i < Count(); ++i) {
            const TRLBTitulo& item = *FItems[static_cast<std::size_t>(i)];
            if (AExact ? typeid(item) == typeid(T) : dynamic_cast<const T*>(&item) != nullptr)
                return i;
        }
        return -1;
    }
    TRLBTitulo& operator[](int index) { return *FItems.at(static_cast<std::size_t>(index)); }
    const TRLBTitulo& operator[](int index) const { return *FItems.at(static_cast<std::size_t>(index)); }

private:
    std::vector<std::unique_ptr<TRLBTitulo>> FItems;
};

// The remittance and return driver: the file, its number, date, layout and titles.
// The text of an occurrence in the file report; "Outra ocorrência não identificada" for one without its own.
std::string TextoOcorrencia(TTipoOcorrencia AOcorrencia);

class TRLBRemessa {
public:
    std::string NomeArquivo;
    int NumeroArquivo = 0;
    TDateTime DataArquivo;
    TLayoutArquivo LayoutArquivo = TLayoutArquivo::laCNAB400;
    TTipoMovimento TipoMovimento = TTipoMovimento::tmRetorno;
    TRLTituloList Titulos;

    // Has the first title's bank write the remittance in LayoutArquivo, and saves it to NomeArquivo with CR
    // LF line ends when the bank succeeds.
    bool GerarRemessa();
    // Reads NomeArquivo without its empty lines, picks layout and bank by the first line and has the bank
    // read the titles. False for a file of fewer than 3 lines.
    bool LerRetorno();
    // The same on lines already read (the file's bytes, one record per line, without line ends).
    bool LerRetorno(std::vector<std::string> linhas);
    // A new text report of the file and its titles (RLBoleto.Relatorio.cpp), one line an item.
    std::vector<std::string> Relatorio() const;

    // A memory dataset of the caller's, which CarregaDataset fills; the driver holds it without owning it, so
    // a dataset the caller has released is never touched.
    std::weak_ptr<Platform::Report::TRowSet> Dataset;
    // Empties Dataset and appends one row per title, by field name, with the values the title holds (as the
    // text report shows them): the occurrence, "OcorrenciaOriginal", the numbers, dates as short-date texts,
    // the amounts, and per person (prefix "Cedente" or "Sacado") name, document, address and bank account.
    // True once it has run; without a dataset (none set, or released) it raises and changes nothing.
    bool CarregaDataset();
};

// A bank class: a table of the operations that a bank offers; an empty operation is one the bank lacks.
// The four texts a bank prints on its slips.
struct RBoletoFormatado {
    std::string AgenciaCodigoCedente, EspecieDocumento, Carteira, NossoNumero;
};

struct RRLBancoClasse {
    std::function<RBoletoFormatado(const TRLBTitulo&)> FormatarBoleto;
    std::function<std::string()> GetNomeBanco;
    std::function<int()> GetImagem;
    std::function<std::string(const TRLBTitulo&)> CalcularDigitoNossoNumero;
    std::function<std::string(const TRLBTitulo&)> GetCampoLivreCodigoBarra;
    std::function<bool(TRLBRemessa&, std::vector<std::string>&)> GerarRemessa;
    std::function<bool(TRLBRemessa&, const std::vector<std::string>&)> LerRetorno;
};

// The bank class named "TRLBanco" + the 3-digit code, or null: only TRLBanco001 and TRLBanco237 exist.
const RRLBancoClasse* FindBancoClasse(std::string_view nomeClasse);

// Fits a text into a fixed-width field: upper case, trimmed, accents replaced by plain letters, other
// non-ASCII characters and "?" by blanks; left-aligned texts are cut at the end, right-aligned ones lose
// their head. A fill character that is not a letter or digit becomes a blank.
std::string AjustarTexto(std::string_view texto, int tamanho, bool esquerda = true, char preenchimento = ' ');
// Weights 2, 1, 2, ... from the right; the digits of the products are summed. EConvertError on a non-digit.
std::string CalcularModulo10(std::string_view digitos);
// Weight base 2: weights 9..2 from the right; any other base: 2..base. The remainder, or 11 minus it; above 9
// gives "0", except for bases 2 and 7, which return "10" and "11" for the caller to map.
std::string CalcularModulo11(std::string_view digitos, int base = 9, bool resto = false);
// Days since 1997-10-07; from 2025-02-22 (day 10000) the count starts again at 1000, as the barcode standard
// does. A date before 1997-10-07 is refused.
std::string CalcularFatorVencimento(TDateTime data);
// The report engine's interleaved 2 of 5 pattern ("0000", the pairs with 1 wide and 0 narrow, "100") of the
// code, an odd count of digits taking a leading zero; "Erro" for a code with a non-digit.
std::string CodificarI25(std::string_view codigo);
// The text written through an edit mask of the platform's notation: "0" a required digit, "#" an optional
// one, "\" makes the next character a literal, a leading "!" aligns the value to the right (missing
// positions become the blank character), ";0" says the value holds no literals, the last ";" part gives the
// blank character ("!000\.000\.000\-00;0; " writes a CPF).
std::string AplicarMascara(std::string_view mascara, std::string_view texto);

} // namespace Zuv::Dam
