#include "eudora/mailbox_catalogue.h"
#include "verify/proof.h"
