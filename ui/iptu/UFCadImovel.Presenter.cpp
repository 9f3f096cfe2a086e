// The field rules of the property register window.
#include "UFCadImovel.Presenter.h"
#include "Common.ValidationUtils.h"
#include "DataService.Interfaces.h"
#include "Entidades.Zuv.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Rtl.Text.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.Utils.Dialog.h"
#include "Zuv.Iptu.Shell.h"

namespace Zuv::Ui::Iptu {

using Vantrel::Core::TDialogUtils;
using Vantrel::Core::TMsgDlgType;
using Zuv::Model::TImovel;
template <class T> using TNulo = Platform::Orm::Nullable<T>;

namespace {

using TGetFator = const TNulo<int>& (TImovel::*)() const;
using TSetFator = void (TImovel::*)(const TNulo<int>&);
struct RFator {
    const char* Lista;
    TGetFator Get;
    TSetFator Set;
};

const std::vector<RFator>& FatoresTerrenoImovel() {
    static const std::vector<RFator> f{
        {"cb_ft_ocu", &TImovel::FatorOcupacao, &TImovel::SetFatorOcupacao},
        {"cb_ft_top", &TImovel::FatorTopografia, &TImovel::SetFatorTopografia},
        {"cb_ft_sit", &TImovel::FatorSituacaoTerreno, &TImovel::SetFatorSituacaoTerreno},
        {"cb_ft_ped", &TImovel::FatorPedologia, &TImovel::SetFatorPedologia},
        {"cb_ft_uti", &TImovel::FatorUtilizacao, &TImovel::SetFatorUtilizacao},
        {"cb_ft_pat", &TImovel::FatorPatrimonio, &TImovel::SetFatorPatrimonio},
        {"cb_ft_ise_iptu", &TImovel::FatorIsentoIptu, &TImovel::SetFatorIsentoIptu},
        {"cb_ft_ise_tsu", &TImovel::FatorIsentoTsu, &TImovel::SetFatorIsentoTsu},
        {"cb_ft_uso", &TImovel::FatorUsoImovel, &TImovel::SetFatorUsoImovel},
        {"cb_ft_lim", &TImovel::FatorLimitacao, &TImovel::SetFatorLimitacao}};
    return f;
}
const std::vector<RFator>& FatoresEdificacaoImovel() {
    static const std::vector<RFator> f{
        {"cb_fe_car", &TImovel::FatorCaracterizacao, &TImovel::SetFatorCaracterizacao},
        {"cb_fe_rev", &TImovel::FatorRevestimentoExterno, &TImovel::SetFatorRevestimentoExterno},
        {"cb_fe_pis", &TImovel::FatorPiso, &TImovel::SetFatorPiso},
        {"cb_fe_for", &TImovel::FatorForro, &TImovel::SetFatorForro},
        {"cb_fe_cob", &TImovel::FatorCobertura, &TImovel::SetFatorCobertura},
        {"cb_fe_san", &TImovel::FatorInstalacaoSanitaria, &TImovel::SetFatorInstalacaoSanitaria},
        {"cb_fe_pos", &TImovel::FatorPosicao, &TImovel::SetFatorPosicao},
        {"cb_fe_tip", &TImovel::FatorTipoConstrucao, &TImovel::SetFatorTipoConstrucao},
        {"cb_fe_est", &TImovel::FatorEstrutura, &TImovel::SetFatorEstrutura},
        {"cb_fe_con", &TImovel::FatorEstadoConservacao, &TImovel::SetFatorEstadoConservacao},
        {"cb_fe_ele", &TImovel::FatorInstalacaoEletrica, &TImovel::SetFatorInstalacaoEletrica},
        {"cb_fe_fac", &TImovel::FatorFachada, &TImovel::SetFatorFachada}};
    return f;
}

const char* const SimNao[] = {"S - Sim", "N - Não"};
const char* const ServicosSimNao[] = {
    "ed_iluminacao",      "ed_limpeza",  "ed_agua",  "ed_coleta_lixo", "ed_esgoto", "ed_sarjeta",
    "ed_galeria_pluvial", "ed_telefone", "ed_fossa", "ed_poco",        "ed_gleba"};
const char* const CamposEdificacao[] = {"ed_area_unidade", "ed_area_total_edificacao", "ed_qtd_pavimentos"};
const char* const CamposAforamento[] = {"ed_foro_tipo_proprietario", "ed_foro_numero_livro",
                                        "ed_foro_numero_folha", "ed_foro_data_expedicao"};

std::string Digitos(const std::string& ATexto) {
    std::string d;
    for (char c : ATexto)
        if (c >= '0' && c <= '9')
            d += c;
    return d;
}
int Inteiro(const std::string& ATexto) {
    const std::string d = Digitos(ATexto);
    return d.empty() || d.size() > 9 ? 0 : std::stoi(d);
}
std::string Letra(const std::string& ATexto) {
    const auto p = ATexto.find_first_not_of(' ');
    return p == std::string::npos ? std::string() : ATexto.substr(p, 1);
}
TNulo<TDecimal> NuloDecimal(const std::optional<TDecimal>& AValor) {
    return AValor ? TNulo<TDecimal>(*AValor) : TNulo<TDecimal>();
}
TNulo<std::string> NuloTexto(const std::string& ATexto) {
    return ATexto.empty() ? TNulo<std::string>() : TNulo<std::string>(ATexto);
}
void AvisarImovel(const std::string& AMensagem) {
    TDialogUtils::ShowMessage(AMensagem, TMsgDlgType::mtWarning);
}

} // namespace

const std::vector<std::string>& TCadImovelPresenter::ListasTerreno() {
    static const std::vector<std::string> l = [] {
        std::vector<std::string> v;
        for (const auto& f : FatoresTerrenoImovel())
            v.push_back(f.Lista);
        return v;
    }();
    return l;
}
const std::vector<std::string>& TCadImovelPresenter::ListasEdificacao() {
    static const std::vector<std::string> l = [] {
        std::vector<std::string> v;
        for (const auto& f : FatoresEdificacaoImovel())
            v.push_back(f.Lista);
        return v;
    }();
    return l;
}

void TCadImovelPresenter::CarregarListas() {
    Listas.clear();
    for (const auto& nome : ListasTerreno())
        Listas[nome] = {};
    for (const auto& nome : ListasEdificacao())
        Listas[nome] = {};
    for (const auto& l :
         Linhas(*ConexaoPrincipal(),
                "SELECT ID_ITEM, FATOR, COD_ITEM, DESCRICAO FROM TI_FATOR_ITENS ORDER BY FATOR, COD_ITEM")) {
        auto it = Listas.find("cb_" + Platform::Rtl::LowerCase(l.Texto("FATOR")));
        if (it != Listas.end())
            it->second.Itens.emplace_back(l.Inteiro("ID_ITEM"),
                                          l.Texto("COD_ITEM") + " - " + l.Texto("DESCRICAO"));
    }
    Listas["ed_calcamento_tipo"] = {
        {{1, "1 - SEM CALÇAMENTO"}, {2, "2 - CALÇAMENTO POLIÉDRICO"}, {3, "3 - CALÇAMENTO ASFÁLTICO"}}};
    Listas["ed_foro_tipo_proprietario"] = {{{1, "1 - PÚBLICO"}, {2, "2 - PARTICULAR"}, {3, "3 - RELIGIOSO"}}};
    Listas["ed_proprietario_tipo"] = {{{0, "F - Física"}, {1, "J - Jurídica"}}};
    for (const char* nome : ServicosSimNao)
        Listas[nome] = {{{0, SimNao[0]}, {1, SimNao[1]}}};
}

bool TCadImovelPresenter::Habilitado(const std::string& AControle) const {
    auto it = FHabilitado.find(AControle);
    return it == FHabilitado.end() || it->second;
}
bool TCadImovelPresenter::Obrigatorio(const std::string& AControle) const {
    auto it = FObrigatorio.find(AControle);
    return it != FObrigatorio.end() && it->second;
}
int TCadImovelPresenter::Posicao(const std::string& ALista) const {
    auto it = Listas.find(ALista);
    return it == Listas.end() ? -1 : it->second.Posicao;
}

void TCadImovelPresenter::Escolher(const std::string& ALista, int APosicao, bool AFoco) {
    auto it = Listas.find(ALista);
    if (it == Listas.end() || APosicao < -1 || APosicao >= static_cast<int>(it->second.Itens.size()))
        return;
    it->second.Posicao = APosicao;
    if (ALista == "cb_ft_ocu")
        RegraOcupacao();
    else if (ALista == "cb_ft_sit") {
        RegraSituacao();
        RegraTestadas();
    } else if (ALista == "ed_calcamento_tipo" || ALista == "ed_iluminacao" || ALista == "ed_limpeza" ||
               ALista == "ed_foro_tipo_proprietario")
        RegraTestadas();
    else if (ALista == "cb_ft_ise_iptu" || ALista == "cb_ft_ise_tsu" || ALista == "cb_ft_pat")
        RegraDetalhes(AFoco ? ALista : std::string(), false);
    else if (ALista == "ed_proprietario_tipo")
        Alterar("ed_proprietario_tipo", APosicao == 1 ? "J" : APosicao == 0 ? "F" : "");
}

void TCadImovelPresenter::Entrar(const std::string& ALista) {
    if (ALista == "cb_ft_ise_iptu" || ALista == "cb_ft_ise_tsu" || ALista == "cb_ft_pat")
        RegraDetalhes(ALista, true);
}

bool TCadImovelPresenter::SairDocumento(bool AFocoEmCancelar) {
    const std::string digitos = Digitos(Campos["ed_proprietario_cpf_cnpj"]);
    if (!Habilitado("ed_proprietario_cpf_cnpj") || AFocoEmCancelar || digitos.empty())
        return true;
    const bool pessoa = Letra(Campos["ed_proprietario_tipo"]) == "F";
    if (pessoa ? Zof::TDocumentsUtils::IsValidCpf(digitos) : Zof::TDocumentsUtils::IsValidCnpj(digitos))
        return true;
    TDialogUtils::ShowMessage(pessoa ? "CPF inválido!" : "CNPJ inválido!", TMsgDlgType::mtError);
    if (Focar)
        Focar("ed_proprietario_cpf_cnpj");
    return false;
}

void TCadImovelPresenter::Alterar(const std::string& ACampo, const std::string& ATexto) {
    Campos[ACampo] = ATexto;
    if (ACampo == "ed_proprietario_tipo") {
        const std::string tipo = Letra(ATexto);
        const std::string rotulo = tipo == "J" ? "CNPJ:" : "CPF:";
        if (tipo == "F")
            MascaraDocumento = "!999.999.999-99;1;_";
        else if (tipo == "J")
            MascaraDocumento = "!99.999.999/9999-99;1;_";
        else
            Campos["ed_proprietario_cpf_cnpj"].clear();
        if (rotulo != RotuloDocumento)
            Campos["ed_proprietario_cpf_cnpj"].clear();
        RotuloDocumento = rotulo;
    } else if (ACampo == "ed_testada_imovel") {
        RegraTestadas();
    }
}

void TCadImovelPresenter::RegraOcupacao() {
    const bool edificado = Posicao("cb_ft_ocu") > 0;
    for (const auto& nome : ListasEdificacao()) {
        FHabilitado[nome] = edificado;
        FObrigatorio[nome] = edificado;
        if (!edificado && Posicao("cb_ft_ocu") == 0)
            Listas[nome].Posicao = -1;
    }
    for (const char* nome : CamposEdificacao) {
        FHabilitado[nome] = edificado;
        FObrigatorio[nome] = edificado;
        if (!edificado && Posicao("cb_ft_ocu") == 0)
            Campos[nome].clear();
    }
    PaginaEdificacao = edificado;
}

void TCadImovelPresenter::RegraSituacao() {
    if (Posicao("cb_ft_sit") == 2) {
        FHabilitado["ed_calcamento_tipo"] = false;
        Listas["ed_calcamento_tipo"].Posicao = 0;
    } else {
        FHabilitado["ed_calcamento_tipo"] = true;
        Listas["ed_calcamento_tipo"].Posicao = -1;
    }
}

void TCadImovelPresenter::RegraTestadas() {
    const bool encravado = Posicao("cb_ft_sit") == 2;
    const std::pair<const char*, bool> testadas[] = {
        {"ed_calcamento_testada", Posicao("ed_calcamento_tipo") > 0},
        {"ed_iluminacao_testada", Posicao("ed_iluminacao") == 0 && !encravado},
        {"ed_limpeza_testada", Posicao("ed_limpeza") == 0 && !encravado}};
    const auto testada = LerNumero(Campos["ed_testada_imovel"]);
    for (const auto& [nome, habilitado] : testadas) {
        FHabilitado[nome] = habilitado;
        FObrigatorio[nome] = habilitado;
        if (!habilitado)
            Campos[nome].clear();
        else if (Campos[nome].empty() && testada && *testada > TDecimal())
            Campos[nome] = Campos["ed_testada_imovel"];
    }
}

void TCadImovelPresenter::RegraDetalhes(const std::string& AFoco, bool ASoPagina) {
    if (!ASoPagina) {
        if (Posicao("cb_ft_pat") == 0) {
            Listas["cb_ft_ise_iptu"].Posicao = 0;
            Listas["cb_ft_ise_tsu"].Posicao = 0;
        }
        PaginaIsencao = Posicao("cb_ft_ise_iptu") == 0 || Posicao("cb_ft_ise_tsu") == 0;
        FObrigatorio["ed_isencao"] = PaginaIsencao;
        if (!PaginaIsencao)
            Campos["ed_isencao"].clear();
        PaginaAforamento = Posicao("cb_ft_pat") == 3;
        for (const char* nome : CamposAforamento) {
            FObrigatorio[nome] = PaginaAforamento;
            if (!PaginaAforamento) {
                Campos[nome].clear();
                if (std::string(nome) == "ed_foro_tipo_proprietario")
                    Listas[nome].Posicao = -1;
            }
        }
    }
    AreaDetalhe = PaginaIsencao || PaginaAforamento;
    if (AFoco == "cb_ft_pat" && PaginaAforamento)
        PaginaDetalheAtiva = "Aforamento";
    else if ((AFoco == "cb_ft_ise_iptu" || AFoco == "cb_ft_ise_tsu") && PaginaIsencao)
        PaginaDetalheAtiva = "Isenção";
    else
        PaginaDetalheAtiva = PaginaIsencao ? "Isenção" : PaginaAforamento ? "Aforamento" : std::string();
}

void TCadImovelPresenter::RegraProprietario(const TImovel& AImovel) {
    bool bloquear = false;
    if (AImovel.IdProprietario().HasValue())
        bloquear = !Servico<Zuv::Model::IImovelService>()->podeAlterarProprietario(AImovel.Codigo());
    NotaItbiVisivel = bloquear;
    for (const char* nome : {"ed_proprietario_tipo", "ed_proprietario_cpf_cnpj", "ed_proprietario_nome"})
        FHabilitado[nome] = !bloquear;
}

void TCadImovelPresenter::AposNovoOuEditar(const TImovel& AImovel) {
    RegraProprietario(AImovel);
    RegraDetalhes({}, false);
    RegraTestadas();
    RegraOcupacao();
    if (Focar)
        Focar("ed_distrito");
}

bool TCadImovelPresenter::Validar(int ACodigoImovel) {
    const char* inscricao[] = {"ed_distrito", "ed_setor", "ed_quadra", "ed_lote", "ed_unidade"};
    int partes[5];
    for (int i = 0; i < 5; ++i) {
        const std::string t = Digitos(Campos[inscricao[i]]);
        if (t.empty() || t.size() > 4) {
            AvisarImovel("Localização cartográfica incompleta!");
            if (Focar)
                Focar(inscricao[i]);
            return false;
        }
        partes[i] = std::stoi(t);
    }
    if (Servico<Zuv::Model::IImovelService>()->ExisteImovel(partes[0], partes[1], partes[2], partes[3],
                                                            partes[4], Comando == 'I' ? 0 : ACodigoImovel)) {
        AvisarImovel("Já existe um imóvel cadastrado com a mesma localização cartográfica informada!");
        if (Focar)
            Focar("ed_distrito");
        return false;
    }
    const TDecimal testada = LerNumero(Campos["ed_testada_imovel"]).value_or(TDecimal());
    const std::pair<const char*, const char*> servidas[] = {
        {"ed_calcamento_testada",
         "A testada servida por calçamento não pode ser maior que a testada do imóvel!"},
        {"ed_iluminacao_testada",
         "A testada servida por iluminação pública não pode ser maior que a testada do imóvel!"},
        {"ed_limpeza_testada",
         "A testada servida de limpeza pública não pode ser maior que a testada do imóvel!"}};
    for (const auto& [nome, mensagem] : servidas)
        if (Habilitado(nome) && LerNumero(Campos[nome]).value_or(TDecimal()) > testada) {
            AvisarImovel(mensagem);
            if (Focar)
                Focar(nome);
            return false;
        }
    if (testada == TDecimal() && Posicao("cb_ft_sit") != 2) {
        AvisarImovel("A testada do imóvel não pode ser igual a 0 (zero)!");
        if (Focar)
            Focar("ed_testada_imovel");
        return false;
    }
    const auto unidade = LerNumero(Campos["ed_area_unidade"]).value_or(TDecimal());
    const auto total = LerNumero(Campos["ed_area_total_edificacao"]).value_or(TDecimal());
    if (Habilitado("ed_area_unidade") && !(unidade > TDecimal())) {
        AvisarImovel("A área da unidade deve ser maior que 0 (zero)!");
        if (Focar)
            Focar("ed_area_unidade");
        return false;
    }
    if (Habilitado("ed_area_total_edificacao") && !(total > TDecimal())) {
        AvisarImovel("A área total da edificação deve ser maior que 0 (zero)!");
        if (Focar)
            Focar("ed_area_total_edificacao");
        return false;
    }
    if (Habilitado("ed_area_unidade") && Habilitado("ed_area_total_edificacao") && total < unidade) {
        AvisarImovel("A área total da edificação deve ser maior ou igual a área da unidade!");
        if (Focar)
            Focar("ed_area_total_edificacao");
        return false;
    }
    return true;
}

void TCadImovelPresenter::PreencherCampos(const TImovel& AImovel) {
    Campos["lb_inscricao"] = Contador(AImovel.Codigo());
    Campos["lb_id"] = AImovel.Id() < 1 ? std::string() : Contador(AImovel.Id());
    FIsencaoCarregada = 0;
    if (Comando == 'I')
        return;
    Campos["lb_usuario"] = AImovel.Usuario() + " em " +
                           Platform::Rtl::FormatDateTime("dd/mm/yyyy \"às\" hh:nn:ss", AImovel.Data());
    auto id = [](int AValor) { return AValor > 0 ? std::to_string(AValor) : std::string(); };
    Campos["ed_fator_localizacao"] = id(AImovel.IdFatorLocalizacao());
    Campos["ed_logradouro"] = id(AImovel.LogradouroId());
    Campos["ed_bairro"] = id(AImovel.LogradouroIdBairro());
    Campos["ed_numero"] = AImovel.LogradouroNumero().ValueOrDefault(std::string());
    Campos["ed_complemento"] = AImovel.LogradouroComplemento().ValueOrDefault(std::string());
    Campos["ed_cep"] = AImovel.LogradouroCep().ValueOrDefault(std::string());
    Campos["ed_corresp_logradouro"] = id(AImovel.CorrespondenciaId());
    Campos["ed_corresp_bairro"] = id(AImovel.CorrespondenciaIdBairro());
    Campos["ed_corresp_numero"] = AImovel.CorrespondenciaNumero().ValueOrDefault(std::string());
    Campos["ed_corresp_complemento"] = AImovel.CorrespondenciaComplemento().ValueOrDefault(std::string());
    Campos["ed_corresp_cep"] = AImovel.CorrespondenciaCep().ValueOrDefault(std::string());
    Campos["ed_distrito"] = std::to_string(AImovel.InscricaoDistrito());
    Campos["ed_setor"] = std::to_string(AImovel.InscricaoSetor());
    Campos["ed_quadra"] = std::to_string(AImovel.InscricaoQuadra());
    Campos["ed_lote"] = std::to_string(AImovel.InscricaoLote());
    Campos["ed_unidade"] = std::to_string(AImovel.InscricaoUnidade());
    Campos["ed_proprietario_nome"] = AImovel.ProprietarioNome();
    Alterar("ed_proprietario_tipo", AImovel.ProprietarioTipo());
    Campos["ed_proprietario_cpf_cnpj"] = AImovel.ProprietarioCpfCnpj().ValueOrDefault(std::string());
    for (const auto& f : FatoresTerrenoImovel()) {
        auto& lista = Listas[f.Lista];
        lista.Posicao = -1;
        const auto& valor = (AImovel.*f.Get)();
        for (std::size_t i = 0; valor.HasValue() && i < lista.Itens.size(); ++i)
            if (lista.Itens[i].first == valor.Value())
                lista.Posicao = static_cast<int>(i);
    }
    if (Posicao("cb_ft_ocu") > 0)
        for (const auto& f : FatoresEdificacaoImovel()) {
            auto& lista = Listas[f.Lista];
            lista.Posicao = -1;
            const auto& valor = (AImovel.*f.Get)();
            for (std::size_t i = 0; valor.HasValue() && i < lista.Itens.size(); ++i)
                if (lista.Itens[i].first == valor.Value())
                    lista.Posicao = static_cast<int>(i);
        }
    Listas["ed_gleba"].Posicao = AImovel.Gleba() == "S" ? 0 : 1;
    if (AImovel.IdIsencao().HasValue()) {
        Campos["ed_isencao"] = std::to_string(AImovel.IdIsencao().Value());
        FIsencaoCarregada = AImovel.IdIsencao().Value();
    } else {
        Campos["ed_isencao"].clear();
    }
    const int foroTipo = AImovel.ForoProprietarioTipo().ValueOrDefault(0);
    if (AImovel.ForoDataExpedicao().HasValue() && AImovel.ForoLivroRegistroNumero().HasValue() &&
        AImovel.ForoLivroRegistroFolha().HasValue() && foroTipo >= 1 && foroTipo <= 3) {
        Campos["ed_foro_data_expedicao"] = TextoData(AImovel.ForoDataExpedicao().Value());
        Campos["ed_foro_numero_livro"] = AImovel.ForoLivroRegistroNumero().Value();
        Campos["ed_foro_numero_folha"] = AImovel.ForoLivroRegistroFolha().Value();
        Listas["ed_foro_tipo_proprietario"].Posicao = foroTipo - 1;
    } else {
        for (const char* nome : CamposAforamento)
            Campos[nome].clear();
        Listas["ed_foro_tipo_proprietario"].Posicao = -1;
    }
    Campos["ed_testada_imovel"] = TextoNumero(AImovel.TestadaImovel().ValueOrDefault(TDecimal()));
    Campos["ed_area_terreno"] = TextoNumero(AImovel.AreaTerreno().ValueOrDefault(TDecimal()));
    Campos["ed_area_unidade"] = TextoNumero(AImovel.AreaUnidade().ValueOrDefault(TDecimal()));
    Campos["ed_area_total_edificacao"] =
        TextoNumero(AImovel.AreaTotalEdificacao().ValueOrDefault(TDecimal()));
    Campos["ed_qtd_pavimentos"] = std::to_string(AImovel.QtdPavimentosEdificacao().ValueOrDefault(0));
    const auto tipo = AImovel.SuCalcamentoTipo().ValueOrDefault(std::string());
    Listas["ed_calcamento_tipo"].Posicao = tipo.empty() ? -1 : std::atoi(tipo.c_str()) - 1;
    if (Posicao("ed_calcamento_tipo") > 0)
        Campos["ed_calcamento_testada"] =
            TextoNumero(AImovel.SuCalcamentoTestada().ValueOrDefault(TDecimal()));
    Listas["ed_iluminacao"].Posicao = AImovel.SuIluminacao() == "S" ? 0 : 1;
    if (AImovel.SuIluminacao() == "S")
        Campos["ed_iluminacao_testada"] =
            TextoNumero(AImovel.SuIluminacaoTestada().ValueOrDefault(TDecimal()));
    Listas["ed_limpeza"].Posicao = AImovel.SuLimpeza() == "S" ? 0 : 1;
    if (AImovel.SuLimpeza() == "S")
        Campos["ed_limpeza_testada"] = TextoNumero(AImovel.SuLimpezaTestada().ValueOrDefault(TDecimal()));
    const std::pair<const char*, const std::string& (TImovel::*)() const> servicos[] = {
        {"ed_agua", &TImovel::SuAgua},
        {"ed_coleta_lixo", &TImovel::SuColetaLixo},
        {"ed_esgoto", &TImovel::SuEsgoto},
        {"ed_sarjeta", &TImovel::SuSarjeta},
        {"ed_galeria_pluvial", &TImovel::SuGaleriaPluvial},
        {"ed_telefone", &TImovel::SuTelefone},
        {"ed_fossa", &TImovel::SuFossa},
        {"ed_poco", &TImovel::SuPoco}};
    for (const auto& [nome, get] : servicos)
        Listas[nome].Posicao = (AImovel.*get)() == "S" ? 0 : 1;
}

void TCadImovelPresenter::PreencherObjeto(TImovel& AImovel) {
    AImovel.SetComando(std::string(1, Comando == '\0' ? 'A' : Comando));
    AImovel.SetData(Zuv::Iptu::Sql::DataHoraServidor(ConexaoPrincipal()));
    AImovel.SetUsuario(Zuv::Iptu::TIptuShell::UsuarioLogado());
    AImovel.SetInscricaoDistrito(std::stoi(Digitos(Campos["ed_distrito"])));
    AImovel.SetInscricaoSetor(std::stoi(Digitos(Campos["ed_setor"])));
    AImovel.SetInscricaoQuadra(std::stoi(Digitos(Campos["ed_quadra"])));
    AImovel.SetInscricaoLote(std::stoi(Digitos(Campos["ed_lote"])));
    AImovel.SetInscricaoUnidade(std::stoi(Digitos(Campos["ed_unidade"])));
    AImovel.SetIdFatorLocalizacao(Inteiro(Campos["ed_fator_localizacao"]));
    AImovel.SetLogradouroId(Inteiro(Campos["ed_logradouro"]));
    AImovel.SetLogradouroIdBairro(Inteiro(Campos["ed_bairro"]));
    AImovel.SetLogradouroNumero(NuloTexto(Campos["ed_numero"]));
    AImovel.SetLogradouroComplemento(NuloTexto(Campos["ed_complemento"]));
    AImovel.SetLogradouroCep(NuloTexto(Digitos(Campos["ed_cep"])));
    AImovel.SetProprietarioTipo(Letra(Campos["ed_proprietario_tipo"]));
    const std::string documento = Digitos(Campos["ed_proprietario_cpf_cnpj"]);
    AImovel.SetProprietarioCpfCnpj(NuloTexto(documento));
    AImovel.SetProprietarioNome(Campos["ed_proprietario_nome"]);
    AImovel.SetIdProprietario(TNulo<int>());
    if (!documento.empty()) {
        auto contribuintes = Servico<Zuv::Model::IContribuinteService>();
        if (contribuintes->ExisteContribuinte(documento, 0)) {
            AImovel.SetProprietarioNome(contribuintes->GetNomeContribuinte(documento));
            AImovel.SetIdProprietario(contribuintes->GetIdContribuinte(documento));
        }
    }
    AImovel.SetCorrespondenciaId(Inteiro(Campos["ed_corresp_logradouro"]));
    AImovel.SetCorrespondenciaIdBairro(Inteiro(Campos["ed_corresp_bairro"]));
    AImovel.SetCorrespondenciaNumero(NuloTexto(Campos["ed_corresp_numero"]));
    AImovel.SetCorrespondenciaComplemento(NuloTexto(Campos["ed_corresp_complemento"]));
    AImovel.SetCorrespondenciaCep(NuloTexto(Digitos(Campos["ed_corresp_cep"])));
    for (const auto& f : FatoresTerrenoImovel()) {
        const auto& lista = Listas[f.Lista];
        // None chosen stays empty: an item id of 0 names no item and the database refuses it.
        (AImovel.*f.Set)(lista.Posicao >= 0
                             ? TNulo<int>(lista.Itens[static_cast<std::size_t>(lista.Posicao)].first)
                             : TNulo<int>());
    }
    AImovel.SetGleba(Posicao("ed_gleba") == 0 ? "S" : "N");
    const bool edificado = Posicao("cb_ft_ocu") > 0;
    for (const auto& f : FatoresEdificacaoImovel()) {
        const auto& lista = Listas[f.Lista];
        (AImovel.*f.Set)(edificado && lista.Posicao >= 0
                             ? TNulo<int>(lista.Itens[static_cast<std::size_t>(lista.Posicao)].first)
                             : TNulo<int>());
    }
    AImovel.SetIdIsencao(PaginaIsencao && Inteiro(Campos["ed_isencao"]) > 0
                             ? TNulo<int>(Inteiro(Campos["ed_isencao"]))
                             : TNulo<int>());
    const auto expedicao = LerData(Campos["ed_foro_data_expedicao"]);
    if (PaginaAforamento && expedicao && Posicao("ed_foro_tipo_proprietario") >= 0) {
        AImovel.SetForoDataExpedicao(*expedicao);
        AImovel.SetForoLivroRegistroNumero(Campos["ed_foro_numero_livro"]);
        AImovel.SetForoLivroRegistroFolha(Campos["ed_foro_numero_folha"]);
        AImovel.SetForoProprietarioTipo(Posicao("ed_foro_tipo_proprietario") + 1);
    } else {
        AImovel.SetForoDataExpedicao(TNulo<TDateTime>());
        AImovel.SetForoLivroRegistroNumero(TNulo<std::string>());
        AImovel.SetForoLivroRegistroFolha(TNulo<std::string>());
        AImovel.SetForoProprietarioTipo(TNulo<int>());
    }
    const int calcamento = Posicao("ed_calcamento_tipo");
    AImovel.SetSuCalcamento(calcamento <= 0 ? "N" : "S");
    AImovel.SetSuCalcamentoTipo(calcamento < 0 ? TNulo<std::string>()
                                               : TNulo<std::string>(std::to_string(calcamento + 1)));
    AImovel.SetSuCalcamentoTestada(Habilitado("ed_calcamento_testada")
                                       ? NuloDecimal(LerNumero(Campos["ed_calcamento_testada"]))
                                       : TNulo<TDecimal>());
    AImovel.SetSuIluminacaoTestada(Habilitado("ed_iluminacao_testada")
                                       ? NuloDecimal(LerNumero(Campos["ed_iluminacao_testada"]))
                                       : TNulo<TDecimal>());
    AImovel.SetSuLimpezaTestada(Habilitado("ed_limpeza_testada")
                                    ? NuloDecimal(LerNumero(Campos["ed_limpeza_testada"]))
                                    : TNulo<TDecimal>());
    AImovel.SetSuIluminacao(Posicao("ed_iluminacao") == 0 ? "S" : "N");
    AImovel.SetSuLimpeza(Posicao("ed_limpeza") == 0 ? "S" : "N");
    const std::pair<const char*, void (TImovel::*)(const std::string&)> servicos[] = {
        {"ed_agua", &TImovel::SetSuAgua},
        {"ed_coleta_lixo", &TImovel::SetSuColetaLixo},
        {"ed_esgoto", &TImovel::SetSuEsgoto},
        {"ed_sarjeta", &TImovel::SetSuSarjeta},
        {"ed_galeria_pluvial", &TImovel::SetSuGaleriaPluvial},
        {"ed_telefone", &TImovel::SetSuTelefone},
        {"ed_fossa", &TImovel::SetSuFossa},
        {"ed_poco", &TImovel::SetSuPoco}};
    for (const auto& [nome, set] : servicos)
        (AImovel.*set)(Posicao(nome) == 0 ? "S" : "N");
    AImovel.SetAreaTerreno(NuloDecimal(LerNumero(Campos["ed_area_terreno"])));
    AImovel.SetTestadaImovel(NuloDecimal(LerNumero(Campos["ed_testada_imovel"])));
    AImovel.SetAreaUnidade(Habilitado("ed_area_unidade") ? NuloDecimal(LerNumero(Campos["ed_area_unidade"]))
                                                         : TNulo<TDecimal>());
    AImovel.SetAreaTotalEdificacao(Habilitado("ed_area_total_edificacao")
                                       ? NuloDecimal(LerNumero(Campos["ed_area_total_edificacao"]))
                                       : TNulo<TDecimal>());
    const auto pavimentos = LerNumero(Campos["ed_qtd_pavimentos"]);
    AImovel.SetQtdPavimentosEdificacao(Habilitado("ed_qtd_pavimentos") && pavimentos
                                           ? TNulo<int>(static_cast<int>(pavimentos->ToDouble()))
                                           : TNulo<int>());
    if (Comando == 'I' || Comando == 'A')
        HistoricoIsencao(AImovel);
}

void TCadImovelPresenter::HistoricoIsencao(const TImovel& AImovel) {
    std::string historico;
    if (AImovel.IdIsencao().HasValue() &&
        (FIsencaoCarregada == 0 || AImovel.IdIsencao().Value() != FIsencaoCarregada))
        historico = "Motivo da isenção: " + Campos["lb_isencao"];
    else if (!AImovel.IdIsencao().HasValue() && FIsencaoCarregada > 0)
        historico = "Isenção de IPTU/TSU cancelada.";
    if (historico.empty())
        return;
    // Written at once, outside the property's own save: it stays also when that save fails.
    auto db = ConexaoPrincipal();
    auto entrada = std::make_shared<Zuv::Model::TImovelHistorico>();
    entrada->SetCodigoImovel(AImovel.Codigo());
    entrada->SetTipoHistorico("ISENCAO_IPTU_TSU");
    entrada->SetHistorico(historico);
    entrada->SetUsuario(Zuv::Iptu::TIptuShell::UsuarioLogado());
    entrada->SetDataHora(Zuv::Iptu::Sql::DataHoraServidor(db));
    Vantrel::Persistence::TGenericDAO<Zuv::Model::TImovelHistorico> dao(false, db);
    auto tr = db->BeginTransaction();
    dao.Save(entrada);
    dao.Flush();
    tr->Commit();
}

bool TCadImovelPresenter::SairUnidade(int ACodigoImovel, const std::string& AFocoPara) {
    const char* inscricao[] = {"ed_distrito", "ed_setor", "ed_quadra", "ed_lote", "ed_unidade"};
    int partes[5];
    for (int i = 0; i < 5; ++i) {
        const std::string t = Digitos(Campos[inscricao[i]]);
        if (t.empty() || t.size() > 4)
            return true;
        partes[i] = std::stoi(t);
    }
    for (const char* outro : {"ed_distrito", "ed_setor", "ed_quadra", "ed_lote", "btCancelar"})
        if (AFocoPara == outro)
            return true;
    if (!Servico<Zuv::Model::IImovelService>()->ExisteImovel(partes[0], partes[1], partes[2], partes[3],
                                                             partes[4], Comando == 'I' ? 0 : ACodigoImovel))
        return true;
    AvisarImovel("Já existe um imóvel cadastrado com a mesma localização cartográfica informada!");
    if (Focar)
        Focar("ed_unidade");
    return false;
}

void TCadImovelPresenter::EntrarNome(TImovel& AImovel) {
    const std::string documento = Digitos(Campos["ed_proprietario_cpf_cnpj"]);
    if (!documento.empty()) {
        const std::string nome = Servico<Zuv::Model::IContribuinteService>()->GetNomeContribuinte(documento);
        if (!nome.empty()) {
            Campos["ed_proprietario_nome"] = nome;
            AImovel.SetIdProprietario(
                Servico<Zuv::Model::IContribuinteService>()->GetIdContribuinte(documento));
            return;
        }
    }
    AImovel.SetIdProprietario(TNulo<int>());
}

bool TCadImovelPresenter::UsarEnderecoImovel() {
    if (!TDialogUtils::Confirmation("Confirmação",
                                    "Deseja usar o endereço do imóvel como endereço para correspondência?",
                                    Vantrel::Core::TDialogButton::bNo))
        return false;
    for (const char* parte : {"logradouro", "numero", "complemento", "bairro", "cep"})
        Campos[std::string("ed_corresp_") + parte] = Campos[std::string("ed_") + parte];
    return true;
}

bool TCadImovelPresenter::UsarEnderecoProprietario() {
    if (!TDialogUtils::Confirmation(
            "Confirmação", "Deseja usar o endereço do proprietário como endereço para correspondência?",
            Vantrel::Core::TDialogButton::bNo))
        return false;
    const std::string documento = Digitos(Campos["ed_proprietario_cpf_cnpj"]);
    auto contribuintes = Servico<Zuv::Model::IContribuinteService>();
    const int id = documento.empty() || !contribuintes->ExisteContribuinte(documento, 0)
                       ? 0
                       : contribuintes->GetIdContribuinte(documento);
    auto contribuinte = id > 0 ? contribuintes->Find(TValue(id)) : nullptr;
    if (!contribuinte) {
        TDialogUtils::ShowMessage("Proprietário informado não está cadastrado no sistema!",
                                  TMsgDlgType::mtInformation);
        return false;
    }
    const auto logradouro = contribuinte->Logradouro();
    const auto bairro = contribuinte->Bairro();
    Campos["ed_corresp_logradouro"] = logradouro ? std::to_string(logradouro->IdLogradouro()) : std::string();
    Campos["ed_corresp_numero"] = contribuinte->EnderecoNumero();
    Campos["ed_corresp_complemento"] = contribuinte->EnderecoComplemento().ValueOrDefault(std::string());
    Campos["ed_corresp_bairro"] = bairro ? std::to_string(bairro->IdBairro()) : std::string();
    Campos["ed_corresp_cep"] = contribuinte->Cep();
    return true;
}

void TCadImovelPresenter::EntrarCorrespondencia(const TImovel& AImovel) {
    const bool ruaVazia = Aparar(Campos["ed_corresp_logradouro"]).empty();
    const bool bairroVazio = Aparar(Campos["ed_corresp_bairro"]).empty();
    if (AImovel.IdProprietario().HasValue() && (ruaVazia || bairroVazio))
        UsarEnderecoProprietario();
    else if (!ruaVazia && !bairroVazio)
        return;
    else if (!Aparar(Campos["ed_logradouro"]).empty() || !Aparar(Campos["ed_bairro"]).empty())
        UsarEnderecoImovel();
}

bool TCadImovelPresenter::AntesDeSalvar(const std::shared_ptr<TImovel>& AEntidade) {
    TImovel& AImovel = *AEntidade;
    auto imoveis = Servico<Zuv::Model::IImovelService>();
    bool novaLinha = false;
    if (Comando == 'I') {
        AImovel.SetId(0);
        AImovel.SetCodigo(imoveis->getProxCodigoImovel(true));
        AImovel.SetSequencial(1);
        novaLinha = true;
    } else if (!ManterSequencial) {
        AImovel.SetId(0);
        AImovel.SetSequencial(imoveis->getProxSequencial(AImovel.Codigo()));
        novaLinha = true;
    }
    AImovel.SetSenhaWeb(NuloTexto(imoveis->GetSenhaWeb(AEntidade)));
    return novaLinha;
}

bool TCadImovelPresenter::Salvar(const std::shared_ptr<TImovel>& AImovel,
                                 Vantrel::Persistence::TGenericDAO<TImovel>& ADao) {
    if (!Validar(AImovel->Codigo()))
        return false;
    PreencherObjeto(*AImovel);
    const Platform::Orm::TObjectRef objeto = Platform::Orm::TObjectRef::Of(AImovel);
    auto tr = ADao.Connection()->BeginTransaction();
    // A new version is a new row: the loaded one leaves the manager as it was before the entity takes its new
    // key. The loaded row kept is only flushed, with its values as read in the update's condition.
    const bool anexado = ADao.Manager().IsAttached(objeto);
    if (anexado && (Comando == 'I' || !ManterSequencial))
        ADao.Evict(objeto);
    if (AntesDeSalvar(AImovel))
        ADao.Save(AImovel);
    else if (!anexado)
        ADao.Update(AImovel);
    ADao.Flush();
    tr->Commit();
    return true;
}

} // namespace Zuv::Ui::Iptu
