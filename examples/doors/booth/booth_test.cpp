// The booth with the scripted caller: its menu as the caller's terminal
// wants it, a vote, the results as bars (redrawn in place as other nodes
// vote), the help with its pauses, a question proposed by editing today's,
// two nodes on one tally, the tally file the door's argument names, and
// the log of the votes and proposals.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gantry/door.h"
#include "support/door_caller.h"

namespace {

// The menu files beside this test's source, where a board installs them
// beside the door.
void InstallScreens(const DoorCaller& caller) {
  // copy_file throws when the target is already there, so call this once per caller folder; a
  // second node that shares the folder must not call it again.
  for (const char* name : {"BOOTH.ANS", "BOOTH.ASC", "BOOTH.HLP"})
    std::filesystem::copy_file(std::string(BOOTH_SOURCE_DIR) + "/" + name, caller.Folder() + "/" + name);
}

// Binary mode keeps the CR LF pairs and zero bytes that the tests compare. A file that cannot be
// opened gives an empty string.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A bar is a choice's share of all votes in 40 blocks, so this full one stands for a choice that
// has every vote.
const std::string kBar(40, '\xdb');

// The tally as another node leaves it: three 32-bit counts, little-endian.
void WriteTally(const std::string& path, uint8_t red, uint8_t green, uint8_t blue) {
  // Each count fits one byte, so the upper three stay 0. The stream is a temporary: it closes at
  // the end of the statement, and the file is complete before the door reads it again.
  std::ofstream(path, std::ios::binary)
      << std::string({char(red), 0, 0, 0, char(green), 0, 0, 0, char(blue), 0, 0, 0});
}

TEST(BoothTest, ACallerWithAnsiVotesAndSeesTheBars) {
  DoorCaller caller;
  InstallScreens(caller);
  // The whole script is laid down first and plays during Run(). Waiting for "Blue", the last
  // choice listed, keeps the "2" from being typed before the vote screen is out.
  caller.WaitFor("Your choice: ").Type("v").WaitFor("Blue").Type("2").WaitFor("Press a key.").Type(" ");
  caller.WaitFor("Your choice: ").Type("r").WaitFor("Press a key.").Type(" ");
  caller.WaitFor("Your choice: ").Type("q").WaitFor("Goodbye!");
  EXPECT_EQ(caller.Run(), 0);
  const std::string& got = caller.Received();
  // The ANSI menu, never its SAUCE record.
  EXPECT_TRUE(Contains(got, "\x1b[1;33m  The Voting Booth")) << got;
  EXPECT_FALSE(Contains(got, "SAUCE"));
  EXPECT_TRUE(Contains(got, "Thank you, " + std::string(fixtures::defaults::kUserName) + ": Green has 1."))
      << got;
  // The results: the winner's bar as wide as it gets.
  EXPECT_TRUE(Contains(got, "Green \x1b[0;37m    1 \x1b[0;1;32;40m" + kBar + "\x1b[0;37;40m\r\n")) << got;
  // A choice with no votes still sets its colour and resets it, with no block in between.
  EXPECT_TRUE(Contains(got, "Red   \x1b[0;37m    0 \x1b[0;1;31;40m\x1b[0;37;40m\r\n")) << got;
  // The tally: one vote for the second choice.
  EXPECT_EQ(FileText(caller.Folder() + "/BOOTH.DAT"), std::string("\0\0\0\0\1\0\0\0\0\0\0\0", 12));
  // The log numbers choices from 1, as the caller typed them, while the file's counters start at
  // 0: choice 2 is the counter at byte 4.
  std::string log = FileText(caller.Folder() + "/DROPSHIM.LOG");
  EXPECT_TRUE(Contains(log, "Node 1: voted for 2\r\n")) << log;
}

TEST(BoothTest, ACallerWithoutAnsiGetsThePlainMenuAndLines) {
  CallerSettings plain;
  plain.ansi = false;
  DoorCaller caller(plain);
  InstallScreens(caller);
  caller.WaitFor("Your choice: ").Type("r").WaitFor("Press a key.").Type(" ");
  caller.WaitFor("Your choice: ").Type("q").WaitFor("Goodbye!");
  EXPECT_EQ(caller.Run(), 0);
  const std::string& got = caller.Received();
  EXPECT_FALSE(Contains(got, "\x1b")) << got;
  EXPECT_TRUE(Contains(got, "\x0c  The Voting Booth\r\n")) << got;
  // Nobody votes here, so each row ends after its count and one space, where a bar would begin.
  EXPECT_TRUE(Contains(got, "Votes: 0\r\nRed       0 \r\nGreen     0 \r\nBlue      0 \r\n")) << got;
}

// The second caller is built on the first and works in the same folder, so its run finds the tally
// and log the first run left. The runs follow one another; the count of 2 has to come through the
// file.
TEST(BoothTest, TwoNodesVoteOnOneTallyNamedByTheDoorsArgument) {
  CallerSettings ann;
  ann.name = "Ann Smith";
  DoorCaller first(ann);
  InstallScreens(first);
  first.WaitFor("Your choice: ").Type("v").WaitFor("Blue").Type("3").WaitFor("Press a key.").Type(" ");
  first.WaitFor("Your choice: ").Type("q");
  EXPECT_EQ(first.Run({"-N1", "POLL.DAT"}), 0);

  CallerSettings bob;
  bob.node = 2;
  bob.alias = "Bobby";
  DoorCaller second(bob, first);
  // A caller who knows the menu answers before it has come.
  second.Type("v").WaitFor("Blue").Type("3").WaitFor("Press a key.").Type(" ");
  second.WaitFor("Your choice: ").Type("q");
  // The switches in front of POLL.DAT are not counted as the door's own arguments, so both nodes
  // end up on the same file.
  EXPECT_EQ(second.Run({"-N2", "-FC:\\BBS\\DOOR.SYS", "POLL.DAT"}), 0);
  EXPECT_TRUE(Contains(second.Received(), "Thank you, Bobby: Blue has 2.")) << second.Received();

  // Two votes for choice 3 land in the third counter, at byte 8. The length is given because a
  // plain literal would end at its first zero byte.
  EXPECT_EQ(FileText(first.Folder() + "/POLL.DAT"), std::string("\0\0\0\0\0\0\0\0\2\0\0\0", 12));
  EXPECT_FALSE(std::filesystem::exists(first.Folder() + "/BOOTH.DAT"));
  std::string log = FileText(first.Folder() + "/DROPSHIM.LOG");
  EXPECT_TRUE(Contains(log, "Node 1: Start: Ann Smith\r\n")) << log;
  EXPECT_TRUE(Contains(log, "Node 1: voted for 3\r\n")) << log;
  EXPECT_TRUE(Contains(log, "Node 2: voted for 3\r\n")) << log;
}

TEST(BoothTest, TheResultsFollowTheVotesOfOtherNodesInPlace) {
  DoorCaller caller;
  InstallScreens(caller);
  // Written before Run(), so the first drawing already has Blue at 2 of 2 votes, a full bar.
  WriteTally(caller.Folder() + "/BOOTH.DAT", 0, 0, 2);
  const std::string prompt = "The bars follow every node's votes. Press a key.";
  caller.WaitFor("Your choice: ").Type("r").WaitFor("Press a key.");
  caller.Do([&] {
    EXPECT_EQ(caller.Screen().Row(1), "Votes: 2");
    EXPECT_EQ(caller.Screen().Row(4), "Blue      2 " + kBar);
    // Another node's votes: Blue's bar shrinks to nothing, its old blocks
    // must go.
    WriteTally(caller.Folder() + "/BOOTH.DAT", 1, 3, 0);
  });
  // No key is typed in the pause, since a key would leave the results; the redraw has to come from
  // the door rereading the tally while it waits.
  caller.Pause(6).Do([&] {
    const CallerTerminal& screen = caller.Screen();
    EXPECT_EQ(screen.Row(1), "Votes: 4");
    // Of 4 votes Red has 1 and Green 3: 40 * 1 / 4 = 10 blocks and 40 * 3 / 4 = 30.
    EXPECT_EQ(screen.Row(2), "Red       1 " + std::string(10, '\xdb'));
    EXPECT_EQ(screen.Row(3), "Green     3 " + std::string(30, '\xdb'));
    EXPECT_EQ(screen.Row(4), "Blue      0");
    EXPECT_EQ(screen.Row(6), prompt);
    // After the redraw the cursor must be back behind the prompt: 48 characters, so column 49,
    // counting from 1.
    EXPECT_EQ(screen.Cursor(), (CursorPosition{6, static_cast<int>(prompt.size()) + 1}));
    // "Green", its padding, the count and a space fill columns 1 to 12, so column 13 is the bar's
    // first block.
    EXPECT_EQ(screen.At(3, 13).look.foreground, AnsiColour::kGreen);
  });
  caller.Type(" ").WaitFor("Your choice: ").Type("q").WaitFor("Goodbye!");
  EXPECT_EQ(caller.Run(), 0);
}

TEST(BoothTest, TheHelpPausesAfterAScreenful) {
  DoorCaller caller;
  InstallScreens(caller);
  caller.WaitFor("Your choice: ").Type("h").WaitFor("More (Y/n/=)? ").Do([&] {
    const CallerTerminal& screen = caller.Screen();
    EXPECT_EQ(screen.Row(1), "How the booth works");
    // 23 lines of help and the prompt on row 24 fill the screen, so nothing has scrolled off
    // before the caller answers.
    EXPECT_EQ(screen.Row(23), "  Enter sends it to the sysop; an empty line sends none.");
    EXPECT_EQ(screen.Row(24), "More (Y/n/=)?");
  });
  // Enter takes the capital Y, the default, and the help runs on to its last line.
  caller.Type("\r").WaitFor("Thank you for voting!").WaitFor("Press a key.").Type(" ");
  caller.WaitFor("Your choice: ").Type("q").WaitFor("Goodbye!");
  EXPECT_EQ(caller.Run(), 0);
  const std::string& got = caller.Received();
  // First and last match at the same place means the prompt came just once.
  EXPECT_EQ(got.find("More"), got.rfind("More")) << got;
  EXPECT_FALSE(Contains(got, "|11")) << got;
}

TEST(BoothTest, ACallerWithAnsiProposesAQuestionByEditingTodays) {
  DoorCaller caller;
  InstallScreens(caller);
  caller.WaitFor("Your choice: ").Type("p").WaitFor("What is your favourite colour?");
  // The cursor starts behind the text. Seven steps left pass "colour?" and stop on its "c"; six
  // deletes then take "colour" and leave the "?", so "fruit" is inserted before it.
  for (int i = 0; i < 7; ++i) caller.Key(kKeyLeft);
  for (int i = 0; i < 6; ++i) caller.Key(kKeyDelete);
  caller.Type("fruit").Key(kKeyHome).Type("Q: ").Key(kKeyEnd).Type("!\r");
  caller.WaitFor("Press a key.").Do([&] {
    // The line breaks on both sides make the question match as a whole row, with nothing before or
    // after it.
    EXPECT_TRUE(Contains(caller.Screen().Text(), "\nQ: What is your favourite fruit?!\n"))
        << caller.Screen().Text();
  });
  caller.Type(" ").WaitFor("Your choice: ").Type("q").WaitFor("Goodbye!");
  EXPECT_EQ(caller.Run(), 0);
  std::string log = FileText(caller.Folder() + "/DROPSHIM.LOG");
  EXPECT_TRUE(Contains(log, "Node 1: proposed: Q: What is your favourite fruit?!\r\n")) << log;
}

TEST(BoothTest, ACallerWithoutAnsiStopsTheHelpAndProposesAtTheLineEnd) {
  CallerSettings plain;
  plain.ansi = false;
  DoorCaller caller(plain);
  InstallScreens(caller);
  caller.WaitFor("Your choice: ").Type("h").WaitFor("More (Y/n/=)? ").Type("n");
  // Here the edit happens at the end only: seven backspaces take "colour?" with its question mark,
  // so "fruit?" types it again.
  caller.WaitFor("Your choice: ").Type("p").WaitFor("colour?").Type(std::string(7, '\b') + "fruit?\r");
  caller.WaitFor("Press a key.").Type(" ").WaitFor("Your choice: ").Type("q").WaitFor("Goodbye!");
  EXPECT_EQ(caller.Run(), 0);
  const std::string& got = caller.Received();
  EXPECT_FALSE(Contains(got, "\x1b")) << got;
  EXPECT_FALSE(Contains(got, "Thank you for voting!")) << got;
  std::string log = FileText(caller.Folder() + "/DROPSHIM.LOG");
  EXPECT_TRUE(Contains(log, "Node 1: proposed: What is your favourite fruit?\r\n")) << log;
}

TEST(BoothTest, AnEmptyProposalIsNotLoggedAndAMissingHelpIsSaid) {
  DoorCaller caller;
  // InstallScreens is left out on purpose: without BOOTH.HLP the door must say so and carry on.
  // The script therefore does not wait for the menu's prompt either.
  caller.Type("h").WaitFor("The help is not installed.").WaitFor("Press a key.").Type(" ");
  caller.Type("p").WaitFor("colour?").Key(kKeyHome);
  // Today's question has 30 characters, so 30 deletes from its start leave an empty line.
  for (int i = 0; i < 30; ++i) caller.Key(kKeyDelete);
  caller.Type("\r").WaitFor("Nothing proposed.").WaitFor("Press a key.").Type(" q").WaitFor("Goodbye!");
  EXPECT_EQ(caller.Run(), 0);
  std::string log = FileText(caller.Folder() + "/DROPSHIM.LOG");
  EXPECT_FALSE(Contains(log, "proposed")) << log;
}

}  // namespace
