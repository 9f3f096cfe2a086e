// The return layout "RCB001 (150)": frame check, header and detail records.
#include "UArquivoRetorno.h"
#include <cstdint>
#include "Platform.Rtl.Files.h"
#include "Platform.Rtl.Text.h"
#include "UFuncoes.h"

namespace Zuv::Dam {

namespace {

// Splits a bank's return file into lines and reads them by position in the 150-column RCB001
// layout. The factory loads the content as Windows-1252 bytes, one per position, and creates
// layout objects by type or name. In the layout, IsValidLayout checks the frame of header, records
// and trailer and leaves its refusal in FError; the other readers do not repeat that check. Lines
// between header and trailer are either "G" records, which LerRegistro turns into data, or are
// listed as ignored. A field that does not read puts a message in the record's erro instead of
// throwing, so the remaining lines are still read.
std::vector<std::string> Linhas(const std::string& bytes) {
    std::vector<std::string> linhas;
    std::size_t inicio = 0;
    // A line break at the very end adds no empty last line, but empty lines elsewhere are kept.
    // Both matter to the trailer, whose count is compared with the number of lines.
    while (inicio < bytes.size()) {
        std::size_t fim = bytes.find_first_of("\r\n", inicio);
        if (fim == std::string::npos) {
            linhas.push_back(bytes.substr(inicio));
            break;
        }
        linhas.push_back(bytes.substr(inicio, fim - inicio));
        inicio = fim + 1;
        // CR followed by LF is one break; counting it as two would put an empty line after each
        // real one.
        if (bytes[fim] == '\r' && inicio < bytes.size() && bytes[inicio] == '\n')
            ++inicio;
    }
    return linhas;
}

// Positions from 1; shorter or empty past the end of the line.
std::string Campo(const std::string& linha, std::size_t de, std::size_t ate) {
    // A start beyond the end would make substr throw, so it gives an empty field instead.
    if (de - 1 >= linha.size())
        return {};
    return linha.substr(de - 1, ate - de + 1);
}

// Decimal digits only, within a 32-bit signed integer.
bool Inteiro(const std::string& texto, int& valor) {
    // The largest accepted value, 2147483647, has ten digits. Ten digits cannot overflow the
    // 64-bit sum, so the range is tested once after the loop. On failure valor is left untouched.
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
    // The length is tested apart because a cut date such as "202312" would still parse as a
    // number. 20231225 splits into 2023, 12 and 25.
    if (aaaammdd.size() != 8 || !Inteiro(aaaammdd, n))
        return false;
    return Platform::Rtl::TryEncodeDate(n / 10000, n / 100 % 100, n % 100, data);
}

std::string Utf8(const std::string& bytes) {
    return Platform::Rtl::Win1252ToUtf8(bytes);
}

// An empty text counts as blank too, since nothing other than a space is found in it.
bool EmBranco(const std::string& ATexto) {
    return ATexto.find_first_not_of(' ') == std::string::npos;
}

// A field's text as a message shows it: between quotes, or "em branco".
std::string Mostrado(const std::string& ATexto) {
    return EmBranco(ATexto) ? std::string("em branco") : "\"" + Utf8(ATexto) + "\"";
}

// What stands at a position of a line: 'é "X"', "está em branco", or where the line ends before it.
std::string EncontradoNaPosicao(const std::string& ALinha, std::size_t APosicao) {
    if (ALinha.size() < APosicao)
        return ALinha.empty() ? std::string("a linha está vazia") : "a linha termina antes dela";
    const std::string c = Campo(ALinha, APosicao, APosicao);
    return c == " " ? std::string("está em branco") : "é \"" + Utf8(c) + "\"";
}

std::string Quantidade(std::size_t AQtd, const char* ASingular, const char* APlural) {
    return std::to_string(AQtd) + " " + (AQtd == 1 ? ASingular : APlural);
}

// Why a field of a detail line does not read: the line ends before it or inside it, or its text is not what
// the field holds.
std::string Problema(const std::string& ALinha, std::size_t ADe, std::size_t AAte, const char* AEsperado) {
    // AEsperado completes the sentence and also steers it: if it contains "data", digits that do
    // not read are reported as an invalid date, otherwise as a number too large. Keep that word in
    // the text of date fields.
    const std::string texto = Campo(ALinha, ADe, AAte);
    // Length comes first, so a cut field is reported as an incomplete line and not by its leftover
    // characters. For positions 82 to 93, a line of 60 ends before the field and one of 85 inside
    // it.
    if (ALinha.size() < AAte)
        return "a linha tem só " + Quantidade(ALinha.size(), "caractere", "caracteres") + " e termina " +
               (ALinha.size() < ADe ? "antes do campo" : "dentro dele") +
               "; o registro está incompleto (o leiaute tem 150 posições por linha).";
    if (EmBranco(texto))
        return std::string("está em branco; deveria ser ") + AEsperado + ".";
    // Digits that still do not read: a date that is no day of the calendar, a number beyond the largest the
    // field takes.
    if (texto.find_first_not_of("0123456789") == std::string::npos)
        return Mostrado(texto) + (std::string(AEsperado).find("data") != std::string::npos
                                      ? " não é uma data válida."
                                      : " é maior que o valor aceito.");
    return Mostrado(texto) + " não é " + AEsperado + ".";
}

} // namespace

void TArquivoRetornoFactory::setFile(const std::string& FileName) {
    FFileName = FileName;
    FConteudo = Linhas(Platform::Rtl::ReadFileBytes(FileName));
    FError.clear();
}

void TArquivoRetornoFactory::setConteudo(const std::string& Conteudo) {
    FFileName.clear();
    // Back to one byte per character, so that accented letters do not shift the positions after
    // them.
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
    // Reached for a value outside the enumerators handled above; callers must be ready for null.
    return nullptr;
}

// Creates each registered layout in turn to ask its name, so a new layout must be in
// getRegisteredLayouts as well as in the switch to be found here. The match is exact, and an
// unknown name gives null.
std::shared_ptr<IArquivoRetornoLayout> TArquivoRetornoFactory::getLayout(const std::string& LayoutName) {
    for (TLayoutType tipo : getRegisteredLayouts()) {
        auto layout = getLayout(tipo);
        if (layout && layout->getName() == LayoutName)
            return layout;
    }
    return nullptr;
}

bool TArquivoRetornoRCB001::IsValidLayout() {
    // Each refusal says which line is wrong and how, in the clerk's words, with the layout's name of the
    // field for whoever asks the bank.
    FError.clear();
    const std::size_t total = FConteudo.size();
    // Passing this test also guarantees that front and back exist and are different lines.
    if (total < 3) {
        FError = total == 0
                     ? std::string("O arquivo está vazio: um arquivo retorno tem o cabeçalho, ao menos "
                                   "um registro e o rodapé (3 linhas ou mais).")
                     : "O arquivo tem " + Quantidade(total, "linha", "linhas") +
                           ": um arquivo retorno tem o cabeçalho, ao menos um registro e o rodapé (3 "
                           "linhas ou mais).";
        return false;
    }
    const std::string& header = FConteudo.front();
    const std::string& trailer = FConteudo.back();
    if (Campo(header, 1, 1) != "A") {
        FError = "Linha 1 (cabeçalho), posição 1 (campo A1): deve ser \"A\" e " +
                 EncontradoNaPosicao(header, 1) + "; o arquivo não está no leiaute RCB001 (150).";
        return false;
    }
    if (Campo(header, 2, 2) != "2") {
        FError = "Linha 1 (cabeçalho), posição 2 (campo A2): deve ser \"2\" (retorno enviado pelo banco) e " +
                 EncontradoNaPosicao(header, 2) +
                 (Campo(header, 2, 2) == "1" ? "; o arquivo é uma remessa, não um retorno." : ".");
        return false;
    }
    const std::string ultima = "Linha " + std::to_string(total) + " (rodapé)";
    if (Campo(trailer, 1, 1) != "Z") {
        FError = ultima + ", posição 1 (campo Z1): deve ser \"Z\" e " + EncontradoNaPosicao(trailer, 1) +
                 "; o arquivo pode estar incompleto.";
        return false;
    }
    int informado = 0;
    // Unreadable and mismatched counts are told apart, as the second suggests a file cut short.
    if (!Inteiro(Campo(trailer, 2, 7), informado)) {
        const std::string z2 = Campo(trailer, 2, 7);
        FError = ultima + ", posições 2 a 7 (campo Z2): a quantidade de linhas do arquivo " +
                 (EmBranco(z2) ? std::string("está em branco.") : Mostrado(z2) + " não é um número.");
        return false;
    }
    // The trailer counts itself and the header: three records between them need "000005". Blank
    // lines in the file count as well.
    if (static_cast<std::size_t>(informado) != total) {
        FError = ultima + ", posições 2 a 7 (campo Z2): o rodapé informa " +
                 Quantidade(static_cast<std::size_t>(informado), "linha", "linhas") + " e o arquivo tem " +
                 std::to_string(total) + "; o arquivo pode estar incompleto.";
        return false;
    }
    return true;
}

RInfoHeader TArquivoRetornoRCB001::getInfoHeader() {
    RInfoHeader info;
    // An empty file gives the default record, and front and back below need at least one line.
    if (FConteudo.empty())
        return info;
    const std::string& h = FConteudo.front();
    info.ConvenioNumero = Utf8(Campo(h, 3, 8));
    info.EmpresaNome = Utf8(Campo(h, 23, 42));
    info.BancoCodigo = Utf8(Campo(h, 43, 45));
    info.BancoNome = Utf8(Campo(h, 46, 65));
    // Reordered as text with no calendar check: "20231225" at 66 to 73 becomes "25.12.2023".
    info.ArquivoDataGeracao = Utf8(Campo(h, 72, 73) + "." + Campo(h, 70, 71) + "." + Campo(h, 66, 69));
    info.ArquivoNumeroSequencial = Utf8(Campo(h, 74, 79));
    info.ArquivoVersaoLeiaute = Utf8(Campo(h, 80, 81));
    int total = 0;
    // Header and trailer are taken off, so "000005" gives 3. If the count does not read, the field
    // keeps its initial value.
    if (Inteiro(Campo(FConteudo.back(), 2, 7), total))
        info.QtdRegistros = total - 2;
    std::string conteudo;
    for (std::size_t i = 0; i < FConteudo.size(); ++i) {
        // The lines are joined with CR LF whatever breaks the file had, so this text may differ
        // from the file in its line ends.
        if (i > 0)
            conteudo += "\r\n";
        conteudo += FConteudo[i];
    }
    info.ArquivoConteudo = Utf8(conteudo);
    return info;
}

// Reads one "G" line and returns a record in every case. Fields read before a failure keep their
// values, so callers must look at erro before relying on the rest.
RInfoRegistro TArquivoRetornoRCB001::LerRegistro(const std::string& ALinha, std::size_t ANumeroLinha) {
    RInfoRegistro r;
    r.conteudo = Utf8(ALinha);
    // Barcode positions p are line positions 37 + p.
    const std::string codigo = Campo(ALinha, 38, 81);
    const bool segmento9 = Campo(codigo, 2, 2) == "9";
    // The digits after the slip's id must all be zero. The id ends at barcode position 37 in
    // segment 9 and at 33 otherwise, so the tail starts at 38 or 34.
    const bool naoGerado =
        segmento9 ? Campo(codigo, 38, 44) != "0000000" : Campo(codigo, 34, 44) != "00000000000";
    // Reading goes on, because dates and values are still wanted from such a slip; its id and
    // check digit are skipped. A later field that fails replaces this message.
    if (naoGerado)
        r.erro = "Registro não gerado pelo ZUV";
    r.RegistroTipo = Utf8(Campo(ALinha, 1, 1));
    // The fields in the layout's order; the first that does not read names the record's error and the later
    // ones stay empty (zero), so that a broken line gives no date or value that is not its own.
    const std::string linha = "Linha " + std::to_string(ANumeroLinha);
    // A field the line ends inside of does not read, whatever its first characters are.
    const auto inteira = [&ALinha](std::size_t AAte) { return ALinha.size() >= AAte; };
    // Writes the error into the shared r and returns a copy of it, which lets each check below end
    // the method in one statement.
    const auto falha = [&](std::size_t ADe, std::size_t AAte, const char* ACampo, const char* AOQue,
                           const char* AEsperado) {
        r.erro = linha + ", " + AOQue + " (posições " + std::to_string(ADe) + " a " + std::to_string(AAte) +
                 ", campo " + ACampo + "): " + Problema(ALinha, ADe, AAte, AEsperado);
        return r;
    };
    // Reais and cents are parsed apart, each within 32 bits, then joined in 128 bits so the
    // multiplication cannot overflow: "000000123" and "45" give 12345 cents, or 123.45.
    const auto valor = [](const std::string& AReais, const std::string& ACentavos, TDecimal& AValor) {
        int reais = 0, centavos = 0;
        if (!Inteiro(AReais, reais) || !Inteiro(ACentavos, centavos))
            return false;
        AValor = TDecimal::FromUnscaled(static_cast<__int128>(reais) * 100 + centavos, 2);
        return true;
    };
    // This field ends further right than the others read here, so a line cut before position 108
    // is reported at this point.
    if (!inteira(108) || !Inteiro(Campo(ALinha, 101, 108), r.RegistroSequencial)) {
        r.RegistroSequencial = 0;
        return falha(101, 108, "G8", "número sequencial do registro", "um número");
    }
    // Line position 57 is barcode position 20, and 61 is 24: in segment 9 the due date and the id
    // sit four places further on.
    const std::size_t vencimento = segmento9 ? 61 : 57;
    if (!inteira(vencimento + 7) || !Data(Campo(ALinha, vencimento, vencimento + 7), r.data_vencimento)) {
        r.data_vencimento = TDateTime();
        return falha(vencimento, vencimento + 7, "G5", "data de vencimento no código de barras",
                     "uma data (aaaammdd)");
    }
    // The id follows the eight digits of the date: 57 + 8 = 65, 61 + 8 = 69.
    const std::size_t id = segmento9 ? 69 : 65;
    if (!naoGerado && (!inteira(id + 5) || !Inteiro(Campo(ALinha, id, id + 5), r.id_dam))) {
        r.id_dam = 0;
        return falha(id, id + 5, "G5", "código do DAM no código de barras", "um número");
    }
    if (!inteira(29) || !Data(Campo(ALinha, 22, 29), r.data_pagamento)) {
        r.data_pagamento = TDateTime();
        return falha(22, 29, "G3", "data de pagamento", "uma data (aaaammdd)");
    }
    if (!inteira(52) || !valor(Campo(codigo, 5, 13), Campo(codigo, 14, 15), r.valor_dam)) {
        r.valor_dam = TDecimal();
        return falha(42, 52, "G5", "valor do DAM no código de barras", "um valor em centavos");
    }
    // Ten digits of reais can exceed the 32-bit limit; such a value is refused as too large, not
    // wrapped.
    if (!inteira(93) || !valor(Campo(ALinha, 82, 91), Campo(ALinha, 92, 93), r.valor_recebido)) {
        r.valor_recebido = TDecimal();
        return falha(82, 93, "G6", "valor recebido", "um valor em centavos");
    }
    // Fields that read well but a code whose general digit does not agree: a misread or altered line,
    // whose id may name another slip.
    if (!naoGerado && !TFuncoesCodigoBarra::DigitoGeralFEBRABANConfere(codigo))
        r.erro = linha +
                 ", código de barras (posições 38 a 81, campo G5): o dígito verificador não confere com o "
                 "código; o DAM do registro não pode ser identificado com segurança.";
    // When just the check digit disagrees, the fields stay filled, id_dam included, and erro alone
    // marks the record.
    return r;
}

std::vector<RInfoRegistro> TArquivoRetornoRCB001::getRegistros() {
    std::vector<RInfoRegistro> registros;
    for (std::size_t i = 1; i + 1 < FConteudo.size(); ++i)
        if (Campo(FConteudo[i], 1, 1) == "G")
            registros.push_back(LerRegistro(FConteudo[i], i + 1));
    return registros;
}

// The complement of getRegistros over the same range: each line between header and trailer lands
// in one of the two results, so none is dropped silently. An empty line is listed as blank.
std::vector<std::string> TArquivoRetornoRCB001::getLinhasIgnoradas() {
    std::vector<std::string> linhas;
    for (std::size_t i = 1; i + 1 < FConteudo.size(); ++i) {
        const std::string codigo = Campo(FConteudo[i], 1, 1);
        if (codigo != "G")
            linhas.push_back("linha " + std::to_string(i + 1) + " (" +
                             (codigo == " " || codigo.empty() ? std::string("em branco")
                                                              : "código \"" + Utf8(codigo) + "\"") +
                             ")");
    }
    return linhas;
}

} // namespace Zuv::Dam
