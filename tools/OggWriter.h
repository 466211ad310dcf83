#pragma once

#include <vector>

// Encodes mono samples (-1 to 1) as Ogg Vorbis. The stream's serial number is given, so the
// same samples always give the same bytes.
std::vector<unsigned char> encodeOgg(const std::vector<float>& samples, int rate, int serial);
