// How the access module keeps passwords and link secrets: salted PBKDF2 digests of passwords, with the older
// plain SHA-256 digests still accepted until their owner's next good login, and random link secrets of which
// only the SHA-256 is stored.
#pragma once
#include <string>
#include <string_view>

namespace Suite::Acesso {

class TSenhaUtils {
public:
    TSenhaUtils() = delete;

    // The stored form of a password: "pbkdf2-sha256$<iterations>$<salt>$<digest>", PBKDF2-HMAC-SHA256 over
    // the UTF-8 bytes with a fresh 16-byte salt, salt and 32-byte digest in unpadded base64url.
    static std::string Digerir(std::string_view ASenha);
    // Whether the password matches the stored form: the salted form with the iterations it names, or the
    // older 64 lower-case hexadecimal SHA-256 digest. Compared in constant time; any other stored text
    // matches nothing.
    static bool Conferir(std::string_view ASenha, std::string_view AArmazenada);
    // Whether the stored form is the older plain digest, which a good login replaces.
    static bool EhLegado(std::string_view AArmazenada);
    // Whether the text is a stored form at all (salted or older).
    static bool EhFormaArmazenada(std::string_view ATexto);

    // The iterations of new digests (600000 unless set; at least 1000).
    static int Iteracoes();
    static void SetIteracoes(int AIteracoes);

    // A turn of the digest lane, held while one salted digest is computed. At most AConcorrentes digests run
    // at once and AEmEspera more wait for a turn; a digest beyond those is refused at once with HTTP 503, so
    // that logins and password changes never hold more than that many of the listener's handler threads nor
    // more than that many processors, and the other requests keep being answered.
    class TTurno {
    public:
        TTurno();
        ~TTurno();
        TTurno(const TTurno&) = delete;
        TTurno& operator=(const TTurno&) = delete;
    };
    // Defaults: half the processors, but at most a quarter of the listener's handler threads (at least 1); as
    // many waiting.
    static void ConfigurarFaixa(int AConcorrentes, int AEmEspera);

    // A new link secret: 32 random bytes in unpadded base64url (43 characters).
    static std::string NovoSegredo();
    // The stored form of a link secret: its SHA-256 as 64 lower-case hexadecimal digits.
    static std::string DigestoSegredo(std::string_view ASegredo);
    // Whether the secret's digest equals the stored one, in constant time.
    static bool ConferirSegredo(std::string_view ASegredo, std::string_view AArmazenado);

    // Equal texts, in a time that depends only on their lengths.
    static bool IguaisTempoConstante(std::string_view A, std::string_view B);
};

} // namespace Suite::Acesso
