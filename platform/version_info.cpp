// Reading a program file's product version. The walk, for both formats:
//
//   MZ header -> e_lfanew -> "NE": resource table -> first RT_VERSION resource
//                         -> "PE\0\0": optional header -> resource directory
//                            -> type 16 -> first name -> first language -> data
//   then the VS_VERSIONINFO block: its "VS_VERSION_INFO" key (narrow in NE,
//   UTF-16 in PE), aligned to 4, and the VS_FIXEDFILEINFO value.
//
// Every read goes through ReadAt, which refuses bytes beyond the source, and
// every table walk has a fixed upper bound, so damaged input costs a bounded
// number of reads and ends in 0.

#include "platform/version_info.h"

#include <array>
#include <cstring>

#include "platform/file_system.h"

namespace platform {
namespace {

constexpr uint64_t kNewHeaderPointer = 0x3C;  // e_lfanew in the MZ header
// The first of the thirteen 32-bit fields of VS_FIXEDFILEINFO, which make up its 13 * 4 = 52
// bytes.
constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr size_t kFixedInfoSize = 52;
constexpr uint64_t kProductVersionMsOffset = 16;   // inside VS_FIXEDFILEINFO
constexpr char kVersionKey[] = "VS_VERSION_INFO";  // with its NUL: 16 characters
constexpr size_t kVersionKeyChars = sizeof kVersionKey;

// NE resource table.
constexpr uint64_t kNeResourceTablePointer = 0x24;
constexpr uint64_t kNeResidentNamesPointer = 0x26;
constexpr uint16_t kNeVersionType = 0x8010;  // RT_VERSION as an integer type
// A type record holds the type, a count and four reserved bytes; that many 12-byte name records
// follow it directly.
constexpr uint64_t kNeTypeInfoSize = 8;
constexpr uint64_t kNeNameInfoSize = 12;
constexpr int kMaxNeTypes = 1024;
// With this cap, a 16-bit offset or length shifted left stays below 2^40, far inside uint64_t.
constexpr uint16_t kMaxNeAlignShift = 24;

// PE headers and resource directory.
constexpr uint64_t kCoffHeaderSize = 20;
constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32PlusMagic = 0x20B;
constexpr uint32_t kResourceDirectoryIndex = 2;
constexpr uint64_t kSectionHeaderSize = 40;
constexpr int kMaxSections = 96;
constexpr uint32_t kPeVersionType = 16;
constexpr uint64_t kDirectoryHeaderSize = 16;
constexpr uint64_t kDirectoryEntrySize = 8;
constexpr uint64_t kDataEntrySize = 16;
constexpr uint32_t kMaxDirectoryEntries = 4096;
// In the first word of a directory entry this bit marks a name instead of an integer id; in the
// second word it marks a subdirectory instead of a data entry.
constexpr uint32_t kHighBit = 0x80000000;

// Assembles the little-endian value byte by byte, so the host's byte order plays no part. On
// failure value keeps what it held.
bool ReadU16(ByteSource& source, uint64_t offset, uint16_t& value) {
    uint8_t bytes[2];
    if (!source.ReadAt(offset, bytes, sizeof bytes)) {
        return false;
    }
    value = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    return true;
}

bool ReadU32(ByteSource& source, uint64_t offset, uint32_t& value) {
    uint8_t bytes[4];
    if (!source.ReadAt(offset, bytes, sizeof bytes)) {
        return false;
    }
    value = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
            (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return true;
}

uint32_t U32At(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

uint16_t U16At(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

// Where the version block lies in the file.
struct Block {
    uint64_t offset = 0;
    uint64_t size = 0;
};

// ---------------------------------------------------------------------------
// The version block

uint64_t AlignedTo4(uint64_t offset) {
    // Rounds up, leaving multiples of 4 alone: 20 stays 20, 38 becomes 40. ReadFixedInfo passes
    // offsets counted from the start of the block, not of the file.
    return (offset + 3) & ~uint64_t{3};
}

// The caller must supply 16 bytes at key, or 32 when wide. The NUL is compared too, so a longer
// key that merely begins with the same text is refused.
bool HasVersionKey(const uint8_t* key, bool wide) {
    for (size_t i = 0; i < kVersionKeyChars; ++i) {
        auto expected = static_cast<uint8_t>(kVersionKey[i]);
        if (!wide && key[i] != expected) {
            return false;
        }
        if (wide && (key[2 * i] != expected || key[2 * i + 1] != 0)) {
            return false;
        }
    }
    return true;
}

// dwProductVersionMS of the block's fixed file information. An NE block
// starts wLength, wValueLength, key; a PE block has a wType between.
uint32_t ReadFixedInfo(ByteSource& source, Block block, bool wide) {
    // Worked through: in NE the key ends at 4 + 16 = 20, already aligned, so 20 + 52 = 72 bytes
    // are needed; in PE it ends at 6 + 32 = 38, the value starts at 40 and 92 bytes are needed.
    // Both fit the 128-byte buffer.
    const uint64_t keyOffset = wide ? 6 : 4;
    const uint64_t valueOffset = AlignedTo4(keyOffset + kVersionKeyChars * (wide ? 2 : 1));
    const uint64_t needed = valueOffset + kFixedInfoSize;
    std::array<uint8_t, 128> bytes{};
    static_assert(6 + 2 * kVersionKeyChars + 2 + kFixedInfoSize <= 128);
    if (block.size < needed || !source.ReadAt(block.offset, bytes.data(), needed)) {
        return 0;
    }
    const uint16_t blockLength = U16At(&bytes[0]);
    const uint16_t valueLength = U16At(&bytes[2]);
    // The block's own length must cover the fixed information yet stay within the resource. It may
    // be smaller than block.size, which in NE is counted in whole alignment units.
    if (blockLength < needed || blockLength > block.size) {
        return 0;
    }
    if (valueLength < kFixedInfoSize) {
        return 0;
    }
    if (!HasVersionKey(&bytes[keyOffset], wide)) {
        return 0;
    }
    if (U32At(&bytes[valueOffset]) != kFixedInfoSignature) {
        return 0;
    }
    // The major version is in the high word and the minor in the low: 5.1 comes back as
    // 0x00050001. A stored version of 0.0 cannot be told from a failure.
    return U32At(&bytes[valueOffset + kProductVersionMsOffset]);
}

// ---------------------------------------------------------------------------
// NE: the resource table

bool FindNeVersion(ByteSource& source, uint64_t header, Block& block) {
    uint16_t tableOffset = 0;
    uint16_t residentNamesOffset = 0;
    if (!ReadU16(source, header + kNeResourceTablePointer, tableOffset)) {
        return false;
    }
    if (!ReadU16(source, header + kNeResidentNamesPointer, residentNamesOffset)) {
        return false;
    }
    // Equal offsets mean a table of zero length; reading on would take bytes of the resident names
    // for the shift count.
    if (tableOffset == residentNamesOffset) {
        return false;  // the file has no resources
    }
    const uint64_t table = header + tableOffset;
    uint16_t shift = 0;
    if (!ReadU16(source, table, shift) || shift > kMaxNeAlignShift) {
        return false;
    }
    // Type records begin right after the 2-byte shift count; a record whose type is 0 ends the
    // list.
    uint64_t typeInfo = table + 2;
    for (int i = 0; i < kMaxNeTypes; ++i) {
        uint16_t type = 0;
        uint16_t count = 0;
        if (!ReadU16(source, typeInfo, type) || type == 0) {
            return false;
        }
        if (!ReadU16(source, typeInfo + 2, count)) {
            return false;
        }
        if (type == kNeVersionType) {
            uint16_t offset = 0;
            uint16_t length = 0;
            const uint64_t nameInfo = typeInfo + kNeTypeInfoSize;
            if (count == 0 || !ReadU16(source, nameInfo, offset) ||
                !ReadU16(source, nameInfo + 2, length)) {
                return false;
            }
            // Offset and length count units of 1 << shift, from the start of the file and not from
            // the NE header: with shift 4, offset 0x120 means byte 0x1200. Widening before the
            // shift keeps the high bits.
            block.offset = uint64_t{offset} << shift;
            block.size = uint64_t{length} << shift;
            return true;
        }
        // Steps over this type together with its names: a count of 3 advances 8 + 12 * 3 = 44
        // bytes.
        typeInfo += kNeTypeInfoSize + kNeNameInfoSize * count;
    }
    return false;
}

// ---------------------------------------------------------------------------
// PE: sections and the resource directory

struct Section {
    // Relative to the image base, like the addresses given to MapRva; rawOffset counts from the
    // start of the file.
    uint32_t virtualAddress = 0;
    uint32_t span = 0;  // the larger of virtual size and raw size
    uint32_t rawSize = 0;
    uint32_t rawOffset = 0;
};

// Only the first sectionCount entries of sections are filled. ReadSections sets the count last, so
// after a failed read it is still 0 and MapRva finds nothing.
struct PeImage {
    std::array<Section, kMaxSections> sections{};
    int sectionCount = 0;
    uint32_t resourceRva = 0;
    uint32_t resourceSize = 0;
};

// The file offset of length bytes at rva; false unless they all lie in the
// raw data of the section that holds rva.
bool MapRva(const PeImage& image, uint64_t rva, uint64_t length, uint64_t& fileOffset) {
    for (int i = 0; i < image.sectionCount; ++i) {
        const Section& section = image.sections[i];
        // The first test keeps the unsigned subtraction in the second from wrapping below zero.
        if (rva < section.virtualAddress || rva - section.virtualAddress >= section.span) {
            continue;
        }
        const uint64_t inside = rva - section.virtualAddress;
        // A section can span more memory than it has bytes in the file, and that tail has no file
        // offset. For a section at 0x3000 with raw size 0x200 and raw offset 0x800, rva 0x3010
        // maps to 0x810, but 0x3200 is refused.
        if (inside + length > section.rawSize) {
            return false;
        }
        fileOffset = uint64_t{section.rawOffset} + inside;
        return true;
    }
    return false;
}

bool ReadSections(ByteSource& source, uint64_t table, uint16_t count, PeImage& image) {
    // The count comes from the file and the array is fixed, so a larger count fails outright
    // instead of being cut.
    if (count > kMaxSections) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        uint8_t bytes[kSectionHeaderSize];
        if (!source.ReadAt(table + i * kSectionHeaderSize, bytes, sizeof bytes)) {
            return false;
        }
        Section& section = image.sections[i];
        const uint32_t virtualSize = U32At(&bytes[8]);
        section.virtualAddress = U32At(&bytes[12]);
        section.rawSize = U32At(&bytes[16]);
        section.rawOffset = U32At(&bytes[20]);
        // Either size can be the larger: raw data is padded to the file alignment, while
        // zero-filled data takes up memory only.
        section.span = virtualSize > section.rawSize ? virtualSize : section.rawSize;
    }
    image.sectionCount = count;
    return true;
}

// Reads the optional header's resource directory and the section table.
bool ReadPeImage(ByteSource& source, uint64_t header, PeImage& image) {
    const uint64_t coff = header + 4;
    const uint64_t optional = coff + kCoffHeaderSize;
    uint16_t sectionCount = 0;
    uint16_t optionalSize = 0;
    uint16_t magic = 0;
    if (!ReadU16(source, coff + 2, sectionCount) || !ReadU16(source, coff + 16, optionalSize) ||
        !ReadU16(source, optional, magic)) {
        return false;
    }
    if (magic != kPe32Magic && magic != kPe32PlusMagic) {
        return false;
    }
    // Wider fields in PE32+ push the directory count from 92 to 108. The resource entry, an
    // address and a size, then lies at 92 + 4 + 16 = 112 or at 128, so the optional header must be
    // at least 120 or 136 bytes long.
    const uint64_t countOffset = magic == kPe32Magic ? 92 : 108;
    const uint64_t resourceEntry = countOffset + 4 + kResourceDirectoryIndex * 8;
    uint32_t directoryCount = 0;
    if (optionalSize < resourceEntry + 8) {
        return false;
    }
    if (!ReadU32(source, optional + countOffset, directoryCount)) {
        return false;
    }
    if (directoryCount <= kResourceDirectoryIndex) {
        return false;
    }
    if (!ReadU32(source, optional + resourceEntry, image.resourceRva) ||
        !ReadU32(source, optional + resourceEntry + 4, image.resourceSize)) {
        return false;
    }
    if (image.resourceRva == 0 || image.resourceSize == 0) {
        return false;
    }
    // The section table starts where the optional header's declared size ends, so that size is
    // used and not one derived from the magic.
    return ReadSections(source, optional + optionalSize, sectionCount, image);
}

// Reads length bytes at an offset inside the resource directory.
bool ReadResourceBytes(ByteSource& source, const PeImage& image, uint32_t offset, void* bytes,
                       size_t length) {
    // Offsets here count from the start of the resource directory. The sum is taken in 64 bits, so
    // a huge offset cannot wrap round and pass the check.
    if (uint64_t{offset} + length > image.resourceSize) {
        return false;
    }
    uint64_t fileOffset = 0;
    if (!MapRva(image, uint64_t{image.resourceRva} + offset, length, fileOffset)) {
        return false;
    }
    return source.ReadAt(fileOffset, bytes, length);
}

// The OffsetToData of an entry in the directory at directoryOffset: the one
// with integer id wantedId, or the first entry of all when wantedId is empty.
bool FindDirectoryEntry(ByteSource& source, const PeImage& image, uint32_t directoryOffset,
                        const uint32_t* wantedId, uint32_t& target) {
    uint8_t header[kDirectoryHeaderSize];
    if (!ReadResourceBytes(source, image, directoryOffset, header, sizeof header)) {
        return false;
    }
    const uint32_t named = U16At(&header[12]);
    const uint32_t total = named + U16At(&header[14]);
    const uint32_t first = wantedId != nullptr ? named : 0;  // id entries follow the named ones
    // The cap applies to the index, not to the entries examined: named entries skipped in a search
    // by id count towards it too.
    for (uint32_t i = first; i < total && i < kMaxDirectoryEntries; ++i) {
        uint8_t entry[kDirectoryEntrySize];
        const uint64_t at = directoryOffset + kDirectoryHeaderSize + i * kDirectoryEntrySize;
        // The position was computed in 64 bits; this check makes the narrowing cast below
        // lossless.
        if (at > UINT32_MAX) {
            return false;
        }
        if (!ReadResourceBytes(source, image, static_cast<uint32_t>(at), entry, sizeof entry)) {
            return false;
        }
        const uint32_t name = U32At(&entry[0]);
        if (wantedId != nullptr && ((name & kHighBit) != 0 || name != *wantedId)) {
            continue;
        }
        target = U32At(&entry[4]);
        return true;
    }
    return false;
}

bool IsSubdirectory(uint32_t target) {
    return (target & kHighBit) != 0;
}

bool FindPeVersion(ByteSource& source, uint64_t header, Block& block) {
    PeImage image;
    if (!ReadPeImage(source, header, image)) {
        return false;
    }
    uint32_t types = 0;
    uint32_t names = 0;
    uint32_t languages = 0;
    // The type and name levels must each lead to a subdirectory and the language level to a data
    // entry. Clearing the high bit gives the next offset: 0x80000030 leads to the directory at
    // 0x30.
    if (!FindDirectoryEntry(source, image, 0, &kPeVersionType, types) || !IsSubdirectory(types)) {
        return false;
    }
    if (!FindDirectoryEntry(source, image, types & ~kHighBit, nullptr, names) ||
        !IsSubdirectory(names)) {
        return false;
    }
    if (!FindDirectoryEntry(source, image, names & ~kHighBit, nullptr, languages) ||
        IsSubdirectory(languages)) {
        return false;
    }
    uint8_t dataEntry[kDataEntrySize];
    if (!ReadResourceBytes(source, image, languages, dataEntry, sizeof dataEntry)) {
        return false;
    }
    // Unlike the offsets followed so far, this is an address in the image, so it goes straight to
    // MapRva and may lie outside the resource directory. The whole resource must be present in the
    // file, not just the part read later.
    const uint32_t dataRva = U32At(&dataEntry[0]);
    block.size = U32At(&dataEntry[4]);
    return MapRva(image, dataRva, block.size, block.offset);
}

// ---------------------------------------------------------------------------
// Files

// A ByteSource over an open file of the platform's file system.
class FileByteSource : public ByteSource {
  public:
    // Borrows the handle: ReadProductVersion opens and closes it, and it must stay open while this
    // source is in use.
    explicit FileByteSource(FileHandle handle) : handle_(handle) {}

    bool ReadAt(uint64_t offset, void* buffer, size_t count) override {
        // Seeking before each read makes calls independent of one another, as the parser jumps
        // back and forth between tables.
        if (Files().Seek(handle_, offset) != FsResult::ok) {
            return false;
        }
        auto* bytes = static_cast<uint8_t*>(buffer);
        size_t filled = 0;
        while (filled < count) {
            size_t transferred = 0;
            const FsResult result =
                Files().Read(handle_, bytes + filled, count - filled, transferred);
            // A read may deliver less than asked, hence the loop. Zero bytes means the end of the
            // file; without that test the loop would not end. After a failure the buffer may be
            // partly filled.
            if (result != FsResult::ok || transferred == 0) {
                return false;
            }
            filled += transferred;
        }
        return true;
    }

  private:
    FileHandle handle_;
};

}  // namespace

uint32_t ParseProductVersion(ByteSource& source) {
    uint8_t mz[2];
    uint32_t newHeader = 0;
    if (!source.ReadAt(0, mz, sizeof mz) || mz[0] != 'M' || mz[1] != 'Z') {
        return 0;
    }
    if (!ReadU32(source, kNewHeaderPointer, newHeader) || newHeader == 0) {
        return 0;
    }
    uint8_t signature[4];
    Block block;
    if (source.ReadAt(newHeader, signature, 2) && signature[0] == 'N' && signature[1] == 'E') {
        return FindNeVersion(source, newHeader, block) ? ReadFixedInfo(source, block, false) : 0;
    }
    // All four bytes are compared with memcmp, since the two NULs belong to the signature and a
    // string comparison would stop at the first.
    if (source.ReadAt(newHeader, signature, 4) && std::memcmp(signature, "PE\0\0", 4) == 0) {
        return FindPeVersion(source, newHeader, block) ? ReadFixedInfo(source, block, true) : 0;
    }
    return 0;
}

// A file that cannot be opened gives the same 0 as one without a version. Once opened, the handle
// is closed whether or not parsing finds one.
uint32_t ReadProductVersion(std::string_view dosPath) {
    FileHandle handle = kNoFile;
    if (Files().OpenRead(dosPath, handle) != FsResult::ok) {
        return 0;
    }
    FileByteSource source(handle);
    const uint32_t version = ParseProductVersion(source);
    (void)Files().Close(handle);
    return version;
}

}  // namespace platform
