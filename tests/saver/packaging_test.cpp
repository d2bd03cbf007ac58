/*
 * Compares the files in the packaging folder with what the program accepts, so that a renamed
 * switch or a new file type cannot leave them behind. The command lines are taken from the
 * settings description and from kSaverCommand, split into words and passed through
 * ParseSaverOptions. The desktop entry and the thumbnailer are checked as text, and the
 * thumbnailer's type list is held against the MIME declarations.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "saver/saver_options.h"
#include "saver/xscreensaver_programs.h"

namespace velmora::app::screensaver {
namespace {

// A file that cannot be opened yields an empty string, not an error, so callers need a check that
// fails on empty text.
std::string ReadPackagingFile(const std::string& name) {
    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/packaging/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The settings dialog of the saver daemon builds the command line from velmora.xml: the fixed
// arguments, then one switch per setting. Every one of them must be a switch the program reads.
TEST(SaverPackaging, TheSettingsDialogBuildsACommandLineTheProgramAccepts) {
    const std::string xml = ReadPackagingFile("velmora.xml");
    ASSERT_NE(xml, "");
    EXPECT_NE(xml.find("<screensaver name=\"velmora\""), std::string::npos);

    std::vector<std::string> words;
    // Group 2 is the attribute's value. The raw string needs its own delimiter because the pattern
    // itself contains a parenthesis followed by a quote, which would end a plain one.
    const std::regex argument(R"re((arg|arg-set)="([^"]*)")re");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), argument);
         it != std::sregex_iterator(); ++it) {
        std::istringstream split((*it)[2].str());
        for (std::string word; split >> word;) {
            // A lone "%" is where the dialog puts the user's value, so a sample folder takes its
            // place.
            words.push_back(word == "%" ? "/srv/works" : word);
        }
    }
    // Guards words[0] and the begin() + 1 below.
    ASSERT_GE(words.size(), 2u);
    EXPECT_EQ(words[0], "--screensaver");
    // The parser takes what follows "--screensaver". With no window from the environment, the Root
    // result must come from the switches alone.
    const SaverOptions options =
        ParseSaverOptions(std::vector<std::string>(words.begin() + 1, words.end()), nullptr);
    EXPECT_EQ(options.error, "");
    EXPECT_EQ(options.window.kind, platform::X11WindowRequest::Kind::Root);
    EXPECT_EQ(options.works, "/srv/works");
    EXPECT_TRUE(options.sound);
    EXPECT_TRUE(options.showFps);

    // The line --install-screensaver writes starts the same program.
    std::istringstream command{std::string(kSaverCommand)};
    std::vector<std::string> installed;
    for (std::string word; command >> word;) {
        installed.push_back(word);
    }
    ASSERT_EQ(installed.size(), 3u);
    EXPECT_EQ(installed[1], "--screensaver");
    EXPECT_EQ(ParseSaverOptions({installed[2]}, nullptr).window.kind,
              platform::X11WindowRequest::Kind::Root);
}

TEST(SaverPackaging, TheDesktopEntryAndTheThumbnailerRunTheRightCommands) {
    const std::string desktop = ReadPackagingFile("velmora-screensaver.desktop");
    // The leading newline ties the key to the start of a line; a closing newline, as in the next
    // check, also rules out further arguments.
    EXPECT_NE(desktop.find("\nCategories=Screensaver;"), std::string::npos);
    EXPECT_NE(desktop.find("\nExec=velmora --screensaver\n"), std::string::npos);

    const std::string thumbnailer = ReadPackagingFile("velmora.thumbnailer");
    // rfind from position 0 can match only at the start, so this is a "starts with" test.
    EXPECT_EQ(thumbnailer.rfind("[Thumbnailer Entry]\n", 0), 0u);
    EXPECT_NE(thumbnailer.find("\nTryExec=velmora-tool\n"), std::string::npos);
    EXPECT_NE(thumbnailer.find("\nExec=velmora-tool thumbnail --size %s %i %o\n"),
              std::string::npos);

    // Thumbnails for exactly the file types the desktop player declares.
    const std::string mime = ReadPackagingFile("velmora-mime.xml");
    std::set<std::string> declared;
    const std::regex type(R"re(<mime-type type="([^"]+)")re");
    for (auto it = std::sregex_iterator(mime.begin(), mime.end(), type);
         it != std::sregex_iterator(); ++it) {
        declared.insert((*it)[1].str());
    }
    std::set<std::string> listed;
    const size_t line = thumbnailer.find("\nMimeType=");
    ASSERT_NE(line, std::string::npos);
    // "\nMimeType=" is 10 characters long, so the value starts at line + 10. The search for its
    // end starts at line + 1 to step over the newline that opens the match.
    std::istringstream types(
        thumbnailer.substr(line + 10, thumbnailer.find('\n', line + 1) - line - 10));
    // A list that ends in ";" gives no empty last name, since getline fails when nothing is left
    // to read.
    for (std::string name; std::getline(types, name, ';');) {
        listed.insert(name);
    }
    // Without a fixed count, two empty sets would compare equal and pass.
    EXPECT_EQ(declared.size(), 3u);
    EXPECT_EQ(listed, declared);
}

}  // namespace
}  // namespace velmora::app::screensaver
