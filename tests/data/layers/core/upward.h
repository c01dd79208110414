#include "core/upward.h"
#include "mailbox/mailbox_import.h"
