// "Parâmetros da Empresa": the municipality parameters row on the base register form, opened on the one row
// (edit mode, or insert mode on an empty table); its rules are TRegrasParametros and TTesteCredenciaisAdn.
// The address cascade state, city (restricted to the state), street and district (restricted to the city),
// the 13 revenue lookups, the document pages, the NFS-e integration page with its credentials test, and the
// three JPEG boxes that keep the chosen file's bytes.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <cstddef>
#include <span>
#include <string>
#include "Platform.Rtl.Text.h"
#include "Vantrel.UI.Base.Cadastro.h"
#include "Vantrel.UI.CamposDaTela.h"
#include "Zuv.Registers.Parametros.h"
#include "Zuv.Ui.Registers.Endereco.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace Platform::Widgets {
class TButtonEdit;
class TEdit;
} // namespace Platform::Widgets

namespace Zuv::Ui::Registers {

// The kind of control of each field of the form: a plain edit, a masked one (CNPJ, phone, CEP), a fixed list,
// a percentage, a whole number, a memo, a lookup, an image box and a label the form writes.
enum class TControleEmpresa { Texto, Mascara, Lista, Numero, Inteiro, Memo, Lookup, Imagem, Rotulo };
using RCampoEmpresaTela = RCampoDaTela<Zuv::Registers::TCampoEmpresa, TControleEmpresa>;
inline constexpr std::size_t NumeroDeCamposEmpresa =
    static_cast<std::size_t>(Zuv::Registers::TCampoEmpresa::CadastrarPrimeiro) + 1;
// The form's one table of its fields' controls, in the order of TCampoEmpresa.
std::span<const RCampoEmpresaTela> CamposEmpresa();

} // namespace Zuv::Ui::Registers

template <> struct Zuv::Ui::TCamposDaTela<Zuv::Registers::TCampoEmpresa> {
    static std::span<const Ui::Registers::RCampoEmpresaTela> Campos() {
        return Ui::Registers::CamposEmpresa();
    }
};

namespace Zuv::Ui::Registers {

class TFParametrosEmpresa : public TFVantrelUIBaseCadastro {
    Q_OBJECT
public:
    using TConexao = std::function<std::shared_ptr<Platform::Db::IDBConnection>()>;

    // What the form asks of the program; tests give their own.
    struct RServicos {
        std::function<bool(const std::string&)> CnpjValido;
        std::function<bool(int)> CertidaoProxNumeroValido;
        std::function<int()> HabiteIdAtual;
        std::function<void(int)> SetHabiteIdAtual;
        std::function<bool(int)> HabiteProxNumeroValido;
        Zuv::Registers::TTesteCredenciaisAdn::TCnpjDoPerfil CnpjDoPerfil;
        // The administration portal where the municipality obtains its credentials (a setting) and its
        // opener.
        std::string UrlPortal;
        std::function<bool(const std::string&)> AbrirURL;
        // The addresses of the NFS-e web API and of its authorisation server in use ("instalacao.ini"; empty
        // when not set), shown on the integration's page.
        std::string EnderecoApiNfse, EnderecoAutorizacaoNfse;
        // The largest image file taken, in bytes (a setting).
        std::size_t TamanhoMaximoImagem = 1024 * 1024;
        // A new data-access object on the save's connection for the images.
        std::function<std::shared_ptr<Vantrel::Persistence::IDAO<>>()> NovoDaoImagens;
    };
    // The program's services: the container's occupancy service, the installation's settings, the web API.
    static RServicos ServicosDoPrograma();

    explicit TFParametrosEmpresa(QWidget* AParent = nullptr, TConexao AConnection = nullptr,
                                 std::optional<RServicos> AServicos = std::nullopt);
    ~TFParametrosEmpresa() override;

    // A field's control, its caption (a label field: the label itself) and a lookup's description label;
    // null for a field without one.
    QWidget* Controle(Zuv::Registers::TCampoEmpresa ACampo) const;
    QLabel* Rotulo(Zuv::Registers::TCampoEmpresa ACampo) const;
    QLabel* RotuloLookup(Zuv::Registers::TCampoEmpresa ACampo) const;
    // The same found by the control's object name ("ed_cep"; "lb_cidade" a lookup's label).
    QWidget* Controle(const std::string& ANome) const;
    QLabel* Rotulo(const std::string& ANome) const;
    // The object name of a lookup's description label ("lb_cidade" for "ed_cidade").
    static std::string NomeDoRotuloLookup(Zuv::Registers::TCampoEmpresa ACampo);
    RServicos& Servicos() { return FServicos; }

    // The page's button: the test and, when it passes, the information.
    void spdTestarCredenciaisAdnClick();
    bool TestarCredenciaisAdn();
    // The portal link.
    void Label72Click();
    void edNotaSerieExit();
    bool ValidarCampos();
    // The registers to fill before the parameters can be saved: the required lookups whose register is empty,
    // named with the menu that opens them in the label "lb_cadastrar_primeiro" (hidden when there is none).
    void AvisarCadastrosVazios();

    // The image boxes: 0 logo 1, 1 logo 2, 2 invoice signature.
    static constexpr int QtdImagens = 3;
    // Loads the file into the box; false (a message shown, the box unchanged) when it cannot be read, is too
    // large or holds no JPEG image.
    bool CarregarImagemDoArquivo(int ABox, const std::string& ACaminho);
    void LimparImagem(int ABox);
    const std::optional<Platform::Rtl::TBytes>& Imagem(int ABox) const { return FImagens[ABox]; }
    QLabel* CaixaImagem(int ABox) const { return FCaixas[ABox]; }

    void PreencherObjeto() override;
    void PreencherCampos() override;
    void DepoisDeSalvar() override;
    bool ValidarAntesDeSalvar() override { return ValidarCampos(); }
    void DepoisDeNovo() override;
    void DepoisDeEditar() override;
    std::string NomeClasse() const override { return "TFParametrosEmpresa"; }

private:
    Zuv::Registers::TCamposParametros Campos() const;
    void Mostrar(const Zuv::Registers::TCamposParametros& ACampos);
    void EscolherImagem(int ABox);
    void MostrarImagem(int ABox);
    void HabilitarEndereco();
    void AvisarParametro(const Zuv::Registers::RRecusaParametro& ARecusa);
    bool Editando();
    std::string Texto(Zuv::Registers::TCampoEmpresa ACampo) const;

    RServicos FServicos;
    std::map<Zuv::Registers::TCampoEmpresa, QWidget*> FControles;
    std::map<Zuv::Registers::TCampoEmpresa, QLabel*> FRotulos, FRotulosLookup;
    // The controls the form's own rules reach one by one.
    QComboBox* ed_uf = nullptr;
    Platform::Widgets::TButtonEdit *ed_cidade = nullptr, *ed_logradouro = nullptr, *ed_bairro = nullptr;
    QLineEdit *edNotaSerie = nullptr, *ed_adn_api_client_id = nullptr;
    Platform::Widgets::TEdit* ed_adn_api_client_secret = nullptr;
    RCidadeDoEndereco FCidade;
    std::optional<Platform::Rtl::TBytes> FImagens[QtdImagens];
    QLabel* FCaixas[QtdImagens] = {};
    std::string FHabiteMostrado;
    TConexao FConexao;
    bool FCarregando = false;
};

} // namespace Zuv::Ui::Registers
