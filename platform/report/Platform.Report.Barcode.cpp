// Interleaved 2 of 5 patterns and QR symbols through libqrencode.
#include "Platform.Report.Barcode.h"

#include <qrencode.h>
#include <cerrno>
#include "Platform.Report.Data.h"

namespace Platform::Report {

// Turns report content into drawable symbols: digit text into a string of wide and narrow
// elements, and a payload into a square matrix of dark and light modules. The two functions share
// no state; the first reports bad input by returning false, the second by throwing EReportError.
bool TryInterleaved2of5Pattern(std::string_view ADigits, std::string& APattern) {
    static const char* const patterns[10] = {"00110", "10001", "01001", "11000", "00101",
                                             "10100", "01100", "00011", "10010", "01010"};
    if (ADigits.size() % 2 != 0)
        return false;
    // Checking every character first keeps the table subscripts below within 0 to 9.
    for (char c : ADigits)
        if (c < '0' || c > '9')
            return false;
    std::string result = "0000";
    result.reserve(4 + ADigits.size() * 5 + 3);
    // For "12" the bars 10001 and spaces 01001 interleave to 1001000011, making 17 characters with
    // start and stop.
    for (std::size_t i = 0; i < ADigits.size(); i += 2) {
        const char* bars = patterns[ADigits[i] - '0'];
        const char* spaces = patterns[ADigits[i + 1] - '0'];
        for (int k = 0; k < 5; ++k) {
            result.push_back(bars[k]);
            result.push_back(spaces[k]);
        }
    }
    APattern = result + "100";
    return true;
}

std::shared_ptr<const TQrMatrix> EncodeQr(std::string_view APayload) {
    if (APayload.empty())
        throw EReportError("Código QR sem conteúdo");
    // Cleared so that an ERANGE left by an earlier call is not mistaken for a capacity failure.
    errno = 0;
    QRcode* code =
        QRcode_encodeData(static_cast<int>(APayload.size()),
                          reinterpret_cast<const unsigned char*>(APayload.data()), 0, QR_ECLEVEL_M);
    if (!code) {
        if (errno == ERANGE)
            throw EReportError("O conteúdo de " + std::to_string(APayload.size()) +
                               " bytes excede a capacidade do código QR");
        throw EReportError("Não foi possível gerar o código QR");
    }
    auto matrix = std::make_shared<TQrMatrix>();
    matrix->Size = code->width;
    matrix->Dark.resize(static_cast<std::size_t>(code->width) * static_cast<std::size_t>(code->width));
    // Only the lowest bit of a libqrencode module byte is its colour.
    for (std::size_t i = 0; i < matrix->Dark.size(); ++i)
        matrix->Dark[i] = (code->data[i] & 1) != 0;
    QRcode_free(code);
    return matrix;
}

} // namespace Platform::Report
