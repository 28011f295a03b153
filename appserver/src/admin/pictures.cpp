#include "admin/pictures.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <utility>
#include <vector>

#include <jpeglib.h>

namespace durnak::admin {

std::string encodeJpeg(const std::uint8_t* rgb, int width, int height, int quality)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jerr.error_exit = [](j_common_ptr) { throw std::runtime_error("JPEG encoding failed"); };
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb + static_cast<std::size_t>(cinfo.next_scanline) * width * 3);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

std::string demoJpeg(std::uint32_t seed, int width, int height)
{
    std::uint32_t state = seed * 2654435761u + 12345u;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    const int r0 = 120 + next() % 120, g0 = 120 + next() % 120, b0 = 120 + next() % 120;
    std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto* p = &px[(static_cast<std::size_t>(y) * width + x) * 3];
            p[0] = static_cast<std::uint8_t>(r0 * (height - y / 2) / height);
            p[1] = static_cast<std::uint8_t>(g0 * (width - x / 3) / width);
            p[2] = static_cast<std::uint8_t>(b0);
        }
    // A disc and a bar: the "part".
    const int cx = width / 4 + static_cast<int>(next() % (width / 2)),
              cy = height / 3 + static_cast<int>(next() % (height / 3));
    const int radius = height / 6 + static_cast<int>(next() % (height / 5));
    const std::uint8_t shade = static_cast<std::uint8_t>(40 + next() % 60);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int dx = x - cx, dy = y - cy;
            const bool disc = dx * dx + dy * dy <= radius * radius && dx * dx + dy * dy >= radius * radius / 9;
            const bool bar = y > height * 4 / 5 && y < height * 4 / 5 + 6 && x > width / 8 && x < width * 7 / 8;
            if (disc || bar) {
                auto* p = &px[(static_cast<std::size_t>(y) * width + x) * 3];
                p[0] = p[1] = p[2] = shade;
            }
        }
    return encodeJpeg(px.data(), width, height);
}

}  // namespace durnak::admin

namespace durnak::admin {
namespace {

void put16(std::string& out, unsigned v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, unsigned v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

using Rgb = std::array<std::uint8_t, 3>;

int key15(const std::uint8_t* p)
{
    return (p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3);
}

// The 128 most frequent colours (at 5 bits a channel, each the mean of what fell into it) and
// every pixel's nearest of them: flat artwork keeps its colours, edges take the nearest blend.
std::pair<std::vector<Rgb>, std::vector<std::uint8_t>> quantise(const std::uint8_t* rgb, std::size_t pixels)
{
    struct Bucket {
        std::size_t count = 0;
        std::array<std::size_t, 3> sum{};
    };
    std::vector<Bucket> buckets(32768);
    for (std::size_t i = 0; i < pixels; ++i) {
        auto& b = buckets[static_cast<std::size_t>(key15(rgb + i * 3))];
        ++b.count;
        for (int c = 0; c < 3; ++c) b.sum[c] += rgb[i * 3 + c];
    }
    std::vector<int> used;
    for (int k = 0; k < 32768; ++k)
        if (buckets[k].count) used.push_back(k);
    std::stable_sort(used.begin(), used.end(), [&](int a, int b) { return buckets[a].count > buckets[b].count; });
    used.resize(std::min<std::size_t>(used.size(), 128));
    std::vector<Rgb> palette;
    for (int k : used) {
        const auto& b = buckets[k];
        palette.push_back({static_cast<std::uint8_t>(b.sum[0] / b.count), static_cast<std::uint8_t>(b.sum[1] / b.count),
                           static_cast<std::uint8_t>(b.sum[2] / b.count)});
    }
    std::vector<int> nearest(32768, -1);
    std::vector<std::uint8_t> indexes(pixels);
    for (std::size_t i = 0; i < pixels; ++i) {
        const int k = key15(rgb + i * 3);
        if (nearest[k] < 0) {
            long best = -1;
            for (std::size_t j = 0; j < palette.size(); ++j) {
                long d = 0;
                for (int c = 0; c < 3; ++c) {
                    const long e = static_cast<long>(rgb[i * 3 + c]) - palette[j][c];
                    d += e * e;
                }
                if (best < 0 || d < best) best = d, nearest[k] = static_cast<int>(j);
            }
        }
        indexes[i] = static_cast<std::uint8_t>(nearest[k]);
    }
    palette.resize(128, Rgb{0, 0, 0});
    return {palette, indexes};
}

}  // namespace

std::string encodeGif(const std::uint8_t* rgb, int width, int height)
{
    const auto [palette, indexes] = quantise(rgb, static_cast<std::size_t>(width) * height);
    std::string out = "GIF89a";
    put16(out, static_cast<unsigned>(width));
    put16(out, static_cast<unsigned>(height));
    out += static_cast<char>(0xF6);  // global colour table of 128 entries
    out += '\0';
    out += '\0';
    for (const auto& colour : palette)
        for (auto c : colour) out += static_cast<char>(c);
    out += ',';
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<unsigned>(width));
    put16(out, static_cast<unsigned>(height));
    out += '\0';
    // LZW with 7-bit literals: codes stay 8 bits wide when a clear code comes before the
    // table would grow, so every code is one byte.
    constexpr int kMinCodeSize = 7, kClear = 128, kEnd = 129, kRun = 126;
    out += static_cast<char>(kMinCodeSize);
    std::string codes;
    int run = 0;
    for (auto index : indexes) {
        if (run == 0) codes += static_cast<char>(kClear);
        codes += static_cast<char>(index);
        run = (run + 1) % kRun;
    }
    codes += static_cast<char>(kEnd);
    for (std::size_t i = 0; i < codes.size(); i += 255) {
        const std::size_t n = std::min<std::size_t>(255, codes.size() - i);
        out += static_cast<char>(n);
        out.append(codes, i, n);
    }
    out += '\0';
    out += ';';
    return out;
}

std::string encodeBmp(const std::uint8_t* rgb, int width, int height)
{
    const unsigned rowBytes = (static_cast<unsigned>(width) * 3 + 3) & ~3u;
    const unsigned imageBytes = rowBytes * static_cast<unsigned>(height);
    std::string out = "BM";
    put32(out, 54 + imageBytes);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, static_cast<unsigned>(width));
    put32(out, static_cast<unsigned>(height));
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);
    put32(out, imageBytes);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    for (int y = height - 1; y >= 0; --y) {  // bottom-up rows, blue-green-red
        std::string row;
        const auto* p = rgb + static_cast<std::size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x, p += 3) {
            row += static_cast<char>(p[2]);
            row += static_cast<char>(p[1]);
            row += static_cast<char>(p[0]);
        }
        row.resize(rowBytes, '\0');
        out += row;
    }
    return out;
}

}  // namespace durnak::admin
