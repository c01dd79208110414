/*
 * Checks that the product version is read from 16-bit NE and from PE programs, and that anything
 * damaged, cut short or foreign gives 0. NE images are built in memory by NeImage, whose fields a
 * test changes before Build; PE images come from fixture files. Most tests hand the bytes to
 * Parse, while the last one goes through files on a temporary drive. The damage tests start from
 * an image that is otherwise good, so a zero can be traced to the one change.
 */
#include "platform/version_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/memory_byte_source.h"
#include "tests/support/temp_drive.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Stores the value low byte first, so 0x8010 becomes 10 80. The image grows with zero bytes when
// the field lies past its end, which lets Build append fields by writing them.
void PutU16(Bytes& bytes, size_t at, uint16_t value) {
    if (bytes.size() < at + 2) {
        bytes.resize(at + 2);
    }
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(Bytes& bytes, size_t at, uint32_t value) {
    PutU16(bytes, at, static_cast<uint16_t>(value));
    PutU16(bytes, at + 2, static_cast<uint16_t>(value >> 16));
}

// Reads without a range check, so both bytes at this offset must exist.
uint16_t U16(const Bytes& bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

uint32_t U32(const Bytes& bytes, size_t at) {
    return U16(bytes, at) | (static_cast<uint32_t>(U16(bytes, at + 2)) << 16);
}

uint32_t Parse(const Bytes& bytes) {
    testing_support::MemoryByteSource source(bytes);
    return platform::ParseProductVersion(source);
}

// A 16-bit Windows program in the shape the linkers of the time wrote: MZ
// stub, NE header, resource table with an icon type before the version type,
// and the version block at a shifted offset.
struct NeImage {
    static constexpr size_t kNeHeader = 0x40;
    static constexpr size_t kResourceTable = kNeHeader + 0x40;

    // These fields are the inputs of Build and must be changed before it runs; the defaults give a
    // valid image.
    uint16_t alignShift = 4;
    // The high bit marks a type given by number instead of by name, so this is type 16, the
    // version resource.
    uint16_t versionType = 0x8010;
    uint16_t versionCount = 1;
    const char* key = "VS_VERSION_INFO";
    // The size of the fixed file information, the 52 bytes that follow the key.
    uint16_t valueLength = 52;
    uint32_t signature = 0xFEEF04BD;
    // The major number is in the high half and the minor in the low half: 0x0003000A is 3.10.
    uint32_t productVersionMs = 0x0003000A;
    bool noResourceTable = false;

    // Depends on alignShift and the tables before the block, so it is 0 until Build has run.
    size_t blockOffset = 0;  // where Build put the version block

    Bytes Build() {
        Bytes image(kNeHeader, 0);
        image[0] = 'M';
        image[1] = 'Z';
        // The DOS header keeps the offset of the new header at 0x3C.
        PutU32(image, 0x3C, kNeHeader);
        image.resize(kResourceTable, 0);
        image[kNeHeader] = 'N';
        image[kNeHeader + 1] = 'E';

        size_t at = kResourceTable;
        PutU16(image, at, alignShift);
        at += 2;
        const size_t iconType = at;  // two icons, pointing nowhere in particular
        PutU16(image, iconType, 0x8003);
        PutU16(image, iconType + 2, 2);
        // A type takes 8 bytes and each of its resources 12, so the two icons move the version
        // type 32 bytes on. A reader has to use the icon count to get there.
        at += 8 + 2 * 12;
        const size_t versionTypeInfo = at;
        PutU16(image, versionTypeInfo, versionType);
        PutU16(image, versionTypeInfo + 2, versionCount);
        at += 8 + 12;
        PutU16(image, at, 0);  // end of the types
        at += 2;
        image.resize(at + 1, 0);  // no resource names
        const size_t residentNames = at + 1;
        // Both table offsets count from the NE header, not from the start of the file. A resource
        // table offset equal to that of the resident names means there is no resource table,
        // because the table between them would be empty.
        PutU16(image, kNeHeader + 0x24,
               static_cast<uint16_t>(noResourceTable ? residentNames - kNeHeader
                                                     : kResourceTable - kNeHeader));
        PutU16(image, kNeHeader + 0x26, static_cast<uint16_t>(residentNames - kNeHeader));

        const size_t unit = size_t{1} << alignShift;
        // Rounds up to the next multiple of the unit, since the entry can only express whole
        // units. With shift 4 the 185 bytes so far round up to 192, stored as 12; with shift 9 the
        // block starts at 512.
        blockOffset = (image.size() + unit - 1) / unit * unit;
        // Two 16-bit lengths, the 15 key characters with their NUL, and the fixed information: 72
        // bytes.
        const size_t blockLength = 4 + 16 + 52;
        PutU16(image, versionTypeInfo + 8, static_cast<uint16_t>(blockOffset >> alignShift));
        // The resource length is in units too and is rounded up: 72 bytes make 5 units of 16. The
        // block's own length field below stays in bytes.
        PutU16(image, versionTypeInfo + 10, static_cast<uint16_t>((blockLength + unit - 1) / unit));

        image.resize(blockOffset + blockLength, 0);
        PutU16(image, blockOffset, blockLength);
        PutU16(image, blockOffset + 2, valueLength);
        // The NUL is not copied; the zero bytes from the resize end the key.
        std::memcpy(&image[blockOffset + 4], key, std::strlen(key));
        // Skips the 4 bytes of lengths and the 16 of the key.
        const size_t fixed = blockOffset + 20;
        PutU32(image, fixed, signature);
        PutU32(image, fixed + 4, 0x00010000);
        PutU32(image, fixed + 8, 0x00090001);  // file version 9.1: never the answer
        PutU32(image, fixed + 16, productVersionMs);
        return image;
    }
};

TEST(ParseProductVersion, ReadsTheFixedInfoOfNeImages) {
    struct Case {
        const char* name;
        std::function<void(NeImage&)> change;
        uint32_t expected;
    };
    const Case cases[] = {
        {"as built", [](NeImage&) {}, 0x0003000A},
        {"alignment shift 0", [](NeImage& ne) { ne.alignShift = 0; }, 0x0003000A},
        {"alignment shift 9", [](NeImage& ne) { ne.alignShift = 9; }, 0x0003000A},
        {"version 4.2", [](NeImage& ne) { ne.productVersionMs = 0x00040002; }, 0x00040002},
        {"no version type", [](NeImage& ne) { ne.versionType = 0x8006; }, 0},
        {"version type without resources", [](NeImage& ne) { ne.versionCount = 0; }, 0},
        {"no resource table", [](NeImage& ne) { ne.noResourceTable = true; }, 0},
        {"wrong key", [](NeImage& ne) { ne.key = "VS_VERSION_INFX"; }, 0},
        {"no value", [](NeImage& ne) { ne.valueLength = 0; }, 0},
        {"wrong signature", [](NeImage& ne) { ne.signature = 0xFEEF04BE; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NeImage ne;
        // Each case changes a fresh image, so no change carries over to the next.
        c.change(ne);
        EXPECT_EQ(Parse(ne.Build()), c.expected);
    }
}

TEST(ParseProductVersion, DamagedNeOffsetsGiveZero) {
    NeImage ne;
    const Bytes good = ne.Build();
    // Steps over the shift (2), the icon type (8), its two entries (24) and the version type's
    // header (8), to the offset field of the version entry at 170. Its length field follows 2
    // bytes later. This has to match the layout in Build.
    const size_t versionEntry = NeImage::kResourceTable + 2 + 8 + 24 + 8;
    struct Case {
        const char* name;
        size_t at;
        uint16_t value;
    };
    // Each case overwrites one 16-bit field. For the 32-bit offset at 0x3C that is the low half,
    // and the high half is already zero.
    const Case cases[] = {
        {"e_lfanew past the end", 0x3C, 0xFFFF},
        {"resource table past the end", NeImage::kNeHeader + 0x24, 0xFFF0},
        {"alignment shift beyond reason", NeImage::kResourceTable, 40},
        {"version offset past the end", versionEntry, 0xFFFF},
        {"version length too short", versionEntry + 2, 0},
        {"icon count runs past the end", NeImage::kResourceTable + 4, 0xFFFF},
        {"block length beyond the resource", ne.blockOffset, 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes damaged = good;
        PutU16(damaged, c.at, c.value);
        EXPECT_EQ(Parse(damaged), 0u);
    }
}

// Every cut before the end of the fixed file information loses the version.
void ExpectEveryTruncationFails(const Bytes& image, size_t fixedInfoEnd) {
    for (size_t length = 0; length < fixedInfoEnd; ++length) {
        Bytes cut(image.begin(), image.begin() + static_cast<ptrdiff_t>(length));
        // An assertion stops at the first bad length, so one fault does not produce a failure for
        // every later cut.
        ASSERT_EQ(Parse(cut), 0u) << "cut at " << length;
    }
}

TEST(ParseProductVersion, TruncatedNeImagesGiveZero) {
    NeImage ne;
    const Bytes image = ne.Build();
    // The whole image must parse first, or the zeros for the cuts would prove nothing.
    ASSERT_EQ(Parse(image), 0x0003000Au);
    // With the default fields this is 192 + 72 = 264, the full length of the image.
    ExpectEveryTruncationFails(image, ne.blockOffset + 20 + 52);
}

std::string FixturePath(const char* name) {
    return std::string(PRIMPORT_SOURCE_DIR) + "/tests/data/version/" + name;
}

// A file that cannot be opened gives empty bytes and no error, so callers check for that before
// they parse.
Bytes ReadFixture(const char* name) {
    std::ifstream in(FixturePath(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Searches for 0xFEEF04BD as it lies in the file, low byte first. Returns the image size when it
// is absent.
size_t FindSignature(const Bytes& image) {
    const uint8_t signature[] = {0xBD, 0x04, 0xEF, 0xFE};
    auto found =
        std::search(image.begin(), image.end(), std::begin(signature), std::end(signature));
    return static_cast<size_t>(found - image.begin());
}

struct PeFixture {
    const char* name;
    uint32_t productVersionMs;
};

// 32-bit: version after a string table and RCDATA; 64-bit: a named type
// first and two languages, of which the first (5.31, not 6.0) counts.
const PeFixture kPeFixtures[] = {
    {"pe32-version.dll", 0x00040002},
    {"pe64-version.dll", 0x0005001F},
};

TEST(ParseProductVersion, ReadsPeFixtures) {
    for (const PeFixture& fixture : kPeFixtures) {
        SCOPED_TRACE(fixture.name);
        const Bytes image = ReadFixture(fixture.name);
        ASSERT_FALSE(image.empty()) << "missing fixture; see scripts/make-version-fixtures";
        EXPECT_EQ(Parse(image), fixture.productVersionMs);
    }
}

TEST(ParseProductVersion, TruncatedPeFixturesGiveZero) {
    for (const PeFixture& fixture : kPeFixtures) {
        SCOPED_TRACE(fixture.name);
        const Bytes image = ReadFixture(fixture.name);
        ASSERT_FALSE(image.empty());
        const size_t signature = FindSignature(image);
        // Fails when the signature was not found, as the search then returns the size itself.
        ASSERT_LT(signature, image.size());
        // The signature is the first field of the 52-byte fixed information, so this is where that
        // information ends.
        ExpectEveryTruncationFails(image, signature + 52);
    }
}

TEST(ParseProductVersion, DamagedPeHeadersGiveZero) {
    const Bytes good = ReadFixture("pe64-version.dll");
    ASSERT_FALSE(good.empty());
    const size_t pe = U32(good, 0x3C);
    // The optional header follows the 4-byte signature and the 20-byte file header.
    const size_t optional = pe + 24;
    // In a 64-bit image the data directories start 112 bytes into the optional header; at 8 bytes
    // each, the resource directory is the third. A 32-bit image has them elsewhere, so this sum
    // holds for this fixture only.
    const size_t resourceEntry = optional + 112 + 2 * 8;
    // The file header gives the optional header's size, and the section table comes right after
    // it.
    const size_t sections = optional + U16(good, pe + 20);
    size_t rsrcSection = sections;
    // Section headers are 40 bytes long. The search gives up after 8, and the assertion below
    // tells a match from running out.
    for (int i = 0; i < 8 && std::memcmp(&good[rsrcSection], ".rsrc", 5) != 0; ++i) {
        rsrcSection += 40;
    }
    ASSERT_EQ(std::memcmp(&good[rsrcSection], ".rsrc", 5), 0);
    struct Case {
        const char* name;
        size_t at;
        int width;  // bytes written
        uint32_t value;
    };
    // A directory count of 2 leaves entries 0 and 1, so the resource entry no longer counts
    // although its bytes are intact.
    const Case cases[] = {
        {"PE signature", pe + 2, 2, 0x4C45},
        {"optional header magic", optional, 2, 0x0107},
        {"directory count without resources", optional + 108, 4, 2},
        {"no resource directory", resourceEntry, 4, 0},
        {"resource rva outside every section", resourceEntry, 4, 0x00F00000},
        {"resource size too small for the root", resourceEntry + 4, 4, 8},
        {"resource section raw size cut short", rsrcSection + 16, 4, 0x10},
        {"no sections", pe + 6, 2, 0},
        {"more sections than a loader takes", pe + 6, 2, 0xFFFF},
        {"version signature", FindSignature(good), 4, 0x12345678},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes damaged = good;
        if (c.width == 4) {
            PutU32(damaged, c.at, c.value);
        } else {
            PutU16(damaged, c.at, static_cast<uint16_t>(c.value));
        }
        EXPECT_EQ(Parse(damaged), 0u);
    }
}

TEST(ParseProductVersion, ForeignBytesGiveZero) {
    const Bytes elf = {0x7F, 'E', 'L', 'F', 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0x3E, 0};
    // At 57 bytes this ends before the header offset at 0x3C, even though it starts with MZ.
    const std::string text = "MZ is how a text may start, and then go on for a while.\r\n";
    // A complete DOS header whose offset at 0x3C is zero, so it leads back to the MZ and not to an
    // NE or PE header.
    Bytes dosOnly(0x40, 0);
    dosOnly[0] = 'M';
    dosOnly[1] = 'Z';
    const Bytes noResources = ReadFixture("pe64-no-resources.dll");
    ASSERT_FALSE(noResources.empty());
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"ELF", elf},
        {"text", Bytes(text.begin(), text.end())},
        {"DOS program", dosOnly},
        {"PE without resources", noResources},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Parse(c.bytes), 0u);
    }
}

TEST(ReadProductVersion, ReadsFilesThroughTheDriveMap) {
    testing_support::TempDrive drive;
    const Bytes pe32 = ReadFixture("pe32-version.dll");
    ASSERT_FALSE(pe32.empty());
    NeImage ne;
    const Bytes ne16 = ne.Build();
    drive.Write("LUMIVARD/PROGRAM/LUMIVARD.EXE", std::string(pe32.begin(), pe32.end()));
    drive.Write("LUMIVARD/OLD.EXE", std::string(ne16.begin(), ne16.end()));
    drive.Write("LUMIVARD/EMPTY.EXE", "");
    drive.Write("LUMIVARD/README.TXT", "Read me first.\r\n");
    // The fixture must be at least 2400 bytes long, and its fixed information must end beyond that
    // point for the expected 0.
    drive.Write("LUMIVARD/CUT.EXE", std::string(pe32.begin(), pe32.begin() + 2400));

    struct Case {
        const char* path;
        uint32_t expected;
    };
    // The lower-case path must find the upper-case file. A missing file and a directory give 0,
    // just like a file without a version.
    const Case cases[] = {
        {"LUMIVARD\\PROGRAM\\LUMIVARD.EXE", 0x00040002},
        {"lumivard\\program\\lumivard.exe", 0x00040002},
        {"LUMIVARD\\OLD.EXE", 0x0003000A},
        {"LUMIVARD\\EMPTY.EXE", 0},
        {"LUMIVARD\\README.TXT", 0},
        {"LUMIVARD\\CUT.EXE", 0},
        {"LUMIVARD\\MISSING.EXE", 0},
        {"LUMIVARD\\PROGRAM", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::ReadProductVersion(drive.Dos(c.path)), c.expected);
    }
}

}  // namespace
