// The utility service: whether the suite's server answers, and the address it sees the caller at.
#pragma once
#include <string>
#include "Vantrel.XData.Server.Service.h"

namespace Suite::Util {

inline constexpr const char* IXUtilServiceGuid = "{7E3B5A2C-1D4F-4B6A-8C9E-0F2A4C6E8B15}";

class TUtilService : public Vantrel::XData::TVantrelXDataService {
public:
    // "Pong".
    std::string Ping();
    // The remote address of the request being answered, as the listener reports it.
    std::string Ip();
};

// Declares IXUtilService (model "Util"): GET Ping and GET Ip, each answering its text as the framework
// answers a text result (a JSON string), which is what the desktop's and the suite's REST clients read.
// Calling it again does nothing.
void RegisterUtilClasses();

} // namespace Suite::Util
