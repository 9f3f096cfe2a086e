// The access entities on PostgreSQL: the helpers of their lists, the composite unique keys and the DTO of a
// user.
#include <gtest/gtest.h>

#include "Acesso.DTO.h"
#include "Acesso.Entidades.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Orm.SchemaUpdate.h"

namespace {

using namespace Suite::Acesso;
using Platform::Orm::TMappingExplorer;
using Platform::Orm::TObjectManager;
using Platform::Rtl::TDateTime;

// One temporary database serves all the tests here and the schema is built once. No test clears
// its rows, so what one test saves is still there for the next, and keys must differ between
// tests.
struct TDatabase {
    Platform::Db::Testing::TTempPostgresDatabase Database;
    TDatabase() {
        RegisterAcessoEntities();
        // By this point the member above is already constructed, so Connect has a database to
        // reach. The tables come from the "Acesso" mapping, so the classes must be registered
        // first.
        Platform::Orm::TDatabaseManager(Database.Connect(), TMappingExplorer::Get("Acesso")).UpdateDatabase();
    }
    static TDatabase& Get() {
        // Built on the first call and kept until the program ends, so a run that never asks for a
        // manager creates no database.
        static TDatabase database;
        return database;
    }
};

// Each call makes a new manager, so an entity found through it is loaded from the database and is
// not the object another manager saved. The read-back tests depend on that.
std::unique_ptr<TObjectManager> Manager() {
    // The database first: it registers the classes that the explorer takes in when it is first made.
    auto connection = TDatabase::Get().Database.Connect();
    return std::make_unique<TObjectManager>(connection, TMappingExplorer::Get("Acesso"));
}

// One counter feeds users, tenants and e-mails alike, starting at 1. A number is not handed out
// twice in a run, which keeps the unique columns apart in the shared database.
int Serial() {
    static int n = 0;
    return ++n;
}

// Returns the user unsaved. The caller adds to its lists first and saves it with a manager of its
// choice.
std::shared_ptr<TUsuario> NewUsuario() {
    auto u = std::make_shared<TUsuario>();
    const int n = Serial();
    u->SetUsuario("usuario" + std::to_string(n));
    u->SetNome("Usuário " + std::to_string(n));
    // No test in this file logs in, so the content of the password plays no part in the results.
    u->SetSenha(std::string(64, 'a'));
    u->SetAtivo(true);
    return u;
}

std::shared_ptr<TEmpresaLicenciada> NewEmpresa() {
    auto e = std::make_shared<TEmpresaLicenciada>();
    const int n = Serial();
    // The sum has fourteen digits: n = 3 gives "10000000000003". The LL suffix keeps the
    // arithmetic in 64 bits, since the base does not fit in 32.
    e->SetCnpj(std::to_string(10000000000000LL + n));
    e->SetRazaoSocial("Empresa " + std::to_string(n));
    e->SetSlug("empresa-" + std::to_string(n));
    return e;
}

std::shared_ptr<TUsuarioEmail> Email(const std::string& AEmail, bool APrincipal) {
    auto e = std::make_shared<TUsuarioEmail>();
    e->SetEmail(AEmail + std::to_string(Serial()) + "@exemplo.gov.br");
    e->SetPrincipal(APrincipal);
    return e;
}

// A TDateTime counts in days, so hours are divided by 24: 6 adds 0.25 of a day. A negative number
// gives a moment already past, which the expiry cases need.
TDateTime InHours(double AHours) {
    return TDateTime(Platform::Rtl::Now().Value() + AHours / 24.0);
}

TEST(AcessoLists, EmailPrincipalIsTheFirstMarkedMain) {
    struct Case {
        std::vector<bool> Marks;
        int Expected; // index, -1 for none
    };
    // With two marks the earlier item wins, so {true, true} expects index 0. A list without a
    // mark, or without items, expects a null pointer and no fallback to the first address.
    for (const auto& c : std::vector<Case>{
             {{false, true, false}, 1}, {{false, false, false}, -1}, {{true, true}, 0}, {{}, -1}}) {
        TUsuario usuario;
        std::vector<std::shared_ptr<TUsuarioEmail>> emails;
        for (bool mark : c.Marks) {
            // The same pointers are kept beside the list, so the check is on the identity of the
            // object and not on equal text.
            emails.push_back(Email("a", mark));
            usuario.Emails().Add(emails.back());
        }
        EXPECT_EQ(usuario.Emails().EmailPrincipal(), c.Expected < 0 ? nullptr : emails[c.Expected])
            << c.Expected;
    }
}

TEST(AcessoLists, SolicitacaoPendenteSkipsConfirmedAndExpiredRequests) {
    struct RRequest {
        bool Confirmado;
        double ExpiresInHours;
    };
    struct Case {
        std::vector<RRequest> Requests;
        int Expected;
    };
    // In the first case index 0 is confirmed and index 1 expired an hour ago. Indexes 2 and 3 are
    // both pending, and the first of them in list order is expected, although the other expires
    // later.
    for (const auto& c : std::vector<Case>{{{{true, 5}, {false, -1}, {false, 5}, {false, 6}}, 2},
                                           {{{false, -2}, {false, -1}}, -1},
                                           {{{true, 5}}, -1}}) {
        // The list works without a user or a manager, so this rule needs no database.
        TListUsuarioSolicitacaoCadastro list;
        std::vector<std::shared_ptr<TUsuarioSolicitacaoCadastro>> items;
        for (const auto& r : c.Requests) {
            auto s = std::make_shared<TUsuarioSolicitacaoCadastro>();
            s->SetConfirmado(r.Confirmado);
            s->SetDataHoraExpiracao(InHours(r.ExpiresInHours));
            items.push_back(s);
            list.Add(s);
        }
        EXPECT_EQ(list.SolicitacaoPendente(), c.Expected < 0 ? nullptr : items[c.Expected]) << c.Expected;
    }
}

TEST(AcessoLists, GetCredenciamentoByEmpresaFindsTheTenantsCredential) {
    auto manager = Manager();
    auto usuario = NewUsuario();
    auto a = NewEmpresa(), b = NewEmpresa(), c = NewEmpresa();
    // Only a and b get a credential. Neither is saved by a call of its own: saving the user has to
    // carry its credentials and their tenants along.
    for (const auto& empresa : {a, b}) {
        auto credencial = std::make_shared<TUsuarioCredenciamento>();
        credencial->SetUsuario(usuario);
        credencial->SetEmpresaLicenciada(empresa);
        credencial->SetDataHoraCredenciamento(Platform::Rtl::Now());
        credencial->SetAtivo(true);
        usuario->Credenciamentos().Add(credencial);
    }
    manager->Save(usuario);
    // The third tenant is stored without a credential, so the lookup for it fails for want of a
    // match and not for want of an id.
    manager->Save(c);
    // Read back: the same tenant read by another manager is found by its key.
    auto reader = Manager();
    auto lido = reader->Find<TUsuario>(Platform::Rtl::TValue(usuario->Id()));
    ASSERT_TRUE(lido);
    auto found = lido->Credenciamentos().GetCredenciamentoByEmpresa(b);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->EmpresaLicenciada()->Id(), b->Id());
    EXPECT_EQ(lido->Credenciamentos().GetCredenciamentoByEmpresa(c), nullptr);
    // A null tenant is a valid question with a null answer, not an error.
    EXPECT_EQ(lido->Credenciamentos().GetCredenciamentoByEmpresa(nullptr), nullptr);
}

TEST(AcessoUniqueKeys, ACompositeKeyRefusesTheSecondRow) {
    struct Case {
        std::string What;
        std::function<void(TObjectManager&, int)> Save;
    };
    auto usuario = NewUsuario();
    auto empresa = NewEmpresa();
    {
        // The two parents are stored by a manager that ends with this block. The cases then load
        // them by id, so each credential or profile refers to objects of the manager that saves
        // it.
        auto m = Manager();
        m->Save(usuario);
        m->Save(empresa);
    }
    for (const auto& c : std::vector<Case>{
             {"two credentials of one user in one tenant",
              [&](TObjectManager&m, int) {
                  auto credencial = std::make_shared<TUsuarioCredenciamento>();
                  credencial->SetUsuario(m.Find<TUsuario>(Platform::Rtl::TValue(usuario->Id())));
                  credencial->SetEmpresaLicenciada(
                      m.Find<TEmpresaLicenciada>(Platform::Rtl::TValue(empresa->Id())));
                  credencial->SetDataHoraCredenciamento(Platform::Rtl::Now());
                  m.Save(credencial);
              }},
             {"two profiles of one short name in one tenant", [&](TObjectManager&m, int) {
                  auto perfil = std::make_shared<TPerfil>();
                  perfil->SetPerfil("fiscal");
                  perfil->SetDescricao("Fiscal");
                  perfil->SetEmpresaLicenciada(
                      m.Find<TEmpresaLicenciada>(Platform::Rtl::TValue(empresa->Id())));
                  m.Save(perfil);
              }}}) {
        // The first save must succeed, as an exception here would fail the test. The second uses
        // another manager that has not seen the first row, so the refusal has to come from what is
        // stored.
        c.Save(*Manager(), 1);
        EXPECT_ANY_THROW(c.Save(*Manager(), 2)) << c.What;
    }
    // The same short name in another tenant is another profile.
    auto m = Manager();
    auto perfil = std::make_shared<TPerfil>();
    perfil->SetPerfil("fiscal");
    perfil->SetDescricao("Fiscal");
    // The new tenant is not saved beforehand and goes in with the profile. Only the tenant differs
    // from the refused row, which shows that the key is the pair and not the short name alone.
    perfil->SetEmpresaLicenciada(NewEmpresa());
    EXPECT_NO_THROW(m->Save(perfil));
}

TEST(AcessoEntities, AProfilesPermissionTakenOutIsDeleted) {
    auto manager = Manager();
    auto perfil = std::make_shared<TPerfil>();
    perfil->SetPerfil("caixa");
    perfil->SetDescricao("Caixa");
    for (const char* key : {"LAN_DAM_MENU", "LAN_DAM_BAI"}) {
        auto p = std::make_shared<TPerfilPermissao>();
        p->SetPermissao(key);
        perfil->Permissoes().Add(p);
    }
    manager->Save(perfil);
    // Taking the item out of the list changes memory only. The Flush below compares the managed
    // profile with what was stored and deletes the row, without another Save.
    perfil->Permissoes().Remove(perfil->Permissoes()[0]);
    manager->Flush();
    // A second manager reads the rows as they are, so the count of 1 proves the deletion and not
    // just the shorter list in memory.
    auto reader = Manager();
    auto lido = reader->Find<TPerfil>(Platform::Rtl::TValue(perfil->Id()));
    ASSERT_EQ(lido->Permissoes().Count(), 1);
    EXPECT_EQ(lido->Permissoes()[0]->Permissao(), "LAN_DAM_BAI");
}

TEST(AcessoDTO, CopiesTheUserWithItsAddressesAndJoinRequests) {
    auto manager = Manager();
    auto usuario = NewUsuario();
    usuario->SetCelular("63999990000");
    usuario->Emails().Add(Email("primeiro", false));
    usuario->Emails().Add(Email("principal", true));
    manager->Save(usuario);
    {
        // This copy is made from the object in memory, before a join request exists, so its list
        // of requests must be empty. The addresses keep the order in which they were added.
        TUsuarioDTO dto(*usuario);
        EXPECT_EQ(dto.Id, usuario->Id());
        EXPECT_EQ(dto.Usuario, usuario->Usuario());
        EXPECT_EQ(dto.Celular, "63999990000");
        ASSERT_EQ(dto.Emails.size(), 2u);
        EXPECT_FALSE(dto.Emails[0].Principal);
        EXPECT_TRUE(dto.Emails[1].Principal);
        EXPECT_TRUE(dto.SolicitacoesCredenciamento.empty());
    }
    auto empresa = NewEmpresa();
    auto pedido = std::make_shared<TUsuarioSolicitacaoCredenciamento>();
    pedido->SetDataHora(Platform::Rtl::Now());
    pedido->SetNome(usuario->Nome());
    pedido->SetEmail("pedido@exemplo.gov.br");
    pedido->SetUsuario(usuario->Usuario());
    pedido->SetEmpresaLicenciada(empresa);
    // The request points to the user, but the user's own list in memory is not touched. That is
    // why the second copy is made from a user loaded by another manager.
    pedido->SetUsuarioCadastro(usuario);
    manager->Save(pedido);
    auto reader = Manager();
    auto lido = reader->Find<TUsuario>(Platform::Rtl::TValue(usuario->Id()));
    TUsuarioDTO dto(*lido);
    ASSERT_EQ(dto.SolicitacoesCredenciamento.size(), 1u);
    const auto& s = dto.SolicitacoesCredenciamento[0];
    EXPECT_EQ(s.Id, pedido->Id());
    // Null means that nobody has decided yet, which is different from false.
    EXPECT_TRUE(s.Autorizado.IsNull());
    EXPECT_EQ(s.EmpresaLicenciada.Cnpj, empresa->Cnpj());
    EXPECT_EQ(s.EmpresaLicenciada.RazaoSocial, empresa->RazaoSocial());
    // The request was saved with all three texts filled in, so the empty fields show that the DTO
    // leaves them out on purpose. They would repeat the user that holds the request.
    EXPECT_TRUE(s.Nome.empty() && s.Usuario.empty() && s.Email.empty());
}

} // namespace
