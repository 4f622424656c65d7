// Reading and writing 24-megapixel files with our reader and writer, against OpenImageIO doing the
// same read or write of the same file in the same run (the library's own time), and a whole
// read-and-write against the oiiotool program.
#include "BenchCompare.h"
#include "ColorManager.h"
#include "TImageSave.h"
#include "TImageSrc.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <fcntl.h>
#include <opencv2/core.hpp>
#include <unistd.h>

namespace {

// Times reading, writing and converting two generated pictures, an 8-bit JPEG and an uncompressed
// 16-bit TIFF. files() creates them once in a temporary directory, and the benchmarks take their
// source and output paths from it. The read and write pairs share helpers that take the path and
// format, so both sides work on the same source file. Write helpers decode the source before their
// loop and time only the save, while the convert benchmarks time the whole trip. main() creates
// the files, registers the benchmarks and then pairs them by name.
const int W = 6000, H = 4000;

struct Files
{
    // Deletes the directory with the sources and outputs when the static Files object is destroyed
    // at exit.
    QTemporaryDir dir;
    std::string jpeg, tiff16;
    std::string path(const char *name) const { return QDir(dir.path()).filePath(name).toStdString(); }

    Files()
    {
        // A smooth picture with grain, so that the JPEG codec works as on a photograph.
        cv::Mat rgb16(H, W, CV_16UC3);
        for (int y = 0; y < H; ++y) {
            auto *row = rgb16.ptr<ushort>(y);
            for (int x = 0; x < W; ++x) {
                // Channel 0 rises with x, channel 1 with y and channel 2 along the diagonal. The
                // products fit an int: the largest, 9998 * 65535, is about 655 million. At x =
                // 3000 channel 0 is 32767.
                row[3 * x] = ushort(x * 65535 / W);
                row[3 * x + 1] = ushort(y * 65535 / H);
                row[3 * x + 2] = ushort(((x + y) * 65535) / (W + H));
            }
        }
        cv::Mat grain(H, W, CV_16UC3);
        // The upper bound is exclusive, so the grain is 0 to 2047, which is up to about 8 steps
        // once reduced to 8 bits.
        cv::randu(grain, 0, 2048);
        // OpenCV adds with saturation: in the last column 65524 plus grain stops at 65535 instead
        // of wrapping round to dark values.
        rgb16 += grain;
        cv::Mat rgb8;
        // 65535 / 257 is exactly 255, so the full 16-bit range maps onto the full 8-bit range.
        rgb16.convertTo(rgb8, CV_8U, 1.0 / 257.0);
        jpeg = path("src.jpg");
        tiff16 = path("src16.tif");
        write(jpeg, rgb8, OIIO::TypeDesc::UINT8, [](OIIO::ImageSpec &s) { s.attribute("CompressionQuality", 90); });
        write(tiff16, rgb16, OIIO::TypeDesc::UINT16, [](OIIO::ImageSpec &s) { s.attribute("Compression", "none"); });
    }

    // m must hold three channels of type fmt in rows without gaps, since write_image() gets only
    // the data pointer. edit runs before open(), which is where the writer receives the spec.
    template <class Edit>
    static void write(const std::string &p, const cv::Mat &m, OIIO::TypeDesc fmt, Edit edit)
    {
        OIIO::ImageSpec spec(m.cols, m.rows, 3, fmt);
        edit(spec);
        auto out = OIIO::ImageOutput::create(p);
        out->open(p, spec);
        out->write_image(fmt, m.data);
        out->close();
    }
};

Files &files()
{
    static Files f;
    return f;
}

// fmt has to be UINT8 or UINT16: any type but UINT16 gets a buffer of one byte per sample, while
// read_image() stores samples of type fmt. The channel count follows the file.
cv::Mat libraryRead(const std::string &p, OIIO::TypeDesc fmt)
{
    auto in = OIIO::ImageInput::open(p);
    const OIIO::ImageSpec &s = in->spec();
    cv::Mat m(s.height, s.width, CV_MAKETYPE(fmt == OIIO::TypeDesc::UINT16 ? CV_16U : CV_8U, s.nchannels));
    // Reads subimage 0 at mip level 0, channels 0 up to but not including nchannels.
    in->read_image(0, 0, 0, s.nchannels, fmt, m.data);
    in->close();
    return m;
}

void oursRead(benchmark::State &state, const std::string &p)
{
    for (auto _ : state) {
        // Declared inside the loop so that each read starts from an empty image, as libraryRead()
        // does.
        cv::Mat rgba;
        OIIO::ImageSpec spec;
        readImageFile(p, rgba, spec, ColorManager::instance());
        benchmark::DoNotOptimize(rgba.data);
    }
}

void BM_OursReadJpeg(benchmark::State &state) { oursRead(state, files().jpeg); }
void BM_OursReadTiff16(benchmark::State &state) { oursRead(state, files().tiff16); }

void BM_OiioReadJpeg(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(libraryRead(files().jpeg, OIIO::TypeDesc::UINT8).data);
}

void BM_OiioReadTiff16(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(libraryRead(files().tiff16, OIIO::TypeDesc::UINT16).data);
}

void oursWrite(benchmark::State &state, const std::string &src, const char *out,
               std::map<std::string, std::string> options)
{
    cv::Mat rgba;
    OIIO::ImageSpec spec;
    // Decoded once before the loop, so only the save is timed.
    readImageFile(src, rgba, spec, ColorManager::instance());
    // options is taken by value so that the target can be added here; it is the same path that is
    // passed to writeImageFile().
    options["FILE_URL"] = files().path(out);
    for (auto _ : state)
        writeImageFile(files().path(out), rgba, spec, ColorManager::instance(), options);
}

void BM_OursWriteJpeg(benchmark::State &state)
{
    oursWrite(state, files().jpeg, "ours.jpg",
              {{"IMAGE_FORMAT", "JPEG"}, {"JPEG_QUALITY", "High"}, {"JPEG_FORMAT", "Optimized"}});
}

void BM_OursWriteTiff16(benchmark::State &state)
{
    oursWrite(state, files().tiff16, "ours.tif",
              {{"IMAGE_FORMAT", "TIFF"}, {"TIFF_COMPRESSION", "NONE"}, {"TIFF_BITDEPTH", "16 bits"},
               {"SAVE_ALPHA", "false"}});
}

void libraryWrite(benchmark::State &state, const std::string &src, const char *out, OIIO::TypeDesc fmt)
{
    // Copied by value because the reader is a temporary that is gone at the end of this statement.
    // The copy carries the source's size, channels and metadata into the output.
    OIIO::ImageSpec spec = OIIO::ImageInput::open(src)->spec();
    const cv::Mat m = libraryRead(src, fmt);
    // The file gets the sample type of the buffer, so write_image() has no type conversion to do.
    spec.set_format(fmt);
    spec.attribute("CompressionQuality", 80);
    spec.attribute("Compression", "none");
    const std::string p = files().path(out);
    for (auto _ : state) {
        auto o = OIIO::ImageOutput::create(p);
        o->open(p, spec);
        o->write_image(fmt, m.data);
        o->close();
    }
}

// The library's write of the same file, then flushed to the disk like our saves (fair to a durable save).
void libraryWriteDurable(benchmark::State &state, const std::string &src, const char *out, OIIO::TypeDesc fmt)
{
    OIIO::ImageSpec spec = OIIO::ImageInput::open(src)->spec();
    const cv::Mat m = libraryRead(src, fmt);
    spec.set_format(fmt);
    spec.attribute("CompressionQuality", 80);
    spec.attribute("Compression", "none");
    const std::string p = files().path(out);
    for (auto _ : state) {
        auto o = OIIO::ImageOutput::create(p);
        o->open(p, spec);
        o->write_image(fmt, m.data);
        o->close();
        // fsync() flushes the file whichever descriptor wrote it, so a read-only one will do. It
        // has to come after o->close(), which writes out what the library still holds.
        const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
        ::fsync(fd);
        ::close(fd);
    }
}

void BM_OiioWriteJpeg(benchmark::State &state) { libraryWrite(state, files().jpeg, "lib.jpg", OIIO::TypeDesc::UINT8); }
void BM_OiioWriteTiff16(benchmark::State &state)
{
    libraryWrite(state, files().tiff16, "lib.tif", OIIO::TypeDesc::UINT16);
}
void BM_OiioWriteJpegDurable(benchmark::State &state)
{
    libraryWriteDurable(state, files().jpeg, "libd.jpg", OIIO::TypeDesc::UINT8);
}
void BM_OiioWriteTiff16Durable(benchmark::State &state)
{
    libraryWriteDurable(state, files().tiff16, "libd.tif", OIIO::TypeDesc::UINT16);
}

void BM_OursConvertJpeg(benchmark::State &state)
{
    const std::map<std::string, std::string> options = {{"FILE_URL", files().path("conv-ours.jpg")},
                                                        {"IMAGE_FORMAT", "JPEG"},
                                                        {"JPEG_QUALITY", "High"},
                                                        {"JPEG_FORMAT", "Optimized"}};
    // The decode is inside the loop here, unlike in oursWrite(), because the rival program also
    // reads its input on each run.
    for (auto _ : state) {
        cv::Mat rgba;
        OIIO::ImageSpec spec;
        readImageFile(files().jpeg, rgba, spec, ColorManager::instance());
        writeImageFile(files().path("conv-ours.jpg"), rgba, spec, ColorManager::instance(), options);
    }
}

void BM_OiiotoolConvertJpeg(benchmark::State &state)
{
    // oiiotool works through its arguments in order: the input is loaded, the attribute is set on
    // it, and -o then writes it.
    const QStringList args = {QString::fromStdString(files().jpeg), "--attrib", "CompressionQuality", "80", "-o",
                              QString::fromStdString(files().path("conv-tool.jpg"))};
    // execute() blocks until the tool exits, so process start-up is part of the time. The exit
    // code is not looked at: oiiotool must be on the PATH for the figure to mean a conversion.
    for (auto _ : state)
        QProcess::execute("oiiotool", args);
}

// One iteration in each of five repetitions: f is called anew each time, so set-up before its loop
// is repeated but stays untimed. Wall time takes in disk waits and the child process, which this
// process's CPU time would miss.
template <class F>
void reg(const char *name, F f)
{
    benchmark::RegisterBenchmark(name, f)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true)
        ->UseRealTime();
}

} // namespace

int main(int argc, char **argv)
{
    // Writes the sources now; otherwise the first benchmark to ask for them would do it, and the
    // library reads call files() inside their timed loop.
    files();
    reg("BM_OursReadJpeg", BM_OursReadJpeg);
    reg("BM_OiioReadJpeg", BM_OiioReadJpeg);
    reg("BM_OursWriteJpeg", BM_OursWriteJpeg);
    reg("BM_OiioWriteJpeg", BM_OiioWriteJpeg);
    reg("BM_OiioWriteJpegDurable", BM_OiioWriteJpegDurable);
    reg("BM_OursReadTiff16", BM_OursReadTiff16);
    reg("BM_OiioReadTiff16", BM_OiioReadTiff16);
    reg("BM_OursWriteTiff16", BM_OursWriteTiff16);
    reg("BM_OiioWriteTiff16", BM_OiioWriteTiff16);
    reg("BM_OiioWriteTiff16Durable", BM_OiioWriteTiff16Durable);
    reg("BM_OursConvertJpeg", BM_OursConvertJpeg);
    reg("BM_OiiotoolConvertJpeg", BM_OiiotoolConvertJpeg);
    // 6000 * 4000 / 1e6 = 24 megapixels.
    const double mp = W * H / 1e6;
    // The names must match the strings given to reg(). Each of our write benchmarks serves two
    // rows, against the plain and the flushed library write.
    return kvbench::runAndCompare(argc, argv,
                                  {{"read-jpeg-24mp", "BM_OursReadJpeg", "oiio", "BM_OiioReadJpeg", mp, "ms"},
                                   {"write-jpeg-24mp", "BM_OursWriteJpeg", "oiio", "BM_OiioWriteJpeg", mp, "ms"},
                                   {"write-jpeg-24mp-durable", "BM_OursWriteJpeg", "oiio+fsync",
                                    "BM_OiioWriteJpegDurable", mp, "ms"},
                                   {"read-tiff16-24mp", "BM_OursReadTiff16", "oiio", "BM_OiioReadTiff16", mp, "ms"},
                                   {"write-tiff16-24mp", "BM_OursWriteTiff16", "oiio", "BM_OiioWriteTiff16", mp, "ms"},
                                   {"write-tiff16-24mp-durable", "BM_OursWriteTiff16", "oiio+fsync",
                                    "BM_OiioWriteTiff16Durable", mp, "ms"},
                                   {"convert-jpeg-24mp", "BM_OursConvertJpeg", "oiiotool", "BM_OiiotoolConvertJpeg",
                                    mp, "ms"}});
}
