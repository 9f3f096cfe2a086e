// The DIRF yearly return: the declaration tree, each year's layout from 2015 to 2025 and the file's bytes.
#include "UDirf.h"

#include "Platform.Rtl.Text.h"

namespace Zuv::Dirf {

using Platform::Rtl::TDecimal;

// The table is built on the first call and lives until the program ends, so the pointers and
// references that DirfLeiaute, TDirfPj and TMontadorDirf keep into it stay valid.
const std::vector<RDirfLeiaute>& DirfLeiautes() {
    using R = TRegraLinhaMensal;
    // Values follow the field order of RDirfLeiaute. The third one counts the "N" fields of DECPJ:
    // 7 for 2017 gives 4 fixed fields + 7 + 1 empty = 12 fields, 8 for 2018 gives 13.
    static const std::vector<RDirfLeiaute> leiautes = {
        {2015, "M1LB5V2", 7, 3, false, R::QualquerMesInformado, false},
        {2016, "L35QJS2", 8, 3, false, R::QualquerMesInformado, false},
        {2017, "P49VS72", 7, 3, true, R::ValorAcimaDeZero, false},
        {2018, "Q84FV63", 8, 5, true, R::ValorAcimaDeZero, false},
        {2019, "T17BS45", 8, 5, true, R::ValorAcimaDeZero, false},
        {2020, "AT65HD8", 8, 5, true, R::ValorAcimaDeZero, false},
        {2021, "VR4QLM8", 8, 5, true, R::ValorAcimaDeZero, false},
        {2022, "XJFSFHB", 8, 5, true, R::ValorAcimaDeZero, true},
        {2023, "ARNZRXP", 8, 5, true, R::ValorAcimaDeZero, true},
        {2024, "B3VH8RQ", 8, 5, true, R::ValorAcimaDeZero, true},
        {2025, "R6GP3ZA", 8, 5, true, R::ValorAcimaDeZero, true},
    };
    return leiautes;
}

const RDirfLeiaute* DirfLeiaute(int AAnoReferencia) {
    for (const auto& leiaute : DirfLeiautes())
        if (leiaute.AnoReferencia == AAnoReferencia)
            return &leiaute;
    return nullptr;
}

void AdicionarMes(TValoresMensais& AValores, int AMes, const TDecimal& AValor) {
    // Mensal writes to campos[mes - 1] without a check of its own, so this range keeps that index
    // within 0..11.
    if (AMes < 1 || AMes > 12)
        throw EDirfException("Mês inválido: " + std::to_string(AMes));
    // emplace leaves an existing entry alone, so a refused repeat does not change the amount given
    // first.
    if (!AValores.emplace(AMes, AValor).second)
        throw EDirfException("Mês informado duas vezes: " + std::to_string(AMes));
}

std::string LimparCampo(std::string_view ATexto) {
    // The filter runs on code points, not bytes: "É" is C3 89 in UTF-8, and a byte test would take
    // its 0x89 for a control character.
    std::u32string texto = Platform::Rtl::Utf8ToUtf32(ATexto);
    std::u32string limpo;
    limpo.reserve(texto.size());
    // Characters are dropped, not replaced by a space: "EMPRESA|X\nY" becomes "EMPRESAXY".
    for (char32_t c : texto)
        if (c != U'|' && c >= 0x20 && !(c >= 0x7F && c <= 0x9F))
            limpo.push_back(c);
    return Platform::Rtl::Utf32ToUtf8(limpo);
}

std::string TextoValor(const TDecimal& AValor, std::string_view ADocumento, int AMes) {
    // 1234.56 becomes 123456; 0.005 becomes 0.5 and then rounds to 1.
    std::string texto = (AValor * TDecimal(100)).Rescale(0).ToString();
    // A tiny negative amount can round to a zero that keeps its sign; the field then takes plain
    // "0".
    if (texto == "-0")
        texto = "0";
    // The limit is on characters, so a minus sign uses one of the 13. 99999999999.99 gives 13
    // digits and passes, 100000000000.00 gives 14 and is refused.
    if (texto.size() > 13)
        throw EDirfException("Valor excede 13 posições no beneficiário " + std::string(ADocumento) +
                             ", mês " + std::to_string(AMes));
    return texto;
}

std::string TextoArquivo(const std::vector<std::string>& ALinhas) {
    std::string texto;
    for (const auto& linha : ALinhas) {
        // Conversion comes last because names are cleaned and cut as UTF-8 before this point.
        texto += Platform::Rtl::Utf8ToWin1252(linha);
        texto += "\r\n";
    }
    return texto;
}

namespace {

// One record line: the identifier, then every field followed by "|".
std::string LinhaDirf(std::string_view AId, const std::vector<std::string>& ACampos) {
    std::string linha(AId);
    linha += '|';
    // An empty field still gets its "|", so later fields keep their position. Values are not
    // escaped here, so free text has to pass through LimparCampo first.
    for (const auto& campo : ACampos) {
        linha += campo;
        linha += '|';
    }
    return linha;
}

// Appends record lines to the caller's list according to one layout. It holds references to the
// layout and the accent remover, so it must not outlive the TDirfPj that lends them.
class TMontadorDirf {
public:
    TMontadorDirf(const RDirfLeiaute& ALeiaute, const TRemoverAcentos& ARemoverAcentos)
        : FLeiaute(ALeiaute), FRemoverAcentos(ARemoverAcentos) {}

    // A beneficiary's or declarant's name: accents removed where the year asks, then cut.
    std::string Nome(std::string_view ANome, std::size_t AMaximo) const {
        // Cleaning comes before the cut, so dropped characters do not use up the allowed length.
        std::string nome = LimparCampo(ANome);
        if (FLeiaute.RemoveAcentos)
            nome = FRemoverAcentos(nome);
        // A maximum of 0 means no cut; Declarante relies on it.
        return AMaximo ? Platform::Rtl::Utf8Left(nome, AMaximo) : nome;
    }

    void Mensal(std::vector<std::string>& ALinhas, const char* AId, const TValoresMensais& AValores,
                std::string_view ADocumento) const {
        bool escrever = false;
        if (FLeiaute.RegraLinhaMensal == TRegraLinhaMensal::QualquerMesInformado) {
            escrever = !AValores.empty();
        } else {
            // Zeros and negatives do not bring the line about, but once one month is above zero
            // all months held are written.
            for (const auto& [mes, valor] : AValores)
                escrever = escrever || valor.Sign() > 0;
        }
        if (!escrever)
            return;
        // Twelve months plus a thirteenth field that stays empty. A month missing from the map
        // stays empty too, while one held with zero prints "0".
        std::vector<std::string> campos(13);
        for (const auto& [mes, valor] : AValores)
            campos[mes - 1] = TextoValor(valor, ADocumento, mes);
        ALinhas.push_back(LinhaDirf(AId, campos));
    }

    void Pessoa(std::vector<std::string>& ALinhas, const TDirfBeneficiarioPf& APessoa) const {
        // The same cut value goes into the record and into the message when an amount is too long.
        const std::string cpf = Platform::Rtl::Utf8Left(LimparCampo(APessoa.Cpf), 11);
        std::vector<std::string> campos{cpf, Nome(APessoa.Nome, 60), ""};
        // Document, name and an empty field make three; the two "N" fields bring the record to
        // five.
        if (FLeiaute.CamposBpfdec == 5) {
            campos.emplace_back("N");
            campos.emplace_back("N");
        }
        ALinhas.push_back(LinhaDirf("BPFDEC", campos));
        Mensal(ALinhas, "RTRT", APessoa.RTRT, cpf);
        Mensal(ALinhas, "RTPO", APessoa.RTPO, cpf);
        Mensal(ALinhas, "RTIRF", APessoa.RTIRF, cpf);
    }

    void Empresa(std::vector<std::string>& ALinhas, const TDirfBeneficiarioPj& AEmpresa) const {
        const std::string cnpj = Platform::Rtl::Utf8Left(LimparCampo(AEmpresa.Cnpj), 14);
        ALinhas.push_back(LinhaDirf("BPJDEC", {cnpj, Nome(AEmpresa.NomeEmpresarial, 150)}));
        Mensal(ALinhas, "RTRT", AEmpresa.RTRT, cnpj);
        Mensal(ALinhas, "RTIRF", AEmpresa.RTIRF, cnpj);
    }

    void Declarante(std::vector<std::string>& ALinhas, const TDirfDeclarantePj& ADeclarante) const {
        std::vector<std::string> campos{LimparCampo(ADeclarante.Cnpj), Nome(ADeclarante.NomeEmpresarial, 0),
                                        std::to_string(ADeclarante.NaturezaDeclarante),
                                        LimparCampo(ADeclarante.CpfResponsavelPeloCnpj)};
        for (int i = 0; i < FLeiaute.IndicadoresDecpj; ++i)
            campos.emplace_back("N");
        // This closing empty field is part of the DECPJ field count, after the "N" fields.
        campos.emplace_back("");
        ALinhas.push_back(LinhaDirf("DECPJ", campos));
        for (const auto& receita : ADeclarante.Receitas) {
            ALinhas.push_back(LinhaDirf("IDREC", {LimparCampo(receita->CodigoReceita)}));
            for (const auto& pessoa : receita->BeneficiariosPf)
                Pessoa(ALinhas, *pessoa);
            for (const auto& empresa : receita->BeneficiariosPj)
                Empresa(ALinhas, *empresa);
        }
    }

private:
    const RDirfLeiaute& FLeiaute;
    const TRemoverAcentos& FRemoverAcentos;
};

} // namespace

TDirfPj::TDirfPj(int AAnoReferencia, TRemoverAcentos ARemoverAcentos)
    : FLeiaute(DirfLeiaute(AAnoReferencia)), FRemoverAcentos(std::move(ARemoverAcentos)) {
    // Once this check passes FLeiaute is never null, so the other methods dereference it without
    // testing.
    if (!FLeiaute)
        throw EDirfException("Ano referência sem leiaute da DIRF: " + std::to_string(AAnoReferencia));
    // Refused here because calling an empty std::function would otherwise fail in the middle of
    // writing. For 2015 and 2016 an empty one is accepted, as Nome does not call it.
    if (FLeiaute->RemoveAcentos && !FRemoverAcentos)
        throw Platform::Rtl::EArgumentException(
            "TDirfPj: a remoção de acentos é obrigatória a partir de 2017");
}

std::string TDirfPj::AnoReferencia() const {
    return std::to_string(FLeiaute->AnoReferencia);
}

// The calendar year is the one before the reference year: 2025 gives "2024".
std::string TDirfPj::AnoCalendario() const {
    return std::to_string(FLeiaute->AnoReferencia - 1);
}

std::vector<std::string> TDirfPj::getLinhaRegistro() const {
    const TMontadorDirf montador(*FLeiaute, FRemoverAcentos);
    std::vector<std::string> linhas;
    linhas.push_back(LinhaDirf(
        "Dirf", {AnoReferencia(), AnoCalendario(), IndicadorRetificadora(), "", IdentificadorLeiaute()}));
    // The name goes through LimparCampo and not Nome, so it keeps its accents and full length in
    // every year.
    if (Responsavel)
        linhas.push_back(LinhaDirf("RESPO", {LimparCampo(Responsavel->Cpf), LimparCampo(Responsavel->Nome),
                                             LimparCampo(Responsavel->Ddd),
                                             LimparCampo(Responsavel->Telefone), "", "", ""}));
    if (DeclarantePj)
        montador.Declarante(linhas, *DeclarantePj);
    linhas.emplace_back("FIMDirf|");
    // Runs on finished lines, so names are cut with their separators still counted. The three
    // characters are ASCII and cannot be part of a multi-byte UTF-8 character, and "|" is
    // untouched, so field counts hold.
    if (FLeiaute->RemoveSeparadores) {
        for (auto& linha : linhas)
            std::erase_if(linha, [](char c) { return c == '.' || c == '/' || c == '-'; });
    }
    return linhas;
}

} // namespace Zuv::Dirf
