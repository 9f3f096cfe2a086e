// The named rules of the small registers: pure steps over the generic form's presenter.
#include "Zuv.Ui.Registers.Regras.h"
#include <map>
#include "Platform.Rtl.Text.h"
#include "UFCadRegistro.Presenter.h"
#include "Zuv.Registers.Regras.h"
#include "Zuv.Ui.Registers.Tributarios.h"

namespace Zuv::Ui::Registers {

namespace {

using Zuv::Registers::ERegraCadastro;
using Zuv::Registers::TRegrasCadastro;

// The next nature code is proposed with a seller allowed and the whole value as base.
RRegraCadastro NaturezaItbi() {
    // Builds the table of named rules that a register's descriptor refers to. Each builder fills
    // only the hooks its rule needs and leaves the others empty; the hooks hold no data and work
    // through the presenter they are given, reading texts and state from it and changing fields
    // through its view. A hook run before the save returns false to refuse, after a message and a
    // focus. The table is built on first use, takes in the two rules defined with the tax
    // registers, and hands its entries out by pointer.
    RRegraCadastro r;
    r.Nome = "natureza_itbi";
    r.AoNovo = [](TCadRegistroPresenter& P) {
        try {
            P.View().DefinirTexto("ed_codigo",
                                  TRegrasCadastro::ProximoCodigoNatureza(P.Servicos().MaiorCodigoNatureza()));
        } catch (const ERegraCadastro& e) {
            // When no next code can be proposed, the field is left empty and the reason shown; the
            // defaults below are still set, because the exception ends here.
            P.View().DefinirTexto("ed_codigo", "");
            P.View().Informar(e.what());
        }
        P.View().DefinirTexto("ed_permitir_transmitente", "S");
        P.View().DefinirTexto("ed_fracao_valor_venal", "100,00 %");
        P.View().Focar("ed_descricao");
    };
    return r;
}

RRegraCadastro CidadeUnica() {
    RRegraCadastro r;
    r.Nome = "cidade_unica";
    r.AntesDeSalvar = [](TCadRegistroPresenter& P) {
        if (P.Estado() == TState::browse)
            return true;
        // A new row has no key to leave out, so -1 is passed. An edited row passes its own key, or
        // its unchanged code would count as a duplicate of itself.
        const int excluida = P.Estado() == TState::insert ? -1 : P.ChaveAtual();
        if (P.Servicos().CidadeComCodigo(P.Texto("ed_codigo_ibge"), excluida)) {
            P.View().Informar("Já existe uma cidade com o código IBGE informado!");
            P.View().Focar("ed_codigo_ibge");
            return false;
        }
        return true;
    };
    return r;
}

// The INSS reduction is enabled and required exactly while INSS is withheld; a new service starts without
// base reduction; the LC 116 item is required with its own message.
void ChaveInss(TCadRegistroPresenter& P) {
    // Editing with "S" gives an enabled and required field; "N", or a row merely being shown,
    // turns both off.
    const bool habilitado = P.Estado() != TState::browse && P.Texto("ed_deduzir_inss") == "S";
    P.View().Habilitar("ed_inss_deducao", habilitado);
    P.View().DefinirObrigatorio("ed_inss_deducao", habilitado);
}

RRegraCadastro Servico() {
    RRegraCadastro r;
    r.Nome = "servico";
    r.AoNovo = [](TCadRegistroPresenter& P) {
        ChaveInss(P);
        P.View().DefinirTexto("ed_reducao_base_calculo", "0,00 %");
        P.View().Focar("ed_descricao");
    };
    r.AoEditar = ChaveInss;
    r.AoExibir = ChaveInss;
    r.AoMudar = [](TCadRegistroPresenter& P, const std::string& ACampo) {
        if (ACampo == "ed_deduzir_inss")
            ChaveInss(P);
    };
    r.AntesDeSalvar = [](TCadRegistroPresenter& P) {
        // Trimmed first, so a code made of blanks counts as missing.
        if (Platform::Rtl::Trim(P.Texto("ed_codigo_servico")).empty()) {
            P.View().Informar("É necessário informar um código de serviço da lei 116/2003!");
            P.View().Focar("ed_codigo_servico");
            return false;
        }
        return true;
    };
    return r;
}

RRegraCadastro BancoCodigo() {
    RRegraCadastro r;
    r.Nome = "banco_codigo";
    r.AoSair = [](TCadRegistroPresenter& P, const std::string& ACampo) {
        // Focus also leaves fields while browsing, and then the shown code must not be rewritten.
        if (ACampo == "ed_codigo" && P.Estado() != TState::browse)
            P.View().DefinirTexto("ed_codigo", TRegrasCadastro::CodigoBanco(P.Texto("ed_codigo")));
    };
    r.AntesDeSalvar = [](TCadRegistroPresenter& P) {
        // Repeated here for a save that comes without the field having been left; this hook
        // adjusts the code and refuses nothing.
        P.View().DefinirTexto("ed_codigo", TRegrasCadastro::CodigoBanco(P.Texto("ed_codigo")));
        return true;
    };
    return r;
}

// The kind's page and required fields.
void AtualizarTipo(TCadRegistroPresenter& P) {
    const std::string tipo = P.Texto("ed_tipo");
    P.View().MostrarPagina("tipo", TRegrasCadastro::PaginaConvenio(tipo));
    const auto obrigatorios = TRegrasCadastro::CamposObrigatoriosConvenio(tipo);
    for (const auto& campo : P.Descritor().Campos) {
        // A test for the prefix: a page such as "endereco/ENDERECO_NACIONAL" is skipped, because
        // it does not begin with "tipo/".
        if (campo.Pagina.rfind("tipo/", 0) != 0)
            continue;
        bool obrigatorio = false;
        for (const auto& membro : obrigatorios)
            obrigatorio = obrigatorio || membro == campo.Membro;
        // Set in both directions, so a field required by the former kind is released when the kind
        // changes.
        P.View().DefinirObrigatorio(campo.Nome, obrigatorio);
    }
    P.View().DefinirObrigatorio("ed_tipo", false);
}

RRegraCadastro Convenio() {
    RRegraCadastro r;
    r.Nome = "convenio";
    r.AoNovo = [](TCadRegistroPresenter& P) {
        P.View().DefinirTexto("ed_tipo", "FEBRABAN");
        P.View().DefinirTexto("ed_pix", "N");
        // Must follow the default kind, which it reads back to choose page and required fields.
        AtualizarTipo(P);
    };
    r.AoExibir = AtualizarTipo;
    r.AoMudar = [](TCadRegistroPresenter& P, const std::string& ACampo) {
        if (ACampo == "ed_tipo")
            AtualizarTipo(P);
    };
    return r;
}

RRegraCadastro DataDoServidor() {
    RRegraCadastro r;
    r.Nome = "data_do_servidor";
    r.AoNovo = [](TCadRegistroPresenter& P) {
        P.View().DefinirTexto("ed_data", Platform::Rtl::DateToStr(P.Servicos().Hoje()));
    };
    return r;
}

const std::map<std::string, RRegraCadastro>& Tabela() {
    // Built once and never changed afterwards, so the pointers given out by RegraCadastro stay
    // valid. With two rules of one name, emplace would keep the first.
    static const std::map<std::string, RRegraCadastro> regras = [] {
        std::map<std::string, RRegraCadastro> m;
        for (auto r : {NaturezaItbi(), CidadeUnica(), Servico(), BancoCodigo(), Convenio(), DataDoServidor(),
                       RegraReceita(), RegraTomador()})
            m.emplace(r.Nome, r);
        return m;
    }();
    return regras;
}

} // namespace

const RRegraCadastro* RegraCadastro(const std::string& ANome) {
    const auto it = Tabela().find(ANome);
    return it == Tabela().end() ? nullptr : &it->second;
}

std::vector<std::string> NomesDasRegras() {
    std::vector<std::string> nomes;
    // The names come out in the map's sorted order, not in the order of the list above.
    for (const auto& [nome, regra] : Tabela())
        nomes.push_back(nome);
    return nomes;
}

} // namespace Zuv::Ui::Registers
