/*
 * Counts what the imports wrote and sorts out how they ended, from plain report data alone.
 */
#include "wizard/import_results.h"

#include <algorithm>

#include "core/messages.h"
#include "core/text_ids.h"

namespace wizard {
namespace {

// Serves both kinds of report, as it needs only an action that Written can judge.
template <class Report>
size_t CountWritten(const std::vector<Report>& reports) {
    return static_cast<size_t>(std::count_if(
        reports.begin(), reports.end(), [](const Report& item) { return Written(item.action); }));
}

}  // namespace

ImportEnd EndOf(bool success, bool failed) {
    // Success outranks failure: true with true gives finished, false with true failed, false with
    // false stopped.
    if (success)
        return ImportEnd::finished;
    return failed ? ImportEnd::failed : ImportEnd::stopped;
}

size_t MailboxesWritten(const core::RunReport& report) {
    return CountWritten(report.mailboxes);
}

size_t AddressBooksWritten(const core::RunReport& report) {
    return CountWritten(report.addressBooks);
}

std::string WrittenOfChosen(size_t written, const ImportResult& result) {
    return core::FormatText(core::TextId::kCountOf, std::to_string(written),
                            std::to_string(result.chosen));
}

}  // namespace wizard
