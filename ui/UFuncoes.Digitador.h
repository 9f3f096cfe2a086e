// Typing helpers of the edit controls: a CNPJ written in its mask while it is typed, and a code of one of the
// program's small tables, whose editor lists the table in its hint and takes only the table's codes.
#pragma once
#include <memory>
#include <string>
#include <vector>

class QLineEdit;

namespace Platform::Db {
class IDBConnection;
}
namespace Platform::Widgets {
class TButtonEdit;
}

namespace Zuv::Ui {

class TDigitador {
public:
    TDigitador() = delete;
    // The text of the editor as ##.###.###/####-## (as far as its digits go); only when that differs from the
    // text is it replaced, with the caret at its end. Called on each change of the text.
    static void CNPJ(QLineEdit* edit);
    // Writes the editor's CNPJ while the user types.
    static void LigarCNPJ(QLineEdit* edit);
    // The table's hint ("code-description" per row) goes after the editor's own hint, on a line of its own
    // when there is one; the editor then takes only the values of the first column (none when the table is
    // empty). The table and column names are the program's own plain identifiers.
    static void CampoTabelaInterna(Platform::Widgets::TButtonEdit* edit, const std::string& tabela,
                                   const std::vector<std::string>& Campos,
                                   std::shared_ptr<Platform::Db::IDBConnection> AConnection = nullptr);
};

} // namespace Zuv::Ui
