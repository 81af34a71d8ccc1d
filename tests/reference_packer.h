// The ByteRun1 packer as first written: a plain transcription of the recipe,
// one byte at a time through a copy of the window. Kept as the reference
// that the fast packer must match byte for byte, and used to build fixtures
// independently of the code under test.
#pragma once

#include <cstddef>
#include <cstdint>

std::size_t reference_pack_byterun1(std::uint8_t* destination, const std::uint8_t* source, std::size_t count);
