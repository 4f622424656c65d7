#include "ImageDataBound.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

namespace {

// Most bytes one stored byte of a TIFF's strips or tiles can decode to, by its compression
// (with room to spare).
double tiffMostExpansion(int compression)
{
    switch (compression) {
    case 1: // none
        return 1;
    case 32773: // PackBits: two bytes repeat one up to 128 times
        return 64;
    case 8:
    case 32946: // Deflate: at most about 1032 to 1
        return 1100;
    case 5: // LZW: a code of at least 9 bits stands for at most 4096 bytes
        return 3700;
    case 6:
    case 7: // JPEG: every block of 64 samples takes two bits or more (about 512 to 1 with subsampling)
        return 4096;
    default: // Zstandard, LZMA and the rest: far beyond what any photo compresses to
        return 65536;
    }
}

std::vector<unsigned char> headBytes(const std::string &path, std::streamoff at, size_t n)
{
    std::vector<unsigned char> b(n);
    std::ifstream f(path, std::ios::binary);
    f.seekg(at);
    f.read(reinterpret_cast<char *>(b.data()), std::streamsize(n));
    b.resize(size_t(std::max<std::streamsize>(0, f.gcount())));
    return b;
}

// The bytes the scan lines of a PNG decompress to at least (its filter bytes left out, so
// interlaced files count no more than their pixels); 0 when the header is not readable.
double pngPixelBytes(const std::string &path, const OIIO::ImageSpec &spec)
{
    const std::vector<unsigned char> h = headBytes(path, 0, 29);
    if (h.size() < 29 || h[12] != 'I' || h[13] != 'H' || h[14] != 'D' || h[15] != 'R')
        return 0;
    const int depth = h[24], colourType = h[25];
    const int samples = colourType == 0 ? 1 : colourType == 2 ? 3 : colourType == 3 ? 1 : colourType == 4 ? 2 : 4;
    return double(spec.width) * samples * depth / 8.0 * spec.height;
}

struct JpegFrame
{
    double width = 0, height = 0;
    double mostPixelsPerByte = 0; // 0: no bound
};

// The frame of a JPEG and the most pixels one byte of it can stand for, by its coding; a zero
// size when the file is no JPEG or has no frame before its first scan.
JpegFrame jpegFrame(const std::string &path)
{
    JpegFrame frame;
    std::ifstream f(path, std::ios::binary);
    unsigned char m[9];
    if (!f.read(reinterpret_cast<char *>(m), 2) || m[0] != 0xff || m[1] != 0xd8)
        return frame;
    for (;;) {
        if (!f.read(reinterpret_cast<char *>(m), 2) || m[0] != 0xff)
            return frame;
        while (m[1] == 0xff)
            if (!f.read(reinterpret_cast<char *>(m + 1), 1))
                return frame;
        const int marker = m[1];
        if (marker == 0xd8 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01)
            continue;
        if (marker == 0xda || marker == 0xd9 || !f.read(reinterpret_cast<char *>(m + 2), 2))
            return frame;
        const int length = m[2] << 8 | m[3];
        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc) {
            if (length < 8 || !f.read(reinterpret_cast<char *>(m + 4), 5))
                return frame;
            frame.height = m[5] << 8 | m[6];
            frame.width = m[7] << 8 | m[8];
            switch (marker) {
            // Huffman, sequential: every block of 64 pixels of the full-resolution component codes
            // its DC difference and its end of block, a bit each at least: 256 pixels a byte.
            case 0xc0:
            case 0xc1:
                frame.mostPixelsPerByte = 512;
                break;
            // Huffman, progressive: the DC scan's bit a block at least: 512 pixels a byte.
            case 0xc2:
                frame.mostPixelsPerByte = 1024;
                break;
            // Huffman, lossless: a bit a sample at least.
            case 0xc3:
                frame.mostPixelsPerByte = 16;
                break;
            default: // arithmetic or hierarchical coding: no useful bound
                break;
            }
            return frame;
        }
        if (length < 2 || !f.seekg(length - 2, std::ios::cur))
            return frame;
    }
}

// The bytes an uncompressed BMP's rows take; 0 for run-length coding or an unreadable header.
double bmpRowBytes(const std::string &path, const OIIO::ImageSpec &spec)
{
    const std::vector<unsigned char> h = headBytes(path, 0, 34);
    if (h.size() < 26)
        return 0;
    const unsigned headerSize = h[14] | h[15] << 8 | h[16] << 16 | unsigned(h[17]) << 24;
    int bits = 0;
    if (headerSize == 12) {
        bits = h[24] | h[25] << 8;
    } else if (headerSize >= 40 && headerSize != 64 && h.size() >= 34) { // 64: OS/2's, with codings of its own
        const unsigned compression = h[30] | h[31] << 8 | h[32] << 16 | unsigned(h[33]) << 24;
        if (compression != 0 && compression != 3 && compression != 6)
            return 0;
        bits = h[28] | h[29] << 8;
    }
    if (bits <= 0)
        return 0;
    return std::floor((double(spec.width) * bits + 31) / 32) * 4 * spec.height;
}

} // namespace

bool claimsMoreThanFileHolds(const std::string &format, const OIIO::ImageSpec &spec, const std::string &path,
                             qint64 fileBytes)
{
    const double pixels = double(spec.width) * spec.height;
    const double bytes = double(fileBytes);
    if (format == "tiff") {
        const double expansion = tiffMostExpansion(spec.get_int_attribute("tiff:Compression", 1));
        const int bits = spec.get_int_attribute("oiio:BitsPerSample", int(spec.format.size() * 8));
        const double rowBytes = std::ceil(double(spec.width) * spec.nchannels * std::max(1, bits) / 8.0);
        return bytes * expansion < rowBytes * spec.height;
    }
    if (format == "png")
        return bytes * 1100 < pngPixelBytes(path, spec);
    if (format == "jpeg") {
        const double most = jpegFrame(path).mostPixelsPerByte;
        return most > 0 && bytes * most < pixels;
    }
    if (format == "bmp")
        return bytes * 2 < bmpRowBytes(path, spec);
    // Most pixels a byte, with room to spare: a byte a sample or one bit a pixel (PNM, Cineon, FITS),
    // block-coded textures of half a byte a pixel (DDS), runs of at most 128 samples for two bytes
    // (Targa, SGI, IFF; PSD also in its one-bit mode).
    struct Bound
    {
        const char *format;
        double pixelsPerByte;
    };
    static const Bound kBounds[] = {{"pnm", 16},    {"cineon", 16}, {"fits", 16}, {"dds", 8},
                                    {"targa", 128}, {"sgi", 128},   {"iff", 128}, {"psd", 1024}};
    for (const Bound &b : kBounds)
        if (format == b.format)
            return bytes * b.pixelsPerByte < pixels;
    return false;
}

bool refusedBeforeOpening(const std::string &path, qint64 fileBytes, qint64 maxPixels)
{
    const JpegFrame frame = jpegFrame(path);
    const double pixels = frame.width * frame.height;
    return pixels > double(maxPixels) ||
           (frame.mostPixelsPerByte > 0 && double(fileBytes) * frame.mostPixelsPerByte < pixels);
}
