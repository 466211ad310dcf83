#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct Settings;

// data.bin's 53 bytes: the 4-byte version, then the stored values one after another, each
// little-endian; and the names of the files beside it.
namespace DataFile {

// The stored values, in the order they stand in the file: the nine options, then the best
// times of the three difficulties. Each is one bit of a mask of changes.
enum Field : unsigned {
    GimbalLockedField,
    HideSaturatedField,
    ShrinkMarkedField,
    ColourblindField,
    DragButtonField,
    SensitivityField,
    ThresholdField,
    VolumeField,
    WireframeField,
    SimpleTimeField,
    MediumTimeField,
    ComplexTimeField,
    FieldCount
};
inline constexpr unsigned optionFields = (1u << SimpleTimeField) - 1;
inline constexpr unsigned timeFields = ((1u << FieldCount) - 1) & ~optionFields;

// data.bin's path in a data folder (which ends in its separator).
inline std::string pathIn(const std::string& dataFolder) {
    return dataFolder + "data.bin";
}
// Beside data.bin's final target; it only ever holds the lock, and stays.
inline constexpr const char* lockFileName = "data.bin.lock";

using Image = std::vector<unsigned char>;

// The stored part of settings from a file image: false (and nothing changed) when the image
// is short or of another version.
bool readImage(Settings& settings, const unsigned char* bytes, std::size_t size);
// The 53-byte file image of the stored part of settings.
Image image(const Settings& settings);
// The image of the default options and no records.
Image defaultImage();

// Whether bytes (any length) start with a file image of this version.
bool isImage(const Image& bytes);
// A file image as the game writes it, 53 bytes: flags 0 or 1, a best time that is no number
// or infinite as no record (-1), -0.0 as 0; every other value as it stands. Where bytes are
// no file image, the defaults.
Image asWritten(const Image& bytes);

// The fields in which two file images differ.
unsigned differences(const Image& a, const Image& b);
// One field's bytes of from put into to (both file images).
void copyField(Field field, const Image& from, Image& to);
// The best time a time field of a file image holds, and that time put in.
double timeIn(const Image& image, Field field);
void putTime(Image& image, Field field, double time);

} // namespace DataFile
