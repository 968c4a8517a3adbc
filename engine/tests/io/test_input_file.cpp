// Reading a named file whole: only regular files of bounded size, never waiting on a FIFO.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "engine_test_support.h"
#include "foundation/errors.h"
#include "io/input_file.h"

namespace drevik {
namespace {

using drevik::testing::ScratchFolder;

// A ten-byte file read with a limit of exactly 10 shows that the limit is inclusive. The symlink
// to it is followed and gives the same bytes, so only the kind of the target decides, not the kind
// of the link.
TEST(ReadRegularFile, ReadsAWholeFileAndRefusesOthers) {
  const ScratchFolder folder;
  folder.write("ten.txt", "0123456789");
  ASSERT_EQ(::mkfifo((folder.path() / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(folder.path() / "folder");
  std::filesystem::create_symlink("ten.txt", folder.path() / "link");
  EXPECT_EQ(read_regular_file(folder.path() / "ten.txt", 10, "text"), "0123456789");
  EXPECT_EQ(read_regular_file(folder.path() / "link", 10, "text"), "0123456789");
  // Each refused name is paired with a fragment of its message. The limit of 9 against 10 bytes
  // exercises the size check, the FIFO and the folder exercise the kind check, and the absent name
  // exercises the open failure.
  const struct {
    const char* name;
    std::size_t max_bytes;
    const char* message;
  } refused[] = {
      {"ten.txt", 9, "ten.txt: expected the text to hold at most 9 bytes, found 10 bytes"},
      {"fifo", 100, "fifo: the text is no regular file"},
      {"folder", 100, "folder: the text is no regular file"},
      {"none", 100, "none: cannot open the text (missing or unreadable)"},
  };
  for (const auto& r : refused) {
    try {
      // A FIFO opened plainly for reading blocks until a writer appears, so if the kind were not
      // checked first this call would hang the test instead of failing it.
      read_regular_file(folder.path() / r.name, r.max_bytes, "text");
      ADD_FAILURE() << r.name << " was read";
    } catch (const InputError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(r.message), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace drevik
