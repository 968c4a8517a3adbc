/*
 * Runs the engine end to end and checks what it shows and what it leaves behind. The Dialogue
 * tests call echo_lines, the time-line functions and final_lines directly on conditions parsed
 * from default_conditions. The EngineProgram and CommandLine tests write a B2F.dat or another
 * input into a fresh ScratchFolder, then start the program: through run_engine_program or
 * run_engine_command, by fork and exec, through std::system, or in-process through
 * run_engine_with_options. They then look at the exit status, the transcript or standard error,
 * and the files in the folder. Transcripts are compared with golden files after masked_times
 * blanks the clock fields. files_left is the shared check that a refused or interrupted run wrote
 * nothing.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "engine_test_support.h"
#include "io/run_conditions_file.h"
#include "run/dialogue.h"
#include "run/driver.h"

namespace drevik {
namespace {

using drevik::testing::default_conditions;
using drevik::testing::read_file;
using drevik::testing::run_engine_program;
using drevik::testing::ScratchFolder;

// Writes the front end's default file and parses it back, so the dialogue tests see exactly what
// read_run_conditions makes of it. The scratch folder goes out of scope once the read is done, and
// the result is returned by value.
RunConditions defaults() {
  const ScratchFolder folder;
  folder.write("B2F.dat", default_conditions());
  return read_run_conditions(folder.path() / "B2F.dat", Charset::Utf8);
}

// Files other than B2F.dat that a run left in its folder.
std::vector<std::string> files_left(const std::filesystem::path& folder) {
  // Only names are kept, in whatever order directory_iterator yields them. B2F.dat is left out
  // because each test writes it itself before the run.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name != "B2F.dat") names.push_back(name);
  }
  return names;
}

// Replaces the clock after a Japanese or English start/end label with hh:mm:ss and keeps the label
// and '=' through $1. For example, "  計算開始時刻 = 9: 5: 7" becomes "  計算開始時刻 =hh:mm:ss", and "End
// time   = 12:00:01" keeps its label and spaces.
std::string masked_times(std::string transcript) {
  // Static, so the pattern is compiled once however many transcripts are masked.
  static const std::regex time_field("((計算(開始|終了)時刻 |(Start|End) time +)=)[ 0-9]{2}:[ 0-9]{2}:[ 0-9]{2}");
  return std::regex_replace(transcript, time_field, "$1hh:mm:ss");
}

// Casting to unsigned char matters: where char is signed, bytes of a multibyte character are
// negative and would otherwise pass as ASCII.
bool is_ascii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Lists the installed locales through the shell and greps quietly and case-insensitively for
// ja_JP.sjis. system yields 0 only when grep matched, and errors from locale are discarded.
bool has_shift_jis_locale() { return std::system("locale -a 2>/dev/null | grep -qi '^ja_JP.sjis$'") == 0; }

// The test's golden file, or, with DREVIK_UPDATE_GOLDEN set, the text written as the new one.
std::string golden_text(const std::string& name, const std::string& text) {
  // With DREVIK_UPDATE_GOLDEN set, the text is written over the golden file first, so the read
  // that follows returns it and the comparison passes. Otherwise the golden file is only read.
  const std::filesystem::path golden = std::filesystem::path(DREVIK_TEST_DATA_DIR) / name;
  // The temporary ofstream is destroyed, and so flushed and closed, at the end of this statement,
  // before read_file opens the same path.
  if (std::getenv("DREVIK_UPDATE_GOLDEN") != nullptr) std::ofstream(golden, std::ios::binary) << text;
  return read_file(golden);
}

TEST(Dialogue, EchoOfTheFrontEndDefaults) {
  // Numbers sit right-aligned in fixed-width fields, and a value below one keeps no leading zero:
  // the copper filter 0.2 reads "  .200".
  const Lines echo = echo_lines(defaults());
  const Lines expected = {
      "   ---  照射条件  ---",
      "  ",
      "     * 管電圧 =  150.0 [kV]",
      "     * 高電圧整流方式：定電圧",
      "     * ターゲット角 =   12.0 [deg]",
      "     * 固有ろ過 =  2.500 [mmAl eq.]",
      "     * 付加フィルタ Al =  2.000 [mm]",
      "     * 付加フィルタ Cu =   .200 [mm]",
      "     * 照射野直径 =   10.0 [cm]",
      "     * 入射光子数 =    1000000. [/cm2]",
      "     * 入射Ｘ線スペクトル：Tucker 式による",
      "     * ファントム物質：水",
  };
  EXPECT_EQ(echo, expected);
}

TEST(Dialogue, EchoVariants) {
  // In these rows, formula code 1 has its own text, while 0, 2, 3 and -1 share another.
  // Rectification 1 and 2 differ, while 0, 3 and 7 share one text. Phantom 1 is water, while 0, 2
  // and 3 share another. Codes outside the named ones therefore fall back rather than fail.
  const struct {
    int formula, rectification, phantom;
    const char *formula_text, *rectification_text, *phantom_text;
  } cases[] = {
      {1, 1, 1, "Birch 式", "定電圧", "水"},
      {2, 2, 2, "Tucker 式", "三相12ピーク", "ICRU 軟部組織"},
      {0, 3, 0, "Tucker 式", "単相全波", "ICRU 軟部組織"},
      {3, 0, 3, "Tucker 式", "単相全波", "ICRU 軟部組織"},
      {-1, 7, 2, "Tucker 式", "単相全波", "ICRU 軟部組織"},
  };
  for (const auto& c : cases) {
    RunConditions conditions = defaults();
    conditions.formula_code = c.formula;
    conditions.rectification_code = c.rectification;
    conditions.phantom_code = c.phantom;
    const Lines echo = echo_lines(conditions);
    // The echo has fixed positions: index 3 is the rectification line, 10 the spectrum formula and
    // 11 the phantom.
    EXPECT_NE(echo[3].find(c.rectification_text), std::string::npos) << echo[3];
    EXPECT_NE(echo[10].find(c.formula_text), std::string::npos) << echo[10];
    EXPECT_EQ(echo[11], std::string("     * ファントム物質：") + c.phantom_text);
  }
  // The photon count field is eleven characters wide, as "   1000000." in the defaults shows. 1e10
  // does not fit, so the whole field is printed as eleven asterisks.
  RunConditions many = defaults();
  many.photons_per_cm2 = 1.0e10F;
  EXPECT_EQ(echo_lines(many)[9], "     * 入射光子数 = *********** [/cm2]");
}

TEST(Dialogue, TimeAndFinalLines) {
  // Hour, minute and second each get two places padded with blanks, straight after '=': {9, 5, 7}
  // gives "= 9: 5: 7", while the hour 23 fills its field and leaves "=23:59:10".
  EXPECT_EQ(start_time_lines({9, 5, 7}).back(), "  計算開始時刻 = 9: 5: 7");
  EXPECT_EQ(end_time_lines({23, 59, 10}).back(), "  計算終了時刻 =23:59:10");
  RunConditions conditions = defaults();
  // The name is shown in a 20-byte field followed by one blank: "run1.csv" is 8 bytes, so 12 pad
  // blanks plus the separator give the 13 blanks seen.
  EXPECT_EQ(final_lines(conditions, Charset::Utf8)[1], " ---  計算結果は run1.csv             に保存しました ---");
  // results_file_name is a fixed blank-padded array, so it is blanked before each shorter name is
  // copied in; otherwise the tail of the earlier name would remain.
  conditions.results_file_name.fill(' ');
  const std::string long_name = "abcdefghijklmnopqrstuvwxyz.csv";
  // The 30-character name fills the array exactly. Only its first 20 bytes, "a" to "t", reach the
  // final line.
  long_name.copy(conditions.results_file_name.data(), 30);
  EXPECT_EQ(final_lines(conditions, Charset::Utf8)[1], " ---  計算結果は abcdefghijklmnopqrst に保存しました ---");
  // Twenty bytes would end inside the seventh three-byte character: it is left out, not cut.
  conditions.results_file_name.fill(' ');
  // Eight three-byte characters make 24 bytes. Six whole characters are 18 bytes, so the field
  // shows them followed by 2 pad blanks and the separator blank.
  const std::string japanese = "あいうえおかきく";
  japanese.copy(conditions.results_file_name.data(), japanese.size());
  EXPECT_EQ(final_lines(conditions, Charset::Utf8)[1], " ---  計算結果は あいうえおか   に保存しました ---");
}

TEST(EngineProgram, DefaultRunTranscript) {
  // The front end's defaults at 100 photons per cm2, so the run stays short. Japanese, the
  // console's own language, is the same run whether asked for or not.
  const ScratchFolder folder;
  folder.write("B2F.dat", default_conditions("run1.csv", "0000000100."));
  // The typed line and its newline answer the first wait for Enter. After that the input is at its
  // end, which also counts as Enter.
  const auto run = run_engine_program(folder.path(), "typed before Enter\n");
  EXPECT_EQ(run.exit_status, 0) << run.output;
  // Both sides are masked. Under DREVIK_UPDATE_GOLDEN the masked text itself becomes the golden
  // file.
  EXPECT_EQ(masked_times(run.output), golden_text("spine_default_transcript.txt", masked_times(run.output)));
  // Runs again in the same folder under a UTF-8 locale with Japanese asked for explicitly. The
  // transcript must match the default run except for the masked times.
  const auto asked = run_engine_program(folder.path(), "typed before Enter\n", "LC_ALL=C.UTF-8", "--language ja");
  EXPECT_EQ(masked_times(asked.output), masked_times(run.output));
}

// The English console: the dialogue from the catalogue with both waits for Enter, the same ASCII
// bytes under every locale (a LANGUAGE of the environment does not count), and the same files.
TEST(EngineProgram, EnglishTranscriptUnderEveryLocale) {
  const ScratchFolder japanese;
  japanese.write("B2F.dat", default_conditions("run1.csv", "0000000100."));
  // The reference run in Japanese, in its own folder, supplies the result files the English runs
  // are compared with. Two newlines answer both waits.
  ASSERT_EQ(run_engine_program(japanese.path(), "\n\n").exit_status, 0);
  // LANGUAGE=ja in the environment must not switch the English console. C and POSIX check the
  // English output where the locale has no UTF-8 at all.
  std::vector<std::string> locales = {"LC_ALL=C", "LC_ALL=C.UTF-8", "LC_ALL=C.UTF-8 LANGUAGE=ja", "LC_ALL=POSIX"};
  // A Shift JIS locale is tried only where one is installed.
  if (has_shift_jis_locale()) locales.push_back("LC_ALL=ja_JP.SJIS");
  for (const std::string& locale : locales) {
    const ScratchFolder folder;
    folder.write("B2F.dat", default_conditions("run1.csv", "0000000100."));
    const auto run = run_engine_program(folder.path(), "typed before Enter\n", locale, "--language en");
    EXPECT_EQ(run.exit_status, 0) << locale << run.output;
    EXPECT_TRUE(is_ascii(run.output)) << locale << run.output;
    EXPECT_EQ(masked_times(run.output), golden_text("spine_default_transcript_en.txt", masked_times(run.output)))
        << locale;
    // Each English run's result files must equal the Japanese run's byte for byte, so the language
    // changes the console only, never the numbers written.
    for (const char* name : {"run1.csv", "run1_sigma.csv", "run1_beam.csv"}) {
      EXPECT_EQ(read_file(folder.path() / name), read_file(japanese.path() / name)) << locale << " " << name;
    }
  }
}

// Without its catalogue the engine says so and speaks Japanese.
TEST(EngineProgram, EnglishWithoutTheCatalogueStaysJapanese) {
  // If a catalogue is installed, the engine could find it there, so the case without one is only
  // tested where none is installed.
  if (std::filesystem::exists(std::filesystem::path(DREVIK_INSTALL_LOCALE_DIR) / "en/LC_MESSAGES/drevik.mo")) {
    GTEST_SKIP() << "a catalogue is installed under " << DREVIK_INSTALL_LOCALE_DIR;
  }
  const ScratchFolder folder;
  // A copy of the engine under bin/ in the scratch folder is started by a relative path, away from
  // the build tree.
  std::filesystem::create_directory(folder.path() / "bin");
  std::filesystem::copy_file(DREVIK_ENGINE_PATH, folder.path() / "bin" / "Drevik");
  folder.write("B2F.dat", default_conditions("run1.csv", "0000000000."));
  // With standard input from /dev/null, every wait for Enter meets end of input at once. Output
  // and errors go to separate files so the missing-catalogue notice can be looked for on standard
  // error alone.
  const std::string command = "cd '" + folder.path().string() + "' && LC_ALL=C.UTF-8 bin/Drevik --language en " +
                              "< /dev/null > out.txt 2> errors.txt";
  const int status = std::system(command.c_str());
  // std::system returns a wait status, which WIFEXITED and WEXITSTATUS decode into the engine's
  // own exit code.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(read_file(folder.path() / "errors.txt").find("drevik.mo) was not found"), std::string::npos);
  EXPECT_NE(read_file(folder.path() / "out.txt").find("モンテカルロシミュレーション"), std::string::npos);
}

TEST(EngineProgram, SaysWhenTheResultsNameIsCut) {
  const ScratchFolder folder;
  // 27 bytes of name and ".csv": the field keeps 30 bytes, so the run would write "...z0.cs".
  folder.write("B2F.dat", default_conditions("abcdefghijklmnopqrstuvwxyz0.csv", "0000000000."));
  const auto run = run_engine_program(folder.path(), "\n\n");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_NE(run.output.find("\"abcdefghijklmnopqrstuvwxyz0.cs\" に切り詰めます"), std::string::npos) << run.output;
  // A name that fits says nothing.
  folder.write("B2F.dat", default_conditions("abcdefghijklmnopqrstuvwxy.csv   ", "0000000000."));
  EXPECT_EQ(run_engine_program(folder.path(), "\n\n").output.find("切り詰め"), std::string::npos);
}

TEST(EngineProgram, ShiftJisConsole) {
  if (!has_shift_jis_locale()) {
    GTEST_SKIP() << "no ja_JP.SJIS locale (localedef -f SHIFT_JIS -i ja_JP ja_JP.SJIS)";
  }
  const ScratchFolder folder;
  folder.write("B2F.dat", default_conditions("run1.csv", "0000000000."));
  // With empty input the waits end at end of input. The console converts to the locale's charset,
  // so the Shift JIS bytes must be present and the UTF-8 spelling absent.
  const auto run = run_engine_program(folder.path(), "", "LC_ALL=ja_JP.SJIS");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_NE(run.output.find("\x83\x82\x83\x93\x83\x65\x83\x4a\x83\x8b\x83\x8d"), std::string::npos);  // モンテカルロ
  EXPECT_EQ(run.output.find("モンテカルロ"), std::string::npos);
}

TEST(EngineProgram, BadRunConditionsStopWithAMessage) {
  const std::string good = default_conditions();
  // Rebuilds the eleven CRLF-ended lines of the default file and swaps the 1-based line `line` for
  // text. For example, replace_line(1, "0350.0") changes only the tube-voltage line. The default
  // file must hold at least eleven CRLF lines.
  auto replace_line = [&](int line, const std::string& text) {
    std::string result;
    std::size_t start = 0;
    for (int i = 1; i <= 11; ++i) {
      const std::size_t end = good.find("\r\n", start);
      result += (i == line ? text : good.substr(start, end - start)) + "\r\n";
      start = end + 2;
    }
    return result;
  };
  // After one replacement, skips CRLFs to the start of other_line and splices other_text in up to
  // that line's CRLF. For example, replace_two(6, "1e10", 7, "100") sets both the field diameter
  // and the photon line.
  auto replace_two = [&](int line, const std::string& text, int other_line, const std::string& other_text) {
    const std::string once = replace_line(line, text);
    std::size_t start = 0;
    for (int i = 1; i < other_line; ++i) start = once.find("\r\n", start) + 2;
    return once.substr(0, start) + other_text + once.substr(once.find("\r\n", start));
  };
  const struct {
    std::string file;  // empty: no B2F.dat at all
    std::string message;
    bool echoed;
  } cases[] = {
      {"", "B2F.dat: cannot open", false},
      {good.substr(0, good.rfind("01\r\n")), "B2F.dat, line 10", false},
      {replace_line(3, "two and a half"), "B2F.dat, line 3: expected the inherent filtration", false},
      {replace_line(1, "0350.0"), "B2F.dat, line 1: tube voltage 350 kV", true},
      {replace_line(1, "0000.0"), "B2F.dat, line 1", true},
      {replace_line(2, "00.000"), "B2F.dat, line 2: target angle", true},
      {replace_line(4, "-01.000"), "B2F.dat, line 4", true},
      {replace_line(6, "-010.0"), "B2F.dat, line 6: field diameter", true},
      {replace_line(11, "    "), "B2F.dat, line 11: the results file name is blank", true},
      // A results name ending like a companion would overwrite another run's companion.
      {replace_line(11, "run0_sigma.csv"),
       "B2F.dat, line 11: the results file name \"run0_sigma.csv\" ends like a companion file", true},
      // A fluence whose photon count overflows: refused before anything is written.
      {replace_line(7, "1e38"),
       "B2F.dat, line 7: incident photons per cm2 1e+38 over a field of 10 cm make inf photon histories", true},
      {replace_two(6, "1e10", 7, "100"),
       "B2F.dat, line 6: field diameter 1e+10 cm is wider than the phantom, which is 60 cm across", true},
      {replace_two(6, "1e20", 7, "0"), "B2F.dat, line 6: field diameter 1e+20 cm", true},
      {replace_line(7, "-0000000100."), "B2F.dat, line 7: incident photons per cm2 -100 is negative", true},
      // Terminal controls in the file reach the terminal as text; a NUL keeps the reason.
      {replace_line(1, "\x1b]0;owned\x07\x1b[2J\x1b[H0150.0"),
       "B2F.dat, line 1: expected the tube voltage in kV, found \"\\x1b]0;owned\\x07\\x1b[2J\\x1b[H0150.0\"", false},
      {replace_line(11, std::string("a\0b.csv", 7)),
       "B2F.dat, line 11: the results file name holds the control byte \\x00 at byte 2 (expected a name of "
       "printable characters)",
       true},
  };
  // Every control byte but the line feed: what no message may carry to the terminal.
  std::string control_bytes(1, '\0');
  // Collects NUL, bytes 1 to 31 except the line feed, and DEL: 32 bytes in all. The line feed is
  // spared because every transcript line ends in one.
  for (char c = 1; c < 0x20; ++c)
    if (c != '\n') control_bytes.push_back(c);
  control_bytes.push_back('\x7f');
  // Each case gets a fresh folder. Two newlines are offered so that a run which did wait would not
  // hang.
  for (const auto& c : cases) {
    const ScratchFolder folder;
    if (!c.file.empty()) folder.write("B2F.dat", c.file);
    const auto run = run_engine_program(folder.path(), "\n\n");
    EXPECT_EQ(run.exit_status, 1) << c.message;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    // The banner comes before any message, so even a missing B2F.dat is reported after it.
    EXPECT_NE(run.output.find("モンテカルロシミュレーション"), std::string::npos);  // after the banner
    EXPECT_EQ(run.output.find("照射条件") != std::string::npos, c.echoed) << c.message;
    // No prompt may appear: a refused run stops without waiting for Enter.
    EXPECT_EQ(run.output.find("Enter キーを押すと"), std::string::npos) << c.message;
    // Nothing but B2F.dat may remain, so refusal comes before any file is created.
    EXPECT_TRUE(files_left(folder.path()).empty()) << c.message;
    EXPECT_EQ(run.output.find_first_of(control_bytes), std::string::npos) << c.message;
  }
}

// With no photon argument, the defaults ask for a million photons per cm2, as the echo test shows.
// That keeps the calculation running well past the wait before the interrupt.
TEST(EngineProgram, InterruptDuringTheRunLeavesNoResultsFile) {
  const ScratchFolder folder;
  folder.write("B2F.dat", default_conditions());
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // In the child, standard input becomes the pipe and standard output /dev/null. _exit(127) on any
  // failure skips gtest's atexit cleanup in the forked copy.
  if (child == 0) {
    dup2(input[0], STDIN_FILENO);
    // The child closes its copy of the write end, so that once the parent closes its own, the
    // engine sees end of input rather than a pipe kept open by itself.
    close(input[1]);
    const int null_out = ::open("/dev/null", O_WRONLY);
    dup2(null_out, STDOUT_FILENO);
    if (chdir(folder.path().c_str()) != 0) _exit(127);
    execl(DREVIK_ENGINE_PATH, "Drevik", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(input[0]);
  // One newline answers the first wait and lets the calculation begin.
  ASSERT_EQ(write(input[1], "\n", 1), 1);  // start the calculation
  usleep(1500 * 1000);
  kill(child, SIGINT);
  int status = 0;
  waitpid(child, &status, 0);
  close(input[1]);
  // The engine must end by SIGINT itself, not by an exit code, and must have removed any results
  // file it began.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
  EXPECT_TRUE(files_left(folder.path()).empty());
}

// ---- The command line ----

TEST(CommandLine, ASeedGivesTheSameFilesAndAnotherSeedOthers) {
  const ScratchFolder folder;
  folder.write("B2F.dat", default_conditions("run1.csv", "0000000300."));
  // Seeds 5, 5 and 6. The first two differ only in option order, so option order must not change
  // the results.
  for (const char* arguments :
       {"--seed 5 --quiet --output a.csv", "--quiet --seed 5 --output b.csv", "--seed 6 --quiet --output c.csv"}) {
    const auto run = drevik::testing::run_engine_command(folder.path(), arguments);
    ASSERT_EQ(run.exit_status, 0) << arguments << run.errors;
    EXPECT_EQ(run.output, "") << arguments;  // quiet: no dialogue, no progress
    EXPECT_EQ(run.errors, "") << arguments;
  }
  const auto path = folder.path();
  // Only the --output names are written; the name in B2F.dat is ignored.
  EXPECT_FALSE(std::filesystem::exists(path / "run1.csv"));  // --output wins over the name in B2F.dat
  EXPECT_EQ(read_file(path / "a.csv"), read_file(path / "b.csv"));
  EXPECT_EQ(read_file(path / "a_sigma.csv"), read_file(path / "b_sigma.csv"));
  EXPECT_EQ(read_file(path / "a_beam.csv"), read_file(path / "b_beam.csv"));
  // The summaries are compared through summary_data, not byte for byte as the other files are.
  EXPECT_EQ(drevik::testing::summary_data(read_file(path / "a_summary.csv")),
            drevik::testing::summary_data(read_file(path / "b_summary.csv")));
  EXPECT_NE(read_file(path / "a.csv"), read_file(path / "c.csv"));
  // The summary records the seed in a comment line.
  EXPECT_NE(read_file(path / "a_summary.csv").find("# random numbers: seed 5 "), std::string::npos);
}

TEST(CommandLine, WithOptionsTheRunTalksButNeverWaits) {
  const ScratchFolder folder;
  folder.write("conditions.txt", default_conditions("run1.csv", "0000000010."));
  // No standard input at all: a wait for Enter would still end, so look at what was said.
  const auto run = drevik::testing::run_engine_command(folder.path(), "--conditions conditions.txt");
  ASSERT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_NE(run.output.find("照射条件"), std::string::npos);
  EXPECT_NE(run.output.find("fixed sequence, estimator counting"), std::string::npos);
  // With standard output not a terminal, progress is printed one line per energy bin. The last
  // line shows 300 of 300, the bins up to the 150 kV default at 0.5 keV each.
  EXPECT_NE(run.output.find("  ---         300 /        300\n"), std::string::npos);  // piped: one line per bin
  // No prompt at all: runs with options talk but never wait for Enter.
  EXPECT_EQ(run.output.find("Enter"), std::string::npos);
  EXPECT_NE(run.output.find("計算結果は run1.csv に保存しました"), std::string::npos);
  for (const char* name : {"run1.csv", "run1_sigma.csv", "run1_summary.csv", "run1_beam.csv"}) {
    EXPECT_TRUE(std::filesystem::exists(folder.path() / name)) << name;
  }
}

// In English the option run's console is ASCII but for the names the user gave: the results
// name (cut to its field here) and the spectrum file.
TEST(CommandLine, EnglishConsoleIsAsciiButForTheNamesGiven) {
  const ScratchFolder folder;
  // The Japanese name is twelve three-byte characters plus ".csv", 40 bytes. Cut at 30 bytes, it
  // keeps exactly the first ten characters, with no character split.
  folder.write("c.dat", default_conditions("計算結果のとても長い名前.csv", "0000000010."));
  folder.write("スペクトル.txt", "20.0 0\n60.0 2.5e5\n99.8 0\n");
  const auto run =
      drevik::testing::run_engine_command(folder.path(), "--language en --conditions c.dat --spectrum スペクトル.txt");
  ASSERT_EQ(run.exit_status, 0) << run.errors;
  std::string output = run.output;
  EXPECT_NE(output.find("the results file name is longer than 30 bytes and is cut to \"計算結果のとても長い\""),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("Incident X-ray spectrum: from the file スペクトル.txt"), std::string::npos) << output;
  EXPECT_NE(output.find("---  fixed sequence, estimator counting  ---"), std::string::npos) << output;
  EXPECT_NE(output.find(" ---  Results saved in 計算結果のとても長い ---"), std::string::npos) << output;
  // Every occurrence of each given name is removed; find restarts at the start of the string each
  // time. Whatever remains must be ASCII.
  for (const std::string name : {"計算結果のとても長い", "スペクトル.txt"}) {
    for (std::size_t at = output.find(name); at != std::string::npos; at = output.find(name))
      output.erase(at, name.size());
  }
  EXPECT_TRUE(is_ascii(output)) << output;
  EXPECT_EQ(run.errors, "");
}

TEST(CommandLine, BadOptionsAndInputEndWithAMessageOnStandardError) {
  const struct {
    const char* arguments;
    const char* message;
  } cases[] = {
      {"--bogus", "--bogus"},
      {"--seed abc", "abc"},
      {"--seed -3", "-3"},
      {"--seed", "--seed"},
      {"--conditions missing.dat", "missing.dat: cannot open"},
      {"--quiet --conditions bad.dat", "bad.dat, line 1: tube voltage 350 kV"},
      // Threads cost memory each: a few per core at most.
      {"--threads 9999", "--threads: expected a number of threads from 1 to "},
      {"--sweep t.csv --output x.csv", "--output excludes --sweep"},
  };
  for (const auto& c : cases) {
    const ScratchFolder folder;
    std::string bad = default_conditions("run1.csv", "0000000010.");
    // The first six bytes are the tube-voltage field, so bad.dat asks for 350 kV and is refused
    // only when named by --conditions.
    bad.replace(0, 6, "0350.0");
    folder.write("bad.dat", bad);
    const auto run = drevik::testing::run_engine_command(folder.path(), c.arguments);
    EXPECT_EQ(run.exit_status, 1) << c.arguments;
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.arguments << ": " << run.errors;
    // Errors go to standard error alone, never to the transcript.
    EXPECT_EQ(run.output.find("Error"), std::string::npos) << c.arguments;
    std::vector<std::string> left = files_left(folder.path());
    // bad.dat was written by the test, so it alone may remain besides B2F.dat.
    std::erase(left, "bad.dat");
    EXPECT_TRUE(left.empty()) << c.arguments;
  }
}

// What --output names must be a regular file the run may replace, and not an input of the run
// nor a companion's name; refused before the run, with the file left as it was.
TEST(CommandLine, RefusesOutputsItMustNotWrite) {
  const struct {
    const char* what;
    const char* output;
    // Each make prepares the obstacle. Captureless lambdas, generic ones included, convert to this
    // function pointer.
    void (*make)(const std::filesystem::path& folder);
    const char* message;
  } cases[] = {
      {"a link to /dev/null", "null.csv",
       [](const auto& folder) { std::filesystem::create_symlink("/dev/null", folder / "null.csv"); },
       "--output: null.csv is a symbolic link"},
      {"/dev/null itself", "/dev/null", [](const auto&) {}, "--output: /dev/null is not a regular file"},
      {"a FIFO", "f.csv", [](const auto& folder) { mkfifo((folder / "f.csv").c_str(), 0644); },
       "--output: f.csv is not a regular file"},
      {"a folder", "d.csv", [](const auto& folder) { std::filesystem::create_directory(folder / "d.csv"); },
       "--output: d.csv is a folder"},
      {"a folder that does not exist", "missing/r.csv", [](const auto&) {},
       "--output: cannot write missing/r.csv: the folder missing does not exist"},
      {"a read-only results file", "run1.csv",
       [](const auto& folder) { drevik::testing::write_read_only(folder / "run1.csv", "kept"); },
       "--output: run1.csv is read-only"},
      {"a read-only companion", "run1.csv",
       [](const auto& folder) { drevik::testing::write_read_only(folder / "run1_sigma.csv", "kept"); },
       "--output: run1_sigma.csv is read-only"},
      {"the conditions file", "B2F.dat", [](const auto&) {},
       "--output: the results file name \"B2F.dat\" is the name of an input of the engine"},
      {"the conditions file by another name", "./conditions.txt", [](const auto&) {},
       "is an input of this run (conditions.txt)"},
      {"a data file", "water.dat", [](const auto&) {},
       "--output: the results file name \"water.dat\" is the name of an input of the engine"},
      {"a companion's name", "x_sigma.csv", [](const auto&) {},
       "--output: the results file name \"x_sigma.csv\" ends like a companion file (\"_sigma.csv\""},
      {"a companion's name in capitals", "X_SUMMARY.CSV", [](const auto&) {}, "ends like a companion file"},
  };
  for (const auto& c : cases) {
    const ScratchFolder folder;
    folder.write("conditions.txt", default_conditions("run1.csv", "0000000010."));
    c.make(folder.path());
    // Listing before and after must agree: a refused --output neither creates nor removes
    // anything.
    const std::vector<std::string> before = files_left(folder.path());
    const auto run = drevik::testing::run_engine_command(
        folder.path(), std::string("--quiet --conditions conditions.txt --output ") + c.output);
    EXPECT_EQ(run.exit_status, 1) << c.what;
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.what << ": " << run.errors;
    EXPECT_EQ(files_left(folder.path()), before) << c.what;
    // Even where --output names the conditions file, that file is left as it was.
    EXPECT_EQ(read_file(folder.path() / "conditions.txt"), default_conditions("run1.csv", "0000000010."));
  }
  // After the "/dev/null itself" case, /dev/null must still be a character device, not a file the
  // run replaced.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

// The name --output gives reaches the terminal with its control bytes escaped.
TEST(CommandLine, ShowsTheOutputNameEscaped) {
  const ScratchFolder folder;
  folder.write("B2F.dat", default_conditions("run1.csv", "0000000010."));
  const auto run =
      drevik::testing::run_engine_command(folder.path(), "--output \"$(printf 'e\\033]0;owned\\007.csv')\"");
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_NE(run.output.find("計算結果は e\\x1b]0;owned\\x07.csv に保存しました"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find('\x1b'), std::string::npos);
}

// Inputs that are no regular files are refused at once, never read or waited on.
TEST(CommandLine, RefusesInputsThatAreNoFiles) {
  const struct {
    const char* what;
    void (*make)(const drevik::testing::ScratchFolder& folder);
    const char* message;
  } cases[] = {
      {"conditions that are a folder",
       [](const auto& folder) { std::filesystem::create_directory(folder.path() / "B2F.dat"); },
       "B2F.dat: cannot open the run-conditions file (a folder, not a file)"},
      {"conditions that are a FIFO", [](const auto& folder) { mkfifo((folder.path() / "B2F.dat").c_str(), 0644); },
       "B2F.dat: cannot open the run-conditions file (not a regular file"},
      {"a data file that is a FIFO",
       [](const auto& folder) {
         folder.write("B2F.dat", default_conditions("run1.csv", "0000000010."));
         mkfifo((folder.path() / "water.dat").c_str(), 0644);
       },
       "water.dat: cannot be opened for reading: not a regular file"},
      {"a data file that is a folder",
       [](const auto& folder) {
         folder.write("B2F.dat", default_conditions("run1.csv", "0000000010."));
         // A folder under a data file's name in the run folder is refused with the message below.
         std::filesystem::create_directory(folder.path() / "MUs_202202.data");
       },
       "MUs_202202.data: cannot be opened for reading: a folder, not a file"},
  };
  for (const auto& c : cases) {
    const ScratchFolder folder;
    c.make(folder);
    // Opening a FIFO for reading blocks until a writer appears, so timeout bounds a run that did
    // try to read it.
    const auto run = drevik::testing::run_engine_command(folder.path(), "--quiet", "LC_ALL=C.UTF-8", "timeout 20 ");
    EXPECT_EQ(run.exit_status, 1) << c.what;
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.what << ": " << run.errors;
  }
}

// The disc fills up while the files of a run are written (any of them): status 1, a message
// naming the file, and every file of the earlier run as it was.
TEST(CommandLine, ADiscFullLeavesTheEarlierRunAsItWas) {
  const ScratchFolder folder;
  const auto path = folder.path();
  folder.write("B2F.dat", default_conditions("run1.csv", "0000000100."));
  // The earlier run uses seed 1 and the failing runs seed 2. Their files therefore differ, and an
  // unchanged file shows that nothing of the failed run got through.
  ASSERT_EQ(drevik::testing::run_engine_command(path, "--quiet --seed 1").exit_status, 0);
  std::map<std::string, std::string> earlier;
  for (const char* name : {"run1.csv", "run1_sigma.csv", "run1_summary.csv", "run1_beam.csv"}) {
    earlier[name] = read_file(path / name);
  }
  for (const auto& [failing_write, named] : std::vector<std::pair<int, std::string>>{
           {1, "run1_sigma.csv"}, {2, "run1_summary.csv"}, {3, "run1_beam.csv"}, {4, "run1.csv"}}) {
    EngineOptions options;
    options.conditions_file = path / "B2F.dat";
    options.output_file = path / "run1.csv";
    options.seed = 2;
    options.quiet = true;
    const drevik::testing::CapturedStream err;
    // The quiet console has no streams at all. Only the errors console writes, into the captured
    // stream.
    Console quiet(nullptr, nullptr, Charset::Utf8);
    Console errors(err.file(), nullptr, Charset::Utf8);
    ProcessGroup one_process;
    int status = 0;
    {
      // The block limits the FailingDisk to the run call alone, before the files are read back.
      const drevik::testing::FailingDisk disk(failing_write, failing_write);
      status = run_engine_with_options(options, quiet, errors, one_process);
    }
    const std::string said = err.text();
    EXPECT_EQ(status, 1) << named;
    EXPECT_NE(said.find(named + ": cannot write the file: " + std::strerror(ENOSPC)), std::string::npos) << said;
    EXPECT_NE(said.find("no results file was written"), std::string::npos) << said;
    for (const auto& [name, bytes] : earlier) EXPECT_EQ(read_file(path / name), bytes) << named << ": " << name;
    // No temporary file may be left behind from the interrupted write.
    EXPECT_FALSE(drevik::testing::has_temporary_file(path)) << named;
  }
}

TEST(CommandLine, ASpectrumFileTakesTheTubeModelsPlaceAndTheFilesSaySo) {
  const ScratchFolder folder;
  folder.write("B2F.dat", default_conditions("run1.csv", "0000000010."));
  // The file mixes comment lines, CRLF endings, semicolon separators and a name with a blank, all
  // of which must be accepted.
  folder.write("beam 1.txt", "# exported\r\n# Energy [keV];Fluence\r\n20.0;0\r\n60.0;2.5e5\r\n99.8;0\r\n");
  const auto run = drevik::testing::run_engine_command(folder.path(), "--spectrum 'beam 1.txt' --output f.csv");
  ASSERT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_NE(run.output.find("入射Ｘ線スペクトル：ファイル beam 1.txt による"), std::string::npos) << run.output;
  // The last point, 99.8 keV, lies in the bin from 99.5 to 100.0 keV, so the top energy shown is
  // that bin's upper edge.
  EXPECT_NE(run.output.find("最高エネルギー  100.0 [keV]"), std::string::npos) << run.output;
  const std::string results = read_file(folder.path() / "f.csv");
  const std::string expected_lines =
      " Incident spectrum from a file, no tube model\r\n"
      " Tube potential =  100.0 [kV]\r\n"
      " Target angle   = not applied\r\n"
      " Inherent filtration = not applied\r\n"
      " Aliminum filter = not applied\r\n"
      " Copper filter   = not applied\r\n"
      " Field diameter  =   10.0 [cm]\r\n"
      " Incident photons/cm2  =         10.\r\n"
      " by spectrum file beam 1.txt\r\n"
      " in water phantom\r\n";
  EXPECT_EQ(results.substr(0, expected_lines.size()), expected_lines);
  // Eleven header lines plus one line per 0.5 keV bin up to 100 keV, that is 200.
  EXPECT_EQ(std::count(results.begin(), results.end(), '\n'), 11 + 200);  // bins up to 100 keV
  const std::string sigma = read_file(folder.path() / "f_sigma.csv");
  EXPECT_EQ(sigma.substr(0, expected_lines.size()), expected_lines);
  const std::string summary = read_file(folder.path() / "f_summary.csv");
  EXPECT_NE(summary.find("# condition: by spectrum file beam 1.txt\n# condition: in water phantom\n"),
            std::string::npos);
  EXPECT_NE(summary.find("\n# spectrum_file: beam 1.txt\n"), std::string::npos) << summary;

  // Refused spectra: a message naming the file and the line, status 1, no files.
  folder.write("bad.txt", "10 1\n20 2\n20 3\n");
  const struct {
    const char* arguments;
    const char* message;
  } cases[] = {{"--spectrum missing.txt", "missing.txt: cannot open the spectrum file"},
               {"--quiet --spectrum bad.txt", "bad.txt, line 3: expected energies that rise"},
               {"--spectrum ''", "expected a file name"},
               {"--spectrum", "--spectrum"}};
  for (const auto& c : cases) {
    const auto refused =
        drevik::testing::run_engine_command(folder.path(), "--output g.csv " + std::string(c.arguments));
    EXPECT_EQ(refused.exit_status, 1) << c.arguments;
    EXPECT_NE(refused.errors.find(c.message), std::string::npos) << c.arguments << ": " << refused.errors;
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "g.csv")) << c.arguments;
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "g_summary.csv")) << c.arguments;
  }
}

TEST(CommandLine, CountersAndTheirShortcutsWriteTheirFilesAndBadOnesAreRefused) {
  const ScratchFolder folder;
  folder.write("B2F.dat", default_conditions("run1.csv", "0000000010."));
  folder.write("c.csv", "name,x_cm,y_cm,depth_cm,radius_cm\r\npoint 1,3,-2,7,\r\nbig,0,5,15,2.5\r\n");
  const auto run = drevik::testing::run_engine_command(
      folder.path(), "--counters c.csv --depth-dose 10 --profile 10:10 --profile 20:15 --output f.csv");
  ASSERT_EQ(run.exit_status, 0) << run.errors;
  const std::string description =
      "extra_counters: 13, counters_file c.csv, depth-dose every 10 cm, profile at 10 cm every 10 cm, profile at 20 "
      "cm every 15 cm";
  EXPECT_NE(run.output.find("  ---  " + description + "  ---"), std::string::npos) << run.output;
  // One row per counter: the file's, the depth-dose curve's (0 to 30 cm) and the profiles'.
  const std::string summary = read_file(folder.path() / "f_counters_summary.csv");
  EXPECT_EQ(summary.substr(0, summary.find('\n')), "# Counter summary of f.csv");
  EXPECT_NE(summary.find("\n# " + description + "\n"), std::string::npos);
  EXPECT_NE(read_file(folder.path() / "f_summary.csv").find("\n# " + description + "\n"), std::string::npos);
  std::istringstream lines(summary.substr(summary.find("\ncounter,") + 1));
  std::vector<std::string> names;
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line.substr(0, 47), "counter,x_cm,y_cm,depth_cm,radius_cm,primary,pr");
  while (std::getline(lines, line)) names.push_back(line.substr(0, line.find(',', line.find(',') + 1)));
  const std::vector<std::string> expected_names = {"point 1,3", "big,0",      "z0,0",       "z10,0",      "z20,0",
                                                   "z30,0",     "z10_x0,0",   "z10_x10,10", "z10_x20,20", "z10_x30,30",
                                                   "z20_x0,0",  "z20_x15,15", "z20_x30,30"};
  EXPECT_EQ(names, expected_names);
  const std::string spectra = read_file(folder.path() / "f_counters.csv");
  EXPECT_EQ(spectra.substr(0, spectra.find('\n')),
            "counter,x_cm,y_cm,depth_cm,kev,primary,primary_sd,scatter,scatter_sd,total,total_sd");
  // One header line plus 300 bins for each of the 13 counters.
  EXPECT_EQ(std::count(spectra.begin(), spectra.end(), '\n'), 1 + 13 * 300);
  // The last bin of the 150 kV default is reported at 150.0 keV.
  EXPECT_NE(spectra.find("\nbig,0,5,15,150.0,"), std::string::npos);

  // The same name again without counters: the earlier counter files go with the results file
  // they belonged to.
  ASSERT_EQ(drevik::testing::run_engine_command(folder.path(), "--quiet --output f.csv").exit_status, 0);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "f_counters.csv"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "f_counters_summary.csv"));
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "f_summary.csv"));

  folder.write("bad.csv", "name,x_cm,y_cm,depth_cm\n# a comment\na,0,0,40\n");
  folder.write("z.csv", "name,x_cm,y_cm,depth_cm\nz10,1,1,10\n");
  const struct {
    const char* arguments;
    const char* message;
  } cases[] = {{"--counters missing.csv", "missing.csv: cannot open the counter file"},
               {"--quiet --counters bad.csv", "bad.csv, line 3: expected depth_cm from 0"},
               {"--counters z.csv --depth-dose 5", "expected unique counter names, found \"z10\" twice"},
               {"--depth-dose 0", "expected a step in cm above 0"},
               {"--depth-dose 0.001", "at most 2000 counters"},
               {"--depth-dose", "--depth-dose"},
               {"--profile 10", "expected DEPTH_CM:STEP_CM"},
               {"--profile 40:1", "expected a depth from 0 to 30 cm"},
               {"--profile 10:-1", "expected a step in cm above 0"}};
  for (const auto& c : cases) {
    const auto refused =
        drevik::testing::run_engine_command(folder.path(), "--output g.csv " + std::string(c.arguments));
    EXPECT_EQ(refused.exit_status, 1) << c.arguments;
    EXPECT_NE(refused.errors.find(c.message), std::string::npos) << c.arguments << ": " << refused.errors;
    for (const char* name : {"g.csv", "g_summary.csv", "g_counters.csv", "g_counters_summary.csv"}) {
      EXPECT_FALSE(std::filesystem::exists(folder.path() / name)) << c.arguments << ": " << name;
    }
  }
}

TEST(CommandLine, HelpAndVersion) {
  const ScratchFolder folder;
  const auto help = drevik::testing::run_engine_command(folder.path(), "--help");
  EXPECT_EQ(help.exit_status, 0);
  for (const char* option : {"--conditions", "--output", "--seed", "--quiet", "--version", "--spectrum", "--language",
                             "--counters", "--depth-dose", "--profile"}) {
    // Every option the engine accepts must appear in the help text.
    EXPECT_NE(help.output.find(option), std::string::npos) << option;
  }
  const auto version = drevik::testing::run_engine_command(folder.path(), "--version");
  EXPECT_EQ(version.exit_status, 0);
  // rfind at position 0 tests that the version text starts with the program's name.
  EXPECT_EQ(version.output.rfind("Drevik ", 0), 0U) << version.output;
}

}  // namespace
}  // namespace drevik
