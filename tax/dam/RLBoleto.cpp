// The bank-slip kit's core: text fitting, check digits, the due-date factor, the barcode and typed line, the
// interleaved 2 of 5 pattern, the bank registry and the file driver.
#include "RLBoleto.h"
#include <algorithm>
#include "Platform.Report.Barcode.h"
#include "Platform.Report.Format.h"
#include "Platform.Rtl.Files.h"
#include "Platform.Rtl.Text.h"
#include "RLCob001.h"
#include "RLCob237.h"
#include "Zuv.Dam.Receitas.h"

namespace Zuv::Dam {

using Platform::Rtl::EConvertError;
using Platform::Rtl::Exception;

namespace {

// Turns a bank-slip title into its barcode digits, typed line and bar picture, and moves lists of
// titles to and from bank files. Nearly all bank-dependent work takes one path: the bank code is
// padded to 3 digits, looked up in the registry, and the matching entry of that bank's function
// table is called, with an exception when the bank or the operation is absent. CodigoBarra builds
// the 44 digits, which LinhaDigitavel checks and regroups and Imagem draws. The file driver owns
// the line splitting, the layout detection and the saving, while the bank's functions write and
// read the records.
std::string Codigo3(const std::string& codigo) {
    return AjustarTexto(codigo, 3, false, '0');
}

// The reference points into FindBancoClasse's static tables, so callers may hold it. An empty code
// becomes "000", which has no class, and so ends in the caller's message.
const RRLBancoClasse& ClasseOuErro(const std::string& codigo, const std::string& mensagemSemClasse) {
    const RRLBancoClasse* classe = FindBancoClasse("TRLBanco" + Codigo3(codigo));
    if (!classe)
        throw Exception(mensagemSemClasse);
    return *classe;
}

// The message quotes the whole text rather than the one bad character, so the user sees the value
// that was refused.
int Digito(char c, std::string_view texto) {
    if (c < '0' || c > '9')
        throw EConvertError("'" + std::string(texto) + "' is not a valid integer value");
    return c - '0';
}

// Expects upper-case input: a lower-case accented letter matches none of the ranges and would
// become a blank. Each code point gives exactly one character, so the result's length can be used
// as a column count.
char32_t SemAcento(char32_t c) {
    if (c >= 32 && c <= 126 && c != U'?')
        return c;
    if (c >= 0xC0 && c <= 0xC4)
        return U'A';
    if (c == 0xC7)
        return U'C';
    if (c >= 0xC8 && c <= 0xCB)
        return U'E';
    if (c >= 0xCC && c <= 0xCF)
        return U'I';
    if (c == 0xD1)
        return U'N';
    if (c >= 0xD2 && c <= 0xD6)
        return U'O';
    if (c >= 0xD9 && c <= 0xDC)
        return U'U';
    return U' ';
}

} // namespace

// With width 3 and fill "0", right-aligned "7" gives "007" and "12345" gives "345"; left-aligned,
// "12345" gives "123". The result has exactly the width asked for, and a width of zero or less
// gives an empty text.
std::string AjustarTexto(std::string_view texto, int tamanho, bool esquerda, char preenchimento) {
    const bool alfanumerico = (preenchimento >= '0' && preenchimento <= '9') ||
                              (preenchimento >= 'A' && preenchimento <= 'Z') ||
                              (preenchimento >= 'a' && preenchimento <= 'z');
    if (!alfanumerico)
        preenchimento = ' ';
    // Upper case comes first because SemAcento knows only capital accented letters. Decoding to
    // code points makes an accented letter count as one column instead of its several UTF-8 bytes.
    std::u32string pontos = Platform::Rtl::Utf8ToUtf32(Platform::Rtl::Trim(Platform::Rtl::UpperCase(texto)));
    std::string limpo;
    limpo.reserve(pontos.size());
    for (char32_t c : pontos)
        limpo.push_back(static_cast<char>(SemAcento(c)));
    const std::size_t largura = tamanho > 0 ? static_cast<std::size_t>(tamanho) : 0;
    std::string resultado;
    if (esquerda) {
        resultado = limpo.substr(0, largura);
        resultado.append(largura - resultado.size(), preenchimento);
    } else {
        // corte is the number of leading characters dropped, so limpo.size() - corte are kept and
        // the fill covers the rest. For "7" in 3 columns, corte is 0 and two fill characters go in
        // front.
        const std::size_t corte = limpo.size() > largura ? limpo.size() - largura : 0;
        resultado.assign(largura - (limpo.size() - corte), preenchimento);
        resultado += limpo.substr(corte);
    }
    // The text is upper case by now, but a lower-case fill character is not, so the finished field
    // is converted as well.
    for (char& c : resultado)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return resultado;
}

// For "001905009" the products from the right add up to 9 (from 18, as 1 + 8) + 5 + 9 + 2 = 25,
// the remainder is 5 and the digit 10 - 5 = "5". An empty text gives "0".
std::string CalcularModulo10(std::string_view digitos) {
    int soma = 0;
    int peso = 2;
    for (auto it = digitos.rbegin(); it != digitos.rend(); ++it) {
        const int produto = Digito(*it, digitos) * peso;
        // A product is at most 18, so its tens and units are all the digits there are to add.
        soma += produto / 10 + produto % 10;
        peso = peso == 2 ? 1 : 2;
    }
    const int resto = soma % 10;
    return std::to_string(resto == 0 ? 0 : 10 - resto);
}

// For "237" with base 9 the sum is 7*2 + 3*3 + 2*4 = 31, the remainder 9 and the digit 11 - 9 =
// "2".
std::string CalcularModulo11(std::string_view digitos, int base, bool resto) {
    long long soma = 0;
    int peso = base == 2 ? 9 : 2;
    for (auto it = digitos.rbegin(); it != digitos.rend(); ++it) {
        soma += static_cast<long long>(Digito(*it, digitos)) * peso;
        if (base == 2)
            peso = peso == 2 ? 9 : peso - 1;
        else
            peso = peso >= base ? 2 : peso + 1;
    }
    // Without resto the value runs from 1 to 11: a remainder of 1 gives 10 and a remainder of 0
    // gives 11. With resto it runs from 0 to 10.
    const int r = resto ? static_cast<int>(soma % 11) : 11 - static_cast<int>(soma % 11);
    // Callers with base 2 or 7 must be ready for a two-character result; for other bases it stays
    // one character wide.
    if (r > 9)
        return (base == 2 || base == 7) ? std::to_string(r) : "0";
    return std::to_string(r);
}

namespace {
// The bank code's general digit over its other 43 digits: modulo 11 with weights 2 to 9, never 0.
std::string DigitoGeralBancario(std::string_view corpo) {
    // Here "0" can only stand for a computed 10 or 11, because 11 minus a remainder is at least 1.
    // Those are the cases that become "1".
    const std::string digito = CalcularModulo11(corpo, 9, false);
    return digito == "0" ? "1" : digito;
}
} // namespace

// Day 9999 gives "9999", day 10000 gives "1000", day 18999 gives "9999" and day 19000 gives "1000"
// again. Early dates give fewer than four digits, so CodigoBarra pads the result.
std::string CalcularFatorVencimento(TDateTime data) {
    const double dias = data.Value() - Platform::Rtl::EncodeDate(1997, 10, 7).Value();
    const long long fator = static_cast<long long>(dias);
    // The test uses the fractional value: 18:00 on the day before the base date is -0.25, which
    // the cast has already cut to 0 and which would otherwise pass as day 0.
    if (dias < 0)
        throw Exception("Data de vencimento " + Platform::Rtl::DateToStr(data) +
                        " anterior à data base do fator de vencimento (07/10/1997)");
    if (fator > 9999)
        return std::to_string((fator - 10000) % 9000 + 1000);
    return std::to_string(fator);
}

std::string AplicarMascara(std::string_view mascara, std::string_view texto) {
    return Platform::Report::FormatMaskText(mascara, texto);
}

TImagem TImagem::Regiao(int AX1, int AY1, int AX2, int AY2) const {
    // The second corner is clamped from the first one up, which keeps std::clamp's bounds in order
    // and the size from going negative. Corners given in reverse therefore yield an empty picture.
    const int x1 = std::clamp(AX1, 0, Width), x2 = std::clamp(AX2, x1, Width);
    const int y1 = std::clamp(AY1, 0, Height), y2 = std::clamp(AY2, y1, Height);
    TImagem parte;
    parte.Width = x2 - x1;
    parte.Height = y2 - y1;
    parte.Pixels.reserve(static_cast<std::size_t>(parte.Width) * static_cast<std::size_t>(parte.Height));
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x)
            parte.Pixels.push_back(Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                                          static_cast<std::size_t>(x)]);
    // A region with only one side at zero is reset, so that an empty result has both sizes at 0.
    if (parte.Vazia())
        parte = TImagem();
    return parte;
}

TImagem TRLBTitulo::ImagemBoleto() const {
    return {};
}

TImagem TRLBTitulo::ImagemFichaCompensacao() const {
    const TImagem boleto = ImagemBoleto();
    return boleto.Regiao(35, 720, 762, boleto.Height);
}

std::string CodificarI25(std::string_view codigo) {
    for (char c : codigo)
        if (c < '0' || c > '9')
            return "Erro";
    std::string digitos(codigo);
    // The symbology encodes digits in pairs, one in the bars and one in the spaces between them,
    // so the count must be even. A zero in front leaves the number's value unchanged.
    if (digitos.size() % 2 != 0)
        digitos.insert(digitos.begin(), '0');
    std::string padrao;
    Platform::Report::TryInterleaved2of5Pattern(digitos, padrao);
    return padrao;
}

void TRLBanco::SetCodigo(std::string_view value) {
    std::string codigo = AjustarTexto(value, 3, false, '0');
    // "000" is what an empty value is padded to, so it is stored as no code at all; Digito relies
    // on this to answer with an empty text.
    FCodigo = codigo == "000" ? std::string() : codigo;
}

std::string TRLBanco::Digito() const {
    return FCodigo.empty() ? std::string() : CalcularModulo11(FCodigo, 9, false);
}

// ImagemBanco is filled in here as a side effect, through a mutable field, so Nome has to be
// called before ImagemBanco is read.
std::string TRLBanco::Nome() const {
    const std::string codigo = Codigo3(FCodigo);
    const RRLBancoClasse& classe = ClasseOuErro(FCodigo, "O banco " + codigo + " não está disponível");
    if (!classe.GetNomeBanco)
        throw Exception("O nome do banco " + codigo + " não está disponível");
    std::string nome = classe.GetNomeBanco();
    if (classe.GetImagem)
        FImagemBanco = classe.GetImagem();
    return nome;
}

// Positions from 0: 0-2 bank, 3 currency, 4 general digit, 5-8 due-date factor, 9-18 value, 19-43
// the bank's free field. The typed line moves the free field forward into the first three blocks
// and puts the general digit, factor and value last.
std::string TRLCobCodBar::LinhaDigitavel() const {
    const std::string& c = Codigo;
    // The length is checked before anything else because the fixed substr positions below depend
    // on it. The digit check precedes the modulo so that a bad character is reported with the
    // barcode's own message.
    if (c.size() != 44)
        throw Exception("Código de barras com " + std::to_string(c.size()) + " dígitos em vez de 44: " + c);
    if (!std::all_of(c.begin(), c.end(), [](char d) { return d >= '0' && d <= '9'; }))
        throw Exception("Código de barras com caractere que não é dígito: " + c);
    if (c.substr(4, 1) != DigitoGeralBancario(c.substr(0, 4) + c.substr(5)))
        throw Exception("Código de barras com dígito verificador geral inválido: " + c);
    // Block 1 is bank, currency and the first 5 free-field digits; blocks 2 and 3 take 10 more
    // each, which uses up all 25. Only these three blocks get a modulo 10 digit of their own.
    const std::string b1 = c.substr(0, 4) + c.substr(19, 5);
    const std::string d1 = b1 + CalcularModulo10(b1);
    const std::string b2 = c.substr(24, 10);
    const std::string d2 = b2 + CalcularModulo10(b2);
    const std::string b3 = c.substr(34, 10);
    const std::string d3 = b3 + CalcularModulo10(b3);
    // CodigoBarra leaves TamanhoNossoNumero at 0, so a caller wanting the form without the dot
    // must set 17 on the returned object.
    const std::string bloco3 = TamanhoNossoNumero == 17 ? d3 : d3.substr(0, 5) + "." + d3.substr(5);
    return d1.substr(0, 5) + "." + d1.substr(5) + " " + d2.substr(0, 5) + "." + d2.substr(5) + " " + bloco3 +
           " " + c.substr(4, 1) + " " + c.substr(5, 14);
}

TBarImage TRLCobCodBar::Imagem() const {
    TBarImage imagem;
    const std::string padrao = CodificarI25(Codigo);
    // This has to be tested before drawing, as the letters of "Erro" would otherwise be drawn as
    // four narrow elements.
    if (padrao == "Erro") {
        imagem.Width = 24;
        imagem.Black.assign(24, false);
        imagem.Texto = "Erro";
        return imagem;
    }
    // Even positions are bars and odd ones spaces; Width grows in step with Black. A 44-digit code
    // takes 4 pixels for the start, 22 pairs of 18 and 5 for the stop: 405 in all.
    for (std::size_t i = 0; i < padrao.size(); ++i) {
        const int largura = padrao[i] == '1' ? 3 : 1;
        imagem.Black.insert(imagem.Black.end(), static_cast<std::size_t>(largura), i % 2 == 0);
        imagem.Width += largura;
    }
    return imagem;
}

// The whole object is copied and the exempt values are put back afterwards, so a property added to
// the class is copied without a change here, while a new exempt one must be saved before the copy
// and restored after it.
void TRLBTitulo::Assign(const TRLBTitulo& source) {
    const std::string versao = Versao;
    const std::string avalistas[3] = {Cedente.SacadorAvalista, SacadorAvalista.SacadorAvalista,
                                      Sacado.SacadorAvalista};
    auto aoRelatorio = std::move(OnReport);
    *this = source;
    Versao = versao;
    OnReport = std::move(aoRelatorio);
    Cedente.SacadorAvalista = avalistas[0];
    SacadorAvalista.SacadorAvalista = avalistas[1];
    Sacado.SacadorAvalista = avalistas[2];
}

TRLCobCodBar TRLBTitulo::CodigoBarra() const {
    const std::string& codigoBanco = Cedente.ContaBancaria.Banco.Codigo();
    const std::string banco = Codigo3(codigoBanco);
    const RRLBancoClasse& classe =
        ClasseOuErro(codigoBanco, "Os boletos para o banco " + banco + " não estão disponíveis");
    if (!classe.GetCampoLivreCodigoBarra)
        throw Exception("A geração de código de barras para títulos do banco " + banco +
                        " não está disponível");
    // The factor must fill four columns: day 7 gives "7" and is written as "0007". A shorter text
    // would shift every later position.
    const std::string fator = AjustarTexto(CalcularFatorVencimento(DataVencimento), 4, false, '0');
    const std::string valor = ValorEmCentavos(ValorDocumento, 10);
    // Bank 3, currency 1, factor 4 and value 10 make 18 digits, so the bank's free field must
    // supply exactly 25 to reach 43. Its length is not checked here; LinhaDigitavel refuses a code
    // that does not come to 44.
    const std::string corpo = banco + "9" + fator + valor + classe.GetCampoLivreCodigoBarra(*this);
    const std::string digito = DigitoGeralBancario(corpo);
    TRLCobCodBar codigo;
    // The general digit is computed over the other 43 digits and only then inserted as the fifth
    // one.
    codigo.Codigo = corpo.substr(0, 4) + digito + corpo.substr(4);
    return codigo;
}

std::string TRLBTitulo::DigitoNossoNumero() const {
    const std::string& codigoBanco = Cedente.ContaBancaria.Banco.Codigo();
    const std::string banco = Codigo3(codigoBanco);
    const RRLBancoClasse& classe =
        ClasseOuErro(codigoBanco, "Os boletos para o banco " + banco + " não estão disponíveis");
    // An operation the bank lacks is an empty std::function; calling it would raise
    // std::bad_function_call instead of this message.
    if (!classe.CalcularDigitoNossoNumero)
        throw Exception("O cálculo do dígito do nosso número para o banco " + banco + " não está disponível");
    return classe.CalcularDigitoNossoNumero(*this);
}

// The copy is a plain TRLBTitulo filled through Assign, so it has no OnReport, its SacadorAvalista
// texts are empty, and a derived class is lost. Insert keeps the original object with its class.
int TRLTituloList::Add(const TRLBTitulo& titulo) {
    auto copia = std::make_unique<TRLBTitulo>();
    copia->Assign(titulo);
    FItems.push_back(std::move(copia));
    return Count() - 1;
}

// An Index equal to Count appends. The list takes ownership, and the pointer must not be null
// because the access operators dereference it.
void TRLTituloList::Insert(int Index, std::unique_ptr<TRLBTitulo> ATitulo) {
    if (Index < 0 || Index > Count())
        throw Platform::Rtl::EListError("List index out of bounds (" + std::to_string(Index) + ")");
    FItems.insert(FItems.begin() + Index, std::move(ATitulo));
}

void TRLTituloList::SetItem(int Index, std::unique_ptr<TRLBTitulo> ATitulo) {
    // A negative index turns into a huge unsigned one, so at() raises std::out_of_range for it
    // just as for one past the end.
    FItems.at(static_cast<std::size_t>(Index)) = std::move(ATitulo);
}

// Compares addresses, not contents: the title that was passed to Add is not found, only the list's
// own copy is.
int TRLTituloList::IndexOf(const TRLBTitulo* ATitulo) const {
    for (int i = 0; i < Count(); ++i)
        if (FItems[static_cast<std::size_t>(i)].get() == ATitulo)
            return i;
    return -1;
}

int TRLTituloList::Remove(const TRLBTitulo* ATitulo) {
    const int indice = IndexOf(ATitulo);
    if (indice >= 0)
        FItems.erase(FItems.begin() + indice);
    // After a successful removal the title is destroyed, so the caller's pointer must not be used
    // again.
    return indice;
}

// The tables are built on the first call and live until the program ends. A new bank needs both a
// static table and a name comparison here.
const RRLBancoClasse* FindBancoClasse(std::string_view nomeClasse) {
    static const RRLBancoClasse banco001 = TRLBanco001::Classe();
    static const RRLBancoClasse banco237 = TRLBanco237::Classe();
    if (nomeClasse == "TRLBanco001")
        return &banco001;
    if (nomeClasse == "TRLBanco237")
        return &banco237;
    return nullptr;
}

bool TRLBRemessa::GerarRemessa() {
    if (Titulos.Count() == 0)
        throw Exception("Não há títulos para gerar arquivo remessa. A coleção de títulos está vazia");
    // A new driver starts as tmRetorno, so it is switched here before the bank sees it; a test
    // remittance keeps its own type.
    if (TipoMovimento != TTipoMovimento::tmRemessa && TipoMovimento != TTipoMovimento::tmRemessaTeste)
        TipoMovimento = TTipoMovimento::tmRemessa;
    // The first title's bank decides for the whole file; the banks of the other titles are not
    // compared with it here.
    const std::string& codigo = Titulos[0].Cedente.ContaBancaria.Banco.Codigo();
    const std::string banco = Codigo3(codigo);
    const RRLBancoClasse& classe = ClasseOuErro(
        codigo, "Processamento de arquivos remessa / retorno para o banco " + banco + " não está disponível");
    if (!classe.GerarRemessa)
        throw Exception("A geração de arquivo remessa para o banco " + banco + " não está disponível");
    std::vector<std::string> linhas;
    // The file is written only after the bank has delivered all its lines, so a refusal or an
    // exception there leaves an existing file as it was.
    if (!classe.GerarRemessa(*this, linhas))
        return false;
    std::string texto;
    for (const auto& linha : linhas)
        texto += linha + "\r\n";
    Platform::Rtl::WriteFileBytes(NomeArquivo, texto);
    return true;
}

bool TRLBRemessa::LerRetorno() {
    // The list is emptied before the file is looked for, so a missing file also leaves no titles
    // from an earlier reading.
    Titulos.Clear();
    if (NomeArquivo.empty() || !Platform::Rtl::FileExists(NomeArquivo))
        throw Exception("O arquivo " + NomeArquivo + " não foi localizado");
    const std::string bytes = Platform::Rtl::ReadFileBytes(NomeArquivo);
    // A line ends in CR LF, LF or CR alone: files that passed through another system keep their records
    // whatever the line end they were given.
    std::vector<std::string> linhas;
    std::size_t inicio = 0;
    while (inicio < bytes.size()) {
        std::size_t fim = bytes.find_first_of("\r\n", inicio);
        if (fim == std::string::npos)
            fim = bytes.size();
        linhas.push_back(bytes.substr(inicio, fim - inicio));
        // In "A\r\nB" the first line ends at 1 and the next starts at 3. Without the test for the
        // pair, the LF would start an empty line of its own. At the end of the text, inicio moves
        // past the size and the loop stops.
        inicio = fim + (bytes.compare(fim, 2, "\r\n") == 0 ? 2 : 1);
    }
    return LerRetorno(std::move(linhas));
}

bool TRLBRemessa::LerRetorno(std::vector<std::string> linhas) {
    Titulos.Clear();
    linhas.erase(std::remove_if(linhas.begin(), linhas.end(), [](const std::string& l) { return l.empty(); }),
                 linhas.end());
    // At this point the titles are already cleared, but LayoutArquivo and TipoMovimento still have
    // their former values.
    if (linhas.size() < 3)
        return false;
    const std::string& primeira = linhas.front();
    std::string codigo;
    // The exact byte length of the first line selects the layout, so a header whose trailing
    // blanks were stripped is refused. LayoutArquivo is set before the checks and keeps its new
    // value even when they raise.
    switch (primeira.size()) {
    case 150:
        LayoutArquivo = TLayoutArquivo::laCNAB150;
        if (primeira.compare(0, 2, "A2") != 0)
            throw Exception(NomeArquivo +
                            " não é um arquivo de retorno de débito automático com layout CNAB150");
        codigo = primeira.substr(42, 3);
        break;
    case 200:
        LayoutArquivo = TLayoutArquivo::laCNAB250;
        if (primeira[1] != '2')
            throw Exception(NomeArquivo + " não é um arquivo de retorno de cobrança com layout CNAB250");
        codigo = "800";
        break;
    case 240:
        LayoutArquivo = TLayoutArquivo::laCNAB240;
        // Offsets count from 0, so this is column 143 of the header, where "2" marks a return
        // file.
        if (primeira[142] != '2')
            throw Exception(NomeArquivo + " não é um arquivo de retorno de cobrança com layout CNAB240");
        codigo = primeira.substr(0, 3);
        break;
    case 400:
        LayoutArquivo = TLayoutArquivo::laCNAB400;
        if (primeira.compare(2, 7, "RETORNO") != 0)
            throw Exception(NomeArquivo + " não é um arquivo de retorno de cobrança com layout CNAB400");
        // Columns 77 to 79 of the 400-byte header hold the bank code.
        codigo = primeira.substr(76, 3);
        break;
    default:
        LayoutArquivo = TLayoutArquivo::laOutro;
        throw Exception(NomeArquivo +
                        " não é um arquivo de retorno de cobrança com layout CNAB240 ou CNAB400");
    }
    TipoMovimento = TTipoMovimento::tmRetorno;
    // The lines are still Windows-1252 bytes, so the code is converted before it goes into UTF-8
    // messages.
    const std::string banco = Platform::Rtl::Win1252ToUtf8(codigo);
    const RRLBancoClasse* classe = FindBancoClasse("TRLBanco" + banco);
    if (!classe)
        throw Exception("Processamento de arquivos remessa / retorno para o banco " + banco +
                        " não está disponível");
    if (!classe->LerRetorno)
        throw Exception("O processamento de arquivo retorno do banco " + banco + " não está disponível");
    classe->LerRetorno(*this, linhas);
    return true;
}

} // namespace Zuv::Dam
