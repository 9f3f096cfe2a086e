// The application controller contract and the container declarations of the connection contracts.
#pragma once
#include "Platform.Db.Connection.h"
#include "Platform.Db.Pool.h"
#include "Platform.Di.Types.h"

// The unit's contract belongs to the core namespace it is named after; it sits in the persistence module
// because the connection contracts it declares to the container live in the database layer, which core does
// not link.
namespace Vantrel::Core {

enum class TApplicationType { atDesktopApplication, atXDataServer };

// What the program is; the desktop and the server each register their own controller in the container.
class IApplicationController {
public:
    virtual ~IApplicationController() = default;
    virtual bool Initialize() = 0;
    virtual TApplicationType GetApplicationType() = 0;
    virtual void Terminate() = 0;
};

} // namespace Vantrel::Core

ZUV_DI_INTERFACE(Vantrel::Core::IApplicationController, "Vantrel.Core.Interfaces.IApplicationController",
                 "{6C0B3E52-2F4D-4B8C-9E37-1D5A0C7F4A21}")
ZUV_DI_INTERFACE(Platform::Db::IDBConnection, "Platform.Db.Connection.IDBConnection",
                 "{B1E6A7C4-93D2-4F0E-8A55-27C9D3E1F6B8}")
ZUV_DI_INTERFACE(Platform::Db::IDBConnectionPool, "Platform.Db.Pool.IDBConnectionPool",
                 "{4D2F8E61-5A3B-4C97-B0D8-6E1F2A9C3B75}")
