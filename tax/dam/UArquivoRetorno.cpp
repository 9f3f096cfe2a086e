// The return layout "RCB001 (150)": frame check, header and detail records.
#include "UArquivoRetorno.h"
#include <cstdint>
#include "Platform.Rtl.Files.h"
#include "Platform.Rtl.Text.h"
#include "UFuncoes.h"

namespace Zuv::Dam {

namespace {

std::vector<std::string> Linhas(const std::string& bytes) {
    std::vector<std::string> linhas;
    std::size_t inicio = 0;
    while (inicio < bytes.size()) {
        std::size_t fim = bytes.find_first_of("\r\n", inicio);
        if (fim == std::string::npos) {
            linhas.push_back(bytes.substr(inicio));
            break;
        }
        linhas.push_back(bytes.substr(inicio, fim - inicio));
        inicio = fim + 1;
        if (bytes[fim] == '\r' && inicio < bytes.size() && bytes[inicio] == '\n')
            ++inicio;
    }
    return linhas;
}

// Positions from 1; shorter or empty past the end of the line.
std::string Campo(const std::string& linha, std::size_t de, std::size_t ate) {
    if (de - 1 >= linha.size())
        return {};
    return linha.substr(de - 1, ate - de + 1);
}

// Decimal digits only, within a 32-bit signed integer.
bool Inteiro(const std::string& texto, int& valor) {
    if (texto.empty() || texto.size() > 10)
        return false;
    std::int64_t v = 0;
    for (char c : texto) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (v > INT32_MAX)
        return false;
    valor = static_cast<int>(v);
    return true;
}

bool Data(const std::string& aaaammdd, TDateTime& data) {
    int n = 0;
    if (aaaammdd.size() != 8 || !Inteiro(aaaammdd, n))
        return false;
    return Platform::Rtl::TryEncodeDate(n / 10000, n / 100 % 100, n % 100, data);
}

std::string Utf8(const std::string& bytes) {
    return Platform::Rtl::Win1252ToUtf8(bytes);
}

} // namespace

void TArquivoRetornoFactory::setFile(const std::string& FileName) {
    FFileName = FileName;
    FConteudo = Linhas(Platform::Rtl::ReadFileBytes(FileName));
    FError.clear();
}

void TArquivoRetornoFactory::setConteudo(const std::string& Conteudo) {
    FFileName.clear();
    FConteudo = Linhas(Platform::Rtl::Utf8ToWin1252(Conteudo));
    FError.clear();
}

std::vector<TLayoutType> TArquivoRetornoFactory::getRegisteredLayouts() {
    return {TLayoutType::arRCB001};
}

std::shared_ptr<IArquivoRetornoLayout> TArquivoRetornoFactory::getLayout(TLayoutType LayoutType) {
    switch (LayoutType) {
    case TLayoutType::arRCB001:
        return std::make_shared<TArquivoRetornoRCB001>();
    }
    return nullptr;
}

std::shared_ptr<IArquivoRetornoLayout> TArquivoRetornoFactory::getLayout(const std::string& LayoutName) {
    for (TLayoutType tipo : getRegisteredLayouts()) {
        auto layout = getLayout(tipo);
        if (layout && layout->getName() == LayoutName)
            return layout;
    }
    return nullptr;
}

bool TArquivoRetornoRCB001::IsValidLayout() {
    FError.clear();
    if (FConteudo.size() < 3) {
        FError = "Quantidade de linhas deve ser maior ou igual a 3";
        return false;
    }
    const std::string& header = FConteudo.front();
    const std::string& trailer = FConteudo.back();
    if (Campo(header, 1, 1) != "A") {
        FError = "Campo A1 deve ser \"A\"";
        return false;
    }
    if (Campo(header, 2, 2) != "2") {
        FError = "Campo A2 deve ser 2 (retorno enviado pelo banco)";
        return false;
    }
    if (Campo(trailer, 1, 1) != "Z") {
        FError = "Campo Z1 deve ser \"Z\"";
        return false;
    }
    int total = 0;
    if (!Inteiro(Campo(trailer, 2, 7), total)) {
        FError = "Campo Z2 possui um valor inválido";
        return false;
    }
    if (static_cast<std::size_t>(total) != FConteudo.size()) {
        FError = "Campo Z2 está inconsistente com a quantidade de registros do arquivo";
        return false;
    }
    return true;
}

RInfoHeader TArquivoRetornoRCB001::getInfoHeader() {
    RInfoHeader info;
    if (FConteudo.empty())
        return info;
    const std::string& h = FConteudo.front();
    info.ConvenioNumero = Utf8(Campo(h, 3, 8));
    info.EmpresaNome = Utf8(Campo(h, 23, 42));
    info.BancoCodigo = Utf8(Campo(h, 43, 45));
    info.BancoNome = Utf8(Campo(h, 46, 65));
    info.ArquivoDataGeracao = Utf8(Campo(h, 72, 73) + "." + Campo(h, 70, 71) + "." + Campo(h, 66, 69));
    info.ArquivoNumeroSequencial = Utf8(Campo(h, 74, 79));
    info.ArquivoVersaoLeiaute = Utf8(Campo(h, 80, 81));
    int total = 0;
    if (Inteiro(Campo(FConteudo.back(), 2, 7), total))
        info.QtdRegistros = total - 2;
    std::string conteudo;
    for (std::size_t i = 0; i < FConteudo.size(); ++i) {
        if (i > 0)
            conteudo += "\r\n";
        conteudo += FConteudo[i];
    }
    info.ArquivoConteudo = Utf8(conteudo);
    return info;
}

std::vector<RInfoRegistro> TArquivoRetornoRCB001::getRegistros() {
    std::vector<RInfoRegistro> registros;
    for (std::size_t i = 1; i + 1 < FConteudo.size(); ++i) {
        const std::string& linha = FConteudo[i];
        RInfoRegistro r;
        r.conteudo = Utf8(linha);
        // Barcode positions p are line positions 37 + p.
        const std::string codigo = Campo(linha, 38, 81);
        const bool segmento9 = Campo(codigo, 2, 2) == "9";
        const bool naoGerado =
            segmento9 ? Campo(codigo, 38, 44) != "0000000" : Campo(codigo, 34, 44) != "00000000000";
        if (naoGerado)
            r.erro = "Registro não gerado pelo ZUV";
        if (Campo(linha, 1, 1) != "G")
            continue;
        r.RegistroTipo = "G";
        const std::string vencimento = segmento9 ? Campo(codigo, 24, 31) : Campo(codigo, 20, 27);
        const std::string id = segmento9 ? Campo(codigo, 32, 37) : Campo(codigo, 28, 33);
        // The error is the first field's that does not read; the dates and values that do read are kept all
        // the same, so that the stored row shows what the line holds. The slip's id only on a line without an
        // earlier error: a row with an id is one the locate step looks at.
        std::string erro;
        const auto falha = [&erro](std::string AErro) {
            if (erro.empty())
                erro = std::move(AErro);
        };
        const auto valor = [](const std::string& AReais, const std::string& ACentavos, TDecimal& AValor) {
            int reais = 0, centavos = 0;
            if (!Inteiro(AReais, reais) || !Inteiro(ACentavos, centavos))
                return false;
            AValor = TDecimal::FromUnscaled(static_cast<__int128>(reais) * 100 + centavos, 2);
            return true;
        };
        if (!Inteiro(Campo(linha, 101, 108), r.RegistroSequencial))
            falha("Campo G8 (" + Utf8(Campo(linha, 101, 108)) + "): Número sequencial de registro inválido");
        if (!Data(vencimento, r.data_vencimento))
            falha("Campo G5 (" + Utf8(vencimento) + "): Data de Vencimento inválida");
        if (erro.empty() && !naoGerado && !Inteiro(id, r.id_dam))
            falha("Campo G5 (" + Utf8(id) + "): Id do DAM inválido");
        if (!Data(Campo(linha, 22, 29), r.data_pagamento))
            falha("Campo G3 (" + Utf8(Campo(linha, 22, 29)) + "): Data de Pagamento inválida");
        if (!valor(Campo(codigo, 5, 13), Campo(codigo, 14, 15), r.valor_dam))
            falha("Campo G5 (" + Utf8(Campo(codigo, 5, 15)) + "): Valor do DAM inválido");
        if (!valor(Campo(linha, 82, 91), Campo(linha, 92, 93), r.valor_recebido))
            falha("Campo G6 (" + Utf8(Campo(linha, 82, 93)) + "): Valor Recebido inválido");
        if (!erro.empty())
            r.erro = erro;
        // Fields that read well but a code whose general digit does not agree: a misread or altered line,
        // whose id may name another slip.
        if (r.erro.empty() && !TFuncoesCodigoBarra::DigitoGeralFEBRABANConfere(codigo))
            r.erro = "Campo G5 (" + Utf8(codigo) + "): Código de barras com dígito verificador inválido";
        registros.push_back(std::move(r));
    }
    return registros;
}

} // namespace Zuv::Dam
