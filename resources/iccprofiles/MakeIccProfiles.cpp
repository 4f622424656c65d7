// Build tool: writes the RGB working-space profiles the program embeds in saved files.
// Each is a display-class matrix/TRC profile made from the space's published primaries,
// white point and tone curve. Usage: kv_make_icc_profiles <output folder>
#include <lcms2.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One row of input for writeProfile. gamma is read only when srgbCurve is false, and version
// becomes the profile's header version.
struct Space
{
    const char *file;
    const char *description;
    cmsCIExyY white;
    cmsCIExyYTRIPLE primaries;
    bool srgbCurve; // IEC 61966-2-1 curve; otherwise a pure gamma
    double gamma;
    double version;
};

// Chromaticity x and y with luminance Y set to 1.
const cmsCIExyY D65 = {0.3127, 0.3290, 1.0};
const cmsCIExyY D50 = {0.3457, 0.3585, 1.0};

// The gamma 563 / 256 is 2.19921875, which the 8.8 fixed-point number of an ICC curve holds
// exactly.
const Space kSpaces[] = {
    {"sRGB_IEC61966-2-1_black_scaled.icc", "sRGB IEC61966-2.1", D65,
     {{0.6400, 0.3300, 1.0}, {0.3000, 0.6000, 1.0}, {0.1500, 0.0600, 1.0}}, true, 2.4, 2.0},
    {"Adobe98.icc", "Adobe RGB (1998)", D65,
     {{0.6400, 0.3300, 1.0}, {0.2100, 0.7100, 1.0}, {0.1500, 0.0600, 1.0}}, false, 563.0 / 256.0, 2.3},
    {"ProPhoto.icc", "ProPhoto RGB", D50,
     {{0.7347, 0.2653, 1.0}, {0.1596, 0.8404, 1.0}, {0.0366, 0.0001, 1.0}}, false, 1.8, 2.3},
    {"AppleRGB.icc", "Apple RGB", D65,
     {{0.6250, 0.3400, 1.0}, {0.2800, 0.5950, 1.0}, {0.1550, 0.0700, 1.0}}, false, 1.8, 2.3},
    {"WideGamut.icc", "Wide Gamut RGB", D50,
     {{0.7347, 0.2653, 1.0}, {0.1152, 0.8264, 1.0}, {0.1566, 0.0177, 1.0}}, false, 563.0 / 256.0, 2.3},
};

bool setText(cmsHPROFILE h, cmsTagSignature sig, const char *text)
{
    cmsMLU *mlu = cmsMLUalloc(nullptr, 1);
    // The tag keeps its own copy of the text, so mlu can be freed whether or not the write
    // succeeded.
    bool ok = mlu && cmsMLUsetASCII(mlu, "en", "US", text) && cmsWriteTag(h, sig, mlu);
    cmsMLUfree(mlu);
    return ok;
}

bool writeProfile(const Space &s, const std::string &folder)
{
    cmsToneCurve *curve = nullptr;
    if (s.srgbCurve) {
        // lcms type 4 takes its parameters in the order g, a, b, c, d: ((a * x + b) ^ g) from d
        // upwards and c * x below it. An input of 0.02 is below 0.04045 and gives 0.02 / 12.92,
        // about 0.00155.
        const cmsFloat64Number p[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
        curve = cmsBuildParametricToneCurve(nullptr, 4, p);
    } else {
        curve = cmsBuildGamma(nullptr, s.gamma);
    }
    if (!curve)
        return false;
    // All three channels share one curve object. The profile copies it, so it is freed once,
    // before h is checked.
    cmsToneCurve *curves[3] = {curve, curve, curve};
    cmsHPROFILE h = cmsCreateRGBProfile(&s.white, &s.primaries, curves);
    cmsFreeToneCurve(curve);
    if (!h)
        return false;

    cmsSetDeviceClass(h, cmsSigDisplayClass);
    // The version is set before the text tags are written, because lcms picks their storage type
    // from it.
    cmsSetProfileVersion(h, s.version);
    cmsSetHeaderRenderingIntent(h, INTENT_PERCEPTUAL);
    bool ok = setText(h, cmsSigProfileDescriptionTag, s.description) &&
              setText(h, cmsSigCopyrightTag, "No copyright, use freely");

    cmsUInt32Number size = 0;
    std::vector<unsigned char> bytes;
    // The first call, without a buffer, only reports the size needed. Requiring more than the
    // 128-byte ICC header also guarantees that the date bytes patched below exist.
    if (ok && cmsSaveProfileToMem(h, nullptr, &size) && size > 128) {
        bytes.resize(size);
        ok = cmsSaveProfileToMem(h, bytes.data(), &size);
    } else {
        ok = false;
    }
    cmsCloseProfile(h);
    if (!ok)
        return false;

    // Fixed creation date (header bytes 24..35) so that every build gives the same bytes.
    const unsigned char date[12] = {0x07, 0xea, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
    std::memcpy(bytes.data() + 24, date, sizeof date);

    const std::string path = folder + "/" + s.file;
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the expression so that the file is closed even after a short write.
    // Its result counts because buffered data may fail to reach the disk only then.
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    // Stops at the first failure, leaving the profiles already written in place. The output folder
    // must exist, as fopen does not create it.
    for (const Space &s : kSpaces) {
        if (!writeProfile(s, argv[1])) {
            std::fprintf(stderr, "cannot write %s\n", s.file);
            return 1;
        }
    }
    return 0;
}
