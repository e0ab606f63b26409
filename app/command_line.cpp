/*
 * Sorts the arguments into options and frame names in one pass from left to right. Help, version
 * and misuse end the pass at once with a fresh result, dropping whatever was gathered before;
 * otherwise the action stays Run. The number of frames is checked only after the pass, so a bad
 * option is reported ahead of a surplus frame.
 */
#include "app/command_line.h"

#include <utility>

namespace {

// Qt's own options, which QApplication takes out of the arguments itself: they are neither
// frames nor unknown options. Those in the first list take the next argument as their value.
const QStringList kQtOptionsWithValue = {
    "-platform", "-platformpluginpath", "-platformtheme", "-plugin",  "-qwindowgeometry",
    "-geometry", "-qwindowtitle",       "-title",         "-qwindowicon", "-style",
    "-stylesheet", "-display",          "-session",       "-name"};
const QStringList kQtFlags = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};
const QStringList kLanguages = {"ru", "en"};

// Starts from the defaults, so the result carries no frames, language or reset flag.
CommandLine lineOf(CommandLine::Action action, QString problem = {}) {
  CommandLine line;
  line.action = action;
  line.problem = std::move(problem);
  return line;
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
  CommandLine line;
  // Once "--" clears this, every later argument falls through to the last branch: "-- -a.png"
  // gives the frame "-a.png", and a second "--" is itself a frame name.
  bool options = true;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (options && kQtOptionsWithValue.contains(argument)) {
      // Steps over the value, so that "fusion" in "-style fusion" is not taken for a frame. If the
      // option comes last, the index merely passes the end and the loop stops.
      ++i;
    } else if (options && (kQtFlags.contains(argument) || argument.startsWith("-style=") ||
                           argument.startsWith("-qmljsdebugger="))) {
      continue;
    } else if (options && argument == "--") {
      options = false;
    } else if (options && (argument == "--help" || argument == "-h")) {
      // The first decisive argument wins: "--help --bogus" asks for help, while "--bogus --help"
      // is misuse.
      return lineOf(CommandLine::Action::Help);
    } else if (options && argument == "--version") {
      return lineOf(CommandLine::Action::Version);
    } else if (options && argument == "--reset-settings") {
      line.resetSettings = true;
    } else if (options && (argument == "--lang" || argument.startsWith("--lang="))) {
      const bool joined = argument.startsWith("--lang=");
      // Must precede the read of the next argument below, which would otherwise run past the end
      // of the list.
      if (!joined && i + 1 >= arguments.size()) return lineOf(CommandLine::Action::Misuse, "--lang needs ru or en");
      // "--lang=" is 7 characters long, so "--lang=en" leaves "en"; the separate form consumes the
      // next argument instead.
      const QString language = joined ? argument.mid(7) : arguments[++i];
      if (!kLanguages.contains(language)) {
        return lineOf(CommandLine::Action::Misuse, "--lang " + language + ": ru or en");
      }
      // When the option is repeated, the last language given stands.
      line.language = language;
    } else if (options && argument.startsWith('-') && argument != "-") {
      // Has to follow the branches for known options, which begin with a dash too. A lone "-" is
      // let through as a frame name.
      return lineOf(CommandLine::Action::Misuse, "unknown option " + argument);
    } else {
      line.frames.append(argument);
    }
  }
  if (line.frames.size() > 2) {
    return lineOf(CommandLine::Action::Misuse, "at most two frames: LEFT and RIGHT");
  }
  return line;
}

// The languages are spelled out here and in both --lang messages, so a new entry in kLanguages
// needs all three changed as well.
QString UsageText() {
  return QStringLiteral(
      "Usage: stereoprobe [OPTIONS] [LEFT [RIGHT] | SCENE]\n"
      "Study stereo correspondence by hand: load the left and right frame of a stereo pair,\n"
      "aim each frame at a pixel and read the 7 x 7 table of sums of absolute colour\n"
      "differences between the windows around the two aims.\n"
      "\n"
      "LEFT and RIGHT are loaded into the left and the right side once the window is shown,\n"
      "as the two load buttons would load them: BMP, PNG (8 and 16 bits), JPEG, PPM/PGM/PBM,\n"
      "TIFF, WebP or GIF pictures of at most 2048 x 1536 pixels. SCENE, a folder laid out as\n"
      "the Middlebury sets lay out a scene (im0.png, im1.png, calib.txt, and disp0GT.pfm when\n"
      "the truth is known), opens the scene: both frames, the range 0..ndisp - 1, the\n"
      "calibration and the ground truth.\n"
      "\n"
      "The page \"3D\" turns the map's point cloud around with the pointer; it draws with\n"
      "OpenGL 3.3 (Mesa's software renderer will do; on a machine without a display, start\n"
      "the window under xvfb-run).\n"
      "\n"
      "Options:\n"
      "      --lang ru|en      the window's language (default: English for an English locale,\n"
      "                        Russian for any other)\n"
      "      --reset-settings  start from the default settings and clear the settings file\n"
      "                        ($XDG_CONFIG_HOME/stereoprobe/stereoprobe.conf)\n"
      "  -h, --help            show this text and exit\n"
      "      --version         show the version and exit\n"
      "\n"
      "Exit status: 0, also when a frame could not be loaded (the window says why);\n"
      "2 for a wrong command line.\n");
}

// STEREOPROBE_VERSION must be a string literal, since it is joined to its neighbours at compile
// time.
QString VersionText() { return QStringLiteral("stereoprobe " STEREOPROBE_VERSION "\n"); }
