/*
 * Runs read-only queries from four threads at once, over one reopened entity and over one style
 * sheet in layout use. Each thread counts its mismatches in its own element of a vector, and the
 * main thread compares the sums with zero after joining them all.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "EntityTestSupport.h"
#include "engine/model/EntityParagraphBuilder.h"
#include "engine/model/StyleResolution.h"
#include "engine/model/StyleSheet.h"
#include "tests/support/TempDir.h"

using namespace veltrix::model;

namespace {

TEST(EntityConcurrency, QueriesFromManyThreadsShareTheLazilyBuiltTables) {
  TempDir dir;
  {
    EntityHandle built(Entity::create_mutable(1));
    // Each text is 23 units long, so paragraph i starts at i * 23. Block ids repeat every 50
    // paragraphs: id 3 is on paragraphs 3, 53, 103 and 153.
    for (uint64_t i = 0; i < 200; ++i) {
      built->begin_paragraph("p", i % 50);
      append_text(*built, nullptr, u"Some words. More words.");
      built->end_paragraph();
    }
    built->make_immutable();
    ASSERT_TRUE(built->write_to_directory(dir.path().c_str()));
  }
  // Nothing queries the reopened entity before the threads start, so its first lookups happen
  // concurrently.
  EntityHandle entity(Entity::create_from_directory(dir.path().c_str()));
  ASSERT_TRUE(entity);
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (uint64_t i = 0; i < 200; i += 7) {
        wrong[t] += entity->paragraph_index_for_character_index(i * 23 + 5) != i;
        // A repeated block id resolves to the last paragraph that has it.
        wrong[t] += entity->paragraph_index_for_block_id(i % 50) != 150 + i % 50;
        char16_t* units = nullptr;
        uint64_t length = 0;
        char* key = nullptr;
        // Offset 15 counts from the paragraph's start and lies in the second sentence, which
        // begins at 12.
        entity->get_abstract(i, 15, &units, &length, &key);
        wrong[t] += std::u16string(units, length) != u"More words.";
        std::free(units);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST(StyleConcurrency, ResolutionReadsOneSheetFromManyThreads) {
  StyleSheet* sheet = StyleSheet::create_with_last_resort(nullptr, 0);
  uint32_t colour = 0xFF123456;
  VTStyleSetting setting{kVTStyleForegroundColor, sizeof colour, &colour};
  sheet->add_style("em", &setting, sizeof setting);
  // Layout use begins before the first thread and ends after the last join, and the sheet is
  // released after that. The class names in own must outlive the threads as well, since each
  // ClassList is built from their data pointer.
  sheet->begin_layout_use();
  ClassNames own = parse_class_list("em");
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      ResolvedStyle result;
      for (int i = 0; i < 500; ++i) {
        compute_style(&sheet->table(), {}, ClassList(own.data(), own.size()), sheet->last_resort(), result);
        wrong[t] += *result.foreground_color != colour;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  sheet->end_layout_use();
  VTRelease(sheet);
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
