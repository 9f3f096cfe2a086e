// Small readers and writers of the document forms' edits: a date edit's date, a money edit's amount, the
// taxpayer's document and address as the forms show them, and the calling thread's connection.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <QString>

class QLineEdit;
class QWidget;
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Decimal.h"
#include "Zuv.Documents.RevenueLines.h"

namespace Platform::Db {
class IDBConnection;
}
namespace Vantrel::Core {
class IVLogger;
}
namespace Platform::Widgets {
class TMaskEdit;
class TCurrencyEdit;
} // namespace Platform::Widgets
namespace Zuv::Model {
class TContribuinte;
class TParametro;
} // namespace Zuv::Model

namespace Zuv::Ui::Documents {

using TConexaoDocumento = std::function<std::shared_ptr<Platform::Db::IDBConnection>()>;
// The logger of the document windows ("Zuv.Ui.Documents").
std::shared_ptr<Vantrel::Core::IVLogger> LoggerDocumentos();
// The container's connection of the calling thread.
std::shared_ptr<Platform::Db::IDBConnection> ConexaoDocumento();

// The document forms' revenue sources: revenue codes and the fiscal unit's value on the form's connection.
Zuv::Documents::TRevenueLines::RFontes FontesDocumento(const TConexaoDocumento& AConexao);
// The municipality's parameters row as it is now (an empty row when there is none).
std::shared_ptr<Zuv::Model::TParametro> ParametrosDocumento(const TConexaoDocumento& AConexao);

// The status the database holds now for document AId of ATabela keyed by AChave (both the forms' constants);
// empty when the row is gone.
std::string StatusNoBanco(Platform::Db::IDBConnection& AConexao, const char* ATabela, const char* AChave,
                          int AId);
// The date of a date edit: none while empty; false in AValida when it holds digits that are no date.
std::optional<Platform::Rtl::TDateTime> DataDoCampo(const Platform::Widgets::TMaskEdit& AEdit,
                                                    bool* AValida = nullptr);
void MostrarData(Platform::Widgets::TMaskEdit& AEdit, const std::optional<Platform::Rtl::TDateTime>& AData);
// The amount of a money edit: none while empty; false in AValido for text that is no amount or is negative.
std::optional<Platform::Rtl::TDecimal> ValorDoCampo(const Platform::Widgets::TCurrencyEdit& AEdit,
                                                    bool* AValido = nullptr);
// An edit of a numeric code: digits only, up to ATamanho.
void SomenteDigitos(QLineEdit& AEdit, int ATamanho);
// Every drop-down of the window at least as wide as its longest item (a layout short of room squeezes the
// others first).
void ItensInteiros(QWidget& AJanela);

// A code typed in an edit: none for an empty text or one that is no positive 32-bit number.
std::optional<int> CodigoDoCampo(const QString& ATexto);
// "CPF" for a person (kind "F"), else "CNPJ", formatted.
std::string DocumentoContribuinte(const Zuv::Model::TContribuinte& AContribuinte);
// Street type, street, ", ", number and ". "; the district; the city, "-" and the state.
std::string EnderecoContribuinte(const Zuv::Model::TContribuinte& AContribuinte);
std::string BairroContribuinte(const Zuv::Model::TContribuinte& AContribuinte);
std::string CidadeContribuinte(const Zuv::Model::TContribuinte& AContribuinte);

} // namespace Zuv::Ui::Documents
