// Tokens and a recursive-descent parser of the script language; names are resolved here, once, to slots.
#include "Platform.Rtl.Text.h"
#include "Platform.Script.Compiler.h"
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <unordered_map>

namespace Platform::Script::Detail {

// Turns a script's text into a TProgram in one pass. CompileProgram joins prologue, user text and
// epilogue; Tokenize splits all of it into tokens stamped with line and column by TPositions;
// TParser then walks that list and builds expression and statement nodes as it recognises them.
// Names are looked up at the moment they are read, so a declaration has to come before its use.
// Errors leave as a TCompileError thrown by Fail, and the first one ends compilation. Lower folds
// ASCII letters alone, which makes names case-insensitive and leaves the bytes of UTF-8 characters
// untouched.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Several spellings share one TType: byte and int64 are both Integer, char and string both String,
// so the width or length a name implies is not kept. An unknown name returns false and leaves type
// as it was.
bool TypeByName(const std::string& name, TType& type) {
    static const std::unordered_map<std::string, TType> types = {
        {"integer", TType::Integer},   {"int64", TType::Integer},        {"longint", TType::Integer},
        {"smallint", TType::Integer},  {"shortint", TType::Integer},     {"byte", TType::Integer},
        {"word", TType::Integer},      {"cardinal", TType::Integer},     {"longword", TType::Integer},
        {"real", TType::Real},         {"double", TType::Real},          {"single", TType::Real},
        {"extended", TType::Real},     {"currency", TType::Real},        {"boolean", TType::Boolean},
        {"string", TType::String},     {"char", TType::String},          {"ansistring", TType::String},
        {"widestring", TType::String}, {"unicodestring", TType::String}, {"shortstring", TType::String},
        {"variant", TType::Variant},
    };
    auto it = types.find(Lower(name));
    if (it == types.end())
        return false;
    type = it->second;
    return true;
}

namespace {

// In bytes, 1,048,576 of them; CompileProgram holds the user's text to it.
constexpr std::size_t MaxSourceLength = 1u << 20;

enum class TTok : std::uint8_t { End, Ident, Keyword, Int, Real, String, Sym };

struct TToken {
    TTok Kind = TTok::End;
    std::uint32_t Offset = 0; // the source is at most MaxSourceLength bytes
    TPos Pos;                 // where it starts in the user's lines
    // Identifiers as written; keywords and symbols in lower case; a string literal's value.
    std::string Text;
    std::int64_t I = 0;
    double D = 0;
};

// The reserved words, ascending; a word is compared only with those of its first letter.
constexpr std::string_view KeywordList[] = {
    "and",
    "array",
    "as",
    "begin",
    "case",
    "class",
    "const",
    "div",
    "do",
    "downto",
    "else",
    "end",
    "except",
    "finalization",
    "finally",
    "for",
    "function",
    "goto",
    "if",
    "implementation",
    "in",
    "inherited",
    "initialization",
    "interface",
    "is",
    "label",
    "mod",
    "nil",
    "not",
    "object",
    "of",
    "or",
    "procedure",
    "program",
    "raise",
    "record",
    "repeat",
    "set",
    "shl",
    "shr",
    "string",
    "then",
    "to",
    "try",
    "type",
    "unit",
    "until",
    "uses",
    "var",
    "while",
    "with",
    "xor",
};
// Length of implementation and initialization, the longest words of the list. Adding a longer
// keyword without raising this would make IsKeywordText reject it before any comparison.
constexpr std::size_t LongestKeyword = 14;

// Folds the word into a stack buffer and compares it with the keywords of the same first letter.
// lowered is written only on a match, so Tokenize can pass the token's own Text and otherwise fill
// it with the original spelling.
bool IsKeywordText(std::string_view word, std::string& lowered) {
    // Also keeps the copy below inside buffer, whose size is the same constant.
    if (word.size() > LongestKeyword)
        return false;
    char buffer[LongestKeyword];
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = word[i];
        buffer[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    std::string_view low(buffer, word.size());
    // Built once, on first use: for each letter, the half-open index range of its keywords, so a
    // (and, array, as) gets 0 to 3 and b gets 3 to 4. A letter without keywords keeps 0 to 0 and
    // its loop does not run. Indexes are stored in a byte, which limits the list to 255 words.
    static const auto byLetter = [] {
        std::array<std::pair<std::uint8_t, std::uint8_t>, 26> ranges{};
        for (std::size_t k = 0; k < std::size(KeywordList); ++k) {
            auto& r = ranges[static_cast<std::size_t>(KeywordList[k][0] - 'a')];
            // Zero in second marks a letter not met yet; it cannot be a real end, because ends are
            // stored as k + 1.
            if (r.second == 0)
                r.first = static_cast<std::uint8_t>(k);
            r.second = static_cast<std::uint8_t>(k + 1);
        }
        return ranges;
    }();
    // A word such as _x would otherwise index outside the 26 ranges.
    if (low.empty() || low[0] < 'a' || low[0] > 'z')
        return false;
    const auto [first, last] = byLetter[static_cast<std::size_t>(low[0] - 'a')];
    for (std::size_t k = first; k < last; ++k)
        if (KeywordList[k] == low) {
            lowered.assign(low);
            return true;
        }
    return false;
}

// Maps byte offsets of the compiled source to positions in the user's lines.
class TPositions {
public:
    // Records where each of the user's lines starts. CR LF counts as one break, at the LF, and a
    // lone CR is a break too. The text is held by reference, so the TCompileInput has to outlive
    // this object.
    TPositions(const TCompileInput& in)
        : FBegin(in.Prologue.size()), FEnd(in.Prologue.size() + in.Text.size()), FText(in.Text) {
        FLineStarts.push_back(0);
        for (std::size_t i = 0; i < FText.size(); ++i) {
            if (FText[i] == '\n' || (FText[i] == '\r' && (i + 1 >= FText.size() || FText[i + 1] != '\n')))
                FLineStarts.push_back(i + 1);
        }
    }
    // Offsets asked in ascending order (the tokens, as they are read) cost one step per character in all.
    TPos Next(std::size_t offset) {
        if (offset < FBegin)
            return TPos{1, 1};
        // rel is an offset into the user's text alone; an offset in the epilogue is clamped to the
        // end of that text, as one in the prologue is mapped to its first character.
        std::size_t rel = std::min(offset, FEnd) - FBegin;
        // The cursor only moves forward, so an earlier offset is answered by At, which does not
        // touch it.
        if (rel < FCursor)
            return At(offset);
        for (; FCursor < rel; ++FCursor) {
            unsigned char c = static_cast<unsigned char>(FText[FCursor]);
            if (c == '\n' || (c == '\r' && (FCursor + 1 >= FText.size() || FText[FCursor + 1] != '\n'))) {
                ++FCursorPos.Line;
                FCursorPos.Column = 1;
            } else if ((c & 0xC0) != 0x80 && c != '\r') {
                // Columns count characters, not bytes: UTF-8 continuation bytes are passed over.
                // On a line that opens with çx, the x is in column 2 although it is the third
                // byte.
                ++FCursorPos.Column;
            }
        }
        return FCursorPos;
    }
    TPos At(std::size_t offset) const {
        if (offset < FBegin)
            return TPos{1, 1};
        std::size_t rel = std::min(offset, FEnd) - FBegin;
        auto it = std::upper_bound(FLineStarts.begin(), FLineStarts.end(), rel);
        std::size_t line = static_cast<std::size_t>(it - FLineStarts.begin());
        // line is at least 1, because the first recorded start is 0 and rel cannot be below it.
        std::size_t start = FLineStarts[line - 1];
        std::int32_t column = 1;
        for (std::size_t i = start; i < rel; ++i) {
            unsigned char c = static_cast<unsigned char>(FText[i]);
            if ((c & 0xC0) != 0x80 && c != '\r' && c != '\n')
                ++column;
        }
        return TPos{static_cast<std::int32_t>(line), column};
    }

private:
    std::size_t FBegin, FEnd;
    const std::string& FText;
    std::vector<std::size_t> FLineStarts;
    std::size_t FCursor = 0;
    TPos FCursorPos;
};

// Being noreturn, it lets a function that must return a value end on an error branch, as
// ConstantValue does in its catch block.
[[noreturn]] void Fail(TPos pos, std::string message) {
    throw TCompileError{pos, std::move(message)};
}

bool IsIdentStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHex(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Reads the whole source before parsing starts, so a malformed token near the end is reported
// ahead of a syntax error near the top. The list closes with an End token, which lets TParser look
// at the current token without checking bounds.
std::vector<TToken> Tokenize(const std::string& src, TPositions& pos) {
    std::vector<TToken> out;
    // A token takes at least two characters with the blank after it, as formulas are written: one allocation
    // for the whole list instead of a copy of it at every doubling.
    out.reserve(src.size() / 2 + 2);
    std::size_t i = 0, n = src.size();
    auto fail = [&](std::size_t at, std::string m) { Fail(pos.At(at), std::move(m)); };
    while (true) {
        // Blanks and the three comment forms.
        while (i < n) {
            char c = src[i];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
                ++i;
            } else if (c == '/' && i + 1 < n && src[i + 1] == '/') {
                while (i < n && src[i] != '\n' && src[i] != '\r')
                    ++i;
            } else if (c == '{') {
                // The first closing brace ends the comment, so braces do not nest. An unclosed
                // comment is reported where it opens.
                std::size_t close = src.find('}', i + 1);
                if (close == std::string::npos)
                    fail(i, "comentário não terminado");
                i = close + 1;
            } else if (c == '(' && i + 1 < n && src[i + 1] == '*') {
                std::size_t close = src.find("*)", i + 2);
                if (close == std::string::npos)
                    fail(i, "comentário não terminado");
                i = close + 2;
            } else {
                break;
            }
        }
        TToken t;
        t.Offset = static_cast<std::uint32_t>(i);
        t.Pos = pos.Next(i);
        if (i >= n) {
            out.push_back(std::move(t));
            return out;
        }
        char c = src[i];
        if (IsIdentStart(c)) {
            std::size_t s = i;
            while (i < n && (IsIdentStart(src[i]) || IsDigit(src[i])))
                ++i;
            std::string_view word(src.data() + s, i - s);
            if (IsKeywordText(word, t.Text)) {
                t.Kind = TTok::Keyword;
            } else {
                t.Kind = TTok::Ident;
                t.Text.assign(word);
            }
        } else if (IsDigit(c)) {
            std::size_t s = i;
            while (i < n && IsDigit(src[i]))
                ++i;
            bool real = false;
            // A dot belongs to the number only if a digit follows, so 1..5 splits into 1, .. and
            // 5, as the ranges in case labels need.
            if (i + 1 < n && src[i] == '.' && IsDigit(src[i + 1])) {
                real = true;
                ++i;
                while (i < n && IsDigit(src[i]))
                    ++i;
            }
            if (i < n && (src[i] == 'e' || src[i] == 'E')) {
                std::size_t e = i + 1;
                if (e < n && (src[e] == '+' || src[e] == '-'))
                    ++e;
                // Without a digit after the e or its sign, i stays on the e and the check below
                // refuses the number: 2e+ fails, while 2e+3 is the real 2000.
                if (e < n && IsDigit(src[e])) {
                    real = true;
                    i = e;
                    while (i < n && IsDigit(src[i]))
                        ++i;
                }
            }
            // Refuses 12abc as a whole instead of reading it as 12 followed by a name.
            if (i < n && IsIdentStart(src[i]))
                fail(s, "número inválido");
            if (real) {
                t.Kind = TTok::Real;
                auto [p, ec] = std::from_chars(src.data() + s, src.data() + i, t.D);
                // from_chars reports a value out of range through ec, so 1e999 is an error and
                // does not become an infinity.
                if (ec != std::errc() || !std::isfinite(t.D))
                    fail(s, "número inválido");
            } else {
                auto [p, ec] = std::from_chars(src.data() + s, src.data() + i, t.I);
                if (ec == std::errc()) {
                    t.Kind = TTok::Int;
                } else {
                    // Too large for an integer: a real, as the language reads it.
                    t.Kind = TTok::Real;
                    auto [p2, ec2] = std::from_chars(src.data() + s, src.data() + i, t.D);
                    if (ec2 != std::errc() || !std::isfinite(t.D))
                        fail(s, "número inválido");
                }
            }
            t.Text = src.substr(s, i - s);
        } else if (c == '$') {
            std::size_t s = i++;
            std::size_t d = i;
            while (i < n && IsHex(src[i]))
                ++i;
            std::uint64_t u = 0;
            // Parsed as unsigned so that all 64 bits can be written: $FFFFFFFFFFFFFFFF becomes -1
            // in the cast below. A value that needs more bits fails, and so does a $ with no digit
            // after it.
            auto [p, ec] = std::from_chars(src.data() + d, src.data() + i, u, 16);
            if (d == i || ec != std::errc() || (i < n && IsIdentStart(src[i])))
                fail(s, "número inválido");
            t.Kind = TTok::Int;
            t.I = static_cast<std::int64_t>(u);
            t.Text = src.substr(s, i - s);
        } else if (c == '\'' || c == '#') {
            t.Kind = TTok::String;
            // Quoted pieces and # codes that touch form one token: 'ab'#13'c' is a single string
            // of four characters. A blank between them would end it.
            while (i < n && (src[i] == '\'' || src[i] == '#')) {
                if (src[i] == '\'') {
                    std::size_t s = i++;
                    for (;;) {
                        // A quoted piece has to close on its own line; a missing quote is reported
                        // at the one that opened the piece.
                        if (i >= n || src[i] == '\n' || src[i] == '\r')
                            fail(s, "texto não terminado");
                        if (src[i] == '\'') {
                            // A doubled quote stands for one: 'it''s' yields it's.
                            if (i + 1 < n && src[i + 1] == '\'') {
                                t.Text += '\'';
                                i += 2;
                                continue;
                            }
                            ++i;
                            break;
                        }
                        t.Text += src[i++];
                    }
                } else {
                    std::size_t s = i++;
                    std::uint64_t cp = 0;
                    std::size_t d = i;
                    bool hex = i < n && src[i] == '$';
                    if (hex)
                        d = ++i;
                    while (i < n && (hex ? IsHex(src[i]) : IsDigit(src[i])))
                        ++i;
                    auto [p, ec] = std::from_chars(src.data() + d, src.data() + i, cp, hex ? 16 : 10);
                    // Accepts Unicode scalar values only: up to 10FFFF hexadecimal and without the
                    // surrogates D800 to DFFF, which UTF-8 does not encode. #65 and #$41 both
                    // append A.
                    if (d == i || ec != std::errc() || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                        fail(s, "caractere inválido");
                    Platform::Rtl::AppendUtf8(t.Text, static_cast<char32_t>(cp));
                }
                // Tested after each piece, so a literal built from many pieces stops as soon as
                // their sum passes the limit. The error points at the start of the whole literal.
                if (t.Text.size() > MaxStringLength)
                    fail(t.Offset, "texto longo demais");
            }
        } else {
            t.Kind = TTok::Sym;
            const char d = i + 1 < n ? src[i + 1] : '\0';
            // Two-character symbols are tried first, or := would come out as : and =.
            if ((c == ':' && d == '=') || (c == '<' && (d == '>' || d == '=')) || (c == '>' && d == '=') ||
                (c == '.' && d == '.')) {
                t.Text.assign(src, i, 2);
                i += 2;
            }
            if (t.Text.empty()) {
                static const std::string one = "()[];:,.=<>+-*/^@";
                if (one.find(c) == std::string::npos) {
                    // A stray character may take several bytes: a UTF-8 lead byte brings its
                    // continuation bytes along, so the message quotes the character whole instead
                    // of cutting it.
                    std::size_t len = 1;
                    unsigned char uc = static_cast<unsigned char>(c);
                    if (uc >= 0xC0) {
                        while (i + len < n && (static_cast<unsigned char>(src[i + len]) & 0xC0) == 0x80)
                            ++len;
                    }
                    fail(i, "caractere inválido '" + src.substr(i, len) + "'");
                }
                t.Text = std::string(1, c);
                ++i;
            }
        }
        out.push_back(std::move(t));
    }
}

enum class TSymKind : std::uint8_t { Variable, Constant, Host, Builtin, Routine };

// One record serves all kinds of names, and Kind tells which fields apply. Slot counts among the
// routine's locals when Local is set and among the program's variables otherwise; a symbol without
// storage keeps -1.
struct TSymbol {
    TSymKind Kind;
    std::string Name;
    int Slot = -1;
    TType Type = TType::Variant;
    TVal Value;
    const THostFunction* Fn = nullptr;
    const TBuiltin* Builtin = nullptr;
    TRoutine* Routine = nullptr;
    bool Local = false;    // a routine's parameter, variable or result
    bool ReadOnly = false; // a const parameter
};

// Keyed in lower case to match the keys Lookup makes. The map holds addresses of the table's
// entries, so these have to stay in place for as long as the map is used.
const std::unordered_map<std::string, const TBuiltin*>& BuiltinMap() {
    static const auto map = [] {
        std::unordered_map<std::string, const TBuiltin*> m;
        for (const auto& b : Builtins())
            m[Lower(b.Name)] = &b;
        return m;
    }();
    return map;
}

class TParser {
public:
    // Tokenizes everything, then seeds the global scope with the host's names, so a script that
    // declares one of them again is refused by Declare.
    TParser(const TCompileInput& in, const std::string& src, TPositions& pos)
        : FIn(in), FTokens(Tokenize(src, pos)) {
        int slot = 0;
        // Host variables take slots 0, 1, 2 and so on in list order, and the script's own globals
        // follow from SlotCount. The slot advances even when emplace drops a repeated name, which
        // keeps the numbering in step with the list.
        for (const auto& v : *in.HostVariables) {
            TSymbol s;
            s.Kind = TSymKind::Variable;
            s.Name = v.Name;
            s.Slot = slot++;
            s.Type = v.Type;
            FScope.emplace(Lower(v.Name), std::move(s));
        }
        // A method takes no slot; its symbol points at the function inside the host's list. If a
        // variable already has the name, emplace keeps the variable.
        for (const auto& m : *in.HostMethods) {
            TSymbol s;
            s.Kind = TSymKind::Host;
            s.Name = m.Name;
            s.Fn = &m.Fn;
            FScope.emplace(Lower(m.Name), std::move(s));
        }
        FProgram.SlotCount = slot;
    }

    // Sections may come in any order and number before the main begin. Parsing stops at the dot
    // after the last end; what follows has been tokenized but is not parsed. FProgram is moved out
    // at the end, so a parser runs once.
    TProgram Run() {
        if (IsKeyword("program")) {
            Next();
            ExpectIdent();
            Expect(";");
        }
        for (;;) {
            if (IsKeyword("var")) {
                Next();
                ParseVarSection();
            } else if (IsKeyword("const")) {
                Next();
                ParseConstSection();
            } else if (IsKeyword("function") || IsKeyword("procedure")) {
                ParseRoutine();
            } else if (IsKeyword("uses") || IsKeyword("type") || IsKeyword("label")) {
                Fail(Here(), "'" + Cur().Text + "' não é suportado");
            } else {
                break;
            }
        }
        ExpectKeyword("begin");
        FProgram.Body = ParseStatementList();
        ExpectKeyword("end");
        Expect(".");
        return std::move(FProgram);
    }

private:
    // ---- tokens ----
    const TToken& Cur() const { return FTokens[FIndex]; }
    const TToken& Peek() const { return FTokens[std::min(FIndex + 1, FTokens.size() - 1)]; }
    void Next() {
        // Stays on the End token once there, so Cur has a token to return however often this is
        // called.
        if (FIndex + 1 < FTokens.size())
            ++FIndex;
    }
    TPos Here() const { return Cur().Pos; }
    // The first character first: most tests are of a token against a word it is not.
    bool IsKeyword(const char* k) const {
        const TToken& t = Cur();
        return t.Kind == TTok::Keyword && t.Text[0] == k[0] && t.Text == k;
    }
    bool IsSym(const char* s) const {
        const TToken& t = Cur();
        return t.Kind == TTok::Sym && t.Text[0] == s[0] && t.Text == s;
    }
    std::string Describe(const TToken& t) const {
        switch (t.Kind) {
        case TTok::End:
            return "fim do texto";
        case TTok::String:
            return "texto";
        default:
            return "'" + t.Text + "'";
        }
    }
    [[noreturn]] void Expected(const std::string& what) {
        Fail(Here(), "esperado " + what + ", encontrado " + Describe(Cur()));
    }
    void Expect(const char* sym) {
        if (!IsSym(sym))
            Expected(std::string("'") + sym + "'");
        Next();
    }
    void ExpectKeyword(const char* k) {
        if (!IsKeyword(k))
            Expected(std::string("'") + k + "'");
        Next();
    }
    std::string ExpectIdent() {
        if (Cur().Kind != TTok::Ident)
            Expected("identificador");
        std::string name = Cur().Text;
        Next();
        return name;
    }

    // Counts how many ParseExpression, ParseFactor and ParseStatement calls are active at once,
    // and so bounds the parser's use of the stack. When the constructor throws, the destructor
    // does not run and the count stays one too high, which no longer matters because the error
    // ends the parse.
    struct TDepth {
        TParser& P;
        explicit TDepth(TParser& p) : P(p) {
            if (++P.FDepth > P.FIn.NestingLimit)
                Fail(P.Here(), "aninhamento excessivo de instruções ou expressões");
        }
        ~TDepth() { --P.FDepth; }
    };

    // ---- declarations ----
    void Declare(TPos pos, const std::string& name, TSymbol symbol) {
        // Looks for duplicates in the innermost scope alone, so a local may hide a global or host
        // name. Standard functions and true, false and null are in neither scope, which leaves a
        // script free to declare those names itself.
        std::string key = Lower(name);
        auto& scope = FLocalScope ? *FLocalScope : FScope;
        if (scope.count(key))
            Fail(pos, "identificador redeclarado '" + name + "'");
        scope.emplace(key, std::move(symbol));
    }

    // function Name[(params)]: Type; [var/const sections] begin ... end;   procedure likewise, without a
    // type.
    void ParseRoutine() {
        // Parameters take the first local slots in order, then Result, then the variables of the
        // var sections: with two parameters, Result is the third local. The name is declared
        // before the body is read, so the routine can call itself, while one declared further down
        // is still unknown.
        bool isFunction = IsKeyword("function");
        Next();
        TPos pos = Here();
        std::string name = ExpectIdent();
        auto routine = std::make_unique<TRoutine>();
        routine->Name = name;
        routine->IsFunction = isFunction;
        std::unordered_map<std::string, TSymbol> locals;
        // Works on locals directly, because FLocalScope is not set yet and Declare would put these
        // names in the global scope.
        auto declareLocal = [&](TPos p, const std::string& n, TType type, bool readOnly) {
            std::string key = Lower(n);
            if (locals.count(key))
                Fail(p, "identificador redeclarado '" + n + "'");
            TSymbol sym;
            sym.Kind = TSymKind::Variable;
            sym.Name = n;
            sym.Local = true;
            sym.ReadOnly = readOnly;
            sym.Type = type;
            sym.Slot = routine->LocalCount++;
            locals.emplace(key, sym);
            return sym.Slot;
        };
        if (IsSym("(")) {
            Next();
            // Accepts an empty pair of parentheses, and also a semicolon just before the closing
            // one.
            while (!IsSym(")")) {
                bool readOnly = false;
                // out is not in the keyword list and arrives as an identifier, hence the second
                // test; for the same reason no first name of a group can be called out.
                if (IsKeyword("var") || (Cur().Kind == TTok::Ident && Lower(Cur().Text) == "out"))
                    Fail(Here(), "parâmetros por referência ('" + Cur().Text + "') não são suportados");
                if (IsKeyword("const")) {
                    readOnly = true;
                    Next();
                }
                // Names are gathered first because their type comes after them: a, b: Integer
                // gives two parameters of one type.
                std::vector<std::pair<TPos, std::string>> names;
                for (;;) {
                    TPos p = Here();
                    names.emplace_back(p, ExpectIdent());
                    if (!IsSym(","))
                        break;
                    Next();
                }
                Expect(":");
                TType type = ParseType();
                for (auto& [p, n] : names) {
                    // Slots, ParamTypes and ParamNames grow in the same order; Call compares the
                    // number of arguments with the size of ParamTypes.
                    declareLocal(p, n, type, readOnly);
                    routine->ParamTypes.push_back(type);
                    routine->ParamNames.push_back(n);
                }
                if (!IsSym(";"))
                    break;
                Next();
            }
            Expect(")");
        }
        if (isFunction) {
            Expect(":");
            routine->ResultType = ParseType();
            // Filed under the key result, which Assignable looks up when the body assigns to the
            // function's name. A parameter called Result therefore collides with it and is
            // refused.
            routine->ResultSlot = declareLocal(pos, "Result", routine->ResultType, false);
        }
        Expect(";");
        TSymbol sym;
        sym.Kind = TSymKind::Routine;
        sym.Name = name;
        sym.Routine = routine.get();
        // Has to come before FLocalScope is set: while that is null, Declare files the routine's
        // name in the global scope, where later code finds it.
        Declare(pos, name, sym);
        FRoutine = routine.get();
        // locals lives in this call's stack frame, so the pointer is cleared below before the
        // function returns.
        FLocalScope = &locals;
        for (;;) {
            if (IsKeyword("var")) {
                Next();
                ParseVarSection();
            } else if (IsKeyword("const")) {
                Next();
                ParseConstSection();
            } else if (IsKeyword("function") || IsKeyword("procedure")) {
                Fail(Here(), "rotinas aninhadas não são suportadas");
            } else {
                break;
            }
        }
        ExpectKeyword("begin");
        routine->Body = ParseStatementList();
        ExpectKeyword("end");
        Expect(";");
        FLocalScope = nullptr;
        FRoutine = nullptr;
        // Moving the unique_ptr leaves the TRoutine itself where it is, so the pointer kept in the
        // symbol, and handed to calls made in the body, still holds.
        FProgram.Routines.push_back(std::move(routine));
    }

    TType ParseType() {
        TPos pos = Here();
        std::string name;
        // string is a reserved word and arrives as a keyword, which ExpectIdent would refuse.
        if (IsKeyword("string")) {
            name = "string";
            Next();
        } else {
            name = ExpectIdent();
        }
        TType t;
        if (!TypeByName(name, t))
            Fail(pos, "tipo desconhecido '" + name + "'");
        return t;
    }

    // Computes a constant while compiling: parses an ordinary expression, evaluates it and
    // converts the result to the declared type. The frame passed to Eval is a fresh one with no
    // variables set up, hence the test for a constant expression first.
    TVal ConstantValue(TType type, const std::string& name) {
        TPos pos = Here();
        PExpr e = ParseExpression();
        if (!e->IsConstant())
            Fail(pos, "expressão constante esperada");
        TFrame frame;
        try {
            return Coerce(pos, type, name, e->Eval(frame));
        } catch (const EScriptRuntimeError& err) {
            // A run-time error becomes a compile error at pos. Its text is cut up to and including
            // the first colon and blank, so abc: def leaves def; a message without them is kept
            // whole.
            std::string m = err.what();
            auto p = m.find(": ");
            Fail(pos, p == std::string::npos ? m : m.substr(p + 2));
        }
    }

    // Goes on for as long as the next token is an identifier, so one var can head many
    // declarations, but at least one has to follow it. An initial value is allowed for a single
    // name only, and is computed before that name is declared.
    void ParseVarSection() {
        do {
            std::vector<std::pair<TPos, std::string>> names;
            for (;;) {
                TPos pos = Here();
                names.emplace_back(pos, ExpectIdent());
                if (!IsSym(","))
                    break;
                Next();
            }
            Expect(":");
            TType type = ParseType();
            TVal initial;
            if (IsSym("=")) {
                if (names.size() > 1)
                    Fail(Here(), "só uma variável pode receber valor inicial");
                Next();
                initial = ConstantValue(type, names[0].second);
            }
            Expect(";");
            for (auto& [pos, name] : names) {
                TSymbol s;
                s.Kind = TSymKind::Variable;
                s.Name = name;
                s.Type = type;
                if (FRoutine) {
                    s.Local = true;
                    s.Slot = FRoutine->LocalCount++;
                    Declare(pos, name, s);
                    // A local with no initial value, or with null, gets no entry; a global is
                    // listed in Declarations either way, with its null.
                    if (initial.K != TKind::Null)
                        FRoutine->LocalInitial.emplace_back(s.Slot, initial);
                } else {
                    s.Slot = FProgram.SlotCount++;
                    Declare(pos, name, s);
                    FProgram.Declarations.push_back({name, TScriptItemKind::Variable, s.Slot, type, initial});
                }
            }
        } while (Cur().Kind == TTok::Ident);
    }

    // Without a type the value is converted as Variant. It lives in the symbol and takes no slot,
    // which is why a global constant is listed with -1. Constants of a routine are not listed at
    // all.
    void ParseConstSection() {
        do {
            TPos pos = Here();
            std::string name = ExpectIdent();
            TType type = TType::Variant;
            if (IsSym(":")) {
                Next();
                type = ParseType();
            }
            Expect("=");
            TVal value = ConstantValue(type, name);
            Expect(";");
            TSymbol s;
            s.Kind = TSymKind::Constant;
            s.Name = name;
            s.Value = value;
            Declare(pos, name, s);
            if (!FRoutine)
                FProgram.Declarations.push_back({name, TScriptItemKind::Constant, -1, type, value});
        } while (Cur().Kind == TTok::Ident);
    }

    // ---- names ----
    const TSymbol* Lookup(const std::string& name) {
        // Searches from the inside out: the routine's locals, the globals of script and host, the
        // language's constants, then standard functions if enabled. A declared name thus hides a
        // standard one. The pointer returned survives later insertions, since unordered_map does
        // not move its elements, but one to a local ends with its routine.
        std::string key = Lower(name);
        if (FLocalScope) {
            auto local = FLocalScope->find(key);
            if (local != FLocalScope->end())
                return &local->second;
        }
        auto it = FScope.find(key);
        if (it != FScope.end())
            return &it->second;
        if (key == "true" || key == "false" || key == "null") {
            // Kept apart from FScope so that using a name does not count as declaring it: after
            // True has been looked up here, Declare still accepts a script's own True.
            auto& s = FLanguage[key];
            s.Kind = TSymKind::Constant;
            s.Name = name;
            s.Value = key == "null" ? TVal() : TVal::Bool(key == "true");
            return &s;
        }
        if (FIn.StandardFunctions) {
            auto b = BuiltinMap().find(key);
            if (b != BuiltinMap().end()) {
                auto& s = FLanguage[key];
                s.Kind = TSymKind::Builtin;
                s.Name = b->second->Name;
                s.Builtin = b->second;
                return &s;
            }
        }
        return nullptr;
    }

    const TSymbol& Resolve(TPos pos, const std::string& name) {
        const TSymbol* s = Lookup(name);
        if (!s)
            Fail(pos, "identificador não declarado '" + name + "'");
        return *s;
    }

    // A bare name and a name with empty parentheses both give no arguments, so F and F() are the
    // same call.
    std::vector<PExpr> ParseArguments() {
        std::vector<PExpr> args;
        if (!IsSym("("))
            return args;
        Next();
        if (IsSym(")")) {
            Next();
            return args;
        }
        for (;;) {
            args.push_back(ParseExpression());
            if (!IsSym(","))
                break;
            Next();
        }
        Expect(")");
        return args;
    }

    // Checks the number of arguments by kind: exactly the parameters of a script routine, none for
    // a host method, between Least and Arity for a standard one. The caller has to keep variables
    // and constants out, because the last part reads s.Builtin without testing it.
    PExpr Call(TPos pos, const TSymbol& s, std::vector<PExpr> args) {
        if (s.Kind == TSymKind::Routine) {
            if (args.size() != s.Routine->ParamTypes.size())
                Fail(pos, "número de argumentos incorreto para '" + s.Name + "'");
            return MakeRoutineCall(pos, s.Routine, std::move(args));
        }
        if (s.Kind == TSymKind::Host) {
            if (!args.empty())
                Fail(pos, "número de argumentos incorreto para '" + s.Name + "'");
            return MakeHostCall(pos, s.Fn);
        }
        // The values of a bracketed list were flattened into args, so here they count one each.
        const int count = static_cast<int>(args.size());
        if (count < s.Builtin->Least() || count > s.Builtin->Arity)
            Fail(pos, "número de argumentos incorreto para '" + s.Name + "'");
        return MakeBuiltinCall(pos, s.Builtin, std::move(args));
    }

    // The arguments of a standard routine: the one that names a variable must be an assignable variable
    // (target), and a routine with a list of values takes it in brackets as its second argument.
    std::vector<PExpr> ParseBuiltinArguments(const TSymbol& s, const TSymbol** target) {
        // target is written only when the variable argument is met, so ParseFactor can pass null:
        // it has already refused routines that take one.
        const TBuiltin& b = *s.Builtin;
        if (b.VarParam < 0 && !b.OpenArray)
            return ParseArguments();
        std::vector<PExpr> args;
        if (!IsSym("("))
            return args;
        Next();
        bool list = false;
        // i counts arguments as written, args the values passed on. A list is one argument but
        // adds an entry per element, so ('x', [1, 2]) leaves three entries.
        for (int i = 0; !IsSym(")"); ++i) {
            if (i > 0)
                Expect(",");
            TPos p = Here();
            if (i == b.VarParam) {
                if (Cur().Kind != TTok::Ident)
                    Expected("variável");
                std::string name = Cur().Text;
                Next();
                const TSymbol& v = Assignable(p, name);
                *target = &v;
                // The variable also goes in as an ordinary operand of the call; ParseStatement
                // then assigns the call's result to it.
                args.push_back(v.Local ? MakeLocal(p, v.Slot, v.Type) : MakeSlot(p, v.Slot, v.Type));
            } else if (b.OpenArray && i == 1) {
                Expect("[");
                list = true;
                while (!IsSym("]")) {
                    // args already holds the first argument, so a size above 1 means that an
                    // element of the list has been read and a comma is due.
                    if (args.size() > 1)
                        Expect(",");
                    args.push_back(ParseExpression());
                }
                Next();
            } else {
                args.push_back(ParseExpression());
            }
        }
        Next();
        // Empty brackets pass this test; leaving the list out does not.
        if (b.OpenArray && !list)
            Fail(Here(), "número de argumentos incorreto para '" + s.Name + "'");
        return args;
    }

    // ---- expressions ----
    PExpr Checked(TPos pos, PExpr e) {
        // TDepth bounds recursion, but a chain such as 1 + 1 + 1 is read by a loop and still nests
        // the tree one level deeper at each operator. The node's own Depth catches the chains that
        // the recursion count misses.
        if (e->Depth > FIn.NestingLimit)
            Fail(pos, "aninhamento excessivo de instruções ou expressões");
        return e;
    }

    // Relations bind loosest, and at most one is read. In a > 0 and b < 9 the right side of > is 0
    // and b, and the < is left over for the caller to refuse; it has to be written (a > 0) and (b
    // < 9).
    PExpr ParseExpression() {
        TDepth depth(*this);
        PExpr left = ParseSimple();
        static const std::unordered_map<std::string, TBinOp> rel = {{"=", TBinOp::Eq}, {"<>", TBinOp::Ne},
                                                                    {"<", TBinOp::Lt}, {"<=", TBinOp::Le},
                                                                    {">", TBinOp::Gt}, {">=", TBinOp::Ge}};
        if (Cur().Kind == TTok::Sym) {
            auto it = rel.find(Cur().Text);
            if (it != rel.end()) {
                TPos pos = Here();
                Next();
                left = Checked(pos, MakeBinary(pos, it->second, std::move(left), ParseSimple()));
            }
        }
        return left;
    }

    // Tests the current token without consuming it and sets op only when it returns true; MulOp
    // works the same way.
    bool AddOp(TBinOp& op) const {
        if (IsSym("+"))
            op = TBinOp::Add;
        else if (IsSym("-"))
            op = TBinOp::Sub;
        else if (IsKeyword("or"))
            op = TBinOp::Or;
        else if (IsKeyword("xor"))
            op = TBinOp::Xor;
        else
            return false;
        return true;
    }
    bool MulOp(TBinOp& op) const {
        if (IsSym("*"))
            op = TBinOp::Mul;
        else if (IsSym("/"))
            op = TBinOp::Div;
        else if (IsKeyword("div"))
            op = TBinOp::IntDiv;
        else if (IsKeyword("mod"))
            op = TBinOp::Mod;
        else if (IsKeyword("and"))
            op = TBinOp::And;
        else if (IsKeyword("shl"))
            op = TBinOp::Shl;
        else if (IsKeyword("shr"))
            op = TBinOp::Shr;
        else
            return false;
        return true;
    }

    // The loop groups operators to the left: 10 - 4 - 3 becomes (10 - 4) - 3, which is 3. pos is
    // taken before Next, so the node carries the operator's position and not that of its left
    // operand.
    PExpr ParseSimple() {
        PExpr left = ParseTerm();
        TBinOp op;
        while (AddOp(op)) {
            TPos pos = Here();
            Next();
            left = Checked(pos, MakeBinary(pos, op, std::move(left), ParseTerm()));
        }
        return left;
    }

    // Binds tighter than ParseSimple, with and, shl and shr on the level of multiplication: a or b
    // and c is a or (b and c), and 1 + 2 shl 3 is 1 + 16 = 17.
    PExpr ParseTerm() {
        PExpr left = ParseFactor();
        TBinOp op;
        while (MulOp(op)) {
            TPos pos = Here();
            Next();
            left = Checked(pos, MakeBinary(pos, op, std::move(left), ParseFactor()));
        }
        return left;
    }

    // Reads one operand with its unary operators, which apply to the next factor alone: not a = b
    // means (not a) = b, and -7 mod 3 means (-7) mod 3. The reference t stays usable after Next,
    // because the token list no longer changes once parsing starts.
    PExpr ParseFactor() {
        TDepth depth(*this);
        TPos pos = Here();
        const TToken& t = Cur();
        switch (t.Kind) {
        case TTok::Int: {
            auto v = TVal::Int(t.I);
            Next();
            return MakeConst(pos, v);
        }
        case TTok::Real: {
            auto v = TVal::Real(t.D);
            Next();
            return MakeConst(pos, v);
        }
        case TTok::String: {
            auto v = TVal::Str(t.Text);
            Next();
            return MakeConst(pos, v);
        }
        case TTok::Ident: {
            std::string name = t.Text;
            Next();
            const TSymbol& s = Resolve(pos, name);
            switch (s.Kind) {
            case TSymKind::Variable:
                if (IsSym("("))
                    Fail(Here(), "'" + s.Name + "' não é uma função");
                return s.Local ? MakeLocal(pos, s.Slot, s.Type) : MakeSlot(pos, s.Slot, s.Type);
            // A function's own name read in its body is a call: with no parameters, F := F + 1
            // recurses. The value assigned so far is read through Result.
            case TSymKind::Routine:
                if (!s.Routine->IsFunction)
                    Fail(pos, "o procedimento '" + s.Name + "' não devolve valor");
                return Call(pos, s, ParseArguments());
            case TSymKind::Constant:
                if (IsSym("("))
                    Fail(Here(), "'" + s.Name + "' não é uma função");
                // The value itself goes into the tree, so the constant's name is not needed beyond
                // this point.
                return MakeConst(pos, s.Value);
            case TSymKind::Builtin:
                // A routine with a variable argument takes effect through the assignment that
                // ParseStatement builds, so it has no place inside an expression.
                if (s.Builtin->VarParam >= 0)
                    Fail(pos, "o procedimento '" + s.Name + "' não devolve valor");
                return Call(pos, s, ParseBuiltinArguments(s, nullptr));
            default:
                return Call(pos, s, ParseArguments());
            }
        }
        case TTok::Keyword:
            if (t.Text == "not") {
                Next();
                return MakeUnary(pos, TUnOp::Not, ParseFactor());
            }
            break;
        case TTok::Sym:
            if (t.Text == "(") {
                Next();
                PExpr e = ParseExpression();
                Expect(")");
                return e;
            }
            if (t.Text == "-" || t.Text == "+") {
                bool neg = t.Text == "-";
                Next();
                return MakeUnary(pos, neg ? TUnOp::Neg : TUnOp::Plus, ParseFactor());
            }
            break;
        case TTok::End:
            break;
        }
        Expected("expressão");
    }

    // ---- statements ----
    bool StatementEnds() const {
        // The tokens before which a statement may be empty. else is among them so that if a then
        // else b can have an empty first branch.
        return IsSym(";") || IsKeyword("end") || IsKeyword("until") || IsKeyword("else") ||
               Cur().Kind == TTok::End;
    }

    // Empty statements are dropped, so repeated semicolons add nothing. The token that ends the
    // list is left for the caller, which checks that it is the one its construct needs.
    std::vector<PStmt> ParseStatementList() {
        std::vector<PStmt> list;
        for (;;) {
            if (PStmt s = ParseStatement())
                list.push_back(std::move(s));
            if (!IsSym(";"))
                break;
            Next();
        }
        return list;
    }

    // Gives the symbol that a write to this name goes to, and refuses constants, const parameters
    // and names that are called. Assignments, for loops and the variable arguments of standard
    // routines all pass through it.
    const TSymbol& Assignable(TPos pos, const std::string& name) {
        const TSymbol& s = Resolve(pos, name);
        // Inside a function, its own name stands for its result.
        if (s.Kind == TSymKind::Routine && s.Routine == FRoutine && FRoutine->IsFunction)
            return FLocalScope->at("result");
        if (s.Kind != TSymKind::Variable || s.ReadOnly)
            Fail(pos, "não é possível atribuir a '" + s.Name + "'");
        return s;
    }

    // Returns null for an empty statement, so MakeIf, MakeWhile, MakeFor and a case branch can
    // receive a null body. The separator after the statement is left for the caller.
    PStmt ParseStatement() {
        TDepth depth(*this);
        TPos pos = Here();
        const TToken& t = Cur();
        if (StatementEnds())
            return nullptr;
        if (t.Kind == TTok::Ident) {
            std::string name = t.Text;
            std::string key = Lower(name);
            // These three are plain identifiers and not keywords, so a host or global declaration
            // of the same name takes precedence.
            if ((key == "exit" || key == "break" || key == "continue") && !FScope.count(key)) {
                Next();
                if (IsSym("(")) {
                    Next();
                    Expect(")");
                }
                if (key == "exit")
                    return MakeFlow(pos, TFlow::Exit);
                // FLoops counts the loops whose bodies are being parsed; at zero there is none to
                // leave or continue. exit needs no loop and has returned above.
                if (FLoops == 0)
                    Fail(pos, "'" + name + "' fora de um laço");
                return MakeFlow(pos, key == "break" ? TFlow::Break : TFlow::Continue);
            }
            // The name is consumed to see what follows: := makes an assignment, and otherwise the
            // symbol's kind decides how arguments are read.
            Next();
            if (IsSym(":=")) {
                const TSymbol& s = Assignable(pos, name);
                Next();
                return MakeAssign(pos, s.Local, s.Slot, s.Type, s.Name, ParseExpression());
            }
            const TSymbol& s = Resolve(pos, name);
            if (s.Kind == TSymKind::Builtin) {
                const TSymbol* target = nullptr;
                auto args = ParseBuiltinArguments(s, &target);
                PExpr call = Call(pos, s, std::move(args));
                // The call yields the new value and the assignment stores it in the variable.
                // target is still null if no variable was given, so this relies on Call having
                // refused that number of arguments.
                if (s.Builtin->VarParam >= 0)
                    return MakeAssign(pos, target->Local, target->Slot, target->Type, target->Name,
                                      std::move(call));
                return MakeCallStmt(pos, std::move(call));
            }
            if (s.Kind == TSymKind::Host || s.Kind == TSymKind::Routine)
                return MakeCallStmt(pos, Call(pos, s, ParseArguments()));
            // Reached when a variable or constant stands alone, as in x; with nothing assigned.
            Expected("':='");
        }
        if (t.Kind == TTok::Keyword) {
            if (t.Text == "begin") {
                Next();
                auto body = ParseStatementList();
                ExpectKeyword("end");
                return MakeCompound(pos, std::move(body));
            }
            if (t.Text == "if") {
                Next();
                PExpr cond = ParseExpression();
                ExpectKeyword("then");
                PStmt then = ParseStatement();
                PStmt otherwise;
                // An else belongs to the nearest if: in if a then if b then x else y, the inner
                // ParseStatement sees it first and takes it.
                if (IsKeyword("else")) {
                    Next();
                    otherwise = ParseStatement();
                }
                return MakeIf(pos, std::move(cond), std::move(then), std::move(otherwise));
            }
            if (t.Text == "while") {
                Next();
                PExpr cond = ParseExpression();
                ExpectKeyword("do");
                ++FLoops;
                PStmt body = ParseStatement();
                --FLoops;
                return MakeWhile(pos, std::move(cond), std::move(body));
            }
            if (t.Text == "repeat") {
                Next();
                ++FLoops;
                // Takes a whole list without begin and end, since until closes it.
                auto body = ParseStatementList();
                --FLoops;
                ExpectKeyword("until");
                return MakeRepeat(pos, std::move(body), ParseExpression());
            }
            if (t.Text == "for") {
                Next();
                TPos vpos = Here();
                std::string name = ExpectIdent();
                const TSymbol& s = Assignable(vpos, name);
                // Variant is allowed besides Integer. Assignable has already refused const
                // parameters, and inside a function it accepts the function's own name, checked
                // here by the type of its result.
                if (s.Type != TType::Integer && s.Type != TType::Variant)
                    Fail(vpos, "a variável de controle '" + s.Name + "' deve ser Integer");
                Expect(":=");
                PExpr from = ParseExpression();
                bool down = false;
                if (IsKeyword("downto"))
                    down = true;
                else if (!IsKeyword("to"))
                    Expected("'to' ou 'downto'");
                Next();
                PExpr to = ParseExpression();
                ExpectKeyword("do");
                ++FLoops;
                PStmt body = ParseStatement();
                --FLoops;
                return MakeFor(pos, s.Local, s.Slot, s.Type, s.Name, std::move(from), std::move(to), down,
                               std::move(body));
            }
            if (t.Text == "case")
                return ParseCase();
        }
        Expected("instrução");
    }

    // Each branch has one or more labels and a single statement: 1, 3..5: S has the label 1 and
    // the range 3 to 5. Labels are evaluated while compiling, so they have to be constant
    // expressions, and High is set for ranges only.
    PStmt ParseCase() {
        TPos pos = Here();
        Next();
        PExpr selector = ParseExpression();
        ExpectKeyword("of");
        std::vector<TCaseBranch> branches;
        PStmt otherwise;
        while (!IsKeyword("end") && !IsKeyword("else")) {
            TCaseBranch b;
            for (;;) {
                TCaseLabel l;
                l.Low = ConstantValue(TType::Variant, "case");
                if (IsSym("..")) {
                    Next();
                    l.High = ConstantValue(TType::Variant, "case");
                }
                b.Labels.push_back(std::move(l));
                if (!IsSym(","))
                    break;
                Next();
            }
            Expect(":");
            b.Body = ParseStatement();
            branches.push_back(std::move(b));
            // The semicolon may be left out after the last branch; without one, only else or end
            // can follow.
            if (!IsSym(";"))
                break;
            Next();
        }
        if (IsKeyword("else")) {
            TPos epos = Here();
            Next();
            // Unlike a branch, else takes a list of statements, so it is wrapped into one.
            otherwise = MakeCompound(epos, ParseStatementList());
        }
        ExpectKeyword("end");
        return MakeCase(pos, std::move(selector), std::move(branches), std::move(otherwise));
    }

    const TCompileInput& FIn;
    std::vector<TToken> FTokens;
    // Stays below the size of FTokens, which is never empty because Tokenize adds the End token.
    std::size_t FIndex = 0;
    int FDepth = 0;
    int FLoops = 0;
    std::unordered_map<std::string, TSymbol> FScope;
    // Set while a routine's sections and body are parsed, and null otherwise. FRoutine is set and
    // cleared with it, and the two have to agree: Declare tests this one, ParseVarSection the
    // other.
    std::unordered_map<std::string, TSymbol>* FLocalScope = nullptr;
    TRoutine* FRoutine = nullptr;
    std::unordered_map<std::string, TSymbol> FLanguage;
    TProgram FProgram;
};

} // namespace

// Positions are counted in the user's text, so a prologue does not shift the lines reported. input
// is used by reference throughout and has to stay unchanged during the call.
TProgram CompileProgram(const TCompileInput& input) {
    TPositions positions(input);
    // Measures the user's text alone, before the joined copy is made.
    if (input.Text.size() > MaxSourceLength)
        Fail(TPos{1, 1}, "texto longo demais");
    std::string source = input.Prologue + input.Text + input.Epilogue;
    TParser parser(input, source, positions);
    return parser.Run();
}

} // namespace Platform::Script::Detail
