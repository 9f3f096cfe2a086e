// Check digits, the agreement of a payment slip, the slip's barcode and typed line, and the bank look-ups.
#include "UFuncoes.h"
#include <algorithm>
#include <utility>
#include "Entidades.Zuv.h"
#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Platform.Di.Container.h"
#include "Platform.Orm.Criteria.h"
#include "Platform.Rtl.Text.h"
#include "RLBoleto.h"
#include "Vantrel.Persistence.DAO.h"
#include "Zuv.Dam.Receitas.h"

namespace Zuv::Dam {

using Platform::Orm::Nullable;
using Platform::Rtl::Exception;
using Platform::Rtl::TValue;
using Vantrel::Persistence::IDAO;
using Zuv::Model::TBanco;
using Zuv::Model::TConvenio;
using Zuv::Model::TDam;
using Zuv::Model::TParametro;
using Zuv::Model::TReceita;

namespace {

// Turns an empty database member into an ENullConvertException that names the member, so the
// operator learns which field of the slip or agreement to fill. The result refers into the
// Nullable passed in and holds only as long as that object lives.
template <class T> const T& Valor(const Nullable<T>& valor, const char* membro) {
    if (valor.IsNull())
        throw ENullConvertException(std::string("Valor nulo não pode ser convertido (") + membro + ")");
    return valor.Value();
}

// The error quotes the whole text, not just the bad character, because both check digit routines
// pass their full input along.
int Digito(char c, const std::string& texto) {
    if (c < '0' || c > '9')
        throw Platform::Rtl::EConvertError("'" + texto + "' is not a valid integer value");
    return c - '0';
}

// Trimmed and left-filled with "0"; a longer text stays whole.
std::string PreencheZeros(const std::string& texto, std::size_t tamanho) {
    std::string t = Platform::Rtl::Trim(texto);
    return t.size() >= tamanho ? t : std::string(tamanho - t.size(), '0') + t;
}

// The mirror of PreencheZeros, used for the tail of the collection barcode. It never cuts, so the
// caller must make sure the text fits the size or the code grows.
std::string PreencheZerosDireita(const std::string& texto, std::size_t tamanho) {
    std::string t = Platform::Rtl::Trim(texto);
    return t.size() >= tamanho ? t : t + std::string(tamanho - t.size(), '0');
}

// The one place that ties the value kind to a modulus. The general digit and the four block digits
// of the typed line all ask here, so they can't disagree.
bool ModuloOnze(const std::string& tipoValor) {
    return tipoValor == "8" || tipoValor == "9";
}

// The agreement set on the slip itself wins; only without one are the revenue lines searched. Null
// when neither gives an id, which the callers turn into an empty text.
std::shared_ptr<TConvenio> ConvenioDoDam(const TDam& dam, IDAO<>& dao) {
    const auto associado = dam.Convenio();
    const int id = associado ? associado->IdConvenio() : TFuncoesConvenio::id_convenio(dam, dao);
    if (id == 0)
        return nullptr;
    return dao.Find(typeid(TConvenio), TValue(id)).As<TConvenio>();
}

// Takes the first parameter row whose CNPJ is not blank. Trim serves only the test and the text is
// returned as stored, so punctuation stays in: "12.345.678" would give the barcode "12.345.6" as
// its first eight characters, and that is refused there.
std::string CnpjMunicipio(IDAO<>& dao) {
    for (const auto& ref : dao.FindAll(typeid(TParametro))) {
        auto parametro = ref.As<TParametro>();
        if (parametro && !Platform::Rtl::Trim(parametro->Cnpj()).empty())
            return parametro->Cnpj();
    }
    throw Exception("É necessário configurar os parâmetros da empresa!");
}

// True for an empty text as well, so the callers test the length too.
bool SoDigitos(const std::string& texto) {
    return std::all_of(texto.begin(), texto.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The code's general digit (fourth position) recomputed from the other 43 digits, by the modulus of its value
// kind.
std::string DigitoGeral(const std::string& codigo) {
    // Leaves out index 3, the general digit itself. Needs a code already known to be 44 digits: a
    // shorter one would shift or break the cuts, and a letter would raise in the modulus routines.
    const std::string corpo = codigo.substr(0, 3) + codigo.substr(4);
    return ModuloOnze(codigo.substr(2, 1)) ? TFuncoes::DigitoModulo11(corpo)
                                           : TFuncoes::DigitoModulo10(corpo);
}

std::string SubstituirBrancos(const std::string& linha, const std::string& separador) {
    return linha.empty() ? linha : Platform::Rtl::StringReplaceAll(linha, " ", separador);
}

} // namespace

std::string TFuncoes::DigitoModulo10(const std::string& _codigo) {
    int soma = 0;
    int peso = 2;
    for (auto it = _codigo.rbegin(); it != _codigo.rend(); ++it) {
        const int produto = Digito(*it, _codigo) * peso;
        // A product is at most 18, so its tens digit can only be 1 and the digit sum is the last
        // digit plus 1. For "261533" the terms from the right are 6, 3, 1 (from 10), 1, 3 (from
        // 12) and 2, together 16; the remainder is 6 and the digit is 4.
        soma += produto > 9 ? produto % 10 + 1 : produto;
        peso = peso == 2 ? 1 : 2;
    }
    const int r = soma % 10;
    // Without the case for 0 the result would be "10", two characters where the barcode has one
    // place.
    return std::to_string(r == 0 ? 0 : 10 - r);
}

std::string TFuncoes::DigitoModulo11(const std::string& _codigo) {
    long long soma = 0;
    int peso = 2;
    for (auto it = _codigo.rbegin(); it != _codigo.rend(); ++it) {
        soma += static_cast<long long>(Digito(*it, _codigo)) * peso;
        // The weights run 2 to 9 and start over, so the ninth digit from the right weighs 2 again.
        peso = peso == 9 ? 2 : peso + 1;
    }
    // The difference lies between 1 and 11, and the two values that need two characters become 0.
    // "123" sums 6 + 6 + 4 = 16, remainder 5, digit 6; "6" sums 12, remainder 1, difference 10,
    // digit 0.
    const int d = 11 - static_cast<int>(soma % 11);
    return std::to_string(d >= 10 ? 0 : d);
}

int TFuncoesConvenio::id_convenio(int id_receita) {
    Vantrel::Persistence::TGenericDAO<> dao;
    return id_convenio(id_receita, dao);
}

int TFuncoesConvenio::id_convenio(int id_receita, IDAO<>& DAO) {
    auto receita = DAO.Find(typeid(TReceita), TValue(id_receita)).As<TReceita>();
    if (!receita)
        return 0;
    auto convenio = receita->Convenio();
    return convenio ? convenio->IdConvenio() : 0;
}

int TFuncoesConvenio::id_convenio(const TDam& dam) {
    Vantrel::Persistence::TGenericDAO<> dao;
    return id_convenio(dam, dao);
}

// Lines without a revenue code are skipped, and a code without an agreement doesn't end the search
// either. The order of the lines therefore decides when two revenues belong to different
// agreements.
int TFuncoesConvenio::id_convenio(const TDam& dam, IDAO<>& DAO) {
    for (int n = 1; n <= QtdLinhasReceita; ++n) {
        const Nullable<int> receita = LinhaReceita(dam, n).Id;
        if (receita.IsNull())
            continue;
        if (const int id = id_convenio(receita.Value(), DAO); id != 0)
            return id;
    }
    return 0;
}

std::string TFuncoesCodigoBarra::CodigoBarra(const TDam& ADam) {
    Vantrel::Persistence::TGenericDAO<> dao;
    return CodigoBarra(ADam, dao);
}

std::string TFuncoesCodigoBarra::CodigoBarra(const TDam& ADam, IDAO<>& DAO) {
    const auto convenio = ConvenioDoDam(ADam, DAO);
    if (!convenio)
        return {};
    // Compared while still wrapped, not through Valor, which would raise for an agreement with no
    // kind.
    const Nullable<std::string>& tipo = convenio->Tipo();
    if (tipo == Nullable<std::string>("FEBRABAN"))
        return CodigoBarraFEBRABAN(ADam, convenio.get(), DAO);
    if (tipo == Nullable<std::string>("BACEN"))
        return CodigoBarraBACEN(ADam, convenio.get(), DAO);
    return {};
}

std::string TFuncoesCodigoBarra::LinhaDigitavel(const TDam& ADam, const std::string& ASeparador) {
    Vantrel::Persistence::TGenericDAO<> dao;
    return LinhaDigitavel(ADam, ASeparador, dao);
}

// The two kinds draw on different sources: the collection line comes from the barcode stored in
// the slip, while the BACEN line is built anew from the slip's current value and due date. A slip
// changed after its barcode was stored keeps the old collection line until the barcode is stored
// again.
std::string TFuncoesCodigoBarra::LinhaDigitavel(const TDam& ADam, const std::string& ASeparador,
                                                IDAO<>& DAO) {
    const auto convenio = ConvenioDoDam(ADam, DAO);
    if (!convenio)
        return {};
    const Nullable<std::string>& tipo = convenio->Tipo();
    if (tipo == Nullable<std::string>("FEBRABAN"))
        return SubstituirBrancos(LinhaDigitavelFEBRABAN(ADam), ASeparador);
    if (tipo == Nullable<std::string>("BACEN"))
        return SubstituirBrancos(LinhaDigitavelBACEN(ADam, convenio.get(), DAO), ASeparador);
    return {};
}

std::string TFuncoesCodigoBarra::CodigoBarraFEBRABAN(const TDam& ADam, const TConvenio* AConvenio,
                                                     IDAO<>& DAO) {
    if (!AConvenio)
        return {};
    // Only segment "9" identifies the municipality by CNPJ. For the others the parameters are not
    // read, so missing parameters don't stop their slips, and the empty text passed instead is
    // never looked at.
    const bool segmento9 = Valor(AConvenio->FebrabanSegmento(), "FebrabanSegmento") == "9";
    return CodigoBarraFEBRABAN(ADam, AConvenio, segmento9 ? CnpjMunicipio(DAO) : std::string());
}

// Builds 43 digits and then inserts the general digit as the fourth. The body is 3 heads, 11
// digits of cents and 29 more: 8 of CNPJ with a tail of 21 for segment "9", else 4 of company code
// with a tail of 25. The tail opens with the due date and the id; for id 42 and a company code it
// is the date, "000042" and 11 zeros.
std::string TFuncoesCodigoBarra::CodigoBarraFEBRABAN(const TDam& ADam, const TConvenio* AConvenio,
                                                     const std::string& ACnpjMunicipio) {
    if (!AConvenio)
        return {};
    const std::string& produto = Valor(AConvenio->FebrabanProduto(), "FebrabanProduto");
    const std::string& segmento = Valor(AConvenio->FebrabanSegmento(), "FebrabanSegmento");
    const std::string& tipoValor = Valor(AConvenio->FebrabanValor(), "FebrabanValor");
    // Each of the three heads one place of the code: a longer text would move the value and the due date
    // the bank reads, a letter or a blank would leave no check digit to compute.
    for (const auto& [campo, texto] : {std::pair<const char*, const std::string*>{"produto", &produto},
                                       {"segmento", &segmento},
                                       {"tipo de valor", &tipoValor}})
        if (texto->size() != 1 || !SoDigitos(*texto))
            throw Exception(std::string("O ") + campo + " do convênio " +
                            std::to_string(AConvenio->IdConvenio()) + " deve ser um único dígito: " + *texto);
    const std::string cabeca = produto + segmento + tipoValor;
    const std::string valor = ValorEmCentavos(Valor(ADam.ValorTotal(), "ValorTotal"), 11);
    // An id of more than six digits is written whole and takes the first places of the zero fill: the code
    // keeps its 44 digits and the bank reads its value and due date where they always are. The return file
    // reads six digits of id back, and its settlement compares the whole barcode, so such a slip is never
    // settled as another.
    std::string cauda =
        Platform::Rtl::FormatDateTime("yyyymmdd", Valor(ADam.DataVencimento(), "DataVencimento")) +
        PreencheZeros(std::to_string(ADam.IdDam()), 6);
    std::string empresa;
    if (segmento == "9") {
        // A CNPJ shorter than eight characters gives a shorter piece here, which the length test
        // below then refuses.
        empresa = ACnpjMunicipio.substr(0, 8);
        if (empresa.size() != 8 || !SoDigitos(empresa))
            throw Exception("O CNPJ do município (" + ACnpjMunicipio +
                            ") deve ter 14 dígitos para o código de barras de arrecadação");
        cauda = PreencheZerosDireita(cauda, 21);
    } else {
        // The fill leaves a longer code whole instead of cutting it, so the test for exactly four
        // characters catches it.
        empresa = PreencheZeros(Valor(AConvenio->FebrabanEmpresa(), "FebrabanEmpresa"), 4);
        if (empresa.size() != 4 || !SoDigitos(empresa))
            throw Exception("O código da empresa do convênio " + std::to_string(AConvenio->IdConvenio()) +
                            " deve ter até 4 dígitos: " + empresa);
        cauda = PreencheZerosDireita(cauda, 25);
    }
    const std::string corpo = cabeca + valor + empresa + cauda;
    // The digit must be computed over the body without it, with the same modulus DigitoGeral later
    // picks from the third digit; otherwise LinhaDigitavelFEBRABAN would refuse the stored code.
    const std::string digito =
        ModuloOnze(tipoValor) ? TFuncoes::DigitoModulo11(corpo) : TFuncoes::DigitoModulo10(corpo);
    return corpo.substr(0, 3) + digito + corpo.substr(3, 40);
}

std::string TFuncoesCodigoBarra::LinhaDigitavelFEBRABAN(const TDam& ADam) {
    return LinhaDigitavelFEBRABAN(Valor(ADam.CodigoBarras(), "CodigoBarras"));
}

// The checks run from length to characters to general digit because each relies on the one before:
// DigitoGeral cuts by position and its modulus routines accept digits only. Blanks around the code
// are tolerated, unlike in DigitoGeralFEBRABANConfere.
std::string TFuncoesCodigoBarra::LinhaDigitavelFEBRABAN(const std::string& ACodigoBarra) {
    const std::string codigo = Platform::Rtl::Trim(ACodigoBarra);
    if (codigo.size() != 44)
        throw Exception("Código de barras de arrecadação inválido (" + std::to_string(codigo.size()) +
                        " dígitos em vez de 44): " + codigo);
    if (!SoDigitos(codigo))
        throw Exception("Código de barras de arrecadação inválido (caractere que não é dígito): " + codigo);
    if (codigo.substr(3, 1) != DigitoGeral(codigo))
        throw Exception("Código de barras de arrecadação inválido (dígito verificador geral): " + codigo);
    const bool modulo11 = ModuloOnze(codigo.substr(2, 1));
    std::string linha;
    for (std::size_t i = 0; i < 4; ++i) {
        // The blocks cover all 44 digits, so the first one includes the general digit. With a
        // hyphen and a digit per block and three blanks between them the line has 4 × 13 + 3 = 55
        // characters.
        const std::string bloco = codigo.substr(i * 11, 11);
        if (i > 0)
            linha += " ";
        linha += bloco + "-" + (modulo11 ? TFuncoes::DigitoModulo11(bloco) : TFuncoes::DigitoModulo10(bloco));
    }
    return linha;
}

std::string TFuncoesCodigoBarra::CodigoBarraBACEN(const TDam& ADam, const TConvenio* AConvenio, IDAO<>& DAO) {
    return GerarTituloBACEN("CODIGO_BARRA", ADam, AConvenio, DAO);
}

std::string TFuncoesCodigoBarra::LinhaDigitavelBACEN(const TDam& ADam, const TConvenio* AConvenio,
                                                     IDAO<>& DAO) {
    return GerarTituloBACEN("LINHA_DIGITAVEL", ADam, AConvenio, DAO);
}

// Fills one bank title and reads either the barcode or the typed line from it, so both come from
// the same fields. A missing agreement gives an empty text, but an agreement without a bank
// raises.
std::string TFuncoesCodigoBarra::GerarTituloBACEN(const std::string& AKind, const TDam& ADam,
                                                  const TConvenio* AConvenio, IDAO<>& DAO) {
    if (!AConvenio)
        return {};
    const auto bancoAssociado = AConvenio->Banco();
    if (!bancoAssociado)
        throw Exception("O convênio " + std::to_string(AConvenio->IdConvenio()) +
                        " não tem banco: não é possível gerar o boleto");
    const auto banco = DAO.Find(typeid(TBanco), TValue(bancoAssociado->IdBanco())).As<TBanco>();
    if (!banco)
        throw Exception("O banco " + std::to_string(bancoAssociado->IdBanco()) + " do convênio " +
                        std::to_string(AConvenio->IdConvenio()) + " não foi encontrado");

    TRLBTitulo titulo;
    // A reference, not a copy: what is set on conta below must land in titulo.
    TRLContaBancaria& conta = titulo.Cedente.ContaBancaria;
    conta.Banco.SetCodigo(banco->Codigo());
    titulo.ValorDocumento = Valor(ADam.ValorTotal(), "ValorTotal").Round(4);
    titulo.DataVencimento = Valor(ADam.DataVencimento(), "DataVencimento");
    // The same for every slip, and the slip's id is not passed on either, so slips with equal
    // agreement, value and due date give the title the same data.
    titulo.NossoNumero = "00000000000";
    conta.CodigoAgencia = Valor(AConvenio->BacenAgencia(), "BacenAgencia");
    conta.DigitoAgencia = Valor(AConvenio->BacenAgenciaDv(), "BacenAgenciaDv");
    conta.NumeroConta = Valor(AConvenio->BacenConta(), "BacenConta");
    conta.DigitoConta = Valor(AConvenio->BacenContaDv(), "BacenContaDv");
    titulo.Cedente.CodigoCedente = Valor(AConvenio->BacenCedente(), "BacenCedente");
    titulo.Cedente.DigitoCodigoCedente = Valor(AConvenio->BacenCedenteDv(), "BacenCedenteDv");
    titulo.Carteira = Valor(AConvenio->BacenCarteira(), "BacenCarteira");

    // Tested only after the title is filled, so even an unknown kind needs a bank and complete
    // agreement fields before it gets its empty text.
    if (AKind == "CODIGO_BARRA")
        return titulo.CodigoBarra().Codigo;
    if (AKind == "LINHA_DIGITAVEL")
        return titulo.CodigoBarra().LinhaDigitavel();
    return {};
}

// The order of the conditions matters: length and digits are settled before DigitoGeral runs, so a
// malformed code gives false instead of an exception.
bool TFuncoesCodigoBarra::DigitoGeralFEBRABANConfere(const std::string& ACodigoBarra) {
    return ACodigoBarra.size() == 44 && SoDigitos(ACodigoBarra) &&
           ACodigoBarra.substr(3, 1) == DigitoGeral(ACodigoBarra);
}

std::string TFuncoesBanco::CodigoFebraban(int AIdBanco) {
    Vantrel::Persistence::TGenericDAO<> dao;
    return CodigoFebraban(AIdBanco, dao);
}

std::string TFuncoesBanco::CodigoFebraban(int AIdBanco, IDAO<>& DAO) {
    auto banco = DAO.Find(typeid(TBanco), TValue(AIdBanco)).As<TBanco>();
    return banco ? banco->Codigo() : std::string();
}

int TFuncoesBanco::IdBanco(const std::string& ACodigoFebraban) {
    Vantrel::Persistence::TGenericDAO<> dao;
    return IdBanco(ACodigoFebraban, dao);
}

// 0 means that no bank was found, so callers must test for it before using the result as an id.
int TFuncoesBanco::IdBanco(const std::string& ACodigoFebraban, IDAO<>& DAO) {
    auto criteria = DAO.CreateCriteria(typeid(TBanco));
    criteria.Add(Platform::Orm::Linq().Eq("Codigo", TValue(ACodigoFebraban)));
    auto banco = criteria.UniqueObject().As<TBanco>();
    return banco ? banco->IdBanco() : 0;
}

namespace {

std::shared_ptr<Platform::Db::IDBConnection>
ConexaoOuDaThread(std::shared_ptr<Platform::Db::IDBConnection> AConexao) {
    return AConexao ? AConexao : Platform::Di::GlobalContainer().Resolve<Platform::Db::IDBConnection>();
}

// Both SELIC routines reduce their dates with this, so the day of the month has no influence and
// they look at the same months.
Platform::Rtl::TDateTime PrimeiroDoMes(Platform::Rtl::TDateTime AData) {
    return Platform::Rtl::EncodeDate(Platform::Rtl::YearOf(AData), Platform::Rtl::MonthOf(AData), 1);
}

} // namespace

Platform::Rtl::TDecimal
TFuncoesSelic::selic_acumulada(Platform::Rtl::TDateTime data_vencimento,
                               Platform::Rtl::TDateTime data_pagamento,
                               std::shared_ptr<Platform::Db::IDBConnection> AConexao) {
    auto conexao = ConexaoOuDaThread(std::move(AConexao));
    auto query = conexao->CreateQuery();
    // Each row of year and month becomes the first day of that month, to be compared with the two
    // limits. Due on 15 January and paid on 10 April, February and March count: rates of 0.80 and
    // 0.90 give 2.70. With no month between, coalesce leaves 1. A month without a rate adds
    // nothing and raises no error; selic_falta_mes is what reveals it.
    query->SetSQL(
        {"SELECT coalesce(sum(valor),0) + 1 FROM (",
         "SELECT CAST((CAST(ano AS VARCHAR(4)) || '-' || CAST(mes AS VARCHAR(2)) || '-1') AS DATE) AS "
         "data,valor FROM tc_selic",
         ") AS tabela", "WHERE", "data > :vencimento AND data < :pagamento"});
    query->ParamByName("vencimento").SetValue(TValue(PrimeiroDoMes(data_vencimento)));
    // Has to be the first of the month: with 10 April itself as the limit, the April row, dated
    // the 1st, would be counted too.
    query->ParamByName("pagamento").SetValue(TValue(PrimeiroDoMes(data_pagamento)));
    query->Open();
    return query->Fields()[0].AsDecimal();
}

int TFuncoesSelic::selic_falta_mes(Platform::Rtl::TDateTime data_vencimento,
                                   Platform::Rtl::TDateTime data_pagamento,
                                   std::shared_ptr<Platform::Db::IDBConnection> AConexao) {
    auto conexao = ConexaoOuDaThread(std::move(AConexao));
    int falta = 0;
    // Walks the months that selic_acumulada sums. Payment in the due month or the one after gives
    // no pass and so 0.
    for (auto mes = Platform::Rtl::IncMonth(PrimeiroDoMes(data_vencimento), 1);
         mes < PrimeiroDoMes(data_pagamento); mes = Platform::Rtl::IncMonth(mes, 1)) {
        auto query = conexao->CreateQuery();
        // A row whose rate is empty counts as missing too, since the sum would silently pass over
        // it.
        query->SetSQLText(
            "SELECT COUNT(*) FROM tc_selic WHERE ano = :ano AND mes = :mes AND valor IS NOT NULL");
        query->ParamByName("ano").SetValue(TValue(Platform::Rtl::YearOf(mes)));
        query->ParamByName("mes").SetValue(TValue(Platform::Rtl::MonthOf(mes)));
        query->Open();
        if (query->Fields()[0].AsInteger() == 0)
            ++falta;
    }
    return falta;
}

} // namespace Zuv::Dam
