// The picture helper of the general routines: the logo scaled to a height on Qt's image classes.
#include "UFuncoes.Imagem.h"
#include <cmath>
#include <QBuffer>
#include <QPainter>
#include "Platform.Rtl.Exceptions.h"

namespace Zuv::Ui {

// Decodes a stored picture into a QImage and rewrites it at a given height. Empty or unreadable
// bytes yield a null image, which RedimensionarImagem turns into an exception before it computes
// anything.
QImage TFuncoesImagem::ParaQImage(const Zuv::App::TJPEGImage& AImage) {
    QImage image;
    if (!AImage.Data.empty())
        image.loadFromData(reinterpret_cast<const uchar*>(AImage.Data.data()),
                           static_cast<int>(AImage.Data.size()));
    return image;
}

void TFuncoesImagem::RedimensionarImagem(Zuv::App::TJPEGImage& AImage, int ANewHeight) {
    const QImage source = ParaQImage(AImage);
    if (source.isNull() || source.height() <= 0)
        throw Platform::Rtl::EConvertError("A imagem não pôde ser lida");
    if (ANewHeight <= 0)
        throw Platform::Rtl::EConvertError("Altura inválida para a imagem: " + std::to_string(ANewHeight));
    // A 300x200 source at height 50 gives 50 / 200 * 300 = 75; a width of 250 gives 62.5, rounded
    // to 62.
    const double width = static_cast<double>(ANewHeight) / source.height() * source.width();
    const int newWidth = std::max(1, static_cast<int>(std::nearbyint(width))); // ties to even (default mode)
    QImage bitmap(newWidth, ANewHeight, QImage::Format_RGB888);
    bitmap.fill(Qt::white);
    {
        // The inner scope destroys the painter, ending the drawing before the bitmap is saved.
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, newWidth, ANewHeight), source);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!bitmap.save(&buffer, "JPEG", 95))
        throw Platform::Rtl::EConvertError("A imagem não pôde ser gravada");
    // Assigned last, so a failure above leaves the caller's picture unchanged.
    AImage.Data.assign(bytes.begin(), bytes.end());
}

} // namespace Zuv::Ui
