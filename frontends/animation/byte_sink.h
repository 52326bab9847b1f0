#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace frontends {

// Where an encoder puts the bytes of its file, in order. Returns false when they could not be
// taken; the encoder then fails, and the owner of the sink knows why.
using ByteSink = std::function<bool(const uint8_t* data, std::size_t size)>;

} // namespace frontends
