// What one small register screen is, as data: caption, entity, key kind, edit fields, grid columns, default
// order, base filter, permission prefix, opening mode per user kind and the names of its rules. The generic
// register form (TFCadRegistro) builds a screen from its descriptor; a screen has no code of its own.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>
#include "Vantrel.UI.Base.Types.h"
#include "Vantrel.UI.Grid.Interfaces.h"

namespace Zuv::Ui::Registers {

// How the key of a new row is made: by the generator (shown, never editable), typed by the user (disabled
// after the edit step), or proposed by a rule on "Novo" and typed like the typed kind.
enum class TTipoChave { Gerada, Digitada, Proposta };

enum class TTipoCampo { Texto, Inteiro, Decimal, Data, Lista, Lookup, Memo };

// A grid column's text colour (the shared styles stTextColorMaroon, stTextColorBlue, stTextColorBlack).
enum class TCorColuna { Padrao, Marrom, Azul, Preto };
enum class TAlinhamento { Padrao, Esquerda, Direita, Centro };

// How the screen opens from the main window: in the mode the opener gives, or, for the internal tables, in
// the full register mode for system users only and search-only for everyone else.
enum class TAbertura { Padrao, SistemaOuBusca };

// A lookup edit: the entity and register screen it looks up, what the edit holds and what the label shows.
struct RLookupDescritor {
    std::string Tela;    // the register screen of the popup ("TFCadTICidade")
    std::string Retorno; // the member the typed text matches; "" for the key
    std::string Descricao = "Descricao";
    std::string Titulo;
    std::string Mensagem; // for a code that names nothing
    TModo Modo;           // empty: the binder's default
    // The entity's reference of the looked-up class is set (true) or only the label is filled (false: the
    // field keeps the typed code in its own member).
    bool DefineReferencia = true;
};

struct RCampoDescritor {
    std::string Nome;   // the control ("ed_descricao")
    std::string Rotulo; // "Descrição:"
    std::string Membro; // the entity member; for a lookup that sets the reference, the reference member
    TTipoCampo Tipo = TTipoCampo::Texto;
    bool Maiusculas = false;
    int Tamanho = 0; // the longest text; 0: the column's length
    bool SomenteDigitos = false;
    std::string Formato; // how a decimal is shown (",0.00 %", "R$ ,0.0000")
    int Decimais = 2;
    std::string Minimo, Maximo; // the range of a number ("" no limit), SQL decimal text
    std::string MensagemFaixa;  // the message above the maximum ("" the standard one)
    bool Obrigatorio = false;
    bool NuncaEditavel = false;     // tag -1
    std::vector<std::string> Itens; // a fixed list, "S - Sim"; the code before " - " is kept
    std::string Pagina;             // the edit page ("" the first) or "<notebook>/<page>" of a field notebook
    bool Visivel = true;
    std::string Dica;
    std::optional<RLookupDescritor> Lookup;
    // An edit mask as the screens write it ("99\.99;1;_": digits and literals, literals kept in the text,
    // "_" for a blank); "" a plain edit.
    std::string Mascara = {};
    // Shown on the row of the field before it, after that field's control, without a caption of its own (a
    // check digit beside its number).
    bool AoLado = false;
};

// A caption alone on a row, below the fields of its page.
struct RLegendaDescritor {
    std::string Pagina; // as a field's page
    std::string Texto;
};

struct RColunaDescritor {
    std::string Campo;
    std::string Titulo;
    TCorColuna Cor = TCorColuna::Padrao;
    TAlinhamento Alinhamento = TAlinhamento::Padrao;
    bool Oculta = false;
    bool SomenteSistema = false; // shown only to system users
    // How the column writes its numbers or dates ("#,0.00 %", "#,0.00", "dd/mm/yyyy") or the digits of a code
    // ("9999.99.99"); "" the grid's own.
    std::string Formato = {};
    // The caption of the column chooser and of the export ("" the caption).
    std::string TituloLongo = {};
    // Hidden and not offered in the column chooser.
    bool ForaDaEscolha = false;
};

// The families of small registers (the shared behaviour of each is the generic form's).
enum class TFamilia {
    Simples,       // generated key + texts
    ChaveDigitada, // the key typed by the user, refused when it exists on insert
    Referencia,    // read-only reference list: never filled or saved
    TabelaDatada,  // one row per date, the row's own key excluded from the check
    ComCidade,     // description + city lookup, opened on the municipality's city
};

struct RDescritorCadastro {
    std::string Classe; // "TFCadBancos"
    std::string Titulo; // the caption
    std::type_index Entidade = typeid(void);
    std::string Sql; // the grid's query
    TFamilia Familia = TFamilia::Simples;
    std::string Chave; // the key member
    TTipoChave TipoChave = TTipoChave::Gerada;
    std::vector<RCampoDescritor> Campos;
    std::vector<RColunaDescritor> Colunas;
    std::vector<RLegendaDescritor> Legendas;
    // The edit page a field notebook stands on, by the notebook's name (absent: the first page).
    std::map<std::string, std::string> PaginaDoNotebook;
    std::vector<ROrderInfo> Ordem;
    std::string FiltroBase;       // a fixed condition of every load
    std::string PermissaoRadical; // "": only system users change the table
    TAbertura Abertura = TAbertura::Padrao;
    std::vector<std::string> Regras; // named rules (Zuv.Ui.Registers.Regras)
    // The dated family's date member and the table its check asks about ("IR", "UFIR", "INSS").
    std::string MembroData;
    std::string TabelaDatada;

    const RCampoDescritor* Campo(const std::string& ANome) const;
    const RCampoDescritor* CampoDoMembro(const std::string& AMembro) const;
    // The controls marked required at design.
    std::vector<std::string> Obrigatorios() const;
};

// Every descriptor, in menu order.
const std::vector<RDescritorCadastro>& Descritores();
// The descriptor of a screen; EArgumentException-like error for an unknown one.
const RDescritorCadastro& Descritor(const std::string& AClasse);

} // namespace Zuv::Ui::Registers
