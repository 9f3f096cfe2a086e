// The picture helper of the general routines: the logo scaled to a height (the lists' print header prints it
// 50 pixels high), on Qt's image classes.
#pragma once
#include <QImage>
#include "uGlobalConfig.h"

namespace Zuv::Ui {

class TFuncoesImagem {
public:
    TFuncoesImagem() = delete;
    // Replaces the JPEG picture by itself drawn stretched to ANewHeight pixels high and the width in
    // proportion (rounded half to even), 24 bits per pixel, saved again as JPEG of quality 95. EConvertError
    // when the bytes are no picture or the height is not positive.
    static void RedimensionarImagem(Zuv::App::TJPEGImage& AImage, int ANewHeight);
    // The picture of the bytes (null when they are none).
    static QImage ParaQImage(const Zuv::App::TJPEGImage& AImage);
};

} // namespace Zuv::Ui
