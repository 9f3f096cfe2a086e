// The purchases module over HTTP on the test host: one technical-staff record or fiscal-regularity type is
// read by support staff only (also for a missing one), listing is open, technical staff cannot be changed,
// and suppliers may share a company type and size while a person is a supplier once.
#include <gtest/gtest.h>

#include "Suite.Modulos.Testing.h"
#include "Vantrel.XData.Json.h"

namespace {

using Suite::Zuv::Testing::Enviar;
using Suite::Zuv::Testing::Executar;
using Suite::Zuv::Testing::Mensagem;
using Suite::Zuv::Testing::Servidor;
using Suite::Zuv::Testing::TokenDe;
using Suite::Zuv::Testing::Valor;

// Requests go over HTTP to the test host as tenant "demo", while a direct database connection
// prepares rows and checks what was stored. The tests share that database, so each uses ids of its
// own, such as "tipo-tec" and "tipo-1". The one row both need, company type code 1, is inserted
// with ON CONFLICT DO NOTHING, which lets them run in either order.
std::string Url(const std::string& ACaminho) {
    return Servidor().TenantUrl("demo", "compras/" + ACaminho);
}

TEST(ComprasSuporte, OneRecordIsReadBySupportStaffOnlyAndListingIsOpen) {
    auto banco = Servidor().ConnectAsTenant("demo");
    Executar(*banco,
             "INSERT INTO compras.TB_FORNECEDOR_TIPO_REGULARIDADE (ID, DESCRICAO) VALUES ('reg-1', 'FGTS')");
    // A technical professional belongs to a supplier.
    Executar(*banco, "INSERT INTO comum.TI_TIPO_EMPRESA (CODIGO, DESCRICAO) VALUES (1, 'Microempresa') "
                     "ON CONFLICT DO NOTHING");
    // The rows go in from the referenced to the referring: the company type, then the supplier
    // that names it, then the professional that names the supplier.
    Executar(*banco,
             "INSERT INTO compras.TB_FORNECEDOR_TIPO_EMPRESA (ID, DESCRICAO) VALUES ('tipo-tec', 'Ltda')");
    Executar(*banco,
             "INSERT INTO compras.TB_FORNECEDOR (ID, INSCRICAO_MUNICPAL, INSCRICAO_ESTADUAL, "
             "DEMONSTRACAO_CONTABIL, "
             "CERTIDAO_NEGATIVA_TIPO, CERTIDAO_NEGATIVA_ORGAO_EXPEDIDOR, CERTIDAO_NEGATIVA_NUMERO, "
             "TIPO_EMPRESA_ID, "
             "PORTE_EMPRESA_ID) VALUES ('forn-tec', '1', '2', 'DRE', 'Federal', 'RFB', '9', 'tipo-tec', 1)");
    Executar(*banco,
             "INSERT INTO compras.TB_FORNECEDOR_TECNICO (ID, NOME, ESCOLARIDADE, DESCRICAO_APTIDAO_01, "
             "DESCRICAO_APTIDAO_02, FORNECEDOR_ID) VALUES ('tec-1', 'Ana', 'Superior', 'Obras', 'Pontes', "
             "'forn-tec')");
    const auto usuario = TokenDe("demo", "u-comum");
    // The third argument makes this a support token; the user token above leaves it out.
    const auto suporte = TokenDe("demo", "u-suporte", true);
    struct RCaso {
        std::string Caminho, Token;
        int Status;
        std::string Mensagem;
    };
    // Existing and missing ids are each tried with both callers. A plain user gets 403 even for
    // "nenhum", which shows that the caller is checked before the record is sought; only support
    // staff get as far as the 404. The List lines show that the same plain user may list both
    // sets.
    for (const auto& c :
         std::vector<RCaso>{{"ProfissionalTecnico/Get?Id=tec-1", usuario, 403, "Permissão negada."},
                            {"ProfissionalTecnico/Get?Id=nenhum", usuario, 403, "Permissão negada."},
                            {"ProfissionalTecnico/Get?Id=nenhum", suporte, 404, "Registro não localizado"},
                            {"ProfissionalTecnico/Get?Id=tec-1", suporte, 200, ""},
                            {"ProfissionalTecnico/List", usuario, 200, ""},
                            {"TipoRegularidadeFiscal/Get?Id=reg-1", usuario, 403, "Permissão negada."},
                            {"TipoRegularidadeFiscal/Get?Id=nenhum", usuario, 403, "Permissão negada."},
                            {"TipoRegularidadeFiscal/Get?Id=nenhum", suporte, 404, "Registro não localizado"},
                            {"TipoRegularidadeFiscal/Get?Id=reg-1", suporte, 200, ""},
                            {"TipoRegularidadeFiscal/List", usuario, 200, ""}}) {
        const auto r = Enviar("GET", Url(c.Caminho), c.Token);
        EXPECT_EQ(r.Status, c.Status) << c.Caminho << " " << r.Body;
        // An empty message marks the successful calls, whose body is not an error and is not
        // compared.
        if (!c.Mensagem.empty()) {
            EXPECT_EQ(Mensagem(r), c.Mensagem) << c.Caminho;
        }
    }
    // Sent with the support token, so the 403 shows that being support staff does not bring the
    // right to change the record.
    const auto put = Enviar("PUT", Url("ProfissionalTecnico/Put"), suporte,
                            R"({"Entity": {"Id": "tec-1", "Nome": "Outra", "Escolaridade": "Superior", )"
                            R"("DescricaoAptidao01": "Obras", "DescricaoAptidao02": "Pontes"}})");
    EXPECT_EQ(put.Status, 403);
    // Read from the table itself, to show that the refused change left the name as it was
    // inserted.
    EXPECT_EQ(Valor(*banco, "SELECT NOME FROM compras.TB_FORNECEDOR_TECNICO WHERE ID = 'tec-1'"), "Ana");
}

TEST(ComprasFornecedor, SuppliersShareACompanyTypeAndSizeButAPersonIsASupplierOnce) {
    auto banco = Servidor().ConnectAsTenant("demo");
    Executar(*banco, "INSERT INTO comum.TI_TIPO_EMPRESA (CODIGO, DESCRICAO) VALUES (1, 'Microempresa') "
                     "ON CONFLICT DO NOTHING");
    Executar(*banco,
             "INSERT INTO compras.TB_FORNECEDOR_TIPO_EMPRESA (ID, DESCRICAO) VALUES ('tipo-1', 'Ltda')");
    const auto token = TokenDe("demo", "u-forn");
    // Builds the request body for a supplier whose details are the same each time. An empty
    // APessoa leaves the "Pessoa" member out altogether instead of sending an empty id, and the
    // final braces close the entity and the request.
    auto fornecedor = [](const std::string& APessoa) {
        return R"({"Entity": {"InscricaoMunicipal": "1", "InscricaoEstadual": "2", "DemonstracaoContabil": "DRE", )"
               R"("CertidaoNegativaTipo": "Federal", "CertidaoNegativaOrgaoExpedidor": "RFB", )"
               R"("CertidaoNegativaNumero": "9", "TipoEmpresa": {"Id": "tipo-1"}, "PorteEmpresa": {"Codigo": 1})" +
               (APessoa.empty() ? std::string() : R"(, "Pessoa": {"Id": ")" + APessoa + R"("})") + "}}";
    };
    // The person has to exist before a supplier can refer to it.
    Executar(*banco,
             "INSERT INTO comum.TB_PESSOA (ID, TIPO, CPF_CNPJ, NOME_RAZAO_SOCIAL, DATA_CADASTRO_INCLUSAO) "
             "VALUES ('p-1', 'J', '11222333000181', 'Construtora', now())");
    const auto primeiro = Enviar("POST", Url("Fornecedor/Post"), token, fornecedor("p-1"));
    // ASSERT, because the later steps mean nothing unless the first supplier was saved.
    ASSERT_EQ(primeiro.Status, 200) << primeiro.Body;
    // No person this time, so only the company type and size repeat; a unique rule on either would
    // turn this 200 into a conflict.
    const auto segundo = Enviar("POST", Url("Fornecedor/Post"), token, fornecedor(""));
    EXPECT_EQ(segundo.Status, 200) << "the same company type and size: " << segundo.Body;
    const auto mesmaPessoa = Enviar("POST", Url("Fornecedor/Post"), token, fornecedor("p-1"));
    // The person is the only thing that sets this request apart from the accepted one before it,
    // so the 409 comes from using "p-1" twice.
    EXPECT_EQ(mesmaPessoa.Status, 409) << mesmaPessoa.Body;
    // Two rows are the first and second suppliers; the refused third left none. The filter on
    // "tipo-1" keeps out the supplier made by the other test.
    EXPECT_EQ(Valor(*banco, "SELECT COUNT(*) FROM compras.TB_FORNECEDOR WHERE TIPO_EMPRESA_ID = 'tipo-1'"),
              "2");
}

} // namespace
