/*
 * Checks the pictures seeded for the demo (opening screens as JPEG, banners as GIF and bitmap) and
 * the image writers, by decoding the bytes back to RGB with readers written here. decodeJpeg uses
 * libjpeg; decodeBmp and decodeGif parse the file headers and data directly. seededPictures pairs
 * each picture with its reader and its expected size. The tests then count colours and light
 * pixels, compare pictures with each other, and measure the mean error after a round trip through
 * each writer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "admin/adverts.hpp"
#include "admin/pictures.hpp"

namespace durnak::admin {
namespace {

// Decoded picture: width × height pixels, three bytes each, red, green, blue, top row first.
struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

unsigned le16(const std::string& s, std::size_t at)
{
    // Little-endian 16-bit value; at() throws out_of_range on bytes that are too short.
    return static_cast<unsigned char>(s.at(at)) | static_cast<unsigned char>(s.at(at + 1)) << 8;
}

Image decodeJpeg(const std::string& bytes)
{
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    // A capture-free lambda converts to libjpeg's function pointer, so a corrupt stream throws
    // instead of taking the library's default exit path.
    jerr.error_exit = [](j_common_ptr) { throw std::runtime_error("bad JPEG"); };
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    // Set between reading the header and starting decompression, so the output is three-channel
    // RGB whatever the source colour space.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    Image image{static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height), {}};
    image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Each scanline is decoded straight into its place in the buffer.
        JSAMPROW row = image.rgb.data() + static_cast<std::size_t>(cinfo.output_scanline) * image.width * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return image;
}

Image decodeBmp(const std::string& bytes)
{
    // Offset 28 of the BMP header is bits per pixel; only 24-bit pictures are read.
    if (bytes.rfind("BM", 0) != 0 || le16(bytes, 28) != 24) throw std::runtime_error("not a 24-bit bitmap");
    // The pixel data offset is the 32-bit field at 10, built from two 16-bit halves.
    const std::size_t offset = le16(bytes, 10) | le16(bytes, 12) << 16;
    Image image{static_cast<int>(le16(bytes, 18)), static_cast<int>(le16(bytes, 22)), {}};
    // Rows are padded to a multiple of four bytes: a width of 300 gives 900 bytes, a width of 409
    // gives 1227 rounded up to 1228.
    const std::size_t rowBytes = (static_cast<std::size_t>(image.width) * 3 + 3) & ~std::size_t{3};
    // The file must end exactly after the last padded row.
    if (bytes.size() != offset + rowBytes * image.height) throw std::runtime_error("bitmap size");
    // Bitmap rows are stored bottom-up, so reading from the last row gives the top row first.
    for (int y = image.height - 1; y >= 0; --y)
        for (int x = 0; x < image.width; ++x) {
            const auto* p = bytes.data() + offset + y * rowBytes + x * 3;
            // Pixels are stored blue, green, red, hence the reversed channel loop.
            for (int c = 2; c >= 0; --c) image.rgb.push_back(static_cast<std::uint8_t>(p[c]));
        }
    return image;
}

// A plain GIF reader (first frame, global colour table, any code width) to check what the
// writer's shortcut produces.
Image decodeGif(const std::string& bytes)
{
    if (bytes.rfind("GIF89a", 0) != 0) throw std::runtime_error("not a GIF");
    // Pixel data starts after the 6-byte signature and the 7-byte screen descriptor; byte 10 holds
    // the flags.
    std::size_t at = 13;
    const int flags = static_cast<unsigned char>(bytes.at(10));
    std::vector<std::uint8_t> table;
    if (flags & 0x80) {
        // The low three flag bits give a table of 2^(n+1) entries: 7 means 256 colours, 6 means
        // 128.
        const std::size_t entries = std::size_t{2} << (flags & 7);
        table.assign(bytes.begin() + at, bytes.begin() + at + entries * 3);
        at += entries * 3;
    }
    while (bytes.at(at) == '!') {  // extensions
        // Skips the introducer and label, then each length-prefixed sub-block up to the
        // zero-length terminator.
        at += 2;
        while (bytes.at(at)) at += static_cast<unsigned char>(bytes.at(at)) + 1;
        ++at;
    }
    if (bytes.at(at) != ',') throw std::runtime_error("no image");
    // Width and height sit 5 and 7 bytes into the image descriptor. The +10 below skips the whole
    // descriptor: separator, position, size and flags.
    Image image{static_cast<int>(le16(bytes, at + 5)), static_cast<int>(le16(bytes, at + 7)), {}};
    at += 10;
    const int minCode = static_cast<unsigned char>(bytes.at(at++));
    std::string data;
    // Joins the length-prefixed data sub-blocks into one LZW bit stream.
    while (bytes.at(at)) {
        const std::size_t n = static_cast<unsigned char>(bytes.at(at));
        data.append(bytes, at + 1, n);
        at += n + 1;
    }
    // With minCode 7 the clear code is 128, end is 129, the first new entry is 130, and codes
    // start 8 bits wide.
    const int clear = 1 << minCode, end = clear + 1;
    std::vector<std::vector<std::uint8_t>> dict;
    auto reset = [&] {
        dict.assign(static_cast<std::size_t>(end + 1), {});
        for (int i = 0; i < clear; ++i) dict[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i)};
    };
    reset();
    int width = minCode + 1, previous = -1;
    std::vector<std::uint8_t> indexes;
    std::size_t bit = 0;
    while (bit + static_cast<std::size_t>(width) <= data.size() * 8) {
        int code = 0;
        for (int i = 0; i < width; ++i, ++bit)
            code |= ((static_cast<unsigned char>(data[bit / 8]) >> (bit % 8)) & 1) << i;
        if (code == clear) {
            reset();
            width = minCode + 1;
            previous = -1;
            continue;
        }
        if (code == end) break;
        std::vector<std::uint8_t> entry;
        if (code < static_cast<int>(dict.size())) entry = dict[static_cast<std::size_t>(code)];
        else if (previous >= 0 && code == static_cast<int>(dict.size())) {
            entry = dict[static_cast<std::size_t>(previous)];
            entry.push_back(entry.front());
        } else throw std::runtime_error("bad LZW code");
        indexes.insert(indexes.end(), entry.begin(), entry.end());
        // The dictionary stops at 4096 entries. Codes widen when the table fills the current
        // width: with 8-bit codes, the width becomes 9 once the table reaches 256 entries, and it
        // never goes past 12 bits.
        if (previous >= 0 && dict.size() < 4096) {
            auto grown = dict[static_cast<std::size_t>(previous)];
            grown.push_back(entry.front());
            dict.push_back(grown);
            if (dict.size() == (std::size_t{1} << width) && width < 12) ++width;
        }
        previous = code;
    }
    // The decoded indexes must cover the picture exactly, and each must fall inside the colour
    // table.
    if (indexes.size() != static_cast<std::size_t>(image.width) * image.height) throw std::runtime_error("pixel count");
    for (auto i : indexes) {
        if (std::size_t{i} * 3 + 2 >= table.size()) throw std::runtime_error("index outside the colour table");
        image.rgb.insert(image.rgb.end(), table.begin() + i * 3, table.begin() + i * 3 + 3);
    }
    return image;
}

// A seeded picture with the reader for its format and the size its place in the client needs.
struct Seeded {
    std::string name;
    std::string bytes;
    Image (*decode)(const std::string&);
    int width, height;
};

std::vector<Seeded> seededPictures()
{
    std::vector<Seeded> all;
    int n = 0;
    // Every opening screen is a 480×270 JPEG; the three banners follow in a fixed order.
    for (const auto& s : demoScreens()) all.push_back({"screen " + std::to_string(n++), s.jpeg, decodeJpeg, 480, 270});
    const auto banners = demoBanners();
    all.push_back({"header banner", banners[0], decodeGif, 409, 100});
    all.push_back({"upper banner", banners[1], decodeGif, 800, 40});
    all.push_back({"bottom banner", banners[2], decodeBmp, 300, 30});
    return all;
}

// Share of the pixels whose colours differ by more than a JPEG's noise.
double differingShare(const Image& a, const Image& b)
{
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.rgb.size(); i += 3) {
        int d = 0;
        for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(a.rgb[i + c] - b.rgb[i + c]));
        // A pixel counts as different when any channel moves by more than 24; both pictures must
        // be the same size.
        differing += d > 24 ? 1 : 0;
    }
    return static_cast<double>(differing) / (a.rgb.size() / 3);
}

// Every seeded banner and opening screen decodes at the size its place in the client has, and
// shows artwork: many colours, no colour over most of it, light title text on the ground.
TEST(DemoPictures, SeededPicturesDecodeAtTheirSizesAndShowArtwork)
{
    const auto pictures = seededPictures();
    // Ten pictures in all, the opening screens plus three banners.
    ASSERT_EQ(pictures.size(), 10u);
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.name);
        Image image;
        ASSERT_NO_THROW(image = p.decode(p.bytes));
        EXPECT_EQ(image.width, p.width);
        EXPECT_EQ(image.height, p.height);
        std::map<std::uint32_t, std::size_t> counts;
        std::size_t light = 0;
        for (std::size_t i = 0; i < image.rgb.size(); i += 3) {
            // Counts distinct 24-bit colours; a pixel is light when all three channels are above
            // 225.
            ++counts[image.rgb[i] << 16 | image.rgb[i + 1] << 8 | image.rgb[i + 2]];
            light += std::min({image.rgb[i], image.rgb[i + 1], image.rgb[i + 2]}) > 225 ? 1 : 0;
        }
        const std::size_t pixels = image.rgb.size() / 3;
        std::size_t commonest = 0;
        for (const auto& [colour, count] : counts) commonest = std::max(commonest, count);
        // At least 16 colours, no colour on half the picture, and light pixels on more than 1% of
        // it.
        EXPECT_GE(counts.size(), 16u);
        EXPECT_LT(commonest, pixels / 2);
        EXPECT_GT(light, pixels / 100);
    }
}

TEST(DemoPictures, SeededPicturesDifferAndStayTheSameFromSeedToSeed)
{
    const auto first = seededPictures(), second = seededPictures();
    for (std::size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(first[i].name);
        // Two seeds produce byte-identical pictures, so seeding is deterministic.
        EXPECT_EQ(first[i].bytes, second[i].bytes);
        const auto a = first[i].decode(first[i].bytes);
        for (std::size_t j = i + 1; j < first.size(); ++j) {
            const auto b = first[j].decode(first[j].bytes);
            // Only pictures of the same size are compared, so banners are never measured against
            // screens.
            if (a.width != b.width || a.height != b.height) continue;
            EXPECT_GT(differingShare(a, b), 0.10) << "against " << first[j].name;
        }
    }
}

// The writers keep the drawing: the bitmap exactly, the 128-colour GIF and the JPEG within
// a small error, on a picture with gradients, text and shapes.
TEST(DemoPictures, WritersKeepTheDrawnPixels)
{
    constexpr int kWidth = 409, kHeight = 100;
    // drawAdvert returns the RGB buffer that each writer encodes and each reader must give back.
    const auto drawn =
        drawAdvert({"Fren Balatalarında Kış Kampanyası", "%20 indirim", PartShape::FrenDiski, 0}, kWidth, kHeight);
    struct Writer {
        const char* name;
        std::string bytes;
        Image (*decode)(const std::string&);
        double meanError;
    };
    const Writer writers[] = {
        {"bitmap", encodeBmp(drawn.data(), kWidth, kHeight), decodeBmp, 0},
        {"gif", encodeGif(drawn.data(), kWidth, kHeight), decodeGif, 4},
        {"jpeg", encodeJpeg(drawn.data(), kWidth, kHeight), decodeJpeg, 6},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.name);
        const auto image = w.decode(w.bytes);
        ASSERT_EQ(image.rgb.size(), drawn.size());
        double error = 0;
        // Mean absolute error per channel: over 409 × 100 × 3 = 122700 samples, the bitmap must be
        // exact, the GIF within 4 and the JPEG within 6.
        for (std::size_t i = 0; i < drawn.size(); ++i) error += std::abs(image.rgb[i] - drawn[i]);
        EXPECT_LE(error / drawn.size(), w.meanError);
    }
}

}  // namespace
}  // namespace durnak::admin
