// The update client against an HTTPS double on loopback: the index read and checked, newer versions found,
// bad input ending in a Portuguese message with nothing kept, and the updater kept only when its detached
// signature verifies with the program's key (here a key the test makes).
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <atomic>
#include <map>
#include <mutex>
#include "Platform.Db.Testing.h"
#include "Platform.Http.Server.h"
#include "Platform.Http.Testing.h"
#include "Platform.Rtl.Files.h"
#include "UAtualizacao.h"

using namespace Zuv::App;

namespace {

// Runs the update client against a local HTTPS server and checks both what it reports and what it
// leaves in its folder. The fixture starts the server, then builds a client that accepts the
// server's certificate and holds the public half of a freshly made signing key. Tests place an
// index, an updater and a signature on the site, start a client call, wait until the client is
// idle and only then read the recorded results. The index parser is also tested alone, without a
// server.
class TUpdateSite : public Platform::Http::THttpServerModule {
public:
    using THttpServerModule::THttpServerModule;
    // Replaces whatever the path served before, so a test can change the site between two client
    // calls while the server runs. The lock is needed because requests are handled while the test
    // goes on.
    void Set(const std::string& APath, std::string ABody) {
        std::lock_guard lock(FLock);
        FFiles[APath] = std::move(ABody);
    }
    // A path never requested answers 0, because operator[] inserts a zero count. That insertion
    // changes the map, so even this read needs the lock.
    int Requests(const std::string& APath) {
        std::lock_guard lock(FLock);
        return FRequests[APath];
    }
    void ProcessRequest(Platform::Http::THttpServerContext& AContext) override {
        std::string body;
        bool found = false;
        {
            // The lock covers only the counting and the copy of the body. The response is written
            // from the copy, so a concurrent Set neither waits for the network nor alters a reply
            // under way.
            std::lock_guard lock(FLock);
            const std::string path = AContext.Request().UriPath();
            // Counted before the lookup, so requests that end in 404 count as well.
            ++FRequests[path];
            if (const auto it = FFiles.find(path); it != FFiles.end()) {
                found = true;
                body = it->second;
            }
        }
        AContext.Response().SetStatusCode(found ? 200 : 404);
        AContext.Response().SetContentType("application/octet-stream");
        AContext.Response().Write(body);
    }

private:
    std::mutex FLock;
    std::map<std::string, std::string> FFiles;
    std::map<std::string, int> FRequests;
};

// An Ed25519 key pair: the public half as PEM, and signatures of texts.
class TSigner {
public:
    // The context is needed only to generate the key; the key itself belongs to this object until
    // the destructor frees it. FKey must start as null, which makes the library allocate a new
    // key.
    TSigner() {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY_keygen(ctx, &FKey);
        EVP_PKEY_CTX_free(ctx);
    }
    ~TSigner() { EVP_PKEY_free(FKey); }
    std::string PublicPem() const {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(bio, FKey);
        char* data = nullptr;
        // The pointer leads into the BIO's own buffer, which has no terminating zero. The text is
        // therefore copied by size, and before BIO_free releases the buffer.
        const long size = BIO_get_mem_data(bio, &data);
        std::string pem(data, static_cast<std::size_t>(size));
        BIO_free(bio);
        return pem;
    }
    std::string Sign(const std::string& AText) const {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        // Ed25519 does its own hashing, so the digest stays null and the text must be signed in
        // one EVP_DigestSign call instead of in pieces.
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, FKey);
        std::size_t size = 0;
        const auto* data = reinterpret_cast<const unsigned char*>(AText.data());
        // With no output buffer this call only reports the signature's length, 64 bytes for
        // Ed25519; the second call fills a buffer of that size.
        EVP_DigestSign(ctx, nullptr, &size, data, AText.size());
        std::string signature(size, '\0');
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &size, data, AText.size());
        EVP_MD_CTX_free(ctx);
        return signature;
    }

private:
    EVP_PKEY* FKey = nullptr;
};

// Keeps the kinds in order of arrival, so tests can check the first, the last and how often one
// came. Read it after WaitIdle, when no more reports are due.
class TRecorder : public IAtualizadorObserver {
public:
    std::vector<AMessage> Kinds;
    std::string Text;
    void Notificar(AMessage AKind, int, const std::string& ATexto, double) override {
        Kinds.push_back(AKind);
        // Reports without text leave the last message in place, so an error text is not wiped by a
        // later empty one.
        if (!ATexto.empty())
            Text = ATexto;
    }
};

class UpdateTest : public ::testing::Test {
protected:
    // The order matters: the port must be known before the site's address is built, the module is
    // added before the server starts, and the client comes last because it needs the address.
    void SetUp() override {
        Platform::Http::THttpServerSettings settings;
        settings.CertificateFile = FCertificate.CertificateFile();
        settings.PrivateKeyFile = FCertificate.PrivateKeyFile();
        FServer = std::make_unique<Platform::Http::THttpServer>(settings);
        FPort = Platform::Http::Testing::FreeLoopbackPort();
        FSite = std::make_shared<TUpdateSite>("https://127.0.0.1:" + std::to_string(FPort) + "/");
        FServer->AddModule(FSite);
        FServer->Start();
        FClient = NewClient("https://127.0.0.1:" + std::to_string(FPort));
    }
    void TearDown() override {
        // The client goes before the server it talks to, the reverse of SetUp.
        FClient.reset();
        FServer->Stop();
    }
    // Each client gets the same folder, key and running version 1.46.5; only the site differs. A
    // file left by one client is therefore visible to the next.
    std::unique_ptr<TAtualizacao> NewClient(const std::string& ASite) {
        TAtualizacao::RConfig config;
        config.Site = ASite;
        config.Pasta = Folder();
        config.VersaoAtual = "1.46.5";
        config.CaInfo = FCertificate.CertificateFile();
        config.ChavePublica = FSigner.PublicPem();
        return std::make_unique<TAtualizacao>(config);
    }
    std::string Folder() const { return FFolder.Path().string() + "/"; }
    std::string Link() const {
        return "https://127.0.0.1:" + std::to_string(FPort) + "/files/atualizador.exe";
    }
    // Three versions with Windows line ends. The last is the running one, so a check must report
    // two, and both of those share one download link.
    std::string Index() const {
        return "[1.48.0]\r\ndata=10/01/2025\r\nnovidades=Nova tela|Correções\r\ndownload=" + Link() +
               "\r\n[1.47.0]\r\ndata=01/12/2024\r\nnovidades=Ajustes\r\ndownload=" + Link() +
               "\r\n[1.46.5]\r\ndata=01/10/2024\r\n";
    }
    // Called tells a callback that never ran from one that reported nothing newer.
    struct RCheck {
        bool Called = false, Newer = false, Error = false;
        std::vector<RVersion> Versions;
    };
    RCheck Check(TAtualizacao& AClient) {
        RCheck result;
        AClient.VerifyNewVersion([&](bool ANewer, const std::vector<RVersion>& AVersions, bool AError) {
            result = {true, ANewer, AError, AVersions};
        });
        // The callback writes into the local result by reference, so the client must be idle
        // before this method returns.
        AClient.WaitIdle();
        return result;
    }

    // Members are destroyed in reverse order, so the certificate and the folder outlive the server
    // and client declared below them. Each test gets a new fixture, and with it a new folder and
    // key.
    Platform::Http::Testing::TTestCertificate FCertificate;
    Platform::Db::Testing::TTempFolder FFolder{"zuv-update"};
    TSigner FSigner;
    std::unique_ptr<Platform::Http::THttpServer> FServer;
    std::shared_ptr<TUpdateSite> FSite;
    std::unique_ptr<TAtualizacao> FClient;
    unsigned short FPort = 0;
};

} // namespace

TEST(UpdateIndex, VersionsAboveTheRunningOneAndBadInput) {
    const auto none = TAtualizacao::LerIndice("[1.46.5]\ndata=01/10/2024\n[1.45.0]\n", "1.46.5");
    // With nothing newer the list is not empty: it holds one placeholder, version 0.0.0. Code that
    // tests for an empty list would miss this case.
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].versao, "0.0.0");
    const auto two =
        TAtualizacao::LerIndice("; "
                                "comentário\n[1.48.0]\ndata=10/01/2025\nnovidades=a|b\ndownload=https://site/"
                                "a.exe\n[1.47.0]\n[1.46.5]\n",
                                "1.46.5");
    // The comment line is skipped and 1.46.5 is dropped because it equals the running version.
    // Section 1.47.0 has no keys and still counts, with its fields empty.
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].versao, "1.48.0");
    EXPECT_EQ(two[0].changelog, "a|b");
    EXPECT_EQ(two[1].link_download, "");
    struct RCase {
        const char* Text;
        const char* Message;
    };
    for (const auto& c :
         std::vector<RCase>{{"[1.48.0\ndata=x\n", "seção malformada na linha 1"},
                            {"[1.48.x]\ndata=x\n", "a versão \"1.48.x\" não é formada por números e pontos"},
                            {"[1.48.0]\nsem igual\n", "linha 2 não é uma chave e um valor"},
                            {"[1.48.0]\ndownload=http://site/a.exe\n", "não é https"},
                            {"[1.48.0]\ndownload=ftp://site/a.exe\n", "não é https"}}) {
        try {
            TAtualizacao::LerIndice(c.Text, "1.46.5");
            // Reached only if the bad text was accepted. An exception of another type is not
            // caught here and fails the test too.
            ADD_FAILURE() << c.Text;
        } catch (const EAtualizacaoInvalida& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
    }
}

TEST_F(UpdateTest, CheckFindsNewerVersionsAndKeepsTheIndex) {
    FSite->Set("/atualizacoes/zuv12d.txt", Index());
    const RCheck check = Check(*FClient);
    ASSERT_TRUE(check.Called);
    EXPECT_TRUE(check.Newer);
    EXPECT_FALSE(check.Error);
    ASSERT_EQ(check.Versions.size(), 2u);
    EXPECT_EQ(check.Versions[0].versao, "1.48.0");
    // The index is kept byte for byte, line ends included.
    EXPECT_EQ(Platform::Rtl::ReadFileBytes(Folder() + "changelog.ini"), Index());
    EXPECT_EQ(FClient->VersoesConhecidas().size(), 2u) << "the window a check opens reads the list it left";

    // The same client asks again, so the answer must come from the new reply and not from the two
    // versions it found before.
    FSite->Set("/atualizacoes/zuv12d.txt", "[1.46.5]\r\ndata=01/10/2024\r\n");
    const RCheck current = Check(*FClient);
    EXPECT_FALSE(current.Newer);
    EXPECT_EQ(current.Versions[0].versao, "0.0.0");
}

TEST_F(UpdateTest, BadIndexOrNoSiteEndInAMessageAndKeepNothing) {
    FSite->Set("/atualizacoes/zuv12d.txt", "[1.47.0-beta]\r\ndata=x\r\n");
    RCheck check = Check(*FClient);
    EXPECT_TRUE(check.Error);
    // The parser's own message reaches ErrorText, whereas the failed connections below end in the
    // fixed ErroIndice text.
    EXPECT_NE(FClient->ErrorText().find("não é formada por números e pontos"), std::string::npos);
    EXPECT_FALSE(Platform::Rtl::FileExists(Folder() + "changelog.ini"));

    // The first address has a free port where nothing listens; the second has the right port but
    // plain http. The site is fixed when a client is built, so each needs a new one.
    for (const std::string& site :
         {std::string("https://127.0.0.1:") + std::to_string(Platform::Http::Testing::FreeLoopbackPort()),
          "http://127.0.0.1:" + std::to_string(FPort)}) {
        auto client = NewClient(site);
        check = Check(*client);
        EXPECT_TRUE(check.Error) << site;
        EXPECT_EQ(client->ErrorText(), TAtualizacao::ErroIndice) << site;
    }
    EXPECT_FALSE(Platform::Rtl::FileExists(Folder() + "changelog.ini"));
}

TEST_F(UpdateTest, UpdaterIsKeptOnlyWithAValidSignature) {
    const std::string updater(200000, 'u');
    FSite->Set("/atualizacoes/zuv12d.txt", Index());
    FSite->Set("/files/atualizador.exe", updater);
    // A genuine signature by the right key, but of a different text. Only a check against the
    // downloaded bytes can refuse it.
    FSite->Set("/files/atualizador.exe.sig", FSigner.Sign(updater + "alterado"));
    auto recorder = std::make_shared<TRecorder>();
    FClient->AddObserver(recorder);
    // Added a second time on purpose; the count of taEnd below must still be 1.
    FClient->AddObserver(recorder);
    // No check ran before this, so the download has to find the link through the index itself.
    FClient->DownloadNewVersion();
    FClient->WaitIdle();
    ASSERT_FALSE(recorder->Kinds.empty());
    EXPECT_EQ(recorder->Kinds.back(), AMessage::taError);
    EXPECT_NE(recorder->Text.find("assinatura"), std::string::npos);
    EXPECT_FALSE(Platform::Rtl::FileExists(Folder() + "atualizador.exe"));
    EXPECT_FALSE(FClient->Downloading());

    // Only the signature changes; the same updater bytes must now pass. Clearing the kinds makes
    // front and back belong to this run alone.
    FSite->Set("/files/atualizador.exe.sig", FSigner.Sign(updater));
    recorder->Kinds.clear();
    FClient->DownloadNewVersion();
    FClient->WaitIdle();
    EXPECT_EQ(recorder->Kinds.front(), AMessage::taBegin);
    EXPECT_EQ(recorder->Kinds.back(), AMessage::taEnd);
    EXPECT_EQ(std::count(recorder->Kinds.begin(), recorder->Kinds.end(), AMessage::taEnd), 1)
        << "an observer added twice hears each report once";
    EXPECT_EQ(Platform::Rtl::ReadFileBytes(Folder() + "atualizador.exe"), updater);
    EXPECT_EQ(FClient->AtualizadorVerificado(), Folder() + "atualizador.exe");

    // An updater of the right size and signature is not downloaded again.
    const int before = FSite->Requests("/files/atualizador.exe");
    recorder->Kinds.clear();
    FClient->DownloadNewVersion();
    FClient->WaitIdle();
    // The single taEnd, with no taBegin before it, shows that the run ended without starting a
    // transfer; the request count confirms it.
    EXPECT_EQ(recorder->Kinds, std::vector<AMessage>{AMessage::taEnd});
    EXPECT_EQ(FSite->Requests("/files/atualizador.exe"), before);

    // A file changed on the disk no longer verifies, so it is never run.
    Platform::Rtl::WriteFileBytes(Folder() + "atualizador.exe", updater + "x", 0700);
    // The file is verified again at each call, so the earlier success does not count. One added
    // byte is enough to get an empty path instead of the file's.
    EXPECT_EQ(FClient->AtualizadorVerificado(), "");
}
