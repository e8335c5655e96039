#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <atomic>
#include <vector>

#include "net/shared/HVKMappedFile.h"
#include "platform/foundation/FileIO.h"
#include "platform/net/NSURL.h"
#include "tests/support/TempDir.h"

namespace {

TEST(HVKMappedFileTest, TheBytesAreTheFile) {
  TempDir dir;
  std::string path = dir.file("a file.bin");
  ASSERT_TRUE(writeWholeFile(path, "mapped bytes", 12));
  std::optional<Data> data = hvk_dataWithMappedContentsOfFile(path);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->toString(), "mapped bytes");

  Ref<NSURL> url = NSURL::URLWithString("file://" + dir.path() + "/a%20file.bin");
  ASSERT_TRUE(url);
  std::optional<Data> viaURL = hvk_dataWithMappedContentsOfURL(*url);
  ASSERT_TRUE(viaURL);
  EXPECT_EQ(viaURL->toString(), "mapped bytes");
}

TEST(HVKMappedFileTest, WhatCannotBeMappedGivesNothing) {
  TempDir dir;
  ASSERT_TRUE(writeWholeFile(dir.file("empty"), "", 0));
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  struct Case {
    const char* what;
    std::string path;
  } cases[] = {
      {"an empty file", dir.file("empty")},
      {"a missing file", dir.file("missing")},
      {"a directory", dir.path()},
      {"a FIFO (the open must not wait for a writer)", dir.file("fifo")},
      {"a device without a length", "/dev/zero"},
      {"an empty path", ""},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(hvk_dataWithMappedContentsOfFile(c.path)) << c.what;
    EXPECT_FALSE(hvk_modifiableDataWithMappedContentsOfFile(c.path)) << c.what;
  }
}

TEST(HVKMappedFileTest, WritingThroughAModifiableMappingChangesTheFile) {
  TempDir dir;
  std::string path = dir.file("rw.bin");
  ASSERT_TRUE(writeWholeFile(path, "abcdef", 6));
  std::optional<HVKModifiableMappedData> mapped = hvk_modifiableDataWithMappedContentsOfFile(path);
  ASSERT_TRUE(mapped);
  mapped->mutableBytes[0] = 'X';
  mapped->mutableBytes[5] = 'Y';
  EXPECT_TRUE(hvk_synchronizeMappedFile(mapped->data));
  EXPECT_EQ(readTextFile(path), "XbcdeY");
  EXPECT_EQ(mapped->data.toString(), "XbcdeY");
}

TEST(HVKMappedFileTest, SynchronizingActsOnlyOnTheStartOfALiveMapping) {
  TempDir dir;
  std::string path = dir.file("sync.bin");
  ASSERT_TRUE(writeWholeFile(path, "0123456789", 10));
  std::optional<Data> mapped = hvk_dataWithMappedContentsOfFile(path);
  ASSERT_TRUE(mapped);
  EXPECT_TRUE(hvk_synchronizeMappedFile(*mapped));
  EXPECT_TRUE(hvk_synchronizeMappedFile(mapped->subdata(0, 3))) << "a view from the start";
  EXPECT_FALSE(hvk_synchronizeMappedFile(mapped->subdata(2, 3))) << "a view inside";
  EXPECT_FALSE(hvk_synchronizeMappedFile(Data(std::string_view("0123456789"))));
  EXPECT_FALSE(hvk_synchronizeMappedFile(Data()));
}

TEST(HVKMappedFileTest, AMappingLivesAsLongAsItsLastData) {
  TempDir dir;
  std::string path = dir.file("life.bin");
  ASSERT_TRUE(writeWholeFile(path, "life", 4));
  Data view;
  const void* start = nullptr;
  {
    std::optional<Data> mapped = hvk_dataWithMappedContentsOfFile(path);
    ASSERT_TRUE(mapped);
    start = mapped->bytes();
    view = mapped->subdata(1, 2);
  }
  EXPECT_EQ(view.toString(), "if") << "a view keeps the mapping";
  EXPECT_TRUE(hvk_synchronizeMappedFile(Data::noCopy(start, 4, nullptr))) << "still registered";
  view = Data();
  EXPECT_FALSE(hvk_synchronizeMappedFile(Data::noCopy(start, 4, nullptr))) << "unregistered once the last Data went";
}

TEST(HVKMappedFileTest, AFileReplacedWhileMappedKeepsTheOldBytes) {
  TempDir dir;
  std::string path = dir.file("swap.bin");
  ASSERT_TRUE(writeWholeFile(path, "first", 5));
  std::optional<Data> mapped = hvk_dataWithMappedContentsOfFile(path);
  ASSERT_TRUE(mapped);
  ASSERT_TRUE(writeFileAtomically(path, "second version", 14));
  EXPECT_EQ(mapped->toString(), "first");
  ASSERT_EQ(unlink(path.c_str()), 0);
  EXPECT_EQ(mapped->toString(), "first") << "nor does removing the file take them";
  std::optional<Data> again = hvk_dataWithMappedContentsOfFile(path);
  EXPECT_FALSE(again);
}

TEST(HVKMappedFileTest, AHugeSparseFileIsMappedWithoutReadingIt) {
  TempDir dir;
  std::string path = dir.file("huge.bin");
  constexpr off_t kSize = off_t{8} << 30;  // 8 GiB of holes
  {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, kSize), 0);
    ASSERT_EQ(pwrite(fd, "end", 3, kSize - 3), 3);
    close(fd);
  }
  std::optional<Data> mapped = hvk_dataWithMappedContentsOfFile(path);
  ASSERT_TRUE(mapped);
  EXPECT_EQ(mapped->size(), static_cast<size_t>(kSize));
  EXPECT_EQ((*mapped)[0], 0);
  EXPECT_EQ(mapped->subdata(mapped->size() - 3, 3).toString(), "end");
}

TEST(HVKMappedFileTest, MappingsComeAndGoOnManyThreads) {
  TempDir dir;
  std::string path = dir.file("shared.bin");
  ASSERT_TRUE(writeWholeFile(path, "threads", 7));
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        std::optional<Data> mapped = hvk_dataWithMappedContentsOfFile(path);
        if (mapped && mapped->toString() == "threads" && hvk_synchronizeMappedFile(*mapped)) ++good;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(good.load(), 8 * 200);
}

}  // namespace
