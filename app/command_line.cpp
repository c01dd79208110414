#include "app/command_line.h"

namespace app {
namespace {

constexpr std::string_view kVersion = "1.0.0";

constexpr std::string_view kUsage =
    "Usage: postrider-import -c [-KEY VALUE]...\n"
    "       postrider-import -c -file CONTROLFILE\n"
    "       postrider-import --help | --version\n"
    "\n"
    "Moves Eudora mailboxes, nickname files and account settings into a\n"
    "Quillpost user profile. The Eudora files are only read.\n"
    "\n"
    "A command line that begins with \"-c \" runs the import unattended. Keys (a\n"
    "dash and four letters, in any case; a value in quotes may hold blanks):\n"
    "  -eSrc DIR      the Eudora directory (required)\n"
    "  -user NAME     the Quillpost profile; default: the current user\n"
    "  -nSrc DIR      the Quillpost installation directory (recorded)\n"
    "  -fldr NAME     import the mailboxes into this Postrider mail folder\n"
    "  -incl LIST     import only mailboxes whose names contain an item\n"
    "  -excl LIST     leave out mailboxes whose names contain an item\n"
    "                 (LIST: items separated by commas, or quoted with blanks)\n"
    "  -mcol WORD     an existing mailbox: replace (default), append or skip\n"
    "  -aDst DIR      with -fldr, also copy the attachment files there\n"
    "  -aCol WORD     an existing attachment copy: replace (default) or skip\n"
    "  -bDst PATH     convert the nickname files to LDIF: a directory (one\n"
    "                 .ldi file each; end it with \\) or one .ldi file\n"
    "  -bCol WORD     an existing address book: replace (default) or skip\n"
    "  -iset          import the account settings into prefs.js\n"
    "  -file PATH     read more keys from this control file: lines of keys,\n"
    "                 and lines that continue the last -incl or -excl list\n"
    "  -auto          recorded only\n"
    "\n"
    "Paths are DOS paths (C:\\EUDORA) on the drives below, or host paths.\n"
    "\n"
    "Environment:\n"
    "  PRIMPORT_DRIVES  drive map, e.g. 'C=/srv/oldpc/c;E=/media/cd,cdrom'\n"
    "                   (types: fixed, removable, network, cdrom); without it\n"
    "                   the drives of the Wine prefix ($WINEPREFIX or ~/.wine).\n"
    "                   Z: is the host root unless mapped.\n"
    "  PRIMPORT_WINDIR  the Windows directory that holds lmvd.ini\n"
    "                   (default C:\\WINDOWS)\n"
    "\n"
    "Exit status: 0 when the import succeeded, 1 when it failed.\n";

bool NeedsQuotes(std::string_view argument) {
    return argument.find_first_of(" \t") != std::string_view::npos;
}

}  // namespace

std::string JoinArguments(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        std::string_view argument = argv[i];
        if (NeedsQuotes(argument)) {
            line += '"';
            line += argument;
            line += '"';
        } else {
            line += argument;
        }
    }
    return line;
}

Convention ConventionOf(int argc, const char* const* argv) {
    if (argc != 2)
        return Convention::none;
    std::string_view argument = argv[1];
    if (argument == "--help" || argument == "-h")
        return Convention::help;
    if (argument == "--version")
        return Convention::version;
    return Convention::none;
}

std::string_view UsageText() {
    return kUsage;
}

std::string VersionText() {
    std::string text = "postrider-import ";
    text += kVersion;
    text += '\n';
    return text;
}

}  // namespace app
