// The bank-slip kit's layout: the queue of slips and the renderer of its three models (preview, print, PDF).
#include "BoletoLayout.h"
#include <mutex>
#include "Platform.Report.Format.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Text.h"

namespace Zuv::Dam {

using Platform::Rtl::FormatFloat;
using Platform::Rtl::UpperCase;

namespace {

// Turns bank-slip titles into rows of printed texts, queues the rows and hands the queue to a
// renderer. A title's Preparar appends its row to one process-wide layout; Visualizar, Imprimir or
// SalvarPDF then takes the whole queue out and draws it with the model, flags and bank of the
// title it is called on. Several titles can thus be prepared first and come out as one document.
// The renderer sits in a shared slot that this mutex guards, and the report engine's renderer is
// used while the slot is empty.
std::mutex& RendererLock() {
    static std::mutex lock;
    return lock;
}

// Built on first use, so static initialisers elsewhere may install a renderer in any order. Hold
// RendererLock while touching the reference.
std::shared_ptr<IBoletoRenderer>& Renderer() {
    static std::shared_ptr<IBoletoRenderer> renderer;
    return renderer;
}

// A registration type other than person or company gets neither label nor mask: the number is
// printed as stored.
std::string CpfCnpj(const TrlPessoa& APessoa) {
    switch (APessoa.TipoInscricao) {
    case TTipoInscricao::tiPessoaFisica:
        return "CPF: " + AplicarMascara("!000\\.000\\.000\\-00;0; ", APessoa.NumeroCPFCGC);
    case TTipoInscricao::tiPessoaJuridica:
        return "CNPJ: " + AplicarMascara("!00\\.000\\.000\\/0000\\-00;0; ", APessoa.NumeroCPFCGC);
    default:
        return APessoa.NumeroCPFCGC;
    }
}

std::string Cep(const std::string& ACep) {
    return AplicarMascara("00000-000;0; ", ACep);
}

std::string Valor(const TDecimal& AValor) {
    return FormatFloat("#,##0.00", AValor);
}

} // namespace

TLayoutBoleto& TLayoutBoleto::Instancia() {
    static TLayoutBoleto layout;
    return layout;
}

// A rendering already under way is not disturbed: Executar holds its own shared_ptr to the
// renderer it started with.
void TLayoutBoleto::SetRenderer(std::shared_ptr<IBoletoRenderer> ARenderer) {
    std::lock_guard lock(RendererLock());
    Renderer() = std::move(ARenderer);
}

std::string TLayoutBoleto::SiglaEspecie(TEspecieDocumento AEspecie) {
    using E = TEspecieDocumento;
    switch (AEspecie) {
    case E::edApoliceSeguro:
        return "AP";
    case E::edCheque:
        return "CH";
    case E::edDuplicataMercantil:
        return "DM";
    case E::edDuplicataMercantialIndicacao:
        return "DMI";
    case E::edDuplicataRural:
        return "DR";
    case E::edDuplicataServico:
        return "DS";
    case E::edDuplicataServicoIndicacao:
        return "DSI";
    case E::edFatura:
        return "FAT";
    case E::edLetraCambio:
        return "LC";
    case E::edMensalidadeEscolar:
        return "ME";
    case E::edNotaCreditoComercial:
        return "NCC";
    case E::edNotaCreditoExportacao:
        return "NCE";
    case E::edNotaCreditoIndustrial:
        return "NCI";
    case E::edNotaCreditoRural:
        return "NCR";
    case E::edNotaDebito:
        return "ND";
    case E::edNotaPromissoria:
        return "NP";
    case E::edNotaPromissoriaRural:
        return "NPR";
    case E::edNotaSeguro:
        return "NS";
    case E::edParcelaConsorcio:
        return "PC";
    case E::edRecibo:
        return "RC";
    case E::edTriplicataMercantil:
        return "TM";
    case E::edTriplicataServico:
        return "TS";
    default:
        return {};
    }
}

// Works on the title alone and never touches the queue, so a refused bank raises before anything
// is queued.
RBoletoImpresso TLayoutBoleto::Dados(const TRLBTitulo& ATitulo, TDateTime AHoje) {
    const TRLBanco& banco = ATitulo.Cedente.ContaBancaria.Banco;
    const RRLBancoClasse* classe = FindBancoClasse("TRLBanco" + banco.Codigo());
    // Both tests must pass: the bank needs a registered class and must be 001 or 237. Registering
    // a class for a further bank is therefore not enough to print its slips.
    if (!classe || (banco.Codigo() != "001" && banco.Codigo() != "237"))
        throw Platform::Rtl::Exception("Os boletos para o banco " +
                                       AjustarTexto(banco.Codigo(), 3, false, '0') +
                                       " não estão disponíveis");
    RBoletoFormatado f{ATitulo.Cedente.ContaBancaria.CodigoAgencia + "/" + ATitulo.Cedente.CodigoCedente, "",
                       ATitulo.Carteira, ATitulo.NossoNumero + "-" + ATitulo.DigitoNossoNumero()};
    // The bank's own formatter replaces the whole record; no field of the general form is merged
    // in, so the formatter has to fill each one the slip prints.
    if (classe->FormatarBoleto)
        f = classe->FormatarBoleto(ATitulo);

    RBoletoImpresso b;
    // Reading the name sets the bank's logo index, which the slip's logo follows.
    b.NomeBanco = banco.Nome();
    b.ImagemBanco = banco.ImagemBanco();
    b.txtNumeroBanco = banco.Codigo() + "-" + banco.Digito();
    // Without credits the box stays blank instead of showing a zero amount; the interest box below
    // follows the same rule.
    b.txtOutrosAcrescimos =
        ATitulo.ValorOutrosCreditos.Sign() > 0 ? Valor(ATitulo.ValorOutrosCreditos) : std::string();
    b.txtSenha = ATitulo.Senha;
    b.txtLocalPagamento = UpperCase(ATitulo.LocalPagamento);
    b.txtDataVencimento = ATitulo.DataVencimento;
    b.txtNomeCedente = UpperCase(ATitulo.Cedente.Nome);
    b.txtCodigoCedente = f.AgenciaCodigoCedente;
    b.txtNumeroDocumento = Platform::Rtl::Utf8Left(ATitulo.NumeroDocumento, LarguraNumeroDocumento);
    b.txtDataProcessamento = AHoje;
    // Only this printed text is cut. The barcode's length and txtCodigoBaixa further down take
    // f.NossoNumero in full.
    b.txtNossoNumero = Platform::Rtl::Utf8Left(f.NossoNumero, LarguraNossoNumero);
    b.txtEspecie = "R$";
    b.txtValorDocumento = Valor(ATitulo.ValorDocumento);
    b.txtNomeSacado = Platform::Rtl::Utf8Left(UpperCase(ATitulo.Sacado.Nome), LarguraNomeSacado);
    b.txtReferencia = ATitulo.Referencia;
    b.txtDataDocumento = ATitulo.DataDocumento;
    b.txtCpfCnpjCedente = CpfCnpj(ATitulo.Cedente);
    const auto& endCedente = ATitulo.Cedente.Endereco;
    b.txtEnderecoCedente =
        endCedente.Rua + (endCedente.Numero.empty() ? std::string() : "," + endCedente.Numero);
    b.txtCidCedente = endCedente.Cidade;
    b.txtCepCedente = Cep(endCedente.CEP);
    b.txtUfCedente = endCedente.Estado;
    b.txtEspecieDoc = SiglaEspecie(ATitulo.EspecieDocumento);
    // Any value other than adSim prints as "N".
    b.txtAceite = ATitulo.AceiteDocumento == TAceiteDocumento::adSim ? "S" : "N";
    b.txtCarteira = f.Carteira;
    b.txtInstrucoes = Platform::Rtl::JoinStrings(ATitulo.Instrucoes, "\n");
    b.txtMoraMulta = ATitulo.ValorMoraJuros.Sign() > 0 ? Valor(ATitulo.ValorMoraJuros) : std::string();
    // The charged amount is filled only when something is added to the document's value: 100.00
    // with 2.50 of interest and no credits prints 102.50, while 100.00 alone leaves the box blank.
    if (ATitulo.ValorMoraJuros.Sign() > 0 || ATitulo.ValorOutrosCreditos.Sign() > 0)
        b.txtValorCobrado =
            Valor(ATitulo.ValorDocumento + ATitulo.ValorMoraJuros + ATitulo.ValorOutrosCreditos);
    b.txtCpfCnpjSacado = CpfCnpj(ATitulo.Sacado);
    auto endereco = [](const TrlEndereco& e) {
        return UpperCase(e.Rua + ", " + e.Numero + "   " + e.Complemento);
    };
    auto cidade = [](const TrlEndereco& e) {
        return UpperCase(Cep(e.CEP) + "    " + e.Bairro + "    " + e.Cidade + "-" + e.Estado);
    };
    b.txtEnderecoSacado = endereco(ATitulo.Sacado.Endereco);
    b.txtCidadeSacado = cidade(ATitulo.Sacado.Endereco);
    b.txtSacadorAvalista = UpperCase(ATitulo.SacadorAvalista.Nome);
    TRLCobCodBar codigo = ATitulo.CodigoBarra();
    // Set before LinhaDigitavel is called, because the object carries the length into that call.
    // It is measured on the bank's formatted text, separators included.
    codigo.TamanhoNossoNumero = static_cast<int>(Platform::Rtl::Utf8Length(f.NossoNumero));
    b.txtLinhaDigitavel = codigo.LinhaDigitavel();
    b.CodigoBarra = codigo.Codigo;
    b.txtCodigoBaixa = f.NossoNumero;
    b.txtServicos = ATitulo.TextoServico;
    b.txtEnderecoSacadorAvalista = endereco(ATitulo.SacadorAvalista.Endereco);
    b.txtCidadeSacadorAvalista = cidade(ATitulo.SacadorAvalista.Endereco);
    b.txtEmailSacadorAvalista = UpperCase(ATitulo.SacadorAvalista.Endereco.EMail);
    b.txtcpfcnpjsacadoravalista = CpfCnpj(ATitulo.SacadorAvalista);
    return b;
}

void TLayoutBoleto::Preparar(const TRLBTitulo& ATitulo) {
    // Dados runs before the append, so when it raises, both the queue and the dialog flag keep
    // their former state.
    FBoletos.push_back(Dados(ATitulo, Platform::Rtl::Today()));
    FPrintDialog = ATitulo.PrintDialog;
}

void TLayoutBoleto::Executar(const TRLBTitulo& ATitulo, TSaidaBoleto ASaida, const std::string& AArquivo) {
    std::vector<RBoletoImpresso> boletos;
    // The queue is taken out before anything can fail, so slips of a failed output do not turn up
    // in the next one.
    boletos.swap(FBoletos);
    std::shared_ptr<IBoletoRenderer> renderer;
    {
        // The lock covers only the copy of the pointer. Rendering runs outside it, so an open
        // preview does not hold up SetRenderer.
        std::lock_guard lock(RendererLock());
        renderer = Renderer();
    }
    if (!renderer)
        renderer = RelatorioBoleto();
    // The values are positional and must follow the member order of RSaidaBoleto. The dialog flag
    // comes from the title last prepared, the rest from the title passed in.
    RSaidaBoleto saida{ATitulo.ModeloLayoutBoleto,
                       ATitulo.ImpCompEntrega,
                       FPrintDialog,
                       ASaida,
                       AArquivo,
                       ATitulo.Cedente.ContaBancaria.Banco.Codigo(),
                       ATitulo.PathModeloBoleto};
    // The title is captured by reference, so the callback is valid only while Renderizar runs; a
    // renderer must not keep it for later.
    if (ATitulo.OnReport)
        saida.AoRelatorio = [&ATitulo](Platform::Report::TReport& AReport) {
            ATitulo.OnReport(ATitulo, AReport);
        };
    renderer->Renderizar(boletos, saida);
}

void TRLBTitulo::Preparar() const {
    TLayoutBoleto::Instancia().Preparar(*this);
}

void TRLBTitulo::Visualizar() const {
    TLayoutBoleto::Instancia().Executar(*this, TSaidaBoleto::Visualizar);
}

void TRLBTitulo::Imprimir() const {
    TLayoutBoleto::Instancia().Executar(*this, TSaidaBoleto::Imprimir);
}

// Any exception becomes false and its message is dropped. The queue is empty by then, so another
// attempt has to begin with Preparar.
bool TRLBTitulo::SalvarPDF(const std::string& AArquivo) const {
    try {
        TLayoutBoleto::Instancia().Executar(*this, TSaidaBoleto::PDF, AArquivo);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace Zuv::Dam
