// Engine demo: reads the sample photo, builds the engine's image value, applies a preset
// to an effect's parameters and writes the rebuilt full-resolution image.
#include "ESTImage.h"
#include "CvUtils.h"
#include "TImProc.h"
#include "Zeleffect.h"

#include <QCoreApplication>
#include <QImage>
#include <QTextStream>
#include <cstdio>

namespace {
// Exists only to hold parameters: the defaults registered here are what the preset and setValue in
// main then change.
class DemoEffect : public Zeleffect
{
public:
    DemoEffect()
    {
        setDefaultValue("amount", 0.5);
        setDefaultValue("size", QSize(0, 0));
        setParams(defaultParams());
    }
    // No processor is needed, because main does not call proc() and saves the image value itself,
    // not an effect's result.
    TImProc *createProc() override { return nullptr; }
};
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s INPUT OUTPUT.png\n", argv[0]);
        // Exit code 2 marks wrong usage; 1 marks a file that cannot be read or written.
        return 2;
    }
    QImage in(QString::fromLocal8Bit(argv[1]));
    if (in.isNull()) {
        std::fprintf(stderr, "Cannot open the image you selected: %s\n", argv[1]);
        return 1;
    }
    // The conversion gives four 8-bit channels whatever the input's own format, so a grey or
    // palette file takes the same path.
    const cv::Mat rgba = CvUtils::qImageToMat(in.convertToFormat(QImage::Format_ARGB32));
    const ESTImage im(rgba, 1, QPoint());
    DemoEffect effect;
    // Each name maps to an object whose key is the value's type; this text replaces the default
    // amount of 0.5 with 0.75.
    effect.setPreset(QStringLiteral("{\"amount\":{\"double\":0.75}}"));
    effect.setValue(QStringLiteral("size"), im.size());
    const QImage out = im.toQImage();
    if (!out.save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "Cannot save the image you selected: %s\n", argv[2]);
        return 1;
    }
    QTextStream(stdout) << "image " << im.size().width() << "x" << im.size().height() << " uid " << im.uid()
                        << " half " << im.halfRGBA().cols << "x" << im.halfRGBA().rows << "\n"
                        << "preset " << effect.preset() << "\n"
                        << "wrote " << argv[2] << "\n";
    return 0;
}
