// Small builders of the edit controls the register screens share: an upper-case edit with its length, a
// choice list of "code - description" items, and the code of the chosen item.
#pragma once
#include <initializer_list>
#include <string>
#include <QString>

class QComboBox;
class QWidget;

namespace Platform::Widgets {
class TEdit;
}

namespace Zuv::Ui {

// An edit that turns what is typed to upper case, at most AMaxLength characters.
Platform::Widgets::TEdit* NovoCampoMaiusculo(QWidget* AParent, const QString& AName, int AMaxLength);
// A fixed drop-down list of the items ("A - Ativo", ...), none chosen, never narrower than its longest item.
QComboBox* NovaEscolha(QWidget* AParent, const QString& AName, std::initializer_list<const char*> AItens);
// Keeps a drop-down at least as wide as its field needs to show each of its items whole once chosen (call it
// again after its items change).
void CaberItens(QComboBox* ACombo);
// The code of the chosen item: the text before " - " ("" when none is chosen).
std::string CodigoEscolhido(const QComboBox* ACombo);
// Chooses the item whose code is ACodigo (none when no item has it).
void EscolherCodigo(QComboBox* ACombo, const std::string& ACodigo);

} // namespace Zuv::Ui
