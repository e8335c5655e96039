#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

// The formula fuzzer's entry function, compiled into this program as well: it
// stops the process on any broken invariant.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(FormulaFuzzCorpusTest, EverySeedRunsCleanThroughTheFuzzerEntry) {
  std::vector<std::filesystem::path> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(fixturePath("formula-corpus"))) {
    seeds.push_back(entry.path());
  }
  std::sort(seeds.begin(), seeds.end());
  ASSERT_GE(seeds.size(), 70u);
  for (const std::filesystem::path& seed : seeds) {
    SCOPED_TRACE(seed.filename().string());
    const std::string bytes = readTextFile(seed.string());
    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
  }
}
