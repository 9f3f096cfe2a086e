// The listener that writes each SQL command about to run, with its parameters, as text.
#pragma once
#include <string>
#include "Platform.Orm.Mapping.h"

namespace Platform::Orm {

// Subclasses say where the text goes. Values of secret columns are written as "***".
class TTextCommandListener {
public:
    virtual ~TTextCommandListener() { Detach(); }
    // Writes the statement, then one line per parameter: "NAME = value (type)", "NAME = NULL (type)".
    void Execute(const RSqlExecutingArgs& args);
    // Handles the events of the explorer until Detach, which waits for a statement being written on another
    // thread. A subclass whose WriteText uses its own members calls Detach in its own destructor, since this
    // one runs after those members are gone.
    void Attach(TMappingEvents& events);
    void Detach();

protected:
    virtual void WriteText(const std::string& text) = 0;

private:
    TMappingEvents* FEvents = nullptr;
    int FToken = 0;
};

} // namespace Platform::Orm
