// Writing a file whole or not at all: the temporary file, the rename, the failures.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine_test_support.h"
#include "foundation/errors.h"
#include "io/atomic_file.h"

namespace drevik {
namespace {

using drevik::testing::has_temporary_file;
using drevik::testing::read_file;
using drevik::testing::ScratchFolder;

TEST(WriteFileReplacing, ReplacesAnExistingFileWhole) {
  const ScratchFolder folder;
  const auto file = folder.path() / "run1.csv";
  folder.write("run1.csv", std::string(5000, 'x'));
  write_file_replacing(file, "new\r\n");
  EXPECT_EQ(read_file(file), "new\r\n");
  EXPECT_FALSE(has_temporary_file(folder.path()));
  struct stat status {};
  ASSERT_EQ(stat(file.c_str(), &status), 0);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
}

TEST(WriteFileReplacing, AFolderThatDoesNotExistGivesTheSystemsReason) {
  const ScratchFolder folder;
  const auto file = folder.path() / "missing" / "run1.csv";
  try {
    write_file_replacing(file, "text");
    FAIL() << "no error";
  } catch (const WriteError& error) {
    EXPECT_EQ(error.file(), file.string());
    EXPECT_NE(std::string(error.what()).find(std::strerror(ENOENT)), std::string::npos) << error.what();
  }
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "missing"));
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(WriteFileReplacing, AFailedWriteKeepsTheExistingFileAndLeavesNoTemporaryFile) {
  const ScratchFolder folder;
  const auto file = folder.path() / "run1.csv";
  folder.write("run1.csv", "old results\r\n");
  // A file size limit makes the write fail part way (EFBIG), as a full disc would. SIGXFSZ
  // keeps its default action, which would end the process: the write ignores it itself.
  rlimit former{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &former), 0);
  const auto former_handler = std::signal(SIGXFSZ, SIG_DFL);
  rlimit limited = former;
  limited.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  std::string message;
  try {
    write_file_replacing(file, std::string(5000, 'y'));
  } catch (const WriteError& error) {
    message = error.what();
  }
  setrlimit(RLIMIT_FSIZE, &former);
  EXPECT_EQ(std::signal(SIGXFSZ, former_handler), SIG_DFL) << "the write restores the former action";
  EXPECT_NE(message.find(file.string()), std::string::npos) << message;
  EXPECT_NE(message.find(std::strerror(EFBIG)), std::string::npos) << message;
  EXPECT_EQ(read_file(file), "old results\r\n");
  EXPECT_FALSE(has_temporary_file(folder.path()));
}

// A results file with two companions over the files of an earlier run.
struct RunFilesFixture {
  ScratchFolder folder;
  std::vector<FileText> companions;
  FileText results;
  RunFilesFixture(bool earlier_run) {
    const auto path = folder.path();
    companions = {{path / "run1_sigma.csv", "new sigma\r\n"}, {path / "run1_summary.csv", "new summary\n"}};
    results = {path / "run1.csv", "new results\r\n"};
    if (!earlier_run) return;
    for (const auto& [name, text] : earlier_files()) folder.write(name, text);
  }
  static std::vector<std::pair<std::string, std::string>> earlier_files() {
    return {{"run1.csv", "earlier results\r\n"},
            {"run1_sigma.csv", "earlier sigma\r\n"},
            {"run1_summary.csv", "earlier summary\n"}};
  }
  // The folder's files and their bytes (of a regular file; else its kind), temporary files
  // included.
  std::vector<std::pair<std::string, std::string>> files() const {
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      const auto kind = entry.symlink_status().type();
      found.emplace_back(entry.path().filename().string(), kind == std::filesystem::file_type::regular
                                                               ? read_file(entry.path())
                                                               : "kind " + std::to_string(static_cast<int>(kind)));
    }
    std::sort(found.begin(), found.end());
    return found;
  }
};

TEST(WriteFilesReplacing, PutsTheCompanionsFirstAndTheResultsFileLast) {
  for (const bool earlier_run : {false, true}) {
    RunFilesFixture run(earlier_run);
    write_files_replacing(run.results, run.companions);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"run1.csv", "new results\r\n"}, {"run1_sigma.csv", "new sigma\r\n"}, {"run1_summary.csv", "new summary\n"}};
    EXPECT_EQ(run.files(), expected) << earlier_run;
  }
}

// Whatever step fails (the disc full while any file is written, a rename refused), every file
// of the earlier run stays as it was, and nothing else is left: with no earlier run, nothing.
TEST(WriteFilesReplacing, AFailureAtAnyStepLeavesTheEarlierRunAsItWas) {
  const struct {
    const char* step;
    int failing_write;   // counted from 1: the sigma file, the summary, the results file
    int failing_rename;  // likewise
    const char* named;   // the file the message names
    const char* reason;
  } cases[] = {
      {"disc full writing the sigma file", 1, 0, "run1_sigma.csv", "cannot write the file"},
      {"disc full writing the summary", 2, 0, "run1_summary.csv", "cannot write the file"},
      {"disc full writing the results file", 3, 0, "run1.csv", "cannot write the file"},
      {"the sigma file's rename", 0, 1, "run1_sigma.csv", "cannot replace the file"},
      {"the summary's rename", 0, 2, "run1_summary.csv", "cannot replace the file"},
      {"the results file's rename", 0, 3, "run1.csv", "cannot replace the file"},
  };
  for (const bool earlier_run : {true, false}) {
    for (const auto& c : cases) {
      RunFilesFixture run(earlier_run);
      std::string message;
      {
        const drevik::testing::FailingDisk disk(c.failing_write, c.failing_write, c.failing_rename, EIO);
        try {
          write_files_replacing(run.results, run.companions);
        } catch (const WriteError& error) {
          message = error.what();
        }
      }
      EXPECT_NE(message.find(std::string(c.named) + ": " + c.reason), std::string::npos) << c.step << ": " << message;
      const auto expected =
          earlier_run ? RunFilesFixture::earlier_files() : std::vector<std::pair<std::string, std::string>>{};
      EXPECT_EQ(run.files(), expected) << c.step << (earlier_run ? ", earlier run" : ", no earlier run");
    }
  }
}

// What is there under a name is replaced only when it is a regular file that may be written.
TEST(WriteFilesReplacing, RefusesWhatItMustNotReplace) {
  const struct {
    const char* what;
    void (*make)(const std::filesystem::path& file);
    const char* reason;
  } cases[] = {
      {"a link to /dev/null", [](const auto& file) { std::filesystem::create_symlink("/dev/null", file); },
       "is a symbolic link"},
      {"a link to a file",
       [](const auto& file) {
         std::ofstream(file.parent_path() / "target.csv") << "kept";
         std::filesystem::create_symlink("target.csv", file);
       },
       "is a symbolic link"},
      {"a folder", [](const auto& file) { std::filesystem::create_directory(file); }, "is a folder"},
      {"a FIFO", [](const auto& file) { mkfifo(file.c_str(), 0644); }, "is not a regular file"},
      {"a read-only file", [](const auto& file) { drevik::testing::write_read_only(file, "kept"); }, "is read-only"},
  };
  for (const char* name : {"run1.csv", "run1_summary.csv"}) {
    for (const auto& c : cases) {
      RunFilesFixture run(false);
      c.make(run.folder.path() / name);
      const auto before = run.files();
      try {
        write_files_replacing(run.results, run.companions);
        ADD_FAILURE() << c.what << " replaced";
      } catch (const WriteError& error) {
        EXPECT_NE(std::string(error.what()).find(std::string(name) + ": not replaced: " + c.reason), std::string::npos)
            << error.what();
      }
      EXPECT_EQ(run.files(), before) << c.what;
    }
  }
  // /dev/null itself is still the device.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

TEST(WriteFileReplacingDeathTest, AnInterruptDuringTheWriteRemovesTheTemporaryFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const ScratchFolder folder;
  const auto file = folder.path() / "run1.csv";
  folder.write("run1.csv", "old results\r\n");
  EXPECT_EXIT(write_file_replacing(file, std::string(100000, 'z'), [] { std::raise(SIGINT); }),
              ::testing::KilledBySignal(SIGINT), "");
  EXPECT_EQ(read_file(file), "old results\r\n");
  EXPECT_FALSE(has_temporary_file(folder.path()));
  // With companions: all their temporary files go, and the earlier run stays.
  RunFilesFixture run(true);
  static RunFilesFixture* interrupted = &run;
  EXPECT_EXIT(write_files_replacing(interrupted->results, interrupted->companions, [] { std::raise(SIGINT); }),
              ::testing::KilledBySignal(SIGINT), "");
  EXPECT_EQ(run.files(), RunFilesFixture::earlier_files());
}

}  // namespace
}  // namespace drevik
