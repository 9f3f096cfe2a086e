// A save the database refused, told in the clerk's words with the field's caption; the required columns.
#include "Vantrel.UI.Base.Recusas.h"

#include <cctype>
#include <map>
#include <mutex>
#include <regex>
#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Platform.Orm.Mapping.h"

namespace Zuv::Ui {

namespace RecusasDetalhe {

// The one spelling in which table and column names are compared and cached. The cast to unsigned
// char is needed because std::toupper is undefined for a negative char, which a byte of an
// accented letter can be.
std::string Upper(std::string AText) {
    for (char& c : AText)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return AText;
}

// Brings control names and member names to one form: "ID_SERVICO" and "IdServico" both give
// "idservico".
std::string Compact(const std::string& AText) {
    std::string out;
    for (char c : AText)
        if (c != '_' && c != ' ')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string Trim(const std::string& AText) {
    const auto first = AText.find_first_not_of(" \t\r\n");
    // Blank text ends here; going on, substr would get npos as its start and throw
    // std::out_of_range.
    if (first == std::string::npos)
        return {};
    return AText.substr(first, AText.find_last_not_of(" \t\r\n") - first + 1);
}

// The columns of a constraint, or of a unique index that is no constraint, with their table.
void ColunasDaRestricao(Platform::Db::IDBConnection& AConnection, const std::string& ANome,
                        RRecusaBanco& ARecusa) {
    static const char* const consultas[] = {
        "select s.rdb$field_name, c.rdb$relation_name from rdb$relation_constraints c join "
        "rdb$index_segments s "
        "on s.rdb$index_name = c.rdb$index_name where c.rdb$constraint_name = :NOME order by "
        "s.rdb$field_position",
        "select s.rdb$field_name, i.rdb$relation_name from rdb$indices i join rdb$index_segments s "
        "on s.rdb$index_name = i.rdb$index_name where i.rdb$index_name = :NOME order by "
        "s.rdb$field_position"};
    // The name is looked up as a constraint first, and as an index when that gave no column. A
    // name that neither query knows leaves ARecusa without columns.
    for (const char* sql : consultas) {
        auto query = AConnection.CreateQuery();
        query->SetSQLText(sql);
        query->ParamByName("NOME").SetValue(ANome);
        query->Open();
        // A key over several columns gives one row for each, read in key order, so Colunas keeps
        // that order.
        for (; !query->Eof(); query->Next()) {
            ARecusa.Colunas.push_back(Trim(query->Fields()[0].AsString()));
            ARecusa.Tabela = Trim(query->Fields()[1].AsString());
        }
        query->Close();
        if (!ARecusa.Colunas.empty())
            return;
    }
}

} // namespace RecusasDetalhe

// Not-null refusals are read from the message text, which names the column; key refusals from the
// error's kind and constraint name, whose columns ColunasDaRestricao then fetches.
RRecusaBanco AnalisarRecusa(const std::exception& AErro, Platform::Db::IDBConnection* AConnection) {
    using Platform::Db::TDatabaseErrorKind;
    RRecusaBanco recusa;
    const auto* erro = dynamic_cast<const Platform::Db::EDatabaseError*>(&AErro);
    if (!erro)
        return recusa;
    // The matches in m point into this string, so it must be a named copy that outlives their use.
    const std::string texto = erro->what();
    std::smatch m;
    // Firebird: validation error for column "TB_X"."ID_Y", value "*** null ***".
    static const std::regex nulo(
        R"re(validation error for column "?([^".]+)"?\."?([^",]+)"?, value "\*\*\* null \*\*\*")re");
    // PostgreSQL: null value in column "y" of relation "tb_x" violates not-null constraint.
    static const std::regex nuloPg(R"re(null value in column "([^"]+)"(?: of relation "([^"]+)")?)re");
    if (std::regex_search(texto, m, nulo)) {
        recusa.Tipo = TTipoRecusa::Obrigatorio;
        recusa.Tabela = m[1].str();
        recusa.Colunas = {m[2].str()};
        return recusa;
    }
    if (erro->Kind() == TDatabaseErrorKind::NotNullViolation && std::regex_search(texto, m, nuloPg)) {
        recusa.Tipo = TTipoRecusa::Obrigatorio;
        // The relation is optional in the pattern: when the message leaves it out, m[2] is
        // unmatched and Tabela becomes empty. Upper turns "tb_x" into "TB_X", the case in which
        // Firebird keeps unquoted names.
        recusa.Tabela = RecusasDetalhe::Upper(m[2].str());
        recusa.Colunas = {RecusasDetalhe::Upper(m[1].str())};
        return recusa;
    }
    if (erro->Kind() != TDatabaseErrorKind::UniqueViolation &&
        erro->Kind() != TDatabaseErrorKind::ForeignKeyViolation)
        return recusa;
    // Set before the catalogue is asked, so that the kind of refusal is kept when its columns
    // cannot be found.
    recusa.Tipo = erro->Kind() == TDatabaseErrorKind::UniqueViolation ? TTipoRecusa::Duplicado
                                                                      : TTipoRecusa::Referencia;
    if (AConnection && !erro->ConstraintName().empty()) {
        // A failure of this second query must not take the place of the refusal being analysed.
        try {
            RecusasDetalhe::ColunasDaRestricao(*AConnection, erro->ConstraintName(), recusa);
        } catch (const std::exception&) {
            recusa.Colunas.clear(); // the message then names no field
        }
    }
    return recusa;
}

std::string MensagemRecusa(const RRecusaBanco& ARecusa, const std::string& ARotulo) {
    const std::string campo = "\"" + ARotulo + "\"";
    switch (ARecusa.Tipo) {
    case TTipoRecusa::Obrigatorio:
        return ARotulo.empty() ? "Preencha todos os campos obrigatórios!"
                               : "O campo " + campo + " é obrigatório!";
    case TTipoRecusa::Duplicado:
        return ARotulo.empty() ? "Já existe um registro com estes dados!"
                               : "Já existe um registro com o mesmo valor em " + campo + "!";
    case TTipoRecusa::Referencia:
        return ARotulo.empty() ? "Um dos valores informados não existe no cadastro!"
                               : "O valor informado em " + campo + " não existe no cadastro!";
    case TTipoRecusa::Nenhuma:
        break;
    }
    return {};
}

// The order of the result is a ranking, since CampoDosMembros tries the members from first to
// last: at each level references come before plain columns, and the names made from the column
// itself come last. A member may appear twice.
std::vector<std::string> MembrosDaColuna(const Platform::Orm::TClassMap& AMap, const std::string& AColuna) {
    std::vector<std::string> membros;
    const std::string coluna = RecusasDetalhe::Upper(AColuna);
    for (const auto* level : AMap.Chain()) {
        for (const auto& a : level->Associations)
            for (const auto& join : a.JoinColumns)
                if (RecusasDetalhe::Upper(join) == coluna)
                    membros.push_back(RecusasDetalhe::Compact(a.MemberName));
        for (const auto& c : level->Columns)
            if (RecusasDetalhe::Upper(c.ColumnName) == coluna)
                membros.push_back(RecusasDetalhe::Compact(c.MemberName));
    }
    // The column's own name, and without its "ID_" ("ID_SERVICO": "servico").
    membros.push_back(RecusasDetalhe::Compact(coluna));
    // rfind with position 0 is a prefix test. The size test keeps a column called just "ID_" from
    // adding an empty member.
    if (coluna.rfind("ID_", 0) == 0 && coluna.size() > 3)
        membros.push_back(RecusasDetalhe::Compact(coluna.substr(3)));
    return membros;
}

// The whole exact pass runs before the suffix pass. With the names "ed_cod_servico" and
// "ed_servico" and the member "servico", pass 0 returns 1; a suffix search alone would have
// stopped at 0.
int CampoDosMembros(const std::vector<std::string>& ANomes, const std::vector<std::string>& AMembros,
                    bool AExato) {
    // The exact name first ("ed" + member), then a name that ends with the member.
    for (int pass = 0; pass < (AExato ? 1 : 2); ++pass)
        for (const auto& membro : AMembros) {
            // An empty member is the ending of any name and would pick the first control in the
            // suffix pass.
            if (membro.empty())
                continue;
            for (std::size_t i = 0; i < ANomes.size(); ++i) {
                std::string nome = RecusasDetalhe::Compact(ANomes[i]);
                if (nome.rfind("ed", 0) == 0)
                    nome = nome.substr(2);
                const bool igual = nome == membro;
                // The size test also guards the unsigned subtraction below, which would wrap for a
                // name shorter than the member.
                const bool termina = nome.size() > membro.size() &&
                                     nome.compare(nome.size() - membro.size(), membro.size(), membro) == 0;
                if (pass == 0 ? igual : termina)
                    return static_cast<int>(i);
            }
        }
    return -1;
}

// The '&' is Qt's shortcut mark and is dropped first. "&Valor (R$) *:" becomes "Valor (R$) *:",
// then loses ':', '*' and the blank from its end and gives "Valor (R$)".
std::string LimparRotulo(const std::string& ARotulo) {
    std::string texto = ARotulo;
    std::string semAtalho;
    for (char c : texto)
        if (c != '&')
            semAtalho += c;
    texto = semAtalho;
    while (!texto.empty() &&
           (texto.back() == ':' || texto.back() == '.' || texto.back() == ' ' || texto.back() == '*'))
        texto.pop_back();
    return RecusasDetalhe::Trim(texto);
}

std::set<std::string> ColunasObrigatorias(Platform::Db::IDBConnection& AConnection,
                                          const std::string& ATabela) {
    // The lock guards the cache alone and is not held during the query, so two threads may read
    // the same table at once and store the same answer. The key is the table name, without the
    // connection.
    static std::mutex lock;
    static std::map<std::string, std::set<std::string>> cache;
    const std::string tabela = RecusasDetalhe::Upper(ATabela);
    {
        std::lock_guard guard(lock);
        if (auto it = cache.find(tabela); it != cache.end())
            return it->second;
    }
    std::set<std::string> colunas;
    // The rdb$ catalogue is Firebird's; for another driver the result is empty and nothing is
    // cached.
    if (AConnection.DriverID() != "FB")
        return colunas;
    try {
        auto query = AConnection.CreateQuery();
        // A null flag or a default can sit on the column or on its domain, so both places are
        // tested. Computed columns are left out because nobody fills them in.
        query->SetSQLText(
            "select rf.rdb$field_name from rdb$relation_fields rf join rdb$fields f on "
            "f.rdb$field_name = rf.rdb$field_source where rf.rdb$relation_name = :TABELA and "
            "(rf.rdb$null_flag = 1 or f.rdb$null_flag = 1) and rf.rdb$default_source is null and "
            "f.rdb$default_source is null and f.rdb$computed_source is null");
        query->ParamByName("TABELA").SetValue(tabela);
        query->Open();
        for (; !query->Eof(); query->Next())
            colunas.insert(RecusasDetalhe::Trim(query->Fields()[0].AsString()));
        query->Close();
    } catch (const std::exception&) {
        // Leaves before the cache is written, so the next call asks the catalogue again.
        return {};
    }
    std::lock_guard guard(lock);
    cache[tabela] = colunas;
    return colunas;
}

} // namespace Zuv::Ui
