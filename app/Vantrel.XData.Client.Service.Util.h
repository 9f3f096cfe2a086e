// The desktop's client of the suite's utility service: the caller's public address as the server sees it.
#pragma once
#include <functional>
#include <string>

namespace Zuv::App {

class TXUtilService {
public:
    TXUtilService() = delete;
    using TCallback = std::function<void(const std::string&)>;
    // On a thread of its own: the address goes to ACallback, an error's message to AErrorCallback (dropped
    // when none is given). Both run on that thread, never on the user interface's.
    static void IpExterno(TCallback ACallback, TCallback AErrorCallback = nullptr);
};

} // namespace Zuv::App
