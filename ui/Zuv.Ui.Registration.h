// The user-interface framework's registrations, made once at start: the screens the framework brings, opened
// by class name through the form manager.
#pragma once

namespace Zuv::Ui {

// "TFCadUsuarios" and "TFCadGrupos" (register screens, MDI children with the request's values),
// "TFPermissoesGrupos" and "TFConfiguracaoConexaoCliente" (modal windows). Calling again does nothing new.
void RegisterUiClasses();

} // namespace Zuv::Ui
