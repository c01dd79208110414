/*
 * Gives every caller the same job record, created empty on the first call.
 */
#include "core/import_job.h"

namespace core {

ImportJob& ProgramJob() {
    static ImportJob job;
    return job;
}

}  // namespace core
