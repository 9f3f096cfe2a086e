// A register's save that the database refused (a required column left empty, a value that must be unique
// found again, a reference to a row that does not exist), told in the clerk's words: the refusal is read from
// the server's error, its column is found on the screen by the entity's mapping, and the message names that
// field's caption. Also the columns the database requires, so that their fields are required on the screen.
#pragma once
#include <exception>
#include <set>
#include <string>
#include <vector>

namespace Platform::Db {
class IDBConnection;
}
namespace Platform::Orm {
class TClassMap;
}

namespace Zuv::Ui {

enum class TTipoRecusa { Nenhuma, Obrigatorio, Duplicado, Referencia };

struct RRecusaBanco {
    TTipoRecusa Tipo = TTipoRecusa::Nenhuma;
    std::string Tabela;
    std::vector<std::string> Colunas; // the refused column(s), as the catalogue spells them
};

// What the error says; a key violation's columns come from the catalogue through AConnection (may be null:
// no columns then). Any other error is TTipoRecusa::Nenhuma.
RRecusaBanco AnalisarRecusa(const std::exception& AErro, Platform::Db::IDBConnection* AConnection);

// The message for a refusal of the field captioned ARotulo ("" when no field of the screen holds the column).
std::string MensagemRecusa(const RRecusaBanco& ARecusa, const std::string& ARotulo);

// The entity members that a column of the table is written from: the plain member of that column and the
// reference whose join column it is (both in lower case without underscores, the form the screens' control
// names are compared in).
std::vector<std::string> MembrosDaColuna(const Platform::Orm::TClassMap& AMap, const std::string& AColuna);

// The control whose name is "ed_" and one of the members ("ed_servico" for "Servico"), or, unless AExato,
// whose name ends with one of them: its index in ANomes, -1 when none.
int CampoDosMembros(const std::vector<std::string>& ANomes, const std::vector<std::string>& AMembros,
                    bool AExato = false);

// A caption as a message names it: without the trailing colon, dots and blanks ("Bairro.....:" -> "Bairro").
std::string LimparRotulo(const std::string& ARotulo);

// The columns of the table that refuse a null and have no default (kept per table for the process);
// empty when the catalogue cannot be read.
std::set<std::string> ColunasObrigatorias(Platform::Db::IDBConnection& AConnection,
                                          const std::string& ATabela);

} // namespace Zuv::Ui
