// Cuts a PNG into horizontal strips of equal height (the last one takes the rest), saved as
// <out_prefix><n>.png, so that the app can decode them side by side on several threads. PNG is
// lossless: the strips stacked again are the picture, pixel for pixel.
//
//   png_strips <input.png> <strips> <out_prefix>

#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: png_strips <input.png> <strips> <out_prefix>\n");
        return 2;
    }
    const QImage picture(QString::fromLocal8Bit(argv[1]), "png");
    const int strips = QByteArray(argv[2]).toInt();
    if (picture.isNull() || strips < 1 || strips > picture.height()) {
        std::fprintf(stderr, "png_strips: cannot cut %s into %s strips\n", argv[1], argv[2]);
        return 1;
    }
    const int height = picture.height() / strips;
    for (int n = 0; n < strips; ++n) {
        const int top = n * height;
        const int rows = n + 1 == strips ? picture.height() - top : height;
        const QString path = QString::fromLocal8Bit(argv[3]) + QString::number(n) + QStringLiteral(".png");
        if (!picture.copy(0, top, picture.width(), rows).save(path, "png")) {
            std::fprintf(stderr, "png_strips: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
