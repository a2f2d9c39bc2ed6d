// The booth (BOOTH.COM, or BOOTH.EXE once it no longer fits a .COM) for
// callers on line, in DOSBox, as ONELINER.COM is tested: COM1
// is DOSBox's emulated UART with its Hayes modem, the test calls the modem
// over TCP, one call per run. The first caller (a terminal with ANSI) votes,
// looks at the results, reads the help past its "More" prompt and proposes
// a question, editing today's with the cursor keys; the second answers the
// menu before it has come and votes too. Both runs are in the door's folder
// C:\BOOTH with its menu and help files; the tally and the log are left
// there.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dos/dosbox_session.h"
#include "dos/modem_callers.h"
#include "support/fixtures.h"
#include "tools/records/records.h"

namespace {

const std::string kDoorEnded = "\r\nLINE STILL UP\r\n";

void Type(int line, const std::string& text) {
  for (char ch : text) {
    send(line, &ch, 1, 0);
    pollfd none{-1, 0, 0};
    poll(&none, 1, 20);
  }
}

// A step of a call: wait for a text (empty: none), then type.
struct Step {
  std::string waitFor;
  std::string type;
};

std::string MakeCall(const std::vector<Step>& steps, const ModemCallers& callers, int line) {
  std::string received;
  for (const Step& step : steps) {
    if (!step.waitFor.empty() && !WaitFor(callers, line, received, step.waitFor)) break;
    Type(line, step.type);
  }
  WaitFor(callers, line, received, kDoorEnded);
  close(line);
  return received;
}

class DosBooth : public ModemSuite<DosBooth> {
 protected:
  static void SetUpTestSuite() {
    StartSession();
    ASSERT_TRUE(board->WriteNodeRecord(2, fixtures::DefaultRemoteNodeRecord(2)));
    records::RecordBytes config = fixtures::DefaultNodeConfig();
    ASSERT_TRUE(records::SetField(config, records::kNodeConfigFields, "PortNumber", 0));
    ASSERT_TRUE(board->WriteNodeConfig(2, config));
    // BOOTH.COM while the door fits a .COM, else the build's BOOTH.EXE.
    std::string program = std::filesystem::exists(BuiltDosProgram("BOOTH.COM")) ? "BOOTH.COM" : "BOOTH.EXE";
    std::filesystem::copy_file(BuiltDosProgram(program), board->Path(program));
    std::filesystem::copy_file(BuiltDosProgram("LINE.COM"), board->Path("LINE.COM"));
    std::filesystem::create_directory(board->Path("BOOTH"));
    for (const char* name : {"BOOTH.ANS", "BOOTH.ASC", "BOOTH.HLP"})
      std::filesystem::copy_file(std::string(GANTRY_SOURCE_DIR) + "/examples/doors/booth/" + name,
                                 board->Path(std::string("BOOTH/") + name));
    for (const char* tag : {"FIRST", "SECOND"}) {
      DosCase run{tag, "BOOTH", "C:\\" + program + " -N2", true};
      run.before = {"C:\\LINE.COM W", std::string("CALL C:\\EXITCODE.BAT W") + tag};
      run.after = {"C:\\LINE.COM R"};
      session->AddCase(run);
    }
    // Left seven times and Delete six times take "colour" out of today's
    // question; Home and End as a terminal of today sends them.
    std::string edit;
    for (int i = 0; i < 7; ++i) edit += "\x1b[D";
    for (int i = 0; i < 6; ++i) edit += "\x1b[3~";
    edit += "fruit\x1b[HQ: \x1b[F!\r";
    const std::vector<std::vector<Step>> calls = {
        {{"Your choice: ", "v"},
         {"Blue", "2"},
         {"Press a key.", " "},
         {"Your choice: ", "r"},
         {"Press a key.", " "},
         {"Your choice: ", "h"},
         {"More (Y/n/=)? ", "\r"},
         {"Press a key.", " "},
         {"Your choice: ", "p"},
         {"colour?", edit},
         {"Press a key.", " "},
         {"Your choice: ", "q"}},
        {{"Voting Booth", "v"}, {"Blue", "2"}, {"Press a key.", " "}, {"Your choice: ", "q"}},
    };
    RunWithCallers(calls.size(), [calls](const ModemCallers& all, size_t n, int line) {
      return MakeCall(calls[n], all, line);
    });
  }
};

TEST_F(DosBooth, TwoCallersVoteAndTheTallyAndTheLogShowBoth) {
  EXPECT_EQ(session->ExitCode("WFIRST"), 0) << "no carrier before the first run";
  EXPECT_EQ(session->ExitCode("FIRST"), 0);
  EXPECT_EQ(session->ExitCode("SECOND"), 0);
  std::string name = fixtures::defaults::kUserName;
  const std::string& first = callers->Received(0);
  EXPECT_NE(first.find("\x1b[1;33m  The Voting Booth"), std::string::npos) << first;
  EXPECT_EQ(first.find("SAUCE"), std::string::npos) << first;
  EXPECT_NE(first.find("Thank you, " + name + ": Green has 1."), std::string::npos) << first;
  EXPECT_NE(first.find("Green \x1b[0;37m    1 \x1b[0;1;32;40m" + std::string(40, '\xdb')), std::string::npos)
      << first;
  // The help: its first screenful, the prompt, then the rest.
  size_t more = first.find("More (Y/n/=)? ");
  ASSERT_NE(more, std::string::npos) << first;
  EXPECT_LT(first.find("  Enter sends it to the sysop; an empty line sends none."), more) << first;
  size_t rest = first.find("Thank you for voting!");
  ASSERT_NE(rest, std::string::npos) << first;
  EXPECT_GT(rest, more);
  const std::string& second = callers->Received(1);
  EXPECT_NE(second.find(": Green has 2."), std::string::npos) << second;
  EXPECT_NE(second.find("Goodbye!"), std::string::npos) << second;
  EXPECT_EQ(board->ReadFile("BOOTH/BOOTH.DAT"), (std::vector<uint8_t>{0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}));
  std::vector<uint8_t> log = board->ReadFile("BOOTH/BOOTH.LOG");
  std::string text(log.begin(), log.end());
  EXPECT_NE(text.find("Node 2: Start: " + name + "\r\n"), std::string::npos) << text;
  size_t vote = text.find("Node 2: voted for 2\r\n");
  ASSERT_NE(vote, std::string::npos) << text;
  EXPECT_NE(text.find("Node 2: voted for 2\r\n", vote + 1), std::string::npos) << text;
  EXPECT_NE(text.find("Node 2: proposed: Q: What is your favourite fruit?!\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Node 2: End: exit code 0, returned\r\n"), std::string::npos) << text;
}

}  // namespace
