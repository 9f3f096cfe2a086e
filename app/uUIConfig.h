// The colours of the edit controls.
#pragma once
#include "Platform.Di.Types.h"
#include "Vantrel.Config.Interfaces.h"

namespace Zuv::App {

// Every getter returns a constant, so the object has no state and its colours cannot change while
// the program runs. The disabled and the normal fill are the same 0xFFFFFF; only their borders
// tell them apart.
class TUIConfig : public Vantrel::Core::IUIConfig {
public:
    unsigned CorDesabilitado() const override { return 0xFFFFFF; }
    unsigned CorBordaDesabilitado() const override { return 0xA3A3A3; }
    unsigned CorBordaHabilitado() const override { return 0xFF8282; }
    unsigned CorPreenchimentoFocused() const override { return 0xD9FFFF; }
    unsigned CorBordaFocused() const override { return 0x30A9E8; }
    unsigned CorPreenchimento() const override { return 0xFFFFFF; }
    unsigned CorBorda() const override { return 0xFF9933; }
};

} // namespace Zuv::App

ZUV_DI_CLASS(Zuv::App::TUIConfig, "uUIConfig.TUIConfig")
