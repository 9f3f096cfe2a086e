// The desktop's general helper routines: amounts in words, rounding, document checks, dates, lookups.
#include "UFuncoes.h"

#include <fnmatch.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <cerrno>
#include <map>
#include <mutex>
#include <thread>
#include <algorithm>
#include <cfenv>
#include <cmath>
#include <filesystem>
#include <regex>
#include "Entidades.Zuv.h"
#include "Platform.Db.Query.h"
#include "Platform.Di.Container.h"
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Files.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Text.h"
#include "UStringUtils.h"
#include "uApplicationConfig.h"
#include "uGlobalConfig.h"
#include "Vantrel.Persistence.Drivers.FireDAC.h"
#include "Vantrel.Persistence.Utils.h"
#include "Vantrel.Utils.Encryption.h"
#include "Vantrel.Utils.MachineInfo.h"

// Turns amounts into Portuguese words, rounds values, checks CPF and CNPJ numbers, parses dates,
// starts and stops programs, and answers small database questions. Most lookups take an optional
// connection: ConnectionOr falls back to the container's, NewQuery builds the statement on it, and
// table or column names given by the caller pass through Identifier before they become SQL text.
// Two pieces of state are shared between threads, the table of started processes and the
// wait-window callback, each behind its own mutex. Scripts and the automatic backup run in the
// background and hand their task or thread object to the caller. The environment declared here is
// passed on to each started program.
extern char** environ;

namespace Zuv::App {

using namespace Platform::Rtl;
using Vantrel::Persistence::TFireDacQuery;

namespace {

// A null connection means "use the application's": the container is asked only then, so a caller
// inside its own transaction can pass its connection and stay on it.
TConnectionPtr ConnectionOr(TConnectionPtr AConnection) {
    return AConnection ? AConnection : Platform::Di::GlobalContainer().Resolve<Platform::Db::IDBConnection>();
}

// The connection found is written back through the reference, so the caller's variable holds it
// for as long as the query is in use.
std::unique_ptr<Platform::Db::IDBQuery> NewQuery(TConnectionPtr& AConnection, std::string_view sql) {
    AConnection = ConnectionOr(std::move(AConnection));
    auto query = AConnection->CreateQuery();
    query->SetSQLText(sql);
    return query;
}

// Table and column names reach these statements as text, so only plain identifiers are accepted.
const std::string& Identifier(const std::string& name) {
    // Built once and reused. The anchors make the whole name match, so a space, quote, dot, comma
    // or semicolon anywhere is refused, as are an empty name and one that starts with a digit.
    static const std::regex plain("^[A-Za-z_][A-Za-z0-9_$]*$");
    if (!std::regex_match(name, plain))
        throw EArgumentException("Nome inválido: \"" + name + "\"");
    return name;
}

// Indexed directly by the value 0 to 19. Entry 0 is empty so that a zero adds no word.
const char* const Unidades[] = {"",         "um",     "dois",      "três",      "quatro",  "cinco",   "seis",
                                "sete",     "oito",   "nove",      "dez",       "onze",    "doze",    "treze",
                                "quatorze", "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};
// The first two entries stay empty because values below 20 come from Unidades.
const char* const Dezenas[] = {"",          "",         "vinte",   "trinta",  "quarenta",
                               "cinquenta", "sessenta", "setenta", "oitenta", "noventa"};
// "cento" is the form for 101 to 199; the exact 100 is "cem", which Grupo handles before it looks
// here.
const char* const Centenas[] = {"",           "cento",      "duzentos",   "trezentos",  "quatrocentos",
                                "quinhentos", "seiscentos", "setecentos", "oitocentos", "novecentos"};
// Indexed by the position of the three-digit group, counted from the right. Five entries cover
// fifteen digits, which is why ValorPorExtenso refuses 1e15 and above; raising that limit needs
// new entries in both scale tables.
const char* const EscalaSingular[] = {"", "mil", "milhão", "bilhão", "trilhão"};
const char* const EscalaPlural[] = {"", "mil", "milhões", "bilhões", "trilhões"};

// 1 to 99 in words.
std::string Ate99(int r) {
    // From 20 up the words come from two tables: 42 takes Dezenas[4] and Unidades[2] and gives
    // "quarenta e dois", while 40 stops at "quarenta". Zero gives an empty text.
    if (r > 19) {
        std::string words = Dezenas[r / 10];
        if (r % 10 != 0)
            words += std::string(" e ") + Unidades[r % 10];
        return words;
    }
    return Unidades[r];
}

// Words for one group of one to three digits, leading zeros allowed: "256" gives "duzentos e
// cinquenta e seis" and "042" gives "quarenta e dois". A group of zeros gives an empty text, which
// the caller must not join with a separator.
std::string Grupo(const std::string& digits) {
    if (digits == "100")
        return "cem";
    const int n = std::stoi(digits);
    std::string words;
    if (n / 100 != 0)
        words = Centenas[n / 100];
    const int r = n % 100;
    if (r != 0) {
        if (!words.empty())
            words += " e ";
        words += Ate99(r);
    }
    return words;
}

// The all-zero number satisfies the check digits but names no company: refused like any other invalid one.
bool CnpjDigitsValid(const std::string& d) {
    if (d.find_first_not_of('0') == std::string::npos)
        return false;
    // Modulo 11 check digit: each digit times its weight, summed. A sum of 102 leaves 3, so the
    // digit is 11 - 3 = 8; a remainder of 0 or 1 gives 0, since 11 and 10 do not fit in one digit.
    auto check = [&](int count, const int* weights) {
        int sum = 0;
        for (int i = 0; i < count; ++i)
            sum += (d[i] - '0') * weights[i];
        const int rest = sum % 11;
        return rest < 2 ? 0 : 11 - rest;
    };
    static const int w1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    // The second digit also covers the first check digit, hence thirteen weights against twelve.
    static const int w2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    // Reads positions 0 to 13 without a bounds check, so callers must pass exactly fourteen
    // digits; both ValidaCNPJ methods test this first.
    return check(12, w1) == d[12] - '0' && check(13, w2) == d[13] - '0';
}

bool CpfValid(std::string_view text) {
    if (text.empty())
        return false;
    // Numbers made of one repeated digit satisfy the check digits, so they have to be refused
    // separately.
    bool allEqual = true;
    for (char c : text)
        allEqual = allEqual && c == text.front();
    if (allEqual || text.size() < 11)
        return false;
    // The digit test must come before the arithmetic below, which subtracts '0' from each
    // character without looking at it.
    for (std::size_t i = 0; i < 11; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    // The weights fall from count + 1 to 2: 10 to 2 for the first check digit, 11 to 2 for the
    // second. The two final remainders fold the special cases: a remainder of 0 gives 11 and then
    // 0, a remainder of 1 gives 10 and then 0, and a remainder of 3 gives 8.
    auto digit = [&](int count) {
        int sum = 0;
        for (int i = 0; i < count; ++i)
            sum += (text[i] - '0') * (count + 1 - i);
        return (11 - sum % 11) % 11 % 10;
    };
    return digit(9) == text[9] - '0' && digit(10) == text[10] - '0';
}

} // namespace

std::string TFuncoes::ValorPorExtenso(double vlr) {
    return ValorPorExtenso(vlr, true);
}

// Whole numbers are spelled without currency: 21 gives "vinte e um", where the double overload
// gives "vinte e um reais".
std::string TFuncoes::ValorPorExtenso(long long vlr) {
    return ValorPorExtenso(static_cast<double>(vlr), false);
}

// Returns its error messages as ordinary text instead of throwing, so a caller that prints the
// result prints them too. Without monetario the cents are left out, though a fraction that rounds
// up to a whole unit still raises the number.
std::string TFuncoes::ValorPorExtenso(double vlr, bool monetario) {
    if (vlr == 0)
        return "zero";
    if (vlr < 0)
        return "Erro: valor menor que zero.";
    double inteiro = std::trunc(vlr);
    // Keeps the number within fifteen digits, the reach of the scale tables indexed in the loop
    // below.
    if (inteiro >= 1e15)
        return "Erro: valor superior a 999 trilhões.";
    long long centavos = Round((vlr - inteiro) * 100);
    // A fraction of 0.995 or more makes a whole unit, not "cem centavos".
    if (centavos >= 100) {
        inteiro += 1;
        centavos -= 100;
        if (inteiro >= 1e15)
            return "Erro: valor superior a 999 trilhões.";
    }
    const std::string digits = std::to_string(static_cast<long long>(inteiro));
    std::string text;
    // These flags choose the currency ending: singular records that the units group is exactly 1,
    // unidades that the units or thousands group produced words.
    bool singular = false, unidades = false;
    int index = 0;
    // Walks the digits from the right in groups of three, putting each group's words in front of
    // the text so far. With 2350 the group "350" comes first, then "2" with "mil", giving "dois
    // mil, trezentos e cinquenta". The leftmost group may have fewer than three digits, hence the
    // clamp at 0.
    for (int end = static_cast<int>(digits.size()); end > 0; end -= 3, ++index) {
        const int start = std::max(0, end - 3);
        const std::string group = digits.substr(start, end - start);
        if (group != "000") {
            std::string words = Grupo(group);
            if (group == "1" || group == "001") {
                if (index == 0)
                    singular = true;
                else
                    words += std::string(" ") + EscalaSingular[index];
            } else if (index > 0) {
                words += std::string(" ") + EscalaPlural[index];
            }
            // The words are empty when the integer part is just "0", as in 0.50; skipping them
            // leaves the text empty, and that later keeps "reais" out.
            if (!words.empty())
                text = text.empty() ? words : words + ", " + text;
        }
        if ((index == 0 || index == 1) && !text.empty())
            unidades = true;
    }
    // Round millions and above take "de": 2000000 has no words in its two lower groups, so it ends
    // in "dois milhões de reais", while 2000 gives "dois mil reais".
    if (!text.empty() && monetario)
        text += singular ? " real" : unidades ? " reais" : " de reais";
    // With no whole units the cents stand alone: 0.50 gives "cinquenta centavos", with neither
    // "reais" nor a leading " e ".
    if (monetario && centavos != 0) {
        if (!text.empty())
            text += " e ";
        text += centavos == 1 ? "um centavo" : Ate99(static_cast<int>(centavos)) + " centavos";
    }
    return text;
}

// Rounds to the nearest value, with exact ties going to the even neighbour: 2.5 with 0 places
// gives 2 and 3.5 gives 4. Negative places round to tens, hundreds and so on: 1250 with -2 becomes
// 12.5, then 12, then 1200.
double TFuncoes::ArredondarValor(double Valor, int DecimalPlaces) {
    if (DecimalPlaces < -20 || DecimalPlaces > 20)
        throw EArgumentException("Número de casas decimais inválido: " + std::to_string(DecimalPlaces));
    // nearbyint follows the thread's current rounding mode, so the mode is set for this
    // calculation and then put back; otherwise the result would depend on the caller, or the
    // caller's own arithmetic would change afterwards.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    // The power of ten is exact; negative places divide by it rather than multiply by an inexact fraction.
    const long double power = std::pow(10.0L, DecimalPlaces < 0 ? -DecimalPlaces : DecimalPlaces);
    const long double value = static_cast<long double>(Valor);
    const long double result =
        DecimalPlaces < 0 ? std::nearbyint(value / power) * power : std::nearbyint(value * power) / power;
    std::fesetround(saved);
    return static_cast<double>(result);
}

// Cuts towards zero instead of rounding: -1.239 with 2 places becomes -123.9, then -123, then
// -1.23. The factor is computed in single precision and only then widened, so this routine does
// not share the arithmetic of ArredondarValor.
double TFuncoes::TruncarValor(double Valor, int DecimalPlaces) {
    const float factor = std::pow(10.0f, static_cast<float>(DecimalPlaces));
    const double product = Valor * static_cast<double>(factor);
    return std::trunc(product) / static_cast<double>(factor);
}

// Differs from TValidacao::ValidaCNPJ on letters and punctuation: a text of fourteen characters
// with a non-digit throws here and returns false there. Any other length is simply false in both.
bool TFuncoes::ValidaCNPJ(std::string_view ACNPJ) {
    if (ACNPJ.size() != 14)
        return false;
    for (char c : ACNPJ)
        if (c < '0' || c > '9')
            throw EConvertError("'" + std::string(1, c) + "' is not a valid integer value");
    return CnpjDigitsValid(std::string(ACNPJ));
}

// Reduces the text with getOnlyNumbers first. TValidacao::ValidaCPF checks the text as it stands,
// so a number with dots and a dash fails there.
bool TFuncoes::ValidaCPF(std::string_view ACPF) {
    return CpfValid(TStringUtils::getOnlyNumbers(ACPF));
}

bool TValidacao::ValidaCNPJ(std::string_view ACNPJ) {
    if (ACNPJ.size() != 14)
        return false;
    for (char c : ACNPJ)
        if (c < '0' || c > '9')
            return false;
    return CnpjDigitsValid(std::string(ACNPJ));
}

bool TValidacao::ValidaCPF(std::string_view ACPF) {
    return CpfValid(ACPF);
}

// Accepts three numbers separated by '-', '.' or '/', with spaces dropped. The part with four
// characters marks the year and thereby the order: "2024-03-05" and "05/03/2024" are the same day.
// Two-digit years are refused, because nothing would tell the two orders apart.
TDateTime TFuncoes::DateFromString(std::string_view s) {
    std::vector<std::string> parts;
    std::string current;
    // Empty parts are not stored, so doubled, leading or trailing separators do not count towards
    // the three parts.
    auto flush = [&] {
        if (!current.empty())
            parts.push_back(current);
        current.clear();
    };
    for (char c : s) {
        if (c == '-' || c == '.' || c == '/')
            flush();
        else if (c != ' ')
            current += c;
    }
    flush();
    long long values[3] = {0, 0, 0};
    if (parts.size() != 3)
        throw EConvertError("Data inválida em TFuncoes.DateFromString()!");
    // Every part must convert before the order is chosen, so a month written as a word ends in the
    // same error as a wrong number of parts.
    for (int i = 0; i < 3; ++i)
        if (!TryStrToInt(parts[i], values[i]))
            throw EConvertError("Data inválida em TFuncoes.DateFromString()!");
    if (parts[0].size() == 4)
        return EncodeDate(static_cast<int>(values[0]), static_cast<int>(values[1]),
                          static_cast<int>(values[2]));
    if (parts[2].size() == 4)
        return EncodeDate(static_cast<int>(values[2]), static_cast<int>(values[1]),
                          static_cast<int>(values[0]));
    throw EConvertError("Invalid argument to date encode");
}

int TFuncoes::QtdDiasEntre(TDateTime dia1, TDateTime dia2) {
    return TFuncoesData::DiasEntre(dia1, dia2);
}

std::string TFuncoes::CalcularIdade(std::string_view data) {
    return CalcularIdade(data, Today());
}

// Gives whole years only. A date that cannot be read, a birth after today and an age below one
// year all come back as an empty text, so the caller cannot tell them apart.
std::string TFuncoes::CalcularIdade(std::string_view data, TDateTime hoje) {
    TDateTime nascimento;
    if (!TryStrToDate(data, nascimento))
        return {};
    if (nascimento.DatePart() > hoje.DatePart())
        return {};
    const RDateParts b = DecodeDateTime(nascimento), t = DecodeDateTime(hoje);
    int y2 = t.Year, m2 = t.Month;
    // When the day of birth has not come yet this month, the current month does not count, and
    // January borrows December of the year before. Born 20/05/2000 and seen on 10/05/2024: the
    // month drops to 4, which is before 5, so the year drops to 2023 and the age is 23.
    if (t.Day < b.Day) {
        if (m2 == 1) {
            m2 = 12;
            --y2;
        } else {
            --m2;
        }
    }
    if (m2 < b.Month)
        --y2;
    const int anos = y2 - b.Year;
    if (anos == 0)
        return {};
    // The text ends with a space, "1 ano " or "23 anos ", which callers that compare or join it
    // must allow for.
    return std::to_string(anos) + (anos == 1 ? " ano " : " anos ");
}

// Removes a single zero, not all of them: "007" becomes "07".
std::string TFuncoes::RetiraPrimeiroZero(std::string_view Str) {
    if (!Str.empty() && Str.front() == '0')
        return std::string(Str.substr(1));
    return std::string(Str);
}

// An empty text counts as numeric, since no character fails the test; callers that need a number
// must check for emptiness themselves.
bool TFuncoes::temSomenteNumeros(std::string_view Str) {
    for (char c : Str)
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::string TFuncoes::getSomenteNumeros(std::string_view Str) {
    return TStringUtils::getOnlyNumbers(Str);
}

// The file part of ASource is a wildcard pattern and the rest is the folder, the current one when
// absent. Names are added without their path; matching is case-sensitive and names starting with a
// dot are skipped.
void TFuncoes::ListarArquivos(const std::string& ASource, std::vector<std::string>& ADirList) {
    const std::string folder = ExtractFilePath(ASource);
    const std::string pattern = ExtractFileName(ASource);
    std::error_code error;
    // With the error code, a folder that is missing or cannot be opened yields no entries instead
    // of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.empty() && name.front() != '.' && ::fnmatch(pattern.c_str(), name.c_str(), 0) == 0)
            ADirList.push_back(name);
    }
    // Sorts the whole list, including entries the caller had put there before the call.
    std::sort(ADirList.begin(), ADirList.end());
}

// -1 stands for a missing file, a directory or a size that could not be read; 0 is a real empty
// file.
long long TFuncoes::getFileSize(const std::string& filename) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(filename, error))
        return -1;
    const auto size = std::filesystem::file_size(filename, error);
    return error ? -1 : static_cast<long long>(size);
}

namespace {

// The processes the program started itself, by process number, with the program they run. Never destroyed:
// the thread that reaps a child is detached and may outlive the program's static objects (a program the clerk
// opened that is still open when this one ends).
struct RChildren {
    std::mutex Lock;
    std::map<pid_t, std::string> Pids;
};
RChildren& Children() {
    static auto* children = new RChildren;
    return *children;
}

std::mutex GExibidorLock;
std::function<void(TFuncoes::TProcAguarde)> GExibidor;

std::string Lower(std::string AText) {
    // The cast to unsigned char is required: tolower is undefined for negative values, which
    // accented bytes can be where char is signed.
    for (char& c : AText)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return AText;
}

// Splits on spaces and tabs outside double quotes and drops the quotes themselves. There is no
// escape character, and an unclosed quote runs to the end of the text.
std::vector<std::string> SplitCommandLine(const std::string& ACmd) {
    std::vector<std::string> args;
    std::string current;
    // The second flag records that an argument has begun even if it has no characters, so ""
    // between quotes is kept as an empty argument while repeated spaces produce none.
    bool quoted = false, any = false;
    for (char c : ACmd) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any)
                args.push_back(current);
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any)
        args.push_back(current);
    return args;
}

} // namespace

// Only http and https addresses go on to the desktop's opener, in upper or lower case; everything
// else, including file paths, returns false. The address travels as one argument with no shell in
// between, so spaces and shell characters in it are not interpreted.
bool TFuncoes::AbrirURL(const std::string& url) {
    const std::string lower = Lower(url);
    if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0)
        return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) < 0x20)
            return false;
    return CreateProcessSimple(std::vector<std::string>{"xdg-open", url});
}

bool TFuncoes::CreateProcessSimple(const std::string& cmd) {
    return CreateProcessSimple(SplitCommandLine(cmd));
}

// Starts the program and returns at once. True says that it was started, not that it ended well;
// its exit status is read by the reaper thread and discarded.
bool TFuncoes::CreateProcessSimple(const std::vector<std::string>& AArgs) {
    if (AArgs.empty() || AArgs.front().empty())
        return false;
    // The array only points into the strings of AArgs, which outlive the spawn call. The cast
    // serves the C signature, and the closing null pointer marks the end of the list.
    std::vector<char*> argv;
    for (const auto& a : AArgs)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    {
        // The child must be in the table before the reaper thread exists. If a short-lived program
        // ended first, the erase would find nothing and the late insert would leave a dead process
        // number behind.
        std::lock_guard lock(Children().Lock);
        Children().Pids[pid] = AArgs.front();
    }
    // The child is reaped when it ends, so that no finished process lingers.
    std::thread([pid] {
        int status = 0;
        // waitpid can be interrupted by a signal before the child ends, so it is called again in
        // that case. The table's lock is taken only afterwards; held during the wait, it would
        // block every other user of the table until the program closed.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        std::lock_guard lock(Children().Lock);
        Children().Pids.erase(pid);
    }).detach();
    return true;
}

// Reaches only programs started through CreateProcessSimple, matched without regard to case by
// file name or by the name they were started with. SIGTERM asks them to end and nothing here waits
// for that; the reaper removes each entry later.
bool TFuncoes::MatarProcesso(const std::string& ExeFileName) {
    const std::string wanted = Lower(ExeFileName);
    bool last = false, matched = false;
    std::lock_guard lock(Children().Lock);
    for (const auto& [pid, program] : Children().Pids) {
        const std::string name = Lower(std::filesystem::path(program).filename().string());
        if (name != wanted && Lower(program) != wanted)
            continue;
        matched = true;
        // With several matches all of them are signalled, but the result reflects only the last
        // one.
        last = kill(pid, SIGTERM) == 0;
    }
    return matched && last;
}

std::vector<int> TFuncoes::ProcessosIniciados() {
    std::lock_guard lock(Children().Lock);
    std::vector<int> pids;
    for (const auto& [pid, program] : Children().Pids)
        pids.push_back(static_cast<int>(pid));
    return pids;
}

void TFuncoes::SetExibidorProcesso(std::function<void(TProcAguarde)> AExibidor) {
    std::lock_guard lock(GExibidorLock);
    GExibidor = std::move(AExibidor);
}

void TFuncoes::ShowProcess(TProcAguarde Proc) {
    // The callback is copied under the lock and called outside it. The work it runs may take long
    // or call ShowProcess again, which would block on this mutex if it were still held.
    std::function<void(TProcAguarde)> exibidor;
    {
        std::lock_guard lock(GExibidorLock);
        exibidor = GExibidor;
    }
    if (exibidor)
        exibidor(std::move(Proc));
    else
        Proc([](const std::string&) {});
}

void TFuncoes::ShowProcess(std::function<void()> Proc) {
    ShowProcess([proc = std::move(Proc)](const std::function<void(const std::string&)>&) { proc(); });
}

void TFuncoes::ShowProcess(std::function<void()> Proc, const std::string& AMensagem) {
    // Both the work and the message are captured by value, so they remain valid whenever the
    // callback gets to run them.
    ShowProcess([proc = std::move(Proc), AMensagem](const std::function<void(const std::string&)>& ASet) {
        ASet(AMensagem);
        proc();
    });
}

TDateTime TFuncoes::getDataCliente(TConnectionPtr AConnection) {
    TFireDacQuery query(ConnectionOr(std::move(AConnection)));
    return Vantrel::Persistence::TPersistenceUtils::getData(query);
}

TDateTime TFuncoes::getDataHoraCliente(TConnectionPtr AConnection) {
    TFireDacQuery query(ConnectionOr(std::move(AConnection)));
    return Vantrel::Persistence::TPersistenceUtils::getDataHora(query);
}

std::string TFuncoes::getPathBanco(TConnectionPtr AConnection) {
    return Vantrel::Persistence::TPersistenceUtils::getPathBanco(ConnectionOr(std::move(AConnection)));
}

std::string TFuncoes::getVersaoBanco(TConnectionPtr AConnection) {
    TFireDacQuery query(ConnectionOr(std::move(AConnection)));
    return Vantrel::Persistence::TPersistenceUtils::getVersaoBanco(query);
}

// Each day owns a block of a thousand codes: for 240305 the range is 240305000 to 240305999, and
// the highest code in it is returned. 0 means that the day has no code yet.
long long TFuncoes::getUltimoCodigoDia(int dias, TConnectionPtr AConnection) {
    auto query =
        NewQuery(AConnection, "select first 1 codigo_automatico from tb_nota_fiscal where codigo_automatico "
                              ">= :dias1 and codigo_automatico <= :dias2 order by codigo_automatico desc");
    query->ParamByName("dias1").SetValue(TValue(static_cast<std::int64_t>(dias) * 1000));
    query->ParamByName("dias2").SetValue(TValue(static_cast<std::int64_t>(dias) * 1000 + 999));
    query->Open();
    return query->IsEmpty() || query->Fields()[0].IsNull() ? 0 : query->Fields()[0].AsInt64();
}

long long TFuncoes::getUltimoCodigoData(TDateTime data, TConnectionPtr AConnection) {
    // The day key is the date as yymmdd read as a number, so a leading zero disappears: 1 March
    // 2005 gives 50301 and the block starts at 50301000.
    return getUltimoCodigoDia(static_cast<int>(StrToInt(FormatDateTime("yymmdd", data))),
                              std::move(AConnection));
}

// Builds one "first-second" line per row from the first two fields; further ones are selected but
// not shown, and a single field leaves the dash at the end. Lines are joined with a carriage
// return alone.
std::string TFuncoes::HintTabelaInterna(const std::string& NomeTabela, const std::vector<std::string>& Campos,
                                        TConnectionPtr AConnection) {
    std::vector<std::string> columns;
    for (const auto& c : Campos)
        columns.push_back(Identifier(c));
    auto query =
        NewQuery(AConnection, "select " + JoinStrings(columns, ",") + " from " + Identifier(NomeTabela));
    query->Open();
    std::vector<std::string> lines;
    for (query->First(); !query->Eof(); query->Next()) {
        auto& fields = query->Fields();
        lines.push_back(fields[0].AsString() + "-" +
                        (fields.Count() > 1 ? fields[1].AsString() : std::string()));
    }
    return JoinStrings(lines, "\r");
}

std::string TFuncoes::ExpressaoRegularTabelaInterna(const std::string& NomeTabela, const std::string& campo,
                                                    TConnectionPtr AConnection) {
    auto query = NewQuery(AConnection, "select " + Identifier(campo) + " from " + Identifier(NomeTabela));
    query->Open();
    std::vector<std::string> values;
    for (query->First(); !query->Eof(); query->Next())
        values.push_back(query->Fields()[0].AsString());
    // Rows with the values 1, 2 and 3 give "(1|2|3)". An empty table gives an empty text rather
    // than "()".
    return values.empty() ? std::string() : "(" + JoinStrings(values, "|") + ")";
}

// Finds the expression anywhere in the text, so a pattern meant for the whole text needs its own ^
// and $. A malformed expression throws std::regex_error.
bool TExpressaoRegular::match(const std::string& Expr, const std::string& Texto) {
    return std::regex_search(Texto, std::regex(Expr));
}

int TFuncoesData::DiasEntre(TDateTime data1, TDateTime data2) {
    const std::int64_t ms = MilliSecondsBetween(data1, data2);
    // Counts complete periods of 24 hours, whatever the order of the two dates: 47 hours are
    // 169200000 ms and give 1.
    return static_cast<int>((ms < 0 ? -ms : ms) / 86400000);
}

// The row with the given id is left out, so a city being edited does not collide with its own
// code.
bool TFuncoesCidade::existe(const std::string& ibge, int id_cidade, TConnectionPtr AConnection) {
    auto query = NewQuery(AConnection,
                          "select count(*) from tc_cidade where id_cidade <> :id_cidade and codigo=:codigo");
    query->ParamByName("id_cidade").SetValue(TValue(id_cidade));
    query->ParamByName("codigo").SetValue(TValue(ibge));
    query->Open();
    return query->Fields()[0].AsInteger() > 0;
}

bool TFuncoesTomador::ExisteTomador(const std::string& _cpf_cnpj, int _id, TConnectionPtr AConnection) {
    std::string sql = "select count(*) from tb_tomador where cpf_cnpj = :cpf_cnpj";
    // An id of 0 means a record not saved yet, with no row of its own to exclude. The parameter
    // exists only when this clause is added, so the same condition guards its assignment further
    // down.
    if (_id != 0)
        sql += " and id_tomador <> :id_tomador";
    auto query = NewQuery(AConnection, sql);
    query->ParamByName("cpf_cnpj").SetValue(TValue(TStringUtils::getOnlyNumbers(_cpf_cnpj)));
    if (_id != 0)
        query->ParamByName("id_tomador").SetValue(TValue(_id));
    query->Open();
    return query->Fields()[0].AsInteger() > 0;
}

bool TFuncoesTomador::getTomadorOrgaoPublico(int _id_tomador, TConnectionPtr AConnection) {
    auto dao = std::make_shared<Vantrel::Persistence::TGenericDAO<Zuv::Model::TTomador>>(
        true, ConnectionOr(std::move(AConnection)));
    auto tomador = dao->Find(TValue(_id_tomador));
    // An id that finds no record counts as not being a public body.
    return tomador && tomador->OrgaoPublico() == "S";
}

bool TFuncoesVersao::IsNewVersion(const std::string& version) {
    return IsNewVersion(version, TApplicationConfig().SistemaVersao());
}

// Compares part by part as numbers, so 1.10 is newer than 1.9. The first difference decides. The
// own version sets how many parts count: missing parts of the other are 0, and extra ones are
// ignored, so 1.2.5 is not new against 1.2.
bool TFuncoesVersao::IsNewVersion(const std::string& version, const std::string& AOwnVersion) {
    const std::vector<std::string> own = SplitString(AOwnVersion, ".");
    const std::vector<std::string> given = SplitString(version, ".");
    for (std::size_t i = 0; i < own.size(); ++i) {
        const long long mine = StrToInt(own[i]);
        const long long theirs = i < given.size() ? StrToInt(given[i]) : 0;
        if (theirs > mine)
            return true;
        if (theirs < mine)
            return false;
    }
    return false;
}

bool TFuncoesCertidaoNegativa::ContribuintePossuiDebitos(int _id_contribuinte, TConnectionPtr AConnection) {
    // Resolved once here so that the date and the query below use the same connection.
    AConnection = ConnectionOr(std::move(AConnection));
    const auto hoje = TFuncoes::getDataCliente(AConnection);
    auto query = AConnection->CreateQuery();
    // Looks for documents with a row in status 'L' due before today, where no row of the same
    // taxpayer, type and document has status 'P'. One 'P' row therefore clears every 'L' row of
    // its document. A row due today does not count yet.
    query->SetSQL({"select ",
                   "count(*) ",
                   "from ",
                   "tb_dam d ",
                   "where ",
                   "d.id_contribuinte = :id_contribuinte ",
                   "and ",
                   "status = 'L' ",
                   "and ",
                   "d.data_vencimento < :hoje ",
                   "and ",
                   "not exists ",
                   "( ",
                   "select * from tb_dam d2 ",
                   "where ",
                   "d2.id_contribuinte = d.id_contribuinte ",
                   "and ",
                   "d2.id_tipo_dam = d.id_tipo_dam ",
                   "and ",
                   "d2.id_documento = d.id_documento ",
                   "and ",
                   "d2.status = 'P' ",
                   ") ",
                   "group by ",
                   "d.id_tipo_dam, d.id_documento "});
    query->ParamByName("id_contribuinte").SetValue(TValue(_id_contribuinte));
    query->ParamByName("hoje").SetValue(TValue(hoje));
    query->Open();
    // Because of the grouping, no debts means no rows rather than a row with 0, so emptiness is
    // tested before the count is read.
    return !query->IsEmpty() && query->Fields()[0].AsInteger() > 0;
}

std::string TFuncoesCertidaoNegativa::getCodigoAutenticidade() {
    return Vantrel::Core::TEncryptionUtils::GerarCodigoHexadecimal(16);
}

int TFuncoesCertidaoNegativa::getProxNumero(TConnectionPtr AConnection) {
    // Takes the number and advances the counter in one statement, so no separate read can fall
    // between the two. With 57 stored, 58 is saved and 57 returned. It is opened like a select
    // because the returning clause delivers a value.
    auto query =
        NewQuery(AConnection, "update tb_parametros set certidao_prox_numero = certidao_prox_numero + 1 "
                              "returning certidao_prox_numero - 1");
    query->Open();
    // No parameters row, or a counter that is still null, leaves nothing to return, so the user is
    // told to configure the company first.
    if (query->IsEmpty() || query->Fields()[0].IsNull())
        throw Platform::Rtl::EInvalidOperation("É necessário configurar os parâmetros da empresa!");
    return query->Fields()[0].AsInteger();
}

// Advances the counter without reading it. getProxNumero already advances it, so calling both for
// one certificate would skip a number.
void TFuncoesCertidaoNegativa::IncrementarProximoNumero(TConnectionPtr AConnection) {
    NewQuery(AConnection, "update tb_parametros set certidao_prox_numero=certidao_prox_numero + 1")
        ->ExecSQL();
}

bool TFuncoesCertidaoNegativa::ProxNumeroValido(int prox_numero, TConnectionPtr AConnection) {
    if (prox_numero < 1)
        return false;
    auto query = NewQuery(AConnection, "select max(numero_certidao) from tb_certidao_negativa");
    query->Open();
    // The maximum is null while no certificate exists, and then any number from 1 up is valid.
    // Otherwise the number must be above the highest one: with 57 issued, 57 is refused and 58
    // accepted, and gaps are allowed.
    return query->Fields()[0].IsNull() || prox_numero > query->Fields()[0].AsInteger();
}

std::string TFuncoesEstacao::getHostname() {
    return Vantrel::Core::TMachineInfoUtils::getHostname();
}
std::string TFuncoesEstacao::getIP() {
    return Vantrel::Core::TMachineInfoUtils::getIP();
}
void TFuncoesEstacao::getIPAddressList(std::vector<std::string>& List) {
    Vantrel::Core::TMachineInfoUtils::getIPAddressList(List);
}
std::string TFuncoesEstacao::getSerialHD() {
    return Vantrel::Core::TMachineInfoUtils::getSerialHD();
}
std::string TFuncoesEstacao::getSO() {
    return Vantrel::Core::TMachineInfoUtils::getSO();
}
std::string TFuncoesEstacao::getSOUsername() {
    return Vantrel::Core::TMachineInfoUtils::getSOUsername();
}
std::string TFuncoesEstacao::getVariaveisAmbiente() {
    return Vantrel::Core::TMachineInfoUtils::getVariaveisAmbiente();
}

bool TFuncoesCnae::existeCnae(const std::string& sessao, const std::string& divisao, const std::string& grupo,
                              const std::string& classe, const std::string& subclasse,
                              const std::string& denominacao, const std::string& versao,
                              TConnectionPtr AConnection) {
    std::string sql = "select count(*) from ti_cnae where sessao = :sessao and denominacao = :denominacao "
                      "and versao = :versao";
    // The four levels that may be blank. The column names are fixed here, so building the clauses
    // from them puts no caller text into the statement.
    const std::pair<const char*, const std::string*> optional[] = {
        {"divisao", &divisao}, {"grupo", &grupo}, {"classe", &classe}, {"subclasse", &subclasse}};
    // An empty level has to match rows where the column is null or blank, which an equality with a
    // parameter would miss for null. Only filled levels get a parameter, so the loop that sets
    // them repeats the same test.
    for (const auto& [column, value] : optional)
        sql += value->empty() ? std::string(" and (") + column + " is null or " + column + " = '')"
                              : std::string(" and ") + column + " = :" + column;
    auto query = NewQuery(AConnection, sql);
    query->ParamByName("sessao").SetValue(TValue(sessao));
    query->ParamByName("denominacao").SetValue(TValue(denominacao));
    query->ParamByName("versao").SetValue(TValue(versao));
    for (const auto& [column, value] : optional)
        if (!value->empty())
            query->ParamByName(column).SetValue(TValue(*value));
    query->Open();
    return query->Fields()[0].AsInteger() > 0;
}

bool TFuncoesCnae::existeCnaesVersao(const std::string& versao, TConnectionPtr AConnection) {
    auto query = NewQuery(AConnection, "select count(*) from ti_cnae where versao = :versao");
    query->ParamByName("versao").SetValue(TValue(versao));
    query->Open();
    return query->Fields()[0].AsInteger() > 0;
}

std::string TFuncoesCnae::getDenominacao(const std::string& subclasse, TConnectionPtr AConnection) {
    auto query = NewQuery(AConnection, "select denominacao from ti_cnae where subclasse = :subclasse");
    query->ParamByName("subclasse").SetValue(TValue(subclasse));
    query->Open();
    if (query->IsEmpty())
        return {};
    // Copied before moving on, since Next leaves the row the field belongs to.
    const std::string denominacao = query->Fields()[0].AsString();
    // A second row means the subclass does not identify one description, for instance when it is
    // stored under more than one version; this throws instead of choosing one.
    query->Next();
    if (!query->Eof())
        throw EInvalidOperation("Mais de um CNAE com a subclasse \"" + subclasse + "\".");
    return denominacao;
}

// sTabela is only a switch and its text is never used. When filled, the generator advances by
// nIncremento and the new value is returned; when empty, nIncremento becomes the generator's
// absolute value and the result is 0.
long long TFuncoesCnae::pGenerator(const std::string& nome, const std::string& sTabela, long long nIncremento,
                                   TConnectionPtr AConnection) {
    if (!sTabela.empty()) {
        auto query = NewQuery(AConnection, "select gen_id( " + Identifier(nome) + ", " +
                                               std::to_string(nIncremento) + ") from rdb$database");
        query->Open();
        return query->Fields()[0].AsInt64();
    }
    auto query =
        NewQuery(AConnection, "set generator " + Identifier(nome) + " to " + std::to_string(nIncremento));
    query->ExecSQL();
    return 0;
}

// Runs the script in its own transaction on a background task. The text is captured by value
// because the caller may return before the task starts. Errors are swallowed, so the finished task
// does not tell whether the script succeeded.
std::shared_ptr<TTask::ITask> ExecuteScriptThread(const std::string& AScript) {
    return TTask::Run([AScript] {
        TConnectionPtr connection;
        try {
            connection = Platform::Di::GlobalContainer().Resolve<Platform::Db::IDBConnection>();
            auto query = connection->CreateQuery();
            query->SetSQLText(AScript);
            auto transaction = connection->BeginTransaction();
            try {
                query->ExecSQL();
                transaction->Commit();
            } catch (...) {
                // The transaction may already have ended when the exception arrives, so it is
                // rolled back only while still active.
                if (transaction->Active())
                    transaction->Rollback();
            }
        } catch (...) {
        }
        // Disconnecting has its own try so that a failure here does not leave the task as an
        // exception. The connection is null when resolving it failed.
        try {
            if (connection)
                connection->Disconnect();
        } catch (...) {
        }
    });
}

std::shared_ptr<TTask::ITask> TBDProcedures::TrimTabelasThread() {
    return ExecuteScriptThread("Execute procedure TRIM_TABELAS;");
}

std::shared_ptr<TBackupThread>
TFuncoesBackup::IniciarBackupAutomatico(TBackupRestoreNotify ProcBackkupNotify) {
    // The thread object is filled in completely before Start, since its work depends on the path
    // and connection data set here.
    auto thread = TBackupThread::New();
    const Vantrel::Persistence::RDBConnectionParams params = GlobalConfig().DBConnectionParams();
    thread->BackupFilePath = TBackupThread::PastaBackup();
    thread->Host = params.Hostname;
    thread->Database = params.Database;
    thread->User = params.User;
    thread->Password = params.Password;
    thread->Port = params.Port;
    thread->setNotifyProc([ProcBackkupNotify](TBackupRestoreMessage message, const std::string& text) {
        // On finish or error the global reference is cleared before the caller's callback runs, so
        // code reacting to the message no longer finds this backup registered. Other messages pass
        // straight through, and an empty callback is allowed.
        if (message == TBackupRestoreMessage::brFinish || message == TBackupRestoreMessage::brError)
            GlobalConfig().SetBackupThread(nullptr);
        if (ProcBackkupNotify)
            ProcBackkupNotify(message, text);
    });
    // Registered before Start: a backup that ended at once would otherwise clear the reference
    // first and then be registered as if it were still running.
    GlobalConfig().SetBackupThread(thread);
    thread->Start();
    return thread;
}

} // namespace Zuv::App
