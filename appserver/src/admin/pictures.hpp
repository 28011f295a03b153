#pragma once

#include <cstdint>
#include <string>

namespace durnak::admin {

// A small baseline JPEG, different for each seed: a coloured background with a few shapes,
// standing in for a product photo.
std::string demoJpeg(std::uint32_t seed, int width = 160, int height = 120);

// RGB pixels (width × height × 3 bytes) in the formats the client shows: a baseline JPEG, a
// single-frame GIF of 128 colours (the animated GIF player shows it as it is) and a 24-bit
// Windows bitmap.
std::string encodeJpeg(const std::uint8_t* rgb, int width, int height, int quality = 80);
std::string encodeGif(const std::uint8_t* rgb, int width, int height);
std::string encodeBmp(const std::uint8_t* rgb, int width, int height);

}  // namespace durnak::admin
