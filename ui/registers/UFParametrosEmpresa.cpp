// The municipality parameters form ("Parâmetros da Empresa") on the base register form, on its one row.
#include "UFParametrosEmpresa.h"
#include <array>
#include <QBuffer>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>
#include "DataService.Interfaces.h"
#include "Entidades.Zuv.h"
#include "Platform.Di.Container.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.IniFiles.h"
#include "Platform.Widgets.ButtonEdit.h"
#include "Platform.Widgets.Controls.h"
#include "Platform.Widgets.Pages.h"
#include "RestService.VantrelApi.h"
#include "UFCadReceitas.h"
#include "UFCadRegistro.h"
#include "OpenApiRest.h"
#include "Platform.Rtl.Threads.h"
#include "UFAguarde.h"
#include "UFCadTabelasShell.h"
#include "app/UFuncoes.h"
#include "VantrelApiDtos.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.UI.Arquivos.h"
#include "Vantrel.UI.ButtonEdit.Manager.h"
#include "Vantrel.UI.Campos.h"
#include "Vantrel.Utils.Dialog.h"
#include "uInstallationSettings.h"
#include "Vantrel.UI.Texto.h"

namespace Zuv::Ui::Registers {

using Platform::Widgets::TButtonEdit;
using Platform::Widgets::TCurrencyEdit;
using Platform::Widgets::TMaskEdit;
using Zuv::Registers::RRecusaParametro;
using Zuv::Registers::TCampoEmpresa;
using Zuv::Registers::TCamposParametros;
using Zuv::Registers::TRegrasParametros;
using Zuv::Registers::TTipoAvisoParametro;

namespace {

using C = TCampoEmpresa;
using K = TControleEmpresa;

// Ties a field's key to its widget name and its kind of control. The kind has effects further
// down: numero builds a currency box for Numero and a plain box for Inteiro, and Mostrar groups
// the thousands of Inteiro fields alone. The order of the rows matters, as the check after the
// table shows.
constexpr std::array<RCampoEmpresaTela, NumeroDeCamposEmpresa> TabelaEmpresa{{
    {C::Empresa, "ed_empresa", K::Texto},
    {C::Cnpj, "ed_cnpj", K::Mascara},
    {C::Slogan, "ed_slogan", K::Texto},
    {C::Email, "ed_email", K::Texto},
    {C::Site, "ed_site", K::Texto},
    {C::Fone, "ed_fone", K::Texto},
    {C::Cep, "ed_cep", K::Mascara},
    {C::Uf, "ed_uf", K::Lista},
    {C::Cidade, "ed_cidade", K::Lookup},
    {C::Logradouro, "ed_logradouro", K::Lookup},
    {C::Numero, "ed_numero", K::Texto},
    {C::Complemento, "ed_complemento", K::Texto},
    {C::Bairro, "ed_bairro", K::Lookup},
    {C::MultaDiaria, "ed_multa_diaria", K::Numero},
    {C::MultaTeto, "ed_multa_teto", K::Numero},
    {C::ExibirMultaJuros, "ed_exibir_multa_juros", K::Lista},
    {C::Tll, "ed_tll", K::Lookup},
    {C::Taxa, "ed_taxa", K::Lookup},
    {C::Irpj, "ed_irpj", K::Lookup},
    {C::Irpf, "ed_irpf", K::Lookup},
    {C::Inss, "ed_inss", K::Lookup},
    {C::Iss, "ed_iss", K::Lookup},
    {C::Itbi, "ed_itbi", K::Lookup},
    {C::Habite, "ed_habite", K::Lookup},
    {C::Iptu, "ed_iptu", K::Lookup},
    {C::Tcl, "ed_tcl", K::Lookup},
    {C::Tcc, "ed_tcc", K::Lookup},
    {C::Tip, "ed_tip", K::Lookup},
    {C::Tlp, "ed_tlp", K::Lookup},
    {C::NumeracaoNota, "ed_numeracao_nota", K::Lookup},
    {C::NotaSerie, "edNotaSerie", K::Texto},
    {C::ImprimirOp, "ed_imprimir_op", K::Lista},
    {C::PreencherDataNaOp, "ed_preencher_data_na_op", K::Lista},
    {C::ExibirInfoCreditoContaCorrenteOp, "ed_exibir_info_credito_conta_corrente_op", K::Lista},
    {C::ExibirCarimboNaOp, "ed_exibir_carimbo_na_op", K::Lista},
    {C::ExibirNaNf, "ed_exibir_na_nf", K::Lista},
    {C::ExibirNaOp, "ed_exibir_na_op", K::Lista},
    {C::ImprimirNotaAposPagamento, "ed_imprimir_nota_apos_pagamento", K::Lista},
    {C::ImprimirNotaAposPagamentoTexto, "ed_imprimir_nota_apos_pagamento_texto", K::Memo},
    {C::AssinaturaOp1, "ed_assinatura_op1", K::Texto},
    {C::AssinaturaOp2, "ed_assinatura_op2", K::Texto},
    {C::AssinaturaNota1, "ed_assinatura_nota1", K::Texto},
    {C::AssinaturaNota2, "ed_assinatura_nota2", K::Texto},
    {C::ImgArquivoAssinaturaNF, "edImgArquivoAssinaturaNF", K::Imagem},
    {C::AdnApiAmbiente, "ed_adn_api_ambiente", K::Lista},
    {C::AdnApiClientId, "ed_adn_api_client_id", K::Texto},
    {C::AdnApiClientSecret, "ed_adn_api_client_secret", K::Texto},
    {C::AssinaturaAlvara1, "ed_assinatura_alvara1", K::Texto},
    {C::AssinaturaAlvara2, "ed_assinatura_alvara2", K::Texto},
    {C::ImprimirAlvaraAposPagamento, "ed_imprimir_alvara_apos_pagamento", K::Lista},
    {C::ImprimirAlvaraAposPagamentoTexto, "ed_imprimir_alvara_apos_pagamento_texto", K::Memo},
    {C::AlvaraCobrarTaxa, "ed_alvara_cobrar_taxa", K::Lista},
    {C::AssinaturaItbi1, "ed_assinatura_itbi1", K::Texto},
    {C::AssinaturaItbi2, "ed_assinatura_itbi2", K::Texto},
    {C::ImprimirItbiAposPagamento, "ed_imprimir_itbi_apos_pagamento", K::Lista},
    {C::ImprimirItbiAposPagamentoTexto, "ed_imprimir_itbi_apos_pagamento_texto", K::Memo},
    {C::HabiteProxNumero, "ed_habite_prox_numero", K::Inteiro},
    {C::AssinaturaHabite1, "ed_assinatura_habite1", K::Texto},
    {C::AssinaturaHabite2, "ed_assinatura_habite2", K::Texto},
    {C::HabiteCobrarTaxa, "ed_habite_cobrar_taxa", K::Lista},
    {C::HabiteCalculo, "ed_habite_calculo", K::Lista},
    {C::HabiteTexto1, "ed_habite_texto1", K::Memo},
    {C::HabiteTexto2, "ed_habite_texto2", K::Memo},
    {C::ImprimirHabiteAposPagamento, "ed_imprimir_habite_apos_pagamento", K::Lista},
    {C::ImprimirHabiteAposPagamentoTexto, "ed_imprimir_habite_apos_pagamento_texto", K::Memo},
    {C::AssinaturaCertidao1, "ed_assinatura_certidao1", K::Texto},
    {C::AssinaturaCertidao2, "ed_assinatura_certidao2", K::Texto},
    {C::CertidaoValidadeDias, "ed_certidao_validade_dias", K::Inteiro},
    {C::CertidaoProxNumero, "ed_certidao_prox_numero", K::Inteiro},
    {C::ModeloCertidaoNegativa, "ed_modelo_certidao_negativa", K::Lookup},
    {C::PrefeitoNome, "ed_prefeito_nome", K::Texto},
    {C::PrefeitoCargo, "ed_prefeito_cargo", K::Texto},
    {C::SecretarioNome, "ed_secretario_nome", K::Texto},
    {C::SecretarioCargo, "ed_secretario_cargo", K::Texto},
    {C::Logomarca1, "ed_logomarca1", K::Imagem},
    {C::Logomarca2, "ed_logomarca2", K::Imagem},
    {C::CadastrarPrimeiro, "lb_cadastrar_primeiro", K::Rotulo},
}};
// Checked while compiling: if the table's order fails this test the build stops, so a new field
// needs its row in the right place and not merely at the end.
static_assert(TabelaNaOrdemDosCampos(TabelaEmpresa, NumeroDeCamposEmpresa));

// Turns what is typed into lower case.
class TMinusculasParametro : public QValidator {
public:
    using QValidator::QValidator;
    // The text is changed in place through the reference and the answer is Acceptable whatever was
    // typed, so no key is refused; a capital letter simply turns into a small one.
    State validate(QString& AInput, int&) const override {
        AInput = AInput.toLower();
        return Acceptable;
    }
};

// A lookup's code: upper case, of digits only when the key is a number, at most AMaximo characters typed (a
// longer key written by the form, a shown row's or the popup's choice, is kept whole).
class TCodigoParametro : public QValidator {
public:
    // AMaximo is the longest text that may be typed and ADigitos restricts it to digits. AParent
    // owns the validator, so the edit it serves also deletes it.
    TCodigoParametro(int AMaximo, bool ADigitos, QObject* AParent)
        : QValidator(AParent), FMaximo(AMaximo), FDigitos(ADigitos) {}
    // With AMaximo 1 and ADigitos set, "7" is accepted while "12" and "A" are Invalid, which makes
    // the line edit refuse the keystroke. Empty text passes, so the box can be cleared.
    State validate(QString& AInput, int&) const override {
        AInput = AInput.toUpper();
        // The limit is kept here and not with the edit's own maximum length because that one would
        // cut a longer key written by setText, leaving a different key in the box.
        if (AInput.size() > FMaximo)
            return Invalid;
        if (FDigitos)
            for (const QChar c : AInput)
                if (!c.isDigit())
                    return Invalid;
        return Acceptable;
    }

private:
    int FMaximo;
    bool FDigitos;
};

// A whole number with its thousands grouped ("1.234"); a number with a fraction, or text that is none, stays
// as typed, so that the checks before the save read what was typed.
QString InteiroAgrupado(const QString& ATexto) {
    // Trimming serves the parsing alone: wherever the text is not regrouped it goes back exactly
    // as it came, blanks included.
    const std::string texto = Platform::Rtl::Trim(ATexto.toStdString());
    if (texto.empty())
        return ATexto;
    try {
        const auto valor = Platform::Rtl::TDecimal::ParseBR(texto);
        // A number equal to its own whole part has no fraction. "1234" and "1.234" both read 1234
        // and become "1.234", while "1234,5" differs from 1234 and is returned untouched.
        if (!(valor.Trunc(0) == valor))
            return ATexto;
        return QString::fromStdString(Platform::Rtl::FormatFloat(",0", valor));
    } catch (const std::exception&) {
        // Text that cannot be parsed is not an error here. This runs when the user leaves a box,
        // and the checks before the save are the ones that answer for it.
        return ATexto;
    }
}

// Shared by simNao and the "Exibir no DAM" list, so both offer the same two items in the same
// order.
const char* const SimNaoParametro[] = {"S - Sim", "N - Não"};

// The thirteen revenue lookups: edit, label, popup title, message when not found.
struct RReceitaParametro {
    TCampoEmpresa Campo;
    const char *Rotulo, *Titulo, *Mensagem;
};
// The constructor walks this table to build the edit and to register its popup in one go, so a
// further revenue needs a row here as well as its row in TabelaEmpresa.
const RReceitaParametro ReceitasParametro[] = {
    {C::Tll, "TLL...:", "Escolha a Receita da TLL", "TLL não encontrada!"},
    {C::Taxa, "Tx Exp:", "Escolha a Receita da Taxa", "Taxa não encontrada!"},
    {C::Irpj, "IRPJ..:", "Escolha a Receita do IRPJ", "IRPJ não encontrado!"},
    {C::Irpf, "IRPF..:", "Escolha a Receita do IRPF", "IRPF não encontrado!"},
    {C::Inss, "INSS..:", "Escolha a Receita do INSS", "INSS não encontrado!"},
    {C::Iss, "ISSQN.:", "Escolha a Receita do ISS", "ISS não encontrado!"},
    {C::Itbi, "ITBI..:", "Escolha a Receita do ITBI", "ITBI não encontrado!"},
    {C::Habite, "Habite:", "Escolha a Receita do Habite-se", "Habite-se não encontrado!"},
    {C::Iptu, "IPTU:", "Escolha a Receita do IPTU", "IPTU não encontrado!"},
    {C::Tcl, "TCL.:", "Escolha a Receita da TCL", "TCL não encontrado!"},
    {C::Tcc, "TCC.:", "Escolha a Receita da TCC", "TCC não encontrado!"},
    {C::Tip, "TIP.:", "Escolha a Receita da TIP", "TIP não encontrado!"},
    {C::Tlp, "TLP.:", "Escolha a Receita da TLP", "TLP não encontrado!"},
};

// Opens the settings file again on each call. A failure that raises a standard exception gives
// APadrao, so the form still opens with its defaults when the file or the settings object is not
// available.
std::string ConfiguracaoParametro(const char* AChave, const std::string& APadrao) {
    try {
        const auto settings = Zuv::App::TInstallationSettings::Instance();
        Platform::Rtl::TMemIniFile ini(settings->FilePath());
        return ini.ReadString(Zuv::App::TInstallationSettings::Section, AChave, APadrao);
    } catch (const std::exception&) {
        return APadrao;
    }
}

} // namespace

// The span points at the constant table, which lives as long as the program, so callers may keep
// it.
std::span<const RCampoEmpresaTela> CamposEmpresa() {
    return TabelaEmpresa;
}

// The services used when the constructor receives none. The addresses and the image limit are read
// right here, so a form already open keeps the old values when the settings file changes; the
// functions do their work later, when called.
TFParametrosEmpresa::RServicos TFParametrosEmpresa::ServicosDoPrograma() {
    RServicos s;
    s.CnpjValido = [](const std::string& ADigitos) { return Zuv::App::TValidacao::ValidaCNPJ(ADigitos); };
    s.CertidaoProxNumeroValido = [](int n) {
        return Zuv::App::TFuncoesCertidaoNegativa::ProxNumeroValido(n);
    };
    // Resolves the service from the container at the moment of use and not while the form is being
    // built, so the three functions below that copy this lambda hold no instance of their own.
    auto habite = [] { return Platform::Di::GlobalContainer().Resolve<Zuv::Model::IHabiteService>(); };
    // This is the current number of the sequence, not the next one: the form shows it plus 1 and
    // stores what was typed minus 1.
    s.HabiteIdAtual = [habite] { return habite()->getIdAtual(); };
    s.SetHabiteIdAtual = [habite](int n) { habite()->setIdAtual(n); };
    s.HabiteProxNumeroValido = [habite](int n) { return habite()->ProxNumeroValido(n); };
    // Gives the CNPJ that the service has on record for these credentials. A failure comes out as
    // an exception whose text can be shown to the user, which the credentials test relies on for
    // its message.
    s.CnpjDoPerfil = [](const std::string& AId, const std::string& ASegredo) {
        std::string cnpj;
        // Writes its answer into the local cnpj through a reference, so it must not be kept beyond
        // this call.
        const auto perguntar = [&] {
            const auto api = Zuv::Nfse::Api::CreateVantrelApi(AId, ASegredo);
            const auto perfil = api->GetTenantProfile();
            // An answer that arrived but held no profile counts as a failure; otherwise an empty
            // CNPJ would be returned and compared as if it were real.
            if (!perfil)
                throw Platform::Rtl::Exception("A resposta do serviço não pôde ser lida.");
            cnpj = perfil->Cnpj();
        };
        // The wait window is used on the main thread and when no other wait is running; from
        // another thread, or inside a wait, the question is asked in place. Both ways share this
        // try, so a failure that comes out of either gets the same messages.
        try {
            // The service may take up to its time limit to answer: the window keeps drawing the wait window.
            if (Platform::Rtl::TThread::IsMainThread() && !Zuv::Ui::TFAguarde::EmProcessamento())
                Zuv::Ui::TFAguarde::ShowProcess(perguntar,
                                                "Testando as credenciais no serviço da NFS-e nacional...");
            else
                perguntar();
        } catch (const Zuv::Nfse::Api::EOpenApiClientException& e) {
            // A reason found by the helper wins over the HTTP status. With no reason and a
            // response of status 401 the message ends in "(situação HTTP 401)."; an exception
            // without a response shows 0.
            const std::string motivo = Zuv::Nfse::Api::MotivoFalhaComunicacao(e);
            const int status = e.Response() ? e.Response()->StatusCode() : 0;
            throw Platform::Rtl::Exception(!motivo.empty()
                                               ? motivo
                                               : "O serviço da NFS-e nacional recusou a solicitação "
                                                 "(situação HTTP " +
                                                     std::to_string(status) + ").");
        } catch (const std::exception& e) {
            const std::string motivo = Zuv::Nfse::Api::MotivoFalhaComunicacao(e);
            // Without a communication reason the exception goes on unchanged, type and text
            // included. That is the way out for the unreadable answer raised in perguntar, unless
            // the helper has a reason for it.
            if (motivo.empty())
                throw;
            throw Platform::Rtl::Exception(motivo);
        }
        return cnpj;
    };
    // Empty when not configured, and then a click on the portal link does nothing.
    s.UrlPortal = ConfiguracaoParametro("PortalAdministrativoNfseUrl", "");
    // These two are for display on the integration page, where an empty one is replaced by the
    // name of the key to fill in.
    s.EnderecoApiNfse = ConfiguracaoParametro("NfseApiUrl", "");
    s.EnderecoAutorizacaoNfse = ConfiguracaoParametro("NfseAuthUrl", "");
    s.AbrirURL = [](const std::string& AUrl) { return Zuv::App::TFuncoes::AbrirURL(AUrl); };
    const std::string limite = ConfiguracaoParametro("TamanhoMaximoImagemKB", "1024");
    // atoi gives 0 for text that is no number, and zero or a negative value falls back to 1024 KB.
    // "512" becomes 524288 bytes and the fallback 1048576; the conversion to size_t comes before
    // the multiplication, so that product is not computed in int.
    const int kb = std::atoi(limite.c_str());
    s.TamanhoMaximoImagem = static_cast<std::size_t>(kb > 0 ? kb : 1024) * 1024;
    // Makes a new DAO on each call: one is created to load the pictures and another to store them.
    // A form given no such function leaves the pictures out of both.
    s.NovoDaoImagens = [] { return std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true); };
    return s;
}

// Builds the form in a fixed order: small helpers that create a control and record it, then the
// pages, then the popups and the address cascade, which need those controls and their labels. The
// base is constructed before the members, so it receives the connection before FConexao takes it
// by move.
TFParametrosEmpresa::TFParametrosEmpresa(QWidget* AParent, TConexao AConnection,
                                         std::optional<RServicos> AServicos)
    : TFVantrelUIBaseCadastro(QStringLiteral("ParametrosEmpresa"), "select * from tb_parametros", AParent,
                              AConnection),
      FServicos(AServicos ? std::move(*AServicos) : ServicosDoPrograma()), FConexao(std::move(AConnection)) {
    Presenter().SetDesignCaption("Parâmetros da Empresa");
    setWindowTitle(QStringLiteral("Parâmetros da Empresa"));
    SetClazz(typeid(Zuv::Model::TParametro));

    // One form layout for each page, created when the page gets its first row. Qt accepts a single
    // layout per widget, so a second one for the same page would not be installed and its rows
    // would be lost.
    std::map<QWidget*, QFormLayout*> formularios;
    auto formulario = [&](QWidget* APagina) -> QFormLayout* {
        if (auto it = formularios.find(APagina); it != formularios.end())
            return it->second;
        return formularios[APagina] = new QFormLayout(APagina);
    };
    // A row with one widget spans both columns, which sets the title apart from the captions below
    // it.
    auto titulo = [&](QWidget* APagina, const char* ATitulo) {
        auto* l = new QLabel(QStringLiteral("<b>%1</b>").arg(QString::fromUtf8(ATitulo)), APagina);
        formulario(APagina)->addRow(l);
    };
    // Where the control is wrapped in a row with a suffix, a button or a description, ALinha is
    // what goes into the layout, but the maps record AControle itself. Campos and Mostrar decide
    // by the type of the recorded widget, so recording the wrapper would make the field
    // unreadable.
    auto adicionar = [&](QWidget* APagina, TCampoEmpresa ACampo, const char* ARotulo, QWidget* AControle,
                         QWidget* ALinha = nullptr) {
        AControle->setObjectName(Q(Zuv::Ui::NomeDoCampo(ACampo)));
        auto* rotulo = new QLabel(QString::fromUtf8(ARotulo), APagina);
        formulario(APagina)->addRow(rotulo, ALinha ? ALinha : AControle);
        FControles[ACampo] = AControle;
        FRotulos[ACampo] = rotulo;
        return AControle;
    };
    // Upper (1), lower (-1) or unchanged (0) case.
    auto texto = [&](QWidget* APagina, TCampoEmpresa ACampo, const char* ARotulo, int ATamanho, int ACaixa,
                     bool AObrigatorio = false) {
        auto* e = ACaixa > 0 ? NovoCampoMaiusculo(nullptr, Q(Zuv::Ui::NomeDoCampo(ACampo)), ATamanho)
                             : new Platform::Widgets::TEdit();
        // Needed for the plain edit, which has no limit yet; the upper-case one already received
        // its size when it was created.
        e->setMaxLength(ATamanho);
        if (ACaixa < 0)
            e->setValidator(new TMinusculasParametro(e));
        // Tag 1 is how the helpers of this form mark a field that must be filled in.
        if (AObrigatorio)
            Platform::Widgets::SetTag(e, 1);
        return static_cast<QLineEdit*>(adicionar(APagina, ACampo, ARotulo, e));
    };
    auto lista = [&](QWidget* APagina, TCampoEmpresa ACampo, const char* ARotulo,
                     std::vector<const char*> AItens, bool AObrigatorio) {
        auto* combo = new QComboBox();
        for (const char* i : AItens)
            combo->addItem(QString::fromUtf8(i));
        // Qt selects the first item added to an empty combo box. Going back to -1 leaves the list
        // unanswered, so the first option is not stored just because nobody chose.
        combo->setCurrentIndex(-1);
        if (AObrigatorio)
            Platform::Widgets::SetTag(combo, 1);
        return static_cast<QComboBox*>(adicionar(APagina, ACampo, ARotulo, combo));
    };
    auto simNao = [&](QWidget* APagina, TCampoEmpresa ACampo, const char* ARotulo, bool AObrigatorio) {
        return lista(APagina, ACampo, ARotulo, {SimNaoParametro[0], SimNaoParametro[1]}, AObrigatorio);
    };
    // A percentage with its two decimals, or a whole number (its fraction typed is dropped when stored), as
    // the field's kind says.
    auto numero = [&](QWidget* APagina, TCampoEmpresa ACampo, const char* ARotulo, const char* ASufixo) {
        auto* linha = new QWidget();
        auto* h = new QHBoxLayout(linha);
        h->setContentsMargins(0, 0, 0, 0);
        QLineEdit* e = nullptr;
        // The kind in TabelaEmpresa decides: MultaDiaria gets a currency box, CertidaoValidadeDias
        // a plain box aligned to the right. Changing a field's kind therefore also changes the way
        // Campos reads it.
        if (Zuv::Ui::DescricaoDoCampo(ACampo).Controle == TControleEmpresa::Numero) {
            e = new TCurrencyEdit();
        } else {
            e = new Platform::Widgets::TEdit();
            e->setAlignment(Qt::AlignRight);
            // Lets digits and dots through, then at most one comma with digits, so "1.234,5" can
            // be typed but a letter or a minus sign cannot. Where the dots stand is not checked
            // here.
            e->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*(,[0-9]*)?")), e));
            // Regroups once the user leaves the box or presses Enter, "12345" becoming "12.345";
            // doing it at each key would move the cursor while typing. The edit is also the
            // context object, so the connection ends with it.
            connect(e, &QLineEdit::editingFinished, e, [e] { e->setText(InteiroAgrupado(e->text())); });
        }
        e->setMaximumWidth(140);
        // Unlike the other helpers this one has no choice to offer: the numbers of this form are
        // all marked as mandatory.
        Platform::Widgets::SetTag(e, 1);
        h->addWidget(e);
        h->addWidget(new QLabel(QString::fromUtf8(ASufixo)), 1);
        return adicionar(APagina, ACampo, ARotulo, e, linha);
    };
    auto memo = [&](QWidget* APagina, TCampoEmpresa ACampo, const char* ARotulo, bool AObrigatorio) {
        auto* m = new Platform::Widgets::TMemo();
        m->setMaximumHeight(70);
        if (AObrigatorio)
            Platform::Widgets::SetTag(m, 1);
        return adicionar(APagina, ACampo, ARotulo, m);
    };
    // ATamanho characters typed; the revenue, city, street and district keys hold digits only.
    auto lookup = [&](QWidget* APagina, TCampoEmpresa ACampo, const char* ARotulo, int ATamanho,
                      bool ADigitos, bool AObrigatorio) {
        // Puts the code box and the label for the description side by side. The label is kept in
        // FRotulosLookup, from where RotuloLookup hands it to the popup registration, so a field
        // has to pass through here before it is registered.
        auto* caixa = new QWidget();
        auto* h = new QHBoxLayout(caixa);
        h->setContentsMargins(0, 0, 0, 0);
        auto* edit = new TButtonEdit(caixa);
        edit->setMaximumWidth(110);
        // Codes of several characters get a plain length limit and digits only, whatever ADigitos
        // says. The one-character case uses TCodigoParametro, because there the chosen key may be
        // longer than what may be typed.
        if (ATamanho > 1) {
            edit->setMaxLength(ATamanho);
            edit->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
        } else {
            edit->setValidator(new TCodigoParametro(ATamanho, ADigitos, edit));
        }
        auto* rotulo = new QLabel(caixa);
        rotulo->setObjectName(Q(NomeDoRotuloLookup(ACampo)));
        h->addWidget(edit);
        h->addWidget(rotulo, 1);
        if (AObrigatorio)
            Platform::Widgets::SetTag(edit, 1);
        adicionar(APagina, ACampo, ARotulo, edit, caixa);
        FRotulosLookup[ACampo] = rotulo;
        return edit;
    };
    // ABox is the index of the picture in FCaixas and FImagens. This helper records the field by
    // itself instead of calling adicionar, so a picture has a control but no entry in FRotulos,
    // and Rotulo returns null for it.
    auto imagem = [&](QWidget* APagina, int ABox, TCampoEmpresa ACampo, const char* ARotulo,
                      const char* AAlterar, const char* AAlterarNome, const char* ALimpar,
                      const char* ALimparNome) {
        auto* caixa = new QLabel();
        caixa->setObjectName(Q(Zuv::Ui::NomeDoCampo(ACampo)));
        // The recorded control is a plain label, a type Campos does not read, so pictures never
        // appear among the field texts. Their bytes live in FImagens.
        FControles[ACampo] = caixa;
        // MostrarImagem scales the picture to the size of this box, so the size has to stay fixed
        // and not follow the picture shown.
        caixa->setFixedSize(260, 160);
        caixa->setAlignment(Qt::AlignCenter);
        caixa->setFrameShape(QFrame::Box);
        FCaixas[ABox] = caixa;
        auto* linha = new QWidget();
        auto* v = new QVBoxLayout(linha);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(caixa);
        auto* botoes = new QHBoxLayout();
        auto* alterar = new QPushButton(QString::fromUtf8(AAlterar));
        alterar->setObjectName(QString::fromUtf8(AAlterarNome));
        auto* limpar = new QPushButton(QString::fromUtf8(ALimpar));
        limpar->setObjectName(QString::fromUtf8(ALimparNome));
        botoes->addWidget(alterar);
        botoes->addWidget(limpar);
        botoes->addStretch();
        v->addLayout(botoes);
        if (ARotulo)
            formulario(APagina)->addRow(new QLabel(QString::fromUtf8(ARotulo)), linha);
        else
            formulario(APagina)->addRow(linha);
        // Both lambdas take the index by value, since the parameters of this helper are gone by
        // the time the button is clicked.
        connect(alterar, &QPushButton::clicked, this,
                [this, ABox] { Guarded([this, ABox] { EscolherImagem(ABox); }); });
        connect(limpar, &QPushButton::clicked, this,
                [this, ABox] { Guarded([this, ABox] { LimparImagem(ABox); }); });
    };

    // "Cadastro": identity and address on the left, the revenue codes and the late-payment charge on the
    // right.
    auto* cadastro = TabSheet1();
    // This page has a vertical layout of its own, so rows go to the two columns below and never to
    // the page itself through formulario.
    auto* pagina = new QVBoxLayout(cadastro);
    // The warning is recorded as a label and not as a control: Rotulo finds it for
    // AvisarCadastrosVazios, while Campos and Controle know nothing of it.
    auto* aviso = new QLabel(cadastro);
    aviso->setObjectName(Q(Zuv::Ui::NomeDoCampo(C::CadastrarPrimeiro)));
    aviso->setWordWrap(true);
    aviso->setStyleSheet(QStringLiteral("color: #a00000; font-weight: bold;"));
    // Stays hidden until AvisarCadastrosVazios finds an empty register.
    aviso->hide();
    FRotulos[C::CadastrarPrimeiro] = aviso;
    pagina->addWidget(aviso);
    auto* colunas = new QHBoxLayout();
    pagina->addLayout(colunas, 1);
    // The two columns are the pages that the helpers receive; their stretch factors share the
    // width three to two.
    auto* esquerda = new QWidget(cadastro);
    auto* direita = new QWidget(cadastro);
    colunas->addWidget(esquerda, 3);
    colunas->addWidget(direita, 2);
    texto(esquerda, C::Empresa, "Empresa.......:", 100, 1, true);
    auto* cnpj = new TMaskEdit(Platform::Widgets::TMaskKind::mkCNPJ);
    Platform::Widgets::SetTag(cnpj, 1);
    adicionar(esquerda, C::Cnpj, "CNPJ..........:", cnpj);
    texto(esquerda, C::Slogan, "Slogan........:", 100, 1);
    texto(esquerda, C::Email, "E-mail........:", 100, -1);
    texto(esquerda, C::Site, "Site..........:", 100, -1);
    // The telephone is kept as typed, as the documents print it ("(51) 3333-4444", an extension); one longer
    // than its column is refused before the save.
    texto(esquerda, C::Fone, "Fone:", 100, -1);
    titulo(esquerda, "Endereço");
    auto* cep = new TMaskEdit(Platform::Widgets::TMaskKind::mkCEP);
    Platform::Widgets::SetTag(cep, 1);
    adicionar(esquerda, C::Cep, "CEP:", cep);
    // The city depends on this list, so it is kept in a member that the cascade and
    // HabilitarEndereco read. No state is marked as mandatory.
    ed_uf = lista(esquerda, C::Uf, "Estado.....:", {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO",
                                                    "MA", "MG", "MS", "MT", "PA", "PB", "PE", "PI", "PR",
                                                    "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"},
                  false);
    // The three address lookups are created here and joined much later by VincularEndereco, which
    // needs all of them together with their labels.
    ed_cidade = lookup(esquerda, C::Cidade, "Cidade:", 7, true, false);
    ed_logradouro = lookup(esquerda, C::Logradouro, "Logradouro.:", 7, true, false);
    texto(esquerda, C::Numero, "Número:", 15, 1);
    texto(esquerda, C::Complemento, "Complemento:", 100, 1);
    ed_bairro = lookup(esquerda, C::Bairro, "Bairro.....:", 7, true, false);
    titulo(esquerda, "Multa e Juros");
    numero(esquerda, C::MultaDiaria, "Juros de Mora:", "%");
    numero(esquerda, C::MultaTeto, "Teto:", "%");
    lista(esquerda, C::ExibirMultaJuros, "Exibir no DAM:", {SimNaoParametro[0], SimNaoParametro[1]}, true);
    titulo(direita, "Códigos de Lançamento de Receitas");
    for (const auto& r : ReceitasParametro) {
        auto* edit = lookup(direita, r.Campo, r.Rotulo, 7, true, false);
        // RotuloLookup finds the label that the call just above has stored; in the reverse order
        // it would pass a null label to the registration.
        ButtonEditManager().RegistrarButtonEdit<Zuv::Model::TReceita, TFCadReceitas>(
            edit, RotuloLookup(r.Campo), "", "Descricao", r.Titulo, r.Mensagem, ModoPadraoLookup, false);
    }

    // "Nota Fiscal".
    auto* nota = AddPage(QStringLiteral("Nota Fiscal"));
    // The numbering key may hold letters, so it is put in upper case and not limited to digits;
    // one character can be typed, though a longer key picked in the popup stays whole.
    auto* numeracao = lookup(nota, C::NumeracaoNota, "Numeração da Nota...:", 1, false, true);
    edNotaSerie = texto(nota, C::NotaSerie, "Série da Nota.......:", 100, 0, true);
    // The helper adds no validator when the case is left unchanged, so this one replaces nothing.
    // It keeps letters out while typing; the final form of the series is given on leaving the box
    // and again by the checks before the save.
    edNotaSerie->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edNotaSerie));
    connect(edNotaSerie, &QLineEdit::editingFinished, this,
            [this] { Guarded([this] { edNotaSerieExit(); }); });
    simNao(nota, C::ImprimirOp, "Imprimir OP.........:", true);
    simNao(nota, C::PreencherDataNaOp, "Preencher Data na OP:", true);
    simNao(nota, C::ExibirInfoCreditoContaCorrenteOp,
           "Exibir Informação de Crédito em Conta Corrente na OP:", true);
    simNao(nota, C::ExibirCarimboNaOp, "Exibir Carimbo na Ordem de Pagamento:", false);
    titulo(nota, "Dados Bancários do Prestador");
    simNao(nota, C::ExibirNaNf, "Exibir na Nota Fiscal...............:", false);
    simNao(nota, C::ExibirNaOp, "Exibir na Ordem de Pagamento........:", false);
    titulo(nota, "Liberação de Impressão da Nota Fiscal");
    simNao(nota, C::ImprimirNotaAposPagamento, "Imprimir Nota Válida Somente Após Pagamento do DAM:", true);
    memo(nota, C::ImprimirNotaAposPagamentoTexto, "Texto da Marca d'água:", true);
    titulo(nota, "Assinatura da Ordem de Pagamento");
    texto(nota, C::AssinaturaOp1, "Linha 1:", 100, 1);
    texto(nota, C::AssinaturaOp2, "Linha 2:", 100, 1);
    // A tab control within the page. Its two tabs are pages of their own to the helpers, so each
    // gets its own form layout.
    auto* assinaturas = new QTabWidget(nota);
    assinaturas->setObjectName(QStringLiteral("PageControlAssinaturaNotaFiscal"));
    auto* linhasNota = new QWidget();
    auto* arquivoNota = new QWidget();
    assinaturas->addTab(linhasNota, QStringLiteral("Assinatura da Nota Fiscal"));
    assinaturas->addTab(arquivoNota, QStringLiteral("Arquivo de assinatura"));
    formulario(nota)->addRow(assinaturas);
    texto(linhasNota, C::AssinaturaNota1, "Linha 1:", 100, 1);
    texto(linhasNota, C::AssinaturaNota2, "Linha 2:", 100, 1);
    // Box 2 is the signature of the invoice. With no caption the box and its buttons take the full
    // width of the row.
    imagem(arquivoNota, 2, C::ImgArquivoAssinaturaNF, nullptr, "Alterar Assinatura", "btnAlterarAssinaturaNF",
           "Limpar Assinatura", "btnLimparAssinaturaNF");

    // "Integração NFS-e Nacional".
    auto* nfse = AddPage(QStringLiteral("Integração NFS-e Nacional"));
    auto* explicacao =
        new QLabel(QStringLiteral("Esta integração permite o compartilhamento das NFS-e emitidas "
                                  "localmente com o Ambiente Nacional do Padrão Nacional de NFS-e"));
    explicacao->setWordWrap(true);
    formulario(nfse)->addRow(explicacao);
    lista(nfse, C::AdnApiAmbiente,
          "Integração com o ADN:", {"0 - Desabilitada", "1 - Produção (ativo)", "2 - Homologação (testes)"},
          true);
    titulo(nfse, "Credenciais");
    // The case is left as typed for both credentials, unlike the names and addresses elsewhere on
    // the form.
    ed_adn_api_client_id = texto(nfse, C::AdnApiClientId, "Client ID....:", 40, 0);
    auto* segredoLinha = new QWidget();
    auto* segredoLayout = new QHBoxLayout(segredoLinha);
    segredoLayout->setContentsMargins(0, 0, 0, 0);
    // Built by hand and not with the text helper because it shares its row with the button that
    // reveals it; the edit alone is recorded, as for any wrapped control.
    auto* segredo = new Platform::Widgets::TEdit();
    segredo->setMaxLength(80);
    segredo->setEchoMode(QLineEdit::Password);
    auto* revelar = new QPushButton(QStringLiteral("Exibir"));
    revelar->setObjectName(QStringLiteral("btnExibirClientSecret"));
    revelar->setCheckable(true);
    segredoLayout->addWidget(segredo, 1);
    segredoLayout->addWidget(revelar);
    adicionar(nfse, C::AdnApiClientSecret, "Client Secret:", segredo, segredoLinha);
    ed_adn_api_client_secret = segredo;
    // The echo mode changes the display and not the text, so Campos reads the same secret whether
    // it is shown or hidden.
    connect(revelar, &QPushButton::toggled, segredo,
            [segredo](bool AVer) { segredo->setEchoMode(AVer ? QLineEdit::Normal : QLineEdit::Password); });
    // Where the integration sends: the installation's addresses, which only "instalacao.ini" sets.
    const auto enderecoNfse = [](const std::string& AUrl, const char* AChave) {
        // An empty address turns into a hint naming the key to set, so whoever looks at the page
        // knows what is missing.
        return AUrl.empty() ? QStringLiteral("não configurado (chave \"%1\" do arquivo \"instalacao.ini\")")
                                  .arg(QString::fromUtf8(AChave))
                            : QString::fromStdString(AUrl);
    };
    // Shows the address as the services had it when the form was built; nothing updates the label
    // afterwards.
    auto* enderecoApi = new QLabel(enderecoNfse(FServicos.EnderecoApiNfse, "NfseApiUrl"));
    enderecoApi->setObjectName(QStringLiteral("lbNfseApiUrl"));
    enderecoApi->setTextInteractionFlags(Qt::TextSelectableByMouse);
    formulario(nfse)->addRow(QStringLiteral("Endereço da API:"), enderecoApi);
    auto* enderecoAutorizacao = new QLabel(enderecoNfse(FServicos.EnderecoAutorizacaoNfse, "NfseAuthUrl"));
    enderecoAutorizacao->setObjectName(QStringLiteral("lbNfseAuthUrl"));
    enderecoAutorizacao->setTextInteractionFlags(Qt::TextSelectableByMouse);
    formulario(nfse)->addRow(QStringLiteral("Autorização:"), enderecoAutorizacao);
    auto* testar = new QPushButton(QStringLiteral("Testar Credenciais"));
    testar->setObjectName(QStringLiteral("spdTestarCredenciaisAdn"));
    formulario(nfse)->addRow(testar);
    connect(testar, &QPushButton::clicked, this,
            [this] { Guarded([this] { spdTestarCredenciaisAdnClick(); }); });
    auto* link =
        new QPushButton(QStringLiteral("As credenciais são obtidas através do Portal Administrativo da "
                                       "Prefeitura. Em caso de dúvidas, entre em contato com o suporte da "
                                       "Vantrel Informática."));
    link->setObjectName(QStringLiteral("Label72"));
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setStyleSheet(QStringLiteral("QPushButton { color: #0645ad; text-align: left; border: none; }"
                                       "QPushButton:hover { text-decoration: underline; }"));
    formulario(nfse)->addRow(link);
    connect(link, &QPushButton::clicked, this, [this] { Guarded([this] { Label72Click(); }); });

    // "Alvará", "ITBI", "Habite-se", "Certidão Negativa".
    auto* alvara = AddPage(QStringLiteral("Alvará"));
    titulo(alvara, "Assinatura do Alvará");
    texto(alvara, C::AssinaturaAlvara1, "Linha 1:", 100, 1);
    texto(alvara, C::AssinaturaAlvara2, "Linha 2:", 100, 1);
    titulo(alvara, "Liberação de Impressão do Alvará");
    simNao(alvara, C::ImprimirAlvaraAposPagamento,
           "Imprimir Alvará Válido Somente Após Pagamento do DAM:", true);
    memo(alvara, C::ImprimirAlvaraAposPagamentoTexto, "Texto da Marca d'água:", true);
    simNao(alvara, C::AlvaraCobrarTaxa, "Cobrar Taxa de Expediente:", true);
    auto* itbi = AddPage(QStringLiteral("ITBI"));
    titulo(itbi, "Assinatura do ITBI");
    texto(itbi, C::AssinaturaItbi1, "Linha 1:", 100, 1);
    texto(itbi, C::AssinaturaItbi2, "Linha 2:", 100, 1);
    titulo(itbi, "Liberação de Impressão do ITBI");
    simNao(itbi, C::ImprimirItbiAposPagamento, "Imprimir ITBI Válido Somente Após Pagamento do DAM:", true);
    memo(itbi, C::ImprimirItbiAposPagamentoTexto, "Texto da Marca d'água:", true);
    auto* habite = AddPage(QStringLiteral("Habite-se"));
    // This number belongs to the sequence of the certificates and not to the parameters row, so
    // loading and storing treat it apart from the other fields.
    numero(habite, C::HabiteProxNumero, "Próximo Número do Habite-se:", "");
    titulo(habite, "Assinatura do Habite-se");
    texto(habite, C::AssinaturaHabite1, "Linha 1:", 100, 1);
    texto(habite, C::AssinaturaHabite2, "Linha 2:", 100, 1);
    simNao(habite, C::HabiteCobrarTaxa, "Cobrar Taxa de Expediente..:", true);
    lista(habite, C::HabiteCalculo, "Cálculo do Habite-se.......:", {"A - Automático", "M - Manual"}, true);
    // The opening and the closing text under their one caption, the opening one first.
    memo(habite, C::HabiteTexto1, "Texto Inicial/Final do Habite-se.:", false);
    memo(habite, C::HabiteTexto2, "", false);
    titulo(habite, "Liberação de Impressão do Habite-se");
    simNao(habite, C::ImprimirHabiteAposPagamento,
           "Imprimir Habite-se Válido Somente Após Pagamento do DAM:", true);
    memo(habite, C::ImprimirHabiteAposPagamentoTexto, "Texto da Marca d'água:", true);
    auto* certidao = AddPage(QStringLiteral("Certidão Negativa"));
    titulo(certidao, "Assinatura da Certidão");
    texto(certidao, C::AssinaturaCertidao1, "Linha 1:", 100, 1);
    texto(certidao, C::AssinaturaCertidao2, "Linha 2:", 100, 1);
    numero(certidao, C::CertidaoValidadeDias, "Validade da Certidão:", "dias");
    numero(certidao, C::CertidaoProxNumero, "Próximo Número......:", "");
    // The template's one character: its key is a number.
    auto* modelo = lookup(certidao, C::ModeloCertidaoNegativa, "Modelo Legislação...:", 1, true, true);

    // "Outras Assinaturas", "Logomarcas".
    auto* outras = AddPage(QStringLiteral("Outras Assinaturas"));
    titulo(outras, "Prefeito Municipal");
    texto(outras, C::PrefeitoNome, "Nome...:", 100, 1, true);
    texto(outras, C::PrefeitoCargo, "Cargo..:", 100, 1, true);
    titulo(outras, "Secretário / Tesoureiro");
    texto(outras, C::SecretarioNome, "Nome...:", 100, 1);
    texto(outras, C::SecretarioCargo, "Cargo..:", 100, 1);
    auto* logos = AddPage(QStringLiteral("Logomarcas"));
    // Boxes 0 and 1 are the two logos and 2 the signature. PreencherCampos and DepoisDeSalvar use
    // the same order, so swapping the numbers here would exchange the stored pictures.
    imagem(logos, 0, C::Logomarca1, "Logomarca 1:", "Alterar imagem", "SpeedButton1", "Limpar Imagem",
           "SpeedButton3");
    imagem(logos, 1, C::Logomarca2, "Logomarca 2:", "Alterar imagem", "SpeedButton2", "Limpar imagem",
           "SpeedButton4");

    // Lookups: the numbering kind and the certificate template; the address cascade.
    ButtonEditManager().RegistrarButtonEdit<Zuv::Model::TNotaNumeracao, Zuv::Ui::TFCadTINotaNumeracao>(
        numeracao, RotuloLookup(C::NumeracaoNota), "", "Descricao", "Escolha o Tipo de Numeração de Nota",
        "Tipo de Numeração de Nota não encontrada!",
        TModo{TStateOfVisualComponents::modoSomenteBusca, TStateOfVisualComponents::pnlGrid}, false);
    ButtonEditManager()
        .RegistrarButtonEdit<Zuv::Model::TModeloCertidaoNegativa, Zuv::Ui::TFCadModelosCertidaoNegativa>(
            modelo, RotuloLookup(C::ModeloCertidaoNegativa), "", "Titulo",
            "Escolha o Modelo de Certidão Negativa", "Modelo de Certidão Negativa não encontrado!",
            TModo{TStateOfVisualComponents::modoSomenteBusca, TStateOfVisualComponents::pnlGrid}, false);
    // Gathers what the address cascade works on: the three edits, their labels, a function that
    // gives the chosen state and one called with whether a city was found.
    REnderecoLookups endereco{ed_cidade,
                              ed_logradouro,
                              ed_bairro,
                              RotuloLookup(C::Cidade),
                              RotuloLookup(C::Logradouro),
                              RotuloLookup(C::Bairro),
                              [this] { return CodigoEscolhido(ed_uf); },
                              [this](bool AEncontrada) {
                                  // Street and district belong to a city, so they are emptied when
                                  // the city changes. While a row is being loaded they are left
                                  // alone, as they are about to show that row's values. They open
                                  // for typing only with a city found and the form in editing.
                                  for (TButtonEdit* campo : {ed_logradouro, ed_bairro}) {
                                      if (!FCarregando)
                                          campo->clear();
                                      campo->setEnabled(AEncontrada && Editando());
                                  }
                              }};
    // FCidade goes along because the form reads it as well: HabilitarEndereco takes its Id as the
    // sign that there is a city.
    VincularEndereco(endereco, FCidade);
    // Entering the logos page hands the focus to the save button.
    connect(PageControlCadastro(), &QTabWidget::currentChanged, this, [this, logos](int AIndex) {
        if (PageControlCadastro()->widget(AIndex) == logos)
            FocarBotaoSalvar();
    });
    // Connected after the list has been filled, so filling it does not come through here. A new
    // state makes the old city meaningless and it is cleared, except during loading, when
    // PreencherCampos shows the state first and the city right after.
    connect(ed_uf, &QComboBox::currentIndexChanged, this, [this] {
        Guarded([this] {
            if (!FCarregando)
                ed_cidade->clear();
            HabilitarEndereco();
        });
    });
    // Kept at the end, when the controls, the maps and the lookup registrations are in place.
    FormCreate();
}

TFParametrosEmpresa::~TFParametrosEmpresa() = default;

// Null for a field without a control, such as CadastrarPrimeiro, which is a label alone. Callers
// have to test for it.
QWidget* TFParametrosEmpresa::Controle(TCampoEmpresa ACampo) const {
    const auto it = FControles.find(ACampo);
    return it == FControles.end() ? nullptr : it->second;
}

// Gives the caption of the field and not the description of a lookup; the pictures have no entry
// here and give null.
QLabel* TFParametrosEmpresa::Rotulo(TCampoEmpresa ACampo) const {
    const auto it = FRotulos.find(ACampo);
    return it == FRotulos.end() ? nullptr : it->second;
}

// Answers for the lookup fields alone, null for the rest. The description labels enter the map
// when the lookup is built.
QLabel* TFParametrosEmpresa::RotuloLookup(TCampoEmpresa ACampo) const {
    const auto it = FRotulosLookup.find(ACampo);
    return it == FRotulosLookup.end() ? nullptr : it->second;
}

// Drops the three characters "ed_" and puts "lb_" in their place, so "ed_tll" gives "lb_tll". It
// holds for the lookups because their names in TabelaEmpresa all begin with "ed_".
std::string TFParametrosEmpresa::NomeDoRotuloLookup(TCampoEmpresa ACampo) {
    return "lb_" + std::string(Zuv::Ui::NomeDoCampo(ACampo)).substr(3);
}

// An unknown name gives null, the same answer as a known field without a control.
QWidget* TFParametrosEmpresa::Controle(const std::string& ANome) const {
    const auto campo = Zuv::Ui::CampoDoNome<TCampoEmpresa>(ANome);
    return campo ? Controle(*campo) : nullptr;
}

// Field names are tried first, then the names of the description labels. "ed_tll" leads to the
// caption of that field and "lb_tll" to the label with the description found.
QLabel* TFParametrosEmpresa::Rotulo(const std::string& ANome) const {
    if (const auto campo = Zuv::Ui::CampoDoNome<TCampoEmpresa>(ANome))
        return Rotulo(*campo);
    for (const auto& [campo, rotulo] : FRotulosLookup)
        if (NomeDoRotuloLookup(campo) == ANome)
            return rotulo;
    return nullptr;
}

// Insertion counts as editing too: anything but browsing does.
bool TFParametrosEmpresa::Editando() {
    return Presenter().State() != TState::browse;
}

// Reads the whole form to return one value, so code that needs several fields should call Campos
// once and keep the result.
std::string TFParametrosEmpresa::Texto(TCampoEmpresa ACampo) const {
    const TCamposParametros c = Campos();
    const auto it = c.find(ACampo);
    return it == c.end() ? std::string() : it->second;
}

// Takes a snapshot of the form as text, in the shape the rules work with: a list gives its code, a
// masked box its digits without the mask ("12345-678" reads "12345678"), and a currency box
// without a value gives empty text rather than zero.
TCamposParametros TFParametrosEmpresa::Campos() const {
    TCamposParametros c;
    for (const auto& [nome, w] : FControles) {
        // The order of the tests matters: a currency box is a QLineEdit as well, so the general
        // test has to come after the special ones or it would take the displayed text instead of
        // the value.
        if (auto* combo = qobject_cast<QComboBox*>(w))
            c[nome] = CodigoEscolhido(combo);
        else if (auto* mask = qobject_cast<TMaskEdit*>(w))
            c[nome] = mask->Digits().toStdString();
        else if (auto* numero = qobject_cast<TCurrencyEdit*>(w))
            c[nome] = numero->HasValue() ? numero->Value().ToStringBR() : std::string();
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            c[nome] = edit->text().toStdString();
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
            c[nome] = memo->toPlainText().toStdString();
    }
    return c;
}

// The counterpart of Campos. It touches just the fields present in ACampos, which lets the loading
// code show the address one level at a time. Integer fields are grouped on the way in, so 1234
// appears as "1.234".
void TFParametrosEmpresa::Mostrar(const TCamposParametros& ACampos) {
    for (const auto& [nome, texto] : ACampos) {
        // May be null for a field without a control. The casts below then give null as well and
        // the entry is passed over.
        QWidget* w = Controle(nome);
        if (auto* combo = qobject_cast<QComboBox*>(w))
            EscolherCodigo(combo, texto);
        else if (auto* mask = qobject_cast<TMaskEdit*>(w))
            mask->SetDigits(Q(texto));
        else if (auto* numero = qobject_cast<TCurrencyEdit*>(w)) {
            // Empty text clears the box, which keeps "no value" apart from a zero.
            if (texto.empty())
                numero->clear();
            else
                numero->SetValue(Platform::Rtl::TDecimal::ParseBR(texto));
        } else if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->setText(Zuv::Ui::DescricaoDoCampo(nome).Controle == TControleEmpresa::Inteiro
                              ? InteiroAgrupado(Q(texto))
                              : Q(texto));
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
            memo->setPlainText(Q(texto));
    }
}

// Opens the address from the top down. With a state and no city, the city box is open and street
// and district are closed; with a city all three are open; outside editing all three are closed.
// Call it after changing the state, FCidade or the editing state.
void TFParametrosEmpresa::HabilitarEndereco() {
    const bool uf = !CodigoEscolhido(ed_uf).empty();
    const bool editando = Editando();
    ed_cidade->setEnabled(uf && editando);
    const bool cidade = uf && FCidade.Id.has_value();
    for (TButtonEdit* campo : {ed_logradouro, ed_bairro})
        campo->setEnabled(cidade && editando);
}

// Message first, focus after, so the cursor ends up in the refused field once the user has read
// the text. A refusal of type Nenhum shows nothing and still moves the focus, and one without a
// field leaves the focus where it is.
void TFParametrosEmpresa::AvisarParametro(const RRecusaParametro& ARecusa) {
    using Vantrel::Core::TMsgDlgType;
    if (ARecusa.Tipo != TTipoAvisoParametro::Nenhum)
        Vantrel::Core::TDialogUtils::ShowMessage(
            ARecusa.Mensagem, ARecusa.Tipo == TTipoAvisoParametro::Erro    ? TMsgDlgType::mtError
                              : ARecusa.Tipo == TTipoAvisoParametro::Aviso ? TMsgDlgType::mtWarning
                                                                           : TMsgDlgType::mtInformation);
    if (QWidget* foco = ARecusa.Foco ? Controle(*ARecusa.Foco) : nullptr)
        FocarCampoRecusado(foco);
}

// Writing the text from code does not raise editingFinished, so this handler does not call itself.
void TFParametrosEmpresa::edNotaSerieExit() {
    edNotaSerie->setText(Q(TRegrasParametros::SerieNota(edNotaSerie->text().toStdString())));
}

// Serves both the test button and the checks before the save. It reports a failure itself and
// leaves success to the caller, so a save that passes is not interrupted by a message.
bool TFParametrosEmpresa::TestarCredenciaisAdn() {
    auto* id = ed_adn_api_client_id;
    auto* segredo = ed_adn_api_client_secret;
    const auto r = Zuv::Registers::TTesteCredenciaisAdn::Testar(
        Texto(C::AdnApiClientId), Texto(C::AdnApiClientSecret), Texto(C::Cnpj), FServicos.CnpjDoPerfil,
        [id, segredo](bool AHabilitar) {
            // Both boxes follow the test's request, so the credentials cannot change while they
            // are being checked. Pending events are then processed to draw the change, with user
            // input left out so that no click starts another action in the middle.
            id->setEnabled(AHabilitar);
            segredo->setEnabled(AHabilitar);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    if (!r.Valido)
        AvisarParametro(r.Aviso);
    return r.Valido;
}

// The success message belongs to the button alone; a failure was already shown by the method
// called here.
void TFParametrosEmpresa::spdTestarCredenciaisAdnClick() {
    if (TestarCredenciaisAdn())
        Vantrel::Core::TDialogUtils::ShowMessage(Zuv::Registers::TTesteCredenciaisAdn::MensagemSucesso,
                                                 Vantrel::Core::TMsgDlgType::mtInformation);
}

void TFParametrosEmpresa::Label72Click() {
    // Works on a copy, so the configured address stays as it was read.
    std::string url = FServicos.UrlPortal;
    // Encodes the double quotes: a"b becomes a%22b. The replacement holds no quote, so each turn
    // removes one and the loop ends.
    for (std::size_t p; (p = url.find('"')) != std::string::npos;)
        url.replace(p, 1, "%22");
    if (!url.empty() && FServicos.AbrirURL)
        FServicos.AbrirURL(url);
}

// Takes one snapshot of the fields, hands it to the rules as plain values and shows the refusal
// they return, if there is one. True means that the save may go on.
bool TFParametrosEmpresa::ValidarCampos() {
    const TCamposParametros c = Campos();
    auto campo = [&c](TCampoEmpresa ACampo) {
        const auto it = c.find(ACampo);
        return it == c.end() ? std::string() : it->second;
    };
    // A text that is no number reads 0, which the checks refuse with their messages.
    auto numero = [&campo](TCampoEmpresa ACampo) {
        const std::string t = campo(ACampo);
        // Starts at zero, which is what an empty box gives, and the handler below brings
        // unreadable text to the same value.
        Platform::Rtl::TDecimal valor;
        try {
            if (!t.empty())
                valor = Platform::Rtl::TDecimal::ParseBR(t);
        } catch (const std::exception&) {
            valor = Platform::Rtl::TDecimal();
        }
        return valor;
    };
    Zuv::Registers::RValoresParametros v;
    v.Cnpj = campo(C::Cnpj);
    v.Logradouro = campo(C::Logradouro);
    v.Bairro = campo(C::Bairro);
    // The rules are also told whether the street and district boxes are open, since without a city
    // they are closed and the user could not fill them in.
    v.LogradouroHabilitado = ed_logradouro->isEnabled();
    v.BairroHabilitado = ed_bairro->isEnabled();
    v.Cep = campo(C::Cep);
    v.Fone = campo(C::Fone);
    v.MultaDiaria = numero(C::MultaDiaria);
    v.MultaTeto = numero(C::MultaTeto);
    v.NotaSerie = campo(C::NotaSerie);
    v.CertidaoValidade = numero(C::CertidaoValidadeDias);
    v.CertidaoProxNumero = numero(C::CertidaoProxNumero);
    v.HabiteProxNumero = numero(C::HabiteProxNumero);
    // Compares text with text. FHabiteMostrado was read back from the box after being shown, so
    // both sides are grouped alike and an untouched "1.234" counts as unchanged.
    v.HabiteProxNumeroAlterado = campo(C::HabiteProxNumero) != FHabiteMostrado;
    v.AdnAmbiente = campo(C::AdnApiAmbiente);
    v.ClientSecret = campo(C::AdnApiClientSecret);
    v.Insercao = Presenter().Modo().Contains(TStateOfVisualComponents::modoInsercao);
    v.Complemento = campo(C::Complemento);
    // The checks go as functions and not as results, so the sequence service and the credentials
    // test over the network are used only if the rules call them.
    Zuv::Registers::RVerificacoesParametros verificacoes{
        FServicos.CnpjValido, FServicos.CertidaoProxNumeroValido, FServicos.HabiteProxNumeroValido,
        [this] { return TestarCredenciaisAdn(); }};
    const auto recusa = TRegrasParametros::Validar(v, verificacoes);
    // The series goes back to the box as v holds it after the checks, also when the save is
    // refused, so the screen and the checked value agree.
    edNotaSerie->setText(Q(v.NotaSerie));
    if (recusa)
        AvisarParametro(*recusa);
    return !recusa;
}

// Reads, measures and decodes the file before touching the box. Each failure shows its message and
// returns false with the previous picture still in place.
bool TFParametrosEmpresa::CarregarImagemDoArquivo(int ABox, const std::string& ACaminho) {
    using Vantrel::Core::TMsgDlgType;
    QFile arquivo(Q(ACaminho));
    if (!arquivo.open(QIODevice::ReadOnly)) {
        Vantrel::Core::TDialogUtils::ShowMessage("Não foi possível ler o arquivo de imagem.\r" +
                                                     arquivo.errorString().toStdString(),
                                                 TMsgDlgType::mtError);
        return false;
    }
    // Measured before reading, so a huge file is not brought into memory. A file of exactly the
    // limit passes.
    if (static_cast<std::size_t>(arquivo.size()) > FServicos.TamanhoMaximoImagem) {
        Vantrel::Core::TDialogUtils::ShowMessage("O arquivo de imagem excede o tamanho máximo de " +
                                                     std::to_string(FServicos.TamanhoMaximoImagem / 1024) +
                                                     " KB.",
                                                 TMsgDlgType::mtError);
        return false;
    }
    // Asks for one byte more than the limit: with 1048576 allowed it asks for 1048577. If the file
    // grew after being measured the extra byte shows it, without reading the rest.
    const QByteArray dados = arquivo.read(static_cast<qint64>(FServicos.TamanhoMaximoImagem) + 1);
    // A count different from the file's size means a reading that stopped halfway or a file that
    // changed meanwhile. Either is treated as a reading failure, so a truncated picture is not
    // kept.
    if (dados.size() != arquivo.size() ||
        static_cast<std::size_t>(dados.size()) > FServicos.TamanhoMaximoImagem) {
        Vantrel::Core::TDialogUtils::ShowMessage("Não foi possível ler o arquivo de imagem.\r" +
                                                     arquivo.errorString().toStdString(),
                                                 TMsgDlgType::mtError);
        return false;
    }
    QBuffer buffer;
    buffer.setData(dados);
    buffer.open(QIODevice::ReadOnly);
    QImageReader leitor(&buffer, "jpeg");
    // Decoding is only a test here: the image is dropped afterwards and the bytes kept are those
    // of the file, with no second compression.
    const QImage imagem = leitor.read();
    if (imagem.isNull()) {
        Vantrel::Core::TDialogUtils::ShowMessage("Arquivo de imagem inválido!\rDescrição do Erro: " +
                                                     leitor.errorString().toStdString(),
                                                 TMsgDlgType::mtError);
        return false;
    }
    // The picture is held in memory until DepoisDeSalvar stores it.
    FImagens[ABox] = Platform::Rtl::TBytes(dados.begin(), dados.end());
    MostrarImagem(ABox);
    return true;
}

// An empty path means the dialog was cancelled, and the current picture stays. The result of the
// loading is not needed, as that method shows its own messages.
void TFParametrosEmpresa::EscolherImagem(int ABox) {
    const QString caminho = EscolherArquivoParaAbrir(this, "logomarca", QStringLiteral("Escolha a imagem"),
                                                     QStringLiteral("Imagem JPEG (*.jpg *.jpeg)"));
    if (!caminho.isEmpty())
        CarregarImagemDoArquivo(ABox, caminho.toStdString());
}

// Empties the box on the screen and in memory; what is stored changes when the form is saved.
void TFParametrosEmpresa::LimparImagem(int ABox) {
    FImagens[ABox].reset();
    MostrarImagem(ABox);
}

// Draws the box from FImagens, so it must be called after each change to those bytes. No bytes, or
// bytes that do not decode, leave the box empty instead of showing the earlier picture.
void TFParametrosEmpresa::MostrarImagem(int ABox) {
    QLabel* caixa = FCaixas[ABox];
    QPixmap pixmap;
    if (FImagens[ABox])
        pixmap.loadFromData(reinterpret_cast<const uchar*>(FImagens[ABox]->data()),
                            static_cast<uint>(FImagens[ABox]->size()), "JPEG");
    // Scales to fit without distortion: in the box of 260 by 160, a picture of 1000 by 500 is
    // drawn as 260 by 130.
    if (pixmap.isNull())
        caixa->clear();
    else
        caixa->setPixmap(pixmap.scaled(caixa->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Shows the row in a fixed sequence: the plain fields, then the address from state to district,
// then the certificate number that comes from its sequence, the pictures and at last which boxes
// are open. Without an object nothing on the screen changes.
void TFParametrosEmpresa::PreencherCampos() {
    const auto parametro = ObjetoAs<Zuv::Model::TParametro>();
    if (!parametro)
        return;
    TCamposParametros c = TRegrasParametros::PreencherCampos(*parametro);
    // The street, its city and the district as the row has them before the cascade runs.
    const auto logradouro = parametro->Logradouro();
    const auto bairro = parametro->Bairro();
    const auto cidade = logradouro ? logradouro->Cidade() : nullptr;
    const auto numeracao = parametro->NotaNumeracao();
    const auto modelo = parametro->CertidaoModelo();
    // These two come from related objects, so they are added here to what the rules filled in. A
    // missing relation gives empty text, which clears what the previous row had left in the box.
    c[C::NumeracaoNota] = numeracao ? numeracao->CodNumeracao() : std::string();
    c[C::ModeloCertidaoNegativa] = modelo ? std::to_string(modelo->Id()) : std::string();
    // While this is set, the handlers of state and city do not clear the boxes below them. Without
    // it, showing the state would empty the city and showing the city would empty street and
    // district.
    FCarregando = true;
    // Resets the flag in its destructor, so an exception during loading does not leave it set; if
    // it stayed set, later changes of state or city would keep an address that no longer fits.
    struct RFimCarga {
        bool& Carregando;
        ~RFimCarga() { Carregando = false; }
    } fim{FCarregando};
    Mostrar(c);
    // Set before the state is shown, because the state's handler ends in HabilitarEndereco, which
    // reads the city from here.
    FCidade.Definir(cidade);
    // From here the address is shown from the top level down, since a change at one level acts on
    // the levels below it.
    Mostrar({{C::Uf, cidade ? cidade->Uf() : std::string()}});
    Mostrar({{C::Cidade, cidade ? cidade->Codigo() : std::string()}});
    Mostrar({{C::Logradouro, logradouro ? std::to_string(logradouro->IdLogradouro()) : std::string()}});
    Mostrar({{C::Bairro, bairro ? std::to_string(bairro->IdBairro()) : std::string()}});
    if (FServicos.HabiteIdAtual) {
        // The sequence gives the last number in use and the box shows the next: 41 is shown as 42.
        FHabiteMostrado = std::to_string(FServicos.HabiteIdAtual() + 1);
        Mostrar({{C::HabiteProxNumero, FHabiteMostrado}});
        // Read back from the box because showing it may add the thousands separator: 1234 was
        // written and "1.234" is there. Keeping the written form would make an untouched box look
        // changed.
        FHabiteMostrado = Texto(C::HabiteProxNumero);
    }
    // Emptied first, so the pictures of an earlier row do not stay when there is no DAO to load
    // from.
    for (int i = 0; i < QtdImagens; ++i)
        FImagens[i].reset();
    if (FServicos.NovoDaoImagens) {
        const auto imagens =
            Zuv::Registers::TImagensParametro::Carregar(*FServicos.NovoDaoImagens(), parametro->Id());
        // The same order of boxes as in the constructor: the two logos, then the signature.
        FImagens[0] = imagens.Logomarca1;
        FImagens[1] = imagens.Logomarca2;
        FImagens[2] = imagens.AssinaturaNota;
    }
    // Redraws the empty boxes too, which removes a picture left on the screen.
    for (int i = 0; i < QtdImagens; ++i)
        MostrarImagem(i);
    HabilitarEndereco();
}

// The way back from the screen to the object. The rules copy the fields to the row, and the number
// of the next certificate goes to its sequence instead.
void TFParametrosEmpresa::PreencherObjeto() {
    const auto parametro = ObjetoAs<Zuv::Model::TParametro>();
    if (!parametro)
        return;
    TCamposParametros c = Campos();
    TRegrasParametros::PreencherObjeto(c, *parametro);
    // The occupancy certificates' numbering is their key sequence; an unchanged box leaves it alone, so a
    // certificate issued meanwhile at another station is not numbered twice.
    if (c[C::HabiteProxNumero] != FHabiteMostrado && FServicos.SetHabiteIdAtual) {
        // Zero stands for "no usable number": it fails the range test below, and the sequence is
        // left as it is.
        long long n = 0;
        try {
            // Reads the grouped form, "1.234" giving 1234, and drops a fraction. The sequence
            // holds the last number used, so a next number of 50 is stored as 49.
            n = Platform::Rtl::TDecimal::ParseBR(c[C::HabiteProxNumero]).Trunc(0).ToInt64();
        } catch (const std::exception&) {
            n = 0;
        }
        // The checks before the save accepted the number, so it is at least 1.
        if (n >= 1 && n <= 2147483647)
            FServicos.SetHabiteIdAtual(static_cast<int>(n) - 1);
        // Remembers the text just handled, so saving again without touching the box does not set
        // the sequence a second time.
        FHabiteMostrado = c[C::HabiteProxNumero];
    }
}

// Stores what does not fit in the parameters row itself: the pictures and, for a new row, the
// municipality's own record as a service taker. It needs the row's id to tie the pictures to it.
void TFParametrosEmpresa::DepoisDeSalvar() {
    const auto parametro = ObjetoAs<Zuv::Model::TParametro>();
    auto dao = Presenter().DAO();
    if (!parametro || !dao)
        return;
    // Commit is the last step of the method, so an exception in between leaves without reaching
    // it.
    Vantrel::Persistence::TTransactionGuard transacao(*dao);
    // The three boxes are handed over whether filled or not, so an emptied one arrives as having
    // no picture.
    if (FServicos.NovoDaoImagens)
        Zuv::Registers::TImagensParametro::Gravar(*FServicos.NovoDaoImagens(), parametro->Id(),
                                                  {FImagens[0], FImagens[1], FImagens[2]});
    if (Presenter().Modo().Contains(TStateOfVisualComponents::modoInsercao)) {
        // at() throws if a key is missing. It can be used because the constructor creates these
        // five text boxes, so Campos has an entry for each of them.
        const TCamposParametros c = Campos();
        Zuv::Registers::RegistrarMunicipioComoTomador(*dao, *parametro,
                                                      {c.at(C::Empresa), c.at(C::Numero),
                                                       c.at(C::Complemento), c.at(C::PrefeitoNome),
                                                       c.at(C::PrefeitoCargo)});
    }
    transacao.Commit();
}

// Prepares a new row: defaults, the next certificate number, no city and the boxes that follow
// from that. The loading flag is off, so a default that changes the state clears the city as a
// user's choice would.
void TFParametrosEmpresa::DepoisDeNovo() {
    FCarregando = false;
    Mostrar(TRegrasParametros::Padroes());
    if (FServicos.HabiteIdAtual) {
        Mostrar({{C::HabiteProxNumero, std::to_string(FServicos.HabiteIdAtual() + 1)}});
        // Read back as in PreencherCampos, so the default number counts as unchanged and saving it
        // does not touch the sequence.
        FHabiteMostrado = Texto(C::HabiteProxNumero);
    }
    // Comes before HabilitarEndereco, which would otherwise still see the city of the earlier row
    // and open street and district.
    FCidade.Definir(nullptr);
    HabilitarEndereco();
    AvisarCadastrosVazios();
}

// The values on the screen stay; what changed is the editing state, so the address boxes, closed
// while browsing, have to be evaluated again.
void TFParametrosEmpresa::DepoisDeEditar() {
    HabilitarEndereco();
    AvisarCadastrosVazios();
}

// The two lookups checked here are mandatory, so with an empty register behind one of them the
// form could not be saved. The user is told at the start, before filling in the rest.
void TFParametrosEmpresa::AvisarCadastrosVazios() {
    struct RCadastro {
        TCampoEmpresa Campo;
        const char* Caminho;
    };
    // The path is the place in the menu where the register is filled in, printed beside the
    // field's caption.
    static constexpr RCadastro Cadastros[] = {
        {C::NumeracaoNota, "Tabelas > Tabelas Internas > Numeração de Notas"},
        {C::ModeloCertidaoNegativa, "Tabelas > Tabela de Modelos de Certidão Negativa"},
    };
    QStringList faltam;
    for (const auto& c : Cadastros)
        if (auto* edit = qobject_cast<Platform::Widgets::TButtonEdit*>(Controle(c.Campo)))
            if (ButtonEditManager().CadastroVazio(edit))
                faltam << QStringLiteral("\"%1\" (%2)")
                              .arg(Q(RotuloDoCampo(edit)), QString::fromUtf8(c.Caminho));
    // Used without a null test because the constructor records this label for every form.
    QLabel* aviso = Rotulo(C::CadastrarPrimeiro);
    // Several missing registers are joined by "; " in one sentence. With none missing the text is
    // emptied, so an old warning does not remain.
    aviso->setText(faltam.isEmpty()
                       ? QString()
                       : QStringLiteral("Cadastre primeiro: ") + faltam.join(QStringLiteral("; ")) +
                             QStringLiteral(". Sem eles os parâmetros não podem ser salvos."));
    // Runs again at each insertion or edit, so the warning disappears once the registers have been
    // filled.
    aviso->setVisible(!faltam.isEmpty());
}

} // namespace Zuv::Ui::Registers

#include "moc_UFParametrosEmpresa.cpp"
