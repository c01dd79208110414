// The proof of one Postrider mailbox against its Eudora mailbox, message by
// message, in one forward pass over each. The target is read by an mbox
// reader of its own: in the default form every line that begins with
// "From " is a separator (the converter escapes every other such line);
// in the modern form, a "From " line at the start or after an empty line.
// The source's messages are those of its table of contents (each entry one
// message), or the whole file where the table is missing or unfit.
//
// Equal after the documented rewrites, per message (default form):
//   separator   the source's first line, normalised ("From sender [Www ]Mmm
//               dd hh:mm:ss yyyy": sender, day, month, time and year taken
//               from it), or as it stands;
//   lines       every other line as it stands, except a "From " line (any
//               case), which gets ">" in front, and an attachment line, which
//               becomes its note ("Original Eudora Attachment File[ NOT
//               Found]: " and the path the line gives);
//   line ends   each run of line breaks counts as many as it holds LFs (else
//               CRs): the counts are equal, written as CR LF;
//   MIME        a message whose header declares a multipart type with a
//               boundary gets the preamble after its header, one base64 part
//               per attachment found (decoding to the file's bytes) and the
//               closing boundary;
//   notes       "NOT Found" exactly when no file could be taken.
// The modern form allows, besides: LF line ends and one more empty line
// before a separator or a boundary; Content-Length: and Lines: dropped;
// Content-Type:, Content-Transfer-Encoding:, MIME-Version: and Date:
// changed or added; Eudora's <x-html>, <x-rich>, <x-flowed> tags removed;
// "Embedded Content:" lines replaced by inline parts that decode to the
// Embedded folder's files; the MIME scaffolding the rewrite adds (boundary
// lines, part headers) and a "???@???" sender replaced; and in the header
// of a message of the table, the status, priority and keyword fields its
// entry asks for (see HeaderMarks).
#pragma once

#include <string_view>

#include "eudora/eudora_settings.h"
#include "verify/attachment_files.h"
#include "verify/line_reader.h"
#include "verify/proof.h"

namespace verify {

class MailboxProof {
  public:
    MailboxProof(std::string_view eudoraDir, bool modernForm);
    ProofResult Prove(const MailboxItem& item);

  private:
    AttachmentFiles files_;
    bool modern_;
    eudora::LabelNames labelNames_ = eudora::DefaultLabelNames();
    LineReader source_;
    LineReader target_;
};

}  // namespace verify
