// The DOS build's products: each executable's size and segments, and the
// release archive with what a sysop needs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dos/dosbox_session.h"
#include "support/temp_dir.h"
#include "support/zip_entries.h"

namespace {

// A file that cannot be opened gives an empty vector, not an error, so callers must check for
// emptiness or for the entries they expect.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads pairs of a name and a decimal number up to the first that does not parse; a missing report
// gives an empty map.
std::map<std::string, long> SizeReport(const std::string& program) {
  std::ifstream in(BuiltDosProgram(program + ".sizes"));
  std::map<std::string, long> sizes;
  std::string key;
  long value;
  while (in >> key >> value) sizes[key] = value;
  return sizes;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(DosExecutables, EachUnder48KiBWithCodeAndDataInASegmentEach) {
  for (const char* program : {"DROPSHIM", "DROPINFO"}) {
    std::vector<uint8_t> image = ReadBytes(BuiltDosProgram(std::string(program) + ".COM"));
    ASSERT_FALSE(image.empty()) << program;
    EXPECT_LT(image.size(), 48u * 1024) << program;
    std::map<std::string, long> sizes = SizeReport(program);
    // The lookups below insert 0 for a missing key, which would pass the upper limits; an absent
    // or empty report has to stop the test here.
    ASSERT_EQ(sizes.count("code"), 1u) << program;
    // Ties the report to this very .COM, so that the limits below are not checked against figures
    // of another build.
    EXPECT_EQ(static_cast<long>(image.size()), sizes["file"]) << program;
    // The program unpacks itself into the same .COM layout: the image, too,
    // stays within the .COM limit.
    EXPECT_LE(sizes["image"], 0xFF00) << program;
    EXPECT_GE(sizes["image"], sizes["code"]) << program;
    // The code starts at offset 100h of its segment; data, bss and stack
    // share the other.
    EXPECT_LE(0x100 + sizes["code"], 0x10000) << program;
    // These three share 64 KiB, so growth in any one of them takes room from the other two.
    EXPECT_LE(sizes["data"] + sizes["bss"] + sizes["stack"], 0x10000) << program;
    EXPECT_GT(sizes["stack"], 0) << program;
  }
}

// The build's processor check on small programs assembled here: each
// instruction from after the 80386 fails it, 386 code passes.
int CheckInstructions(const std::string& dir, const std::string& name, const std::string& code) {
  // The stream is a temporary: it is closed, and the source written out, before the assembler
  // starts.
  std::ofstream(dir + "/" + name + ".s") << ".code16\n.text\n.globl _start\n_start:\n" << code << "\nret\n";
  // The && chain stops at the first failing step, so a nonzero result alone does not tell a
  // refused instruction from a failed assembly or link. The .elf file, left behind by a successful
  // link, makes that difference. Only the check's own error output is dropped.
  std::string command = "as --32 -o '" + dir + "/" + name + ".o' '" + dir + "/" + name +
                        ".s' && ld -m elf_i386 -Ttext 0x100 -o '" + dir + "/" + name + ".elf' '" + dir + "/" +
                        name + ".o' && python3 '" + GANTRY_SOURCE_DIR +
                        "/cmake/check_dos_executable.py' --instructions '" + dir + "/" + name +
                        ".elf' 2>/dev/null";
  return std::system(command.c_str());
}

TEST(DosBuildCheck, RefusesInstructionsTheProcessorLacks) {
  // A folder of this run's own: runs of other builds go on at the same time.
  const std::string dir = MakeTempDir("instruction-check");
  ASSERT_FALSE(dir.empty());
  struct Case {
    const char* name;
    const char* code;
  };
  const Case later[] = {
      {"cmov", "cmovz %ax, %bx"},    {"bswap", "bswap %eax"}, {"cmpxchg", "cmpxchg %bx, %cx"},
      {"xadd", "xadd %ax, %bx"},     {"cpuid", "cpuid"},      {"rdtsc", "rdtsc"},
      {"sse", "movss %xmm0, %xmm1"}, {"x87", "fld1"},         {"invlpg", "invlpg (%bx)"},
  };
  for (const Case& c : later) {
    EXPECT_NE(CheckInstructions(dir, c.name, c.code), 0) << c.name;
    // Refused by the check, not by the assembler.
    EXPECT_TRUE(std::filesystem::exists(dir + "/" + c.name + ".elf")) << c.name;
  }
  const char* i386Code =
      "movl %eax, %ebx\nmovzwl %ax, %ecx\nimull $3, %eax, %edx\nshldl $4, %eax, %ebx\nbtl $3, %eax\n"
      "setne %al\nrep movsb\npushal\npopal\nlret\niret\ncalll *%eax";
  EXPECT_EQ(CheckInstructions(dir, "i386", i386Code), 0);
  std::filesystem::remove_all(dir);
}

TEST(DosRelease, ArchiveHoldsBothProgramsAndTheSysopTexts) {
  // A missing or damaged archive without an end record gives no entries and fails the count below.
  std::map<std::string, uint32_t> entries = ZipEntries(ReadBytes(BuiltDosProgram("DROPS262.ZIP")));
  ASSERT_EQ(entries.size(), 4u);
  for (const char* program : {"DROPSHIM.COM", "DROPINFO.COM"}) {
    ASSERT_EQ(entries.count(program), 1u) << program;
    // Compares the size recorded in the archive with the built program, which catches an archive
    // packed from a build of another size.
    EXPECT_EQ(entries[program], ReadBytes(BuiltDosProgram(program)).size()) << program;
  }
  EXPECT_EQ(entries.count("README.TXT"), 1u);
  EXPECT_EQ(entries.count("FILE_ID.DIZ"), 1u);
}

TEST(DosRelease, FileIdDizAtMostTenLinesOf45Characters) {
  std::string diz = ReadText(BuiltDosProgram("release/FILE_ID.DIZ"));
  ASSERT_FALSE(diz.empty());
  std::istringstream lines(diz);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    // getline removes the line feed and leaves the carriage return, which must be there. An empty
    // string has no last character, and its size less one would wrap below, so the test stops
    // here.
    ASSERT_FALSE(line.empty() || line.back() != '\r') << "line " << count << " has no DOS line end";
    // The carriage return does not count towards the 45.
    EXPECT_LE(line.size() - 1, 45u) << line;
  }
  EXPECT_GE(count, 1);
  EXPECT_LE(count, 10);
}

TEST(DosRelease, ReadmeCoversSwitchesExitCodesHomeAndBothDropfiles) {
  std::string readme = ReadText(BuiltDosProgram("release/README.TXT"));
  ASSERT_FALSE(readme.empty());
  for (const char* needle : {"-?", "-D", "-N", "-Q", "-A", "-C", "-L", "-T", "PCEXPRESS", "DORINFO1.DEF",
                             "ERRORLEVEL", "\r\n  2 ", "\r\n  99 ", "DOOR.SYS", "DORINFO.DEF"})
    EXPECT_NE(readme.find(needle), std::string::npos) << needle;
  // One entry for each of the 52 and the 12 lines.
  for (int line = 1; line <= 52; ++line) {
    std::string entry = "\r\n" + std::string(line < 10 ? "  " : " ") + std::to_string(line) + "  ";
    EXPECT_NE(readme.find(entry), std::string::npos) << "DOOR.SYS line " << line;
  }
  size_t dorinfo = readme.find("DORINFO.DEF (DROPINFO), line by line");
  // The position is where the next search starts; without the heading no entry could be found
  // after it.
  ASSERT_NE(dorinfo, std::string::npos);
  for (int line = 1; line <= 12; ++line) {
    std::string entry = "\r\n" + std::string(line < 10 ? "  " : " ") + std::to_string(line) + "  ";
    // Searching from the heading keeps the DOOR.SYS entries 1 to 12 from standing in for these
    // when they come earlier.
    EXPECT_NE(readme.find(entry, dorinfo), std::string::npos) << "DORINFO.DEF line " << line;
  }
}

// What a sysop needs when something goes wrong: the batch file's test for
// the dropfile, and every message the converters show.
TEST(DosRelease, ReadmeExplainsEveryConverterMessage) {
  std::string readme = ReadText(BuiltDosProgram("release/README.TXT"));
  ASSERT_FALSE(readme.empty());
  // The match is exact, case included, so a message broken over two lines in the text would not be
  // found.
  for (const char* needle :
       {"IF NOT EXIST DOOR.SYS", "No dropfile.", "No Configfile.", "PCEXPRESS home directory too long",
        "Failed to open port: 8906", "Failed to open port: 2950", "No carrier...", "Could not erase DOOR.SYS",
        "Not enough memory", "ESC[6n"})
    EXPECT_NE(readme.find(needle), std::string::npos) << needle;
}

}  // namespace
