#pragma once

// An app home of the reader's benchmarks: a temporary APP_HOME with user 1
// signed in, into which works are installed as the download manager leaves
// them (a manifest and one zip package per chapter).

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "app/LXAppContext.h"
#include "app/LXFileManager.h"
#include "app/LXFileRouter.h"
#include "platform/foundation/QorResourceLocations.h"

namespace bench_reader {

namespace fs = std::filesystem;

class Library {
 public:
  Library() {
    home_ = fs::temp_directory_path() / ("qor-bench-reader-" + std::to_string(::getpid()));
    fs::create_directories(home_);
    ::setenv("APP_HOME", home_.c_str(), 1);
    LXAppContext::sharedContext()->clearUserRuntime();
    files_ = LXAppContext::sharedContext()->fileManager();
    files_->router()->setUserID(1);
  }
  ~Library() { fs::remove_all(home_); }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // The bundled sample book.
  void installSampleBook(uint64_t worksID) {
    const fs::path book = std::string(qor_resources::sourceTreeDirectory()) + "/sample/book";
    const fs::path directory = worksDirectory(worksID);
    fs::create_directories(directory);
    for (const auto& entry : fs::directory_iterator(book))
      fs::copy_file(entry.path(), directory / entry.path().filename(), fs::copy_options::overwrite_existing);
  }

  // A book of `chapters` chapters of `paragraphs` paragraphs each, two or three
  // lines of mixed Latin and Chinese text a paragraph; every paragraph differs,
  // so that no cache of words or lines serves it whole.
  void installGeneratedWorks(uint64_t worksID, int chapters, int paragraphs) {
    const fs::path directory = worksDirectory(worksID);
    fs::create_directories(directory);
    std::string manifest = R"({"title": "Generated", "has_owned": true, "packages": [)";
    std::string script = "import zipfile\n";
    for (int chapter = 1; chapter <= chapters; ++chapter) {
      manifest += (chapter > 1 ? ", " : "") + std::string(R"({"id": )") + std::to_string(chapter) + "}";
      const fs::path content = directory / ("content-" + std::to_string(chapter) + ".json");
      std::ofstream(content) << chapterContent(chapter, paragraphs);
      script += "with zipfile.ZipFile('" + (directory / std::to_string(chapter)).string() +
                "', 'w', zipfile.ZIP_DEFLATED) as z:\n    z.write('" + content.string() + "', 'content')\n";
    }
    std::ofstream(directory / "manifest") << manifest << "]}";
    std::ofstream(directory / "make.py") << script;
    if (std::system(("/usr/bin/python3 " + (directory / "make.py").string()).c_str()) != 0) std::abort();
    for (int chapter = 1; chapter <= chapters; ++chapter)
      fs::remove(directory / ("content-" + std::to_string(chapter) + ".json"));
    fs::remove(directory / "make.py");
  }

  // Removes every chapter cache of the works.
  void evict(uint64_t worksID) {
    for (const auto& entry : fs::directory_iterator(worksDirectory(worksID)))
      if (entry.path().filename().string().ends_with(".cache")) fs::remove_all(entry.path());
  }

  fs::path worksDirectory(uint64_t worksID) { return *files_->router()->pathForWorksID(worksID); }

 private:
  static std::string chapterContent(int chapter, int paragraphs) {
    static const char* const kOpenings[] = {
        "The harbour master kept a ledger of every boat that came in before dawn",
        "Along the quay the nets were hung to dry while the gulls argued over scraps",
        "In the garden behind the customs house an old gardener counted his bamboo",
        "Nobody remembered when the lighthouse keeper had last walked into town",
    };
    std::string content = "[";
    for (int i = 1; i <= paragraphs; ++i) {
      content += (i > 1 ? "," : "") + std::string(R"({"type": "paragraph", "id": )") + std::to_string(i) +
                 R"(, "data": {"text": ")" + kOpenings[(chapter + i) % 4] + ", chapter " + std::to_string(chapter) +
                 ", entry " + std::to_string(i) +
                 R"(, and each morning he copied the night's entries into the book, line by line, 中文与English混排，)"
                 R"(潮水退去以后码头上只剩下几条小船。"}})";
    }
    return content + "]";
  }

  fs::path home_;
  Ref<LXFileManager> files_;
};

// One library for the whole benchmark process, removed at its exit.
inline Library& library() {
  static Library shared;
  return shared;
}

}  // namespace bench_reader
