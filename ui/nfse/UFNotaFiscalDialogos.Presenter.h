// The rules of the service invoices' three small dialogs, free of widgets: the print options of an issue
// (presets, the payment order only for public-body takers, the Enter order, the answers) and the two filters
// of the issued-invoices reports (the period, swapped when typed backwards; the taker or provider; the
// value's operator from a fixed list and its value).
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include "DataService.NotaFiscal.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Decimal.h"

namespace Zuv::Ui::Nfse {

using Platform::Rtl::TDateTime;
using Platform::Rtl::TDecimal;
using Zuv::Nfse::ROpcoesEmissaoNota;

// The text of a box restricted to one of its letters: the first character when it is one of them, else empty.
std::string LetraPermitida(const std::string& ATexto, const std::string& APermitidas);
// "dd/mm/yyyy" typed in a date edit; nothing for a blank or impossible date.
std::optional<TDateTime> LerDataNota(const std::string& ATexto);
// An amount typed with the Brazilian comma ("1.234,56"); nothing for blank or bad text.
std::optional<TDecimal> LerValorNota(const std::string& ATexto);

// "Opções de Impressão".
class TImprimirNotaFiscalPresenter {
public:
    enum class TCampo { Nota, Op, Dam, Vias, Emitir };

    // The caller's presets: the receipt type from the invoice and, when the document is shown, the invoice
    // box
    // ("S") and the payment-order box by the parameters.
    explicit TImprimirNotaFiscalPresenter(const ROpcoesEmissaoNota& APresets);

    // Showing: empty boxes take their defaults, the DAM box is always "S"; for a taker that is not a public
    // body the payment-order box is emptied and disabled. Answers the field to focus.
    TCampo Mostrar();
    // Where Enter moves from a field.
    TCampo Proximo(TCampo ACampo) const;
    // "Emitir Nota Fiscal": the answers.
    ROpcoesEmissaoNota Emitir() const;

    std::string Nota, Op, Dam, TipoRecibo;
    bool OpHabilitado = true;
    bool ViasDam = false;

private:
    ROpcoesEmissaoNota FPresets;
};

// The break of the issued-invoices report by person.
enum class TQuebraRelatorio { qrTomador = 0, qrPrestador = 1 };

// The field a refusal of the period dialogs focuses.
enum class TCampoPeriodo { Nenhum, Data1, Data2, Operador, Valor };

// "Escolha o Período" of the reports by taker or provider.
class TEscolherPeriodoNotasEmitidasPresenter {
public:
    explicit TEscolherPeriodoNotasEmitidasPresenter(TQuebraRelatorio AQuebra) : quebra(AQuebra) {}

    // The group's caption and the lookup's entity, title and not-found message.
    std::string TituloGrupo() const;
    std::string Entidade() const;
    std::string TituloBusca() const;
    std::string MensagemNaoEncontrado() const;
    // Leaving a date edit: "Data Inválida!" for a typed text that is no date (a blank one passes).
    bool ValidarData(const std::string& ATexto) const;

    // "OK": both dates filled (else "Preencha os campos!" and the first date), a reversed period swapped.
    bool Confirmar(const std::string& AData1, const std::string& AData2, TCampoPeriodo* AFoco = nullptr);
    // After OK: the report for the lookup's text (0 for an empty one). A text that is not a code is refused.
    void Imprimir(const std::string& ACodigo) const;
    // The taker's or provider's name of a code ("" when none has it).
    std::string Nome(int ACodigo) const;
    // The code the report gets from the lookup's text.
    static int CodigoDoTexto(const std::string& ACodigo);

    TQuebraRelatorio quebra;
    TDateTime data1, data2;
};

// "Escolha o Período" of the report by value.
class TEscolherPeriodoValorNotasEmitidasPresenter {
public:
    // The operator list: the operator and its entry text.
    static const std::vector<std::pair<std::string, std::string>>& Operadores();
    static bool OperadorValido(const std::string& AOperador);
    bool ValidarData(const std::string& ATexto) const;

    // "OK": the dates, the swap, the operator (one of the list) and the value, in this order.
    bool Confirmar(const std::string& AData1, const std::string& AData2, const std::string& AOperador,
                   const std::string& AValor, TCampoPeriodo* AFoco = nullptr);
    void Imprimir() const;

    TDateTime data1, data2;
    std::string operador;
    TDecimal valor;
};

} // namespace Zuv::Ui::Nfse
