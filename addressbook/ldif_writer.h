// Writing LDIF attribute lines. A value is written as it stands when LDIF can
// carry it as a plain value; otherwise (it begins with a blank, ":" or "<",
// ends with a blank, or holds a byte outside printable ASCII, CR and LF
// included) the line becomes "name:: " and the value's bytes in base64, on
// one line. Nothing is folded; the converter hands values over in UTF-8.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace core {
class TextFileWriter;
}

namespace addressbook {

// Decides, byte by byte, whether a value may be written plain.
class LdifValueCheck {
  public:
    void Add(std::string_view bytes);
    // True for an empty value, too.
    bool IsPlain() const;
    bool IsEmpty() const { return empty; }

  private:
    bool empty = true;
    bool unsafe = false;
    char last = 0;
};

// Streams bytes into a writer as one base64 text, without line breaks.
class Base64Stream {
  public:
    explicit Base64Stream(core::TextFileWriter& writer) : out(writer) {}
    bool Add(std::string_view bytes);
    // Writes the last group with its padding.
    bool Finish();

  private:
    bool Put(char c);
    bool FlushChars();

    core::TextFileWriter& out;
    unsigned char group[3] = {};
    int grouped = 0;
    char chars[64] = {};  // encoded characters not yet handed to the writer
    int charCount = 0;
};

// An attribute value as it stands inside a dn: the bytes that would end or
// split it there get a backslash ('"', '+', ',', ';', '<', '>' and '\'
// anywhere, '#' or a blank first, a blank last), and NUL becomes "\00", so
// that a name such as "Lee, Ann" stays one value for every LDIF reader.
std::string EscapeDnValue(std::string_view value);

// Writes the bytes, then CR LF.
bool WriteLdifText(core::TextFileWriter& out, std::string_view text);
// Writes CR LF (an empty line between records).
bool WriteLineEnd(core::TextFileWriter& out);

// The two halves of a resource prefix such as "dn: cn=": the attribute name
// before the first ":" ("dn") and the start of the value after ": " ("cn=").
// A prefix without ":" is all name.
struct LdifPrefix {
    std::string_view attribute;
    std::string_view valueStart;
};
LdifPrefix SplitLdifPrefix(std::string_view prefix);

// Writes one attribute line: prefix ("cn: ", "dn: cn=") followed by the value;
// nothing when the whole value would be empty, since directory servers refuse
// an attribute without one. emit(sink) is called twice, once to check the
// value and once to write it;
// it hands the value's bytes to sink.Put(std::string_view) (which returns
// false when a write failed) and returns false when a Put failed. False when
// a write failed.
template <typename Emit>
bool WriteLdifAttribute(core::TextFileWriter& out, std::string_view prefix, Emit&& emit);

// The same for a value made of a few pieces.
bool WriteLdifAttribute(core::TextFileWriter& out, std::string_view prefix,
                        std::initializer_list<std::string_view> pieces);

namespace ldif_detail {

struct CheckSink {
    LdifValueCheck& check;
    bool Put(std::string_view bytes) {
        check.Add(bytes);
        return true;
    }
};

struct PlainSink {
    core::TextFileWriter& out;
    bool Put(std::string_view bytes);
};

struct Base64Sink {
    Base64Stream& stream;
    bool Put(std::string_view bytes) { return stream.Add(bytes); }
};

bool BeginBase64Line(core::TextFileWriter& out, std::string_view attribute);
bool WritePrefix(core::TextFileWriter& out, std::string_view prefix);

}  // namespace ldif_detail

template <typename Emit>
bool WriteLdifAttribute(core::TextFileWriter& out, std::string_view prefix, Emit&& emit) {
    const LdifPrefix parts = SplitLdifPrefix(prefix);
    LdifValueCheck check;
    ldif_detail::CheckSink checkSink{check};
    check.Add(parts.valueStart);
    emit(checkSink);
    if (check.IsEmpty()) {
        return true;
    }
    if (check.IsPlain()) {
        ldif_detail::PlainSink plain{out};
        return ldif_detail::WritePrefix(out, prefix) && emit(plain) && WriteLineEnd(out);
    }
    Base64Stream stream(out);
    ldif_detail::Base64Sink encoded{stream};
    return ldif_detail::BeginBase64Line(out, parts.attribute) && stream.Add(parts.valueStart) &&
           emit(encoded) && stream.Finish() && WriteLineEnd(out);
}

}  // namespace addressbook
