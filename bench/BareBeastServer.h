// The baseline of the HTTP benchmarks: a bare asynchronous Boost.Beast server, keep-alive, one answer
// function, over plain TCP or over any stream that a factory wraps around the accepted socket (TLS).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>
#include <boost/asio.hpp>
#include <boost/beast.hpp>

namespace Bench {

// Accepts connections on the loopback address and gives each one a session that reads a request,
// answers it and reads again until an error ends it. The constructor arms the first accept and
// starts the threads, which all run the one io_context. Each accepted socket goes through FWrap to
// become the stream, then FBegin prepares it and calls back to start the first read. A session
// stays alive only through the shared pointer in its pending handler, and it refers to the server,
// which must outlive it.
template <class TStream> class TBareBeastServerOf {
public:
    using tcp = boost::asio::ip::tcp;
    // The body for a request target, run on the server's threads; AThreadEnd runs on each thread as it ends.
    using TAnswer = std::function<std::string(std::string_view)>;
    // The stream over an accepted socket, and what runs before its first read (a TLS handshake), which calls
    // its continuation once the stream is ready.
    using TWrap = std::function<std::unique_ptr<TStream>(tcp::socket&&)>;
    using TBegin = std::function<void(TStream&, std::function<void()>)>;

    TBareBeastServerOf(unsigned short APort, int AThreads, std::string AContentType, TAnswer AAnswer,
                       TWrap AWrap, TBegin ABegin, std::function<void()> AThreadEnd = {})
        : FContentType(std::move(AContentType)), FAnswer(std::move(AAnswer)), FWrap(std::move(AWrap)),
          FBegin(std::move(ABegin)), FIoc(AThreads),
          FAcceptor(FIoc, {boost::asio::ip::make_address("127.0.0.1"), APort}) {
        // The accept must be pending before the threads start: run() returns at once on a context
        // that has no work.
        Accept();
        for (int i = 0; i < AThreads; ++i)
            FThreads.emplace_back([this, AThreadEnd] {
                FIoc.run();
                if (AThreadEnd)
                    AThreadEnd();
            });
    }
    ~TBareBeastServerOf() {
        // stop() drops requests in flight instead of draining them. The joins must follow it,
        // because the always pending accept would keep run() from returning.
        FIoc.stop();
        for (auto& t : FThreads)
            t.join();
    }

private:
    struct TSession : std::enable_shared_from_this<TSession> {
        TBareBeastServerOf& Server;
        std::unique_ptr<TStream> Stream;
        boost::beast::flat_buffer Buffer;
        boost::beast::http::request<boost::beast::http::string_body> Request;
        boost::beast::http::response<boost::beast::http::string_body> Response;
        TSession(TBareBeastServerOf& AServer, std::unique_ptr<TStream> AStream)
            : Server(AServer), Stream(std::move(AStream)) {}
        void Start() {
            Server.FBegin(*Stream, [self = this->shared_from_this()] { self->Read(); });
        }
        void Read() {
            namespace http = boost::beast::http;
            // The read parses into the message it is given, so the headers of the previous request
            // must go first. Buffer is kept, since it may already hold the start of the next
            // request.
            Request = {};
            http::async_read(*Stream, Buffer, Request,
                             [self = this->shared_from_this()](boost::beast::error_code ec, std::size_t) {
                                 // A client that closes the connection also arrives here as an
                                 // error. Returning without a new operation releases the last
                                 // pointer to the session, which closes the socket.
                                 if (ec)
                                     return;
                                 self->Response = {http::status::ok, self->Request.version()};
                                 self->Response.set(http::field::content_type, self->Server.FContentType);
                                 // The view points into Request, which stays unchanged until the
                                 // next Read().
                                 self->Response.body() = self->Server.FAnswer(std::string_view(
                                     self->Request.target().data(), self->Request.target().size()));
                                 self->Response.keep_alive(self->Request.keep_alive());
                                 // Sets Content-Length from the body, so it must come after the
                                 // body is assigned; a keep-alive client needs it to find the end
                                 // of the answer.
                                 self->Response.prepare_payload();
                                 http::async_write(*self->Stream, self->Response,
                                                   [self](boost::beast::error_code ec, std::size_t) {
                                                       if (!ec)
                                                           self->Read();
                                                   });
                             });
        }
    };
    void Accept() {
        // Each socket gets its own strand, so the handlers of one session never overlap although
        // several threads run the context.
        FAcceptor.async_accept(boost::asio::make_strand(FIoc),
                               [this](boost::beast::error_code ec, tcp::socket s) {
                                   if (!ec) {
                                       s.set_option(tcp::no_delay(true));
                                       std::make_shared<TSession>(*this, FWrap(std::move(s)))->Start();
                                   }
                                   // Rearmed after an error too, so one failed accept does not end
                                   // the listening.
                                   Accept();
                               });
    }
    std::string FContentType;
    TAnswer FAnswer;
    TWrap FWrap;
    TBegin FBegin;
    // Declared before the acceptor and the threads, which need it: members are built in this order
    // and destroyed in reverse.
    boost::asio::io_context FIoc;
    tcp::acceptor FAcceptor;
    std::vector<std::thread> FThreads;
};

// The plain TCP baseline.
class TBareBeastServer : public TBareBeastServerOf<boost::beast::tcp_stream> {
public:
    TBareBeastServer(unsigned short APort, int AThreads, std::string AContentType, TAnswer AAnswer,
                     std::function<void()> AThreadEnd = {})
        : TBareBeastServerOf(
              APort, AThreads, std::move(AContentType), std::move(AAnswer),
              [](tcp::socket&& s) { return std::make_unique<boost::beast::tcp_stream>(std::move(s)); },
              [](boost::beast::tcp_stream&, std::function<void()> AThen) { AThen(); },
              std::move(AThreadEnd)) {}
};

} // namespace Bench
