// Writing a file whole or not at all: the temporary file, the rename, the failures.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "engine_test_support.h"
#include "foundation/errors.h"
#include "io/atomic_file.h"

namespace drevik {
namespace {

using drevik::testing::read_file;
using drevik::testing::has_temporary_file;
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

TEST(WriteFileReplacingDeathTest, AnInterruptDuringTheWriteRemovesTheTemporaryFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const ScratchFolder folder;
  const auto file = folder.path() / "run1.csv";
  folder.write("run1.csv", "old results\r\n");
  EXPECT_EXIT(write_file_replacing(file, std::string(100000, 'z'), [] { std::raise(SIGINT); }),
              ::testing::KilledBySignal(SIGINT), "");
  EXPECT_EQ(read_file(file), "old results\r\n");
  EXPECT_FALSE(has_temporary_file(folder.path()));
}

}  // namespace
}  // namespace drevik
