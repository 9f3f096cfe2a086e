// The logic of the generic register form, free of Qt: what a descriptor's fields hold (texts, numbers in
// their formats, dates, fixed lists, lookups), their copy to and from the entity through the mapping, the
// checks of the typed values, the opening mode per user kind, and the named rules a descriptor lists. The Qt
// form (UFCadRegistro) implements ICadRegistroView; a test drives the presenter with a view of its own.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include "Platform.Orm.Mapping.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Decimal.h"
#include "Vantrel.UI.Base.Types.h"
#include "Zuv.Registers.Regras.h"
#include "Zuv.Ui.Registers.Descritor.h"
#include "Zuv.Ui.Registers.Endereco.h"

namespace Platform::Orm {
class TMappingExplorer;
}

namespace Zuv::Ui::Registers {

using Zuv::Registers::RRecusa;

// What the presenter asks of the form, field by field (fields are named by their control).
class ICadRegistroView {
public:
    virtual ~ICadRegistroView() = default;
    // The text of a field; a fixed list gives the chosen code ("" none), a lookup the typed code.
    virtual std::string Texto(const std::string& ACampo) const = 0;
    virtual void DefinirTexto(const std::string& ACampo, const std::string& ATexto) = 0;
    // The caption beside a field ("CNPJ..:"); "" and nothing done for a field without one.
    virtual std::string TextoDoRotulo(const std::string& ACampo) const = 0;
    virtual void DefinirRotulo(const std::string& ACampo, const std::string& ATexto) = 0;
    // The required mark (tag 1 or 0), repainted.
    virtual void DefinirObrigatorio(const std::string& ACampo, bool AObrigatorio) = 0;
    virtual void Habilitar(const std::string& ACampo, bool AHabilitado) = 0;
    virtual void Focar(const std::string& ACampo) = 0;
    // Shows a page of a field notebook ("tipo").
    virtual void MostrarPagina(const std::string& ANotebook, int APagina) = 0;
    // The edit mask of a text field, as the screens write masks ("!999.999.999-99;1;_"; "" none); the digits
    // typed stay in it.
    virtual void DefinirMascara(const std::string& ACampo, const std::string& AMascara) = 0;
    // Whether the focus just went to the form's Cancel button: a field left that way is not checked.
    virtual bool FocoNoCancelar() const = 0;
    // A message box of the information, warning or error kind.
    virtual void Informar(const std::string& AMensagem) = 0;
    virtual void Avisar(const std::string& AMensagem) = 0;
    virtual void Errar(const std::string& AMensagem) = 0;
};

// What the rules need of the database and the session; each is set by the form (tests set their own).
struct RServicosCadastro {
    std::function<Platform::Rtl::TDateTime()> Hoje;
    std::function<int()> MaiorCodigoNatureza;
    // Whether a city other than the key has the code (key -1: any city).
    std::function<bool(const std::string&, int)> CidadeComCodigo;
    // Whether a row of the dated table ("IR", "UFIR", "INSS") other than the key has the date (key < 1: any).
    std::function<bool(const std::string&, Platform::Rtl::TDateTime, int)> ExisteData;
    std::function<bool()> UsuarioSistema;
    std::function<std::optional<RCidadeMunicipio>()> CidadeMunicipio;
};

class TCadRegistroPresenter {
public:
    TCadRegistroPresenter(const RDescritorCadastro& ADescritor, ICadRegistroView& AView,
                          RServicosCadastro AServicos);

    const RDescritorCadastro& Descritor() const { return FDescritor; }
    RServicosCadastro& Servicos() { return FServicos; }
    // The edit state, as the base form holds it.
    void SetEstado(TState AEstado) { FEstado = AEstado; }
    TState Estado() const { return FEstado; }

    // The street and district registers' two public fields.
    std::string ibge_cidade;
    bool iniciar_com_filtro = true;

    // The mode a screen opens in: the internal tables open search-only for everyone but system users; the
    // reference lists never offer their edit buttons; a table without permission prefix is changed only by
    // system users.
    TModo ModoEfetivo(TModo AModo) const;
    // The default filter of the city family (CIDADE and UF of the municipality's city); none without that
    // city or while iniciar_com_filtro is false.
    std::optional<RCidadeMunicipio> FiltroInicial() const;

    // The base form's steps.
    void DepoisDeNovo();
    void DepoisDeEditar();
    // The focus entered a field / left it / a field's value changed.
    void AoEntrar(const std::string& ACampo);
    void AoSair(const std::string& ACampo);
    void AoMudar(const std::string& ACampo);
    // Checks every typed value and the rules; false after showing the refusal and focusing its field.
    bool ValidarAntesDeSalvar();
    // Controls into the entity and back; nothing for a reference list.
    void PreencherObjeto(const Platform::Orm::TObjectRef& AObjeto,
                         const Platform::Orm::TMappingExplorer& AExplorer);
    void PreencherCampos(const Platform::Orm::TObjectRef& AObjeto,
                         const Platform::Orm::TMappingExplorer& AExplorer);

    // A typed number under a field's format ("7,5000 %", "R$ 1.234,56", "5") as a decimal; EConvertError for
    // text that is no number. The text a decimal shows in a field.
    static Platform::Rtl::TDecimal LerDecimal(const std::string& ATexto);
    static std::string TextoDecimal(const RCampoDescritor& ACampo, const Platform::Rtl::TDecimal& AValor);
    // The input mask of an edit, in Qt's mask language, for an edit mask as the screens write it
    // ("99\.99;1;_"): "9" an optional digit, "0" a required one, "L"/"l" a letter, "A"/"a" a letter or digit,
    // "C"/"c" any character (upper case required, lower case optional), "#" a digit or sign, "\" makes the
    // next character a literal, ">"/"<" upper/lower case from there on, "<>" neither, "!" dropped; the mask's
    // third section is the blank ("_" when it has none). "" for "".
    static std::string MascaraEntrada(const std::string& AMascara);
    // The refusal of one field's typed text, by its kind and limits (nothing for an empty optional field).
    static std::optional<RRecusa> RecusaCampo(const RCampoDescritor& ACampo, const std::string& ATexto);

    // The rule context: the view and the state.
    ICadRegistroView& View() { return FView; }
    std::string Texto(const std::string& ACampo) const { return FView.Texto(ACampo); }
    // The row's own key as the key field shows it (0 on insert).
    int ChaveAtual() const;

private:
    bool Tem(const std::string& ARegra) const;
    void MudarObrigatorio(const std::string& ACampo, bool AObrigatorio);
    const RDescritorCadastro& FDescritor;
    ICadRegistroView& FView;
    RServicosCadastro FServicos;
    TState FEstado = TState::browse;
    int FChaveEditada = 0;
};

} // namespace Zuv::Ui::Registers
