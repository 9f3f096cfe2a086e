// Firebird backup and restore over the client's service manager interface.
#include "Platform.Db.Firebird.Services.h"
#include "Platform.Db.Firebird.Client.h"
#include "Platform.Db.Firebird.h"

namespace Platform::Db {

using namespace Platform::Db::FirebirdClient;

namespace {

struct TBuilderDisposer {
    void operator()(Firebird::IXpbBuilder* builder) const { builder->dispose(); }
};
using TBuilder = std::unique_ptr<Firebird::IXpbBuilder, TBuilderDisposer>;

// Detaches the service manager when the run ends, even after a failure.
class TServiceAttachment {
public:
    explicit TServiceAttachment(Firebird::IService* service) : FService(service) {}
    // A destructor must let no exception out, so a refused detach ends in a plain release of the
    // handle. A successful detach has freed the service already, which is why release is not
    // called after it.
    ~TServiceAttachment() {
        TStatus st;
        try {
            FService->detach(st.Get());
        } catch (const Firebird::FbException&) {
            FService->release();
        }
    }
    TServiceAttachment(const TServiceAttachment&) = delete;
    TServiceAttachment& operator=(const TServiceAttachment&) = delete;
    Firebird::IService* operator->() const { return FService; }

private:
    Firebird::IService* FService;
};

// Reads a two-byte length, low byte first: the bytes 0x2C 0x01 give 44 + 256 = 300. The caller has
// to make sure that both bytes lie inside the buffer.
unsigned ReadLength(const unsigned char* p) {
    return static_cast<unsigned>(p[0]) | (static_cast<unsigned>(p[1]) << 8);
}

} // namespace

// Goes through ResolveFirebirdTarget, so that the service reaches the same server as a connection
// with these parameters would; a "Protocol" of LOCAL gives an empty Host. OnProgress is left as it
// was.
void TFirebirdService::AssignParams(const TConnectionParams& params) {
    const RFirebirdTarget target = ResolveFirebirdTarget(params);
    Host = target.Host;
    Port = target.Port;
    Database = target.Database;
    User = params.Value("User_Name");
    Password = params.Value("Password");
}

std::string TFirebirdService::ServiceManagerName() const {
    if (Host.empty()) {
        return "service_mgr";
    }
    std::string server = Host;
    // A Host with a slash keeps its own port: "srv/3051" with Port 3050 gives
    // "srv/3051:service_mgr". "srv" with Port 3051 gives the same name, and Port 0 gives
    // "srv:service_mgr".
    if (Port >= 1 && server.find('/') == std::string::npos) {
        server += "/" + std::to_string(Port);
    }
    return server + ":service_mgr";
}

namespace {

using TDescribeAction =
    std::function<void(Firebird::IXpbBuilder* builder, Firebird::ThrowStatusWrapper* status)>;

// Starts the action that describeAction writes into the start buffer and reads the service's output until it
// ends; a failure of the service raises EDatabaseError with the server's message.
void RunService(const TFirebirdService& service, const TDescribeAction& describeAction) {
    if (service.Database.empty()) {
        throw EDatabaseError("Firebird service has no database");
    }
    // Comes before the first call to the client, since the lock folder it may set in the
    // environment has to be there when the embedded engine starts.
    if (service.Host.empty()) {
        PrepareEmbeddedEngine();
    }
    TStatus st;
    Guard([&] {
        Firebird::IMaster* master = Master();
        Firebird::IUtil* util = master->getUtilInterface();
        TBuilder attach(util->getXpbBuilder(st.Get(), Firebird::IXpbBuilder::SPB_ATTACH, nullptr, 0));
        if (!service.User.empty()) {
            attach->insertString(st.Get(), isc_spb_user_name, service.User.c_str());
        }
        if (!service.Password.empty()) {
            attach->insertString(st.Get(), isc_spb_password, service.Password.c_str());
        }
        Firebird::IProvider* provider = master->getDispatcher();
        Firebird::IService* raw = nullptr;
        // The dispatcher is released on both paths, as it is needed for the attach alone. The
        // attachment object is made after the try block, so a failed attach leaves nothing to
        // detach.
        try {
            raw = provider->attachServiceManager(st.Get(), service.ServiceManagerName().c_str(),
                                                 attach->getBufferLength(st.Get()),
                                                 attach->getBuffer(st.Get()));
        } catch (...) {
            provider->release();
            throw;
        }
        provider->release();
        TServiceAttachment manager(raw);

        TBuilder start(util->getXpbBuilder(st.Get(), Firebird::IXpbBuilder::SPB_START, nullptr, 0));
        // The action is written by the caller's function, which runs before RunService returns;
        // the lambdas of Backup and Restore may therefore capture their arguments by reference.
        describeAction(start.get(), st.Get());
        manager->start(st.Get(), start->getBufferLength(st.Get()), start->getBuffer(st.Get()));

        // The service is done when it answers a line request with an empty line; its failure, if any, comes
        // back as the status of that request.
        const unsigned char request[] = {isc_info_svc_line};
        std::vector<unsigned char> buffer(32 * 1024);
        for (bool done = false; !done;) {
            manager->query(st.Get(), 0, nullptr, sizeof request, request,
                           static_cast<unsigned>(buffer.size()), buffer.data());
            const unsigned char* p = buffer.data();
            const unsigned char* end = p + buffer.size();
            bool sawLine = false;
            // Walks the items of one answer. The line tag followed by 5, 0, "hello" and
            // isc_info_end has length 5: the text goes to OnProgress, p moves behind it to the end
            // mark, and the outer loop asks for the next line. A length that runs past the buffer
            // stops the walk before the text is read.
            while (p < end && *p != isc_info_end) {
                const unsigned char tag = *p++;
                if (tag != isc_info_svc_line || p + 2 > end) {
                    break;
                }
                const unsigned length = ReadLength(p);
                p += 2;
                if (p + length > end) {
                    break;
                }
                sawLine = true;
                if (length == 0) {
                    done = true;
                } else if (service.OnProgress) {
                    service.OnProgress(std::string(reinterpret_cast<const char*>(p), length));
                }
                p += length;
            }
            // An answer without a complete line ends the run as well; otherwise the same request
            // would be repeated without end.
            if (!sawLine) {
                done = true;
            }
        }
    });
}

} // namespace

void TFirebirdBackupService::Backup(const std::string& backupFile) const {
    if (backupFile.empty()) {
        throw EDatabaseError("Firebird backup has no backup file");
    }
    // The action tag has to come first in the start buffer, as the items after it are read as
    // arguments of that action. The verbose tag makes the service send the lines that RunService
    // passes to OnProgress.
    RunService(*this, [&](Firebird::IXpbBuilder* b, Firebird::ThrowStatusWrapper* st) {
        b->insertTag(st, isc_action_svc_backup);
        b->insertString(st, isc_spb_dbname, Database.c_str());
        b->insertString(st, isc_spb_bkp_file, backupFile.c_str());
        b->insertTag(st, isc_spb_verbose);
    });
}

void TFirebirdRestoreService::Restore(const std::string& backupFile) const {
    if (backupFile.empty()) {
        throw EDatabaseError("Firebird restore has no backup file");
    }
    RunService(*this, [&](Firebird::IXpbBuilder* b, Firebird::ThrowStatusWrapper* st) {
        b->insertTag(st, isc_action_svc_restore);
        b->insertString(st, isc_spb_bkp_file, backupFile.c_str());
        b->insertString(st, isc_spb_dbname, Database.c_str());
        // Without the replace option the service would refuse a Database that exists already.
        b->insertInt(st, isc_spb_options, isc_spb_res_replace);
        b->insertTag(st, isc_spb_verbose);
    });
}

} // namespace Platform::Db
