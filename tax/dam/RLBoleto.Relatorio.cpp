// The text report of a remittance or return file: the file's head, then one block per title with the values
// it holds, its beneficiary and its payer.
#include <algorithm>
#include "Platform.Report.Data.h"
#include "Platform.Report.Format.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Text.h"
#include "RLBoleto.h"

namespace Zuv::Dam {

namespace {

using Platform::Rtl::Trim;
using Platform::Rtl::TValue;

// Renders the titles of a remittance or return file twice: Relatorio as lines of text,
// CarregaDataset as rows of a dataset. Both go through the Presente overloads to leave out what a
// title does not hold, and share the occurrence texts, the masks, the bank's description and the
// credit calculation. TLinhas writes straight into the report's list, while TValoresTitulo gathers
// the named values of one row and settles repeated names at the end. The two outputs differ on
// purpose in places, such as the bank names and the conditions for some fields, so a change to one
// does not carry over to the other.
bool Presente(const std::string& AValor) {
    return !Trim(AValor).empty();
}
// A date of zero stands for no date.
bool Presente(TDateTime AData) {
    return AData.Value() != 0;
}
// Zero and negative amounts both count as absent, so the helpers built on this leave them out.
// Amounts that must appear regardless go through Add or Sempre.
bool Presente(const TDecimal& AValor) {
    return AValor.Sign() > 0;
}

// Prints at least one digit before the decimal separator and exactly two after it, with the
// thousands grouped.
std::string ValorTexto(const TDecimal& AValor) {
    return Platform::Rtl::FormatFloat("#,##0.00", AValor);
}

// Appends labelled lines to a list it does not own, so the list must outlive it. The helpers for
// text, dates and amounts skip the whole line, label included, when the value is absent; Add
// writes without a test.
class TLinhas {
public:
    explicit TLinhas(std::vector<std::string>& ALinhas) : F(ALinhas) {}
    void Add(std::string ALinha) { F.push_back(std::move(ALinha)); }
    void Texto(const char* ARotulo, const std::string& AValor) {
        if (Presente(AValor))
            Add(ARotulo + AValor);
    }
    void Data(const char* ARotulo, TDateTime AValor) {
        if (Presente(AValor))
            Add(ARotulo + Platform::Rtl::DateToStr(AValor));
    }
    void Numero(const char* ARotulo, const TDecimal& AValor) {
        if (Presente(AValor))
            Add(ARotulo + ValorTexto(AValor));
    }

private:
    std::vector<std::string>& F;
};

// What the bank credits for a title.
TDecimal ValorCredito(const TRLBTitulo& ATitulo) {
    // A document of 100.00 with a collection cost of 2.50, a discount of 10.00, interest of 1.00
    // and other expenses of 0.50 gives 88.00. ValorIOF takes no part. The result may be zero or
    // negative, and the callers show it even then.
    return ATitulo.ValorDocumento - ATitulo.ValorDespesaCobranca - ATitulo.ValorAbatimento -
           ATitulo.ValorDesconto + ATitulo.ValorMoraJuros + ATitulo.ValorOutrosCreditos -
           ATitulo.ValorOutrasDespesas;
}

// The person's document under the mask of its kind; any other kind as it stands.
std::string DocumentoMascarado(const TrlPessoa& APessoa) {
    switch (APessoa.TipoInscricao) {
    case TTipoInscricao::tiPessoaFisica:
        // Eleven digit places: a mask of fourteen would print a CPF behind blanks and a stray dot.
        return AplicarMascara("!###\\.###\\.###\\-##;0; ", APessoa.NumeroCPFCGC);
    case TTipoInscricao::tiPessoaJuridica:
        // Fourteen digit places, in groups of 2, 3, 3, 4 and 2. The doubled backslashes are single
        // ones in the mask, where they mark the next character as a literal.
        return AplicarMascara("!##\\.###\\.###\\/####\\-##;0; ", APessoa.NumeroCPFCGC);
    default:
        return APessoa.NumeroCPFCGC;
    }
}

// Eight digit places, five and three. The text is trimmed first so that padding does not reach the
// mask.
std::string CepMascarado(const TrlEndereco& AEndereco) {
    return AplicarMascara("#####\\-###;0; ", Trim(AEndereco.CEP));
}

// "code-digit - name" of the person's bank ("800" is Banco do Brasil's automatic debit); empty without a
// code.
std::string BancoDaConta(const TRLContaBancaria& AConta, bool AItauPor040) {
    const std::string& codigo = AConta.Banco.Codigo();
    // The code is answered before the bank's own name and digit are asked for, so neither is
    // looked up for "800".
    if (codigo == "800")
        return "001-9 - BANCO DO BRASIL";
    // The dataset passes true and the report false: the same account with code "040" is named as
    // bank 341 in the dataset, while the report looks 040 up as it is.
    if (AItauPor040 && codigo == "040")
        return "341-7 - BANCO ITAÚ";
    // Callers take the empty text as "no account" and leave the bank out.
    if (codigo.empty())
        return {};
    std::string nome;
    try {
        nome = AConta.Banco.Nome();
    } catch (const Platform::Rtl::Exception&) {
        // A bank the kit has no class for is named by its code alone.
    }
    return codigo + "-" + AConta.Banco.Digito() + " - " + nome;
}

// Writes the block of one person. ACedente is given for the beneficiary alone, whose code is not
// part of TrlPessoa; null leaves that line out.
void Pessoa(TLinhas& ALinhas, const TrlPessoa& APessoa, const TrlCedente* ACedente) {
    // The labels follow the same kinds as DocumentoMascarado, so a new kind of registration needs
    // a case in both.
    switch (APessoa.TipoInscricao) {
    case TTipoInscricao::tiPessoaFisica:
        ALinhas.Add(" Nome / CPF      : " + APessoa.Nome + " / " + DocumentoMascarado(APessoa));
        break;
    case TTipoInscricao::tiPessoaJuridica:
        ALinhas.Add(" Nome / CNPJ     : " + APessoa.Nome + " / " + DocumentoMascarado(APessoa));
        break;
    default:
        ALinhas.Add(" Nome / Inscrição: " + APessoa.Nome + " / " + DocumentoMascarado(APessoa));
        break;
    }
    const TrlEndereco& e = APessoa.Endereco;
    // One filled part is enough to print the line. The missing parts then leave their separators
    // standing, so the order of the parts stays recognisable.
    if (Presente(e.Rua) || Presente(e.Numero) || Presente(e.Complemento) || Presente(e.Bairro) ||
        Presente(e.Cidade) || Presente(e.Estado) || Presente(e.CEP))
        ALinhas.Add(" Endereço        : " + Trim(e.Rua) + " " + Trim(e.Numero) + " " + Trim(e.Complemento) +
                    " - " + Trim(e.Bairro) + " - " + Trim(e.Cidade) + " - " + Trim(e.Estado) + " - " +
                    CepMascarado(e));
    const TRLContaBancaria& conta = APessoa.ContaBancaria;
    const std::string banco = BancoDaConta(conta, false);
    // The bank decides whether the line appears: without a bank code, a branch or account number
    // on its own is not printed.
    if (!banco.empty())
        ALinhas.Add(" Banco/Ag./Conta : " + banco + " / " + Trim(conta.CodigoAgencia) + " / " +
                    Trim(conta.NumeroConta) + "-" + Trim(conta.DigitoConta));
    // Both the code and its digit are needed here, while the dataset is content with either of
    // them.
    if (ACedente && Presente(ACedente->CodigoCedente) && Presente(ACedente->DigitoCodigoCedente))
        ALinhas.Add(" Código cedente  : " + Trim(ACedente->CodigoCedente) + "-" +
                    Trim(ACedente->DigitoCodigoCedente));
}

// One dataset row of a title: the values it holds, by field name.
class TValoresTitulo {
public:
    // An absent value adds no pair at all, so the row does not name that field. The value is
    // stored as given; trimming serves the test alone.
    void Texto(const std::string& ACampo, const std::string& AValor) {
        if (Presente(AValor))
            F.emplace_back(ACampo, TValue(AValor));
    }
    // Stores the date as formatted text, for the fields that the dataset receives as text; Data
    // below stores the date value itself.
    void DataTexto(const std::string& ACampo, TDateTime AValor) {
        if (Presente(AValor))
            F.emplace_back(ACampo, TValue(Platform::Rtl::DateToStr(AValor)));
    }
    void Data(const std::string& ACampo, TDateTime AValor) {
        if (Presente(AValor))
            F.emplace_back(ACampo, TValue(AValor));
    }
    void Numero(const std::string& ACampo, const TDecimal& AValor) {
        if (Presente(AValor))
            F.emplace_back(ACampo, TValue(AValor));
    }
    // Skips the Presente test, for fields that every row must carry even when the amount is zero.
    void Sempre(const std::string& ACampo, TValue AValor) { F.emplace_back(ACampo, std::move(AValor)); }
    // A field set twice keeps its last value.
    std::vector<std::pair<std::string, TValue>> Valores() const {
        std::vector<std::pair<std::string, TValue>> valores;
        for (const auto& par : F) {
            const std::string& campo = par.first;
            // Looks for the name among those already taken: a new one is appended, a known one has
            // its value replaced in its old place. Setting A=1, B=2, A=3 gives A=3, B=2.
            auto it =
                std::find_if(valores.begin(), valores.end(), [&](const auto& p) { return p.first == campo; });
            if (it == valores.end())
                valores.emplace_back(campo, par.second);
            else
                it->second = par.second;
        }
        return valores;
    }

private:
    std::vector<std::pair<std::string, TValue>> F;
};

// The prefix, "Cedente" or "Sacado", makes two sets of field names from one list, so a field added
// here must exist in the dataset under both.
void PessoaDataset(TValoresTitulo& AValores, const std::string& APrefixo, const TrlPessoa& APessoa) {
    const TrlEndereco& e = APessoa.Endereco;
    AValores.Texto(APrefixo + "Nome", APessoa.Nome);
    if (Presente(APessoa.NumeroCPFCGC))
        AValores.Texto(APrefixo + "NumeroCPFCGC", DocumentoMascarado(APessoa));
    // The test comes before the joining, because the ", " alone would pass as a value and fill the
    // field for a person without an address. A street without a number gives "Rua A, ".
    if (Presente(e.Rua) || Presente(e.Numero))
        AValores.Texto(APrefixo + "EndRua", Trim(e.Rua) + ", " + Trim(e.Numero));
    AValores.Texto(APrefixo + "EndComplemento", e.Complemento);
    AValores.Texto(APrefixo + "EndBairro", e.Bairro);
    AValores.Texto(APrefixo + "EndCidade", e.Cidade);
    AValores.Texto(APrefixo + "EndEstado", e.Estado);
    if (Presente(e.CEP))
        AValores.Texto(APrefixo + "EndCEP", CepMascarado(e));
    const TRLContaBancaria& conta = APessoa.ContaBancaria;
    // Unlike in the report, the branch and the account are set on their own tests and do not
    // depend on the bank being known.
    AValores.Texto(APrefixo + "Banco", BancoDaConta(conta, true));
    AValores.Texto(APrefixo + "Agencia", conta.CodigoAgencia);
    // Same reason as for the street: the joining "-" would count as text by itself.
    if (Presente(conta.NumeroConta))
        AValores.Texto(APrefixo + "Conta", Trim(conta.NumeroConta) + "-" + Trim(conta.DigitoConta));
}

} // namespace

// Serves both the report and the dataset, so a changed wording shows in both. A new occurrence
// type compiles without a case of its own and falls to the default text, so it has to be added
// here by hand.
std::string TextoOcorrencia(TTipoOcorrencia AOcorrencia) {
    using O = TTipoOcorrencia;
    switch (AOcorrencia) {
    case O::toRemessaRegistrar:
        return "Registrar o título no banco";
    case O::toRemessaBaixar:
        return "Baixar o título no banco";
    case O::toRemessaDebitarEmConta:
        return "Debitar em conta";
    case O::toRemessaConcederAbatimento:
        return "Conceder abatimento";
    case O::toRemessaCancelarAbatimento:
        return "Cancelar abatimento";
    case O::toRemessaConcederDesconto:
        return "Conceder desconto";
    case O::toRemessaCancelarDesconto:
        return "Cancelar desconto";
    case O::toRemessaAlterarVencimento:
        return "Alterar vencimento";
    case O::toRemessaProtestar:
        return "Protestar o título";
    case O::toRemessaCancelarInstrucaoProtesto:
        return "Cancelar instrução de protesto";
    case O::toRemessaDispensarJuros:
        return "Dispensar juros";
    case O::toRemessaAlterarNomeEnderecoSacado:
        return "Alterar nome e endereço do sacado";
    case O::toRemessaOutrasOcorrencias:
        return "Outra ocorrência de remessa";
    case O::toRetornoRegistroConfirmado:
        return "O registro do título foi confirmado";
    case O::toRetornoRegistroRecusado:
        return "O registro do título foi recusado";
    case O::toRetornoComandoRecusado:
        return "O comando foi recusado";
    case O::toRetornoLiquidado:
        return "O título foi liquidado";
    case O::toRetornoBaixado:
        return "O título foi baixado";
    case O::toRetornoRecebimentoInstrucaoBaixar:
        return "Recebimento de instrução para baixar";
    case O::toRetornoBaixaOuLiquidacaoEstornada:
        return "A baixa ou liquidação foi estornada";
    case O::toRetornoTituloEmSer:
        return "Título em ser";
    case O::toRetornoRecebimentoInstrucaoConcederAbatimento:
        return "Recebimento de instrução para conceder abatimento";
    case O::toRetornoAbatimentoConcedido:
        return "O abatimento foi concedido";
    case O::toRetornoRecebimentoInstrucaoCancelarAbatimento:
        return "Recebimento de instrução para cancelar abatimento";
    case O::toRetornoAbatimentoCancelado:
        return "O abatimento foi cancelado";
    case O::toRetornoRecebimentoInstrucaoConcederDesconto:
        return "Recebimento de instrução para conceder desconto";
    case O::toRetornoDescontoConcedido:
        return "O desconto foi concedido";
    case O::toRetornoRecebimentoInstrucaoCancelarDesconto:
        return "Recebimento de instrução para cancelar desconto";
    case O::toRetornoDescontoCancelado:
        return "O desconto foi cancelado";
    case O::toRetornoRecebimentoInstrucaoAlterarDados:
        return "Recebimento de instrução para alterar dados";
    case O::toRetornoDadosAlterados:
        return "Os dados foram alterados";
    case O::toRetornoRecebimentoInstrucaoAlterarVencimento:
        return "Recebimento de instrução para alterar vencimento";
    case O::toRetornoVencimentoAlterado:
        return "O vencimento foi alterado";
    case O::toRetornoRecebimentoInstrucaoProtestar:
        return "Recebimento de instrução para protestar";
    case O::toRetornoProtestado:
        return "O título foi protestado";
    case O::toRetornoRecebimentoInstrucaoSustarProtesto:
        return "Recebimento de instrução para sustar protesto";
    case O::toRetornoProtestoSustado:
        return "O protesto foi sustado";
    case O::toRetornoDebitoEmConta:
        return "Débito em conta";
    case O::toRetornoRecebimentoInstrucaoAlterarNomeSacado:
        return "Recebimento de instrução para alterar nome do sacado";
    case O::toRetornoNomeSacadoAlterado:
        return "O nome do sacado foi alterado";
    case O::toRetornoRecebimentoInstrucaoAlterarEnderecoSacado:
        return "Recebimento de instrução para alterar endereço do sacado";
    case O::toRetornoEnderecoSacadoAlterado:
        return "O endereço do sacado foi alterado";
    case O::toRetornoEncaminhadoACartorio:
        return "O título foi encaminhado a cartório";
    case O::toRetornoRetiradoDeCartorio:
        return "O título foi retirado de cartório";
    case O::toRetornoRecebimentoInstrucaoDispensarJuros:
        return "Recebimento de instrucão para dispensar juros";
    case O::toRetornoJurosDispensados:
        return "Os juros foram dispensados";
    case O::toRetornoManutencaoTituloVencido:
        return "Manutenção de título vencido";
    case O::toRetornoRecebimentoInstrucaoAlterarTipoCobranca:
        return "Recebimento de instrução para alterar tipo de cobrança";
    case O::toRetornoTipoCobrancaAlterado:
        return "O tipo de cobrança foi alterado";
    case O::toRetornoDespesasProtesto:
        return "Despesas de protesto";
    case O::toRetornoDespesasSustacaoProtesto:
        return "Despesas de sustação de protesto";
    case O::toRetornoProtestoOuSustacaoEstornado:
        return "O protesto ou a sustação foi estornado";
    case O::toRetornoDebitoTarifas:
        return "Débito de tarifas";
    case O::toRetornoOutrasOcorrencias:
        return "Outra ocorrência de retorno";
    case O::toRetornoDataVencimentoInvalida:
        return "Data de Vencimento Inválida";
    // Kept apart from the two "other occurrence" cases above, which are known types of a
    // remittance or a return.
    default:
        return "Outra ocorrência não identificada";
    }
}

// Writes the head once, with its lines present even when a value is empty, and then a block per
// title in the order of Titulos. A file without titles gives the head alone.
std::vector<std::string> TRLBRemessa::Relatorio() const {
    std::vector<std::string> linhas;
    TLinhas l(linhas);
    // The parentheses matter: with braces, 80 would be taken as a character code and each rule
    // would be two characters long.
    const std::string igual(80, '='), traco(80, '-');
    l.Add(igual);
    l.Add("");
    l.Add("Nome do arquivo  : " + NomeArquivo);
    l.Add("Número do arquivo: " + std::to_string(NumeroArquivo));
    l.Add("Data do arquivo  : " + Platform::Rtl::DateTimeToStr(DataArquivo));
    switch (LayoutArquivo) {
    case TLayoutArquivo::laCNAB240:
        l.Add("Layout do arquivo: CNAB240");
        break;
    case TLayoutArquivo::laCNAB250:
        l.Add("Layout do arquivo: CNAB250");
        break;
    case TLayoutArquivo::laCNAB400:
        l.Add("Layout do arquivo: CNAB400");
        break;
    default:
        l.Add("Layout do arquivo: Outro");
        break;
    }
    switch (TipoMovimento) {
    case TTipoMovimento::tmRemessa:
        l.Add("Tipo de movimento: Remessa");
        break;
    case TTipoMovimento::tmRetorno:
        l.Add("Tipo de movimento: Retorno");
        break;
    case TTipoMovimento::tmRemessaTeste:
        l.Add("Tipo de movimento: Remessa - Teste");
        break;
    case TTipoMovimento::tmRetornoTeste:
        l.Add("Tipo de movimento: Retorno - Teste");
        break;
    default:
        l.Add("Tipo de movimento: Outro");
        break;
    }
    l.Add("");
    l.Add(igual);

    for (int i = 0; i < Titulos.Count(); ++i) {
        const TRLBTitulo& t = Titulos[i];
        l.Add("");
        // The two branches differ by one blank in the label, so merging them would change the
        // printed line of this occurrence.
        if (t.TipoOcorrencia == TTipoOcorrencia::toRetornoDataVencimentoInvalida)
            l.Add("Tipo ocorrência : " + TextoOcorrencia(t.TipoOcorrencia));
        else
            l.Add("Tipo ocorrência  : " + TextoOcorrencia(t.TipoOcorrencia));
        // The code has to be present for the line to appear; the description then takes its place
        // when there is one. A description without a code is not printed here, though the dataset
        // takes it.
        if (Presente(t.OcorrenciaOriginal))
            l.Add("Ocorrênc original: " + (Presente(t.DescricaoOcorrenciaOriginal)
                                               ? t.DescricaoOcorrenciaOriginal
                                               : t.OcorrenciaOriginal));
        l.Texto("Motivo rejeição  : ", t.MotivoRejeicaoComando);
        l.Texto("Seu número       : ", t.SeuNumero);
        // The check digit is asked for just when the title does not say it goes without one. No
        // bank is treated specially here, unlike in CarregaDataset.
        if (Presente(t.NossoNumero))
            l.Add("Nosso número     : " + t.NossoNumero +
                  (t.SemDigitoNossoNumero ? "" : "-" + t.DigitoNossoNumero()));
        l.Texto("Carteira         : ", t.Carteira);
        l.Texto("Número documento : ", t.NumeroDocumento);
        l.Data("Data documento   : ", t.DataDocumento);
        l.Data("Data vencimento  : ", t.DataVencimento);
        l.Data("Data ocorrência  : ", t.DataOcorrencia);
        l.Data("Data crédito     : ", t.DataCredito);
        // Printed even when zero, unlike the amounts below.
        l.Add("Valor documento  : " + ValorTexto(t.ValorDocumento));
        l.Numero("Despesa cobrança : ", t.ValorDespesaCobranca);
        l.Data("Abatimento até   : ", t.DataAbatimento);
        l.Numero("Valor abatimento : ", t.ValorAbatimento);
        // The date decides how the same amount is labelled: 5.00 without a date is printed as the
        // discount, and with a date as a discount per day below the date line.
        if (!Presente(t.DataDesconto))
            l.Numero("Valor desconto   : ", t.ValorDesconto);
        else {
            l.Data("Desconto até     : ", t.DataDesconto);
            l.Numero("Vr. desconto/dia : ", t.ValorDesconto);
        }
        // The interest follows the same pattern as the discount, as a total without a date and per
        // day with one.
        if (!Presente(t.DataMoraJuros))
            l.Numero("Valor mora/juros : ", t.ValorMoraJuros);
        else {
            l.Data("Juros a partir de: ", t.DataMoraJuros);
            l.Numero("Valor juros/dia  : ", t.ValorMoraJuros);
        }
        l.Numero("Outros acréscimos: ", t.ValorOutrosCreditos);
        l.Numero("Valor IOF        : ", t.ValorIOF);
        // The credit date decides whether the line appears, not the amount, so a credit of zero or
        // less is printed as well.
        if (Presente(t.DataCredito))
            l.Add("Valor do crédito : " + ValorTexto(ValorCredito(t)));
        l.Data("Protestar em     : ", t.DataProtesto);
        l.Data("Baixar em        : ", t.DataBaixa);
        l.Add("CEDENTE");
        // The beneficiary is passed twice, once as a person and once as the holder of the code
        // printed after the account; the payer below has no such code.
        Pessoa(l, t.Cedente, &t.Cedente);
        l.Add("SACADO");
        Pessoa(l, t.Sacado, nullptr);
        // The instructions become one entry of the list with line breaks inside it, so the number
        // of entries is not the number of printed lines.
        const std::string instrucoes = Platform::Rtl::JoinStrings(t.Instrucoes, "\n");
        if (Presente(instrucoes)) {
            l.Add("<INSTRUÇÕES>     :");
            l.Add(instrucoes);
        }
        l.Add("");
        l.Add(traco);
    }
    return linhas;
}

// Replaces the dataset's contents with one row per title. It works in three steps: build the rows,
// check their field names, then clear and fill.
bool TRLBRemessa::CarregaDataset() {
    // The lock keeps the dataset alive until the method ends. It comes back empty when no dataset
    // was set or when its owner has already released it.
    const auto dataset = Dataset.lock();
    if (!dataset)
        throw Platform::Rtl::EInvalidOperation(
            "Nenhum dataset informado para carregar os títulos do arquivo.");
    // Every row is made before the dataset is touched: a field the dataset lacks leaves it as it was.
    std::vector<std::vector<std::pair<std::string, TValue>>> linhas;
    for (int i = 0; i < Titulos.Count(); ++i) {
        const TRLBTitulo& t = Titulos[i];
        TValoresTitulo v;
        v.Sempre("TipoOcorrencia", TValue(TextoOcorrencia(t.TipoOcorrencia)));
        // Either the code or the description is enough here, and the description wins when both
        // are present.
        if (Presente(t.OcorrenciaOriginal) || Presente(t.DescricaoOcorrenciaOriginal))
            v.Texto("OcorrenciaOriginal", Presente(t.DescricaoOcorrenciaOriginal)
                                              ? t.DescricaoOcorrenciaOriginal
                                              : t.OcorrenciaOriginal);
        v.Texto("MotivoRejeicaoComando", t.MotivoRejeicaoComando);
        v.Texto("DescricaoMotivoRejeicaoComando", t.DescricaoMotivoRejeicaoComando);
        v.Texto("SeuNumero", t.SeuNumero);
        if (Presente(t.NossoNumero)) {
            const std::string& banco = t.Cedente.ContaBancaria.Banco.Codigo();
            // For these bank codes, or when the title is flagged, the number goes out as stored
            // and DigitoNossoNumero is not called. Otherwise a number 123 with the digit 4 gives
            // "123-4".
            const bool comoGuardado =
                banco == "800" || banco == "341" || banco == "040" || t.SemDigitoNossoNumero;
            v.Texto("NossoNumero",
                    comoGuardado ? t.NossoNumero : t.NossoNumero + "-" + t.DigitoNossoNumero());
        }
        v.Texto("Carteira", t.Carteira);
        v.Texto("NumeroDocumento", t.NumeroDocumento);
        // These four dates go in as text, while the discount, interest, protest and write-off
        // dates below go in as date values; the dataset's field types have to match.
        v.DataTexto("DataDocumento", t.DataDocumento);
        v.DataTexto("DataVencimento", t.DataVencimento);
        v.DataTexto("DataOcorrencia", t.DataOcorrencia);
        v.DataTexto("DataCredito", t.DataCredito);
        v.Sempre("ValorDocumento", TValue(t.ValorDocumento));
        v.Numero("ValorDespesaCobranca", t.ValorDespesaCobranca);
        // The abatement has no columns of its own: it goes where the discount goes, and a discount replaces
        // it.
        v.Data("DataDesconto", t.DataAbatimento);
        v.Numero("ValorDesconto", t.ValorAbatimento);
        // The order of these calls carries the rule. An abatement of 10 with no discount leaves 10
        // in the field; with a discount of 5 the later call wins and leaves 5. An absent discount
        // adds no pair and so does not erase the abatement.
        v.Numero("ValorDesconto", t.ValorDesconto);
        v.Data("DataDesconto", t.DataDesconto);
        // The sum goes into the interest field: 2.00 of interest and 3.00 of other credits give
        // 5.00, and the 3.00 also appears in its own field below. The report prints the two
        // separately.
        v.Numero("ValorMoraJuros", t.ValorMoraJuros + t.ValorOutrosCreditos);
        v.Data("DataMoraJuros", t.DataMoraJuros);
        v.Numero("ValorOutrosCreditos", t.ValorOutrosCreditos);
        v.Numero("ValorIOF", t.ValorIOF);
        // Tied to the credit date as in the report, and set even when the credit is zero or less.
        if (Presente(t.DataCredito))
            v.Sempre("ValorCredito", TValue(ValorCredito(t)));
        v.Data("DataProtesto", t.DataProtesto);
        v.Data("DataBaixa", t.DataBaixa);
        PessoaDataset(v, "Cedente", t.Cedente);
        // The test comes before the joining, since a lone "-" would pass as a value.
        if (Presente(t.Cedente.CodigoCedente) || Presente(t.Cedente.DigitoCodigoCedente))
            v.Texto("CedenteCodigoDig",
                    Trim(t.Cedente.CodigoCedente) + "-" + Trim(t.Cedente.DigitoCodigoCedente));
        PessoaDataset(v, "Sacado", t.Sacado);
        v.Texto("Instrucoes", Platform::Rtl::JoinStrings(t.Instrucoes, "\n"));
        // Resolves the fields set twice, so that a row names each field once.
        linhas.push_back(v.Valores());
    }
    // The index is not used; the lookup is made for its failure on an unknown name, which must
    // come before Clear. Moving it into the filling loop would lose the old rows on a missing
    // field.
    for (const auto& linha : linhas)
        for (const auto& [campo, valor] : linha)
            dataset->FieldIndex(campo);
    // Runs for a file without titles too, which leaves the dataset empty and still returns true.
    dataset->Clear();
    for (const auto& linha : linhas)
        dataset->AppendNamedRow(linha);
    // The sole return value; failures leave the method as exceptions.
    return true;
}

} // namespace Zuv::Dam
