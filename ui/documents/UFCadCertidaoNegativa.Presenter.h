// The issue of a clearance certificate ("Emitir Nova Certidão Negativa de Débitos"), free of widgets: the
// lookups of the taxpayer and the template, the result from the taxpayer's overdue slips, the number and
// validity from the municipality's parameters, the text from the template, the authenticity code, the stored
// row and its print.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include "Platform.Rtl.DateTime.h"

namespace Platform::Db {
class IDBConnection;
}

namespace Zuv::Ui::Documents {

struct RContribuinteCertidao {
    std::string Nome;
    std::string Tipo;    // "F" person, otherwise company
    std::string CpfCnpj; // digits
};

struct RCertidaoEmitida {
    int IdCertidao = 0;
    int Numero = 0;
    std::string Resultado; // "N" negative, "P" positive
};

class TCertidaoNegativaPresenter {
public:
    static constexpr const char* Titulo = "Emitir Nova Certidão Negativa de Débitos";
    static constexpr const char* SContribuinteNaoEncontrado = "Contribuinte não encontrado!";
    static constexpr const char* SModeloNaoEncontrado = "Modelo de Certidão Negativa não encontrado!";

    // On the given connection; none: the container's.
    explicit TCertidaoNegativaPresenter(std::shared_ptr<Platform::Db::IDBConnection> AConexao = nullptr);
    ~TCertidaoNegativaPresenter();

    // The lookups of the two edits; nothing for an id that names no row.
    std::optional<RContribuinteCertidao> Contribuinte(int AId);
    std::optional<std::string> TituloModelo(int AId);
    // The parameters' template (0 when they name none).
    int ModeloPadrao();
    // The taxpayer's document as the label shows it: CPF for kind "F", CNPJ otherwise.
    static std::string DocumentoFormatado(const RContribuinteCertidao& AContribuinte);
    // The template's text with "{EMPRESA_NOME}", "{CONTRIBUINTE_NOME}", "{CONTRIBUINTE_CPF_CNPJ_SIGLA}" and
    // "{CONTRIBUINTE_CPF_CNPJ}" replaced wherever they stand, in any case; any other text stays.
    static std::string TextoCertidao(const std::string& AModelo, const std::string& AEmpresa,
                                     const RContribuinteCertidao& AContribuinte);

    // "LAN_CERT_INS"; the taxpayer and the template must name rows (EBusinessException with the lookups'
    // message before a number is taken); then in one transaction the number, result, validity, title, text,
    // date, user and code stored. Errors roll everything back: no row and no number consumed.
    RCertidaoEmitida Emitir(int AIdContribuinte, int AIdModelo);
    // A negative certificate goes to the document printer (which checks "LAN_CERT_EMI"); a positive one shows
    // the warning "Não é possível imprimir certidão positiva de débitos." and is not printed.
    void Imprimir(const RCertidaoEmitida& ACertidao);

    // "Emitir Certidão" with the edits' texts and the name the dialog shows: an empty taxpayer gives the
    // warning "Informe o contribuinte!"; the question "Emitir Certidão para o contribuinte abaixo?" answered
    // No gives nothing; else the issue and its print. Nothing while the dialog must stay open; errors are
    // raised.
    std::optional<RCertidaoEmitida> EmitirCertidao(const std::string& AContribuinte,
                                                   const std::string& AModelo,
                                                   const std::string& ANomeMostrado);

    // The day the validity counts from; by default the database server's date.
    std::function<Platform::Rtl::TDateTime()> Hoje;

private:
    struct TState;
    std::unique_ptr<TState> FState;
};

} // namespace Zuv::Ui::Documents
