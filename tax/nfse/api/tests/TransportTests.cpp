// Requests and responses against the local double: redirects, content encodings, character sets, errors,
// time-outs and the loopback rule.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <vector>
#include "OpenApiHttp.h"
#include "VantrelApiClient.h"
#include "TestSupport.h"
#include "Zof2.Utils.h"
#include "Zuv.Nfse.Api.Testing.h"

using namespace Zuv::Nfse::Api;
using namespace Zuv::Nfse::Api::Testing;
using NfseApiTests::Config;
using NfseApiTests::TOpenService;

namespace {

// Exercises the HTTP client against a double that answers from a queue and records the requests it
// receives. A test queues its answers first, because each request takes the next one, then sends
// requests built by NewRequest or Get. It checks both the response handed back and what the double
// recorded. Redirect and Text build the queued answers, and MessageOf turns a refused status into
// its exception text. GoogleTest creates a new fixture for each test, so queue and records are not
// shared between tests, only between rounds within one test.
class Transport : public ::testing::Test {
protected:
    TNfseApiDouble Double;

    // The request comes from the double's own factory, not the default one:
    // HttpsNeedsATrustedCertificate shows that a default request cannot complete an https call to
    // the double. Without ATimeouts, the default values of THttpClientTimeouts apply.
    IRestRequestPtr NewRequest(const std::string& AMethod, const std::string& AUrl,
                               THttpClientTimeouts ATimeouts = {}) {
        IRestRequestPtr request = Double.RequestFactory(ATimeouts)->CreateRequest();
        request->SetMethod(AMethod);
        request->SetUrl(AUrl);
        return request;
    }

    IRestResponsePtr Get(const std::string& AUrl) { return NewRequest("GET", AUrl)->Execute(); }

    // ALocation is put into the header as it stands, so callers can pass absolute URLs, relative
    // references or an empty string.
    static TCannedAnswer Redirect(int AStatus, const std::string& ALocation) {
        TCannedAnswer answer;
        answer.Status = AStatus;
        answer.ContentType.clear();
        answer.Headers = {{"Location", ALocation}};
        return answer;
    }

    // Charset and Encoding keep their defaults here; a test that needs others sets them on the
    // returned answer before queueing it.
    static TCannedAnswer Text(int AStatus, std::string ABody, std::string AContentType = "application/json") {
        TCannedAnswer answer;
        answer.Status = AStatus;
        answer.Body = std::move(ABody);
        answer.ContentType = std::move(AContentType);
        return answer;
    }

    // Returns a marker text when the status is accepted, so a comparison with an expected error
    // message fails instead of passing unnoticed. The exception must also carry the very response
    // object that was checked, hence the pointer comparison.
    static std::string MessageOf(const IRestResponsePtr& AResponse) {
        TOpenService service(Config("https://api.example/"));
        try {
            service.CheckResponseStatus(AResponse);
        } catch (const EOpenApiClientException& e) {
            EXPECT_EQ(AResponse, e.Response());
            return e.what();
        }
        return "(no exception)";
    }
};

} // namespace

// 301 and 302 turn POST into GET but leave PUT and PATCH alone, 303 gives GET for both methods
// tried, and 300, 307 and 308 keep the method. Body and Content-Type travel together: when the
// method changes to GET, both are dropped.
TEST_F(Transport, RedirectsChangeMethodBodyAndHeadersAsTheStatusSays) {
    struct Case {
        int status;
        std::string method, sentMethod;
        bool bodyKept;
    };
    for (const auto& c : std::vector<Case>{{302, "POST", "GET", false},
                                           {301, "POST", "GET", false},
                                           {303, "PUT", "GET", false},
                                           {303, "POST", "GET", false},
                                           {307, "POST", "POST", true},
                                           {308, "POST", "POST", true},
                                           {302, "PUT", "PUT", true},
                                           {301, "PATCH", "PATCH", true},
                                           {300, "POST", "POST", true}}) {
        // The rows share one double. Without this, the second row would see four recorded requests
        // instead of two, and its indexes would point at the first row's traffic.
        Double.ClearRequests();
        // The Location brings its own query, so the check below can tell it from the q=1 of the
        // first request.
        Double.QueueAnswer(Redirect(c.status, Double.HttpUrl() + "/moved/here?k=v"));
        Double.QueueAnswer(Text(200, R"({"ok":true})"));
        // The {Id} template is filled from the URL parameter, so the first request arrives at
        // /start/7.
        IRestRequestPtr request = NewRequest(c.method, Double.HttpUrl() + "/start/{Id}");
        request->AddUrlParam("Id", "7");
        request->AddQueryParam("q", "1");
        request->AddHeader("Content-Type", "application/json");
        request->AddHeader("Authorization", "Bearer secret-token");
        request->AddHeader("Cookie", "session=1");
        request->AddHeader("X-Trace", "abc");
        request->AddBody(R"({"payload":1})");
        const IRestResponsePtr response = request->Execute();
        EXPECT_EQ(200, response->StatusCode());
        const auto requests = Double.Requests();
        // An ASSERT rather than an EXPECT, because the lines below index both recorded requests.
        ASSERT_EQ(2u, requests.size()) << c.status;
        EXPECT_EQ("/start/7", requests[0].Path);
        EXPECT_EQ("q=1", requests[0].Query);
        EXPECT_EQ("Bearer secret-token", requests[0].Header("Authorization"));
        const TRecordedRequest& second = requests[1];
        const std::string label = std::to_string(c.status) + " " + c.method;
        EXPECT_EQ(c.sentMethod, second.Method) << label;
        EXPECT_EQ("/moved/here", second.Path) << label;
        EXPECT_EQ("k=v", second.Query)
            << label << ": the query parameters do not follow, the Location's query does";
        EXPECT_EQ(c.bodyKept ? R"({"payload":1})" : "", second.Body) << label;
        EXPECT_EQ(c.bodyKept, second.HasHeader("Content-Type")) << label;
        // Both Locations and first URLs use the double's HttpUrl, so the credentials are dropped
        // even when host and port stay the same, while an ordinary header such as X-Trace follows.
        EXPECT_FALSE(second.HasHeader("Authorization")) << label;
        EXPECT_FALSE(second.HasHeader("Cookie")) << label;
        EXPECT_EQ("abc", second.Header("X-Trace")) << label;
    }
}

TEST_F(Transport, RelativeLocationsAreResolvedAgainstTheUrlTheRequestWentTo) {
    struct Case {
        std::string location, path, query;
    };
    // The base is /a/b/start?first=1. A plain name replaces the last segment, "../up" climbs one
    // level to /a/up, a leading slash starts from the root, and a lone query keeps /a/b/start. In
    // no row does first=1 carry over.
    for (const auto& c : std::vector<Case>{{"next?x=1", "/a/b/next", "x=1"},
                                           {"../up", "/a/up", ""},
                                           {"/root/next", "/root/next", ""},
                                           {"?only=query", "/a/b/start", "only=query"}}) {
        Double.ClearRequests();
        Double.QueueAnswer(Redirect(302, c.location));
        Double.QueueAnswer(Text(200, "{}"));
        EXPECT_EQ(200, Get(Double.HttpUrl() + "/a/b/start?first=1")->StatusCode());
        const auto requests = Double.Requests();
        ASSERT_EQ(2u, requests.size());
        EXPECT_EQ(c.path, requests[1].Path) << c.location;
        EXPECT_EQ(c.query, requests[1].Query) << c.location;
    }
}

// The limit counts followed redirects, not requests: five hops make six requests. A sixth redirect
// is not an exception from the transport; it is returned, and only the status check turns it into
// an error.
TEST_F(Transport, FiveRedirectsAreFollowedAndTheSixthAnswerIsReturnedAsItIs) {
    // Odd hops answer 302 and even ones 307, so both kinds count towards the same limit.
    for (int i = 1; i <= 5; ++i)
        Double.QueueAnswer(Redirect(i % 2 ? 302 : 307, Double.HttpUrl() + "/hop/" + std::to_string(i)));
    Double.QueueAnswer(Text(200, R"({"hops":5})"));
    EXPECT_EQ(R"({"hops":5})", Get(Double.HttpUrl() + "/hop/0")->ContentAsString());
    EXPECT_EQ(6u, Double.Requests().size());

    Double.ClearRequests();
    // The request to /hop/0 gets the redirect to /hop/1, and so on; the sixth request, to /hop/5,
    // gets the one to /hop/6, which is not followed. All six queued answers are used up, leaving
    // the queue empty for the step below.
    for (int i = 1; i <= 6; ++i)
        Double.QueueAnswer(Redirect(302, Double.HttpUrl() + "/hop/" + std::to_string(i)));
    const IRestResponsePtr sixth = Get(Double.HttpUrl() + "/hop/0");
    EXPECT_EQ(302, sixth->StatusCode());
    // The header was queued as "Location" and is looked up in lower case, so the lookup must
    // ignore case.
    EXPECT_EQ(Double.HttpUrl() + "/hop/6", sixth->GetHeader("location"));
    EXPECT_EQ(6u, Double.Requests().size());
    // A redirect that reaches the caller counts as a failed status. The message has no response
    // part because the answer has no body.
    EXPECT_EQ("Request failed\r\nstatus: 302", MessageOf(sixth));

    Double.QueueAnswer(Redirect(302, ""));
    EXPECT_EQ(302, Get(Double.HttpUrl() + "/no-location")->StatusCode())
        << "a redirect without Location is the answer";
}

// The rule is checked for the redirect target as well as for the first URL. A downgrade to the
// double's own plain address passes, one to another host stops the call.
TEST_F(Transport, ARedirectFromHttpsToPlainHttpIsFollowedOnlyOnTheLoopback) {
    Double.QueueAnswer(Redirect(302, Double.HttpUrl() + "/plain"));
    Double.QueueAnswer(Text(200, "{}"));
    EXPECT_EQ(200, Get(Double.HttpsUrl() + "/secure")->StatusCode());
    const auto requests = Double.Requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ("https", requests[0].Scheme);
    EXPECT_EQ("http", requests[1].Scheme);

    Double.ClearRequests();
    // This host is never contacted: the client must refuse the target before it connects. The
    // exception carries the 307 answer, so a caller can still read the status that led there.
    Double.QueueAnswer(Redirect(307, "http://api.example/elsewhere"));
    try {
        Get(Double.HttpsUrl() + "/secure");
        ADD_FAILURE() << "followed a downgrade";
    } catch (const EOpenApiClientException& e) {
        EXPECT_EQ(307, e.Response()->StatusCode());
        EXPECT_NE(std::string::npos, std::string(e.what()).find("Redirect from https to http refused"));
    }
    EXPECT_EQ(1u, Double.Requests().size());
}

// Both refusals happen on the client's side and show up as transport exceptions, not as responses.
// No answer is queued, because none should be needed.
TEST_F(Transport, PlainHttpOffTheLoopbackAndHeadersWithLineBreaksAreNeverSent) {
    EXPECT_THROW(Get("http://api.example/nfse"), ENetHttpClientException);
    IRestRequestPtr request = NewRequest("GET", Double.HttpUrl() + "/x");
    // A line break inside a value would end the header and start another one in the request, so
    // the client has to reject the value instead of passing it on.
    request->AddHeader("X-Injected", "a\r\nHost: evil");
    EXPECT_THROW(request->Execute(), ENetHttpClientException);
    // The second URL does point at the double, so an empty record proves that the request was
    // stopped before it was sent.
    EXPECT_TRUE(Double.Requests().empty());
}

TEST_F(Transport, CompressedContentIsInflatedOnceAndKept) {
    // The long run of one character makes the text shrink a lot when packed, so the inflated
    // content is far larger than what arrives.
    const std::string json = R"({"status":"issued","texto":")" + std::string(5000, 'x') + "\"}";
    for (const TContentEncoding encoding : {TContentEncoding::Gzip, TContentEncoding::Zlib}) {
        TCannedAnswer answer = Text(200, json);
        answer.Encoding = encoding;
        Double.QueueAnswer(answer);
        const IRestResponsePtr response = Get(Double.HttpUrl() + "/packed");
        // The header stays readable although the content is handed out inflated, so its presence
        // does not mean that the bytes are still packed.
        EXPECT_NE("", response->GetHeader("Content-Encoding"));
        // Held by reference on purpose: comparing addresses with a second call shows that the same
        // buffer is returned, not an equal copy. The reference must not outlive the response.
        const TBytes& first = response->ContentAsBytes();
        EXPECT_EQ(json, std::string(first.begin(), first.end()));
        EXPECT_EQ(&first, &response->ContentAsBytes()) << "the second read returns the kept bytes";
        EXPECT_EQ(json, response->ContentAsString());
    }
    const std::vector<TRecordedRequest> requests = Double.Requests();
    EXPECT_FALSE(requests.back().HasHeader("Accept-Encoding"))
        << "the runtime does not ask for compression itself";
}

// Damaged content surfaces when it is read, not when the request is executed, so the status stays
// available.
TEST_F(Transport, DamagedCompressedContentRaisesTheDecompressionErrorButNotInTheStatusMessage) {
    TCannedAnswer answer = Text(500, R"({"error":"x"})");
    answer.Encoding = TContentEncoding::DamagedGzip;
    Double.QueueAnswer(answer);
    const IRestResponsePtr response = Get(Double.HttpUrl() + "/damaged");
    EXPECT_THROW(response->ContentAsBytes(), Zof::EZDecompressionError);
    // Read a second time on purpose: the failed first attempt must not leave empty content behind
    // that would then pass as the answer.
    EXPECT_THROW(response->ContentAsString(), Zof::EZDecompressionError);
    // The status check must still report the 500. It leaves the unreadable content out of the
    // message instead of letting the decompression error take the place of the status error.
    EXPECT_EQ("Request failed\r\nstatus: 500", MessageOf(response));
}

TEST_F(Transport, ErrorMessagesCarryTheStatusAndAtMost512CharactersOfTheContent) {
    // With an empty body the message ends after the status, without an empty response part.
    Double.QueueAnswer(Text(404, "", ""));
    EXPECT_EQ("Request failed\r\nstatus: 404", MessageOf(Get(Double.HttpUrl() + "/missing")));

    const std::string body = "ç" + std::string(598, 'e') + "!"; // 600 characters, 601 bytes
    Double.QueueAnswer(Text(500, body, "text/plain"));
    const std::string message = MessageOf(Get(Double.HttpUrl() + "/fails"));
    // The limit counts characters, not bytes: ç plus 511 times e is 512 characters in 513 bytes. A
    // cut at 512 bytes would have kept only 510 of them.
    EXPECT_EQ("Request failed\r\nstatus: 500\r\nResponse: ç" + std::string(511, 'e'), message);

    // A success status without a body passes the check; only the status decides, not the missing
    // content.
    Double.QueueAnswer(Text(204, ""));
    TOpenService service(Config("https://api.example/"));
    EXPECT_NO_THROW(service.CheckResponseStatus(Get(Double.HttpUrl() + "/empty")));
}

TEST_F(Transport, ContentIsDecodedByItsCharacterSet) {
    TCannedAnswer latin1 = Text(200, "Ação concluída", "text/plain");
    // The double sends the text in this character set: 14 characters make 14 bytes, where UTF-8
    // would need 17 for the three accented letters. ContentAsBytes returns the bytes as sent, and
    // ContentAsString turns them back into UTF-8.
    latin1.Charset = "iso-8859-1";
    Double.QueueAnswer(latin1);
    const IRestResponsePtr response = Get(Double.HttpUrl() + "/latin1");
    EXPECT_EQ(14u, response->ContentAsBytes().size());
    EXPECT_EQ("Ação concluída", response->ContentAsString());

    TCannedAnswer quoted = Text(200, "ç", "text/plain");
    quoted.Headers = {{"X-Ignored", "1"}};
    // The charset stands after another parameter and in quotes, so the parser has to search the
    // parameters and strip the quotes.
    quoted.ContentType = "text/plain; format=flowed; charset=\"UTF-8\"";
    Double.QueueAnswer(quoted);
    EXPECT_EQ("ç", Get(Double.HttpUrl() + "/quoted")->ContentAsString());

    // An unknown character set blocks only the text form. The raw bytes stay readable, because
    // they need no decoding.
    TCannedAnswer unknown = Text(200, "abc", "text/plain");
    unknown.Charset = "x-unknown-set";
    Double.QueueAnswer(unknown);
    const IRestResponsePtr unknownResponse = Get(Double.HttpUrl() + "/unknown");
    EXPECT_EQ(3u, unknownResponse->ContentAsBytes().size());
    EXPECT_THROW(unknownResponse->ContentAsString(), EEncodingError);

    // The literal is split because a hexadecimal escape takes as many hex digits as follow, and b
    // is one. The byte 0xFF cannot occur in UTF-8; it is read as the replacement character U+FFFD,
    // the bytes EF BF BD, instead of raising an error.
    Double.QueueAnswer(Text(200,
                            "a\xFF"
                            "b",
                            "text/plain"));
    EXPECT_EQ("a\xEF\xBF\xBD"
              "b",
              Get(Double.HttpUrl() + "/broken")->ContentAsString());
}

// The status check looks at neither content type nor content. A page that is not JSON therefore
// gets as far as the parser, which returns no value, and the converter turns that into an empty
// string, so a caller cannot rely on an exception here.
TEST_F(Transport, AnAnswerThatIsNotJsonPassesTheStatusCheckAndReadsAsNoValue) {
    Double.QueueAnswer(Text(200, "<html>manutenção</html>", "text/html"));
    const IRestResponsePtr response = Get(Double.HttpUrl() + "/html");
    TOpenService service(Config("https://api.example/"));
    EXPECT_NO_THROW(service.CheckResponseStatus(response));
    EXPECT_FALSE(DefaultJsonWrapper().JsonToJsonValue(response->ContentAsString()).has_value());
    EXPECT_EQ("", service.Converter().StringFromJson(response->ContentAsString()));
}

TEST_F(Transport, AHungCallEndsWithTheTransportErrorAndAClosedPortIsOne) {
    TCannedAnswer slow = Text(200, "{}");
    slow.Slow = true;
    Double.QueueAnswer(slow);
    // The connect limit comes first, the total second. The double accepts the connection at once
    // and then holds the answer, so the 300 ms total must end the call although it is shorter than
    // the connect limit.
    EXPECT_THROW(NewRequest("GET", Double.HttpUrl() + "/slow",
                            {std::chrono::milliseconds(2000), std::chrono::milliseconds(300)})
                     ->Execute(),
                 ENetHttpClientException);
    Double.ReleaseSlowAnswers();
    try {
        // A refused connection gives the same exception type as a time-out, and its message names
        // the address, so a log shows which host failed.
        Get(TNfseApiDouble::ClosedPortUrl() + "nfse");
        ADD_FAILURE();
    } catch (const ENetHttpClientException& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("127.0.0.1")) << e.what();
    }
}

namespace {

// A loopback listener that never accepts, its queue of waiting connections filled by connections of its own:
// the system drops every further connection request, so a client's connect waits until its own limit ends it.
class TFullListener {
public:
    // Setup problems do not throw. The constructor returns early or leaves the loop with FFull
    // still false, so a test has to check Full() before it relies on the listener.
    TFullListener() {
        FListener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        // Zeroed, so the port is 0 and the system picks a free one; getsockname then writes the
        // chosen port back into the same structure.
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        if (FListener < 0 || bind(FListener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            listen(FListener, 0) != 0 ||
            getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        FPort = ntohs(address.sin_port);
        // Fill the queue: connect until one connection is left waiting.
        for (int i = 0; i < 16 && !FFull; ++i) {
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            // Without O_NONBLOCK, the connect that meets the full queue would block this thread
            // instead of returning EINPROGRESS.
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            // Stored before the connect, so the destructor closes the socket whichever way the
            // loop goes on.
            FFillers.push_back(fd);
            if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
                continue;
            if (errno != EINPROGRESS)
                break;
            pollfd waiting{fd, POLLOUT, 0};
            // poll returns 0 when the socket has not become writable within 200 ms, which means
            // the connection is still waiting and the queue is full. A positive result means it
            // was taken into the queue, so the loop tries one more, up to 16.
            FFull = poll(&waiting, 1, 200) == 0;
        }
    }
    ~TFullListener() {
        for (const int fd : FFillers)
            close(fd);
        if (FListener >= 0)
            close(FListener);
    }
    // True only after one connection was seen left waiting; Url() is of use to a test only then.
    bool Full() const { return FFull; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(FPort) + "/nfse"; }

private:
    int FListener = -1;
    int FPort = 0;
    bool FFull = false;
    std::vector<int> FFillers;
};

} // namespace

TEST_F(Transport, ConnectingMayTake15SecondsAndAListenerThatNeverTakesTheConnectionEndsTheCallAtTheLimit) {
    // The NFS-e client's requests come from the default factory, which hands libcurl 15 s to connect and 60 s
    // in all.
    EXPECT_EQ(DefaultRequestFactory(), TVantrelApiClient().Config()->RequestFactory());
    // The creation hook belongs to the concrete factory, so the shared pointer has to be cast
    // before the hook can be set.
    const auto factory = std::dynamic_pointer_cast<THttpRestRequestFactory>(DefaultRequestFactory());
    ASSERT_NE(nullptr, factory);
    // The default factory is one shared object, so its hook is saved here and put back, or later
    // users of the factory would run this test's lambda.
    const TOnClientCreated kept = factory->OnClientCreated();
    std::vector<THttpClientTimeouts> handed;
    factory->SetOnClientCreated(
        [&handed](THttpClientHandle& AClient) { handed.push_back(AClient.Timeouts); });
    IRestRequestPtr request = factory->CreateRequest();
    request->SetMethod("GET");
    request->SetUrl(Double.HttpUrl() + "/nothing");
    const int status = request->Execute()->StatusCode();
    // Put back before the first check that can leave the test: the lambda refers to the local
    // vector handed, which is gone once the test returns.
    factory->SetOnClientCreated(kept);
    // Nothing was queued, so the double's own 404 shows that the request ran to its end with the
    // limits captured above.
    EXPECT_EQ(404, status);
    ASSERT_EQ(1u, handed.size());
    EXPECT_EQ(std::chrono::milliseconds(15'000), handed[0].Connect);
    EXPECT_EQ(std::chrono::milliseconds(60'000), handed[0].Total);

    // A connection the listener never takes ends when the connect limit runs out, well before the whole
    // limit.
    TFullListener listener;
    // If the queue could not be filled, the connect below might succeed and the measured time
    // would say nothing.
    ASSERT_TRUE(listener.Full());
    const auto start = std::chrono::steady_clock::now();
    try {
        NewRequest("GET", listener.Url(), {std::chrono::milliseconds(500), std::chrono::milliseconds(20'000)})
            ->Execute();
        ADD_FAILURE() << "no transport error";
    } catch (const ENetHttpClientException& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("127.0.0.1")) << e.what();
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The lower bound leaves 50 ms of slack under the 500 ms connect limit and rules out an
    // immediate refusal. The upper one lies far below the 20 s total, so only the connect limit
    // can have ended the call.
    EXPECT_GE(elapsed, std::chrono::milliseconds(450));
    EXPECT_LT(elapsed, std::chrono::milliseconds(5'000));
}

// The first call completes with the double's own factory, which shows that the https server works.
// The failure of the default factory on the same URL is then down to the certificate, not to the
// server.
TEST_F(Transport, HttpsNeedsATrustedCertificate) {
    EXPECT_EQ(404, Get(Double.HttpsUrl() + "/nothing")->StatusCode());
    IRestRequestPtr untrusted = DefaultRequestFactory()->CreateRequest();
    untrusted->SetMethod("GET");
    untrusted->SetUrl(Double.HttpsUrl() + "/nothing");
    EXPECT_THROW(untrusted->Execute(), ENetHttpClientException);
}

// The client library adds headers of its own, such as Accept, and a form content type on a POST.
// The three requests check that none of these reach the server unless the caller set them; their
// responses are of no interest.
TEST_F(Transport, TheRequestCarriesExactlyItsHeadersAndBody) {
    IRestRequestPtr post = NewRequest("POST", Double.HttpUrl() + "/exact");
    post->AddHeader("Content-Type", "application/json");
    post->AddBody(R"({"a":"ç"})");
    post->Execute();
    IRestRequestPtr get = NewRequest("GET", Double.HttpUrl() + "/exact");
    get->Execute();
    // A POST with neither body nor header must stay a POST and must not gain a Content-Type.
    IRestRequestPtr emptyPost = NewRequest("POST", Double.HttpUrl() + "/exact");
    emptyPost->Execute();
    const auto requests = Double.Requests();
    ASSERT_EQ(3u, requests.size());
    EXPECT_EQ(R"({"a":"ç"})", requests[0].Body);
    EXPECT_EQ("application/json", requests[0].Header("Content-Type"));
    EXPECT_FALSE(requests[0].HasHeader("Accept"));
    EXPECT_FALSE(requests[0].HasHeader("Expect"));
    EXPECT_FALSE(requests[1].HasHeader("Accept"));
    EXPECT_FALSE(requests[1].HasHeader("Content-Type"));
    EXPECT_EQ("POST", requests[2].Method);
    EXPECT_FALSE(requests[2].HasHeader("Content-Type")) << "the client library adds no form content type";
}

namespace {

// Keeps one line per event so a test can compare the whole sequence. LogRequest hands out an id
// through ALogId, and the service has to pass the same id to LogResponse, which is how the two
// lines are paired.
class TRecordingLogger : public IRestLogger {
public:
    std::vector<std::string> Lines;
    void LogRequest(const std::string& AMethod, const std::string& AUrl, const std::string* ABody,
                    std::string& ALogId) override {
        // Taken before the line is added, so the first request gets log0; after its request and
        // response lines, the next one would get log2.
        ALogId = "log" + std::to_string(Lines.size());
        // A null body is written as "-", which keeps "no body" apart from an empty one.
        Lines.push_back("> " + AMethod + " " + AUrl + " " + (ABody ? *ABody : "-") + " " + ALogId);
    }
    void LogResponse(const std::string& AMethod, const std::string& AUrl, const std::string& ALogId,
                     const IRestResponsePtr& AResponse) override {
        Lines.push_back("< " + AMethod + " " + AUrl + " " + ALogId + " " +
                        std::to_string(AResponse->StatusCode()));
    }
};

} // namespace

TEST_F(Transport, TheServiceGivesItsLoggerAndExecutionHookTheirTurn) {
    auto logger = std::make_shared<TRecordingLogger>();
    auto config = Config(Double.HttpUrl() + "/api/", Double.RequestFactory());
    config->SetLogger(logger);
    TOpenService service(config);
    IRestRequestPtr request = service.CreateRequest("nfse/{id}", "GET");
    // The name differs in case from the {id} template and still fills it. The slash in the value
    // is escaped as %2F, so it does not split the path.
    request->AddUrlParam("ID", "x/y");
    // Nothing is queued, so this status is the double's own answer for the path.
    EXPECT_EQ(401, service.ExecuteRequest(request)->StatusCode());
    const std::string url = Double.HttpUrl() + "/api/nfse/x%2Fy";
    EXPECT_EQ((std::vector<std::string>{"> GET " + url + " - log0", "< GET " + url + " log0 401"}),
              logger->Lines);

    // A response built by hand, with a status the double does not give here, so it cannot be
    // mistaken for a real answer.
    auto canned = std::make_shared<THttpRestResponse>(299, THttpRestResponse::THeaders{}, "hooked");
    config->SetOnExecuteRequest(
        [&](const IRestRequestPtr&, IRestResponsePtr& AResponse) { AResponse = canned; });
    // Once the hook has set a response, the service returns that very object and sends nothing, so
    // the count below stays at the one request made earlier.
    EXPECT_EQ(canned, service.ExecuteRequest(service.CreateRequest("nfse", "GET")));
    EXPECT_EQ(1u, Double.Requests().size());
}
