// What `qor NAME --help` adds to a command's usage and summary: a short
// example and the defaults of what may be left out. Kept in one table, beside
// the commands' own synopses, so that the help of all of them reads alike.
#include <cstring>

#include "tools/qor/Command.h"

namespace command_help {
namespace {

// One row of the table. A row is three bare strings in this order, so two swapped by mistake still
// compile and show only in the printed help.
struct Help {
  // Compared whole with the command's registered name. After a rename the row must follow, or that
  // command's help ends at its summary.
  const char* name;
  // The full line as typed in a shell, "qor" and the shell's quotes included, printed as it
  // stands. Backslashes are doubled for C++ alone: the formula row prints '\frac{a}{b}'.
  const char* example;
  // Text for the reader that no code here parses, so a default changed in a command has to be
  // changed here by hand. It must never be null, as the lookup reads its first character.
  const char* defaults;  // "" when nothing may be left out
};

// The rows stand in alphabetical order, though the lookup goes from the top and does not depend on
// it. Names must differ, since a second row of the same name would never be reached.
const Help kHelp[] = {
    {"api", "qor api GET works/1", "the session `qor login` saved"},
    {"app", "qor app --shots shots --script tour.txt", "--device from QOR_DEVICE, else iphone-4.7; --date now"},
    {"atoms", "qor atoms --align justify 'A short paragraph.'", "--align left"},
    {"breaks", "qor breaks 'Hello, world.'", ""},
    {"buy", "qor buy 2", "the session `qor login` saved"},
    {"chapter", "qor chapter build chapter.zip cache", ""},
    {"credits", "qor credits --pay credit.6", "--outcome purchased, --code 0"},
    {"db", "qor db --migrate user.sqlite", ""},
    {"detect", "qor detect 'See \\(x^2\\) at http://example.com'", ""},
    {"device-info", "qor device-info", "the device from QOR_DEVICE, else iphone-4.7"},
    {"device-value", "qor device-value iphone-4 block block@2x=35 block-568h@2x=40", ""},
    {"digest", "qor digest sha256 book.zip", "the standard input without FILE"},
    {"download", "qor download 1 --cancel-after 100000", "over Wi-Fi, to the end"},
    {"entity", "qor entity build description.json entity", ""},
    {"fetch", "qor fetch -i http://127.0.0.1:8080/api/v2/works/1", "the system resolver and certificate authorities"},
    {"fill-test", "qor fill-test fill.png", ""},
    {"font", "qor font DejaVuSans 12 65 0x4E66", ""},
    {"formula", "qor formula '\\frac{a}{b}' formula.png", "--size 10, --dpi 72, --scale 2"},
    {"gift", "qor gift 1 --quantity 2 --message 'For you'", "no message"},
    {"hyphenate", "qor hyphenate typesetting", ""},
    {"json", "qor json book.zip manifest", ""},
    {"kit-demo", "qor kit-demo kit", ""},
    {"kit-shadow", "qor kit-shadow shadow.png", ""},
    {"layout", "qor layout entity resources/sample/sheet.json pages", "--width 400, --height 600, --scale 1"},
    {"library", "qor library", "the session `qor login` saved"},
    {"lines", "qor lines --width 300 'A short paragraph to break.' lines.png", "--width 400, --align left"},
    {"login", "qor login --user reader --password-stdin < password.txt", ""},
    {"logout", "qor logout", ""},
    {"nat64", "qor nat64 192.0.2.1", "--prefix the network's"},
    {"network", "qor network", ""},
    {"notes", "qor notes 1 bookmark 1001 111 5", "list"},
    {"plist", "qor plist convert xml Info.plist Info.xml", ""},
    {"png-info", "qor png-info page.png", ""},
    {"png-scale", "qor png-scale --width 320 shot.png small.png", ""},
    {"profile", "qor profile 1 --fields title,price", "every field"},
    {"progress", "qor progress 1 1001 111 5", ""},
    {"purge", "qor purge", ""},
    {"read", "qor read resources/sample/book --shots shots",
     "--size medium, --theme light, --device from QOR_DEVICE, else iphone-4.7"},
    {"render", "qor render resources/sample/book pages",
     "--size medium, --theme light, --device from QOR_DEVICE, else iphone-4.7"},
    {"resolve", "qor resolve localhost", "the system resolver"},
    {"review", "qor review 1 --rating 5 'A fine book.'", ""},
    {"route", "qor route --list", ""},
    {"search", "qor search harbour", "the store"},
    {"select", "qor select entity resources/sample/sheet.json pages 1 30 150",
     "--width 400, --height 600, --scale 1, --by word"},
    {"serve", "qor serve --port 8080", "--port 0 (a free one), --data resources/publisher"},
    {"session", "qor session", ""},
    {"shelf", "qor shelf add 1", "list"},
    {"stats", "qor stats record open",
     "--url from QOR_STATS_URL; --key and --name from QOR_STATS_APPKEY and QOR_STATS_APPNAME, else qor"},
    {"style", "qor style resources/sample/sheet.json 'strong, em'", ""},
    {"sync", "qor sync --watch 60", "one round"},
    {"templates", "qor templates --check", "the system's certificate authorities"},
    {"typeset", "qor typeset resources/texts/formulas.txt pages",
     "--width 400, --height 600, --scale 1, --align left"},
    {"udid", "qor udid --shared", "the app's own"},
    {"ui-render", "qor ui-render shelf shelf.png --state empty",
     "--device from QOR_DEVICE, else iphone-4.7; --theme light"},
    {"unzip", "qor unzip book.zip book", ""},
    {"version", "qor version", ""},
    {"whoami", "qor whoami", ""},
    {"works", "qor works 1", "the session `qor login` saved"},
    {"zip-list", "qor zip-list book.zip", ""},
};

}  // namespace
}  // namespace command_help

// Builds the text anew at each call from the first row whose name matches. Each line carries its
// own newline, and qorRunCommand prints the result straight after the summary's line without
// adding one.
std::string qorCommandHelpLines(const char* name) {
  for (const command_help::Help& help : command_help::kHelp) {
    // strcmp compares the characters; == would compare addresses, and the caller's pointer need
    // not come from this table.
    if (std::strcmp(help.name, name) != 0) continue;
    std::string lines = std::string("example: ") + help.example + "\n";
    // An empty text drops the whole line rather than leaving a bare label: breaks gives its
    // example alone, while atoms gives its example and then "defaults: --align left".
    if (*help.defaults) lines += std::string("defaults: ") + help.defaults + "\n";
    return lines;
  }
  // A name without a row is no error: qorRunCommand still prints the usage and summary, followed
  // by nothing.
  return "";
}
