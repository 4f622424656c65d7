#pragma once

#include <OpenImageIO/imageio.h>
#include <QtGlobal>
#include <string>

// Whether a file's header claims more pixels than its whole data could decode to, even at the most
// its format's coding expands (with room to spare, so that genuine files always pass). Checked
// before any pixel buffer is made: a tiny file claiming a huge size must not cost the memory.
//
// Bounded: TIFF (by its compression), PNG (deflate, about 1032 to 1), JPEG with Huffman coding
// (every 8 x 8 block of the full-resolution component takes 2 bits sequential, 1 bit progressive),
// uncompressed BMP, PNM, Cineon, FITS, DDS and the run-length formats Targa, SGI, IFF, PSD.
// Not bounded, as a flat genuine file of them may be a few hundred bytes at any size, or their
// codings are not known closely enough: arithmetic-coded JPEG, JPEG 2000, WebP, HEIF, OpenEXR,
// Radiance HDR, GIF, run-length BMP, DPX, camera raw and the rest; for them the pixel limit alone
// caps the memory.
bool claimsMoreThanFileHolds(const std::string &format, const OIIO::ImageSpec &spec, const std::string &path,
                             qint64 fileBytes);

// The same before the image library opens the file, for what the library allocates as it opens:
// a JPEG frame (its progressive reader sets up buffers for the whole image then) larger than
// maxPixels or than the file could hold.
bool refusedBeforeOpening(const std::string &path, qint64 fileBytes, qint64 maxPixels);
