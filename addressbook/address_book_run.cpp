/*
 * Hands the request to a new task and starts it; a failed start still returns a task.
 */
#include "addressbook/address_book_run.h"

#include <utility>

#include "addressbook/address_book_task.h"

namespace addressbook {

std::unique_ptr<AddressBookTask> StartAddressBookConversion(AddressBookRequest request) {
    auto task = std::make_unique<AddressBookTask>(std::move(request));
    task->Start();
    return task;
}

}  // namespace addressbook
