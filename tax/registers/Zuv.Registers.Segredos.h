// Secrets that the database keeps for the program (the NFS-e client secret): protected under the
// installation's key, which lives in "instalacao.ini" and never in the database.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include "Vantrel.Exceptions.h"

namespace Zuv::Registers {

// A secret that cannot be protected or read back; the message names the column, never the value. The user is
// told, as of any business rule, without a crash report.
ZUV_DECLARE_EXCEPTION(ESegredoProtegido, Vantrel::Core::EBusinessException)

// Gives the installation's secrets key: the Base64 text of 32 random bytes. Asked at every use.
using TChaveSegredosProvider = std::function<std::string()>;

// A protected value is "enc:v1:" followed by the Base64 text of the authenticated ciphertext (AES-256-SIV
// under a key derived from the installation's key, the column name as associated data), so the same key reads
// it back on every station and a value moved to another column or altered is refused. A value without the
// prefix was stored before protection existed and reads as it stands.
class TProtecaoSegredo {
public:
    TProtecaoSegredo() = delete;

    static constexpr std::string_view Prefixo = "enc:v1:";

    // Installed by the application at start; an empty provider removes it.
    static void SetChaveProvider(TChaveSegredosProvider AProvider);

    // The protected text of APlain for the column; the empty text stays empty. ESegredoProtegido when the
    // protected text would not fit AColumnLength characters (the secret is refused, never cut) or when no
    // valid key is installed.
    static std::string Protect(std::string_view APlain, std::string_view AColumn, std::size_t AColumnLength);
    // The plain secret of a stored value. ESegredoProtegido naming the column when a protected value is
    // damaged, was protected for another column or under another key.
    static std::string Reveal(std::string_view AStored, std::string_view AColumn);
    static bool IsProtected(std::string_view AStored);
    // The longest secret, in bytes of its UTF-8 text, whose protected text fits AColumnLength characters.
    static std::size_t MaxPlainLength(std::size_t AColumnLength);
};

} // namespace Zuv::Registers
