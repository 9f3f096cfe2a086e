// The utility service over HTTP on the suite's test host, read as the REST clients of the system read it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>
#include "Suite.Host.Testing.h"
#include "Vantrel.XData.Client.h"

namespace {

using Suite::Host::Testing::TSuiteTestHost;

// The desktop's monitor and address threads call Ping and Ip through the framework's client, which reads
// every answer as JSON: the texts must come as the framework writes a text result, not as bare text.
TEST(UtilHttp, PingAndIpAnswerTheirTextsAsTheRestClientReadsThem) {
    TSuiteTestHost host(std::vector<std::string>{});
    host.Start();
    Vantrel::XData::TXDataClient client(std::make_shared<Vantrel::XData::TXDataClientModel>("Util"));
    client.SetUri(host.PlainUrl("util"));
    Vantrel::XData::TXDataClientContract contract;
    contract.Name = "IXUtilService";
    contract.Models = {"Util"};
    struct Case {
        std::string Operation, Text, Body;
    };
    for (const auto& c :
         std::vector<Case>{{"Ping", "Pong", "\"Pong\""}, {"Ip", "127.0.0.1", "\"127.0.0.1\""}}) {
        const auto answer = client.Invoke(contract, c.Operation, "GET", {});
        ASSERT_TRUE(answer.IsString()) << c.Operation << ": " << answer.ToString();
        EXPECT_EQ(answer.Text(), c.Text) << c.Operation;
        // On the wire: the JSON string alone, no line end.
        const auto r = host.Send("GET", host.PlainUrl("util/XUtil/" + c.Operation));
        EXPECT_EQ(r.Status, 200) << c.Operation;
        EXPECT_EQ(r.Body, c.Body) << c.Operation;
        EXPECT_EQ(r.Header("Content-Type").rfind("application/json", 0), 0u) << c.Operation;
    }
}

} // namespace
