// The slip layout of the bank-slip kit: the queue of prepared slips, one row of printed texts per title, and
// the renderer that draws them in one of the three models (normal, booklet, service) as a preview, on the
// printer or into a PDF file.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "RLBoleto.h"

namespace Zuv::Dam {

// The printed texts of one slip (the layout's dataset row).
struct RBoletoImpresso {
    std::string txtLinhaDigitavel, txtNumeroBanco, txtLocalPagamento;
    TDateTime txtDataVencimento;
    std::string txtNomeCedente, txtCodigoCedente, txtCpfCnpjCedente, txtEnderecoCedente, txtCidCedente,
        txtCepCedente, txtUfCedente;
    TDateTime txtDataDocumento;
    std::string txtNumeroDocumento, txtEspecieDoc, txtAceite;
    TDateTime txtDataProcessamento;
    std::string txtNossoNumero, txtUsoBanco, txtCarteira, txtEspecie, txtQuantidade, txtValorMoeda,
        txtValorDocumento, txtInstrucoes, txtDesconto, txtMoraMulta, txtValorCobrado, txtCpfCnpjSacado,
        txtNomeSacado, txtEnderecoSacado, txtCidadeSacado, txtCodigoBaixa, txtSacadorAvalista, txtReferencia,
        txtSenha, txtOutrosAcrescimos, txtOutrasDeducoes;
    std::string CodigoBarra; // the 44 digits
    std::string txtServicos, txtEnderecoSacadorAvalista, txtCidadeSacadorAvalista, txtEmailSacadorAvalista,
        txtcpfcnpjsacadoravalista;
    int ImagemBanco = 0;
    // The bank's name, printed where no logo of the bank is at hand.
    std::string NomeBanco;
};

// Where rendered slips go.
enum class TSaidaBoleto { Visualizar, Imprimir, PDF };

// How one document of queued slips is rendered: the title's model and flags, the output and the PDF file.
struct RSaidaBoleto {
    TModeloBoleto Modelo = TModeloBoleto::tpNormal;
    bool ImpCompEntrega = true;
    bool PrintDialog = true;
    TSaidaBoleto Saida = TSaidaBoleto::Visualizar;
    std::string Arquivo;
    // The title's bank code and the folder of the slip templates (PathModeloBoleto; empty: none).
    std::string Banco;
    std::string PathModeloBoleto;
    // The title's OnReport over the report about to be prepared (none without one); a renderer of the
    // report engine calls it once the report has its rows.
    std::function<void(Platform::Report::TReport&)> AoRelatorio;
};

// Draws queued slips. Raises on failure; the layout empties its queue either way.
class IBoletoRenderer {
public:
    virtual ~IBoletoRenderer() = default;
    virtual void Renderizar(const std::vector<RBoletoImpresso>& ABoletos, const RSaidaBoleto& ASaida) = 0;
};

// The report engine's renderer (BoletoLayout.Relatorio.cpp): the three models on A4 portrait pages, the
// interleaved 2 of 5 barcode of each compensation slip, the preview, the printer and PDF files. It is the
// layout's renderer until another one is installed.
std::shared_ptr<IBoletoRenderer> RelatorioBoleto();

// The report engine's renderer prints with a template file of the folder PathModeloBoleto when there is one:
// "ImpBoleto" + the bank code + the engine's extension (ImpBoleto001.zrt), else "ImpBoleto" + the extension.
// The file found for a bank's slips, or empty.
std::string ArquivoModeloBoleto(const std::string& APasta, const std::string& ABanco);
// Writes the built-in slip layout (its three models as pages 1 to 3) as such a file: a municipality's
// starting point for its own. EReportError when the file cannot be written.
void GravarModeloBoleto(const std::string& AArquivo);

// The process's slip layout.
class TLayoutBoleto {
public:
    static TLayoutBoleto& Instancia();
    // An empty renderer restores the report engine's.
    static void SetRenderer(std::shared_ptr<IBoletoRenderer> ARenderer);

    // PrepararDados: appends the title's slip; the printer dialog of the next print follows the title last
    // prepared. A bank other than 001 and 237 is refused.
    void Preparar(const TRLBTitulo& ATitulo);
    bool PrintDialog() const { return FPrintDialog; }
    const std::vector<RBoletoImpresso>& Boletos() const { return FBoletos; }
    // Renders every queued slip in the title's model and empties the queue.
    void Executar(const TRLBTitulo& ATitulo, TSaidaBoleto ASaida, const std::string& AArquivo = {});
    void Limpar() { FBoletos.clear(); }

    // The texts of one slip, as Preparar queues it (today is the processing date). The document number,
    // the nosso-número text and the payer's name are cut to the widths of their columns.
    static RBoletoImpresso Dados(const TRLBTitulo& ATitulo, TDateTime AHoje);
    static constexpr std::size_t LarguraNumeroDocumento = 20, LarguraNossoNumero = 30,
                                 LarguraNomeSacado = 100;
    // The species' abbreviation ("DM", "RC", ...); empty for one without.
    static std::string SiglaEspecie(TEspecieDocumento AEspecie);

private:
    std::vector<RBoletoImpresso> FBoletos;
    bool FPrintDialog = true;
};

} // namespace Zuv::Dam
