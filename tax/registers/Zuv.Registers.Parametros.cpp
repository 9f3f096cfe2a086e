// The rules of the municipality parameters form, free of widgets: checks, copies, images and credentials.
#include "Zuv.Registers.Parametros.h"
#include <sstream>
#include "DataService.Parametro.h"
#include "Entidades.Zuv.h"
#include "Platform.Db.Query.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Rtl.Text.h"
#include "Vantrel.Persistence.Interfaces.h"
#include "Vantrel.Utils.Encryption.h"
#include "Zuv.Registers.Segredos.h"
#include "Zuv.Registers.Tributarios.h"

namespace Zuv::Registers {

using Platform::Orm::Nullable;
using Platform::Rtl::TDecimal;
using Zuv::Model::TParametro;
using T = TTipoAvisoParametro;
using C = TCampoEmpresa;

namespace {

using TGetOpcionalParametro = const Nullable<std::string>& (TParametro::*)() const;
using TSetOpcionalParametro = void (TParametro::*)(const Nullable<std::string>&);
using TGetTextoParametro = const std::string& (TParametro::*)() const;
using TSetTextoParametro = void (TParametro::*)(const std::string&);
using TGetReceitaParametro = const Nullable<int>& (TParametro::*)() const;
using TSetReceitaParametro = void (TParametro::*)(const Nullable<int>&);

// Ties a box of the form to the getter and setter of its nullable text column. PreencherObjeto and
// PreencherCampos walk the same tables in opposite directions, so a plain field is added with one
// line in a table; fields needing a conversion are handled one by one in those two methods.
struct RCampoOpcionalParametro {
    TCampoEmpresa Campo;
    TGetOpcionalParametro Get;
    TSetOpcionalParametro Set;
    bool NuloQuandoVazio; // blank after trimming stores null; otherwise stored as typed, never null
};
// For the columns held as plain text: with no null to store, a blank box is written as an empty
// string.
struct RCampoTextoParametro {
    TCampoEmpresa Campo;
    TGetTextoParametro Get;
    TSetTextoParametro Set;
};
// For the nullable integer keys of the revenues: a blank box stands for null in both directions.
struct RCampoReceitaParametro {
    TCampoEmpresa Campo;
    TGetReceitaParametro Get;
    TSetReceitaParametro Set;
};

// Built on the first call and shared afterwards. The last value decides what blank means: spaces
// in Numero store null, while spaces in Slogan are stored as typed.
const std::vector<RCampoOpcionalParametro>& CamposOpcionaisParametro() {
    static const std::vector<RCampoOpcionalParametro> campos{
        {C::Slogan, &TParametro::SloganPrefeito, &TParametro::SetSloganPrefeito, false},
        {C::Email, &TParametro::Email, &TParametro::SetEmail, false},
        {C::Site, &TParametro::Site, &TParametro::SetSite, false},
        {C::Fone, &TParametro::Fone, &TParametro::SetFone, false},
        {C::Numero, &TParametro::EnderecoNumero, &TParametro::SetEnderecoNumero, true},
        {C::Complemento, &TParametro::EnderecoComplemento, &TParametro::SetEnderecoComplemento, true},
        {C::ImprimirOp, &TParametro::ImprimirOp, &TParametro::SetImprimirOp, false},
        {C::PrefeitoNome, &TParametro::GestorNome, &TParametro::SetGestorNome, false},
        {C::PrefeitoCargo, &TParametro::GestorCargo, &TParametro::SetGestorCargo, false},
        {C::SecretarioNome, &TParametro::SecretarioNome, &TParametro::SetSecretarioNome, false},
        {C::SecretarioCargo, &TParametro::SecretarioCargo, &TParametro::SetSecretarioCargo, false},
        {C::AssinaturaNota1, &TParametro::AssinaturaNota1, &TParametro::SetAssinaturaNota1, false},
        {C::AssinaturaNota2, &TParametro::AssinaturaNota2, &TParametro::SetAssinaturaNota2, false},
        {C::AssinaturaOp1, &TParametro::AssinaturaOp1, &TParametro::SetAssinaturaOp1, false},
        {C::AssinaturaOp2, &TParametro::AssinaturaOp2, &TParametro::SetAssinaturaOp2, false},
        {C::AssinaturaAlvara1, &TParametro::AssinaturaAlvara1, &TParametro::SetAssinaturaAlvara1, false},
        {C::AssinaturaAlvara2, &TParametro::AssinaturaAlvara2, &TParametro::SetAssinaturaAlvara2, false},
        {C::AssinaturaItbi1, &TParametro::AssinaturaItbi1, &TParametro::SetAssinaturaItbi1, false},
        {C::AssinaturaItbi2, &TParametro::AssinaturaItbi2, &TParametro::SetAssinaturaItbi2, false},
        {C::AssinaturaHabite1, &TParametro::AssinaturaHabite1, &TParametro::SetAssinaturaHabite1, false},
        {C::AssinaturaHabite2, &TParametro::AssinaturaHabite2, &TParametro::SetAssinaturaHabite2, false},
        {C::AssinaturaCertidao1, &TParametro::AssinaturaCertidao1, &TParametro::SetAssinaturaCertidao1,
         false},
        {C::AssinaturaCertidao2, &TParametro::AssinaturaCertidao2, &TParametro::SetAssinaturaCertidao2,
         false},
        {C::HabiteTexto1, &TParametro::HabiteTexto1, &TParametro::SetHabiteTexto1, false},
        {C::HabiteTexto2, &TParametro::HabiteTexto2, &TParametro::SetHabiteTexto2, false},
    };
    return campos;
}

// The order of the lines has no effect, since values are found by their box. The texts pass
// through unchanged in both directions.
const std::vector<RCampoTextoParametro>& CamposTextoParametro() {
    static const std::vector<RCampoTextoParametro> campos{
        {C::Empresa, &TParametro::Nome, &TParametro::SetNome},
        {C::Cep, &TParametro::Cep, &TParametro::SetCep},
        {C::ExibirMultaJuros, &TParametro::ExibirMultaJuros, &TParametro::SetExibirMultaJuros},
        {C::PreencherDataNaOp, &TParametro::PreencherDataNaOp, &TParametro::SetPreencherDataNaOp},
        {C::ExibirInfoCreditoContaCorrenteOp, &TParametro::ExibirInformacaoCreditoContaCorrenteNaOp,
         &TParametro::SetExibirInformacaoCreditoContaCorrenteNaOp},
        {C::ImprimirNotaAposPagamento, &TParametro::ImpNotaAposPagamento,
         &TParametro::SetImpNotaAposPagamento},
        {C::ImprimirNotaAposPagamentoTexto, &TParametro::ImpNotaAposPagamentoTe,
         &TParametro::SetImpNotaAposPagamentoTe},
        {C::ImprimirAlvaraAposPagamento, &TParametro::ImpAlvAposPagamento,
         &TParametro::SetImpAlvAposPagamento},
        {C::ImprimirAlvaraAposPagamentoTexto, &TParametro::ImpAlvAposPagamentoTe,
         &TParametro::SetImpAlvAposPagamentoTe},
        {C::AlvaraCobrarTaxa, &TParametro::AlvaraCobrarTaxa, &TParametro::SetAlvaraCobrarTaxa},
        {C::ImprimirItbiAposPagamento, &TParametro::ImpItbiAposPagamento,
         &TParametro::SetImpItbiAposPagamento},
        {C::ImprimirItbiAposPagamentoTexto, &TParametro::ImpItbiAposPagamentoTe,
         &TParametro::SetImpItbiAposPagamentoTe},
        {C::HabiteCobrarTaxa, &TParametro::HabiteCobrarTxExpediente,
         &TParametro::SetHabiteCobrarTxExpediente},
        {C::HabiteCalculo, &TParametro::HabiteTipoCalculo, &TParametro::SetHabiteTipoCalculo},
        {C::ImprimirHabiteAposPagamento, &TParametro::ImpHabAposPagamento,
         &TParametro::SetImpHabAposPagamento},
        {C::ImprimirHabiteAposPagamentoTexto, &TParametro::ImpHabAposPagamentoTe,
         &TParametro::SetImpHabAposPagamentoTe},
        {C::AdnApiClientId, &TParametro::NfseAdnApiClientId, &TParametro::SetNfseAdnApiClientId},
    };
    return campos;
}

// Values go through ReceitaParametro on the way in and std::to_string on the way out.
const std::vector<RCampoReceitaParametro>& CamposReceitaParametro() {
    static const std::vector<RCampoReceitaParametro> campos{
        {C::Tll, &TParametro::IdReceitaTll, &TParametro::SetIdReceitaTll},
        {C::Taxa, &TParametro::IdReceitaTaxa, &TParametro::SetIdReceitaTaxa},
        {C::Irpj, &TParametro::IdReceitaIrpj, &TParametro::SetIdReceitaIrpj},
        {C::Irpf, &TParametro::IdReceitaIrpf, &TParametro::SetIdReceitaIrpf},
        {C::Inss, &TParametro::IdReceitaInss, &TParametro::SetIdReceitaInss},
        {C::Iss, &TParametro::IdReceitaIss, &TParametro::SetIdReceitaIss},
        {C::Itbi, &TParametro::IdReceitaItbi, &TParametro::SetIdReceitaItbi},
        {C::Habite, &TParametro::IdReceitaHabite, &TParametro::SetIdReceitaHabite},
        {C::Iptu, &TParametro::IdReceitaIptu, &TParametro::SetIdReceitaIptu},
        {C::Tcl, &TParametro::IdReceitaTcl, &TParametro::SetIdReceitaTcl},
        {C::Tcc, &TParametro::IdReceitaTcc, &TParametro::SetIdReceitaTcc},
        {C::Tip, &TParametro::IdReceitaTip, &TParametro::SetIdReceitaTip},
        {C::Tlp, &TParametro::IdReceitaTlp, &TParametro::SetIdReceitaTlp},
    };
    return campos;
}

// A box missing from the map reads as empty text, so leaving one out when filling the row clears
// its field instead of keeping the old value.
std::string CampoParametro(const TCamposParametros& ACampos, TCampoEmpresa ACampo) {
    const auto it = ACampos.find(ACampo);
    return it == ACampos.end() ? std::string() : it->second;
}

// The number of a box as the form reads it: its Brazilian text, 0 when blank or not a number.
TDecimal NumeroParametro(const std::string& ATexto) {
    // "20,00" gives 20 and "abc" gives 0. The exception stops here, so callers cannot tell a bad
    // number from a blank one.
    try {
        const std::string t = Platform::Rtl::Trim(ATexto);
        return t.empty() ? TDecimal() : TDecimal::ParseBR(t);
    } catch (const std::exception&) {
        return TDecimal();
    }
}

int InteiroParametro(const TDecimal& AValor) {
    // The fraction is cut, not rounded: 90,9 becomes 90 and 0,9 becomes 0.
    const TDecimal parte = AValor.Trunc(0);
    // Checked before the cast, which could not hold a larger number; a value out of range becomes
    // 0.
    if (parte > TDecimal(2147483647) || parte < TDecimal(-2147483647))
        return 0;
    return static_cast<int>(parte.ToInt64());
}

// Digits only, as the lookups' edits take them; a text beyond an integer gives null (no key has it).
Nullable<int> ReceitaParametro(const std::string& ATexto) {
    // Nine digits at most keeps std::stoi within an int, as 999999999 fits. Signs, separators and
    // letters are turned away by the digit comparison, so "-5" and "1.000" give null.
    const std::string t = Platform::Rtl::Trim(ATexto);
    if (t.empty() || t.size() > 9 || DigitosDoTexto(t) != t)
        return nullptr;
    return std::stoi(t);
}

} // namespace

// Runs the checks in a fixed order and returns the first refusal, with its message, kind and the
// box to go to. AValores is not constant because the note series is normalized in place. The
// outside checks come as functions, and one that was not supplied counts as failed when its turn
// comes.
std::optional<RRecusaParametro> TRegrasParametros::Validar(RValoresParametros& AValores,
                                                           const RVerificacoesParametros& AVerificacoes) {
    const std::string digitos = DigitosDoTexto(AValores.Cnpj);
    if (!(AVerificacoes.CnpjValido && AVerificacoes.CnpjValido(digitos)))
        return RRecusaParametro{"CNPJ inválido", T::Erro, C::Cnpj};
    // A disabled box cannot take the focus, so the refusal then names no field; the district below
    // follows the same rule.
    if (Platform::Rtl::Trim(AValores.Logradouro).empty())
        return RRecusaParametro{"O campo \"Logradouro\" é obrigatório!", T::Aviso,
                                AValores.LogradouroHabilitado ? std::optional(C::Logradouro) : std::nullopt};
    if (Platform::Rtl::Trim(AValores.Bairro).empty())
        return RRecusaParametro{"O campo \"Bairro\" é obrigatório!", T::Aviso,
                                AValores.BairroHabilitado ? std::optional(C::Bairro) : std::nullopt};
    // The boxes take more than their columns hold; a longer value is refused here, never cut by the database.
    if (Platform::Rtl::Utf8Length(AValores.Cep) > TamanhoCep)
        return RRecusaParametro{"O CEP deve ter no máximo 8 caracteres!", T::Aviso, C::Cep};
    // Lengths are counted in characters, not bytes: "São" is 3 characters but 4 bytes in UTF-8.
    if (Platform::Rtl::Utf8Length(AValores.Fone) > TamanhoFone)
        return RRecusaParametro{"O telefone deve ter no máximo 20 caracteres!", T::Aviso, C::Fone};
    // Checked on insertion only, when the municipality is also registered as a service taker and
    // its complement has to fit that table too.
    if (AValores.Insercao && Platform::Rtl::Utf8Length(AValores.Complemento) > TamanhoComplementoTomador)
        return RRecusaParametro{"O complemento deve ter no máximo 50 caracteres, pois a prefeitura também é "
                                "cadastrada como tomador de serviço!",
                                T::Aviso, C::Complemento};
    if (AValores.MultaTeto < AValores.MultaDiaria)
        return RRecusaParametro{"O valor do teto da multa deverá ser maior que o valor da multa diária!",
                                T::Informacao, C::MultaDiaria};
    // Normalized before the two tests that follow: a blank or "0" becomes "000" and is refused,
    // "1" becomes "001" and passes, and "1234" stays at four digits and fails the length test.
    AValores.NotaSerie = SerieNota(AValores.NotaSerie);
    if (AValores.NotaSerie == "000")
        return RRecusaParametro{"A série da nota fiscal deve ser diferente de \"000\"!", T::Informacao,
                                C::NotaSerie};
    if (AValores.NotaSerie.size() > TamanhoSerie)
        return RRecusaParametro{"A série da nota fiscal deve ter no máximo 3 dígitos!", T::Informacao,
                                C::NotaSerie};
    // The truncated value is tested, so 0,9 is refused as 0. A number too large for an int also
    // arrives here as 0 and is refused.
    if (InteiroParametro(AValores.CertidaoValidade) <= 0)
        return RRecusaParametro{"A validade da certidão deve ser maior que zero!", T::Aviso,
                                C::CertidaoValidadeDias};
    // Checked on each run, changed or not, unlike the habite-se number below, which is checked
    // only when it was altered.
    if (!(AVerificacoes.CertidaoProxNumeroValido &&
          AVerificacoes.CertidaoProxNumeroValido(InteiroParametro(AValores.CertidaoProxNumero))))
        return RRecusaParametro{
            "O valor do próximo número da certidão negativa não pode ser usado!\rJá existem "
            "certidões emitidas com uma numeração superior ao informado nos parâmetros.",
            T::Aviso, C::CertidaoProxNumero};
    if (AValores.HabiteProxNumeroAlterado &&
        !(AVerificacoes.HabiteProxNumeroValido &&
          AVerificacoes.HabiteProxNumeroValido(InteiroParametro(AValores.HabiteProxNumero))))
        return RRecusaParametro{
            "O valor do próximo número do habite-se não pode ser usado!\rJá existem habite-se "
            "emitidos com uma numeração superior ao informado nos parâmetros.",
            T::Aviso, C::HabiteProxNumero};
    // The secret is stored protected, which leaves less room than the column's width; refused here rather
    // than by the save.
    const std::size_t maximo = TProtecaoSegredo::MaxPlainLength(TParametroService::TamanhoClientSecret);
    // Measured in bytes, unlike the CEP and the phone above, so an accented letter takes up more
    // than one place of the limit.
    if (AValores.ClientSecret.size() > maximo)
        return RRecusaParametro{"O Client Secret deve ter no máximo " + std::to_string(maximo) +
                                    " caracteres!",
                                T::Aviso, C::AdnApiClientSecret};
    // Left for last, so the credentials are tested only once the other values have passed, and not
    // at all for environment "0". The refusal has an empty text and the kind Nenhum: it stops the
    // save and names the box without a message of its own.
    if (AValores.AdnAmbiente != "0" &&
        !(AVerificacoes.TestarCredenciais && AVerificacoes.TestarCredenciais()))
        return RRecusaParametro{"", T::Nenhum, C::AdnApiClientId};
    return std::nullopt;
}

// Pads with zeros on the left up to TamanhoSerie: "7" becomes "007" and a blank becomes "000". A
// longer text is returned uncut, so that Validar can refuse it.
std::string TRegrasParametros::SerieNota(const std::string& ATexto) {
    std::string t = Platform::Rtl::Trim(ATexto);
    if (t.size() < TamanhoSerie)
        t.insert(0, TamanhoSerie - t.size(), '0');
    return t;
}

// Packs two yes/no boxes into one column: both give "NF|OP", the first alone "NF", the second
// alone "OP", neither an empty text.
std::string TRegrasParametros::ExibirBancoPrestador(const std::string& ANaNota, const std::string& ANaOp) {
    std::string r;
    if (ANaNota == "S")
        r += "NF|";
    if (ANaOp == "S")
        r += "OP|";
    // Drops the trailing bar. The test is needed because pop_back on an empty string is undefined.
    if (!r.empty())
        r.pop_back();
    return r;
}

// The way back from the packed column: the mark is searched for anywhere in the text, so "NF" and
// "NF|OP" both give "S" and an empty column gives "N".
std::string TRegrasParametros::ExibirBancoNaNota(const std::string& AArmazenado) {
    return AArmazenado.find("NF") != std::string::npos ? "S" : "N";
}

std::string TRegrasParametros::ExibirBancoNaOp(const std::string& AArmazenado) {
    return AArmazenado.find("OP") != std::string::npos ? "S" : "N";
}

// Whatever is not exactly "S" becomes "N", including a blank and a lower-case "s".
std::string TRegrasParametros::SimOuNao(const std::string& ATexto) {
    return ATexto == "S" ? "S" : "N";
}

// Follows the same digit rule as ReceitaParametro, but the result is 0 instead of null when the
// text is blank or unusable.
int TRegrasParametros::AmbienteAdn(const std::string& ATexto) {
    const std::string t = Platform::Rtl::Trim(ATexto);
    if (t.empty() || t.size() > 9 || DigitosDoTexto(t) != t)
        return 0;
    return std::stoi(t);
}

// Copies the boxes into the row without checking them, so Validar should have accepted the values
// first. Fields are overwritten even when their box is missing from the map. Logradouro and Bairro
// are not among the fields copied here.
void TRegrasParametros::PreencherObjeto(const TCamposParametros& ACampos, TParametro& AParametro) {
    for (const auto& c : CamposTextoParametro())
        (AParametro.*c.Set)(CampoParametro(ACampos, c.Campo));
    for (const auto& c : CamposOpcionaisParametro()) {
        const std::string texto = CampoParametro(ACampos, c.Campo);
        // The trimmed text only decides whether the box is blank; what gets stored is the text as
        // typed, outer spaces included.
        if (c.NuloQuandoVazio && Platform::Rtl::Trim(texto).empty())
            (AParametro.*c.Set)(nullptr);
        else
            (AParametro.*c.Set)(texto);
    }
    for (const auto& c : CamposReceitaParametro())
        (AParametro.*c.Set)(ReceitaParametro(CampoParametro(ACampos, c.Campo)));
    // The mask is removed, so the column holds digits and PreencherCampos later hands back a
    // number without punctuation.
    AParametro.SetCnpj(DigitosDoTexto(CampoParametro(ACampos, C::Cnpj)));
    AParametro.SetMultaDiaria(NumeroParametro(CampoParametro(ACampos, C::MultaDiaria)));
    AParametro.SetMultaTeto(NumeroParametro(CampoParametro(ACampos, C::MultaTeto)));
    // Padded again here because the map still holds the text as typed; Validar normalized its own
    // copy.
    AParametro.SetNotaSerie(SerieNota(CampoParametro(ACampos, C::NotaSerie)));
    AParametro.SetExibirCarimboOpNota(SimOuNao(CampoParametro(ACampos, C::ExibirCarimboNaOp)));
    AParametro.SetExibirBancoPrestador(
        ExibirBancoPrestador(CampoParametro(ACampos, C::ExibirNaNf), CampoParametro(ACampos, C::ExibirNaOp)));
    // Goes through the same two steps Validar tests, so the number stored is the number that was
    // accepted.
    AParametro.SetCertidaoValidade(
        InteiroParametro(NumeroParametro(CampoParametro(ACampos, C::CertidaoValidadeDias))));
    AParametro.SetCertidaoProxNumero(
        InteiroParametro(NumeroParametro(CampoParametro(ACampos, C::CertidaoProxNumero))));
    AParametro.SetNfseAdnApiAmbiente(AmbienteAdn(CampoParametro(ACampos, C::AdnApiAmbiente)));
    // Throws ESegredoProtegido when the secret is too long to fit protected. The fields above are
    // already changed in the object by then, which makes the length check in Validar matter.
    TParametroService::SetClientSecret(AParametro, CampoParametro(ACampos, C::AdnApiClientSecret));
    // No box feeds this field, so each fill sets it to null.
    AParametro.SetUsaCalendario(nullptr);
}

// The reverse of PreencherObjeto, with numbers written in the form its readers accept. It throws
// ESegredoProtegido when the stored secret is damaged, so no partly filled map is returned.
TCamposParametros TRegrasParametros::PreencherCampos(const TParametro& AParametro) {
    TCamposParametros c;
    for (const auto& campo : CamposTextoParametro())
        c[campo.Campo] = (AParametro.*campo.Get)();
    // Null and empty look the same in the form. Saving an untouched form therefore turns a null
    // Slogan into an empty text, while a null Numero goes back to null.
    for (const auto& campo : CamposOpcionaisParametro())
        c[campo.Campo] = (AParametro.*campo.Get)().ValueOrDefault();
    for (const auto& campo : CamposReceitaParametro()) {
        const auto& v = (AParametro.*campo.Get)();
        // Null is shown as a blank, not as 0, and ReceitaParametro reads that blank back as null.
        c[campo.Campo] = v.HasValue() ? std::to_string(v.Value()) : std::string();
    }
    c[C::Cnpj] = AParametro.Cnpj();
    // A fine that is null shows a blank box, which NumeroParametro reads back as 0, so saving the
    // form replaces the null with zero. The ceiling below behaves the same way.
    c[C::MultaDiaria] =
        AParametro.MultaDiaria().HasValue() ? AParametro.MultaDiaria().Value().ToStringBR() : "";
    c[C::MultaTeto] = AParametro.MultaTeto().HasValue() ? AParametro.MultaTeto().Value().ToStringBR() : "";
    c[C::NotaSerie] = AParametro.NotaSerie();
    c[C::ExibirCarimboNaOp] = SimOuNao(AParametro.ExibirCarimboOpNota());
    const std::string banco = AParametro.ExibirBancoPrestador().ValueOrDefault();
    c[C::ExibirNaNf] = ExibirBancoNaNota(banco);
    c[C::ExibirNaOp] = ExibirBancoNaOp(banco);
    c[C::CertidaoValidadeDias] = std::to_string(AParametro.CertidaoValidade());
    c[C::CertidaoProxNumero] = std::to_string(AParametro.CertidaoProxNumero());
    c[C::AdnApiAmbiente] = std::to_string(AParametro.NfseAdnApiAmbiente());
    // From here on the map carries the secret in plain text, as the form and the credentials test
    // need it.
    c[C::AdnApiClientSecret] = TParametroService::ClientSecret(AParametro);
    return c;
}

// Starting values, in the same text form the boxes use: "0,33" reads as 0.33 and "20,00" as 20, so
// the ceiling is above the daily fine and the 90 days pass the validity check. A box not listed
// has no default.
TCamposParametros TRegrasParametros::Padroes() {
    return {{C::MultaDiaria, "0,33"},
            {C::MultaTeto, "20,00"},
            {C::NumeracaoNota, "A"},
            {C::ImprimirOp, "S"},
            {C::ExibirNaNf, "S"},
            {C::ExibirNaOp, "S"},
            {C::CertidaoValidadeDias, "90"},
            {C::CertidaoProxNumero, "1"}};
}

// Asks for the profile behind the credentials and compares its CNPJ with the municipality's;
// Valido is set only when they match. Both blank checks return before AHabilitar is called, so the
// screen is not disabled for them. Standard exceptions from the profile lookup become a warning in
// the result instead of leaving the method.
TTesteCredenciaisAdn::RResultado TTesteCredenciaisAdn::Testar(const std::string& AClientId,
                                                              const std::string& AClientSecret,
                                                              const std::string& ACnpj,
                                                              const TCnpjDoPerfil& APerfil,
                                                              const std::function<void(bool)>& AHabilitar) {
    RResultado r;
    if (Platform::Rtl::Trim(AClientId).empty()) {
        r.Aviso = {"Informe o Client ID.", T::Aviso, C::AdnApiClientId};
        return r;
    }
    if (Platform::Rtl::Trim(AClientSecret).empty()) {
        r.Aviso = {"Informe o Client Secret.", T::Aviso, C::AdnApiClientSecret};
        return r;
    }
    // Its destructor enables the screen again on each way out: mismatch, success or error. Since
    // it runs in a destructor, Habilitar(true) must not throw, or the program would be terminated.
    struct RReabilitar {
        const std::function<void(bool)>& Habilitar;
        ~RReabilitar() {
            if (Habilitar)
                Habilitar(true);
        }
    };
    if (AHabilitar)
        AHabilitar(false);
    RReabilitar reabilitar{AHabilitar};
    try {
        // Thrown inside the try on purpose of one path: a missing service is reported with the
        // same heading as a failed call.
        if (!APerfil)
            throw Platform::Rtl::Exception("O serviço de NFS-e não está disponível.");
        const std::string cnpjPerfil = APerfil(AClientId, AClientSecret);
        if (cnpjPerfil.empty())
            throw Platform::Rtl::Exception("O perfil da prefeitura não informa o CNPJ.");
        // Only the municipality's side is reduced to digits, so APerfil has to return its CNPJ
        // without punctuation: "12345678000195" matches a box holding "12.345.678/0001-95".
        if (cnpjPerfil != DigitosDoTexto(ACnpj)) {
            r.Aviso = {
                "Falha na autenticação.\r\nAs credenciais informadas não pertecem ao CNPJ dessa prefeitura.",
                T::Aviso, C::AdnApiClientId};
            return r;
        }
        r.Valido = true;
    } catch (const std::exception& e) {
        // An error text from outside may echo what was sent; the secret never reaches the screen.
        std::string mensagem = e.what();
        // With the secret "ab", "x ab y" becomes "x *** y" and the search goes on from 5, just
        // past the asterisks. Without that step a secret such as "*" would be found again in its
        // own replacement and the loop would not end; an empty secret, found at every position, is
        // excluded for the same reason.
        for (std::size_t p = 0;
             !AClientSecret.empty() && (p = mensagem.find(AClientSecret, p)) != std::string::npos; p += 3)
            mensagem.replace(p, AClientSecret.size(), "***");
        // No box is named, because the failure may not come from what was typed.
        r.Aviso = {"Erro ao testar as credenciais.\r\n" + mensagem, T::Erro, std::nullopt};
    }
    return r;
}

// The text is built from the whole byte range, so zero bytes inside a picture do not cut the
// digest short.
std::string TImagensParametro::Digest(const Platform::Rtl::TBytes& ABytes) {
    std::istringstream fluxo(std::string(ABytes.begin(), ABytes.end()));
    return Vantrel::Core::TEncryptionUtils::Md5(fluxo);
}

// A missing row gives the same result as a row without pictures: three empty values and no error.
// Gravar, by contrast, throws in that case.
RImagensParametro TImagensParametro::Carregar(Vantrel::Persistence::IDAO<void>& ADAO,
                                              const std::string& AId) {
    RImagensParametro r;
    const auto linha = ADAO.Find(typeid(Zuv::Model::TParametroLogomarca), Platform::Rtl::TValue(AId))
                           .As<Zuv::Model::TParametroLogomarca>();
    if (!linha)
        return r;
    // An empty blob and a null column both reach the caller as no picture.
    auto imagem = [](const Platform::Rtl::TBytes& ADados) {
        return ADados.empty() ? std::nullopt : std::optional<Platform::Rtl::TBytes>(ADados);
    };
    r.Logomarca1 = imagem(linha->Logomarca1());
    r.Logomarca2 = imagem(linha->Logomarca2());
    r.AssinaturaNota = imagem(linha->AssinaturaNotaImg());
    return r;
}

// Replaces the three pictures as a set: one left without a value is erased, not kept. The
// parameters row must already exist. The mapper's write and the direct updates share one
// transaction, so they take effect together.
void TImagensParametro::Gravar(Vantrel::Persistence::IDAO<void>& ADAO, const std::string& AId,
                               const RImagensParametro& AImagens) {
    Vantrel::Persistence::TTransactionGuard transacao(ADAO);
    const auto linha = ADAO.Find(typeid(Zuv::Model::TParametroLogomarca), Platform::Rtl::TValue(AId))
                           .As<Zuv::Model::TParametroLogomarca>();
    // Leaves before Commit, with nothing changed.
    if (!linha)
        throw Platform::Rtl::Exception("Parâmetros não encontrados para gravar as imagens.");
    // Picture and digest are set in the same call, so a stored digest belongs to the picture
    // beside it and is null when there is none.
    auto gravar = [](const std::optional<Platform::Rtl::TBytes>& AImagem, auto ASetDados, auto ASetDigest) {
        if (AImagem && !AImagem->empty()) {
            ASetDados(*AImagem);
            ASetDigest(Nullable<std::string>(Digest(*AImagem)));
        } else {
            ASetDados(Platform::Rtl::TBytes());
            ASetDigest(Nullable<std::string>());
        }
    };
    gravar(
        AImagens.Logomarca1, [&](const auto& v) { linha->SetLogomarca1(v); },
        [&](const auto& v) { linha->SetLogomarca1Hash(v); });
    gravar(
        AImagens.Logomarca2, [&](const auto& v) { linha->SetLogomarca2(v); },
        [&](const auto& v) { linha->SetLogomarca2Hash(v); });
    gravar(
        AImagens.AssinaturaNota, [&](const auto& v) { linha->SetAssinaturaNotaImg(v); },
        [&](const auto& v) { linha->SetAssinaturaNotaImgHash(v); });
    // Has to come before the updates below: a later flush could write the mapper's empty blob over
    // the null.
    ADAO.Flush();
    // The mapper writes an empty picture as an empty blob; a box without a picture stores null.
    const std::pair<const char*, const std::optional<Platform::Rtl::TBytes>*> colunas[] = {
        {"LOGOMARCA1", &AImagens.Logomarca1},
        {"LOGOMARCA2", &AImagens.Logomarca2},
        {"ASSINATURA_NOTA_IMG", &AImagens.AssinaturaNota}};
    for (const auto& [coluna, imagem] : colunas) {
        // Pictures with content were written by the flush. If only Logomarca1 was given, the loop
        // updates LOGOMARCA2 and ASSINATURA_NOTA_IMG.
        if (*imagem && !(*imagem)->empty())
            continue;
        auto query = ADAO.Manager().Connection()->CreateQuery();
        // A column name cannot be a query parameter, so it is joined into the text, taken from the
        // fixed list above; the id goes in as a parameter.
        query->SetSQLText(std::string("UPDATE TB_PARAMETROS SET ") + coluna + " = NULL WHERE ID = :ID");
        query->Params().ParamByName("ID").SetValue(Platform::Rtl::TValue(AId));
        query->ExecSQL();
    }
    // Reached after the last update, so an error in one of them leaves the pictures uncommitted
    // too.
    transacao.Commit();
}

// CNPJ, street and district come from the parameters row, which must be filled in before this
// call; name, number, complement and manager come from ADados.
void RegistrarMunicipioComoTomador(Vantrel::Persistence::IDAO<void>& ADAO, const TParametro& AParametro,
                                   const RTomadorMunicipio& ADados) {
    auto tomador = std::make_shared<Zuv::Model::TTomador>();
    tomador->SetCpfCnpj(AParametro.Cnpj());
    tomador->SetNome(ADados.Nome);
    tomador->SetTipo("J");
    tomador->SetLogradouro(AParametro.Logradouro());
    tomador->SetBairro(AParametro.Bairro());
    tomador->SetEnderecoNumero(ADados.Numero);
    tomador->SetEnderecoComplemento(ADados.Complemento);
    tomador->SetOrgaoPublico("S");
    tomador->SetGestorNome(ADados.GestorNome);
    tomador->SetGestorCargo(ADados.GestorCargo);
    // No transaction is opened here, so saving this record together with the parameters row is up
    // to the caller.
    ADAO.Save(tomador);
}

} // namespace Zuv::Registers
