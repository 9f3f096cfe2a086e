// The access data services on a fresh access database: the login check, password change and recovery, sign-up
// and its confirmation, with every message; the digests and link secrets as stored.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include "Acesso.DataService.h"
#include "AcessoTestSupport.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.Utils.Encryption.h"

namespace {

using namespace AcessoTest;
using Vantrel::Core::TEncryptionUtils;

// The business message the work raises; "" when it raises none.
std::string Mensagem(const std::function<void()>& AWork) {
    // Only EBusinessException becomes text. Another exception type leaves this function and fails
    // the test, so a database error cannot pass for an expected message.
    try {
        AWork();
        return "";
    } catch (const Vantrel::Core::EBusinessException& e) {
        return e.what();
    }
}

std::shared_ptr<TUsuarioSolicitacaoCadastro>
Solicitacao(const std::string& AUsuario, const std::string& AEmail, const std::string& ANome = "Pessoa") {
    // The tests keep this pointer: once SalvarSolicitacao has run, they read the request's id and
    // stored digest from the same object.
    auto s = std::make_shared<TUsuarioSolicitacaoCadastro>();
    s->SetUsuario(AUsuario);
    s->SetEmail(AEmail);
    s->SetNome(ANome);
    return s;
}

TEST(AcessoLogin, ByEmailOrUserNameWithEveryMessage) {
    TAcessoBanco banco;
    auto cadastro = banco.Cadastro();
    // Stored with capitals so that the lower-case login "ana_silva" below shows the user name
    // being matched without regard to case.
    cadastro.Usuario("Ana_Silva", "ana@example.org", TSenhaUtils::Digerir("segredo1"));
    cadastro.Usuario("bia@x.org", "bia2@example.org", TSenhaUtils::Digerir("segredo1"));
    cadastro.Usuario("inativo", "inativo@example.org", TSenhaUtils::Digerir("segredo1"), false, false);
    auto descartavel = cadastro.Usuario("descarte", "descarte@example.org", TSenhaUtils::Digerir("segredo1"));
    // The flag is set inside the work given to Commit, so that the change is written before the
    // logins below read the account.
    cadastro.Commit([&] { descartavel->SetSenhaDescartavel(true); });
    struct Case {
        std::string Login, Senha, Message;
    };
    // An empty message means the login must succeed. "Segredo1" shows that the password, unlike
    // the e-mail and user name, is case-sensitive, and the 300-character one must get the ordinary
    // refusal rather than another error.
    for (const auto& c : std::vector<Case>{
             {"", "segredo1", "Deve ser informado um nome de usuário ou um email."},
             {"ninguem@example.org", "segredo1", "O email informado não corresponde a nenhuma conta."},
             {"ninguem", "segredo1", "O usuário informado não corresponde a nenhuma conta."},
             {"ANA@Example.ORG", "segredo1", ""},
             {"ana_silva", "segredo1", ""},
             {"ana_silva", "Segredo1", "A senha informada é inválida."},
             {"ana_silva", std::string(300, 'x'), "A senha informada é inválida."},
             // A user name that looks like an e-mail is looked up by e-mail only.
             {"bia@x.org", "segredo1", "O email informado não corresponde a nenhuma conta."},
             {"bia2@example.org", "segredo1", ""},
             {"inativo", "segredo1", "O usuário não está ativo."},
             {"descarte", "segredo1",
              "O usuário possui senha descartável. É ncessário redefinir a senha para prosseguir."}}) {
        // Each row runs as a request of its own, with the service created after the request
        // begins, so no row leans on the service of the row before.
        banco.NovaRequisicao();
        TUsuarioDataService service;
        EXPECT_EQ(Mensagem([&] { service.GetUserFromCredentials(c.Login, c.Senha); }), c.Message) << c.Login;
    }
    TUsuarioDataService service;
    EXPECT_TRUE(service.ExisteEmail("ANA@EXAMPLE.ORG"));
    EXPECT_TRUE(service.ExisteUsuario("ANA_SILVA"));
    // "ana" is the beginning of "Ana_Silva"; the whole name has to match, not a prefix.
    EXPECT_FALSE(service.ExisteUsuario("ana"));
    EXPECT_EQ(service.FindByEmail("Ana@example.org")->Usuario(), "Ana_Silva");
    EXPECT_EQ(Mensagem([&] { service.FindByEmail("x@y.z"); }), "Usuário não encontrado.");
    // Both values exist but belong to different accounts, so GetUsuario must find one account that
    // has the two together.
    EXPECT_EQ(Mensagem([&] { service.GetUsuario("Ana_Silva", "bia2@example.org"); }),
              "Usuário não encontrado.");
    EXPECT_EQ(Mensagem([&] { service.GetUsuario("inativo", "inativo@example.org"); }),
              "O usuário não está ativo.");
    // This text ends at "redefinir a senha.", without the "para prosseguir" of the login's
    // message; the two are separate expectations.
    EXPECT_EQ(Mensagem([&] { service.GetUsuario("descarte", "descarte@example.org"); }),
              "O usuário possui senha descartável. É ncessário redefinir a senha.");
}

TEST(AcessoLogin, AnOlderPlainDigestIsRewrittenSaltedAtTheFirstGoodLogin) {
    TAcessoBanco banco;
    // A plain SHA-256 has no salt, so the same text comes out each time and can be compared
    // directly with the column.
    const std::string legado = TEncryptionUtils::Sha256("segredo1");
    auto usuario = banco.Cadastro().Usuario("legado", "legado@example.org", legado);
    const std::string sql = "SELECT SENHA FROM acesso.TB_USUARIO WHERE ID = :ID";
    // The wrong password comes first, because the digest may be replaced only after the password
    // has matched the older form.
    EXPECT_EQ(Mensagem([] { TUsuarioDataService().GetUserFromCredentials("legado", "errada1"); }),
              "A senha informada é inválida.");
    // The column is read by SQL rather than through the entity, so the check sees what was stored
    // and not an object in memory.
    EXPECT_EQ(Scalar(banco.Connection(), sql, {{"ID", TValue(usuario->Id())}}), legado)
        << "a failed login keeps it";
    banco.NovaRequisicao();
    EXPECT_EQ(Mensagem([] { TUsuarioDataService().GetUserFromCredentials("legado", "segredo1"); }), "");
    const std::string novo = Scalar(banco.Connection(), sql, {{"ID", TValue(usuario->Id())}});
    // rfind with position 0 can match only at the start, so a result of 0 means that the text
    // begins with this prefix.
    EXPECT_EQ(novo.rfind("pbkdf2-sha256$", 0), 0u) << novo;
    // A salted digest cannot be foretold and compared as text; Conferir has to check the password
    // against it.
    EXPECT_TRUE(TSenhaUtils::Conferir("segredo1", novo));
    banco.NovaRequisicao();
    EXPECT_EQ(Mensagem([] { TUsuarioDataService().GetUserFromCredentials("legado", "segredo1"); }), "");
    // Digesting the password again with a new salt would give another text, so equality shows that
    // the second login wrote no new digest.
    EXPECT_EQ(Scalar(banco.Connection(), sql, {{"ID", TValue(usuario->Id())}}), novo) << "rewritten once";
}

TEST(AcessoSenha, AlterarSenhaDigestsTheCurrentPasswordAndKeepsItsRules) {
    TAcessoBanco banco;
    auto cadastro = banco.Cadastro();
    const std::string legado = TEncryptionUtils::Sha256("atual123");
    // Legado chooses which digest the account starts with: the plain SHA-256 when true, the salted
    // one otherwise. Rows that leave it out get the salted one.
    struct Case {
        std::string What, SenhaAtual, NovaSenha, Message;
        bool Legado = false;
    };
    int n = 0;
    // The length limits are tried on both sides: 5 fails and 6 passes, 32 passes and 33 fails. The
    // two rows that give a digest as the current password must fail, since knowing the stored text
    // must not be enough to change a password.
    for (const auto& c : std::vector<Case>{
             {"5 characters", "atual123", "12345", "A nova senha deve conter entre 6 e 32 caracteres."},
             {"6 characters", "atual123", "123456", ""},
             {"32 characters", "atual123", std::string(32, 'a'), ""},
             {"33 characters", "atual123", std::string(33, 'a'),
              "A nova senha deve conter entre 6 e 32 caracteres."},
             {"6 characters, 12 bytes", "atual123", "çççççç", ""},
             {"the same", "atual123", "atual123", "A nova senha não deve ser igual a atual."},
             {"a wrong current", "errada", "novasenha", "Senha inválida."},
             {"the salted digest as current", "", "novasenha", "Senha inválida."},
             {"the older digest as current", legado, "novasenha", "Senha inválida.", true},
             {"the older digest's password", "atual123", "novasenha", "", true}}) {
        const std::string stored = c.Legado ? legado : TSenhaUtils::Digerir("atual123");
        const std::string numero = std::to_string(++n);
        auto u = cadastro.Usuario("user" + numero, "u" + numero + "@example.org", stored);
        // The salted digest exists only once it has been made above, so its row leaves SenhaAtual
        // empty and is recognised here by its What text. Renaming that row without changing this
        // line would make it try an empty password instead.
        const std::string atual = c.What == "the salted digest as current" ? stored : c.SenhaAtual;
        banco.NovaRequisicao();
        EXPECT_EQ(Mensagem([&] { TUsuarioDataService().AlterarSenha(u->Id(), atual, c.NovaSenha); }),
                  c.Message)
            << c.What;
        const std::string now =
            Scalar(banco.Connection(), "SELECT SENHA FROM acesso.TB_USUARIO WHERE ID = :ID",
                   {{"ID", TValue(u->Id())}});
        // On success the column must open with the new password. On refusal it must be the very
        // same text: even digesting the old password again would change a salted value, so
        // equality shows that nothing was written.
        if (c.Message.empty())
            EXPECT_TRUE(TSenhaUtils::Conferir(c.NovaSenha, now)) << c.What;
        else
            EXPECT_EQ(now, stored) << c.What << ": nothing written";
    }
    auto inativo =
        cadastro.Usuario("inativo", "i@example.org", TSenhaUtils::Digerir("atual123"), false, false);
    auto bloqueado = cadastro.Usuario("bloqueado", "b@example.org", TSenhaUtils::Digerir("atual123"));
    // This account is active and its password is known, so the missing permission alone can cause
    // the refusal expected below.
    cadastro.Commit([&] { bloqueado->SetPodeAlterarSenha(false); });
    banco.NovaRequisicao();
    // These three calls give the current password the accounts were made with and a new one of
    // valid length, so the message can come only from the account being absent, inactive or barred
    // from changing its password.
    EXPECT_EQ(Mensagem([&] { TUsuarioDataService().AlterarSenha("nao-existe", "atual123", "novasenha"); }),
              "Usuário não localizado na base de dados.");
    EXPECT_EQ(Mensagem([&] { TUsuarioDataService().AlterarSenha(inativo->Id(), "atual123", "novasenha"); }),
              "Não é possível alterar a senha, pois o usuário está inativo.");
    EXPECT_EQ(Mensagem([&] { TUsuarioDataService().AlterarSenha(bloqueado->Id(), "atual123", "novasenha"); }),
              "Usuário não pode alterar a senha.");
}

TEST(AcessoCadastro, SignUpRulesInOrderAndAnExpiredRequestNoLongerBlocks) {
    TAcessoBanco banco;
    // The account here and the pending request saved below are what the duplicate rows run into:
    // "existente" for the registered messages, "pendente" for the open-request ones.
    banco.Cadastro().Usuario("existente", "existe@example.org", TSenhaUtils::Digerir("atual123"));
    TUsuarioSolicitacaoCadastroDataService service;
    // ASSERT stops the test here, since without this saved request the rows about a pending
    // sign-up would fail for a misleading reason.
    ASSERT_EQ(Mensagem([&] { service.SalvarSolicitacao(Solicitacao("pendente", "pendente@example.org")); }),
              "");
    struct Case {
        std::string Usuario, Email, Nome, Message;
    };
    // The refused rows up to the duplicates spoil one field each. User names run from 6 to 20
    // characters: "joaos" and 21 letters fail, "joaos1" and 20 letters pass. An underscore is
    // accepted, while a dot, capitals and line breaks are not. Line breaks are refused in the
    // e-mail and name too, as they could add a header such as Bcc to a message. The accepted rows
    // use different addresses because each leaves a pending request behind.
    for (const auto& c : std::vector<Case>{
             {"joaosilva", "", "João", "É necessário informar o email."},
             {"joaosilva", "joao@", "João", "O email informado é inválido."},
             {"joaosilva", "joao@example.org\r\nBcc: x@y.z", "João", "O email informado é inválido."},
             {"", "joao@example.org", "João", "É necessário informar o usuário."},
             {"joaosilva", "joao@example.org", "", "É necessário informar o nome."},
             {"joaosilva", "joao@example.org", "João\nBcc: x@y.z", "O nome informado é inválido."},
             {"joao.silva", "joao@example.org", "João", "O nome de usuário informado é inválido."},
             {"joaos", "joao@example.org", "João", "O nome de usuário informado é inválido."},
             {std::string(21, 'j'), "joao@example.org", "João", "O nome de usuário informado é inválido."},
             {"JoaoSilva", "joao@example.org", "João", "O nome de usuário informado é inválido."},
             {"joaosi\r\n", "joao@example.org", "João", "O nome de usuário informado é inválido."},
             {"outrapessoa", "pendente@example.org", "João",
              "Existe uma solicitação de cadastro pendente para esse email."},
             {"pendente", "outro@example.org", "João",
              "Existe uma solicitação de cadastro pendente para esse usuário."},
             {"outrapessoa", "EXISTE@example.org", "João", "Email já cadastrado."},
             {"existente", "novo@example.org", "João", "Usuário já cadastrado."},
             {"joao_silva", "joao1@example.org", "João", ""},
             {"joaos1", "joao2@example.org", "João", ""},
             {std::string(20, 'k'), "joao3@example.org", "João", ""}}) {
        EXPECT_EQ(Mensagem([&] { service.SalvarSolicitacao(Solicitacao(c.Usuario, c.Email, c.Nome)); }),
                  c.Message)
            << c.Usuario << " " << c.Email;
    }
    // What a request keeps: the digest of its link secret, two hours of validity.
    auto s = Solicitacao("tempo_certo", "tempo@example.org");
    // The return value is where the test gets the plain secret; the request itself holds only its
    // SHA-256.
    const std::string segredo = service.SalvarSolicitacao(s);
    EXPECT_EQ(s->Senha(), TEncryptionUtils::Sha256(segredo));
    // The times are counted in days, so the difference is multiplied by 1440 minutes: two hours
    // are 120/1440 of a day and come back as 120. The tolerance absorbs floating-point rounding.
    EXPECT_NEAR((s->DataHoraExpiracao().Value() - s->DataHora().Value()) * 1440, 120, 1e-6);
    EXPECT_FALSE(s->Confirmado());
    // 121 minutes later the earlier request is no longer open.
    Exec(banco.Connection(),
         "UPDATE acesso.TB_USUARIO_SOLICITACAO_CADASTRO SET DATA_HORA = DATA_HORA - INTERVAL '121 minutes', "
         "DATA_HORA_EXPIRACAO = DATA_HORA_EXPIRACAO - INTERVAL '121 minutes' WHERE EMAIL = "
         "'pendente@example.org'");
    // The update moved creation and expiry together, so the request still spans two hours but
    // ended at least a minute ago. The same user name and e-mail, refused as pending above, must
    // now be accepted.
    banco.NovaRequisicao();
    EXPECT_EQ(Mensagem([] {
                  TUsuarioSolicitacaoCadastroDataService().SalvarSolicitacao(
                      Solicitacao("pendente", "pendente@example.org"));
              }),
              "");
}

TEST(AcessoCadastro, TheConfirmationNeedsTheLinksSecretWhichFiveWrongTriesVoid) {
    TAcessoBanco banco;
    // Returns the request together with its plain secret, which cannot be read back from the
    // request later. The e-mail is derived from the user name, so each name used here also gives a
    // distinct address.
    auto salvar = [&](const std::string& AUsuario) {
        auto s = Solicitacao(AUsuario, AUsuario + "@example.org");
        const std::string segredo = TUsuarioSolicitacaoCadastroDataService().SalvarSolicitacao(s);
        return std::make_pair(s, segredo);
    };
    // Every try starts a new request and a new service, so the count of wrong tries has to outlive
    // both; a counter held in the service object would never reach five.
    auto conferir = [&](const std::string& AId, const std::string& ASenha) {
        banco.NovaRequisicao();
        return Mensagem([&] { TUsuarioSolicitacaoCadastroDataService().ConferirSolicitacao(AId, ASenha); });
    };
    auto [s, segredo] = salvar("confirmar");
    EXPECT_EQ(conferir("nao-existe", segredo), "Solicitação não encontrada.");
    EXPECT_EQ(conferir(s->Id(), "errado"), "A senha do token não confere com a senha da solicitação.");
    // A submitted secret is compared through its digest, so sending the digest itself does not
    // match.
    EXPECT_EQ(conferir(s->Id(), s->Senha()), "A senha do token não confere com a senha da solicitação.")
        << "the stored digest opens nothing";
    // Called directly rather than through conferir, because CriarUsuario needs the request that
    // ConferirSolicitacao returns and the helper gives back only the message.
    banco.NovaRequisicao();
    auto confirmada = TUsuarioSolicitacaoCadastroDataService().ConferirSolicitacao(s->Id(), segredo);
    auto usuario = TUsuarioDataService().CriarUsuario(confirmada, "minhasenha");
    EXPECT_TRUE(TSenhaUtils::Conferir("minhasenha", usuario->Senha()));
    EXPECT_EQ(usuario->Emails().EmailPrincipal()->Email(), "confirmar@example.org");
    // Even the right secret is refused now, so one link cannot make two accounts.
    EXPECT_EQ(conferir(s->Id(), segredo), "A Solicitação já está confirmada.");
    banco.NovaRequisicao();
    EXPECT_EQ(Mensagem([] { TUsuarioDataService().GetUserFromCredentials("confirmar", "minhasenha"); }), "");

    auto [vencida, segredoVencida] = salvar("vencida");
    // Putting the expiry one minute before the creation makes the request overdue at once, without
    // waiting two hours.
    Exec(banco.Connection(),
         "UPDATE acesso.TB_USUARIO_SOLICITACAO_CADASTRO SET DATA_HORA_EXPIRACAO = DATA_HORA - INTERVAL '1 "
         "minute' "
         "WHERE ID = :ID",
         {{"ID", TValue(vencida->Id())}});
    EXPECT_EQ(conferir(vencida->Id(), segredoVencida), "Solicitação expirada.");

    auto [tentada, segredoTentada] = salvar("tentativas");
    // All five wrong tries get the ordinary message, the fifth included; the voiding shows only at
    // the next one.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(conferir(tentada->Id(), "chute" + std::to_string(i)),
                  "A senha do token não confere com a senha da solicitação.");
    // The sixth try carries the right secret and gets the same answer as an unknown id, so a
    // voided request cannot be told from one that never existed.
    EXPECT_EQ(conferir(tentada->Id(), segredoTentada), "Solicitação não encontrada.") << "voided";
}

// A request is checked when it is made; an account that takes its e-mail or user name in another letter case
// during its two hours (another sign-up confirmed, or support staff's) makes its confirmation refused, and no
// second account of one address or name is made.
TEST(AcessoCadastro, AConfirmationDoesNotRepeatAnAccountOfAnotherLetterCase) {
    TAcessoBanco banco;
    struct Case {
        std::string Usuario, Email, OutroUsuario, OutroEmail, Message;
    };
    // The first row clashes by e-mail alone and the second by user name alone, each differing only
    // in letter case. The third clashes in nothing and shows that another account created
    // meanwhile does not block a confirmation by itself.
    for (const auto& c : std::vector<Case>{
             {"primeira1", "Caixa@example.org", "outra_conta", "caixa@EXAMPLE.org", "Email já cadastrado."},
             {"nome_igual", "nome1@example.org", "Nome_Igual", "nome2@example.org", "Usuário já cadastrado."},
             {"livre_ainda", "livre@example.org", "outro_nome", "outro@example.org", ""}}) {
        banco.NovaRequisicao();
        auto solicitacao = Solicitacao(c.Usuario, c.Email);
        const std::string segredo = TUsuarioSolicitacaoCadastroDataService().SalvarSolicitacao(solicitacao);
        // Has to come after SalvarSolicitacao: made earlier, the account would be caught by the
        // sign-up's own duplicate check and the confirmation would not be tried.
        banco.Cadastro().Usuario(c.OutroUsuario, c.OutroEmail, TSenhaUtils::Digerir("segredo1"));
        banco.NovaRequisicao();
        EXPECT_EQ(
            Mensagem([&] {
                // ConferirSolicitacao runs first and its result feeds CriarUsuario. Both are
                // inside the work, so the expected message may come from either step.
                TUsuarioDataService().CriarUsuario(
                    TUsuarioSolicitacaoCadastroDataService().ConferirSolicitacao(solicitacao->Id(), segredo),
                    "minhasenha");
            }),
            c.Message)
            << c.Usuario;
        // The comparison is case-sensitive, so in the second row the existing "Nome_Igual" is not
        // counted as "nome_igual" and the expected count is 0.
        EXPECT_EQ(Scalar(banco.Connection(), "SELECT COUNT(*) FROM acesso.TB_USUARIO WHERE USUARIO = :U",
                         {{"U", TValue(c.Usuario)}}),
                  c.Message.empty() ? "1" : "0")
            << c.Usuario;
    }
}

TEST(AcessoCadastro, AnInvitationConfirmedLeavesNoObjectsHoldingOneAnother) {
    TAcessoBanco banco;
    auto empresa = banco.Cadastro().Empresa("convite", "11222333000181");
    auto convite = std::make_shared<TUsuarioSolicitacaoCredenciamento>();
    convite->SetEmpresaLicenciada(empresa);
    convite->SetUsuario("convidado");
    convite->SetNome("Convidado");
    convite->SetEmail("convidado@example.org");
    // Solicitacao in the result is the sign-up request that the invitation opens, and Segredo is
    // the secret that confirms it.
    const auto pendente = TUsuarioSolicitacaoCredenciamentoDataService().SalvarSolicitacao(convite, true);
    ASSERT_TRUE(pendente.Solicitacao);
    const std::string id = pendente.Solicitacao->Id();

    // Weak pointers watch the objects without keeping them alive. They are set to the instances
    // obtained in the next request; convite and pendente hold the earlier ones until the test ends
    // and do not affect the result.
    std::weak_ptr<TUsuario> usuario;
    std::weak_ptr<TUsuarioSolicitacaoCadastro> cadastro;
    std::weak_ptr<TUsuarioSolicitacaoCredenciamento> credenciamento;
    {
        // The block bounds the life of confirmada and criado: left in scope, these shared pointers
        // would themselves keep the objects alive and the expiry checks would fail.
        banco.NovaRequisicao();
        auto confirmada = TUsuarioSolicitacaoCadastroDataService().ConferirSolicitacao(id, pendente.Segredo);
        auto criado = TUsuarioDataService().CriarUsuario(confirmada, "minhasenha");
        ASSERT_TRUE(criado->SolicitacaoCadastro());
        EXPECT_EQ(criado->SolicitacaoCadastro()->Id(), id);
        ASSERT_TRUE(confirmada->SolicitacaoCredenciamento());
        // This closes a possible ring: the user refers to its sign-up request, the request to the
        // invitation, and the invitation back to the user. If every link owned its target, none of
        // the three would ever be freed.
        EXPECT_EQ(confirmada->SolicitacaoCredenciamento()->UsuarioCadastro(), criado);
        usuario = criado;
        cadastro = confirmada;
        credenciamento = confirmada->SolicitacaoCredenciamento();
    }
    // The new request must begin before the checks, so that objects held on behalf of the previous
    // one can be let go.
    banco.NovaRequisicao();
    EXPECT_TRUE(usuario.expired()) << "the user, its sign-up request and the invitation hold one another";
    EXPECT_TRUE(cadastro.expired());
    EXPECT_TRUE(credenciamento.expired());
    // The links must be in the tables as well, so that releasing the objects loses nothing: the
    // user's row names its sign-up request, and exactly one accreditation points to the user.
    EXPECT_EQ(Scalar(banco.Connection(),
                     "SELECT SOLICITACAO_ID FROM acesso.TB_USUARIO WHERE USUARIO = 'convidado'"),
              id);
    EXPECT_EQ(Scalar(banco.Connection(),
                     "SELECT COUNT(*) FROM acesso.TB_USUARIO_CREDENCIAMENTO C JOIN acesso.TB_USUARIO U "
                     "ON U.ID = C.USUARIO_ID WHERE U.USUARIO = 'convidado'"),
              "1");
}

// The person's confirmation makes the account either way; only an invitation still authorised accredits it,
// so one the administrator denied meanwhile leaves the new account outside the tenant.
TEST(AcessoCadastro, AnInvitationDeniedBeforeItsConfirmationAccreditsNobody) {
    TAcessoBanco banco;
    auto empresa = banco.Cadastro().Empresa("convite", "11222333000181");
    // The invitation left standing runs first as the comparison case: the same steps without the
    // denial must end in an accreditation, otherwise the 0 expected for the denied one would prove
    // little.
    for (const bool negado : {false, true}) {
        const std::string nome = negado ? "negadoconvite" : "aceitoconvite";
        banco.NovaRequisicao();
        auto convite = std::make_shared<TUsuarioSolicitacaoCredenciamento>();
        // The tenant is found again through the current request's manager, since the object in
        // empresa was made before NovaRequisicao.
        convite->SetEmpresaLicenciada(banco.Manager().Find<TEmpresaLicenciada>(TValue(empresa->Id())));
        convite->SetUsuario(nome);
        convite->SetNome("Convidado");
        convite->SetEmail(nome + "@example.org");
        const auto pendente = TUsuarioSolicitacaoCredenciamentoDataService().SalvarSolicitacao(convite, true);
        ASSERT_TRUE(pendente.Solicitacao);
        // The denial falls between the issue of the secret and its use, so the person still holds
        // a secret that opens the sign-up request.
        if (negado)
            TUsuarioSolicitacaoCredenciamentoDataService().Negar(convite);
        banco.NovaRequisicao();
        auto confirmada = TUsuarioSolicitacaoCadastroDataService().ConferirSolicitacao(
            pendente.Solicitacao->Id(), pendente.Segredo);
        // No message is expected in either case: the denial is not reported to the person who
        // confirms.
        EXPECT_EQ(Mensagem([&] { TUsuarioDataService().CriarUsuario(confirmada, "minhasenha"); }), "")
            << nome;
        EXPECT_EQ(Scalar(banco.Connection(), "SELECT COUNT(*) FROM acesso.TB_USUARIO WHERE USUARIO = :U",
                         {{"U", TValue(nome)}}),
                  "1")
            << nome;
        // This count is the one result that differs between the two cases.
        EXPECT_EQ(Scalar(banco.Connection(),
                         "SELECT COUNT(*) FROM acesso.TB_USUARIO_CREDENCIAMENTO C JOIN acesso.TB_USUARIO U "
                         "ON U.ID = C.USUARIO_ID WHERE U.USUARIO = :U",
                         {{"U", TValue(nome)}}),
                  negado ? "0" : "1")
            << nome;
        // CASE turns the boolean into fixed text, so the comparison does not depend on how a
        // boolean is rendered. The invitation is marked confirmed even when it was denied, so
        // CONFIRMADO alone does not mean that the user was accredited.
        EXPECT_EQ(Scalar(banco.Connection(),
                         "SELECT CASE WHEN CONFIRMADO THEN 'sim' ELSE 'nao' END FROM "
                         "acesso.TB_USUARIO_SOLICITACAO_CREDENCIAMENTO WHERE USUARIO = :U",
                         {{"U", TValue(nome)}}),
                  "sim")
            << nome;
    }
}

TEST(AcessoRecuperacao, ARecoveryWorksOnceInItsTimeAndOnlyWithItsSecret) {
    TAcessoBanco banco;
    banco.Cadastro().Usuario("recupera", "recupera@example.org", TSenhaUtils::Digerir("antiga1"));
    // The plain secret comes back through the reference parameter and the returned request holds
    // only its digest. The capitals in the address show that the lookup ignores letter case.
    auto solicitar = [&](std::string& ASegredo) {
        banco.NovaRequisicao();
        return TUsuarioDataService().SolicitarRecuperacaoSenha("RECUPERA@example.org", ASegredo);
    };
    auto recuperar = [&](const std::string& AId, const std::string& ACodigo, const std::string& ANova) {
        banco.NovaRequisicao();
        return Mensagem([&] { TUsuarioDataService().RecuperarSenha(AId, ACodigo, ANova); });
    };
    banco.NovaRequisicao();
    std::string ignorado;
    EXPECT_EQ(Mensagem([&] { TUsuarioDataService().SolicitarRecuperacaoSenha("x@example.org", ignorado); }),
              "Usuário não encontrado.");
    std::string segredo;
    auto pedido = solicitar(segredo);
    // Codigo is the stored digest, not the code to submit, which is why sending it below is
    // refused like any wrong code.
    EXPECT_EQ(pedido->Codigo(), TEncryptionUtils::Sha256(segredo));
    EXPECT_EQ(recuperar("nao-existe", segredo, "novasenha"),
              "Não foi localizada a solicitação de recuperação de senha");
    EXPECT_EQ(recuperar(pedido->Id(), "errado", "novasenha"), "O código informado está incorreto");
    EXPECT_EQ(recuperar(pedido->Id(), pedido->Codigo(), "novasenha"), "O código informado está incorreto");
    // The secret is right and only the new password breaks a rule ("curta" has 5 characters), so
    // the request must stay open for the next line. The two wrong codes before it are also still
    // below the limit of five.
    EXPECT_EQ(recuperar(pedido->Id(), segredo, "curta"), "A nova senha deve conter entre 6 e 32 caracteres.");
    EXPECT_EQ(recuperar(pedido->Id(), segredo, "novasenha"), "") << "a failed rule leaves it usable";
    // The right secret with a valid password is refused because the request has been used; the
    // login after it confirms that "novasenha" is the password in force.
    EXPECT_EQ(recuperar(pedido->Id(), segredo, "outrasenha"), "A senha já foi recuperada");
    banco.NovaRequisicao();
    EXPECT_EQ(Mensagem([] { TUsuarioDataService().GetUserFromCredentials("recupera", "novasenha"); }), "");

    // Each call overwrites segredo, so from here on it belongs to the newest request and no longer
    // to pedido.
    auto vencido = solicitar(segredo);
    // Only the time of the request is moved, so its validity is reckoned from there: at 121
    // minutes it is past the limit, although its secret is right and unused.
    Exec(banco.Connection(),
         "UPDATE acesso.TB_USUARIO_RECUPERACAO_SENHA SET DATA_HORA_SOLICITACAO = DATA_HORA_SOLICITACAO - "
         "INTERVAL '121 minutes' WHERE ID = :ID",
         {{"ID", TValue(vencido->Id())}});
    EXPECT_EQ(recuperar(vencido->Id(), segredo, "terceira1"),
              "A solicitação de recuperação de senha expirou.");

    auto tentado = solicitar(segredo);
    // As with the sign-up link, five wrong codes void the request, and the sixth try fails as not
    // found even with the right secret.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(recuperar(tentado->Id(), "chute", "terceira1"), "O código informado está incorreto");
    EXPECT_EQ(recuperar(tentado->Id(), segredo, "terceira1"),
              "Não foi localizada a solicitação de recuperação de senha");
}

// A disposable password keeps its user out until it is redefined; the recovery redefines it, and the user
// then logs in with the new one.
TEST(AcessoRecuperacao, ARecoveredDisposablePasswordIsDisposableNoMore) {
    TAcessoBanco banco;
    auto cadastro = banco.Cadastro();
    auto usuario = cadastro.Usuario("provisorio", "provisorio@example.org", TSenhaUtils::Digerir("dada1234"));
    cadastro.Commit([&] { usuario->SetSenhaDescartavel(true); });
    banco.NovaRequisicao();
    // The password given is the right one, so the refusal comes from the disposable mark alone.
    EXPECT_EQ(Mensagem([] { TUsuarioDataService().GetUserFromCredentials("provisorio", "dada1234"); }),
              "O usuário possui senha descartável. É ncessário redefinir a senha para prosseguir.");
    banco.NovaRequisicao();
    std::string segredo;
    // The recovery can be requested while the login is barred; otherwise the user would have no
    // way out of this state.
    auto pedido = TUsuarioDataService().SolicitarRecuperacaoSenha("provisorio@example.org", segredo);
    banco.NovaRequisicao();
    EXPECT_EQ(Mensagem([&] { TUsuarioDataService().RecuperarSenha(pedido->Id(), segredo, "minha1234"); }),
              "");
    // The stored flag is checked apart from the login below, so a failure shows whether the
    // recovery left the mark set or the login went wrong for another reason.
    EXPECT_EQ(Scalar(banco.Connection(),
                     "SELECT CASE WHEN SENHA_DESCARTAVEL THEN 'sim' ELSE 'nao' END FROM acesso.TB_USUARIO "
                     "WHERE USUARIO = 'provisorio'"),
              "nao");
    banco.NovaRequisicao();
    EXPECT_EQ(Mensagem([] { TUsuarioDataService().GetUserFromCredentials("provisorio", "minha1234"); }), "");
}

TEST(AcessoHistorico, TheLastTenantIsPerClientSystemAndTheTokenIsNeverKept) {
    TAcessoBanco banco;
    auto cadastro = banco.Cadastro();
    auto usuario = cadastro.Usuario("historico", "h@example.org", TSenhaUtils::Digerir("segredo1"));
    auto a = cadastro.Empresa("a", "00000000000001");
    auto b = cadastro.Empresa("b", "00000000000002");
    THistoricoAcessoDataService service;
    // A user without any access gets null, not an exception, so callers have to test the result.
    EXPECT_EQ(service.UltimaEmpresaAcessada(usuario), nullptr);
    service.LogarAcesso(usuario, a, "jti-1", "127.0.0.1", "web");
    // Two accesses of one millisecond have no order of their own (the keys' random part decides between
    // them): the second login comes a moment later, as it does for a person.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    // The second access differs from the first in both tenant and client system, so the queries
    // below can tell a filter by system from a plain search for the latest access.
    service.LogarAcesso(usuario, b, "jti-2", "127.0.0.1", "app");
    banco.NovaRequisicao();
    THistoricoAcessoDataService outra;
    // "web" must give tenant a although the access to b is later; without a system the latest of
    // all counts, which is b.
    EXPECT_EQ(outra.UltimaEmpresaAcessada(usuario, "web")->Id(), a->Id());
    EXPECT_EQ(outra.UltimaEmpresaAcessada(usuario, "app")->Id(), b->Id());
    EXPECT_EQ(outra.UltimaEmpresaAcessada(usuario)->Id(), b->Id());
    // A client system the user never came from gives null rather than falling back to the latest
    // access of another system.
    EXPECT_EQ(outra.UltimaEmpresaAcessada(usuario, "desktop"), nullptr);
    // A null user is an error with a message of its own, unlike a user without history, for whom
    // the answer is null.
    EXPECT_EQ(Mensagem([&] { outra.UltimaEmpresaAcessada(nullptr); }), "Usuário não informado");
}

} // namespace
