// Test support: the codes of a payment slip as the writers make them and the check of the codes a printed PDF
// carries. The digits, the CRC and the Pix fields are computed here a second time, apart from the program's
// own routines, so that a fault shared by a printer and the routine it calls still shows.
#include "Zuv.Dam.Codigos.Testing.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include "Entidades.Zuv.h"
#include "Pix.DTO.h"
#include "tax/dam/UFuncoes.h"
#include "Zuv.Dam.Pix.Testing.h"

namespace Zuv::Dam::Testing {

using Platform::Rtl::TDateTime;
using Platform::Rtl::TDecimal;

namespace {

// An empty text is not a number here. Callers rely on this test before they convert with stoi or
// stoll, which would throw on other characters.
bool Digitos(const std::string& ATexto) {
    return !ATexto.empty() &&
           std::all_of(ATexto.begin(), ATexto.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Weights 2, 1, 2, ... from the right; a product above 9 counts as the sum of its digits.
int Modulo10(const std::string& ADigitos) {
    // For "58" the products are 8 x 2 = 16, counted as 7, and 5 x 1 = 5. The sum 12 gives the
    // digit 8. The last remainder turns a result of 10 into 0 when the sum is a multiple of ten.
    int soma = 0;
    bool dois = true;
    for (auto it = ADigitos.rbegin(); it != ADigitos.rend(); ++it, dois = !dois) {
        const int produto = (*it - '0') * (dois ? 2 : 1);
        soma += produto / 10 + produto % 10;
    }
    return (10 - soma % 10) % 10;
}

// Weights 2 to 9 from the right, again from 2; remainders 0 and 1 give 0.
int Modulo11(const std::string& ADigitos) {
    // For "58" the sum is 8 x 2 + 5 x 3 = 31, the remainder 9 and the digit 2. Remainders 2 to 10
    // give 9 down to 1, so with 0 and 1 set to 0 the result is a single digit.
    int soma = 0, peso = 2;
    for (auto it = ADigitos.rbegin(); it != ADigitos.rend(); ++it) {
        soma += (*it - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return resto <= 1 ? 0 : 11 - resto;
}

// The value kind is the third digit of a collection barcode. Kinds 8 and 9 take their check digits
// by modulo 11, the others by modulo 10.
bool TipoModulo11(char ATipoValor) {
    return ATipoValor == '8' || ATipoValor == '9';
}

// One rule serves both the general digit of the barcode and the digit of each typed block.
// ADigitos must hold digits only and leave out the check digit itself.
int DigitoDoTipo(char ATipoValor, const std::string& ADigitos) {
    return TipoModulo11(ATipoValor) ? Modulo11(ADigitos) : Modulo10(ADigitos);
}

// CRC-16/CCITT-FALSE, bit by bit.
std::uint16_t Crc16(const std::string& ABytes) {
    // Each byte enters at the high end of the register, and a bit shifted out at the top applies
    // the polynomial 0x1021. The casts cut the result back to 16 bits, because the shifts are done
    // in int. The text "123456789" gives 0x29B1, the usual check value of this CRC.
    std::uint16_t crc = 0xFFFF;
    for (unsigned char byte : ABytes) {
        crc = static_cast<std::uint16_t>(crc ^ (byte << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// Inicio is the offset of the field's ID in the text it was read from. The CRC check needs it to
// know where the covered part ends.
struct RCampo {
    std::string Id, Valor;
    std::size_t Inicio = 0;
};

// The ID-length-value fields of a text; false when a field's length does not reach exactly to the end.
bool Campos(const std::string& ATexto, std::vector<RCampo>& ACampos) {
    // "000201" gives ID "00", length 2 and value "01", and the next field starts at 6. An empty
    // text is accepted with no fields. On failure ACampos keeps the fields read up to that point,
    // so the caller must look at the result first.
    std::size_t pos = 0;
    while (pos < ATexto.size()) {
        if (ATexto.size() - pos < 4 || !Digitos(ATexto.substr(pos, 4)))
            return false;
        const std::size_t tamanho = static_cast<std::size_t>(std::stoi(ATexto.substr(pos + 2, 2)));
        // Compares with what remains after the ID and length, since substr would quietly return a
        // shorter value for a length that runs past the end.
        if (ATexto.size() - pos - 4 < tamanho)
            return false;
        ACampos.push_back({ATexto.substr(pos, 2), ATexto.substr(pos + 4, tamanho), pos});
        pos += 4 + tamanho;
    }
    return true;
}

std::string Maiusculas(std::string ATexto) {
    // The lambda takes an unsigned char because toupper is undefined for negative values, which a
    // plain char can hold for accented bytes.
    std::transform(ATexto.begin(), ATexto.end(), ATexto.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return ATexto;
}

// The amount of a Pix text's field 54 in cents, -1 when it has none.
long long CentavosDoPix(const std::string& APix) {
    // The first field 54 decides. "150.00" gives 15000, while "150" or "150.0" gives -1, the same
    // answer as a text without the field or with broken lengths.
    std::vector<RCampo> campos;
    if (!Campos(APix, campos))
        return -1;
    for (const RCampo& campo : campos)
        if (campo.Id == "54") {
            static const std::regex valor(R"((\d+)\.(\d\d))");
            std::smatch m;
            if (!std::regex_match(campo.Valor, m, valor))
                return -1;
            return std::stoll(m[1].str()) * 100 + std::stoll(m[2].str());
        }
    return -1;
}

// Returns what the command wrote to its standard output and puts its exit code in ACodigo, or -1
// if the pipe did not open or the command did not exit normally. The command goes through the
// shell, so paths must pass through Aspas first.
std::string Executar(const std::string& AComando, int& ACodigo) {
    std::string saida;
    FILE* pipe = popen(AComando.c_str(), "r");
    if (!pipe) {
        ACodigo = -1;
        return saida;
    }
    std::array<char, 4096> buffer{};
    std::size_t lidos;
    // Reads to the end before pclose, so that a command with much output is neither blocked on a
    // full pipe nor cut off.
    while ((lidos = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        saida.append(buffer.data(), lidos);
    const int status = pclose(pipe);
    ACodigo = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return saida;
}

// Within single quotes the shell takes everything literally except the quote itself, which is
// written by closing, escaping and opening again: a'b becomes 'a'\''b'.
std::string Aspas(const std::string& ACaminho) {
    std::string saida = "'";
    for (char c : ACaminho)
        saida += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return saida + "'";
}

// Owns a folder for the page images and removes it with its contents at the end of the scope, also
// when a reader throws. A copy would remove the same folder, so keep it as a local object.
class TPastaTemporaria {
public:
    TPastaTemporaria() {
        // mkdtemp replaces the six X in place, so it needs a writable buffer, and modelo holds the
        // real name only after the call.
        std::string modelo = (std::filesystem::temp_directory_path() / "zuv-codigos-XXXXXX").string();
        if (!mkdtemp(modelo.data()))
            throw std::runtime_error("não foi possível criar a pasta temporária " + modelo);
        FCaminho = modelo;
    }
    ~TPastaTemporaria() {
        // The overload with an error code does not throw for a failed removal, which in a
        // destructor would end the program.
        std::error_code erro;
        std::filesystem::remove_all(FCaminho, erro);
    }
    const std::filesystem::path& Caminho() const { return FCaminho; }

private:
    std::filesystem::path FCaminho;
};

} // namespace

// Makes the codes with the program's routines from a slip and agreement built in memory, then
// compares the barcode with one put together here. A mismatch throws logic_error, so a test never
// goes on with codes that do not carry its data.
RCodigosDam CodigosDam(int AIdDam, const TDecimal& AValor, TDateTime AVencimento,
                       const RConvenioArrecadacao& AConvenio, bool APix) {
    Zuv::Model::TConvenio convenio;
    convenio.SetTipo(std::string("FEBRABAN"));
    convenio.SetFebrabanProduto(std::string("8"));
    convenio.SetFebrabanSegmento(AConvenio.Segmento);
    convenio.SetFebrabanValor(AConvenio.TipoValor);
    convenio.SetFebrabanEmpresa(AConvenio.Empresa);
    Zuv::Model::TDam dam;
    dam.SetIdDam(AIdDam);
    dam.SetValorTotal(AValor);
    dam.SetDataVencimento(AVencimento);

    RCodigosDam codigos;
    codigos.CodigoBarras = TFuncoesCodigoBarra::CodigoBarraFEBRABAN(dam, &convenio, AConvenio.CnpjMunicipio);
    // The barcode must be on the slip before the next step, which makes the typed line from that
    // same slip.
    dam.SetCodigoBarras(codigos.CodigoBarras);
    // As LinhaDigitavel(slip, "  ") stores it: every blank of the collection typed line doubled.
    for (char c : TFuncoesCodigoBarra::LinhaDigitavelFEBRABAN(dam))
        codigos.LinhaDigitavel += c == ' ' ? std::string("  ") : std::string(1, c);

    // The slip's data, read back from the positions of the collection layout.
    const std::string& b = codigos.CodigoBarras;
    // The amount as eleven digits of cents: 150.00 becomes "15000" and then "00000015000". The min
    // keeps the unsigned subtraction from wrapping around on a longer text.
    const std::string centavos = [&] {
        std::string texto = AValor.Rescale(2).ToString(); // "150.00"
        texto.erase(std::remove(texto.begin(), texto.end(), '.'), texto.end());
        return std::string(11 - std::min<std::size_t>(11, texto.size()), '0') + texto;
    }();
    char id[16];
    std::snprintf(id, sizeof id, "%06d", AIdDam);
    const std::string data = Platform::Rtl::FormatDateTime("yyyymmdd", AVencimento);
    const bool segmento9 = AConvenio.Segmento == "9";
    // Segment 9 identifies the collector by the first eight digits of the CNPJ, the others by a
    // company code filled with zeros to four. The fields after it therefore start four positions
    // later in segment 9.
    const std::string empresa =
        segmento9
            ? AConvenio.CnpjMunicipio.substr(0, 8)
            : std::string(4 - std::min<std::size_t>(4, AConvenio.Empresa.size()), '0') + AConvenio.Empresa;
    // The order is product, segment, value kind, amount, collector, due date and slip number,
    // without the general check digit. With a four-digit company and a six-digit slip number that
    // makes 32 characters, and eleven zeros fill it to 43.
    const std::string corpo = "8" + AConvenio.Segmento + AConvenio.TipoValor + centavos + empresa + data + id;
    const std::string esperadoCorpo = corpo + std::string(43 - std::min<std::size_t>(43, corpo.size()), '0');
    // The size is tested first because substr and the index need the characters to be there. The
    // check digit sits at index 3, so the body is the first three characters joined to those from
    // index 4 on.
    if (b.size() != 44 || b.substr(0, 3) + b.substr(4) != esperadoCorpo ||
        b[3] - '0' != DigitoDoTipo(AConvenio.TipoValor[0], esperadoCorpo))
        throw std::logic_error("o código de barras do DAM " + std::to_string(AIdDam) +
                               " não traz os dados do DAM: " + b + " (esperado o corpo " + esperadoCorpo +
                               ")");

    if (APix) {
        char txid[32];
        // Slip 42 gives "ZUVDAM0000000042", a fixed prefix and the number filled to ten digits.
        std::snprintf(txid, sizeof txid, "ZUVDAM%010d", AIdDam);
        codigos.Pix = TPixServiceDouble::Payload(AValor.Rescale(2).ToString(), txid);
        const std::string erro = PixPayloadErro(codigos.Pix);
        if (!erro.empty())
            throw std::logic_error("o texto Pix do DAM " + std::to_string(AIdDam) + " é recusado: " + erro);
    }
    return codigos;
}

// A blank is only remembered and is written when another character follows. Leading and trailing
// blanks thus vanish and a run of blanks, tabs or line ends becomes one, so lines with single and
// doubled blanks compare as equal.
std::string LinhaNormalizada(const std::string& ALinha) {
    std::string saida;
    bool branco = false;
    for (char c : ALinha) {
        if (c == ' ' || c == '\t' || c == '\n') {
            branco = !saida.empty();
            continue;
        }
        if (branco)
            saida += ' ';
        branco = false;
        saida += c;
    }
    return saida;
}

std::vector<std::string> RPaginaPdf::LinhasDigitaveis() const {
    // Accepts any run of blanks or tabs between blocks, since the layout text may stretch them,
    // but no line end: a typed line split over two text lines is not found.
    static const std::regex linha(
        R"((\d{11})-(\d)[ \t]+(\d{11})-(\d)[ \t]+(\d{11})-(\d)[ \t]+(\d{11})-(\d))");
    std::vector<std::string> linhas;
    for (std::sregex_iterator it(Texto.begin(), Texto.end(), linha), fim; it != fim; ++it)
        linhas.push_back(LinhaNormalizada(it->str()));
    return linhas;
}

// QR codes that begin with a web address are left out; every other one is taken for a Pix text, so
// an unreadable payload still reaches the checks and is reported.
std::vector<std::string> RPaginaPdf::Pix() const {
    std::vector<std::string> pix;
    for (const std::string& qr : QrCodes)
        if (qr.rfind("http://", 0) != 0 && qr.rfind("https://", 0) != 0)
            pix.push_back(qr);
    return pix;
}

bool TemLeitoresPdf() {
    for (const char* programa : {"pdftotext", "pdftoppm", "zbarimg"}) {
        int codigo = 0;
        Executar(std::string("command -v ") + programa + " >/dev/null 2>&1", codigo);
        if (codigo != 0)
            return false;
    }
    return true;
}

// Reads the file twice: once as text, for the typed lines, and once as page images, for the
// symbols as a scanner would see them. A reader that fails throws, so that its failure does not
// look like a page without codes.
std::vector<RPaginaPdf> LerPdf(const std::string& APdf) {
    int codigo = 0;
    const std::string texto = Executar("pdftotext -layout " + Aspas(APdf) + " -", codigo);
    if (codigo != 0)
        throw std::runtime_error("pdftotext não leu " + APdf);
    std::vector<RPaginaPdf> paginas;
    // Every page's text ends with a form feed.
    for (std::size_t inicio = 0; inicio < texto.size();) {
        // The min turns a missing form feed into the end of the text, so a last page without one
        // is still kept. A page without text also gets its entry, which keeps the numbers in step
        // with the images.
        const std::size_t fim = std::min(texto.find('\f', inicio), texto.size());
        RPaginaPdf pagina;
        pagina.Numero = static_cast<int>(paginas.size()) + 1;
        pagina.Texto = texto.substr(inicio, fim - inicio);
        paginas.push_back(std::move(pagina));
        inicio = fim + 1;
    }

    TPastaTemporaria pasta;
    Executar("pdftoppm -r 300 -gray -png " + Aspas(APdf) + " " + Aspas((pasta.Caminho() / "p").string()),
             codigo);
    if (codigo != 0)
        throw std::runtime_error("pdftoppm não desenhou " + APdf);
    for (const auto& entrada : std::filesystem::directory_iterator(pasta.Caminho())) {
        // "p-1.png", "p-01.png", ...
        const std::string nome = entrada.path().stem().string();
        // The directory gives its entries in no fixed order, so the page comes from the file name:
        // both "p-1" and "p-01" give 1. A name without a number gives 0 and is skipped.
        const int numero = std::atoi(nome.substr(nome.rfind('-') + 1).c_str());
        if (entrada.path().extension() != ".png" || numero < 1)
            continue;
        // An image beyond the pages found in the text gets an entry too, so its symbols are not
        // lost.
        if (static_cast<std::size_t>(numero) > paginas.size())
            paginas.resize(static_cast<std::size_t>(numero));
        RPaginaPdf& pagina = paginas[static_cast<std::size_t>(numero) - 1];
        pagina.Numero = numero;
        // zbarimg answers 4 when it finds no symbol.
        std::istringstream linhas(Executar("zbarimg --quiet -Sdisable -Si25.enable -Sqrcode.enable " +
                                               Aspas(entrada.path().string()),
                                           codigo));
        if (codigo != 0 && codigo != 4)
            throw std::runtime_error("zbarimg não leu a página " + std::to_string(numero) + " de " + APdf);
        for (std::string linha; std::getline(linhas, linha);) {
            // Each result starts with the name of its symbology. The cuts at 5 and 8 are the
            // lengths of "I2/5:" and "QR-Code:", and lines with neither prefix are ignored.
            if (linha.rfind("I2/5:", 0) == 0)
                pagina.Barras.push_back(linha.substr(5));
            else if (linha.rfind("QR-Code:", 0) == 0)
                pagina.QrCodes.push_back(linha.substr(8));
        }
    }
    return paginas;
}

// An empty list means that no problem was found. Wrong length or other characters end the check at
// once, because the steps below index fixed positions and compute with the digits.
std::vector<std::string> ProblemasDoCodigoBarras(const std::string& ACodigo) {
    std::vector<std::string> problemas;
    if (ACodigo.size() != 44 || !Digitos(ACodigo)) {
        problemas.push_back("barcode " + ACodigo + " is not 44 digits");
        return problemas;
    }
    if (ACodigo[0] != '8' || ACodigo[2] < '6' || ACodigo[2] > '9')
        problemas.push_back("barcode " + ACodigo +
                            " is not a collection code of product 8 and value kind 6 to 9");
    const std::string corpo = ACodigo.substr(0, 3) + ACodigo.substr(4);
    // The general digit is checked twice, here with this file's own arithmetic and below with the
    // program's routine, so a disagreement between the two shows up as a single message.
    if (ACodigo[3] - '0' != DigitoDoTipo(ACodigo[2], corpo))
        problemas.push_back("barcode " + ACodigo + ": general check digit " + ACodigo.substr(3, 1) +
                            ", computed " + std::to_string(DigitoDoTipo(ACodigo[2], corpo)));
    if (!TFuncoesCodigoBarra::DigitoGeralFEBRABANConfere(ACodigo))
        problemas.push_back("barcode " + ACodigo + ": the program's check refuses its general check digit");
    return problemas;
}

std::vector<std::string> ProblemasDaLinhaDigitavel(const std::string& ALinha) {
    std::vector<std::string> problemas;
    static const std::regex formato(R"((\d{11})-(\d) (\d{11})-(\d) (\d{11})-(\d) (\d{11})-(\d))");
    const std::string linha = LinhaNormalizada(ALinha);
    std::smatch m;
    if (!std::regex_match(linha, m, formato)) {
        problemas.push_back("typed line \"" + ALinha +
                            "\" is not four blocks of 11 digits with their digits");
        return problemas;
    }
    // The first block holds the first eleven digits of the barcode, so its third digit is the
    // value kind, which fixes the modulus for all four blocks.
    const char tipoValor = m[1].str()[2];
    for (int bloco = 0; bloco < 4; ++bloco) {
        // Group 0 is the whole match, so block 0 reads groups 1 and 2 and block 3 reads groups 7
        // and 8.
        const std::string digitos = m[1 + 2 * bloco].str(), digito = m[2 + 2 * bloco].str();
        const std::string nome = "typed line " + linha + ", block " + std::to_string(bloco + 1);
        if (digito[0] - '0' != DigitoDoTipo(tipoValor, digitos))
            problemas.push_back(nome + ": check digit " + digito + ", computed " +
                                std::to_string(DigitoDoTipo(tipoValor, digitos)));
        const std::string programa =
            TipoModulo11(tipoValor) ? TFuncoes::DigitoModulo11(digitos) : TFuncoes::DigitoModulo10(digitos);
        if (digito != programa)
            problemas.push_back(nome + ": check digit " + digito + ", the program's " + programa);
    }
    return problemas;
}

std::vector<std::string> ProblemasDoPix(const std::string& APix) {
    std::vector<std::string> problemas;
    const std::string erro = PixPayloadErro(APix);
    if (!erro.empty())
        problemas.push_back("Pix text " + APix + ": the program's check refuses it (" + erro + ")");

    std::vector<RCampo> campos;
    // Without a clean split into fields none of the later checks has anything to stand on, so this
    // ends the list.
    if (!Campos(APix, campos)) {
        problemas.push_back("Pix text " + APix + ": its field lengths do not reach exactly to its end");
        return problemas;
    }
    if (campos.empty() || campos.front().Id != "00" || campos.front().Valor != "01")
        problemas.push_back("Pix text " + APix + ": the first field is not 00 = 01");
    if (campos.empty() || campos.back().Id != "63" || campos.back().Valor.size() != 4) {
        problemas.push_back("Pix text " + APix + ": the last field is not the CRC 63 of four digits");
    } else {
        char crc[5];
        // The CRC covers everything before its own value, including its ID and length "6304",
        // hence the 4 added to the field's start. The format gives four upper-case digits with
        // leading zeros, so the value read is raised to upper case before comparing.
        std::snprintf(crc, sizeof crc, "%04X", Crc16(APix.substr(0, campos.back().Inicio + 4)));
        if (Maiusculas(campos.back().Valor) != crc)
            problemas.push_back("Pix text " + APix + ": CRC " + campos.back().Valor + ", computed " + crc);
    }
    // A repeated ID keeps its last value. Reading a missing ID with [] gives an empty text and
    // also inserts it, so the optional 54 is tested with count before it is read.
    std::map<std::string, std::string> porId;
    for (const RCampo& campo : campos)
        porId[campo.Id] = campo.Valor;
    bool conta = false;
    for (const RCampo& campo : campos) {
        const int id = std::stoi(campo.Id);
        // Fields 26 to 51 and 62 contain fields of their own, so their lengths are checked one
        // level down. Only 26 to 51 can supply the Pix account, whose first inner field 00 must
        // name BR.GOV.BCB.PIX in either case.
        if ((id >= 26 && id <= 51) || id == 62) {
            std::vector<RCampo> internos;
            if (!Campos(campo.Valor, internos))
                problemas.push_back("Pix text " + APix + ": the lengths inside field " + campo.Id +
                                    " do not reach exactly to its end");
            else if (id != 62 && !internos.empty() && internos.front().Id == "00" &&
                     Maiusculas(internos.front().Valor) == "BR.GOV.BCB.PIX")
                conta = true;
        }
    }
    if (!conta)
        problemas.push_back("Pix text " + APix + ": no merchant account of BR.GOV.BCB.PIX");
    if (porId["53"] != "986")
        problemas.push_back("Pix text " + APix + ": currency " + porId["53"] + " instead of 986");
    if (porId["58"] != "BR")
        problemas.push_back("Pix text " + APix + ": country " + porId["58"] + " instead of BR");
    if (porId["59"].empty() || porId["59"].size() > 25)
        problemas.push_back("Pix text " + APix + ": the merchant's name must have 1 to 25 characters");
    if (porId["60"].empty() || porId["60"].size() > 15)
        problemas.push_back("Pix text " + APix + ": the merchant's city must have 1 to 15 characters");
    // A text without an amount is accepted. Only a field 54 that is present and not written with
    // two decimals is a problem.
    if (porId.count("54") && CentavosDoPix(APix) < 0)
        problemas.push_back("Pix text " + APix + ": amount " + porId["54"] + " is not written as 0.00");
    return problemas;
}

// Checks each code by itself and then the codes against each other: typed lines against barcodes
// in both directions, and Pix amounts against barcode values. Every message starts with the page
// number.
std::vector<std::string> ProblemasDaPagina(const RPaginaPdf& APagina) {
    std::vector<std::string> problemas;
    const std::string pagina = "page " + std::to_string(APagina.Numero) + ": ";
    const auto juntar = [&](const std::vector<std::string>& AProblemas) {
        for (const std::string& p : AProblemas)
            problemas.push_back(pagina + p);
    };
    // The typed line each barcode of the page must show, by the program's routine.
    std::vector<std::string> esperadas;
    for (const std::string& codigo : APagina.Barras) {
        const auto erros = ProblemasDoCodigoBarras(codigo);
        juntar(erros);
        // A faulty barcode gives no expected line, so its absence is not reported a second time.
        if (!erros.empty())
            continue;
        try {
            esperadas.push_back(TFuncoesCodigoBarra::LinhaDigitavelFEBRABAN(codigo));
        } catch (const std::exception& e) {
            problemas.push_back(pagina + "barcode " + codigo +
                                ": the program refuses its typed line: " + e.what());
        }
    }
    const std::vector<std::string> linhas = APagina.LinhasDigitaveis();
    for (const std::string& linha : linhas) {
        juntar(ProblemasDaLinhaDigitavel(linha));
        std::string blocos;
        for (const char c : linha)
            if (c >= '0' && c <= '9')
                blocos += c;
        // Blocks 1-11, its digit, 12-22, its digit, ...: the barcode is the blocks without their digits.
        std::string codigo;
        // Four groups of twelve digits, of which the first eleven count, give back the 44 digits
        // of the barcode. With any other number of digits codigo stays empty and matches no
        // barcode.
        for (std::size_t b = 0; b < 4 && blocos.size() == 48; ++b)
            codigo += blocos.substr(b * 12, 11);
        if (std::find(APagina.Barras.begin(), APagina.Barras.end(), codigo) == APagina.Barras.end())
            problemas.push_back(pagina + "typed line " + linha + " encodes " + codigo +
                                ", which is no barcode of its page");
        else if (std::find(esperadas.begin(), esperadas.end(), linha) == esperadas.end())
            problemas.push_back(pagina + "typed line " + linha +
                                " is not the program's typed line of its barcode");
    }
    // The opposite direction: a page may show correct typed lines and still lack the one for a
    // barcode it carries.
    for (const std::string& esperada : esperadas)
        if (std::find(linhas.begin(), linhas.end(), esperada) == linhas.end())
            problemas.push_back(pagina + "barcode without its typed line " + esperada + " on its page");
    for (const std::string& pix : APagina.Pix()) {
        juntar(ProblemasDoPix(pix));
        const long long centavos = CentavosDoPix(pix);
        // There is nothing to compare when the Pix text has no readable amount or the page has no
        // barcode.
        if (centavos < 0 || APagina.Barras.empty())
            continue;
        bool valor = false;
        for (const std::string& codigo : APagina.Barras)
            valor = valor ||
                    (Digitos(codigo) && codigo.size() == 44 && std::stoll(codigo.substr(4, 11)) == centavos);
        if (!valor)
            problemas.push_back(pagina + "Pix text " + pix +
                                ": its amount is the value of no barcode of its page");
    }
    return problemas;
}

std::vector<std::string> ProblemasDasPaginas(const std::vector<RPaginaPdf>& APaginas) {
    std::vector<std::string> problemas;
    // Pages are checked separately, so a typed line on one page does not answer for a barcode on
    // another. An empty list of pages gives no problems, so the caller must check that pages were
    // read.
    for (const RPaginaPdf& pagina : APaginas) {
        const auto daPagina = ProblemasDaPagina(pagina);
        problemas.insert(problemas.end(), daPagina.begin(), daPagina.end());
    }
    return problemas;
}

} // namespace Zuv::Dam::Testing
