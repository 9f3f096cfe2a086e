// The typed services of the suite's REST contracts that the desktop calls: each call one request in the
// server framework's wire format.
#include "Log.Interfaces.h"
#include "Util.Interfaces.h"
#include "Zuv.Instances.h"

namespace Zuv::Instances {

using Vantrel::XData::EXDataClientException;
using Vantrel::XData::TJsonValue;
using Vantrel::XData::TXDataClient;
using Vantrel::XData::TXDataClientContract;

namespace {

// The contract of I in the client's model (the client checked it when it made the service).
template <class I> const TXDataClientContract& ContractOf(TXDataClient& AClient) {
    return *AClient.Model().Find(typeid(I));
}

std::string TextAnswer(const TJsonValue& AAnswer, const char* AOperation) {
    if (!AAnswer.IsString())
        throw EXDataClientException(0, std::string("Resposta inválida de ") + AOperation);
    return AAnswer.Text();
}

class TXUtilServiceClient : public IXUtilService {
public:
    explicit TXUtilServiceClient(TXDataClient& AClient) : FClient(AClient) {}
    std::string Ping() override {
        return TextAnswer(FClient.Invoke(ContractOf<IXUtilService>(FClient), "Ping", "GET", {}), "Ping");
    }
    std::string Ip() override {
        return TextAnswer(FClient.Invoke(ContractOf<IXUtilService>(FClient), "Ip", "GET", {}), "Ip");
    }

private:
    TXDataClient& FClient;
};

class TXLogServiceClient : public IXLogService {
public:
    explicit TXLogServiceClient(TXDataClient& AClient) : FClient(AClient) {}
    bool Log(const TJsonValue& ALog) override {
        const TJsonValue answer =
            FClient.Invoke(ContractOf<IXLogService>(FClient), "Log", "POST", {{"ALog", ALog}});
        const TJsonValue* value = answer.IsObject() ? answer.Find("value") : &answer;
        if (!value || !value->IsBoolean())
            throw EXDataClientException(0, "Resposta inválida de Log");
        return value->AsBoolean();
    }

private:
    TXDataClient& FClient;
};

} // namespace

void DeclareRemoteServices() {
    Vantrel::XData::TXDataClientContracts::Declare<IXUtilService, TXUtilServiceClient>();
    Vantrel::XData::TXDataClientContracts::Declare<IXLogService, TXLogServiceClient>();
}

} // namespace Zuv::Instances
