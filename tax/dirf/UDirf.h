// The DIRF yearly return of a public-body service taker: the declaration tree (responsible person, declarant,
// revenue-code blocks, beneficiaries with their month maps), the layout of each reference year from 2015 to
// 2025, the record lines and the bytes of the file.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "Platform.Rtl.Decimal.h"
#include "Vantrel.Exceptions.h"

namespace Zuv::Dirf {

// A declaration that cannot be written as the layout asks (an amount too long for its field, a month given
// twice or outside 1..12); the message is for the user.
ZUV_DECLARE_EXCEPTION(EDirfException, Vantrel::Core::EBusinessException)

// How the monthly lines RTRT, RTPO and RTIRF are written.
enum class TRegraLinhaMensal {
    QualquerMesInformado, // when the map holds at least one month
    ValorAcimaDeZero      // when at least one value is above zero
};

// One reference year's published layout.
struct RDirfLeiaute {
    int AnoReferencia;
    const char* IdentificadorLeiaute;
    int IndicadoresDecpj; // "N" fields after the responsible person's CPF in DECPJ
    int CamposBpfdec;     // 3 or 5
    bool RemoveAcentos;   // of the DECPJ, BPFDEC and BPJDEC names
    TRegraLinhaMensal RegraLinhaMensal;
    bool RemoveSeparadores; // ".", "/" and "-" removed from the whole file
};

// The layouts of 2015 to 2025, oldest first.
const std::vector<RDirfLeiaute>& DirfLeiautes();
// The layout of a reference year; null outside 2015..2025.
const RDirfLeiaute* DirfLeiaute(int AAnoReferencia);

// Month (1..12) -> amount in reais.
using TValoresMensais = std::map<int, Platform::Rtl::TDecimal>;
// Sets a month's amount; a month outside 1..12 or given twice is refused.
void AdicionarMes(TValoresMensais& AValores, int AMes, const Platform::Rtl::TDecimal& AValor);

// Accented letters to plain ones (the shell's text helper is handed in, since this layer sits below it).
using TRemoverAcentos = std::function<std::string(std::string_view)>;

// Every record: the lines of the object and of everything under it.
class IDirfRegistro {
public:
    virtual ~IDirfRegistro() = default;
    virtual std::vector<std::string> getLinhaRegistro() const = 0;
};

class TDirfResponsavel {
public:
    TDirfResponsavel(std::string ACpf, std::string ANome, std::string ADdd, std::string ATelefone)
        : Cpf(std::move(ACpf)), Nome(std::move(ANome)), Ddd(std::move(ADdd)), Telefone(std::move(ATelefone)) {
    }
    std::string Cpf, Nome, Ddd, Telefone;
};

class TDirfBeneficiarioPf {
public:
    TDirfBeneficiarioPf() = default;
    TDirfBeneficiarioPf(std::string ACpf, std::string ANome) : Cpf(std::move(ACpf)), Nome(std::move(ANome)) {}
    std::string Cpf, Nome;
    TValoresMensais RTRT, RTPO, RTIRF;
};

class TDirfBeneficiarioPj {
public:
    TDirfBeneficiarioPj() = default;
    TDirfBeneficiarioPj(std::string ACnpj, std::string ANomeEmpresarial)
        : Cnpj(std::move(ACnpj)), NomeEmpresarial(std::move(ANomeEmpresarial)) {}
    std::string Cnpj, NomeEmpresarial;
    TValoresMensais RTRT, RTIRF;
};

// "0588" holds the person beneficiaries, "1708" the company ones.
class TDirfCodigoReceita {
public:
    static constexpr const char* PessoaFisica = "0588";
    static constexpr const char* PessoaJuridica = "1708";
    explicit TDirfCodigoReceita(std::string ACodigoReceita) : CodigoReceita(std::move(ACodigoReceita)) {}
    std::string CodigoReceita;
    std::vector<std::unique_ptr<TDirfBeneficiarioPf>> BeneficiariosPf;
    std::vector<std::unique_ptr<TDirfBeneficiarioPj>> BeneficiariosPj;
};

class TDirfDeclarantePj {
public:
    TDirfDeclarantePj(std::string ACnpj, std::string ANomeEmpresarial, std::string ACpfResponsavelPeloCnpj)
        : Cnpj(std::move(ACnpj)), NomeEmpresarial(std::move(ANomeEmpresarial)),
          CpfResponsavelPeloCnpj(std::move(ACpfResponsavelPeloCnpj)) {}
    std::string Cnpj, NomeEmpresarial;
    int NaturezaDeclarante = 2;
    std::string CpfResponsavelPeloCnpj;
    std::vector<std::unique_ptr<TDirfCodigoReceita>> Receitas;
};

// The declaration (the root): one reference year's layout over the tree it owns.
class TDirfPj : public IDirfRegistro {
public:
    // EDirfException for a year outside 2015..2025; the accent remover is needed from 2017.
    TDirfPj(int AAnoReferencia, TRemoverAcentos ARemoverAcentos);

    const RDirfLeiaute& Leiaute() const { return *FLeiaute; }
    std::string AnoReferencia() const;
    std::string AnoCalendario() const;
    std::string IndicadorRetificadora() const { return "N"; }
    std::string IdentificadorLeiaute() const { return FLeiaute->IdentificadorLeiaute; }

    std::unique_ptr<TDirfResponsavel> Responsavel;
    std::unique_ptr<TDirfDeclarantePj> DeclarantePj;

    // Dirf, RESPO, DECPJ, the revenue blocks, FIMDirf. EDirfException for an amount of more than 13 digits.
    std::vector<std::string> getLinhaRegistro() const override;

private:
    const RDirfLeiaute* FLeiaute;
    TRemoverAcentos FRemoverAcentos;
};

// An amount in reais as the layout's field: whole centavos (half away from zero), no separators; more than 13
// characters is refused with the beneficiary's document and the month in the message.
std::string TextoValor(const Platform::Rtl::TDecimal& AValor, std::string_view ADocumento, int AMes);
// A text field as it may stand in a record: "|" and control characters removed.
std::string LimparCampo(std::string_view ATexto);
// The file: every line followed by CR LF, in Windows-1252 (a character it lacks becomes "?"), no byte-order
// mark.
std::string TextoArquivo(const std::vector<std::string>& ALinhas);

} // namespace Zuv::Dirf
