#include "resources/program_resources.h"
#include "tests/support/temp_drive.h"
#include "wizard/wizard_frame.h"
