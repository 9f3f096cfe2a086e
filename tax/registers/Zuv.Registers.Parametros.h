// The rules of the municipality parameters form, free of any widget: the checks before the save in their
// order (first failure with its message, kind and focus), the invoice series, where the provider's bank data
// is printed, the copy between the controls' texts and the row, the credentials test of the NFS-e
// integration, the three images with their digests and the municipality registered as a service taker.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include "Platform.Rtl.Decimal.h"
#include "Platform.Rtl.Text.h"

namespace Zuv::Model {
class TParametro;
}
namespace Vantrel::Persistence {
template <class T> class IDAO;
}

namespace Zuv::Registers {

// The fields of the municipality parameters form, in the order of its pages. The form names each control by
// one table of the window layer; the rules and the copy to and from the row speak only of these.
enum class TCampoEmpresa {
    Empresa,
    Cnpj,
    Slogan,
    Email,
    Site,
    Fone,
    Cep,
    Uf,
    Cidade,
    Logradouro,
    Numero,
    Complemento,
    Bairro,
    MultaDiaria,
    MultaTeto,
    ExibirMultaJuros,
    Tll,
    Taxa,
    Irpj,
    Irpf,
    Inss,
    Iss,
    Itbi,
    Habite,
    Iptu,
    Tcl,
    Tcc,
    Tip,
    Tlp,
    NumeracaoNota,
    NotaSerie,
    ImprimirOp,
    PreencherDataNaOp,
    ExibirInfoCreditoContaCorrenteOp,
    ExibirCarimboNaOp,
    ExibirNaNf,
    ExibirNaOp,
    ImprimirNotaAposPagamento,
    ImprimirNotaAposPagamentoTexto,
    AssinaturaOp1,
    AssinaturaOp2,
    AssinaturaNota1,
    AssinaturaNota2,
    ImgArquivoAssinaturaNF,
    AdnApiAmbiente,
    AdnApiClientId,
    AdnApiClientSecret,
    AssinaturaAlvara1,
    AssinaturaAlvara2,
    ImprimirAlvaraAposPagamento,
    ImprimirAlvaraAposPagamentoTexto,
    AlvaraCobrarTaxa,
    AssinaturaItbi1,
    AssinaturaItbi2,
    ImprimirItbiAposPagamento,
    ImprimirItbiAposPagamentoTexto,
    HabiteProxNumero,
    AssinaturaHabite1,
    AssinaturaHabite2,
    HabiteCobrarTaxa,
    HabiteCalculo,
    HabiteTexto1,
    HabiteTexto2,
    ImprimirHabiteAposPagamento,
    ImprimirHabiteAposPagamentoTexto,
    AssinaturaCertidao1,
    AssinaturaCertidao2,
    CertidaoValidadeDias,
    CertidaoProxNumero,
    ModeloCertidaoNegativa,
    PrefeitoNome,
    PrefeitoCargo,
    SecretarioNome,
    SecretarioCargo,
    Logomarca1,
    Logomarca2,
    CadastrarPrimeiro,
};

// How a refusal is shown; Nenhum: the check showed its own messages.
enum class TTipoAvisoParametro { Nenhum, Erro, Aviso, Informacao };

struct RRecusaParametro {
    std::string Mensagem;
    TTipoAvisoParametro Tipo = TTipoAvisoParametro::Nenhum;
    std::optional<TCampoEmpresa> Foco; // the field that gets the focus; none for none
};

// What the checks read from the form.
struct RValoresParametros {
    std::string Cnpj;               // as typed, with or without punctuation
    std::string Logradouro, Bairro; // the lookup edits' texts
    bool LogradouroHabilitado = true, BairroHabilitado = true;
    std::string Cep, Fone;
    // The first save also registers the municipality as a service taker, whose complement column is narrower.
    bool Insercao = false;
    std::string Complemento;
    Platform::Rtl::TDecimal MultaDiaria, MultaTeto;
    std::string NotaSerie; // rewritten by the check (padded to three)
    Platform::Rtl::TDecimal CertidaoValidade, CertidaoProxNumero, HabiteProxNumero;
    // The occupancy next number differs from the one shown on load; an unchanged box is not checked, so a
    // certificate issued meanwhile at another station does not make it fail.
    bool HabiteProxNumeroAlterado = true;
    std::string AdnAmbiente;  // "0", "1" or "2"
    std::string ClientSecret; // as typed
};

// The checks that need the database or the web API.
struct RVerificacoesParametros {
    std::function<bool(const std::string& ADigitos)> CnpjValido;
    std::function<bool(int)> CertidaoProxNumeroValido;
    std::function<bool(int)> HabiteProxNumeroValido;
    // The credentials test; it shows its own messages.
    std::function<bool()> TestarCredenciais;
};

// The controls' texts by field: fixed lists hold their code, numbers their Brazilian text ("0,33"), the CNPJ
// its digits.
using TCamposParametros = std::map<TCampoEmpresa, std::string>;

class TRegrasParametros {
public:
    TRegrasParametros() = delete;

    static constexpr std::size_t TamanhoCep = 8, TamanhoFone = 20, TamanhoSerie = 3,
                                 TamanhoComplementoTomador = 50;

    // The first failing check, in the form's order; ARecusa empty when every check passed.
    static std::optional<RRecusaParametro> Validar(RValoresParametros& AValores,
                                                   const RVerificacoesParametros& AVerificacoes);

    // The trimmed text left-padded with "0" to three characters; a longer text stays as it is.
    static std::string SerieNota(const std::string& ATexto);
    // "" / "NF" / "OP" / "NF|OP" from the two boxes ("S" prints there), and back.
    static std::string ExibirBancoPrestador(const std::string& ANaNota, const std::string& ANaOp);
    static std::string ExibirBancoNaNota(const std::string& AArmazenado);
    static std::string ExibirBancoNaOp(const std::string& AArmazenado);
    // "S" for "S", "N" for anything else.
    static std::string SimOuNao(const std::string& ATexto);
    // The environment stored as the number of the text, 0 when it is not one.
    static int AmbienteAdn(const std::string& ATexto);

    // The controls into the row by the form's tables: texts as typed (the signature lines and the four names
    // never null, number and complement null when blank), revenue codes null when blank, the secret
    // protected, null in UsaCalendario. The four lookups' associations are the binder's, never written here.
    static void PreencherObjeto(const TCamposParametros& ACampos, Zuv::Model::TParametro& AParametro);
    // The row into the controls' texts; a null shows as an empty box. The address lookups are the form's.
    static TCamposParametros PreencherCampos(const Zuv::Model::TParametro& AParametro);
    // The values of a new row (insert mode).
    static TCamposParametros Padroes();
};

// The credentials test of the NFS-e integration.
class TTesteCredenciaisAdn {
public:
    TTesteCredenciaisAdn() = delete;
    static constexpr const char* MensagemSucesso =
        "Credenciais válidas.\r\nA autenticação foi realizada com sucesso.";

    // Asks the web API for the tenant profile of the credentials and gives its CNPJ; raises on any failure.
    using TCnpjDoPerfil =
        std::function<std::string(const std::string& AClientId, const std::string& AClientSecret)>;

    struct RResultado {
        bool Valido = false;
        RRecusaParametro Aviso; // the message of a refusal
    };

    // The blank checks, then the profile's CNPJ compared with the digits of the typed one. AHabilitar(false)
    // before the call, AHabilitar(true) after it in every case. An error's message never carries the secret.
    static RResultado Testar(const std::string& AClientId, const std::string& AClientSecret,
                             const std::string& ACnpj, const TCnpjDoPerfil& APerfil,
                             const std::function<void(bool)>& AHabilitar);
};

// The three images of the row (logo 1, logo 2, invoice signature): the JPEG bytes, none when the box is
// empty.
struct RImagensParametro {
    std::optional<Platform::Rtl::TBytes> Logomarca1, Logomarca2, AssinaturaNota;
};

class TImagensParametro {
public:
    TImagensParametro() = delete;
    // The MD5 of the bytes as 32 lower-case hexadecimal digits.
    static std::string Digest(const Platform::Rtl::TBytes& ABytes);
    // The stored images of the row with the key; an empty or null image gives none.
    static RImagensParametro Carregar(Vantrel::Persistence::IDAO<void>& ADAO, const std::string& AId);
    // Writes all three images and digests (null for none) in a transaction of the data-access object, which
    // joins the caller's on the same connection; an error rolls it back and passes on.
    static void Gravar(Vantrel::Persistence::IDAO<void>& ADAO, const std::string& AId,
                       const RImagensParametro& AImagens);
};

// The municipality as a public-body service taker, made by the first save of the row.
struct RTomadorMunicipio {
    std::string Nome, Numero, Complemento, GestorNome, GestorCargo;
};
// Saves the taker through the data-access object's manager (inside its open transaction).
void RegistrarMunicipioComoTomador(Vantrel::Persistence::IDAO<void>& ADAO,
                                   const Zuv::Model::TParametro& AParametro, const RTomadorMunicipio& ADados);

} // namespace Zuv::Registers
