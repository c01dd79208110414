// Putting Eudora's detached attachments back into MIME form while a mailbox
// is converted: the header lines of each message are analysed for a
// multipart type with a boundary, the body of such a message becomes its
// first part, each "Attachment converted:" line becomes a note and queues the
// file it names, and the end of the message hands the queued files over to
// base64 encoding before the closing boundary.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/failure.h"
#include "core/owned_file.h"
#include "core/text_file_writer.h"

namespace mailbox {

class AttachmentFileSink;

// What the MIME rebuild of the current message has come to.
enum class MimeMode {
    none,             // no rebuild
    requested,        // the header declared a multipart type with a boundary
    preambleWritten,  // the body is being written as the first part
};

// The header fields AnalyseHeaderLine looks at (in any case); every other
// header line is of no interest to it.
inline constexpr std::string_view kMimeVersionHeader = "Mime-Version:";
inline constexpr std::string_view kContentTypeHeader = "Content-Type:";

// What AnalyseHeaderLine found in a header line.
enum class HeaderLine {
    other,              // nothing of interest, or a header already analysed
    mimeVersion,        // "Mime-Version:" 1 or more
    contentType,        // the first "Content-Type:", without a multipart boundary
    multipartBoundary,  // the first "Content-Type:", multipart, with its boundary kept
};

// Finds the path of an attachment line: the line starts with one of the
// markers (ignoring case; empty markers are skipped), then the path, with
// blanks and tabs around it, a Macintosh "(TTTT/CCCC) (0001E7A4)" suffix and
// one pair of enclosing quotes removed. False for any other line: a marker
// without a path, a path of fewer than 2 or more than 1023 bytes, an
// unbalanced quote, a line ending in ")" shorter than 23 bytes after the
// marker. On success path is a view into line.
bool FindAttachmentPath(std::string_view line, const std::string* markers, size_t markerCount,
                        std::string_view& path);

class AttachmentConverter {
  public:
    // Every text goes to output, the converter's writer.
    explicit AttachmentConverter(core::TextFileWriter& output);

    // Where a file named by an attachment line is looked for, by its name
    // ignoring case, when the path itself names no plain file (empty: nowhere).
    void SetAttachmentFolder(std::string_view folder);
    // The Eudora directory: attachment files are read only from inside it
    // or the attachment folder, or from a drive other than the host's root
    // directory (so "Z:\etc\shadow" from a received message is never read),
    // links followed.
    void SetEudoraDirectory(std::string_view directory) { eudoraDirectory_ = directory; }
    // Told every attachment file found and queued, by the path it was found
    // at (nullptr: nobody).
    void SetSink(AttachmentFileSink* sink) { sink_ = sink; }
    // Where attachment files that exist but cannot be read are noted, one
    // failure each, besides the note a missing file gets in the message
    // (nullptr: they get the note only).
    void SetPassedOver(std::vector<core::Failure>* passedOver) { passedOver_ = passedOver; }
    // The file the converted text goes to: never attached, since reading it
    // while it grows would never end.
    void SetOutputPath(std::string_view path) {
        outputPath_ = path;
        outputIdentified_ = false;
    }

    // A new mailbox: no rebuild, header flags cleared, the queue empty.
    void StartMailbox();
    // A new message, just after its separator: no rebuild, header flags
    // cleared. The queue is left to the caller (EmptyQueue, EndMessage).
    void StartMessage();

    // Analyses one logical header line (folded lines included). Only the
    // first "Content-Type:" of a message is analysed; a type of 80 bytes or
    // more, or without "/", counts as none; a boundary of 256 bytes or more
    // is not kept.
    HeaderLine AnalyseHeaderLine(std::string_view line);
    // The first part's header, written after the empty line that ends the
    // message header: the MIME notice, "--" boundary, the text/plain type
    // and the 7bit encoding lines, and an empty line. False on a failed write.
    bool WriteMimePreamble();

    // True when line is an attachment line; its path is kept for
    // ReplaceAttachmentLine on the same line.
    bool IsAttachmentLine(std::string_view line);
    // Writes the note that stands for the attachment line (the path as the
    // line gives it, "NOT Found" when no plain file within reach other than
    // the output opens for reading now, at its path or in the attachment
    // folder) and queues the file found. False on a failed write.
    bool ReplaceAttachmentLine(std::string_view line);

    // Ends the current message: no rebuild any more; with files queued,
    // handover is set and the caller encodes them (NextQueuedFile), empties
    // the queue and calls EndMessage again; with none, the closing boundary
    // is written. False on a failed write.
    bool EndMessage(bool& handover);
    // Forgets the queued files (of a message that is not rebuilt).
    void EmptyQueue();
    // The next queued file of the encoding pass, and file open on it when it
    // is one of those held open since its line, with status as its open
    // found it (else file holds none); false once all are taken.
    bool NextQueuedFile(std::string& path, core::OwnedFile& file, platform::EntryStatus& status);

    MimeMode mimeMode() const { return mimeMode_; }
    void SetMimeMode(MimeMode mode) { mimeMode_ = mode; }
    const std::string& boundary() const { return boundary_; }
    // Attachment lines whose file was not found, over the whole run.
    uint32_t filesNotFound() const { return filesNotFound_; }

  private:
    HeaderLine AnalyseContentType(std::string_view line);
    HeaderLine ReadBoundaryParameter(std::string_view line, size_t pos);
    // What an attachment line's file is to the converter.
    enum class Availability { attachable, absent, unreadable };

    std::string LocateAttachmentFile(std::string_view path, core::OwnedFile& file,
                                     platform::EntryStatus& status, std::string& unreadable);
    Availability AvailabilityOf(std::string_view path, core::OwnedFile& file,
                                platform::EntryStatus& status);
    bool IsOutput(const platform::EntryIdentity& identity);
    bool IsWithinReach(std::string_view path) const;
    bool WriteLine(std::string_view text);

    core::TextFileWriter& output_;
    AttachmentFileSink* sink_ = nullptr;
    std::string attachmentFolder_;  // with a trailing backslash; empty: none
    std::string eudoraDirectory_;
    std::string outputPath_;
    bool outputIdentified_ = false;  // outputIdentity_ asked for since the path was set
    bool outputKnown_ = false;       // and told
    platform::EntryIdentity outputIdentity_;
    std::vector<core::Failure>* passedOver_ = nullptr;

    bool mimeVersionSeen_ = false;  // "Mime-Version:" 1 or more seen in this header
    bool contentTypeSeen_ = false;  // this message's first "Content-Type:" analysed
    std::string boundary_;          // its boundary parameter; empty when none
    MimeMode mimeMode_ = MimeMode::none;

    std::vector<std::string> attachmentQueue_;  // files found in this message, in order
    // Open on the first of them, as they opened when found: each is opened
    // once. Only so many, whatever a message names, so that a worker's open
    // files stay few; the others are opened again when encoded.
    struct HeldFile {
        core::OwnedFile file;
        platform::EntryStatus status;
    };
    std::vector<HeldFile> heldFiles_;
    size_t attachmentIndex_ = 0;  // next queued file to encode
    size_t pathStart_ = 0;        // the path of the last attachment line
    size_t pathLength_ = 0;
    uint32_t filesNotFound_ = 0;
};

}  // namespace mailbox
