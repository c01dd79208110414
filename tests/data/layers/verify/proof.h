#include "core/file_utilities.h"
#include "mailbox/mailbox_import.h"
