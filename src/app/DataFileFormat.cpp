#include "app/DataFileFormat.h"

#include "app/Settings.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <variant>

namespace DataFile {

namespace {

// One of the three best times, by difficulty index: an 8-byte double.
struct BestTime {
    std::size_t difficulty;
};

// Where a stored value stands in the file and which value of Settings it is; its type gives
// its size: a flag is one byte (0 or 1), an option a little-endian integer of its own width
// (the enumerations four bytes), a best time a little-endian double.
struct FieldFormat {
    std::size_t offset;
    std::variant<bool Settings::*, std::int16_t Settings::*, std::int32_t Settings::*,
                 ColourblindMode Settings::*, CameraDragButton Settings::*, WireframeMode Settings::*,
                 BestTime>
        member;
};

// The file: the 4-byte version, then these, in Field order.
constexpr FieldFormat formats[FieldCount] = {{4, &Settings::gimbalLocked},
                                             {5, &Settings::hideSaturatedIndicators},
                                             {6, &Settings::shrinkMarkedBoxes},
                                             {7, &Settings::colourblindMode},
                                             {11, &Settings::cameraDragButton},
                                             {15, &Settings::dragSensitivity},
                                             {19, &Settings::dragThreshold},
                                             {23, &Settings::soundVolume},
                                             {25, &Settings::wireframeMode},
                                             {29, BestTime{0}},
                                             {37, BestTime{1}},
                                             {45, BestTime{2}}};

template <typename T> struct MemberOf;
template <typename T> struct MemberOf<T Settings::*> { using type = T; };

// The bytes a field takes in the file.
constexpr std::size_t sizeOf(const FieldFormat& format) {
    return std::visit(
        [](auto member) -> std::size_t {
            if constexpr (std::is_same_v<decltype(member), BestTime>) {
                return sizeof(double);
            } else {
                return sizeof(typename MemberOf<decltype(member)>::type);
            }
        },
        format.member);
}

// Each field starts where the one before it ends, and the last ends with the file.
constexpr bool fieldsFillTheFile() {
    std::size_t end = sizeof(std::uint32_t);
    for (const FieldFormat& format : formats) {
        if (format.offset != end) {
            return false;
        }
        end += sizeOf(format);
    }
    return end == Settings::fileSize;
}
static_assert(fieldsFillTheFile());

// Little-endian field access on the file image, independent of the host's byte order.
template <typename T> T readLittle(const unsigned char* p) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        bits |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    }
    T value;
    if constexpr (sizeof(T) == 8) {
        std::memcpy(&value, &bits, sizeof(T));
    } else {
        using U = std::conditional_t<sizeof(T) == 4, std::uint32_t,
                                     std::conditional_t<sizeof(T) == 2, std::uint16_t, std::uint8_t>>;
        const U narrow = static_cast<U>(bits);
        std::memcpy(&value, &narrow, sizeof(T));
    }
    return value;
}

template <typename T> void writeLittle(unsigned char* p, T value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(T));
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        p[i] = static_cast<unsigned char>(bits >> (8 * i));
    }
}

// A best time as the game keeps it: NaN and infinities cannot be shown or beaten, so they
// count as no record; -0.0 is the time 0 (it would print as "0-0.0" and nothing beats it).
double storedTime(double time) {
    if (!std::isfinite(time)) {
        return -1.0;
    }
    return time == 0.0 ? 0.0 : time;
}

void readField(Settings& settings, const FieldFormat& format, const unsigned char* bytes) {
    const unsigned char* at = bytes + format.offset;
    std::visit(
        [&](auto member) {
            using M = decltype(member);
            if constexpr (std::is_same_v<M, BestTime>) {
                settings.bestTimes[member.difficulty] = storedTime(readLittle<double>(at));
            } else {
                using T = typename MemberOf<M>::type;
                if constexpr (std::is_same_v<T, bool>) {
                    settings.*member = *at != 0;
                } else if constexpr (std::is_enum_v<T>) {
                    settings.*member = static_cast<T>(readLittle<std::underlying_type_t<T>>(at));
                } else {
                    settings.*member = readLittle<T>(at);
                }
            }
        },
        format.member);
}

void writeField(const Settings& settings, const FieldFormat& format, unsigned char* bytes) {
    unsigned char* at = bytes + format.offset;
    std::visit(
        [&](auto member) {
            using M = decltype(member);
            if constexpr (std::is_same_v<M, BestTime>) {
                writeLittle(at, settings.bestTimes[member.difficulty]);
            } else {
                using T = typename MemberOf<M>::type;
                if constexpr (std::is_same_v<T, bool>) {
                    *at = settings.*member ? 1 : 0;
                } else if constexpr (std::is_enum_v<T>) {
                    writeLittle(at, static_cast<std::underlying_type_t<T>>(settings.*member));
                } else {
                    writeLittle(at, settings.*member);
                }
            }
        },
        format.member);
}

// How a field is kept in an image as the game writes it.
enum class Kind { Flag, Time, Plain };

constexpr Kind kindOf(const FieldFormat& format) {
    return std::visit(
        [](auto member) {
            if constexpr (std::is_same_v<decltype(member), BestTime>) {
                return Kind::Time;
            } else if constexpr (std::is_same_v<typename MemberOf<decltype(member)>::type, bool>) {
                return Kind::Flag;
            } else {
                return Kind::Plain;
            }
        },
        format.member);
}

} // namespace

bool readImage(Settings& settings, const unsigned char* bytes, std::size_t size) {
    if (size < Settings::fileSize || readLittle<std::uint32_t>(bytes) != Settings::fileVersion) {
        return false;
    }
    for (const FieldFormat& format : formats) {
        readField(settings, format, bytes);
    }
    return true;
}

Image image(const Settings& settings) {
    Image bytes(Settings::fileSize);
    writeLittle(bytes.data(), Settings::fileVersion);
    for (const FieldFormat& format : formats) {
        writeField(settings, format, bytes.data());
    }
    return bytes;
}

Image defaultImage() {
    return image(Settings());
}

bool isImage(const Image& bytes) {
    return bytes.size() >= Settings::fileSize &&
           readLittle<std::uint32_t>(bytes.data()) == Settings::fileVersion;
}

Image asWritten(const Image& bytes) {
    if (!isImage(bytes)) {
        return defaultImage();
    }
    Image written(bytes.begin(), bytes.begin() + Settings::fileSize);
    for (const FieldFormat& format : formats) {
        unsigned char* at = written.data() + format.offset;
        switch (kindOf(format)) {
        case Kind::Flag:
            *at = *at != 0 ? 1 : 0;
            break;
        case Kind::Time:
            writeLittle(at, storedTime(readLittle<double>(at)));
            break;
        case Kind::Plain:
            break;
        }
    }
    return written;
}

unsigned differences(const Image& a, const Image& b) {
    unsigned fields = 0;
    for (unsigned field = 0; field < FieldCount; ++field) {
        const std::size_t offset = formats[field].offset;
        const std::size_t size = sizeOf(formats[field]);
        if (a.size() < offset + size || b.size() < offset + size ||
            std::memcmp(a.data() + offset, b.data() + offset, size) != 0) {
            fields |= 1u << field;
        }
    }
    return fields;
}

void copyField(Field field, const Image& from, Image& to) {
    const std::size_t offset = formats[field].offset;
    std::memcpy(to.data() + offset, from.data() + offset, sizeOf(formats[field]));
}

double timeIn(const Image& image, Field field) {
    return readLittle<double>(image.data() + formats[field].offset);
}

void putTime(Image& image, Field field, double time) {
    writeLittle(image.data() + formats[field].offset, time);
}

} // namespace DataFile
